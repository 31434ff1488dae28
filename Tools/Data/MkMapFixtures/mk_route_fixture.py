#!/usr/bin/python3
"""Writes the route benchmark's map: an expanded Path chunk of one plane over a
32 x 32-chunk map (98304 units a side, centred on the origin) strewn with a
jittered 24 x 24 grid of convex obstacles of 4 to 6 corners, decomposed into
trapezoids by a sweep (usage: mk_route_fixture.py OUT.path).

The decomposition: the walls are the map's left and right edges and the
obstacles' sides; every corner has its own y, so each horizontal line through
a corner cuts the free space only where that corner lies. Between two
consecutive corner heights the free space is a row of pieces, each bounded by
a left and a right wall; a piece that continues with the same two walls into
the next slab belongs to the same trapezoid. That is the trapezoidal map of
the walls: at most two neighbours above and two below each trapezoid.

The same seed gives the same bytes; every float is rounded to 32 bits once,
at the corner, and each wall's x at a height is worked out by one function,
so trapezoids that share an edge agree on its ends exactly.
"""
import math
import random
import struct
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import mk_path_fixtures as mpf  # noqa: E402

HALF = 49152.0
GRID = 24
SEED = 20261229


def f32(v):
    return struct.unpack('<f', struct.pack('<f', v))[0]


def obstacles(rng):
    cell = 2 * HALF / GRID
    out = []
    for j in range(GRID):
        for i in range(GRID):
            cx = -HALF + (i + 0.5) * cell + rng.uniform(-500, 500)
            cy = -HALF + (j + 0.5) * cell + rng.uniform(-500, 500)
            k = rng.randint(4, 6)
            turn = rng.uniform(0, 2 * math.pi)
            # Corners spread around the circle keep the polygon fat.
            angles = [turn + 2 * math.pi * n / k + rng.uniform(-0.3, 0.3) for n in range(k)]
            r = rng.uniform(700, 1200)
            out.append([(f32(cx + r * math.cos(a)), f32(cy + r * math.sin(a))) for a in angles])
    return out


class Wall:
    def __init__(self, a, b):
        (self.x0, self.y0), (self.x1, self.y1) = (a, b) if a[1] < b[1] else (b, a)

    def x_at(self, y):
        if y == self.y0:
            return self.x0
        if y == self.y1:
            return self.x1
        return self.x0 + (self.x1 - self.x0) * (y - self.y0) / (self.y1 - self.y0)


def trapezoids(polys):
    walls = [Wall((-HALF, -HALF), (-HALF, HALF)), Wall((HALF, -HALF), (HALF, HALF))]
    for poly in polys:
        for k in range(len(poly)):
            walls.append(Wall(poly[k], poly[(k + 1) % len(poly)]))
    corner_ys = [y for poly in polys for _, y in poly]
    assert len(set(corner_ys)) == len(corner_ys), 'two corners at one height'
    ys = sorted(set(corner_ys) | {-HALF, HALF})
    starts, ends = {}, {}
    for w in walls:
        starts.setdefault(w.y0, []).append(w)
        ends.setdefault(w.y1, []).append(w)
    active, open_, traps = [], {}, []
    for lo, hi in zip(ys, ys[1:]):
        gone = set(map(id, ends.get(lo, ())))
        active = [w for w in active if id(w) not in gone] + starts.get(lo, [])
        mid = (lo + hi) / 2
        active.sort(key=lambda w: w.x_at(mid))
        assert len(active) % 2 == 0
        pieces = {(id(active[n]), id(active[n + 1])): (active[n], active[n + 1]) for n in range(0, len(active), 2)}
        for key in [k for k in open_ if k not in pieces]:
            traps.append((*open_.pop(key), lo))
        for key, (left, right) in pieces.items():
            if key not in open_:
                open_[key] = (left, right, lo)
    for left, right, bot in open_.values():
        traps.append((left, right, bot, HALF))
    traps.sort(key=lambda t: (t[2], t[0].x_at(t[2])))
    return [mpf.Trap(bot, top, f32(l.x_at(bot)), f32(r.x_at(bot)), f32(l.x_at(top)), f32(r.x_at(top)))
            for l, r, bot, top in traps]


def main():
    out = Path(sys.argv[1])
    traps = trapezoids(obstacles(random.Random(SEED)))
    rect = (-HALF, -HALF, HALF, HALF)
    plane = mpf.plane_records(traps, [], [], seeds=((0.0, 0.0),))
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(mpf.payload([plane], [0], rect=rect))
    print(f'{out}: {len(traps)} trapezoids')


if __name__ == '__main__':
    main()
