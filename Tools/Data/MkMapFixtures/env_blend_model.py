#!/usr/bin/python3
"""A numpy model of the environment's per-frame blend, checked against the
client's blended sets at random points (the EnvBlendTest.CTEST_BlendDump test).

The model reads the generator's fixture by its layout (sub-chunks 0 to 9, 11,
12, 255), weighs every area at each point (circles: 1 inside the inner
radius, (outer^2 - d^2) / (outer^2 - inner^2) in the band, 0 with equal radii
on the circle; polygons: 1 without a band, else min(1, m / band^2) with m the
smallest squared edge distance), skips areas whose tag is disabled, sums each
group's values with the weights (the default set's values for groups an area
does not override), fills with the default set up to a total of 1, divides
by the total and rounds colours; sky and water kind, flags and level come
from the strongest area of their group. Single precision throughout.

usage: env_blend_model.py FIXTURE DUMP"""
import struct
import sys

import numpy as np

f32 = np.float32
TWO_PI = f32(6.28318530717959)


def u16(b, o):
    return struct.unpack_from('<H', b, o)[0]


def read(path):
    data = open(path, 'rb').read()
    b = data[1:]
    version = struct.unpack_from('<I', b, 4)[0]
    at = 8
    tables = []
    for g in range(8):
        assert b[at] == g
        size = [10, 6, 19, 8, 2, 16 if version >> 16 else 15, 57, 4][g]
        n = u16(b, at + 1)
        at += 3
        tables.append([b[at + i * size: at + (i + 1) * size] for i in range(n)])
        at += n * size
    assert b[at] == 8
    default = fill(tables, b[at + 1: at + 17], version)
    default['present'] = 0xFFFFFFFF
    at += 18
    assert b[at] == 9
    n = u16(b, at + 1)
    at += 3
    areas = []
    for i in range(n):
        r = b[at: at + 32]
        s = fill(tables, r[:16], version)
        cx, cy, inner, outer = struct.unpack_from('<iiII', r, 16)
        s.update(cx=f32(cx), cy=f32(cy), inner=f32(inner) * f32(inner), outer=f32(outer) * f32(outer), poly=[],
                 disabled=False)
        areas.append(s)
        at += 32
    assert b[at] == 11
    n = u16(b, at + 1)
    at += 3
    for i in range(n):
        tag, area, flags = struct.unpack_from('<HHB', b, at)
        if area != 0xFFFF and flags & 1:
            areas[area]['disabled'] = True
        at += 5
    if b[at] == 12:
        n = u16(b, at + 1)
        at += 3
        for i in range(n):
            corners, area = struct.unpack_from('<BH', b, at)
            at += 3
            for c in range(corners):
                areas[area]['poly'].append(struct.unpack_from('<ff', b, at))
                at += 8
    assert b[at] == 255
    return default, areas


GROUP_BITS = [1, 2, 4, 8, 32, 64, 128, 256]


def fill(tables, block, version):
    s = {'present': 0}
    for g in range(8):
        row = u16(block, 2 * g)
        r = tables[g][row]
        if row:
            s['present'] |= GROUP_BITS[g]
        if g == 1:
            s['post'] = [f32(r[0]) / f32(256), f32(r[1]) / f32(256), f32(r[2]) / f32(256)] + [f32(c) for c in r[3:6]]
        elif g == 2:
            start, end, hs, he = struct.unpack_from('<IIii', r, 3)
            s['fog'] = [f32(c) for c in r[0:3]] + [f32(start), f32(end), f32(hs), f32(he)]
        elif g == 3:
            s['light'] = ([f32(c) for c in r[0:3]] + [f32(r[3]) / f32(256)] + [f32(c) for c in r[4:7]] +
                          [f32(r[7]) / f32(256)])
        elif g == 5:
            s1, s2 = struct.unpack_from('<HH', r, 10)
            offset = f32(r[15]) / f32(256) if version >> 16 else f32(0)
            s['sky'] = [f32(r[0]) / f32(256), offset, f32(r[9]) / f32(256), f32(s1) / f32(32768) - f32(1),
                        f32(s2) / f32(32768) - f32(1), f32(r[14]) / f32(256)]
        elif g == 6:
            vals = struct.unpack_from('<10f', r, 5)
            absorb, pattern = struct.unpack_from('<II', r, 45)
            s['water'] = ([f32(v) for v in vals[1:]] + [f32((absorb >> (8 * i)) & 255) for i in range(4)] +
                          [f32((pattern >> (8 * i)) & 255) for i in range(4)])
            s['waterKind'] = r[0]
            s['reflect'] = struct.unpack_from('<I', r, 1)[0] & 7
            s['waterLevel'] = f32(vals[0])
        elif g == 7:
            elevation = f32(r[1]) * TWO_PI / f32(256)
            if elevation > f32(1.5707963267949):
                elevation -= TWO_PI
            s['wind'] = [f32(r[0]) * TWO_PI / f32(256), elevation, f32(r[2]) / f32(256), f32(r[3]) * f32(3.90625)]
    return s


