#!/usr/bin/python3
"""Checks the sound layer's channels along a listener walk against a numpy
model written from the layer's definition:

  gain      1 inside the inner radius, else (outer² - d²) / (outer² - inner²),
            emitters beyond their outer radius ignored
  blended   every emitter with a blended sound at its gain, the map default
            at 1 - sum when the sum is below 1
  exclusive the best emitter by the three-band rule; inside its middle radius
            its own sound (1, or (middle² - b²) / (middle² - inner²)), beyond
            it the map default at (b² - middle²) / (outer² - middle²); no best:
            the default at 1
  channel   the four largest amounts sound, each at amount / max(total, 1)

usage: sound_layer_model.py PAYLOAD DUMP
PAYLOAD is the generator's walk payload (one byte of name count, then the
chunk); DUMP is written by SoundLayerTest.CTEST_WalkDump: per frame the
listener and, per channel, key:volume of the entries that stayed."""
import struct
import sys

import numpy as np

NONE = 0xFFFF


def read(path):
    data = open(path, 'rb').read()[1:]
    at = 8 + 1
    dflt = struct.unpack_from('<HH', data, at)
    at += 4 + 1
    n, = struct.unpack_from('<H', data, at)
    at += 2
    em = []
    for i in range(n):
        b, e, x, y, inner, outer, middle = struct.unpack_from('<HHiiIII', data, at + 24 * i)
        if inner == 0 or not inner <= middle <= outer:
            continue
        em.append(dict(b=b, e=e, x=np.float32(x), y=np.float32(y), i2=np.float32(inner) ** 2,
                       m2=np.float32(middle) ** 2, o2=np.float32(outer) ** 2))
    return dflt, em


def channel(adds):
    """adds: list of (key, amount); the kept keys and their volumes."""
    order = sorted(adds, key=lambda a: -a[1])
    kept = order[:4]
    total = max(sum(a for _, a in kept), 1.0)
    ambiguous = len(order) > 4 and abs(order[3][1] - order[4][1]) < 1e-6
    return {k: a / total for k, a in kept}, ambiguous


def model(dflt, em, lx, ly):
    blended, s, best, b2 = {}, 0.0, None, 0.0
    for i, e in enumerate(em):
        d2 = np.float32(lx - e['x']) ** 2 + np.float32(ly - e['y']) ** 2
        if d2 > e['o2']:
            continue
        g = 1.0 if d2 < e['i2'] else float((e['o2'] - d2) / (e['o2'] - e['i2']))
        if e['b'] != NONE:
            blended[i] = blended.get(i, 0) + g
            s += g
        if e['e'] == NONE:
            continue
        if best is None:
            take = True
        else:
            B = em[best]
            if b2 <= B['i2']:
                take = d2 <= e['i2'] and d2 <= b2
            elif b2 <= B['m2']:
                take = d2 <= e['m2'] and (d2 <= e['i2'] or d2 <= b2)
            else:
                take = d2 <= e['m2'] or d2 <= b2
        if take:
            best, b2 = i, d2
    if s < 1 and dflt[0] != NONE:
        blended[-1] = 1 - s
    excl = {}
    if best is None:
        if dflt[1] != NONE:
            excl[-1] = 1.0
    else:
        B = em[best]
        if b2 <= B['m2']:
            excl[best] = 1.0 if b2 <= B['i2'] else float((B['m2'] - b2) / (B['m2'] - B['i2']))
        elif dflt[1] != NONE:
            excl[-1] = float((b2 - B['m2']) / (B['o2'] - B['m2']))
    return channel(list(blended.items())), channel(list(excl.items()))


def main(payload, dump):
    dflt, em = read(payload)
    frames, fails, checked = 0, [], 0
    for line in open(dump):
        head, bl, ex = line.split('|')
        _, x, y = head.split()
        lx, ly = np.float32(float(x)), np.float32(float(y))
        got = [dict((int(k), float(v)) for k, v in (w.split(':') for w in part.split())) for part in (bl, ex)]
        want = model(dflt, em, lx, ly)
        for c, (w, ambiguous) in enumerate(want):
            if ambiguous:
                continue
            checked += 1
            if set(w) != set(got[c]) or any(abs(w[k] - got[c][k]) > 2e-5 for k in w):
                fails.append('frame %d channel %d: model %s, layer %s' % (frames, c, w, got[c]))
        frames += 1
    if frames < 100 or fails:
        sys.exit('sound layer disagrees with the model (%d frames): %s' % (frames, '; '.join(fails[:5])))
    print('sound layer agrees with the model over %d frames (%d channel states)' % (frames, checked))


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
