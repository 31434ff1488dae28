#!/usr/bin/python3
"""Checks the world map's explored-area shading against a numpy model.

Usage: shade_model.py MASK CELLS DDS

MASK holds u32 width, u32 height (cells) and the mask words (row r starts at
word r * width / 32, cell c is bit c & 31 of word c >> 5). CELLS holds, per
cell in row-major order, the client's nine-bit code (u32) and its four corner
coverages TL, TR, BL, BR (float32). DDS is the client's DXT3 coverage image of
the whole mask (one 4 x 4 block per cell); Pillow decodes it and its alpha is
compared with the model's. Written from the shading rule alone: the coverage
at a corner is the fraction of explored cells among the four that meet there,
cells outside the mask unexplored. Prints what differs; exit status 1 then.
"""
import sys

import numpy as np
from PIL import Image


def load_mask(path):
    raw = np.fromfile(path, dtype="<u4")
    w, h = int(raw[0]), int(raw[1])
    words = raw[2:].reshape(h, w // 32)
    bits = (words[:, :, None] >> np.arange(32, dtype=np.uint32)) & 1
    return bits.reshape(h, w).astype(np.int64)


def model(mask):
    h, w = mask.shape
    p = np.zeros((h + 2, w + 2), dtype=np.int64)
    p[1:-1, 1:-1] = mask
    code = np.zeros((h, w), dtype=np.int64)
    b = {}
    for dr in (-1, 0, 1):
        for dc in (-1, 0, 1):
            k = 3 * (dr + 1) + (dc + 1)
            b[k] = p[1 + dr:1 + dr + h, 1 + dc:1 + dc + w]
            code |= b[k] << k
    tl = (b[0] + b[1] + b[3] + b[4]) / 4.0
    tr = (b[1] + b[2] + b[4] + b[5]) / 4.0
    bl = (b[3] + b[4] + b[6] + b[7]) / 4.0
    br = (b[4] + b[5] + b[7] + b[8]) / 4.0
    # Alpha of the 4 x 4 texels of each block: bilinear between the corners
    # at steps of a quarter, 4 bits, 0 where the whole neighbourhood is empty.
    t = np.array([0, 0.25, 0.5, 0.75], dtype=np.float32)
    ty = t[None, None, :, None]
    tx = t[None, None, None, :]
    f = lambda a: a.astype(np.float32)[:, :, None, None]
    left = f(tl) + (f(bl) - f(tl)) * ty
    right = f(tr) + (f(br) - f(tr)) * ty
    value = left + (right - left) * tx
    alpha = np.floor(np.float32(15) * value).astype(np.int64)
    alpha[code == 0] = 0
    texels = alpha.transpose(0, 2, 1, 3).reshape(h * 4, w * 4)
    return code, np.stack([tl, tr, bl, br], axis=-1), texels


def main():
    mask = load_mask(sys.argv[1])
    h, w = mask.shape
    cells = np.fromfile(sys.argv[2], dtype=np.dtype([("code", "<u4"), ("c", "<f4", 4)]))
    code, corners, texels = model(mask)
    bad = 0
    got_code = cells["code"].reshape(h, w)
    got_c = cells["c"].reshape(h, w, 4)
    for r, c in zip(*np.nonzero(got_code != code)):
        print("cell (%d, %d): code %03x, model %03x" % (c, r, got_code[r, c], code[r, c]))
        bad += 1
    for r, c in zip(*np.nonzero(np.any(got_c != corners, axis=-1))):
        print("cell (%d, %d): corners %s, model %s" % (c, r, got_c[r, c], corners[r, c]))
        bad += 1
    image = Image.open(sys.argv[3])
    if image.size != (w * 4, h * 4):
        print("picture of %s, want %s" % (image.size, (w * 4, h * 4)))
        return 1
    alpha = np.asarray(image.convert("RGBA"))[:, :, 3].astype(np.int64)
    want = texels * 17  # 4-bit alpha widened to 8 bits
    for y, x in list(zip(*np.nonzero(alpha != want)))[:20]:
        print("texel (%d, %d): alpha %d, model %d" % (x, y, alpha[y, x], want[y, x]))
        bad += 1
    print("%d cells, %d differences" % (h * w, bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
