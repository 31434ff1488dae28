#!/usr/bin/python3
"""Test signals for the sound tests: 16-bit PCM WAV files written with
Python's wave module from numpy arrays.

    mksignals.py OUT.wav KIND [--rate HZ] [--channels 1|2] [--seconds S]
                 [--freq HZ] [--freq2 HZ] [--amp A] [--seed N]

KIND is one of:
  sine     a sine of --freq Hz at amplitude --amp (of full scale)
  chirp    a linear sweep from --freq to --freq2 Hz
  noise    uniform white noise of peak --amp (numpy's generator, --seed)
  silence  zeros
  square   a square wave of --freq Hz at --amp (1.0: full scale, -32767..32767)
Stereo signals put the signal on the left and the same signal a quarter
period later (noise: another draw) on the right. Samples are rounded to
the nearest integer and clipped to -32767..32767.
"""
import argparse
import wave

import numpy as np


def make(kind, rate, channels, seconds, freq, freq2, amp, seed):
    n = int(round(rate * seconds))
    t = np.arange(n, dtype=np.float64) / rate
    rng = np.random.default_rng(seed)

    def one(shift):
        if kind == "sine":
            return amp * np.sin(2 * np.pi * freq * t + shift)
        if kind == "chirp":
            k = (freq2 - freq) / max(seconds, 1e-9)
            return amp * np.sin(2 * np.pi * (freq * t + 0.5 * k * t * t) + shift)
        if kind == "noise":
            return amp * rng.uniform(-1.0, 1.0, n)
        if kind == "silence":
            return np.zeros(n)
        if kind == "square":
            return amp * np.where(np.sin(2 * np.pi * freq * t + shift) >= 0, 1.0, -1.0)
        raise SystemExit("unknown kind " + kind)

    chans = [one(0.0)] + ([one(np.pi / 2)] if channels == 2 else [])
    data = np.stack(chans, axis=1)
    return np.clip(np.rint(data * 32767.0), -32767, 32767).astype("<i2")


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("out")
    p.add_argument("kind", choices=["sine", "chirp", "noise", "silence", "square"])
    p.add_argument("--rate", type=int, default=44100)
    p.add_argument("--channels", type=int, choices=[1, 2], default=1)
    p.add_argument("--seconds", type=float, default=1.0)
    p.add_argument("--freq", type=float, default=440.0)
    p.add_argument("--freq2", type=float, default=4000.0)
    p.add_argument("--amp", type=float, default=0.5)
    p.add_argument("--seed", type=int, default=1)
    a = p.parse_args()
    if not 8000 <= a.rate <= 48000:
        raise SystemExit("rate must be 8000..48000")
    data = make(a.kind, a.rate, a.channels, a.seconds, a.freq, a.freq2, a.amp, a.seed)
    with wave.open(a.out, "wb") as w:
        w.setnchannels(a.channels)
        w.setsampwidth(2)
        w.setframerate(a.rate)
        w.writeframes(data.tobytes())


if __name__ == "__main__":
    main()
