#!/usr/bin/python3
"""Which trapezoid of the walls fixture holds each of a set of points, by a
numpy point-in-trapezoid test written from the trapezoid definition
(bottom y < y < top y, on or inside both sides), and the nearest trapezoid
within 50 units of the points that none holds
(Tests/Engine/Path/data/walls-locate.txt). Nothing here reads the client's code.

  path_locate_model.py [--check] [OUT]      (Debian's /usr/bin/python3, numpy)
Each line: x y exact nearest (-1: none). Points keep off the trapezoid
boundaries, and a point whose two nearest trapezoids are within 1 unit of
each other is left out.
"""
import sys
from pathlib import Path

import numpy as np

# (bottom y, top y, bottom-left x, bottom-right x, top-left x, top-right x), as mk_path_fixtures.walls_traps().
TRAPS = np.array([
    (0, 100, 0, 300, 0, 300), (100, 200, 0, 100, 0, 100), (100, 200, 200, 300, 200, 300),
    (200, 300, 0, 300, 0, 300), (300, 400, 100, 250, 150, 200),
], dtype=np.float64)


def inside(px, py):
    b, t, bl, br, tl, tr = (TRAPS[:, i][None, :] for i in range(6))
    x, y = px[:, None], py[:, None]
    k = (y - b) / (t - b)
    return (b < y) & (y < t) & (x >= bl + (tl - bl) * k) & (x <= br + (tr - br) * k)


def segment_dist2(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    L = dx * dx + dy * dy
    s = np.clip(((x - ax) * dx + (y - ay) * dy) / np.where(L == 0, 1, L), 0, 1)
    return (ax + s * dx - x) ** 2 + (ay + s * dy - y) ** 2


def dist2(px, py):
    b, t, bl, br, tl, tr = (TRAPS[:, i][None, :] for i in range(6))
    x, y = px[:, None], py[:, None]
    edges = [(tl, t, tr, t), (tr, t, br, b), (br, b, bl, b), (bl, b, tl, t)]
    return np.min([segment_dist2(x, y, *e) for e in edges], axis=0)


def lines():
    rng = np.random.default_rng(0x10CA7E)
    px = np.floor(rng.uniform(-80, 380, 4000)) + 0.37
    py = np.floor(rng.uniform(-80, 480, 4000)) + 0.11
    ins = inside(px, py)
    d2 = dist2(px, py)
    order = np.sort(np.sqrt(d2), axis=1)
    out = []
    for i in range(len(px)):
        held = np.nonzero(ins[i])[0]
        exact = int(held[0]) if len(held) else -1
        nearest = exact
        if exact < 0:
            if order[i, 1] - order[i, 0] < 1:
                continue
            j = int(np.argmin(d2[i]))
            nearest = j if d2[i, j] < 2500 else -1
        out.append('%.2f %.2f %d %d' % (px[i], py[i], exact, nearest))
        if len(out) == 1500:
            break
    return out


def main():
    args = sys.argv[1:]
    check = '--check' in args
    args = [a for a in args if a != '--check']
    out = Path(args[0]) if args else Path(__file__).resolve().parents[3] / 'Tests/Engine/Path/data/walls-locate.txt'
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
