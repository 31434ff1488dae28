#!/usr/bin/env python3
"""Independent evaluation of the driver compatibility tables.

The two tables are kept here in their written form (ranges per vendor,
rule rows grouped as written) and expanded by this script on its own; it
writes, for a fixed list of adapters, the compatibility word, vendor and
chip codes, tiers and family name that the rules give. The C++ test reads
the output (compat_cases.txt) and compares the back end's answers.

Usage: compat_eval.py > compat_cases.txt
"""
import re
import sys

CHIPS = """
0x121A | 1 | 0x0003-0x0004 -> 1; 0x0005 -> 2; 0x0007 -> 3; 0x0009 -> 4
0x3D3D | 2 | 0x0004-0x0005 -> 5; 0x1004 -> 5; 0x0007 -> 6; 0x0009 -> 6; 0x0100 -> 6; 0x0301 -> 6; 0x3D04-0x3D07 -> 6; 0x000A -> 7
0x1002 | 3 | 0x4742-0x4750 -> 8; 0x4C47-0x4C54 -> 8; 0x5041-0x5058 -> 9; 0x5245-0x534E -> 9; 0x4C46 -> 9; 0x4335-0x4337 -> 10; 0x4337 -> 11; 0x4C59-0x4C5A -> 11; 0x4C57 -> 12; 0x4237 -> 13; 0x4437 -> 13; 0x5159-0x515A -> 13; 0xCAB3 -> 13; 0x5144 -> 14; 0x5157 -> 15; 0x4242 -> 16; 0x5148-0x5155 -> 16; 0x4966-0x496F -> 17; 0x4C64 -> 17; 0x4C66 -> 17; 0x4C67-0x4C6F -> 17; 0x514D-0x516D -> 18; 0x5833-0x5838 -> 18; 0x7834 -> 18; 0x5960-0x5964 -> 19; 0x5940-0x5942 -> 19; 0x5D44 -> 19; 0x5C41 -> 19; 0x5C43 -> 19; 0x5C61-0x5C63 -> 19; 0x4150-0x4152 -> 20; 0x4E44-0x4E45 -> 21; 0x4E64-0x4E65 -> 21; 0x4E50 -> 21; 0x4148 -> 22; 0x4168 -> 22; 0x4E48-0x4E49 -> 22; 0x4E4A-0x4E4B -> 22; 0x4E68-0x4E6B -> 22; 0x5B60 -> 23; 0x5B70 -> 23; 0x5B64 -> 23; 0x5B74 -> 23; 0x3E50 -> 24; 0x3E70 -> 24; 0x3E54 -> 24; 0x3E74 -> 24; 0x4A48-0x4A4E -> 25; 0x4A68-0x4A6E -> 25; 0x5548-0x5554 -> 25; 0x5568 -> 25
0x8086 | 4 | 0x7800 -> 26; 0x7120-0x712A -> 27; 0x1132 -> 28; 0x2562 -> 29; 0x2582 -> 30; 0x2782 -> 30; 0x2592 -> 30; 0x2792 -> 30; 0x2772 -> 31; 0x2776 -> 31; 0x27A2 -> 31; 0x27A6 -> 31; 0x2972-0x2973 -> 31; 0x29A2-0x29A3 -> 32; 0x2A02-0x2A03 -> 32; 0x2992-0x2993 -> 32
0x102B | 5 | 0x1000-0x1001 -> 33; 0x0520-0x0521 -> 34; 0x0525 -> 35; 0x1525 -> 36; 0x1527 -> 37; 0x2527 -> 37
0x12D2 | 6 | 0x0018-0x0019 -> 38
0x10DE | 6 | 0x0020 -> 39; 0x0028-0x002D -> 40; 0x00A0 -> 40; 0x002E-0x002F -> 40; 0x0100-0x010F -> 41; 0x0110-0x011F -> 42; 0x0150-0x015F -> 42; 0x0170-0x0173 -> 42; 0x0174-0x017C -> 45; 0x0180-0x018F -> 42; 0x0200-0x020F -> 43; 0x0250-0x025F -> 44; 0x0280-0x028F -> 44; 0x0300-0x030F -> 46; 0x0310-0x031F -> 46; 0x0321-0x0324 -> 47; 0x0330-0x0338 -> 46; 0x0341-0x0343 -> 46; 0x031A-0x031B -> 48; 0x0324-0x032C -> 48; 0x014F -> 49; 0x0221 -> 49; 0x00F3 -> 49; 0x0161-0x0162 -> 49; 0x0167 -> 49; 0x0164 -> 49; 0x00F1-0x00F2 -> 50; 0x0140-0x0148 -> 50; 0x0040-0x004E -> 51; 0x00F0 -> 51; 0x00F9 -> 51; 0x00C0-0x00C1 -> 51; 0x00C2 -> 51; 0x00C8 -> 51; 0x00C9 -> 51; 0x0091-0x0092 -> 52; 0x0099 -> 52
0x5333 | 7 | 0x8A20-0x8A21 -> 53; 0x8A22-0x8A23 -> 54; 0x8C10-0x8C12 -> 54; 0x9102 -> 55
0x1039 | 8 | 0x6300 -> 56
0x1023 | 9 | 0x9880-0x9800 -> 57 (an empty range: the row only sets the vendor code)
"""

