#!/usr/bin/python3
"""The numpy peer of the world map shading benchmark.

Reads u32 width, u32 height and the mask words from the file named on the
command line, then, for every line "go" on its input, shades the whole mask
the vectorised way and answers the seconds it took: the nine-bit codes of
every cell, the four corner coverages, every detail tile's vertices (x, y, z,
u, v, c, c as float32, four a cell) and the overview's DXT3 alpha halves
(4-bit alpha, 0 where the neighbourhood is empty). Prints "ready" first.
"""
import sys
import time

import numpy as np


def shade(bits):
    h, w = bits.shape
    p = np.zeros((h + 2, w + 2), dtype=np.uint8)
    p[1:-1, 1:-1] = bits
    b = [p[1 + dr:1 + dr + h, 1 + dc:1 + dc + w] for dr in (-1, 0, 1) for dc in (-1, 0, 1)]
    code = np.zeros((h, w), dtype=np.uint16)
    for k in range(9):
        code |= b[k].astype(np.uint16) << k
    q = np.float32(0.25)
    tl = (b[0] + b[1] + b[3] + b[4]) * q
    tr = (b[1] + b[2] + b[4] + b[5]) * q
    bl = (b[3] + b[4] + b[6] + b[7]) * q
    br = (b[4] + b[5] + b[7] + b[8]) * q
    # Vertices: per cell TL, TR, BL, BR in plane coordinates.
    ys, xs = np.mgrid[0:h, 0:w].astype(np.float32)
    v = np.empty((h, w, 4, 7), dtype=np.float32)
    for k, (dx, dy, c) in enumerate(((0, 0, tl), (1, 0, tr), (0, 1, bl), (1, 1, br))):
        v[:, :, k, 0] = (xs + dx) * 32
        v[:, :, k, 1] = -(ys + dy) * 32
        v[:, :, k, 2] = 0
        v[:, :, k, 3] = ((xs % 16) + dx) / 16
        v[:, :, k, 4] = ((ys % 16) + dy) / 16
        v[:, :, k, 5] = c
        v[:, :, k, 6] = c
    # Overview: 16 texels a cell, bilinear at quarter steps, 4 bits each.
    t = np.array([0, 0.25, 0.5, 0.75], dtype=np.float32)
    left = tl[:, :, None] + (bl - tl)[:, :, None] * t
    right = tr[:, :, None] + (br - tr)[:, :, None] * t
    val = left[:, :, :, None] + (right - left)[:, :, :, None] * t
    nib = np.floor(np.float32(15) * val).astype(np.uint8).reshape(h, w, 16)
    nib[code == 0] = 0
    alpha = (nib[:, :, 0::2] | (nib[:, :, 1::2] << 4)).astype(np.uint8)
    return code, v, alpha


def main():
    raw = np.fromfile(sys.argv[1], dtype="<u4")
    w, h = int(raw[0]), int(raw[1])
    words = raw[2:].reshape(h, w // 32)
    bits = ((words[:, :, None] >> np.arange(32, dtype=np.uint32)) & 1).reshape(h, w).astype(np.uint8)
    shade(bits)
    print("ready", flush=True)
    for line in sys.stdin:
        if line.strip() != "go":
            break
        start = time.perf_counter()
        shade(bits)
        print("%.9f" % (time.perf_counter() - start), flush=True)


if __name__ == "__main__":
    main()
