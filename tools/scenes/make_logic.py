#!/usr/bin/env python3
"""Writes assets/scenes/logic.json, the logic game (what comes next), with its templates
LogicQuestion (the question mark's place), LogicGlow and LogicSparkle (the slot effects).
The scene is the game shell, a board canvas behind the question row, the slot effects lifted
in front of the board, and the play canvas: the slots of both rows, the authored digit and
logic levels, the empty parents of the size and colour levels (the game makes those when it
starts) and the hidden templates it makes them from. Run it after changing anything here,
then commit what it writes.

    python3 tools/scenes/make_logic.py [--out ASSET_DIR]   # default: the repository's assets
"""
import os
import sys

import scene_json
from scene_parts import INK, image, rect, stretch, text

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

CHERRY, TANGERINE, SUNNY, LIME, GRASS = "#F2434B", "#FF9330", "#FFD23F", "#B5E051", "#5CC44A"
SKY, OCEAN, GRAPE, BUBBLEGUM, COCOA = "#52C3F5", "#2F6BD8", "#9A5CE0", "#FF80B5", "#A86A3D"

# One picture per size level (at least seven; seven of them are played).
SIZE_PICTURES = ["apple", "bear", "boat", "car", "duck", "fish", "owl", "rocket", "strawberry",
                 "teddy"]
# One colour per colour level (at least seven, at least four distinct).
COLOR_LEVELS = [CHERRY, TANGERINE, SUNNY, GRASS, SKY, OCEAN, GRAPE, BUBBLEGUM]
DIGIT_COLORS = [CHERRY, TANGERINE, GRASS, SKY, OCEAN, GRAPE, BUBBLEGUM, COCOA]
SHAPES = ["circle", "square", "triangle", "star", "heart", "diamond"]

# Digit levels: the row with None for the question mark, then the right answer and three others.
DIGIT_LEVELS = [
    ([1, 2, 3, None], [4, 5, 2, 7]),
    ([2, 4, 6, None], [8, 7, 5, 3]),
    ([5, 4, 3, None], [2, 6, 1, 4]),
    ([1, None, 3, 4], [2, 5, 6, 1]),
    ([3, 4, 5, None], [6, 3, 8, 9]),
    ([9, 8, 7, None], [6, 9, 5, 4]),
    ([2, None, 6, 8], [4, 3, 5, 9]),
    ([1, 3, 5, None], [7, 6, 4, 8]),
    ([6, 7, 8, None], [9, 5, 6, 3]),
    ([None, 4, 5, 6], [3, 7, 2, 8]),
]

# Logic levels: items are ("pic", name), ("arrow", degrees) or ("shape", name, colour); the
# row has None for the question mark; the first answer is the right one.
def _p(name):
    return ("pic", name)


def _a(degrees):
    return ("arrow", degrees)


def _s(name, colour):
    return ("shape", name, colour)


LOGIC_LEVELS = [
    ([_p("apple"), _p("pear"), _p("apple"), None],
     [_p("pear"), _p("apple"), _p("strawberry"), _p("ball")]),
    ([_p("cat"), _p("dog"), _p("cat"), None],
     [_p("dog"), _p("cat"), _p("bear"), _p("rabbit")]),
    ([None, _p("fish"), _p("duck"), _p("fish")],
     [_p("duck"), _p("fish"), _p("frog"), _p("owl")]),
    ([_p("bus"), None, _p("bus"), _p("boat")],
     [_p("boat"), _p("bus"), _p("rocket"), _p("car")]),
    ([_a(0), _a(-90), _a(-180), None],
     [_a(-270), _a(0), _a(-90), _a(-180)]),
    ([_a(90), _a(0), None, _a(-180)],
     [_a(-90), _a(90), _a(0), _a(-180)]),
    ([_s("circle", CHERRY), _s("square", SKY), _s("circle", CHERRY), None],
     [_s("square", SKY), _s("square", CHERRY), _s("circle", SKY), _s("square", SUNNY)]),
    ([_p("teddy"), _p("ball"), _p("teddy"), None],
     [_p("ball"), _p("teddy"), _p("duck"), _p("watermelon")]),
    ([_s("star", SUNNY), _s("heart", GRASS), None, _s("heart", GRASS)],
     [_s("star", SUNNY), _s("star", GRASS), _s("heart", SUNNY), _s("heart", CHERRY)]),
]

