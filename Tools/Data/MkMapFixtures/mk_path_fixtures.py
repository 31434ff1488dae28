#!/usr/bin/python3
"""Writes expanded Path chunk payloads for the path tests (Tests/Engine/Path/data/)
and the seed corpus of the Path chunk fuzz target (Tests/Fuzz/PathChunk/corpus/).

Packed with struct from the chunk format alone: a 12-byte header (signature
0xEEFE704C, version 12, stamp), then {u8 id, u32 size} sub-chunks: 7 seed
points, 8 path maps (per plane: 0 counts, 11 seeds, 1 vertices,
2 trapezoids, 3 root kind, 4 line nodes, 5 point nodes, 6 leaves,
10 trapezoid list, 9 portals), 12 prop table, 13 obstacle grid,
14 checksum, 255 end. Trapezoid neighbours are found from the geometry here;
each plane's lookup tree is a stack of horizontal slabs (point splits on
the slab boundaries) each cut by line splits along its trapezoids' sides.
No code is shared with the client.

Maps (planes of trapezoids given as (bottom y, top y, bottom-left x,
bottom-right x, top-left x, top-right x)):
  open.path      one plane: one rectangle over the map fixtures' rectangle
  agent-open.path  one plane over (-32768, -32768)..(32768, 32768), the open
                 world of the agent and character tests
  walls.path     one plane: a 300 x 300 square with a 100 x 100 hole
  portal.path    plane 0: two fields with a gap; plane 1 (prop 7): a bridge
                 over the gap, joined by portals; planes 2, 3 small props
  portal-unlinked.path  portal.path whose bridge's right portal has no partner
  cyclic-tree.path  walls.path whose lookup root names itself below the map
  walls-obstacles.path  walls.path with obstacle circles in its grid over the
                 map fixtures' rectangle (the cells a map of that rectangle uses)
  <variant>.path damaged copies (see VARIANTS)
"""
import struct
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import mk_obstacle_fixtures  # noqa: E402

NONE = 0xFFFFFFFF
NO_PORTAL = 0xFFFF
MAP_RECT = (-3072.0, -3072.0, 6144.0, 3072.0)


def sub(i, data, size=None):
    return struct.pack('<BI', i, len(data) if size is None else size) + data


class Trap:
    def __init__(self, bot, top, bl, br, tl, tr, lp=NO_PORTAL, rp=NO_PORTAL):
        self.bot, self.top, self.bl, self.br, self.tl, self.tr = bot, top, bl, br, tl, tr
        self.lp, self.rp = lp, rp

    def x_at(self, y, left):
        a, b = (self.bl, self.tl) if left else (self.br, self.tr)
        return a + (b - a) * (y - self.bot) / (self.top - self.bot)


def neighbour_finder(traps):
    """neighbours(i, up): the (at most two) trapezoids above or below trapezoid
    i that share a stretch of its top or bottom edge, left to right, padded
    with NONE. Trapezoids are indexed by their bottom and top y, so large maps
    stay quick."""
    by_bot, by_top = {}, {}
    for j, n in enumerate(traps):
        by_bot.setdefault(n.bot, []).append(j)
        by_top.setdefault(n.top, []).append(j)

    def neighbours(i, up):
        t = traps[i]
        out = []
        if up:
            for j in by_bot.get(t.top, ()):
                n = traps[j]
                if min(t.tr, n.br) > max(t.tl, n.bl):
                    out.append((n.bl, j))
        else:
            for j in by_top.get(t.bot, ()):
                n = traps[j]
                if min(t.br, n.tr) > max(t.bl, n.tl):
                    out.append((n.tl, j))
        out = [j for _, j in sorted(out)]
        assert len(out) <= 2
        return out + [NONE] * (2 - len(out))
    return neighbours


