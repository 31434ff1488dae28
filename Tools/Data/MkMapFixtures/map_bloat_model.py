#!/usr/bin/python3
"""A second, independent model of the map expansion of three layers, written
from the payload formats and the expansion rules (not from the client's
code), checked byte for byte against the client's expansion of small random
maps.

Generator: a few legal stripped client maps ("ffcv" type 5, stage-1 chunks)
of several sizes and seeds, with and without the optional parts (terrain
shadows and shiny record, props texture names, models with collision
elements, level-0 zone models, zones reaching past the map or drawn along
the 192-unit grid, a map without props). The model files the props name
are small chunked files written next to the maps. The three stripped
fixture maps of the map tests are expanded and checked too (their
intensities against their own heights, their props and zones parsed back
into the model).

Model of the expanded chunks:
- Terrain: the 26-byte header from the packed one, the heights the stream
  decodes to, the copies, and one intensity per sample: the unit normals of
  the four triangles the sample makes with its left, right, upper and lower
  neighbours (96 units apart, y up, row 0 the top; a neighbour past the grid
  has the sample's own height), summed and normalised;
  l = N.x cos e + N.z sin e clamped to [0, 1],
  o = 1 - l, intensity round((1 - o^4) 255).
- Props: the 48-byte records (scale code * 255/32768 + 1/128, forward and up
  from the three angles, radius = the model's collision radius * scale),
  the outline points of the models' collision elements (merged runs,
  transformed to whole world units, repeats dropped), the owners of the
  region ids, the link points, the ids and the texture names.
- Zones: definitions without names, the level-0 record, the zone records
  with their water heights and placement masks (2 bits a 192-unit square:
  3 inside, 1 touched by the boundary, 0 outside), classified with the
  zone's edge tree in single precision (so that the bits match where a
  split lands within a hair of a square's corner) and checked against exact
  segment and polygon geometry, and the mask pool.

  map_bloat_model.py TEST_BINARY WORK_DIR    generate, expand, compare
"""
import collections
import math
import os
import random
import struct
import subprocess
import sys
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent))
import mk_map_fixtures as mf  # noqa: E402
import mk_zones_fixtures as zf  # noqa: E402
import trn_height_encoder as hc  # noqa: E402
import trn_shadow_model as sm  # noqa: E402
import trn_terrain as tt  # noqa: E402

ROOT = Path(__file__).resolve().parents[3]
PROPS_SIGNATURE = 0x39583392
ZONES_MAGIC = 0x59220320


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def sub(i, data):
    return struct.pack('<BI', i, len(data)) + data


# ---------------------------------------------------------------- terrain

def sun_elevation(code):
    # the two single-precision products, in this order
    return f32(f32(code * f32(282.74335)) * f32(0.000021872265))


def intensities(h, e):
    """(H, W) heights, rows from the top -> (model value before rounding,
    intensity) arrays."""
    h = h.astype(np.float64)
    H, W = h.shape
    c = h

    def shifted(dj, di):
        out = c.copy()
        js = slice(max(dj, 0), H + min(dj, 0))
        jd = slice(max(-dj, 0), H + min(-dj, 0))
        i_s = slice(max(di, 0), W + min(di, 0))
        i_d = slice(max(-di, 0), W + min(-di, 0))
        out[jd, i_d] = c[js, i_s]
        return out

    def vec(dx, dy, present, other):
        # a neighbour past the grid is the sample itself: its height, one
        # step away (the import's edge strips repeat the last column and row
        # the same way, so a relight of the edge chunks gives these values)
        z = np.where(present, other - c, 0.0)
        return np.stack([np.full_like(z, dx), np.full_like(z, dy), z], axis=-1)

    ii, jj = np.meshgrid(np.arange(W), np.arange(H))
    right = vec(96.0, 0.0, ii < W - 1, shifted(0, 1))
    up = vec(0.0, 96.0, jj > 0, shifted(-1, 0))
    left = vec(-96.0, 0.0, ii > 0, shifted(0, -1))
    down = vec(0.0, -96.0, jj < H - 1, shifted(1, 0))
    total = np.zeros((H, W, 3))
    for a, b in ((right, up), (up, left), (left, down), (down, right)):
        n = np.cross(a, b)
        length = np.linalg.norm(n, axis=-1, keepdims=True)
        total += n / length
    total /= np.linalg.norm(total, axis=-1, keepdims=True)
    total = np.where(total[..., 2:3] < 0, -total, total)
    light = np.clip(total[..., 0] * math.cos(e) + total[..., 2] * math.sin(e), 0.0, 1.0)
    value = (1 - (1 - light) ** 4) * 255
    return value, np.floor(value + 0.5).astype(np.int64)


