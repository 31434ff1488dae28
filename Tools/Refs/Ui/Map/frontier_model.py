#!/usr/bin/python3
"""An independent model of the world map's frontier between two owners.

Usage: frontier_model.py FILE

FILE: first line "x inner outer offset step", then one source a line
"owner x y". For owner 0 the model samples, with numpy, the influence of each
owner's sources (1 / (k d + 1) inside the inner radius, falling linearly to
0 at the outer one, k = 1 / x; each side's sum s mapped to s / (s + 1)) on
the grid the frontier uses (the union of the sources' squares of half side
the outer radius, samples at minimum + i * step for i = 1..ceil(size /
step)), finds the zero line of the difference by its own marching over the
grid edges (a crossing where two neighbouring samples differ in sign, placed
by linear interpolation) and counts the border's pieces by joining the
crossings of each grid cell (union-find). Prints "crossings N", one "x y" a
line, then "pieces M".
"""
import sys

import numpy as np


def main():
    lines = open(sys.argv[1]).read().split("\n")
    x, inner, outer, offset, step = map(float, lines[0].split())
    src = np.array([list(map(float, l.split())) for l in lines[1:] if l.strip()])
    k = 1.0 / x
    iv = 1.0 / (inner * k + 1)
    slope = iv / (outer - inner)
    minx, miny = src[:, 1].min() - outer, src[:, 2].min() - outer
    maxx, maxy = src[:, 1].max() + outer, src[:, 2].max() + outer
    cols = int(np.ceil(np.float32(maxx - minx) / np.float32(step)))
    rows = int(np.ceil(np.float32(maxy - miny) / np.float32(step)))
    gx = minx + np.arange(1, cols + 1) * step
    gy = miny + np.arange(1, rows + 1) * step
    X, Y = np.meshgrid(gx, gy)
    sums = {0: np.zeros_like(X), 1: np.zeros_like(X)}
    for owner, sx, sy in src:
        d = np.hypot(X - sx, Y - sy)
        f = np.where(d < inner, 1.0 / (k * d + 1), outer * slope - d * slope)
        f = np.where(d < outer, f, 0.0)
        sums[0 if int(owner) == 0 else 1] += f
    a, b = sums[0], sums[1]
    v = a / (a + 1) - b / (b + 1) - offset
    pts = []
    index = {}

    def edge(j0, i0, j1, i1):
        if v[j0, i0] * v[j1, i1] >= 0:
            return None
        key = (j0, i0, j1, i1)
        if key not in index:
            t = -v[j0, i0] / (v[j1, i1] - v[j0, i0])
            index[key] = len(pts)
            pts.append((X[j0, i0] + t * (X[j1, i1] - X[j0, i0]), Y[j0, i0] + t * (Y[j1, i1] - Y[j0, i0])))
        return index[key]

    for j in range(rows):
        for i in range(cols):
            if i > 0:
                edge(j, i - 1, j, i)
            if j > 0:
                edge(j - 1, i, j, i)
    parent = list(range(len(pts)))

    def find(n):
        while parent[n] != n:
            parent[n] = parent[parent[n]]
            n = parent[n]
        return n

    for j in range(1, rows):
        for i in range(1, cols):
            cell = [e for e in (edge(j - 1, i - 1, j - 1, i), edge(j - 1, i - 1, j, i - 1),
                                edge(j - 1, i, j, i), edge(j, i - 1, j, i)) if e is not None]
            # Two crossings join; a saddle's four join in pairs (top with
            # left, right with bottom).
            for m in range(0, len(cell) - 1, 2):
                parent[find(cell[m])] = find(cell[m + 1])
    print("crossings %d" % len(pts))
    for p in pts:
        print("%.6f %.6f" % p)
    print("pieces %d" % len({find(n) for n in range(len(pts))}))


if __name__ == "__main__":
    main()
