#!/usr/bin/env python3
"""Writes assets/scenes/snowman.json, the snowman game: the game shell with a winter
backdrop, the snow field the balls roll on, the hill with the snowman figure (the three balls'
spots, the decorations' places, the eyes, feet and smile that pop up by themselves, and the
dance), the three balls, and the seven decoration sets on a panel beside the snowman.

Art is at 100 pixels per world unit (a ball's art is one unit at scale 1). Each decoration's
art is drawn so that its middle goes on its place. Run it after changing the layout, then
commit what it writes.

    python3 tools/scenes/make_snowman.py [--out ASSET_DIR]   # default: the repository's assets
"""
import os
import sys

import scene_json

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

ART = "snowman/"
HILL_X = -1.7        # the snowman stands here; the panel is on its right
HILL_Y = -3          # where the hill ends up once the body is built (it starts 2 higher)
GROUND_Y = -4.2      # the middle of the snow field (32 x 3 units, its top edge at about -2.9)
BALL_Y = -3.75       # a ball's centre at scale 1: its foot on the snow
PANEL = (3.9, -0.45)  # the decorations' panel (4.2 x 8.3 units)
SLOTS = [2.8, -0.2, -3.15]  # the alternatives' heights on the panel, relative to it

# The body balls, bottom first: full size and the spot's height on the snowman.
BALLS = [("Bottom", 2.8, 1.25), ("Middle", 2.2, 3.3), ("Head", 1.6, 4.85)]

# The seven sets in playing order: name, place on the snowman, art size (units), pieces.
SETS = [
    ("Buttons", (0, 3.3), (0.5, 1.3), ["buttons_coal", "buttons_color", "buttons_heart"]),
    ("Scarf", (0.08, 3.7), (1.8, 1.7), ["scarf_red", "scarf_green", "scarf_blue"]),
    ("Nose", (0.5, 4.72), (1.0, 0.5), ["nose_carrot", "nose_cherry", "nose_pepper"]),
    ("Arms", (0, 3.5), (4.6, 1.8), ["arms_twig", "arms_mitten", "arms_wave"]),
    ("Hat", (0, 6.1), (1.7, 1.5), ["hat_top", "hat_bobble", "hat_bucket"]),
    ("Hold", (1.85, 4.12), (0.7, 2.1), ["hold_broom", "hold_lolly", "hold_star"]),
    ("Glasses", (0, 5.02), (1.4, 0.6), ["glasses_round", "glasses_star", "glasses_heart"]),
]
# The parts that pop up by themselves: name, object, art, size, position, mirrored.
OTHERS = [
    ("eyes", "Eyes", None, None, (0, 5.02), False),   # the shared character eyes
    ("left_foot", "LeftFoot", "foot", (1.1, 0.6), (-0.72, -0.05), True),
    ("right_foot", "RightFoot", "foot", (1.1, 0.6), (0.72, -0.05), False),
    ("smile", "Smile", "smile", (0.8, 0.36), (0, 4.45), False),
]
# A set whose place moves with another's: the thing to hold is in the hand as the arms wave.
HELD_BY = {"Hold": "Arms"}
EYE_SCALE = 1.7      # the shared eye is 0.2 x 0.24 units
EYE_X = 0.26
MIN_GRIP = 1.4       # a small piece still takes a finger this wide
CLIPS = ["snow_move", "swish", "pop", "snow_impact", "clamps", "complete_game"]


def sprite(art, size, order=0, layer=None, **extra):
    f = {"sprite": ART + art + ".svg", "size": list(size), "sortingOrder": order}
    if layer:
        f["sortingLayer"] = layer
    f.update(extra)
    return {"type": "SpriteRenderer", "fields": f}


def place_of(name):
    return next(at for n, at, _, _ in SETS if n == name)


