#!/usr/bin/python3
"""Environment chunk payloads for the tests and the fuzz corpus, written from
the chunk's layout (not with the client's reader or writer).

A fixture file is one byte n, the number of dependency names the payload may
refer to (the tests and the fuzz target call them "tex0" .. "tex<n-1>"),
followed by the payload.

usage: mk_env_fixtures.py [DATA_DIR [CORPUS_DIR]]
       mk_env_fixtures.py --check    compare the committed files with what it writes"""
import math
import struct
import sys
from pathlib import Path

MAGIC = 0x92991030
NONE = 0xFFFF

CLOUD, POST, FOG, LIGHT, EXTRA, SKY, WATER, WIND = range(8)


def cloud_row(opacity=255, band=0, altitude=1600, tiling=51, scroll=128, texture=NONE):
    return struct.pack('<BBIBBH', opacity, band, altitude, tiling, scroll, texture)


def post_row(bloom=0, saturation=255, amount=0, tint=(255, 255, 255)):
    return struct.pack('<BBB3B', bloom, saturation, amount, *tint)


def fog_row(colour=(128, 128, 96), start=5000, end=15000, haze_start=-1000, haze_end=-1000):
    return struct.pack('<3BIIii', *colour, start, end, haze_start, haze_end)


def light_row(ambient=(255, 200, 200), ambient_i=179, diffuse=(128, 255, 255), diffuse_i=204):
    return struct.pack('<3BB3BB', *ambient, ambient_i, *diffuse, diffuse_i)


def extra_row(name=NONE):
    return struct.pack('<H', name)


def sky_row(dome=255, tex1=NONE, tex2=NONE, tex3=NONE, sun=NONE, haze_height=0, scroll1=32768, scroll2=32768,
            sun_size=0, haze_offset=None):
    row = struct.pack('<BHHHHBHHB', dome, tex1, tex2, tex3, sun, haze_height, scroll1, scroll2, sun_size)
    return row if haze_offset is None else row + bytes([haze_offset])


def water_row(kind=1, flags=7, level=0.0, params=(1, 1, 1, 1, 1, 1, 0.5, 0, 0.5), absorption=0xC080B0D0,
              pattern=0x60808080, texture=NONE, bump=NONE, raw_level=None):
    level_bytes = struct.pack('<I', raw_level) if raw_level is not None else struct.pack('<f', level)
    return (struct.pack('<BI', kind, flags) + level_bytes + struct.pack('<9f', *params) +
            struct.pack('<IIHH', absorption, pattern, texture, bump))


def wind_row(azimuth=0, elevation=0, gustiness=0, strength=0):
    return bytes([azimuth, elevation, gustiness, strength])


def block(cloud=0, post=0, fog=0, light=0, extra=0, sky=0, water=0, wind=0):
    return struct.pack('<8H', cloud, post, fog, light, extra, sky, water, wind)


def area(index_block, cx, cy, inner, outer):
    return index_block + struct.pack('<iiII', cx, cy, inner, outer)


def payload(tables, default_block, sun_angle, areas, tags, polygons=None, version=16, end=True, cut_after=None):
    """tables: eight lists of row bytes; areas: list of area records; tags:
    (tag, area or NONE, flags); polygons: (area, corners) or None for no
    sub-chunk 12. cut_after: stop after that sub-chunk id."""
    out = struct.pack('<II', MAGIC, version)
    for g in range(8):
        rows = tables[g]
        out += bytes([g]) + struct.pack('<H', len(rows)) + b''.join(rows)
        if cut_after == g:
            return out
    out += bytes([8]) + default_block + bytes([sun_angle])
    out += bytes([9]) + struct.pack('<H', len(areas)) + b''.join(areas)
    if cut_after == 9:
        return out
    out += bytes([11]) + struct.pack('<H', len(tags)) + b''.join(struct.pack('<HHB', *t) for t in tags)
    if polygons is not None:
        out += bytes([12]) + struct.pack('<H', len(polygons))
        for index, corners in polygons:
            out += struct.pack('<BH', len(corners), index) + b''.join(struct.pack('<ff', x, y) for x, y in corners)
    if end:
        out += bytes([255])
    return out


# ---------------------------------------------------------------- the fixture

