#!/usr/bin/env python3
"""Writes assets/scenes/puzzle.json, the picture puzzle, its template PuzzleTile (a place of
the board; a piece is a copy of it given its part of the picture) and the plain art it draws
from numbers: the grid overlays assets/art/puzzle/grid_<n>.svg, the board's place
puzzle/slot.svg and the frame over each piece puzzle/piece_frame.svg.

The scene is the game shell plus a canvas with the three views, "main" (one button per
picture), "sizes" (the chosen picture large with the grid of the chosen size, one button per
size, the start button) and "game" (the board's panel with the faint picture, the tray's
panel with its four rows), and, lifted in front of that canvas, the world objects of the
board and of the pieces. Run it after changing the layout here, then commit what it writes.

    python3 tools/scenes/make_puzzle.py [--out ASSET_DIR]   # default: the repository's assets
"""
import os
import sys

import scene_json
from scene_parts import image, rect, stretch, view, view_canvas

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

# The pictures, square and full-bleed, under assets/art/puzzle/.
PICTURES = ["farm", "sea", "space", "town", "forest", "birthday"]
SIZES = [2, 3, 4]
# The views canvas draws below the shell's buttons (10) and the celebration; the board and
# the pieces draw right after it, the help hand in front of them.
VIEWS_CANVAS_ORDER = 5
CLIPS = ["appear", "placed", "swoosh", "clamps", "complete_game"]
INK = "#2B2440"
# Picture buttons of "main", canvas units (reference 1920 x 1080).
PICTURE_BUTTON = 330
PICTURE_SPOTS = [(x, y) for y in (190, -230) for x in (-450, 0, 450)]
# "sizes": the preview, the size buttons in a column and the start button.
PREVIEW = 640
PREVIEW_POS = (-390, -20)
SIZE_BUTTON = 230
SIZE_X = 260
SIZE_YS = [280, 0, -280]
START_POS = (640, -20)
START_SIZE = 300
# "game": the board's panel takes the left three quarters, the tray the rest; the faint
# picture fills the middle of the panel's height (the board has its size on screen).
PANEL_INSET = 24
BOARD_HEIGHT = 0.8
TRAY_ROWS = 4
# The rows keep this fraction of the tray's height free at its top and bottom.
TRAY_MARGIN = 0.06


def grid_svg(n):
    """The lines of an n x n cut over a 400-unit square: White with an Ink outline."""
    lines = []
    for i in range(1, n):
        v = round(400 * i / n, 2)
        lines.append('M%g 0 V400' % v)
        lines.append('M0 %g H400' % v)
    path = " ".join(lines)
    return """<svg xmlns="http://www.w3.org/2000/svg" width="400" height="400" viewBox="0 0 400 400">
  <g fill="none" stroke-linecap="round" stroke-linejoin="round">
    <path d="{p}" stroke="{ink}" stroke-width="14"/>
    <path d="{p}" stroke="#FFFFFF" stroke-width="6"/>
    <rect x="6" y="6" width="388" height="388" rx="2" stroke="{ink}" stroke-width="12"/>
  </g>
</svg>
""".format(p=path, ink=INK)


SLOT_SVG = """<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200" viewBox="0 0 200 200">
  <rect x="4" y="4" width="192" height="192" rx="6" fill="none" stroke="#FFFFFF" stroke-width="5"/>
</svg>
""".format(ink=INK)

PIECE_FRAME_SVG = """<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200" viewBox="0 0 200 200">
  <rect x="1.5" y="1.5" width="197" height="197" rx="3" fill="none" stroke="{ink}" stroke-width="3" stroke-linejoin="round"/>
</svg>
""".format(ink=INK)


def button(name, pos, size, sprite, op, args, children=()):
    b = {"name": name, "components": [
        rect(pos=pos, size=(size, size)), image(sprite),
        {"type": "Button", "fields": {"onClick": [
            {"target": "Game", "type": "GamePuzzle", "op": op, "args": list(args)}]}}]}
    if children:
        b["children"] = list(children)
    return b


def frame():
    """A thin Ink edge over a picture button, like a card's."""
    return {"name": "Edge", "components": [stretch(), image("puzzle/edge.svg", raycast=False,
                                                               preserve=False)]}


def tile_template():
    return {"name": "PuzzleTile", "components": [
        {"type": "SpriteRenderer", "fields": {"sprite": "puzzle/slot.svg", "size": [1, 1]}},
        {"type": "Tile"}]}


