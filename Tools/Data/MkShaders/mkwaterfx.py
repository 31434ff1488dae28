#!/usr/bin/python3
"""Writes the programs of the water's shader techniques and its material file.

Four shader model 1.1 programs, with their constants in registers c0-c24 in
the order of the water's name table (NAMES below), and the engine's fog
macro token (0xF000, a temporaries mask, the destination) where a vertex
program wants the vertex's fog factor f:

  pass 1 vertex   clip position; V = view-space position, w = grZhot.z;
                  oD0.a = f; oFog = grZhot.z; oT0 = grTexTrans0 V (bump);
                  oT1 = grTexTrans1 V, projective (reflection target);
                  oT3 = grTexTrans3 V (environment); oT2 = (D.z, D.z) *
                  waterFresnel.x with D the unit vector from grCamera to the
                  world position (falloff)
  pass 1 pixel    the bump offsets the reflection lookup (texbem);
                  R = reflection * waterAbsorption, R.a = falloff.a *
                  waterAbsorption.a, R.rgb *= R.a; E = environment *
                  waterPattern; colour = lerp(R, E, E.a); a = (1 - E.a)(1 - R.a);
                  out.rgb = lerp(grFogColor, colour, f); out.a = grOne.w - a f
  pass 2 vertex   as pass 1 without oT3; oD0 = f in all four channels
  pass 2 pixel    the bump offsets the glow lookup; out = glow *
                  waterSpecularColor * f

The material file ("AMAT" version 4, a "GRMT" chunk and a "DX9S" chunk,
technique "high", one pass) carries the effect of pass 1 for devices without
programs of their own: haze from grHazeHeight and grHazeParams in place of f,
the environment lookup offset by the bump as well, grHazeColor in place of
the fog colour. Its programs read only the constants such a device supplies
itself (whole matrices grWorldViewProj, grWorldView, grWorld, grTexTrans0/1/3,
grCameraPosition, the haze) and the water's own; the ones come from the
position's w and a `def` in place of grOne, which that device does not know.

    python3 Tools/Data/MkShaders/mkwaterfx.py Engine/Env/WaterPrograms.cpp
    python3 Tools/Data/MkShaders/mkwaterfx.py --check Engine/Env/WaterPrograms.cpp
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mkpostfx as fx  # noqa: E402  (the token assembler and chunk writer)

NAMES = ["grWorldViewProjT0", "grWorldViewProjT1", "grWorldViewProjT2", "grWorldViewProjT3",
         "grWorldViewT0", "grWorldViewT1", "grWorldViewT2", "grZhot", "grTexTrans0T0", "grTexTrans0T1",
         "grTexTrans1T0", "grTexTrans1T1", "grTexTrans1T2", "grTexTrans3T0", "grTexTrans3T1", "grWorldT0",
         "grWorldT1", "grWorldT2", "grCamera", "waterFresnel", "waterPattern", "waterAbsorption", "grFogColor",
         "grOne", "waterSpecularColor"]
C = {n: 'c%d' % i for i, n in enumerate(NAMES)}

NONE_WORD = 0xFFFFFFFF  # a stage without a texture-coordinate word

VS11 = 0xFFFE0101
PS11 = 0xFFFF0101
COMP = 6 << 24  # source modifier 1 - x

tex, fog_macro = fx.tex, fx.fog_macro


def vs_common(s):
    s.dcl('v0', 0x80000000)
    for i, row in enumerate(('x', 'y', 'z', 'w')):
        s.op('dp4', 'oPos.' + row, 'v0', C['grWorldViewProjT%d' % i])
    for i, row in enumerate(('x', 'y', 'z')):
        s.op('dp4', 'r0.' + row, 'v0', C['grWorldViewT%d' % i])
    s.op('mov', 'r0.w', C['grZhot'] + '.z')


def vs_tail(s, glow_coords):
    s.op('mov', 'oFog.x', C['grZhot'] + '.z')
    s.op('dp4', 'oT0.x', 'r0', C['grTexTrans0T0'])
    s.op('dp4', 'oT0.y', 'r0', C['grTexTrans0T1'])
    s.op('dp4', 'oT1.x', 'r0', C['grTexTrans1T0'])
    s.op('dp4', 'oT1.y', 'r0', C['grTexTrans1T1'])
    s.op('dp4', 'oT1.z', 'r0', C['grTexTrans1T2'])
    s.op('dp4', 'oT1.w', 'r0', C['grTexTrans1T2'])
    if glow_coords:
        s.op('dp4', 'oT3.x', 'r0', C['grTexTrans3T0'])
        s.op('dp4', 'oT3.y', 'r0', C['grTexTrans3T1'])
    for i, row in enumerate(('x', 'y', 'z')):
        s.op('dp4', 'r1.' + row, 'v0', C['grWorldT%d' % i])
    s.op('add', 'r1.xyz', 'r1', '-' + C['grCamera'])
    s.op('dp3', 'r1.w', 'r1', 'r1')
    s.op('rsq', 'r1.w', 'r1.w')
    s.op('mul', 'r1.z', 'r1.z', 'r1.w')
    s.op('mul', 'oT2.xy', 'r1.z', C['waterFresnel'] + '.x')


def vs_pass1():
    s = fx.Shader(VS11)
    vs_common(s)
    fog_macro(s, 'oD0.w', 0x3)
    vs_tail(s, True)
    return s.end()


def vs_pass2():
    s = fx.Shader(VS11)
    vs_common(s)
    fog_macro(s, 'oD0', 0x3)
    vs_tail(s, False)
    return s.end()


def ps_pass1(fog='grFogColor', factor='v0.w', one='grOne'):
    s = fx.Shader(PS11)
    tex(s, 't0')
    s.ins('texbem', [fx.dst('t1'), fx.src('t0')])
    tex(s, 't2')
    tex(s, 't3')
    s.op('mul', 'r0', 't1', C['waterAbsorption'])
    s.op('mul', 'r0.w', 't2.w', C['waterAbsorption'] + '.w')
    s.op('mul', 'r0.xyz', 'r0', 'r0.w')
    s.op('mul', 'r1', 't3', C['waterPattern'])
    s.op('lrp', 'r0.xyz', 'r1.w', 'r1', 'r0')
    s.ins('mul', [fx.dst('r0.w'), fx.src('r1.w') | COMP, fx.src('r0.w') | COMP])
    s.op('lrp', 'r0.xyz', factor, 'r0', C[fog] if fog in C else fog)
    s.op('mad', 'r0.w', '-r0.w', factor, (C[one] if one in C else one) + '.w')
    return s.end()


def ps_pass2():
    s = fx.Shader(PS11)
    tex(s, 't0')
    s.ins('texbem', [fx.dst('t1'), fx.src('t0')])
    s.op('mul', 'r0', 't1', C['waterSpecularColor'])
    s.op('mul', 'r0', 'r0', 'v0')
    return s.end()


# ------------------------------------------------------------ material file

FILE_COUNTS = {'grWorldViewProj': 4, 'grWorldView': 4, 'grWorld': 4, 'grTexTrans0': 4, 'grTexTrans1': 4,
               'grTexTrans3': 4}


def file_consts(names):
    """Register of each name (c0 onwards, a matrix taking four) and the
    (register, count, name) list of the chunk."""
    regs, out, at = {}, [], 0
    for n in names:
        regs[n] = at
        out.append((at, FILE_COUNTS.get(n, 1), n))
        at += FILE_COUNTS.get(n, 1)
    return regs, out


def file_vs():
    """Pass 1 for the material file, against the device's own constants (the
    whole matrices, the camera position, the haze); the haze factor h in
    oD0.w. The position's w (1) stands in for a constant one."""
    names = ["grWorldViewProj", "grWorldView", "grWorld", "grTexTrans0", "grTexTrans1", "grTexTrans3",
             "grCameraPosition", "waterFresnel", "grHazeHeight", "grHazeParams"]
    at, consts = file_consts(names)

    def row(name, k):
        return 'c%d' % (at[name] + k)

    def one(n):
        return 'c%d' % at[n]

    s = fx.Shader(VS11)
    s.dcl('v0', 0x80000000)
    for i, r in enumerate(('x', 'y', 'z', 'w')):
        s.op('dp4', 'oPos.' + r, 'v0', row('grWorldViewProj', i))
    for i, r in enumerate(('x', 'y', 'z')):
        s.op('dp4', 'r0.' + r, 'v0', row('grWorldView', i))
    s.op('mov', 'r0.w', 'v0.w')
    for i, r in enumerate(('x', 'y', 'z')):
        s.op('dp4', 'r1.' + r, 'v0', row('grWorld', i))
    # Haze: 1 - saturate(depth * params.y) limited by the height band.
    s.op('mul', 'r2.x', 'r0.z', one('grHazeParams') + '.y')
    s.op('add', 'r2.x', '-r2.x', 'v0.w')
    s.op('mad', 'r2.y', '-r1.z', one('grHazeHeight') + '.z', one('grHazeHeight') + '.w')
    s.op('max', 'r2.x', 'r2.x', 'r2.y')
    s.op('mov', 'oD0', 'r2.x')
    s.op('dp4', 'oT0.x', 'r0', row('grTexTrans0', 0))
    s.op('dp4', 'oT0.y', 'r0', row('grTexTrans0', 1))
    s.op('dp4', 'oT1.x', 'r0', row('grTexTrans1', 0))
    s.op('dp4', 'oT1.y', 'r0', row('grTexTrans1', 1))
    s.op('dp4', 'oT1.z', 'r0', row('grTexTrans1', 2))
    s.op('dp4', 'oT1.w', 'r0', row('grTexTrans1', 2))
    s.op('dp4', 'oT3.x', 'r0', row('grTexTrans3', 0))
    s.op('dp4', 'oT3.y', 'r0', row('grTexTrans3', 1))
    s.op('add', 'r1.xyz', 'r1', '-' + one('grCameraPosition'))
    s.op('dp3', 'r1.w', 'r1', 'r1')
    s.op('rsq', 'r1.w', 'r1.w')
    s.op('mul', 'r1.z', 'r1.z', 'r1.w')
    s.op('mul', 'oT2.xy', 'r1.z', one('waterFresnel') + '.x')
    return s.end(), consts