RULES = """
0 | 3 | 8 | any | any | 0x8000
1 | 3 | 9 | any | any | 0x8000
2 | 6 | 38 | any | any | 0x20
3 | 6 | any | any | below 6.0.0.0 | 0x4000
4 | 6 | any | any | 4.13.1.1240 only | 0x100
5 | 6 | any | any | 5.13.1.1240 only | 0x100
6 | 6 | any | any | below 6.13.10.4072 | 0x800000
7-9 | 6 | 41, 42, 43 | any | any | 0x200000
10 | 6 | 43 | any | any | 0x400
11-14 | 6 | 41, 42, 43, 44 | any | any | 0x1
15 | 6 | any | any | any | 0x1000000
16-18 | 3 | 13, 14, 15 | any | any | 0x10
19, 20 | 6 | 46 | any | 4.14.10.5664 to below 4.14.10.5673; 6.14.10.5664 to below 6.14.10.5673 | 0x8
21, 22 | 6 | 47 | any | the same two ranges | 0x8
23, 24 | 6 | 48 | any | the same two ranges | 0x8
25 | 4 | any | any | any | 0x80
26, 27 | 6 | any | 2, 3 | any | 0x2
28, 29 | 3 | 13 | any | 4.14.10.6094 to below 4.14.10.6497; 6.14.10.6094 to below 6.14.10.6497 | 0x40
30, 31 | 3 | 10 | any | the same two ranges | 0x40
32 | 4 | 27 | any | any | 0x1000
33, 34 | 6 | 39, 40 | any | any | 0x1000
35, 36 | 6 | any | any | 4.14.10.5664 to below 4.14.10.5673; 6.14.10.5664 to below 6.14.10.5673 | 0x200
37-40 | 3 | 16, 17, 18, 19 | any | any | 0x20000
41-43 | 4 | 30, 31, 32 | any | any | 0x4000040
44-47 | 4 | 26, 27, 28, 29 | any | any | 0x8000000
48-50 | 4 | 30, 31, 32 | any | any | 0x10000000
51-53 | 3 | any | 1, 2, 3 | 4.14.1.512 and above | 0x10800
54-56 | any | any | 1, 2, 3 | any | 0x10800
57 | 6 | any | 6 | any | 0x2000
58 | 3 | any | any | 4.14.10.0 to below 4.14.10.9138 | 0x400000
59 | 3 | any | any | 6.14.10.0 to below 6.14.10.6476 | 0x400000
60 | 6 | any | any | 4.14.10.0 to below 4.14.10.6176 | 0x400000
61 | 6 | any | any | 6.14.10.0 to below 6.14.10.6177 | 0x400000
"""

ANY = (0, 0xFFFFFFFFFFFFFFFF)


def version(text):
    a, b, c, d = (int(x) for x in text.split('.'))
    return a << 48 | b << 32 | c << 16 | d


def ranges(text, previous):
    text = text.strip()
    if text == 'any':
        return [ANY]
    if text.startswith('the same two ranges'):
        return previous
    out = []
    for part in text.split(';'):
        part = part.strip()
        m = re.fullmatch(r'below (\S+)', part)
        if m:
            out.append((0, version(m.group(1))))
            continue
        m = re.fullmatch(r'(\S+) only', part)
        if m:
            v = version(m.group(1))
            out.append((v, v + 1))
            continue
        m = re.fullmatch(r'(\S+) to below (\S+)', part)
        if m:
            out.append((version(m.group(1)), version(m.group(2))))
            continue
        m = re.fullmatch(r'(\S+) and above', part)
        if m:
            out.append((version(m.group(1)), ANY[1]))
            continue
        raise ValueError('version text: ' + part)
    return out


def values(text):
    text = text.strip()
    return [0] if text == 'any' else [int(x) for x in text.split(',')]


def row_numbers(text):
    out = []
    for part in text.split(','):
        part = part.strip()
        if '-' in part:
            a, b = part.split('-')
            out.extend(range(int(a), int(b) + 1))
        else:
            out.append(int(part))
    return out