def scene():
    for name in PICTURES:
        if not os.path.exists(os.path.join(ROOT, "assets", "art", "puzzle", name + ".svg")):
            raise SystemExit("make_puzzle: missing art puzzle/%s.svg" % name)
    shell = {"template": "GameShell", "overrides": [
        {"path": "Services", "type": "SoundController",
         "fields": {"Clips": [{"name": c, "clip": c} for c in CLIPS]}},
        {"path": "HelpHand", "components": [{"type": "SortingGroup", "fields": {
            "sortingOrder": 100, "frontOfCanvases": True, "canvasOrder": VIEWS_CANVAS_ORDER}}]}]}

    pictures = [button("Picture_" + name, spot, PICTURE_BUTTON, "puzzle/%s.svg" % name,
                       "SetPictureIndex", [i], [frame()])
                for i, (name, spot) in enumerate(zip(PICTURES, PICTURE_SPOTS))]
    grids = [{"name": "Grid%d" % n, "active": False,
              "components": [stretch(), image("puzzle/grid_%d.svg" % n, raycast=False)]}
             for n in SIZES]
    preview = {"name": "Preview", "components": [rect(pos=PREVIEW_POS, size=(PREVIEW, PREVIEW)),
                                                 image("puzzle/%s.svg" % PICTURES[0], raycast=False)],
               "children": grids}
    sizes = [button("Size%d" % n, (SIZE_X, y), SIZE_BUTTON, "puzzle/%s.svg" % PICTURES[0],
                    "SetSize", [n],
                    [{"name": "Grid", "components": [
                        stretch(), image("puzzle/grid_%d.svg" % n, raycast=False)]}])
             for n, y in zip(SIZES, SIZE_YS)]
    start = button("Start", START_POS, START_SIZE, "ui/button_play.svg", "RunPuzzle", [])

    board_ui = {"name": "BoardPanel", "components": [
        rect((0, 0), (0.75, 1), size=(-2 * PANEL_INSET, -2 * PANEL_INSET)),
        image("ui/panel.svg", raycast=False, preserve=False)],
        "children": [{"name": "Picture", "components": [
            rect((0, (1 - BOARD_HEIGHT) / 2), (1, (1 + BOARD_HEIGHT) / 2), size=(0, 0)),
            image("puzzle/%s.svg" % PICTURES[0], color=[1, 1, 1, 0], raycast=False)]}]}
    rows = [{"name": "Row%d" % i, "components": [
        rect((0.5, 1 - TRAY_MARGIN - (i + 0.5) * (1 - 2 * TRAY_MARGIN) / TRAY_ROWS), size=(10, 10))]} for i in range(TRAY_ROWS)]
    tray = {"name": "TrayPanel", "components": [
        rect((0.75, 0), (1, 1), size=(-2 * PANEL_INSET, -2 * PANEL_INSET)),
        image("ui/panel.svg", raycast=False, preserve=False),
        {"type": "CanvasGroup", "fields": {"interactable": False, "blocksRaycasts": False}}],
        "children": rows}

    views = view_canvas("Views", VIEWS_CANVAS_ORDER,
                        [("main", "Views/Main"), ("sizes", "Views/Sizes"), ("game", "Views/Game")],
                        [view("Main", pictures), view("Sizes", [preview] + sizes + [start]),
                         view("Game", [board_ui, tray])])
    world = {"name": "PuzzleBoard", "components": [{"type": "SortingGroup", "fields": {
        "frontOfCanvases": True, "canvasOrder": VIEWS_CANVAS_ORDER}}],
        "children": [
            {"name": "Board", "components": [{"type": "SortingGroup", "fields": {"sortingOrder": 0}}]},
            {"name": "Items", "components": [{"type": "SortingGroup", "fields": {"sortingOrder": 1}}]}]}
    game = {"name": "Game", "components": [{"type": "GamePuzzle", "fields": {
        "emitParticle": "GameShell/Burst",
        "ButtonBack": "GameShell/Canvas/BackButton",
        "ButtonRestart": "GameShell/Canvas/ButtonRestart",
        "viewSystem": "Views",
        "Pictures": ["puzzle/%s.svg" % p for p in PICTURES],
        "backImage": "Views/Game/BoardPanel/Picture",
        "PuzzleBoard": "PuzzleBoard",
        "tilePrefab": "PuzzleTile",
        "pieceFrame": "puzzle/piece_frame.svg",
        "sizeGrids": ["Views/Sizes/Preview/Grid%d" % n for n in SIZES],
        "sizeButtons": ["Views/Sizes/Size%d" % n for n in SIZES] + ["Views/Sizes/Preview"],
        "PictureButtons": ["Views/Main/Picture_" + p for p in PICTURES],
        "StartButton": "Views/Sizes/Start",
        "TilesUIPositions": ["Views/Game/TrayPanel/Row%d" % i for i in range(TRAY_ROWS)],
        "BoardUI": "Views/Game/BoardPanel",
        "ItemsPanel": "Views/Game/TrayPanel",
        "Board": "PuzzleBoard/Board",
        "ItemsParent": "PuzzleBoard/Items"}}]}
    return {"objects": [shell, views, world, game]}


EDGE_SVG = """<svg xmlns="http://www.w3.org/2000/svg" width="400" height="400" viewBox="0 0 400 400">
  <rect x="6" y="6" width="388" height="388" rx="2" fill="none" stroke="{ink}" stroke-width="12" stroke-linejoin="round"/>
</svg>
""".format(ink=INK)


def files(out):
    yield os.path.join(out, "scenes", "puzzle.json"), scene()
    yield os.path.join(out, "templates", "PuzzleTile.json"), tile_template()
    art = os.path.join(out, "art", "puzzle")
    for n in SIZES:
        yield os.path.join(art, "grid_%d.svg" % n), grid_svg(n)
    yield os.path.join(art, "slot.svg"), SLOT_SVG
    yield os.path.join(art, "piece_frame.svg"), PIECE_FRAME_SVG
    yield os.path.join(art, "edge.svg"), EDGE_SVG


def main(argv):
    return scene_json.generate(argv, __doc__, os.path.join(ROOT, "assets"), files)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
