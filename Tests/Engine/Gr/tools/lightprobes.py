#!/usr/bin/python3
"""Probe pixels of the lit scenes GrBackEndLightTest.cpp draws through both
back ends, computed with numpy from the lighting and haze formulas (not from
either back end). Writes ../data/light_probes.txt ("scene x y red green blue"
a line); with --check, compares the file instead of writing it. With
--picture PREFIX, also writes the whole pictures as PPM files
(PREFIX.lights.ppm, PREFIX.haze.ppm: to look at, or to compare by hand).

The scene (the test holds the same numbers): a 128 x 96 target; an
orthographic view of x -20..20, y -15..15 (y up; the pixel at column c, row
r shows x = -20 + 40 c / 128, y = 15 - 30 r / 96); a quad x -20..20, y
-15..15 with normal (0, 0, -1), a grid of 40 x 30 cells of one unit, each
split into the triangles (i, j) (i, j+1) (i+1, j) and (i+1, j) (i, j+1)
(i+1, j+1), placed by its model matrix: "lights" moves it to depth 10,
"haze" also turns it about x by asin 0.4 (depth 4 at the bottom, 16 at the
top); a texture of one colour times the lit colour. Light colours are given
blue, green, red, as the engine takes them.

Lit colour at a vertex X (then interpolated across its triangle):
  clamp(A + max(N . -D, 0) Cd + sum over point lights of
        [d < range] max(N . (P - X) / d, 0) (range / 32) / d Cp, 0, 1)
with A the sun's ambient colour, D its direction, Cd its colour, and for a
point light P its position, d = |P - X|, Cp its colour times its intensity.
The drawn colour is texture x lit colour, rounded to 8 bits.

"haze" has fog from 2 to 40 (colour 0x708090) and haze from 3 to 13. Fog
factor at a vertex of view depth z and world height h (the view is the
identity, so both are the world z), interpolated across the triangle:
  a = (fog end - z) / (fog end - fog start)
  b = (haze end - h) / (haze end - haze start)
  c = 1 - z / (2 (haze end - haze start))
  f = clamp(max(min(a, b), c), 0, 1)
drawn colour f (texture x lit colour) + (1 - f) fog colour; b decides below
depth 6, c above it.
"""
import os
import sys
import numpy as np

W, H = 128, 96
X0, X1, Y0, Y1, DEPTH = -20.0, 20.0, -15.0, 15.0, 10.0
CELLS_X, CELLS_Y = 40, 30
TEXTURE = np.array([0xC0, 0xB0, 0xA0]) / 255.0           # red, green, blue
NORMAL = np.array([0.0, 0.0, -1.0])
SUN_DIRECTION = np.array([0.3, 0.4, 0.8660254])
SUN = np.array([90, 80, 70])[::-1] / 255.0              # given blue, green, red
SUN_AMBIENT = np.array([40, 50, 60])[::-1] / 255.0
CLEAR = np.array([0x10, 0x20, 0x30]) / 255.0
FOG_COLOUR = np.array([0x70, 0x80, 0x90]) / 255.0
FOG_START, FOG_END, HAZE_START, HAZE_END = 2.0, 40.0, 3.0, 13.0
TILT_SIN = 0.4
POINTS = [  # position, range, colour (blue, green, red), intensity
    (np.array([-9.0, 4.0, 7.0]), 9.3, [255, 200, 120], 12.0),
    (np.array([10.0, -5.0, 8.0]), 7.42, [100, 180, 255], 10.0),
]

# Probes: (column, row) and what each shows. Columns 16 k and rows 16 m fall
# on grid vertices (x = -20 + 5 k, y = 15 - 5 m).
PROBES = [
    ('lights', 8, 8, 'the sun and its ambient only'),
    ('lights', 120, 88, 'the sun only, far corner'),
    ('lights', 32, 32, 'first point light near its foot (distance 3.3)'),
    ('lights', 48, 32, 'first point light part-way out (5.1)'),
    ('lights', 16, 16, 'first point light inside its range (9.0 of 9.3)'),
    ('lights', 32, 64, 'beyond the first range (9.5)'),
    ('lights', 96, 64, 'second point light at its foot (2.0, saturated)'),
    ('lights', 112, 64, 'second point light part-way out (5.4)'),
    ('lights', 80, 80, 'second point light inside its range (7.35 of 7.42)'),
    ('lights', 64, 64, 'beyond both ranges (13.1, 10.2)'),
    ('lights', 37, 29, 'between vertices, first light'),
    ('lights', 101, 70, 'between vertices, second light'),
    ('haze', 64, 2, 'above the tilted quad: the clear colour'),
    ('haze', 8, 10, 'top, far: the depth slope decides'),
    ('haze', 64, 40, 'middle'),
    ('haze', 120, 80, 'low: the height term decides'),
    ('haze', 20, 88, 'bottom, near'),
    ('haze', 34, 34, 'first point light under haze'),
    ('haze', 96, 62, 'second point light 0.6 away but behind the tilted quad: unlit'),
]