ITEM = 250          # a picture, shape or tile, canvas units
SLOT = 300          # the spacing of the rows
Q_ROW_Y = 190
A_ROW_Y = -250
BOARD_ORDER = 4     # the board canvas; the slot effects draw right after it
PLAY_ORDER = 5      # the play canvas, below the shell's buttons (10)
CLIPS = ["swooshes", "clamps", "complete", "complete_game", "wrong"]


def scaler():
    return {"type": "CanvasScaler", "fields": {
        "uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1920, 1080],
        "screenMatchMode": "MatchWidthOrHeight", "matchWidthOrHeight": 0.5}}


def question_template():
    return {"name": "LogicQuestion", "components": [rect(size=(ITEM, ITEM)),
                                                     image("logic/slot.svg", raycast=False)],
            "children": [{"name": "Sign", "components": [stretch()] + text(
                "?", 200, color=[0.169, 0.141, 0.251, 0.1])}]}


def glow_template():
    return {"name": "LogicGlow", "components": [{"type": "ParticleSystem", "fields": {
        "duration": 1.5, "looping": True, "playOnAwake": False, "rateOverTime": 16,
        "startLifetime": [0.8, 1.4], "startSpeed": [0.1, 0.5], "startSize": [0.6, 1.3],
        "startColors": ["#FFD23F", "#FFFFFF", "#FF9330"], "simulationSpace": "Local",
        "maxParticles": 48, "shape": {"type": "Circle", "radius": 1.35},
        "colorOverLifetime": {"start": "#FFFFFFC0", "end": "#FFFFFF00"}, "look": "Soft"}}]}


def sparkle_template():
    return {"name": "LogicSparkle", "components": [{"type": "ParticleSystem", "fields": {
        "duration": 1, "looping": False, "playOnAwake": False, "rateOverTime": 0,
        "bursts": [{"time": 0, "count": 12}],
        "startLifetime": [0.5, 0.9], "startSpeed": [2.4, 4.4], "startSize": [0.3, 0.55],
        "startRotation": [0, 360], "angularVelocity": [-200, 200],
        "startColors": ["#FFD23F", "#FFFFFF", "#FF80B5", "#52C3F5", "#B5E051"],
        "gravityModifier": 0.15, "drag": 1.6, "simulationSpace": "World", "maxParticles": 24,
        "shape": {"type": "Circle", "radius": 0.6},
        "colorOverLifetime": {"start": "#FFFFFF", "end": "#FFFFFF00"}, "look": "Star"}}]}


def picture(name, kind="pictures"):
    return {"name": name, "components": [rect(size=(ITEM, ITEM)),
                                         image("%s/%s.svg" % (kind, name), raycast=False)]}


def shape(name, colour, draggable):
    comps = [rect(size=(ITEM, ITEM)), image("logic/shape_%s.svg" % name, raycast=draggable)]
    if draggable:
        comps += [{"type": "DragUI", "fields": {"isLogic": True}}, {"type": "TweakShape"}]
    o = {"name": name, "components": comps}
    if colour:
        o["components"][1]["fields"]["color"] = colour
    return o


def arrow(degrees):
    return {"name": "arrow%d" % (degrees % 360), "components": [rect(size=(ITEM, ITEM))],
            "children": [{"name": "Arrow", "rotation": degrees, "components": [
                stretch(), image("logic/arrow.svg", raycast=False)]}]}


def digit(n):
    return {"name": str(n), "components": [rect(size=(ITEM, ITEM)),
                                           image("logic/tile.svg", raycast=False)],
            "children": [{"name": "Digit", "components": [stretch(20)] + text(str(n), 170)}]}


