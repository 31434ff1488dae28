#!/usr/bin/python3
"""Reference values of generated vertex shaders, computed with numpy from
the formulas the lighting, skinning and haze are defined by (not from the
generator's instructions), for the shader-side test to compare the device's
pictures with. Writes ../data/lightref.txt.

Each case: a key (lighting word, vertex format, bone count), the values of
the named constants it reads, one vertex, and the colour the vertex must
come out with through each colour output it writes, blended with a white
fog by the fog output where haze is on.
"""
import os
import numpy as np

rng = np.random.default_rng(20261228)

# Constant ids of the named constants.
VIEW, WORLD, WORLDVIEW, WVP, AMBIENT = 1, 3, 4, 5, 6
DIRDIFF, DIRDIR, PTDIFF, PTPOS = 7, 15, 23, 31
HAZEHEIGHT, HAZEPARAMS, BONES = 51, 52, 53


def rot(ax, ay, az):
    cx, sx, cy, sy, cz, sz = np.cos(ax), np.sin(ax), np.cos(ay), np.sin(ay), np.cos(az), np.sin(az)
    rx = np.array([[1, 0, 0], [0, cx, -sx], [0, sx, cx]])
    ry = np.array([[cy, 0, sy], [0, 1, 0], [-sy, 0, cy]])
    rz = np.array([[cz, -sz, 0], [sz, cz, 0], [0, 0, 1]])
    return rz @ ry @ rx


def rows34(m3, t):
    """A 3x4 matrix whose rows give x, y, z of m3 @ p + t."""
    return np.hstack([m3, t.reshape(3, 1)])


def unit(v):
    return v / np.linalg.norm(v)


def case(name, lighting, fvf, rnd, bones=0):
    c = {}
    n_dir = lighting & 7
    n_pt = (lighting >> 3) & 7
    haze = (lighting >> 6) & 3
    diffuse, second = bool(lighting & 0x100), bool(lighting & 0x200)
    facing, wrapped, halve = bool(lighting & 0x400), bool(lighting & 0x800), bool(lighting & 0x1000)

    # Object to world: a rotation and a translation (or the vertex's bone).
    world = rows34(rot(*rnd.uniform(-1, 1, 3)), rnd.uniform(-2, 2, 3))
    bone_index = 0
    if bones:
        bone_index = int(rnd.integers(0, bones))
        palette = [rows34(rot(*rnd.uniform(-1.5, 1.5, 3)), rnd.uniform(-2, 2, 3)) for _ in range(bones)]
        c[BONES] = np.vstack(palette)
        world = palette[bone_index]
    else:
        c[WORLD] = world
    view = rows34(rot(*rnd.uniform(-0.5, 0.5, 3)), rnd.uniform(-1, 1, 3) + np.array([0, 0, 6.0]))
    c[VIEW] = view
    worldview = rows34(view[:, :3] @ world[:, :3], view[:, :3] @ world[:, 3] + view[:, 3])
    c[WORLDVIEW] = worldview

    # The vertex: its clip position is its own (x, y) so that it lands on a
    # known pixel; the view-projection constants are chosen for that.
    v0 = np.array([0.0, 0.0, rnd.uniform(-0.5, 0.5), 1.0])
    n_obj = unit(rnd.uniform(-1, 1, 3))
    P = world @ v0
    c[WVP] = np.array([[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 0, 0.5], [0, 0, 0, 1.0]])
    if bones:
        # Skinned: clip = viewproj @ P; invert the bone so clip is v0's x, y.
        m = np.vstack([world, [0, 0, 0, 1]])
        c[2] = np.array([[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 0, 0.5], [0, 0, 0, 1.0]]) @ np.linalg.inv(m)
        del c[WVP]
    N = unit(world[:, :3] @ n_obj)
    cam = rnd.uniform(-3, 3, 3)
    E = unit(cam - P)
    c[47] = np.append(cam, 1.0)

    ambient = rnd.uniform(0.0, 0.3, 4)
    c[AMBIENT] = ambient
    D = np.zeros(4)
    S = np.zeros(4)
    if diffuse and second:
        S = ambient.copy()
    elif diffuse:
        D = ambient.copy()
    else:
        S = ambient.copy()
    fac = float(np.dot(E, N))
    for k in range(n_dir):
        d = unit(rnd.uniform(-1, 1, 3))
        col = rnd.uniform(0.2, 0.8, 4)
        if k == 0 or diffuse or True:
            c[DIRDIR + k] = np.append(d, 0.0)
            c[DIRDIFF + k] = col
        if not diffuse and k == 0:
            continue
        f = float(np.dot(N, -d))
        if wrapped:
            f = (0.5 * f + 0.5) ** 2
        f = f * fac if facing else max(f, 0.0)
        if second and k >= 1:
            S += f * col
        else:
            D += f * col
    for k in range(n_pt):
        rng_ = rnd.uniform(2.0, 8.0)
        pos = P + unit(rnd.uniform(-1, 1, 3)) * rnd.uniform(0.3, 1.2) * rng_ * (1.2 if k == 1 else 0.7)
        col = np.append(rnd.uniform(0.2, 0.8, 3), rng_)
        intensity = rng_ / 32.0 * rnd.uniform(4, 10)
        c[PTPOS + k] = np.append(pos, intensity)
        c[PTDIFF + k] = col
        L = pos - P
        dist = float(np.linalg.norm(L))
        f = float(np.dot(N, L / dist))
        f = f * fac if facing else max(f, 0.0)
        f = f * intensity / dist * (1.0 if dist < rng_ else 0.0)
        if second:
            S += f * col
        else:
            D += f * col
    if not second:
        out0 = D * (0.5 if halve else 1.0)
        out1 = np.zeros(4)
    else:
        out0 = D if n_dir + n_pt == 1 else D + np.minimum(S, 0.0)
        out0 = out0 * (0.5 if halve else 1.0) if diffuse else np.zeros(4)
        out1 = S * (0.5 if halve else 1.0)
    colour0 = np.clip(out0[:3], 0, 1)
    colour1 = np.clip(out1[:3], 0, 1)

    fog = 1.0
    if haze in (0, 1):
        hp = np.array([0, 0, rnd.uniform(0.05, 0.2), rnd.uniform(0.6, 1.6)])
        c[HAZEPARAMS] = hp
        z = float(worldview[2] @ v0)
        a = -z * hp[2] + hp[3]
        fog = a
        if haze == 1:
            hh = np.array([0, rnd.uniform(0.01, 0.1), rnd.uniform(0.1, 0.5), rnd.uniform(0.2, 1.0)])
            c[HAZEHEIGHT] = hh
            b = -P[2] * hh[2] + hh[3]
            cc = -z * hh[1] + 1.0
            fog = max(min(a, b), cc)
        fog = min(max(fog, 0.0), 1.0)
    # A white fog: the drawn colour is fog * colour + (1 - fog) * white.
    colour0 = colour0 * fog + (1.0 - fog)
    colour1 = colour1 * fog + (1.0 - fog)
    return {'name': name, 'lighting': lighting, 'fvf': fvf, 'bones': bones, 'consts': c, 'v0': v0[:3],
            'normal': n_obj, 'bone': bone_index, 'colour0': colour0 if diffuse else None,
            'colour1': colour1 if second else None}


