#!/usr/bin/env python3
"""Writes assets/scenes/maze.json, the maze game, and the maze choice's button pictures
assets/art/maze/choice_<n>.svg. Six mazes, two of each size class, are carved here from fixed
seeds (a depth-first maze with some dead ends knocked open, so there are loops to slide
around); the generator checks that every piece of loot lies on a slide the token can make
from its start. Run it after changing the mazes here, then commit what it writes.

    python3 tools/scenes/make_maze.py [--out ASSET_DIR]   # default: the repository's assets
"""
import os
import sys

import scene_json
from scene_parts import image, rect, stretch, text, view, view_canvas

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

CELL = 1.0
# Per maze: size class, tiles across and up (odd: walls round every corridor), seed, loot
# count. The first-visit run plays them in this order.
MAZES = [(1, 9, 5, 7, 3), (1, 9, 5, 21, 3), (2, 19, 9, 5, 5), (2, 19, 9, 13, 5),
         (3, 29, 13, 3, 7), (3, 29, 13, 17, 7)]
FRUIT = ["apple", "strawberry", "pear", "watermelon"]
LOOT_SIZE = 0.72
TOKEN_SIZE = 0.9
CLIPS = ["swish", "move", "pop", "clamps", "complete_game"]
CHOICE_CANVAS_ORDER = 5
COLOURS = ["#52C3F5", "#FFD23F", "#FF80B5", "#B5E051", "#FF9330", "#9A5CE0"]
INK = "#2B2440"


class Lcg:
    """A small fixed random source, so the mazes never change with Python's own."""

    def __init__(self, seed):
        self.s = (seed * 2654435761 + 12345) & 0xFFFFFFFF

    def below(self, n):
        self.s = (self.s * 1103515245 + 12345) & 0x7FFFFFFF
        return (self.s >> 8) % n


def carve(w, h, seed):
    """The maze as a list of rows, bottom row first, '#' wall and '.' floor."""
    rng = Lcg(seed)
    g = [["#"] * w for _ in range(h)]
    stack = [(1, 1)]
    g[1][1] = "."
    while stack:
        x, y = stack[-1]
        ways = [(dx, dy) for dx, dy in ((2, 0), (-2, 0), (0, 2), (0, -2))
                if 0 < x + dx < w - 1 and 0 < y + dy < h - 1 and g[y + dy][x + dx] == "#"]
        if not ways:
            stack.pop()
            continue
        dx, dy = ways[rng.below(len(ways))]
        g[y + dy // 2][x + dx // 2] = "."
        g[y + dy][x + dx] = "."
        stack.append((x + dx, y + dy))
    # Knock open about half of the dead ends: loops make sliding fun and shorten the way.
    for y in range(1, h - 1, 2):
        for x in range(1, w - 1, 2):
            if floor_neighbours(g, x, y) == 1 and rng.below(2) == 0:
                walls = [(dx, dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))
                         if 0 < x + 2 * dx < w - 1 and 0 < y + 2 * dy < h - 1
                         and g[y + dy][x + dx] == "#"]
                if walls:
                    dx, dy = walls[rng.below(len(walls))]
                    g[y + dy][x + dx] = "."
    return g


def floor_neighbours(g, x, y):
    return sum(1 for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)) if g[y + dy][x + dx] == ".")


def floor(g, x, y):
    return 0 <= y < len(g) and 0 <= x < len(g[0]) and g[y][x] == "."


def slide(g, x, y, dx, dy):
    """The token's rule: on until a wall or a side way opens; the cells passed, end last."""
    passed = []
    while floor(g, x + dx, y + dy):
        x, y = x + dx, y + dy
        passed.append((x, y))
        if dx != 0 and (floor(g, x, y + 1) or floor(g, x, y - 1)):
            break
        if dy != 0 and (floor(g, x + 1, y) or floor(g, x - 1, y)):
            break
    return passed


def reachable_cells(g, start):
    """Every cell the token passes on some run of slides from the start."""
    seen, todo, passed = {start}, [start], {start}
    while todo:
        x, y = todo.pop()
        for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            cells = slide(g, x, y, dx, dy)
            passed.update(cells)
            if cells and cells[-1] not in seen:
                seen.add(cells[-1])
                todo.append(cells[-1])
    return passed


def place_loot(g, start, count, seed):
    """Loot on dead ends first, then crossroads, spread out and away from the start."""
    rng = Lcg(seed + 99)
    cells = [(x, y) for y in range(len(g)) for x in range(len(g[0])) if g[y][x] == "."]
    ends = [c for c in cells if floor_neighbours(g, *c) == 1 and c != start]
    others = [c for c in cells if c not in ends and c != start]
    picked = []

    def far(c):
        return all(abs(c[0] - p[0]) + abs(c[1] - p[1]) >= 3 for p in picked + [start])

    for pool in (ends, others):
        pool = list(pool)
        while pool and len(picked) < count:
            c = pool.pop(rng.below(len(pool)))
            if far(c):
                picked.append(c)
    if len(picked) < count:
        raise SystemExit("make_maze: no room for %d pieces of loot" % count)
    return picked


