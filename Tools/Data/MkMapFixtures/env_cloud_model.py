#!/usr/bin/python3
"""Checks the cloud layers' disc against its definition, recomputed with
numpy: a centre vertex (white, opaque, texture (0, 0)), then 7 rings
k = 0..6 of 24 vertices with q = k/6 and a = 2 pi i / 23: position
(cos a q 28072, sin a q 28072, 0), alpha truncate((1 - q^2) 255), texture
(cos a q / 2, sin a q / 2); the fan (0, i+1, i+2), (0, 24, 1), then two
triangles per ring cell.

usage: env_cloud_model.py DUMP  (written by EnvCloudTest.CTEST_DiscDump)"""
import sys

import numpy as np


def main(path):
    v, idx = [], []
    for line in open(path):
        w = line.split()
        if w[0] == 'v':
            v.append([float(x) for x in w[1:]])
        else:
            idx.append(int(w[1]))
    v = np.array(v)
    k = np.repeat(np.arange(7), 24)
    i = np.tile(np.arange(24), 7)
    q = k / 6.0
    a = 2 * np.pi * i / 23
    want = np.zeros((169, 7))
    want[0] = [0, 0, 0, 255, 0xFFFFFF, 0, 0]
    want[1:, 0] = np.cos(a) * q * 28072
    want[1:, 1] = np.sin(a) * q * 28072
    want[1:, 3] = np.floor((1 - q * q) * 255)
    want[1:, 4] = 0xFFFFFF
    want[1:, 5] = np.cos(a) * q * 0.5
    want[1:, 6] = np.sin(a) * q * 0.5
    fails = []
    if v.shape != want.shape:
        fails.append('vertex count')
    else:
        tol = np.array([0.02, 0.02, 0, 1, 0, 1e-6, 1e-6])
        if (np.abs(v - want) > tol).any():
            fails.append('vertices')
    wi = []
    for n in range(23):
        wi += [0, n + 1, n + 2]
    wi += [0, 24, 1]
    for r in range(6):
        b = 24 * r + 1
        for n in range(23):
            wi += [b + n, b + 24 + n + 1, b + n + 1, b + n, b + 24 + n, b + 24 + n + 1]
    if idx != wi:
        fails.append('indices')
    if fails:
        sys.exit('cloud disc disagrees: ' + ', '.join(fails))
    print('cloud disc of %d vertices and %d indices agrees' % (len(v), len(idx)))


if __name__ == '__main__':
    main(sys.argv[1])
