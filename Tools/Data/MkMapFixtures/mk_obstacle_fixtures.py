#!/usr/bin/python3
"""Writes the obstacle grid fixtures of the path tests (Tests/Engine/Path/data/)
and the seed corpus of the obstacle grid fuzz target (Tests/Fuzz/PathObstacle/corpus/).

The grid is modelled here from the file format and the build rule, not with
the client's writer: 1024-unit cells over the map rectangle, columns from the
left edge and rows from the top edge; each circle of non-zero radius goes into
every cell its square, widened by 100 units and clipped to the map, touches,
in record order; cells are flattened row-major. Single-precision arithmetic
goes through struct's 'f' format, one rounding per operation as the client
computes.

Files:
  obstacles-input.txt   "rect x0 y0 x1 y1" then one "circle x y r" a line
  obstacles.bin         the sub-chunk 13 body the build of that input gives
  obstacles-hits.txt    "x y inside" lines: points well away from every circle
                        edge, inside (1) when strictly inside some circle
corpus: the body above, small grids and damaged copies (runs past the end,
cell runs past the entries, not-a-number and negative radii).

With --check nothing is written: the exit status is 1 when a committed file
differs from what the generator makes.
"""
import math
import random
import struct
import sys
from pathlib import Path

TOP = Path(__file__).resolve().parents[3]
DATA = TOP / "Tests/Engine/Path/data"
CORPUS = TOP / "Tests/Fuzz/PathObstacle/corpus"

CELL = 1024.0
WIDEN = 100.0


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def build(rect, circles):
    x0, y0, x1, y1 = rect
    cols = math.ceil((x1 - x0) / CELL)
    rows = math.ceil((y1 - y0) / CELL)
    cells = [[] for _ in range(cols * rows)]
    for (x, y, r) in circles:
        if r == 0:
            continue
        left = max(f32(f32(x - r) - WIDEN), x0)
        right = min(f32(f32(x + r) + WIDEN), x1)
        bottom = max(f32(f32(y - r) - WIDEN), y0)
        top = min(f32(f32(y + r) + WIDEN), y1)
        if not (left < right and bottom < top):
            continue
        c0 = math.floor(f32(left - x0) / CELL)
        c1 = min(math.ceil(f32(right - x0) / CELL), cols)
        r0 = math.floor(f32(y1 - top) / CELL)
        r1 = min(math.ceil(f32(y1 - bottom) / CELL), rows)
        for row in range(r0, r1):
            for c in range(c0, c1):
                cells[row * cols + c].append((x, y, r))
    return cols, rows, cells


def body(cols, rows, cells):
    entries = [e for cell in cells for e in cell]
    out = struct.pack('<HHH', cols, rows, len(entries))
    first = 0
    for cell in cells:
        out += struct.pack('<BH', len(cell), first)
        first += len(cell)
    for (x, y, r) in entries:
        out += struct.pack('<fff', x, y, r)
    return out


OUTPUT = {}


def emit(path, data):
    OUTPUT[path] = data.encode() if isinstance(data, str) else data


def main():
    check = "--check" in sys.argv[1:]
    rng = random.Random(56119)
    rect = (-4096.0, -2048.0, 4096.0, 3072.0)  # 8 x 5 cells
    circles = [
        (f32(-1024 + 60), 500.0, 50.0),   # 60 units right of a column border: both sides
        (f32(1024 + 160), 500.0, 50.0),   # 160 units right of a border: its own cell only
        (-4090.0, 3000.0, 30.0),          # at the top-left corner, clipped to the map
        (-5000.0, 0.0, 200.0),            # wholly outside the map: nothing
        (0.0, 0.0, 0.0),                  # radius 0: no obstacle
        (2000.0, -2047.0, 400.0),         # over the bottom edge
    ]
    for _ in range(200):
        circles.append((f32(rng.uniform(-4200, 4200)), f32(rng.uniform(-2150, 3150)),
                        f32(rng.choice([0.0, rng.uniform(5, 300)]))))
    cols, rows, cells = build(rect, circles)
    grid = body(cols, rows, cells)

    text = "rect %r %r %r %r\n" % rect
    for (x, y, r) in circles:
        text += "circle %s %s %s\n" % (repr(x), repr(y), repr(r))
    emit(DATA / "obstacles-input.txt", text)
    emit(DATA / "obstacles.bin", grid)

    # Points well inside the map and well away from every circle's edge.
    hits = []
    while len(hits) < 400:
        px, py = f32(rng.uniform(-4000, 4000)), f32(rng.uniform(-1950, 2950))
        near = False
        inside = False
        for (x, y, r) in circles:
            if r == 0:
                continue
            d = math.hypot(px - x, py - y)
            if abs(d - r) < 0.5:
                near = True
            if d < r:
                inside = True
        if not near:
            hits.append((px, py, int(inside)))
    emit(DATA / "obstacles-hits.txt", "".join("%s %s %d\n" % (repr(x), repr(y), inside) for (x, y, inside) in hits))

    small_cols, small_rows, small_cells = build((0.0, 0.0, 2048.0, 2048.0),
                                                [(1000.0, 1000.0, 80.0), (300.0, 1800.0, 20.0)])
    small = body(small_cols, small_rows, small_cells)
    seeds = {
        "grid": grid,
        "small": small,
        "empty": struct.pack('<HHH', 0, 0, 0),
        "nothing": b"",
        "no-entries": body(2, 2, [[], [], [], []]),
        "short-counts": small[:5],
        "short-cells": small[:6 + 3 * 3],
        "short-entries": small[:-1],
        "run-past-entries": small[:6] + struct.pack('<BH', 3, 4) + small[9:],
        "huge-grid": struct.pack('<HHH', 65535, 65535, 65535) + small[6:],
        "nan-radius": small[:-4] + struct.pack('<I', 0x7FC00000),
        "negative-radius": small[:-4] + struct.pack('<f', -5.0),
        "infinite-x": small[:6 + 3 * 4] + struct.pack('<f', math.inf) + small[6 + 3 * 4 + 4:],
    }
    for name, data in seeds.items():
        emit(CORPUS / name, data)

    if check:
        stale = [str(p.relative_to(TOP)) for p, data in OUTPUT.items() if not p.exists() or p.read_bytes() != data]
        for p in stale:
            print("differs from the generator:", p)
        return 1 if stale else 0
    for p, data in OUTPUT.items():
        p.parent.mkdir(parents=True, exist_ok=True)
        p.write_bytes(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
