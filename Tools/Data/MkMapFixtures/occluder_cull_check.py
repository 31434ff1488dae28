#!/usr/bin/python3
"""Checks the scene view's occluder culling against the geometry, in double
precision with numpy: every box the view culls (the dump holds only boxes
inside the frustum) must lie wholly behind one quad within 20000 of the eye,
that is all eight corners beyond the quad's plane as seen from the eye and
inside the four planes through the eye and its edges; and every box whose
bounding sphere lies so behind a quad by a margin must be culled.

  occluder_cull_check.py DUMP
"""
import sys

import numpy as np

GATHER = 20000.0
MARGIN = 1e-3  # relative to the sphere's radius


def planes(eye, q):
    """Five planes (n, d) of a quad, inside where n.p + d <= 0."""
    c = q.mean(axis=0)
    n = np.cross(q[1] - q[0], q[2] - q[0])
    n /= np.linalg.norm(n)
    if np.dot(n, eye - q[0]) < 0:
        n = -n
    out = [(n, -np.dot(n, q[0]))]  # the eye's side is outside
    for i in range(4):
        a, b = q[i], q[(i + 1) % 4]
        m = np.cross(b - a, eye - a)
        m /= np.linalg.norm(m)
        if np.dot(m, c) + -np.dot(m, eye) > 0:
            m = -m  # the quad's centre is inside
        out.append((m, -np.dot(m, eye)))
    return out


def main():
    eye, quads, boxes = None, [], []
    for line in open(sys.argv[1]):
        f = line.split()
        if f[0] == 'eye':
            eye = np.array(list(map(float, f[1:4])))
        elif f[0] == 'quad':
            quads.append(np.array(list(map(float, f[1:13]))).reshape(4, 3))
        elif f[0] == 'box':
            boxes.append(list(map(float, f[1:7])) + [int(f[7])])
    near = [q for q in quads if np.linalg.norm(q.mean(axis=0) - eye) <= GATHER]
    sets = [planes(eye, q) for q in near]
    signs = np.array([[sx, sy, sz] for sx in (-1, 1) for sy in (-1, 1) for sz in (-1, 1)], dtype=float)
    culled = wrong = missed = 0
    for b in boxes:
        c, h, visible = np.array(b[0:3]), np.array(b[3:6]), b[6]
        corners = c + signs * h
        r = np.linalg.norm(h)
        behind = any(all(np.all(corners @ n + d <= 1e-6 * r) for n, d in s) for s in sets)
        sphere_behind = any(all(np.dot(n, c) + d <= -r * (1 + MARGIN) for n, d in s) for s in sets)
        if not visible:
            culled += 1
            if not behind:
                wrong += 1
                print('culled but not wholly behind a quad:', b)
        elif sphere_behind:
            missed += 1
            print('wholly behind a quad but drawn:', b)
    print('%d boxes, %d culled, %d culled wrongly, %d missed' % (len(boxes), culled, wrong, missed))
    if culled < 100 or wrong or missed:
        sys.exit(1)


if __name__ == '__main__':
    main()
