#!/usr/bin/env python3
"""Writes assets/scenes/bugs.json, the bugs game, and assets/templates/Bug.json, one insect.

An insect faces +x (the way it runs) and is drawn in parts after the art README's
convention for characters: the root carries the Bug, its tap circle, a SortingGroup and the
SmartEyes; "Insect" (the part that goes at the squash) holds the Body (the shell, tinted in the
insect's colour, order 10) with the Shine over it (14), the Head (8) with the two shared eyes
(11 to 13) and six legs (5), each with a controller that swings it about its hip once the
insect runs (the game starts them with the trigger "Go"). Beside it hang the three splat
shapes (tinted, hidden until the squash) and the burst of drops (20). Kept splats lie in the
"Splats" group below every insect.

The paths are children of "Paths", each a PathFollower through points that start and end
off the screen (above or below it, so every aspect from 4:3 to 21:9 hides them), its end
bound to the game's OnBugSaved. Run it after changing the layout here, then commit both files.

    python3 tools/scenes/make_bugs.py [--out ASSET_DIR]   # default: the repository's assets
"""
import os
import sys

import scene_json

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

INK = "#2B2440"
# The insects' colours (palette names in the art README); no greens, which the lawn would hide.
COLOURS = [
    ("Cherry", "#F2434B"), ("Tangerine", "#FF9330"), ("Sunny", "#FFD23F"), ("Sky", "#52C3F5"),
    ("Grape", "#9A5CE0"), ("Bubblegum", "#FF80B5"), ("Ocean", "#2F6BD8"), ("Cocoa", "#A86A3D"),
]
BUG_SCALE = 1.1
SHELL = (1.32, 1.1)
# The shine's own tight box (110 x 60 at the shell's scale), over the shell's upper left.
SHINE = (0.605, 0.33)
SHINE_AT = (-0.16, 0.33)
HEAD = (0.72, 0.9)
HEAD_X = 0.64
LEG = (0.24, 0.56)
LEG_JOINT = (0.5, 0.057)  # the hip, (30, 132) in the 60 x 140 box (pivots count up from the bottom)
LEG_NAMES = ["LegFrontLeft", "LegMiddleLeft", "LegBackLeft",
             "LegFrontRight", "LegMiddleRight", "LegBackRight"]
# Hips (x, y) and the leg's resting turn in degrees (0 points out to the insect's left, +y);
# legs of one tripod (left front, right middle, left back) swing together, the others opposite.
LEGS = [
    ((0.32, 0.34), -38, 0), ((0.0, 0.4), 4, 1), ((-0.3, 0.34), 42, 0),
    ((0.32, -0.34), -142, 1), ((0.0, -0.4), 176, 0), ((-0.3, -0.34), 138, 1),
]
SWING = 16
# On the head, each turned so that its top (where its lid rests open) points forward: side by
# side across the way the insect runs, so one eye's open lid never lies over the other eye.
EYES = [("EyeLeft", 0.12, 0.17), ("EyeRight", 0.12, -0.17)]
EYE_SCALE = 1.5
SPLAT = 1.5
TAP_RADIUS = 0.85  # a generous target for small fingers (about the legs' reach)

# The paths: points in world units (the view is 10 high; 13.3 wide at 4:3) and a speed in
# units per second. Each starts and ends beyond y = +-6.3, where no part of an insect shows.
PATHS = [
    ([(-3, -6.4), (-4.4, -2.6), (-1, 0.4), (-3.6, 3.4), (-1.6, 6.4)], 2.6),
    ([(3, 6.4), (4.8, 3), (1.4, 0), (4.2, -3), (2.4, -6.4)], 2.8),
    ([(5.4, -6.4), (3.2, -3), (-0.6, -1.6), (-3.4, 1.6), (-3.8, 6.4)], 3.0),
    ([(-1.6, -6.4), (-0.6, -2.6), (2.6, -1.6), (2.8, 1.4), (-0.4, 1.9), (-1.2, -0.2),
      (1.4, 2.8), (3.4, 6.4)], 2.7),
    ([(-2, 6.4), (0.6, 3), (-3.2, 0.4), (0.2, -2.2), (-1.4, -6.4)], 3.2),
    ([(4.4, -6.4), (1.4, -3), (4.6, 0), (1.8, 3.2), (4.2, 6.4)], 2.9),
]
# The insects turn along their paths in steps of this many degrees (each step is a new raster
# of every turned part; 3 degrees read as a smooth turn).
ANGLE_STEP = 3
# The sounds this game plays by key, with the ones the shell's celebration plays.
CLIPS = ["splash_1", "splash_2", "crack", "clamps", "complete_game"]


def sprite(art, size, order, pivot=None):
    f = {"sprite": "bugs/%s.svg" % art, "size": list(size), "sortingOrder": order}
    if pivot:
        f["pivot"] = list(pivot)
    return {"type": "SpriteRenderer", "fields": f}


