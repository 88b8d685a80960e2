#!/usr/bin/env python3
"""Writes assets/scenes/driving.json, the driving game, and its art under assets/art/driving/:
the seven cars seen from the side (body and wheel apart, so the wheels turn, and a button
picture of each whole car), the road tile and the things by the road, the water, the town,
the finish line, the speed-up token and the hearts. Run it after changing anything here,
then commit what it writes.

    python3 tools/scenes/make_driving.py [--out ASSET_DIR]   # default: the repository's assets

World layout: lanes at y = 0, -2 and -4 (lane 0 on top); the camera looks at y = -1.5, so the
road fills the lower part of the view, the water and the town lie above it. A road piece is
30 long and centred on its object; the water pieces are 30 long, the town pieces 23.32.
"""
import os
import sys

import scene_json
from scene_parts import image, rect, stretch

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

INK = "#2B2440"
CHERRY, TANGERINE, SUNNY, LIME, GRASS = "#F2434B", "#FF9330", "#FFD23F", "#B5E051", "#5CC44A"
SKY, OCEAN, GRAPE, BUBBLEGUM, COCOA = "#52C3F5", "#2F6BD8", "#9A5CE0", "#FF80B5", "#A86A3D"
CREAM, WHITE, MIST = "#FFF3D6", "#FFFFFF", "#E2E0EA"

CAMERA_Y = -1.5
LANES = [0, -2, -4]
PIECE = 30.0
TILE = 5.0
ROAD_TOP, ROAD_BOTTOM = 1.3, -7.0  # the tile: kerb, three lanes, kerb, grass
WATER_W, CITY_W = 30.0, 23.32
CITY_TILES = 4
SPAWN_X = 14.0
CAR_W, CAR_H = 3.4, 1.7
BODY_Y = 0.25  # the body's centre above the lane line
WHEEL_X, WHEEL_Y, WHEEL_D = 1.05, -0.45, 0.8
CLIPS = ["start_engine", "speed_up", "cars_crash", "lifes_end", "complete_game", "clamps"]
HUD_ORDER = 5
LIFES = 3

# Per car: name, body colour, shape, special service. The order is the choice's order.
CARS = [("racer", CHERRY, "racer", False), ("beetle", SUNNY, "beetle", False),
        ("jeep", GRASS, "jeep", False), ("police", OCEAN, "police", True),
        ("van", SKY, "van", False), ("taxi", GRAPE, "sedan", False),
        ("ambulance", WHITE, "ambulance", True)]


def svg(w, h, body, note):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
            '  <!-- %s Written by tools/scenes/make_driving.py. -->\n%s</svg>\n'
            % (w, h, w, h, note, body))


# ---- cars ---------------------------------------------------------------------------------
# The body art is 400 x 200 for 3.4 x 1.7 world units; the wheels' middles fall on
# (76, 182) and (324, 182), where the body carries dark arches for them.

def eye(x, y, r=13):
    return ('    <ellipse cx="%g" cy="%g" rx="%g" ry="%g" fill="%s" stroke="none"/>\n'
            '    <circle cx="%g" cy="%g" r="%g" fill="%s" stroke="none"/>\n'
            '    <circle cx="%g" cy="%g" r="%g" fill="%s" stroke="none"/>\n'
            % (x, y, r * 0.8, r, INK, x - r * 0.3, y - r * 0.35, r * 0.38, WHITE,
               x + r * 0.25, y + r * 0.4, r * 0.16, WHITE))


