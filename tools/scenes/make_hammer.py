#!/usr/bin/env python3
"""Writes assets/scenes/hammer.json, the hammer game; assets/templates/HammerHole.json, one
hole with its animal in five looks (the game's ten holes and the menu's decoration holes are
instances of it); and assets/art/hammer/hole_front_menu.svg, the front of a menu hole, whose
lawn takes the colours of the menu backdrop's near hill where the menu puts its holes.
Run it after changing the layout here, then commit what it writes.

    python3 tools/scenes/make_hammer.py [--out ASSET_DIR]   # default: the repository's assets
"""
import math
import os
import sys

import scene_json
from scene_parts import key, rect, text, track

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

# Rows of holes, top to bottom: world y and the x of each hole. Lower rows draw in front.
ROWS = [(1.7, [-3.3, 0.0, 3.3]), (-0.75, [-4.95, -1.65, 1.65, 4.95]), (-3.2, [-3.3, 0.0, 3.3])]
GAME_TIME = 30
# The looks: name, body colour (the lids take it).
LOOKS = [("Mole", "#A86A3D"), ("Bunny", "#FFFFFF"), ("Pig", "#FF80B5"), ("Chick", "#FFD23F"),
         ("Mouse", "#E2E0EA")]
EYE_COLOURS = ["#FFFFFF", "#FFF3D6", "#E2E0EA", "#FFD2AE"]  # White, Cream, Mist, Peach
CLIPS = ["hammer_1", "hammer_2", "pop", "clamps", "complete_game"]
OUCHES = ["ouch_1", "ouch_2", "ouch_3"]
# A look's parts: ears or tuft (name, size, height on the body), the paws' x on the rim, wings.
LOOK_PARTS = {
    "Mole": (None, 0.315, False),
    "Bunny": (("Ears", (0.9, 0.65), 0.95), 0.3, False),
    "Pig": (("Ears", (1.1, 0.4), 1.13), 0.32, False),
    "Chick": (("Tuft", (0.5, 0.27), 1.3), None, True),
    "Mouse": (("Ears", (1.4, 0.62), 0.96), 0.305, False),
}
BODY_Y = -0.35     # the body's bottom centre below the opening's centre line
EYE_X, EYE_Y = 0.22, 1.01  # the eyes on the body, from its bottom centre
EYE_SCALE = 1.35

# The menu's decoration holes: along the bottom edge, fixed on screen under the scrolling row,
# where the skirt of lawn that hides a sunk animal covers none of the backdrop's flowers.
MENU_HOLE_Y = -4.2
MENU_HOLE_SCALE = 0.8
MENU_HOLE_X = [-4.4, -1.97, 2.4, 4.6]  # between the flowers of the menu backdrop
# The menu backdrop's near hill: its gradient runs from art y 930 to 1080 of a 1080-high
# picture that the menu fits to the view's 10 world units.
MENU_HILL = ((930, "#6CCB4E"), (1080, "#52B944"))
# The game's lawn bands: as wide as the widest screen with the shake to spare, down to below
# the screen's bottom edge under the last row.
LAWN_WIDTH = 26
LAWN_BOTTOM = -6.2
LAWN_PX = 100
# A band is drawn a little wider than its art: art stretched to another aspect is rasterised at
# exactly its drawn size, so the band is copied texel for texel while the field shakes (at its
# own aspect the raster of a band this wide comes out a few pixels off its drawn width and has
# to be resampled every frame it moves). The art is drawn narrower by the same factor.
LAWN_STRETCH = 1.05
# Flowers and tufts on each band: world x, and depth below its top edge.
LAWN_FLOWERS = [[(-7.9, 0.9), (7.6, 1.5)], [(-7.4, 1.4), (8.1, 0.8)], [(-8.2, 1.0), (7.5, 1.2)]]
LAWN_TUFTS = [[(-6.3, 1.8), (6.6, 0.9)], [(-8.4, 2.0), (6.9, 2.1)], [(-6.5, 1.7), (6.4, 0.7)]]
ROW_ORDERS = 100   # drawing orders per row of holes: lower rows draw in front
FRONT_TOP = 0.1     # world y of the front picture's top edge, in the hole's own units
FRONT_PX = 200      # art units per world unit of the hole pictures


