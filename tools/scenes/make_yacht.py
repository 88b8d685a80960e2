#!/usr/bin/env python3
"""Writes assets/scenes/yacht.json, the yacht tracing game, and the templates of its pooled
pieces (assets/templates/YachtDot.json, YachtPoint.json). The scene is the game shell with a
sea backdrop, a world-space canvas holding the picture's lines (one Tracer each, traced in
the order below), the pools of path dots and numbered markers, and the controller.

The picture is written below in canvas units (0.01 world units each) around the canvas
centre; the overview camera shows 8 world units in height, so the picture keeps within
+-500 x +-380 to fit a 4:3 screen. Run it after changing the picture, then commit what it
writes.

    python3 tools/scenes/make_yacht.py [--out ASSET_DIR]   # default: the repository's assets
"""
import math
import os
import sys

import scene_json
from scene_parts import INK, rect

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

CANVAS_SCALE = 0.01
LINE_WIDTH = 16
# Under each line, the whole picture shows faintly from the start (Ink as a shade), so the
# child sees what is being drawn and the camera's flights show where they go.
GUIDE_WIDTH = 10
GUIDE_COLOUR = [0.169, 0.141, 0.251, 0.2]
# The lines in tracing order: name, colour, control points, whether the overview is skipped
# after it, a fixed camera half-height (0: framed from the points), closed, marker-less points.
CORNER_HELPER = 12  # canvas units from a sharp corner to its helper points


def corner_points(a, corner, b):
    """A path a -> corner -> b with straight edges: a point midway along the first edge and
    helper points just before and after the corner, so the curve turns there sharply."""
    def towards(p, q, d):
        dx, dy = q[0] - p[0], q[1] - p[1]
        n = (dx * dx + dy * dy) ** 0.5
        return (round(p[0] + dx / n * d, 1), round(p[1] + dy / n * d, 1))
    mid = ((a[0] + corner[0]) / 2, (a[1] + corner[1]) / 2)
    return [a, mid, towards(corner, a, CORNER_HELPER), corner, towards(corner, b, CORNER_HELPER), b]


LINES = [
    ("Hull", "#F2434B", [(-430, -90), (-280, -240), (280, -240), (450, -90)],
     False, 0, False, []),
    ("Deck", "#2F6BD8", [(-430, -90), (0, -70), (450, -90)], True, 0, False, []),
    ("Mast", "#A86A3D", [(10, -72), (10, 370)], False, 0, False, []),
    # The sails' corners have a helper point close by (no marker), so they turn sharply.
    ("MainSail", "#FFD23F", corner_points((45, 360), (330, -30), (45, -30)), True, 0, False,
     [1, 2, 4]),
    ("Jib", "#FF80B5", corner_points((-25, 320), (-320, -30), (-25, -30)), False, 0, False,
     [1, 2, 4]),
    ("Flag", "#5CC44A", [(10, 370), (120, 340), (10, 305)], False, 1.6, False, []),
    ("Sun", "#FF9330", [(round(420 + 60 * math.cos(a * math.pi / 6), 1),
                         round(150 + 60 * math.sin(a * math.pi / 6), 1)) for a in range(12)],
     False, 1.8, True, [1, 2, 4, 5, 7, 8, 10, 11]),
    ("Waves", "#2F6BD8", [(-480, -330), (-360, -305), (-240, -345), (-120, -305), (0, -345),
                          (120, -305), (240, -345), (360, -305), (480, -330)],
     False, 0, False, [1, 3, 5, 7]),
]
PICTURE_CANVAS_ORDER = 0  # below the shell's buttons (10) and the celebration
CLIPS = ["pop", "complete_spline", "clamps", "complete_game"]
DOT_SIZE = 14      # canvas units before the intro's scale (about a third of the camera size)
MARKER_SIZE = 24   # canvas units before the intro's scale (two thirds of the camera size)
# The dots' grow-in: a quick overshoot, then settling at full size.
SCALE_CURVE = [[0, 0, 0, 3], [0.7, 1.15, 0, 0], [1, 1, 0, 0]]


def r(v):
    return round(v, 2)


def dot_template():
    return {"name": "YachtDot", "components": [
        rect(size=(DOT_SIZE, DOT_SIZE)),
        {"type": "Image", "fields": {"sprite": "yacht/dot.svg", "raycastTarget": False,
                                     "color": [1, 1, 1, 0.85]}}]}


