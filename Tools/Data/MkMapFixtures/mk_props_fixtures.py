#!/usr/bin/python3
"""Writes the props layer's fixtures: a "Props" chunk payload of stage 1 with
the stage-2 payload its expansion must give (Tests/Engine/Props/data/
props-stripped.chunk, props-bloated.chunk), and the seed corpora of the two
Props fuzz targets with damaged variants (Tests/Fuzz/PropsChunk/corpus/,
Tests/Fuzz/PropsBloat/corpus/).

  mk_props_fixtures.py            write them
  mk_props_fixtures.py --check    compare the committed files with what it writes

The payloads are packed with struct from the chunk format alone: signature
0x39583392 and a version byte; sub-chunk headers of one byte in stage 1 and
{u8 id, u32 size} in stage 2. Stage-1 records are 20 bytes {name index,
x, y, z, angles a, b, c, scale code, flags, point count} with points
{int16 dx, int16 dy}; stage-2 records are 48 bytes {name index, x, y, z,
up, forward, scale, radius, flags, point count} with float points. The
expansion computed here: scale = code * 255/32768 + 1/128; forward =
(sin c cos b - sin a sin b cos c, cos a cos c, -sin b sin c - sin a cos b
cos c), up = (-cos a sin b, -sin a, -cos a cos b) for angles of byte * 2 pi
/ 256 (in double precision, then rounded to float32: the test allows for the
last bits); points at (x + dx, y + dy). The names are files that do not
exist, so no model adds outlines and every radius is 0: sub-chunk 1 holds
the polygon points as plain outline points, the last of each polygon ending
its chain (flag 2); sub-chunk 2 holds only the owner entry of region 0 (none
without records) and sub-chunk 3 is empty. No code is shared with the
client.
"""
import math
import random
import struct
import sys
from pathlib import Path

SEED = 66
SIGNATURE = 0x39583392
NAMES = ['absent/tree.mdl', 'absent/rock.mdl', 'absent/hut.mdl']


def f32(v):
    return struct.unpack('<f', struct.pack('<f', v))[0]


def props(rng, n=40):
    out = []
    for i in range(n):
        points = [(rng.randint(-300, 300), rng.randint(-300, 300)) for _ in range(rng.choice([0, 0, 3, 5]))]
        out.append(dict(name=rng.randrange(len(NAMES)), x=f32(rng.uniform(200, 12000)), y=f32(rng.uniform(200, 12000)),
                        z=f32(rng.uniform(-500, 0)), a=rng.randrange(256) if i % 3 else 0,
                        b=rng.randrange(256) if i % 3 else 0, c=rng.randrange(256) if i % 3 else 0,
                        scale=rng.randrange(256), flags=rng.choice([0, 0, 1, 2, 4, 8, 0x20, 0x80]), points=points))
    return out


def ids(records):
    return [(1000 + i, i) for i in range(0, len(records), 4)]


def textures(records):
    return [(i, i % 2) for i in range(1, len(records), 7)] + [(0, 9)]  # name 9 is not valid: no texture


def stripped(records, signature=SIGNATURE, version=18, end=True, texture_lead=0, cut=0):
    out = struct.pack('<IB', signature, version)
    out += struct.pack('<BH', 0, len(records))
    for r in records:
        out += struct.pack('<HfffBBBBBB', r['name'], r['x'], r['y'], r['z'], r['a'], r['b'], r['c'], r['scale'],
                           r['flags'], len(r['points']))
        out += b''.join(struct.pack('<hh', dx, dy) for dx, dy in r['points'])
    i = ids(records)
    out += struct.pack('<BH', 4, len(i)) + b''.join(struct.pack('<HH', a, b) for a, b in i)
    t = textures(records)
    out += struct.pack('<BBH', 6, texture_lead, len(t)) + b''.join(struct.pack('<HH', a, b) for a, b in t)
    if end:
        out += bytes([255])
    return out[:len(out) - cut] if cut else out


def orient(a, b, c):
    step = 2 * math.pi / 256
    fa, fb, fc = a * step, b * step, c * step
    sa, ca, sb, cb, sc, cc = math.sin(fa), math.cos(fa), math.sin(fb), math.cos(fb), math.sin(fc), math.cos(fc)
    forward = (sc * cb - sa * sb * cc, ca * cc, -sb * sc - sa * cb * cc)
    up = (-ca * sb, -sa, -ca * cb)
    return forward, up


