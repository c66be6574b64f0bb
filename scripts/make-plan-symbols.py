#!/usr/bin/env python3
"""Writes the plan's element symbols as 18 x 18 XPM images into res/symbols/.

The plan copies a symbol onto the drawing with exclusive-or: a black pixel of the symbol leaves the
plan as it is, a white pixel shows black on the white plan, a cyan pixel shows red. So every symbol
is drawn in white (or cyan) on black. Run from the source folder: python3 scripts/make-plan-symbols.py
"""

import os

SIZE = 18
BLACK, WHITE, CYAN = ".", "#", "c"
COLOURS = {BLACK: "#000000", WHITE: "#FFFFFF", CYAN: "#00FFFF"}


def blank():
    return [[BLACK] * SIZE for _ in range(SIZE)]


def line(grid, x0, y0, x1, y1, ink=WHITE):
    steps = max(abs(x1 - x0), abs(y1 - y0), 1)
    for i in range(steps + 1):
        x = round(x0 + (x1 - x0) * i / steps)
        y = round(y0 + (y1 - y0) * i / steps)
        if 0 <= x < SIZE and 0 <= y < SIZE:
            grid[y][x] = ink


def box(grid, left, top, right, bottom, ink=WHITE, fill=False):
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            if fill or y in (top, bottom) or x in (left, right):
                grid[y][x] = ink


def circle(grid, cx, cy, r, ink=WHITE):
    for y in range(SIZE):
        for x in range(SIZE):
            d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
            if abs(d - r) < 0.5:
                grid[y][x] = ink


def pit(variant):
    """Bit 0: sag pit (a filled sump inside); bit 1: bolted-down lid (a cross); bit 2: the last
    results found the pit short of capacity (drawn red)."""
    grid = blank()
    ink = CYAN if variant & 4 else WHITE
    box(grid, 3, 3, 14, 14, ink)
    if variant & 1:
        box(grid, 6, 6, 11, 11, ink, fill=True)
    if variant & 2:
        line(grid, 3, 3, 14, 14, ink)
        line(grid, 14, 3, 3, 14, ink)
    return grid


def catchment():
    grid = blank()
    points = [(1, 5), (1, 12), (8, 16), (16, 12), (16, 5), (8, 1), (1, 5)]
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        line(grid, x0, y0, x1, y1)
    return grid


def bridge():
    grid = blank()
    line(grid, 4, 6, 13, 6)
    line(grid, 4, 11, 13, 11)
    for x, dx in ((4, -1), (13, 1)):
        line(grid, x, 6, x + 3 * dx, 3)
        line(grid, x, 11, x + 3 * dx, 14)
    return grid


def culvert():
    grid = blank()
    circle(grid, 8.5, 8.5, 6)
    line(grid, 1, 8, 16, 8)
    line(grid, 1, 9, 16, 9)
    return grid


def basin():
    grid = blank()
    points = [(1, 4), (16, 4), (12, 14), (5, 14), (1, 4)]
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        line(grid, x0, y0, x1, y1)
    line(grid, 5, 9, 12, 9)
    return grid


def headwall():
    grid = blank()
    box(grid, 7, 2, 10, 15, fill=True)
    line(grid, 7, 2, 3, 0)
    line(grid, 7, 15, 3, 17)
    return grid


def write(folder, name, grid):
    used = sorted({c for row in grid for c in row})
    lines = ["/* XPM */", "static const char* const %s[] = {" % name.replace("-", "_"),
             '"%d %d %d 1",' % (SIZE, SIZE, len(used))]
    lines += ['"%s c %s",' % (c, COLOURS[c]) for c in used]
    lines += ['"%s"%s' % ("".join(row), "," if i < SIZE - 1 else "") for i, row in enumerate(grid)]
    lines.append("};")
    with open(os.path.join(folder, name + ".xpm"), "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res", "symbols")
    os.makedirs(folder, exist_ok=True)
    write(folder, "catchment", catchment())
    write(folder, "bridge", bridge())
    write(folder, "culvert", culvert())
    write(folder, "basin", basin())
    write(folder, "headwall", headwall())
    for variant in range(8):
        write(folder, "pit%d" % variant, pit(variant))


if __name__ == "__main__":
    main()
