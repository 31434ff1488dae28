#!/usr/bin/env python3
"""Model of the textured fill of a progress skin, in 32-bit floats (numpy).

Usage: progress-fill-model.py CASES
Each line of CASES: start end cellwidth u0 u1 value maximum x0 x1.
Prints per case the drawn pieces "x0 x1 u0 u1" separated by ";" (empty line
for none). The fill fraction is value / maximum, 0 for an empty range and for
a value that is not a finite non-negative number. The colour strip runs from
L = a - start to R = b + (cellwidth - end) where a = round(x0 + f (x1 - x0 -
(end - start))), b = a + (end - start), exchanged when b < a; u rises from
u0 at L to u1 at R; left of L the first column is stretched, right of R the
last one; everything is clipped to x0..x1.
"""
import math
import sys

import numpy as np

F = np.float32


def rnd(x):
    # Halves away from zero, as C's round.
    return F(math.copysign(math.floor(abs(float(x)) + 0.5), float(x)))


def fraction(v, m):
    if m == 0 or not math.isfinite(m):
        return F(0)
    with np.errstate(all="ignore"):
        f = F(v) / F(m)
    return f if (math.isfinite(f) and f > 0) else F(0)


with open(sys.argv[1]) as fh:
    for line in fh:
        w = line.split()
        if not w:
            continue
        start, end, cw = int(w[0]), int(w[1]), int(w[2])
        u0, u1, v, m, x0, x1 = (F(float(t)) for t in w[3:9])
        edge = F(end - start)
        f = fraction(v, m)
        a = rnd(x0 + f * (x1 - x0 - edge))
        b = a + edge
        if b < a:
            a, b = b, a
        L = a - F(start)
        R = b + (F(cw) - F(end))
        out = []
        if L > x0:
            out.append((x0, min(L, x1), u0, u0))
        s0, s1 = max(L, x0), min(R, x1)
        if s1 > s0:
            u = lambda x: u0 + (u1 - u0) * (x - L) / (R - L)
            out.append((s0, s1, u(s0), u(s1)))
        if R < x1:
            out.append((max(R, x0), x1, u1, u1))
        print(";".join(" ".join("%.6f" % float(t) for t in p) for p in out))
