#!/usr/bin/env python3
"""Writes assets/scenes/tangram.json, the tangram game, and the figure buttons' silhouettes
assets/art/tangram/figure_<name>.svg. The scene is the game shell plus a canvas with the two
views, "main" (one button per figure) and "game" (empty: the play is in the world), the seven
pieces, the tray slots and one object per figure with its seven outlines.

Each figure is written below as the seven polygons of its pieces, in the pieces' order, in
units of a small triangle's leg. The generator finds for every polygon the rotation and
mirroring of its piece that make it, and refuses a figure that is not a real tangram: a
polygon that is no rotated or mirrored copy of its piece, pieces that overlap, or a figure
that falls apart. Run it after changing a figure or the layout, then commit what it writes.

    python3 tools/scenes/make_tangram.py [--out ASSET_DIR]   # default: the repository's assets
"""
import math
import os
import sys

import scene_json
from scene_parts import rect, view, view_canvas

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

R2 = math.sqrt(2)
H = R2 / 2

# The seven pieces in the controller's order, each with its own points (vertex 0 at the
# origin) and colour (the app's palette).
PIECES = [
    ("LargeA", [(0, 0), (2, 0), (0, 2)], "#F2434B"),          # Cherry
    ("LargeB", [(0, 0), (2, 0), (0, 2)], "#52C3F5"),          # Sky
    ("Medium", [(0, 0), (R2, 0), (0, R2)], "#FFD23F"),        # Sunny
    ("SmallA", [(0, 0), (1, 0), (0, 1)], "#5CC44A"),          # Grass
    ("SmallB", [(0, 0), (1, 0), (0, 1)], "#FF80B5"),          # Bubblegum
    ("Square", [(0, 0), (1, 0), (1, 1), (0, 1)], "#FF9330"),  # Tangerine
    ("Parallelogram", [(0, 0), (1, 0), (2, 1), (1, 1)], "#9A5CE0"),  # Grape
]
INK = "#2B2440"



def G(polys):
    """Polygons written in half-diagonals (sqrt(2)/2), for figures of turned pieces."""
    return [[(x * H, y * H) for x, y in poly] for poly in polys]


# The figures: name, then the seven polygons in the order of PIECES.
FIGURES = [
    ("house", [
        [(-2, 2), (0, 2), (0, 4)],
        [(0, 2), (2, 2), (0, 4)],
        [(-1, 0), (1, 0), (0, 1)],
        [(-1, 0), (0, 1), (-1, 1)],
        [(0, 2), (1, 1), (1, 2)],
        [(-1, 1), (0, 1), (0, 2), (-1, 2)],
        [(0, 1), (1, 0), (1, 1), (0, 2)],
    ]),
    ("boat", [
        [(0, 0), (2, 0), (0, 2)],
        [(-2, 0), (0, 0), (-2, 2)],
        [(-2, 0), (0, 0), (-1, -1)],
        [(-1, -1), (0, -1), (0, 0)],
        [(1, 0), (2, 0), (1, -1)],
        [(0, -1), (1, -1), (1, 0), (0, 0)],
        [(-3, 0), (-2, 0), (-1, -1), (-2, -1)],
    ]),
    ("rocket", [
        [(-1, 2), (1, 2), (1, 4)],
        [(-1, 2), (1, 4), (-1, 4)],
        [(-1, 4), (1, 4), (0, 5)],
        [(-1, 2), (-1, 1), (-2, 1)],
        [(0, 1), (1, 1), (0, 2)],
        [(-1, 1), (0, 1), (0, 2), (-1, 2)],
        [(0, 2), (1, 2), (2, 1), (1, 1)],
    ]),
    ("cat", G([
        [(0, 0), (4, 0), (2, 2)],
        [(0, 0), (0, 4), (2, 2)],
        [(0, 4), (2, 4), (0, 6)],
        [(1, 5), (1, 7), (2, 6)],
        [(3, 5), (3, 7), (2, 6)],
        [(1, 5), (2, 4), (3, 5), (2, 6)],
        [(0, 0), (-2, 0), (-3, 1), (-1, 1)],
    ])),
    ("fish", G([
        [(0, 0), (4, 0), (2, 2)],
        [(0, 0), (4, 0), (2, -2)],
        [(2, -2), (4, -2), (4, 0)],
        [(5, 1), (6, 2), (6, 0)],
        [(5, -1), (6, 0), (6, -2)],
        [(4, 0), (5, 1), (6, 0), (5, -1)],
        [(2, 2), (3, 1), (3, 3), (2, 4)],
    ])),
    ("rabbit", [
        [(0, 0), (2, 0), (0, 2)],
        [(2, 0), (0, 2), (2, 2)],
        [(1, 3), (1, 5), (2, 4)],
        [(2, 0), (3, 0), (2, 1)],
        [(0, 3), (1, 3), (1, 4)],
        [(0, 2), (1, 2), (1, 3), (0, 3)],
        [(0, 3), (1, 4), (1, 5), (0, 4)],
    ]),
]

