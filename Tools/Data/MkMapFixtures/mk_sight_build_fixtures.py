#!/usr/bin/python3
"""Writes the fixtures of the sight layer's build (Tests/Engine/Props/SightBuild/data/):
model files with sight volumes, the placements of props and zone models that
use them, and random traces with the answers of the brute-force model of
mk_sight_fixtures.py (Cyrus-Beck clipping of each segment against every
convex part of every blocker, no tree), and the seed corpus of the build's
fuzz target (Tests/Fuzz/SightBuild/corpus/).

  mk_sight_build_fixtures.py            write them
  mk_sight_build_fixtures.py --check    compare the committed files with what it writes

Model files are chunked files ("ffcv", type byte 2, {u32 id, u32 size, data}
chunks) packed with struct from the model file format: chunk 4011 holds
version 1, a volume count, then per volume {u32 type, u32 plane count n,
n planes (nx, ny, nz, d)}. Volume types 0 to 4 select the part flags 0xC,
0xD, 0xE, 0x4, 0x8. Broken models (a volume type of 5, a count of more
volumes than the chunk holds, planes past the chunk, a volume without corners, a NaN
plane) stand beside the good ones: the props placed with them block nothing.

Placements: a prop is (model, position, forward, up, scale, id, flags), a
zone model (model, position, forward, up, scale) whose forward the build
ignores (it uses (0, 1, 0)) and whose id is -1. The placement's model-to-
world transform, with R = F x U, has the rows (-s R.x, s R.y, -s R.z, p.x),
(-s F.x, s F.y, -s F.z, p.y), (-s U.x, s U.y, -s U.z, p.z); the answers
use its inverse in double precision. No code is shared with the client.

zone-model.mdl is the fixture map's zone model with a sight volume.

props.txt lines:  prop <model> x y z fx fy fz ux uy uz scale id flags
                  zone <model> x y z fx fy fz ux uy uz scale
cases.txt lines:  as sight-cases.txt of mk_sight_fixtures.py
"""
import math
import random
import struct
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import mk_sight_fixtures as sf  # noqa: E402

SEED = 11133
TYPE_FLAGS = {0: 0xC, 1: 0xD, 2: 0xE, 3: 0x4, 4: 0x8}
f32 = sf.f32


def model_file(volumes, count=None, cut=0):
    """volumes: [(type, planes)]."""
    body = struct.pack('<II', 1, len(volumes) if count is None else count)
    for vtype, planes in volumes:
        body += struct.pack('<II', vtype, len(planes)) + b''.join(struct.pack('<4f', *p) for p in planes)
    if cut:
        body = body[:-cut]
    return b'ffcv' + bytes([2]) + struct.pack('<II', 4011, len(body)) + body


def zone_model():
    """The fixture map's zone model (archive file 0x302 in the map tests):
    chunk 4007 (version 1, one record {kind 1, collision radius 12, bounding
    radius 40, 0}), so that the zones report it, and one sight volume of
    type 0, a box 24 wide and 200 high about the origin."""
    info = struct.pack('<IIIfff', 1, 1, 1, 12.0, 40.0, 0.0)
    sight = model_file([(0, sf.box(12, 12, 100))])[5:]
    return b'ffcv' + bytes([2]) + struct.pack('<II', 4007, len(info)) + info + sight


def rounded(planes):
    return [tuple(f32(v) for v in p) for p in planes]


# Good models: name -> [(type, planes)], in model units.
GOOD = {
    'crate.mdl': [(0, sf.box(20, 20, 20))],
    'wall.mdl': [(4, sf.box(60, 8, 50))],
    'tower.mdl': [(3, sf.prism(30, 120, 0.3)), (1, sf.box(10, 10, 160))],
    'gate.mdl': [(0, sf.box(40, 6, 40, ox=-50)), (2, sf.box(40, 6, 40, ox=50))],
    'hall.mdl': [(0, sf.box(300, 200, 80))],
    'tree.mdl': [(4, sf.prism(12, 90, 0.0))],
}
# Broken models: name -> file bytes.
OPEN_VOLUME = [(1, 0, 0, -5), (-1, 0, 0, -5)]  # a slab: no corners
BROKEN = {
    'bad-type.mdl': model_file([(0, sf.box(20, 20, 20)), (5, sf.box(30, 30, 30))]),
    'more-volumes.mdl': model_file([(0, sf.box(20, 20, 20))], count=2),
    'planes-past-chunk.mdl': model_file([(0, sf.box(20, 20, 20))], cut=8),
    'no-corners.mdl': model_file([(0, sf.box(20, 20, 20)), (0, OPEN_VOLUME)]),
    'nan-plane.mdl': model_file([(0, [(float('nan'), 0, 0, -20)] + sf.box(20, 20, 20)[1:])]),
}


