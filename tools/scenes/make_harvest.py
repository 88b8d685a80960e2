#!/usr/bin/env python3
"""Writes assets/scenes/harvest.json, the harvest game, and assets/templates/HarvestItem.json,
one item of the harvest: the game shell with a sky and its sun, the scrolling landscape (hills, trees,
ground) with the two stop markers, the ground and side walls the items fall on, the bear in
parts with its walk, idle and jump clips, the three buckets with their slots, the area the
items fall from and the controller with one inactive item prototype per kind. Run it after
changing the layout here, then commit the files.

    python3 tools/scenes/make_harvest.py [--out ASSET_DIR]   # default: the repository's assets
"""
import math
import os
import sys

import scene_json
from scene_parts import key, track

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

GROUND_Y = -2.2          # world y of the grass line; the items rest on it
BEAR_X = 4.8             # the bear stands here, facing left, the way it walks
PLAY_RIGHT = 3.2         # items are kept left of this x (clear of the bear)
SPEED = 4                # scenery speed; the bear's clips play at SPEED * 0.3
STOPS = [-10, -36]       # the stop markers' x on the ground layer at the start
BUCKET_X = [-4.4, -1.4, 1.6]
BUCKET_Y = -3.55         # the buckets' centre when they are up
BUCKET_SCALE = 2         # their parent's scale: sliding down by 2 local units hides them
ITEM_SIZE = 1.3
CLIPS = ["bear_go", "bear_up", "bear_down", "ground_hit", "harvest_hit", "pop", "clamps",
         "complete_game"]


def octagon(r, dy=0.0):
    return [[round(r * math.cos(math.pi / 8 + i * math.pi / 4), 3),
             round(r * math.sin(math.pi / 8 + i * math.pi / 4) + dy, 3)] for i in range(8)]


# The kinds of harvest: their art and the outline their collider follows (item units, the
# sprite ITEM_SIZE wide). Three kinds go to each level, in an order shuffled per visit.
KINDS = [
    ("apple", "pictures/apple.svg", octagon(0.48, -0.1)),
    ("pear", "pictures/pear.svg", octagon(0.44, -0.1)),
    ("strawberry", "pictures/strawberry.svg", octagon(0.45, -0.05)),
    ("carrot", "harvest/carrot.svg",
     [[-0.24, 0.16], [0.24, 0.16], [0.12, -0.3], [0, -0.52], [-0.12, -0.3]]),
    ("mushroom", "harvest/mushroom.svg",
     [[-0.5, -0.08], [-0.4, 0.3], [0, 0.48], [0.4, 0.3], [0.5, -0.08], [0.18, -0.52],
      [-0.18, -0.52]]),
    ("plum", "harvest/plum.svg", octagon(0.47, -0.1)),
]


def sprite(art, size, order, pivot=None, name=None, pos=None, color=None):
    f = {"sprite": art, "size": list(size), "sortingOrder": order}
    if pivot:
        f["pivot"] = list(pivot)
    if color:
        f["color"] = color
    o = {"components": [{"type": "SpriteRenderer", "fields": f}]}
    if name:
        o = {"name": name, **o}
    if pos is not None:
        o["position"] = list(pos)
    return o


