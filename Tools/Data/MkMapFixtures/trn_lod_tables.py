#!/usr/bin/python3
"""The chunk meshing tables built in Python from their rules alone: the
bintree from its two root triangles and the child rule (children of p share
the midpoint m of p's hypotenuse; for p of even level child 2p+2 is
{m, right, apex} and 2p+3 is {m, apex, left}, swapped for odd levels), the
base neighbours by comparing hypotenuses (mirrored across the chunk border),
and the quadtree's same-size neighbours by position.

usage: trn_lod_tables.py OUT_FILE | --check FILE
Lines: "B node ax ay lx ly rx ry base" for 4094 bintree nodes, then
"Q node x y size left right top bottom" for 1365 quadtree nodes.
"""
import sys


def level(n):
    k = 0
    while 2 ** (k + 2) - 2 <= n:
        k += 1
    return k


def bintree():
    tri = [((0, 0), (32, 0), (0, 32)), ((32, 32), (0, 32), (32, 0))]
    n = 2
    while len(tri) < 4094:
        p = (n - 2) // 2
        a, l, r = tri[p]
        m = ((l[0] + r[0]) // 2, (l[1] + r[1]) // 2)
        first = n == 2 * p + 2
        if (level(p) % 2 == 0) == first:
            tri.append((m, r, a))
        else:
            tri.append((m, a, l))
        n += 1
    base = []
    for i, (a, l, r) in enumerate(tri):
        k = level(i)
        hyp = {l, r}
        if l[0] == r[0] and l[0] in (0, 32):
            want = {(32 - l[0], l[1]), (32 - r[0], r[1])}
        elif l[1] == r[1] and l[1] in (0, 32):
            want = {(l[0], 32 - l[1]), (r[0], 32 - r[1])}
        else:
            want = hyp
        lo, hi = 2 ** (k + 1) - 2, 2 ** (k + 2) - 2
        found = [j for j in range(lo, hi) if j != i and {tri[j][1], tri[j][2]} == want]
        if want != hyp:
            found = [j for j in range(lo, hi) if {tri[j][1], tri[j][2]} == want]
        assert len(found) == 1, (i, found)
        base.append(found[0])
    return tri, base


def quadtree():
    nodes = [(0, 0, 32)]
    for n in range(1, 1365):
        px, py, pw = nodes[(n - 1) // 4]
        k, w = (n - 1) % 4, pw // 2
        nodes.append((px + (k % 2) * w, py + (k // 2) * w, w))
    where = {nd: i for i, nd in enumerate(nodes)}
    out = []
    for i, (x, y, w) in enumerate(nodes):
        nb = [where[((x + dx) % 32, (y + dy) % 32, w)] for dx, dy in ((-w, 0), (w, 0), (0, -w), (0, w))]
        out.append((x, y, w, nb))
    return out


def text():
    tri, base = bintree()
    lines = ['B %d %d %d %d %d %d %d %d' % (i, *t[0], *t[1], *t[2], base[i]) for i, t in enumerate(tri)]
    lines += ['Q %d %d %d %d %d %d %d %d' % (i, x, y, w, *nb) for i, (x, y, w, nb) in enumerate(quadtree())]
    return '\n'.join(lines) + '\n'


if __name__ == '__main__':
    if sys.argv[1:2] == ['--check']:
        same = open(sys.argv[2]).read() == text()
        print('LOD tables', 'match' if same else 'DIFFER from the construction')
        sys.exit(0 if same else 1)
    open(sys.argv[1], 'w').write(text())
