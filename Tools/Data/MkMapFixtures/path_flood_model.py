#!/usr/bin/python3
"""A model of the terrain flood's walkable set, written from the flood's
description with numpy, for Tests/Engine/Path/Flood/data/flood-procedural.txt.

Over the procedural test terrain (Tests/Engine/Terrain/data/terrain-expect.bin:
u32 across, u32 down, then across x down single-precision heights row by row
from the top) it lays the flood grid of (across + 2) x (down + 2) cells of
96 units, two triangles a cell (top-left half first), classes each triangle
by its slope (the normal made unit with the base runtime's table inverse
square root, reproduced here bit for bit in single precision), protects the
cells that link segments cross (found by clipping each segment against each
cell's rectangle in double precision) and the seed cells, blocks the border
and floods breadth-first from each seed. Each case's line lists the indexes
of the flooded triangles as runs "first-last".

  path_flood_model.py            rewrites the fixture
  path_flood_model.py --check    fails when the fixture differs from the model
"""
import struct
import sys
from collections import deque
from pathlib import Path

import numpy as np

ROOT = Path(__file__).resolve().parents[3]
TERRAIN = ROOT / 'Tests/Engine/Terrain/data/terrain-expect.bin'
FIXTURE = ROOT / 'Tests/Engine/Path/Flood/data/flood-procedural.txt'

CORNER = (-3072.0, 4608.0)  # the map rectangle's top-left corner (x0, y1)
INV96 = np.float32(0.010416667)
LIMITS = {False: (0.52359879, 0.61086524, 0.26179940), True: (0.69813174, 0.78539819, 0.17453294)}

# name, build word, seeds, link segments (x0, y0, x1, y1)
CASES = [
    ('gentle', 0x00000000, [(-2000.0, 3000.0)], []),
    ('two-seeds', 0x00000000, [(-2000.0, 3000.0), (1500.0, -2500.0), (-1990.0, 2990.0)], []),
    ('steep-limits', 0x02000000, [(-2000.0, 3000.0), (200.0, 100.0)], []),
    ('linked', 0x02000001, [(200.0, 100.0)], [(-2811.0, 4133.0, 2507.0, -3219.0), (-1000.5, -4000.25, -950.75, 4100.5)]),
]


def f32(x):
    return np.float32(x)


def inv_sqrt_table():
    t = np.zeros(256, dtype=np.uint64)
    for i in range(256):
        base = 0.5 if i < 128 else 1.0
        mid = base * (1.0 + ((i & 127) + 0.5) / 128.0)
        bits = struct.unpack('<I', struct.pack('<f', 1.0 / np.sqrt(mid)))[0]
        t[i] = (bits - 0x5E800000 + (63 << 23)) % (1 << 32)
    return t


TABLE = inv_sqrt_table()


def fast_inv_sqrt(x):
    b = x.astype(np.float32).view(np.uint32).astype(np.uint64)
    i = (b >> 16) & 0xFF
    r = (TABLE[i] - ((b >> 24) << 23) + 0x5E800000) % (1 << 32)
    return r.astype(np.uint32).view(np.float32)


def slopes(a, b, c):
    """Slope angles of the triangles with vertices a, b, c (arrays of x, y, z
    in single precision): arccos of -n.z of the unit normal (c - b) x (a - b)."""
    ux, uy, uz = c[0] - b[0], c[1] - b[1], c[2] - b[2]
    vx, vy, vz = a[0] - b[0], a[1] - b[1], a[2] - b[2]
    nx = uy * vz - uz * vy
    ny = uz * vx - ux * vz
    nz = ux * vy - uy * vx
    inv = fast_inv_sqrt((nx * nx + ny * ny) + nz * nz)
    z = np.clip(-(nz * inv), f32(-1), f32(1))
    return np.arccos(z).astype(np.float32)


def classify(word, heights):
    down, across = heights.shape
    cols, rows = across + 2, down + 2
    flat, steep, _ = (f32(v) for v in LIMITS[(word >> 24) >= 2])
    angle = np.zeros((rows, cols, 2), dtype=np.float32)
    flags = np.zeros((rows, cols, 2), dtype=np.uint32)
    a = heights[:-1, :-1]
    b = heights[:-1, 1:]
    d = heights[1:, :-1]
    e = heights[1:, 1:]
    zero = np.zeros_like(a)
    k96 = np.full_like(a, 96.0)
    first = slopes((zero, zero, a), (k96, zero, b), (zero, -k96, d))
    second = slopes((k96, zero, b), (k96, -k96, e), (zero, -k96, d))
    for half, ang, A, B, C in ((0, first, a, b, d), (1, second, b, e, d)):
        f = np.where(((A > 40) & (B > 40) & (C > 40)) | (ang > steep), 1, np.where(ang > flat, 2, 0)).astype(np.uint32)
        if word & 1:
            f = np.where(A >= 0, 0, f).astype(np.uint32)
        angle[1:down, 1:across, half] = ang
        flags[1:down, 1:across, half] = f
    angle[1:down, across] = angle[1:down, across - 1]
    flags[1:down, across] = flags[1:down, across - 1]
    angle[down] = angle[down - 1]
    flags[down] = flags[down - 1]
    return angle, flags


