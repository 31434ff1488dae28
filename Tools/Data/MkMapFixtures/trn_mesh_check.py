#!/usr/bin/python3
"""Crack check of dumped terrain meshes.

Reads the records the terrain update test writes (little-endian uint32):
per settled window its chunk rectangle x0 y0 x1 y1, the chunk count, then per
chunk its column, row, triangle count and each triangle as three global
sample points (i, j). For every window the triangles must cover the window
exactly (their areas sum to the window's cells, none is degenerate), every
edge inside the window must be shared by exactly two triangles, and every
edge on the window's outline by one: an edge used once inside the window is
a crack or a T-junction, within a chunk or across a chunk border.
"""
import sys

import numpy as np


def check_window(rect, triangles):
    x0, y0, x1, y1 = (int(v) * 32 for v in rect)
    t = triangles.reshape(-1, 3, 2).astype(np.int64)
    a, b, c = t[:, 0], t[:, 1], t[:, 2]
    cross = (b[:, 0] - a[:, 0]) * (c[:, 1] - a[:, 1]) - (b[:, 1] - a[:, 1]) * (c[:, 0] - a[:, 0])
    problems = []
    if np.any(cross == 0):
        problems.append("%d degenerate triangles" % int(np.sum(cross == 0)))
    area = np.abs(cross).sum() / 2
    if area != (x1 - x0) * (y1 - y0):
        problems.append("triangles cover %s cells, the window has %d" % (area, (x1 - x0) * (y1 - y0)))
    width = 1 << 20
    keys = []
    for p, q in ((a, b), (b, c), (c, a)):
        kp = p[:, 1] * width + p[:, 0]
        kq = q[:, 1] * width + q[:, 0]
        keys.append(np.stack([np.minimum(kp, kq), np.maximum(kp, kq)], axis=1))
    edges = np.concatenate(keys)
    unique, counts = np.unique(edges, axis=0, return_counts=True)
    pi, pj = unique[:, 0] % width, unique[:, 0] // width
    qi, qj = unique[:, 1] % width, unique[:, 1] // width
    outline = ((pi == qi) & ((pi == x0) | (pi == x1))) | ((pj == qj) & ((pj == y0) | (pj == y1)))
    bad_inside = (~outline) & (counts != 2)
    bad_outline = outline & (counts != 1)
    if bad_inside.any():
        k = np.argmax(bad_inside)
        problems.append("%d inside edges not shared by two triangles, e.g. (%d,%d)-(%d,%d) used %d times"
                        % (int(bad_inside.sum()), pi[k], pj[k], qi[k], qj[k], counts[k]))
    if bad_outline.any():
        problems.append("%d outline edges used more than once" % int(bad_outline.sum()))
    return problems


def main(path):
    data = np.fromfile(path, dtype="<u4")
    at = 0
    windows = 0
    failed = False
    while at < len(data):
        rect = data[at:at + 4]
        chunks = int(data[at + 4])
        at += 5
        parts = []
        for _ in range(chunks):
            count = int(data[at + 2])
            at += 3
            parts.append(data[at:at + count * 6])
            at += count * 6
        problems = check_window(rect, np.concatenate(parts))
        windows += 1
        for p in problems:
            print("window %d %s: %s" % (windows, list(rect), p))
            failed = True
    if windows == 0:
        print("no windows in the dump")
        return 1
    print("%d windows checked" % windows)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
