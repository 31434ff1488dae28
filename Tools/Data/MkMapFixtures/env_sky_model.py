#!/usr/bin/python3
"""The sky dome's geometry from its ring table, in numpy, checked against the
client's dome (the EnvSkyTest.CTEST_DomeDump test): 11 rings of 24 vertices, vertex i
of ring r at angle 2 pi i / 23 with position (cos a R f, sin a R f, -R h),
grey level max((1 - v)^2 x 255, 1) truncated, texture coordinates
(1 - i / 23, v), and two triangles per quad between rings r and r + 1.

usage: env_sky_model.py DUMP"""
import sys

import numpy as np

RINGS = [(0, 1, 1), (0.03125, 1, 0.96875), (0.0625, 1, 0.9375), (0.125, 1, 0.875), (0.25, 1, 0.75),
         (1, 1, 0.25), (1, 0.5, 0.125), (1, 0.25, 0.0625), (1, 0.125, 0.03125), (1, 0.0625, 0.015625),
         (1, 0, 0.001953)]


def model(radius):
    verts = []
    for h, f, v in RINGS:
        g = int(max((1 - v) ** 2 * 255, 1)) & 255
        for i in range(24):
            a = 2 * np.pi * i / 23
            verts.append((np.cos(a) * radius * f, np.sin(a) * radius * f, -radius * h,
                          g | g << 8 | g << 16 | 0xFF000000, 1 - i / 23, v))
    indices = []
    for r in range(10):
        b = 24 * r
        for i in range(23):
            j = (i + 1) % 24
            indices += [b + i, b + 24 + j, b + j, b + i, b + 24 + i, b + 24 + j]
    return np.array(verts, dtype=np.float64), indices


def main():
    lines = open(sys.argv[1]).read().split('\n')
    radius = float(lines[0].split()[1])
    n = int(lines[1].split()[1])
    got = np.array([[float(t) for t in l.split()] for l in lines[2:2 + n]])
    m = int(lines[2 + n].split()[1])
    got_idx = [int(l) for l in lines[3 + n:3 + n + m]]
    want, want_idx = model(radius)
    ok = True
    if got.shape != want.shape or len(got_idx) != 1380:
        print('shape %r, %d indices; the model has %r, 1380' % (got.shape, len(got_idx), want.shape))
        sys.exit(1)
    pos = np.abs(got[:, :3] - want[:, :3]).max()
    if pos > radius * 1e-6 + 0.01:
        print('positions differ by up to %g' % pos)
        ok = False
    if not np.array_equal(got[:, 3], want[:, 3]):
        print('colours differ at vertices %r' % np.nonzero(got[:, 3] != want[:, 3])[0][:10])
        ok = False
    if np.abs(got[:, 4:] - want[:, 4:]).max() > 1e-6:
        print('texture coordinates differ')
        ok = False
    if got_idx != want_idx:
        print('indices differ')
        ok = False
    print('%d vertices and %d indices checked' % (n, m))
    sys.exit(0 if ok else 1)


if __name__ == '__main__':
    main()
