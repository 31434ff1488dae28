"""Independent model of ground-cover placement in numpy.float32, written from
the placement rules: cells of five levels in windows around the view, the
five sub-squares, the seeded generator (the base runtime's generator model of
mk_map_fixtures), density noise, the spacing test against coarser models, the
spot test over a flat terrain, orientation, scale and the initial fade; then
the collect walk over the whole map. Zones are the axis-parallel rectangles
of mk_zones_fixtures (their masks come from the generator's own rectangle
classification). Reads the client's dump and compares every value bit for bit.

usage: zn_population_model.py DUMP"""
import math
import struct
import sys
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent))
import mk_zones_fixtures as zf  # noqa: E402
from mk_map_fixtures import lcg_next  # noqa: E402

F = np.float32
LCG_DEFAULT = 0x3C6EF35F
RECT = [F(v) for v in zf.MAP_RECT]
SUB = [(F(0.6), F(0.8)), (F(0.8), F(0.2)), (F(0.4), F(0.4)), (F(0.0), F(0.6)), (F(0.2), F(0.0))]
MULT = [1920, 4416, 7296, 12288, 15360]
ADD = [4, 1, 1, 1, 1]
BAND = [500, 1000, 2000]
NOISE = [[F(float(x)) for x in row.split()] for row in """
0.0607 0.5044 0.0287 0.6449 0.9366 0.6452 0.6232 0.2550 0.4150 0.0197 0.2829 0.0151 0.8296 0.4967 0.9001 0.3855
0.8260 0.8870 0.5059 0.0007 0.9588 0.4669 0.3176 0.8010 0.1507 0.7345 0.3134 0.9681 0.4908 0.9051 0.4209 0.2831
0.8239 0.2238 0.6723 0.5786 0.1021 0.4450 0.9774 0.4402 0.0601 0.0001 0.8146 0.7065 0.2339 0.0603 0.6804 0.0047
0.0504 0.7173 0.3066 0.2297 0.9792 0.3121 0.9130 0.7358 0.7350 0.0031 0.4273 0.8366 0.6424 0.9750 0.7517 0.9394
0.4879 0.6982 0.5572 0.3746 0.9147 0.0665 0.0618 0.2859 0.6194 0.7753 0.0128 0.7540 0.8851 0.6702 0.0463 0.1983
0.2238 0.2691 0.7770 0.0006 0.2358 0.3878 0.5813 0.1606 0.3750 0.1143 0.8891 0.9503 0.8275 0.7313 0.2632 0.0203
0.4767 0.0162 0.1824 0.6397 0.6144 0.7920 0.5244 0.1978 0.2423 0.7357 0.9890 0.3080 0.8184 0.1633 0.6970 0.7214
0.1232 0.6777 0.9814 0.0371 0.8081 0.5370 0.9423 0.4055 0.8440 0.8534 0.0535 0.1396 0.3668 0.9520 0.1516 0.5431
0.7414 0.1613 0.3261 0.4239 0.9205 0.6285 0.9007 0.6115 0.3350 0.7022 0.8385 0.0352 0.6659 0.4445 0.8046 0.5055
0.7220 0.8373 0.2951 0.1888 0.4123 0.0536 0.5965 0.0102 0.1659 0.7909 0.9141 0.7990 0.5490 0.5227 0.2337 0.6504
0.0066 0.7916 0.1294 0.9731 0.0575 0.0015 0.3080 0.3616 0.6376 0.6362 0.6364 0.5782 0.9566 0.6150 0.7316 0.5220
0.7208 0.3106 0.4354 0.5064 0.9113 0.8995 0.0416 0.9726 0.2059 0.1462 0.1052 0.7022 0.7686 0.7614 0.0000 0.3824
0.9721 0.0099 0.3964 0.0032 0.4603 0.7563 0.7832 0.3205 0.6875 0.6340 0.7505 0.4118 0.4060 0.5276 0.5136 0.0039
0.9432 0.4697 0.0839 0.5478 0.7322 0.0602 0.1588 0.0335 0.7617 0.7378 0.5673 0.5659 0.6901 0.4698 0.0307 0.0386
0.8381 0.8615 0.2984 0.3056 0.7223 0.0037 0.4518 0.3850 0.4412 0.8482 0.4455 0.3593 0.8469 0.3103 0.1348 0.7006
0.0170 0.7615 0.9713 0.8771 0.5563 0.0118 0.5173 0.7998 0.2819 0.9838 0.5867 0.9075 0.8004 0.0873 0.6122 0.2420
""".strip().splitlines()]


