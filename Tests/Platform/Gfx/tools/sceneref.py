#!/usr/bin/python3
"""The picture the fixed-function scene of GfxGlSceneTest.cpp must show,
computed with numpy from Direct3D's fixed-function formulas (vertex lighting,
vertex fog, texture filtering, blending), not from the device or the programs
it generates. Writes ../data/scene_ref.ppm (colours) and ../data/scene_mask.pgm
(255 where a pixel's sample point lies more than a pixel away from every
polygon edge, 0 elsewhere); with --check, compares the files instead.

The scene (GfxGlSceneTest.cpp holds the same numbers): a 64 x 48 target
cleared to the fog colour 0x8090A0; world and view are the identity; a
left-handed perspective projection with a vertical field of 1 radian, aspect
64/48, near 0.5, far 50. Pixel (i, j) samples the screen point (i, j), the
rule of Direct3D 8 and 9: normalised x = 2 i / 64 - 1, y = 1 - 2 j / 48.
Material: diffuse (1, 1, 1, 1), ambient 0.3, specular 0.5, power 8; the
global ambient 0x202020. Lights: directional "sun" of diffuse (0.8, 0.8, 0.7)
along (0.3, -1, 0.5); point "lamp" of diffuse (0.2, 0.6, 1.0) and specular 1
at (1.5, 0, 4), range 10, attenuation 1 / (0.2 + 0.2 d). Per vertex (local
viewer, the default):
  colour   = clamp(Ma * ambient + sum Md * Ld * max(N.L, 0) * att)
  specular = clamp(Ms * sum Ls * max(N.H, 0)^P * att), H = norm(L + V), only
             where N.L > 0; added after texturing (specular enable)
  fog      = clamp((14 - z) / (14 - 3), 0, 1), view depth z (linear vertex fog)
all interpolated across each triangle with perspective (linearly in space).
An 8 x 8 checker texture (texel (x, y): 0xE0C080 when x ^ y is odd, else
0x406080), bilinear, wrapping, modulates the colour of
  floor  a triangle strip (-4, -1, 1) (4, -1, 1) (-4, -1, 16) (4, -1, 16),
         normal +y, coordinates (0, 0) (4, 0) (0, 8) (4, 8); then
  pane   a triangle strip (-1.5, -0.8, 3) (0.5, -0.8, 3) (-1.5, 1.2, 3)
         (0.5, 1.2, 3), normal -z, coordinates (0, 0) (1, 0) (0, 1) (1, 1),
         diffuse (1, 0.4, 0.2, 0.5), alpha from the diffuse colour, blended
         over the floor with source alpha and its inverse.
Drawn colour = fog c + (1 - fog) fog colour; the frame holds 8-bit channels.
"""
import os
import sys
import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'Support'))
import refpicture  # noqa: E402

W, H = 64, 48
FOV, ZN, ZF = 1.0, 0.5, 50.0
YS = 1.0 / np.tan(FOV / 2)
XS = YS / (W / H)
FOG_COLOUR = np.array([0x80, 0x90, 0xA0]) / 255.0
FOG_START, FOG_END = 3.0, 14.0
AMBIENT = np.full(3, 0x20 / 255.0)
MA, MS, POWER = 0.3, 0.5, 8.0
SUN_DIR = np.array([0.3, -1.0, 0.5])
SUN_DIFFUSE = np.array([0.8, 0.8, 0.7])
LAMP_POS = np.array([1.5, 0.0, 4.0])
LAMP_DIFFUSE = np.array([0.2, 0.6, 1.0])
LAMP_SPECULAR = np.ones(3)
LAMP_RANGE, LAMP_A0, LAMP_A1 = 10.0, 0.2, 0.2
BRIGHT = np.array([0xE0, 0xC0, 0x80]) / 255.0
DARK = np.array([0x40, 0x60, 0x80]) / 255.0


def lights(p, n, md):
    """Colour and specular of a vertex at p with unit normal n."""
    colour = MA * AMBIENT
    specular = np.zeros(3)
    v = -p / np.linalg.norm(p)
    sun = -SUN_DIR / np.linalg.norm(SUN_DIR)
    d = LAMP_POS - p
    dist = np.linalg.norm(d)
    lamp_att = 1.0 / (LAMP_A0 + LAMP_A1 * dist) if dist <= LAMP_RANGE else 0.0
    for l, diffuse, light_specular, att in ((sun, SUN_DIFFUSE, np.zeros(3), 1.0),
                                            (d / dist, LAMP_DIFFUSE, LAMP_SPECULAR, lamp_att)):
        nl = float(np.dot(n, l))
        if nl <= 0:
            continue
        colour = colour + md[:3] * diffuse * nl * att
        h = (l + v) / np.linalg.norm(l + v)
        specular = specular + light_specular * max(float(np.dot(n, h)), 0.0) ** POWER * att
    return np.clip(colour, 0, 1), np.clip(MS * specular, 0, 1)


def vertex_attributes(p, n, uv, md):
    colour, specular = lights(p, n, md)
    fog = np.clip((FOG_END - p[2]) / (FOG_END - FOG_START), 0, 1)
    return np.concatenate([colour, specular, [fog], uv])   # 9 values