def sprite(path, size, order, color=None, layer=None):
    f = {"sprite": path, "size": list(size), "sortingOrder": order}
    if color:
        f["color"] = color
    if layer:
        f["sortingLayer"] = layer
    return {"type": "SpriteRenderer", "fields": f}


def part(name, art, size, pivot, pos, order, scale=None, children=None):
    f = {"sprite": "hammer/%s.svg" % art, "size": list(size), "sortingOrder": order,
         "pivot": list(pivot)}
    o = {"name": name, "position": list(pos), "components": [{"type": "SpriteRenderer", "fields": f}]}
    if scale:
        o["scale"] = list(scale)
    if children:
        o["children"] = children
    return o


def sway(path, degrees):
    return track(path, "Rotation", [key(0, 0), key(0.4, degrees, "InOutSine"), key(0.8, 0, "InOutSine"),
                                    key(1.2, -degrees, "InOutSine"), key(1.6, 0, "InOutSine")])


def look(name, colour, index, base):
    """One look of the animal, a character in parts (its root carries the sorting group, the
    animator and the eyes' SmartEyes): the body with the face, stood on its bottom centre inside
    the hole; ears (or a tuft) behind it; paws on the rim in front, or wings at its sides."""
    art = name.lower()
    ears, paw_x, wings = LOOK_PARTS[name]
    body_children = [{"template": "CharacterEye", "name": n, "position": [x, EYE_Y], "scale": EYE_SCALE}
                     for n, x in (("EyeLeft", -EYE_X), ("EyeRight", EYE_X))]
    # The body bobs (kept upright: a turned body and its eyes would be redrawn turned every
    # frame, which costs far more than a move); the small parts sway.
    tracks = [track("Body", "PositionY", [key(0, BODY_Y), key(0.8, BODY_Y + 0.04, "InOutSine"),
                                          key(1.6, BODY_Y, "InOutSine")])]
    if ears:
        role, size, y = ears
        body_children.insert(0, part(role, "%s_%s" % (art, role.lower()), size, (0.5, 0), (0, y), 5))
        tracks.append(sway("Body/" + role, -6))
    if wings:
        for side, sx in (("WingLeft", 1), ("WingRight", -1)):
            body_children.append(part(side, "chick_wing", (0.2, 0.3), (0.85, 0.517),
                                      (-0.51 * sx, 0.495), 14, scale=(sx, 1)))
            tracks.append(sway("Body/" + side, 10))
    children = [part("Body", art + "_body", (1.5, 1.6), (0.5, 0), (0, BODY_Y), 10,
                     children=body_children)]
    if paw_x:
        children += [part(side, art + "_paw", (0.32, 0.22), (0.5, 0.091), (paw_x * sx, 0), 14)
                     for side, sx in (("PawLeft", -1), ("PawRight", 1))]
    idle = {"name": "Idle", "loop": True, "length": 1.6, "tracks": tracks}
    return {"name": name, "active": index == 0, "components": [
        {"type": "SortingGroup", "fields": {"sortingOrder": base + 5}},
        {"type": "Animator", "fields": {
            "parameters": [{"name": "Idle", "type": "Trigger"}], "states": [idle],
            "defaultState": "Idle", "transitions": [{"from": "*", "to": "Idle", "trigger": "Idle"}]}},
        {"type": "SmartEyes", "fields": {"eyeRadius": 0.045, "pupilSpeed": 6, "recolor": True,
                                         "eyesColor": "#FFFFFF", "lidsColor": colour}}],
        "children": children}


def splash(base):
    return {"name": "Splash", "position": [0, 0.05], "components": [{"type": "ParticleSystem", "fields": {
        "sortingOrder": base + 25, "duration": 1, "looping": False, "playOnAwake": False,
        "rateOverTime": 0, "startLifetime": [0.35, 0.6], "startSpeed": [1.5, 3.2],
        "startSize": [0.08, 0.18], "startColors": ["#A86A3D", "#D08A55", "#2B2440"],
        "gravityModifier": 0.7, "simulationSpace": "Local", "maxParticles": 80,
        "shape": {"type": "Cone", "angle": 50, "radius": 0.6}, "look": "Circle"}}]}