# World units per unit of the figures (a small triangle's leg).
UNIT = 1.1
# Where a figure stands and where the tray's four slots are, in a column on a panel (world
# units; the camera shows 10 units in height and at least 13.3 in width).
FIGURE_CENTRE = (-1.7, -0.3)
TRAY_X = 4.9
TRAY = [(TRAY_X, y) for y in (3.3, 1.1, -1.1, -3.3)]
OUTLINE_WIDTH = 0.09      # the pieces' Ink outline
BLUEPRINT_LINE = 0.05     # the outlines' white line
BLUEPRINT = "tangram/blueprint.svg"
BUTTON = 360              # figure buttons, canvas units (reference 1920 x 1080)
BUTTON_SPOTS = [(x, y) for y in (190, -250) for x in (-480, 0, 480)]
VIEWS_CANVAS_ORDER = 5    # below the shell's buttons (10) and the celebration
CLIPS = ["appear", "pop", "clamps", "complete_game"]
OCEAN = "#2F6BD8"
CREAM = "#FFF3D6"
EPS = 1e-6


def transform(points, rot, mirror):
    c, s = math.cos(math.radians(rot)), math.sin(math.radians(rot))
    out = []
    for x, y in points:
        x = -x if mirror else x
        out.append((c * x - s * y, s * x + c * y))
    return out


def area(poly):
    return sum(poly[i][0] * poly[i - 1][1] - poly[i - 1][0] * poly[i][1]
               for i in range(len(poly))) / -2


def centroid(poly):
    a = area(poly)
    cx = cy = 0
    for i in range(len(poly)):
        (x0, y0), (x1, y1) = poly[i - 1], poly[i]
        k = x0 * y1 - x1 * y0
        cx += (x0 + x1) * k
        cy += (y0 + y1) * k
    return (cx / (6 * a), cy / (6 * a))


def ccw(poly):
    return poly if area(poly) > 0 else list(reversed(poly))


def same_set(a, b):
    return len(a) == len(b) and all(
        any(abs(p[0] - q[0]) < 1e-6 and abs(p[1] - q[1]) < 1e-6 for q in b) for p in a)


def fit(piece, poly):
    """(rotation, mirror) of the piece that makes the polygon, unmirrored when it can be."""
    own = centroid(piece)
    target = [(x - centroid(poly)[0], y - centroid(poly)[1]) for x, y in poly]
    for mirror in (False, True):
        for step in range(8):
            moved = transform([(x - own[0], y - own[1]) for x, y in piece], step * 45, mirror)
            if same_set(moved, target):
                return step * 45, mirror
    return None


def clip(subject, edge_a, edge_b):
    def inside(p):
        return ((edge_b[0] - edge_a[0]) * (p[1] - edge_a[1]) -
                (edge_b[1] - edge_a[1]) * (p[0] - edge_a[0])) >= -EPS

    def cross(p, q):
        dx, dy = q[0] - p[0], q[1] - p[1]
        ex, ey = edge_b[0] - edge_a[0], edge_b[1] - edge_a[1]
        t = ((edge_a[0] - p[0]) * ey - (edge_a[1] - p[1]) * ex) / (dx * ey - dy * ex)
        return (p[0] + t * dx, p[1] + t * dy)

    out = []
    for i in range(len(subject)):
        p, q = subject[i - 1], subject[i]
        if inside(q):
            if not inside(p):
                out.append(cross(p, q))
            out.append(q)
        elif inside(p):
            out.append(cross(p, q))
    return out


