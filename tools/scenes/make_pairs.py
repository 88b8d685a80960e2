#!/usr/bin/env python3
"""Writes assets/scenes/pairs.json, the sock pairs game, with its sock template PairsSock.
The scene is the game shell (camera framed at size 3), the laundry room (window, washer with
its door, drum, water and panel, the basket with the socks to wash), the two drying areas
(wide and narrow screens, three lines of six places each) and the two groups of nine sock
pairs. Run it after changing the layout here, then commit what it writes.

    python3 tools/scenes/make_pairs.py [--out ASSET_DIR]   # default: the repository's assets
"""
import math
import os
import sys

import scene_json

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

# Sock designs (art/pairs/sock_<name>.svg); two equal names make a pair.
SOCKS = ["red", "blue", "green", "yellow", "purple", "orange", "pink", "navy", "lime"]
CLIPS = ["door_open", "door_close", "cloth_thud", "button", "water_flow", "washer_work",
         "switcher", "pop", "swish", "wrong", "clamps", "complete_game"]
# Drying areas: line heights and hanging places across; the wide one is laid out for a
# 2.165 : 1 screen (the game scales it to the screen), the narrow one for 4:3 to 16:10.
NORMAL = {"lines": [1.75, 0.05, -1.65], "width": 10.0,
          "places": [-4.3, -2.58, -0.86, 0.86, 2.58, 4.3]}
IPAD = {"lines": [1.75, 0.0, -1.75], "width": 8.2, "places": [-3.25, -1.95, -0.65, 0.65, 1.95, 3.25]}
ROPE_H = 0.42
# The washer in the room; its drum opening is on the world point (0, -1).
WASHER_AT = (0, -0.6)
HOLE = (0, -0.4)  # in the washer
WINDOW_AT = (-2.6, 1.2)
BASKET_AT = (2.8, -1.75)


def sprite(art, size, order, pivot=None, **extra):
    f = {"sprite": "pairs/" + art, "size": list(size), "sortingOrder": order}
    if pivot:
        f["pivot"] = list(pivot)
    f.update(extra)
    return {"type": "SpriteRenderer", "fields": f}


def call(op, *args):
    entry = {"target": "Game", "type": "GamePairs", "op": op}
    if args:
        entry["args"] = list(args)
    return entry


def click(op, *args, interactable=True):
    fields = {"methods": [call(op, *args)]}
    if not interactable:
        fields["interactable"] = False
    return {"type": "Click", "fields": fields}


def sock_template():
    return {"name": "PairsSock", "components": [
        {"type": "SortingGroup", "fields": {"sortingOrder": 10}},
        {"type": "Click"},
        {"type": "BoxCollider2D", "fields": {"size": [0.8, 1.0], "offset": [0, -0.5]}}],
        "children": [
            {"name": "Clamp", "active": False, "position": [0, 0.1],
             "components": [sprite("peg.svg", (0.2, 0.45), 1)]},
            {"name": "Body", "components": [sprite("sock_red.svg", (0.8, 1.0), 0, (0.5, 1))]}]}


def rope_y(x, width):
    """Where the sagging line is at x (the rope art's curve, 8 + 64 t (1 - t) of 40)."""
    t = x / width + 0.5
    svg_y = 8 + 64 * t * (1 - t)
    return ROPE_H / 2 - svg_y / 40 * ROPE_H


def rope_angle(x, width):
    t = x / width + 0.5
    slope = -(64 * (1 - 2 * t) / 40 * ROPE_H) / width
    return round(math.degrees(math.atan(slope)), 2)


def dry_area(name, layout):
    lines = []
    for i, y in enumerate(layout["lines"]):
        w = layout["width"]
        sites = [{"name": "Site%d" % (k + 1),
                  "position": [x, round(rope_y(x, w) - 0.04, 3)], "rotation": rope_angle(x, w)}
                 for k, x in enumerate(layout["places"])]
        lines.append({"name": "Line%d" % (i + 1), "position": [0, y],
                      "components": [sprite("rope.svg", (w, ROPE_H), 8)], "children": sites})
    return {"name": name, "active": False, "children": lines}


def sock_group(name):
    socks = []
    for copy in range(2):
        for design in SOCKS:
            socks.append({"template": "PairsSock", "name": "sock_" + design, "overrides": [
                {"path": "Body", "type": "SpriteRenderer",
                 "fields": {"sprite": "pairs/sock_%s.svg" % design}}]})
    return {"name": name, "active": False, "children": socks}


