#!/usr/bin/python3
"""Checks of the Path chunk's expansion that run the test binary in
processes of their own:

1. The procedural fixture map (Tests/Engine/Map/data/procedural-stripped.map)
   is expanded twice,
   each time in a new process; the two files must be byte for byte the same.
2. The checksum: in each expanded Path chunk (the fixture map's, and that of
   the distributed payload good.stripped expanded alone) the CRC-32s of the
   data of sub-chunk 8 (from its map count on) and of sub-chunk 13 are taken
   with zlib and XORed; the mismatch byte of sub-chunk 14 must be 1 exactly
   when the expected checksum differs. A payload carrying the XOR as its
   expected checksum must then expand with mismatch byte 0.

  path_bloat_check.py TEST_BINARY WORK_DIR
"""
import os
import struct
import subprocess
import sys
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parents[3]
PATH_BLOATED = 8 | 2 << 28


def expand(binary, out, payload=None):
    env = dict(os.environ, VY_PATH_BLOAT_OUT=str(out))
    env.pop('VY_PATH_BLOAT_IN', None)
    if payload is not None:
        env['VY_PATH_BLOAT_IN'] = str(payload)
    subprocess.run([binary, '--gtest_filter=PathBloat.CTEST_WriteExpansion'],
                   env=env, check=True, stdout=subprocess.DEVNULL)
    return out.read_bytes()


def riff_chunk(data, wanted):
    at = 5
    while at + 8 <= len(data):
        cid, size = struct.unpack_from('<II', data, at)
        if cid == wanted:
            return data[at + 8:at + 8 + size]
        at += 8 + size
    raise SystemExit('no Path chunk in the expanded map')


def subs(chunk):
    out, at = {}, 12
    while at + 5 <= len(chunk):
        sid, size = struct.unpack_from('<BI', chunk, at)
        out[sid] = chunk[at + 5:at + 5 + size]
        at += 5 + size
    return out


def check_sum(chunk, label):
    s = subs(chunk)
    acc = zlib.crc32(s[8]) ^ zlib.crc32(s[13])
    expected, mismatch = struct.unpack('<IB', s[14])
    if mismatch != (1 if expected != acc else 0):
        raise SystemExit('%s: mismatch byte %d, expected %#x, zlib gives %#x' % (label, mismatch, expected, acc))
    return acc


def main():
    binary, work = sys.argv[1], Path(sys.argv[2])
    work.mkdir(parents=True, exist_ok=True)
    passed = 0
    a = expand(binary, work / 'first.map')
    b = expand(binary, work / 'second.map')
    if a != b:
        raise SystemExit('two expansions of procedural-stripped.map differ')
    passed += 1
    check_sum(riff_chunk(a, PATH_BLOATED), 'procedural-stripped.map')
    passed += 1
    good = (ROOT / 'Tests/Engine/Path/Bloat/data/good.stripped').read_bytes()
    acc = check_sum(expand(binary, work / 'good.path', ROOT / 'Tests/Engine/Path/Bloat/data/good.stripped'), 'good')
    patched = work / 'good-synced.stripped'
    patched.write_bytes(good[:-6] + struct.pack('<I', acc) + good[-2:])
    synced = expand(binary, work / 'good-synced.path', patched)
    check_sum(synced, 'good with its checksum')
    if subs(synced)[14][4] != 0:
        raise SystemExit('a payload carrying its own checksum still mismatches')
    passed += 2
    print('%d passed, 0 failed' % passed)
    return 0


if __name__ == '__main__':
    sys.exit(main())
