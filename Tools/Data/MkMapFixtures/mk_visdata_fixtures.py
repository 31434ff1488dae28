#!/usr/bin/python3
"""VisData chunk payloads for the map fixtures and the seed corpus of the
visibility data fuzz target (Tests/Fuzz/MapVisData/corpus/).

Payload, little-endian: u32 signature 0x44534956 ("VISD"), u32 version 0,
f32 object margin, u32 data size n, then n bytes of data: one u32 offset per
block of 3072 units in row order (0xFFFFFFFF for none), each pointing inside
the data at a block record {f32 base, f32 scale, run-length list of 256
cell bytes}. In the list a byte equal to the byte just before it is followed
by a count k and covers k more cells; the byte after such a run starts
afresh. Written from the format alone; nothing is shared with the client.

A corpus file is a selector byte and the payload: the selector's low nibble
is the blocks across, the high nibble the blocks down, of the map rectangle
the payload is loaded for.
"""
import struct
import sys
from pathlib import Path

SIGNATURE = 0x44534956
NONE = 0xFFFFFFFF


def rle(values):
    """Encodes 256 cell bytes the way the format reads them."""
    assert len(values) == 256
    out, i, prev = [], 0, None
    while i < len(values):
        v = values[i]
        out.append(v)
        i += 1
        if prev is not None and v == prev:
            k = 0
            while i < len(values) and values[i] == v and k < 255:
                k += 1
                i += 1
            out.append(k)
            prev = None
        else:
            prev = v
    return bytes(out)


def record(base, scale, values=None, coded=None):
    return struct.pack('<ff', base, scale) + (coded if coded is not None else rle(values))


def payload(across, down, records, margin=240.0, version=0, signature=SIGNATURE, size_delta=0, raw_offsets=None):
    """records: {(bx, by): record bytes}; blocks without one get 0xFFFFFFFF."""
    table_size = 4 * across * down
    body, offsets = b'', []
    for by in range(down):
        for bx in range(across):
            r = records.get((bx, by))
            if r is None:
                offsets.append(NONE)
            else:
                offsets.append(table_size + len(body))
                body += r
    if raw_offsets is not None:
        offsets = raw_offsets
    data = b''.join(struct.pack('<I', o) for o in offsets) + body
    return struct.pack('<IIfI', signature, version, margin, len(data) + size_delta) + data


def sample_values():
    """A block with a tall object in its middle and the 3, 3, 2 run."""
    values = [0] * 256
    values[0:4] = [3, 3, 3, 3]
    for v in range(6, 10):
        for u in range(6, 10):
            values[v * 16 + u] = 200
    return values


def good(across=3, down=2):
    """The payload the map fixtures carry: one record in block (1, 0)."""
    return payload(across, down, {(1, 0): record(-5000.0, -10.0, sample_values())}, margin=300.0)


def variants(across=3, down=2):
    """Name: (payload, loads)."""
    rec = record(-5000.0, -10.0, sample_values())
    short_list = record(0.0, 1.0, coded=bytes([1, 2]) * 127)          # 254 cells
    overrun = record(0.0, 1.0, coded=bytes([7, 7, 255]) + bytes(200))  # run past 256
    no_count = record(0.0, 1.0, coded=bytes([1, 2]) * 127 + bytes([5, 5]))  # repeat at the end, no count
    cases = {
        'good': (good(across, down), True),
        'all-none': (payload(across, down, {}), True),
        'exact-run': (payload(across, down, {(0, 1): record(1.0, 1.0, coded=bytes([9, 9, 254]))}), True),
        'bad-signature': (payload(across, down, {(1, 0): rec}, signature=0x44534957), False),
        'bad-version': (payload(across, down, {(1, 0): rec}, version=1), False),
        'size-past-payload': (payload(across, down, {(1, 0): rec}, size_delta=1), False),
        'table-short': (payload(across, down, {}, raw_offsets=[NONE]), False),
        'offset-past-data': (payload(across, down, {}, raw_offsets=[NONE, 0x7FFFFFF0] + [NONE] * (across * down - 2)),
                             False),
        'offset-at-end': (payload(across, down, {(1, 0): rec},
                                  raw_offsets=[NONE, 4 * across * down + len(rec) - 4] + [NONE] * (across * down - 2)),
                          False),
        'list-short': (payload(across, down, {(1, 0): short_list}), False),
        'list-overrun': (payload(across, down, {(1, 0): overrun}), False),
        'list-no-count': (payload(across, down, {(1, 0): no_count}), False),
        'margin-nan': (payload(across, down, {(1, 0): rec}, margin=float('nan')), False),
        'base-infinite': (payload(across, down, {(1, 0): record(float('inf'), 1.0, sample_values())}), False),
        'header-only': (struct.pack('<IIfI', SIGNATURE, 0, 240.0, 0), False),
    }
    return cases


def write_corpus(corpus_dir, across=3, down=2):
    corpus_dir.mkdir(parents=True, exist_ok=True)
    for old in corpus_dir.iterdir():
        old.unlink()
    selector = bytes([across | down << 4])
    for name, (data, _) in variants(across, down).items():
        (corpus_dir / name).write_bytes(selector + data)


def main():
    root = Path(__file__).resolve().parents[3]
    corpus = Path(sys.argv[1]) if len(sys.argv) > 1 else root / 'Tests/Fuzz/MapVisData/corpus'
    write_corpus(corpus)
    # The expectations of the load test: one line per variant.
    lines = ['%s %d' % (name, loads) for name, (_, loads) in variants().items()]
    (root / 'Tests/Engine/Map/data/visdata-cases.txt').write_text('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