def sub(i, body):
    return struct.pack('<BI', i, len(body)) + body


def bloated(records, version=17, id_list=None, texture_list=None, outline_count=None, end=True):
    s0 = struct.pack('<H', len(records))
    outline = []
    for r in records:
        forward, up = orient(r['a'], r['b'], r['c'])
        scale = r['scale'] * 255 / 32768 + 1 / 128
        s0 += struct.pack('<Hfff', r['name'], r['x'], r['y'], r['z'])
        s0 += struct.pack('<fff', *up) + struct.pack('<fff', *forward)
        s0 += struct.pack('<ffBB', scale, 0.0, r['flags'], len(r['points']))
        pts = [(f32(r['x'] + dx), f32(r['y'] + dy)) for dx, dy in r['points']]
        s0 += b''.join(struct.pack('<ff', x, y) for x, y in pts)
        for k, (x, y) in enumerate(pts):
            outline.append(struct.pack('<fffIIHH', x, y, 0.0, 0, 2 if k == len(pts) - 1 else 0, 0, 0))
    out = struct.pack('<IB', SIGNATURE, version) + sub(0, s0)
    n = len(outline) if outline_count is None else outline_count
    out += sub(1, struct.pack('<I', n) + b''.join(outline))
    # The owner table of a build over records holds at least the entry of
    # region 0 (plain obstacles); without records no build runs.
    owners = [0] if records else []
    out += sub(2, struct.pack('<I', len(owners)) + b''.join(struct.pack('<H', o) for o in owners))
    out += sub(3, struct.pack('<I', 0))
    i = ids(records) if id_list is None else id_list
    out += sub(4, struct.pack('<H', len(i)) + b''.join(struct.pack('<HH', a, b) for a, b in i))
    t = textures(records) if texture_list is None else texture_list
    out += sub(6, struct.pack('<BH', 0, len(t)) + b''.join(struct.pack('<HH', a, b) for a, b in t))
    if end:
        out += sub(255, b'')
    return out


def names_file():
    return ('\n'.join(NAMES) + '\n').encode()


def main():
    root = Path(__file__).resolve().parents[3]
    rng = random.Random(SEED)
    records = props(rng)
    bad_name = [dict(r) for r in records]
    bad_name[5]['name'] = len(NAMES)
    files = {
        root / 'Tests/Engine/Props/data/props-stripped.chunk': stripped(records),
        root / 'Tests/Engine/Props/data/props-bloated.chunk': bloated(records),
        root / 'Tests/Engine/Props/data/props-names.txt': names_file(),
    }
    import_variants = {
        'good': bloated(records),
        'empty': bloated([], id_list=[], texture_list=[]),
        'version-18': bloated(records, version=18),
        'version-19': bloated(records, version=19),
        'id-names-no-prop': bloated(records, id_list=[(7, len(records))]),
        'texture-names-no-prop': bloated(records, texture_list=[(len(records), 0)]),
        'outline-count-past-end': bloated(records, outline_count=0x10000000),
        'no-end': bloated(records, end=False),
        'cut-short': bloated(records)[:-40],
    }
    bloat_variants = {
        'good': stripped(records),
        'bad-signature': stripped(records, signature=SIGNATURE + 1),
        'version-16': stripped(records, version=16),
        'name-past-list': stripped(bad_name),
        'texture-lead-not-0': stripped(records, texture_lead=1),
        'no-end': stripped(records, end=False),
        'cut-short': stripped(records, cut=30),
    }
    for name, data in import_variants.items():
        files[root / 'Tests/Fuzz/PropsChunk/corpus' / name] = data
    for name, data in bloat_variants.items():
        files[root / 'Tests/Fuzz/PropsBloat/corpus' / name] = data
    if '--check' in sys.argv:
        stale = [str(p) for p, d in files.items() if not p.exists() or p.read_bytes() != d]
        if stale:
            sys.exit('stale fixtures (run Tools/Data/MkMapFixtures/mk_props_fixtures.py): ' + ', '.join(stale))
        return
    for p, d in files.items():
        p.parent.mkdir(parents=True, exist_ok=True)
        p.write_bytes(d)


if __name__ == '__main__':
    main()
