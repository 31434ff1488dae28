#!/usr/bin/env python3
"""Build template codes, written from the bit layout alone.

A code is a bit stream packed least significant bit first and carried by
the standard Base64 alphabet, six bits a character (bit 0 of a character's
value is the earliest of its bits), the last character filled with zero
bits, no padding. Layout: tag 6 (14 skills, 15 equipment), version 4 (0);
skills: primary 4, secondary 4, attribute count 4, {id 6, rank 4} each,
eight skill ids of 12 bits; equipment: item count 3, {slot 4, item id 9,
upgrade count 2, upgrade ids of 9 each, dye 4} each.

  tplcode.py encode-skills PRIMARY SECONDARY ATTR:RANK,... S1,...,S8
  tplcode.py encode-equipment SLOT:ITEM:DYE[:UP[:UP[:UP]]] ...
  tplcode.py decode CODE|@FILE        (prints the record as one line)
"""
import sys

ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"


class Bits:
    def __init__(self):
        self.bits = []

    def put(self, width, value, limit):
        if not 0 <= value <= limit:
            raise ValueError(f"{value} is outside 0..{limit}")
        self.bits.extend((value >> i) & 1 for i in range(width))

    def text(self):
        out = []
        for start in range(0, len(self.bits), 6):
            chunk = self.bits[start:start + 6]
            out.append(ALPHABET[sum(b << i for i, b in enumerate(chunk))])
        return "".join(out)


class Source:
    def __init__(self, text):
        self.bits = []
        for ch in text:
            if ch not in ALPHABET:
                break
            v = ALPHABET.index(ch)
            self.bits.extend((v >> i) & 1 for i in range(6))
        self.pos = 0

    def take(self, width, limit):
        if self.pos + width > len(self.bits):
            raise ValueError("code ends early")
        v = sum(self.bits[self.pos + i] << i for i in range(width))
        self.pos += width
        if v > limit:
            raise ValueError(f"{v} is outside 0..{limit}")
        return v


def encode_skills(primary, secondary, attributes, skills):
    b = Bits()
    b.put(6, 14, 63)
    b.put(4, 0, 15)
    if primary == 0:
        raise ValueError("no primary profession")
    b.put(4, primary, 10)
    b.put(4, secondary, 10)
    b.put(4, len(attributes), 12)
    for ident, rank in attributes:
        b.put(6, ident, 50)
        b.put(4, rank, 12)
    if len(skills) != 8:
        raise ValueError("eight skills")
    for s in skills:
        b.put(12, s, 3421)
    return b.text()


def encode_equipment(items):
    b = Bits()
    b.put(6, 15, 63)
    b.put(4, 0, 15)
    b.put(3, len(items), 7)
    for slot, item, dye, upgrades in items:
        b.put(4, slot, 8)
        b.put(9, item, 339)
        b.put(2, len(upgrades), 3)
        for u in upgrades:
            b.put(9, u, 389)
        b.put(4, dye, 13)
    return b.text()


def decode(text):
    s = Source(text)
    tag = s.take(6, 63)
    if s.take(4, 15) != 0:
        raise ValueError("unknown version")
    if tag == 14:
        primary = s.take(4, 10)
        if primary == 0:
            raise ValueError("no primary profession")
        secondary = s.take(4, 10)
        attributes = [(s.take(6, 50), s.take(4, 12)) for _ in range(s.take(4, 12))]
        skills = [s.take(12, 3421) for _ in range(8)]
        return ("skills", primary, secondary, attributes, skills)
    if tag == 15:
        items = []
        for _ in range(s.take(3, 7)):
            slot, item = s.take(4, 8), s.take(9, 339)
            upgrades = [s.take(9, 389) for _ in range(s.take(2, 3))]
            items.append((slot, item, s.take(4, 13), upgrades))
        return ("equipment", items)
    raise ValueError("not a template code")


def main(argv):
    if len(argv) >= 2 and argv[1] == "encode-skills" and len(argv) == 6:
        attrs = [tuple(int(x) for x in a.split(":")) for a in argv[4].split(",") if a]
        print(encode_skills(int(argv[2]), int(argv[3]), attrs, [int(x) for x in argv[5].split(",")]))
    elif len(argv) >= 2 and argv[1] == "encode-equipment":
        items = []
        for arg in argv[2:]:
            f = [int(x) for x in arg.split(":")]
            items.append((f[0], f[1], f[2], f[3:]))
        print(encode_equipment(items))
    elif len(argv) == 3 and argv[1] == "decode":
        text = open(argv[2][1:], encoding="latin-1").read() if argv[2].startswith("@") else argv[2]
        print(decode(text))
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