def plane_records(traps, portals, lists, seeds=((0.0, 0.0),), root_kind=None, tweak=None):
    """The ten sub-chunks of one plane. portals: [(count, first, target, id, flags)]."""
    vertices, lines, points, leaves = [], [], [], []

    def vertex(x, y):
        vertices.append((x, y))
        return len(vertices) - 1

    for i in range(len(traps)):
        leaves.append(i)
    ys = sorted({t.bot for t in traps} | {t.top for t in traps})
    slabs = list(zip(ys, ys[1:]))
    # The trapezoids spanning each slab, in index order (one sweep up the slabs).
    starting, ending = {}, {}
    for i, t in enumerate(traps):
        starting.setdefault(t.bot, []).append(i)
        ending.setdefault(t.top, []).append(i)
    spanning, active = {}, set()
    for lo, hi in slabs:
        active.difference_update(ending.get(lo, ()))
        active.update(starting.get(lo, ()))
        spanning[lo] = sorted(i for i in active if traps[i].top >= hi)

    def slab_node(lo, hi):
        inside = list(spanning[lo])
        inside.sort(key=lambda i: traps[i].x_at((lo + hi) / 2, True))
        ref = NONE
        for i in reversed(inside):  # right to left: each side split holds the rest to its right
            t = traps[i]
            right = len(lines)
            lines.append([vertex(t.tr, t.top), vertex(t.br, t.bot), 0x80000000 | i, ref])
            left = len(lines)
            lines.append([vertex(t.tl, t.top), vertex(t.bl, t.bot), NONE, right])
            ref = left
        return ref

    def tree(lo, hi):
        if hi - lo == 1:
            return slab_node(*slabs[lo])
        mid = (lo + hi) // 2
        below, above = tree(lo, mid), tree(mid, hi)
        points.append([vertex(-1e9, slabs[mid][0]), above, below])
        return 0x40000000 | (len(points) - 1)

    root = tree(0, len(slabs))
    # Bound the slabs above and below: nothing is found outside them.
    points.append([vertex(-1e9, ys[-1]), NONE, root])
    root = 0x40000000 | (len(points) - 1)
    points.append([vertex(-1e9, ys[0]), root, NONE])
    root = 0x40000000 | (len(points) - 1)
    # The root record must be node 0 of its kind: move it to the front.
    if root & 0x80000000:
        kind = 2
    elif root >= 0x40000000:
        kind = 1
        r = root - 0x40000000
        points.insert(0, points.pop(r))
        remap = lambda c: (0x40000000 | (0 if c - 0x40000000 == r else c - 0x40000000 + (1 if c - 0x40000000 < r else 0))) \
            if 0x40000000 <= c < 0x80000000 else c
        for rec in points:
            rec[1], rec[2] = remap(rec[1]), remap(rec[2])
    else:
        kind = 0
        r = root
        lines.insert(0, lines.pop(r))
        remap = lambda c: (0 if c == r else c + (1 if c < r else 0)) if c < 0x40000000 else c
        for rec in lines:
            rec[2], rec[3] = remap(rec[2]), remap(rec[3])
        for rec in points:
            rec[1], rec[2] = remap(rec[1]), remap(rec[2])
    if root_kind is not None:
        kind = root_kind
    recs = dict(vertices=vertices, lines=lines, points=points, leaves=leaves, lists=list(lists),
                portals=list(portals), seeds=list(seeds), traps=[])
    neighbours = neighbour_finder(traps)
    for i, t in enumerate(traps):
        recs['traps'].append([*neighbours(i, True), *neighbours(i, False), t.lp, t.rp,
                              t.top, t.bot, t.tl, t.tr, t.bl, t.br])
    if tweak:
        tweak(recs)
    counts = struct.pack('<8I', len(recs['seeds']), len(recs['vertices']), len(recs['traps']), len(recs['lines']),
                         len(recs['points']), len(recs['leaves']), len(recs['portals']), len(recs['lists']))
    out = sub(0, counts)
    out += sub(11, b''.join(struct.pack('<ff', *s) for s in recs['seeds']), 16 * len(recs['seeds']))
    out += sub(1, b''.join(struct.pack('<ff', *v) for v in recs['vertices']))
    out += sub(2, b''.join(struct.pack('<4I2H6f', *r) for r in recs['traps']))
    out += sub(3, bytes([kind]))
    out += sub(4, b''.join(struct.pack('<4I', *r) for r in recs['lines']))
    out += sub(5, b''.join(struct.pack('<3I', *r) for r in recs['points']))
    out += sub(6, b''.join(struct.pack('<I', r) for r in recs['leaves']))
    out += sub(10, b''.join(struct.pack('<I', r) for r in recs['lists']))
    out += sub(9, b''.join(struct.pack('<5HB', *r)[:9] if False else struct.pack('<4HB', *r[:4], r[4])
                           for r in recs['portals']))
    return out


