#!/usr/bin/python3
"""Checks the ground visibility sweep against a brute-force ray march.

Each eye-N.bin written by the map tests (MapVisTest.CTEST_MarchDump)
holds: i32 window first sample column and row, terrain samples W and H;
f32 eye sample column and row (continuous), eye z and the object margin;
801 x 801 f32 heights of the window's samples (NaN off the terrain), rows
from the top; 400 x 400 u8 cells, 1 where the sweep marked the cell visible.

Heights are z values, smaller is higher. The march walks the straight
segment from the eye to points just above the ground of a cell (its corner,
edge-middle and centre samples) in quarter-sample steps over the bilinear
surface of the samples; the point is seen when the segment never passes
below the ground. Every cell the march sees must be marked visible: the
sweep may call hidden ground visible, never the reverse. Written from the
geometry alone; nothing is shared with the client.
"""
import struct
import sys
from pathlib import Path

import numpy as np

CELLS = 400
SAMPLES = 801
LIFT = 2.0      # target points this far above the ground
CLEARANCE = 0.5  # the segment must pass at least this far above the ground
STEP = 0.25     # march step in sample spacings


def load(path):
    raw = path.read_bytes()
    wx, wy, w, h = struct.unpack_from('<4i', raw, 0)
    ei, ej, ez, margin = struct.unpack_from('<4f', raw, 16)
    z = np.frombuffer(raw, dtype='<f4', count=SAMPLES * SAMPLES, offset=32).reshape(SAMPLES, SAMPLES)
    seen = np.frombuffer(raw, dtype='u1', count=CELLS * CELLS, offset=32 + 4 * SAMPLES * SAMPLES).reshape(CELLS, CELLS)
    return (ei - wx, ej - wy, ez), z.astype(np.float64), seen


def bilinear(z, i, j):
    i0 = np.clip(np.floor(i).astype(np.int64), 0, SAMPLES - 2)
    j0 = np.clip(np.floor(j).astype(np.int64), 0, SAMPLES - 2)
    fi, fj = i - i0, j - j0
    a, b = z[j0, i0], z[j0, i0 + 1]
    c, d = z[j0 + 1, i0], z[j0 + 1, i0 + 1]
    return (a * (1 - fi) + b * fi) * (1 - fj) + (c * (1 - fi) + d * fi) * fj


def march(z, eye, ti, tj, tz):
    """Whether each target point is seen from the eye. Rays are dropped as
    soon as the ground blocks them."""
    ei, ej, ez = eye
    seen = np.zeros(ti.shape, dtype=bool)
    if ti.size == 0:
        return seen
    dist = np.hypot(ti - ei, tj - ej)
    live = np.arange(ti.size)
    k = 1
    while live.size:
        t = k * STEP / np.maximum(dist[live], 1e-9)
        done = t >= 1.0
        seen[live[done]] = True
        live, t = live[~done], t[~done]
        if not live.size:
            break
        i = ei + (ti[live] - ei) * t
        j = ej + (tj[live] - ej) * t
        rz = ez + (tz[live] - ez) * t
        g = bilinear(z, i, j)
        # Off the terrain nothing blocks.
        blocked = np.isfinite(g) & (rz > g - CLEARANCE)
        live = live[~blocked]
        k += 1
    return seen


def check(path):
    eye, z, marked = load(path)
    ys, xs = np.nonzero(marked[1:-1, 1:-1] == 0)
    ys, xs = ys + 1, xs + 1
    failures = []
    # Each hidden cell's corner, edge-middle and centre samples.
    for dj in range(3):
        for di in range(3):
            si, sj = 2 * xs + di, 2 * ys + dj
            g = z[sj, si]
            ok = np.isfinite(g)
            for lo in range(0, len(xs), 20000):
                sl = slice(lo, lo + 20000)
                sel = ok[sl]
                ti = si[sl][sel].astype(np.float64)
                tj = sj[sl][sel].astype(np.float64)
                tz = g[sl][sel] - LIFT
                seen = march(z, eye, ti, tj, tz)
                for x, y in zip(xs[sl][sel][seen], ys[sl][sel][seen]):
                    failures.append((int(x), int(y), di, dj))
    hidden = len(xs)
    # The march must see some ground at all, or it would prove nothing.
    vy, vx = np.nonzero(marked[1:-1, 1:-1] == 1)
    vy, vx = vy + 1, vx + 1
    pick = np.arange(0, len(vx), max(1, len(vx) // 4000))
    ci, cj = 2 * vx[pick] + 1, 2 * vy[pick] + 1
    g = z[cj, ci]
    fin = np.isfinite(g)
    visible_seen = int(march(z, eye, ci[fin].astype(np.float64), cj[fin].astype(np.float64), g[fin] - LIFT).sum())
    print('%s: %d of %d cells hidden, %d of them seen by the march; the march sees %d of %d visible cells tried' %
          (path.name, hidden, (CELLS - 2) ** 2, len(failures), visible_seen, len(pick)))
    if visible_seen < len(pick) // 10:
        print('  the march sees too little ground')
        failures.append((-1, -1, 0, 0))
    for f in failures[:20]:
        print('  cell (%d, %d) sample +(%d, %d) is seen but marked hidden' % f)
    return hidden, len(failures)


def main():
    files = sorted(Path(sys.argv[1]).glob('eye-*.bin'))
    if not files:
        print('no dumps found')
        return 1
    bad = 0
    hidden_any = False
    for path in files:
        hidden, failures = check(path)
        bad += failures
        hidden_any = hidden_any or hidden > 1000
    if not hidden_any:
        print('no eye hides enough ground to test the sweep')
        return 1
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