def stars(base):
    return {"name": "Stars", "position": [0, 1.0], "components": [{"type": "ParticleSystem", "fields": {
        "sortingOrder": base + 30, "duration": 1, "looping": False, "playOnAwake": False,
        "rateOverTime": 0, "startLifetime": [1.4, 2.0], "startSpeed": [0.4, 1.0],
        "startSize": [0.3, 0.46], "startRotation": [0, 360], "angularVelocity": [-240, 240],
        "startColors": ["#FFD23F", "#FF9330", "#FFD23F"], "gravityModifier": -0.02, "drag": 1.0,
        "simulationSpace": "Local", "maxParticles": 40,
        "shape": {"type": "Circle", "radius": 0.35},
        "colorOverLifetime": {"start": "#FFFFFF", "end": "#FFFFFF00"}, "look": "Star"}}]}


def hole(name, base, front, path=""):
    """A hole with its animal in every look. Drawing orders from `base`: the back 0, the
    animal 5 (its parts and eyes sort inside its group), the row's lawn 15 (in the game), the
    front of the mound 20, the earth 25, the stars 30. `path` leads to the hole from the root of its file."""
    return {"name": name, "components": [
        {"type": "Hole", "fields": {"Animal": path + "Animal", "ps_vertigo": path + "Stars",
                                    "ps_splash": path + "Splash"}}],
        "children": [
            {"name": "Back", "components": [sprite("hammer/hole_back.svg", (2.2, 1.0), base)]},
            {"name": "Animal", "position": [0, -1.65], "children": [
                {"name": "Common", "components": [
                    {"type": "AudioSource", "fields": {"clip": "pop", "volume": 0.5}}]}]
             + [look(n, c, i, base) for i, (n, c) in enumerate(LOOKS)]},
            front, splash(base), stars(base)]}


def hole_template():
    """The menu's hole: its front carries lawn down below the screen's edge."""
    front = {"name": "Front", "position": [0, FRONT_TOP - 1.4],
             "components": [sprite("hammer/hole_front_menu.svg", (2.2, 2.8), 20)]}
    t = hole("HammerHole", 0, front)
    t["components"][0]["fields"]["menu_mode"] = True
    return t


def game_holes():
    out, places = [], []
    index = 0
    for row, (y, xs) in enumerate(ROWS):
        base = ROW_ORDERS * row
        for x in xs:
            front = {"name": "Front", "position": [0, FRONT_TOP - 0.3],
                     "components": [sprite("hammer/hole_front.svg", (2.2, 0.6), base + 20)]}
            name = "Hole%d" % index
            h = hole(name, base, front, "Field/%s/" % name)
            h["position"] = [x, y]
            # The hole takes presses over its opening and the animal above it.
            h["components"].append({"type": "BoxCollider2D", "fields": {
                "size": [1.9, 2.0], "offset": [0, 0.6]}})
            out.append(h)
            places.append({"name": "Place%d" % index, "position": [x, y]})
            index += 1
    return out, places


def lawn_bottom(row):
    return ROWS[row + 1][0] if row + 1 < len(ROWS) else LAWN_BOTTOM


def lawns():
    """One band of lawn per row, in front of that row's animals and behind the next row: it
    hides the animals that are down. Its top edge dips round each opening's near half."""
    out = []
    for row, (y, _) in enumerate(ROWS):
        h = y - lawn_bottom(row)
        out.append({"name": "Lawn%d" % row, "position": [0, round(y - h / 2, 3)], "components": [
            sprite("hammer/lawn_%d.svg" % row, (LAWN_WIDTH, h), ROW_ORDERS * row + 15)]})
    return out


