"""Drawn images of the synthetic game data: pictures made here with PIL from
gradients and text in the DejaVu fonts (installed by Tools/setup-deps),
written as 32-bit TGA by imagefile.py. Used by the data maker (mkdata.py)
and by the road pictures' checker (Tools/Refs/Integration/road-shots), which reads the same
pixels to paint its reference.
"""
import imagefile

FONT_DIR = "/usr/share/fonts/truetype/dejavu"

# The login screen's logo of the English text language: 512 x 128.
LOGO_ID = 134737
LOGO_SIZE = (512, 128)


def _font(name, size):
    from PIL import ImageFont
    return ImageFont.truetype("%s/%s" % (FONT_DIR, name), size)


def logo_pixels():
    """The logo as (width, height, RGBA bytes, top row first): the name in
    gold over a band that darkens from blue at the top to night at the
    bottom, framed by a thin gold line; opaque."""
    from PIL import Image, ImageDraw
    w, h = LOGO_SIZE
    img = Image.new("RGBA", (w, h))
    draw = ImageDraw.Draw(img)
    for y in range(h):
        t = y / (h - 1)
        draw.line([(0, y), (w - 1, y)], fill=(int(40 - 28 * t), int(64 - 44 * t), int(112 - 72 * t), 255))
    draw.rectangle([3, 3, w - 4, h - 4], outline=(200, 164, 72, 255), width=2)
    font = _font("DejaVuSerif-Bold.ttf", 72)
    text = "VELMORA"
    left, top, right, bottom = draw.textbbox((0, 0), text, font=font)
    x, y = (w - (right - left)) / 2 - left, (h - (bottom - top)) / 2 - top
    draw.text((x + 3, y + 3), text, font=font, fill=(8, 10, 20, 255))
    draw.text((x, y), text, font=font, fill=(236, 200, 96, 255))
    return w, h, img.tobytes()


# The controls' skins, each drawn in thirds by the client (corners kept,
# edges and middle stretched): (file id, what, size, top colour, bottom
# colour, border colour, border width, inner highlight colour or None).
# Buttons read as dark blue plates with a bronze rim (gold on the default
# button, grey when inactive, inverted when pressed), dark enough for their
# white labels to stand out; edit boxes
# as sunken dark fields; dialogs and pages as dark blue panels.
_RIM, _GOLD, _GREY = (150, 128, 80, 255), (224, 188, 96, 255), (112, 112, 112, 255)
SKINS = [
    (120002, "dialog body", (128, 128), (34, 40, 58, 255), (18, 20, 30, 255), _RIM, 3, (70, 78, 100, 255)),
    (120003, "dialog title bar", (128, 32), (70, 82, 116, 255), (36, 42, 64, 255), _RIM, 3, (110, 120, 150, 255)),
    (120004, "dialog body under a title", (128, 128), (30, 34, 50, 255), (16, 18, 28, 255), _RIM, 3, None),
    (120005, "dialog body over a background colour", (128, 128), (30, 34, 50, 96), (16, 18, 28, 96), _RIM, 3, None),
    (120006, "dialog body, window kind 8", (128, 128), (34, 34, 44, 255), (18, 18, 24, 255), _RIM, 3, None),
    (120007, "dialog body, window kind 16", (128, 128), (28, 40, 44, 255), (14, 22, 24, 255), _RIM, 3, None),
    (120008, "dialog body, window kind 24", (128, 128), (40, 32, 30, 255), (22, 16, 14, 255), _RIM, 3, None),
    (120031, "flat button, inactive", (32, 32), (58, 58, 62, 255), (44, 44, 48, 255), _GREY, 1, None),
    (120032, "flat button, pressed", (32, 32), (30, 38, 56, 255), (52, 62, 88, 255), _RIM, 1, None),
    (120033, "flat button", (32, 32), (60, 72, 100, 255), (40, 48, 70, 255), _RIM, 1, None),
    (120034, "button, inactive", (32, 32), (44, 44, 48, 255), (28, 28, 32, 255), _GREY, 1, None),
    (120035, "button, pressed", (32, 32), (16, 20, 32, 255), (40, 48, 72, 255), _RIM, 1, None),
    (120036, "button", (32, 32), (44, 54, 80, 255), (20, 24, 38, 255), _RIM, 1, (84, 96, 128, 255)),
    (120037, "default button, pressed", (32, 32), (16, 20, 34, 255), (42, 52, 78, 255), _GOLD, 1, None),
    (120038, "default button", (32, 32), (48, 58, 88, 255), (20, 26, 42, 255), _GOLD, 1, (90, 104, 140, 255)),
    (120039, "button highlight under the pointer (added)", (32, 32), (36, 36, 30, 255), (16, 16, 12, 255),
     (60, 54, 30, 255), 2, None),
    (120051, "page body", (32, 32), (26, 30, 44, 255), (18, 20, 30, 255), (96, 88, 66, 255), 1, None),
    (120052, "selected tab", (32, 32), (70, 84, 120, 255), (34, 40, 60, 255), _GOLD, 1, None),
    (120053, "tab", (32, 32), (44, 50, 70, 255), (28, 32, 46, 255), _RIM, 1, None),
    (120061, "edit box with the focus", (32, 16), (8, 10, 16, 255), (16, 18, 26, 255), _GOLD, 1, None),
    (120062, "edit box", (32, 16), (10, 12, 18, 255), (18, 20, 28, 255), (96, 104, 124, 255), 1, None),
    (120064, "drop list, open", (128, 32), (30, 38, 60, 255), (50, 62, 92, 255), _GOLD, 1, None),
    (120065, "drop list", (128, 32), (60, 72, 104, 255), (34, 42, 64, 255), _RIM, 1, None),
    (120066, "drop list, inactive", (128, 32), (60, 60, 64, 255), (44, 44, 48, 255), _GREY, 1, None),
    (120067, "drop list highlight (added)", (32, 32), (30, 30, 24, 255), (14, 14, 10, 255), (40, 36, 20, 255), 1, None),
    (120068, "drop list panel", (32, 32), (22, 26, 38, 255), (14, 16, 24, 255), _RIM, 1, None),
]


