#!/usr/bin/python3
"""Writes distributed ("Stripped" stage) Path chunk payloads: the map
fixtures' Path chunk, the cases of the Path bloat tests
(Tests/Engine/Path/Bloat/data/<name>.stripped) and the seed corpus of the
stripped Path chunk fuzz target (Tests/Fuzz/PathStripped/corpus/).

Packed with struct from the distributed format alone: a 9-byte header (u32
signature 0xEEFE704C, u8 version 12, u32 stamp), then one-byte sub-chunk ids:
7 seed points (u16 count, count x {f32 x, f32 y}), 14 checksum (u32 expected
checksum, one ignored byte), 255 end.

  mk_path_stripped_fixtures.py            rewrites the files
  mk_path_stripped_fixtures.py --check    fails when a file differs
"""
import struct
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[3]
DATA = ROOT / 'Tests/Engine/Path/Bloat/data'
CORPUS = ROOT / 'Tests/Fuzz/PathStripped/corpus'

SIGNATURE = 0xEEFE704C
# A seed inside the map fixtures' rectangle (-3072, -3072)..(6144, 3072).
FIXTURE_SEEDS = ((100.0, -200.0),)


def payload(seeds=FIXTURE_SEEDS, checksum=0, stamp=0x5A5A0001, signature=SIGNATURE, version=12, count=None,
            seed_id=7, checksum_id=14, end=True, checksum_bytes=5):
    out = struct.pack('<IBI', signature, version, stamp)
    out += bytes([seed_id]) + struct.pack('<H', len(seeds) if count is None else count)
    out += b''.join(struct.pack('<ff', x, y) for x, y in seeds)
    out += bytes([checksum_id]) + struct.pack('<IB', checksum, 0)[:checksum_bytes]
    if end:
        out += bytes([255])
    return out


def variants():
    """name: (whether the bloat accepts it, payload)"""
    good = payload()
    return {
        'good': (True, good),
        'two-seeds': (True, payload(seeds=((100.0, -200.0), (-2500.0, 2500.0)), checksum=0x12345678)),
        'header-cut': (False, good[:8]),
        'bad-signature': (False, payload(signature=SIGNATURE ^ 1)),
        'version-11': (False, payload(version=11)),
        'no-seed-sub-chunk': (False, payload(seed_id=8)),
        'seed-count-past-end': (False, payload(count=40)),
        'no-checksum': (False, payload(checksum_id=15)),
        'checksum-cut': (False, good[:len(good) - 3]),
        'no-end': (False, payload(end=False)),
        'seed-far-out': (False, payload(seeds=((131071.0, 0.0),))),
        'seed-far-out-negative': (False, payload(seeds=((100.0, -131072.0),))),
        'seed-not-a-number': (False, payload(seeds=((float('nan'), 0.0),))),
        'seed-off-the-map': (False, payload(seeds=((50000.0, 0.0),))),
        'no-seeds': (False, payload(seeds=())),
    }


def files():
    out = {}
    for name, (ok, data) in variants().items():
        out[DATA / (name + '.stripped')] = data
        out[CORPUS / name] = data
    out[DATA / 'cases.txt'] = ''.join('%s %d\n' % (n, ok) for n, (ok, _) in variants().items()).encode()
    return out


def main():
    want = files()
    if '--check' in sys.argv:
        bad = [str(p) for p, d in want.items() if not p.exists() or p.read_bytes() != d]
        for p in bad:
            print('differs:', p)
        print('%d passed, %d failed' % (len(want) - len(bad), len(bad)))
        return 1 if bad else 0
    for d in (DATA, CORPUS):
        d.mkdir(parents=True, exist_ok=True)
    for old in CORPUS.iterdir():
        old.unlink()
    for p, d in want.items():
        p.write_bytes(d)
    return 0


if __name__ == '__main__':
    sys.exit(main())
