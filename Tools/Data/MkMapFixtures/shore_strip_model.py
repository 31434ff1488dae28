#!/usr/bin/python3
"""Checks the shore strips against their definition, recomputed with numpy in
float32 from the chain alone. For a chain (points P0..Pm-1, open or closed)
and a cell rectangle R, with a texture of Tw x Th:
  K = Th 6/7, z0 = lift - 1, zOut = z0 / 2, opaque alpha floor(opacity 255).
  Segments: m (closed) or m - 1 (open); only those whose start lies in R
  (x0 <= x < x1, y0 <= y < y1) are built.
  The normal at point i is the normalised sum of the left normals (-dy, dx)
  of the segments i - c .. i + c - 1 that exist (wrapping when closed), with
  c = 1 for closed chains under 8 points, else 2.
  Each built segment appends the start pair: outer (P + N K, zOut), clear,
  (u, 1); inner (P, z0), opaque (clear at the first point of an open chain),
  (u, 0); triangles (J, J+3, J+1), (J, J+2, J+3); u += |Q - P| 7/6 / Tw.
  After the last segment, or when Q lies outside R, the end pair at Q with
  the normal at the next point (inner clear at the last point of an open
  chain).
  Folds: for each quad's triangle (A, B, D) = (J, J+2, J+3) in order, when
  the z of (A - B) x (D - B) is below 0 the outer vertices A and B change
  places (an unfolded quad, outer side on the left, has z > 0).
The segment lengths of the client come from a table square root: u is
compared to 0.3 per cent.

usage: shore_strip_model.py DUMP  (written by ShoreStrip.CTEST_StripDump)
       shore_strip_model.py --cells DUMP  (written by MapShoreTest.CTEST_CellDump)
The second form checks the fixture map's coast cell by cell: each built
cell's parts must be the non-empty strips of the generator's own chains
(mk_shore_fixtures.COAST, in order) with its shore texture's size."""
import sys

import numpy as np

f32 = np.float32


def normal(pts, closed, i):
    m = len(pts)
    segs = m if closed else m - 1
    c = 1 if closed and m < 8 else 2
    s = np.zeros(2, dtype=f32)
    for j in range(i - c, i + c):
        if closed:
            j %= m
        elif j < 0 or j >= segs:
            continue
        d = pts[(j + 1) % m] - pts[j]
        s += np.array([-d[1], d[0]], dtype=f32)
    n = np.hypot(s[0], s[1])
    return s / n if n > 0 else s


def strip(pts, closed, lift, opacity, tw, th, r):
    m = len(pts)
    if m < 2:
        return np.zeros((0, 6)), []
    k = f32(th) * f32(6) / f32(7)
    z0 = f32(lift) - f32(1)
    zo = z0 / f32(2)
    opaque = (int(np.floor(f32(opacity) * f32(255))) << 24) | 0xFFFFFF
    clear = 0xFFFFFF
    inside = lambda p: r[0] <= p[0] < r[2] and r[1] <= p[1] < r[3]
    v, idx = [], []
    u = 0.0
    segs = m if closed else m - 1
    for i in range(segs):
        p = pts[i]
        if not inside(p):
            continue
        nx = (i + 1) % m
        q = pts[nx]
        n = normal(pts, closed, i)
        j = len(v)
        v.append([p[0] + n[0] * k, p[1] + n[1] * k, zo, clear, u, 1])
        v.append([p[0], p[1], z0, clear if (not closed and i == 0) else opaque, u, 0])
        idx += [j, j + 3, j + 1, j, j + 2, j + 3]
        u += float(np.hypot(q[0] - p[0], q[1] - p[1])) * 7 / 6 / tw
        if i == segs - 1 or not inside(q):
            nq = n if nx == i else normal(pts, closed, nx)
            v.append([q[0] + nq[0] * k, q[1] + nq[1] * k, zo, clear, u, 1])
            v.append([q[0], q[1], z0, clear if (not closed and nx == m - 1) else opaque, u, 0])
    v = np.array(v, dtype=np.float64).reshape(-1, 6)
    for t in range(0, len(idx), 6):
        a, b, d = idx[t + 3], idx[t + 4], idx[t + 5]
        ab = v[a, :3] - v[b, :3]
        db = v[d, :3] - v[b, :3]
        if np.cross(ab, db)[2] < 0:
            v[[a, b]] = v[[b, a]]
    return v, idx


