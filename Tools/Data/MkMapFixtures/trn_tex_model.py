#!/usr/bin/python3
"""Terrain texture files: 256 x 256 DXT3 pictures written as a one-level
"attx" image, and a model of their one-time expansion written from the file
layout alone (struct only).

The expanded file is the picture, a chunked file ("ffcv", type 7) holding
chunk 1, a "dds" picture of 16 blend tiles (DXT3, 128 x 128, 4 levels,
stored tile by tile), and chunk 2, the texture's 5:6:5 colour, then the
trailer {offset of the chunked file, 0, "XTTA"}. The tiles come from the
picture's 64 x 64 level by the corner-mask pattern table: pattern q is
quadrant q (0 top-left .. 3 bottom-right), with bit 15 turned by 180 degrees
(blocks mirrored inside the quadrant, the 16 alphas and 16 colour indices of
each block reversed). A second pattern is blended over the first; the tile
then shows the larger of the two alphas. The colour is the first texel of
the 1 x 1 level, expanded to 8 bits per channel (with the two thirds
colours, or the midpoint when colour 0 is not above colour 1) and packed
back to 5:6:5 with rounding.

usage: trn_tex_model.py --inputs FILE    writes generated pictures
       trn_tex_model.py --check FILE     checks a dump of expansions
       trn_tex_model.py --corpus FOLDER  writes the fuzz target's seeds

Inputs file: u32 count, then per picture u32 length and the "attx" bytes.
Dump file: u32 count, then per case u32 length, the input, u32 length, the
expanded file, the 64 x 64 level (256 blocks) and the 1 x 1 level (one
block) of the picture's chain as the expansion built it.
"""
import random
import struct
import sys

PATTERNS = [
    (0x8000, 0x0000), (0x8003, None), (0x0001, None), (0x8000, None),
    (0x8001, None), (0x0002, None), (0x8001, 0x0001), (0x0002, 0x0001),
    (0x0003, None), (0x8003, 0x0003), (0x8002, None), (0x8000, 0x0003),
    (0x0000, None), (0x0000, 0x8003), (0x0000, 0x0001), (0x8002, 0x0002),
]


def attx(blocks, side=256):
    """A one-level "attx" image with no coding stages: the level head
    {bytes, flags 0}, then every block's two alpha words, then every block's
    colour word, then every block's index word."""
    words = []
    for b in blocks:
        words += struct.unpack('<2I', b[:8])
    words += [struct.unpack('<I', b[8:12])[0] for b in blocks]
    words += [struct.unpack('<I', b[12:16])[0] for b in blocks]
    level = struct.pack('<%dI' % len(words), *words)
    return b'ATTX' + b'DXT3' + struct.pack('<HH', side, side) + struct.pack('<II', 8 + len(level), 0) + level


def dds_dxt3(side, levels, data):
    """A "dds" picture of DXT3 levels (standard 124-byte header)."""
    pf = struct.pack('<II4s5I', 32, 4, b'DXT3', 0, 0, 0, 0, 0)
    head = struct.pack('<7I', 124, 0x000A1007, side, side, side * side, 0, levels) + b'\0' * 44 + pf
    head += struct.pack('<5I', 0x401008, 0, 0, 0, 0)
    return b'DDS ' + head + data


def expanded(picture_bytes, tiles, colour_word, trailer_zero=0):
    """An expanded file around a picture's bytes: the chunked file with the
    tile picture and the colour chunk, and the trailer."""
    riff = b'ffcv\x07' + struct.pack('<II', 1, len(tiles)) + tiles
    riff += struct.pack('<II', 2, len(colour_word)) + colour_word
    return picture_bytes + riff + struct.pack('<II4s', len(picture_bytes), trailer_zero, b'XTTA')