def transform(p, f, u, s):
    r = (f[1] * u[2] - f[2] * u[1], f[2] * u[0] - f[0] * u[2], f[0] * u[1] - f[1] * u[0])
    rows = []
    for axis, t in zip((r, f, u), p):
        rows.append((-s * axis[0], s * axis[1], -s * axis[2], t))
    return rows


def inverse(rows):
    a = [list(r[:3]) for r in rows]
    t = [r[3] for r in rows]
    det = (a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0])
           + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]))
    inv = [[0.0] * 3 for _ in range(3)]
    for i in range(3):
        for j in range(3):
            m = [[a[r][c] for c in range(3) if c != i] for r in range(3) if r != j]
            inv[i][j] = (-1) ** (i + j) * (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det
    return [tuple(inv[i]) + (-sum(inv[i][k] * t[k] for k in range(3)),) for i in range(3)]


def unit(v):
    n = math.sqrt(sum(c * c for c in v))
    return tuple(c / n for c in v)


def placements(rng):
    """Props and zone models over the 4096 x 4096 map."""
    out = []
    names = sorted(GOOD)
    seen = set()
    for i in range(70):
        name = rng.choice(names) if i % 9 else rng.choice(sorted(BROKEN))
        turn = rng.uniform(0, 2 * math.pi)
        forward = (math.cos(turn), math.sin(turn), 0.0)
        up = (0.0, 0.0, -1.0)
        if rng.random() < 0.3:  # a leaning model
            lean = rng.uniform(-0.3, 0.3)
            up = unit((lean * -forward[1], lean * forward[0], -1.0))
        kind = 'zone' if i % 7 == 3 else 'prop'
        flags = 0x80 if kind == 'prop' and i % 11 == 5 else rng.choice([0, 0x8, 0x1])
        # Cluster a third of them so that leaves fill and split.
        if i % 3 == 0:
            x, y = rng.uniform(900, 1300), rng.uniform(2800, 3200)
        else:
            x, y = rng.uniform(300, 3800), rng.uniform(300, 3800)
        p = (f32(x), f32(y), f32(-rng.uniform(40, 160)))
        # A model named again in other letter case shares the first one's file.
        shown = name.upper() if name in seen and i % 5 == 0 else name
        seen.add(name)
        out.append(dict(kind=kind, name=shown, position=p,
                        forward=tuple(f32(c) for c in forward), up=tuple(f32(c) for c in up),
                        scale=f32(rng.uniform(0.6, 1.8)), id=100 + i if i % 4 else -1, flags=flags))
    return out


def blockers(places):
    """What the build makes of the placements, in the brute-force model's form."""
    out = []
    for pl in places:
        key = pl['name'].lower()
        if key not in GOOD or pl['kind'] == 'prop' and pl['flags'] & 0x80:
            continue
        forward = (0.0, 1.0, 0.0) if pl['kind'] == 'zone' else pl['forward']
        rows = transform(pl['position'], forward, pl['up'], pl['scale'])
        parts = [(TYPE_FLAGS[t], rounded(planes)) for t, planes in GOOD[key]]
        x, y = pl['position'][0], pl['position'][1]
        r = 320 * pl['scale']
        out.append(dict(rows=inverse(rows), parts=parts, id=pl['id'] if pl['kind'] == 'prop' else -1,
                        bounds=(x - r, y - r, x + r, y + r)))
    return out


def props_text(places):
    lines = ['# Written by Tools/Data/MkMapFixtures/mk_sight_build_fixtures.py; do not edit.']
    for pl in places:
        nums = list(pl['position']) + list(pl['forward']) + list(pl['up']) + [pl['scale']]
        line = '%s %s %s' % (pl['kind'], pl['name'], ' '.join(repr(v) for v in nums))
        if pl['kind'] == 'prop':
            line += ' %d %d' % (pl['id'], pl['flags'])
        lines.append(line)
    return '\n'.join(lines) + '\n'


def sphere_cases(blocks, rng, count=400):
    """Short swept spheres near the blockers' middles, after every blocker is
    put back in state 0: most keep to one side of every split of the tree on
    their way down, where the layer must give the model's answer exactly."""
    ids = sorted({b['id'] for b in blocks if b['id'] != -1})
    lines = ['# Short swept spheres, every blocker in state 0.'] + ['state %d 0' % i for i in ids]
    made = 0
    while made < count:
        blk = rng.choice(blocks)
        cx, cy = (blk['bounds'][0] + blk['bounds'][2]) / 2, (blk['bounds'][1] + blk['bounds'][3]) / 2
        a = (f32(cx + rng.uniform(-250, 250)), f32(cy + rng.uniform(-250, 250)), f32(rng.uniform(-300, 20)))
        turn, length = rng.uniform(0, 2 * math.pi), rng.uniform(20, 200)
        b = (f32(a[0] + length * math.cos(turn)), f32(a[1] + length * math.sin(turn)),
             f32(a[2] + rng.uniform(-60, 60)))
        mask = rng.choice([0, 4, 8, 0xC, 0x10, 0x1C])
        radius = f32(rng.uniform(1, sf.R_MAX))
        t = sf.answer(blocks, {}, a, b, mask, radius)
        if t is None:
            continue
        lines.append('trace %r %r %r %r %r %r %d %r > %d %.7f' % (*a, *b, mask, radius, 1 if t < 1.0 else 0, t))
        made += 1
    return '\n'.join(lines) + '\n'


def stripped(signature=0x53474854, version=2, end=True):
    return struct.pack('<II', signature, version) + (bytes([255]) if end else b'')


def corpus():
    """Fuzz seeds: a selector byte (0 a stripped chunk, 1 a model file) and the bytes."""
    seeds = {'stripped': (0, stripped()), 'stripped-bad-signature': (0, stripped(signature=0x53474855)),
             'stripped-version-1': (0, stripped(version=1)), 'stripped-no-end': (0, stripped(end=False)),
             'stripped-short': (0, stripped()[:5])}
    for name, volumes in sorted(GOOD.items()):
        seeds['model-' + name] = (1, model_file(volumes))
    for name, data in sorted(BROKEN.items()):
        seeds['model-' + name] = (1, data)
    return {name: bytes([sel]) + data for name, (sel, data) in seeds.items()}


def main():
    root = Path(__file__).resolve().parents[3]
    data = root / 'Tests/Engine/Props/SightBuild/data'
    rng = random.Random(SEED)
    places = placements(rng)
    files = {data / 'props.txt': props_text(places).encode(),
             data / 'cases.txt': (sf.cases(blockers(places), rng) +
                                  sphere_cases(blockers(places), random.Random(SEED + 1))).encode().replace(
                 b'mk_sight_fixtures.py', b'mk_sight_build_fixtures.py')}
    files[data / 'zone-model.mdl'] = zone_model()
    for name, volumes in GOOD.items():
        files[data / 'models' / name] = model_file(volumes)
    for name, raw in BROKEN.items():
        files[data / 'models' / name] = raw
    for name, raw in corpus().items():
        files[root / 'Tests/Fuzz/SightBuild/corpus' / name] = raw
    if '--check' in sys.argv:
        stale = [str(p) for p, d in files.items() if not p.exists() or p.read_bytes() != d]
        if stale:
            sys.exit('stale fixtures (run Tools/Data/MkMapFixtures/mk_sight_build_fixtures.py): ' + ', '.join(stale))
        return
    for p, d in files.items():
        p.parent.mkdir(parents=True, exist_ok=True)
        p.write_bytes(d)


if __name__ == '__main__':
    main()
