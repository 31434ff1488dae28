"""Drawn images of the synthetic game data: pictures made here with PIL from
gradients and text in the DejaVu fonts (installed by Tools/setup-deps),
written as 32-bit TGA by imagefile.py. Used by the data maker (mkdata.py)
and by the road pictures' checker (Tools/road-shots), which reads the same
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


def images():
    """{file id: TGA bytes} of the drawn images."""
    w, h, data = logo_pixels()
    rows = [[tuple(data[4 * (y * w + x):4 * (y * w + x) + 4]) for x in range(w)] for y in range(h)]
    return {LOGO_ID: imagefile.tga(w, h, rows)}
