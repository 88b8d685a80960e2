#!/usr/bin/env python3
"""Writes assets/scenes/runner.json, the runner game: the game shell under a sky, two
background layers and the road in pieces of 30 units (each piece's art, its food holder and its
obstacle holder; a piece's origin is its left edge), the pools of obstacles and food, the finish
line, the monster in parts with its animation controller (run, jump, slide, fall), the dress-up
arrows, the dice and the start button, and an interface canvas with the progress bar, the hearts
and the jump button.

Art is at 100 pixels per world unit. Run it after changing the layout, then commit what it writes.

    python3 tools/scenes/make_runner.py [--out ASSET_DIR]   # default: the repository's assets
"""
import os
import sys

import scene_json
from scene_parts import image, rect

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

ART = "runner/"
CAMERA_SIZE = 6.5     # half the view's height: a 30-unit piece still covers a 21:9 view
GROUND = -4.0         # the road's top
FAR_Y = -1.7          # the far hills' middle (their tiles are 4 units high)
NEAR_Y = -2.0         # the near bushes' middle
CHUNK = 30
SPEED = 11            # world units per second: the bar fills in about 150 s at 60 frames a second
LIVES = 3
DRESS_SCALE = 1.7     # the monster is shown larger while it is dressed up
CENTRE = 1.7          # the monster's middle above its feet (its art box is 3 x 3.4 units)
JUMP = 3.0            # how high a jump goes
FOOT_Y = -1.5         # the feet below the monster's middle
# The part groups: field, group object, the Runner operation of its arrows, the row's height
# on the dressed-up monster (world, feet at GROUND), the art of each alternative.
GROUPS = [
    ("Horns", "NextHorn", 0.75, ["horns_curly", "horns_antennae", "horns_unicorn", "horns_spikes"]),
    ("Eyes", "NextEyes", -1.05, ["eyes_two", "eyes_one", "eyes_three", "eyes_happy"]),
    ("Mouths", "NextMouth", -2.2, ["mouth_smile", "mouth_oh", "mouth_fangs", "mouth_tongue"]),
    ("Bodies", "NextBody", -3.35, ["body_round", "body_tall", "body_pear", "body_fluffy"]),
]
ORDERS = {"Horns": 11, "Bodies": 12, "Eyes": 13, "Mouths": 13}
ARROW_X = 3.2
# Obstacles: art, size, collider size (on the art's middle).
OBSTACLES = [("rock", (2.0, 1.5), (1.5, 1.1)), ("log", (2.2, 1.34), (1.9, 0.95)),
             ("crate", (1.5, 1.4), (1.2, 1.15))]
FOOD = ["apple", "pear", "strawberry", "watermelon"]
FOOD_Y = 0.75         # a food item at height 0 in its holder; at 1 it floats a unit higher
CLIPS = ["pop", "jump", "eat", "thud", "magic", "lifes_end", "clamps", "complete_game"]
RUNNER = "Player/Stage/Runner"


def sprite(art, size, order=0, **extra):
    f = {"sprite": art if "/" in art else ART + art + ".svg", "size": list(size),
         "sortingOrder": order}
    f.update(extra)
    return {"type": "SpriteRenderer", "fields": f}


def tap(size):
    """A world tap target kept out of the physics (it meets no other collider)."""
    return {"type": "BoxCollider2D", "fields": {"size": list(size), "category": 2, "mask": 0}}


def call(target, typ, op, *args):
    a = {"target": target, "type": typ, "op": op}
    if args:
        a["args"] = list(args)
    return a


TILES = 4          # a piece's art in tiles of 8 x 4 units, each rastered at the size it is drawn
TILE = (8, 4)
TILE_SIZE = (8.08, 4)  # the art carries 2 of its 400 more on each side: neighbours overlap


def tiles(art, y, order):
    """The art of one piece, from its left edge: four tiles over -1 .. 31 (a unit of overlap)."""
    return [{"name": "Art%d" % k, "position": [-1 + TILE[0] * (k + 0.5), y], "components": [
        sprite("%s_%d" % (art, k), TILE_SIZE, order)]} for k in range(TILES)]


def layer(name, y, art, order):
    return {"name": name, "position": [0, y], "children": [
        {"name": piece, "position": [x, 0], "children": tiles(art, 0, order)}
        for piece, x in (("A", -CHUNK), ("B", 0))]}


