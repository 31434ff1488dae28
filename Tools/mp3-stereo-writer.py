#!/usr/bin/env python3
"""MPEG-1 Layer III streams with intensity stereo and mixed blocks, which the
lame encoder does not write, for the decoder's checks against mpg123.

    mp3-stereo-writer.py OUT.mp3 CASE [--frames N] [--seed S]

CASE is one of:
  long-is     joint stereo, intensity only, long blocks
  long-is-ms  joint stereo, intensity and middle/side, long blocks
  mixed-is    joint stereo, intensity and middle/side, mixed blocks
              (two long subbands, short blocks above) with subblock gains
  mixed       plain stereo, mixed blocks
  lsf-is      MPEG-2 (22050 per second, 160 kbit/s), intensity only, long
              blocks, right scale factor lengths 2, 2, 3 (so positions up to 7)
  lsf-is-ms   the same with middle/side
  lsf-is-slen0  MPEG-2 intensity with the last partition's length 0

Each frame is 44100 samples per second, 320 kbit/s, without padding, CRC or
bit reservoir (main_data_begin 0). Every granule codes its lines with
Huffman table 1 (values -1, 0, 1) in all regions and no count1 region. The
left channel has random lines over most of the spectrum and random scale
factors; the right channel has random lines only in the lowest bands (per
window in short blocks, up to a different band in each window) and, above
them, intensity positions 0 to 7 (7 is the illegal position) as its scale
factors.
"""
import argparse
import random

LONG_BANDS = [0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 52, 62, 74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576]
SHORT_BANDS = [0, 4, 8, 12, 16, 22, 30, 40, 52, 66, 84, 106, 136, 192]
# Huffman table 1 of the standard: (|x|, |y|) -> code bits.
TABLE1 = {(0, 0): "1", (0, 1): "001", (1, 0): "01", (1, 1): "000"}
SLEN1, SLEN2 = 4, 3  # scalefac_compress 15


class Bits:
    def __init__(self):
        self.bits = []

    def put(self, value, width):
        for i in range(width - 1, -1, -1):
            self.bits.append((value >> i) & 1)

    def put_str(self, s):
        self.bits.extend(int(c) for c in s)

    def to_bytes(self, length):
        assert len(self.bits) <= length * 8, (len(self.bits), length)
        b = self.bits + [0] * (length * 8 - len(self.bits))
        return bytes(int("".join(map(str, b[i:i + 8])), 2) for i in range(0, len(b), 8))


def huffman(lines):
    """Big-value pairs of table 1 for all lines up to the last non-zero pair."""
    last = max([i for i, v in enumerate(lines) if v] + [-1])
    pairs = (last + 2) // 2
    out = Bits()
    for p in range(pairs):
        x, y = lines[2 * p], lines[2 * p + 1]
        out.put_str(TABLE1[(abs(x), abs(y))])
        if x:
            out.put(1 if x < 0 else 0, 1)
        if y:
            out.put(1 if y < 0 else 0, 1)
    return pairs, out.bits


def short_line(band, window, j):
    """Bitstream index of line j of a short band's window (short part)."""
    w = SHORT_BANDS[band + 1] - SHORT_BANDS[band]
    return SHORT_BANDS[band] * 3 + window * w + j


def granule(rnd, mixed, right):
    """Lines and scale factors of one granule and channel."""
    lines = [0] * 576
    if not right:
        top = rnd.choice([300, 380, 420])
        for i in range(top):
            lines[i] = rnd.choice([-1, 0, 0, 1])
        if mixed:
            sf = [rnd.randrange(16) for _ in range(8)] + [rnd.randrange(16) for _ in range(9)] + [rnd.randrange(8) for _ in range(18)]
        else:
            sf = [rnd.randrange(16) for _ in range(11)] + [rnd.randrange(8) for _ in range(10)]
        return lines, sf
    if mixed:
        # Lines in the long part and, per window, in short bands 3 up to a
        # window's own limit; intensity positions in every short band.
        for i in range(36):
            lines[i] = rnd.choice([-1, 0, 1])
        for window, limit in enumerate(rnd.sample([3, 4, 5, 6], 3)):
            for band in range(3, limit + 1):
                for j in range(SHORT_BANDS[band + 1] - SHORT_BANDS[band]):
                    lines[short_line(band, window, j)] = rnd.choice([-1, 1])
        sf = [rnd.randrange(8) for _ in range(8)] + [rnd.randrange(8) for _ in range(27)]
        return lines, sf
    limit = rnd.choice([5, 8, 11])
    for i in range(LONG_BANDS[limit]):
        lines[i] = rnd.choice([-1, 0, 1])
    sf = [rnd.randrange(8) for _ in range(21)]
    return lines, sf


