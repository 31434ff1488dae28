"""Image files of the synthetic game data: 32-bit TGA sheets of solid
cells, written from the TGA layout alone (an 18-byte header, no
identification field or colour map, image type 2, 32 bits a pixel with 8
alpha bits and the top-left origin, then the pixels in blue, green, red,
alpha order, top row first). Used by the data maker (mkdata.py).

A sheet description (JSON):
  {"id": 157942, "size": [64, 64], "cell": [32, 32],
   "cells": ["#RRGGBBAA", ...], "rest": "#RRGGBBAA", "rle": false}
The cells are laid out left to right, then top to bottom, each filled
with its colour; the pixels no cell covers take "rest". With "rle" true
the pixels are run-length coded (image type 10: each packet a count byte
with bit 7 set, then one pixel repeated (count & 0x7F) + 1 times; packets
run across row ends), which keeps large pictures of few colours small."""
import struct

MAX_SIDE = 4096


class ImageError(Exception):
    pass


def colour(text, where):
    if not isinstance(text, str) or len(text) != 9 or text[0] != "#":
        raise ImageError("%s: colour %r is not #RRGGBBAA" % (where, text))
    try:
        value = int(text[1:], 16)
    except ValueError:
        raise ImageError("%s: colour %r is not #RRGGBBAA" % (where, text))
    return (value >> 24) & 0xFF, (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF


def pair(value, name, where):
    if (not isinstance(value, list) or len(value) != 2 or
            not all(isinstance(v, int) and not isinstance(v, bool) and 0 < v <= MAX_SIDE for v in value)):
        raise ImageError("%s: %s must be two whole numbers from 1 to %d" % (where, name, MAX_SIDE))
    return value


def tga(width, height, pixels):
    """pixels: height rows of width (r, g, b, a) tuples, top row first."""
    head = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 0x28)
    body = bytearray()
    for row in pixels:
        for r, g, b, a in row:
            body += bytes((b, g, r, a))
    return head + bytes(body)


def sheet_pixels(description, where):
    """The rows of a described sheet."""
    width, height = pair(description.get("size"), "size", where)
    cw, ch = pair(description.get("cell"), "cell", where)
    cells = description.get("cells")
    if not isinstance(cells, list) or not cells:
        raise ImageError("%s: no cells" % where)
    across, down = width // cw, height // ch
    if len(cells) > across * down:
        raise ImageError("%s: %d cells of %d x %d do not fit a %d x %d sheet" % (where, len(cells), cw, ch, width, height))
    rest = colour(description.get("rest", "#00000000"), where)
    rows = [[rest] * width for _ in range(height)]
    for i, text in enumerate(cells):
        c = colour(text, "%s cell %d" % (where, i))
        x0, y0 = (i % across) * cw, (i // across) * ch
        for y in range(y0, y0 + ch):
            rows[y][x0:x0 + cw] = [c] * cw
    return width, height, rows


def tga_rle(width, height, pixels):
    """The run-length coded TGA of the same pixels (repeat packets only)."""
    head = struct.pack("<BBBHHBHHHHBB", 0, 0, 10, 0, 0, 0, 0, 0, width, height, 32, 0x28)
    body = bytearray()
    flat = [p for row in pixels for p in row]
    i = 0
    while i < len(flat):
        n = 1
        while n < 128 and i + n < len(flat) and flat[i + n] == flat[i]:
            n += 1
        r, g, b, a = flat[i]
        body += bytes((0x80 | (n - 1), b, g, r, a))
        i += n
    return head + bytes(body)


def sheet(description, where):
    """The TGA file of a described sheet."""
    width, height, rows = sheet_pixels(description, where)
    rle = description.get("rle", False)
    if not isinstance(rle, bool):
        raise ImageError("%s: rle must be true or false" % where)
    return (tga_rle if rle else tga)(width, height, rows)
