#!/usr/bin/python3
"""Writes the programs of the sky's shader path and its material files.

Six shader model 1.1 programs with the constants of the sky's name table
(NAMES below) in registers c0-c7; a vertex brings its position (v0), its
colour (v1, grey q = (1 - v)^2 of the dome table) and its texture
coordinates (v2); w = skyBlendWeights0.w; h = q * skyHazeScale.x +
skyHazeScale.y, the haze factor:

  dome vertex      clip x, y from rows 0 and 1, clip z and w both from row 2
                   (the dome on the far plane); t0, t2 = uv; t1, t3 = uv +
                   skyCloudScroll1; the device's fog factor = h
  dome pixel 1     A = t0 * t0.a (all four); B = t1; out = lerp(A, B, B.a)
  dome pixel 2     A0, A1 = t0, t2 times their alpha; B0, B1 = t1, t3 with
                   the colour times their alpha; A = lerp(A1, A0, w), B =
                   lerp(B1, B0, w); out = A (1 - B.a) + B
  cloud vertex     position as the dome's; t0, t1 = uv + skyCloudScroll2;
                   colour = grFogColor with alpha h
  cloud pixel 1    C = t0; colour = (h C + (1 - h) fog) C.a; alpha C.a
  cloud pixel 2    C0, C1 with the colour times their alpha; C = lerp(C1,
                   C0, w); colour = h C + (1 - h) fog C.a; alpha C.a

The four material files ("AMAT" version 4: a GRMT chunk, then a DX9S chunk
with a pixel and a vertex program, technique "high", one pass) carry the
same effects against the whole-matrix constant grWorldViewProj (all four
rows: the dome is not moved to the far plane) and grHazeColor for the haze.

    python3 Tools/Data/MkShaders/mkskyfx.py Engine/Env/SkyPrograms.cpp
    python3 Tools/Data/MkShaders/mkskyfx.py --check Engine/Env/SkyPrograms.cpp
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mkpostfx as fx  # noqa: E402
import mkwaterfx as wfx  # noqa: E402  (the shader versions and the source writer)

NAMES = ["grWorldViewProjT0", "grWorldViewProjT1", "grWorldViewProjT2", "skyCloudScroll1", "skyHazeScale",
         "skyCloudScroll2", "grFogColor", "skyBlendWeights0"]
C = {n: 'c%d' % i for i, n in enumerate(NAMES)}
VS11, PS11, COMP = wfx.VS11, wfx.PS11, wfx.COMP


def tex(s, reg):
    s.ins('tex', [fx.dst(reg)])


def vs_begin(rows):
    s = fx.Shader(VS11)
    s.dcl('v0', 0x80000000)   # position
    s.dcl('v1', 0x8000000A)   # colour
    s.dcl('v2', 0x80000005)   # texture coordinates
    for i, r in enumerate(('x', 'y', 'z', 'w')):
        s.op('dp4', 'oPos.' + r, 'v0', rows[i])
    return s


def dome_vs(c=C, rows=None):
    s = vs_begin(rows or [c['grWorldViewProjT0'], c['grWorldViewProjT1'], c['grWorldViewProjT2'],
                          c['grWorldViewProjT2']])
    s.op('mov', 'oT0.xy', 'v2')
    s.op('mov', 'oT2.xy', 'v2')
    s.op('add', 'oT1.xy', 'v2', c['skyCloudScroll1'])
    s.op('add', 'oT3.xy', 'v2', c['skyCloudScroll1'])
    s.op('mad', 'oFog.x', 'v1.x', c['skyHazeScale'] + '.x', c['skyHazeScale'] + '.y')
    return s.end()


def cloud_vs(c=C, rows=None, fog='grFogColor'):
    s = vs_begin(rows or [c['grWorldViewProjT0'], c['grWorldViewProjT1'], c['grWorldViewProjT2'],
                          c['grWorldViewProjT2']])
    s.op('add', 'oT0.xy', 'v2', c['skyCloudScroll2'])
    s.op('add', 'oT1.xy', 'v2', c['skyCloudScroll2'])
    s.op('mad', 'r0.x', 'v1.x', c['skyHazeScale'] + '.x', c['skyHazeScale'] + '.y')
    s.op('mov', 'oD0.xyz', c[fog])
    s.op('mov', 'oD0.w', 'r0.x')
    return s.end()


def dome_ps1(c=C):
    s = fx.Shader(PS11)
    tex(s, 't0'), tex(s, 't1')
    s.op('mul', 'r0', 't0', 't0.w')
    s.op('lrp', 'r0', 't1.w', 't1', 'r0')
    return s.end()


def dome_ps2(c=C):
    s = fx.Shader(PS11)
    for t in ('t0', 't1', 't2', 't3'):
        tex(s, t)
    w = c['skyBlendWeights0'] + '.w'
    # Seven instructions: shader model 1.1 allows eight.
    s.op('mul', 'r0', 't0', 't0.w')
    s.op('mul', 't0', 't2', 't2.w')
    s.op('lrp', 'r0', w, 'r0', 't0')
    s.op('mul', 't1.xyz', 't1', 't1.w')
    s.op('mul', 't3.xyz', 't3', 't3.w')
    s.op('lrp', 'r1', w, 't1', 't3')
    s.ins('mad', [fx.dst('r0'), fx.src('r0'), fx.src('r1.w') | COMP, fx.src('r1')])
    return s.end()


def cloud_ps1(c=C):
    s = fx.Shader(PS11)
    tex(s, 't0')
    s.op('lrp', 'r0.xyz', 'v0.w', 't0', 'v0')
    s.op('mul', 'r0.xyz', 'r0', 't0.w')
    s.op('mov', 'r0.w', 't0.w')
    return s.end()


def cloud_ps2(c=C):
    s = fx.Shader(PS11)
    tex(s, 't0'), tex(s, 't1')
    s.op('mul', 'r0.xyz', 't0', 't0.w')
    s.op('mov', 'r0.w', 't0.w')
    s.op('mul', 'r1.xyz', 't1', 't1.w')
    s.op('mov', 'r1.w', 't1.w')
    s.op('lrp', 'r0', c['skyBlendWeights0'] + '.w', 'r0', 'r1')
    s.op('mul', 'r1.xyz', 'v0', 'r0.w')
    s.op('lrp', 'r0.xyz', 'v0.w', 'r0', 'r1')
    return s.end()


# ------------------------------------------------------------ material files

FILE_VS_NAMES = ["grWorldViewProj", "skyCloudScroll1", "skyHazeScale", "skyCloudScroll2", "grHazeColor"]
FILE_PS_NAMES = ["skyBlendWeights0", "grHazeColor"]


def file_consts(names, counts):
    """Register of each name (c0 onwards) and the (register, count, name) list."""
    regs, out, at = {}, [], 0
    for n in names:
        regs[n] = 'c%d' % at
        out.append((at, counts.get(n, 1), n))
        at += counts.get(n, 1)
    return regs, out


def file_programs(kind, n):
    vr, vconsts = file_consts(FILE_VS_NAMES, {'grWorldViewProj': 4})
    rows = ['c0', 'c1', 'c2', 'c3']
    vc = dict(vr, grFogColor=vr['grHazeColor'])
    pr, pconsts = file_consts(FILE_PS_NAMES, {})
    pc = dict(pr)
    if kind == 'dome':
        vs = dome_vs(vc, rows)
        ps = dome_ps1(pc) if n == 1 else dome_ps2(pc)
    else:
        vs = cloud_vs(vc, rows)
        ps = cloud_ps1(pc) if n == 1 else cloud_ps2(pc)
    return (ps, pconsts), (vs, vconsts)


def dx9s_chunk(kind, n):
    (ps, pconsts), (vs, vconsts) = file_programs(kind, n)
    samplers = 2 * n if kind == 'dome' else n
    sampler_words = fx.block({fx.D3DSAMP_ADDRESSU: 1, fx.D3DSAMP_ADDRESSV: fx.CLAMP, fx.D3DSAMP_MAGFILTER: fx.LINEAR,
                              fx.D3DSAMP_MINFILTER: fx.LINEAR}, 1)
    return fx.dx9s_chunk([(i, sampler_words) for i in range(samplers)], [(ps, pconsts), (vs, vconsts)],
                         0x0101 | 0x0101 << 16, fx.blend_block(kind == 'cloud'))


def material_file(kind, n):
    grmt = bytearray(24)
    grmt[0] = 1
    grmt[1] = 2 * n if kind == 'dome' else n
    grmt[3] = 2 if kind == 'dome' else 5
    struct.pack_into('<4I', grmt, 8, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF)
    body = b'GRMT' + struct.pack('<I', len(grmt)) + bytes(grmt) + dx9s_chunk(kind, n)
    return b'AMAT' + struct.pack('<I', 4) + body


def source():
    out = ['// Generated by Tools/Data/MkShaders/mkskyfx.py: the programs of the sky\'s shader path and',
           '// its material files. Edit the generator, not this file.',
           '#include "Engine/Env/EnvApi.h"', '', 'namespace {', '']
    progs = [('kPixelDome1', dome_ps1()), ('kPixelDome2', dome_ps2()), ('kPixelCloud1', cloud_ps1()),
             ('kPixelCloud2', cloud_ps2()), ('kVertexCloud', cloud_vs()), ('kVertexDome', dome_vs())]
    for name, words in progs:
        out += wfx.words_array(name, words)
    files = [('kFileDome1', material_file('dome', 1)), ('kFileDome2', material_file('dome', 2)),
             ('kFileCloud1', material_file('cloud', 1)), ('kFileCloud2', material_file('cloud', 2))]
    for name, data in files:
        data += b'\0' * (-len(data) % 4)
        out += wfx.words_array(name, list(struct.unpack('<%dI' % (len(data) // 4), data)))
    out += ['', 'const char* const kNames[kEnvSkyConstantCount] = {']
    for k in range(0, len(NAMES), 4):
        out.append('    ' + ' '.join('"%s",' % n for n in NAMES[k:k + 4]))
    out += ['};', '',
            'const EnvSkyProgramData kPixel[4] = {{kPixelDome1, sizeof kPixelDome1}, {kPixelDome2, sizeof kPixelDome2},',
            '                                     {kPixelCloud1, sizeof kPixelCloud1}, {kPixelCloud2, sizeof kPixelCloud2}};',
            'const EnvSkyProgramData kVertex[2] = {{kVertexCloud, sizeof kVertexCloud}, {kVertexDome, sizeof kVertexDome}};',
            'const EnvSkyProgramData kFiles[4] = {{kFileDome1, sizeof kFileDome1}, {kFileDome2, sizeof kFileDome2},',
            '                                     {kFileCloud1, sizeof kFileCloud1}, {kFileCloud2, sizeof kFileCloud2}};',
            '', '}  // namespace', '',
            'EnvSkyProgramData EnvSkyPixelProgram(uint32_t i) { return kPixel[i & 3]; }',
            'EnvSkyProgramData EnvSkyVertexProgram(uint32_t i) { return kVertex[i & 1]; }',
            'EnvSkyProgramData EnvSkyMaterialFile(uint32_t i) { return kFiles[i & 3]; }',
            'const char* const* EnvSkyConstantNames() { return kNames; }', '']
    return '\n'.join(out)


if __name__ == '__main__':
    fx.generator_main(source, 'mkskyfx.py')
