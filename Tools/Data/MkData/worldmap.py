"""The world map's pictures in the synthetic game data: the base and detail
tiles of the loopback world's row (row 0: 8 x 4 base tiles of 2048 map
units and 32 x 16 detail tiles of 512, cut from one continent drawn from
smooth noise, sea round it) and the map's fixed
layers (two cloud sheets, the haze, the grain, the trail dot and the quest
marker sheet), written as 32-bit TGA. The haze and the grain are drawn
by darkening (the map keeps 1 - their colour), so they are dark pictures. The file ids follow the client's
world table (Client/Const/ConstWorld.cpp): the fixed layers from 0x3C100,
the base tiles of rows 0..6 row-major from 0x3C200, then the overview
tiles, then the detail tiles. Used by the data maker
(mkdata.py).
"""
import struct

import numpy as np

CLOUD_A, CLOUD_B, HAZE, GRAIN, TRAIL, MARKER = range(0x3C100, 0x3C106)
TILES = 0x3C200
# Row 0's base grid and the texels of a base tile as drawn here.
BASE_COLUMNS, BASE_ROWS = 8, 4
BASE_SIDE = 128
# Row 0's detail grid (tiles of 512 map units): after every base tile of
# rows 0..6 (82) and every overview tile (21).
DETAIL_FIRST = TILES + 82 + 21
DETAIL_COLUMNS, DETAIL_ROWS = 32, 16
DETAIL_SIDE = BASE_SIDE * BASE_COLUMNS // DETAIL_COLUMNS


def tga(rgba):
    """A 32-bit TGA of an (h, w, 4) uint8 array, top row first."""
    h, w = rgba.shape[:2]
    head = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, w, h, 32, 0x28)
    return head + np.ascontiguousarray(rgba[..., [2, 1, 0, 3]]).astype(np.uint8).tobytes()


def smooth_noise(shape, seed, cells):
    """Noise in -1..1 over `shape`, smooth over about shape / cells, tiling."""
    rng = np.random.default_rng(seed)
    h, w = shape
    coarse = rng.uniform(-1, 1, (cells[0], cells[1]))
    y = np.arange(h) * cells[0] / h
    x = np.arange(w) * cells[1] / w
    y0, x0 = np.floor(y).astype(int), np.floor(x).astype(int)
    fy, fx = (y - y0)[:, None], (x - x0)[None, :]
    fy, fx = fy * fy * (3 - 2 * fy), fx * fx * (3 - 2 * fx)
    y1, x1 = (y0 + 1) % cells[0], (x0 + 1) % cells[1]
    a = coarse[y0][:, x0]
    b = coarse[y0][:, x1]
    c = coarse[y1][:, x0]
    d = coarse[y1][:, x1]
    return a * (1 - fy) * (1 - fx) + b * (1 - fy) * fx + c * fy * (1 - fx) + d * fy * fx


def continent():
    """Row 0's picture, (512, 1024, 4) uint8: land where the noise and a
    falloff towards the row's edges stay above the sea level."""
    h, w = BASE_ROWS * BASE_SIDE, BASE_COLUMNS * BASE_SIDE
    n = smooth_noise((h, w), 5, (6, 12)) * 0.6 + smooth_noise((h, w), 6, (24, 48)) * 0.25
    y, x = np.mgrid[0:h, 0:w]
    edge = np.hypot((x - w / 2) / (w / 2), (y - h / 2) / (h / 2))
    height = n + 0.55 - edge * 0.8
    sea = np.array([28, 58, 104], float)
    shallow = np.array([52, 104, 150], float)
    low = np.array([86, 130, 64], float)
    high = np.array([136, 118, 84], float)
    peak = np.array([226, 228, 232], float)
    t = np.clip(height / 0.9, 0, 1)[..., None]
    land = np.where(t < 0.7, low + (high - low) * (t / 0.7), high + (peak - high) * ((t - 0.7) / 0.3))
    depth = np.clip(-height / 0.3, 0, 1)[..., None]
    water = shallow + (sea - shallow) * depth
    rgb = np.where(height[..., None] > 0, land, water)
    out = np.empty((h, w, 4), np.uint8)
    out[..., :3] = np.clip(np.round(rgb), 0, 255)
    out[..., 3] = 255
    return out


def alpha_sheet(side, seed, cells, gain, rgb=(255, 255, 255)):
    a = np.clip((smooth_noise((side, side), seed, cells) + 0.2) * gain, 0, 1) * 255
    out = np.empty((side, side, 4), np.uint8)
    out[..., :3] = rgb
    out[..., 3] = np.round(a)
    return out


def dark_sheet(side, seed, cells, most):
    """Opaque grey from 0 to `most`, smooth noise over `cells`."""
    v = np.clip((smooth_noise((side, side), seed, cells) + 1) / 2, 0, 1) * most
    out = np.empty((side, side, 4), np.uint8)
    out[..., :3] = np.round(v)[..., None]
    out[..., 3] = 255
    return out


def disc(side, rgb):
    y, x = np.mgrid[0:side, 0:side]
    r = np.hypot(x - (side - 1) / 2, y - (side - 1) / 2) / (side / 2)
    out = np.empty((side, side, 4), np.uint8)
    out[..., :3] = rgb
    out[..., 3] = np.round(np.clip((1 - r) * 3, 0, 1) * 255)
    return out


def marker_sheet():
    """64 x 32: the arrow towards an off-map quest on the left half, the
    quest's own ring on the right."""
    y, x = np.mgrid[0:32, 0:32]
    out = np.zeros((32, 64, 4), np.uint8)
    arrow = (x >= 4) & (np.abs(y - 15.5) <= (28 - x) * 0.5)
    out[..., :32, :3][arrow] = (240, 200, 64)
    out[..., :32, 3][arrow] = 255
    r = np.hypot(x - 15.5, y - 15.5)
    ring = (r >= 9) & (r <= 14)
    out[..., 32:, :3][ring] = (240, 200, 64)
    out[..., 32:, 3][ring] = 255
    return out


def files():
    """{file id: TGA bytes} of the world map's pictures."""
    picture = continent()
    out = {}
    for ty in range(BASE_ROWS):
        for tx in range(BASE_COLUMNS):
            cell = picture[ty * BASE_SIDE:(ty + 1) * BASE_SIDE, tx * BASE_SIDE:(tx + 1) * BASE_SIDE]
            out[TILES + ty * BASE_COLUMNS + tx] = tga(cell)
    d = DETAIL_SIDE
    for ty in range(DETAIL_ROWS):
        for tx in range(DETAIL_COLUMNS):
            out[DETAIL_FIRST + ty * DETAIL_COLUMNS + tx] = tga(picture[ty * d:(ty + 1) * d, tx * d:(tx + 1) * d])
    # The grain and the haze darken what is under them by their colour
    # (the map keeps 1 - colour of itself): dark pictures, light touches.
    grain = dark_sheet(64, 9, (32, 32), 24)
    out.update({
        CLOUD_A: tga(alpha_sheet(128, 11, (4, 4), 1.4)),
        CLOUD_B: tga(alpha_sheet(128, 12, (6, 6), 1.2)),
        HAZE: tga(dark_sheet(64, 13, (3, 3), 40)),
        GRAIN: tga(grain),
        TRAIL: tga(disc(16, (240, 230, 200))),
        MARKER: tga(marker_sheet()),
    })
    return out