# ---------------------------------------------------------------- base runtime
def bits(f):
    return struct.unpack('<I', struct.pack('<f', float(f)))[0]


def from_bits(b):
    return F(struct.unpack('<f', struct.pack('<I', b & 0xFFFFFFFF))[0])


def _tables():
    recip, inv, sq = [], [], []
    for i in range(256):
        recip.append(bits(F(1.0 / (1.0 + (i + 0.5) / 256.0))) & 0x7FFFFF)
        base = 0.5 if i < 128 else 1.0
        mid = base * (1.0 + ((i & 127) + 0.5) / 128.0)
        inv.append((bits(F(1.0 / math.sqrt(mid))) - 0x5E800000 + (63 << 23)) & 0xFFFFFFFF)
        sq.append((bits(F(math.sqrt(mid))) - ((63 + 63) << 23)) & 0xFFFFFFFF)
    return recip, inv, sq


RECIP, INVSQ, SQRT = _tables()


def fast_recip(x):
    b = bits(x)
    return from_bits(RECIP[(b >> 15) & 0xFF] - ((b & 0xFF800000) + 0x817FFFFF))


def fast_inv_sqrt(x):
    b = bits(x)
    return from_bits(INVSQ[(b >> 16) & 0xFF] - ((b >> 24) << 23) + 0x5E800000)


def fast_sqrt(x):
    b = bits(x)
    return from_bits(SQRT[(b >> 16) & 0xFF] + (((b >> 24) + 63) << 23))


class Lcg:
    def __init__(self, seed):
        self.state = seed if seed else LCG_DEFAULT

    def next_float(self):
        self.state = lcg_next(self.state)
        return F(self.state) * F(2.0 ** -31)


def cosf(a):
    return F(math.cos(float(a)))


def sinf(a):
    return F(math.sin(float(a)))