def seg_dist_sq(p, a, b):
    p, a, b = (np.array(v, dtype=np.float32) for v in (p, a, b))
    ab, ap = b - a, p - a
    den = f32(np.dot(ab, ab))
    t = f32(0) if den == 0 else min(max(f32(np.dot(ap, ab)) / den, f32(0)), f32(1))
    d = ap - ab * t
    return f32(np.dot(d, d))


def inside(p, poly):
    wn = 0
    n = len(poly)
    for i in range(n):
        (ax, ay), (bx, by) = poly[i], poly[(i + 1) % n]
        cross = (p[1] - ay) * (bx - ax) - (by - ay) * (p[0] - ax)
        if ay > p[1] and by <= p[1] and cross < 0:
            wn -= 1
        elif ay <= p[1] and by > p[1] and cross > 0:
            wn += 1
    return wn != 0


def near_edge(p, poly, limit=2.0):
    return min(float(seg_dist_sq(p, poly[i], poly[(i + 1) % len(poly)])) for i in range(len(poly))) < limit ** 2


def weight(area, x, y):
    """(weight or None, doubtful)"""
    if area['poly']:
        poly = area['poly']
        if near_edge((x, y), poly):
            return None, True
        if not inside((x, y), poly):
            return None, False
        if area['inner'] == 0:
            return f32(1), False
        m = min(seg_dist_sq((x, y), poly[i], poly[(i + 1) % len(poly)]) for i in range(len(poly)))
        return min(f32(1), m / area['inner']), False
    dx, dy = f32(x) - area['cx'], f32(y) - area['cy']
    d2 = f32(dx * dx + dy * dy)
    doubtful = abs(float(d2) - float(area['outer'])) < 0.02 * float(area['outer']) + 1
    if d2 > area['outer']:
        return None, doubtful
    if d2 < area['inner']:
        return f32(1), doubtful
    if area['outer'] <= area['inner']:
        return f32(0), doubtful
    return (area['outer'] - d2) / (area['outer'] - area['inner']), doubtful


GROUPS = [('post', 2), ('fog', 4), ('light', 8), ('sky', 64), ('water', 128), ('wind', 256)]


def blend(default, areas, x, y):
    total = f32(0)
    sums = {g: np.zeros(len(default[g]), dtype=np.float32) for g, _ in GROUPS}
    best = {64: (f32(-1), default), 128: (f32(-1), default)}
    doubtful = False
    for a in areas:
        w, d = weight(a, x, y)
        doubtful |= d
        if w is None or a['disabled']:
            continue
        for bit in (64, 128):
            if a['present'] & bit and w > best[bit][0]:
                best[bit] = (w, a)
        total += w
        for g, bit in GROUPS:
            src = a if a['present'] & bit else default
            sums[g] += np.array(src[g], dtype=np.float32) * w
    if total < 1:
        fill_w = f32(1) - total
        for g, _ in GROUPS:
            sums[g] += np.array(default[g], dtype=np.float32) * fill_w
        total += fill_w
    out = {g: sums[g] / total for g, _ in GROUPS}
    out['waterKind'] = best[128][1]['waterKind']
    out['reflect'] = best[128][1]['reflect']
    out['waterLevel'] = best[128][1]['waterLevel']
    return out, doubtful


def main():
    default, areas = read(sys.argv[1])
    checked = skipped = 0
    failures = []
    for line in open(sys.argv[2]):
        v = line.split()
        x, y = float(v[0]), float(v[1])
        floats = [float(t) for t in v[2:31]]
        ints = [int(t) for t in v[31:]]
        m, doubtful = blend(default, areas, x, y)
        if doubtful:
            skipped += 1
            continue
        post, fog, light, sky, water, wind = (m[g] for g, _ in GROUPS)
        want_f = ([post[0], post[1], post[2], fog[3], fog[4], fog[5], fog[6], light[3], light[7]] + list(sky) +
                  list(water[:9]) + list(wind) + [m['waterLevel']])
        want_c = ([post[3], post[4], post[5], fog[0], fog[1], fog[2], light[0], light[1], light[2], light[4],
                   light[5], light[6]] + list(water[9:17]))
        for i, (got, want) in enumerate(zip(floats, want_f)):
            if abs(got - float(want)) > 1e-4 * max(1.0, abs(float(want))):
                failures.append('%g %g: float %d is %r, the model gives %r' % (x, y, i, got, float(want)))
        for i, (got, want) in enumerate(zip(ints, want_c)):
            if abs(got - int(np.floor(float(want) + 0.5))) > 1:
                failures.append('%g %g: colour byte %d is %d, the model gives %r' % (x, y, i, got, float(want)))
        if ints[-2:] != [m['waterKind'], m['reflect']]:
            failures.append('%g %g: water kind and flags %r, the model gives %r' %
                            (x, y, ints[-2:], [m['waterKind'], m['reflect']]))
        checked += 1
    print('%d points checked, %d near an edge skipped' % (checked, skipped))
    for f in failures[:20]:
        print(f)
    if failures or checked < 1000:
        sys.exit(1)


if __name__ == '__main__':
    main()