def bear_animator():
    swing = [key(0, 24), key(0.3, -24, "InOutSine"), key(0.6, 24, "InOutSine")]
    back = [key(0, -24), key(0.3, 24, "InOutSine"), key(0.6, -24, "InOutSine")]
    walk = {"name": "Go", "loop": True, "length": 0.6, "tracks": [
        track("Body/LegFront", "Rotation", swing),
        track("Body/LegBack", "Rotation", back),
        track("Body/ArmFront", "Rotation", back),
        track("Body/ArmBack", "Rotation", swing),
        track("Body", "PositionY", [key(0, 0), key(0.15, 0.12, "OutSine"), key(0.3, 0, "InSine"),
                                    key(0.45, 0.12, "OutSine"), key(0.6, 0, "InSine")]),
        track("Body", "ScaleY", [key(0, 1)]),
        track("Body/Head", "Rotation", [key(0, 2), key(0.3, -2, "InOutSine"),
                                        key(0.6, 2, "InOutSine")])]}
    idle = {"name": "Idle", "loop": True, "length": 2, "tracks": [
        track("Body", "ScaleY", [key(0, 1), key(1, 1.03, "InOutSine"), key(2, 1, "InOutSine")]),
        track("Body", "PositionY", [key(0, 0)]),
        track("Body/Head", "Rotation", [key(0, 0), key(1, 4, "InOutSine"), key(2, 0, "InOutSine")]),
        track("Body/LegFront", "Rotation", [key(0, 0)]),
        track("Body/LegBack", "Rotation", [key(0, 0)]),
        track("Body/ArmFront", "Rotation", [key(0, 0), key(1, -6, "InOutSine"),
                                            key(2, 0, "InOutSine")]),
        track("Body/ArmBack", "Rotation", [key(0, 0), key(1, 6, "InOutSine"),
                                           key(2, 0, "InOutSine")])]}
    jump = {"name": "Jump", "next": "Idle", "length": 1, "tracks": [
        track("Body", "ScaleY", [key(0, 1), key(0.15, 0.86, "OutQuad"), key(0.25, 1.05, "OutQuad"),
                                 key(0.5, 1), key(0.92, 1), key(0.97, 0.86, "OutQuad"),
                                 key(1, 1, "OutQuad")]),
        track("Body", "PositionY", [key(0, 0), key(0.2, 0), key(0.55, 1.7, "OutQuad"),
                                    key(0.92, 0, "InQuad")]),
        track("Body/ArmFront", "Rotation", [key(0, 0), key(0.2, 20), key(0.45, -150, "OutQuad"),
                                            key(0.92, -20, "InOutQuad"), key(1, 0)]),
        track("Body/ArmBack", "Rotation", [key(0, 0), key(0.2, -20), key(0.45, 150, "OutQuad"),
                                           key(0.92, 20, "InOutQuad"), key(1, 0)]),
        track("Body/LegFront", "Rotation", [key(0, 0), key(0.5, 22, "OutQuad"),
                                            key(0.92, 0, "InQuad")]),
        track("Body/LegBack", "Rotation", [key(0, 0), key(0.5, -22, "OutQuad"),
                                           key(0.92, 0, "InQuad")]),
        track("Body/Head", "Rotation", [key(0, 0), key(0.5, -8, "OutQuad"),
                                        key(0.92, 0, "InQuad")])]}
    return {"type": "Animator", "fields": {
        "parameters": [{"name": n, "type": "Trigger"} for n in ("Go", "Idle", "Jump")],
        "states": [idle, walk, jump],
        "defaultState": "Idle",
        "transitions": [{"from": "*", "to": s, "trigger": s} for s in ("Go", "Idle", "Jump")]}}


# The bear's parts: name, art, size, joint (pivot, from the lower left), position, order. Parts
# behind the body sort below 9, the body and head at 9 and 10, the eyes at 11-13, near limbs
# in front of them.
BEAR_PARTS = [
    ("LegBack", "bear_leg", [0.75, 0.98], [0.5, 0.908], [0.38, 0.95], 5),
    ("ArmBack", "bear_arm", [0.55, 1.03], [0.5, 0.907], [0.62, 2.05], 5),
    ("Torso", "bear_body", [1.9, 2.07], [0.5, 0.033], [0, 0.6], 9),
    ("LegFront", "bear_leg", [0.75, 0.98], [0.5, 0.908], [-0.34, 0.95], 14),
    ("ArmFront", "bear_arm", [0.55, 1.03], [0.5, 0.907], [-0.62, 2.05], 15),
    ("Head", "bear_head", [2.2, 2.03], [0.538, 0.058], [-0.15, 2.45], 10),
]
# Eye sockets on the head, from its joint (the art's (108, 100) and (172, 100)).
BEAR_EYES = [("EyeLeft", -0.3, 1.08), ("EyeRight", 0.3, 1.08)]


