#!/usr/bin/python3
"""Writes the sight layer's fixtures: a "Sight" chunk payload of stage 2 over
a 4096 x 4096 map (Tests/Engine/Props/data/sight.chunk), random traces with
the answers of an independent model (sight-cases.txt), and the seed corpus
of the Sight chunk fuzz target with damaged variants
(Tests/Fuzz/SightChunk/corpus/).

  mk_sight_fixtures.py            write them
  mk_sight_fixtures.py --check    compare the committed files with what it writes

The chunk is packed with struct from the chunk format alone: "THGS",
version 2, sub-chunks {u8 id, u32 size} 0 (kd tree of nodes {child 0,
child 1, split, count, blocker indexes}; x at the root, then y, x ...),
1 (56-byte blockers: shape list offset, the world-to-model rows, id),
2 (shape lists {count, part offsets} and parts {flags, plane count,
planes (nx, ny, nz, d)}), 255. Blockers are boxes and hexagonal prisms,
turned about z; each leaf of the tree lists the blockers whose bounds,
grown by 1.5 times the largest trace radius (a grown part's corners reach
sqrt(2) r further in the plane), reach into it, and the root lists the two
largest.

The answers come from a brute-force walk over every blocker (no tree): a
segment against each convex part by Cyrus-Beck clipping (a segment that
starts inside a part is not blocked by it), and a swept sphere as the same
clip against the planes moved out by the radius, where only the planes the
segment moves into bound the entry, the ones it moves out of the exit, and a
start inside counts as a hit at 0.
Traces whose answer lies within a small margin of a decision are left out,
so float32 and float64 agree. No code is shared with the client.
"""
import math
import random
import struct
import sys
from pathlib import Path

SIZE = 4096.0
R_MAX = 60.0
GROW = 1.5 * R_MAX
SEED = 11132


def f32(v):
    return struct.unpack('<f', struct.pack('<f', v))[0]


def box(hx, hy, hz, ox=0.0, oy=0.0):
    return [(1, 0, 0, -hx - ox), (-1, 0, 0, -hx + ox), (0, 1, 0, -hy - oy), (0, -1, 0, -hy + oy),
            (0, 0, 1, -hz), (0, 0, -1, -hz)]


def prism(radius, hz, turn):
    planes = []
    for k in range(6):
        a = turn + k * math.pi / 3
        planes.append((math.cos(a), math.sin(a), 0.0, -radius))
    return planes + [(0, 0, 1, -hz), (0, 0, -1, -hz)]


def blockers(rng):
    out = []
    for i in range(40):
        cx, cy = rng.uniform(150, SIZE - 150), rng.uniform(150, SIZE - 150)
        cz = -rng.uniform(60, 200)
        turn = rng.uniform(0, 2 * math.pi)
        parts = []
        hx, hy, hz = rng.uniform(20, 90), rng.uniform(20, 90), rng.uniform(40, 150)
        reach = math.hypot(hx, hy)
        parts.append((rng.choice([4, 8, 12]), box(hx, hy, hz)))
        if rng.random() < 0.4:
            r = rng.uniform(15, 40)
            ox = rng.uniform(-60, 60)
            planes = [(nx, ny, nz, d - nx * ox) for nx, ny, nz, d in prism(r, hz * 0.5, rng.uniform(0, 1))]
            parts.append((rng.choice([4, 8]) | rng.choice([0, 0, 1, 2]), planes))
            reach = max(reach, abs(ox) + r / math.cos(math.pi / 6))  # the hexagon's corners
        c, s = math.cos(turn), math.sin(turn)
        # Model = R(-turn) (p - centre).
        rows = [(c, s, 0.0, -(c * cx + s * cy)), (-s, c, 0.0, -(-s * cx + c * cy)), (0.0, 0.0, 1.0, -cz)]
        rows = [tuple(f32(v) for v in r) for r in rows]
        parts = [(flags, [tuple(f32(v) for v in p) for p in planes]) for flags, planes in parts]
        bid = -1 if i % 5 == 4 else 100 + i
        out.append(dict(rows=rows, parts=parts, id=bid, bounds=(cx - reach, cy - reach, cx + reach, cy + reach),
                        reach=reach))
    return out