def mazes():
    out = []
    for index, (size, w, h, seed, loot) in enumerate(MAZES):
        ext_w, ext_h = {1: (10, 6), 2: (20, 10), 3: (30, 14)}[size]
        if w > ext_w or h > ext_h:
            raise SystemExit("make_maze: maze %d is larger than its size class" % index)
        g = carve(w, h, seed)
        start = (1, 1)
        pieces = place_loot(g, start, loot, seed)
        reach = reachable_cells(g, start)
        for p in pieces:
            if p not in reach:
                raise SystemExit("make_maze: loot at %s of maze %d cannot be reached" % (p, index))
        out.append({"index": index, "size": size, "w": w, "h": h, "grid": g, "start": start,
                    "loot": pieces})
    return out


def world(m, cell):
    """The middle of a cell in the world: the maze is centred on the origin."""
    return [round((cell[0] + 0.5) * CELL - m["w"] * CELL / 2, 3),
            round((cell[1] + 0.5) * CELL - m["h"] * CELL / 2, 3)]


def maze_object(m):
    name = "Maze%d%s" % (m["size"], "ab"[m["index"] % 2])
    sx, sy = world(m, m["start"])
    loot = []
    for i, cell in enumerate(m["loot"]):
        x, y = world(m, cell)
        loot.append({"name": "Loot%d" % i, "position": [round(x - sx, 3), round(y - sy, 3)],
                     "components": [
                         {"type": "SpriteRenderer", "fields": {
                             "sprite": "pictures/%s.svg" % FRUIT[(m["index"] + i) % len(FRUIT)],
                             "size": [LOOT_SIZE, LOOT_SIZE], "sortingOrder": 5}},
                         {"type": "CircleCollider2D", "fields": {"radius": 0.28, "isTrigger": True}}]})
    rows = ["".join(r) for r in reversed(m["grid"])]
    w, h = m["w"] * CELL, m["h"] * CELL
    return {"name": name, "active": False, "children": [
        {"name": "Start", "position": [sx, sy], "children": loot},
        {"name": "Grid", "position": [-w / 2, -h / 2], "components": [
            {"type": "TileGrid", "fields": {"cellSize": CELL, "rows": rows}},
            # Tiles only, all of one size: art that is large on screen would be rasterised
            # afresh again and again while the camera zooms.
            {"type": "MazeTiles"}]}]}


def start_mat(m):
    return {"name": "Mat%d" % m["index"], "active": False, "position": world(m, m["start"]),
            "components": [{"type": "SpriteRenderer", "fields": {
                "sprite": "maze/mat.svg", "size": [0.95, 0.95], "sortingOrder": 2}}]}


def eye(name, x):
    """One eye of the token, from the shared eye template (drawn in front of order 10)."""
    return {"template": "CharacterEye", "name": name, "position": [x, 0.07]}


def token():
    return {"name": "Token", "active": False, "components": [
        {"type": "SpriteRenderer", "fields": {"sprite": "maze/token.svg",
                                              "size": [TOKEN_SIZE, TOKEN_SIZE], "sortingOrder": 10}},
        {"type": "CircleCollider2D", "fields": {"radius": 0.3, "isTrigger": True}},
        {"type": "PlayerMaze", "fields": {"game": "Game"}},
        {"type": "SmartEyes", "fields": {"eyeRadius": 0.045, "pupilSpeed": 6,
                                         "EyeState": "FollowTouch", "recolor": True,
                                         "eyesColor": "#FFFFFF", "lidsColor": "#9A5CE0"}}],
        "children": [eye("EyeLeft", -0.12), eye("EyeRight", 0.12)]}


def swiper():
    def moves(direction):
        return [{"target": "Token", "type": "PlayerMaze", "op": "MoveTo", "args": [direction]}]
    return {"name": "Swiper", "components": [{"type": "Swiper", "fields": {
        "minSwipeDistCm": 0.6,
        "SwipeUpActions": moves("up"), "SwipeDownActions": moves("down"),
        "SwipeLeftActions": moves("left"), "SwipeRightActions": moves("right")}}]}


