#!/usr/bin/python3
"""The picture the last frame of the 600-frame scene test must show, computed
with numpy from the formulas of lighting, skinning and haze (not from the back
end or the shaders it generates). Writes ../data/scene_ref.ppm (colours) and
../data/scene_mask.pgm (255 where a pixel centre lies more than a pixel away
from every polygon edge, 0 elsewhere); with --check, compares the files
instead of writing them.

The scene (Dx9SceneTest.cpp holds the same numbers): a 256 x 256 target cleared
to 0x203040; a view that moves everything 4 along z (view depth = world z +
4); a projection that keeps x and y and scales depth by 1/100 (no
perspective); one directional light (direction L, colour Ld, ambient La);
fog from 1 to 21 with colour 0x8090A0 and haze from 2.7 to 10.7, both on.
Four squares of side 0.7 facing -z, drawn in this order:
  A  texture-stage program at (-0.5, 0.5, 6): texture x lit colour, device fog;
  B  the same program, skinned: bone 1 turns it about x by 0.7 rad (the last
     frame's angle) and moves it to (0.5, 0.5, 8);
  D  the same program at (-0.45, -0.5, 9), drawn without haze;
  C  precompiled program at (0.45, -0.5, 10): its pixel shader passes the lit
     vertex colour on; its pass asks for white fog.
Lit colour: clamp(La + max(N . -L, 0) Ld, 0, 1).
Fog factor, per vertex, from view depth z and world height h (world z):
  distance  a = (fog end - z) / (fog end - fog start)
  height    b = (haze end - h) / (haze end - haze start)
  slope     c = 1 - z / (2 (haze end - haze start))
  f = clamp(max(min(a, b), c), 0, 1), interpolated across each triangle;
drawn colour f c + (1 - f) fog colour. With the numbers above a decides on A,
b on B and c on C.
"""
import os
import sys
import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'Support'))
import refpicture  # noqa: E402

SIZE = 256
BACKGROUND = np.array([0x20, 0x30, 0x40]) / 255.0
FOG_COLOUR = np.array([0x80, 0x90, 0xA0]) / 255.0
WHITE = np.ones(3)
TEXTURE = np.array([0xC0, 0xA0, 0x80]) / 255.0
FOG_START, FOG_END = 1.0, 21.0
HAZE_START, HAZE_END = 2.7, 10.7
VIEW_SHIFT = 4.0
L = np.array([0.3, -0.4, 0.8660254])
LD = np.array([0.8, 0.6, 0.4])
LA = np.array([0.1, 0.15, 0.2])
HALF = 0.35
ANGLE = 0.2 + 0.5  # the last frame's bone angle


def square(matrix):
    """Corners (world space) and normal of the square under a 3 x 4 matrix."""
    corners = np.array([[-HALF, -HALF, 0, 1], [-HALF, HALF, 0, 1], [HALF, HALF, 0, 1], [HALF, -HALF, 0, 1]])
    world = corners @ matrix.T
    n = matrix[:, :3] @ np.array([0.0, 0.0, -1.0])
    return world, n / np.linalg.norm(n)


def moved(x, y, z):
    return np.array([[1.0, 0, 0, x], [0, 1, 0, y], [0, 0, 1, z]])


def turned(angle, x, y, z):
    c, s = np.cos(angle), np.sin(angle)
    return np.array([[1.0, 0, 0, x], [0, c, -s, y], [0, s, c, z]])


def lit(n):
    return np.clip(LA + max(float(np.dot(n, -L)), 0.0) * LD, 0.0, 1.0)


def haze_factor(world, hazed):
    """The fog factor at each corner: distance and height haze, or none."""
    if not hazed:
        return np.ones(len(world))
    h = world[:, 2]
    z = h + VIEW_SHIFT
    a = (FOG_END - z) / (FOG_END - FOG_START)
    b = (HAZE_END - h) / (HAZE_END - HAZE_START)
    c = 1.0 - z / (2.0 * (HAZE_END - HAZE_START))
    return np.clip(np.maximum(np.minimum(a, b), c), 0.0, 1.0)


def interpolate(xy, values, X, Y):
    """Values at the corners, interpolated across the triangles 0-1-2 and 0-2-3."""
    out = np.zeros(X.shape)
    for tri in ((0, 1, 2), (0, 2, 3)):
        p = xy[list(tri)]
        v = values[list(tri)]
        # Barycentric weights of the pixel centres.
        d = (p[1, 0] - p[0, 0]) * (p[2, 1] - p[0, 1]) - (p[2, 0] - p[0, 0]) * (p[1, 1] - p[0, 1])
        w1 = ((X - p[0, 0]) * (p[2, 1] - p[0, 1]) - (p[2, 0] - p[0, 0]) * (Y - p[0, 1])) / d
        w2 = ((p[1, 0] - p[0, 0]) * (Y - p[0, 1]) - (X - p[0, 0]) * (p[1, 1] - p[0, 1])) / d
        w0 = 1.0 - w1 - w2
        inside = (w0 >= 0) & (w1 >= 0) & (w2 >= 0)
        out = np.where(inside, w0 * v[0] + w1 * v[1] + w2 * v[2], out)
    return out


def picture():
    # Pixel centres in clip space (row 0 at the top).
    px = (np.arange(SIZE) + 0.5) / (SIZE / 2) - 1.0
    X, Y = np.meshgrid(px, -px)
    image = np.tile(BACKGROUND, (SIZE, SIZE, 1))
    mask = np.ones((SIZE, SIZE), bool)
    squares = [
        (square(moved(-0.5, 0.5, 6)), 'stage', True),
        (square(turned(ANGLE, 0.5, 0.5, 8)), 'stage', True),
        (square(moved(-0.45, -0.5, 9)), 'stage', False),
        (square(moved(0.45, -0.5, 10)), 'binary', True),
    ]
    for (world, n), kind, hazed in squares:
        xy = world[:, :2]
        inside = np.ones((SIZE, SIZE), bool)
        near = np.zeros((SIZE, SIZE), bool)
        for k in range(4):
            a, b = xy[k], xy[(k + 1) % 4]
            e = b - a
            # Clockwise on the screen (y up in clip space): inside is to the right.
            side = (X - a[0]) * e[1] - (Y - a[1]) * e[0]
            dist = side / np.linalg.norm(e) * (SIZE / 2)   # in pixels
            inside &= dist >= 0
            near |= np.abs(dist) <= 1.0
        f = interpolate(xy, haze_factor(world, hazed), X, Y)
        colour = lit(n)
        if kind == 'stage':
            colour = TEXTURE * colour
            fog_colour = FOG_COLOUR
        else:
            fog_colour = WHITE
        for c in range(3):
            drawn = f * colour[c] + (1.0 - f) * fog_colour[c]
            image[..., c] = np.where(inside, drawn, image[..., c])
        mask &= ~near
    return np.rint(np.clip(image, 0, 1) * 255).astype(np.uint8), np.where(mask, 255, 0).astype(np.uint8)


def main():
    image, mask = picture()
    refpicture.write_or_check(__file__, image, mask)


if __name__ == '__main__':
    main()
