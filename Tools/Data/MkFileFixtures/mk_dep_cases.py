#!/usr/bin/python3
"""Writes the dependency-list cases of the file client's tests.

Each list is packed with struct (little-endian u32 words) from a readable
description; the expected expansions come from a small reference written
here, independent of the client's code:

  a record comes out after everything it needs, the needs of a record in
  reverse list order, the asked-for ids first to last, each base id once.

Output: Tests/Client/Net/data/fc-checksums.txt (file id, size, bytes,
checksum) and Tests/Client/Net/data/dep-cases.txt, lines
  list NAME CODE HEXBYTES
  expand NAME single|all BASEIDS... = FILEID:BASEID ...
"""
import struct
import zlib
import sys
from pathlib import Path


def pack(records, first=0, cut=0):
    words = [first]
    for file_id, base_id, deps in records:
        words += [file_id, base_id] + list(deps) + [0]
    data = struct.pack('<%dI' % len(words), *words)
    return data[:len(data) - cut] if cut else data


def expand(records, asked, single):
    table = {b: (f, d) for f, b, d in records}
    out, seen = [], set()

    def visit(b):
        if b in seen:
            return
        f, deps = table[b]
        if not single:
            for d in reversed(deps):
                visit(d)
        seen.add(b)
        out.append((f, b))

    for b in asked:
        if b in table:
            visit(b)
    return out


OK = [
    # The example list: 0x2000 at file 0x2010 needs 0x2100.
    ('example', [(0x2010, 0x2000, [0x2100]), (0x2100, 0x2100, [])]),
    # A needs B and C, B needs C.
    ('abc', [(0x3001, 0x3000, [0x3100, 0x3200]), (0x3105, 0x3100, [0x3200]), (0x3200, 0x3200, [])]),
    # A diamond below two roots, with ids that use the top bits.
    ('diamond', [(0x7FFF0010, 0x7FFF0000, [0x4000, 0x5000]), (0x4002, 0x4000, [0x6000]),
                 (0x5003, 0x5000, [0x6000]), (0x6000, 0x6000, []), (0x9001, 0x9000, [0x7FFF0000, 0x6000])]),
    ('empty', []),
]
EXPANDS = {
    'example': [([0x2000], False), ([0x2000], True), ([0x2100, 0x2000], False), ([0x1234], False)],
    'abc': [([0x3000], False), ([0x3100, 0x3000], False), ([0x3000], True), ([0x3200, 0x3100, 0x3000], True)],
    'diamond': [([0x9000], False), ([0x4000, 0x9000], False), ([0x5000, 0x77, 0x4000], False)],
    'empty': [([0x2000], False)],
}
BAD = [
    ('nothing', b'', 1),
    ('three-bytes', b'\0\0\0', 1),
    ('first-word', pack([(0x2000, 0x2000, [])], first=1), 2),
    ('cut-ids', pack([(0x2000, 0x2000, [])])[:8], 1),
    ('cut-second-id', pack([(0x2000, 0x2000, [])])[:10], 1),
    ('zero-file', pack([(0x2100, 0x2100, []), (0, 0x2000, [])]), 3),
    ('zero-base', pack([(0x2000, 0, [])]), 4),
    ('no-closing-zero', pack([(0x2100, 0x2100, []), (0x2010, 0x2000, [0x2100])], cut=4), 5),
    ('half-word-at-end', pack([(0x2000, 0x2000, [])]) + b'\1\0', 1),
    ('duplicate', pack([(0x2000, 0x2000, []), (0x2001, 0x2000, [])]), 6),
    ('missing-record', pack([(0x2010, 0x2000, [0x2100])]), 7),
    ('self-cycle', pack([(0x2000, 0x2000, [0x2000])]), 8),
    ('cycle', pack([(0x2000, 0x2000, [0x2100]), (0x2100, 0x2100, [0x2200]), (0x2200, 0x2200, [0x2000]),
                    (0x2300, 0x2300, [])]), 8),
]


CHECKSUMS = [
    (0x2000, b''),
    (0x1001, b'\0\0\0\0'),
    (0x7FFFFFFF, b'texture levels'),
    (0x80002010, bytes(range(256)) * 5),
    (0x12345678, b'The quick brown fox jumps over the lazy dog'),
]


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[3]
    lines = []
    for name, recs in OK:
        lines.append('list %s 0 %s' % (name, pack(recs).hex()))
        for asked, single in EXPANDS[name]:
            got = expand(recs, asked, single)
            lines.append('expand %s %s %s = %s' % (name, 'single' if single else 'all',
                                                  ' '.join('%#x' % a for a in asked),
                                                  ' '.join('%#x:%#x' % p for p in got)))
    for name, data, code in BAD:
        lines.append('list %s %d %s' % (name, code, data.hex() or '-'))
    out = root / 'Tests/Client/Net/data/dep-cases.txt'
    out.write_text('\n'.join(lines) + '\n')
    # File checksums: zlib.crc32 over the bytes and then the file id's four
    # little-endian bytes.
    sums = []
    for file_id, data in CHECKSUMS:
        sums.append('%#x %d %s %#010x' % (file_id, len(data), data.hex() or '-',
                                          zlib.crc32(data + struct.pack('<I', file_id))))
    (root / 'Tests/Client/Net/data/fc-checksums.txt').write_text('\n'.join(sums) + '\n')


if __name__ == '__main__':
    main()