def answer(name, item, is_digit=False):
    """A draggable holder the size of an item, its whole square taking the finger."""
    return {"name": name, "components": [
        rect(size=(ITEM, ITEM)), image(color=[1, 1, 1, 0]),
        {"type": "DragUI", "fields": {"isDigit": is_digit, "isLogic": True}}],
        "children": [item]}


def question():
    return {"template": "LogicQuestion", "name": "question"}


def row(name, items, y=0):
    children = []
    for i, item in enumerate(items):
        item = dict(item)
        comps = [dict(c) for c in item.get("components", [])]
        if comps and comps[0]["type"] == "RectTransform":
            comps[0] = {"type": "RectTransform",
                        "fields": dict(comps[0]["fields"], anchoredPosition=[SLOT * i, 0])}
            item["components"] = comps
        elif "template" in item:
            item["overrides"] = [{"type": "RectTransform",
                                  "fields": {"anchoredPosition": [SLOT * i, 0]}}]
        children.append(item)
    return {"name": name, "components": [rect(pos=(0, y), size=(0, 0))], "children": children}


def level(name, index, questions, answers):
    return {"name": name, "active": False,
            "components": [rect(pos=(0, -1000 * index), size=(0, 0))],
            "children": [row("Q", questions), row("A", answers, -500)]}


def logic_item(spec):
    if spec[0] == "pic":
        return picture(spec[1])
    if spec[0] == "arrow":
        return arrow(spec[1])
    return shape(spec[1], spec[2], False)


def check_levels():
    for row_, answers in DIGIT_LEVELS:
        assert row_.count(None) == 1 and len(row_) == 4 and len(answers) == 4
        assert len(set(answers)) == 4, answers
    for row_, answers in LOGIC_LEVELS:
        assert row_.count(None) == 1 and len(row_) == 4 and len(answers) == 4
        assert len(set(answers)) == 4, answers
    assert len(DIGIT_LEVELS) >= 7 and len(LOGIC_LEVELS) >= 7 and len(SIZE_PICTURES) >= 7
    assert len(COLOR_LEVELS) >= 7 and len(set(COLOR_LEVELS)) >= 4 and len(DIGIT_COLORS) >= 7
    names = set(SIZE_PICTURES)
    for row_, answers in LOGIC_LEVELS:
        names.update(s[1] for s in row_ + answers if s and s[0] == "pic")
    for name in names:
        if not os.path.exists(os.path.join(ROOT, "assets", "art", "pictures", name + ".svg")):
            raise SystemExit("make_logic: missing art pictures/%s.svg" % name)