def file_ps():
    names = ["waterAbsorption", "waterPattern", "grHazeColor"]
    at, consts = file_consts(names)
    r = {n: 'c%d' % at[n] for n in names}
    one = 'c%d' % len(names)
    s = fx.Shader(PS11)
    s.defc(one, (1.0, 1.0, 1.0, 1.0))
    tex(s, 't0')
    s.ins('texbem', [fx.dst('t1'), fx.src('t0')])
    tex(s, 't2')
    s.ins('texbem', [fx.dst('t3'), fx.src('t0')])
    s.op('mul', 'r0', 't1', r['waterAbsorption'])
    s.op('mul', 'r0.w', 't2.w', r['waterAbsorption'] + '.w')
    s.op('mul', 'r0.xyz', 'r0', 'r0.w')
    s.op('mul', 'r1', 't3', r['waterPattern'])
    s.op('lrp', 'r0.xyz', 'r1.w', 'r1', 'r0')
    s.ins('mul', [fx.dst('r0.w'), fx.src('r1.w') | COMP, fx.src('r0.w') | COMP])
    s.op('lrp', 'r0.xyz', 'v0.w', 'r0', r['grHazeColor'])
    s.op('mad', 'r0.w', '-r0.w', 'v0.w', one + '.w')
    return s.end(), consts


