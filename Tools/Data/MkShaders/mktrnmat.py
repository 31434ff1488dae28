#!/usr/bin/python3
"""Writes the terrain's material programs and embedded material files.

The programs are Direct3D shader model 1.1 token streams (pixel 1.1 and
vertex 1.1) that share one list of named constants, register cN being entry N
of the list. The material files are "AMAT" files of a header chunk and a
stage list; the engine draws them with its own stage programs on every back
end. The output is a C++ source holding both as arrays:

    python3 Tools/Data/MkShaders/mktrnmat.py Engine/Terrain/TrnTexData.cpp
    python3 Tools/Data/MkShaders/mktrnmat.py --check Engine/Terrain/TrnTexData.cpp

What the programs compute (lit and shade are the two vertex colours: the
lit level and the shadowed level; a light map's alpha is its darkness):
  layers     c = lerp(layer0, layer1, layer1.a); c = lerp(c, layer2, layer2.a);
             lerp(lit c, shade c, lightmap.a)    (atlas x 3, light map)
  baked      lerp(lit t, shade t, lightmap.a)    (chunk texture, light map)
  reflect    cube x colour 0                     (one cube map)
  bumped     the normal map texel (biased, doubled) through the 3 x 3 frame in
             texture coordinates 1 to 3; the cube sampled in the eye vector
             (their fourth components) reflected about it; x colour 0
  reflect vs position, world position p, height fade
             x = clamp((p.z H.x + S.x) S.y, Z.x, Z.z),
             colour 0 = (Z.z - x^2 (x S.z + S.w)) strength, texture
             coordinate 0 = camera-to-p reflected about the unit normal
  bumped vs  as above for position and colour; texture coordinate 0 =
             p.xy x scale; 1 to 3 = the rows of the tangent frame of the
             normal and trnConst0 (x and y scaled by trnNScale.x), with the
             unit vector from p to the camera in their fourth components
"""
import importlib.util
import os
import struct
import sys

# The "DX9S" chunk layout and the 2.0 assembler of the post-processing
# generator.
_spec = importlib.util.spec_from_file_location('mkpostfx', os.path.join(os.path.dirname(__file__), 'mkpostfx.py'))
postfx = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(postfx)
postfx.OP['dp4'] = 9
postfx.SRC_COUNT['dp4'] = 2

NAMES = ["grWorldViewProjT0", "grWorldViewProjT1", "grWorldViewProjT2", "grWorldViewProjT3",
         "grWorldT0", "grWorldT1", "grWorldT2", "trnShinyHeight", "trnShinyStep", "grZhot",
         "trnShinyStrength", "grCamera", "trnShinyScale", "trnConst0", "trnNScale"]
C = {name: i for i, name in enumerate(NAMES)}

# ------------------------------------------------------------ token words

TEMP, INPUT, CONST, TEX, RASTOUT, ATTROUT, TEXCRDOUT = 0, 1, 2, 3, 4, 5, 6
OP = dict(mov=1, add=2, sub=3, mad=4, mul=5, rsq=7, dp3=8, dp4=9, min=10, max=11, lrp=18,
          tex=66, texm3x3pad=73, texm3x3vspec=77)
SRC_COUNT = dict(mov=1, add=2, sub=2, mad=3, mul=2, rsq=1, dp3=2, dp4=2, min=2, max=2, lrp=3,
                 tex=0, texm3x3pad=1, texm3x3vspec=1)
SW = {'x': 0, 'y': 1, 'z': 2, 'w': 3, 'r': 0, 'g': 1, 'b': 2, 'a': 3}
PS = 0xFFFF0101
VS = 0xFFFE0101


def regbits(kind, n):
    return 0x80000000 | ((kind & 7) << 28) | n


def parse_reg(text):
    if text == 'oPos':
        return RASTOUT, 0
    if text.startswith('oD'):
        return ATTROUT, int(text[2:])
    if text.startswith('oT'):
        return TEXCRDOUT, int(text[2:])
    if text.startswith('c'):
        return CONST, C[text[1:]] if not text[1:].isdigit() else int(text[1:])
    kind = {'r': TEMP, 't': TEX, 'v': INPUT}[text[0]]
    return kind, int(text[1:])


def dst(text):
    name, _, mask = text.partition('.')
    kind, n = parse_reg(name)
    bits = 0xF if not mask else sum(1 << SW[ch] for ch in mask)
    return regbits(kind, n) | bits << 16


