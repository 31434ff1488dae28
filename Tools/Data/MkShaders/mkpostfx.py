#!/usr/bin/python3
"""Writes the shader programs of the post-processing passes.

Each pass gets a "DX9S" chunk: one technique "high" of one pass, a vs 1.1
vertex shader that maps the unit quad (or grid) onto the screen and hands its
position on as the texture coordinate, and a ps 2.0 pixel shader doing the
pass's work. The token words are written by the small assembler below; the
output is a C++ source holding the chunks as byte arrays:

    python3 Tools/Data/MkShaders/mkpostfx.py Engine/Gr/PostProcPassShaders.cpp
    python3 Tools/Data/MkShaders/mkpostfx.py --check Engine/Gr/PostProcPassShaders.cpp

What each pass computes (c = colour of the source at the pixel's coordinate):
  motion blur     the previous frame at uv * (1 - 2k) + k, k = MotionBlur.x,
                  blended over the frame with alpha MotionBlur.w
  blur 1 / 2      five taps -2..2 texels along x (1) or y (2) of the source,
                  weights 1 4 6 4 1 / 16 (BlurParams = 1/w, 1/h of the source)
  bloom           scene + blurred * BloomAmount
  bloom, half     scene + blurred * BloomAmount / 2
  + saturation    lerp(luma, colour, PostProcSaturation), luma weights
                  0.299 0.587 0.114
  + tint          colour * (1 - amount * (1 - tint colour))
                  (PostProcTintColorComp = 1 - tint colour, amount in .w)
  + distortion    uv' = (u + A sin(F v + P), v + A sin(F u + P)) with
                  DistortAFT = (A, F, P), both samples taken at uv'
  copy            the source at uv
  downsample      mean of four bilinear taps at uv +- one source texel
                  (ScreenDimsInv of the source): the 4 x 4 box around the
                  quarter-size pixel
"""
import math
import struct
import sys

# ------------------------------------------------------------ token words

TEMP, INPUT, CONST, TEX, RASTOUT, TEXCRDOUT, COLOROUT, SAMPLER = 0, 1, 2, 3, 4, 6, 8, 10
OP = dict(mov=1, add=2, sub=3, mad=4, mul=5, rsq=7, dp3=8, dp4=9, min=10, max=11, frc=19, abs=35, lrp=18, dcl=31,
          tex=66, texbem=67, defc=81)
SRC_COUNT = dict(mov=1, add=2, sub=2, mad=3, mul=2, rsq=1, dp3=2, dp4=2, min=2, max=2, frc=1, abs=1, lrp=3, tex=2,
                 texbem=1)
ATTROUT = 5
SW = {'x': 0, 'y': 1, 'z': 2, 'w': 3}


def regbits(kind, n):
    return 0x80000000 | ((kind & 7) << 28) | ((kind & 0x18) << 8) | n


def parse_reg(text):
    """'r0', 'c3', 't0', 's1', 'v0', 'oPos', 'oFog', 'oD0', 'oT0', 'oC0' ->
    (kind, number)."""
    if text == 'oPos':
        return RASTOUT, 0
    if text == 'oFog':
        return RASTOUT, 1
    if text.startswith('oD'):
        return ATTROUT, int(text[2:])
    if text.startswith('oT'):
        return TEXCRDOUT, int(text[2:])
    if text.startswith('oC'):
        return COLOROUT, int(text[2:])
    kind = {'r': TEMP, 'c': CONST, 't': TEX, 's': SAMPLER, 'v': INPUT}[text[0]]
    return kind, int(text[1:])


def dst(text):
    name, _, mask = text.partition('.')
    kind, n = parse_reg(name)
    bits = 0xF if not mask else sum(1 << SW[ch] for ch in mask.replace('r', 'x').replace('g', 'y')
                                    .replace('b', 'z').replace('a', 'w'))
    return regbits(kind, n) | bits << 16


def src(text):
    neg = text.startswith('-')
    name, _, sw = text.lstrip('-').partition('.')
    kind, n = parse_reg(name)
    sw = (sw or 'xyzw')
    sw = (sw + sw[-1] * 4)[:4]
    swz = sum(SW[ch] << (2 * i) for i, ch in enumerate(sw))
    return regbits(kind, n) | swz << 16 | (1 << 24 if neg else 0)


