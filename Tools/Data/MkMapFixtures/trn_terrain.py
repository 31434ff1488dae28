#!/usr/bin/python3
"""The Terrain chunk of the map fixtures, packed with struct and numpy from
the payload formats: the stripped form (one-byte sub-chunk ids, the heights
coded by trn_height_encoder, bit-packed type lists, no intensities) and the
bloated form of a flat terrain, whose intensities follow from the sun alone.

usage: trn_terrain.py DATA_DIR CORPUS_DIR
writes DATA_DIR/terrain-stripped.bin and terrain-expect.bin (the arrays the
stripped payload was made from), DATA_DIR/terrain-<variant>.bin (damaged
copies, listed in terrain-variants.txt with the stage that refuses them, and
copies without the optional shadow or shiny records, which load) and
the seed corpus of the Terrain payload fuzz target (selector byte 0 bloat,
1 import, then the payload).
"""
import math
import struct
import sys
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent))
import trn_height_encoder as hc  # noqa: E402

SIGNATURE = struct.pack('<II', 0x87821134, 17)


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def header_word(cols, rows, view=10, code=2, spacing=96):
    return view | code << 6 | spacing << 8 | (rows - 1) << 16 | (cols - 1) << 24


def bit_list(values, width):
    b = hc.Bits()
    b.put(len(values), 8)
    if values:
        b.put(width, 3)
        for v in values:
            b.put(v, width)
    return b.data()


