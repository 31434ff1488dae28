#!/usr/bin/env python3
"""Writes the "DX9S" chunk fixtures of the shader-side tests.

An independent writer of the chunk layout (pools of sampler blocks and
shaders, techniques of passes, signed offsets counted from the field that
holds them), so that a fault of the reader is not mirrored here. Run it
from anywhere: python3 mkdx9s.py <out dir>.
"""
import struct
import sys
import os


class Chunk:
    """Lays records out one after another; offsets are patched at the end."""

    def __init__(self):
        self.buf = bytearray()
        self.patches = []  # (field position, target label)
        self.labels = {}

    def here(self):
        return len(self.buf)

    def label(self, name):
        self.labels[name] = self.here()

    def u32(self, v):
        self.buf += struct.pack('<I', v & 0xFFFFFFFF)

    def i32(self, v):
        self.buf += struct.pack('<i', v)

    def rel(self, target):
        self.patches.append((self.here(), target))
        self.u32(0)

    def bytes(self, b):
        self.buf += b

    def align(self):
        while len(self.buf) % 4:
            self.buf += b'\0'

    def finish(self, size_adjust=0):
        for at, target in self.patches:
            dest = self.labels[target] if isinstance(target, str) else target
            struct.pack_into('<i', self.buf, at, dest - at)
        struct.pack_into('<I', self.buf, 4, len(self.buf) - 8 + size_adjust)
        return bytes(self.buf)


PS_MOV_V0 = [0xFFFF0101, 0x00000001, 0x800F0000, 0x90E40000, 0x0000FFFF]
VS_WVP = [0xFFFE0101, 0x0000001F, 0x80000000, 0x900F0000,
          0x00000014, 0xC00F0000, 0x90E40000, 0xA0E40000, 0x0000FFFF]

D3DSAMP_ADDRESSU, D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER, D3DSAMP_MIPFILTER = 1, 5, 6, 7
D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND = 27, 19, 20


def sampler_block(states):
    mask = 0
    for s in states:
        mask |= 1 << s
    return [mask] + [states[s] for s in sorted(states)]


def render_block(states):
    lo = hi = 0
    for s in states:
        if s < 32:
            lo |= 1 << s
        else:
            hi |= 1 << (s - 32)
    return [lo, hi] + [states[s] for s in sorted(states)]