def washer():
    # Knobs and the start button sort in front of the door (6): a press goes to the object
    # drawn in front, and the washer's children draw for it.
    hole = list(HOLE)
    knobs = [{"name": "Knob%d" % (i + 1), "position": [x, 0.8], "components": [
        sprite("knob.svg", (0.32, 0.32), 7),
        {"type": "BoxCollider2D", "fields": {"size": [0.36, 0.36]}},
        click("SwitcherClick", "LaundryRoom/Washer/Knob%d" % (i + 1))]}
        for i, x in enumerate((-0.8, -0.4))]
    return {"name": "Washer", "position": list(WASHER_AT), "components": [
        sprite("washer.svg", (2.4, 2.9), 0, (0.5, 0.6207)),
        {"type": "BoxCollider2D", "fields": {"size": [2.4, 2.9], "offset": [0, -0.35]}},
        click("WasherClick")],
        "children": [
            {"name": "Door", "position": [HOLE[0] - 0.9, HOLE[1]], "components": [
                sprite("door.svg", (1.8, 1.8), 6, (0, 0.5)), {"type": "CardTurn"}]},
            {"name": "Panel", "position": [0, 0.8],
             "components": [sprite("panel.svg", (2.2, 0.5), 1)]},
            {"name": "Drum", "position": hole, "components": [
                sprite("drum.svg", (1.52, 1.52), 1),
                {"type": "SceneTween", "fields": {
                    "id": "washer_work", "kind": "RotateBy", "value": [-360, 0, 0],
                    "duration": 1.25, "loops": 4, "ease": "Linear"}}]},
            {"name": "DrumMask", "position": hole, "components": [
                {"type": "SpriteMask", "fields": {"sprite": "pairs/drum_mask.svg",
                                                  "size": [1.52, 1.52]}}]},
            {"name": "Water", "components": [
                sprite("water.svg", (2.4, 1.6), 4, (0.9, 0.85),
                       maskInteraction="VisibleInsideMask")]},
            *knobs,
            {"name": "Button", "position": [0.65, 0.743], "components": [
                sprite("button.svg", (0.36, 0.36), 7),
                {"type": "BoxCollider2D", "enabled": False, "fields": {"size": [0.4, 0.4]}},
                click("WasherClick")]}]}


def basket():
    load = [{"name": "Sock%d" % (i + 1), "position": [x, 0.4], "rotation": r,
             "components": [sprite("sock_%s.svg" % design, (0.56, 0.7), 3)]}
            for i, (x, r, design) in enumerate([(-0.45, 18, "orange"), (-0.25, -8, "blue"),
                                                (-0.05, 12, "yellow"), (0.15, -14, "red"),
                                                (0.3, 6, "green")])]
    return {"name": "Basket", "position": list(BASKET_AT), "components": [
        sprite("basket.svg", (1.5, 1.1), 5),
        {"type": "BoxCollider2D", "fields": {"size": [1.5, 1.4], "offset": [0, 0.15]}},
        click("BasketClick", interactable=False)],
        "children": [{"name": "Load", "children": load}]}


def window():
    curtains = {"name": "Curtains", "children": [
        {"name": "CurtainLeft", "position": [-1.17, 0.86],
         "components": [sprite("curtain_left.svg", (0.55, 1.34), -37, (0, 1))]},
        {"name": "CurtainRight", "position": [1.17, 0.86],
         "components": [sprite("curtain_right.svg", (0.55, 1.34), -37, (1, 1))]}]}
    return {"name": "Window", "position": list(WINDOW_AT),
            "components": [sprite("window.svg", (2.3, 1.6), -40)],
            "children": [curtains, {"name": "Pane",
                                    "components": [sprite("pane.svg", (2.3, 1.6), -39)]}]}


def backdrop():
    """The room's wall and floor, 18 x 6.6 units in 2 x 6 slices (art/pairs/room_<row>_<col>.svg,
    each with a hair of overlap): zoomed in, only the slices in view are drawn."""
    slices = [{"name": "Room_%d_%d" % (r, c), "position": [-7.5 + 3 * c, 1.65 - 3.3 * r],
               "components": [sprite("room_%d_%d.svg" % (r, c), (3.02, 3.32), -50)]}
              for r in range(2) for c in range(6)]
    return {"name": "Backdrop", "children": slices}


def scene():
    for name in SOCKS:
        if not os.path.exists(os.path.join(ROOT, "assets", "art", "pairs", "sock_%s.svg" % name)):
            raise SystemExit("make_pairs: missing art pairs/sock_%s.svg" % name)
    shell = {"template": "GameShell", "overrides": [
        {"path": "Main Camera", "type": "Camera",
         "fields": {"orthographicSize": 3, "backgroundColor": [1, 0.953, 0.839, 1]}},
        {"path": "Background", "active": False},
        {"path": "Services", "type": "SoundController",
         "fields": {"Clips": [{"name": c, "clip": c} for c in CLIPS]}}]}
    room = {"name": "LaundryRoom", "children": [window(), washer(), basket(), backdrop()]}
    game = {"name": "Game", "components": [{"type": "GamePairs", "fields": {
        "emitParticle": "GameShell/Burst",
        "ButtonBack": "GameShell/Canvas/BackButton",
        "ButtonRestart": "GameShell/Canvas/ButtonRestart",
        "washer": "LaundryRoom/Washer",
        "button": "LaundryRoom/Washer/Button",
        "basket": "LaundryRoom/Basket",
        "IpadDryArea": "IpadDryArea",
        "NormalDryArea": "NormalDryArea",
        "water": "LaundryRoom/Washer/Water",
        "Window": "LaundryRoom/Window",
        "LaundryRoom": "LaundryRoom",
        "SocksRound_1": "SocksRound_1",
        "SocksRound_2": "SocksRound_2"}}]}
    return {"objects": [shell, room, dry_area("NormalDryArea", NORMAL), dry_area("IpadDryArea", IPAD),
                        sock_group("SocksRound_1"), sock_group("SocksRound_2"), game]}


def main(argv):
    return scene_json.generate(argv, __doc__, os.path.join(ROOT, "assets"), lambda out: [
        (os.path.join(out, "scenes", "pairs.json"), scene()),
        (os.path.join(out, "templates", "PairsSock.json"), sock_template())])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