def road():
    def chunk(i, x):
        return {"name": "Chunk%d" % i, "position": [x, 0], "children": [
            {"name": "Art", "children": tiles("road", -1.4, -60)},
            {"name": "Food", "active": False, "position": [CHUNK / 2, FOOD_Y]},
            {"name": "Obstacles", "active": False, "position": [CHUNK / 2, 0]}]}
    # Piece 0 is ahead first (under the runner); 1 follows it, 2 lies behind.
    return {"name": "Road", "position": [0, GROUND],
            "children": [chunk(0, 0), chunk(1, -2 * CHUNK), chunk(2, -CHUNK)]}


def pools():
    obstacles = [{"name": art, "position": [0, round(size[1] / 2, 2)], "components": [
        sprite(art, size, 5), {"type": "BoxCollider2D", "fields": {"size": list(box)}}]}
        for art, size, box in OBSTACLES]
    food = [{"name": "food", "components": [
        sprite("pictures/%s.svg" % f, (1.1, 1.1), 6),
        {"type": "CircleCollider2D", "fields": {"radius": 0.45}}]} for f in FOOD]
    # Inactive, far below the road: nothing in a pool is drawn or met.
    return [{"name": "ObstaclePool", "active": False, "position": [0, -40], "children": obstacles},
            {"name": "FoodPool", "active": False, "position": [0, -40], "children": food}]


def keys(values, step, ease=None):
    out = []
    for i, v in enumerate(values):
        k = {"time": round(i * step, 3), "value": v}
        if ease and i:
            k["ease"] = ease[i - 1] if isinstance(ease, list) else ease
        out.append(k)
    return out


def track(path, prop, k):
    return {"path": path, "property": prop, "keys": k}


def finish_event(t):
    return {"time": t, "action": call(RUNNER, "Runner", "FinishAction")}


def animator():
    m, fl, fr = "Monster", "Monster/FootL", "Monster/FootR"
    rest = [track("", "PositionY", keys([CENTRE], 1))]
    states = [
        {"name": "Idle", "loop": True, "tracks": [
            track(m, "ScaleY", keys([1, 1.04, 1], 0.6, "InOutSine")),
            track(m, "ScaleX", keys([1, 0.98, 1], 0.6, "InOutSine")),
            track(m, "Rotation", keys([0], 1)), track(m, "PositionY", keys([0], 1))]},
        {"name": "Run", "loop": True, "tracks": [
            track(m, "PositionY", keys([0, 0.2, 0], 0.18, ["OutQuad", "InQuad"])),
            track(m, "Rotation", keys([0], 1)),
            track(m, "ScaleY", keys([1], 1)), track(m, "ScaleX", keys([1], 1)),
            track(fl, "PositionY", keys([FOOT_Y, FOOT_Y + 0.2, FOOT_Y, FOOT_Y, FOOT_Y], 0.09)),
            track(fr, "PositionY", keys([FOOT_Y, FOOT_Y, FOOT_Y, FOOT_Y + 0.2, FOOT_Y], 0.09)),
            track(fl, "Rotation", keys([0], 1)), track(fr, "Rotation", keys([0], 1))]},
        {"name": "Jump", "next": "Run", "tracks": [
            track("", "PositionY", keys([CENTRE, CENTRE + JUMP, CENTRE], 0.45, ["OutQuad", "InQuad"])),
            track(m, "PositionY", keys([0], 1)),
            track(fl, "PositionY", keys([FOOT_Y + 0.15], 1)), track(fr, "PositionY", keys([FOOT_Y], 1))],
         "events": [finish_event(0.9)]},
        {"name": "Slide", "next": "Run", "tracks": rest + [
            track(m, "Rotation", keys([0, 24, -10, 0], 0.2, "OutQuad")),
            track(m, "ScaleY", keys([1, 0.82, 1.05, 1], 0.2)),
            track(m, "PositionY", keys([0], 1)),
            track(fl, "PositionY", keys([FOOT_Y], 1)), track(fr, "PositionY", keys([FOOT_Y], 1))],
         "events": [finish_event(0.6)]},
        {"name": "Fall", "tracks": rest + [
            track(m, "Rotation", keys([0, 100, 90], 0.4, ["OutQuad", "InOutSine"])),
            track(m, "PositionY", keys([0, -0.3, -0.45], 0.4)),
            track(fl, "PositionY", keys([FOOT_Y], 1)), track(fr, "PositionY", keys([FOOT_Y], 1))],
         "events": [finish_event(0.8)]},
    ]
    return {"type": "Animator", "fields": {
        "parameters": [{"name": n, "type": "Trigger"} for n in ("Run", "Jump", "Slide", "Fall")],
        "states": states,
        "transitions": [{"from": "*", "to": n, "trigger": n} for n in ("Run", "Jump", "Slide", "Fall")]}}


