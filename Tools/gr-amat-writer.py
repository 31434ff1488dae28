#!/usr/bin/env python3
"""Writes "AMAT" material file fixtures from the file format's chunk tables,
independently of the engine's reader, with the values a reader must find.

Usage: gr-amat-writer.py OUTDIR
Writes OUTDIR/<name>.amat for every case and OUTDIR/expected.txt, one line
per checked value: "<name> <field> <value...>".
"""
import struct
import sys
from pathlib import Path

MAGIC = b"AMAT"

# File op -> stage op, as the format's op table gives it.
OP_MAP = {0: 0, 1: 1, 2: 2, 3: 3, 4: 4, 5: 5, 6: 7, 7: 8, 8: 9, 9: 10, 10: 11,
          11: 12, 12: 13, 13: 14, 14: 15, 15: 6}
SORT_MAP = [1, 2, 3, 4, 7, 5, 6, 10, 11, 15, 16, 9]


def map_op(op):
    return OP_MAP.get(op, 0)


def map_flags(f):
    s = f & 0x3
    if f & 0x200000:
        s |= 0x4
    bit = 0x4
    while bit <= 0x4000:
        if f & bit:
            s |= bit << 1
        bit <<= 1
    if f & 0x10000:
        s |= 0x20000
    if f & 0x20000:
        s |= 0x40000
    if f & 0x100000:
        s |= 0x200000
    if bin(s & 0x7).count("1") > 1:
        s &= ~0x7
    if s & 0x8 and s & 0x20:
        s &= ~0x28
    if s & 0x10 and s & 0x40:
        s &= ~0x50
    if not s & 0x7:
        s &= ~0x78
    if not s & 0x78:
        s &= ~0x7
    return s


def map_tex_array(t):
    return t if t >= -3 else -2


def chunk(tag, data):
    return tag + struct.pack("<I", len(data)) + data


def grmt(tex_array_range, tex_count, transform_range, sort_code, flags, types, masks):
    return chunk(b"GRMT", struct.pack("<BBBBHH4I", tex_array_range, tex_count, transform_range, sort_code,
                                      flags, types, *masks))


def grsn(ops, tex_arrays, transforms, flags, textures):
    """Stage count, five offsets (each from its own field), then the arrays."""
    n = len(ops)
    # The arrays follow the 24-byte head in reverse order, to show the
    # offsets are read rather than assumed.
    head = 24
    order = [4, 3, 2, 1, 0]
    pos = {}
    at = head
    for i in order:
        pos[i] = at
        at += 4 * n
    body = struct.pack("<I", n)
    for i in range(5):
        field = 4 + 4 * i
        body += struct.pack("<i", pos[i] - field)
    for i in order:
        a = (ops, tex_arrays, transforms, flags, textures)[i]
        body += struct.pack("<%d%s" % (n, "I" if i == 3 else "i"), *a)
    return chunk(b"GRSN", body)


def header(version=4, magic=MAGIC):
    return magic + struct.pack("<I", version)


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    expected = []
    cases = {}

    # A full material: two stages, a Direct3D 9 chunk and one unknown chunk.
    ops = [0, 12]
    tex_arrays = [0, -7]
    transforms = [-1, 0]
    flags = [0x0, 0x1 | 0x4 | 0x400]  # add, constant colour source, texture transform
    textures = [1, 0]
    dx9 = bytes(range(1, 13))
    cases["full"] = (header() + grmt(2, 2, 1, 8, 0x0, 0x0, [3, 1, 2, 0]) + chunk(b"XTRA", b"\xff" * 5 + b"\0\0\0")
                     + grsn(ops, tex_arrays, transforms, flags, textures) + chunk(b"DX9S", dx9))
    expected.append("full drawable 1")
    expected.append("full sort %d" % SORT_MAP[8])
    expected.append("full texcoords 2")
    expected.append("full masks 3 1 2 0")
    expected.append("full stages %d" % len(ops))
    for k in range(len(ops)):
        expected.append("full stage %d %d %d %d %d %d" % (k, map_op(ops[k]), map_flags(flags[k]),
                                                          map_tex_array(tex_arrays[k]), transforms[k],
                                                          textures[k]))
    expected.append("full dx9s " + dx9.hex())

    # Sort code 12 is unknown: order 2.
    cases["sort12"] = header() + grmt(0, 0, 0, 12, 0, 0, [0, 0, 0, 0])
    expected.append("sort12 drawable 1")
    expected.append("sort12 sort 2")

    # Both source-op bits: both go, and with them the source bits.
    cases["twoops"] = header() + grmt(1, 1, 0, 1, 0, 0, [1, 1, 1, 1]) + grsn([0], [0], [-1], [0x1 | 0x2 | 0x4], [0])
    expected.append("twoops drawable 1")
    expected.append("twoops stage 0 0 %d 0 -1 0" % map_flags(0x1 | 0x2 | 0x4))

    # 16 bytes: one chunk of another tag, size 0; no "GRMT".
    cases["notgrmt"] = header() + chunk(b"ABCD", b"")
    expected.append("notgrmt drawable 0")
    expected.append("notgrmt sort 2")

    cases["version3"] = header(3) + grmt(0, 0, 0, 1, 0, 0, [0, 0, 0, 0])
    expected.append("version3 refused Incorrect version")
    cases["signature"] = header(4, b"AMAX") + grmt(0, 0, 0, 1, 0, 0, [0, 0, 0, 0])
    expected.append("signature refused Incorrect signature")
    cases["short"] = MAGIC + b"\x04\x00"
    expected.append("short refused No or insufficient data")

    cases["texarray9"] = header() + grmt(9, 0, 0, 1, 0, 0, [0, 0, 0, 0])
    expected.append("texarray9 drawable 0")
    cases["texarray8"] = header() + grmt(8, 0, 0, 1, 0, 0, [0, 0, 0, 0])
    expected.append("texarray8 drawable 1")

    # Damaged files: a chunk longer than the data, a "GRMT" too short for its
    # fields, "GRSN" offsets outside the chunk.
    good = grmt(0, 0, 0, 1, 0, 0, [0, 0, 0, 0])
    cases["overrun"] = header() + good + b"GRSN" + struct.pack("<I", 0x7FFFFFF0) + b"\0" * 8
    expected.append("overrun refused Damaged chunk")
    cases["grmtshort"] = header() + chunk(b"GRMT", b"\0" * 20)
    expected.append("grmtshort drawable 0")
    bad = bytearray(grsn([0], [0], [-1], [0], [0]))
    struct.pack_into("<i", bad, 8 + 4, 4000)
    cases["grsnoffset"] = header() + good + bytes(bad)
    expected.append("grsnoffset drawable 1")
    expected.append("grsnoffset stages 0")

    # More stages than a reader takes (32), and as many textures as the
    # count field holds: the stage list counts as missing. Made with the two
    # textures the reading test gives, the material is not drawable.
    n = 64
    cases["stages64"] = (header() + grmt(1, 255, 0, 1, 0, 0, [0xFFFFFFFF] * 4)
                         + grsn([12] * n, [0] * n, [-1] * n, [0x2] * n, [k % 255 for k in range(n)]))
    expected.append("stages64 drawable 0")
    expected.append("stages64 stages 0")

    for name, data in cases.items():
        (out / (name + ".amat")).write_bytes(data)
    (out / "expected.txt").write_text("\n".join(expected) + "\n")


if __name__ == "__main__":
    main()
