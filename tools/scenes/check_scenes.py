#!/usr/bin/env python3
"""Checks that the committed scene data is what its sources make: every generator
(tools/scenes/make_*.py) run into a fresh folder reproduces the files it writes exactly, and
every other scene and template file is in the shared layout (tools/scenes/scene_json.py).
Exit 0 when all hold; otherwise says which file differs and how to rebuild it.

    python3 tools/scenes/check_scenes.py [ASSET_DIR]   # default: the repository's assets
"""
import difflib
import glob
import os
import subprocess
import sys
import tempfile

import scene_json

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))


def first_difference(committed, made, name):
    diff = difflib.unified_diff(committed.splitlines(), made.splitlines(), "committed " + name,
                                "generated " + name, lineterm="", n=1)
    return "\n".join(list(diff)[:12])


def main(argv):
    assets = argv[0] if argv else os.path.join(ROOT, "assets")
    problems = []
    generated = set()
    for tool in sorted(glob.glob(os.path.join(HERE, "make_*.py"))):
        with tempfile.TemporaryDirectory() as out:
            run = subprocess.run([sys.executable, tool, "--out", out], capture_output=True,
                                 text=True)
            if run.returncode != 0:
                problems.append("%s failed:\n%s" % (os.path.basename(tool), run.stderr.strip()))
                continue
            for path in sorted(glob.glob(os.path.join(out, "**", "*.json"), recursive=True)):
                rel = os.path.relpath(path, out)
                generated.add(rel)
                with open(path, encoding="utf-8") as f:
                    made = f.read()
                try:
                    with open(os.path.join(assets, rel), encoding="utf-8") as f:
                        committed = f.read()
                except FileNotFoundError:
                    problems.append("%s writes %s, which is not committed" %
                                    (os.path.basename(tool), rel))
                    continue
                if made != committed:
                    problems.append("%s is not what %s makes (run it and commit):\n%s" % (
                        rel, os.path.basename(tool), first_difference(committed, made, rel)))
    for folder in ("scenes", "templates"):
        for path in sorted(glob.glob(os.path.join(assets, folder, "*.json"))):
            rel = os.path.relpath(path, assets)
            if rel in generated:
                continue
            with open(path, encoding="utf-8") as f:
                text = f.read()
            try:
                laid_out = scene_json.dumps(scene_json.json.loads(text))
            except ValueError as e:
                problems.append("%s is not JSON: %s" % (rel, e))
                continue
            if laid_out != text:
                problems.append("%s is not in the shared layout (run tools/scenes/scene_json.py "
                                "on it):\n%s" % (rel, first_difference(text, laid_out, rel)))
    for p in problems:
        print(p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