def leg(name, hip, rest, phase):
    a, b = (rest - SWING, rest + SWING) if phase == 0 else (rest + SWING, rest - SWING)
    return {"name": name, "position": list(hip), "rotation": rest, "components": [
        sprite("bug_leg", LEG, 5, pivot=LEG_JOINT),
        {"type": "Animator", "fields": {
            "parameters": [{"name": "Go", "type": "Trigger"}],
            "states": [
                {"name": "Idle", "loop": True, "tracks": [{"property": "Rotation", "keys": [
                    {"time": 0, "value": rest}, {"time": 1, "value": rest}]}]},
                {"name": "Walk", "loop": True, "tracks": [{"property": "Rotation", "keys": [
                    {"time": 0, "value": a}, {"time": 0.5, "value": b, "ease": "InOutSine"},
                    {"time": 1, "value": a, "ease": "InOutSine"}]}]}],
            "transitions": [{"from": "*", "to": "Walk", "trigger": "Go"}]}}]}


def bug_template():
    head = {"name": "Head", "position": [HEAD_X, 0], "components": [sprite("bug_head", HEAD, 8)],
            "children": [{"template": "CharacterEye", "name": n, "position": [x, y],
                          "rotation": -90, "scale": EYE_SCALE} for n, x, y in EYES]}
    body = {"name": "Body", "components": [sprite("bug_shell", SHELL, 10)], "children": [
        {"name": "Shine", "position": list(SHINE_AT), "components": [
            sprite("bug_shine", SHINE, 14)]}, head] + [
        leg(n, *l) for n, l in zip(LEG_NAMES, LEGS)]}
    splat = {"name": "Splat", "children": [
        {"name": "Splat%d" % i, "components": [sprite("splat_%d" % i, (SPLAT, SPLAT), 0)]}
        for i in range(3)]}
    drops = {"name": "Drops", "components": [{"type": "ParticleSystem", "fields": {
        "sortingOrder": 20, "duration": 1, "looping": False, "playOnAwake": False,
        "rateOverTime": 0, "startLifetime": [0.3, 0.6], "startSpeed": [2.5, 6],
        "startSize": [0.12, 0.3], "gravityModifier": 0, "drag": 4, "simulationSpace": "World",
        "maxParticles": 40, "shape": {"type": "Circle", "radius": 0.3},
        "colorOverLifetime": {"start": "#FFFFFF", "end": "#FFFFFF00"}, "look": "Circle"}}]}
    return {"name": "Bug", "scale": BUG_SCALE, "components": [
        {"type": "Bug", "fields": {
            "ColorSprites": ["Insect/Body"],
            "Legs": ["Insect/Body/" + n for n in LEG_NAMES],
            "splashParent": "Splat", "bug": "Insect", "p_splash": "Drops",
            "ouch_sound": "squeak", "hehe_sound": "giggle"}},
        {"type": "CircleCollider2D", "fields": {"radius": TAP_RADIUS}},
        {"type": "SortingGroup"},
        {"type": "SmartEyes", "fields": {
            "eyeRadius": 0.04, "pupilSpeed": 6, "EyeState": "LookTop", "recolor": True,
            "eyesColor": "#FFFFFF", "lidsColor": INK}}],
        "children": [{"name": "Insect", "children": [body]}, splat, drops]}


def insect(name, colour):
    return {"template": "Bug", "name": name, "overrides": [
        {"type": "Bug", "fields": {"color": colour, "eyeColor": "#FFFFFF"}}]}


def path(i, points, speed):
    return {"name": "Path%d" % i, "position": list(points[0]), "components": [
        {"type": "PathFollower", "fields": {
            "points": [list(p) for p in points], "speed": speed, "angleStep": ANGLE_STEP,
            "onEnd": {"target": "Game", "type": "GameBugs", "op": "OnBugSaved"}}}]}


def scene():
    for art in ("bug_shell", "bug_shine", "bug_head", "bug_leg", "splat_0", "splat_1", "splat_2", "ground"):
        if not os.path.exists(os.path.join(ROOT, "assets", "art", "bugs", art + ".svg")):
            raise SystemExit("make_bugs: missing art bugs/%s.svg" % art)
    shell = {"template": "GameShell", "overrides": [
        {"path": "Services", "type": "SoundController",
         "fields": {"Clips": [{"name": c, "clip": c} for c in CLIPS]}},
        {"path": "Background", "type": "SpriteRenderer",
         "fields": {"sprite": "bugs/ground.svg", "size": [19.2, 10.8]}},
        {"path": "HelpHand", "active": False}]}
    splats = {"name": "Splats", "components": [
        {"type": "SortingGroup", "fields": {"sortingOrder": -50}}]}
    paths = {"name": "Paths", "children": [path(i, p, s) for i, (p, s) in enumerate(PATHS)]}
    bugs = {"name": "Bugs", "children": [insect(n, c) for n, c in COLOURS]}
    game = {"name": "Game", "components": [{"type": "GameBugs", "fields": {
        "emitParticle": "GameShell/Burst",
        "ButtonBack": "GameShell/Canvas/BackButton",
        "ButtonRestart": "GameShell/Canvas/ButtonRestart",
        "Bugs": ["Bugs/" + n for n, _ in COLOURS],
        "PathsParent": "Paths",
        "splashesParent": "Splats"}}]}
    return {"objects": [shell, splats, paths, bugs, game]}


def main(argv):
    return scene_json.generate(argv, __doc__, os.path.join(ROOT, "assets"), lambda out: [
        (os.path.join(out, "templates", "Bug.json"), bug_template()),
        (os.path.join(out, "scenes", "bugs.json"), scene())])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
