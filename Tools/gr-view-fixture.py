#!/usr/bin/python3
"""Writes Tests/Engine/Gr/fixtures/views.txt: frustum planes and unprojected
points of a few cameras, computed from the camera geometry with numpy in
double precision (not through the engine's matrices), for the view tests.

Camera: look-at from eye to target with an up vector; view space is x right,
y up, z forward (left-handed). A perspective camera has its far rectangle at
distance d, half sizes (w, h) from the field of view; the near plane is at
d / 1024. An orthographic camera maps the rectangle (x0, y0, x1, y1) over the
depth 0..depth.

Lines:
  persp kind fov d aspect ex ey ez tx ty tz ux uy uz
  ortho x0 y0 x1 y1 depth ex ey ez tx ty tz ux uy uz
  plane k nx ny nz d          (k = 0 left, 1 bottom, 2 right, 3 top, 4 far;
                               unit normal pointing out, inside when n.p + d <= 0)
  unproject x y far px py pz  (world point under device (x, y), far 0 or 1)
  depth L                     (distance from near-plane centre to far-plane centre)
"""
import math
import os
import sys

import numpy as np

F32 = np.float32


def basis(eye, target, up):
    f = target - eye
    f /= np.linalg.norm(f)
    s = np.cross(up, f)
    s /= np.linalg.norm(s)
    u = np.cross(f, s)
    return s, u, f


def half_sizes(kind, fov, d, aspect):
    t = math.tan(fov / 2) * d
    if kind == 0:
        a = min(aspect, float(F32(1.777778)))
        h = t / math.sqrt(a * a + 1)
        return h * aspect, h
    if kind == 1:
        return t, t / aspect
    return t * aspect, t


def plane(p0, p1, p2):
    n = np.cross(p2 - p1, p0 - p1)
    n /= np.linalg.norm(n)
    return n, -np.dot(n, p0)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), '..', 'Tests', 'Engine', 'Gr', 'fixtures', 'views.txt')
    rng = np.random.default_rng(20261227)
    lines = []
    devs = [(0, 0), (1, 1), (-1, 1), (0.5, -0.25), (-0.75, -0.9)]
    cases = [('persp', (0, 1.0, 48000.0, 2.0)), ('persp', (1, 1.2, 500.0, 1.333)),
             ('persp', (2, 0.8, 100.0, 0.75)), ('persp', (0, 1.5, 3000.0, 1.25)),
             ('ortho', (-10.0, -5.0, 30.0, 15.0, 200.0)), ('ortho', (0.0, 0.0, 640.0, 480.0, 1.0))]
    for kind, params in cases:
        eye = rng.uniform(-100, 100, 3)
        target = eye + rng.uniform(-1, 1, 3) * 50
        up = np.array([0.0, 0.0, 1.0]) if abs(target[2] - eye[2]) < 30 else np.array([1.0, 0.0, 0.0])
        # Inputs are written and used as 32-bit floats.
        eye, target, up = (np.array([float(F32(v)) for v in x]) for x in (eye, target, up))
        params = tuple(float(F32(p)) if isinstance(p, float) else p for p in params)
        s, u, f = basis(eye, target, up)
        to_world = lambda p: eye + p[0] * s + p[1] * u + p[2] * f
        if kind == 'persp':
            k, fov, d, aspect = params
            w, h = half_sizes(k, fov, d, aspect)
            lines.append('persp %d %.9g %.9g %.9g %s' % (k, fov, d, aspect, ' '.join(
                '%.9g' % v for v in np.concatenate([eye, target, up]))))
            corner = lambda x, y: to_world(np.array([x * w, y * h, d]))
            c = [eye, corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1)]
            planes = [plane(c[1], c[4], c[0]), plane(c[2], c[1], c[0]), plane(c[3], c[2], c[0]),
                      plane(c[4], c[3], c[0]), plane(c[1], c[2], c[3])]
            un = lambda x, y, W: to_world(np.array([x * w * W, y * h * W, d * W]))
            depth = d - d / 1024
        else:
            x0, y0, x1, y1, dep = params
            lines.append('ortho %.9g %.9g %.9g %.9g %.9g %s' % (x0, y0, x1, y1, dep, ' '.join(
                '%.9g' % v for v in np.concatenate([eye, target, up]))))
            cx, cy, hw, hh = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2
            pt = lambda x, y, z: to_world(np.array([cx + x * hw, cy + y * hh, z]))
            c = [pt(0, 0, 0), pt(-1, -1, dep), pt(1, -1, dep), pt(1, 1, dep), pt(-1, 1, dep)]
            b = [pt(-1, -1, 0), pt(1, -1, 0), pt(1, 1, 0), pt(-1, 1, 0)]
            planes = [plane(c[1], c[4], b[3]), plane(c[2], c[1], b[0]), plane(c[3], c[2], b[1]),
                      plane(c[4], c[3], b[2]), plane(c[3], c[4], c[1])]
            un = lambda x, y, W: to_world(np.array([cx + x * W * hw, cy + y * W * hh, dep * W]))
            depth = dep - dep / 1024
        for i, (n, dd) in enumerate(planes):
            lines.append('plane %d %.9g %.9g %.9g %.9g' % (i, n[0], n[1], n[2], dd))
        for x, y in devs:
            for far in (0, 1):
                W = 1.0 if far else 1.0 / 1024
                p = un(x, y, W)
                lines.append('unproject %.9g %.9g %d %.9g %.9g %.9g' % (x, y, far, p[0], p[1], p[2]))
        lines.append('depth %.9g' % depth)
    with open(out, 'w') as fh:
        fh.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