def tables(sky16=False, named=True):
    h = 7 if sky16 else None
    n = (lambda i: i) if named else (lambda i: NONE)
    return [
        [cloud_row(), cloud_row(opacity=128, altitude=2400, texture=n(0))],
        [post_row(), post_row(bloom=64, saturation=200, amount=100, tint=(10, 200, 40)),
         post_row(bloom=200, saturation=20, amount=250, tint=(250, 5, 128))],
        [fog_row(), fog_row(colour=(255, 0, 0), start=1000, end=4000, haze_start=-200, haze_end=300),
         fog_row(colour=(0, 255, 64), start=9000, end=30000, haze_start=500, haze_end=-2500)],
        [light_row(), light_row(ambient=(10, 20, 30), ambient_i=60, diffuse=(255, 255, 0), diffuse_i=250),
         light_row(ambient=(200, 100, 0), ambient_i=255, diffuse=(0, 60, 255), diffuse_i=30)],
        [extra_row(), extra_row(n(1))],
        [sky_row(haze_offset=h),
         sky_row(dome=128, tex1=n(1), tex2=n(2), tex3=n(3), sun=n(4), haze_height=200, scroll1=40000, scroll2=1000, sun_size=90,
                 haze_offset=h),
         sky_row(dome=30, tex1=n(5), sun=NONE, haze_height=7, scroll1=65535, scroll2=0, sun_size=0, haze_offset=h)],
        [water_row(),
         water_row(kind=2, flags=0xFFFFFFF5, level=-150.0, params=(3, 2, 0.25, 4, 8, 0.5, 0.9, 12, 0.1),
                   absorption=0x11223344, pattern=0xFFEEDDCC, texture=n(6), bump=n(7)),
         water_row(kind=3, flags=2, level=40.0, params=(0, 0, 0, 0, 0, 0, 0, 0, 0), absorption=0x80808080,
                   pattern=0x00000000)],
        [wind_row(), wind_row(azimuth=64, elevation=200, gustiness=128, strength=20)],
    ]


# The polygon of area 2, counter-clockwise, around (-1500, 500).
PENTAGON = [(-1500.0 + 900.0 * math.cos(a), 500.0 + 700.0 * math.sin(a))
            for a in (2 * math.pi * k / 5 + 0.3 for k in range(5))]
# A concave L-shape for area 5.
ELL = [(1500.0, 800.0), (2900.0, 800.0), (2900.0, 1300.0), (2000.0, 1300.0), (2000.0, 2500.0), (1500.0, 2500.0)]

NAMES = 8  # tex0 .. tex7


def areas_fixture(sky16=False, named=True, **changes):
    """Overlapping circles and polygons over the fixtures' map rectangle."""
    areas = [
        # 0: a circle over most groups.
        area(block(cloud=1, post=1, fog=1, light=1, sky=1, water=1, wind=1), 0, 0, 500, 1500),
        # 1: a second circle overlapping the first.
        area(block(post=2, fog=2, light=2, sky=2, water=2, extra=1), 800, 200, 300, 1200),
        # 2: a polygon with a fade band of 200 units (its centre and outer radius
        # are recomputed; without the polygons it is a circle).
        area(block(fog=2, light=1), 0, 0, 200, 250),
        # 3: a circle with equal radii.
        area(block(fog=1), 2000, -1000, 400, 400),
        # 4: a circle whose tag is disabled.
        area(block(fog=2, light=2), -2000, -2000, 100, 800),
        # 5: a concave polygon without a fade band.
        area(block(post=2, fog=1, wind=1), 0, 0, 0, 0),
        # 6: a polygon overlapping circle 0 and the pentagon.
        area(block(fog=1, sky=2, water=2), 0, 0, 300, 400),
    ]
    tags = [(5, 1, 0), (7, 0, 0), (9, NONE, 0), (11, 4, 1), (13, 6, 0)]
    polygons = [(2, PENTAGON), (5, ELL[:3]), (5, ELL[3:]),
                (6, [(-900.0, -600.0), (300.0, -900.0), (100.0, 400.0), (-700.0, 300.0)])]
    args = dict(tables=tables(sky16, named), default_block=block(), sun_angle=32, areas=areas, tags=tags,
                polygons=polygons, version=16 | (1 << 16 if sky16 else 0))
    args.update(changes)
    return payload(**args)


# The fixture maps' ground lies 100 up (Tools/Data/MkMapFixtures/trn_terrain.py).
MAP_SEA_LEVEL = 250.0


