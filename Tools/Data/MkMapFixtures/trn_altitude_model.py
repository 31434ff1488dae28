#!/usr/bin/python3
"""The lowest surface point (smallest z, z growing downward) of a terrain
height field inside a disc, computed with numpy in double precision from the
geometry of the surface: every cell of samples 96 units apart is cut along
its top-right to bottom-left diagonal into two planar triangles, and the
minimum of a plane over a triangle clipped to a disc lies at a vertex inside
the disc, where an edge crosses the circle, or at the plane's lowest point on
the circle when that point lies in the triangle. Each answer is checked
against a dense sampling of the disc before it is written.

usage: trn_altitude_model.py OUT_FILE       writes the cases
       trn_altitude_model.py --check FILE   exit 1 when FILE differs

File: "TRNA", u32 W, u32 H, float32 x0, float32 y1, (W + 1) x (H + 1)
float32 heights row by row from the top edge (y1), u32 case count, per case
float32 x, y, radius (radii below 1 count as 1), float32 lowest z, u32 met.
"""
import struct
import sys

import numpy as np

S = 96.0
W, H = 64, 64
X0, Y1 = -3072.0, 2000.0


def heights(rng):
    j, i = np.mgrid[0:H + 1, 0:W + 1].astype(np.float64)
    z = (-300.0 * np.sin(i / 7.0) * np.cos(j / 11.0) - 150.0 * np.cos((i + 2 * j) / 5.0)
         + rng.uniform(-40.0, 40.0, size=i.shape) - 200.0)
    z[20:26, 30:37] = -520.0  # a flat plateau
    return z.astype(np.float32).astype(np.float64)


def triangles(z):
    """All triangles as (T, 3, 3) world vertices, in the cell split."""
    out = []
    for j in range(H):
        yt = Y1 - S * j
        for i in range(W):
            xl = X0 + S * i
            tl = (xl, yt, z[j, i]); tr = (xl + S, yt, z[j, i + 1])
            bl = (xl, yt - S, z[j + 1, i]); br = (xl + S, yt - S, z[j + 1, i + 1])
            out.append((tl, tr, bl))
            out.append((tr, br, bl))
    return np.array(out, dtype=np.float64)


def inside(tri, px, py):
    a, b, c = tri[0], tri[1], tri[2]
    def cr(p, q):
        return (q[0] - p[0]) * (py - p[1]) - (q[1] - p[1]) * (px - p[0])
    d = np.array([cr(a, b), cr(b, c), cr(c, a)])
    return bool(np.all(d >= -1e-9) or np.all(d <= 1e-9))


def lowest(tris, cx, cy, r):
    best = np.inf
    met = False
    near = tris[(tris[:, :, 0].min(1) <= cx + r) & (tris[:, :, 0].max(1) >= cx - r)
                & (tris[:, :, 1].min(1) <= cy + r) & (tris[:, :, 1].max(1) >= cy - r)]
    for tri in near:
        rel = tri.copy(); rel[:, 0] -= cx; rel[:, 1] -= cy
        cand = []
        for k in range(3):
            if rel[k, 0] ** 2 + rel[k, 1] ** 2 <= r * r:
                cand.append(rel[k, 2])
        for k in range(3):
            a, b = rel[k], rel[(k + 1) % 3]
            d = b - a
            qa = d[0] ** 2 + d[1] ** 2; qb = 2 * (a[0] * d[0] + a[1] * d[1]); qc = a[0] ** 2 + a[1] ** 2 - r * r
            disc = qb * qb - 4 * qa * qc
            if disc < 0:
                continue
            for t in ((-qb - np.sqrt(disc)) / (2 * qa), (-qb + np.sqrt(disc)) / (2 * qa)):
                if 0 <= t <= 1:
                    cand.append(a[2] + t * d[2])
        n = np.cross(rel[1] - rel[0], rel[2] - rel[0])
        g = np.hypot(n[0], n[1])
        if g > 0:
            # z(x, y) = z0 - (n_x (x - x0) + n_y (y - y0)) / n_z; lowest z on the circle.
            for s in (1.0, -1.0):
                px, py = s * r * n[0] / g, s * r * n[1] / g
                if inside(rel, px, py):
                    cand.append(rel[0, 2] - (n[0] * (px - rel[0, 0]) + n[1] * (py - rel[0, 1])) / n[2])
        elif inside(rel, 0.0, 0.0):
            cand.append(rel[0, 2])
        if cand:
            met = True
            best = min(best, min(cand))
    return best, met


def surface(z, x, y):
    fx = (x - X0) / S; fy = (Y1 - y) / S
    i = np.clip(np.floor(fx).astype(int), 0, W - 1); j = np.clip(np.floor(fy).astype(int), 0, H - 1)
    u = fx - i; v = fy - j
    tl = z[j, i]; tr = z[j, i + 1]; bl = z[j + 1, i]; br = z[j + 1, i + 1]
    first = u + v <= 1
    return np.where(first, tl + u * (tr - tl) + v * (bl - tl), br + (1 - u) * (bl - br) + (1 - v) * (tr - br))


def dense_check(z, cx, cy, r, exact):
    rho = np.linspace(0, r, 61); ang = np.linspace(0, 2 * np.pi, 721)
    px = (cx + rho[:, None] * np.cos(ang)).ravel(); py = (cy + rho[:, None] * np.sin(ang)).ravel()
    keep = (px >= X0) & (px <= X0 + S * W) & (py <= Y1) & (py >= Y1 - S * H)
    if not keep.any():
        return
    sampled = surface(z, px[keep], py[keep]).min()
    assert exact <= sampled + 1e-6, (cx, cy, r, exact, sampled)
    assert sampled - exact <= 20.0 * max(r / 60.0, r * np.pi / 360.0) + 1e-3, (cx, cy, r, exact, sampled)


def build():
    rng = np.random.default_rng(58105)
    z = heights(rng)
    tris = triangles(z)
    cases = []
    radii = [0.0, 1.0, 5.0, 10.0, 50.0, 150.0, 400.0]
    for k in range(120):
        r = radii[k % len(radii)]
        x = rng.uniform(X0 - 50, X0 + S * W + 50); y = rng.uniform(Y1 - S * H - 50, Y1 + 50)
        cases.append((x, y, r))
    # On the plateau, at sample points, on a diagonal and at the corners.
    cases += [(X0 + 33 * S, Y1 - 22 * S, 30.0), (X0 + 10 * S, Y1 - 10 * S, 0.0),
              (X0 + 10.5 * S, Y1 - 10.5 * S, 2.0), (X0, Y1, 20.0), (X0 + S * W, Y1 - S * H, 20.0)]
    out = [b"TRNA", struct.pack("<IIff", W, H, X0, Y1), z.astype("<f4").tobytes(), struct.pack("<I", len(cases))]
    for x, y, r in cases:
        x = float(np.float32(x)); y = float(np.float32(y))
        rr = max(r, 1.0)
        best, met = lowest(tris, x, y, rr)
        if met:
            dense_check(z, x, y, rr, best)
        out.append(struct.pack("<ffffI", x, y, r, best if met else 0.0, 1 if met else 0))
    return b"".join(out)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        with open(sys.argv[2], "rb") as f:
            sys.exit(0 if f.read() == build() else 1)
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], "wb") as f:
        f.write(build())


if __name__ == "__main__":
    main()
