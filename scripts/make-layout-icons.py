#!/usr/bin/env python3
"""Draws the layout popup's icons, one per split layout, into the gray1 theme.

The catalogue below mirrors LUVideoScreenLayoutManager (grid size, then the
merged blocks as row, column, size); the window counts are checked against
the ones the popup's buttons show, so a catalogue out of step fails here
instead of drawing a wrong picture. Run it again after changing a layout:

    scripts/make-layout-icons.py src/resources/res/gray1
"""
import sys
from pathlib import Path

from pngfile import png

SIZE = 48
LINE = (0xD8, 0xD8, 0xD8, 0xFF)
FILL = (0x6E, 0x6E, 0x6E, 0xFF)

CATALOGUE = [
    ("mainview-fullscreen_2", 1, 1, []),
    ("mainview-layout4_2", 4, 2, []),
    ("mainview-layout6", 6, 3, [(0, 0, 2)]),
    ("mainview-layout8", 8, 4, [(0, 0, 3)]),
    ("mainview-layout9", 9, 3, []),
    ("mainview-layout10", 10, 4, [(0, 0, 2), (0, 2, 2)]),
    ("mainview-layout10-1", 10, 5, [(0, 0, 4)]),
    ("mainview-layout13", 13, 4, [(1, 1, 2)]),
    ("mainview-layout13-1", 13, 5, [(0, 0, 2), (0, 2, 2), (2, 0, 2), (2, 2, 2)]),
    ("mainview-layout14", 14, 5, [(0, 0, 3), (0, 3, 2)]),
    ("mainview-layout16", 16, 4, []),
    ("mainview-layout17", 17, 5, [(0, 0, 3)]),
    ("mainview-layout19", 19, 5, [(0, 0, 2), (0, 2, 2)]),
    ("mainview-layout22", 22, 5, [(0, 0, 2)]),
    ("mainview-layout25", 25, 5, []),
    ("mainview-layout32", 32, 7, [(0, 0, 2), (0, 2, 2), (2, 0, 2), (2, 2, 3)]),
    ("mainview-layout64", 64, 8, []),
    ("mainview-layout128", 128, 12, [(0, 0, 3), (0, 3, 3)]),
]


def windows(size, merges):
    """The windows of a layout as (row, col, n) blocks, in row-major order."""
    covered = {}
    for r, c, n in merges:
        for i in range(r, r + n):
            for j in range(c, c + n):
                covered[(i, j)] = (r, c, n)
    blocks = []
    for r in range(size):
        for c in range(size):
            block = covered.get((r, c), (r, c, 1))
            if block[:2] == (r, c):
                blocks.append(block)
    return blocks


def edge(k, size):
    return round(k * (SIZE - 1) / size)


def draw(size, merges):
    pixels = [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]
    for r, c, n in windows(size, merges):
        top, left = edge(r, size), edge(c, size)
        bottom, right = edge(r + n, size), edge(c + n, size)
        for y in range(top, bottom + 1):
            for x in range(left, right + 1):
                border = y in (top, bottom) or x in (left, right)
                pixels[y][x] = LINE if border else FILL
    return pixels


def main():
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else "src/resources/res/gray1")
    for name, count, size, merges in CATALOGUE:
        found = len(windows(size, merges))
        if found != count:
            sys.exit(f"{name}: the catalogue gives {found} windows, the popup says {count}")
        folder.joinpath(name + ".png").write_bytes(png(draw(size, merges)))


if __name__ == "__main__":
    main()