def frame(rnd, case):
    mixed = case.startswith("mixed")
    joint = case != "mixed"
    mode_ext = {"long-is": 1, "long-is-ms": 3, "mixed-is": 3, "mixed": 0}[case]
    side = Bits()
    main = Bits()
    side.put(0, 9)  # main_data_begin
    side.put(0, 3)  # private bits
    side.put(0, 8)  # scfsi
    for gr in range(2):
        for ch in range(2):
            lines, sf = granule(rnd, mixed, right=(ch == 1 and joint))
            part2 = Bits()
            if mixed:
                widths = [SLEN1] * 8 + [SLEN1] * 9 + [SLEN2] * 18
            else:
                widths = [SLEN1] * 11 + [SLEN2] * 10
            for v, w in zip(sf, widths):
                part2.put(v, w)
            pairs, huff = huffman(lines)
            side.put(len(part2.bits) + len(huff), 12)  # main data length in bits
            side.put(pairs, 9)                         # big_values
            side.put(rnd.choice([180, 186, 192]), 8)   # global_gain
            side.put(15, 4)                            # scalefac_compress
            if mixed:
                side.put(1, 1)                         # window switching
                side.put(2, 2)                         # block type: short
                side.put(1, 1)                         # mixed
                side.put(1, 5), side.put(1, 5)         # table_select
                for _ in range(3):
                    side.put(rnd.randrange(3), 3)      # subblock_gain
            else:
                side.put(0, 1)
                for _ in range(3):
                    side.put(1, 5)                     # table_select
                side.put(7, 4), side.put(7, 3)         # region counts
            side.put(0, 1)                             # preflag
            side.put(rnd.randrange(2), 1)              # scalefac_scale
            side.put(0, 1)                             # count1table_select
            main.bits += part2.bits + huff
    mode = 1 if joint else 0
    header = bytes([0xFF, 0xFB, 0xE0, (mode << 6) | (mode_ext << 4) | 0x04])  # 320 kbit/s, 44100, original
    return header + side.to_bytes(32) + main.to_bytes(1044 - 36)


# MPEG-2 long bands at 22050 per second.
LSF_BANDS = [0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576]


def lsf_frame(rnd, case):
    """One MPEG-2 frame: one granule, joint stereo with intensity."""
    mode_ext = 3 if case == "lsf-is-ms" else 1
    left_slen, left_sfc = [3, 3, 2, 1], 18 * 16 + 9            # partitions 6, 5, 5, 5
    right_slen = [2, 2, 0] if case == "lsf-is-slen0" else [2, 2, 3]
    scale = rnd.randrange(2)
    right_sfc = (right_slen[0] * 36 + right_slen[1] * 6 + right_slen[2]) * 2 + scale  # partitions 7, 7, 7
    side = Bits()
    side.put(0, 8)  # main_data_begin
    side.put(0, 2)  # private bits
    main = Bits()
    for ch in range(2):
        lines = [0] * 576
        part2 = Bits()
        if ch == 0:
            for i in range(rnd.choice([300, 400])):
                lines[i] = rnd.choice([-1, 0, 0, 1])
            for n, w in zip([6, 5, 5, 5], left_slen):
                for _ in range(n):
                    part2.put(rnd.randrange(1 << w), w)
            sfc = left_sfc
        else:
            limit = rnd.choice([4, 7, 10, 15])
            for i in range(LSF_BANDS[limit]):
                lines[i] = rnd.choice([-1, 0, 1])
            for n, w in zip([7, 7, 7], right_slen):
                for _ in range(n):
                    part2.put(rnd.randrange(1 << w), w)  # the largest value is the illegal position
            sfc = right_sfc
        pairs, huff = huffman(lines)
        side.put(len(part2.bits) + len(huff), 12)
        side.put(pairs, 9)
        side.put(rnd.choice([180, 186, 192]), 8)
        side.put(sfc, 9)
        side.put(0, 1)
        for _ in range(3):
            side.put(1, 5)
        side.put(7, 4), side.put(7, 3)
        side.put(rnd.randrange(2), 1)  # scalefac_scale
        side.put(0, 1)
        main.bits += part2.bits + huff
    header = bytes([0xFF, 0xF3, 0xE0, (1 << 6) | (mode_ext << 4) | 0x04])  # MPEG-2, 160 kbit/s, 22050
    return header + side.to_bytes(17) + main.to_bytes(522 - 21)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("case", choices=["long-is", "long-is-ms", "mixed-is", "mixed", "lsf-is", "lsf-is-ms", "lsf-is-slen0"])
    ap.add_argument("--frames", type=int, default=20)
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()
    rnd = random.Random(a.seed)
    with open(a.out, "wb") as f:
        for _ in range(a.frames):
            f.write(lsf_frame(rnd, a.case) if a.case.startswith("lsf") else frame(rnd, a.case))


if __name__ == "__main__":
    main()