class Shader:
    def __init__(self, version):
        self.version = version
        self.major = (version >> 8) & 0xFF
        self.words = [version]

    def ins(self, op, params):
        length = len(params) if self.major >= 2 else 0
        self.words.append(OP[op] | length << 24)
        self.words.extend(params)

    def op(self, name, d, *s):
        assert len(s) == SRC_COUNT[name], name
        self.ins(name, [dst(d)] + [src(x) for x in s])

    def defc(self, reg, values):
        self.ins('defc', [dst(reg)] + [struct.unpack('<I', struct.pack('<f', v))[0] for v in values])

    def dcl(self, reg, usage_word):
        self.ins('dcl', [usage_word, dst(reg)])

    def end(self):
        self.words.append(0x0000FFFF)
        return self.words


def tex(s, reg):
    """A shader-model 1.x texture load of its stage into `reg`."""
    s.ins('tex', [dst(reg)])


def fog_macro(s, dest, temps):
    """The engine's fog macro token: the fog factor into `dest`, with the
    temporaries mask of the registers the program itself uses."""
    s.words += [0xF000, temps, dst(dest)]


VS = 0xFFFE0101
PS = 0xFFFF0200
LUMA = (0.299, 0.587, 0.114, 0.0)


def screen_vs():
    """Unit square (x, y in 0-1, y down the screen) onto the whole screen."""
    s = Shader(VS)
    s.dcl('v0', 0x80000000)                       # position
    s.defc('c0', (2.0, -2.0, 0.0, 1.0))
    s.defc('c1', (-1.0, 1.0, 0.5, 1.0))         # depth 0.5: inside the clip volume
    s.op('mov', 'r0', 'c1')                       # one constant an instruction
    s.op('mad', 'oPos.xy', 'v0', 'c0', 'r0')
    s.op('mov', 'oPos.zw', 'r0')
    s.op('mov', 'oT0', 'v0')
    return s.end()


def ps_begin(samplers):
    s = Shader(PS)
    s.dcl('t0', 0x80000000)
    for i in range(samplers):
        s.dcl('s%d' % i, 0x90000000)              # 2-D sampler
    return s


def ps_copy():
    s = ps_begin(1)
    s.op('tex', 'r0', 't0', 's0')
    s.op('mov', 'oC0', 'r0')
    return s.end(), [(0, 1, 'ScreenDimsInv')]


def ps_downsample():
    # c0 = ScreenDimsInv (1/w, 1/h, 0, 0) of the source.
    s = ps_begin(1)
    s.defc('c1', (1.0, 1.0, 0.25, 0.0))
    s.defc('c2', (-1.0, 1.0, 0.0, 0.0))
    s.op('add', 'r0.xy', 't0', 'c0')              # +x +y
    s.op('sub', 'r1.xy', 't0', 'c0')              # -x -y
    s.op('mad', 'r2.xy', 'c0', 'c2', 't0')        # -x +y
    s.op('mad', 'r3.xy', 'c0', '-c2', 't0')       # +x -y
    s.op('tex', 'r0', 'r0', 's0')
    s.op('tex', 'r1', 'r1', 's0')
    s.op('tex', 'r2', 'r2', 's0')
    s.op('tex', 'r3', 'r3', 's0')
    s.op('add', 'r0', 'r0', 'r1')
    s.op('add', 'r0', 'r0', 'r2')
    s.op('add', 'r0', 'r0', 'r3')
    s.op('mul', 'r0', 'r0', 'c1.z')
    s.op('mov', 'oC0', 'r0')
    return s.end(), [(0, 1, 'ScreenDimsInv')]


def ps_blur(axis):
    # c0 = BlurParams (1/w, 1/h, 0, 1) of the source.
    s = ps_begin(1)
    s.defc('c1', (1.0, 0.0, 0.0, 0.0) if axis == 0 else (0.0, 1.0, 0.0, 0.0))
    s.defc('c2', (1.0 / 16, 4.0 / 16, 6.0 / 16, 2.0))
    s.op('mul', 'r4', 'c0', 'c1')                 # one texel along the axis
    s.op('add', 'r0.xy', 't0', 'r4')
    s.op('sub', 'r1.xy', 't0', 'r4')
    s.op('mad', 'r2.xy', 'r4', 'c2.w', 't0')
    s.op('mad', 'r3.xy', 'r4', '-c2.w', 't0')
    s.op('tex', 'r5', 't0', 's0')
    s.op('tex', 'r0', 'r0', 's0')
    s.op('tex', 'r1', 'r1', 's0')
    s.op('tex', 'r2', 'r2', 's0')
    s.op('tex', 'r3', 'r3', 's0')
    s.op('mul', 'r5', 'r5', 'c2.z')
    s.op('add', 'r0', 'r0', 'r1')
    s.op('mad', 'r5', 'r0', 'c2.y', 'r5')
    s.op('add', 'r2', 'r2', 'r3')
    s.op('mad', 'r5', 'r2', 'c2.x', 'r5')
    s.op('mov', 'oC0', 'r5')
    return s.end(), [(0, 1, 'BlurParams')]


