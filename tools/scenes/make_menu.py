#!/usr/bin/env python3
"""Writes assets/scenes/menu.json, the menu scene: the scrolling row of game buttons, the
options screen and the parent gate; and assets/templates/Texts.json, the text service with
the same languages for the game scenes (they have no language buttons). The files are scene
data like any other; this script only spares writing 17 near-identical buttons and their
slots by hand. Run it after changing the layout here, then commit all.

    python3 tools/scenes/make_menu.py [--out ASSET_DIR]   # default: the repository's assets
"""
import os
import sys

import make_hammer
import scene_json
from scene_parts import INK, image, rect, stretch, text

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

# Game buttons in scene order (code name, scene name), then the promotion buttons.
GAMES = [
    ("pairs", "pairs"), ("logic", "logic"), ("puzzle", "puzzle"), ("memo", "memo"),
    ("tangram", "tangram"), ("runner", "runner"), ("harvest", "harvest"),
    ("driving", "driving"), ("snowman", "snowman"), ("maze", "maze"),
    ("hedgehog", "hedgehog"), ("halves", "halves"), ("bugs", "bugs"), ("hammer", "hammer"),
    ("yacht", "yacht"),
]
PROMOS = ["colors", "numbers"]
# The row from left to right. The games that are already playable come first.
ORDERS = [
    ["halves", "pairs", "logic", "puzzle", "memo", "tangram", "runner", "harvest", "driving",
     "snowman", "maze", "hedgehog", "bugs", "hammer", "yacht", "colors", "numbers"],
    [g for g, _ in GAMES] + PROMOS,
]

CREAM = "#fff3d6"
# Every effect key of the sound table, so the menu's sound service can play any of them.
CLIPS = [
    "pop", "clamps", "swish", "complete_game", "complete", "complete_stage", "complete_spline",
    "swooshes", "swoosh", "placed", "appear", "door_open", "door_close", "cloth_thud",
    "switcher", "button", "water_flow", "washer_work", "card_swap", "move", "bear_go", "bear_up",
    "bear_down", "ground_hit", "harvest_hit", "start_engine", "speed_up", "cars_crash",
    "lifes_end", "eat", "jump", "thud", "magic", "snow_move", "snow_impact", "crack", "splash_1",
    "splash_2", "hammer_1", "hammer_2",
]
CLIP_LISTS = [("ouch", ["ouch_1", "ouch_2", "ouch_3"])]
ITEM_SPACING = 3.9   # world units between neighbouring buttons
ROW_Y = -0.55        # world y of the row
UNITS_PER_WORLD = 108  # canvas units per world unit (canvas matched to the screen height)


def pill(height):
    # The pill's round ends are 60 art units: scale them to half the button's height.
    return {"type": "Image", "fields": {"sprite": "ui/button_pill.svg", "type": "Sliced",
                                        "sliceBorder": 60, "pixelsPerUnitMultiplier": 120 / height}}


def button(name, sprite, pos, size, calls, anchor=(0.5, 0.5), children=None):
    return {"name": name, "components": [
        rect(anchor, anchor, (0.5, 0.5), pos, size), image(sprite),
        {"type": "Button", "fields": {"onClick": calls}}], "children": children or []}


def call(op, *args, target="Menu", type_="UIController"):
    c = {"target": target, "type": type_, "op": op}
    if args:
        c["args"] = list(args)
    return c


def menu_item(name, code, sprite, index, tap):
    return {
        "name": name,
        "position": [index * ITEM_SPACING, 0],
        "scale": 3.12,
        "components": [
            {"type": "SpriteRenderer", "fields": {"sprite": sprite, "size": [1, 1],
                                                  "sortingOrder": 10}},
            {"type": "BoxCollider2D", "fields": {"size": [0.92, 0.92]}},
            {"type": "Click", "fields": {"asButton": True, "methods": [tap]}},
            {"type": "GameMenuItem", "fields": {"codeName": code}},
            {"type": "RowDrag", "fields": {"scrollRect": "Canvas/Row"}},
        ]}


def language_units():
    units = [
        ("English", 10, "en"), ("Русский", 30, "ru"), ("Deutsch", 15, "de"),
        ("Français", 14, "fr"), ("Español", 34, "es"), ("Italiano", 21, "it"),
        ("Português", 28, "pt"), ("Polski", 27, "pl"), ("Nederlands", 9, "nl"),
        ("Türkçe", 37, "tr"), ("Ελληνικά", 16, "el"),
    ]
    present = [u for u in units if os.path.exists(os.path.join(ROOT, "assets", "lang", u[2] + ".xml"))]
    if not present:
        present = units[:1]
    return [{"name": n, "language": num, "xml_file": "lang/%s.xml" % code, "font_asset": "",
             "button": "Canvas/Options/Panel/Languages/%s" % code}
            for n, num, code in present], present