def car_body(shape, colour):
    """The parts of one car body, facing right, as SVG lines inside an outlined group."""
    p = []
    win = SKY if colour != SKY else CREAM
    if shape == "racer":
        p.append('<path d="M34 112 L22 70 H70 L78 112 Z" fill="%s"/>' % colour)  # spoiler
        p.append('<path d="M30 184 Q16 184 16 166 L18 132 Q20 114 40 112 L150 108 L206 74 '
                 'Q216 68 232 68 H270 Q292 70 310 92 L326 110 L370 120 Q392 126 392 148 '
                 'L390 170 Q388 184 372 184 Z" fill="%s"/>' % colour)
        p.append('<path d="M218 84 H266 Q284 86 298 106 L214 108 Z" fill="%s" stroke-width="9"/>' % win)
        p.append('<path d="M40 146 H360" fill="none" stroke="%s" stroke-width="12"/>' % WHITE)
        p.append('<circle cx="372" cy="140" r="11" fill="%s" stroke-width="7"/>' % SUNNY)
    elif shape == "beetle":
        p.append('<path d="M30 184 Q14 184 16 160 Q20 118 60 112 Q96 44 196 40 Q300 40 340 112 '
                 'Q384 118 386 160 Q388 184 370 184 Z" fill="%s"/>' % colour)
        p.append('<path d="M118 108 Q140 66 192 62 V108 Z" fill="%s" stroke-width="9"/>' % win)
        p.append('<path d="M212 62 Q272 66 300 108 H212 Z" fill="%s" stroke-width="9"/>' % win)
        p.append('<circle cx="372" cy="140" r="12" fill="%s" stroke-width="7"/>' % WHITE)
        p.append('<path d="M200 120 V170" fill="none" stroke-width="8"/>')
    elif shape == "jeep":
        p.append('<rect x="4" y="96" width="30" height="72" rx="12" fill="%s"/>' % INK)  # spare tyre
        p.append('<path d="M28 184 Q18 184 18 170 V110 Q18 100 30 100 H90 L110 40 Q112 32 122 32 '
                 'H262 Q272 32 276 42 L296 100 H368 Q384 100 386 116 L388 170 Q388 184 374 184 Z" '
                 'fill="%s"/>' % colour)
        p.append('<path d="M128 50 H186 V100 H112 Z" fill="%s" stroke-width="9"/>' % win)
        p.append('<path d="M206 50 H256 L276 100 H206 Z" fill="%s" stroke-width="9"/>' % win)
        p.append('<rect x="360" y="118" width="26" height="20" rx="6" fill="%s" stroke-width="7"/>' % SUNNY)
        p.append('<path d="M40 130 H120" fill="none" stroke="%s" stroke-width="10" opacity="0.5"/>' % WHITE)
    elif shape in ("van", "ambulance"):
        p.append('<path d="M28 184 Q14 184 14 168 V54 Q14 34 36 34 H262 Q282 34 296 52 L338 104 '
                 'Q382 110 386 140 L388 170 Q388 184 372 184 Z" fill="%s"/>' % colour)
        p.append('<path d="M268 54 L318 104 H268 Z" fill="%s" stroke-width="9"/>' % SKY)
        if shape == "van":
            p.append('<rect x="44" y="58" width="78" height="44" rx="12" fill="%s" stroke-width="9"/>' % CREAM)
            p.append('<rect x="146" y="58" width="96" height="44" rx="12" fill="%s" stroke-width="9"/>' % CREAM)
        else:
            p.append('<path d="M14 124 H386" fill="none" stroke="%s" stroke-width="14"/>' % CHERRY)
            p.append('<path d="M120 52 V102 M95 77 H145" fill="none" stroke="%s" stroke-width="34" '
                     'stroke-linecap="square"/>' % INK)
            p.append('<path d="M120 58 V96 M101 77 H139" fill="none" stroke="%s" stroke-width="18" '
                     'stroke-linecap="square"/>' % CHERRY)
        p.append('<circle cx="374" cy="148" r="11" fill="%s" stroke-width="7"/>' % SUNNY)
    else:  # sedan, police
        p.append('<path d="M30 184 Q14 184 16 162 L20 128 Q24 112 44 110 L104 106 L140 56 '
                 'Q148 46 162 46 H262 Q278 46 288 58 L326 106 L366 112 Q388 116 390 140 L390 170 '
                 'Q390 184 374 184 Z" fill="%s"/>' % colour)
        p.append('<path d="M150 64 Q154 60 162 60 H200 V104 H122 Z" fill="%s" stroke-width="9"/>' % win)
        p.append('<path d="M220 60 H258 Q266 60 272 68 L300 104 H220 Z" fill="%s" stroke-width="9"/>' % win)
        p.append('<circle cx="374" cy="138" r="11" fill="%s" stroke-width="7"/>' % SUNNY)
        if shape == "police":
            p.append('<path d="M24 140 H386 V166 H24 Z" fill="%s" stroke-width="9"/>' % WHITE)
        else:
            p.append('<rect x="176" y="20" width="54" height="26" rx="8" fill="%s" stroke-width="8"/>' % SUNNY)
    # Arches for the wheels, a tail light, a shine and a friendly eye in the front window.
    p.append('<circle cx="76" cy="182" r="54" fill="%s" stroke="none"/>' % INK)
    p.append('<circle cx="324" cy="182" r="54" fill="%s" stroke="none"/>' % INK)
    if shape not in ("jeep",):
        p.append('<rect x="12" y="128" width="14" height="22" rx="6" fill="%s" stroke-width="6"/>' % TANGERINE)
    body = "".join("    %s\n" % line for line in p)
    eyes = {"racer": (262, 94, 11), "beetle": (256, 86, 13), "jeep": (236, 74, 14),
            "van": (290, 84, 12), "ambulance": (290, 84, 12), "sedan": (250, 82, 13),
            "police": (250, 82, 13)}[shape]
    return ('  <g stroke="%s" stroke-width="12" stroke-linejoin="round" stroke-linecap="round">\n%s%s  </g>\n'
            % (INK, body, eye(*eyes)))


