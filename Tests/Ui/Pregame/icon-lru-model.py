#!/usr/bin/env python3
"""Least-recently-used model of the icon cache, on collections.OrderedDict.

Usage: icon-lru-model.py CAPACITY KEYS SEED OPS
Draws OPS operations from the generator
    state = (state * 1103515245 + 12345) mod 2^31
(one draw per operation: key = 1 + (state >> 4) mod KEYS; a removal when
(state >> 20) mod 10 == 0, else a get) and prints
    hits misses evictions removals fnv
where fnv is FNV-1a (32-bit) over the released keys in release order (four
little-endian bytes each), evictions and removals alike.
"""
import sys
from collections import OrderedDict

capacity, keys, seed, ops = (int(a) for a in sys.argv[1:5])
cache = OrderedDict()
state = seed
hits = misses = evictions = removals = 0
fnv = 0x811C9DC5


def released(key):
    global fnv
    for b in key.to_bytes(4, "little"):
        fnv = ((fnv ^ b) * 0x01000193) & 0xFFFFFFFF


for _ in range(ops):
    state = (state * 1103515245 + 12345) & 0x7FFFFFFF
    key = 1 + (state >> 4) % keys
    if (state >> 20) % 10 == 0:
        if key in cache:
            del cache[key]
            removals += 1
            released(key)
        continue
    if key in cache:
        hits += 1
        cache.move_to_end(key, last=False)
        continue
    misses += 1
    if len(cache) == capacity:
        old, _ = cache.popitem(last=True)
        evictions += 1
        released(old)
    cache[key] = True
    cache.move_to_end(key, last=False)

print(hits, misses, evictions, removals, fnv)