CASES = [
    ('ambient only', 0x180, 0x12),
    ('one directional', 0x181, 0x12),
    ('three directional', 0x183, 0x12),
    ('wrapped', 0x983, 0x12),
    ('facing factor', 0x582, 0x12),
    ('one point', 0x188, 0x12),
    ('point lights in and out of range', 0x1A0 | 0x10, 0x12),
    ('seven and seven halved', 0x11BF, 0x12),
    ('both outputs', 0x3A2, 0x12),
    ('secondary only', 0x292, 0x12),
    ('distance haze', 0x101, 0x12),
    ('height haze', 0x149, 0x12),
    ('skinned, lit', 0x189, 0x6 | 0x10),
]


def fmt(v):
    return ' '.join('%.9g' % float(x) for x in v)


def main():
    out = []
    for i, (name, lighting, fvf) in enumerate(CASES):
        rnd = np.random.default_rng(1000 + i)
        k = case(name, lighting, fvf, rnd, bones=6 if (fvf & 0x400E) == 6 else 0)
        out.append('case %s' % name.replace(' ', '_'))
        out.append('key %x %x %d %d' % (k['lighting'], k['fvf'], k['bones'], k['bone']))
        for cid, m in sorted(k['consts'].items()):
            m = np.atleast_2d(m)
            for r, row in enumerate(m):
                row = np.append(row, [0.0] * (4 - len(row)))
                out.append('const %d %d %s' % (cid, r, fmt(row)))
        out.append('vertex %s %s' % (fmt(k['v0']), fmt(k['normal'])))
        # The colour read through the diffuse output, then the secondary one.
        for i, col in enumerate((k['colour0'], k['colour1'])):
            if col is not None:
                out.append('expect %d %s' % (i, fmt(col)))
        out.append('end')
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'data', 'lightref.txt')
    with open(path, 'w') as f:
        f.write('# Written by tools/lightref.py (numpy); do not edit.\n')
        f.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
