#!/usr/bin/python3
"""Writes the map file fixtures of the map tests (Tests/Engine/Map/data/).

Everything here is packed with struct from the map file format: the "ffcv"
container (magic, type byte, then {u32 id, u32 size, data} chunks), chunk
ids (type | stage << 28, | 0x01000000 for a dependency list), dependency
lists (u32 signature, u8 version, UTF-16 names each ending in a 0 unit),
sub-chunk headers ({u8 id, u32 size} when bloated, the id alone when
stripped) and the payloads of the header, map parameters, mission, light,
locations, collision and terrain chunks (the terrain from trn_terrain.py,
which needs Debian's numpy). Single-precision results are rounded through
struct's 'f' format (a product of two singles is exact in a double, so one
rounding gives the single-precision product). No code is shared with the
client's writers.

Files:
  stripped.map            client map as downloaded: type byte 5, stage 1
  bloated.map             what expanding stripped.map gives: type 3, stage 2
  <variant>.map           damaged or edge-case copies (see VARIANTS); the
                          path-* ones carry the path fixtures of
                          mk_path_fixtures.py
  server-stripped.map, server-bloated.map   kind 2 (server) maps, type 1
  lcg.txt                 the base runtime's generator: seed, steps, last
                          value and the CRC-32 of the values as u32 words
  visdata-cases.txt       the VisData payloads of mk_visdata_fixtures.py and
                          whether each loads (its corpus: Tests/Fuzz/MapVisData)
and the seed corpus of the map file fuzz target (Tests/Fuzz/MapFile/corpus/):
each file is a selector byte (0 load, 1 expand, 2 dependency list,
3 stripped locations, 4 collision, 5 cube map) and the bytes it reads.
"""
import struct
import sys
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import trn_terrain  # noqa: E402
import mk_path_fixtures  # noqa: E402
import mk_path_stripped_fixtures  # noqa: E402
import mk_env_fixtures  # noqa: E402
import mk_sound_fixtures  # noqa: E402
import mk_visdata_fixtures  # noqa: E402
import mk_occluder_fixtures  # noqa: E402
import mk_zones_fixtures  # noqa: E402
import mk_shore_fixtures  # noqa: E402

# The flat terrain over the fixtures' 9216 x 6144 map rectangle, stripped and
# as its expansion writes it.
TERRAIN_STRIPPED, TERRAIN_BLOATED = trn_terrain.flat_bloated_pair(3, 2)

STRIPPED, BLOATED = 1, 2
DEPS = 0x01000000

HEADER, EDITOR_OLD, TERRAIN, ZONES, PROPS, OBSOLETE1, WATER, MISSION, PATH, ENV, \
    LOCATIONS, OBSOLETE2, PARAMS, EDITOR, COLLISION, LIGHT, SHORE, SIGHT, SOUND, \
    CUBEMAP, VISDATA, OCCLUDERS, PATHENGINE = range(23)

# Kind 0 (client) chunk list, in load order.
CLIENT_LIST = [HEADER, PARAMS, PROPS, ZONES, COLLISION, CUBEMAP, TERRAIN, MISSION, WATER,
               PATH, ENV, LOCATIONS, LIGHT, SHORE, SIGHT, SOUND, VISDATA, OCCLUDERS, PATHENGINE]
SERVER_LIST = [HEADER, PARAMS, PROPS, TERRAIN, MISSION, PATH, LOCATIONS, SIGHT, PATHENGINE]


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def chunk_id(kind, stage, deps=False):
    return kind | stage << 28 | (DEPS if deps else 0)


def riff(type_byte, chunks):
    out = b'ffcv' + bytes([type_byte])
    for cid, data in chunks:
        out += struct.pack('<II', cid, len(data)) + data
    return out


