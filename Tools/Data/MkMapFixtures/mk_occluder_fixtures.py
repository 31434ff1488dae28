#!/usr/bin/python3
"""Occluders chunk fixtures, written from the chunk's layout: a payload of
vertical quads spread over a large map (occluders.chunk), the occluders a
camera gathers by a brute-force distance test over every centroid
(occluders-gather.txt), and the seed corpus of the chunk's fuzz target
(Tests/Fuzz/OccludersChunk/corpus/) with damaged variants.

  mk_occluder_fixtures.py            write the files
  mk_occluder_fixtures.py --check    compare the committed files with what it writes

Layout: "BCUF" (uint32 0x46554342), uint32 version 1; sub-chunk 0 (one id
byte) with uint16 n and n records {uint8 c, uint32 word, c x 3 float32};
sub-chunk 255 (one id byte).
"""
import math
import random
import struct
import sys
from pathlib import Path

SIGNATURE = 0x46554342
SEED = 0x0CC1
GATHER = 20000.0
# Cameras with a centroid this close to the gather distance are left out:
# the layer squares single-precision distances.
MARGIN = 1.0


def payload(occluders, signature=SIGNATURE, version=1, list_id=0, end_id=255):
    data = struct.pack('<II', signature, version) + bytes([list_id]) + struct.pack('<H', len(occluders))
    for word, points in occluders:
        data += bytes([len(points)]) + struct.pack('<I', word)
        data += b''.join(struct.pack('<fff', *p) for p in points)
    return data + bytes([end_id])


def f32(v):
    return struct.unpack('<f', struct.pack('<f', v))[0]


def quad(cx, cy, cz, width, height, angle):
    ux, uy = math.cos(angle) * width / 2, math.sin(angle) * width / 2
    h = height / 2
    return [tuple(f32(v) for v in p) for p in
            ((cx - ux, cy - uy, cz - h), (cx + ux, cy + uy, cz - h), (cx + ux, cy + uy, cz + h), (cx - ux, cy - uy, cz + h))]


def fixture_occluders(rng):
    occ = []
    for i in range(240):
        cx, cy = rng.uniform(-60000, 60000), rng.uniform(-60000, 60000)
        occ.append((0xA0000000 | i, quad(cx, cy, rng.uniform(-400, 0), rng.uniform(200, 1500), rng.uniform(100, 800),
                                       rng.uniform(0, math.pi))))
    # Copies at one place: equal distances to both items of a node.
    for i in range(6):
        occ.append((0xB0000000 | i, quad(1000, 2000, -100, 600, 300, 0.5)))
    # A triangle is kept with the layer but never handed to the engine.
    occ.append((0xC0000000, [(0.0, 0.0, 0.0), (100.0, 0.0, 0.0), (0.0, 100.0, 0.0)]))
    return occ


def centroid(points):
    n = len(points)
    return tuple(sum(p[k] for p in points) / n for k in range(3))


def gather_cases(occ, rng):
    lines = ['# camera x y z : the indexes (file order) of the quads whose centroid lies within 20000']
    quads = [(i, centroid(p)) for i, (w, p) in enumerate(occ) if len(p) == 4]
    made = 0
    while made < 60:
        cam = (f32(rng.uniform(-70000, 70000)), f32(rng.uniform(-70000, 70000)), f32(rng.uniform(-3000, 0)))
        dists = [(i, math.dist(cam, c)) for i, c in quads]
        if any(abs(d - GATHER) < MARGIN for _, d in dists):
            continue
        near = sorted(i for i, d in dists if d <= GATHER)
        lines.append('%r %r %r : %s' % (cam[0], cam[1], cam[2], ' '.join(map(str, near))))
        made += 1
    return '\n'.join(lines) + '\n'


def variants(occ):
    good = payload(occ)
    two = occ[:2]
    return {
        'good': good,
        'empty': payload([]),
        'triangle-only': payload([occ[-1]]),
        'bad-signature': payload(two, signature=0x46554343),
        'version-2': payload(two, version=2),
        'list-id-1': payload(two, list_id=1),
        'end-id-254': payload(two, end_id=254),
        'no-end': payload(two)[:-1],
        'header-cut': good[:6],
        'record-cut': payload(two)[:-7],
        'count-past-end': payload(two)[:9] + struct.pack('<H', 3) + payload(two)[11:],
        'nan-point': payload([(1, [(0.0, 0.0, 0.0), (float('nan'), 0.0, 0.0), (1.0, 1.0, 0.0), (0.0, 1.0, 0.0)])]),
        'infinite-point': payload([(1, [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (1.0, float('inf'), 0.0), (0.0, 1.0, 0.0)])]),
    }


def main():
    root = Path(__file__).resolve().parents[3]
    rng = random.Random(SEED)
    occ = fixture_occluders(rng)
    files = {root / 'Tests/Engine/Props/data/occluders.chunk': payload(occ),
             root / 'Tests/Engine/Props/data/occluders-gather.txt': gather_cases(occ, rng).encode()}
    for name, data in variants(occ).items():
        files[root / 'Tests/Fuzz/OccludersChunk/corpus' / name] = data
    if '--check' in sys.argv:
        stale = [str(p) for p, d in files.items() if not p.exists() or p.read_bytes() != d]
        if stale:
            sys.exit('stale fixtures (run Tools/Data/MkMapFixtures/mk_occluder_fixtures.py): ' + ', '.join(stale))
        return
    for p, d in files.items():
        p.parent.mkdir(parents=True, exist_ok=True)
        p.write_bytes(d)


if __name__ == '__main__':
    main()
