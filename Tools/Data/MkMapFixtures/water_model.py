#!/usr/bin/python3
"""Checks the water's mesh and generated texture levels against their
formulas, recomputed here with numpy from the layer's definition:

  mesh     a centre vertex and 16 rings of 24; ring i has radius
           (i/15)^2 * R, vertex j lies at angle 2 pi (j mod 23) / 23, z = 0,
           normal (0, 0, -1); the fan (0, i+2, i+1), (0, 1, 24), then two
           triangles per ring cell
  falloff  floor(255 / (i/n + 1)^8) in column i of a level of width n
  bump     u, v = round(k * sum of 24/32/24/32 cos / sin of a3, a2, a1, a4)
  glow     floor(clamp((1 - 1.6666666 d)^8 * 255, 0, 255))

The mesh radius R is 28072 unless the dump's "radius R" line gives another.
usage: water_model.py DUMP  (written by WaterTest.CTEST_GeometryDump and
                             DrawnGeometry.CTEST_Dump)"""
import sys

import numpy as np


def main(path):
    verts, idx, fails = [], [], []
    levels = {'falloff': [], 'bump': [], 'glow': []}
    R = 28072.0
    for line in open(path):
        w = line.split()
        if w[0] == 'radius':
            R = float(w[1])
        elif w[0] == 'v':
            verts.append([float(x) for x in w[1:]])
        elif w[0] == 'i':
            idx.append(int(w[1]))
        else:
            levels[w[0]].append(w[1:])
    verts = np.array(verts)
    i = np.repeat(np.arange(16), 24)
    j = np.tile(np.arange(24), 16)
    r = (i / 15.0) ** 2 * R
    a = 2 * np.pi * (j % 23) / 23
    want = np.zeros((385, 4))
    want[1:, 0] = r * np.cos(a)
    want[1:, 1] = r * np.sin(a)
    want[:, 3] = -1
    if verts.shape != (385, 4) or np.abs(verts - want).max() > 0.02:
        fails.append('mesh vertices')
    wi = []
    for k in range(23):
        wi += [0, k + 2, k + 1]
    wi += [0, 1, 24]
    for e in range(15):
        b = 24 * e + 1
        for k in range(23):
            wi += [b + k, b + k + 1, b + 24 + k + 1, b + k, b + 24 + k + 1, b + 24 + k]
    if idx != wi:
        fails.append('mesh indices')

    for w in levels['falloff']:
        n, m = int(w[0]), int(w[1])
        got = np.array([int(x) for x in w[2:]]).reshape(m, n)
        col = np.floor(255 / (np.arange(n) / n + 1) ** 8)
        if np.abs(got - col[None, :]).max() > 1:
            fails.append('falloff %d' % n)
    for w in levels['bump']:
        n, k = int(w[0]), float(w[1])
        got = np.array([int(x) for x in w[2:]]).reshape(n, n, 2)
        y = np.arange(n)[:, None] / n - 0.5
        x = np.arange(n)[None, :] / n - 0.5
        a1, a2, a3, a4 = (0.85 * x - y) * 150, (0.85 * y - x) * 80, (x + y) * 140, (x + y) * 55
        u = np.floor((24 * np.cos(a3) + 32 * np.cos(a2) + 24 * np.cos(a1) + 32 * np.cos(a4)) * k + 0.5)
        v = np.floor((24 * np.sin(a3) + 32 * np.sin(a2) + 24 * np.sin(a1) + 32 * np.sin(a4)) * k + 0.5)
        # Single precision angles of up to 200 radians: a unit of rounding either way.
        if np.abs(got[..., 0] - u).max() > 1 or np.abs(got[..., 1] - v).max() > 1:
            fails.append('bump %d' % n)
    for w in levels['glow']:
        n = int(w[0])
        got = np.array([int(x) for x in w[1:]]).reshape(n, n)
        y = np.arange(n)[:, None] / n - 0.5
        x = np.arange(n)[None, :] / n - 0.5
        d = np.sqrt(x * x + y * y)
        g = np.floor(np.clip((1 - 1.6666666 * d) ** 8 * 255, 0, 255))
        if np.abs(got - g).max() > 1:
            fails.append('glow %d' % n)
    if len(levels['bump']) != 9 or len(levels['falloff']) != 9:
        fails.append('level count')
    if fails:
        sys.exit('water model disagrees: ' + ', '.join(fails))
    print('water mesh and %d levels agree' % sum(len(v) for v in levels.values()))


if __name__ == '__main__':
    main(sys.argv[1])