def map_tables():
    """The tables of the fixture maps: the fixtures' own without names, the
    third water row's rest level raised above the maps' ground, so that the
    water shows (and the coast with it) around the area that uses it."""
    t = tables(named=False)
    t[WATER] = t[WATER][:2] + [water_row(kind=3, flags=2, level=MAP_SEA_LEVEL, params=(0, 0, 0, 0, 0, 0, 0, 0, 0),
                                         absorption=0x80808080, pattern=0x00000000)]
    return t


def map_payload(water_kind=None):
    """The fixture maps' Environment chunk: the same areas without names (a
    refused one with a water kind)."""
    if water_kind is None:
        return areas_fixture(named=False, tables=map_tables())
    t = tables(named=False)
    return areas_fixture(named=False, tables=t[:WATER] + [[water_row(), water_row(kind=water_kind)]] + t[WATER + 1:])


def fixture(n, data):
    return bytes([n]) + data


def variants():
    t = tables()
    good = areas_fixture()
    v = {
        'areas': fixture(NAMES, good),
        'areas-sky16': fixture(NAMES, areas_fixture(sky16=True)),
        'no-polygons': fixture(NAMES, areas_fixture(polygons=None)),
        'no-tags': fixture(NAMES, areas_fixture(tags=[])),
        'empty': fixture(0, payload([[cloud_row()], [post_row()], [fog_row()], [light_row()], [extra_row()],
                                     [sky_row()], [water_row()], [wind_row()]], block(), 0, [], [])),
        # Refused payloads.
        'bad-magic': fixture(NAMES, struct.pack('<I', 0x12345678) + good[4:]),
        'bad-version': fixture(NAMES, good[:4] + struct.pack('<I', 15) + good[8:]),
        'short-header': fixture(NAMES, good[:6]),
        'truncated-table': fixture(NAMES, areas_fixture(cut_after=WATER)[:-9]),
        'truncated-areas': fixture(NAMES, areas_fixture(cut_after=9)[:-5]),
        'no-end': fixture(NAMES, areas_fixture(end=False)),
        'water-kind-4': fixture(NAMES, areas_fixture(tables=t[:WATER] + [[water_row(), water_row(kind=4)]] +
                                                     t[WATER + 1:])),
        'water-nan': fixture(NAMES, areas_fixture(tables=t[:WATER] + [[water_row(), water_row(raw_level=0x7FC00000)]] +
                                                  t[WATER + 1:])),
        'row-beyond': fixture(NAMES, areas_fixture(areas=[area(block(fog=3), 0, 0, 10, 20)], tags=[], polygons=None)),
        'name-beyond': fixture(2, good),
        'tag-missing-area': fixture(NAMES, areas_fixture(tags=[(5, 7, 0)])),
        'polygon-missing-area': fixture(NAMES, areas_fixture(polygons=[(7, PENTAGON)])),
        'polygon-no-corners': fixture(NAMES, areas_fixture(polygons=[(2, [])])),
        'polygon-corner-inf': fixture(NAMES, areas_fixture(polygons=[(2, [(float('inf'), 0.0), (1.0, 1.0)])])),
        'inner-above-outer': fixture(NAMES, areas_fixture(areas=[area(block(fog=1), 0, 0, 600, 500)], tags=[],
                                                          polygons=None)),
        'out-of-order': fixture(NAMES, good[:8] + bytes([1]) + good[9:]),
    }
    return v


def main():
    top = Path(__file__).resolve().parents[3]
    args = [a for a in sys.argv[1:] if a != '--check']
    data_dir = Path(args[0]) if args else top / 'Tests/Engine/Env/data'
    corpus_dir = Path(args[1]) if len(args) > 1 else top / 'Tests/Fuzz/EnvData/corpus'
    files = {}
    for name, data in variants().items():
        files[data_dir / (name + '.env')] = data
        files[corpus_dir / name] = data
    if '--check' in sys.argv:
        stale = [str(p) for p, d in files.items() if not p.exists() or p.read_bytes() != d]
        if stale:
            sys.exit('stale fixtures (run Tools/Data/MkMapFixtures/mk_env_fixtures.py): ' + ', '.join(stale))
        return
    for d in (data_dir, corpus_dir):
        d.mkdir(parents=True, exist_ok=True)
    for old in corpus_dir.iterdir():
        old.unlink()
    for p, d in files.items():
        p.write_bytes(d)


if __name__ == '__main__':
    main()