def obstacle_grid(rect, circles=None):
    """Sub-chunk 13's body: no circle in any cell, or the given circles
    (x, y, r) laid out by the obstacle fixtures' own model of the build."""
    if circles is not None:
        return mk_obstacle_fixtures.body(*mk_obstacle_fixtures.build(rect, circles))
    cols = int(-(-(rect[2] - rect[0]) // 1024))
    rows = int(-(-(rect[3] - rect[1]) // 1024))
    return struct.pack('<3H', cols, rows, 0) + bytes(3 * cols * rows)


def payload(planes, props, rect=MAP_RECT, stamp=0x5A5A0001, signature=0xEEFE704C, version=12,
            mismatch=0, map_count=None, circles=None):
    out = struct.pack('<3I', signature, version, stamp)
    out += sub(7, struct.pack('<H', 1) + struct.pack('<ff', 0.0, 0.0))
    maps = struct.pack('<I', len(planes) if map_count is None else map_count) + b''.join(planes)
    out += sub(8, maps)
    out += sub(12, struct.pack('<H', len(props)) + b''.join(struct.pack('<H', p) for p in props))
    out += sub(13, obstacle_grid(rect, circles))
    out += sub(14, struct.pack('<IB', 0x12345678, mismatch))
    out += sub(255, b'')
    return out


def open_plane(rect=MAP_RECT, **kw):
    x0, y0, x1, y1 = rect
    return payload([plane_records([Trap(y0, y1, x0, x1, x0, x1)], [], [])], [0], rect=rect, **kw)


def walls_traps():
    return [Trap(0, 100, 0, 300, 0, 300), Trap(100, 200, 0, 100, 0, 100), Trap(100, 200, 200, 300, 200, 300),
            Trap(200, 300, 0, 300, 0, 300), Trap(300, 400, 100, 250, 150, 200)]


WALLS_OBSTACLES = [(150.0, 50.0, 10.0), (250.0, 250.0, 20.0), (1500.0, 50.0, 20.0)]


def walls(tweak=None, **kw):
    return payload([plane_records(walls_traps(), [], [], tweak=tweak)], [0], rect=(0.0, 0.0, 1024.0, 1024.0), **kw)


def portal_planes(tweak0=None, tweak1=None, extra_portal=False):
    # Plane 0: field A (0..100) and field B (200..300); plane 1 the bridge 100..200.
    a = Trap(0, 100, 0, 100, 0, 100, rp=0)
    b = Trap(0, 100, 200, 300, 200, 300, lp=1)
    p0 = plane_records([a, b], [(1, 0, 1, 1, 0), (1, 1, 1, 2, 0)], [0, 1], tweak=tweak0)
    c = Trap(20, 80, 100, 200, 100, 200, lp=0, rp=1)
    portals1 = [(1, 0, 0, 1, 0), (1, 0, 0, 2, 0)]
    if extra_portal:
        portals1.append((1, 0, 0, 1, 0))
    p1 = plane_records([c], portals1, [0], tweak=tweak1)
    p2 = plane_records([Trap(500, 600, 500, 600, 500, 600)], [], [])
    p3 = plane_records([Trap(700, 800, 700, 800, 700, 800)], [], [])
    return [p0, p1, p2, p3]


def portal(**kw):
    return payload(portal_planes(), [0, 7, 7, 9], rect=(0.0, 0.0, 1024.0, 1024.0), **kw)


def set_at(key, index, field, value):
    def tweak(recs):
        recs[key][index][field] = value
    return tweak


def variants():
    v = {
        'bad-signature': walls(signature=0xEEFE704D),
        'bad-version': walls(version=11),
        'stamp-all-ones': walls(stamp=0xFFFFFFFF),
        'cut-header': walls()[:11],
        'cut-short': walls()[:-40],
        'child-out-of-range': walls(tweak=set_at('lines', 1, 3, 999)),
        'leaf-child-out-of-range': walls(tweak=set_at('lines', 1, 2, 0x80000000 | 77)),
        'point-child-out-of-range': walls(tweak=set_at('points', 0, 1, 0x40000000 | 55)),
        'trapezoid-link-out-of-range': walls(tweak=set_at('traps', 0, 0, 5)),
        'vertex-out-of-range': walls(tweak=set_at('lines', 0, 0, 4000)),
        'leaf-trapezoid-out-of-range': walls(tweak=lambda r: r['leaves'].__setitem__(0, 5)),
        'root-kind-3': payload([plane_records(walls_traps(), [], [], root_kind=3)], [0]),
        'root-empty-kind': payload([plane_records(walls_traps(), [], [], root_kind=2,
                                                  tweak=lambda r: r['leaves'].clear() or r['lines'].__setitem__(
                                                      1, [0, 1, NONE, 2]))], [0]),
        'props-longer-than-maps': payload(portal_planes(), [0, 7, 7, 9, 9], rect=(0.0, 0.0, 1024.0, 1024.0)),
        'portal-linked-twice': payload(portal_planes(extra_portal=True), [0, 7, 7, 9]),
        'portal-number-out-of-range': walls(tweak=set_at('traps', 0, 4, 3)),
        'list-entry-out-of-range': payload(portal_planes(tweak0=lambda r: r['lists'].__setitem__(1, 9)), [0, 7, 7, 9]),
        'portal-run-past-list': payload(portal_planes(tweak1=lambda r: r['portals'].__setitem__(0, (3, 0, 0, 1, 0))),
                                        [0, 7, 7, 9]),
        'portal-target-out-of-range': payload(portal_planes(tweak1=lambda r: r['portals'].__setitem__(0, (1, 0, 9, 1, 0))),
                                              [0, 7, 7, 9]),
        'map-count-huge': payload([plane_records(walls_traps(), [], [])], [0], map_count=0x10000000),
    }
    w = walls()
    v['wrong-sub-chunk-id'] = w[:12] + bytes([6]) + w[13:]
    return v


def main():
    root = Path(__file__).resolve().parents[3]
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else root / 'Tests/Engine/Path/data'
    out.mkdir(parents=True, exist_ok=True)
    agents = (-32768.0, -32768.0, 32768.0, 32768.0)
    maps = {'open': open_plane(), 'walls': walls(), 'portal': portal(), 'agent-open': open_plane(rect=agents),
            'walls-mismatch': walls(mismatch=1),
            # The walls with obstacle circles, over the map fixtures' rectangle
            # (the grid's cells are those of the map): two in the walls' field
            # (column 3, row 2) and one 1500 units east (column 4).
            'walls-obstacles': payload([plane_records(walls_traps(), [], [])], [0], rect=MAP_RECT,
                                       circles=WALLS_OBSTACLES),
            # The bridge's right portal has no partner: both its ends keep no link.
            'portal-unlinked': payload(portal_planes(tweak1=lambda r: r['portals'].__setitem__(1, (1, 0, 0, 3, 0))),
                                       [0, 7, 7, 9], rect=(0.0, 0.0, 1024.0, 1024.0)),
            # The root (the bottom bound) names itself below the map: a lookup loop.
            'cyclic-tree': walls(tweak=set_at('points', 0, 2, 0x40000000))}
    maps.update(variants())
    for name, data in maps.items():
        (out / (name + '.path')).write_bytes(data)
    corpus = root / 'Tests/Fuzz/PathChunk/corpus'
    corpus.mkdir(parents=True, exist_ok=True)
    for old in corpus.iterdir():
        old.unlink()
    for name, data in maps.items():
        (corpus / name).write_bytes(data)


if __name__ == '__main__':
    main()