def monster():
    groups = [{"name": g, "children": [
        {"name": art, "active": i == 0, "components": [sprite(art, (3, 3.4), ORDERS[g])]}
        for i, art in enumerate(arts)]} for g, _, _, arts in GROUPS]
    feet = [{"name": name, "position": [x, FOOT_Y], "components": [sprite("foot", (0.85, 0.51), 14)]}
            for name, x in (("FootL", -0.5), ("FootR", 0.5))]
    runner = {"name": "Runner", "position": [0, CENTRE], "components": [
        animator(),
        {"type": "Runner", "fields": {
            "Bodies": RUNNER + "/Monster/Bodies", "Eyes": RUNNER + "/Monster/Eyes",
            "Mouths": RUNNER + "/Monster/Mouths", "Horns": RUNNER + "/Monster/Horns",
            "Magic": "Magic", "animator": RUNNER}},
        {"type": "RigidBody2D", "fields": {"bodyType": "Kinematic", "gravityScale": 0}},
        {"type": "BoxCollider2D", "fields": {"isTrigger": True, "size": [1.7, 2.3],
                                             "offset": [0, -0.4]}}],
        "children": [{"name": "Monster", "components": [
            {"type": "SortingGroup", "fields": {"sortingOrder": 10}}], "children": groups + feet}]}
    return {"name": "Player", "position": [0, GROUND], "children": [
        {"name": "Stage", "scale": DRESS_SCALE, "children": [runner]}]}


def dress_up():
    controls = []
    for group, op, y, _ in GROUPS:
        for side, direction in (("Left", -1), ("Right", 1)):
            controls.append({"name": group + side, "position": [direction * ARROW_X, y], "components": [
                sprite("arrow", (1.05, 1.05), 20, flipX=direction < 0), tap((1.15, 1.12)),
                {"type": "Click", "fields": {"asButton": True,
                                             "methods": [call(RUNNER, "Runner", op, direction)]}}]})
    controls.append({"name": "Dice", "position": [-5.9, -1.6], "components": [
        sprite("dice", (1.8, 1.8), 20), tap((1.9, 1.9)),
        {"type": "Click", "fields": {"asButton": True,
                                     "methods": [call(RUNNER, "Runner", "RandomizeMonster")]}}]})
    controls.append({"name": "Play", "position": [5.9, -1.6], "components": [
        sprite("ui/button_play.svg", (2.4, 2.4), 20), tap((2.3, 2.3)),
        {"type": "Click", "fields": {"asButton": True,
                                     "methods": [call("Game", "GameRunner", "StartGame")]}}]})
    return {"name": "DressUp", "children": controls}


def magic():
    return {"name": "Magic", "components": [{"type": "ParticleSystem", "fields": {
        "sortingLayer": "VeryFront", "sortingOrder": 5, "duration": 1, "looping": False,
        "playOnAwake": False, "rateOverTime": 0, "startLifetime": [0.6, 1.0],
        "startSpeed": [2.5, 5], "startSize": [0.3, 0.55], "startRotation": [0, 360],
        "angularVelocity": [-180, 180], "gravityModifier": 0.2, "drag": 1.2,
        "simulationSpace": "World", "maxParticles": 60,
        "startColors": ["#FFD23F", "#FF80B5", "#52C3F5", "#B5E051", "#9A5CE0"],
        "shape": {"type": "Circle", "radius": 1.2},
        "colorOverLifetime": {"start": "#FFFFFF", "end": "#FFFFFF00"}, "look": "Star"}}]}