def build(kind='valid'):
    """One chunk; `kind` names the fault written into it."""
    c = Chunk()
    samplers = [(0, sampler_block({D3DSAMP_MAGFILTER: 2, D3DSAMP_MINFILTER: 2, D3DSAMP_MIPFILTER: 2})),
                (1, sampler_block({D3DSAMP_MINFILTER: 1}))]
    shaders = [('ps', PS_MOV_V0, [(0x10000, b'tint')]),
               ('vs', VS_WVP, [(0x40000, b'grWorldViewProj')])]
    techniques = [(b'medium', 0x0101, 0x0101), (b'high', 0x0104, 0x0101)]

    c.bytes(b'DX9S')
    c.u32(0)                       # size, patched
    c.u32(len(samplers)); c.rel('samplers')
    c.u32(len(shaders)); c.rel('shaders')
    c.u32(len(techniques)); c.rel('techs')

    # Sampler pool.
    c.label('samplers')
    for i in range(len(samplers)):
        c.rel('sampler%d' % i)
    for i, (tex, block) in enumerate(samplers):
        c.label('sampler%d' % i)
        c.i32(tex); c.u32(len(block)); c.rel('sblock%d' % i)
        c.label('sblock%d' % i)
        for w in block:
            c.u32(w)

    # Shader pool: each record holds its tokens, constants and names.
    c.label('shaders')
    for i in range(len(shaders)):
        c.rel('shader%d' % i)
    for i, (_, tokens, consts) in enumerate(shaders):
        c.label('shader%d' % i)
        start = c.here()
        c.u32(0)
        length_at = c.here(); c.u32(0)
        c.u32(len(tokens)); c.rel('tok%d' % i)
        c.u32(len(consts)); c.rel('cw%d' % i); c.rel('cn%d' % i)
        c.label('tok%d' % i)
        for t in tokens:
            c.u32(t)
        c.label('cw%d' % i)
        for w, _ in consts:
            c.u32(0x0FFFF if kind == 'small-constant' and i == 0 else w)
        c.label('cn%d' % i)
        for k in range(len(consts)):
            c.rel('cname%d_%d' % (i, k))
        for k, (_, name) in enumerate(consts):
            c.label('cname%d_%d' % (i, k))
            c.bytes(name + b'\0')
        c.align()
        struct.pack_into('<I', c.buf, length_at, c.here() - start - 8)

    # Techniques and passes.
    c.label('techs')
    for i in range(len(techniques)):
        c.rel('tech%d' % i)
    for i, (name, ps, vs) in enumerate(techniques):
        c.label('tech%d' % i)
        c.bytes(b'TECH'); c.u32(0); c.rel('tname%d' % i); c.u32(0)
        c.u32(1); c.rel('passes%d' % i)
        c.buf += struct.pack('<HH', ps, vs)
        c.label('tname%d' % i)
        c.bytes(name + b'\0')
        c.align()
        c.label('passes%d' % i)
        c.rel('pass%d' % i)
        c.label('pass%d' % i)
        render = render_block({D3DRS_SRCBLEND: 5, D3DRS_DESTBLEND: 6, D3DRS_ALPHABLENDENABLE: 1})
        sampler_indices = [0, 1] if kind != 'bad-sampler' else [0, 2]
        stages = 2 if kind != 'stage-count' else 8
        pixel = 0 if kind != 'bad-pixel' else len(shaders)
        vertex = 1 if i == 0 else len(shaders)  # medium: binary; high: generated
        c.bytes(b'PASS'); c.u32(0)
        c.u32(len(render)); c.rel('rb%d' % i)
        c.u32(len(sampler_indices)); c.rel('si%d' % i)
        c.u32(pixel); c.u32(vertex)
        c.u32(stages); c.rel('words%d' % i); c.rel('refs%d' % i)
        c.u32(0x1)                  # lighting bits: diffuse
        c.u32(0x200)                # fog colour white
        c.label('rb%d' % i)
        for w in render:
            c.u32(w)
        c.label('si%d' % i)
        for s in sampler_indices:
            c.u32(s)
        c.label('words%d' % i)
        for k in range(stages):
            c.u32([0x0, 0x2B][k % 2])
        c.label('refs%d' % i)
        for k in range(stages):
            c.i32([0x100, 5][k % 2])

    data_end = c.here()
    if kind == 'negative-rel':
        # The technique array offset points 64 bytes before the chunk.
        c.patches = [(at, t) for at, t in c.patches if at != 28]
        c.patches.append((28, -64))
    if kind == 'overlong-name':
        # The last technique's name runs to the end without a NUL.
        c.patches = [(at, t) for at, t in c.patches if t != 'tname1']
        c.patches.append((c.labels['tech1'] + 8, data_end))
        c.bytes(b'highhighhigh')
    if kind == 'name-outside':
        c.patches = [(at, t) for at, t in c.patches if t != 'cname0_0']
        c.patches.append((c.labels['cn0'], data_end + 4096))
    out = c.finish(size_adjust=64 if kind == 'truncated' else 0)
    return out


KINDS = ['valid', 'truncated', 'negative-rel', 'overlong-name', 'name-outside', 'bad-pixel', 'bad-sampler',
         'stage-count', 'small-constant']

if __name__ == '__main__':
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'data')
    os.makedirs(out_dir, exist_ok=True)
    for k in KINDS:
        with open(os.path.join(out_dir, 'dx9s-%s.bin' % k), 'wb') as f:
            f.write(build(k))