def main(path):
    lines = [l.split() for l in open(path)]
    fails, strips = [], 0
    for n in range(0, len(lines), 3):
        c, vs, ix = lines[n], lines[n + 1], lines[n + 2]
        closed, lift, opacity = int(c[1]), float(c[2]), float(c[3])
        tw, th = int(c[4]), int(c[5])
        r = [float(x) for x in c[6:10]]
        m = int(c[10])
        pts = np.array([float(x) for x in c[11:11 + 2 * m]], dtype=f32).reshape(m, 2)
        got = np.array([float(x) for x in vs[2:]]).reshape(-1, 6)
        got_idx = [int(x) for x in ix[2:]]
        want, want_idx = strip(pts, closed, lift, opacity, tw, th, r)
        label = 'chain %d cell %s' % (n // 3, r)
        if got.shape != want.shape or got_idx != want_idx:
            fails.append('%s: %s vertices, model %s' % (label, got.shape, want.shape))
            continue
        if len(want) == 0:
            continue
        strips += 1
        if not np.allclose(got[:, :3], want[:, :3], atol=0.02):
            fails.append('%s: positions' % label)
        if not np.array_equal(got[:, 3], want[:, 3]):
            fails.append('%s: colours' % label)
        if not np.allclose(got[:, 4], want[:, 4], rtol=3e-3, atol=1e-6):
            fails.append('%s: u' % label)
        if not np.array_equal(got[:, 5], want[:, 5]):
            fails.append('%s: v' % label)
    if strips < 3:
        fails.append('only %d strips' % strips)
    for f in fails:
        print(f)
    print('%d strips, %d faults' % (strips, len(fails)))
    return 1 if fails else 0


def compare(label, got, got_idx, want, want_idx, fails):
    if got.shape != want.shape or got_idx != want_idx:
        fails.append('%s: %s vertices, model %s' % (label, got.shape, want.shape))
        return
    if not np.allclose(got[:, :3], want[:, :3], atol=0.02):
        fails.append('%s: positions' % label)
    if not np.array_equal(got[:, 3], want[:, 3]):
        fails.append('%s: colours' % label)
    if not np.allclose(got[:, 4], want[:, 4], rtol=3e-3, atol=1e-6):
        fails.append('%s: u' % label)
    if not np.array_equal(got[:, 5], want[:, 5]):
        fails.append('%s: v' % label)


def cells(path):
    sys.path.insert(0, str(__import__('pathlib').Path(__file__).resolve().parent))
    import mk_shore_fixtures as fx
    tw, th = fx.SHORE_TEXTURE
    chains = [(np.array(c['points'], dtype=f32), c['closed'], c['lift'], c['opacity']) for c in fx.COAST]
    lines = [l.split() for l in open(path)]
    fails, parts, n = [], 0, 0
    while n < len(lines):
        head = lines[n]
        r = [float(x) for x in head[1:5]]
        count = int(head[5])
        want = []
        for pts, closed, lift, opacity in chains:
            v, idx = strip(pts, closed, lift, opacity, tw, th, r)
            if len(v):
                want.append((v, idx))
        if count != len(want):
            fails.append('cell %s: %d parts, model %d' % (r, count, len(want)))
        for k in range(count):
            vs, ix = lines[n + 1 + 2 * k], lines[n + 2 + 2 * k]
            got = np.array([float(x) for x in vs[2:]]).reshape(-1, 6)
            got_idx = [int(x) for x in ix[2:]]
            if k < len(want):
                compare('cell %s part %d' % (r, k), got, got_idx, want[k][0], want[k][1], fails)
                parts += 1
        n += 1 + 2 * count
    if parts < 3:
        fails.append('only %d parts' % parts)
    for f in fails:
        print(f)
    print('%d cell parts, %d faults' % (parts, len(fails)))
    return 1 if fails else 0


if __name__ == '__main__':
    if sys.argv[1] == '--cells':
        sys.exit(cells(sys.argv[2]))
    sys.exit(main(sys.argv[1]))
