#!/usr/bin/python3
"""Writes Tests/Client/Net/data/disc-progress.txt: the figures the disc
install's progress shows, computed here from the rules alone.

  percent = ((done / total) * discBytes / allBytes + before / allBytes) * 100,
            in floating point, truncated, at most 100 (0 when a total is 0)
  repair  = done * 4096 // total (64-bit product, unsigned division)

Line format (decimal):
  disc done total discBytes before allBytes -> percent
  repair done total -> value
"""
import os
import random


def percent(done, total, disc, before, allb):
    if total == 0 or allb == 0:
        return 0
    p = (done / total * disc / allb + before / allb) * 100.0
    if not p > 0:
        return 0
    return 100 if p >= 100.0 else int(p)


def repair(done, total):
    return 0 if total == 0 else (done * 4096) // total


def main():
    rnd = random.Random(3121)
    lines = []
    fixed = [
        (0, 1, 1, 0, 1), (1, 1, 1, 0, 1), (1, 2, 1, 0, 1), (499, 1000, 700, 300, 1000),
        (1, 3, 1, 0, 3), (2, 3, 3, 0, 3), (0, 0, 5, 0, 5), (5, 10, 0, 0, 0),
        (4095, 4096, 2**32, 2**32, 2**33), (2**40, 2**41, 650 * 2**20, 650 * 2**20, 1950 * 2**20),
        (3, 4, 10, 95, 100), (1, 1, 10, 95, 100), (2**63, 2**63, 1, 2**63, 2**63 + 1),
    ]
    for f in fixed:
        lines.append("disc %d %d %d %d %d -> %d" % (f + (percent(*f),)))
    for _ in range(120):
        allb = rnd.choice([rnd.randint(1, 10**6), rnd.randint(1, 2**40), rnd.randint(2**32, 2**34)])
        disc = rnd.randint(0, allb)
        before = rnd.randint(0, allb - disc) if allb > disc else 0
        total = rnd.randint(1, 2**36)
        done = rnd.randint(0, total)
        f = (done, total, disc, before, allb)
        lines.append("disc %d %d %d %d %d -> %d" % (f + (percent(*f),)))
    for f in [(0, 1), (1, 1), (1, 2), (2**32 - 1, 2**32 - 1), (2**31, 2**32 - 1), (1048577, 2**32 - 1),
              (7, 9), (1, 4097), (4095, 4096)]:
        lines.append("repair %d %d -> %d" % (f + (repair(*f),)))
    for _ in range(40):
        total = rnd.randint(1, 2**32 - 1)
        done = rnd.randint(0, total)
        lines.append("repair %d %d -> %d" % (done, total, repair(done, total)))
    top = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..")
    out = os.path.join(top, "Tests", "Client", "Net", "data", "disc-progress.txt")
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
