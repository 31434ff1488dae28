#!/usr/bin/env python3
"""Prints the sections of a UTF-16 profile as Python's configparser reads
them, one line each: the section name, then its keys. Sections whose names
differ only in letter case are merged under the first spelling, and keys
likewise, as the client's profile reader treats names."""
import configparser
import sys

parser = configparser.ConfigParser(interpolation=None, strict=False)
parser.optionxform = str
parser.read(sys.argv[1], encoding="utf-16")
merged = {}
for section in parser.sections():
    name, keys = merged.setdefault(section.lower(), (section, []))
    for key in parser[section].keys():
        if key.lower() not in (k.lower() for k in keys):
            keys.append(key)
for name, keys in merged.values():
    print(name, *keys)
