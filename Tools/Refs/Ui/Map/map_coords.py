#!/usr/bin/python3
"""Checks the world map's coordinate conversions with numpy in single precision.

Usage: map_coords.py FILE

Each line of FILE: row, the map rectangle (left top right bottom, map units),
the map's extents (x0 y0 x1 y1, game units), a game point (gx gy) and what
the client made of it: the map point (mx my), its detail tile (tx ty) and its
drawing-plane point (px py). The model: one map unit is 96 game units, map y
grows downwards from the rectangle's top, so mx = (gx - x0) / 96 + left and
my = (y1 - gy) / 96 + top (the rectangle's corner when it is empty); a detail
tile is 512 map units; the plane point is (mx, -my). Prints what differs.
"""
import sys

import numpy as np


def main():
    rows = np.loadtxt(sys.argv[1], dtype=np.float64, ndmin=2)
    f = np.float32
    rect = rows[:, 1:5].astype(np.uint32)
    ext = rows[:, 5:9].astype(f)
    g = rows[:, 9:11].astype(f)
    got = rows[:, 11:17].astype(f)
    empty = ~((rect[:, 0] < rect[:, 2]) & (rect[:, 1] < rect[:, 3]))
    mx = (g[:, 0] - ext[:, 0]) / f(96) + rect[:, 0].astype(f)
    my = (ext[:, 3] - g[:, 1]) / f(96) + rect[:, 1].astype(f)
    mx = np.where(empty, rect[:, 0].astype(f), mx)
    my = np.where(empty, rect[:, 1].astype(f), my)
    want = np.stack([mx, my, np.floor(mx / f(512)), np.floor(my / f(512)), mx, -my], axis=1).astype(f)
    bad = np.nonzero(np.any(got != want, axis=1))[0]
    for i in bad[:20]:
        print("line %d: client %s, model %s" % (i + 1, got[i], want[i]))
    print("%d points, %d differences" % (len(rows), len(bad)))
    return 1 if len(bad) else 0


if __name__ == "__main__":
    sys.exit(main())