def language_buttons(present):
    children = []
    for n, num, code in present:
        children.append({"name": code, "components": [
            rect(size=(164, 64)), pill(64),
            {"type": "Button", "fields": {
                "colors": {"disabledColor": [1.0, 0.82, 0.25, 1.0]},
                "onClick": [{"target": "Services", "type": "Language", "op": "SetLanguage",
                             "args": [num]}]}}],
            "children": [{"name": "Label", "components": [stretch()] + text(n, 23, style="Normal")}]})
    return {"name": "Languages", "components": [
        rect((0.5, 0.5), None, (0.5, 0.5), (0, -235), (1040, 150)),
        {"type": "GridLayoutGroup", "fields": {"cellSize": [164, 64], "spacing": [10, 16],
                                               "constraint": "FixedColumnCount",
                                               "constraintCount": 6,
                                               "childAlignment": "MiddleCenter"}}],
        "children": children}


def options_screen(present):
    slider = {"name": "AudioSlider", "components": [
        rect((0.5, 0.5), None, (0.5, 0.5), (70, 120), (600, 80)),
        {"type": "Slider", "fields": {"fillRect": "Canvas/Options/Panel/AudioSlider/Fill Area/Fill",
                                      "handleRect": "Canvas/Options/Panel/AudioSlider/Handle Area/Handle",
                                      "targetGraphic": "Canvas/Options/Panel/AudioSlider/Handle Area/Handle",
                                      "value": 0.5}}],
        "children": [
            {"name": "Background", "components": [
                rect((0, 0.25), (1, 0.75), (0.5, 0.5), (0, 0), (0, 0)),
                image("ui/slider_track.svg", preserve=False)]},
            {"name": "Fill Area", "components": [
                rect((0, 0.25), (1, 0.75), (0.5, 0.5), (0, 0), (0, 0))],
             "children": [{"name": "Fill", "components": [
                 rect((0, 0), (0, 1), (0, 0.5), (0, 0), (0, 0)),
                 image("ui/slider_fill.svg", preserve=False, raycast=False)]}]},
            {"name": "Handle Area", "components": [
                rect((0, 0), (1, 1), (0.5, 0.5), (0, 0), (-40, 0))],
             "children": [{"name": "Handle", "components": [
                 rect((0, 0), (0, 1), (0.5, 0.5), (0, 0), (96, 16)),
                 image("ui/slider_knob.svg")]}]},
        ]}
    link_row = []
    for i, (name, icon, key, label, op) in enumerate([
            ("RateButton", "ui/button_rate.svg", "rate_app", "Rate the app", "GoRateApp"),
            ("PrivacyButton", "ui/button_privacy.svg", "privacy_policy", "Privacy policy",
             "GoPrivacyPolicy")]):
        x = -250 + i * 500
        link_row.append({"name": name, "components": [
            rect(pos=(x, -50), size=(470, 120)), pill(120),
            {"type": "Button", "fields": {"onClick": [call(op)]}}],
            "children": [
                {"name": "Icon", "components": [rect((0, 0.5), None, (0.5, 0.5), (62, 4), (110, 110)),
                                                image(icon, raycast=False)]},
                {"name": "Label", "components": [rect((0, 0), (1, 1), (0.5, 0.5), (50, 0), (-170, -20))]
                 + text(label, 40, key)}]})
    panel = {"name": "Panel", "components": [rect(pos=(0, -30), size=(1120, 820)), {"type": "Image", "fields": {
        "sprite": "ui/panel.svg", "type": "Sliced", "sliceBorder": 72}}],
             "children": [
                 {"name": "Title", "components": [rect(pos=(0, 310), size=(900, 110))]
                  + text("Settings", 76, "settings_title")
                  # The title's letters ride a gentle wave.
                  + [{"type": "TextProAnimate", "fields": {"CurveScale": 7}}]},
                 {"name": "Speaker", "components": [rect(pos=(-340, 120), size=(110, 110)),
                                                    image("ui/speaker.svg", raycast=False)]},
                 slider,
                 *link_row,
                 language_buttons(present),
             ]}
    return {"name": "Options", "active": False, "components": [stretch(),
            image(color=[0.17, 0.14, 0.25, 0.55])], "children": [panel]}