def dx9s_chunk():
    ps, ps_names = file_ps()
    vs, vs_names = file_vs()
    samplers = []
    for i in range(4):
        address = fx.CLAMP if i == 2 else 1  # wrap, the falloff clamped
        samplers.append((i, fx.block({fx.D3DSAMP_ADDRESSU: address, fx.D3DSAMP_ADDRESSV: address,
                                      fx.D3DSAMP_MAGFILTER: fx.LINEAR, fx.D3DSAMP_MINFILTER: fx.LINEAR}, 1)))
    # The stages' texture transforms come from the engine's model (pass flag
    # 0x800): each stage names an entry of the material's index map (detail
    # scroll, reflection projection, base scroll), whole 4 x 4 matrices since
    # the program transforms the view-space position (x, y, z, 1); the
    # reflection's lookup is projected. The falloff's coordinates come from
    # the program alone. The two lookups the bump offsets (texbem) take the
    # model's bump matrices of the same entries (pass flag 0x400, reference
    # bit 0x100).
    position, whole, projected, bumped = 12, 0x10000, 0x100, 0x100
    stages = [(position | whole, 0), (position | whole | projected, 1 | bumped), (NONE_WORD, -1),
              (position | whole, 2 | bumped)]
    # The constants as (register, count, name): a matrix takes four.
    return fx.dx9s_chunk(samplers, [(ps, ps_names), (vs, vs_names)], 0x0101 | 0x0101 << 16, fx.blend_block(True),
                         stages, 0x800 | 0x400)


