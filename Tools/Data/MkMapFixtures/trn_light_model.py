#!/usr/bin/python3
"""A numpy model of the terrain's light maps for one chunk, written from the
rules alone, checked against a dump of ours.

Intensity of a sample: the unit normals of the four triangles the sample
forms with its left, right, upper and lower neighbours (96 units apart, x to
the right, y up, z down; a missing neighbour is the sample itself), summed
and normalised, facing (0, 0, 1) on flat ground; l = N.x L.x + N.z L.z
clamped to [0, 1], o = 1 - l, intensity round((1 - o^4) 255), with the sun
direction L = (cos 40 degrees, 0, sin 40 degrees).

Light texels at level v (n = 8 >> v texels a cell side): a masked cell is 0;
otherwise texel (k, m) of cell (a, b) interpolates the corner intensities on
the two triangles split along the top-right to bottom-left diagonal, and is
darkened to floor((M - E) t / M) by the shadow coverage E of the 272 x 272
bitmap (8-bit border): [1 2 1] x [1 2 1] weights of bits (v 0, M 16) or of
2 x 2 bit counts (v 1, M 64), plain counts of 4 x 4 (M 16) or 8 x 8 (M 64).

Light image: DXT5 blocks {255 - min, 255 - max, 3-bit codes of
round-ish(7 (t - min) / (max - min)) mapped 0 2 3 4 5 6 7 1, the shadow
colour twice, 0}; each level's 2 x 2 truncated averages make the next level;
a level under 4 x 4 is one block of the top-left 4 x 4 texels.

usage: trn_light_model.py --check DUMP
"""
import struct
import sys

import numpy as np

SHADOW_COLOUR_WORD = 0x18C318C3


def intensities(h, interior):
    """Model intensities of the 33 x 33 chunk samples where every neighbour
    is known (interior mask), with the terrain edges of the fixture: the top
    row (no upper neighbour) and the right column (no right neighbour)."""
    e = 0.6981317
    sun = np.array([np.cos(np.float32(e)), 0.0, np.sin(np.float32(e))])
    out = np.full(h.shape, -1, dtype=np.int64)
    rows, cols = h.shape
    for j in range(rows):
        for i in range(cols):
            if not interior[j, i]:
                continue
            c = float(h[j, i])
            left = float(h[j, i - 1])
            right = float(h[j, i + 1]) if i + 1 < cols else c
            up = float(h[j - 1, i]) if j > 0 else c
            down = float(h[j + 1, i])
            vs = [np.array([96.0, 0, right - c]), np.array([0, 96.0, up - c]),
                  np.array([-96.0, 0, left - c]), np.array([0, -96.0, down - c])]
            n = np.zeros(3)
            for a, b in zip(vs, vs[1:] + vs[:1]):
                x = np.cross(a, b)
                n += x / np.linalg.norm(x)
            n /= np.linalg.norm(n)
            if n[2] < 0:
                n = -n
            light = min(max(n[0] * sun[0] + n[2] * sun[2], 0.0), 1.0)
            out[j, i] = int(np.floor((1 - (1 - light) ** 4) * 255 + 0.5))
    return out