def block_order(rows_first):
    """(H, W) array -> its bytes chunk by chunk, rows inside a chunk."""
    h, w = rows_first.shape[:2]
    return rows_first.reshape(h // 32, 32, w // 32, 32, *rows_first.shape[2:]).swapaxes(1, 2).tobytes()


def variants_block_order(v):
    """(H, W / 4) bytes -> chunks of 32 rows of 8 bytes."""
    h, wb = v.shape
    return v.reshape(h // 32, 32, wb // 8, 8).swapaxes(1, 2).tobytes()


def shadow_list(shadows):
    out = b''
    for coded, mask in shadows:
        out += struct.pack('<I', len(coded)) + coded + mask
    return out


def stripped(cols, rows, coeffs, types, textures, surfaces, variants, shadows=None, shiny=None,
             sun=100, ambient=140, diffuse=179, shadow_colour=0x1234, word=None, list_width=7, tail=True):
    w = hc.Bits()
    p = SIGNATURE
    p += bytes([0]) + struct.pack('<IBHBB', header_word(cols, rows) if word is None else word, sun, shadow_colour,
                                  ambient, diffuse)
    p += bytes([1]) + hc.encode(coeffs)
    p += bytes([2]) + block_order(types)
    p += bytes([4]) + bit_list(textures, list_width)
    p += bytes([5]) + bit_list(surfaces, list_width)
    p += bytes([3]) + variants_block_order(variants)
    if shadows is not None:
        p += bytes([7]) + shadow_list(shadows)
    if shiny is not None:
        p += bytes([3]) + shiny
    if tail:
        p += bytes([255])
    del w
    return p


def sub(i, data):
    return struct.pack('<BI', i, len(data)) + data


def flat_bloated_pair(cols, rows, height=-100):
    """A flat terrain of one type, without shadows: (stripped, bloated)."""
    W, H = cols * 32, rows * 32
    coeffs = np.zeros((rows, cols, 8, 8, 4, 4), dtype=np.int64)
    coeffs[..., 0, 0] = height
    types = np.zeros((H, W), dtype=np.uint8)
    variants = np.zeros((H, W // 4), dtype=np.uint8)
    sun, ambient, diffuse, colour = 127, 128, 200, 0x0841
    s = stripped(cols, rows, coeffs, types, [0], [0x11], variants, sun=sun, ambient=ambient, diffuse=diffuse,
                 shadow_colour=colour)
    e = f32(f32(sun * f32(282.74335)) * f32(0.000021872265))
    light = min(max(f32(math.sin(e)), 0.0), 1.0)
    o = f32(1 - light)
    intensity = int(math.floor(f32(f32(1 - f32(f32(o * o) * f32(o * o))) * 255) + 0.5))
    b = SIGNATURE
    b += sub(0, struct.pack('<IIffHff', W, H, f32(10 * 3072.0), e, colour, f32(ambient * f32(0.007843138)),
                            f32(diffuse * f32(0.007843138))))
    b += sub(1, np.full(W * H, height, dtype='<f4').tobytes())
    b += sub(2, bytes(W * H))
    b += sub(4, bytes([1, 0]))
    b += sub(5, bytes([1, 0x11]))
    b += sub(3, bytes(W * H // 4))
    b += sub(9, bytes([intensity]) * (W * H))
    b += sub(7, (struct.pack('<I', 0) + bytes(128)) * (cols * rows))
    b += sub(255, b'')
    return s, b


def fixture():
    """The test terrain: 2 x 3 chunks of procedural heights, four types,
    random variants, coded shadows and the shiny record."""
    sys.path.insert(0, str(Path(__file__).resolve().parent))
    import trn_shadow_model as sm
    rng = np.random.default_rng(5757)
    cols, rows = 2, 3
    W, H = cols * 32, rows * 32
    y, x = np.mgrid[0:H, 0:W].astype(np.float64)
    land = 700 * np.sin(x / 9.0) * np.cos(y / 13.0) - 1500 + 40 * rng.standard_normal((H, W))
    coeffs = hc.coefficients_near(hc.blocks_of(land))
    heights = hc.heights_of(coeffs)
    types = rng.integers(0, 4, size=(H, W), dtype=np.uint8)
    variants = rng.integers(0, 256, size=(H, W // 4), dtype=np.uint8)
    shadows = []
    for k in range(cols * rows):
        bm = bytearray(272 * 34)
        for r in range(272):
            for i in range(272):
                if (i - 40 * k) ** 2 + (r - 136) ** 2 < 2500:
                    bm[r * 34 + (i >> 3)] |= 1 << (7 - (i & 7))
        shadows.append((sm.encode(bytes(bm), 272, 34, 272), bytes(rng.integers(0, 256, 128, dtype=np.uint8))))
    textures, surfaces = [3, 1, 4, 1], [0x44, 0x7F, 0x08, 0x00]
    shiny = struct.pack('<Bffff', 9, 1.5, -200.0, 0.25, 0.75)
    payload = stripped(cols, rows, coeffs, types, textures, surfaces, variants, shadows, shiny)
    expect = struct.pack('<II', W, H) + heights.astype('<f4').tobytes() + types.tobytes() + variants.tobytes()
    expect += bytes([len(textures)]) + bytes(textures) + bytes([len(surfaces)]) + bytes(surfaces)
    expect += shadow_list(shadows)
    return payload, expect, (cols, rows, coeffs, types, textures, surfaces, variants, shadows, shiny)


def variants(parts):
    cols, rows, coeffs, types, textures, surfaces, var, shadows, shiny = parts
    good = stripped(*parts)
    bad_shadows = list(shadows)
    bad_shadows[-1] = (bad_shadows[-1][0] + bytes(1000), bad_shadows[-1][1])
    over = stripped(cols, rows, coeffs, types, textures, surfaces, var, bad_shadows, shiny)
    # Claims a longer last shadow than is there.
    cut_shadow = bytearray(over)
    i = len(cut_shadow) - 1 - 18 - 128 - len(bad_shadows[-1][0]) - 4
    v = {
        # (stage that refuses it: 'bloat' or 'import', payload)
        'bad-signature': ('bloat', b'\x35' + good[1:]),
        'short': ('bloat', good[:7]),
        'chunk-code-1': ('bloat', stripped(*parts[:8], shiny, word=header_word(cols, rows, code=1))),
        'spacing-95': ('bloat', stripped(*parts[:8], shiny, word=header_word(cols, rows, spacing=95))),
        'too-wide': ('bloat', stripped(*parts[:8], shiny, word=header_word(200, rows))),
        'rect-mismatch': ('bloat', stripped(*parts[:8], shiny, word=header_word(cols + 1, rows))),
        'heights-cut': ('bloat', good[:len(good) // 3]),
        'list-width-0': ('bloat', stripped(*parts, list_width=0)),
        'no-end': ('bloat', stripped(*parts, tail=False)),
        'shadow-overrun': ('bloat', bytes(cut_shadow[:i]) + struct.pack('<I', 0x7FFFFFF0) + bytes(cut_shadow[i + 4:])),
        # Empty type lists: every sample's type names no entry.
        'no-type-lists': ('bloat', stripped(cols, rows, coeffs, types, [], [], var, shadows, shiny)),
        'type-past-list': ('import', stripped(cols, rows, coeffs, np.where(types == 3, 9, types).astype(np.uint8),
                                              textures, surfaces, var, shadows, shiny)),
    }
    return v


def optional_variants(parts):
    """The test terrain without its optional shadow and shiny records, alone
    and together: each bloats and imports."""
    cols, rows, coeffs, types, textures, surfaces, var, shadows, shiny = parts
    return {
        'no-shadows': stripped(cols, rows, coeffs, types, textures, surfaces, var, None, shiny),
        'no-shiny': stripped(cols, rows, coeffs, types, textures, surfaces, var, shadows, None),
        'no-shadows-no-shiny': stripped(cols, rows, coeffs, types, textures, surfaces, var, None, None),
    }


def bloated_variants(bloated):
    """Damaged copies of a bloated payload, for the import."""
    out = {}
    b = bytearray(bloated)
    out['bloated-short'] = bytes(b[:len(b) // 2])
    # A header with sun elevation 1.577 and one with a NaN view distance.
    h = bytearray(b)
    struct.pack_into('<f', h, 8 + 5 + 12, 1.577)
    out['bloated-sun-high'] = bytes(h)
    h = bytearray(b)
    struct.pack_into('<f', h, 8 + 5 + 8, float('nan'))
    out['bloated-view-nan'] = bytes(h)
    h = bytearray(b)
    struct.pack_into('<I', h, 8 + 5, 48)
    out['bloated-width-48'] = bytes(h)
    # Shadow lengths that run past the shadow sub-chunk: one that still fits
    # the room the sub-chunk size gives (the chunks after it overrun), and one
    # that does not.
    at = b.index(bytes([7]) + struct.pack('<I', 4 * 132)) + 5
    for name, length in (('bloated-shadow-overrun', 200), ('bloated-shadow-too-long', 600)):
        h = bytearray(b)
        struct.pack_into('<I', h, at, length)
        out[name] = bytes(h)
    return out


def main():
    data, corpus = Path(sys.argv[1]), Path(sys.argv[2])
    data.mkdir(parents=True, exist_ok=True)
    corpus.mkdir(parents=True, exist_ok=True)
    for old in corpus.iterdir():
        old.unlink()
    payload, expect, parts = fixture()
    (data / 'terrain-stripped.bin').write_bytes(payload)
    (data / 'terrain-expect.bin').write_bytes(expect)
    listing = []
    for name, (stage, p) in variants(parts).items():
        (data / ('terrain-%s.bin' % name)).write_bytes(p)
        listing.append('%s %s' % (name, stage))
        (corpus / name).write_bytes(bytes([0]) + p)
    for name, p in optional_variants(parts).items():
        (data / ('terrain-%s.bin' % name)).write_bytes(p)
    (corpus / 'stripped').write_bytes(bytes([0]) + payload)
    s, b = flat_bloated_pair(2, 2)
    (corpus / 'flat-stripped').write_bytes(bytes([0]) + s)
    (corpus / 'flat-bloated').write_bytes(bytes([1]) + b)
    for name, p in bloated_variants(b).items():
        (data / ('terrain-%s.bin' % name)).write_bytes(p)
        listing.append('%s import' % name)
        (corpus / name).write_bytes(bytes([1]) + p)
    (data / 'terrain-variants.txt').write_text('\n'.join(listing) + '\n')


if __name__ == '__main__':
    main()