def corpus(folder):
    """Seeds of the texture file fuzz target: pictures of the right and
    wrong kinds and sizes, cut short, and expanded files with broken parts."""
    import os
    os.makedirs(folder, exist_ok=True)
    good = attx(picture(7))
    small = attx(picture(8)[:32 * 32], 128)
    tiles = dds_dxt3(128, 4, bytes(random.Random(9).randrange(256) for _ in range(16 * (1024 + 256 + 64 + 16))))
    seeds = {
        'picture': good,
        'picture-cut': good[:len(good) // 3],
        'picture-128': small,
        'picture-dxt1': good[:4] + b'DXT1' + good[8:12] + struct.pack('<II', 8 + 64 * 64 * 8, 0) + good[20:20 + 64 * 64 * 8],
        'expanded': expanded(good, tiles, b'\x34\x12'),
        'expanded-colour-3': expanded(good, tiles, b'\x34\x12\x00'),
        'expanded-tiles-cut': expanded(good, tiles[:5000], b'\x34\x12'),
        'expanded-tiles-64': expanded(good, dds_dxt3(64, 1, bytes(16 * 256)), b'\x34\x12'),
        'expanded-trailer-word': expanded(good, tiles, b'\x34\x12', 1),
        'expanded-offset-past': expanded(good, tiles, b'\x34\x12')[:-12] + struct.pack('<II4s', 0x7FFFFFFF, 0, b'XTTA'),
        'trailer-only': struct.pack('<II4s', 0, 0, b'XTTA'),
        'head-only': good[:24],
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)


def picture(seed, tint=None):
    """4096 DXT3 blocks: alpha ramps that differ by quadrant, and random
    colours, or colours near one tint (so that the small levels, and the
    colour picked from them, vary between pictures)."""
    rng = random.Random(seed)
    blocks = []
    for by in range(64):
        for bx in range(64):
            a = 0
            for k in range(16):
                x, y = 4 * bx + k % 4, 4 * by + k // 4
                q = (y // 128) * 2 + x // 128
                v = [x // 8, y // 8, (x + y) // 16, 15 - (x % 128) // 8][q] & 15
                a |= v << (4 * k)
            if tint is None:
                blocks.append(struct.pack('<Q', a) + bytes(rng.randrange(256) for _ in range(8)))
            else:
                near = [min(65535, max(0, tint + rng.randrange(-300, 300))) for _ in range(2)]
                blocks.append(struct.pack('<QHHI', a, near[0], near[1], rng.getrandbits(32)))
    return blocks


def turn(block):
    a = struct.unpack('<Q', block[:8])[0]
    idx = struct.unpack('<I', block[12:16])[0]
    ta = ti = 0
    for k in range(16):
        ta |= ((a >> (4 * k)) & 15) << (4 * (15 - k))
        ti |= ((idx >> (2 * k)) & 3) << (2 * (15 - k))
    return struct.pack('<Q', ta) + block[8:12] + struct.pack('<I', ti)


def quadrant(level2, pattern):
    """The 8 x 8 blocks of a pattern, row by row."""
    q, turned = pattern & 3, bool(pattern & 0x8000)
    out = []
    for y in range(8):
        for x in range(8):
            sx, sy = (7 - x, 7 - y) if turned else (x, y)
            b = level2[(8 * (q >> 1) + sy) * 16 + 8 * (q & 1) + sx]
            out.append(turn(b) if turned else b)
    return out


def colour(block):
    c0, c1, idx = struct.unpack('<HHI', block[8:16])
    ex5 = lambda c: (c << 3) | (c >> 2)
    ex6 = lambda c: (c << 2) | (c >> 4)
    p = [[ex5(c >> 11), ex6((c >> 5) & 63), ex5(c & 31)] for c in (c0, c1)]
    if c0 > c1:
        p.append([(2 * p[0][i] + p[1][i] + 1) // 3 for i in range(3)])
        p.append([(p[0][i] + 2 * p[1][i] + 1) // 3 for i in range(3)])
    else:
        # three-colour mode: indices 2 and 3 are both the midpoint
        p += [[(p[0][i] + p[1][i] + 1) // 2 for i in range(3)]] * 2
    r, g, b = p[idx & 3]
    return ((r - r // 32 + 4) // 8) << 11 | ((g - g // 64 + 2) // 4) << 5 | ((b - b // 32 + 4) // 8)


def alphas(block):
    a = struct.unpack('<Q', block[:8])[0]
    return [(a >> (4 * k)) & 15 for k in range(16)]


def check(case, inp, out, level2, level1x1):
    errors = []
    end = len(out)
    offset, zero, tag = struct.unpack('<II4s', out[end - 12:])
    if tag != b'XTTA' or zero != 0:
        return ['%d: trailer %r' % (case, out[end - 12:])]
    if out[:offset] != inp:
        errors.append('%d: the first part is not the input' % case)
    riff = out[offset:end - 12]
    if riff[:5] != b'ffcv\x07':
        return errors + ['%d: chunked file head %r' % (case, riff[:5])]
    chunks, at = {}, 5
    while at < len(riff):
        cid, size = struct.unpack('<II', riff[at:at + 8])
        chunks[cid] = riff[at + 8:at + 8 + size]
        at += 8 + size
    if sorted(chunks) != [1, 2]:
        errors.append('%d: chunks %r' % (case, sorted(chunks)))
    want = colour(level1x1)
    if chunks.get(2) != struct.pack('<H', want):
        errors.append('%d: colour %r, model %04x' % (case, chunks.get(2), want))
    dds = chunks.get(1, b'')
    if dds[:4] != b'DDS ' or dds[84:88] != b'DXT3':
        return errors + ['%d: tile picture is not a DXT3 "dds"' % case]
    height, width = struct.unpack('<II', dds[12:20])
    mips = struct.unpack('<I', dds[28:32])[0]
    if (width, height, mips) != (128, 128, 4):
        errors.append('%d: tile picture %d x %d, %d levels' % (case, width, height, mips))
    tiles = dds[128:128 + 1024 * 16]
    for k, (first, second) in enumerate(PATTERNS):
        got = [tiles[(64 * k + i) * 16:(64 * k + i + 1) * 16] for i in range(64)]
        base = quadrant(level2, first)
        if second is None:
            if got != base:
                errors.append('%d: tile %d differs from pattern %04x' % (case, k, first))
        else:
            over = quadrant(level2, second)
            for i in range(64):
                if alphas(got[i]) != [max(a, b) for a, b in zip(alphas(base[i]), alphas(over[i]))]:
                    errors.append('%d: tile %d block %d alpha is not both shapes' % (case, k, i))
                    break
    return errors


def main():
    if len(sys.argv) == 3 and sys.argv[1] == '--inputs':
        files = [attx(picture(seed)) for seed in (1, 2, 3)]
        files += [attx(picture(seed, tint)) for seed, tint in
                  enumerate((0x0841, 0x1234, 0x4A69, 0x8410, 0xC618, 0xF81F, 0x07E0, 0xFFDF), 10)]
        with open(sys.argv[2], 'wb') as f:
            f.write(struct.pack('<I', len(files)))
            for b in files:
                f.write(struct.pack('<I', len(b)) + b)
        return 0
    if len(sys.argv) == 3 and sys.argv[1] == '--corpus':
        corpus(sys.argv[2])
        return 0
    if len(sys.argv) == 3 and sys.argv[1] == '--check':
        data = open(sys.argv[2], 'rb').read()
        (count,), at = struct.unpack('<I', data[:4]), 4
        errors = []
        # the colour rule on blocks worked by hand: white and black with
        # index 2 is the 8-bit third 170 (red 21, green 42); index 3 is 85;
        # colour 0 below colour 1 is three-colour mode, whose index 2 is the
        # midpoint: blue 66 and 74 give 70, packed to 9
        for c0, c1, idx, want in ((0xFFFF, 0, 2, 0xAD55), (0xFFFF, 0, 3, 0x52AA), (0x1234, 0x5678, 0, 0x1234),
                                  (0x1234, 0x5678, 1, 0x5678), (0x8D48, 0x8D49, 2, 0x8D49)):
            got = colour(struct.pack('<QHHI', 0, c0, c1, idx))
            if got != want:
                errors.append('colour model %04x, by hand %04x' % (got, want))
        if count == 0:
            errors.append('empty dump')
        for case in range(count):
            (n,), at = struct.unpack('<I', data[at:at + 4]), at + 4
            inp, at = data[at:at + n], at + n
            (n,), at = struct.unpack('<I', data[at:at + 4]), at + 4
            out, at = data[at:at + n], at + n
            level2 = [data[at + 16 * i:at + 16 * (i + 1)] for i in range(256)]
            at += 256 * 16
            level1x1, at = data[at:at + 16], at + 16
            errors += check(case, inp, out, level2, level1x1)
        for e in errors[:20]:
            print(e)
        print('%d expansions, %d errors' % (count, len(errors)))
        return 1 if errors else 0
    print(__doc__)
    return 2


if __name__ == '__main__':
    sys.exit(main())
