#!/usr/bin/env python3
"""Writes assets/scenes/halves.json, the halves game: the game shell, the board, the
controller with its picture spots and one HalvesPicture instance per picture of the
library. Run it after changing the pictures or the layout here, then commit the scene.

    python3 tools/scenes/make_halves.py [--out ASSET_DIR]   # default: the repository's assets
"""
import os
import sys

import scene_json

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

# Pictures of the shared library that have both halves (art/pictures/<name>_left.svg and
# _right.svg), in the order the controller lists them.
PICTURES = [
    "apple", "ball", "bear", "boat", "bus", "car", "cat", "dog", "duck", "fish", "frog",
    "ladybug", "owl", "pear", "rabbit", "rocket", "strawberry", "teddy", "watermelon",
]
SPOTS = 4
SPOT_SPACING = 3.1   # world units between neighbouring pictures
ROW_Y = 1.75         # the whole pictures, on the board
DRAG_Y = -2.55       # the loose halves below
DRAG_SHIFT = -0.52   # a loose half sits a little left of its picture's column
# The sounds this game plays, with the ones the shell's celebration plays.
CLIPS = ["swish", "pop", "clamps", "complete_game"]


def spot_x(i):
    return round((i - (SPOTS - 1) / 2) * SPOT_SPACING, 2)


def picture(name):
    def art(path, side):
        return {"path": path, "type": "SpriteRenderer",
                "fields": {"sprite": "pictures/%s_%s.svg" % (name, side)}}
    return {"template": "HalvesPicture", "name": name, "overrides": [
        art("Left/Q", "right"), art("Left/LeftHalf", "left"), art("Right/RightHalf", "right")]}


def spots(name, y, shift=0):
    return {"name": name, "children": [
        {"name": "Spot%d" % i, "position": [round(spot_x(i) + shift, 2), y]}
        for i in range(SPOTS)]}


def scene():
    for name in PICTURES:
        for side in ("left", "right"):
            art = os.path.join(ROOT, "assets", "art", "pictures", "%s_%s.svg" % (name, side))
            if not os.path.exists(art):
                raise SystemExit("make_halves: missing art " + os.path.relpath(art, ROOT))
    shell = {"template": "GameShell", "overrides": [
        {"path": "Services", "type": "SoundController",
         "fields": {"Clips": [{"name": c, "clip": c} for c in CLIPS]}}]}
    board = {"name": "Board", "position": [0, ROW_Y], "components": [
        {"type": "SpriteRenderer", "fields": {"sprite": "ui/panel.svg", "size": [12.9, 3.2],
                                              "sortingOrder": -50, "color": [1, 1, 1, 0.45]}}]}
    game = {"name": "Game", "components": [{"type": "GameHalfs", "fields": {
        "emitParticle": "GameShell/Burst",
        "ButtonBack": "GameShell/Canvas/BackButton",
        "ButtonRestart": "GameShell/Canvas/ButtonRestart",
        "AllItems": ["Game/Pictures/" + p for p in PICTURES],
        "ItemPositions": ["Game/ItemPositions/Spot%d" % i for i in range(SPOTS)],
        "DragPositions": ["Game/DragPositions/Spot%d" % i for i in range(SPOTS)],
        "dragParent": "Game/Halves"}}],
        "children": [
            spots("ItemPositions", ROW_Y),
            spots("DragPositions", DRAG_Y, DRAG_SHIFT),
            {"name": "Pictures", "children": [picture(p) for p in PICTURES]},
            {"name": "Halves"},
        ]}
    return {"objects": [shell, board, game]}


def main(argv):
    return scene_json.generate(argv, __doc__, os.path.join(ROOT, "assets"), lambda out: [
        (os.path.join(out, "scenes", "halves.json"), scene())])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