def archive_name(n):
    """A name that encodes archive file id n (stream 0)."""
    return [((n - 1) % 65280) + 256, ((n - 1) // 65280) + 256]


def units(s):
    return [ord(c) for c in s]


def deps_payload(names, signature=0x29939830, version=1, cut=0):
    data = struct.pack('<IB', signature, version)
    for name in names:
        data += struct.pack('<%dH' % (len(name) + 1), *name, 0)
    return data[:len(data) - cut] if cut else data


# ---------------------------------------------------------------- payloads

def header(version=3):
    return struct.pack('<II', 0x39871124, version)


def params(rect=(-3072.0, -3072.0, 6144.0, 3072.0), fmt=0x02000001, guid=(0x11111111, 0x22222222, 0x33333333, 0x44444444)):
    return struct.pack('<IB4fI4I', 0x5943EEEF, 2, *rect, fmt, *guid)


def mission(lists=None):
    data = struct.pack('<IB3f3f', 0x40010020, 10, 100.0, -200.0, -7000.0, 0.0, 1.0, 0.0)
    lists = lists if lists is not None else ([(10, -20, 127, 7), (-3, 4, -127, 9)], [(1, 2, 0, 3)], [(5.5, -6.25)])
    for records in lists[:2]:
        data += struct.pack('<H', len(records))
        for x, y, code, word in records:
            data += struct.pack('<iibI', x, y, code, word)
    data += struct.pack('<H', len(lists[2]))
    for x, y in lists[2]:
        data += struct.pack('<ff', x, y)
    return data


def light():
    lights = [(100, 200, -300, 50, 400, (10, 20, 30), 128), (-1, -2, -3, 0, 1, (255, 0, 128), 255)]
    data = struct.pack('<IBH', 0x4554494C, 2, len(lights))
    for x, y, z, r0, r1, colour, code in lights:
        data += struct.pack('<iiiII3BB', x, y, z, r0, r1, *colour, code)
    return data


LOC_LISTS = [[(100.0, 200.0, 64, 65535), (-5.0, 7.5, 0, 0)], [(1.0, 2.0, 255, 32768)]]


def locations_stripped(lists=LOC_LISTS, end=True):
    data = struct.pack('<II', 0x090923F8, 0)
    for list_id, records in enumerate(lists):
        data += bytes([list_id]) + struct.pack('<H', len(records))
        for x, y, angle, value in records:
            data += struct.pack('<ffBH', x, y, angle, value)
    if end:
        data += bytes([255])
    return data


def locations_bloated(lists=LOC_LISTS, end=True):
    angle_scale = f32(0.024543693)  # 2 pi / 256
    value_scale = f32(0.99998474)   # 65535 / 65536
    data = struct.pack('<II', 0x090923F8, 0)
    for list_id, records in enumerate(lists):
        body = struct.pack('<H', len(records))
        for x, y, angle, value in records:
            body += struct.pack('<ffff', x, y, f32(f32(value) * value_scale), f32(f32(angle) * angle_scale))
        data += struct.pack('<BI', list_id, len(body)) + body
    if end:
        data += struct.pack('<BI', 255, 0)
    return data


def collision(shapes=None, total=None):
    # The link of p0 closes at p1; the chain ends at p2, which opens no link
    # (an open link at a chain's end leaves the path build an odd point count).
    shapes = shapes if shapes is not None else [[(0, 0, 1), (3072, 0, 0), (3072, 3072, 0)], [(-10, -10, 0), (-20, -10, 0)]]
    total = total if total is not None else sum(len(s) for s in shapes)
    data = struct.pack('<IBHH', 0xFA9A8550, 0, len(shapes), total)
    for points in shapes:
        data += bytes([len(points)])
        for x, y, flags in points:
            data += struct.pack('<iiB', x, y, flags)
    return data


def cubemap_empty():
    # Head, sub-chunk id 0 (one-byte header) with no samples, sub-chunk id 255.
    return struct.pack('<IIBHB', 0x45425543, 2, 0, 0, 255)


def sight(bloated):
    # Stage 2: the header, empty sub-chunks 0 to 2 ({u8 id, u32 size}) and
    # the end; stage 1: the header and the one-byte end.
    head = struct.pack('<II', 0x53474854, 2)
    if not bloated:
        return head + bytes([255])
    return head + b''.join(struct.pack('<BI', i, 0) for i in (0, 1, 2, 255))


def sight_expanded(rect):
    # What the expansion writes for a map whose props and zone models define
    # no sight volumes: the kd tree's root alone (no children, split at the
    # middle of the map in x, no blockers), empty blocker and shape
    # sub-chunks, and the end.
    root = struct.pack('<IIfI', 0, 0, f32((rect[0] + rect[2]) / 2), 0)
    return (struct.pack('<II', 0x53474854, 2) + struct.pack('<BI', 0, len(root)) + root +
            b''.join(struct.pack('<BI', i, 0) for i in (1, 2, 255)))


def props(bloated):
    # A layer without props. Stage 2: the header, sub-chunks 0 to 4 ({u8 id,
    # u32 size}) each with a zero count, and the end; stage 1: the one-byte
    # ids of sub-chunks 0 and 4 with their counts, and the end.
    head = struct.pack('<IB', 0x39583392, 17)
    if not bloated:
        return head + struct.pack('<BHBHB', 0, 0, 4, 0, 255)
    body = struct.pack('<BIH', 0, 2, 0)
    body += b''.join(struct.pack('<BII', i, 4, 0) for i in (1, 2, 3))
    return head + body + struct.pack('<BIH', 4, 2, 0) + struct.pack('<BI', 255, 0)


def opaque(kind):
    # Payloads of layers read by their own modules; the container copies them.
    return struct.pack('<I', 0xC0DE0000 | kind) + bytes(range(kind, kind + 11))


PATH_OPEN = mk_path_fixtures.open_plane()
OCCLUDERS_TWO = mk_occluder_fixtures.payload([
    (7, mk_occluder_fixtures.quad(0, 500, -100, 400, 200, 0)),
    (8, mk_occluder_fixtures.quad(-900, -700, -150, 300, 300, 1.0)),
])
PROPS_DEPS = [archive_name(0x301), archive_name(0x70000)]
ZONES_DEPS = [archive_name(0x302)]
MAP_RECT = (-3072.0, -3072.0, 6144.0, 3072.0)


# The shore texture's archive file id: the one dependency of the Shore chunk.
SHORE_TEXTURE_ID = 0x303


def shore_deps_chunk(stage):
    """The Shore chunk's dependency list: the shore texture by file id."""
    return (chunk_id(SHORE, stage, True), deps_payload([archive_name(SHORE_TEXTURE_ID)]))


def write_shore_texture(out_dir):
    """The file the tests store under SHORE_TEXTURE_ID in their archive."""
    write(out_dir, 'shore.tga', mk_shore_fixtures.shore_texture_tga())


def client_chunks(stage, skip=(), replace=None, extra=None):
    """The chunks of a client map at the stage, in list order."""
    replace = replace or {}
    bloated = stage == BLOATED
    payloads = {
        HEADER: header(), PARAMS: params(), COLLISION: collision(), CUBEMAP: cubemap_empty(),
        MISSION: mission(), LIGHT: light(),
        LOCATIONS: locations_bloated() if bloated else locations_stripped(),
        TERRAIN: TERRAIN_BLOATED if bloated else TERRAIN_STRIPPED,
        # Distributed: one seed point and a checksum; expanded: one open plane
        # over the map rectangle. The expansion rebuilds the Path chunk from
        # the other layers, so bloated.map's Path chunk is not what expanding
        # stripped.map gives (the tests compare every other chunk).
        PATH: PATH_OPEN if bloated else mk_path_stripped_fixtures.payload(),
        # One object record over the 3 x 2 blocks of the fixtures' rectangle.
        VISDATA: mk_visdata_fixtures.good(3, 2),
        SIGHT: sight(bloated),
        PROPS: props(bloated),
        # Overlapping circle and polygon areas without names.
        ENV: mk_env_fixtures.map_payload(),
        # Two upright quads; the chunk is the same at both stages.
        OCCLUDERS: OCCLUDERS_TWO,
        # One rectangle zone growing one model: raw in the distributed stage,
        # with its placement mask in the expanded one.
        ZONES: mk_zones_fixtures.map_stored(MAP_RECT) if bloated else mk_zones_fixtures.map_raw(),
        # Two usable emitters and one of inner radius 0, without sound names.
        SOUND: mk_sound_fixtures.unnamed_payload(),
        # The coast: two chains naming the shore texture, the same at both stages.
        SHORE: mk_shore_fixtures.map_coast_payload(),
    }
    chunks = []
    for kind in CLIENT_LIST:
        if kind in skip:
            continue
        data = replace.get(kind, payloads.get(kind, opaque(kind)))
        chunks.append((chunk_id(kind, stage), data))
        if kind == PROPS:
            chunks.append((chunk_id(PROPS, stage, True), replace.get('props-deps', deps_payload(PROPS_DEPS))))
        if kind == ZONES:
            chunks.append((chunk_id(ZONES, stage, True), deps_payload(ZONES_DEPS)))
        if kind == SHORE:
            chunks.append(shore_deps_chunk(stage))
        if kind == SOUND:
            # A dependency list without names (the emitters name no sounds).
            chunks.append((chunk_id(SOUND, stage, True), deps_payload([])))
    # Chunks of types outside the client list, and of another stage, are never read.
    for kind in (EDITOR_OLD, OBSOLETE1, OBSOLETE2, EDITOR):
        chunks.append((chunk_id(kind, stage), opaque(kind)))
    chunks.append((chunk_id(WATER, 0), b'raw water'))
    return chunks + (extra or [])


def write(out_dir, name, data):
    (out_dir / name).write_bytes(data)


# name: (stage, type byte, options for client_chunks, or raw bytes)
def variants():
    bad_rects = {
        'params-nan': (float('nan'), -3072.0, 3072.0, 3072.0),
        'params-inverted': (3072.0, -3072.0, -3072.0, 3072.0),
        'params-offgrid': (-3072.0, -3072.0, 3000.0, 3072.0),
        'params-huge': (-3072.0 * 200, -3072.0, 3072.0 * 100, 3072.0),
        'params-infinite': (-3072.0, float('-inf'), 3072.0, 3072.0),
    }
    v = {
        'no-water': (BLOATED, 3, dict(skip=(WATER,))),
        'no-header': (BLOATED, 3, dict(skip=(HEADER,))),
        'riff-type-2': (BLOATED, 2, {}),
        'header-version-4': (BLOATED, 3, dict(replace={HEADER: header(4)})),
        'deps-mid-name': (BLOATED, 3, dict(replace={'props-deps': deps_payload(PROPS_DEPS + [archive_name(9)], cut=3)})),
        'deps-empty-name': (BLOATED, 3, dict(replace={'props-deps': deps_payload([archive_name(5), []])})),
        'deps-disk-name': (BLOATED, 3, dict(replace={'props-deps': deps_payload([units('C:\\secret.txt')])})),
        'deps-long-name': (BLOATED, 3, dict(replace={'props-deps': deps_payload([[0x41] * 260])})),
        'deps-old-signature': (BLOATED, 3, dict(replace={'props-deps': deps_payload(PROPS_DEPS, signature=0x76981124)})),
        'deps-bad-version': (BLOATED, 3, dict(replace={'props-deps': deps_payload(PROPS_DEPS, version=2)})),
        'deps-short': (BLOATED, 3, dict(replace={'props-deps': b'\x30\x98\x93\x29'})),
        'params-level-0': (BLOATED, 3, dict(replace={PARAMS: params(fmt=0x00000001)})),
        'params-level-3': (BLOATED, 3, dict(replace={PARAMS: params(fmt=0x03000000)})),
        'locations-no-end': (BLOATED, 3, dict(replace={LOCATIONS: locations_bloated(end=False)})),
        'mission-empty': (BLOATED, 3, dict(replace={MISSION: mission(([], [], []))})),
        'mission-short': (BLOATED, 3, dict(replace={MISSION: mission()[:-1]})),
        'light-short': (BLOATED, 3, dict(replace={LIGHT: light()[:-1]})),
        'collision-overflow': (STRIPPED, 5, dict(replace={COLLISION: collision(
            shapes=[[(i, i, 0) for i in range(6)], [(i, -i, 0) for i in range(5)]], total=10)})),
        'stripped-path-no-props': (STRIPPED, 5, dict(skip=(PROPS,))),
        # A Path chunk cut short, and a collision chain that opens a link at
        # its end (an odd link point count): the Path chunk is corrupt.
        'stripped-path-cut': (STRIPPED, 5, dict(replace={PATH: mk_path_stripped_fixtures.payload()[:-3]})),
        'stripped-path-odd-links': (STRIPPED, 5, dict(replace={COLLISION: collision(
            shapes=[[(0, 0, 1), (3072, 0, 0), (3072, 3072, 2)]])})),
        # The procedural test terrain (2 x 3 chunks over (-6144, 0)..(0, 9216),
        # trn_terrain.fixture) with a seed on it: the path expansion floods
        # real slopes (the bloat benchmark and the expansion tests).
        'procedural-stripped': (STRIPPED, 5, dict(replace={
            PARAMS: params(rect=(-6144.0, 0.0, 0.0, 9216.0)), TERRAIN: trn_terrain.fixture()[0],
            PATH: mk_path_stripped_fixtures.payload(seeds=((-3000.0, 4600.0), (-5000.0, 8000.0)))})),
        'path-walls': (BLOATED, 3, dict(replace={PATH: mk_path_fixtures.walls()})),
        'path-portal': (BLOATED, 3, dict(replace={PATH: mk_path_fixtures.portal()})),
        'path-corrupt': (BLOATED, 3, dict(replace={PATH: mk_path_fixtures.walls()[:-40]})),
        # Maps whose visibility data or occluders are damaged load without
        # them (the occluders layer empty).
        'occluders-corrupt': (BLOATED, 3, dict(replace={OCCLUDERS: OCCLUDERS_TWO[:-1]})),
        'visdata-corrupt': (BLOATED, 3, dict(replace={VISDATA: mk_visdata_fixtures.variants(3, 2)['list-overrun'][0]})),
        # A map whose environment is refused does not load.
        'env-water-kind-4': (BLOATED, 3, dict(replace={ENV: mk_env_fixtures.map_payload(water_kind=4)})),
        'stripped-locations-bad-id': (STRIPPED, 5, dict(replace={LOCATIONS: locations_stripped()[:-1] + bytes([7])})),
    }
    for name, rect in bad_rects.items():
        v[name] = (BLOATED, 3, dict(replace={PARAMS: params(rect=rect)}))
    v.update(path_walk_variants())
    return v


# Where the walk test's terrain rises: block columns and rows of 4 x 4
# samples (384 units) over the fixtures' 96 x 64 samples, sample (i, j) at
# x = -3072 + 96 i, y = 3072 - 96 j. A wall across the map over block
# columns 18 and 19 (raised samples at x 3840..4512) with one gap over block
# rows 12 and 13 (level samples at y -1536..-2208), and a square pillar
# (raised samples at x 0..672, y 864..1536).
PATH_WALK_RAISED = ([(column, row) for column in (18, 19) for row in range(16) if row not in (12, 13)] +
                    [(8, 4), (9, 4), (8, 5), (9, 5)])


def path_walk_terrain():
    """The stripped Terrain chunk of the walk test: level ground at -100,
    raised by 600 (heights grow downwards) on the blocks of
    PATH_WALK_RAISED: the flood blocks their steep sides, so their level
    tops are never reached."""
    import numpy as np
    field = np.full((64, 96), -100.0)
    for column, row in PATH_WALK_RAISED:
        field[row * 4:row * 4 + 4, column * 4:column * 4 + 4] = -700.0
    coeffs = trn_terrain.hc.coefficients_near(trn_terrain.hc.blocks_of(field))
    assert (trn_terrain.hc.heights_of(coeffs) == field.astype(np.float32)).all()
    types = np.zeros((64, 96), dtype=np.uint8)
    variants = np.zeros((64, 24), dtype=np.uint8)
    return trn_terrain.stripped(3, 2, coeffs, types, [0], [0x11], variants)


def path_walk_variants():
    # The agents' walk: the path maps come from the expansion only (a
    # stripped map); one seed west of the wall.
    return {
        'path-walk-stripped': (STRIPPED, 5, dict(replace={
            TERRAIN: path_walk_terrain(), PATH: mk_path_stripped_fixtures.payload(seeds=((-2000.0, 0.0),))})),
    }


# ---------------------------------------------------------------- generator

LCG_DEFAULT_SEEDS = [1, 2, 12345, 0x7FFFFFFE, 0x5EED1234, 0x80000001, 0xFFFFFFFF]


def lcg_next(s):
    """The base runtime's generator: (48271 s - floor(s / 44488) * (2^31 - 1))
    mod 2^32, plus 2^31 (mod 2^32) when the result is 2^31 or more. A result of
    0 would become the default seed; the seeds here never reach it."""
    t = (48271 * s - (s // 44488) * 2147483647) % (1 << 32)
    if t >= 1 << 31:
        t = (t + (1 << 31)) % (1 << 32)
    assert t != 0
    return t


def lcg_lines(steps=100000):
    lines = []
    for seed in LCG_DEFAULT_SEEDS:
        s, crc, words = seed, 0, bytearray()
        for _ in range(steps):
            s = lcg_next(s)
            words += struct.pack('<I', s)
        crc = zlib.crc32(bytes(words))
        lines.append('%u %u %u %u' % (seed, steps, s, crc))
    return lines


def main():
    out_dir = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[3] / 'Tests/Engine/Map/data'
    out_dir.mkdir(parents=True, exist_ok=True)
    write(out_dir, 'stripped.map', riff(5, client_chunks(STRIPPED)))
    # The expansion keeps only the client list's types, at stage 2, and writes
    # every dependency list it read with the current signature.
    expected = [((cid & 0x0FFFFFFF) | BLOATED << 28, data) for cid, data in client_chunks(STRIPPED)
                if (cid & 0xFFFFFF) in CLIENT_LIST and cid >> 28 == STRIPPED]
    expected = [(cid, locations_bloated()) if cid == chunk_id(LOCATIONS, BLOATED) else
                (cid, TERRAIN_BLOATED) if cid == chunk_id(TERRAIN, BLOATED) else
                (cid, sight_expanded(MAP_RECT)) if cid == chunk_id(SIGHT, BLOATED) else
                (cid, PATH_OPEN) if cid == chunk_id(PATH, BLOATED) else
                (cid, props(True)) if cid == chunk_id(PROPS, BLOATED) else
                (cid, mk_zones_fixtures.map_stored(MAP_RECT)) if cid == chunk_id(ZONES, BLOATED) else (cid, data)
                for cid, data in expected]
    write(out_dir, 'bloated.map', riff(3, expected))
    for name, (stage, type_byte, options) in variants().items():
        write(out_dir, name + '.map', riff(type_byte, client_chunks(stage, **options)))
    write(out_dir, 'truncated.map', riff(3, client_chunks(BLOATED))[:14])
    server = lambda stage: [(chunk_id(k, stage), header() if k == HEADER else params() if k == PARAMS else
                             PATH_OPEN if k == PATH else sight(stage == BLOATED) if k == SIGHT else opaque(k))
                            for k in SERVER_LIST]
    write(out_dir, 'server-stripped.map', riff(1, server(STRIPPED)))
    write(out_dir, 'server-bloated.map', riff(1, server(BLOATED)))
    write_shore_texture(out_dir)
    (out_dir / 'lcg.txt').write_text('\n'.join(lcg_lines()) + '\n')
    write_corpus(out_dir, Path(__file__).resolve().parents[3] / 'Tests/Fuzz/MapFile/corpus')
    mk_visdata_fixtures.main()


def write_corpus(maps_dir, corpus_dir):
    corpus_dir.mkdir(parents=True, exist_ok=True)
    for old in corpus_dir.iterdir():
        old.unlink()
    for path in sorted(maps_dir.glob('*.map')):
        data = path.read_bytes()
        selector = 1 if len(data) > 4 and data[4] == 5 else 0
        (corpus_dir / path.stem).write_bytes(bytes([selector]) + data)
    payloads = {
        'deps-mid-name': (2, deps_payload(PROPS_DEPS + [archive_name(9)], cut=3)),
        'deps-empty-name': (2, deps_payload([archive_name(5), []])),
        'deps-old-signature': (2, deps_payload(PROPS_DEPS, signature=0x76981124)),
        'locations': (3, locations_stripped()),
        'locations-no-end': (3, locations_stripped(end=False)),
        'collision': (4, collision()),
        'collision-overflow': (4, collision(shapes=[[(1, 1, 3)] * 6, [(2, 2, 1)] * 5], total=10)),
        'cubemap-empty': (5, cubemap_empty()),
        'cubemap-junk-sample': (5, struct.pack('<IIBH', 0x45425543, 2, 0, 1) +
                                struct.pack('<I3fI', 16, 1.0, 2.0, 3.0, 1) + b'DDS junk bytes!!' + bytes([255])),
    }
    for name, (selector, data) in payloads.items():
        (corpus_dir / ('payload-' + name)).write_bytes(bytes([selector]) + data)


if __name__ == '__main__':
    main()