def src(text):
    """'-r0.x', 't0_bx2', 'c:trnShinyStep.y' (a named constant)."""
    neg = text.startswith('-')
    text = text.lstrip('-')
    mod = 0
    if '_bx2' in text:
        text = text.replace('_bx2', '')
        mod = 5 if neg else 4
        neg = False
    name, _, sw = text.partition('.')
    if name.startswith('c:'):
        name = 'c' + name[2:]
    kind, n = parse_reg(name)
    sw = sw or 'xyzw'
    sw = (sw + sw[-1] * 4)[:4]
    swz = sum(SW[ch] << (2 * i) for i, ch in enumerate(sw))
    if neg:
        mod = 1
    return regbits(kind, n) | swz << 16 | mod << 24


class Program:
    def __init__(self, version):
        self.words = [version]

    def op(self, name, d, *s):
        assert len(s) == SRC_COUNT[name], name
        self.words.append(OP[name])
        self.words.append(dst(d))
        self.words.extend(src(x) for x in s)

    def end(self):
        self.words.append(0x0000FFFF)
        return self.words


def ps_layers():
    p = Program(PS)
    for t in range(4):
        p.op('tex', 't%d' % t)
    p.op('lrp', 'r0', 't1.a', 't1', 't0')
    p.op('lrp', 'r0', 't2.a', 't2', 'r0')
    p.op('mul', 'r1', 'r0', 'v1')            # shade x c
    p.op('mul', 'r0', 'r0', 'v0')            # lit x c
    p.op('lrp', 'r0', 't3.a', 'r1', 'r0')
    return p.end()


def ps_baked():
    p = Program(PS)
    p.op('tex', 't0')
    p.op('tex', 't1')
    p.op('mul', 'r1', 't0', 'v1')
    p.op('mul', 'r0', 't0', 'v0')
    p.op('lrp', 'r0', 't1.a', 'r1', 'r0')
    return p.end()


def ps_reflect():
    p = Program(PS)
    p.op('tex', 't0')
    p.op('mul', 'r0', 't0', 'v0')
    return p.end()


def ps_bumped():
    p = Program(PS)
    p.op('tex', 't0')
    p.op('texm3x3pad', 't1', 't0_bx2')
    p.op('texm3x3pad', 't2', 't0_bx2')
    p.op('texm3x3vspec', 't3', 't0_bx2')
    p.op('mul', 'r0', 't3', 'v0')
    return p.end()


def vs_common(p):
    """Position, world position (r0) and colour 0; at most one constant an
    instruction. Leaves r0 = p (w 1)."""
    for k in range(4):
        p.op('dp4', 'oPos.' + 'xyzw'[k], 'v0', 'c:grWorldViewProjT%d' % k)
    for k in range(3):
        p.op('dp4', 'r0.' + 'xyz'[k], 'v0', 'c:grWorldT%d' % k)
    p.op('mov', 'r0.w', 'c:trnConst0.x')
    p.op('mov', 'r5', 'c:trnShinyStep')
    p.op('mad', 'r1.x', 'r0.z', 'c:trnShinyHeight.x', 'r5.x')
    p.op('mul', 'r1.x', 'r1.x', 'r5.y')
    p.op('max', 'r1.x', 'r1.x', 'c:grZhot.x')
    p.op('min', 'r1.x', 'r1.x', 'c:grZhot.z')
    p.op('mad', 'r2.x', 'r1.x', 'r5.z', 'r5.w')
    p.op('mul', 'r2.x', 'r2.x', 'r1.x')
    p.op('mul', 'r2.x', 'r2.x', 'r1.x')
    p.op('mov', 'r6', 'c:grZhot')
    p.op('add', 'r2.x', 'r6.z', '-r2.x')
    p.op('mul', 'oD0', 'r2.x', 'c:trnShinyStrength')
    # unit world normal
    for k in range(3):
        p.op('dp3', 'r3.' + 'xyz'[k], 'v3', 'c:grWorldT%d' % k)
    p.op('dp3', 'r3.w', 'r3', 'r3')
    p.op('rsq', 'r3.w', 'r3.w')
    p.op('mul', 'r3.xyz', 'r3', 'r3.w')


def vs_reflect():
    p = Program(VS)
    vs_common(p)
    p.op('add', 'r4.xyz', 'r0', '-c:grCamera')     # camera to p
    p.op('dp3', 'r4.w', 'r4', 'r3')
    p.op('add', 'r4.w', 'r4.w', 'r4.w')
    p.op('mad', 'oT0.xyz', 'r3', '-r4.w', 'r4')   # d - 2 (d . n) n
    return p.end()


