#!/usr/bin/python3
"""Writes the ground-cover clusters' programs and embedded material files.

Two Direct3D shader model 1.1 programs for devices that take the engine's
named constants, register cN holding entry N of NAMES:

  pixel    P = atlas x grConstColor (the cluster's fade);
           colour = lerp(P x lightDiffusePlusAmbient, P x lightAmbient, L.a)
           with L the light-texture sample (stage 0, coordinates 0) and the
           atlas on stage 1 (coordinates 1)
  vertex   (animated clusters) for x and y: a = znAfs.y t2 + znAfs.w;
           x' = 2 pi frac(a / (2 pi) + 0.25) - pi; the polynomial of cos x'
           in q = x'^2 (znConst2, znConst1.w, znConst1.z) gives sin a;
           d = that x znAfs.x; p' = p + t1.y (d.x, d.y, grZhot.x), w 1;
           clip position = p' through grViewProjT0..3; coordinates 0 = the
           undisplaced view-space position through grTexTrans0T0..1,
           coordinates 1 = t0; the engine's fog macro ends the program

Four material files ("AMAT" version 4: a "GRMT" chunk and a "DX9S" chunk of
one technique "high" with one pass) for devices that draw techniques: the
still and the animated effect, each plain and with doubled light (maps with
flag 0x20). Their pixel program: colour = atlas x lerp(lightDiffusePlusAmbient,
lightAmbient, L.a), alpha = atlas.a x grModelColor.a. Their vertex program
reads the whole matrices and the haze; the animated ones sway the position as
above with the polynomial held in the file and znAfs from the device, and take
the light-texture position from the swayed one. All four compute the fog:
fog = max(1 - z grHazeHeight.y, min(grHazeParams.w - z grHazeParams.z,
grHazeHeight.w - p.z grHazeHeight.z)), z the view-space depth.

    python3 Tools/Data/MkShaders/mkznmat.py Engine/Zones/ZnClusterData.cpp
    python3 Tools/Data/MkShaders/mkznmat.py --check Engine/Zones/ZnClusterData.cpp
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mkpostfx as fx  # noqa: E402  (the token assembler and chunk writer)

NAMES = ["grConstColor", "lightAmbient", "lightDiffusePlusAmbient", "znAfs", "znConst3", "znConst1", "znConst2",
         "grZhot", "grViewProjT0", "grViewProjT1", "grViewProjT2", "grViewProjT3", "grWorldViewT0",
         "grWorldViewT1", "grWorldViewT2", "grTexTrans0T0", "grTexTrans0T1"]
C = {n: 'c%d' % i for i, n in enumerate(NAMES)}

# The sway's polynomial and range constants.
CONST1 = (6.2831855, -3.1415927, 1.0, -0.5)
CONST2 = (-2.5239851e-07, 2.476090e-05, -0.0013888397, 0.041666642)
CONST3 = (0.15915494, 0.25, 0.001, 0.0)

VS11 = 0xFFFE0101
PS11 = 0xFFFF0101

tex, fog_macro = fx.tex, fx.fog_macro


def sway(s, t2, t1, p, afs, k1, k2, k3):
    """r3 = the swayed position (w from p); uses r0-r3 and r7-r9. afs, k1,
    k2 and k3 name constant registers, each read alone."""
    s.op('mov', 'r9', afs)
    s.op('mov', 'r8', k3)
    s.op('mad', 'r0.xy', t2, 'r9.y', 'r9.w')
    s.op('mad', 'r0.xy', 'r0', 'r8.x', 'r8.y')
    s.op('frc', 'r0.xy', 'r0')
    s.op('mov', 'r8', k1)
    s.op('mad', 'r0.xy', 'r0', 'r8.x', 'r8.y')
    s.op('mul', 'r1.xy', 'r0', 'r0')
    s.op('mov', 'r7', k2)
    s.op('mad', 'r2.xy', 'r1', 'r7.x', 'r7.y')
    s.op('mad', 'r2.xy', 'r2', 'r1', 'r7.z')
    s.op('mad', 'r2.xy', 'r2', 'r1', 'r7.w')
    s.op('mad', 'r2.xy', 'r2', 'r1', 'r8.w')
    s.op('mad', 'r2.xy', 'r2', 'r1', 'r8.z')
    s.op('mul', 'r2.xy', 'r2', 'r9.x')
    s.op('mad', 'r3.xy', t1 + '.y', 'r2', p)


# ------------------------------------------------------------ device programs


def ps_device():
    s = fx.Shader(PS11)
    tex(s, 't0')
    tex(s, 't1')
    s.op('mul', 'r0', 't1', C['grConstColor'])
    s.op('mul', 'r1', 'r0', C['lightAmbient'])
    s.op('mul', 'r0', 'r0', C['lightDiffusePlusAmbient'])
    s.op('lrp', 'r0', 't0.w', 'r1', 'r0')
    return s.end()


def vs_device():
    # Inputs by register: v0 the position, v7 to v9 the coordinate sets.
    s = fx.Shader(VS11)
    sway(s, 'v9', 'v8', 'v0', C['znAfs'], C['znConst1'], C['znConst2'], C['znConst3'])
    s.op('mov', 'r6', C['grZhot'])
    s.op('mad', 'r3.z', 'v8.y', 'r6.x', 'v0.z')
    s.op('mov', 'r3.w', 'r6.z')
    for k in range(4):
        s.op('dp4', 'oPos.' + 'xyzw'[k], 'r3', C['grViewProjT%d' % k])
    for k in range(3):
        s.op('dp4', 'r4.' + 'xyz'[k], 'v0', C['grWorldViewT%d' % k])
    s.op('mov', 'r4.w', 'r6.z')
    s.op('dp4', 'oT0.x', 'r4', C['grTexTrans0T0'])
    s.op('dp4', 'oT0.y', 'r4', C['grTexTrans0T1'])
    s.op('mov', 'oT1', 'v7')
    fog_macro(s, 'oFog.x', 0x3FF)
    return s.end()


# ------------------------------------------------------------ material files

FILE_COUNTS = {'grWorldViewProj': 4, 'grWorldView': 4, 'grTexTrans0': 4}


def file_consts(names):
    regs, out, at = {}, [], 0
    for n in names:
        regs[n] = at
        out.append((at, FILE_COUNTS.get(n, 1), n))
        at += FILE_COUNTS.get(n, 1)
    return regs, out, at


def file_vs(animated):
    names = ["grWorldViewProj", "grWorldView", "grTexTrans0", "grHazeHeight", "grHazeParams"]
    if animated:
        names.append("znAfs")
    at, consts, free = file_consts(names)

    def row(name, k):
        return 'c%d' % (at[name] + k)

    def one(n):
        return 'c%d' % at[n]

    s = fx.Shader(VS11)
    s.dcl('v0', 0x80000000)                            # position
    for k in range(3):
        s.dcl('v%d' % (k + 1), 0x80000005 | k << 16)   # coordinate set k
    if animated:
        k1, k2, k3 = ('c%d' % (free + i) for i in range(3))
        s.defc(k1, CONST1)
        s.defc(k2, CONST2)
        s.defc(k3, CONST3)
        sway(s, 'v3', 'v2', 'v0', one('znAfs'), k1, k2, k3)
        s.op('mov', 'r3.zw', 'v0')
        p = 'r3'
    else:
        p = 'v0'
    for k in range(4):
        s.op('dp4', 'oPos.' + 'xyzw'[k], p, row('grWorldViewProj', k))
    for k in range(3):
        s.op('dp4', 'r4.' + 'xyz'[k], p, row('grWorldView', k))
    s.op('mov', 'r4.w', 'v0.w')
    s.op('dp4', 'oT0.x', 'r4', row('grTexTrans0', 0))
    s.op('dp4', 'oT0.y', 'r4', row('grTexTrans0', 1))
    s.op('mov', 'oT1', 'v1')
    # The fog: the depth band, the distance band and the height band.
    s.op('mov', 'r6', one('grHazeHeight'))
    s.op('mul', 'r5.x', 'r4.z', 'r6.y')
    s.op('add', 'r5.x', '-r5.x', 'v0.w')
    s.op('mov', 'r7', one('grHazeParams'))
    s.op('mad', 'r5.y', '-r4.z', 'r7.z', 'r7.w')
    s.op('mad', 'r5.z', '-v0.z', 'r6.z', 'r6.w')
    s.op('min', 'r5.y', 'r5.y', 'r5.z')
    s.op('max', 'oFog.x', 'r5.x', 'r5.y')
    return s.end(), consts


def file_ps(doubled):
    names = ["lightAmbient", "lightDiffusePlusAmbient", "grModelColor"]
    at, consts, _ = file_consts(names)
    r = {n: 'c%d' % at[n] for n in names}
    s = fx.Shader(PS11)
    tex(s, 't0')
    tex(s, 't1')
    s.op('lrp', 'r1', 't0.w', r['lightAmbient'], r['lightDiffusePlusAmbient'])
    s.op('mul', 'r0.xyz', 't1', 'r1')
    if doubled:
        s.op('add', 'r0.xyz', 'r0', 'r0')
    s.op('mul', 'r0.w', 't1.w', r['grModelColor'] + '.w')
    return s.end(), consts


def dx9s_chunk(animated, doubled):
    samplers = []
    for i in range(2):
        address = fx.CLAMP if i == 0 else 1           # the light texture clamped, the atlas wrapped
        samplers.append((i, fx.block({fx.D3DSAMP_ADDRESSU: address, fx.D3DSAMP_ADDRESSV: address,
                                      fx.D3DSAMP_MAGFILTER: fx.LINEAR, fx.D3DSAMP_MINFILTER: fx.LINEAR}, 1)))
    # The light texture's coordinates come from the view-space position
    # through the model's texture transform 0 (pass flag 0x800, the index
    # map's one entry), a whole 4 x 4 matrix since the program transforms
    # (x, y, z, 1); the atlas takes the vertex's own set.
    position, whole = 12, 0x10000
    stages = [(position | whole, 0), (0xFFFFFFFF, -1)]
    return fx.dx9s_chunk(samplers, [file_ps(doubled), file_vs(animated)], 0x0101 | 0x0101 << 16, fx.blend_block(True),
                         stages, 0x800)


def material_file(animated, doubled):
    grmt = bytearray(24)
    grmt[0] = 3 if animated else 1   # texture coordinate arrays
    grmt[1] = 2                      # the light texture and the atlas
    grmt[2] = 1                      # one texture transform: the light texture's
    grmt[3] = 5                      # sort code: translucent (the fade)
    struct.pack_into('<4I', grmt, 8, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF)
    body = b'GRMT' + struct.pack('<I', len(grmt)) + bytes(grmt) + dx9s_chunk(animated, doubled)
    return b'AMAT' + struct.pack('<I', 4) + body


FILES = [("still", False, False), ("still, doubled light", False, True),
         ("animated", True, False), ("animated, doubled light", True, True)]

# ------------------------------------------------------------ output


def words_array(name, words):
    out = ['const uint32_t %s[%d] = {' % (name, len(words))]
    for k in range(0, len(words), 8):
        out.append('    ' + ', '.join('0x%08x' % w for w in words[k:k + 8]) + ',')
    out.append('};')
    return out


def bytes_array(name, data):
    out = ['const uint8_t %s[%d] = {' % (name, len(data))]
    for k in range(0, len(data), 16):
        out.append('    ' + ' '.join('0x%02x,' % b for b in data[k:k + 16]))
    out.append('};')
    return out


def float_text(v):
    t = '%.9g' % v
    return (t if ('.' in t or 'e' in t) else t + '.0') + 'f'


def source():
    out = ['// Generated by Tools/Data/MkShaders/mkznmat.py: the ground-cover clusters\' programs and',
           '// embedded material files. Edit the generator, not this file.',
           '#include "Engine/Zones/ZnClusterData.h"', '', 'namespace {', '']
    out.append('// pixel program')
    out += words_array('kPixel', ps_device())
    out.append('// vertex program (animated clusters)')
    out += words_array('kVertex', vs_device())
    for k, (what, animated, doubled) in enumerate(FILES):
        out.append('// material file: ' + what)
        out += bytes_array('kFile%d' % k, material_file(animated, doubled))
    out += ['', '}  // namespace', '', 'const char* const kZnClusterConstNames[kZnClusterConstCount] = {']
    for k in range(0, len(NAMES), 4):
        out.append('    ' + ' '.join('"%s",' % n for n in NAMES[k:k + 4]))
    out += ['};',
            'const ZnClusterBlob kZnClusterPixelProgram = {kPixel, sizeof kPixel};',
            'const ZnClusterBlob kZnClusterVertexProgram = {kVertex, sizeof kVertex};',
            'const ZnClusterBlob kZnClusterFiles[4] = {']
    for k in range(len(FILES)):
        out.append('    {kFile%d, sizeof kFile%d},' % (k, k))
    out += ['};',
            'const float kZnClusterConst1[4] = {%s};' % ', '.join(float_text(v) for v in CONST1),
            'const float kZnClusterConst2[4] = {%s};' % ', '.join(float_text(v) for v in CONST2),
            'const float kZnClusterConst3[4] = {%s};' % ', '.join(float_text(v) for v in CONST3), '']
    return '\n'.join(out)


if __name__ == '__main__':
    fx.generator_main(source, 'mkznmat.py')
