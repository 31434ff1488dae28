#!/usr/bin/python3
"""Extracts the graphics page's quality preset table from the design tables
(a markdown file, given as the first argument) and prints, for each preset,
the preference keys and values the page is to store, one line per preset:

    <preset> <Key>=<value> ...

Two tables are read: the presets (one row per slider value, one column per
quality item) and the table that names each item's preference entry. "on"
and "off" become 1 and 0, as flags are stored. The output is the fixture
Tests/Ui/Pregame/data/options-presets.txt; the page's test compares the
preference file it writes with it."""
import re
import sys


def table_after(lines, heading):
    """The rows (lists of cell texts) of the first table after a line that
    starts with `heading`."""
    at = next(i for i, l in enumerate(lines) if l.startswith(heading))
    rows = []
    for line in lines[at + 1:]:
        if line.startswith("|"):
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if not all(re.fullmatch(r":?-+:?", c) for c in cells):
                rows.append(cells)
        elif rows:
            break
    return rows


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        lines = f.read().splitlines()
    presets = table_after(lines, "Quality presets (slider value")
    targets = table_after(lines, "Where each item goes")
    keys = {}
    for item, _applied, preference in targets[1:]:
        names = re.findall(r"`([A-Za-z]+)`", preference)
        if len(names) != 1:
            sys.exit(f"no preference named for {item!r}: {preference!r}")
        keys[item] = names[0]
    header = presets[0]
    values = {"on": "1", "off": "0"}
    print("# preset, then each preference key the preset stores with its value")
    for row in presets[1:]:
        out = [row[0]]
        for item, cell in zip(header[1:], row[1:]):
            if item not in keys:
                sys.exit(f"item {item!r} has no preference row")
            value = values.get(cell, cell)
            if not value.isdigit():
                sys.exit(f"preset {row[0]}: {item} = {cell!r} is no number")
            out.append(f"{keys[item]}={value}")
        print(" ".join(out))


if __name__ == "__main__":
    main()