def vs_bumped():
    p = Program(VS)
    vs_common(p)
    p.op('mul', 'oT0.xy', 'r0', 'c:trnShinyScale')
    # eye vector e = unit(camera - p)
    p.op('add', 'r4.xyz', '-r0', 'c:grCamera')
    p.op('dp3', 'r4.w', 'r4', 'r4')
    p.op('rsq', 'r4.w', 'r4.w')
    p.op('mul', 'r4.xyz', 'r4', 'r4.w')
    # b = unit(n x k), t = b x n, with k = trnConst0
    p.op('mov', 'r7', 'c:trnConst0')
    p.op('mul', 'r8.xyz', 'r3.yzx', 'r7.zxy')
    p.op('mad', 'r8.xyz', 'r3.zxy', 'r7.yzx', '-r8')
    p.op('dp3', 'r8.w', 'r8', 'r8')
    p.op('rsq', 'r8.w', 'r8.w')
    p.op('mul', 'r8.xyz', 'r8', 'r8.w')
    p.op('mul', 'r9.xyz', 'r8.yzx', 'r3.zxy')
    p.op('mad', 'r9.xyz', 'r8.zxy', 'r3.yzx', '-r9')
    # rows (t, b, n) per world axis, the tangent-space x and y scaled
    p.op('mov', 'r10', 'c:trnNScale')
    p.op('mul', 'r9.xyz', 'r9', 'r10.x')
    p.op('mul', 'r8.xyz', 'r8', 'r10.x')
    for k, axis in enumerate('xyz'):
        out = 'oT%d' % (k + 1)
        p.op('mov', out + '.x', 'r9.' + axis)
        p.op('mov', out + '.y', 'r8.' + axis)
        p.op('mov', out + '.z', 'r3.' + axis)
        p.op('mov', out + '.w', 'r4.' + axis)
    return p.end()


PROGRAMS = [("layers pixel program: atlas x 3, light map", 0, ps_layers()),
            ("baked pixel program: chunk texture, light map", 0, ps_baked()),
            ("reflection pixel program: cube map", 0, ps_reflect()),
            ("bumped reflection pixel program: normal map, cube map", 0, ps_bumped()),
            ("reflection vertex program", 1, vs_reflect()),
            ("bumped reflection vertex program", 1, vs_bumped())]

# ------------------------------------------------------------ material files

# File stage ops (the reader maps them to stage ops): 0 the stage's texture,
# 6 the texture blended over the stages before by its alpha, 12 modulate,
# 3 added.
SELECT, BLEND, MODULATE, ADD = 0, 6, 12, 3
ANISO = 0x1000             # file bit for the anisotropic filter


def chunk(tag, data):
    return tag + struct.pack("<I", len(data)) + data


# The Direct3D 9 technique of the normal files: the layers (or baked) pixel
# program, lit by the per-frame light constants, which a vertex shader 1.1
# hands on as the two colours.
LIGHT_CONSTS = [(0, 4, 'grWorldViewProj'), (4, 1, 'lightDiffusePlusAmbient'), (5, 1, 'lightAmbient')]
MIPLINEAR = 7


def vs_terrain(sets):
    v = postfx.Shader(postfx.VS)
    v.dcl('v0', 0x80000000)                            # position
    for k in range(sets):
        v.dcl('v%d' % (k + 1), 0x80000005 | k << 16)   # texture coordinate k
    for k in range(4):
        v.op('dp4', 'oPos.' + 'xyzw'[k], 'v0', 'c%d' % k)
    for k in range(4 if sets == 4 else 2):
        v.op('mov', 'oT%d' % k, 'v%d' % (min(k, sets - 1) + 1))
    v.words += [postfx.OP['mov'], 0x80000000 | ATTROUT << 28 | 0xF << 16, postfx.src('c4')]      # oD0 = lit
    v.words += [postfx.OP['mov'], 0x80000000 | ATTROUT << 28 | 0xF << 16 | 1, postfx.src('c5')]  # oD1 = shade
    return v.end()


def dx9s(textures, sets):
    """One technique "high" (ps 1.1, vs 1.1) of one pass."""
    shaders = [(ps_layers() if textures == 4 else ps_baked(), []), (vs_terrain(sets), LIGHT_CONSTS)]
    sampler_words = postfx.block({postfx.D3DSAMP_MAGFILTER: postfx.LINEAR, postfx.D3DSAMP_MINFILTER: postfx.LINEAR,
                                  MIPLINEAR: postfx.LINEAR}, 1)
    return postfx.dx9s_chunk([(i, sampler_words) for i in range(textures)], shaders, 0x0101 | 0x0101 << 16,
                             postfx.blend_block(False))