# ---------------------------------------------------------------- definitions and zones
class Entry:
    def __init__(self, e, quality=1):
        self.rs, self.rl = F(e['rs']), F(e['rl'])
        self.dens, self.scale, self.noise = F(e['dens']), F(e['scale']), e['noise']
        self.weights = [F(w) for w in e['weights']]
        self.flags = e['flags']
        self.level = next((i for i in range(5) if F(9.6) * F(1 << i) > self.rs), 4)
        a = quality * (3840 if self.level == 0 and quality > 1 else MULT[self.level])
        w = BAND[e['band'] if e['band'] < 3 else 1]
        self.fade = F(max(a - w, a // 2))
        # The model files are missing: impostor 3000, radii 0.
        self.impostor = min(F(3000.0), self.fade)


def load_fixture():
    defs = {}
    names = 0
    name_of = {}
    for def_id, entries in zf.POP_DEFS:
        es = []
        for e in entries:
            en = Entry(e)
            en.names = list(range(names, names + len(e['weights'])))
            names += len(e['weights'])
            es.append(en)
        defs[def_id] = es
    clusters = {}
    for k, (index, _code) in enumerate(zf.POP_LEVEL0):
        clusters.setdefault(index, k + 1)
    zones = []
    for def_id, seed, water, box in zf.POP_ZONES:
        bits_, mrect = zf.rect_mask(zf.MAP_RECT, box)
        verts = [(F(x), F(y)) for x, y in zf.box_vertices(box)]
        zones.append(dict(defs=defs.get(def_id) if def_id else None, seed=seed, water=F(round(water)),
                          verts=verts, mask=bits_, mrect=mrect))
    return zones, clusters


def mask_at(z, x, y):
    x0, y0, x1, y1 = z['mrect']
    if not (x0 <= x < x1 and y0 <= y < y1):
        return 0
    i = (y - y0) * (x1 - x0) + (x - x0)
    return (z['mask'][i // 4] >> (6 - 2 * (i & 3))) & 3


def coverage(z, L, cx, cy):
    if L >= 1:
        k = 1 << (L - 1)
        x0, y0 = k * cx, k * cy
        x1, y1 = x0 + k, y0 + k
    else:
        x0, y0 = cx >> 1, cy >> 1
        x1, y1 = x0 + 1, y0 + 1
    ux, uy = x1 - x0, y1 - y0
    mx0, my0, mx1, my1 = z['mrect']
    x0, y0, x1, y1 = max(x0, mx0), max(y0, my0), min(x1, mx1), min(y1, my1)
    if x1 <= x0 or y1 <= y0:
        return 0
    full = False
    for y in range(y0, y1):
        for x in range(x0, x1):
            v = mask_at(z, x, y)
            if v == 1:
                return 1
            if v == 3:
                full = True
    if not full:
        return 0
    return 1 if (x1 - x0 < ux or y1 - y0 < uy) else 3


def disc_inside(z, p, r):
    """For a convex polygon every edge's line has the whole polygon on its
    front: the disc lies inside when its centre is in front of every edge and
    no edge line is closer than r."""
    v = z['verts']
    r2 = r * r
    for i in range(len(v)):
        (x, y), (bx, by) = v[i], v[(i + 1) % len(v)]
        dx, dy = bx - x, by - y
        qx, qy = p[0] - x, p[1] - y
        dot = qx * dx + qy * dy
        dist2 = (qx * qx + qy * qy) - dot * dot * fast_recip(dx * dx + dy * dy)
        if dist2 < r2:
            return False
        if not (qx * dy - qy * dx > F(0)):
            return False
    return True


# ---------------------------------------------------------------- the world
class World:
    def __init__(self, view, normal_z):
        self.zones, self.clusters = load_fixture()
        self.view = view
        self.nz = normal_z
        self.cells = {}  # (L, cx, cy) -> (mask, [instances])
        self.windows = {}
        self.collect = None
        self.recorded = set()
        self.map_cells = []
        for L in range(5):
            s = F(96 << L)
            self.map_cells.append([int(np.rint(c / s)) for c in RECT])

    def radius(self, L):
        return 1 * MULT[L] // (96 << L) + ADD[L]

    def range_(self, L):
        return F((self.radius(L) - 1) * (96 << L))

    def in_window(self, L, x, y):
        x0, y0, x1, y1 = self.windows[L]
        return x0 <= x < x1 and y0 <= y < y1

    def instances(self, L, x, y):
        if not self.in_window(L, x, y):
            return None
        return self.cells.get((L, x, y))

    def too_close(self, q, p, r):
        d = q['entry'].rl + r
        dx, dy = p[0] - q['pos'][0], p[1] - q['pos'][1]
        return d * d > dx * dx + dy * dy

    def spacing(self, p, r, L, cx, cy):
        for i in range(L + 1, 5):
            fx, fy = cx, cy
            cx, cy = cx >> 1, cy >> 1
            cell = self.instances(i, cx, cy)
            if cell and any(self.too_close(q, p, r) for q in cell[1]):
                return True
            m = self.map_cells[i]
            if (fx & 1) and not (fy & 1):
                if m[0] <= cx < m[2] and m[1] <= cy - 1 < m[3]:
                    c = self.instances(i, cx, cy - 1)
                    if c and c[0] & 1 and self.too_close(c[1][0], p, r):
                        return True
            elif not (fx & 1) and not (fy & 1):
                if m[0] <= cx - 1 < m[2] and m[1] <= cy < m[3]:
                    c = self.instances(i, cx - 1, cy)
                    if c and c[0] & 2:
                        at = 1 if c[0] & 1 else 0
                        if at < len(c[1]) and self.too_close(c[1][at], p, r):
                            return True
        return False

    def spot(self, p, r, hw, f):
        M = RECT
        if not (M[0] <= p[0] < M[2] and M[1] <= p[1] < M[3]):
            return 2
        lx, hx = max(p[0] - r, M[0]), min(p[0] + r + F(96), M[2])
        hy, ly = min(p[1] + r, M[3]), max(p[1] - r - F(96), M[1])
        c0, c1 = math.floor((lx - M[0]) / F(96)), math.ceil((hx - M[0]) / F(96))
        r0, r1 = math.floor((M[3] - hy) / F(96)), math.ceil((M[3] - ly) / F(96))
        if c1 <= c0 or r1 <= r0:
            return 0
        # Flat terrain: one type without no-prop or special bits, heights -100.
        if f & 0x400:
            return 2
        if not f & 0x1:
            h = F(-100)
            if f & 0x100:
                if h < hw + F(120):
                    return 2
            elif f & 0xC0:
                if h < hw:
                    return 2
            elif h > hw - F(16):
                return 2
        n = (F(0), F(0), self.nz)
        if f & 0x10:
            if n[2] * n[2] < (n[0] * n[0] + n[1] * n[1]) * F(2.9929001):
                return 2
        elif f & 0x8:
            if (n[0] * n[0] + n[1] * n[1]) * F(0.332929) < n[2] * n[2]:
                return 2
        return 0  # no light maps: never lit

    def orient(self, f, angle):
        n = (F(0), F(0), self.nz)

        def norm(v):
            inv = fast_inv_sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])
            return (v[0] * inv, v[1] * inv, v[2] * inv)

        def contour(n):
            c, s = cosf(angle), sinf(angle)
            t = (-s * n[2], c * n[2], s * n[0] - c * n[1])
            if t == (0, 0, 0):
                return None
            t = norm(t)
            g = norm((n[1] * t[2] - n[2] * t[1], n[2] * t[0] - n[0] * t[2], n[0] * t[1] - n[1] * t[0]))
            return (g[1], t[1], n[1]), (g[2], t[2], n[2])

        res = None
        if f & 0x8:
            res = None  # flat ground: n.x = n.y = 0
        elif f & 0x4:
            res = contour(n)
        elif f & 0x20:
            res = contour(norm((F(0.35) * n[0], F(0.35) * n[1], F(0.35) * n[2] - F(0.65))))
        if res:
            return res
        fwd = (F(0), F(1), F(0)) if angle == F(0) else (cosf(angle), sinf(angle), F(0))
        return fwd, (F(0), F(0), F(-1))

    def init_fade(self, e, pos):
        R = self.range_(e.level)
        F0 = e.fade if not (e.impostor > e.fade) else e.impostor
        dx, dy = self.view[0] - pos[0], self.view[1] - pos[1]
        d2 = dx * dx + dy * dy
        if d2 >= R * R:
            return F(0)
        if d2 <= F0 * F0:
            return F(1)
        d = fast_sqrt(d2)
        o = (R - d) / (R - F0)
        return F(min(max(o, F(0)), F(1)))

    def noise(self, kind, a, b, g):
        def vn(f):
            fx, fy = F(a) * f, F(b) * f
            ix, iy = np.floor(fx), np.floor(fy)
            tx, ty = fx - ix, fy - iy
            x, y = int(ix), int(iy)
            A = lambda i, j: NOISE[(y + j) & 15][(x + i) & 15]  # noqa: E731
            bottom = A(0, 0) + (A(1, 0) - A(0, 0)) * tx
            top = A(0, 1) + (A(1, 1) - A(0, 1)) * tx
            return bottom + (top - bottom) * ty
        if kind == 0:
            return g.next_float()
        if kind == 1:
            return vn(F(0.5)) + vn(F(0.125))
        if kind == 2:
            return F(2) * vn(F(0.5))
        if kind == 3:
            return F(2.5) * vn(F(0.5))
        return F(1)

    def populate(self, L, cx, cy):
        cands = []
        for z in self.zones:
            if not z['defs']:
                continue
            cov = coverage(z, L, cx, cy)
            if not cov:
                continue
            cands += [(z, e, cov) for e in z['defs'] if e.level == L]
        if not cands:
            return
        w = F(96 << L)
        x0, y0 = w * F(cx), w * F(cy)
        span0 = F(0.4) * w
        taken = 0
        placed = []
        key = (L, cx, cy)
        report = self.collect is not None and key not in self.recorded
        for z, e, cov in cands:
            seed = (((((((cx << 4) ^ cy) << 8) ^ L) << 12) ^ z['seed'])) & 0xFFFFFFFF
            g = Lcg(seed)
            r = e.rs
            span = span0 - F(2) * r
            for k in range(5):
                if taken & (1 << k):
                    continue
                v = self.noise(e.noise, cx ^ z['seed'], cy ^ z['seed'], g)
                if v > F(1):
                    continue
                u = g.next_float()
                if u > v * e.dens:
                    continue
                if e.noise == 4:
                    ox = oy = span + r
                else:
                    ox = g.next_float() * span + r
                    oy = g.next_float() * span + r
                p = ((w * SUB[k][0] + x0) + ox, (w * SUB[k][1] + y0) + oy)
                if cov != 3 and not disc_inside(z, p, r):
                    continue
                if L < 4 and self.spacing(p, r, L, cx, cy):
                    continue
                x = g.next_float()
                m = next((i for i, wt in enumerate(e.weights) if x <= wt), len(e.weights) - 1)
                f = e.flags[m]
                if self.spot(p, r, z['water'], f) & 2:
                    continue
                zpos = z['water'] if f & 0x40 else F(-100)
                angle = g.next_float() * F(6.2831855)
                fwd, up = self.orient(f, angle)
                scale = F(1)
                inst = dict(level=L, pos=(p[0], p[1], zpos), fwd=fwd, up=up, entry=e, opacity=F(1), model=0)
                if L >= 1:
                    if e.scale != F(0):
                        xs = g.next_float() if f & 0x800 else F(2) * g.next_float()
                        kk = np.rint(((xs - F(1)) * e.scale + F(1)) * F(250))
                        scale = F(kk) * F(0.004)
                    inst['opacity'] = self.init_fade(e, inst['pos'])
                else:
                    inst['model'] = self.clusters.get(e.names[m], 0)
                if report and not f & 0x2:
                    self.collect.append((e.names[m], inst['pos'], fwd, up, F(0) * scale, scale))
                placed.append(inst)
                taken |= 1 << k
        if report:
            self.recorded.add(key)
        if placed:
            self.cells[key] = (taken, placed)

    def fill(self, L, rect):
        x0, y0, x1, y1 = rect
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.populate(L, x, y)

    def clear(self, L):
        self.cells = {k: v for k, v in self.cells.items() if k[0] != L}

    def place_view(self):
        """The first update moves every window onto the map around the view."""
        nx, ny = math.floor(self.view[0] / F(96)), math.floor(self.view[1] / F(96))
        centres = {L: (nx >> L, ny >> L) for L in range(1, 5)}
        centres[0] = ((nx // 4) * 4, (ny // 4) * 4)
        for L in [4, 3, 2, 1, 0]:
            m = self.map_cells[L]
            rad = self.radius(L)
            c = centres[L]
            win = [max(c[0] - rad, m[0]), max(c[1] - rad, m[1]), min(c[0] + rad, m[2]), min(c[1] + rad, m[3])]
            if win[0] >= win[2] or win[1] >= win[3]:
                win = [0, 0, 0, 0]
            self.windows[L] = win
            self.fill(L, win)

    def collect_walk(self, n):
        self.collect = []
        saved = {L: self.windows[L] for L in range(n, 5)}
        for L in range(n, 5):
            self.clear(L)
        base = self.map_cells[n]
        side = 2 * self.radius(n)
        for by in range(base[1], base[3], side):
            for bx in range(base[0], base[2], side):
                rects = {n: [bx, by, min(bx + side, base[2]), min(by + side, base[3])]}
                for i in range(n + 1, 5):
                    m, lo = self.map_cells[i], rects[i - 1]
                    rects[i] = [max((lo[0] >> 1) - 1, m[0]), max((lo[1] >> 1) - 1, m[1]),
                                min((lo[2] + 1) >> 1, m[2]), min((lo[3] + 1) >> 1, m[3])]
                for L in range(4, n - 1, -1):
                    self.windows[L] = rects[L]
                    self.fill(L, rects[L])
                for L in range(4, n - 1, -1):
                    self.clear(L)
        out = self.collect
        self.collect = None
        self.recorded = set()
        for L in range(4, n - 1, -1):
            self.windows[L] = saved[L]
            self.fill(L, saved[L])
        return out


def f32b(v):
    return struct.pack('<f', float(v))


def main():
    dump = Path(sys.argv[1]).read_bytes()
    assert dump[:4] == b'ZNPD', 'not a population dump'
    vx, vy, vz, nz = struct.unpack_from('<4f', dump, 4)
    world = World((F(vx), F(vy), F(vz)), F(nz))
    world.place_view()
    want = bytearray()
    cells = [(k, v) for k, v in world.cells.items()]
    order = sorted(cells, key=lambda kv: (kv[0][0], kv[0][2], kv[0][1]))
    want += struct.pack('<I', len(order))
    for (L, x, y), (mask, insts) in order:
        want += struct.pack('<4I', L, x & 0xFFFFFFFF, y & 0xFFFFFFFF, len(insts) << 5 | mask)
        for i in insts:
            want += struct.pack('<I', i['model'])
            want += b''.join(f32b(c) for c in i['pos'] + i['fwd'] + i['up'])
            want += f32b(i['opacity'])
    records = world.collect_walk(1)
    want += struct.pack('<I', len(records))
    for name, pos, fwd, up, radius, scale in records:
        want += struct.pack('<I', name) + b''.join(f32b(c) for c in pos + fwd + up) + f32b(radius) + f32b(scale)
    got = dump[20:]
    levels = sorted({k[0] for k, _ in order})
    print('%d cells (levels %s), %d collect records' % (len(order), levels, len(records)))
    if bytes(want) != got:
        n = next((i for i in range(min(len(want), len(got))) if want[i] != got[i]), min(len(want), len(got)))
        print('first difference at byte %d of %d / %d' % (n, len(want), len(got)))
        sys.exit(1)
    if len(order) < 100 or levels != [0, 1, 2, 3, 4] or len(records) < 100:
        print('the fixture places too little to compare')
        sys.exit(1)
    print('every instance and record is the model\'s')


if __name__ == '__main__':
    main()
