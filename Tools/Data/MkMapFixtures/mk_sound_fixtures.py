#!/usr/bin/python3
"""Sound chunk payloads for the map fixtures and the fuzz corpus, written
from the chunk's layout: "dnsm", version 2, then sub-chunks with one-byte
headers: 0 the map default (two uint16 name indexes), 1 a uint16 count and
24-byte emitter records {uint16 blended, uint16 exclusive, int32 x, int32 y,
uint32 inner, uint32 outer, uint32 middle}, 255 the end. 0xFFFF names no
sound. Each corpus file starts with one byte, the number of dependency names
("snd0" onwards, at most 15), then the payload.

usage: mk_sound_fixtures.py [CORPUS_DIR]
       mk_sound_fixtures.py --check    compare the committed files with what it writes"""
import struct
import sys
from pathlib import Path

NONE = 0xFFFF


def emitter(blended, exclusive, x, y, inner, middle, outer):
    return struct.pack('<HHiiIII', blended, exclusive, x, y, inner, outer, middle)


def payload(default=(NONE, NONE), emitters=(), signature=0x6D736E64, version=2, end=True, cut=0):
    data = struct.pack('<II', signature, version)
    data += bytes([0]) + struct.pack('<HH', *default)
    data += bytes([1]) + struct.pack('<H', len(emitters)) + b''.join(emitters)
    if end:
        data += bytes([255])
    return data[:len(data) - cut] if cut else data


# The fixture map's layer: a default pair and three emitters, one of them
# with inner radius 0 (dropped at import).
def map_payload():
    return payload((0, 1), [emitter(2, NONE, 0, 0, 300, 600, 1000),
                            emitter(NONE, 3, 2000, 0, 200, 500, 900),
                            emitter(2, 3, -2000, 0, 0, 100, 200)])


MAP_NAMES = 4


# The same emitters naming no sounds, for maps whose dependency list must
# stay empty.
def unnamed_payload():
    return payload((NONE, NONE), [emitter(NONE, NONE, 0, 0, 300, 600, 1000),
                                  emitter(NONE, NONE, 2000, 0, 200, 500, 900),
                                  emitter(NONE, NONE, -2000, 0, 0, 100, 200)])


# The listener walk of the numpy model (sound_layer_model.py): six blended
# emitters along the x axis with radii of their own, two of them sharing a
# name, three with exclusive sounds, over seven names.
def walk_payload():
    return payload((0, 1), [emitter(2, 5, 0, 0, 150, 400, 700),
                            emitter(3, NONE, 500, 80, 100, 300, 650),
                            emitter(3, 6, 900, -60, 220, 500, 800),
                            emitter(4, NONE, 1300, 40, 90, 250, 600),
                            emitter(2, 5, 1700, 0, 130, 450, 900),
                            emitter(4, NONE, 2100, -90, 170, 350, 720)])


WALK_NAMES = 7


def variants():
    good = map_payload()
    return {
        'map': bytes([MAP_NAMES]) + good,
        'walk': bytes([WALK_NAMES]) + walk_payload(),
        'no-emitters': bytes([2]) + payload((0, 1)),
        'no-defaults': bytes([0]) + payload(),
        'equal-radii': bytes([1]) + payload((NONE, NONE), [emitter(0, 0, 0, 0, 500, 500, 500)]),
        'inner-zero': bytes([1]) + payload((NONE, NONE), [emitter(0, 0, 0, 0, 0, 10, 20)]),
        'inner-above-middle': bytes([1]) + payload((NONE, NONE), [emitter(0, 0, 0, 0, 30, 20, 40)]),
        'middle-above-outer': bytes([1]) + payload((NONE, NONE), [emitter(0, 0, 0, 0, 10, 50, 40)]),
        'huge-radii': bytes([1]) + payload((0, 0), [emitter(0, 0, -2**31, 2**31 - 1, 1, 2**31, 2**32 - 1)]),
        'name-beyond': bytes([2]) + payload((0, 2)),
        'emitter-name-beyond': bytes([1]) + payload((NONE, NONE), [emitter(5, NONE, 0, 0, 1, 2, 3)]),
        'record-cut': bytes([MAP_NAMES]) + payload((0, 1), [emitter(2, 3, 0, 0, 1, 2, 3)], end=False, cut=5),
        'no-end': bytes([MAP_NAMES]) + payload((0, 1), end=False),
        'bad-signature': bytes([MAP_NAMES]) + payload((0, 1), signature=0x6D736E65),
        'bad-version': bytes([MAP_NAMES]) + payload((0, 1), version=1),
        'header-only': bytes([0]) + struct.pack('<II', 0x6D736E64, 2),
    }


def main():
    top = Path(__file__).resolve().parents[3]
    args = [a for a in sys.argv[1:] if a != '--check']
    corpus = Path(args[0]) if args else top / 'Tests/Fuzz/SoundData/corpus'
    files = {corpus / name: data for name, data in variants().items()}
    if '--check' in sys.argv:
        stale = [str(p) for p, d in files.items() if not p.exists() or p.read_bytes() != d]
        if stale:
            sys.exit('stale fixtures (run Tools/Data/MkMapFixtures/mk_sound_fixtures.py): ' + ', '.join(stale))
        return
    corpus.mkdir(parents=True, exist_ok=True)
    for old in corpus.iterdir():
        old.unlink()
    for p, d in files.items():
        p.write_bytes(d)


if __name__ == '__main__':
    main()