def texture(u, v):
    """Bilinear sample of the checker, wrapping, texel centres at (i + 0.5) / 8."""
    x, y = u * 8 - 0.5, v * 8 - 0.5
    x0, y0 = np.floor(x), np.floor(y)
    fx, fy = (x - x0)[..., None], (y - y0)[..., None]
    out = 0
    for dx, dy, w in ((0, 0, (1 - fx) * (1 - fy)), (1, 0, fx * (1 - fy)), (0, 1, (1 - fx) * fy), (1, 1, fx * fy)):
        tx = (x0 + dx).astype(int) % 8
        ty = (y0 + dy).astype(int) % 8
        odd = ((tx ^ ty) & 1)[..., None]
        out = out + w * np.where(odd, BRIGHT, DARK)
    return out


def project(p):
    """Screen point (Direct3D convention) of a view-space point."""
    return np.array([(XS * p[0] / p[2] + 1) * W / 2, (1 - YS * p[1] / p[2]) * H / 2])


def near_edges(corners, X, Y):
    """Pixels whose sample lies within a pixel of an edge of the quad."""
    near = np.zeros(X.shape, bool)
    order = [0, 1, 3, 2]   # strip corners around the quad
    for k in range(4):
        a, b = project(corners[order[k]]), project(corners[order[(k + 1) % 4]])
        e = b - a
        t = np.clip(((X - a[0]) * e[0] + (Y - a[1]) * e[1]) / np.dot(e, e), 0, 1)
        near |= np.hypot(X - a[0] - t * e[0], Y - a[1] - t * e[1]) <= 1.0
    return near


def draw(hit, inside, corners, attrs, axes):
    """Attributes at the hit points: each triangle of the strip (0 1 2, 2 1 3)
    interpolated linearly in the quad's plane (axes: the two coordinates
    spanning it)."""
    out = np.zeros(hit.shape[:2] + (9,))
    q = hit[..., axes]
    for tri in ((0, 1, 2), (2, 1, 3)):
        p = corners[list(tri)][:, axes]
        a = attrs[list(tri)]
        m = np.array([[p[1, 0] - p[0, 0], p[2, 0] - p[0, 0]], [p[1, 1] - p[0, 1], p[2, 1] - p[0, 1]]])
        inv = np.linalg.inv(m)
        r = q - p[0]
        w1 = inv[0, 0] * r[..., 0] + inv[0, 1] * r[..., 1]
        w2 = inv[1, 0] * r[..., 0] + inv[1, 1] * r[..., 1]
        w0 = 1 - w1 - w2
        eps = -1e-9
        mine = inside & (w0 >= eps) & (w1 >= eps) & (w2 >= eps)
        value = w0[..., None] * a[0] + w1[..., None] * a[1] + w2[..., None] * a[2]
        out = np.where(mine[..., None], value, out)
    return out


def shade(a, alpha):
    c = np.clip(texture(a[..., 7], a[..., 8]) * a[..., 0:3] + a[..., 3:6], 0, 1)
    f = a[..., 6:7]
    return f * c + (1 - f) * FOG_COLOUR, alpha


def picture():
    X, Y = np.meshgrid(np.arange(W, dtype=float), np.arange(H, dtype=float))
    nx, ny = 2 * X / W - 1, 1 - 2 * Y / H
    ray = np.stack([nx / XS, ny / YS, np.ones_like(nx)], axis=-1)   # view-space direction with z = 1
    frame = np.tile(FOG_COLOUR, (H, W, 1))
    near = np.zeros((H, W), bool)

    # Floor: the plane y = -1.
    floor = np.array([[-4, -1, 1], [4, -1, 1], [-4, -1, 16], [4, -1, 16]], float)
    floor_uv = np.array([[0, 0], [4, 0], [0, 8], [4, 8]], float)
    white = np.ones(4)
    attrs = np.array([vertex_attributes(p, np.array([0.0, 1, 0]), uv, white) for p, uv in zip(floor, floor_uv)])
    below = ray[..., 1] < 0   # rays above the horizon never meet the floor
    z = np.where(below, -1.0 / np.where(below, ray[..., 1], -1.0), 0.0)
    hit = ray * z[..., None]
    inside = below & (np.abs(hit[..., 0]) <= 4) & (z >= 1) & (z <= 16)
    colour, _ = shade(draw(hit, inside, floor, attrs, [0, 2]), None)
    frame = np.where(inside[..., None], colour, frame)
    frame = np.rint(np.clip(frame, 0, 1) * 255) / 255   # the floor reaches the frame's 8 bits first
    near |= near_edges(floor, X, Y)

    # Pane: the plane z = 3, in front of the floor wherever they overlap.
    pane = np.array([[-1.5, -0.8, 3], [0.5, -0.8, 3], [-1.5, 1.2, 3], [0.5, 1.2, 3]], float)
    pane_uv = np.array([[0, 0], [1, 0], [0, 1], [1, 1]], float)
    pane_diffuse = np.array([1, 0.4, 0.2, 0.5])
    attrs = np.array([vertex_attributes(p, np.array([0.0, 0, -1]), uv, pane_diffuse) for p, uv in zip(pane, pane_uv)])
    hit = ray * 3.0
    inside = (hit[..., 0] >= -1.5) & (hit[..., 0] <= 0.5) & (hit[..., 1] >= -0.8) & (hit[..., 1] <= 1.2)
    colour, _ = shade(draw(hit, inside, pane, attrs, [0, 1]), None)
    alpha = pane_diffuse[3]
    frame = np.where(inside[..., None], alpha * colour + (1 - alpha) * frame, frame)
    near |= near_edges(pane, X, Y)

    image = np.rint(np.clip(frame, 0, 1) * 255).astype(np.uint8)
    return image, np.where(near, 0, 255).astype(np.uint8)


def main():
    image, mask = picture()
    refpicture.write_or_check(__file__, image, mask)


if __name__ == '__main__':
    main()