def ps_bloom(half=False, saturation=False, tint=False, distort=False):
    """Scene (sampler 0) plus the blurred bright image (sampler 1)."""
    s = ps_begin(2)
    consts = [(0, 1, 'BloomAmount')]
    s.defc('c10', (0.5, 1.0, 0.0, 1.0))
    if saturation or tint:
        consts.append((1, 1, 'PostProcSaturation'))
        s.defc('c11', LUMA)
    if tint:
        consts.append((2, 1, 'PostProcTintColorComp'))
    coord = 't0'
    if distort:
        consts.append((3, 1, 'DistortAFT'))
        s.defc('c12', (1.0 / (2 * math.pi), 0.5, 2.0, -1.0))
        s.defc('c13', (4.0, 0.225, 0.0, 0.0))
        # Angles F v + P and F u + P as t = angle / pi brought into -1..1,
        # then sin(pi t) ~ y + 0.225 (y |y| - y) with y = 4 t (1 - |t|)
        # (within 0.001).
        s.op('mad', 'r6.x', 't0.y', 'c3.y', 'c3.z')
        s.op('mad', 'r6.y', 't0.x', 'c3.y', 'c3.z')
        s.op('mad', 'r6.xy', 'r6', 'c12.x', 'c12.y')
        s.op('frc', 'r6.xy', 'r6')
        s.op('mad', 'r6.xy', 'r6', 'c12.z', 'c12.w')
        s.op('abs', 'r7.xy', 'r6')
        s.op('sub', 'r7.xy', 'c10.y', 'r7')
        s.op('mul', 'r7.xy', 'r6', 'r7')
        s.op('mul', 'r7.xy', 'r7', 'c13.x')
        s.op('abs', 'r8.xy', 'r7')
        s.op('mad', 'r8.xy', 'r7', 'r8', '-r7')
        s.op('mad', 'r7.xy', 'r8', 'c13.y', 'r7')
        s.op('mad', 'r9.xy', 'r7', 'c3.x', 't0')
        coord = 'r9'
    s.op('tex', 'r0', coord, 's0')
    s.op('tex', 'r1', coord, 's1')
    if half:
        s.op('mul', 'r1', 'r1', 'c10.x')
    s.op('mad', 'r0.xyz', 'r1', 'c0', 'r0')
    if saturation or tint:
        s.op('dp3', 'r2', 'r0', 'c11')
        s.op('lrp', 'r0.xyz', 'c1', 'r0', 'r2')
    if tint:
        s.op('mad', 'r3', '-c2', 'c2.w', 'c10.y')
        s.op('mul', 'r0.xyz', 'r0', 'r3')
    s.op('mov', 'r0.w', 'c10.w')
    s.op('mov', 'oC0', 'r0')
    return s.end(), consts


def ps_motion_blur():
    # c0 = MotionBlur (k, 1 - 2k, 0, alpha).
    s = ps_begin(1)
    s.op('mad', 'r1.xy', 't0', 'c0.y', 'c0.x')
    s.op('tex', 'r0', 'r1', 's0')
    s.op('mov', 'r0.w', 'c0.w')
    s.op('mov', 'oC0', 'r0')
    return s.end(), [(0, 1, 'MotionBlur')]


# ------------------------------------------------------------ chunk layout

D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV, D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER = 1, 2, 5, 6
D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_ALPHABLENDENABLE = 19, 20, 27
CLAMP, POINT, LINEAR = 3, 1, 2
SRCALPHA, INVSRCALPHA = 5, 6