def material_file():
    grmt = bytearray(24)
    grmt[0] = 1       # one texture coordinate array
    grmt[1] = 4       # four textures
    grmt[2] = 3       # three texture transforms (the index map)
    grmt[3] = 5       # sort code: translucent
    struct.pack_into('<4I', grmt, 8, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF)
    body = b'GRMT' + struct.pack('<I', len(grmt)) + bytes(grmt) + dx9s_chunk()
    return b'AMAT' + struct.pack('<I', 4) + body


def words_array(name, words):
    out = ['const uint32_t %s[%d] = {' % (name, len(words))]
    for k in range(0, len(words), 8):
        out.append('    ' + ', '.join('0x%08x' % w for w in words[k:k + 8]) + ',')
    out.append('};')
    return out


def source():
    out = ['// Generated by Tools/Data/MkShaders/mkwaterfx.py: the programs of the water\'s shader',
           '// techniques and its material file. Edit the generator, not this file.',
           '#include "Engine/Env/MapWater.h"', '', 'namespace {', '']
    out += words_array('kPixel1', ps_pass1())
    out += words_array('kVertex1', vs_pass1())
    out += words_array('kPixel2', ps_pass2())
    out += words_array('kVertex2', vs_pass2())
    data = material_file()
    data += b'\0' * (-len(data) % 4)
    out += words_array('kFile', list(struct.unpack('<%dI' % (len(data) // 4), data)))
    out += ['', 'const char* const kNames[kWaterConstantCount] = {']
    for k in range(0, len(NAMES), 4):
        out.append('    ' + ' '.join('"%s",' % n for n in NAMES[k:k + 4]))
    out += ['};', '', '}  // namespace', '',
            'WaterProgramData WaterPixelProgram(uint32_t pass) {',
            '    return pass == 0 ? WaterProgramData{kPixel1, sizeof kPixel1} : WaterProgramData{kPixel2, sizeof kPixel2};',
            '}',
            'WaterProgramData WaterVertexProgram(uint32_t pass) {',
            '    return pass == 0 ? WaterProgramData{kVertex1, sizeof kVertex1}',
            '                     : WaterProgramData{kVertex2, sizeof kVertex2};',
            '}',
            'const char* const* WaterConstantNames() { return kNames; }',
            'WaterProgramData WaterMaterialFile() { return WaterProgramData{kFile, sizeof kFile}; }', '']
    return '\n'.join(out)


if __name__ == '__main__':
    fx.generator_main(source, 'mkwaterfx.py')
