#!/usr/bin/python3
"""An encoder of the terrain height stream, written from the stream format
(the client has only a decoder), with numpy integer arithmetic.

Stream: per tile of 32 x 32 samples (tiles in row order): DC offset (16 bits,
two's complement), DC width - 1 (4), escape offset (16), escape width - 1 (4),
align to a byte; a canonical Huffman table (8 bits count width - 1, counts of
lengths 1..18 in that width, then each coded symbol in 10 bits, shortest
codes first); 64 blocks of 4 x 4 samples, 8 rows of 8 blocks: DC in DC width
bits (+ offset), then 15 symbols: s = 1023 is an escape followed by escape
width bits (+ offset), else the coefficient s - 512; align to a byte. Bits
are written most significant first. A block's samples are the rows of
B (B M^T)^T-style butterflies: columns first, then rows, with
(A, B, C, D) -> (A - B - C, A - B + C, A + B - D, A + B + D).

usage: trn_height_encoder.py OUT_FILE       writes the test vectors
       trn_height_encoder.py --check FILE   exit 1 when FILE differs
       trn_height_encoder.py --field N FILE a procedural N x N field (N a
           multiple of 32): u32 N, the stream length, the stream, then the
           N x N float32 heights in tile-major order

Vectors file: u32 count; per case: u32 name length, name, u32 width,
u32 height, u32 expected result (1 or 0), u32 stream length, the stream,
u32 bytes the decoder consumes (0 on failure), then on success width x
height float32 heights, row-major.
"""
import heapq
import struct
import sys

import numpy as np

MAX_LEN = 18
ESCAPE = 1023


class Bits:
    def __init__(self):
        self.bits = []

    def put(self, value, n):
        for k in range(n - 1, -1, -1):
            self.bits.append((value >> k) & 1)

    def align(self):
        while len(self.bits) % 8:
            self.bits.append(0)

    def data(self):
        self.align()
        b = np.array(self.bits, dtype=np.uint8).reshape(-1, 8)
        return bytes(np.packbits(b, axis=1).ravel())


def butterfly(a, b, c, d):
    return a - b - c, a - b + c, a + b - d, a + b + d


def forward(coeffs):
    """Samples of blocks (..., 4, 4) of int64 coefficients M[r][k] = c[4r+k],
    in 32-bit wrapping arithmetic."""
    m = coeffs.astype(np.int64)
    t = np.stack(butterfly(m[..., 0, :], m[..., 1, :], m[..., 2, :], m[..., 3, :]), axis=-2)
    u = np.stack(butterfly(t[..., 0], t[..., 1], t[..., 2], t[..., 3]), axis=-1)
    return ((u + 2**31) % 2**32 - 2**31).astype(np.int64)


def unbutterfly(p, q, r, s):
    return (p + q + r + s) / 4, (r + s - p - q) / 4, (q - p) / 2, (s - r) / 2


def coefficients_near(samples):
    """Integer coefficients whose blocks come closest to float samples
    (..., 4, 4): the exact inverse, rounded."""
    u = samples.astype(np.float64)
    t = np.stack(unbutterfly(u[..., 0], u[..., 1], u[..., 2], u[..., 3]), axis=-1)
    m = np.stack(unbutterfly(t[..., 0, :], t[..., 1, :], t[..., 2, :], t[..., 3, :]), axis=-2)
    return np.rint(m).astype(np.int64)