def lawn_svg(row):
    y, xs = ROWS[row]
    h = y - lawn_bottom(row)
    across = LAWN_PX / LAWN_STRETCH  # art units per world unit across
    w_px, h_px = int(round(LAWN_WIDTH * across)), int(round(h * LAWN_PX))
    top = 6  # art units of room above the edge for its shade line
    rx, ry = 0.85 * across, 0.3 * LAWN_PX

    def px(x):
        return (x + LAWN_WIDTH / 2) * across

    edge = ["M0 %d" % top]
    segments = []
    last = 0
    for x in sorted(xs):
        a, b = px(x) - rx, px(x) + rx
        edge.append("L%.1f %d A%.1f %.1f 0 0 0 %.1f %d" % (a, top, rx, ry, b, top))
        segments.append((last, a))
        last = b
    segments.append((last, w_px))
    edge.append("L%d %d L%d %d L0 %d Z" % (w_px, top, w_px, h_px, h_px))
    decor = []
    for i, (fx, fy) in enumerate(LAWN_FLOWERS[row]):
        cx, cy = px(fx), top + fy * LAWN_PX
        colour = "#FFFFFF" if (row + i) % 2 == 0 else "#FF80B5"
        petals = "".join('<circle cx="%.1f" cy="%.1f" r="10" fill="%s"/>'
                         % (cx + 13 * math.cos(math.radians(a)), cy + 13 * math.sin(math.radians(a)),
                            colour) for a in range(-90, 270, 72))
        decor.append('  <g stroke="#2B2440" stroke-width="5" stroke-linejoin="round">%s'
                     '<circle cx="%.1f" cy="%.1f" r="8" fill="#FFD23F"/></g>\n' % (petals, cx, cy))
    for tx, ty in LAWN_TUFTS[row]:
        x0, y0 = px(tx), top + ty * LAWN_PX
        decor.append('  <path d="M%.1f %.1f q-6 -26 -18 -34 M%.1f %.1f q0 -30 4 -40 M%.1f %.1f q8 -24 20 -30" '
                     'fill="none" stroke="#2B2440" stroke-width="6" stroke-linecap="round" opacity="0.25"/>\n'
                     % (x0, y0, x0, y0, x0, y0))
    shade = " ".join("M%.1f %d H%.1f" % (a + 40, top + 4, b - 40) for a, b in segments if b - a > 100)
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
            '  <!-- Lawn in front of row %d of the hammer game, written by tools/scenes/make_hammer.py:\n'
            '       Grass like the meadow, its top edge round the near half of each opening. -->\n'
            '  <path d="%s" fill="#5CC44A"/>\n'
            '  <path d="%s" fill="none" stroke="#2B2440" stroke-width="6" stroke-linecap="round" opacity="0.15"/>\n'
            '%s</svg>\n') % (w_px, h_px, w_px, h_px, row, " ".join(edge), shade, "".join(decor))


def hammer():
    return {"name": "Hammer", "position": [0, -8], "children": [
        {"name": "Head", "position": [1.575, 1.45], "rotation": -45, "children": [
            {"name": "Sprite", "position": [-0.95, 0], "components": [
                sprite("hammer/hammer.svg", (2.1, 0.9), 0, color=[1, 1, 1, 0],
                       layer="Foreground")]}]}]}


def canvas():
    counter = {"name": "Counter", "components": [
        rect((0.5, 1), None, (0.5, 0.5), (0, -95), (280, 140)),
        {"type": "Image", "fields": {"sprite": "hammer/badge.svg", "preserveAspect": True,
                                     "raycastTarget": False}}],
        "children": [{"name": "Count", "components": [
            rect((0, 0), (1, 1), (0.5, 0.5), (42, 4), (-120, -30))] + text("0", 84)}]}
    finish = {"name": "CountFinish", "components": [rect(pos=(0, 140), size=(10, 10))]}
    return {"name": "HammerCanvas", "components": [
        {"type": "RectTransform"},
        {"type": "Canvas", "fields": {"sortingOrder": 5}},
        {"type": "CanvasScaler", "fields": {
            "uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1920, 1080],
            "screenMatchMode": "MatchWidthOrHeight", "matchWidthOrHeight": 0.5}}],
        "children": [counter, finish]}


