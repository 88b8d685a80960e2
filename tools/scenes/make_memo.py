#!/usr/bin/env python3
"""Writes assets/scenes/memo.json, the memory game, with its two templates: MemoCard (a card
with its two faces under one turning holder) and MemoSparkle (the burst of a found pair).
The scene is the game shell plus a canvas of its own with the two views, "main" (the level
choice) and "game" (one layout per level, 4, 6 and 12 cards), and a row of sparkles lifted
in front of that canvas. Run it after changing the layout here, then commit what it writes.

    python3 tools/scenes/make_memo.py [--out ASSET_DIR]   # default: the repository's assets
"""
import os
import sys

import scene_json
from scene_parts import image, rect, stretch, text, view, view_canvas

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

# The picture library; the game shuffles it and takes 11 (2 + 3 + 6 pairs).
PICTURES = [
    "apple", "ball", "bear", "boat", "bus", "car", "cat", "dog", "duck", "fish", "frog",
    "ladybug", "owl", "pear", "rabbit", "rocket", "strawberry", "teddy", "watermelon",
]
# Per level: columns, rows, card size and gap in canvas units (reference 1920 x 1080; the
# 12 cards still fit the 942 units a 21:9 screen leaves in height).
LEVELS = [(2, 2, 300, 40), (3, 2, 280, 36), (4, 3, 230, 28)]
# The cards canvas draws below the shell's buttons (10) and the celebration (50); the
# sparkles draw right after it.
CARDS_CANVAS_ORDER = 5
CLIPS = ["card_swap", "clamps", "complete_stage", "complete_game"]


def card_template():
    # Closed at rest: the picture face is the first sibling, under the cover.
    return {"name": "MemoCard", "components": [
        rect(size=(256, 256)),
        {"type": "MemoCard", "fields": {
            "back": "Faces/Back", "picture": "Faces/Back/Picture", "front": "Faces/Front",
            "icon": "Faces/Front/Icon", "turn": "Faces"}}],
        "children": [{"name": "Faces", "components": [stretch(), {"type": "CardTurn"}],
                      "children": [
            {"name": "Back", "components": [stretch(), image("memo/card_face.svg")],
             "children": [{"name": "Picture",
                           "components": [stretch(0.11 * 256), image(raycast=False)]}]},
            {"name": "Front", "components": [stretch(), image("memo/card_front.svg")],
             "children": [{"name": "Icon",
                           "components": [stretch(0.2 * 256), image("memo/emblem.svg", raycast=False)]}]},
        ]}]}


def sparkle_template():
    return {"name": "MemoSparkle", "components": [{"type": "ParticleSystem", "fields": {
        "duration": 1, "looping": False, "playOnAwake": False, "rateOverTime": 0,
        "startLifetime": [0.5, 0.9], "startSpeed": [2.4, 4.4], "startSize": [0.3, 0.55],
        "startRotation": [0, 360], "angularVelocity": [-200, 200],
        "startColors": ["#FFD23F", "#FFFFFF", "#FF80B5", "#52C3F5", "#B5E051"],
        "gravityModifier": 0.15, "drag": 1.6, "simulationSpace": "World", "maxParticles": 24,
        "shape": {"type": "Circle", "radius": 0.6},
        "colorOverLifetime": {"start": "#FFFFFF", "end": "#FFFFFF00"}, "look": "Star"}}]}


def level_cards():
    """(level index, card index in AllCards, anchored position, size) for all 22 cards."""
    out = []
    index = 0
    for level, (cols, rows, size, gap) in enumerate(LEVELS):
        for r in range(rows):
            for c in range(cols):
                x = (c - (cols - 1) / 2) * (size + gap)
                y = ((rows - 1) / 2 - r) * (size + gap)
                out.append((level, index, (round(x, 1), round(y, 1)), size))
                index += 1
    return out


def scene():
    for name in PICTURES:
        if not os.path.exists(os.path.join(ROOT, "assets", "art", "pictures", name + ".svg")):
            raise SystemExit("make_memo: missing art pictures/%s.svg" % name)
    cards = level_cards()
    shell = {"template": "GameShell", "overrides": [
        {"path": "Services", "type": "SoundController",
         "fields": {"Clips": [{"name": c, "clip": c} for c in CLIPS]}}]}

    levels = []
    for level, (cols, rows, size, gap) in enumerate(LEVELS):
        children = []
        for lv, index, pos, sz in cards:
            if lv != level:
                continue
            children.append({"template": "MemoCard", "name": "Card%d" % index, "overrides": [
                {"type": "RectTransform", "fields": {"anchoredPosition": list(pos),
                                                      "sizeDelta": [sz, sz]}},
                {"type": "MemoCard", "fields": {"ps": "Sparkles/Sparkle%d" % index}}]})
        levels.append({"name": "Level%d" % (level + 1), "active": False,
                       "components": [stretch()], "children": children})

    buttons = []
    for level in range(len(LEVELS)):
        buttons.append({"name": "Level%d" % (level + 1), "components": [
            rect(pos=((level - 1) * 480, -60), size=(380, 380)),
            image("memo/level_%d.svg" % (level + 1)),
            {"type": "Button", "fields": {"onClick": [
                {"target": "Game", "type": "GameMemo", "op": "StartLevel",
                 "args": [level + 1]}]}}]})
    main_view = view("Main", [{"name": "Title", "components": [
        rect(pos=(0, 330), size=(1300, 150))] + text("Find the pairs!", 96, "memo_title")}]
        + buttons)
    game_view = view("Game", levels)
    pictures = {"name": "Pictures", "active": False, "components": [stretch()], "children": [
        {"name": p, "components": [rect(size=(200, 200)),
                                   image("pictures/%s.svg" % p, raycast=False)]} for p in PICTURES]}
    canvas = view_canvas("Cards", CARDS_CANVAS_ORDER, [("main", "Cards/Main"), ("game", "Cards/Game")],
                         [main_view, game_view, pictures])
    sparkles = {"name": "Sparkles", "components": [{"type": "SortingGroup", "fields": {
        "frontOfCanvases": True, "canvasOrder": CARDS_CANVAS_ORDER}}],
        "children": [{"template": "MemoSparkle", "name": "Sparkle%d" % index}
                     for _, index, _, _ in cards]}
    game = {"name": "Game", "components": [{"type": "GameMemo", "fields": {
        "emitParticle": "GameShell/Burst",
        "ButtonBack": "GameShell/Canvas/BackButton",
        "ButtonRestart": "GameShell/Canvas/ButtonRestart",
        "viewSystem": "Cards",
        "Images": ["Cards/Pictures/" + p for p in PICTURES],
        "AllCards": ["Cards/Game/Level%d/Card%d" % (lv + 1, index) for lv, index, _, _ in cards],
        "LevelsParents": ["Cards/Game/Level%d" % (i + 1) for i in range(len(LEVELS))]}}]}
    return {"objects": [shell, canvas, sparkles, game]}


def main(argv):
    return scene_json.generate(argv, __doc__, os.path.join(ROOT, "assets"), lambda out: [
        (os.path.join(out, "scenes", "memo.json"), scene()),
        (os.path.join(out, "templates", "MemoCard.json"), card_template()),
        (os.path.join(out, "templates", "MemoSparkle.json"), sparkle_template())])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