def overlap(a, b):
    """Area shared by two convex counter-clockwise polygons."""
    poly = a
    for i in range(len(b)):
        poly = clip(poly, b[i - 1], b[i])
        if len(poly) < 3:
            return 0
    return abs(area(poly))


def touch(a, b):
    def seg_dist(p, a0, a1):
        dx, dy = a1[0] - a0[0], a1[1] - a0[1]
        t = max(0, min(1, ((p[0] - a0[0]) * dx + (p[1] - a0[1]) * dy) / (dx * dx + dy * dy)))
        return math.hypot(p[0] - a0[0] - t * dx, p[1] - a0[1] - t * dy)
    for p in a:
        for i in range(len(b)):
            if seg_dist(p, b[i - 1], b[i]) < 1e-6:
                return True
    for p in b:
        for i in range(len(a)):
            if seg_dist(p, a[i - 1], a[i]) < 1e-6:
                return True
    return False


def check(name, polys):
    """Per piece: (centre, rotation, mirror) in figure units; exits on a figure that is no
    tangram."""
    if len(polys) != len(PIECES):
        raise SystemExit("make_tangram: %s has %d pieces" % (name, len(polys)))
    out = []
    for (piece, shape, _), poly in zip(PIECES, polys):
        found = fit(shape, poly)
        if found is None:
            raise SystemExit("make_tangram: %s: %s is not that piece: %s" % (name, piece, poly))
        out.append((centroid(poly), found[0], found[1]))
    rings = [ccw(p) for p in polys]
    for i in range(len(rings)):
        for j in range(i + 1, len(rings)):
            if overlap(rings[i], rings[j]) > 1e-6:
                raise SystemExit("make_tangram: %s: %s and %s overlap" %
                                 (name, PIECES[i][0], PIECES[j][0]))
    reached, todo = {0}, [0]
    while todo:
        i = todo.pop()
        for j in range(len(rings)):
            if j not in reached and touch(rings[i], rings[j]):
                reached.add(j)
                todo.append(j)
    if len(reached) != len(rings):
        raise SystemExit("make_tangram: %s falls apart" % name)
    return out


def bounds(polys):
    xs = [x for p in polys for x, _ in p]
    ys = [y for p in polys for _, y in p]
    return min(xs), min(ys), max(xs), max(ys)


def r(v):
    return round(v, 4)


def centred(shape):
    """The piece's points about its centre of area, in world units, counter-clockwise."""
    c = centroid(shape)
    return [[r((x - c[0]) * UNIT), r((y - c[1]) * UNIT)] for x, y in ccw(shape)]


def piece(name, shape, colour):
    points = centred(shape)
    return {"name": name, "position": [0, -10], "components": [
        {"type": "VectorShape", "fields": {
            "points": points, "fillColor": colour, "outlineColor": INK,
            "outlineWidth": OUTLINE_WIDTH}},
        {"type": "PolygonCollider2D", "fields": {"points": points}},
        {"type": "DragPlace"}]}


def figure(name, polys):
    placed = check(name, polys)
    x0, y0, x1, y1 = bounds(polys)
    mid = ((x0 + x1) / 2, (y0 + y1) / 2)
    outlines = []
    for (piece_name, shape, _), (centre, rot, mirror) in zip(PIECES, placed):
        entry = {"name": piece_name,
                 "position": [r((centre[0] - mid[0]) * UNIT), r((centre[1] - mid[1]) * UNIT)]}
        if rot:
            entry["rotation"] = rot
        if mirror:
            entry["scale"] = [-1, 1]
        entry["components"] = [
            {"type": "VectorShape", "fields": {
                "points": centred(shape), "fillType": "TextureWithColor",
                "fillColor": [1, 1, 1, 0], "fillTexture": BLUEPRINT, "textureTileSize": 2,
                "outlineColor": [1, 1, 1, 0], "outlineWidth": BLUEPRINT_LINE,
                "sortingOrder": -10}},
            {"type": "TweakShape"}]
        outlines.append(entry)
    return {"name": name, "active": False, "children": outlines}


