#!/usr/bin/env python3
"""Seed corpus of the MPEG audio decoder's fuzz target (Tests/Fuzz/Mp3Stream).

    mkmp3corpus.py OUT_DIR

Writes short streams made by the lame encoder (which must be installed) from
signals generated here, and variants of them damaged on purpose: garbage
before the first header, a cut inside the bit reservoir, truncation, a
channel-mode switch, a sample-rate switch, and side information with single
fields set to their largest values. The files are small (a few KB each).
"""
import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import wave


def signal(path, rate, channels, seconds, kind, seed=1):
    rnd = random.Random(seed)
    n = int(rate * seconds)
    frames = bytearray()
    for i in range(n):
        t = i / rate
        for c in range(channels):
            if kind == "sine":
                v = 0.5 * math.sin(2 * math.pi * 440 * (t + c * 0.0005))
            elif kind == "noise":
                v = 0.4 * (rnd.random() * 2 - 1)
            else:  # a mix of partials and noise
                v = 0.3 * math.sin(2 * math.pi * 220 * t) + 0.2 * math.sin(2 * math.pi * 3000 * t + c) + 0.05 * (rnd.random() * 2 - 1)
            frames += struct.pack("<h", max(-32767, min(32767, int(round(v * 32767)))))
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


def lame(tmp, name, rate, channels, seconds, kind, options):
    wav = os.path.join(tmp, name + ".wav")
    mp3 = os.path.join(tmp, name + ".mp3")
    signal(wav, rate, channels, seconds, kind)
    subprocess.run(["lame", "--quiet", "-t"] + options.split() + [wav, mp3], check=True)
    with open(mp3, "rb") as f:
        return f.read()


BITRATES = {1: [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320],
            0: [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160]}
RATES = {1: [44100, 48000, 32000], 0: [22050, 24000, 16000], 25: [11025, 12000, 8000]}


def frames(data):
    """Offsets and lengths of the frames of a constant-bitrate stream."""
    out, p = [], 0
    while p + 4 <= len(data) and data[p] == 0xFF and data[p + 1] & 0xE0 == 0xE0:
        v1 = (data[p + 1] >> 3) & 1
        fam = 1 if v1 else (0 if data[p + 1] & 0x10 else 25)
        br = BITRATES[v1][data[p + 2] >> 4] * 1000
        sr = RATES[fam][(data[p + 2] >> 2) & 3]
        n = (144 if v1 else 72) * br // sr + ((data[p + 2] >> 1) & 1)
        if not n:
            break
        out.append((p, n))
        p += n
    return out


def set_bits(buf, at_bit, width, value):
    for i in range(width):
        b = at_bit + i
        v = (value >> (width - 1 - i)) & 1
        buf[b >> 3] = (buf[b >> 3] & ~(0x80 >> (b & 7))) | (v << (7 - (b & 7)))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    seeds = {}
    with tempfile.TemporaryDirectory() as tmp:
        st = lame(tmp, "st", 44100, 2, 0.25, "mix", "-m s -b 128")
        jo = lame(tmp, "jo", 44100, 2, 0.25, "mix", "-m j -b 96")
        mo = lame(tmp, "mo", 44100, 1, 0.25, "noise", "-m m -b 64")
        seeds["mpeg1-stereo"] = st
        seeds["mpeg1-joint"] = jo
        seeds["mpeg1-mono"] = mo
        seeds["mpeg1-forced-ms-48k"] = lame(tmp, "ms", 48000, 2, 0.2, "mix", "-m f -b 160")
        seeds["mpeg1-crc-32k"] = lame(tmp, "crc", 32000, 2, 0.2, "sine", "-p -b 64")
        seeds["mpeg1-vbr"] = lame(tmp, "vbr", 44100, 2, 0.3, "mix", "-V 2")
        seeds["mpeg1-nores"] = lame(tmp, "nores", 44100, 2, 0.2, "noise", "--nores -b 128")
        seeds["mpeg1-freeformat"] = lame(tmp, "ff", 44100, 2, 0.15, "mix", "--freeformat -b 400")
        seeds["mpeg2-22k"] = lame(tmp, "m22", 44100, 2, 0.3, "mix", "--resample 22.05 -b 48")
        seeds["mpeg2-16k-mono"] = lame(tmp, "m16", 44100, 1, 0.3, "sine", "--resample 16 -b 24")
        seeds["mpeg25-11k"] = lame(tmp, "m11", 44100, 2, 0.3, "mix", "--resample 11.025 -b 24")
        seeds["mpeg25-8k-mono"] = lame(tmp, "m8", 44100, 1, 0.3, "noise", "--resample 8 -b 8")
        m48 = lame(tmp, "m48", 48000, 2, 0.1, "sine", "--nores -b 128")

        fs = frames(st)
        seeds["garbage-prefix"] = bytes(random.Random(7).randrange(256) for _ in range(600)) + st
        seeds["cut-in-reservoir"] = jo[frames(jo)[4][0]:]
        seeds["truncated"] = st[: fs[5][0] + fs[5][1] // 2]
        seeds["mode-switch"] = st + mo
        seeds["mode-switch-mono-first"] = mo + st
        seeds["rate-switch"] = st[: fs[4][0]] + m48 + st[fs[4][0]:]
        # Side information of frame 3, granule 0, channel 0 (MPEG-1 stereo):
        # field bit offsets after main_data_begin, private bits and scfsi.
        hdr = fs[3][0] + 4
        for name, bit, width, value in [("main-data-length", 20, 12, 4095), ("big_values", 32, 9, 511),
                                        ("tables", 54, 15, 0x7FFF), ("regions", 69, 7, 127),
                                        ("short-block", 53, 4, 0xD), ("main-data-begin", 0, 9, 511)]:
            buf = bytearray(st)
            side = bytearray(buf[hdr:hdr + 32])
            set_bits(side, bit, width, value)
            buf[hdr:hdr + 32] = side
            seeds["side-" + name] = bytes(buf)
    for name, data in seeds.items():
        with open(os.path.join(out, name + ".mp3"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