def terrain_case(rng, cols, rows, shadows, shiny):
    W, H = cols * 32, rows * 32
    y, x = np.mgrid[0:H, 0:W].astype(np.float64)
    ph = rng.uniform(0, 6.3, 4)
    land = (rng.uniform(200, 900) * np.sin(x / rng.uniform(5, 14) + ph[0]) * np.cos(y / rng.uniform(5, 14) + ph[1])
            + rng.uniform(50, 300) * np.sin((x + y) / rng.uniform(2, 5) + ph[2]) - 1000
            + rng.uniform(0, 60) * rng.standard_normal((H, W)))
    # a level stretch and a cliff, for the flat and the steep ends of the range
    land[:H // 4, :W // 4] = -300.0
    land[H // 2:, W // 2:W // 2 + 3] -= 3000.0
    coeffs = hc.coefficients_near(hc.blocks_of(land))
    heights = hc.heights_of(coeffs)
    n = int(rng.integers(1, 12))
    width = int(rng.integers(max(1, (n - 1).bit_length()), 8))
    types = rng.integers(0, n, size=(H, W), dtype=np.uint8)
    textures = [int(v) for v in rng.integers(0, 1 << width, n)]
    surfaces = [int(v) for v in rng.integers(0, 1 << width, n)]
    variants = rng.integers(0, 256, size=(H, W // 4), dtype=np.uint8)
    shadow_list = None
    if shadows:
        shadow_list = []
        for k in range(cols * rows):
            bm = bytearray(272 * 34)
            cx, cy, r2 = rng.integers(0, 272), rng.integers(0, 272), int(rng.integers(100, 6000))
            for row in range(272):
                for i in range(272):
                    if (i - cx) ** 2 + (row - cy) ** 2 < r2:
                        bm[row * 34 + (i >> 3)] |= 1 << (7 - (i & 7))
            coded = sm.encode(bytes(bm), 272, 34, 272) if k % 3 else b''
            shadow_list.append((coded, bytes(rng.integers(0, 256, 128, dtype=np.uint8))))
    shiny_bytes = struct.pack('<Bffff', 3, 1.25, -150.0, 0.5, 0.625) if shiny else None
    sun, ambient, diffuse = int(rng.integers(0, 255)), int(rng.integers(0, 256)), int(rng.integers(0, 256))
    view, colour = int(rng.integers(0, 64)), int(rng.integers(0, 65536))
    payload = tt.stripped(cols, rows, coeffs, types, textures, surfaces, variants, shadow_list, shiny_bytes,
                          sun=sun, ambient=ambient, diffuse=diffuse, shadow_colour=colour, list_width=width,
                          word=tt.header_word(cols, rows, view=view))
    e = sun_elevation(sun)
    value, inten = intensities(heights, e)
    b = struct.pack('<II', 0x87821134, 17)
    b += sub(0, struct.pack('<IIffHff', W, H, f32(view * 3072.0), e, colour, f32(ambient * f32(0.007843138)),
                            f32(diffuse * f32(0.007843138))))
    b += sub(1, tt.block_order(heights.astype('<f4')))
    b += sub(2, tt.block_order(types))
    b += sub(4, bytes([n] + textures))
    b += sub(5, bytes([n] + surfaces))
    b += sub(3, tt.variants_block_order(variants))
    intensity_at = len(b) + 5
    b += sub(9, tt.block_order(inten.astype(np.uint8)))
    if shadow_list is None:
        shadow_list = [(b'', bytes(128))] * (cols * rows)
    b += sub(7, tt.shadow_list(shadow_list))
    if shiny_bytes:
        b += sub(3, shiny_bytes)
    b += sub(255, b'')
    # where the intensity arithmetic sits within a hair of a rounding step,
    # a single-precision evaluation may land on either side
    frac = value - np.floor(value)
    either = np.abs(frac - 0.5) < 0.005
    return payload, dict(payload=b, intensity_at=intensity_at, intensity_size=W * H,
                         either=tt.block_order(either.astype(np.uint8)), value=tt.block_order(value.astype('<f8')))


# ---------------------------------------------------------------- props

def orientation(a, b, c):
    a, b, c = (v * 0.02454369328916073 for v in (a, b, c))
    sa, ca, sb, cb, sc, cc = math.sin(a), math.cos(a), math.sin(b), math.cos(b), math.sin(c), math.cos(c)
    forward = (sc * cb - sa * sb * cc, ca * cc, -sb * sc - sa * cb * cc)
    up = (-ca * sb, -sa, -ca * cb)
    return [f32(v) for v in forward], [f32(v) for v in up]


def model_file(elements, radius_records):
    """A chunked model file holding collision elements (chunk 4004) and the
    radius records (chunk 4007)."""
    def chunk(i, body):
        return struct.pack('<II', i, len(body)) + body
    e = struct.pack('<II', 2, len(elements)) + b''.join(
        struct.pack('<4B3f', kind, flags, link, second, x, y, z) for kind, flags, link, second, x, y, z in elements)
    out = b'ffcv' + bytes([8]) + chunk(4004, e)
    if radius_records:
        out += chunk(4007, struct.pack('<II', 1, len(radius_records)) +
                     b''.join(struct.pack('<If2I', k, r, 0, 0) for k, r in radius_records))
    out += chunk(4012, struct.pack('<3I', 1, 0, 0))
    return out


def model_elements(rng):
    """Outline chains: plain walls (kind 0), with a link on one corner, and
    region outlines with a seed point, collinear runs that merge away,
    repeated points that collapse."""
    out = []
    nchains = rng.randint(1, 3)
    for ch in range(nchains):
        kind = 0 if ch == 0 else rng.randint(1, 3)
        x0, y0 = rng.uniform(-150, 150), rng.uniform(-150, 150)
        pts = []
        for k in range(rng.randint(2, 6)):
            x1, y1 = x0 + rng.uniform(-120, 120), y0 + rng.uniform(-120, 120)
            pts.append((x0, y0))
            if rng.random() < 0.4:  # a point nearly on the line to the next corner
                t = rng.uniform(0.2, 0.8)
                off = rng.choice([rng.uniform(-0.8, 0.8), rng.uniform(4, 20) * rng.choice([-1, 1])])
                ln = math.hypot(x1 - x0, y1 - y0) or 1
                pts.append((x0 + t * (x1 - x0) - off * (y1 - y0) / ln, y0 + t * (y1 - y0) + off * (x1 - x0) / ln))
            if rng.random() < 0.15:  # the same corner twice
                pts.append((x0 + 0.01, y0 - 0.01))
            x0, y0 = x1, y1
        pts.append((x0, y0))
        for k, (x, y) in enumerate(pts):
            flags = 2 if k == len(pts) - 1 else 0
            link = second = 0
            if k == 1 and rng.random() < 0.5 and len(pts) > 2:
                link, second = rng.randint(1, 3), rng.choice([0, 1, 2])
            out.append((kind, flags, link, second, f32(x), f32(y), f32(rng.uniform(-40, 0))))
        if kind and rng.random() < 0.5:
            out.append((kind, 1, 0, 0, f32(x0 * 0.5), f32(y0 * 0.5), 0.0))  # a seed point
    return out


def round_int(v):
    # no exact halves occur in the generated data
    return math.floor(v + 0.5)


def merge_run(elements):
    out, i, n = [], 0, len(elements)
    while i < n:
        p = elements[i]
        out.append(p)
        if p[1] & 3:
            i += 1
            continue
        q, r = i + 1, i + 2
        while r < n and not elements[q][1] & 2 and elements[q][:3] == p[:3]:
            px, py, rx, ry = p[4], p[5], elements[r][4], elements[r][5]
            nx, ny = ry - py, px - rx
            ln = math.hypot(nx, ny)
            nx, ny = (nx / ln, ny / ln) if ln else (0.0, 0.0)
            d = abs(nx * elements[q][4] + ny * elements[q][5] - (nx * px + ny * py))
            if d < 2.0:
                q, r = r, r + 1
            else:
                break
        i = q
    return out


def near_merge_threshold(elements):
    """True when a merge decision or a rounding is too close to call."""
    n = len(elements)
    for i in range(n):
        for j in range(i + 1, n):
            for k in range(j + 1, n):
                p, q, r = elements[i], elements[j], elements[k]
                nx, ny = r[5] - p[5], p[4] - r[4]
                ln = math.hypot(nx, ny)
                if ln and abs(abs(nx * q[4] + ny * q[5] - (nx * p[4] + ny * p[5])) / ln - 2.0) < 0.05:
                    return True
    return False


def props_case(rng, rect, model_names, models, most):
    """models: per model name index, (elements, radius records) or None for a
    file that does not exist."""
    count = rng.randint(0, most)
    records = []
    for i in range(count):
        while True:
            pts = [(rng.randint(-300, 300), rng.randint(-300, 300)) for _ in range(rng.choice([0, 0, 2, 4]))]
            rec = dict(name=rng.randrange(len(model_names)), x=f32(rng.uniform(rect[0], rect[2])),
                       y=f32(rng.uniform(rect[1], rect[3])), z=f32(rng.uniform(-500, 0)),
                       a=rng.randrange(256), b=rng.randrange(256), c=rng.randrange(256), scale=rng.randrange(256),
                       flags=rng.choice([0, 0, 0, 1, 2, 4, 8, 0x20, 0x80]), points=pts)
            if i % 4 == 0:
                rec['a'] = rec['b'] = rec['c'] = 0
            if not near_rounding(rec, models):
                break
        records.append(rec)
    ids = [(2000 + i, i) for i in range(0, count, 3)]
    textures = [(i, rng.randrange(len(model_names) + 2)) for i in range(0, count, 4)] if rng.random() < 0.6 else None
    stripped = struct.pack('<IB', PROPS_SIGNATURE, rng.choice([17, 18]))
    body = struct.pack('<H', count)
    for r in records:
        body += struct.pack('<H3f6B', r['name'], r['x'], r['y'], r['z'], r['a'], r['b'], r['c'], r['scale'],
                            r['flags'], len(r['points']))
        body += b''.join(struct.pack('<2h', dx, dy) for dx, dy in r['points'])
    stripped += bytes([0]) + body
    stripped += bytes([4]) + struct.pack('<H', len(ids)) + b''.join(struct.pack('<2H', *e) for e in ids)
    if textures is not None:
        stripped += bytes([6, 0]) + struct.pack('<H', len(textures)) + b''.join(struct.pack('<2H', *e) for e in textures)
    stripped += bytes([255])
    return stripped, props_expected(records, ids, textures, models)


def transform(e, f, pos, scale):
    x = round_int(scale * (e[4] * f[1] + e[5] * f[0]) + pos[0])
    y = round_int(scale * (f[1] * e[5] - e[4] * f[0]) + pos[1])
    z = f32(f32(scale * e[6]) + pos[2])
    return float(x), float(y), z


def near_rounding(rec, models):
    m = models[rec['name']]
    if not m or rec['flags'] & 1:
        return False
    forward, _ = orientation(rec['a'], rec['b'], rec['c'])
    scale = f32(rec['scale'] * 0.007781982421875 + 0.0078125)
    for e in m[0]:
        for v in (scale * (e[4] * forward[1] + e[5] * forward[0]) + rec['x'],
                  scale * (forward[1] * e[5] - e[4] * forward[0]) + rec['y']):
            if abs(v - math.floor(v) - 0.5) < 0.01:
                return True
    return False


def props_expected(records, ids, textures, models):
    # the collision build runs only over a non-empty record list; its owner
    # table starts with entry 0, the region id of plain obstacles (so a map
    # whose props have no regions still lists the one plane of the open map)
    plain, region, owners, links = [], [], [0] if records else [], []
    region_base = link_base = 0
    body0 = struct.pack('<H', len(records))
    for i, r in enumerate(records):
        scale = f32(r['scale'] * 0.007781982421875 + 0.0078125)
        forward, up = orientation(r['a'], r['b'], r['c'])
        m = models[r['name']]
        radius = 0.0
        if m and m[1]:
            kinds = [rr for k, rr in m[1] if k == 0]
            radius = kinds[0] if kinds else m[1][-1][1]
        pts = [(f32(r['x'] + dx), f32(r['y'] + dy)) for dx, dy in r['points']]
        body0 += struct.pack('<H3f3f3fffBB', r['name'], r['x'], r['y'], r['z'], *up, *forward, scale,
                             f32(f32(radius) * scale), r['flags'], len(pts))
        body0 += b''.join(struct.pack('<2f', *p) for p in pts)
        for k, (x, y) in enumerate(pts):
            plain.append([x, y, 0.0, 0, 2 if k == len(pts) - 1 else 0, 0, 0])
        if r['flags'] & 1 or not m:
            continue
        prev, prev_kind, prev_last = None, 255, False
        largest_link = largest_kind = 0
        for e in merge_run(m[0]):
            kind, flags, link, second = e[:4]
            w = transform(e, forward, (r['x'], r['y'], r['z']), scale)
            if w == prev and kind == prev_kind and not prev_last:
                continue
            prev, prev_kind, prev_last = w, kind, bool(flags & 2)
            point = [w[0], w[1], w[2], region_base + kind if kind else 0, flags, 0, 0]
            if link:
                point[5] = link_base + link
                point[6] = region_base + second if second else 0
                point[4] |= 4
                largest_link = max(largest_link, link)
            (region if kind else plain).append(point)
            largest_kind = max(largest_kind, kind)
        link_base += largest_link
        if largest_kind:
            owners += [0] * (region_base + largest_kind + 1 - len(owners))
            for k in range(region_base + 1, region_base + largest_kind + 1):
                owners[k] = i
            region_base += largest_kind
    for k, p in enumerate(plain):
        if p[4] & 4:
            links += [p[:2], plain[k + 1][:2]]
    out = struct.pack('<IB', PROPS_SIGNATURE, 17)
    out += sub(0, body0)
    outline = plain + region
    out += sub(1, struct.pack('<I', len(outline)) + b''.join(struct.pack('<3fIIHH', *p) for p in outline))
    out += sub(2, struct.pack('<I', len(owners)) + b''.join(struct.pack('<H', o) for o in owners))
    out += sub(3, struct.pack('<I', len(links)) + b''.join(struct.pack('<2f', *p) for p in links))
    out += sub(4, struct.pack('<H', len(ids)) + b''.join(struct.pack('<2H', *e) for e in ids))
    if textures is not None:
        out += sub(6, bytes([0]) + struct.pack('<H', len(textures)) + b''.join(struct.pack('<2H', *e) for e in textures))
    out += sub(255, b'')
    return out


# ---------------------------------------------------------------- zones

def point_inside(poly, x, y):
    inside = False
    n = len(poly)
    for k in range(n):
        (ax, ay), (bx, by) = poly[k], poly[(k + 1) % n]
        if (ay > y) != (by > y):
            t = (y - ay) / (by - ay)
            if ax + t * (bx - ax) > x:
                inside = not inside
    return inside


def crossings(poly, ox, oy, dx, dy):
    """Parameters in (0, 1) where the segment meets the polygon's edges."""
    ts = []
    n = len(poly)
    for k in range(n):
        (ax, ay), (bx, by) = poly[k], poly[(k + 1) % n]
        ex, ey = bx - ax, by - ay
        den = dx * ey - dy * ex
        if den == 0:
            continue
        t = ((ax - ox) * ey - (ay - oy) * ex) / den
        u = ((ax - ox) * dy - (ay - oy) * dx) / den
        if 0 < t < 1 and 0 <= u <= 1:
            ts.append(t)
    return sorted(ts)


def segment_test(poly, ox, oy, dx, dy):
    ts = [0.0] + crossings(poly, ox, oy, dx, dy) + [1.0]
    parts = [point_inside(poly, ox + (a + b) / 2 * dx, oy + (a + b) / 2 * dy) for a, b in zip(ts, ts[1:]) if b > a]
    return any(parts), all(parts)


def classify(poly, x, y):
    x, y = 192.0 * x, 192.0 * y
    sides = ((x, y, 192.0, 0.0), (x, y + 192, 192.0, 0.0), (x, y + 192, 0.0, -192.0), (x + 192, y + 192, 0.0, -192.0))
    whole = True
    for side in sides:
        some, every = segment_test(poly, *side)
        if some and not every:
            return 1
        whole = whole and every
    if whole:
        return 3
    return 1 if point_inside(poly, x + 192, y + 192) else 0


# The zone's tree over its edges, in single precision: a node is [x, y, dx,
# dy, front, back]; a child -1 on the front side is inside, on the back side
# outside. The mask is classified with it, so that the model is the client's
# bit for bit where the float arithmetic of the splits matters; the exact
# geometry above checks that the tree's answers are right.
F32 = np.float32
LCG_DEFAULT = 0x3C6EF35F


def side(node, p):
    return F32(F32(F32(p[0] - node[0]) * node[3]) - F32(F32(p[1] - node[1]) * node[2]))


def line_param(o, d, node):
    """The parameter along o + t d where it meets the node's line, or None
    when they are parallel."""
    cross = F32(F32(d[0] * node[3]) - F32(d[1] * node[2]))
    if cross == 0:
        return None
    wx, wy = F32(o[0] - node[0]), F32(o[1] - node[1])
    return F32(F32(F32(node[2] * wy) - F32(node[3] * wx)) / cross)


def split(node, o, d, t):
    """(front part, back part): the part whose origin lies in front, an
    origin on the line counting as in front."""
    mid = (F32(o[0] + F32(t * d[0])), F32(o[1] + F32(t * d[1])))
    end = (F32(o[0] + d[0]), F32(o[1] + d[1]))
    first = (o, (F32(mid[0] - o[0]), F32(mid[1] - o[1])))
    second = (mid, (F32(end[0] - mid[0]), F32(end[1] - mid[1])))
    return (first, second) if side(node, o) >= 0 else (second, first)


def bsp_build(poly):
    n = len(poly)
    v = [(F32(x), F32(y)) for x, y in poly]
    edges = [(v[i], (F32(v[i + 1][0] - v[i][0]), F32(v[i + 1][1] - v[i][1]))) for i in range(n - 1)]
    state = LCG_DEFAULT
    for p in range(n - 1):
        state = mf.lcg_next(state)
        q = state % (n - 1)
        edges[p], edges[q] = edges[q], edges[p]
    edges.append((v[n - 1], (F32(v[0][0] - v[n - 1][0]), F32(v[0][1] - v[n - 1][1]))))
    nodes = [[edges[0][0][0], edges[0][0][1], edges[0][1][0], edges[0][1][1], -1, -1]]

    def attach(k, which, seg):
        nodes.append([seg[0][0], seg[0][1], seg[1][0], seg[1][1], -1, -1])
        nodes[k][which] = len(nodes) - 1

    for o, d in edges[1:]:
        stack = [(0, o, d)]
        while stack:
            k, o, d = stack.pop()
            while True:
                node = nodes[k]
                t = line_param(o, d, node)
                if t is not None and F32(0.0001) < t < F32(0.9999):
                    for which, part in zip((4, 5), split(node, o, d, t)):
                        if nodes[k][which] == -1:
                            attach(k, which, part)
                        else:
                            stack.append((nodes[k][which],) + part)
                    break
                mid = (F32(o[0] + F32(F32(0.5) * d[0])), F32(o[1] + F32(F32(0.5) * d[1])))
                which = 4 if side(node, mid) > 0 else 5
                if node[which] == -1:
                    attach(k, which, (o, d))
                    break
                k = node[which]
    return nodes


def bsp_point(nodes, p):
    k = 0
    while True:
        front = side(nodes[k], p) > 0
        nxt = nodes[k][4 if front else 5]
        if nxt == -1:
            return front
        k = nxt


def bsp_segment(nodes, o, d):
    some, every = False, True
    stack = [(0, o, d)]
    while stack:
        k, o, d = stack.pop()
        while k != -1:
            node = nodes[k]
            a, b = side(node, o), side(node, (F32(o[0] + d[0]), F32(o[1] + d[1])))
            if (a < 0 < b) or (b < 0 < a):
                front, back = split(node, o, d, line_param(o, d, node))
                if node[4] == -1:
                    some = True
                else:
                    stack.append((node[4],) + front)
                if node[5] == -1:
                    every = False
                else:
                    stack.append((node[5],) + back)
                break
            # in front when neither end is behind and not both are on the line
            if a >= 0 and b >= 0 and (a > 0 or b > 0):
                if node[4] == -1:
                    some = True
                    break
                k = node[4]
            else:
                if node[5] == -1:
                    every = False
                    break
                k = node[5]
    return some, every


def bsp_classify(nodes, x, y):
    x, y = F32(192.0 * x), F32(192.0 * y)
    top, right = F32(y + 192), F32(x + 192)
    sides = (((x, y), (F32(192), F32(0))), ((x, top), (F32(192), F32(0))), ((x, top), (F32(0), F32(-192))),
             ((right, top), (F32(0), F32(-192))))
    whole, some_side = True, False
    for o, d in sides:
        some, every = bsp_segment(nodes, o, d)
        if some and not every:
            return 1
        whole = whole and every
        some_side = some_side or some
    if whole:
        return 3
    # a side inside next to sides on the boundary: the square is touched
    if some_side:
        return 1
    return 1 if bsp_point(nodes, (right, top)) else 0


def zone_mask(poly, rect, aligned=False):
    xs, ys = [p[0] for p in poly], [p[1] for p in poly]
    cx0, cy0 = max(min(xs), rect[0]), max(min(ys), rect[1])
    cx1, cy1 = min(max(xs), rect[2]), min(max(ys), rect[3])
    x0, y0, x1, y1 = math.floor(cx0 / 192), math.floor(cy0 / 192), math.ceil(cx1 / 192), math.ceil(cy1 / 192)
    if x1 <= x0 or y1 <= y0:
        return b'', None
    w = (x1 - x0 + 3) // 4 * 4
    bits = bytearray((y1 - y0) * w // 4)
    nodes = bsp_build(poly)
    for y in range(y0, y1):
        for x in range(x0, x0 + w):
            i = (y - y0) * w + (x - x0)
            value = bsp_classify(nodes, x, y)
            # 1 (test every spot) is safe anywhere; 0 and 3 must be right:
            # against the exact classification, and (for edges along the
            # squares' sides, where that one is undecided) against points
            # strictly inside the square
            inner = [point_inside(poly, 192 * x + 192 * (a + 0.5) / 5, 192 * y + 192 * (b + 0.5) / 5)
                     for a in range(5) for b in range(5)]
            exact = None if aligned else classify(poly, x, y)
            if value != 1 and (value != exact if exact is not None else any(inner) != (value == 3) or
                               all(inner) != (value == 3)):
                raise SystemExit('zone mask: square (%d, %d) of %r is %d, the exact geometry gives %s'
                                 % (x, y, poly, value, exact))
            bits[i // 4] |= value << (6 - 2 * (i & 3))
    return bytes(bits), (x0, y0, x0 + w, y1)


def too_close_to_grid(poly):
    """Vertices near a square's side, or edges that pass near a square's
    corner, would leave the answer to the last bits of the arithmetic."""
    for x, y in poly:
        if min(x % 192, -x % 192) < 0.5 or min(y % 192, -y % 192) < 0.5:
            return True
    n = len(poly)
    for k in range(n):
        (ax, ay), (bx, by) = poly[k], poly[(k + 1) % n]
        ln = math.hypot(bx - ax, by - ay)
        for gx in range(math.floor(min(ax, bx) / 192), math.ceil(max(ax, bx) / 192) + 1):
            for gy in range(math.floor(min(ay, by) / 192), math.ceil(max(ay, by) / 192) + 1):
                px, py = 192 * gx, 192 * gy
                if abs((px - ax) * (by - ay) - (py - ay) * (bx - ax)) / ln < 0.5:
                    return True
    return False


def star_polygon(rng, cx, cy, r, n):
    """Clockwise with y up (angles decreasing), star-shaped, maybe concave."""
    while True:
        angles = sorted((rng.uniform(0, 2 * math.pi) for _ in range(n)), reverse=True)
        radii = [r * rng.uniform(0.35, 1.0) for _ in angles]
        pts = [(f32(cx + q * math.cos(a)), f32(cy + q * math.sin(a))) for q, a in zip(radii, angles)]
        gaps = [a - b for a, b in zip(angles, angles[1:])] + [angles[-1] + 2 * math.pi - angles[0]]
        if max(gaps) < 2.5 and not too_close_to_grid(pts):
            return pts


def grid_polygon(rng, rect):
    """An L or a U with its corners on the 192-unit squares' corners (a
    zone drawn on the grid), clockwise with y up."""
    x0 = rng.randrange(int(rect[0] // 192) - 2, int(rect[2] // 192) - 2)
    y0 = rng.randrange(int(rect[1] // 192) - 2, int(rect[3] // 192) - 2)
    w, h = rng.randint(3, 8), rng.randint(3, 8)
    a, b = rng.randint(1, w - 2), rng.randint(1, h - 1)
    if rng.random() < 0.5:  # an L without its top-right corner
        corners = [(0, 0), (0, h), (a, h), (a, b), (w, b), (w, 0)]
    else:  # a U open at the top
        c = rng.randint(a + 1, w - 1)
        corners = [(0, 0), (0, h), (a, h), (a, b), (c, b), (c, h), (w, h), (w, 0)]
    return [(192.0 * (x0 + x), 192.0 * (y0 + y)) for x, y in corners]


GRASS = dict(band=1, rs=20.0, rl=30.0, dens=0.5, scale=0.25, noise=0, weights=[1.0], flags=[0])
FERN = dict(band=2, rs=40.0, rl=60.0, dens=0.3, scale=0.1, noise=1, weights=[0.4, 1.0], flags=[0, 0x20])


def zones_stored_tail(zones, rect, end):
    """Sub-records 3 (its size counts only the zone count), 4 (the mask
    pool) and the end record, copied."""
    pool, records = b'', b''
    for def_id, seed, code, verts in zones:
        bits, mrect = zone_mask(verts, rect, all(v[0] % 192 == 0 and v[1] % 192 == 0 for v in verts))
        offset = len(pool)
        if mrect is None:
            mrect = (0, 0, 0, 0)
        # single precision, the product rounded before the difference (as a
        # float step the constant is exact; the stored value is then up to two
        # units of its last place from the exactly rounded one)
        records += struct.pack('<IBfI', def_id, seed, f32(f32(code * 0.762939453125) - 25000.0), len(verts))
        records += b''.join(struct.pack('<2f', *v) for v in verts)
        records += struct.pack('<I4i', offset, *mrect)
        pool += bits
    return bytes([3]) + struct.pack('<II', 4, len(zones)) + records + sub(4, pool) + end


def zones_case(rng, rect, far_zone):
    defs = []
    names = []
    for d in range(rng.randint(0, 3)):
        entries = [GRASS] if d % 2 == 0 else [FERN, GRASS]
        defs.append((d + 1, 'def%d' % d, entries))
        names += ['zn/m%d_%d.mdl' % (d, k) for k in range(sum(len(e['weights']) for e in entries))]
    level0 = [(k, rng.randrange(17)) for k in range(0, len(names), 2)] if names and rng.random() < 0.6 else []
    zones = []
    for k in range(rng.randint(1, 5)):
        n = rng.choice([3, 4, rng.randint(5, 24), rng.randint(25, 100)])
        r = rng.uniform(150, 1500)
        cx = rng.uniform(rect[0] - 300, rect[2] + 300)
        cy = rng.uniform(rect[1] - 300, rect[3] + 300)
        if far_zone and k == 0:
            cx = rect[2] + 2 * r + 500  # wholly outside the map: an empty mask
        zones.append((rng.randint(0, len(defs)), rng.randrange(256), rng.randrange(65536), star_polygon(rng, cx, cy, r, n)))
    if rng.random() < 0.5:
        zones.append((0, rng.randrange(256), 32768, grid_polygon(rng, rect)))
    raw = zf.raw([(i, nm, e) for i, nm, e in defs], zones, level0=level0)
    out = struct.pack('<II', ZONES_MAGIC, 10)
    body = struct.pack('<I', len(defs)) + b''.join(zf.definition(i, e) for i, _, e in defs)
    out += sub(1, body)
    out += zf.level0_record([i for i, _ in level0], [c for _, c in level0])
    out += zones_stored_tail(zones, rect, struct.pack('<BI', 255, 0))
    return raw, out, names


# ---------------------------------------------------------------- maps

CASES = [
    # seed, chunk columns, rows, terrain shadows, shiny record, a zone outside the map, most props
    (1, 1, 1, False, False, False, 14),
    (2, 2, 3, True, True, True, 14),
    (3, 3, 2, False, True, False, 14),
    (4, 4, 1, True, False, True, 14),
    (5, 1, 4, False, False, False, 14),
    (6, 2, 2, False, False, False, 0),
]


def make_case(work, seed, cols, rows, shadows, shiny, far_zone, most_props=14):
    rng = random.Random(seed)
    nrng = np.random.default_rng(seed)
    x0, y1 = float(rng.randrange(-8, 8) * 3072), float(rng.randrange(-8, 8) * 3072)
    rect = (x0, y1 - 3072.0 * rows, x0 + 3072.0 * cols, y1)
    terrain_stripped, terrain = terrain_case(nrng, cols, rows, shadows, shiny)
    # model files: two with elements, one without a radius chunk, one missing
    model_names, models = [], []
    for k in range(4):
        name = 'case%d-model%d.mdl' % (seed, k)
        model_names.append(str(work / name))
        if k == 3:
            models.append(None)
            continue
        while True:
            elements = model_elements(rng)
            if not near_merge_threshold(elements):
                break
        radii = [] if k == 2 else [(1, f32(rng.uniform(10, 90))), (0, f32(rng.uniform(10, 90)))][k:]
        (work / name).write_bytes(model_file(elements, radii))
        models.append((elements, radii))
    props_stripped, props = props_case(rng, rect, model_names, models, most_props)
    zones_raw, zones, zone_names = zones_case(rng, rect, far_zone)
    chunks = [
        (mf.chunk_id(mf.HEADER, mf.STRIPPED), mf.header()),
        (mf.chunk_id(mf.PARAMS, mf.STRIPPED), mf.params(rect=rect)),
        (mf.chunk_id(mf.PROPS, mf.STRIPPED), props_stripped),
        (mf.chunk_id(mf.PROPS, mf.STRIPPED, True), mf.deps_payload([mf.units(n) for n in model_names])),
        (mf.chunk_id(mf.ZONES, mf.STRIPPED), zones_raw),
        (mf.chunk_id(mf.ZONES, mf.STRIPPED, True), mf.deps_payload([mf.units(n) for n in zone_names])),
        (mf.chunk_id(mf.TERRAIN, mf.STRIPPED), terrain_stripped),
    ]
    name = 'case%d' % seed
    (work / (name + '.map')).write_bytes(mf.riff(5, chunks))
    return name, dict(terrain=terrain, props=props, zones=zones)


# ---------------------------------------------------------------- the fixture maps

class Reader:
    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, fmt):
        v = struct.unpack_from('<' + fmt, self.data, self.at)
        self.at += struct.calcsize('<' + fmt)
        return v if len(v) > 1 else v[0]

    def bytes(self, n):
        self.at += n
        return self.data[self.at - n:self.at]


def intensity_check(got):
    """The intensities of an expanded Terrain payload against the model's of
    its own heights (the heights have their own model, trn_height_encoder.py)."""
    r, subs = Reader(got), {}
    r.bytes(8)
    while r.at < len(got):
        sid, size = r.take('BI')
        subs.setdefault(sid, r.bytes(size))
    W, H, _, e = struct.unpack_from('<IIff', subs[0])
    heights = np.frombuffer(subs[1], dtype='<f4').reshape(H // 32, W // 32, 32, 32).swapaxes(1, 2).reshape(H, W)
    value, inten = intensities(heights, e)
    frac = value - np.floor(value)
    ours = np.frombuffer(subs[9], dtype=np.uint8).reshape(H // 32, W // 32, 32, 32).swapaxes(1, 2).reshape(H, W)
    diff = np.abs(ours.astype(np.int64) - inten)
    bad = (diff > 1) | ((diff == 1) & (np.abs(frac - 0.5) >= 0.005))
    if bad.any():
        j, i = np.argwhere(bad)[0]
        return ['terrain intensities: %d differ, by up to %d; first at sample (%d, %d): ours %d, model %d'
                % (bad.sum(), diff.max(), i, j, ours[j, i], inten[j, i])]
    return []


def props_from_stripped(stripped):
    r = Reader(stripped)
    r.take('IB')
    assert r.take('B') == 0
    records = []
    for _ in range(r.take('H')):
        name, x, y, z, a, b, c, scale, flags, n = r.take('H3f6B')
        pts = [r.take('2h') for _ in range(n)]
        records.append(dict(name=name, x=x, y=y, z=z, a=a, b=b, c=c, scale=scale, flags=flags, points=pts))
    assert r.take('B') == 4
    ids = [r.take('2H') for _ in range(r.take('H'))]
    textures = None
    if r.data[r.at] == 6:
        r.take('BB')
        textures = [r.take('2H') for _ in range(r.take('H'))]
    assert r.take('B') == 255
    return records, ids, textures


def zones_from_raw(raw, rect):
    """The model's stored Zones payload of a raw one."""
    r = Reader(raw)
    r.take('IB')
    assert r.take('B') == 1
    defs = b''
    count = r.take('I')
    for _ in range(count):
        def_id = r.take('I')
        while r.take('H'):
            pass
        E, M = r.take('II')
        defs += struct.pack('<III', def_id, E, M) + r.bytes(E * 25 + M * 8)
    out = struct.pack('<II', ZONES_MAGIC, 10) + sub(1, struct.pack('<I', count) + defs)
    assert r.data[r.at] == 2
    r.take('B')
    out += bytes([2]) + struct.pack('<I', r.take('I'))
    out += r.bytes(struct.unpack_from('<I', out, len(out) - 4)[0])
    assert r.take('B') == 3
    zones = []
    for _ in range(r.take('I')):
        def_id, seed, code, n = r.take('IBHI')
        zones.append((def_id, seed, code, [r.take('2f') for _ in range(n)]))
    return out + zones_stored_tail(zones, rect, r.data[r.at:])


FIXTURE_MAPS = ['stripped.map', 'procedural-stripped.map', 'path-walk-stripped.map']


def chunks_of(data):
    out, at = {}, 5
    while at + 8 <= len(data):
        cid, size = struct.unpack_from('<II', data, at)
        out[cid] = data[at + 8:at + 8 + size]
        at += 8 + size
    return out


def first_difference(a, b):
    for k in range(min(len(a), len(b))):
        if a[k] != b[k]:
            return k
    return min(len(a), len(b))


def compare_terrain(got, want):
    """Byte for byte, except that an intensity may be one off where the
    model's value lies within 0.005 of a half (the arithmetic's precision is
    not fixed, so either rounding is right there)."""
    p = want['payload']
    if len(got) != len(p):
        return ['terrain: %d bytes, the model %d (first difference at %d)' % (len(got), len(p), first_difference(got, p))]
    lo, hi = want['intensity_at'], want['intensity_at'] + want['intensity_size']
    errors = []
    if got[:lo] != p[:lo] or got[hi:] != p[hi:]:
        k = first_difference(got[:lo] + got[hi:], p[:lo] + p[hi:])
        errors.append('terrain: bytes outside the intensities differ (first at %d)' % (k if k < lo else k + hi - lo))
    g = np.frombuffer(got[lo:hi], dtype=np.uint8).astype(np.int64)
    m = np.frombuffer(p[lo:hi], dtype=np.uint8).astype(np.int64)
    either = np.frombuffer(want['either'], dtype=np.uint8).astype(bool)
    bad = (g != m) & ~(either & (np.abs(g - m) <= 1))
    if bad.any():
        value = np.frombuffer(want['value'], dtype='<f8')
        k = int(np.argmax(bad))
        errors.append('terrain intensities: %d differ, by up to %d; first at block-order %d: ours %d, model %d (%.4f)'
                      % (bad.sum(), np.abs(g - m)[bad].max(), k, g[k], m[k], value[k]))
    return errors


def compare_props(got, want):
    """Byte for byte, except that the up and forward vectors of a record may
    be up to 1e-6 off: they are products of sines and cosines whose precision
    is not fixed (single-precision angles and products land a few units of
    the last place away). The outline points, which use them, are whole units
    and compared exactly."""
    got = bytearray(got)
    at = 12
    if len(got) == len(want) and got[:12] == want[:12]:
        for _ in range(struct.unpack_from('<H', want, 10)[0]):
            g = struct.unpack_from('<6f', got, at + 14)
            w = struct.unpack_from('<6f', want, at + 14)
            if all(abs(a - b) <= 1e-6 for a, b in zip(g, w)):
                got[at + 14:at + 38] = want[at + 14:at + 38]
            at += 48 + 8 * want[at + 47]
    return compare_bytes('props', bytes(got), want)


def compare_bytes(label, got, want):
    if got == want:
        return []
    return ['%s: %d bytes, the model %d, first difference at %d' % (label, len(got), len(want), first_difference(got, want))]


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    binary, work = sys.argv[1], Path(sys.argv[2])
    work.mkdir(parents=True, exist_ok=True)
    for old in work.iterdir():
        old.unlink()
    expected = dict(make_case(work, *case) for case in CASES)
    fixtures = {}
    for name in FIXTURE_MAPS:
        data = (ROOT / 'Tests/Engine/Map/data' / name).read_bytes()
        (work / ('fixture-' + name)).write_bytes(data)
        fixtures['fixture-' + name[:-4]] = chunks_of(data)
    env = dict(os.environ, VY_MAP_BLOAT_DIR=str(work))
    subprocess.run([binary, '--gtest_filter=MapBloatDump.CTEST_ExpandDirectory'],
                   env=env, check=True, stdout=subprocess.DEVNULL)
    errors = []
    for name, want in sorted(expected.items()):
        if (work / (name + '.fail')).exists():
            errors.append('%s: the expansion failed:\n%s' % (name, (work / (name + '.fail')).read_text()))
            continue
        got = chunks_of((work / (name + '.out')).read_bytes())
        e = compare_terrain(got.get(mf.chunk_id(mf.TERRAIN, mf.BLOATED), b''), want['terrain'])
        e += compare_props(got.get(mf.chunk_id(mf.PROPS, mf.BLOATED), b''), want['props'])
        e += compare_bytes('zones', got.get(mf.chunk_id(mf.ZONES, mf.BLOATED), b''), want['zones'])
        errors += ['%s %s' % (name, x) for x in e]
    for name, source in sorted(fixtures.items()):
        if (work / (name + '.fail')).exists():
            errors.append('%s: the expansion failed:\n%s' % (name, (work / (name + '.fail')).read_text()))
            continue
        got = chunks_of((work / (name + '.out')).read_bytes())
        rect = struct.unpack_from('<4f', source[mf.chunk_id(mf.PARAMS, mf.STRIPPED)], 5)
        e = intensity_check(got[mf.chunk_id(mf.TERRAIN, mf.BLOATED)])
        records, ids, textures = props_from_stripped(source[mf.chunk_id(mf.PROPS, mf.STRIPPED)])
        # the fixtures' model files are not in an archive here: their props
        # (if any) add no outlines
        e += compare_props(got.get(mf.chunk_id(mf.PROPS, mf.BLOATED), b''),
                           props_expected(records, ids, textures, collections.defaultdict(lambda: None)))
        e += compare_bytes('zones', got.get(mf.chunk_id(mf.ZONES, mf.BLOATED), b''),
                           zones_from_raw(source[mf.chunk_id(mf.ZONES, mf.STRIPPED)], rect))
        errors += ['%s %s' % (name, x) for x in e]
    for e in errors:
        print(e)
    print('%d maps, %d differences' % (len(expected) + len(fixtures), len(errors)))
    return 1 if errors else 0


if __name__ == '__main__':
    sys.exit(main())
