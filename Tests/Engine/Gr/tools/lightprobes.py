#!/usr/bin/python3
"""Probe pixels of the lit scene GrBackEndLightTest.cpp draws through both
back ends, computed with numpy from the lighting formulas (not from either
back end). Writes ../data/light_probes.txt ("x y red green blue" a line);
with --check, compares the file instead of writing it. With --picture FILE,
also writes the whole picture as a PPM (to look at, or to compare by hand).

The scene (the test holds the same numbers): a 128 x 96 target; an
orthographic view of x -20..20, y -15..15 (y up; the pixel at column c, row
r shows x = -20 + 40 c / 128, y = 15 - 30 r / 96); a quad at depth 10 with
normal (0, 0, -1), a grid of 40 x 30 cells of one unit, each split into the
triangles (i, j) (i, j+1) (i+1, j) and (i+1, j) (i, j+1) (i+1, j+1); a texture
of one colour times the lit colour. Colours are given blue, green, red, as
the engine takes them.

Lit colour at a vertex X (then interpolated across its triangle):
  clamp(A + max(N . -D, 0) Cd + sum over point lights of
        [d < range] max(N . (P - X) / d, 0) (range / 32) / d Cp, 0, 1)
with A the sun's ambient colour, D its direction, Cd its colour, and for a
point light P its position, d = |P - X|, Cp its colour times its intensity.
The drawn colour is texture x lit colour, rounded to 8 bits.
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
POINTS = [  # position, range, colour (blue, green, red), intensity
    (np.array([-9.0, 4.0, 7.0]), 9.3, [255, 200, 120], 12.0),
    (np.array([10.0, -5.0, 8.0]), 7.42, [100, 180, 255], 10.0),
]

# Probes: (column, row) and what each shows. Columns 16 k and rows 16 m fall
# on grid vertices (x = -20 + 5 k, y = 15 - 5 m).
PROBES = [
    (8, 8, 'the sun and its ambient only'),
    (120, 88, 'the sun only, far corner'),
    (32, 32, 'first point light near its foot (distance 3.3)'),
    (48, 32, 'first point light part-way out (5.1)'),
    (16, 16, 'first point light inside its range (9.0 of 9.3)'),
    (32, 64, 'beyond the first range (9.5)'),
    (96, 64, 'second point light at its foot (2.0, saturated)'),
    (112, 64, 'second point light part-way out (5.4)'),
    (80, 80, 'second point light inside its range (7.35 of 7.42)'),
    (64, 64, 'beyond both ranges (13.1, 10.2)'),
    (37, 29, 'between vertices, first light'),
    (101, 70, 'between vertices, second light'),
]


def lit(x, y):
    """Lit colour (red, green, blue) at the quad's point (x, y)."""
    p = np.array([x, y, DEPTH])
    colour = SUN_AMBIENT + max(float(np.dot(NORMAL, -SUN_DIRECTION)), 0.0) * SUN
    for pos, rng, c, intensity in POINTS:
        to = pos - p
        d = float(np.linalg.norm(to))
        if d < rng:
            nl = max(float(np.dot(NORMAL, to / d)), 0.0)
            colour = colour + nl * (rng / 32.0) / d * (np.array(c[::-1]) / 255.0 * intensity)
    return np.clip(colour, 0.0, 1.0)


def vertex(i, j):
    return X0 + (X1 - X0) * i / CELLS_X, Y0 + (Y1 - Y0) * j / CELLS_Y


def pixel(c, r):
    """The drawn colour (0..255, red, green, blue) at column c, row r."""
    x = X0 + (X1 - X0) * c / W
    y = Y1 - (Y1 - Y0) * r / H
    # The cell and the point's place in it (u along x, v along y).
    u = (x - X0) / (X1 - X0) * CELLS_X
    v = (y - Y0) / (Y1 - Y0) * CELLS_Y
    i, j = min(int(np.floor(u)), CELLS_X - 1), min(int(np.floor(v)), CELLS_Y - 1)
    fu, fv = u - i, v - j
    if fu + fv <= 1.0:   # triangle (i, j) (i+1, j) (i, j+1)
        corners = [((i, j), 1 - fu - fv), ((i + 1, j), fu), ((i, j + 1), fv)]
    else:                # triangle (i+1, j+1) (i, j+1) (i+1, j)
        corners = [((i + 1, j + 1), fu + fv - 1), ((i, j + 1), 1 - fu), ((i + 1, j), 1 - fv)]
    colour = sum(w * lit(*vertex(*ij)) for ij, w in corners)
    return np.rint(np.clip(TEXTURE * colour, 0.0, 1.0) * 255).astype(int)


def probes_text():
    lines = ['# x y red green blue: written by tools/lightprobes.py']
    for c, r, what in PROBES:
        rgb = pixel(c, r)
        lines.append('%d %d %d %d %d   # %s' % (c, r, rgb[0], rgb[1], rgb[2], what))
    return '\n'.join(lines) + '\n'


def main():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'data', 'light_probes.txt')
    text = probes_text()
    if '--picture' in sys.argv:
        out = sys.argv[sys.argv.index('--picture') + 1]
        image = np.array([[pixel(c, r) for c in range(W)] for r in range(H)], np.uint8)
        with open(out, 'wb') as f:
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
