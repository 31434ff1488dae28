#!/usr/bin/python3
"""A run-length model of the terrain's one-bit shadow bitmaps, written from
the coded form alone: each row is run bytes over alternating bit values
starting with 0; a byte v < 255 is v bits of the current value and flips
it, 255 is 254 bits with no flip; rows follow each other.

usage: trn_shadow_model.py OUT_FILE      writes the vectors
       trn_shadow_model.py --check FILE  exit 1 when FILE differs from them

Vectors file: u32 count, then per vector u32 width, u32 rows, u32 stride,
u32 coded length, the bitmap (rows * stride bytes), the coded bytes.
"""
import random
import struct
import sys


def rows_of_bits(bitmap, width, stride, rows):
    for r in range(rows):
        row = bitmap[r * stride:(r + 1) * stride]
        yield [(row[i >> 3] >> (7 - (i & 7))) & 1 for i in range(width)]


def encode(bitmap, width, stride, rows):
    out = bytearray()
    for bits in rows_of_bits(bitmap, width, stride, rows):
        runs, value, n = [], 0, 0
        for b in bits:
            if b == value:
                n += 1
            else:
                runs.append(n)
                value, n = b, 1
        runs.append(n)
        # runs alternate 0, 1, 0, ...; the first may be empty
        for k, r in enumerate(runs):
            if r == 0:
                assert k == 0
                out.append(0)
                continue
            while r > 254:
                out.append(255)
                r -= 254
            out.append(r)
    return bytes(out)


def decode(coded, width, stride, rows):
    """The bitmap (unused row bytes 0), or None when a row does not come out
    at exactly width bits."""
    out = bytearray(rows * stride)
    at = 0
    for r in range(rows):
        bits, value = [], 0
        while len(bits) < width and at < len(coded):
            b = coded[at]
            at += 1
            bits += [value] * (254 if b == 255 else b)
            if b != 255:
                value ^= 1
        if len(bits) != width:
            return None
        for i, v in enumerate(bits):
            out[r * stride + (i >> 3)] |= v << (7 - (i & 7))
    return bytes(out)


def vectors():
    rng = random.Random(57)
    cases = []

    def add(width, rows, stride, bitmap):
        cases.append((width, rows, stride, bytes(bitmap)))

    full = (272 * 272) // 8
    add(272, 272, 34, bytes(full))
    add(272, 272, 34, b'\xff' * full)
    for width in (1, 7, 8, 9, 253, 254, 255, 508, 509, 272):
        stride = (width + 7) // 8 + rng.randrange(3)
        rows = rng.randrange(1, 6)
        bm = bytearray(rows * stride)
        for r in range(rows):
            for i in range(width):
                # long runs and noise alike
                if rng.random() < (0.5 if r % 2 else 0.01):
                    bm[r * stride + (i >> 3)] ^= 1 << (7 - (i & 7))
            # fill runs of ones sometimes
            if r % 3 == 2:
                for i in range(width // 3, width):
                    bm[r * stride + (i >> 3)] |= 1 << (7 - (i & 7))
        add(width, rows, stride, bm)
    # a chunk-sized shadow with a few blobs
    bm = bytearray(full)
    for _ in range(12):
        cx, cy, rad = rng.randrange(272), rng.randrange(272), rng.randrange(5, 60)
        for y in range(max(0, cy - rad), min(272, cy + rad)):
            for x in range(max(0, cx - rad), min(272, cx + rad)):
                if (x - cx) ** 2 + (y - cy) ** 2 < rad * rad:
                    bm[y * 34 + (x >> 3)] |= 1 << (7 - (x & 7))
    add(272, 272, 34, bm)
    return cases


def serialise():
    out = bytearray(struct.pack('<I', len(vectors())))
    for width, rows, stride, bm in vectors():
        # padding bytes between rows are not part of a row: clear them so the
        # decoded form compares equal
        bm = bytearray(bm)
        used = (width + 7) // 8
        for r in range(rows):
            for k in range(used, stride):
                bm[r * stride + k] = 0
            if width % 8:
                bm[r * stride + used - 1] &= (0xFF << (8 - width % 8)) & 0xFF
        coded = encode(bm, width, stride, rows)
        assert decode(coded, width, stride, rows) == bytes(bm)
        out += struct.pack('<IIII', width, rows, stride, len(coded)) + bm + coded
    return bytes(out)


def self_check():
    # The coded form's own examples.
    z = bytes(34)
    assert encode(z, 272, 34, 1) == bytes([255, 18])
    assert encode(bytes([0xF0]), 8, 1, 1) == bytes([0, 4, 4])
    assert encode(bytes([0x0F]), 8, 1, 1) == bytes([4, 4])
    assert decode(bytes([0, 255, 18]), 272, 34, 1) == b'\xff' * 34
    assert decode(bytes([0, 10]), 10, 2, 1) == bytes([0xFF, 0xC0])
    assert decode(bytes([4, 5]), 8, 1, 1) is None
    assert decode(bytes([4]), 8, 1, 1) is None
    assert decode(bytes([4, 4, 4]), 8, 1, 1) == bytes([0x0F])


def main():
    self_check()
    data = serialise()
    if sys.argv[1:2] == ['--check']:
        same = open(sys.argv[2], 'rb').read() == data
        print('shadow vectors', 'match' if same else 'DIFFER from the model')
        return 0 if same else 1
    open(sys.argv[1], 'wb').write(data)
    return 0


if __name__ == '__main__':
    sys.exit(main())
