#!/usr/bin/python3
"""Writes the set of game files the test file servers offer.

Built here from readable descriptions with struct and zlib only (nothing of
the client's own writers): a dependency list, an executable image, the
portal stand-in, a chunked file, a stripped client map, a 256 x 256 DXT3 terrain texture, plain files with
dependencies and one large file that spans many data messages, and the model files of the
character creation doll's pieces (a plain model with its texture, and a composite manifest's
two part models).

Output: Tests/Integration/data/file-set.txt, lines
  announce DEPFILEID EXEFILEID
  file FILEID BASEID CRC HEXBYTES        (CRC = zlib.crc32(data + le32(file id)))
  want BASEID...                         (what the client asks for)
  closure FILEID:BASEID...               (what it must end up holding)
  doll ITEM EQUIPSLOT MODELBASEID [MANIFEST BASEID...]
                                         (a doll piece: the item, its equipment slot, its
                                          model file and, for a composite, the manifest's files)
"""
import struct
import sys
import zlib
from pathlib import Path

OUT = Path(__file__).resolve().parents[3] / 'Tests/Integration/data/file-set.txt'


def chunked(kind, chunks):
    data = b'ffcv' + bytes([kind])
    for cid, body in chunks:
        data += struct.pack('<II', cid, len(body)) + body
    return data


def stripped_map():
    """The map fixture generator's stripped client map (Tools/Data/MkMapFixtures)."""
    sys.path.insert(0, str(Path(__file__).resolve().parents[1] / 'MkMapFixtures'))
    import mk_map_fixtures as maps
    return maps.riff(5, maps.client_chunks(maps.STRIPPED))


def terrain_texture():
    """A 256 x 256 DXT3 terrain texture as a one-level "attx" picture (the
    terrain texture model's generator, Tools/Data/MkMapFixtures)."""
    sys.path.insert(0, str(Path(__file__).resolve().parents[1] / 'MkMapFixtures'))
    import trn_tex_model as tex
    return tex.attx(tex.picture(0x3200))


def text_lines(title, n):
    return ''.join('%s line %d: the quick brown fox jumps over the lazy dog\n' % (title, i)
                   for i in range(n)).encode()


# base id -> (file id, content, dependency base ids)
FILES = {
    0x1006: (0x1206, b'MZ' + b'\0' * 58 + struct.pack('<I', 64) + b'PE\0\0' + text_lines('executable', 20), []),
    0x2100: (0x2105, b'\x7fELF' + text_lines('portal stand-in', 12), []),
    0x3000: (0x3007, chunked(8, [(1, b'model header'), (2, text_lines('chunk', 30))]), [0x3100, 0x3200]),
    0x3100: (0x3101, text_lines('needed by the model', 40), [0x3300]),
    0x3200: (0x3202, terrain_texture(), []),
    0x3300: (0x3301, text_lines('large file', 1600), []),
    0x3400: (0x3403, stripped_map(), [0x3000, 0x2100]),
    0x3900: (0x3901, text_lines('never asked for', 5), []),
    # The creation doll's pieces: a torso model needing its texture, and the
    # legs' composite whose manifest names two part models.
    0x5000: (0x5004, chunked(8, [(1, b'torso model'), (2, text_lines('torso mesh', 20))]), [0x5200]),
    0x5100: (0x5101, chunked(8, [(1, b'legs composite'), (3, b'manifest')]), []),
    0x5110: (0x5112, chunked(8, [(1, b'legs upper'), (2, text_lines('upper mesh', 12))]), []),
    0x5111: (0x5113, chunked(8, [(1, b'legs lower'), (2, text_lines('lower mesh', 12))]), []),
    0x5200: (0x5203, b'ATTX' + text_lines('torso texture', 30), []),
}
WANT = [0x3400]
# item, equipment slot, model base id, manifest base ids
DOLL = [
    (701, 2, 0x5000, []),
    (702, 3, 0x5100, [0x5110, 0x5111]),
]


def dep_list():
    words = [0]
    for base, (fid, _, deps) in FILES.items():
        words += [fid, base] + deps + [0]
    return struct.pack('<%dI' % len(words), *words)


def closure(bases):
    seen, order = set(), []

    def visit(b):
        if b in seen:
            return
        seen.add(b)
        for d in FILES[b][2]:
            visit(d)
        order.append(b)

    for b in bases:
        visit(b)
    return order


def main():
    dep_id, exe_id = 0x1101, FILES[0x1006][0]
    all_files = {0x1001: (dep_id, dep_list())}
    for base, (fid, content, _) in FILES.items():
        all_files[base] = (fid, content)
    lines = ['announce %x %x' % (dep_id, exe_id)]
    for base, (fid, content) in sorted(all_files.items()):
        crc = zlib.crc32(content + struct.pack('<I', fid)) & 0xFFFFFFFF
        lines.append('file %x %x %08x %s' % (fid, base, crc, content.hex()))
    lines.append('want ' + ' '.join('%x' % b for b in WANT))
    lines.append('closure ' + ' '.join('%x:%x' % (FILES[b][0], b) for b in closure(WANT)))
    for item, equip, model, manifest in DOLL:
        lines.append('doll %d %d %x%s' % (item, equip, model, ''.join(' %x' % b for b in manifest)))
    OUT.parent.mkdir(parents=True, exist_ok=True)
    OUT.write_text('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
