#!/usr/bin/env python3
"""Tones in and out of the mixer's tests, with numpy.

    tonecheck.py gen OUT.wav --rate HZ --freqs F1[,F2...] --amp A --seconds S
        writes a mono 16-bit WAV file of the sum of sines (each of
        amplitude A of full scale, rounded to the nearest integer).

    tonecheck.py residual IN.wav --freqs F1[,F2...] [--skip S]
        fits the given tones (amplitude and phase each, and DC) to the left
        channel by least squares, leaving out S seconds at both ends, and
        prints the power of what is left (images, aliases, distortion and
        noise) against the power of the fitted tones, in dB, then the
        fitted amplitude of the first tone (of full scale) and the loudest
        bin of what is left (Blackman-Harris window) against the first
        tone, in dB.
"""
import argparse
import wave

import numpy as np


def gen(a):
    freqs = [float(f) for f in a.freqs.split(",")]
    n = int(round(a.rate * a.seconds))
    t = np.arange(n, dtype=np.float64) / a.rate
    x = sum(a.amp * np.sin(2 * np.pi * f * t) for f in freqs) * 32767.0
    pcm = np.clip(np.round(x), -32767, 32767).astype("<i2")
    with wave.open(a.path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(a.rate)
        w.writeframes(pcm.tobytes())


def residual(a):
    with wave.open(a.path, "rb") as w:
        rate, ch = w.getframerate(), w.getnchannels()
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64)
    x = data.reshape(-1, ch)[:, 0] / 32768.0
    skip = int(a.skip * rate)
    x = x[skip:len(x) - skip]
    t = (np.arange(len(x)) + skip) / rate
    freqs = [float(f) for f in a.freqs.split(",")]
    cols = [np.ones_like(t)]
    for f in freqs:
        cols += [np.sin(2 * np.pi * f * t), np.cos(2 * np.pi * f * t)]
    basis = np.stack(cols, axis=1)
    coef, *_ = np.linalg.lstsq(basis, x, rcond=None)
    fit = basis[:, 1:] @ coef[1:]
    rest = x - basis @ coef
    tone = np.mean(fit ** 2)
    ratio = 10 * np.log10(max(np.mean(rest ** 2), 1e-30) / max(tone, 1e-30))
    amp = float(np.hypot(coef[1], coef[2]))
    # The loudest single component of what is left, against the first tone.
    n = len(rest)
    k = np.arange(n) / n
    win = 0.35875 - 0.48829 * np.cos(2 * np.pi * k) + 0.14128 * np.cos(4 * np.pi * k) - 0.01168 * np.cos(6 * np.pi * k)
    spectrum = np.abs(np.fft.rfft(rest * win)) / np.sum(win) * 2
    spur = 20 * np.log10(max(spectrum.max(), 1e-15) / max(amp, 1e-15))
    print("%.2f %.6f %.2f" % (ratio, amp, spur))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("what", choices=["gen", "residual"])
    p.add_argument("path")
    p.add_argument("--rate", type=int, default=44100)
    p.add_argument("--freqs", default="1000")
    p.add_argument("--amp", type=float, default=0.5)
    p.add_argument("--seconds", type=float, default=1.0)
    p.add_argument("--skip", type=float, default=0.1)
    a = p.parse_args()
    gen(a) if a.what == "gen" else residual(a)


if __name__ == "__main__":
    main()