def dance():
    """A bouncy sway from the snowman's foot: a hop and a lean to each side every 1.2 s, the
    arms waving against the lean and the hat bobbing on the head."""
    def keys(values, ease="InOutSine"):
        return [{"time": round(i * 0.3, 2), "value": v, "ease": ease} for i, v in enumerate(values)]
    hat_y = place_of("Hat")[1]
    return {"type": "Animator", "fields": {
        "parameters": [{"name": "dance", "type": "Trigger"}],
        "states": [
            {"name": "Still", "loop": True, "tracks": []},
            {"name": "Dance", "loop": True, "tracks": [
                {"property": "Rotation", "keys": keys([0, 8, 0, -8, 0])},
                {"property": "PositionY", "keys": keys([0, 0.45, 0, 0.45, 0], "OutQuad")},
                {"property": "ScaleY", "keys": keys([0.93, 1.04, 0.93, 1.04, 0.93])},
                {"property": "ScaleX", "keys": keys([1.05, 0.98, 1.05, 0.98, 1.05])},
                {"path": "ArmsPlace", "property": "Rotation", "keys": keys([0, -10, 0, 10, 0])},
                {"path": "HatPlace", "property": "PositionY",
                 "keys": keys([hat_y, hat_y + 0.18, hat_y, hat_y + 0.18, hat_y], "OutQuad")}]}],
        "transitions": [{"from": "*", "to": "Dance", "trigger": "dance"}]}}


def eyes(name, at):
    """The snowman's eyes: the shared eye template, White lids, following the finger."""
    def eye(side, x):
        return {"template": "CharacterEye", "name": side, "position": [x, 0], "scale": EYE_SCALE}
    return {"name": name, "position": list(at), "components": [
        {"type": "SmartEyes", "fields": {"eyeRadius": 0.04, "pupilSpeed": 6,
                                         "EyeState": "FollowTouch", "recolor": True,
                                         "eyesColor": "#FFFFFF", "lidsColor": "#FFFFFF"}}],
        "children": [eye("EyeLeft", -EYE_X), eye("EyeRight", EYE_X)]}


def snowman():
    spots = [{"name": "Spot%d" % i, "active": False, "position": [0, y],
              "components": [sprite("spot", (size, size), -1)]}
             for i, (_, size, y) in enumerate(BALLS)]
    places = [{"name": name + "Place", "position": list(at)} for name, at, _, _ in SETS
              if name not in HELD_BY]
    for held, by in HELD_BY.items():
        holder = next(p for p in places if p["name"] == by + "Place")
        (hx, hy), (bx, by_) = place_of(held), place_of(by)
        holder["children"] = [{"name": held + "Place",
                               "position": [round(hx - bx, 3), round(hy - by_, 3)]}]
    others = [eyes(obj, at) if art is None else
              {"name": obj, "position": list(at), "components": [
                  sprite(art, size, -1, "Foreground", **({"flipX": True} if mirror else {}))]}
              for _, obj, art, size, at, mirror in OTHERS]
    return {"name": "Snowman", "components": [dance()], "children": spots + places + others}


def ball(i, name, size, _):
    return {"name": name + "Ball", "active": False, "position": [-6, BALL_Y], "components": [
        sprite("ball", (1, 1)),
        {"type": "SortingGroup"},
        {"type": "CircleCollider2D", "fields": {"radius": 0.5}},
        {"type": "Snowball", "fields": {
            "place": "Hill/Snowman/Spot%d" % i, "maxScale": size, "snowBurst": "SnowPuff"}}]}


def place_path(set_name):
    path = set_name + "Place"
    if set_name in HELD_BY:
        path = HELD_BY[set_name] + "Place/" + path
    return "Hill/Snowman/" + path


