#!/usr/bin/env python3
"""Writes assets/scenes/hedgehog.json, the hedgehog game: the game shell (its own sky, the
camera a little left of the stops), three scrolling scenery layers (clouds, far hills, the
near ground that carries the four stops with their signs), the hedgehog in parts with the
shared eyes and its walk and sit clips, and the controller with twelve pictures of the
shared library and their silhouettes. Run it after changing the layout here, then commit.

    python3 tools/scenes/make_hedgehog.py [--out ASSET_DIR]   # default: the repository's assets
"""
import os
import sys

import scene_json

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

# Twelve pictures of the shared library, three per stop after the game's shuffle.
PICTURES = ["apple", "strawberry", "pear", "watermelon", "car", "bus", "boat", "rocket",
            "ball", "teddy", "duck", "fish"]
CLIPS = ["swish", "pop", "clamps", "complete_game"]

GROUND_Y = -1.9          # the top of the grass
STOP_Y = -1.4            # the pieces' centres: they lie on the grass
STOPS_X = [9, 23, 37, 51]  # in the near layer; the first one starts off screen to the right
PIECE = 1.1              # a picture's side in world units
SIGN = (5.0, 3.9)        # sign.svg at 100 pixels a unit
SIGN_FACE_FROM_TOP = 0.88  # the board's middle, below the sign's top
CAMERA_X = -0.6
HEDGEHOG_X = -3.3
SILHOUETTE = [0.17, 0.14, 0.25, 0.4]  # Ink, faint: multiplied into the picture

# The hedgehog in parts, 200 pixels a unit: (name, art, size, pivot, position, order, tint).
BODY_Y = 0.28
HIP_Y = 0.42
LEG = ("hedgehog/hedgehog_leg.svg", [0.4, 0.5], [0.5, 0.88])
FAR_TINT = "#D8D2E0"


def r(v):
    return round(v, 4)


def sprite(art, size, order, pivot=None, layer=None, color=None):
    fields = {"sprite": art, "size": size}
    if pivot:
        fields["pivot"] = pivot
    if layer:
        fields["sortingLayer"] = layer
    fields["sortingOrder"] = order
    if color:
        fields["color"] = color
    return {"type": "SpriteRenderer", "fields": fields}


def leg(name, x, order, tint=None):
    art, size, pivot = LEG
    return {"name": name, "position": [x, HIP_Y],
            "components": [sprite(art, size, order, pivot, color=tint)]}


def eye(name, px, py):
    """A shared eye at pixel (px, py) of hedgehog_body.svg (400 x 300, pivot bottom centre)."""
    return {"template": "CharacterEye", "name": name,
            "position": [r((px - 200) / 200), r((300 - py) / 200)], "scale": 1.15}


def keys(*pairs, ease="InOutSine"):
    return [{"time": t, "value": v, "ease": ease} if i else {"time": t, "value": v}
            for i, (t, v) in enumerate(pairs)]


def swing(path, start, amount=25, length=0.8):
    h = length / 2
    return {"path": path, "property": "Rotation",
            "keys": keys((0, start * amount), (h, -start * amount), (length, start * amount))}


def animator():
    walk = {"name": "Walk", "loop": True, "tracks": [
        swing("LegFrontNear", 1), swing("LegBackNear", -1),
        swing("LegFrontFar", -1), swing("LegBackFar", 1),
        {"path": "Body", "property": "PositionY",
         "keys": keys((0, BODY_Y), (0.2, BODY_Y + 0.06), (0.4, BODY_Y), (0.6, BODY_Y + 0.06),
                      (0.8, BODY_Y))},
        {"path": "Body", "property": "Rotation",
         "keys": keys((0, 0), (0.2, 2), (0.4, 0), (0.6, -2), (0.8, 0))}]}
    # Sitting: the body settles, the nose lifts, the front paws stretch forward.
    sit_legs = [("LegFrontNear", 35), ("LegFrontFar", 28), ("LegBackNear", -12),
                ("LegBackFar", -8)]
    sit = {"name": "Sit", "tracks": [
        {"path": "Body", "property": "PositionY", "keys": keys((0, BODY_Y), (0.4, BODY_Y - 0.1))},
        {"path": "Body", "property": "Rotation", "keys": keys((0, 0), (0.4, 5))}] + [
        {"path": p, "property": "Rotation", "keys": keys((0, 0), (0.4, a))} for p, a in sit_legs]}
    return {"type": "Animator", "fields": {
        "parameters": [{"name": "Walk", "type": "Trigger"}, {"name": "Sit", "type": "Trigger"}],
        "states": [sit, walk],
        "transitions": [{"from": "*", "to": "Walk", "trigger": "Walk"},
                        {"from": "*", "to": "Sit", "trigger": "Sit"}]}}


def hedgehog():
    return {"name": "Hedgehog", "position": [HEDGEHOG_X, GROUND_Y], "components": [
        {"type": "SortingGroup", "fields": {"sortingOrder": 0}},
        animator(),
        {"type": "SmartEyes", "fields": {"eyeRadius": 0.05, "pupilSpeed": 6, "recolor": True,
                                         "eyesColor": "#FFFFFF", "lidsColor": "#FFD2AE"}}],
        "children": [
            leg("LegBackFar", -0.42, 4, FAR_TINT), leg("LegFrontFar", 0.4, 4, FAR_TINT),
            {"name": "Body", "position": [0, BODY_Y],
             "components": [sprite("hedgehog/hedgehog_body.svg", [2.0, 1.5], 10, [0.5, 0])],
             "children": [eye("EyeLeft", 280, 146), eye("EyeRight", 332, 150)]},
            leg("LegBackNear", -0.6, 14), leg("LegFrontNear", 0.2, 14)]}