def point_template():
    return {"name": "YachtPoint", "components": [
        rect(size=(MARKER_SIZE, MARKER_SIZE)),
        {"type": "Image", "fields": {"sprite": "yacht/marker.svg", "raycastTarget": False}},
        {"type": "CanvasGroup", "fields": {"blocksRaycasts": False}}],
        "children": [{"name": "Label", "components": [
            rect((0, 0), (1, 1), (0.5, 0.5), (0, 0.6), (0, 0)),
            {"type": "Text", "fields": {
                "text": "1", "fontSize": 15, "alignment": "MiddleCenter", "fontStyle": "Bold",
                "color": INK, "raycastTarget": False}}]}]}


def line(index, name, colour, points, skip_preview, cam, closed, skip_points):
    tracer = {"ScaleCurve": {"keys": SCALE_CURVE},
              "OnDrawComplete": [{"target": "Game", "type": "GameYacht",
                                  "op": "OnSplineDrawComplete", "args": [skip_preview]}]}
    if skip_points:
        tracer["skip_points"] = skip_points
    if cam:
        tracer["customCamSize"] = cam
    tracer["dotEdge"] = "Picture/Edge"
    ui_line = {"points": [[r(x), r(y)] for x, y in points], "width": LINE_WIDTH,
               "color": colour, "endFraction": 0}
    if closed:
        ui_line["closed"] = True
    guide = dict(ui_line, width=GUIDE_WIDTH, color=GUIDE_COLOUR, endFraction=1)
    return {"name": name, "children": [
        {"name": "Guide", "components": [
            rect(size=(10, 10)), {"type": "UiLine", "fields": guide}]},
        {"name": "Line", "components": [
            rect(size=(10, 10)), {"type": "UiLine", "fields": ui_line},
            {"type": "Tracer", "fields": tracer}]}]}


def scene():
    for art in ("dot", "marker", "edge", "sea"):
        path = os.path.join(ROOT, "assets", "art", "yacht", art + ".svg")
        if not os.path.exists(path):
            raise SystemExit("make_yacht: missing art " + os.path.relpath(path, ROOT))
    if not 6 <= len(LINES) <= 10:
        raise SystemExit("make_yacht: the picture has 6 to 10 lines")
    shell = {"template": "GameShell", "overrides": [
        {"path": "Services", "type": "SoundController",
         "fields": {"Clips": [{"name": c, "clip": c} for c in CLIPS]}},
        {"path": "Main Camera", "type": "Camera", "fields": {"orthographicSize": 4}},
        {"path": "Background", "type": "SpriteRenderer", "fields": {"sprite": "yacht/sea.svg"}},
        # The burst doubles as the finger's trail while a line is traced.
        {"path": "Burst", "type": "ParticleSystem", "fields": {
            "looping": True, "duration": 1, "rateOverTime": 40, "startLifetime": [0.4, 0.8],
            "startSpeed": [1.2, 2.6], "startSize": [0.16, 0.3], "maxParticles": 160},
         # In front of the picture's canvas (it draws after the world), behind the buttons.
         "components": [{"type": "SortingGroup", "fields": {
             "frontOfCanvases": True, "canvasOrder": PICTURE_CANVAS_ORDER}}]}]}
    pools = {"name": "Pools", "components": [{"type": "Pooler", "fields": {"PoolObjects": [
        {"name": "dots", "prefab": "YachtDot"}, {"name": "points", "prefab": "YachtPoint"}]}}]}
    picture = {"name": "Picture", "scale": [CANVAS_SCALE, CANVAS_SCALE, 1], "components": [
        {"type": "RectTransform", "fields": {"sizeDelta": [1200, 800]}},
        {"type": "Canvas", "fields": {"renderMode": "WorldSpace",
                                      "sortingOrder": PICTURE_CANVAS_ORDER}}],
        "children": [
            {"name": "Lines", "components": [rect(size=(1200, 800))], "children": [
                line(i, *spec) for i, spec in enumerate(LINES)]},
            {"name": "Edge", "scale": [0, 0, 1], "components": [
                rect(size=(MARKER_SIZE, MARKER_SIZE)),
                {"type": "Image", "fields": {"sprite": "yacht/edge.svg", "raycastTarget": False}}]},
        ]}
    game = {"name": "Game", "components": [{"type": "GameYacht", "fields": {
        "emitParticle": "GameShell/Burst",
        "ButtonBack": "GameShell/Canvas/BackButton",
        "ButtonRestart": "GameShell/Canvas/ButtonRestart",
        "LinesParent": "Picture/Lines"}}]}
    return {"objects": [shell, pools, picture, game]}


def main(argv):
    return scene_json.generate(argv, __doc__, os.path.join(ROOT, "assets"), lambda out: [
        (os.path.join(out, "templates", "YachtDot.json"), dot_template()),
        (os.path.join(out, "templates", "YachtPoint.json"), point_template()),
        (os.path.join(out, "scenes", "yacht.json"), scene())])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
