#!/usr/bin/env python3
"""A model of the render queues' drawing order, written from the comparator
rules (not from the engine's code), for the render tests.

Input (stdin), one part per line, in enqueue order:
    <index> <sort order 1..16> <sort depth> <stage program id> <texture set id> <view id>
Output: one line per part in drawing order: "<index> <group key>".

Queues are drawn in ascending sort order. Each queue is sorted by the
comparator kind of its sort order; parts that compare equal keep their
enqueue order. The depth tables hold, per program and per texture set, the
smallest sort depth of the parts of the call.
"""
import functools
import sys

KINDS = {1: 1, 2: 1, 3: 1, 4: 2, 5: 2, 6: 2, 7: 2, 8: 2, 9: 2, 10: 2, 11: 2,
         12: 3, 13: 3, 14: 3, 15: 2, 16: 2}


def main():
    parts = []
    for line in sys.stdin:
        w = line.split()
        if not w:
            continue
        parts.append({"i": int(w[0]), "s": int(w[1]), "d": float(w[2]), "p": int(w[3]), "t": int(w[4]),
                      "v": int(w[5])})
    dp, dt = {}, {}
    for x in parts:
        dp[x["p"]] = min(dp.get(x["p"], float("inf")), x["d"])
        dt[x["t"]] = min(dt.get(x["t"], float("inf")), x["d"])

    def ids(a, b):
        for k in ("p", "t", "v"):
            if a[k] != b[k]:
                return -1 if a[k] < b[k] else 1
        return 0

    def near_groups(a, b):
        # Groups (programs, then texture sets) whose nearest part is nearer come first.
        if a["p"] != b["p"]:
            if dp[a["p"]] != dp[b["p"]]:
                return -1 if dp[a["p"]] < dp[b["p"]] else 1
            return -1 if a["p"] < b["p"] else 1
        if a["t"] != b["t"]:
            if dt[a["t"]] != dt[b["t"]]:
                return -1 if dt[a["t"]] < dt[b["t"]] else 1
            return -1 if a["t"] < b["t"] else 1
        return (a["v"] > b["v"]) - (a["v"] < b["v"])

    def back_to_front(a, b):
        if a["d"] != b["d"]:
            return -1 if a["d"] > b["d"] else 1
        return ids(a, b)

    cmp = {1: near_groups, 2: back_to_front, 3: ids}
    order = []
    for s in range(1, 17):
        q = [x for x in parts if x["s"] == s]
        q.sort(key=functools.cmp_to_key(cmp[KINDS[s]]))  # a stable sort
        order += q
    key, prev = 0, 0
    for x in order:
        if x["s"] != prev or KINDS[x["s"]] == 2:
            key += 1
        prev = x["s"]
        print(x["i"], key)


if __name__ == "__main__":
    main()
