"""The data archive: one file holding many files addressed by 32-bit file
ids, each made of streams told apart by an 8-bit key (0 the main content).
Written here from the on-disk format alone, as a freshly committed archive:

  block 0       the 32-byte header {'3' 'C' 'V' 0x1A, header size 32, block
                size 512, CRC-32 of bytes 0-11, table offset (64-bit), table
                size, flags 0}
  then          every stream's bytes, each from a block boundary, stored as
                they are (no trailer)
  then          the directory: {file id, first entry} pairs, 8 bytes each
  then          the master file table: 24-byte entries {offset (64-bit), size,
                trailer length (16-bit), flags (8-bit), key (8-bit), next,
                CRC-32}; entry 0 is the table's own record {0x1A74664D,
                generation, 0, entry count, 0, 0}, entry 1 the header, 2 the
                directory, 3 the table (its CRC field the CRC of the table
                without entry 3), 4 to 15 zero, and files from 16 on: a
                file's first stream has flags 3 and links the others (flags
                1) through next

All integers are little-endian, every item is padded to whole blocks and the
CRC is CRC-32 (the reflected 0xEDB88320 polynomial, as zlib's).
"""
import struct
import zlib

BLOCK = 512
HEADER_SIZE = 32
SIGNATURE = b"3CV\x1a"
TABLE_SIGNATURE = 0x1A74664D
RESERVED = 16
ENTRY = struct.Struct("<QIHBBII")
assert ENTRY.size == 24
FIRST, IN_USE = 3, 1
MAX_ID = 0xFFFFFFFF
MAX_STREAM = 0xFFFFFFFF  # a stream's size is a 32-bit field


class ArchiveError(ValueError):
    pass


def _pad(n):
    return -n % BLOCK


def _entry(offset=0, size=0, trailer=0, flags=0, key=0, next_=0, crc=0):
    return ENTRY.pack(offset, size, trailer, flags, key, next_, crc)


def build(files):
    """files: {(file id, stream key): bytes} -> the archive's bytes. Ids run
    from 1 to 0xFFFFFFFF, keys from 0 to 255; every file needs stream 0
    (its first entry)."""
    streams = {}
    for (fid, key), data in files.items():
        if not (1 <= fid <= MAX_ID):
            raise ArchiveError("file id %r is outside 1..%d" % (fid, MAX_ID))
        if not (0 <= key <= 255):
            raise ArchiveError("stream key %r of file %d is outside 0..255" % (key, fid))
        if len(data) > MAX_STREAM:
            raise ArchiveError("file %d stream %d is larger than 4 GiB" % (fid, key))
        streams.setdefault(fid, {})[key] = bytes(data)
    for fid, keys in streams.items():
        if 0 not in keys:
            raise ArchiveError("file %d has no stream 0" % fid)

    out = bytearray(HEADER_SIZE + _pad(HEADER_SIZE))

    def put(data):
        offset = len(out)
        out.extend(data)
        out.extend(bytes(_pad(len(data))))
        return offset

    # Stream entries in id order, each file's stream 0 first and the others
    # by key, linked in that order.
    entries, directory = [], []
    for fid in sorted(streams):
        keys = sorted(streams[fid])
        first = RESERVED + len(entries)
        directory.append((fid, first))
        for n, key in enumerate(keys):
            data = streams[fid][key]
            offset = put(data) if data else 0
            next_ = first + n + 1 if n + 1 < len(keys) else 0
            entries.append(_entry(offset, len(data), 0, FIRST if n == 0 else IN_USE, key, next_,
                                  zlib.crc32(data) if data else 0))

    dir_bytes = b"".join(struct.pack("<II", fid, index) for fid, index in directory)
    dir_offset = put(dir_bytes) if dir_bytes else 0
    count = RESERVED + len(entries)
    table_offset = len(out)
    table_size = count * ENTRY.size
    table = bytearray()
    table += struct.pack("<IIIIII", TABLE_SIGNATURE, 1, 0, count, 0, 0)
    table += _entry(0, HEADER_SIZE, 0, FIRST)
    table += _entry(dir_offset, len(dir_bytes), 0, FIRST, 0, 0, zlib.crc32(dir_bytes) if dir_bytes else 0)
    rest = bytes(ENTRY.size * (RESERVED - 4)) + b"".join(entries)
    table_crc = zlib.crc32(rest, zlib.crc32(bytes(table)))
    table += _entry(table_offset, table_size, 0, FIRST, 0, 0, table_crc)
    table += rest
    assert len(table) == table_size
    put(bytes(table))

    head = SIGNATURE + struct.pack("<II", HEADER_SIZE, BLOCK)
    head += struct.pack("<I", zlib.crc32(head))
    head += struct.pack("<QII", table_offset, table_size, 0)
    out[0:HEADER_SIZE] = head
    return bytes(out)