def skin_pixels(size, top, bottom, border, width, inner):
    """A skin as (width, height, RGBA bytes, top row first): a vertical
    gradient from `top` to `bottom` inside a rim `width` pixels wide, and a
    one-pixel highlight line just inside the rim's top when `inner` is
    given."""
    from PIL import Image, ImageDraw
    w, h = size
    img = Image.new("RGBA", (w, h))
    draw = ImageDraw.Draw(img)
    for y in range(h):
        t = y / (h - 1)
        draw.line([(0, y), (w - 1, y)], fill=tuple(int(round(a + (b - a) * t)) for a, b in zip(top, bottom)))
    for i in range(width):
        draw.rectangle([i, i, w - 1 - i, h - 1 - i], outline=border)
    if inner:
        draw.line([(width, width), (w - 1 - width, width)], fill=inner)
    return w, h, img.tobytes()


# The item slot's glyph sheet: 128 x 64, cells of 20 x 20, six across; the
# digits 0 to 9 in cells 0 to 9 (the slot's stack count), overlay A in cell
# 11. The client lays the digits 12 pixels of the 20 apart, so each figure
# stands narrow in the middle of its cell, light with a dark rim so that it
# reads over any icon.
GLYPHS_ID = 107278
GLYPHS_SIZE = (128, 64)
GLYPH_CELL = 20
OVERLAY_A = (0x40, 0xC0, 0xF0, 255)


def glyph_pixels():
    from PIL import Image, ImageDraw
    w, h = GLYPHS_SIZE
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(img)
    font = _font("DejaVuSansCondensed-Bold.ttf", 15)
    across = w // GLYPH_CELL
    for d in range(10):
        x0, y0 = d % across * GLYPH_CELL, d // across * GLYPH_CELL
        text = str(d)
        left, top, right, bottom = draw.textbbox((0, 0), text, font=font)
        x = x0 + (GLYPH_CELL - (right - left)) / 2 - left
        y = y0 + (GLYPH_CELL - (bottom - top)) / 2 - top
        draw.text((x, y), text, font=font, fill=(244, 244, 244, 255), stroke_width=2, stroke_fill=(16, 16, 20, 255))
    c = 11
    x0, y0 = c % across * GLYPH_CELL, c // across * GLYPH_CELL
    draw.rectangle([x0, y0, x0 + GLYPH_CELL - 1, y0 + GLYPH_CELL - 1], fill=OVERLAY_A)
    return w, h, img.tobytes()


# The icon of the loopback server's goods (the model file its item records
# name): 64 x 64, of which an item slot shows the left 52 columns; a
# bronze-rimmed pouch in the middle with see-through round it, so that the
# slot's background (its in-use look among them) shows round the item.
ITEM_ICON_ID = 61140


def item_icon_pixels():
    from PIL import Image, ImageDraw
    img = Image.new("RGBA", (64, 64), (0, 0, 0, 0))
    draw = ImageDraw.Draw(img)
    draw.ellipse([9, 18, 43, 56], fill=(138, 96, 52, 255), outline=(224, 188, 96, 255), width=2)
    draw.polygon([(18, 20), (34, 20), (30, 12), (22, 12)], fill=(120, 82, 44, 255), outline=(224, 188, 96, 255))
    draw.line([(16, 22), (36, 22)], fill=(224, 188, 96, 255), width=2)
    draw.ellipse([20, 32, 32, 44], fill=(236, 200, 96, 255))
    return 64, 64, img.tobytes()


def _tga(w, h, data):
    rows = [[tuple(data[4 * (y * w + x):4 * (y * w + x) + 4]) for x in range(w)] for y in range(h)]
    return imagefile.tga(w, h, rows)


def images():
    """{file id: TGA bytes} of the drawn images."""
    out = {LOGO_ID: _tga(*logo_pixels())}
    for fid, _, size, top, bottom, border, width, inner in SKINS:
        out[fid] = _tga(*skin_pixels(size, top, bottom, border, width, inner))
    out[GLYPHS_ID] = _tga(*glyph_pixels())
    out[ITEM_ICON_ID] = _tga(*item_icon_pixels())
    return out
