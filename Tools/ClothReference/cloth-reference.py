#!/usr/bin/python3
"""Reference integration of a hanging sheet for the cloth checks.

A square sheet of n x n particles, spacing s, in the x-y plane, hangs from its
first row (pinned). Position (Verlet) integration at 30 steps a second under
acceleration (0, 0, -g), then `iterations` passes of exact distance
projection over the structural and shear constraints in order, pinned
particles put back after each pass. This is written from the physics, not
from the engine's code: square roots are exact.

Prints one line per step: total energy per unit mass (kinetic from the last
step's displacement, potential g z) and the largest relative constraint
error |len - rest| / rest.

usage: cloth-reference.py n spacing iterations steps g
"""
import sys

import numpy as np


def sheet(n, s):
    p = np.array([[x * s, -y * s, 0.0] for y in range(n) for x in range(n)])
    cons = []
    for y in range(n):
        for x in range(n):
            i = y * n + x
            if x + 1 < n:
                cons.append((i, i + 1))
            if y + 1 < n:
                cons.append((i, i + n))
            if x + 1 < n and y + 1 < n:
                cons.append((i, i + n + 1))
                cons.append((i + 1, i + n))
    cons.sort()
    rest = np.array([np.linalg.norm(p[b] - p[a]) for a, b in cons])
    return p, cons, rest


def main():
    n, s, iterations, steps, g = int(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5])
    h = 1.0 / 30.0
    cur, cons, rest = sheet(n, s)
    prev = cur.copy()
    pinned = cur[:n].copy()
    acc = np.array([0.0, 0.0, -g])
    out = []
    for _ in range(steps):
        new = 2 * cur - prev + acc * h * h
        prev, cur = cur, new
        for _ in range(iterations):
            for (a, b), r in zip(cons, rest):
                e = cur[b] - cur[a]
                length = np.sqrt(e @ e)
                f = (length - r) / length * 0.5
                cur[a] += f * e
                cur[b] -= f * e
            cur[:n] = pinned
        v = (cur - prev) / h
        energy = 0.5 * np.sum(v * v) + g * np.sum(cur[:, 2])
        err = max(abs(np.linalg.norm(cur[b] - cur[a]) - r) / r for (a, b), r in zip(cons, rest))
        out.append("%.6f %.6f" % (energy, err))
    print("\n".join(out))


if __name__ == "__main__":
    main()
