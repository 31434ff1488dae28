#!/usr/bin/env python3
"""Model of the tabard registry's ids and reference counts, on a dict.

Usage: tabard-registry-model.py KEYS SEED OPS TABLESIZE [FREE...]
The registry starts empty of entries with the id table TABLESIZE slots long
and the free-id stack FREE (bottom first).
Draws OPS operations from the generator
    state = (state * 1103515245 + 12345) mod 2^31
(one draw each): when some ids are held and (state >> 16) mod 3 == 0, the
held id at index (state >> 4) mod len(held) is released (the last held id
takes its place in the list); otherwise key (state >> 4) mod KEYS is
acquired and its id appended to the held list. Ids start at 1; a freed id
goes on a stack and the most recently freed is reused first; otherwise the
next new id is the id table's size. Prints
    fnv live tablesize
with fnv the FNV-1a (32-bit) of every acquired id (four little-endian
bytes) in order, live the entries held at the end, tablesize the id table's
size (with the reserved slot 0).
"""
import sys

keys, seed, ops, table = (int(a) for a in sys.argv[1:5])
free = [int(a) for a in sys.argv[5:]]
entries = {}  # key -> [id, count]
by_id = {}
held = []
state = seed
fnv = 0x811C9DC5
for _ in range(ops):
    state = (state * 1103515245 + 12345) & 0x7FFFFFFF
    if held and (state >> 16) % 3 == 0:
        i = (state >> 4) % len(held)
        tid = held[i]
        held[i] = held[-1]
        held.pop()
        key = by_id[tid]
        e = entries[key]
        e[1] -= 1
        if e[1] == 0:
            del entries[key]
            del by_id[tid]
            free.append(tid)
        continue
    key = (state >> 4) % keys
    if key not in entries:
        if free:
            tid = free.pop()
        else:
            tid = table
            table += 1
        entries[key] = [tid, 0]
        by_id[tid] = key
    entries[key][1] += 1
    tid = entries[key][0]
    held.append(tid)
    for b in tid.to_bytes(4, "little"):
        fnv = ((fnv ^ b) * 0x01000193) & 0xFFFFFFFF
print(fnv, len(entries), table)