def amat(stages, textures, coord_sets, technique=False):
    """stages: (file op, texture coordinate set, file flags, texture index)."""
    n = len(stages)
    head = b"AMAT" + struct.pack("<I", 4)
    mask = (1 << textures) - 1
    grmt = chunk(b"GRMT", struct.pack("<BBBBHH4I", coord_sets, textures, 0, 1, 0, 0, mask, mask, mask, mask))
    body = struct.pack("<I", n)
    at = 24
    offsets = []
    for i in range(5):
        offsets.append(at - (4 + 4 * i))
        at += 4 * n
    body += struct.pack("<5i", *offsets)
    body += struct.pack("<%di" % n, *[s[0] for s in stages])
    body += struct.pack("<%di" % n, *[s[1] for s in stages])
    body += struct.pack("<%di" % n, *[-1] * n)
    body += struct.pack("<%dI" % n, *[s[2] for s in stages])
    body += struct.pack("<%di" % n, *[s[3] for s in stages])
    out = head + grmt + chunk(b"GRSN", body)
    if technique:
        out += dx9s(textures, coord_sets)
    return out


def layer_stages(flags):
    # the three atlas layers, each on its own coordinate set, then the light
    # map's darkness toward the shadow colour
    return [(SELECT, 0, flags, 0), (BLEND, 1, flags, 1), (BLEND, 2, flags, 2), (BLEND, 3, 0, 3)]


def baked_stages(flags):
    return [(SELECT, 0, flags, 0), (BLEND, 0, 0, 1)]


def cube_stage(texture):
    # the cube map on the reflection vector, added (the engine's layout
    # splits the stages into passes where the device has too few)
    return (ADD, -3, 0, texture)


FILES = [
    ("shader path, normal", layer_stages(0), 4, 4, True),
    ("shader path, normal, option", layer_stages(ANISO), 4, 4, True),
    ("shader path, shiny, six textures", layer_stages(0) + [cube_stage(4), (MODULATE, 0, 0, 5)], 6, 4),
    ("shader path, shiny, five textures", layer_stages(0) + [cube_stage(4)], 5, 4),
    ("baked, normal", baked_stages(0), 2, 1, True),
    ("baked, normal, option", baked_stages(ANISO), 2, 1, True),
    ("baked, shiny, four textures", baked_stages(0) + [cube_stage(2), (MODULATE, 0, 0, 3)], 4, 1),
    ("baked, shiny, three textures", baked_stages(0) + [cube_stage(2)], 3, 1),
    # the alternative view: the base layer (or the chunk texture) times the
    # light map's colour, the shadow colour it carries
    ("shader path, alternative", [(SELECT, 0, 0, 0), (MODULATE, 3, 0, 3)], 4, 4),
    ("shader path, alternative, option", [(SELECT, 0, ANISO, 0), (MODULATE, 3, 0, 3)], 4, 4),
    ("baked, alternative", [(SELECT, 0, 0, 0), (MODULATE, 0, 0, 1)], 2, 1),
    ("baked, alternative, option", [(SELECT, 0, ANISO, 0), (MODULATE, 0, 0, 1)], 2, 1),
]

# ------------------------------------------------------------ output


def words_text(name, words):
    lines = ["const uint32_t %s[%d] = {" % (name, len(words))]
    for i in range(0, len(words), 6):
        lines.append("    " + " ".join("0x%08x," % w for w in words[i:i + 6]))
    lines.append("};")
    return lines


def bytes_text(name, data):
    lines = ["const uint8_t %s[%d] = {" % (name, len(data))]
    for i in range(0, len(data), 16):
        lines.append("    " + " ".join("0x%02x," % b for b in data[i:i + 16]))
    lines.append("};")
    return lines


def render():
    out = ["// Generated by Tools/Data/MkShaders/mktrnmat.py: the terrain's material programs and",
           "// embedded material files. Edit the generator, not this file.",
           '#include "Engine/Terrain/TrnTexData.h"', "", "namespace {", ""]
    for k, (what, _, words) in enumerate(PROGRAMS):
        out.append("// " + what)
        out += words_text("kProgram%d" % k, words)
    for k, f in enumerate(FILES):
        out.append("// " + f[0])
        out += bytes_text("kFile%d" % k, amat(*f[1:]))
    out += ["", "}  // namespace", ""]
    out.append("const char* const kTrnTexConstNames[kTrnTexConstCount] = {")
    for i in range(0, len(NAMES), 3):
        out.append("    " + " ".join('"%s",' % n for n in NAMES[i:i + 3]))
    out.append("};")
    out.append("const TrnTexProgramData kTrnTexPrograms[kTrnTexProgramCount] = {")
    for k, (_, kind, words) in enumerate(PROGRAMS):
        out.append("    {%d, %d, kProgram%d}," % (kind, 4 * len(words), k))
    out.append("};")
    out.append("const TrnTexFileData kTrnTexFiles[kTrnTexFileCount] = {")
    for k, f in enumerate(FILES):
        out.append("    {%d, kFile%d, %d}," % (len(amat(*f[1:])), k, f[2]))
    out.append("};")
    return "\n".join(out) + "\n"


if __name__ == '__main__':
    postfx.generator_main(render, 'mktrnmat.py')