def choice_svg(m, colour):
    """A maze button: a card with the maze drawn small on it."""
    size, pad = 400, 44
    w, h = m["w"], m["h"]
    cell = min((size - 2 * pad) / w, (size - 2 * pad) / h)
    ox = (size - cell * w) / 2
    oy = (size - cell * h) / 2
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="400" height="400" viewBox="0 0 400 400">',
             '  <!-- Maze choice button, written by tools/scenes/make_maze.py. -->',
             '  <rect x="12" y="20" width="376" height="372" rx="64" fill="%s"/>' % INK,
             '  <rect x="12" y="10" width="376" height="372" rx="64" fill="%s" stroke="%s" '
             'stroke-width="12" stroke-linejoin="round"/>' % (colour, INK),
             '  <rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" rx="%.1f" fill="#5CC44A" stroke="%s" '
             'stroke-width="8" stroke-linejoin="round"/>' % (ox - 6, oy - 6, cell * w + 12, cell * h + 12,
                                                            cell, INK)]
    path = []
    for y, row in enumerate(m["grid"]):
        for x, c in enumerate(row):
            if c == ".":
                top = oy + (h - 1 - y) * cell
                path.append("M%.1f %.1fh%.1fv%.1fh-%.1fz" % (ox + x * cell - 0.3, top - 0.3,
                                                            cell + 0.6, cell + 0.6, cell + 0.6))
    parts.append('  <path d="%s" fill="#FFF3D6"/>' % " ".join(path))
    for cell_xy in m["loot"]:
        cx = ox + (cell_xy[0] + 0.5) * cell
        cy = oy + (h - 1 - cell_xy[1] + 0.5) * cell
        parts.append('  <circle cx="%.1f" cy="%.1f" r="%.1f" fill="#F2434B" stroke="%s" stroke-width="3"/>'
                     % (cx, cy, cell * 0.38, INK))
    sx = ox + (m["start"][0] + 0.5) * cell
    sy = oy + (h - 1 - m["start"][1] + 0.5) * cell
    parts.append('  <circle cx="%.1f" cy="%.1f" r="%.1f" fill="#9A5CE0" stroke="%s" stroke-width="3"/>'
                 % (sx, sy, cell * 0.42, INK))
    parts.append('  <path d="M40 70 C46 46 62 32 88 28" fill="none" stroke="#FFFFFF" stroke-width="16" '
                 'stroke-linecap="round" opacity="0.5"/>')
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def scene(all_mazes):
    for name in FRUIT:
        if not os.path.exists(os.path.join(ROOT, "assets", "art", "pictures", name + ".svg")):
            raise SystemExit("make_maze: missing art pictures/%s.svg" % name)
    shell = {"template": "GameShell", "overrides": [
        {"path": "Services", "type": "SoundController",
         "fields": {"Clips": [{"name": c, "clip": c} for c in CLIPS]}}]}
    objects = [maze_object(m) for m in all_mazes]
    mazes_root = {"name": "Mazes", "children": objects + [start_mat(m) for m in all_mazes]}
    names = [o["name"] for o in objects]

    buttons = []
    for m in all_mazes:
        col, row = m["index"] % 3, m["index"] // 3
        buttons.append({"name": "Maze%d" % m["index"], "components": [
            rect(pos=((col - 1) * 360, 60 - row * 330), size=(300, 300)),
            image("maze/choice_%d.svg" % m["index"]),
            {"type": "Button", "fields": {"onClick": [
                {"target": "Game", "type": "GameMaze", "op": "LevelButtonClick",
                 "args": [m["index"]]}]}}]})
    main_view = view("Main", [{"name": "Title", "components": [
        rect(pos=(0, 410), size=(1300, 130))] + text("Pick a maze!", 88, "maze_title")}] + buttons)
    canvas = view_canvas("Choice", CHOICE_CANVAS_ORDER, [("main", "Choice/Main"), ("game", "Choice/Game")],
                         [main_view, view("Game")])
    game = {"name": "Game", "components": [{"type": "GameMaze", "fields": {
        "emitParticle": "GameShell/Burst",
        "ButtonBack": "GameShell/Canvas/BackButton",
        "ButtonRestart": "GameShell/Canvas/ButtonRestart",
        "viewSystem": "Choice",
        "player": "Token",
        "allLevels": [{"container": "Mazes/" + n, "player": "Mazes/Mat%d" % i}
                      for i, n in enumerate(names)]}}]}
    return {"objects": [shell, mazes_root, token(), swiper(), canvas, game]}


def main(argv):
    all_mazes = mazes()

    def files(out):
        yield os.path.join(out, "scenes", "maze.json"), scene(all_mazes)
        for m in all_mazes:
            yield (os.path.join(out, "art", "maze", "choice_%d.svg" % m["index"]),
                   choice_svg(m, COLOURS[m["index"]]))
    return scene_json.generate(argv, __doc__, os.path.join(ROOT, "assets"), files)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