def texels(level, inten, mask, bits):
    n = 8 >> level
    side = 256 >> level
    out = np.zeros((side, side), dtype=np.int64)
    w = np.array([1, 2, 1])
    s = 1 << level
    counts = bits.reshape(272 // s, s, 272 // s, s).sum(axis=(1, 3))  # per texel-sized block
    border = 8 // s
    for b in range(32):
        for a in range(32):
            if (mask[b * 4 + a // 8] >> (7 - a % 8)) & 1:
                continue
            tl, tr = int(inten[b, a]), int(inten[b, a + 1])
            bl, br = int(inten[b + 1, a]), int(inten[b + 1, a + 1])
            for m in range(n):
                for k in range(n):
                    if k + m <= n:
                        v = (n * tl + k * (tr - tl) + m * (bl - tl) + n // 2) // n
                    else:
                        v = (n * br + (n - k) * (bl - br) + (n - m) * (tr - br) + n // 2) // n
                    x, y = a * n + k, b * n + m
                    if level <= 1:
                        win = counts[border + y - 1:border + y + 2, border + x - 1:border + x + 2]
                        cover, top = int((np.outer(w, w) * win).sum()), (16 if level == 0 else 64)
                    else:
                        cover, top = int(counts[border + y, border + x]), s * s
                    out[y, x] = (top - cover) * v // top
    return out


def encode(image):
    """The light image's levels as the encoder writes them, and the texels
    each level was made from."""
    side = image.shape[0]
    buf = image.copy()
    levels = []
    while True:
        blocks = max(side // 4, 1)
        data = bytearray()
        tex = buf[:max(side, 4), :max(side, 4)][:4 * blocks, :4 * blocks].copy()
        for by in range(blocks):
            for bx in range(blocks):
                v = tex[4 * by:4 * by + 4, 4 * bx:4 * bx + 4].reshape(16)
                lo, hi = int(v.min()), int(v.max())
                r = 458752 // (hi - lo) if hi > lo else 0
                code = 0
                for k in range(16):
                    idx = ((int(v[k]) - lo) * r + 32768) >> 16
                    code |= [0, 2, 3, 4, 5, 6, 7, 1][idx] << (3 * k)
                data += bytes([255 - lo, 255 - hi]) + code.to_bytes(6, 'little')
                data += struct.pack('<I', SHADOW_COLOUR_WORD) + bytes(4)
                q = v.reshape(4, 4)
                avg = (q[0::2, 0::2] + q[0::2, 1::2] + q[1::2, 0::2] + q[1::2, 1::2]) >> 2
                buf[2 * by:2 * by + 2, 2 * bx:2 * bx + 2] = avg
        levels.append((bytes(data), tex))
        if side == 1:
            break
        side //= 2
    return levels


def decode_alpha(block):
    a0, a1 = block[0], block[1]
    pal = [a0, a1] + ([((7 - i) * a0 + i * a1) // 7 for i in range(1, 7)] if a0 > a1
                      else [((5 - i) * a0 + i * a1) // 5 for i in range(1, 5)] + [0, 255])
    bits = int.from_bytes(block[2:8], 'little')
    return [pal[(bits >> (3 * k)) & 7] for k in range(16)]


def main():
    if len(sys.argv) != 3 or sys.argv[1] != '--check':
        print(__doc__)
        return 2
    data = open(sys.argv[2], 'rb').read()
    at = 0

    def take(n):
        nonlocal at
        chunk = data[at:at + n]
        at += n
        return chunk

    heights = np.frombuffer(take(33 * 33 * 4), dtype='<f4').reshape(33, 33)
    ours_int = np.frombuffer(take(33 * 33), dtype=np.uint8).reshape(33, 33).astype(np.int64)
    mask = take(128)
    bitmap = np.unpackbits(np.frombuffer(take(272 * 34), dtype=np.uint8)).reshape(272, 272).astype(np.int64)
    errors = []

    interior = np.zeros((33, 33), dtype=bool)
    interior[:32, 1:] = True  # every neighbour known: all but the left column and the bottom row
    model_int = intensities(heights, interior)
    diff = np.abs(model_int[interior] - ours_int[interior])
    if diff.max() > 1 or (diff > 0).mean() > 0.02:
        errors.append('intensities: %d differ, by up to %d' % ((diff > 0).sum(), diff.max()))

    for level in range(4):
        side = 256 >> level
        ours_tex = np.frombuffer(take(side * side), dtype=np.uint8).reshape(side, side).astype(np.int64)
        model_tex = texels(level, ours_int, mask, bitmap)
        if not np.array_equal(ours_tex, model_tex):
            bad = np.argwhere(ours_tex != model_tex)
            y, x = bad[0]
            errors.append('level %d texels: %d differ, first (%d, %d) ours %d model %d'
                          % (level, len(bad), x, y, ours_tex[y, x], model_tex[y, x]))
        for l, (want, src) in enumerate(encode(model_tex)):
            got = take(len(want))
            if got != want:
                errors.append('level %d image level %d differs from the model' % (level, l))
            # an independent decode of ours: the darkness within half a step
            # of the alpha ramp of the block's texels
            blocks = src.shape[0] // 4
            for b in range(blocks * blocks):
                by, bx = divmod(b, blocks)
                v = src[4 * by:4 * by + 4, 4 * bx:4 * bx + 4].reshape(16)
                alphas = decode_alpha(got[16 * b:16 * b + 16])
                tol = (int(v.max()) - int(v.min())) // 14 + 1
                if any(abs(a - (255 - int(t))) > tol for a, t in zip(alphas, v)):
                    errors.append('level %d image level %d block %d decodes off its texels' % (level, l, b))
                    break
    if at != len(data):
        errors.append('%d bytes left in the dump' % (len(data) - at))
    for e in errors[:20]:
        print(e)
    print('light maps at 4 levels, %d errors' % len(errors))
    return 1 if errors else 0


if __name__ == '__main__':
    sys.exit(main())