def piece(set_name, art, size, slot):
    w, h = size
    grip = [max(w, MIN_GRIP), max(h, MIN_GRIP)]
    shadow = {"name": "fade", "position": [0, round(-h / 2 - 0.02, 3)], "components": [
        {"type": "SpriteRenderer", "fields": {
            "sprite": ART + "shadow.svg", "size": [round(max(w * 0.8, 0.5), 2), 0.26],
            "sortingOrder": -1, "color": [1, 1, 1, 0.18]}}]}
    return {"name": art, "position": [0, slot], "components": [
        sprite(art, size),
        {"type": "SortingGroup", "fields": {"sortingLayer": "Foreground"}},
        {"type": "BoxCollider2D", "fields": {"size": grip}},
        {"type": "DragPlace", "fields": {"place": place_path(set_name)}}],
        "children": [shadow]}


def drag_set(name, size, arts):
    panel = {"name": "Panel", "components": [
        {"type": "SpriteRenderer", "fields": {
            "sprite": ART + "panel.svg", "size": [4.2, 8.3], "sortingOrder": -40}}]}
    return {"name": name + "Set", "position": list(PANEL),
            "children": [panel] + [piece(name, a, size, y) for a, y in zip(arts, SLOTS)]}


def scene():
    for art in ["ball", "spot", "hill", "ground", "winter_bg", "shadow", "panel"] + \
            [a for s in SETS for a in s[3]] + [o[2] for o in OTHERS if o[2]]:
        path = os.path.join(ROOT, "assets", "art", ART + art + ".svg")
        if not os.path.exists(path):
            raise SystemExit("make_snowman: missing art " + os.path.relpath(path, ROOT))
    shell = {"template": "GameShell", "overrides": [
        {"path": "Services", "type": "SoundController",
         "fields": {"Clips": [{"name": c, "clip": c} for c in CLIPS]}},
        {"path": "Background", "type": "SpriteRenderer",
         "fields": {"sprite": ART + "winter_bg.svg"}}]}
    ground = {"name": "Ground", "position": [0, GROUND_Y],
              "components": [sprite("ground", (32, 3), -60)]}
    hill = {"name": "Hill", "position": [HILL_X, HILL_Y], "children": [
        {"name": "Mound", "position": [0, -2.36], "components": [sprite("hill", (7, 5), -50)]},
        snowman()]}
    balls = [ball(i, *b) for i, b in enumerate(BALLS)]
    puff = {"name": "SnowPuff", "components": [{"type": "ParticleSystem", "fields": {
        "sortingLayer": "Foreground", "sortingOrder": 5, "duration": 1, "looping": False,
        "playOnAwake": False, "rateOverTime": 0, "startLifetime": [0.4, 0.8],
        "startSpeed": [1.2, 3], "startSize": [0.12, 0.3], "gravityModifier": 0.35,
        "drag": 1.5, "simulationSpace": "World", "maxParticles": 120,
        "startColors": ["#FFFFFF", "#E2E0EA", "#FFFFFF"],
        "shape": {"type": "Cone", "angle": 60, "radius": 0.3},
        "colorOverLifetime": {"start": "#FFFFFF", "end": "#FFFFFF00"}, "look": "Soft"}}]}
    sets = [drag_set(name, size, arts) for name, _, size, arts in SETS]
    game = {"name": "Game", "components": [{"type": "GameSnowman", "fields": {
        "emitParticle": "GameShell/Burst",
        "ButtonBack": "GameShell/Canvas/BackButton",
        "ButtonRestart": "GameShell/Canvas/ButtonRestart",
        "a_controller": "Hill/Snowman",
        "Snowman": "Hill/Snowman",
        "Hill": "Hill",
        "snowBalls": ["Balls/%sBall" % b[0] for b in BALLS],
        "DragSets": ["Sets/%sSet" % s[0] for s in SETS],
        "OtherItems": [{"name": n, "item": "Hill/Snowman/" + obj}
                       for n, obj, _, _, _, _ in OTHERS]}}]}
    return {"objects": [shell, ground, hill, {"name": "Balls", "children": balls}, puff,
                        {"name": "Sets", "children": sets}, game]}


def main(argv):
    return scene_json.generate(argv, __doc__, os.path.join(ROOT, "assets"), lambda out: [
        (os.path.join(out, "scenes", "snowman.json"), scene())])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
