"""String files: the records the client's text cache reads, one per text id
in id order, each {16-bit record size, 16-bit base, 8-bit bits per
character, 8-bit 0, payload}. A plain record (16 bits) holds UTF-16; a
packed record holds codes of `bits` bits, 1 to 31 from the shared character
table below and 32 up for base + (code - 32). Written from the file format
alone; shared by the text fixtures (Tools/Data/MkTextFixtures/mktext.py) and the
data maker (mkdata.py).
"""
import struct

# Characters of the record codes 1..31 (shared with the client's reader).
CODE_CHARS = "\n !\"%&'()+,-./0123456789:;<>?[]"
assert len(CODE_CHARS) == 31

# Records per string file: file k holds the ids k * 1024 to k * 1024 + 1023.
PER_FILE = 1024


def plain_record(text):
    payload = text.encode("utf-16-le")
    return struct.pack("<HHBB", 6 + len(payload), 0, 16, 0) + payload


def packed_record(text):
    others = [ord(c) for c in text if c not in CODE_CHARS]
    base = min(others) if others else 0x41
    top = max(others) if others else base
    bits = 1
    while (1 << bits) <= top - base + 32:
        bits += 1
    if bits > 16 or base == 0:
        return plain_record(text)
    codes = [CODE_CHARS.index(c) + 1 if c in CODE_CHARS else ord(c) - base + 32 for c in text]
    acc, have, out = 0, 0, bytearray()
    for code in codes:
        acc |= code << have
        have += bits
        while have >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            have -= 8
    if have:
        out.append(acc & 0xFF)
    return struct.pack("<HHBB", 6 + len(out), base, bits, 0) + bytes(out)


def string_file(texts, index, record=plain_record):
    """File `index` of a language: the records of its PER_FILE ids, texts[id]
    where given and empty otherwise."""
    first = index * PER_FILE
    return b"".join(record(texts.get(tid, "")) for tid in range(first, first + PER_FILE))
