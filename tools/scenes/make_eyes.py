#!/usr/bin/env python3
"""Writes assets/templates/CharacterEye.json: one world-sprite eye for the characters of the
games (framework Eye under a SmartEyes on the character). The eye is 0.2 x 0.24 world units
at scale 1; scale the instance to size it. Its white draws at sorting order 11, the pupil at
12 and the lid at 13; the eye's sprite mask (the white's outer edge) limits pupil and lid to
the orders after 10 and up to 13, so a character drawn at order 10 keeps its eyes in front
of it. A character at other orders overrides the four orders and the mask's range.
The lid rests open above the eye, outside the mask, and shuts at the eye's centre.

    python3 tools/scenes/make_eyes.py [--out ASSET_DIR]   # default: the repository's assets
"""
import os
import sys

import scene_json

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

SIZE = (0.2, 0.24)
PUPIL = 0.12
LID = (0.23, 0.27)
LID_OPEN_Y = 0.26


def eye_template():
    return {"name": "CharacterEye", "components": [
        {"type": "SpriteRenderer", "fields": {"sprite": "eyes/white.svg", "size": list(SIZE),
                                              "sortingOrder": 11}},
        {"type": "SpriteMask", "fields": {"sprite": "eyes/mask.svg", "size": list(SIZE),
                                          "isCustomRangeActive": True,
                                          "backSortingOrder": 10, "frontSortingOrder": 13}},
        {"type": "Eye", "fields": {"pupil": "Pupil", "eyelid": "Lid", "lidGraphic": "Lid",
                                   "colorSprite": ""}}],
        "children": [
            {"name": "Pupil", "components": [{"type": "SpriteRenderer", "fields": {
                "sprite": "eyes/pupil.svg", "size": [PUPIL, PUPIL], "sortingOrder": 12,
                "maskInteraction": "VisibleInsideMask"}}]},
            {"name": "Lid", "position": [0, LID_OPEN_Y], "components": [
                {"type": "SpriteRenderer", "fields": {
                    "sprite": "eyes/lid.svg", "size": list(LID), "sortingOrder": 13,
                    "maskInteraction": "VisibleInsideMask"}}]}]}


def main(argv):
    for art in ("white", "mask", "pupil", "lid"):
        if not os.path.exists(os.path.join(ROOT, "assets", "art", "eyes", art + ".svg")):
            raise SystemExit("make_eyes: missing art eyes/%s.svg" % art)
    return scene_json.generate(argv, __doc__, os.path.join(ROOT, "assets"), lambda out: [
        (os.path.join(out, "templates", "CharacterEye.json"), eye_template())])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