def scene():
    looks = [n.lower() + "_body" for n, _ in LOOKS]
    for name in ["hole_back", "hole_front", "hammer", "badge", "meadow"] + looks:
        if not os.path.exists(os.path.join(ROOT, "assets", "art", "hammer", name + ".svg")):
            raise SystemExit("make_hammer: missing art hammer/%s.svg" % name)
    shell = {"template": "GameShell", "overrides": [
        {"path": "Services", "type": "SoundController",
         "fields": {"Clips": [{"name": c, "clip": c} for c in CLIPS]}},
        {"path": "Background", "type": "SpriteRenderer",
         "fields": {"sprite": "hammer/meadow.svg", "size": [17.78, 10]}}]}
    hole_list, places = game_holes()
    field = {"name": "Field", "children": hole_list + lawns()}
    game = {"name": "Game", "components": [{"type": "GameHammer", "fields": {
        "emitParticle": "GameShell/Burst",
        "ButtonBack": "GameShell/Canvas/BackButton",
        "ButtonRestart": "GameShell/Canvas/ButtonRestart",
        "GameRect": "Field",
        "Hammer": "Hammer",
        "EyesColors": EYE_COLOURS,
        "smashedCountTxt": "HammerCanvas/Counter/Count",
        "smashedCountHolder": "HammerCanvas/Counter",
        "smashedCountFinishPos": "HammerCanvas/CountFinish",
        "game_time": GAME_TIME,
        "newHoles": ["Field/" + h["name"] for h in hole_list],
        "hPoses": ["Places/" + p["name"] for p in places],
        "ouches": OUCHES}}]}
    return {"objects": [shell, {"name": "Places", "children": places}, field, hammer(), canvas(), game]}


def menu_holes():
    """The menu's decoration holes, for tools/scenes/make_menu.py: no collider, so presses on
    them reach the backdrop and drag the row as before."""
    return {"name": "Holes", "children": [
        {"template": "HammerHole", "name": "MenuHole%d" % i, "position": [x, MENU_HOLE_Y],
         "scale": MENU_HOLE_SCALE}
        for i, x in enumerate(MENU_HOLE_X)]}


def menu_front_svg():
    """The front of a menu hole: the mound's front of hole_front.svg over lawn that hides the
    animal while it is down, in the menu backdrop's near hill gradient at the height where the
    menu holes stand."""
    def art_y(world):
        # world y of the menu backdrop -> this picture's art y
        local = (world - MENU_HOLE_Y) / MENU_HOLE_SCALE
        return (FRONT_TOP - local) * FRONT_PX

    stops = [(art_y((540 - y) / 108.0), c) for y, c in MENU_HILL]
    with open(os.path.join(ROOT, "assets", "art", "hammer", "hole_front.svg")) as f:
        src = f.read()
    head = ('<svg xmlns="http://www.w3.org/2000/svg" width="440" height="560" viewBox="0 0 440 560">\n'
            '  <!-- The front of a menu hole, written by tools/scenes/make_hammer.py from\n'
            '       hole_front.svg: the lawn follows the menu backdrop\'s near hill. -->\n'
            '  <defs>\n'
            '    <linearGradient id="hill" gradientUnits="userSpaceOnUse" x1="0" y1="%.1f" x2="0" y2="%.1f">\n'
            '      <stop offset="0" stop-color="%s"/>\n'
            '      <stop offset="1" stop-color="%s"/>\n'
            '    </linearGradient>\n'
            '  </defs>\n') % (stops[0][0], stops[1][0], stops[0][1], stops[1][1])
    ring = src[src.index("  <g stroke"):]
    skirt = ('  <path d="M50 20 A170 60 0 0 0 390 20 L430 20 L430 560 L10 560 L10 20 Z" '
             'fill="url(#hill)"/>\n')
    return head + skirt + ring


def main(argv):
    def files(out):
        yield os.path.join(out, "scenes", "hammer.json"), scene()
        yield os.path.join(out, "templates", "HammerHole.json"), hole_template()
        yield os.path.join(out, "art", "hammer", "hole_front_menu.svg"), menu_front_svg()
        for row in range(len(ROWS)):
            yield os.path.join(out, "art", "hammer", "lawn_%d.svg" % row), lawn_svg(row)
    return scene_json.generate(argv, __doc__, os.path.join(ROOT, "assets"), files)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
