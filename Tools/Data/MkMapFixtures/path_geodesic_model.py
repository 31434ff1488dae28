#!/usr/bin/python3
"""Shortest walking distances over the walls fixture's ground, as a check of
the path distance service (Tests/Engine/Map/data/walls-geodesic.txt).

The walkable area is the 300 x 300 square (0..300)^2 without the open hole
(100..200)^2, with the cap (100, 300)-(250, 300)-(200, 400)-(150, 400) on
top: the polygons mk_path_fixtures.py writes as trapezoids. Distances come
from a visibility graph over the area's reflex corners and Dijkstra; a
segment is walkable when no sample along it leaves the area. Points off the
area by 50 units or more have no path (the path maps locate points only
within 50 units; nearer ones are not written here). Nothing here reads the
client's code.

  path_geodesic_model.py [--check] [OUT]
Each line: ax ay bx by distance (-1: no path), floats printed with %.3f
after rounding the inputs to multiples of 0.5.
"""
import heapq
import math
import random
import sys
from pathlib import Path

TRAPS = [  # (bottom y, top y, bottom-left x, bottom-right x, top-left x, top-right x)
    (0, 100, 0, 300, 0, 300), (100, 200, 0, 100, 0, 100), (100, 200, 200, 300, 200, 300),
    (200, 300, 0, 300, 0, 300), (300, 400, 100, 250, 150, 200),
]
CORNERS = [(100, 100), (200, 100), (200, 200), (100, 200), (100, 300), (250, 300)]
EPS = 1e-6


def inside(x, y):
    for b, t, bl, br, tl, tr in TRAPS:
        if b - EPS <= y <= t + EPS:
            k = (y - b) / (t - b)
            if bl + (tl - bl) * k - EPS <= x <= br + (tr - br) * k + EPS:
                return True
    return False


def distance_to_area(x, y):
    best = math.inf
    for b, t, bl, br, tl, tr in TRAPS:
        quad = [(tl, t), (tr, t), (br, b), (bl, b)]
        for i in range(4):
            ax, ay = quad[i]
            bx, by = quad[(i + 1) % 4]
            dx, dy = bx - ax, by - ay
            L = dx * dx + dy * dy
            s = 0 if L == 0 else max(0, min(1, ((x - ax) * dx + (y - ay) * dy) / L))
            best = min(best, math.hypot(ax + s * dx - x, ay + s * dy - y))
    return best


def visible(a, b):
    n = max(2, int(math.hypot(b[0] - a[0], b[1] - a[1]) * 4))
    return all(inside(a[0] + (b[0] - a[0]) * i / n, a[1] + (b[1] - a[1]) * i / n) for i in range(n + 1))


def shortest(a, b):
    if not inside(*a) or not inside(*b):
        return -1.0
    nodes = [a, b] + CORNERS
    dist = [math.inf] * len(nodes)
    dist[0] = 0
    queue = [(0, 0)]
    while queue:
        d, i = heapq.heappop(queue)
        if d > dist[i]:
            continue
        if i == 1:
            return d
        for j in range(len(nodes)):
            if j != i and visible(nodes[i], nodes[j]):
                nd = d + math.hypot(nodes[j][0] - nodes[i][0], nodes[j][1] - nodes[i][1])
                if nd < dist[j]:
                    dist[j] = nd
                    heapq.heappush(queue, (nd, j))
    return -1.0


def point(rng):
    # Mostly points on the area; one in ten at least 50.5 units off it (the
    # 50-unit band around it would be located onto it).
    off = rng.random() < 0.1
    while True:
        p = (round(rng.uniform(-100, 400) * 2) / 2, round(rng.uniform(-100, 500) * 2) / 2)
        if (not off and inside(*p)) or (off and distance_to_area(*p) >= 50.5):
            return p


def lines():
    rng = random.Random(0x9A7E)
    out = []
    for _ in range(300):
        a, b = point(rng), point(rng)
        out.append('%.3f %.3f %.3f %.3f %.3f' % (*a, *b, shortest(a, b)))
    return out


def main():
    args = sys.argv[1:]
    check = '--check' in args
    args = [a for a in args if a != '--check']
    out = Path(args[0]) if args else Path(__file__).resolve().parents[3] / 'Tests/Engine/Map/data/walls-geodesic.txt'
    text = '\n'.join(lines()) + '\n'
    if check:
        if out.read_text() != text:
            print('%s differs from the model' % out)
            return 1
        return 0
    out.write_text(text)
    return 0


if __name__ == '__main__':
    sys.exit(main())