def bear():
    parts = []
    for name, art, size, joint, pos, order in BEAR_PARTS:
        part = sprite("harvest/%s.svg" % art, size, order, pivot=joint, name=name, pos=pos)
        if name == "Head":
            part["children"] = [{"template": "CharacterEye", "name": n, "position": [x, y],
                                 "scale": 1.6} for n, x, y in BEAR_EYES]
        parts.append(part)
    return {"name": "Bear", "position": [BEAR_X, GROUND_Y], "components": [
        {"type": "SortingGroup", "fields": {"sortingOrder": -3}},
        bear_animator(),
        {"type": "SmartEyes", "fields": {"eyeRadius": 0.07, "pupilSpeed": 5,
                                         "EyeState": "FollowTouch", "recolor": True,
                                         "eyesColor": "#FFFFFF", "lidsColor": "#A86A3D"}},
        {"type": "BoxCollider2D", "fields": {"size": [2.6, 3.8], "offset": [0, 1.9],
                                             "category": 0, "mask": 0}},
        {"type": "Click", "fields": {"interactable": False, "methods": [
            {"target": "Game", "type": "GameHarvest", "op": "TouchBear"}]}}],
        "children": [{"name": "Body", "children": parts}]}


def scenery():
    hills = {"name": "Hills", "children": [
        sprite("harvest/hills.svg", [12.05, 4], -60, pivot=[0.5, 0], name="Hill%d" % i,
               pos=[-24 + 12 * i, GROUND_Y - 0.3]) for i in range(5)]}
    trees = []
    for i, x in enumerate(range(-42, 16, 6)):
        shift = [0.0, 1.4, -0.8, 0.6, -1.2][i % 5]
        tall = [3.4, 2.9, 3.7, 3.1, 2.7][i % 5]
        trees.append(sprite("harvest/tree.svg", [tall * 0.75, tall], -50, pivot=[0.5, 0.02],
                            name="Tree%d" % i, pos=[x + shift, GROUND_Y + 0.15]))
        trees.append(sprite("harvest/bush.svg", [1.8, 1.2], -45, pivot=[0.5, 0.02],
                            name="Bush%d" % i, pos=[x + shift + 2.7, GROUND_Y + 0.1]))
    ground = [sprite("harvest/ground.svg", [6.05, 3.4], -40, pivot=[0.5, 260 / 300],
                     name="Tile%d" % i, pos=[-54 + 6 * i, GROUND_Y]) for i in range(13)]
    stops = [{"name": "Stop%d" % i, "position": [x, GROUND_Y], "children": [{"name": "Marker"}]}
             for i, x in enumerate(STOPS)]
    return {"name": "Scenery", "children": [
        hills, {"name": "Trees", "children": trees},
        {"name": "Ground", "children": ground + stops}]}


def wall(name, x, size, y):
    return {"name": name, "position": [x, y], "components": [
        {"type": "BoxCollider2D", "fields": {"size": list(size)}}]}


def bucket(i):
    w, h = 1.2, 1.04  # local units under the scaled parent
    slots = [{"name": "Slot%d" % s, "position": [round((s - 1) * 0.3, 2), 0.36]}
             for s in range(3)]
    return {"name": "Bucket%d" % i, "position": [round(BUCKET_X[i] / BUCKET_SCALE, 3), 0],
            "components": [{"type": "SortingGroup", "fields": {"sortingOrder": 0}}],
            "children": [
                sprite("harvest/bucket_back.svg", [w, h], -2, name="Back"),
                sprite(KINDS[i][1], [0.44, 0.44], 2, name="Picture", pos=[0, -0.12]),
                sprite("harvest/bucket_front.svg", [w, h], 0, name="Front"),
                {"name": "Slots", "children": slots}]}


