"""Zones chunk payloads, written from the chunk layout (not with the client's
writer): the raw stage the map tools write and the stored stage the client
loads, with the placement masks of axis-parallel rectangles worked out
independently (a square wholly inside is 3, one the boundary crosses is 1,
one outside 0), and corrupt variants for the fuzz corpus."""
import math
import struct

MAGIC = 0x59220320


def definition(id_, entries, name=None, stored=True):
    """entries: list of dicts with band, rs, rl, dens, scale, noise, weights,
    flags (one weight and flag per model)."""
    E = len(entries)
    M = sum(len(e['weights']) for e in entries)
    out = struct.pack('<I', id_)
    if not stored:
        out += b''.join(struct.pack('<H', ord(c)) for c in (name or '')) + b'\0\0'
    out += struct.pack('<II', E, M)
    out += struct.pack('<%dI' % E, *[e['band'] for e in entries])
    for key in ('rs', 'rl', 'dens', 'scale'):
        out += struct.pack('<%df' % E, *[e[key] for e in entries])
    out += bytes(e['noise'] for e in entries)
    out += struct.pack('<%dI' % E, *[len(e['weights']) for e in entries])
    for e in entries:
        out += struct.pack('<%df' % len(e['weights']), *e['weights'])
    for e in entries:
        out += struct.pack('<%dI' % len(e['flags']), *e['flags'])
    return out