def matrix(scene):
    """The model matrix (3 x 4) of the scene."""
    s = TILT_SIN if scene == 'haze' else 0.0
    c = np.sqrt(1.0 - s * s)
    return np.array([[1.0, 0, 0, 0], [0, c, -s, 0], [0, s, c, DEPTH]])


def lit(p, n):
    """Lit colour (red, green, blue) at world point p with normal n."""
    colour = SUN_AMBIENT + max(float(np.dot(n, -SUN_DIRECTION)), 0.0) * SUN
    for pos, rng, c, intensity in POINTS:
        to = pos - p
        d = float(np.linalg.norm(to))
        if d < rng:
            nl = max(float(np.dot(n, to / d)), 0.0)
            colour = colour + nl * (rng / 32.0) / d * (np.array(c[::-1]) / 255.0 * intensity)
    return np.clip(colour, 0.0, 1.0)


def fog(z, h):
    a = (FOG_END - z) / (FOG_END - FOG_START)
    b = (HAZE_END - h) / (HAZE_END - HAZE_START)
    c = 1.0 - z / (2.0 * (HAZE_END - HAZE_START))
    return min(max(max(min(a, b), c), 0.0), 1.0)


def vertex(scene, i, j):
    """Lit colour and fog factor at grid vertex (i, j)."""
    m = matrix(scene)
    p = m @ np.array([X0 + (X1 - X0) * i / CELLS_X, Y0 + (Y1 - Y0) * j / CELLS_Y, 0.0, 1.0])
    n = m[:, :3] @ NORMAL
    return lit(p, n), (fog(p[2], p[2]) if scene == 'haze' else 1.0)


def pixel(scene, c, r):
    """The drawn colour (0..255, red, green, blue) at column c, row r."""
    x = X0 + (X1 - X0) * c / W
    y = (Y1 - (Y1 - Y0) * r / H) / matrix(scene)[1, 1]   # back to the quad's own y
    if not Y0 <= y <= Y1:
        return np.rint(CLEAR * 255).astype(int)
    # The cell and the point's place in it (u along x, v along y).
    u = (x - X0) / (X1 - X0) * CELLS_X
    v = (y - Y0) / (Y1 - Y0) * CELLS_Y
    i, j = min(int(np.floor(u)), CELLS_X - 1), min(int(np.floor(v)), CELLS_Y - 1)
    fu, fv = u - i, v - j
    if fu + fv <= 1.0:   # triangle (i, j) (i+1, j) (i, j+1)
        corners = [((i, j), 1 - fu - fv), ((i + 1, j), fu), ((i, j + 1), fv)]
    else:                # triangle (i+1, j+1) (i, j+1) (i+1, j)
        corners = [((i + 1, j + 1), fu + fv - 1), ((i, j + 1), 1 - fu), ((i + 1, j), 1 - fv)]
    values = [(vertex(scene, *ij), w) for ij, w in corners]
    colour = sum(w * v[0] for v, w in values)
    f = sum(w * v[1] for v, w in values)
    drawn = f * TEXTURE * colour + (1.0 - f) * FOG_COLOUR
    return np.rint(np.clip(drawn, 0.0, 1.0) * 255).astype(int)


def probes_text():
    lines = ['# scene x y red green blue: written by tools/lightprobes.py']
    for scene, c, r, what in PROBES:
        rgb = pixel(scene, c, r)
        lines.append('%s %d %d %d %d %d   # %s' % (scene, c, r, rgb[0], rgb[1], rgb[2], what))
    return '\n'.join(lines) + '\n'


def main():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'data', 'light_probes.txt')
    text = probes_text()
    if '--picture' in sys.argv:
        prefix = sys.argv[sys.argv.index('--picture') + 1]
        for scene in ('lights', 'haze'):
            image = np.array([[pixel(scene, c, r) for c in range(W)] for r in range(H)], np.uint8)
            with open('%s.%s.ppm' % (prefix, scene), 'wb') as f:
                f.write(b'P6\n%d %d\n255\n' % (W, H) + image.tobytes())
    if '--check' in sys.argv:
        with open(path) as f:
            if f.read() != text:
                sys.exit('light_probes.txt differs from the output of lightprobes.py: regenerate it')
        print('light probes match lightprobes.py')
        return
    with open(path, 'w') as f:
        f.write(text)


if __name__ == '__main__':
    main()
