#!/usr/bin/env python3
"""Builds a benchmark folder tree of about N entries (files and folders), with realistic names.

Usage: make_tree.py DIR [ENTRIES]   (default 500000). Re-running on an existing tree does nothing.
"""
import os
import random
import sys

WORDS = ("report invoice photo holiday backup project draft final notes summary budget scan music track "
         "video clip meeting plan design logo banner letter contract thesis chapter slide budget data "
         "export import archive camera canon nikon sony travel family beach city mountain winter summer").split()
EXTS = (".jpg", ".png", ".txt", ".pdf", ".docx", ".xlsx", ".mp3", ".mp4", ".cpp", ".h", ".py", ".md",
        ".zip", ".json", ".html", "")


def name(rng):
    parts = [rng.choice(WORDS) for _ in range(rng.randint(1, 3))]
    sep = rng.choice(("_", "-", " ", ""))
    return sep.join(parts) + (str(rng.randint(1, 9999)) if rng.random() < 0.6 else "")


def main():
    root = sys.argv[1]
    total = int(sys.argv[2]) if len(sys.argv) > 2 else 500000
    marker = os.path.join(root, ".tree-complete-%d" % total)
    if os.path.exists(marker):
        return
    rng = random.Random(42)
    os.makedirs(root, exist_ok=True)
    made = 0
    folders = [root]
    while made < total:
        parent = folders[rng.randrange(len(folders))] if len(folders) > 1 and rng.random() < 0.9 else root
        folder = os.path.join(parent, name(rng))
        try:
            os.mkdir(folder)
        except FileExistsError:
            continue
        made += 1
        if len(folder) < 200:
            folders.append(folder)
        for _ in range(rng.randint(5, 40)):
            path = os.path.join(folder, name(rng) + rng.choice(EXTS))
            try:
                fd = os.open(path, os.O_CREAT | os.O_EXCL | os.O_WRONLY, 0o644)
            except FileExistsError:
                continue
            if rng.random() < 0.3:
                os.write(fd, b"x" * rng.randint(1, 3000))
            os.close(fd)
            made += 1
    open(marker, "w").close()
    print("tree ready: %d entries in %d folders" % (made, len(folders)))


if __name__ == "__main__":
    main()
