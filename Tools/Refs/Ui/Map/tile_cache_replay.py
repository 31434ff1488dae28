#!/usr/bin/python3
"""Replays the world map's detail tile cache with a fake clock.

Usage: tile_cache_replay.py SEED

Prints a random script and, after each step, the state the cache must be in,
modelled from the cache's rules alone: a request creates a tile once and
stamps its last use, opening its file when there is one (a synchronous
request loads it at once, unfaded); a tick loads the first pending tile whose
data is there (one per tick, later tiles tried past a slow one), then runs
the fade timers; tiles unused for 10 s or more of the clock are destroyed.

Lines: "file X Y good|bad|none SLOW", then steps "request X Y SYNC",
"tick DT", "arrive X Y" (the file's data is now there), each followed by
"state LOADED | PENDING | COUNT | ALPHAS": loaded tiles sorted, pending tiles
in order, the tile count, and the alpha (0..255) of each loaded tile at
alpha 1, in the sorted order.
"""
import math
import random
import sys

import numpy as np


def f32(x):
    return float(np.float32(x))


def main():
    rng = random.Random(int(sys.argv[1]))
    files = {}
    for x in range(6):
        for y in range(3):
            kind = rng.choice(["good", "good", "good", "bad", "none"])
            slow = 1 if rng.random() < 0.3 else 0
            files[(x, y)] = [kind, slow]
            print("file %d %d %s %d" % (x, y, kind, slow))
    tiles = {}  # key -> dict(last, fade, file, model)
    order = []  # request order
    pending, fading = [], []
    clock = 0.0
    for step in range(200):
        r = rng.random()
        if r < 0.55:
            x, y = rng.randrange(6), rng.randrange(3)
            sync = 1 if rng.random() < 0.1 else 0
            print("request %d %d %d" % (x, y, sync))
            key = (x, y)
            if key not in tiles:
                t = {"last": 0.0, "fade": f32(0.25), "file": files[key][0] != "none", "model": False}
                tiles[key] = t
                order.append(key)
                if t["file"]:
                    pending.append(key)
                    if sync:
                        pending.remove(key)
                        if files[key][0] == "good":
                            t["model"] = True
                        else:
                            t["file"] = False
                        t["fade"] = 0.0
            tiles[key]["last"] = clock
        elif r < 0.9:
            dt = rng.choice([0.05, 0.1, 0.25, 1.0, 3.0])
            print("tick %g" % dt)
            clock = f32(clock + f32(dt))
            for key in list(pending):
                if files[key][1]:
                    continue
                pending.remove(key)
                t = tiles[key]
                if files[key][0] == "good":
                    t["model"] = True
                    fading.append(key)
                else:
                    t["file"] = False
                break
            for key in list(fading):
                t = tiles[key]
                t["fade"] = f32(t["fade"] - f32(dt))
                if not t["fade"] > 0:
                    fading.remove(key)
            for key in list(order):
                if f32(clock - tiles[key]["last"]) >= 10:
                    order.remove(key)
                    if key in pending:
                        pending.remove(key)
                    if key in fading:
                        fading.remove(key)
                    del tiles[key]
        else:
            x, y = rng.randrange(6), rng.randrange(3)
            print("arrive %d %d" % (x, y))
            files[(x, y)][1] = 0
        loaded = sorted(k for k in order if tiles[k]["model"])
        alphas = []
        for k in loaded:
            fade = tiles[k]["fade"]
            a = f32(1.0 * f32(1 - f32(fade / f32(0.25)))) if fade > 0 else 1.0
            alphas.append(int(math.floor(f32(min(max(a, 0.0), 1.0) * 255))))
        print("state %s | %s | %d | %s" % (" ".join("%d,%d" % k for k in loaded),
                                           " ".join("%d,%d" % k for k in pending), len(order),
                                           " ".join(str(a) for a in alphas)))


if __name__ == "__main__":
    main()