def expand_rules():
    rules = {}
    previous = None
    for line in RULES.strip().splitlines():
        rows, vendor, chip, os_, ver, flags = [c.strip() for c in line.split('|')]
        numbers = row_numbers(rows)
        vendors, chips, oses = values(vendor), values(chip), values(os_)
        rng = ranges(ver, previous)
        if len(rng) > 1:
            previous = rng
        flags = int(flags, 16)
        # A group of rows varies along the one column that lists several
        # values, or along the version ranges.
        combos = []
        if len(chips) > 1:
            combos = [(vendors[0], c, oses[0], rng[0]) for c in chips]
        elif len(oses) > 1:
            combos = [(vendors[0], chips[0], o, rng[0]) for o in oses]
        elif len(rng) > 1:
            combos = [(vendors[0], chips[0], oses[0], r) for r in rng]
        else:
            combos = [(vendors[0], chips[0], oses[0], rng[0])]
        assert len(combos) == len(numbers), line
        for n, (v, c, o, r) in zip(numbers, combos):
            rules[n] = (v, c, o, r[0], r[1], flags)
    assert sorted(rules) == list(range(62)), sorted(rules)
    return [rules[i] for i in range(62)]


def expand_chips():
    rows = []
    for line in CHIPS.strip().splitlines():
        vid, vcode, text = [c.strip() for c in line.split('|')]
        for part in text.split(';'):
            part = re.sub(r'\(.*\)', '', part).strip()
            rng, chip = part.split('->')
            rng = rng.strip()
            lo, hi = (rng.split('-') if '-' in rng else (rng, rng))
            rows.append((int(vid, 16), int(lo, 16), int(hi, 16), int(vcode), int(chip)))
    assert len(rows) == 129, len(rows)
    return rows


CHIP_ROWS = expand_chips()
RULE_ROWS = expand_rules()

TIERS = {}
for c in (13, 14, 15):
    TIERS[c] = (1, 0)
for c in (16, 17, 19, 20, 21, 22, 23, 24, 30, 31, 32, 43, 44, 46, 49):
    TIERS[c] = (1, 1)
for c in (25, 50, 51, 52):
    TIERS[c] = (2, 2)
for c in (26, 27, 28, 29, 38, 39, 40, 41, 42):
    TIERS[c] = (0, 0)
for c in (45, 47, 48):
    TIERS[c] = (0, 1)
NAMES = {2: '3dlabs', 3: 'ati', 4: 'intel', 5: 'matrox', 6: 'nvidia', 8: 'sis'}


def evaluate(vendor_id, device_id, driver, os_code):
    vcode, chip = 0, 0
    for vid, lo, hi, vc, cc in CHIP_ROWS:
        if vid != vendor_id:
            continue
        vcode = vc
        if lo <= device_id <= hi:
            chip = cc
            break
    flags = 0
    for v, c, o, lo, hi, f in RULE_ROWS:
        if (v in (0, vcode)) and (c in (0, chip)) and (o in (0, os_code)) and lo <= driver < hi:
            flags |= f
    flags |= 1
    ta, tb = TIERS.get(chip, (2, 2))
    return flags, vcode, chip, ta, tb, NAMES.get(vcode, '-')


def cases():
    versions = set([0, ANY[1] - 1])
    for r in RULE_ROWS:
        for v in (r[3], r[4]):
            for d in (-1, 0, 1):
                if 0 <= v + d < ANY[1]:
                    versions.add(v + d)
    versions = sorted(versions)
    devices = set()
    for vid, lo, hi, _, _ in CHIP_ROWS:
        devices.update({(vid, lo), (vid, hi), (vid, (lo + hi) // 2)})
        if lo > 0:
            devices.add((vid, lo - 1))
        devices.add((vid, hi + 1))
    devices.update({(0x1AF4, 0x0D3D), (0, 0)})
    devices = sorted(devices)
    i = 0
    for vid, dev in devices:
        # every device with a rotating share of the versions and systems
        for k in range(6):
            yield vid, dev, versions[(i * 7 + k * 13) % len(versions)], (i + k) % 7
        i += 1
    # every version and system on one device of each vendor code
    for vid, dev in ((0x10DE, 0x0310), (0x1002, 0x5157), (0x1002, 0x4337), (0x8086, 0x2582), (0x121A, 0x0009)):
        for v in versions:
            for o in range(7):
                yield vid, dev, v, o


def main():
    out = sys.stdout
    out.write('# vendor device driver os -> flags vendorcode chipcode tierA tierB name\n')
    for vid, dev, ver, os_code in cases():
        f, vc, cc, ta, tb, name = evaluate(vid, dev, ver, os_code)
        out.write('%04x %04x %016x %d %08x %d %d %d %d %s\n' % (vid, dev, ver, os_code, f, vc, cc, ta, tb, name))


if __name__ == '__main__':
    main()
