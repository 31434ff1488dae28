#!/usr/bin/python3
"""Assembler of sound scripts: writes a chunked "ffcv" file of type 8.

    sndasm.py SOURCE OUT

The source has one instruction per line ("#" starts a comment):

    string NAME        appends NAME to the string table (chunk 1)
    LABEL:             names the next instruction's offset
    load N | store N   local variable N (0..255)
    push V             a signed 32-bit value
    jz L | jnz L | jump L
    drop add sub less end wait random play pan volume pitch mode3d skip
    repeat levelpoint panpoint pitchpoint level category musicmode music
    waitchildren equal preset musicplaying stopmusic setmusicmode israised
    musictrack musictrackbit meter trigger fademusic randomother notequal
    categoryramp environmentramp distance setparam getparam setglobal
    getglobal

Written from the byte code's opcode table, not from the client's code.
"""
import struct
import sys

OPS = ["load", "store", "push", "drop", "add", "sub", "less", "jz", "jnz", "jump", "end", "wait", "random",
       "play", "pan", "volume", "pitch", "mode3d", "skip", "repeat", "levelpoint", "panpoint", "pitchpoint",
       "level", "category", "musicmode", "music", "waitchildren", "equal", "preset", "musicplaying",
       "stopmusic", "setmusicmode", "israised", "musictrack", "musictrackbit", "meter", "trigger",
       "fademusic", "randomother", "notequal", "categoryramp", "environmentramp", "distance", "setparam",
       "getparam", "setglobal", "getglobal"]
assert len(OPS) == 48
LENGTH = {"load": 2, "store": 2, "push": 5, "jz": 3, "jnz": 3, "jump": 3}


def assemble(text):
    strings, lines = [], []
    for raw in text.splitlines():
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        if line.startswith("string "):
            strings.append(line[len("string "):].strip())
        else:
            lines.append(line)
    labels, at = {}, 0
    for line in lines:
        if line.endswith(":"):
            labels[line[:-1]] = at
        else:
            at += LENGTH.get(line.split()[0], 1)
    code = bytearray()
    for line in lines:
        if line.endswith(":"):
            continue
        parts = line.split()
        op = parts[0]
        code.append(OPS.index(op))
        if op in ("load", "store"):
            code.append(int(parts[1]))
        elif op == "push":
            code += struct.pack("<i", int(parts[1], 0))
        elif op in ("jz", "jnz", "jump"):
            code += struct.pack("<H", labels[parts[1]])
    table = b"".join(s.encode("utf-16-le") + b"\0\0" for s in strings)
    out = bytearray(b"ffcv\x08")
    for cid, data in ((1, table), (2, bytes(code))):
        out += struct.pack("<II", cid, len(data)) + data
    return bytes(out)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1]) as f:
        data = assemble(f.read())
    with open(sys.argv[2], "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
