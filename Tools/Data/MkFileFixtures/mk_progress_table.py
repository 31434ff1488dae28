#!/usr/bin/python3
"""Writes Tests/Client/Net/data/progress-table.txt: a run of file-client
progress records with the figures a download display must show for each.

The figures are computed here from the rules alone (estimator, rate meter,
phase, signature), with Python integers masked to 32 bits where the client
works in 32 bits, so that the client's own code is checked, not mirrored.
Line format (decimal):
  begin now fileReceived filePacked received noDownload finished requested total waiting
  get state now fileReceived filePacked received noDownload finished requested total waiting
      -> signature percent fraction phase bytes rate remaining
"""
import os

M = 0xFFFFFFFF


def u32(x):
    return x & M


def s32(x):
    x &= M
    return x - (1 << 32) if x & 0x80000000 else x


class Track:
    def begin(self, now, rec):
        self.base = rec
        self.last_finished = rec[4]
        self.last_tick = now
        self.stall = 0
        self.bytes_at = 0
        self.level = 0
        self.ring = [(0, 0)] * 8
        self.newest = 7
        self.next = 0

    def estimate(self, now, p):
        fr, fp, rcv, nodl, fin, req, tot, wait = p
        b = self.base
        if wait:
            return self.level
        if fin == req:
            self.level = 4096
        if self.level == 4096:
            return self.level
        nbytes = u32(tot - b[6])
        n = u32(u32(rcv - b[2]) - u32(nodl - b[3]))
        avg = 15360
        if n:
            a = u32(nbytes - fr) // n
            avg = a
            if n < 32:
                avg = u32(s32((a - 15360) * n + 491520) >> 5)
        partial = 1 if (rcv != req and fp != 0) else 0
        assert rcv + partial <= req
        left = u32(req - rcv - partial)
        r = u32(left * avg + 0x20000) if left else 0
        r = u32(r + fp - fr)
        allowance = u32(now - self.last_tick) // 10
        done = u32(fin - self.last_finished)
        if done > allowance:
            self.stall = u32(self.stall + done - allowance)
        self.last_tick = now
        self.last_finished = fin
        f = u32(fin - self.stall - b[4])
        t = u32(u32(req - fin) + f)
        target = u32(u32((f + 1) * 4096) + t // 2) // t if t else 4096
        while self.level != 4095:
            step = u32(nbytes - self.bytes_at - self.level + r + 4094) // (4095 - self.level)
            if u32(nbytes - self.bytes_at) < step or self.level >= target:
                break
            self.level += 1
            self.bytes_at = u32(self.bytes_at + step)
        return self.level

    def rate(self, now, p):
        b = u32(p[6] - self.base[6])
        if b > self.ring[self.newest][0]:
            self.newest = self.next
            self.next = (self.next + 1) % 8
            self.ring[self.newest] = (b, now)
        if self.next == self.newest:
            return 0
        count = db = dt = 0
        i = self.next
        while i != self.newest:
            if self.ring[i][0]:
                nxt = self.ring[(i + 1) % 8]
                count += 1
                db = u32(db + nxt[0] - self.ring[i][0])
                dt = u32(dt + nxt[1] - self.ring[i][1])
            i = (i + 1) % 8
        if not count:
            return 0
        quiet = u32(now - self.ring[self.newest][1])
        expected = u32(2 * dt) // count
        if quiet > expected:
            dt = u32(dt + quiet - expected)
        return u32((db * 1000 + dt // 2) // dt) if dt else 0

    def get(self, state, now, p):
        fraction = self.estimate(now, p)
        percent = (fraction * 100) >> 12
        measured = self.rate(now, p)
        nbytes, rate, remaining = 0, 0, -1
        if state in (0, 1):
            phase = 0
        elif state in (2, 3):
            nbytes = u32(p[6] - self.base[6])
            rate = measured
            if p[2] != p[5]:
                phase = 2
            elif p[4] != p[5]:
                phase = 3
            elif fraction == 4096:
                phase = 4
            else:
                phase = 0
            if not p[7]:
                remaining = s32(p[5] - p[4])
        else:
            phase = 5
        sig = u32(((fraction * 819200) & 0xFE000000) + phase * 0x400000 + nbytes + rate + u32(remaining))
        return sig, percent, fraction, phase, nbytes, rate, remaining


def run():
    seed = 12345

    def rnd(n):
        nonlocal seed
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        return seed % n

    out = []
    for run_no, start_bytes in enumerate((1000, 0xFFFF0000)):  # the second wraps past 2^32
        t = Track()
        now = 50000 + run_no * 7
        fr = fp = 0
        rcv, nodl, fin, req, tot = 3, 1, 3, 3, start_bytes
        rec = (fr, fp, rcv, nodl, fin, req, tot, 0)
        t.begin(now, rec)
        out.append("begin %d %s" % (now, " ".join(str(x) for x in rec)))
        req += 60
        for step in range(140):
            now += rnd(120) + (900 if step % 37 == 36 else 0)
            kind = rnd(10)
            if kind < 2 and fin < req:  # files that were already here
                k = min(rnd(40) + 1, req - rcv if fp == 0 else req - rcv - 1)
                rcv += k
                nodl += k
                fin += k
            elif kind < 8:
                if fp == 0 and rcv < req:
                    fp = 2000 + rnd(60000)
                    fr = 0
                if fp:
                    got = min(fp - fr, rnd(9000) + 1)
                    fr += got
                    tot = u32(tot + got)
                    if fr == fp:
                        fp = fr = 0
                        rcv += 1
            elif fin < rcv:
                fin += 1
            if step == 139:  # all in and stored
                rcv = fin = req
                fp = fr = 0
            wait = 1 if step in (5, 6) else 0
            state = 4 if step == 20 else (1 if step < 3 else (3 if step == 139 else 2))
            p = (fr, fp, rcv, nodl, fin, req, tot, wait)
            res = t.get(state, now, p)
            out.append("get %d %d %s -> %s" % (state, now, " ".join(str(x) for x in p),
                                               " ".join(str(x) for x in res)))
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = os.path.join(here, "..", "..", "..", "Tests", "Client", "Net", "data", "progress-table.txt")
    with open(path, "w") as f:
        f.write("\n".join(run()) + "\n")


if __name__ == "__main__":
    main()
