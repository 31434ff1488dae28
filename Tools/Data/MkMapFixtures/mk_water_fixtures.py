#!/usr/bin/python3
"""Water chunk payloads for the fuzz corpus, written from the chunk's layout:
an empty payload (high-quality reflection), or an unsigned 32-bit version
that must be 1 and a quality byte (0 normal, any other value high). Each
corpus file starts with one byte, the number of frame names the dependency
list holds ("frame0" onwards, at most 63), then the payload.

usage: mk_water_fixtures.py [CORPUS_DIR]
       mk_water_fixtures.py --check    compare the committed files with what it writes"""
import struct
import sys
from pathlib import Path


def variants():
    v1 = struct.pack('<I', 1)
    return {
        'empty': bytes([32]),
        'normal': bytes([32]) + v1 + b'\0',
        'high': bytes([32]) + v1 + b'\x07',
        'high-trailing': bytes([32]) + v1 + b'\x01' + b'extra bytes',
        'short': bytes([32]) + v1,
        'version-2': bytes([32]) + struct.pack('<I', 2) + b'\x01',
        'few-names': bytes([5]) + v1 + b'\x01',
        'no-names': bytes([0]) + v1 + b'\0',
        'many-names': bytes([63]) + v1 + b'\x01',
    }


def main():
    top = Path(__file__).resolve().parents[3]
    args = [a for a in sys.argv[1:] if a != '--check']
    corpus = Path(args[0]) if args else top / 'Tests/Fuzz/WaterData/corpus'
    files = {corpus / name: data for name, data in variants().items()}
    if '--check' in sys.argv:
        stale = [str(p) for p, d in files.items() if not p.exists() or p.read_bytes() != d]
        if stale:
            sys.exit('stale fixtures (run Tools/Data/MkMapFixtures/mk_water_fixtures.py): ' + ', '.join(stale))
        return
    corpus.mkdir(parents=True, exist_ok=True)
    for old in corpus.iterdir():
        old.unlink()
    for p, d in files.items():
        p.write_bytes(d)


if __name__ == '__main__':
    main()