def stop(i, x):
    sign_y = r(GROUND_Y - 0.05 - STOP_Y)
    return {"name": "Stop%d" % i, "position": [x, STOP_Y], "children": [
        # Child 0: where the stop is (the game hides it at the start).
        {"name": "Marker"},
        {"name": "Sign", "position": [0, sign_y],
         "components": [sprite("hedgehog/sign.svg", list(SIGN), -10, [0.5, 0])]}]}


def spot_height():
    return r(GROUND_Y - 0.05 - STOP_Y + SIGN[1] - SIGN_FACE_FROM_TOP)


def decor(name, art, size, x, order, y=GROUND_Y - 0.06):
    return {"name": name, "position": [x, r(y)],
            "components": [sprite("hedgehog/%s.svg" % art, size, order, [0.5, 0])]}


def scenery():
    near = [{"name": "Ground%d" % i, "position": [r(-12 + i * 3.98), r(GROUND_Y + 0.24)],
             "components": [sprite("hedgehog/ground.svg", [4, 3], -20, [0, 1])]}
            for i in range(19)]
    items = [decor("Tree0", "tree", [2.4, 3.6], -7.2, -30, GROUND_Y + 0.1),
             decor("Bush0", "bush", [1.5, 1.0], -5.4, -15)]
    for i, x in enumerate(STOPS_X):
        items += [decor("Tree%d" % (i + 1), "tree", [2.4, 3.6], x + 5.6, -30, GROUND_Y + 0.1),
                  decor("Bush%d" % (i + 1), "bush", [1.5, 1.0], x + 7.6, -15),
                  decor("FlowerA%d" % i, "flower", [0.4, 0.56], x + 3.3, -14),
                  decor("FlowerB%d" % i, "flower", [0.4, 0.56], x + 9.2, -14)]
    near += items + [stop(i, x) for i, x in enumerate(STOPS_X)]
    far = [{"name": "Hills%d" % i, "position": [r(-14 + i * 7.98), r(GROUND_Y - 0.5)],
            "components": [sprite("hedgehog/hills.svg", [8, 3], -50, [0, 0])]}
           for i in range(6)]
    clouds = [{"name": "Cloud%d" % i, "position": [x, y], "scale": s,
               "components": [sprite("hedgehog/cloud.svg", [1.8, 0.96], -60)]}
              for i, (x, y, s) in enumerate([(-6, 2.4, 1), (-1.5, 3.2, 0.8), (3, 2.6, 1.1),
                                              (8, 3.3, 0.9), (13, 2.5, 1), (18, 3.1, 0.8)])]
    return {"name": "Scenery", "children": [
        {"name": "Clouds", "children": clouds},
        {"name": "Far", "children": far},
        {"name": "Near", "children": near}]}


def piece(name):
    return {"name": name, "components": [
        sprite("pictures/%s.svg" % name, [PIECE, PIECE], 0, layer="Foreground"),
        {"type": "BoxCollider2D", "fields": {"size": [PIECE + 0.1, PIECE + 0.1]}},
        {"type": "DragPlace", "fields": {"place": "Game/Spots/" + name}}]}


def spot(name):
    return {"name": name, "components": [
        sprite("pictures/%s.svg" % name, [PIECE, PIECE], -5, color=SILHOUETTE)]}


def scene():
    art = ["hedgehog/%s.svg" % a for a in ("hedgehog_body", "hedgehog_leg", "sky", "hills",
                                           "ground", "bush", "tree", "flower", "sign", "cloud")]
    art += ["pictures/%s.svg" % p for p in PICTURES]
    for a in art:
        if not os.path.exists(os.path.join(ROOT, "assets", "art", a)):
            raise SystemExit("make_hedgehog: missing art " + a)
    shell = {"template": "GameShell", "overrides": [
        {"path": "Main Camera", "position": [CAMERA_X, 0, -10], "type": "Camera",
         "fields": {"orthographicSize": 4}},
        {"path": "Services", "type": "SoundController",
         "fields": {"Clips": [{"name": c, "clip": c} for c in CLIPS]}},
        {"path": "Background", "type": "SpriteRenderer",
         "fields": {"sprite": "hedgehog/sky.svg", "size": [24, 13.5]}}]}
    game = {"name": "Game", "components": [{"type": "GameHedgehog", "fields": {
        "emitParticle": "GameShell/Burst",
        "ButtonBack": "GameShell/Canvas/BackButton",
        "ButtonRestart": "GameShell/Canvas/ButtonRestart",
        "cam": "GameShell/Main Camera",
        "eyes": "Hedgehog",
        "animator": "Hedgehog",
        "movingItems": [{"item": "Scenery/Clouds", "speed": 0.15},
                        {"item": "Scenery/Far", "speed": 0.35},
                        {"item": "Scenery/Near", "speed": 1}],
        "stopPoints": ["Scenery/Near/Stop%d" % i for i in range(len(STOPS_X))],
        "DragItems": ["Game/Pieces/" + p for p in PICTURES],
        "spotHeight": spot_height(),
        "speed": 3}}],
        "children": [
            {"name": "Pieces", "children": [piece(p) for p in PICTURES]},
            {"name": "Spots", "children": [spot(p) for p in PICTURES]}]}
    return {"objects": [shell, scenery(), hedgehog(), game]}


def main(argv):
    return scene_json.generate(argv, __doc__, os.path.join(ROOT, "assets"), lambda out: [
        (os.path.join(out, "scenes", "hedgehog.json"), scene())])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