def siren_svg(colour):
    return svg(80, 60, '  <path d="M12 52 Q12 10 40 8 Q68 10 68 52 Z" fill="%s" stroke="%s" stroke-width="6" '
                       'stroke-linejoin="round"/>\n'
                       '  <path d="M28 22 Q32 16 40 15" fill="none" stroke="#FFFFFF" stroke-width="6" '
                       'stroke-linecap="round" opacity="0.6"/>\n' % (colour, INK),
               "Siren light on a car's roof; it sits on the roof's middle.")


def wheel_svg():
    spokes = "".join('    <path d="M60 60 L%s" fill="none" stroke="%s" stroke-width="8" stroke-linecap="round"/>\n'
                     % (end, INK) for end in ("60 32", "84 74", "36 74"))
    return svg(120, 120,
               '  <circle cx="60" cy="60" r="53" fill="%s" stroke="%s" stroke-width="6"/>\n'
               '  <circle cx="60" cy="60" r="30" fill="%s" stroke="none"/>\n%s'
               '  <circle cx="60" cy="60" r="9" fill="%s" stroke="none"/>\n'
               '  <path d="M38 30 Q30 36 26 46" fill="none" stroke="#FFFFFF" stroke-width="6" '
               'stroke-linecap="round" opacity="0.45"/>\n' % (INK, INK, MIST, spokes, SUNNY),
               "A wheel with three spokes, so it is seen to turn.")


def choice_svg(shape, colour, special):
    """The button of one car: a card with the whole car on it."""
    card = ('  <rect x="10" y="18" width="380" height="232" rx="44" fill="%s"/>\n'
            '  <rect x="10" y="8" width="380" height="232" rx="44" fill="%s" stroke="%s" stroke-width="10" '
            'stroke-linejoin="round"/>\n' % (INK, CREAM, INK))
    inner = car_body(shape, colour)
    roof = ""
    if special:
        roof = ('    <path d="M178 44 Q178 14 200 12 Q222 14 222 44 Z" fill="%s" stroke="%s" stroke-width="9" '
                'stroke-linejoin="round"/>\n' % (CHERRY if shape == "police" else OCEAN, INK))
        roof = roof.replace("M178 44", "M178 %d" % (34 if shape != "ambulance" else 36))
    wheels = ""
    for cx in (76, 324):
        wheels += ('    <circle cx="%d" cy="182" r="46" fill="%s" stroke="%s" stroke-width="5"/>\n'
                   '    <circle cx="%d" cy="182" r="24" fill="%s"/>\n'
                   '    <circle cx="%d" cy="182" r="8" fill="%s"/>\n' % (cx, INK, INK, cx, MIST, cx, SUNNY))
    road = '  <path d="M40 222 H360" fill="none" stroke="%s" stroke-width="10" stroke-linecap="round" opacity="0.2"/>\n' % INK
    return svg(400, 260, card + road + '  <g transform="translate(48 20) scale(0.76)">\n' + roof + inner + wheels + '  </g>\n',
               "Button of the car choice.")


def body_svg(shape, colour):
    return svg(400, 200, car_body(shape, colour), "Car body, side view, facing right; wheels apart.")


# ---- road and scenery -----------------------------------------------------------------------

def road_tile_svg():
    """5 x 8.3 world units at 108 per unit: kerb, three lanes, kerb, grass."""
    k = 108
    w, h = int(TILE * k), int(round((ROAD_TOP - ROAD_BOTTOM) * k))

    def y(world):
        return (ROAD_TOP - world) * k
    parts = []
    parts.append('  <rect x="0" y="0" width="%d" height="%d" fill="%s"/>' % (w, h, GRASS))
    parts.append('  <rect x="0" y="%g" width="%d" height="%g" fill="%s"/>' % (y(1.3), w, y(1.0) - y(1.3), MIST))
    parts.append('  <rect x="0" y="%g" width="%d" height="%g" fill="%s"/>' % (y(1.0), w, y(-5.0) - y(1.0), MIST))
    parts.append('  <rect x="0" y="%g" width="%d" height="%g" fill="%s" opacity="0.62"/>'
                 % (y(1.0), w, y(-5.0) - y(1.0), INK))
    parts.append('  <rect x="0" y="%g" width="%d" height="%g" fill="%s"/>' % (y(-5.0), w, y(-5.3) - y(-5.0), MIST))
    for edge in (1.0, -5.0):
        parts.append('  <path d="M0 %g H%d" stroke="%s" stroke-width="8"/>' % (y(edge), w, INK))
    parts.append('  <path d="M0 %g H%d" stroke="%s" stroke-width="6"/>' % (y(1.3), w, INK))
    parts.append('  <path d="M0 %g H%d" stroke="%s" stroke-width="6"/>' % (y(-5.3), w, INK))
    for x in range(0, w, 54):  # kerb stones
        parts.append('  <path d="M%d %g V%g M%d %g V%g" stroke="%s" stroke-width="4" opacity="0.25"/>'
                     % (x, y(1.3), y(1.0), x + 27, y(-5.0), y(-5.3), INK))
    for line in (-1.0, -3.0):
        for x0 in (0.25, 2.75):
            parts.append('  <rect x="%g" y="%g" width="%g" height="%g" rx="6" fill="%s"/>'
                         % (x0 * k, y(line) - 7, 1.5 * k, 14, WHITE))
    for x in (40, 200, 330, 470):  # tufts of grass
        parts.append('  <path d="M%d %g l10 -22 l10 22 l10 -16 l8 16" fill="none" stroke="%s" '
                     'stroke-width="6" stroke-linecap="round" stroke-linejoin="round" opacity="0.35"/>'
                     % (x, y(-6.1) + (x % 3) * 20, INK))
    return svg(w, h, "\n".join(parts) + "\n", "Road tile, 5 x 8.3 world units; it repeats along a road piece.")