def item_template():
    return {"name": "HarvestItem", "components": [
        {"type": "SpriteRenderer", "fields": {"sprite": KINDS[0][1],
                                              "size": [ITEM_SIZE, ITEM_SIZE]}},
        {"type": "RigidBody2D", "fields": {"bodyType": "Dynamic", "mass": 1, "friction": 0.6,
                                           "bounciness": 0.3, "angularDamping": 0.6,
                                           "linearDamping": 0.1}},
        {"type": "PolygonCollider2D", "fields": {"points": KINDS[0][2]}},
        {"type": "HarvestItem"}]}


def kind(name, art, points):
    return {"template": "HarvestItem", "name": name, "active": False, "overrides": [
        {"type": "SpriteRenderer", "fields": {"sprite": art}},
        {"type": "PolygonCollider2D", "fields": {"points": points}}]}


def scene():
    for _, art, _ in KINDS:
        if not os.path.exists(os.path.join(ROOT, "assets", "art", art)):
            raise SystemExit("make_harvest: missing art " + art)
    shell = {"template": "GameShell", "overrides": [
        {"path": "Services", "type": "SoundController",
         "fields": {"Clips": [{"name": c, "clip": c} for c in CLIPS]}},
        {"path": "Background", "type": "SpriteRenderer",
         "fields": {"sprite": "harvest/sky.svg", "size": [19.2, 10.8]}}]}
    physics = {"name": "Physics", "components": [{"type": "Physics2DSettings"}], "children": [
        wall("Floor", 0, [80, 4], GROUND_Y - 2),
        wall("LeftWall", -7.5, [1, 24], 6),
        wall("RightWall", PLAY_RIGHT + 0.5, [1, 24], 6)]}
    poses = {"name": "BucketPoses", "children": [
        {"name": "Pose%d" % i, "position": [x, BUCKET_Y]} for i, x in enumerate(BUCKET_X)]}
    spawn = {"name": "SpawnArea", "position": [-1.45, 5.2], "components": [
        {"type": "BoxCollider2D", "enabled": False, "fields": {"size": [8.3, 3.6]}}]}
    game = {"name": "Game", "components": [{"type": "GameHarvest", "fields": {
        "emitParticle": "GameShell/Burst",
        "ButtonBack": "GameShell/Canvas/BackButton",
        "ButtonRestart": "GameShell/Canvas/ButtonRestart",
        "eachItemCount": 3,
        "speed": SPEED,
        "movingItems": [{"item": "Scenery/Hills", "speed": 0.2},
                        {"item": "Scenery/Trees", "speed": 0.5},
                        {"item": "Scenery/Ground", "speed": 1}],
        "stopPoints": ["Scenery/Ground/Stop%d" % i for i in range(len(STOPS))],
        "animator": "Bear",
        "bearButton": "Bear",
        "spawnCollider": "SpawnArea",
        "items": ["Game/Kinds/" + k[0] for k in KINDS],
        "bucketPoses": ["BucketPoses/Pose%d" % i for i in range(3)],
        "buckets": ["BucketHolder/Buckets/Bucket%d" % i for i in range(3)],
        "leftWall": "Physics/LeftWall",
        "rightWall": "Physics/RightWall",
        "playRight": PLAY_RIGHT,
        "groundY": GROUND_Y,
        "throwHeight": 5}}],
        "children": [{"name": "Kinds", "children": [kind(*k) for k in KINDS]}]}
    buckets = {"name": "BucketHolder", "position": [0, BUCKET_Y], "scale": BUCKET_SCALE,
               "children": [{"name": "Buckets", "children": [bucket(i) for i in range(3)]}]}
    sun = sprite("harvest/sun.svg", [2.9, 2.9], -90, name="Sun", pos=[-3.3, 3.45])
    return {"objects": [shell, sun, scenery(), physics, bear(), poses, spawn, game, buckets]}


def main(argv):
    return scene_json.generate(argv, __doc__, os.path.join(ROOT, "assets"), lambda out: [
        (os.path.join(out, "scenes", "harvest.json"), scene()),
        (os.path.join(out, "templates", "HarvestItem.json"), item_template())])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