def tree(blocks, depth=4):
    """Nodes in depth-first order: (split, child0 index, child1 index, blocker list)."""
    nodes = []
    big = sorted(range(len(blocks)), key=lambda i: -blocks[i]['reach'])[:2]

    def build(x0, y0, x1, y1, axis, level):
        me = len(nodes)
        nodes.append(None)
        if level == depth:
            listed = [i for i, b in enumerate(blocks)
                      if i not in big and b['bounds'][0] - GROW <= x1 and b['bounds'][2] + GROW >= x0
                      and b['bounds'][1] - GROW <= y1 and b['bounds'][3] + GROW >= y0]
            nodes[me] = [(x0 + x1) / 2 if axis == 0 else (y0 + y1) / 2, None, None, listed]
            return me
        split = (x0 + x1) / 2 if axis == 0 else (y0 + y1) / 2
        if axis == 0:
            a = build(x0, y0, split, y1, 1, level + 1)
            b = build(split, y0, x1, y1, 1, level + 1)
        else:
            a = build(x0, y0, x1, split, 0, level + 1)
            b = build(x0, split, x1, y1, 0, level + 1)
        nodes[me] = [split, a, b, big if me == 0 else []]
        return me

    build(-200.0, -200.0, SIZE + 200, SIZE + 200, 0, 0)
    offsets, at = [], 0
    for n in nodes:
        offsets.append(at)
        at += 16 + 4 * len(n[3])
    blob = b''
    for n in nodes:
        c0 = offsets[n[1]] if n[1] is not None else 0
        c1 = offsets[n[2]] if n[2] is not None else 0
        blob += struct.pack('<IIfI', c0, c1, n[0], len(n[3])) + b''.join(struct.pack('<I', i) for i in n[3])
    return blob


def shapes_and_blockers(blocks):
    shapes = b''
    records = b''
    for b in blocks:
        part_offsets = []
        parts_blob = b''
        list_at = len(shapes)
        list_size = 4 + 4 * len(b['parts'])
        for flags, planes in b['parts']:
            part_offsets.append(list_at + list_size + len(parts_blob))
            parts_blob += struct.pack('<II', flags, len(planes)) + b''.join(struct.pack('<4f', *p) for p in planes)
        shapes += struct.pack('<I', len(b['parts'])) + b''.join(struct.pack('<I', o) for o in part_offsets) + parts_blob
        rows = b['rows']
        records += struct.pack('<I12fi', list_at, *rows[0], *rows[1], *rows[2], b['id'])
    return shapes, records


def sub(i, data):
    return struct.pack('<BI', i, len(data)) + data


def payload(tree_blob, records, shapes, signature=0x53474854, version=2):
    return struct.pack('<II', signature, version) + sub(0, tree_blob) + sub(1, records) + sub(2, shapes) + sub(255, b'')


# ------------------------------------------------------------------ the model

def to_model(rows, p):
    return tuple(r[0] * p[0] + r[1] * p[1] + r[2] * p[2] + r[3] for r in rows)


def dot(n, p):
    return n[0] * p[0] + n[1] * p[1] + n[2] * p[2] + n[3]


AMBIGUOUS = object()
EPS = 1e-3


def clip_segment(planes, a, b):
    """Entry fraction of a -> b into the convex part, None when it misses or starts inside."""
    if all(dot(n, a) <= 0 for n in planes):
        return None if all(dot(n, a) < -EPS for n in planes) else AMBIGUOUS
    t0, t1 = 0.0, 1.0
    for n in planes:
        f, e = dot(n, a), dot(n, b)
        if abs(f) < EPS or abs(e) < EPS:
            return AMBIGUOUS
        if f > 0 and e > 0:
            return None
        if f > e:
            t0 = max(t0, f / (f - e))
        elif f < e:
            t1 = min(t1, f / (f - e))
    if abs(t0 - t1) < 1e-4:
        return AMBIGUOUS
    return t0 if t0 < t1 else None


def clip_sphere(planes, a, b, r):
    moved = [(n[0], n[1], n[2], n[3] - r) for n in planes]
    if all(dot(n, a) <= 0 for n in moved):
        return 0.0 if all(dot(n, a) < -EPS for n in moved) else AMBIGUOUS
    t0, t1 = 0.0, 1.0
    for n in moved:
        f, e = dot(n, a), dot(n, b)
        if abs(f) < EPS or abs(e) < EPS:
            return AMBIGUOUS
        if f > 0 and e > 0:
            return None
        if f > e:
            t0 = max(t0, f / (f - e))
        elif f < e:
            t1 = min(t1, f / (f - e))
    if abs(t0 - t1) < 1e-4:
        return AMBIGUOUS
    return t0 if t0 < t1 else None


def answer(blocks, states, a, b, mask, radius):
    mask = mask or 8
    best = 1.0
    for i, blk in enumerate(blocks):
        ma, mb = to_model(blk['rows'], a), to_model(blk['rows'], b)
        state = states.get(blk['id'], 0)
        for flags, planes in blk['parts']:
            if not flags & mask & 0xC:
                continue
            if flags & 1 and state != 1 or flags & 2 and state != 2:
                continue
            t = clip_sphere(planes, ma, mb, radius) if radius else clip_segment(planes, ma, mb)
            if t is AMBIGUOUS:
                return None
            if t is not None:
                best = min(best, t)
    return best