def blocks_of(field):
    """(H, W) -> (tilesDown, tilesAcross, 8, 8, 4, 4)."""
    h, w = field.shape
    return field.reshape(h // 32, 32, w // 32, 32).transpose(0, 2, 1, 3).reshape(
        h // 32, w // 32, 8, 4, 8, 4).transpose(0, 1, 2, 4, 3, 5)


def field_of(blocks):
    td, ta = blocks.shape[:2]
    return blocks.transpose(0, 1, 2, 4, 3, 5).reshape(td, ta, 32, 32).transpose(0, 2, 1, 3).reshape(td * 32, ta * 32)


def huffman_lengths(freq):
    """Code lengths (symbol -> length), at most MAX_LEN."""
    syms = sorted(freq)
    if len(syms) == 1:
        return {syms[0]: 1}
    heap = [(freq[s], i, [s]) for i, s in enumerate(syms)]
    heapq.heapify(heap)
    length = {s: 0 for s in syms}
    uid = len(syms)
    while len(heap) > 1:
        f1, _, a = heapq.heappop(heap)
        f2, _, b = heapq.heappop(heap)
        for s in a + b:
            length[s] += 1
        heapq.heappush(heap, (f1 + f2, uid, a + b))
        uid += 1
    # Limit the lengths, then lengthen the longest codes below the limit
    # until the code space is not over-full.
    for s in syms:
        length[s] = min(length[s], MAX_LEN)
    while sum(2 ** (MAX_LEN - length[s]) for s in syms) > 2 ** MAX_LEN:
        s = max((s for s in syms if length[s] < MAX_LEN), key=lambda s: (length[s], -freq[s]))
        length[s] += 1
    return length


def canonical(length):
    """(counts[1..MAX_LEN], symbol list, codes)."""
    order = sorted(length, key=lambda s: (length[s], s))
    counts = [0] * (MAX_LEN + 1)
    for s in order:
        counts[length[s]] += 1
    codes, code, i = {}, 0, 0
    for ln in range(1, MAX_LEN + 1):
        for _ in range(counts[ln]):
            codes[order[i]] = (code, ln)
            code += 1
            i += 1
        code *= 2
    return counts, order, codes


def put_table(out, counts, order, width=None):
    if width is None:
        width = max(1, max(counts).bit_length())
    out.put(width - 1, 8)
    for ln in range(1, MAX_LEN + 1):
        out.put(counts[ln], width)
    for s in order:
        out.put(s, 10)


def field_width(span):
    return max(1, int(span).bit_length())


def encode_tile(out, tile, table=None):
    """tile: (8, 8, 4, 4) coefficients. `table` overrides the code (counts,
    order, codes) for crafted streams."""
    flat = tile.reshape(64, 16)
    dc = flat[:, 0]
    ac = flat[:, 1:].ravel()
    dc_off = int(dc.min())
    dc_w = field_width(int(dc.max()) - dc_off)
    esc = ac[(ac < -512) | (ac > 510)]
    esc_off = int(esc.min()) if esc.size else 0
    esc_w = field_width(int(esc.max()) - esc_off) if esc.size else 1
    assert -32768 <= dc_off < 32768 and -32768 <= esc_off < 32768 and dc_w <= 16 and esc_w <= 16
    syms = np.where((ac < -512) | (ac > 510), ESCAPE, ac + 512)
    if table is None:
        vals, cnt = np.unique(syms, return_counts=True)
        counts, order, codes = canonical(huffman_lengths(dict(zip(vals.tolist(), cnt.tolist()))))
    else:
        counts, order, codes = table
    out.put(dc_off & 0xFFFF, 16)
    out.put(dc_w - 1, 4)
    out.put(esc_off & 0xFFFF, 16)
    out.put(esc_w - 1, 4)
    out.align()
    put_table(out, counts, order)
    for b in range(64):
        out.put(int(flat[b, 0]) - dc_off, dc_w)
        for k in range(1, 16):
            v = int(flat[b, k])
            s = ESCAPE if v < -512 or v > 510 else v + 512
            code, ln = codes[s]
            out.put(code, ln)
            if s == ESCAPE:
                out.put(v - esc_off, esc_w)
    out.align()


def encode(coeff_blocks, tables=None):
    out = Bits()
    td, ta = coeff_blocks.shape[:2]
    for tr in range(td):
        for tc in range(ta):
            encode_tile(out, coeff_blocks[tr, tc], tables[tr * ta + tc] if tables else None)
    return out.data()


def heights_of(coeff_blocks):
    return field_of(forward(coeff_blocks)).astype(np.float32)


def cases():
    rng = np.random.default_rng(57)
    out = []

    def ok(name, coeffs, tail=b''):
        stream = encode(coeffs)
        out.append((name, coeffs.shape[1] * 32, coeffs.shape[0] * 32, 1, stream + tail, len(stream),
                    heights_of(coeffs)))

    def bad(name, w, h, stream):
        out.append((name, w, h, 0, stream, 0, None))

    # Random coefficients, mostly small, some escaped, DC over the 16-bit range.
    c = rng.integers(-20, 21, size=(1, 2, 8, 8, 4, 4))
    c[..., 0, 0] = rng.integers(-30000, 30000, size=(1, 2, 8, 8))
    esc = rng.random(c.shape) < 0.02
    c[esc] = rng.integers(-30000, 30000, size=int(esc.sum()))
    ok('random 64 x 32 with escapes', c, tail=b'\xAB\xCD\xEF')

    # A procedural landscape, coded as the nearest representable heights.
    h, w = 96, 128
    y, x = np.mgrid[0:h, 0:w].astype(np.float64)
    land = 900 * np.sin(x / 17.0) * np.cos(y / 23.0) + 300 * np.sin((x + 2 * y) / 7.0) - 2500 + 0.004 * (x - 40) ** 3
    ok('procedural 128 x 96', coefficients_near(blocks_of(land)))

    # Flat tiles code every AC as one symbol of length 1.
    flat = np.zeros((1, 1, 8, 8, 4, 4), dtype=np.int64)
    flat[..., 0, 0] = 100
    ok('one symbol of length 1', flat)

    # Every code 18 bits long: 600 symbols of length 18, the AC values
    # drawn among them.
    order = list(range(200, 800))
    counts = [0] * (MAX_LEN + 1)
    counts[18] = len(order)
    codes = {s: (k, 18) for k, s in enumerate(order)}
    c18 = rng.integers(200 - 512, 800 - 512, size=(1, 1, 8, 8, 4, 4))
    stream = encode(c18, tables=[(counts, order, codes)])
    out.append(('all codes 18 bits', 32, 32, 1, stream, len(stream), heights_of(c18)))

    # Failures.
    good = encode(c)
    bad('cut in the last tile', 64, 32, good[:len(good) * 3 // 4])
    bad('cut inside the first table', 64, 32, good[:8])

    def crafted(counts, order, width=None, extra=b''):
        b = Bits()
        b.put(0, 16); b.put(0, 4); b.put(0, 16); b.put(0, 4)
        b.align()
        cs = [0] + counts + [0] * (MAX_LEN - len(counts))
        put_table(b, cs, order, width)
        b.put(0, 20000)  # zero bits for the blocks
        return b.data() + extra

    bad('over-subscribed: three codes of length 1', 32, 32, crafted([3], [1, 2, 3]))
    bad('over-subscribed at length 9', 32, 32, crafted([1, 1, 1, 1, 1, 1, 1, 1, 3], list(range(11))))
    bad('a symbol listed twice', 32, 32, crafted([2], [5, 5]))
    bad('more symbols than the alphabet', 32, 32, crafted([0] * 10 + [1025], [0] * 1025, width=11))
    # Count width field 31 + 1 = 32 bits.
    b = Bits()
    b.put(0, 40)
    b.put(31, 8)
    b.put(0, 64 * 18)
    bad('count width 32', 32, 32, b.data())
    bad('empty stream', 32, 32, b'')
    # Only zeros after a valid header and table: the zeros run out before
    # the blocks end.
    bad('blocks run out', 32, 32, crafted([1], [512])[:12])
    return out


def serialise():
    data = bytearray(struct.pack('<I', len(cases())))
    for name, w, h, result, stream, used, heights in cases():
        nb = name.encode()
        data += struct.pack('<I', len(nb)) + nb + struct.pack('<IIII', w, h, result, len(stream)) + stream
        data += struct.pack('<I', used)
        if result:
            assert heights.shape == (h, w)
            data += heights.astype('<f4').tobytes()
    return bytes(data)


def self_check():
    # A lone coefficient gives the patterns the transform defines.
    m = np.zeros((4, 4), dtype=np.int64)
    m[0, 1] = 1
    assert (forward(m) == np.array([[-1, -1, 1, 1]] * 4)).all()
    m = np.zeros((4, 4), dtype=np.int64)
    m[1, 0] = 1
    assert (forward(m) == np.array([[-1, -1, 1, 1]] * 4).T).all()
    rng = np.random.default_rng(1)
    c = rng.integers(-1000, 1000, size=(5, 4, 4))
    assert (coefficients_near(forward(c)) == c).all()
    f = rng.integers(0, 99, size=(64, 96))
    assert (field_of(blocks_of(f)) == f).all()


def field(n, path):
    y, x = np.mgrid[0:n, 0:n].astype(np.float64)
    rng = np.random.default_rng(n)
    land = (1500 * np.sin(x / 61.0) * np.cos(y / 47.0) + 400 * np.sin((x + 2 * y) / 13.0) - 2000
            + 25 * rng.standard_normal((n, n)))
    coeffs = coefficients_near(blocks_of(land))
    stream = encode(coeffs)
    tiles = forward(coeffs).astype(np.float32).transpose(0, 1, 2, 4, 3, 5).reshape(-1)
    with open(path, 'wb') as f:
        f.write(struct.pack('<II', n, len(stream)) + stream + tiles.astype('<f4').tobytes())


def main():
    if sys.argv[1:2] == ['--field']:
        field(int(sys.argv[2]), sys.argv[3])
        return 0
    self_check()
    data = serialise()
    if sys.argv[1:2] == ['--check']:
        same = open(sys.argv[2], 'rb').read() == data
        print('height vectors', 'match' if same else 'DIFFER from the encoder')
        return 0 if same else 1
    open(sys.argv[1], 'wb').write(data)
    return 0


if __name__ == '__main__':
    sys.exit(main())
