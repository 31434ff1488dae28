#!/usr/bin/python3
"""An MPEG file with the "AMP" trim header, for gapless loops.

    mktrimmed.py WAV OUT [LAME OPTIONS...]

Encodes WAV twice with lame: once with its Info frame, whose LAME tag holds
the encoder's delay and padding, and once with -t (audio frames only). OUT is
"AMP", the delay and the padding (unsigned 32-bit little-endian, in samples,
the decoder's 529-sample delay included), then the -t stream.
"""
import struct
import subprocess
import sys
import tempfile
import os

DECODER_DELAY = 529


def lame_tag(mp3):
    at = mp3.find(b"LAME", 0, 400)
    if at < 0:
        sys.exit("mktrimmed: no LAME tag in the encoder's output")
    b = mp3[at + 21:at + 24]
    return (b[0] << 4) | (b[1] >> 4), ((b[1] & 0x0F) << 8) | b[2]


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    wav, out, options = sys.argv[1], sys.argv[2], sys.argv[3:]
    with tempfile.TemporaryDirectory() as tmp:
        tagged, bare = os.path.join(tmp, "tagged.mp3"), os.path.join(tmp, "bare.mp3")
        subprocess.run(["lame", "--quiet", *options, wav, tagged], check=True)
        subprocess.run(["lame", "--quiet", "-t", *options, wav, bare], check=True)
        delay, padding = lame_tag(open(tagged, "rb").read())
        data = open(bare, "rb").read()
    with open(out, "wb") as f:
        f.write(b"AMP" + struct.pack("<II", delay + DECODER_DELAY, max(padding - DECODER_DELAY, 0)) + data)


if __name__ == "__main__":
    main()