def block(states, mask_words):
    masks = [0] * mask_words
    for st in states:
        masks[st // 32] |= 1 << (st % 32)
    return masks + [states[st] for st in sorted(states)]


class Chunk:
    def __init__(self):
        self.buf = bytearray()
        self.patches = []
        self.labels = {}

    def label(self, name):
        self.labels[name] = len(self.buf)

    def u32(self, v):
        self.buf += struct.pack('<I', v & 0xFFFFFFFF)

    def rel(self, target):
        self.patches.append((len(self.buf), target))
        self.u32(0)

    def raw(self, b):
        self.buf += b
        while len(self.buf) % 4:
            self.buf += b'\0'

    def finish(self):
        for at, target in self.patches:
            struct.pack_into('<i', self.buf, at, self.labels[target] - at)
        struct.pack_into('<I', self.buf, 4, len(self.buf) - 8)
        return bytes(self.buf)



def sampler_records(c, samplers):
    """The sampler list of a DX9S chunk: (texture index, state words) each."""
    c.label('samplers')
    for i in range(len(samplers)):
        c.rel('sampler%d' % i)
    for i, (texture, words) in enumerate(samplers):
        c.label('sampler%d' % i)
        c.u32(texture); c.u32(len(words)); c.rel('sblock%d' % i)
        c.label('sblock%d' % i)
        for w in words:
            c.u32(w)


def shader_records(c, shaders):
    """The shader list of a DX9S chunk: (tokens, named constants) each, a
    named constant being (register, count, name)."""
    c.label('shaders')
    for i in range(len(shaders)):
        c.rel('shader%d' % i)
    for i, (toks, named) in enumerate(shaders):
        c.label('shader%d' % i)
        start = len(c.buf)
        c.u32(0)
        at = len(c.buf); c.u32(0)
        c.u32(len(toks)); c.rel('tok%d' % i)
        c.u32(len(named)); c.rel('cw%d' % i); c.rel('cn%d' % i)
        c.label('tok%d' % i)
        for t in toks:
            c.u32(t)
        c.label('cw%d' % i)
        for reg, count, _ in named:
            c.u32(reg | count << 16)
        c.label('cn%d' % i)
        for k in range(len(named)):
            c.rel('cname%d_%d' % (i, k))
        for k, (_, _, name) in enumerate(named):
            c.label('cname%d_%d' % (i, k))
            c.raw(name.encode() + b'\0')
        struct.pack_into('<I', c.buf, at, len(c.buf) - start - 8)

# Pass flags: the fog colour a pass fogs towards while the device's fog is
# on. Without one of these the pass takes the device's own (the world's fog
# and haze colour): what a pass blended by source alpha or drawn opaque
# wants. A pass that adds or multiplies names the colour that leaves what is
# behind unchanged.
PASS_FOG_BLACK, PASS_FOG_GREY, PASS_FOG_WHITE = 0x80, 0x100, 0x200


def dx9s_chunk(samplers, shaders, versions, render, stages=(), flags=0):
    """A "DX9S" chunk: the samplers ((texture index, state words) each), the
    shaders (the pixel shader, then the vertex shader, see shader_records)
    and one technique "high" of one pass drawing with them: `versions` the
    pixel and vertex versions (pixel | vertex << 16), `render` the pass's
    render-state block, `stages` the pass's (texture-coordinate word, stage
    reference) pairs (none by default) and `flags` its pass flags (cull
    none and the device's fog colour by default)."""
    c = Chunk()
    c.raw(b'DX9S')
    c.u32(0)
    c.u32(len(samplers)); c.rel('samplers')
    c.u32(len(shaders)); c.rel('shaders')
    c.u32(1); c.rel('techs')
    sampler_records(c, samplers)
    shader_records(c, shaders)
    c.label('techs')
    c.rel('tech0')
    c.label('tech0')
    c.raw(b'TECH'); c.u32(0); c.rel('tname'); c.u32(0)
    c.u32(1); c.rel('passes')
    c.u32(versions)
    c.label('tname')
    c.raw(b'high\0')
    c.label('passes')
    c.rel('pass0')
    c.label('pass0')
    c.raw(b'PASS'); c.u32(0)
    c.u32(len(render)); c.rel('rb')
    c.u32(len(samplers)); c.rel('si')
    c.u32(0); c.u32(1)                            # pixel shader 0, vertex shader 1
    c.u32(len(stages)); c.rel('words'); c.rel('refs')
    c.u32(0)                                      # no lighting
    c.u32(flags)
    c.label('rb')
    for w in render:
        c.u32(w)
    c.label('si')
    for i in range(len(samplers)):
        c.u32(i)
    c.label('words')
    for word, _ in stages:
        c.u32(word)
    c.label('refs')
    for _, ref in stages:
        c.u32(ref & 0xFFFFFFFF)
    return c.finish()


def blend_block(blend):
    """The render states of a pass drawn over what is there by source alpha,
    or drawn opaque."""
    return block({D3DRS_ALPHABLENDENABLE: 1, D3DRS_SRCBLEND: SRCALPHA, D3DRS_DESTBLEND: INVSRCALPHA}
                 if blend else {D3DRS_ALPHABLENDENABLE: 0}, 2)


def generator_main(source, tool):
    """A generator's command line: TOOL [--check] OUT writes the source, or
    checks that OUT is what it writes."""
    args = sys.argv[1:]
    check = bool(args) and args[0] == '--check'
    if check:
        args = args[1:]
    if len(args) != 1:
        sys.exit('usage: %s [--check] OUT' % tool)
    text = source()
    if check:
        with open(args[0]) as f:
            if f.read() != text:
                sys.exit('%s is not the output of %s' % (args[0], tool))
    else:
        with open(args[0], 'w') as f:
            f.write(text)


def chunk(pixel, filters, blend):
    """One technique "high" (ps 2.0, vs 1.1) of one pass; `filters` gives
    each sampler's (material texture, filter)."""
    tokens, consts = pixel
    samplers = [(texture, block({D3DSAMP_ADDRESSU: CLAMP, D3DSAMP_ADDRESSV: CLAMP, D3DSAMP_MAGFILTER: filt,
                                 D3DSAMP_MINFILTER: filt}, 1)) for texture, filt in filters]
    shaders = [(tokens, consts), (screen_vs(), [])]
    # A screen pass has no depth of its own to fog by: black, as the
    # passes have always named.
    return dx9s_chunk(samplers, shaders, 0x0200 | 0x0101 << 16, blend_block(blend), flags=PASS_FOG_BLACK)


# In the order of the pass table.
PASSES = [
    ('motion blur', ps_motion_blur(), [(0, LINEAR)], True),
    ('blur, first direction', ps_blur(0), [(0, LINEAR)], False),
    ('blur, second direction', ps_blur(1), [(0, LINEAR)], False),
    ('bloom', ps_bloom(), [(0, LINEAR), (1, LINEAR)], False),
    ('bloom and saturation', ps_bloom(saturation=True), [(0, LINEAR), (1, LINEAR)], False),
    ('bloom and tint', ps_bloom(saturation=True, tint=True), [(0, LINEAR), (1, LINEAR)], False),
    ('bloom, tint and distortion', ps_bloom(saturation=True, tint=True, distort=True), [(0, LINEAR), (1, LINEAR)],
     False),
    ('bloom, half strength', ps_bloom(half=True), [(0, LINEAR), (1, LINEAR)], False),
    ('copy', ps_copy(), [(0, LINEAR)], False),
    ('downsample', ps_downsample(), [(0, LINEAR)], False),
]


def source():
    out = ['// Generated by Tools/Data/MkShaders/mkpostfx.py: the "DX9S" shader chunks of the post-processing',
           '// passes. Edit the generator, not this file.',
           '#include "Engine/Gr/PostProc.h"', '', 'namespace {', '']
    for i, (name, pixel, filters, blend) in enumerate(PASSES):
        data = chunk(pixel, filters, blend)
        out.append('// %s' % name)
        out.append('const uint8_t kChunk%d[%d] = {' % (i, len(data)))
        for k in range(0, len(data), 16):
            out.append('    ' + ', '.join('0x%02x' % b for b in data[k:k + 16]) + ',')
        out.append('};')
    out += ['', 'struct Entry {', '    const uint8_t* data;', '    uint32_t size;', '};',
            'const Entry kChunks[POSTPROC_PASS_COUNT] = {']
    for i in range(len(PASSES)):
        out.append('    {kChunk%d, sizeof kChunk%d},' % (i, i))
    out += ['};', '', '}  // namespace', '',
            'const uint8_t* PostProcPassShaderChunk(uint32_t pass, uint32_t* size) {',
            '    if (pass >= POSTPROC_PASS_COUNT) return *size = 0, nullptr;',
            '    *size = kChunks[pass].size;', '    return kChunks[pass].data;', '}', '']
    return '\n'.join(out)


if __name__ == '__main__':
    generator_main(source, 'mkpostfx.py')