def canvas():
    bar = "RunCanvas/ProgressBar"
    progress = {"name": "ProgressBar", "components": [
        rect((0.5, 1), None, (0.5, 1), (0, -40), (760, 64)),
        {"type": "Slider", "fields": {"fillRect": bar + "/Fill Area/Fill", "interactable": False,
                                      "value": 0}}],
        "children": [
            {"name": "Background", "components": [
                rect((0, 0), (1, 1), (0.5, 0.5), (0, 0), (0, 0)),
                image("ui/slider_track.svg", preserve=False, raycast=False)]},
            {"name": "Fill Area", "components": [
                rect((0, 0), (1, 1), (0.5, 0.5), (0, 0), (-16, -16))],
             "children": [{"name": "Fill", "components": [
                 rect((0, 0), (0, 1), (0, 0.5), (0, 0), (0, 0)),
                 image("ui/slider_fill.svg", preserve=False, raycast=False)]}]},
            {"name": "Flag", "components": [
                rect((1, 0.5), None, (0.5, 0.5), (34, 0), (74, 104)),
                image(ART + "finish.svg", raycast=False)]}]}
    hearts = {"name": "Lifes", "components": [rect((0.5, 1), None, (0.5, 1), (0, -120), (360, 100))],
              "children": [{"name": "Heart%d" % i, "components": [
                  rect((0.5, 0.5), None, (0.5, 0.5), ((i - (LIVES - 1) / 2) * 115, 0), (104, 95)),
                  image(ART + "heart.svg", raycast=False)]} for i in range(LIVES)]}
    jump = {"name": "JumpButton", "components": [
        rect((0, 0), None, (0, 0), (40, 40), (300, 300)), image(ART + "jump.svg"),
        {"type": "Button", "fields": {"onClick": [call(RUNNER, "Runner", "Action", "Jump")]}}]}
    sun_at = {"name": "SunPosition", "components": [rect((0.8, 0.72), None, (0.5, 0.5), (0, 0), (10, 10))]}
    return {"name": "RunCanvas", "components": [
        {"type": "RectTransform"},
        {"type": "Canvas", "fields": {"sortingOrder": 5}},
        {"type": "CanvasScaler", "fields": {
            "uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1920, 1080],
            "screenMatchMode": "MatchWidthOrHeight", "matchWidthOrHeight": 0.5}}],
        "children": [sun_at, progress, hearts, jump]}


def scene():
    arts = [a for _, _, _, arts in GROUPS for a in arts] + [o[0] for o in OBSTACLES] + [
        "foot", "finish", "heart", "heart_broken", "sun",
        "dice", "arrow", "jump", "sky"] + [
        "%s_%d" % (a, k) for a in ("road", "hills_far", "bushes_near") for k in range(TILES)]
    for art in arts:
        path = os.path.join(ROOT, "assets", "art", ART + art + ".svg")
        if not os.path.exists(path):
            raise SystemExit("make_runner: missing art " + os.path.relpath(path, ROOT))
    shell = {"template": "GameShell", "overrides": [
        {"path": "Main Camera", "type": "Camera", "fields": {"orthographicSize": CAMERA_SIZE}},
        {"path": "Services", "type": "SoundController", "fields": {
            "Clips": [{"name": c, "clip": c} for c in CLIPS],
            "ClipLists": [{"name": "ouch", "clips": ["ouch_1", "ouch_2", "ouch_3"]}]}},
        {"path": "Background", "type": "SpriteRenderer", "fields": {"sprite": ART + "sky.svg"}}]}
    objects = [
        shell,
        {"name": "Sun", "components": [sprite("sun", (2.6, 2.6), -90)]},
        layer("Far", FAR_Y, "hills_far", -80),
        layer("Near", NEAR_Y, "bushes_near", -70),
        road(),
        *pools(),
        {"name": "Finish", "active": False, "children": [
            {"name": "Art", "position": [0, 2.05], "components": [sprite("finish", (3, 4.2), -5)]}]},
        monster(),
        magic(),
        {"name": "BrokenHeart", "components": [
            sprite("heart_broken", (1.2, 1.03), 30, color=[1, 1, 1, 0])]},
        dress_up(),
        canvas(),
        {"name": "Game", "components": [{"type": "GameRunner", "fields": {
            "emitParticle": "GameShell/Burst",
            "ButtonBack": "GameShell/Canvas/BackButton",
            "ButtonRestart": "GameShell/Canvas/ButtonRestart",
            "BrokenHeart": "BrokenHeart",
            "JumpButton": "RunCanvas/JumpButton",
            "Sun": "Sun",
            "SunPosition": "RunCanvas/SunPosition",
            "RoadChunksParent": "Road",
            "Obstacles": "ObstaclePool",
            "Food": "FoodPool",
            "slider": "RunCanvas/ProgressBar",
            "Finish": "Finish",
            "speed": SPEED,
            "lifes": LIVES,
            "player": RUNNER,
            "Lifes": "RunCanvas/Lifes",
            "animator": RUNNER,
            "Back1Chunks": ["Near/A", "Near/B"],
            "Back2Chunks": ["Far/A", "Far/B"],
            "DressUp": "DressUp",
            "Stage": "Player/Stage"}}]},
    ]
    return {"objects": objects}


def main(argv):
    return scene_json.generate(argv, __doc__, os.path.join(ROOT, "assets"), lambda out: [
        (os.path.join(out, "scenes", "runner.json"), scene())])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