def crosses(seg, rect):
    """Whether the segment meets the closed rectangle (Liang-Barsky)."""
    x0, y0, x1, y1 = seg
    dx, dy = x1 - x0, y1 - y0
    t0, t1 = 0.0, 1.0
    for p, q in ((-dx, x0 - rect[0]), (dx, rect[2] - x0), (-dy, y0 - rect[1]), (dy, rect[3] - y0)):
        if p == 0:
            if q < 0:
                return False
        else:
            t = q / p
            if p < 0:
                t0 = max(t0, t)
            else:
                t1 = min(t1, t)
    return t0 <= t1


def mark(flags, c, r):
    rows, cols = flags.shape[:2]
    flags[max(r - 2, 0):min(r + 3, rows), max(c - 2, 0):min(c + 3, cols)] |= 0x20
    flags[r, c] = 0x30


def flood(word, heights, seeds, links):
    angle, flags = classify(word, heights)
    rows, cols = flags.shape[:2]
    left, top = CORNER[0] - 96.0, CORNER[1] + 96.0
    for seg in links:
        for r in range(rows):
            for c in range(cols):
                if crosses(seg, (left + 96 * c, top - 96 * (r + 1), left + 96 * (c + 1), top - 96 * r)):
                    mark(flags, c, r)
    for x, y in seeds:
        x = min(max(x, left), left + 96 * cols)
        y = min(max(y, top - 96 * rows), top)
        mark(flags, min(cols - 1, int(np.floor((f32(x) - f32(left)) * INV96))),
             min(rows - 1, int(np.floor((f32(top) - f32(y)) * INV96))))
    for sl in (np.s_[0, :], np.s_[rows - 1, :], np.s_[:, 0], np.s_[:, cols - 1]):
        angle[sl] = f32(1.5707964)
        flags[sl] = 1
    angle, flags = angle.reshape(-1), flags.reshape(-1)
    w = 2 * cols
    step = f32(LIMITS[(word >> 24) >= 2][2])
    for x, y in seeds:
        u = (f32(x) - f32(left)) * INV96
        v = (f32(top) - f32(y)) * INV96
        cu, cv = np.floor(u), np.floor(v)
        t = 2 * (int(cv) * cols + int(cu)) + (1 if (u - cu) + (v - cv) > 1 else 0)
        if flags[t] & 1:
            continue
        queue = deque([t])
        while queue:
            cur = queue.popleft()
            if flags[cur] & 4:
                continue
            flags[cur] |= 4
            across_edge = cur + w - 1 if cur & 1 else cur - w + 1
            for n in (cur - 1, cur + 1, across_edge):
                if flags[n] & 5:
                    continue
                if flags[n] & 2 and not abs(angle[n] - angle[cur]) < step:
                    continue
                queue.append(n)
    return np.nonzero(flags & 4)[0]


def runs(indexes):
    out, start, prev = [], None, None
    for i in indexes:
        if start is None:
            start = prev = i
        elif i == prev + 1:
            prev = i
        else:
            out.append('%d-%d' % (start, prev))
            start = prev = i
    if start is not None:
        out.append('%d-%d' % (start, prev))
    return ' '.join(out)


def lines():
    data = TERRAIN.read_bytes()
    across, down = struct.unpack('<II', data[:8])
    heights = np.frombuffer(data[8:8 + 4 * across * down], dtype='<f4').reshape(down, across).astype(np.float32)
    out = ['# case word corner-x corner-y | seeds x,y ... | links x0,y0,x1,y1 ... | flooded runs']
    for name, word, seeds, links in CASES:
        got = flood(word, heights, seeds, links)
        out.append('%s %#x %r %r | %s | %s | %d %s' % (
            name, word, CORNER[0], CORNER[1], ' '.join('%r,%r' % s for s in seeds),
            ' '.join('%r,%r,%r,%r' % s for s in links), len(got), runs(got)))
    return '\n'.join(out) + '\n'


def main():
    text = lines()
    if '--check' in sys.argv:
        if FIXTURE.read_text() != text:
            print('flood-procedural.txt differs from the model; rerun path_flood_model.py')
            return 1
        print('1 passed, 0 failed')
        return 0
    FIXTURE.parent.mkdir(parents=True, exist_ok=True)
    FIXTURE.write_text(text)
    return 0


if __name__ == '__main__':
    sys.exit(main())
