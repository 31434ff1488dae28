#!/usr/bin/python3
"""Shore chunk payloads for the fuzz corpus, written from the chunk's layout:
the bytes "ROHS", version 3, a chain count, then per chain the flags (bit 0
closed), lift, opacity (0 to 1), wave rate, point count m, m points (x, y)
and a texture name index into the dependency names, and last the end record
(id byte 255, a 32-bit size). Each corpus file starts with one byte, the
number of dependency names ("tex0" onwards, at most 15), then the payload.
The refused variants: another magic or version, opacities outside 0 to 1,
a chain without points, point counts past the payload, a name index past
the names, a missing or oversized end record, a chain count past the bytes.

usage: mk_shore_fixtures.py [CORPUS_DIR]
       mk_shore_fixtures.py --check    compare the committed files with what it writes"""
import struct
import sys
from pathlib import Path

MAGIC = b'ROHS'


def chain(points, closed=False, lift=3.0, opacity=0.8, rate=0.25, name=0, count=None):
    out = struct.pack('<Ifff', 1 if closed else 0, lift, opacity, rate)
    out += struct.pack('<I', len(points) if count is None else count)
    for x, y in points:
        out += struct.pack('<ff', x, y)
    return out + struct.pack('<I', name)


def payload(chains, magic=MAGIC, version=3, end=struct.pack('<BI', 255, 0), count=None):
    out = magic + struct.pack('<II', version, len(chains) if count is None else count)
    return out + b''.join(chains) + end


BAY = [(2500, 300), (2800, 420), (2950, 800), (2990, 300), (3300, 350), (3500, 900), (3400, 1500)]
ISLAND = [(1000, 1000), (1400, 900), (1800, 1100), (1900, 1500), (1700, 1900), (1300, 2000), (900, 1800),
          (800, 1400), (850, 1150)]
ROCK = [(200, 200), (260, 210), (280, 260), (230, 300), (190, 250)]


def map_payload():
    """A well-formed Shore chunk without chains."""
    return payload([])


# The fixture maps' shore texture: width and height.
SHORE_TEXTURE = (64, 32)


# The map fixtures' coast: the bay (open) and the island (closed, with its
# own wave rate) of the corpus, both naming the chunk's one dependency, the
# shore texture.
COAST = [dict(points=BAY, closed=False, lift=3.0, opacity=0.8, rate=0.25),
         dict(points=ISLAND, closed=True, lift=-2.0, opacity=1.0, rate=0.5)]


def map_coast_payload():
    """The map fixtures' Shore chunk: the chains of COAST."""
    return payload([chain(c['points'], closed=c['closed'], lift=c['lift'], opacity=c['opacity'], rate=c['rate'])
                    for c in COAST])


def shore_texture_tga():
    """The shore texture as an uncompressed 32-bit TGA (image type 2, bottom
    row first, 8 alpha bits): white foam whose alpha falls from the water's
    edge (row 0 of the texture, v = 0) to the beach."""
    w, h = SHORE_TEXTURE
    out = struct.pack('<BBBHHBHHHHBB', 0, 0, 2, 0, 0, 0, 0, 0, w, h, 32, 8)
    for row in range(h - 1, -1, -1):            # stored bottom row first
        alpha = 255 - row * 255 // (h - 1)
        for col in range(w):
            grey = 200 + (col * 55) // (w - 1)
            out += bytes([grey, grey, 255, alpha])   # B, G, R, A
    return out


def variants():
    good = [chain(BAY), chain(ISLAND, closed=True, name=1, rate=0), chain(ROCK, closed=True, opacity=1.0)]
    names = bytes([2])
    return {
        'coast': names + payload(good),
        'empty-list': names + payload([]),
        'no-payload': names,
        'one-point': names + payload([chain([(10, 10)])]),
        'flat': names + payload([chain([(500, 100), (500, 900)])]),
        'across-the-map': names + payload([chain([(-3000, -3000), (6000, 3000), (-3000, 3000)], closed=True)]),
        'bad-magic': names + payload(good, magic=b'SHOR'),
        'version-2': names + payload(good, version=2),
        'opacity-below': names + payload([chain(BAY, opacity=-0.25)]),
        'opacity-above': names + payload([chain(BAY, opacity=1.5)]),
        'opacity-nan': names + payload([chain(BAY, opacity=float('nan'))]),
        'no-points': names + payload([chain([])]),
        'points-past-end': names + payload([chain(BAY, count=0x7FFFFFFF)]),
        'one-point-too-many': names + payload([chain(BAY, count=len(BAY) + 1)]),
        'name-past-names': names + payload([chain(BAY, name=2)]),
        'no-end-record': names + payload(good, end=b''),
        'end-record-oversized': names + payload(good, end=struct.pack('<BI', 255, 1000)),
        'count-past-bytes': names + payload(good, count=0x10000000),
        'cut-short': names + payload(good)[:-30],
    }


def main():
    top = Path(__file__).resolve().parents[3]
    args = [a for a in sys.argv[1:] if a != '--check']
    corpus = Path(args[0]) if args else top / 'Tests/Fuzz/ShoreData/corpus'
    files = {corpus / name: data for name, data in variants().items()}
    if '--check' in sys.argv:
        stale = [str(p) for p, d in files.items() if not p.exists() or p.read_bytes() != d]
        if stale:
            sys.exit('stale fixtures (run Tools/Data/MkMapFixtures/mk_shore_fixtures.py): ' + ', '.join(stale))
        return
    corpus.mkdir(parents=True, exist_ok=True)
    for old in corpus.iterdir():
        old.unlink()
    for p, d in files.items():
        p.write_bytes(d)


if __name__ == '__main__':
    main()
