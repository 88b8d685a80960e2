#!/usr/bin/env python3
"""The one JSON layout of scene and template files, shared by every scene generator.

A value goes on one line when it fits in the line and nests at most three levels (a
component with a few fields, a vector, a colour, a short list of names); otherwise an
object puts one member per line and a list one element per line, except a list of plain
values (numbers, names), which fills its lines. Two spaces indent; the text ends with a
newline. The values are exactly json's: only the layout differs.

As a command it re-lays out hand-written files in place:

    python3 tools/scenes/scene_json.py assets/templates/*.json     # rewrite
    python3 tools/scenes/scene_json.py --check assets/scenes/*.json  # exit 1 if any differs
"""
import json
import os
import sys

WIDTH = 100
INDENT = "  "
MAX_INLINE_DEPTH = 3


def _depth(value):
    if isinstance(value, dict):
        return 1 + max((_depth(v) for v in value.values()), default=0)
    if isinstance(value, list):
        return 1 + max((_depth(v) for v in value), default=0)
    return 0


def _scalar(value):
    return json.dumps(value, ensure_ascii=False)


def _inline(value):
    if isinstance(value, dict):
        if not value:
            return "{}"
        return "{ " + ", ".join(_scalar(k) + ": " + _inline(v) for k, v in value.items()) + " }"
    if isinstance(value, list):
        return "[" + ", ".join(_inline(v) for v in value) + "]"
    return _scalar(value)


def _layout(value, indent, used, out):
    """Appends `value` to `out`; `used` is how much of the current line the text before the
    value and the comma after it take."""
    one = _inline(value)
    if not isinstance(value, (dict, list)) or not value or (
            _depth(value) <= MAX_INLINE_DEPTH and used + len(one) <= WIDTH):
        out.append(one)
        return
    inner = indent + INDENT
    if isinstance(value, dict):
        out.append("{\n")
        items = list(value.items())
        for i, (k, v) in enumerate(items):
            key = inner + _scalar(k) + ": "
            out.append(key)
            comma = i + 1 < len(items)
            _layout(v, inner, len(key) + comma, out)
            out.append(",\n" if comma else "\n")
        out.append(indent + "}")
        return
    if all(not isinstance(v, (dict, list)) for v in value):
        # Plain values fill their lines.
        out.append("[\n")
        line = inner
        for i, v in enumerate(value):
            piece = _scalar(v) + ("," if i + 1 < len(value) else "")
            if line != inner and len(line) + 1 + len(piece) > WIDTH:
                out.append(line + "\n")
                line = inner
            line += (" " if line != inner else "") + piece
        out.append(line + "\n" + indent + "]")
        return
    out.append("[\n")
    for i, v in enumerate(value):
        out.append(inner)
        comma = i + 1 < len(value)
        _layout(v, inner, len(inner) + comma, out)
        out.append(",\n" if comma else "\n")
    out.append(indent + "]")


def dumps(value):
    out = []
    _layout(value, "", 0, out)
    out.append("\n")
    return "".join(out)


def write_text(path, text):
    """Writes `text` to `path` unless it holds it already; returns True when the file changed."""
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return False
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return True


def write(path, value):
    """Writes `value` to `path` in the layout; returns True when the file changed."""
    return write_text(path, dumps(value))


def generate(argv, usage, default_out, files):
    """The command line every scene generator shares: `[--out ASSET_DIR]`. `files(out)` gives
    the files to write under the asset folder, each a path and its data (a string is written
    as it is, anything else in the layout). Returns the exit status."""
    out = default_out
    if len(argv) == 2 and argv[0] == "--out":
        out = argv[1]
    elif argv:
        print(usage.strip(), file=sys.stderr)
        return 2
    for path, data in files(out):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        changed = write_text(path, data) if isinstance(data, str) else write(path, data)
        if changed:
            print("wrote", path)
    return 0


def main(argv):
    check = "--check" in argv
    paths = [a for a in argv if a != "--check"]
    if not paths:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    differs = []
    for path in paths:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        value = json.loads(text)
        if dumps(value) == text:
            continue
        differs.append(path)
        if not check:
            write(path, value)
            print("laid out", path)
    if check and differs:
        for path in differs:
            print("not in the scene file layout (run tools/scenes/scene_json.py on it):", path,
                  file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