def bush_svg():
    return svg(240, 140,
               '  <g stroke="%s" stroke-width="8" stroke-linejoin="round">\n'
               '    <path d="M20 130 Q6 96 40 86 Q44 40 92 46 Q118 8 160 36 Q214 30 212 80 Q238 96 222 130 Z" '
               'fill="%s"/>\n'
               '    <circle cx="80" cy="92" r="9" fill="%s"/>\n'
               '    <circle cx="150" cy="74" r="9" fill="%s"/>\n'
               '    <circle cx="178" cy="108" r="9" fill="%s"/>\n'
               '  </g>\n'
               '  <path d="M58 70 Q70 56 88 56" fill="none" stroke="#FFFFFF" stroke-width="8" '
               'stroke-linecap="round" opacity="0.5"/>\n' % (INK, LIME, CHERRY, BUBBLEGUM, SUNNY),
               "A round bush with berries, by the road.")


def flowers_svg():
    parts = ['  <g stroke="%s" stroke-width="5" stroke-linejoin="round" stroke-linecap="round">' % INK]
    for cx, cy, colour in ((30, 50, BUBBLEGUM), (80, 34, SUNNY), (130, 54, WHITE)):
        parts.append('    <path d="M%d %d V96" fill="none" stroke="%s" stroke-width="6"/>' % (cx, cy, INK))
        for dx, dy in ((0, -12), (12, 0), (0, 12), (-12, 0)):
            parts.append('    <circle cx="%d" cy="%d" r="9" fill="%s"/>' % (cx + dx, cy + dy, colour))
        parts.append('    <circle cx="%d" cy="%d" r="7" fill="%s"/>' % (cx, cy, TANGERINE))
    parts.append('  </g>')
    return svg(160, 100, "\n".join(parts) + "\n", "Three flowers on the verge.")


def lamp_svg():
    return svg(80, 300,
               '  <g stroke="%s" stroke-width="7" stroke-linejoin="round" stroke-linecap="round">\n'
               '    <rect x="32" y="60" width="16" height="236" rx="6" fill="%s"/>\n'
               '    <path d="M14 64 Q14 16 40 12 Q66 16 66 64 Z" fill="%s"/>\n'
               '    <circle cx="40" cy="46" r="12" fill="%s"/>\n'
               '  </g>\n' % (INK, MIST, OCEAN, SUNNY),
               "A street lamp on the far kerb.")