def scene():
    sound = {"type": "SoundController", "fields": {
        "music": "music", "wrongSound": "wrong",
        "Clips": [{"name": c, "clip": c} for c in CLIPS],
        "ClipLists": [{"name": n, "clips": clips} for n, clips in CLIP_LISTS]}}
    units, present = language_units()
    services = {"name": "Services", "components": [
        {"type": "DataController"}, sound,
        {"type": "Language", "fields": {"LanguageUnits": units}},
        {"type": "Notifications"}, {"type": "InAppReview"}, {"type": "Swiper"}]}

    items = []
    for i, (code, scene_name) in enumerate(GAMES):
        items.append(menu_item("Game_" + code, code, "menu/game_%s.svg" % code, i,
                               call("LoadGame", scene_name)))
    for j, code in enumerate(PROMOS):
        items.append(menu_item("Promo_" + code, code, "menu/promo_%s.svg" % code,
                               len(GAMES) + j, call("ClickOnAd", code)))

    slots = [{"name": "Slot%d" % i, "components": [
        rect((0, 0.5), None, (0.5, 0.5), (110 + i * ITEM_SPACING * UNITS_PER_WORLD, 0), (40, 40))]}
        for i in range(len(items))]

    logo = {"name": "Logo", "components": [rect((0.5, 1), None, (0.5, 1), (0, -26), (560, 120))],
            "children": [{"name": "Letter%d" % i, "components": [
                rect(pos=(-240 + i * 80, 0), size=(84, 100)),
                image("splash/letter_%d.svg" % i, raycast=False)]} for i in range(7)]}

    canvas = {"name": "Canvas", "components": [
        {"type": "RectTransform", "fields": {}}, {"type": "Canvas"},
        {"type": "CanvasScaler", "fields": {"uiScaleMode": "ScaleWithScreenSize",
                                            "referenceResolution": [1920, 1080],
                                            "screenMatchMode": "MatchWidthOrHeight",
                                            "matchWidthOrHeight": 1}}],
        "children": [
            {"name": "Row", "components": [
                stretch(),
                {"type": "ScrollRect", "fields": {"content": "Canvas/Row/Slots", "horizontal": True,
                                                  "vertical": False, "movementType": "Elastic",
                                                  "inertia": True, "decelerationRate": 0.135}}],
             "children": [{"name": "Slots", "components": [
                 rect((0, 0), (0, 1), (0, 0.5), (0, 0), (6000, 0))], "children": slots}]},
            logo,
            button("OptionsButton", "ui/button_options.svg", (-110, -110), (150, 150),
                   [call("OptionsButtonClick")], anchor=(1, 1)),
            options_screen(present),
            button("BackButton", "ui/button_back.svg", (110, -110), (150, 150),
                   [call("GoToMain")], anchor=(0, 1)),
            {"template": "ParentGate", "name": "ParentGate"},
        ]}

    menu = {"name": "Menu", "components": [{"type": "UIController", "fields": {
        "GameButtonsParent": "GameButtons",
        "GameButtonsUIParent": "Canvas/Row/Slots",
        "OptionsButton": "Canvas/OptionsButton",
        "parentController": "Canvas/ParentGate",
        "OptionsRect": "Canvas/Options",
        "AudioSlider": "Canvas/Options/Panel/AudioSlider",
        "BackButton": "Canvas/BackButton",
        "GameOrders": [{"order": o} for o in ORDERS],
        "currentGamesOrder": 0}}]}

    return {"objects": [
        {"name": "Main Camera", "position": [0, 0, -10], "components": [
            {"type": "Camera", "fields": {"orthographicSize": 5,
                                          "backgroundColor": [0.99, 0.96, 0.88, 1]}}]},
        services,
        {"name": "Background", "components": [
            {"type": "SpriteRenderer", "fields": {"sprite": "menu/menu_bg.svg", "size": [23.4, 10.2],
                                                  "sortingOrder": -100}},
            {"type": "BackgroundFit"},
            # Presses anywhere on the backdrop drag the row.
            {"type": "BoxCollider2D", "fields": {"size": [40, 12]}},
            {"type": "RowDrag", "fields": {"scrollRect": "Canvas/Row"}}]},
        # Animals peek out of holes along the bottom edge by themselves; the holes take no
        # presses, so a press there drags the row like any on the backdrop.
        make_hammer.menu_holes(),
        {"name": "GameButtons", "position": [0, ROW_Y], "components": [
            {"type": "SortingGroup", "enabled": False, "fields": {"sortingOrder": 10}}],
         "children": items},
        menu,
        canvas,
    ]}


def texts_template():
    units, _ = language_units()
    return {"name": "Texts", "components": [{"type": "Language", "fields": {
        "LanguageUnits": [{k: v for k, v in u.items() if k != "button"} for u in units]}}]}


def main(argv):
    return scene_json.generate(argv, __doc__, os.path.join(ROOT, "assets"), lambda out: [
        (os.path.join(out, "scenes", "menu.json"), scene()),
        (os.path.join(out, "templates", "Texts.json"), texts_template())])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