def cases(blocks, rng, count=800):
    lines = []
    states = {}
    ids = [b['id'] for b in blocks if b['id'] != -1]
    while len(lines) < count:
        if rng.random() < 0.03:
            bid, value = rng.choice(ids), rng.choice([0, 1, 2])
            states[bid] = value
            lines.append(f'state {bid} {value}')
            continue
        # Segments from a random point towards a blocker's middle and past it,
        # so that most of them meet something.
        blk = rng.choice(blocks)
        cx, cy = (blk['bounds'][0] + blk['bounds'][2]) / 2, (blk['bounds'][1] + blk['bounds'][3]) / 2
        a = (f32(rng.uniform(-100, SIZE + 100)), f32(rng.uniform(-100, SIZE + 100)), f32(rng.uniform(-350, 40)))
        w = rng.uniform(0.5, 1.5)
        b = tuple(f32(a[k] + w * (t - a[k])) for k, t in enumerate((cx, cy, rng.uniform(-250, 0))))
        mask = rng.choice([0, 4, 8, 0xC, 0x10, 0x1C])
        radius = 0.0 if rng.random() < 0.65 else f32(rng.uniform(1, R_MAX))
        t = answer(blocks, states, a, b, mask, radius)
        if t is None:
            continue
        lines.append('trace %r %r %r %r %r %r %d %r > %d %.7f' % (*a, *b, mask, radius, 1 if t < 1.0 else 0, t))
    return '# Written by Tools/Data/MkMapFixtures/mk_sight_fixtures.py; do not edit.\n' + '\n'.join(lines) + '\n'


def variants(tree_blob, records, shapes):
    bad_index = bytearray(tree_blob)
    struct.pack_into('<I', bad_index, 16, 999)  # the root's first blocker index
    first_child = struct.unpack_from('<I', tree_blob, 0)[0]
    cycle = bytearray(tree_blob)
    struct.pack_into('<I', cycle, first_child, first_child)  # a node that is its own child
    bad_shape = bytearray(records)
    struct.pack_into('<I', bad_shape, 0, len(shapes) + 4)
    bad_part = bytearray(shapes)
    struct.pack_into('<I', bad_part, 4, len(shapes))
    many_planes = bytearray(shapes)
    part0 = struct.unpack_from('<I', shapes, 4)[0]
    struct.pack_into('<I', many_planes, part0 + 4, 0x40000000)
    return {
        'good': payload(tree_blob, records, shapes),
        'empty-tree': payload(b'', records, shapes),
        'bad-signature': payload(tree_blob, records, shapes, signature=0x53474855),
        'bad-version': payload(tree_blob, records, shapes, version=1),
        'blockers-not-56': payload(tree_blob, records[:-4], shapes),
        'blocker-index-past-count': payload(bytes(bad_index), records, shapes),
        'node-is-its-own-child': payload(bytes(cycle), records, shapes),
        'shape-list-past-blob': payload(tree_blob, bytes(bad_shape), shapes),
        'part-past-blob': payload(tree_blob, records, bytes(bad_part)),
        'plane-count-past-blob': payload(tree_blob, records, bytes(many_planes)),
        'cut-short': payload(tree_blob, records, shapes)[:-9],
        'no-end': payload(tree_blob, records, shapes)[:-5],
    }


def main():
    root = Path(__file__).resolve().parents[3]
    rng = random.Random(SEED)
    blocks = blockers(rng)
    tree_blob = tree(blocks)
    shapes, records = shapes_and_blockers(blocks)
    files = {root / 'Tests/Engine/Props/data/sight.chunk': payload(tree_blob, records, shapes),
             root / 'Tests/Engine/Props/data/sight-cases.txt': cases(blocks, rng).encode()}
    for name, data in variants(tree_blob, records, shapes).items():
        files[root / 'Tests/Fuzz/SightChunk/corpus' / name] = data
    if '--check' in sys.argv:
        stale = [str(p) for p, d in files.items() if not p.exists() or p.read_bytes() != d]
        if stale:
            sys.exit('stale fixtures (run Tools/Data/MkMapFixtures/mk_sight_fixtures.py): ' + ', '.join(stale))
        return
    for p, d in files.items():
        p.parent.mkdir(parents=True, exist_ok=True)
        p.write_bytes(d)


if __name__ == '__main__':
    main()