def water_svg():
    """One water tile, 5 x 1.3 world units; its waves repeat every unit, so tiles join."""
    k = 108
    w, h = int(TILE * k), int(1.3 * k)
    parts = ['  <rect x="0" y="0" width="%d" height="%d" fill="%s"/>' % (w, h, SKY),
             '  <rect x="0" y="%d" width="%d" height="%d" fill="%s" opacity="0.5"/>' % (h * 0.55, w, h, OCEAN)]
    wave = " ".join("q27 -18 54 0" for _ in range(w // 54))
    parts.append('  <path d="M0 30 %s" fill="none" stroke="%s" stroke-width="7" stroke-linecap="round" '
                 'opacity="0.7"/>' % (wave, WHITE))
    parts.append('  <path d="M60 92 h60 M330 110 h36" stroke="%s" stroke-width="6" stroke-linecap="round" '
                 'opacity="0.55"/>' % WHITE)
    return svg(w, h, "\n".join(parts) + "\n", "Water behind the road, a tile 5 x 1.3 world units; tiles join.")


def city_svg(part):
    """One of the four tiles of a town piece, 5.83 x 3.4 world units, opaque (its own sky)."""
    k = 108
    w, h = int(round(CITY_W / CITY_TILES * k)), int(3.4 * k)
    colours = [GRAPE, TANGERINE, SKY, BUBBLEGUM, LIME, SUNNY, CHERRY]
    widths = [150, 120, 190, 140, 170, 110, 160, 130]
    heights = [230, 300, 180, 260, 210, 330, 240, 190]
    # An opaque sky behind the houses: the town covers the top of the view, so the shell's
    # backdrop is switched off and nothing behind the town is drawn.
    parts = ['  <rect x="0" y="0" width="%d" height="%d" fill="%s"/>' % (w, h, SKY),
             '  <rect x="0" y="0" width="%d" height="%d" fill="%s" opacity="0.55"/>' % (w, h, WHITE),
             '  <ellipse cx="%d" cy="%d" rx="110" ry="34" fill="%s"/>' % (150 + 90 * part, 50 + 12 * part, WHITE)]
    parts.append('  <g stroke="%s" stroke-width="8" stroke-linejoin="round">' % INK)
    x, i = 8, part * 3
    while x < w - 80:
        bw = min(widths[i % len(widths)], w - 8 - x)
        bh = heights[(i * 3) % len(heights)]
        top = h - bh
        colour = colours[i % len(colours)]
        if i % 3 == 1:
            parts.append('    <path d="M%d %d V%d L%d %d L%d %d V%d Z" fill="%s"/>'
                         % (x, h + 10, top + 30, x + bw // 2, top - 10, x + bw, top + 30, h + 10, colour))
        else:
            parts.append('    <rect x="%d" y="%d" width="%d" height="%d" rx="14" fill="%s"/>' % (x, top, bw, bh + 20, colour))
        for wy in range(top + 44, h - 30, 56):
            for wx in range(x + 22, x + bw - 34, 44):
                parts.append('    <rect x="%d" y="%d" width="22" height="28" rx="5" fill="%s" stroke-width="5"/>'
                             % (wx, wy, CREAM))
        x += bw + 16
        i += 1
    parts.append('  </g>')
    return svg(w, h, "\n".join(parts) + "\n",
               "Tile %d of the town on the far shore under its sky, 5.83 x 3.4 world units, opaque." % part)


def finish_svg():
    """The finish line across the road: a chequered strip 0.8 wide, 6 tall."""
    k = 108
    w, h = int(0.8 * k), int(6 * k)
    cell = w / 3.0
    parts = ['  <rect x="0" y="0" width="%d" height="%d" fill="%s"/>' % (w, h, WHITE)]
    rows = int(h // cell)
    for r in range(rows + 1):
        for c in range(3):
            if (r + c) % 2 == 0:
                parts.append('  <rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" fill="%s"/>'
                             % (c * cell, r * cell, cell, cell, INK))
    return svg(w, h, "\n".join(parts) + "\n", "The chequered finish line across the three lanes.")


def flag_svg():
    cells = []
    for r in range(3):
        for c in range(4):
            if (r + c) % 2 == 0:
                cells.append('    <rect x="%d" y="%d" width="26" height="26" fill="%s" stroke="none"/>'
                             % (40 + c * 26, 14 + r * 26, INK))
    return svg(160, 300,
               '  <g stroke="%s" stroke-width="8" stroke-linejoin="round" stroke-linecap="round">\n'
               '    <rect x="22" y="8" width="14" height="288" rx="6" fill="%s"/>\n'
               '    <rect x="40" y="14" width="104" height="78" fill="%s"/>\n%s\n'
               '    <rect x="40" y="14" width="104" height="78" fill="none"/>\n'
               '    <circle cx="29" cy="10" r="12" fill="%s"/>\n'
               '  </g>\n' % (INK, MIST, WHITE, "\n".join(cells), SUNNY),
               "A chequered flag on a pole, beside the finish line.")


def token_svg():
    return svg(200, 200,
               '  <circle cx="100" cy="100" r="92" fill="%s" opacity="0.45"/>\n'
               '  <circle cx="100" cy="100" r="74" fill="%s" stroke="%s" stroke-width="10"/>\n'
               '  <path d="M112 36 L62 112 H98 L86 166 L140 86 H104 Z" fill="%s" stroke="%s" stroke-width="10" '
               'stroke-linejoin="round"/>\n'
               '  <path d="M58 72 Q66 54 84 46" fill="none" stroke="#FFFFFF" stroke-width="10" '
               'stroke-linecap="round" opacity="0.55"/>\n' % (SUNNY, TANGERINE, INK, SUNNY, INK),
               "The speed-up token: a lightning bolt on an orange coin with a glow.")


def heart_svg():
    return svg(128, 128,
               '  <path d="M64 112 C30 88 10 66 12 42 C14 22 30 12 44 12 C54 12 60 18 64 26 '
               'C68 18 74 12 84 12 C98 12 114 22 116 42 C118 66 98 88 64 112 Z" fill="%s" stroke="%s" '
               'stroke-width="8" stroke-linejoin="round"/>\n'
               '  <path d="M32 40 Q34 28 46 26" fill="none" stroke="#FFFFFF" stroke-width="9" '
               'stroke-linecap="round" opacity="0.55"/>\n' % (CHERRY, INK),
               "One life of the driving game.")


def bar_flag_svg():
    cells = []
    for r in range(3):
        for c in range(4):
            if (r + c) % 2 == 0:
                cells.append('  <rect x="%d" y="%d" width="18" height="18" fill="%s"/>' % (26 + c * 18, 12 + r * 18, INK))
    return svg(128, 128,
               '  <rect x="14" y="6" width="12" height="116" rx="5" fill="%s" stroke="%s" stroke-width="6"/>\n'
               '  <rect x="26" y="12" width="72" height="54" fill="%s"/>\n%s\n'
               '  <rect x="26" y="12" width="72" height="54" fill="none" stroke="%s" stroke-width="6" '
               'stroke-linejoin="round"/>\n' % (MIST, INK, WHITE, "\n".join(cells), INK),
               "The finish flag at the end of the distance bar.")


# ---- the scene ----------------------------------------------------------------------------

def sprite(path, size, order, color=None):
    f = {"sprite": path, "size": list(size), "sortingOrder": order}
    if color:
        f["color"] = color
    return {"type": "SpriteRenderer", "fields": f}


def car_object(index, name, colour, shape, special):
    path = "Cars/" + name.capitalize()
    children = [
        {"name": "Body", "position": [0, BODY_Y], "components": [
            sprite("driving/car_%s.svg" % name, (CAR_W, CAR_H), 1)]},
        {"name": "WheelBack", "position": [-WHEEL_X, WHEEL_Y], "components": [
            sprite("driving/wheel.svg", (WHEEL_D, WHEEL_D), 2)]},
        {"name": "WheelFront", "position": [WHEEL_X, WHEEL_Y], "components": [
            sprite("driving/wheel.svg", (WHEEL_D, WHEEL_D), 2)]}]
    # The roof's top above the body's middle, and where along the roof a siren sits.
    roof = {"racer": 0.52, "beetle": 0.76, "jeep": 0.83, "police": 0.71, "van": 0.81,
            "taxi": 0.71, "ambulance": 0.81}[name]
    others = []
    if special:
        light = CHERRY if name == "police" else OCEAN
        children.append({"name": "Siren", "position": [0.12 if name == "police" else -0.42, BODY_Y + roof + 0.1],
                         "components": [sprite("driving/siren_%s.svg" % ("red" if light == CHERRY else "blue"),
                                               (0.45, 0.34), 0)]})
        others.append(path + "/Siren")
    car = {"type": "Car", "fields": {
        "Body": path + "/Body", "Wheels": [path + "/WheelBack", path + "/WheelFront"],
        "OtherSprites": others, "line": 1, "vertical_speed": 5, "specialService": special,
        "audioSource": path}}
    return {"name": name.capitalize(), "position": [SPAWN_X + 10, LANES[1]], "components": [
        {"type": "SortingGroup", "fields": {"sortingOrder": 2}},
        {"type": "AudioSource", "fields": {"clip": "siren" if special else "engine_loop", "loop": True,
                                           "volume": 0}},
        {"type": "BoxCollider2D", "fields": {"size": [2.3, 1.0], "offset": [0, 0.05], "isTrigger": True,
                                             "category": 2, "mask": 1}},
        {"type": "RigidBody2D", "fields": {"bodyType": "Kinematic", "gravityScale": 0}},
        car], "children": children}


def road_piece(i):
    tiles = []
    n = int(PIECE / TILE)
    for t in range(n):
        x = -PIECE / 2 + TILE / 2 + t * TILE
        tiles.append({"name": "Tile%d" % t, "position": [x, (ROAD_TOP + ROAD_BOTTOM) / 2],
                      "components": [sprite("driving/road.svg", (TILE + 0.02, ROAD_TOP - ROAD_BOTTOM), -20)]})
    # Each piece has its own things by the road, so the pieces are told apart.
    things = [
        [("bush", -11, -5.9), ("flowers", -4, -5.95), ("lamp", -8, 2.0), ("bush", 3, -5.9),
         ("lamp", 7, 2.0), ("flowers", 11, -5.95)],
        [("flowers", -12, -5.95), ("bush", -6, -5.9), ("lamp", 0, 2.0), ("flowers", 5, -5.95),
         ("bush", 10, -5.9)],
        [("lamp", -13, 2.0), ("bush", -9, -5.9), ("bush", -7.6, -6.0), ("flowers", 0, -5.95),
         ("lamp", 2, 2.0), ("bush", 8, -5.9), ("flowers", 12, -5.95)],
    ][i % 3]
    sizes = {"bush": (1.7, 1.0), "flowers": (1.1, 0.7), "lamp": (0.5, 1.9)}
    deco = []
    for k, (kind, x, y) in enumerate(things):
        deco.append({"name": "%s%d" % (kind.capitalize(), k), "position": [x, y],
                     "components": [sprite("driving/%s.svg" % kind, sizes[kind], -18 if kind == "lamp" else 4)]})
    return {"name": "Piece%d" % i, "position": [i * PIECE, 0], "children": tiles + deco}


def scenery(name, arts, width, tiles, y, height, order):
    """Two pieces of `width` that leapfrog, each a row of `tiles` tiles (small textures: only
    the tiles in view are drawn)."""
    tile = width / tiles
    pieces = []
    for i in range(2):
        row = [{"name": "Tile%d" % t, "position": [round(-width / 2 + tile / 2 + t * tile, 4), 0],
                "components": [sprite(arts[t % len(arts)], (tile + 0.02, height), order)]}
               for t in range(tiles)]
        pieces.append({"name": "%s%d" % (name, i), "position": [i * width, y], "children": row})
    return {"name": name, "children": pieces}


def finish():
    return {"name": "Finish", "active": False, "position": [60, 0], "children": [
        {"name": "Line", "position": [0, -2.0], "components": [sprite("driving/finish.svg", (0.8, 6.0), -17)]},
        {"name": "FlagTop", "position": [0.35, 2.0], "components": [sprite("driving/flag.svg", (1.0, 1.9), -16)]},
        {"name": "FlagBottom", "position": [0.35, -5.9], "components": [sprite("driving/flag.svg", (1.0, 1.9), 6)]}]}


def token():
    return {"name": "SpeedUp", "active": False, "position": [SPAWN_X, 0], "components": [
        {"type": "SortingGroup", "fields": {"sortingOrder": 1}},
        {"type": "CircleCollider2D", "fields": {"radius": 0.45, "offset": [0, 0.1], "isTrigger": True,
                                                "category": 4, "mask": 1}},
        {"type": "RigidBody2D", "fields": {"bodyType": "Kinematic", "gravityScale": 0}}],
        "children": [{"name": "Coin", "position": [0, 0.1], "components": [
            sprite("driving/token.svg", (1.15, 1.15), 0)]}]}


def particles(name, fields):
    base = {"sortingLayer": "Default", "sortingOrder": 8, "looping": False, "playOnAwake": False,
            "rateOverTime": 0, "simulationSpace": "World", "maxParticles": 80}
    base.update(fields)
    return {"name": name, "position": [0, -30], "components": [{"type": "ParticleSystem", "fields": base}]}


def hud(cars):
    hearts = [{"name": "Heart%d" % i, "components": [
        rect((0, 1), None, (0, 1), (i * 92, 0), (84, 84)), image("driving/heart.svg", raycast=False)]}
        for i in range(5)]
    lifes = {"name": "Lifes", "components": [rect((0, 1), None, (0, 1), (40, -200), (460, 84))],
             "children": hearts}
    bar = {"name": "Distance", "components": [
        rect((0.5, 1), None, (0.5, 0.5), (-20, -92), (640, 64)),
        {"type": "Slider", "fields": {"fillRect": "Hud/Distance/Fill Area/Fill", "interactable": False,
                                      "value": 0}}],
        "children": [
            {"name": "Background", "components": [
                rect((0, 0.15), (1, 0.85), (0.5, 0.5), (0, 0), (0, 0)),
                image("ui/slider_track.svg", preserve=False, raycast=False)]},
            {"name": "Fill Area", "components": [rect((0, 0.15), (1, 0.85), (0.5, 0.5), (0, 0), (0, 0))],
             "children": [{"name": "Fill", "components": [
                 rect((0, 0), (0, 1), (0, 0.5), (0, 0), (0, 0)),
                 image("ui/slider_fill.svg", preserve=False, raycast=False)]}]},
            {"name": "Flag", "components": [rect((1, 0.5), None, (0.5, 0.5), (30, 22), (110, 110)),
                                            image("driving/bar_flag.svg", raycast=False)]}]}
    buttons = []
    for i, (name, colour, shape, special) in enumerate(cars):
        row, col = (0, i) if i < 4 else (1, i - 4)
        x = (col - 1.5) * 400 if row == 0 else (col - 1) * 400
        y = 150 - row * 300
        buttons.append({"name": "Choice%d" % i, "components": [
            rect(pos=(x, y), size=(360, 234)), image("driving/choice_%s.svg" % name),
            {"type": "CanvasGroup"},
            {"type": "Button", "fields": {"onClick": [
                {"target": "Game", "type": "GameDriver", "op": "SelectCar", "args": [i]}]}}]})
    choice = {"name": "CarChoice", "components": [stretch(), {"type": "CanvasGroup"}], "children": buttons}
    return {"name": "Hud", "components": [
        {"type": "RectTransform"}, {"type": "Canvas", "fields": {"sortingOrder": HUD_ORDER}},
        {"type": "CanvasScaler", "fields": {
            "uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1920, 1080],
            "screenMatchMode": "MatchWidthOrHeight", "matchWidthOrHeight": 0.5}}],
        "children": [lifes, bar, choice]}


def swiper():
    def move(direction):
        return [{"target": "Game", "type": "GameDriver", "op": "PlayerMove", "args": [direction]}]
    return {"name": "Swiper", "components": [{"type": "Swiper", "fields": {
        "minSwipeDistCm": 0.6, "SwipeUpActions": move("up"), "SwipeDownActions": move("down")}}]}


def scene():
    shell = {"template": "GameShell", "overrides": [
        {"path": "Main Camera", "position": [0, CAMERA_Y, -10]},
        {"path": "Background", "active": False},
        {"path": "Services", "type": "SoundController",
         "fields": {"Clips": [{"name": c, "clip": c} for c in CLIPS]}}]}
    cars = [car_object(i, n, c, s, sp) for i, (n, c, s, sp) in enumerate(CARS)]
    car_paths = ["Cars/" + n.capitalize() for n, _, _, _ in CARS]
    explosion = particles("Explosion", {
        "duration": 0.6, "bursts": [{"time": 0, "count": 26}], "startLifetime": [0.4, 0.8],
        "startSpeed": [2.5, 5.5], "startSize": [0.25, 0.6], "startRotation": [0, 360],
        "angularVelocity": [-200, 200], "startColors": [SUNNY, TANGERINE, CHERRY, WHITE],
        "drag": 2.5, "shape": {"type": "Circle", "radius": 0.4}, "look": "Star",
        "colorOverLifetime": {"start": "#FFFFFF", "end": "#FFFFFF00"},
        "sizeOverLifetime": {"start": 1, "end": 0.3}})
    smoke = particles("Smoke", {
        "duration": 1.5, "rateOverTime": 14, "startLifetime": [0.8, 1.3], "startSpeed": [0.6, 1.2],
        "startSize": [0.35, 0.6], "startColors": [MIST, "#FFFFFF"], "gravityModifier": -0.06,
        "drag": 0.8, "shape": {"type": "Circle", "radius": 0.15}, "look": "Soft",
        "colorOverLifetime": {"start": "#FFFFFFDD", "end": "#FFFFFF00"},
        "sizeOverLifetime": {"start": 0.6, "end": 1.6}})
    spawns = {"name": "Spawns", "children": [
        {"name": "Spawn%d" % i, "position": [SPAWN_X, y]} for i, y in enumerate(LANES)]}
    game = {"name": "Game", "components": [{"type": "GameDriver", "fields": {
        "emitParticle": "GameShell/Burst",
        "ButtonBack": "GameShell/Canvas/BackButton",
        "ButtonRestart": "GameShell/Canvas/ButtonRestart",
        "Finish": "Finish", "slider": "Hud/Distance", "CarItemsParent": "Hud/CarChoice",
        "RoadChunksParent": "Road", "Cars": car_paths, "Explosion": "Explosion", "Smoke": "Smoke",
        "Lifes": "Hud/Lifes", "SpeedUp": "SpeedUp", "lifes": LIFES, "speed": 1,
        "SpawnPositions": ["Spawns/Spawn%d" % i for i in range(3)],
        "WaterChunks": ["Water/Water0", "Water/Water1"],
        "CityChunks": ["City/City0", "City/City1"]}}]}
    return {"objects": [
        shell,
        scenery("City", ["driving/city_%d.svg" % t for t in range(CITY_TILES)], CITY_W, CITY_TILES, 2.9, 3.4, -40),
        scenery("Water", ["driving/water.svg"], WATER_W, int(WATER_W / TILE), 1.85, 1.3, -30),
        {"name": "Road", "children": [road_piece(i) for i in range(3)]},
        finish(), token(), spawns, {"name": "Cars", "children": cars}, explosion, smoke,
        swiper(), hud(CARS), game]}


def main(argv):
    def files(out):
        art = os.path.join(out, "art", "driving")
        yield os.path.join(out, "scenes", "driving.json"), scene()
        for name, colour, shape, special in CARS:
            yield os.path.join(art, "car_%s.svg" % name), body_svg(shape, colour)
            yield os.path.join(art, "choice_%s.svg" % name), choice_svg(shape, colour, special)
        yield os.path.join(art, "siren_red.svg"), siren_svg(CHERRY)
        yield os.path.join(art, "siren_blue.svg"), siren_svg(OCEAN)
        yield os.path.join(art, "wheel.svg"), wheel_svg()
        yield os.path.join(art, "road.svg"), road_tile_svg()
        yield os.path.join(art, "bush.svg"), bush_svg()
        yield os.path.join(art, "flowers.svg"), flowers_svg()
        yield os.path.join(art, "lamp.svg"), lamp_svg()
        yield os.path.join(art, "water.svg"), water_svg()
        for t in range(CITY_TILES):
            yield os.path.join(art, "city_%d.svg" % t), city_svg(t)
        yield os.path.join(art, "finish.svg"), finish_svg()
        yield os.path.join(art, "flag.svg"), flag_svg()
        yield os.path.join(art, "token.svg"), token_svg()
        yield os.path.join(art, "heart.svg"), heart_svg()
        yield os.path.join(art, "bar_flag.svg"), bar_flag_svg()
    return scene_json.generate(argv, __doc__, os.path.join(ROOT, "assets"), files)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