def level0_record(indices, codes):
    body = bytes([len(indices)]) + struct.pack('<%dI' % len(indices), *indices)
    packed = bytearray((len(indices) + 1) // 2)
    for i, c in enumerate(codes):
        packed[i // 2] |= (c & 15) << (4 * (i & 1))
    return bytes([2]) + struct.pack('<I', len(body) + len(packed)) + body + bytes(packed)


def rect_mask(rect, poly_box):
    """The mask of an axis-parallel rectangle polygon poly_box = (x0, y0, x1,
    y1), clipped to the map rectangle, as (offset-free bytes, mask rectangle).
    The box's sides must not lie on multiples of 192."""
    bx0, by0, bx1, by1 = poly_box
    cx0, cy0 = max(bx0, rect[0]), max(by0, rect[1])
    cx1, cy1 = min(bx1, rect[2]), min(by1, rect[3])
    x0, y0 = math.floor(cx0 / 192), math.floor(cy0 / 192)
    x1, y1 = math.ceil(cx1 / 192), math.ceil(cy1 / 192)
    if x1 <= x0 or y1 <= y0:
        return b'', (0, 0, 0, 0)
    w = (x1 - x0 + 3) // 4 * 4
    bits = bytearray((y1 - y0) * w // 4)
    for y in range(y0, y1):
        for x in range(x0, x0 + w):
            sx0, sy0, sx1, sy1 = 192 * x, 192 * y, 192 * x + 192, 192 * y + 192
            if sx0 > bx0 and sx1 < bx1 and sy0 > by0 and sy1 < by1:
                v = 3
            elif sx1 > bx0 and sx0 < bx1 and sy1 > by0 and sy0 < by1:
                v = 1
            else:
                v = 0
            i = (y - y0) * w + (x - x0)
            bits[i // 4] |= v << (6 - 2 * (i & 3))
    return bytes(bits), (x0, y0, x0 + w, y1)


def box_vertices(box):
    """Clockwise with y up: the inside lies on the front side of each edge."""
    x0, y0, x1, y1 = box
    return [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]


def water_code(h):
    return int(round((h + 25000.0) / 0.762939453125))


def stored(defs, zones, rect, level0=(), mask_override=None):
    """defs: list of (id, entries); zones: list of (def id, seed, water
    height, box or vertex list)."""
    out = struct.pack('<II', MAGIC, 10)
    body = struct.pack('<I', len(defs)) + b''.join(definition(i, e) for i, e in defs)
    out += bytes([1]) + struct.pack('<I', len(body)) + body
    out += level0_record([i for i, _ in level0], [c for _, c in level0])
    pool = b''
    records = b''
    for def_id, seed, water, shape in zones:
        if len(shape) == 4 and not isinstance(shape[0], tuple):
            verts = box_vertices(shape)
            bits, mrect = rect_mask(rect, shape)
        else:
            verts, bits, mrect = shape, b'', (0, 0, 0, 0)
        records += struct.pack('<IBfI', def_id, seed, water, len(verts))
        records += b''.join(struct.pack('<2f', *v) for v in verts)
        records += struct.pack('<I4i', len(pool), *mrect)
        pool += bits
    if mask_override is not None:
        pool = mask_override
    out += bytes([3]) + struct.pack('<II', 4, len(zones)) + records
    out += bytes([4]) + struct.pack('<I', len(pool)) + pool
    out += bytes([255]) + struct.pack('<I', 0)
    return out


def raw(defs, zones, level0=()):
    """defs: list of (id, name, entries); zones: (def id, seed, water code, vertices)."""
    out = struct.pack('<IB', MAGIC, 10)
    out += bytes([1]) + struct.pack('<I', len(defs))
    out += b''.join(definition(i, e, name, stored=False) for i, name, e in defs)
    out += level0_record([i for i, _ in level0], [c for _, c in level0])
    out += bytes([3]) + struct.pack('<I', len(zones))
    for def_id, seed, code, verts in zones:
        out += struct.pack('<IBHI', def_id, seed, code, len(verts))
        out += b''.join(struct.pack('<2f', *v) for v in verts)
    out += bytes([255]) + struct.pack('<I', 0)
    return out


GRASS = dict(band=1, rs=20.0, rl=30.0, dens=0.8, scale=0.25, noise=0, weights=[1.0], flags=[0])
# The map fixtures' zone: one rectangle with one level-2 entry of one model.
MAP_BOX = (-1000.0, -900.0, 1100.0, 1300.0)


def map_stored(rect):
    return stored([(1, [GRASS])], [(1, 7, 0.0, MAP_BOX)], rect)


def map_raw():
    return raw([(1, 'grass', [GRASS])], [(1, 7, water_code(0.0), box_vertices(MAP_BOX))])


def corrupt_variants(rect):
    """Stored payloads the import must refuse (or skip a zone of), for the
    fuzz corpus and the refusal tests."""
    many = [(float(500 + 400 * math.cos(2 * math.pi * i / 101)), float(500 - 400 * math.sin(2 * math.pi * i / 101)))
            for i in range(101)]
    return {
        'id-past-bound': stored([(0x7FFFFFFF, [GRASS])], [], rect),
        'id-twice': stored([(3, [GRASS]), (3, [GRASS])], [], rect),
        'scale-high': stored([(1, [dict(GRASS, scale=0.75)])], [], rect),
        'missing-def': stored([(1, [GRASS])], [(2, 0, 0.0, MAP_BOX)], rect),
        'vertices-101': stored([(1, [GRASS])], [(1, 0, 0.0, many)], rect),
        'truncated': map_stored(rect)[:-7],
        'bad-magic': b'\0' + map_stored(rect)[1:],
    }


MAP_RECT = (-3072.0, -3072.0, 6144.0, 3072.0)


def entry(band, rs, rl, dens, scale, noise, weights, flags):
    return dict(band=band, rs=rs, rl=rl, dens=dens, scale=scale, noise=noise, weights=weights, flags=flags)


# The population fixture: four rectangles over the map, three definitions
# with entries at every level, every noise kind, the scale and slope and
# water flags; zone 4 has no definition.
POP_DEFS = [
    (1, [entry(2, 100.0, 150.0, 0.9, 0.3, 0, [0.5, 1.0], [0, 0x800]),
         entry(1, 50.0, 60.0, 0.7, 0.0, 1, [1.0], [0x4]),
         entry(1, 25.0, 30.0, 0.8, 0.5, 2, [0.3, 1.0], [0x20, 0]),
         entry(0, 12.0, 14.0, 1.0, 0.1, 3, [1.0], [0]),
         entry(1, 4.0, 5.0, 0.9, 0.0, 0, [1.0], [0])]),
    (2, [entry(1, 10.0, 10.0, 1.0, 0.2, 4, [1.0], [0x40]),
         entry(1, 3.0, 3.0, 1.0, 0.0, 4, [1.0], [0x80]),
         entry(1, 20.0, 20.0, 1.0, 0.0, 0, [1.0], [0x100])]),
    (3, [entry(1, 15.0, 15.0, 1.0, 0.25, 0, [0.5, 1.0], [0x8, 0x10])]),
]
POP_ZONES = [
    (1, 7, 0.0, (-2900.0, -2800.0, 2950.0, 2700.0)),
    (2, 200, -200.0, (-700.0, -650.0, 900.0, 800.0)),
    (3, 33, 0.0, (1500.0, -2500.0, 2800.0, -1400.0)),
    (0, 5, 0.0, (-1500.0, 1000.0, -500.0, 2000.0)),
]
# The level-0 models: name indices 6 (definition 1) and 8 (definition 2).
POP_LEVEL0 = [(6, 4), (8, 6)]


def pop_stored():
    return stored(POP_DEFS, POP_ZONES, MAP_RECT, level0=POP_LEVEL0)


def main():
    import sys
    from pathlib import Path
    root = Path(__file__).resolve().parents[3]
    data = Path(sys.argv[1]) if len(sys.argv) > 1 else root / 'Tests/Engine/Zones/data'
    corpus = root / 'Tests/Fuzz/ZnData/corpus'
    data.mkdir(parents=True, exist_ok=True)
    corpus.mkdir(parents=True, exist_ok=True)
    files = {'map-stored.bin': map_stored(MAP_RECT), 'map-raw.bin': map_raw(), 'pop-stored.bin': pop_stored()}
    for name, payload in corrupt_variants(MAP_RECT).items():
        files['corrupt-%s.bin' % name] = payload
    for old in corpus.iterdir():
        old.unlink()
    for name, payload in files.items():
        (data / name).write_bytes(payload)
        # The fuzz target's first byte: 1 for a raw payload, 0 for a stored one.
        (corpus / name).write_bytes(bytes([1 if 'raw' in name else 0]) + payload)
    (corpus / 'raw-vertices-2.bin').write_bytes(bytes([1]) + raw([(1, 'g', [GRASS])], [(1, 0, 0, [(0.0, 0.0), (5.0, 5.0)])]))


if __name__ == '__main__':
    main()