def silhouette(polys):
    """The figure button's art: the figure in Ocean with an Ink outline on a Cream card."""
    size, margin, card = 400, 62, 12
    x0, y0, x1, y1 = bounds(polys)
    scale = (size - 2 * margin) / max(x1 - x0, y1 - y0)
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2

    def pts(poly):
        return " ".join("%g,%g" % (round(size / 2 + (x - cx) * scale, 1),
                                   round(size / 2 - (y - cy) * scale, 1)) for x, y in poly)
    shapes = "\n".join('    <polygon points="%s"/>' % pts(p) for p in polys)
    return """<svg xmlns="http://www.w3.org/2000/svg" width="{s}" height="{s}" viewBox="0 0 {s} {s}">
  <rect x="{c}" y="{c}" width="{w}" height="{w}" rx="64" fill="{cream}" stroke="{ink}" stroke-width="12" stroke-linejoin="round"/>
  <g fill="{ink}" stroke="{ink}" stroke-width="24" stroke-linejoin="round" stroke-linecap="round">
{shapes}
  </g>
  <g fill="{ocean}" stroke="{ocean}" stroke-width="1.5" stroke-linejoin="round">
{shapes}
  </g>
</svg>
""".format(s=size, c=card, w=size - 2 * card, cream=CREAM, ink=INK, ocean=OCEAN, shapes=shapes)


def scene():
    shell = {"template": "GameShell", "overrides": [
        {"path": "Services", "type": "SoundController",
         "fields": {"Clips": [{"name": c, "clip": c} for c in CLIPS]}}]}
    buttons = []
    for i, ((name, _), spot) in enumerate(zip(FIGURES, BUTTON_SPOTS)):
        buttons.append({"name": "Figure_" + name, "components": [
            rect(pos=spot, size=(BUTTON, BUTTON)),
            {"type": "Image", "fields": {"sprite": "tangram/figure_%s.svg" % name,
                                         "preserveAspect": True}},
            {"type": "Button", "fields": {"onClick": [
                {"target": "Game", "type": "GameTangram", "op": "LevelButtonClick",
                 "args": [i]}]}}]})
    views = view_canvas("Views", VIEWS_CANVAS_ORDER, [("main", "Views/Main"), ("game", "Views/Play")],
                        [view("Main", buttons), view("Play")])
    game = {"name": "Game", "components": [{"type": "GameTangram", "fields": {
        "emitParticle": "GameShell/Burst",
        "ButtonBack": "GameShell/Canvas/BackButton",
        "ButtonRestart": "GameShell/Canvas/ButtonRestart",
        "viewSystem": "Views",
        "Pieces": ["Game/Pieces/" + p[0] for p in PIECES],
        "Levels": ["Game/Figures/" + f[0] for f in FIGURES],
        "blueprint": BLUEPRINT,
        "tangramCenter": "Game/Center",
        "piecesParent": "Game/Placed",
        "tray": "Game/Tray",
        "piecePositions": ["Game/Tray/Slot%d" % i for i in range(len(TRAY))],
        "FigureButtons": ["Views/Main/Figure_" + f[0] for f in FIGURES]}}],
        "children": [
            {"name": "Center", "position": list(FIGURE_CENTRE)},
            {"name": "Tray", "active": False, "position": [TRAY_X, 0], "components": [
                {"type": "SpriteRenderer", "fields": {
                    "sprite": "ui/panel.svg", "size": [2.7, 9.3], "sortingOrder": -50,
                    "color": [1, 1, 1, 0.45]}}],
             "children": [{"name": "Slot%d" % i, "position": [0, p[1]]}
                          for i, p in enumerate(TRAY)]},
            {"name": "Figures", "children": [figure(n, p) for n, p in FIGURES]},
            {"name": "Placed"},
            {"name": "Pieces", "children": [piece(*p) for p in PIECES]},
        ]}
    return {"objects": [shell, views, game]}


def files(out):
    if not os.path.exists(os.path.join(ROOT, "assets", "art", BLUEPRINT)):
        raise SystemExit("make_tangram: missing art " + BLUEPRINT)
    yield os.path.join(out, "scenes", "tangram.json"), scene()
    for name, polys in FIGURES:
        yield os.path.join(out, "art", "tangram", "figure_%s.svg" % name), silhouette(polys)


def main(argv):
    return scene_json.generate(argv, __doc__, os.path.join(ROOT, "assets"), files)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