def scene():
    check_levels()
    shell = {"template": "GameShell", "overrides": [
        {"path": "Services", "type": "SoundController",
         "fields": {"Clips": [{"name": c, "clip": c} for c in CLIPS]}}]}

    board = {"name": "Board", "components": [
        {"type": "RectTransform"}, {"type": "Canvas", "fields": {"sortingOrder": BOARD_ORDER}},
        scaler()],
        "children": [{"name": "Panel", "components": [stretch(), {"type": "CanvasGroup"}],
                      "children": [{"name": "QuestionBoard", "components": [
                          rect(pos=(0, Q_ROW_Y - 8), size=(1400, 380)),
                          image("logic/board.svg", raycast=False, preserve=False)]}]}]}

    effects = {"name": "SlotEffects", "components": [{"type": "SortingGroup", "fields": {
        "frontOfCanvases": True, "canvasOrder": BOARD_ORDER}}],
        "children": [{"name": "Effect%d" % i, "active": False, "children": [
            {"template": "LogicGlow", "name": "Glow"},
            {"template": "LogicSparkle", "name": "Sparkle"}]} for i in range(4)]}

    xs = [SLOT * (i - 1.5) for i in range(4)]
    q_slots = {"name": "QSlots", "components": [stretch()], "children": [
        {"name": "Q%d" % i, "components": [rect(pos=(x, Q_ROW_Y), size=(SLOT, SLOT))]}
        for i, x in enumerate(xs)]}
    a_slots = {"name": "ASlots", "components": [stretch()], "children": [
        {"name": "A%d" % i, "components": [rect(pos=(x, A_ROW_Y), size=(SLOT, SLOT))]}
        for i, x in enumerate(xs)]}

    digit_levels = []
    for n, (row_, answers) in enumerate(DIGIT_LEVELS):
        qs = [question() if v is None else digit(v) for v in row_]
        ans = [answer("answer%d" % i, digit(v), True) for i, v in enumerate(answers)]
        digit_levels.append(level("digits%d" % n, n, qs, ans))
    logic_levels = []
    for n, (row_, answers) in enumerate(LOGIC_LEVELS):
        qs = [question() if v is None else logic_item(v) for v in row_]
        ans = [answer("answer%d" % i, logic_item(v)) for i, v in enumerate(answers)]
        logic_levels.append(level("logic%d" % n, n, qs, ans))

    templates = {"name": "Templates", "active": False, "components": [stretch()], "children": [
        {"name": "CanvasObject", "components": [rect(size=(0, 0))]},
        {"template": "LogicQuestion", "name": "Incognito"},
        {"name": "AnswerObject", "components": [
            rect(size=(ITEM, ITEM)), image(color=[1, 1, 1, 0]),
            {"type": "DragUI", "fields": {"isLogic": True}}]},
        {"name": "AllShapes", "components": [stretch()],
         "children": [shape(s, None, True) for s in SHAPES]}]}

    play = {"name": "Play", "components": [stretch(), {"type": "CanvasGroup", "fields": {
        "blocksRaycasts": False}}], "children": [
        q_slots, a_slots,
        {"name": "SizeLevels", "components": [stretch()]},
        {"name": "DigitLevels", "components": [stretch()], "children": digit_levels},
        {"name": "ColorLevels", "components": [stretch()]},
        {"name": "LogicLevels", "components": [stretch()], "children": logic_levels},
        templates]}
    canvas = {"name": "Logic", "components": [
        {"type": "RectTransform"}, {"type": "Canvas", "fields": {"sortingOrder": PLAY_ORDER}},
        scaler()], "children": [play]}

    game = {"name": "Game", "components": [{"type": "GameLogic", "fields": {
        "emitParticle": "GameShell/Burst",
        "ButtonBack": "GameShell/Canvas/BackButton",
        "ButtonRestart": "GameShell/Canvas/ButtonRestart",
        "q_slots": ["Logic/Play/QSlots/Q%d" % i for i in range(4)],
        "a_slots": ["Logic/Play/ASlots/A%d" % i for i in range(4)],
        "slotEffects": ["SlotEffects/Effect%d" % i for i in range(4)],
        "digit_colors": DIGIT_COLORS,
        "AllShapes": "Logic/Play/Templates/AllShapes",
        "incognito": "Logic/Play/Templates/Incognito",
        "canvasObject": "Logic/Play/Templates/CanvasObject",
        "answerObject": "Logic/Play/Templates/AnswerObject",
        "cg": "Logic/Play",
        "panel": "Board/Panel",
        "DigitLevelParent": "Logic/Play/DigitLevels",
        "SizeLevelSprites": ["pictures/%s.svg" % p for p in SIZE_PICTURES],
        "SizeLevelParent": "Logic/Play/SizeLevels",
        "ColorLevels": COLOR_LEVELS,
        "ColorLevelParent": "Logic/Play/ColorLevels",
        "LogicLevelParent": "Logic/Play/LogicLevels",
        "itemSize": ITEM}}]}
    return {"objects": [shell, board, effects, canvas, game]}


def main(argv):
    return scene_json.generate(argv, __doc__, os.path.join(ROOT, "assets"), lambda out: [
        (os.path.join(out, "scenes", "logic.json"), scene()),
        (os.path.join(out, "templates", "LogicQuestion.json"), question_template()),
        (os.path.join(out, "templates", "LogicGlow.json"), glow_template()),
        (os.path.join(out, "templates", "LogicSparkle.json"), sparkle_template())])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
