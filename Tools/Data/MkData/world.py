"""The loopback world of the synthetic game data: the map the game server
sends a character to (file MAP_ID, as downloaded: stripped, type byte 5,
stage 1) and the files it names, the terrain textures, the shore texture and
the model stand-ins of its props and ground cover.

The map is assembled from the map fixture writers of Tools/Data/MkMapFixtures
(written from the file formats, independent of the client's writers): an
outdoor square of COLS x ROWS terrain chunks with hills, a lake whose shore
is a chain round its water line, an environment whose areas change the
light, fog and sky over the lake and the high ground, four blended terrain
types (grass, rock, sand, snow) from the heights and slopes, props (trees,
rocks, huts) standing on the ground with outlines the path expansion turns
into obstacles, ground cover in zones, and the seeds the path expansion
floods from. The client expands it on first load like any map.

The terrain textures are 256 x 256 DXT3 pictures in the terrain texture
format ("attx", one level; the client expands them on first use), drawn
here from periodic noise so that they tile, with the corner transition
shapes in their alpha. The model stand-ins are chunked files holding the
description text the model stand-in reads (boxes in model units, up -z).

The game server's world (Tools/Servers/TestServer, ts::LoginWorld) places the
player at SPAWN and its agents on WALKERS' routes; the road test's model
(Tools/Refs/Integration/road-shots) reads LANDMARKS. Every value here is what those places
repeat.
"""
import math
import os
import struct
import sys

import numpy as np

import imagefile
import sounds

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "MkMapFixtures"))

import mk_env_fixtures as env  # noqa: E402
import mk_map_fixtures as mf  # noqa: E402
import mk_occluder_fixtures as occ  # noqa: E402
import mk_path_stripped_fixtures as pathseeds  # noqa: E402
import mk_shore_fixtures as shore  # noqa: E402
import mk_visdata_fixtures as vis  # noqa: E402
import mk_zones_fixtures as zones  # noqa: E402
import trn_height_encoder as hc  # noqa: E402
import trn_terrain  # noqa: E402
import trn_tex_model  # noqa: E402

MAP_ID = 65288

# ---------------------------------------------------------------- the ground
# 16 x 16 chunks of 32 x 32 samples 96 units apart: 49152 units a side.
COLS, ROWS = 16, 16
SPACING = 96
SIDE = COLS * 32 * SPACING
RECT = (-SIDE / 2, -SIDE / 2, SIDE / 2, SIDE / 2)  # x0, y0, x1, y1
W, H = COLS * 32, ROWS * 32

# The water's rest level (up is positive here; the terrain's heights grow
# downwards, so ground at elevation e has height -e).
WATER_LEVEL = 0.0
# The lake: an ellipse (centre, half axes) whose middle lies LAKE_DEPTH below
# the water.
LAKE = (-3000.0, 5000.0, 4200.0, 2600.0)
LAKE_DEPTH = 420.0
# Hills: (x, y, radius, height above the plain).
HILLS = [(9000.0, 15000.0, 7000.0, 3400.0), (-15000.0, 15500.0, 6500.0, 2300.0),
         (16000.0, -12000.0, 5200.0, 1700.0), (-17000.0, -15000.0, 4800.0, 1300.0),
         (0.0, 22000.0, 9000.0, 1500.0)]
PLAIN = 260.0
SNOW_LINE = 2200.0

# Where the player's agent comes in, facing +y (towards the lake and the
# high hill), and the places the road test's model looks for.
SPAWN = (0.0, -6000.0)
# The map's loading camera (its Mission chunk): behind the spawn point and
# above it, looking over it at the ground ahead. The game view stand-in
# looks from it until the player's agent is placed.
CAMERA_BACK, CAMERA_UP, CAMERA_AHEAD = 1600.0, 1800.0, 9000.0
HILLTOP = (HILLS[0][0], HILLS[0][1])

# File ids of the files the map names.
TEXTURES = {"grass": 90100, "rock": 90101, "sand": 90102, "snow": 90103}
TERRAIN_TYPES = ["grass", "rock", "sand", "snow"]
SHORE_TEXTURE = 90110
SKY_TEXTURES = {"sky-fair": 90140, "sky-lake": 90141, "sky-high": 90142, "clouds": 90143, "sun": 90144}
SKY_NAMES = ["sky-fair", "sky-lake", "sky-high", "clouds", "sun"]  # the Environment chunk's name list
MODELS = {"tree": 90120, "rock": 90121, "hut": 90122, "shrub": 90123, "wall": 90124}


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def sample_xy():
    """The world position of every sample: (x, y) arrays of shape (H, W),
    sample (i, j) at x = x0 + 96 i, y = y1 - 96 j."""
    j, i = np.mgrid[0:H, 0:W].astype(np.float64)
    return RECT[0] + SPACING * i, RECT[3] - SPACING * j


def periodic_noise(shape, seed, scale):
    """Smooth noise in [-1, 1] that wraps at the edges: white noise low-passed
    in the frequency domain (`scale` the feature size in samples)."""
    rng = np.random.default_rng(seed)
    white = rng.standard_normal(shape)
    fy = np.fft.fftfreq(shape[0])[:, None]
    fx = np.fft.fftfreq(shape[1])[None, :]
    spectrum = np.fft.fft2(white) * np.exp(-(fx * fx + fy * fy) * (scale * scale) * 2.0)
    n = np.real(np.fft.ifft2(spectrum))
    return n / max(1e-9, np.abs(n).max())


def lake_distance(x, y):
    """How far out from the lake's middle a point lies: 0 at the middle, 1 on
    the ellipse."""
    cx, cy, ax, ay = LAKE
    return np.sqrt(((x - cx) / ax) ** 2 + ((y - cy) / ay) ** 2)


def elevation():
    """The ground's elevation at every sample (up positive)."""
    x, y = sample_xy()
    e = PLAIN + 90.0 * periodic_noise((H, W), 11, 24.0) + 35.0 * periodic_noise((H, W), 12, 5.0)
    for hx, hy, r, h in HILLS:
        d2 = ((x - hx) ** 2 + (y - hy) ** 2) / (r * r)
        e = e + h * np.exp(-2.2 * d2)
    # The lake: a bowl below the water, rising through the shore to the plain.
    d = lake_distance(x, y)
    bowl = WATER_LEVEL - LAKE_DEPTH + (PLAIN + LAKE_DEPTH) * np.clip(d, 0, 1.35) ** 2 / 1.35 ** 2
    t = np.clip((d - 0.9) / 0.6, 0, 1)
    e = np.where(d < 1.5, bowl * (1 - t) + e * t, e)
    # Level ground round the spawn point.
    sd = np.sqrt((x - SPAWN[0]) ** 2 + (y - SPAWN[1]) ** 2) / 3000.0
    k = np.clip(1.5 - sd, 0, 1)
    return e * (1 - k) + PLAIN * k


def terrain_parts():
    """(coefficients, decoded heights, types, variants) of the ground."""
    e = elevation()
    coeffs = hc.coefficients_near(hc.blocks_of(-e))
    heights = hc.heights_of(coeffs).astype(np.float64)
    up = -heights
    gy, gx = np.gradient(up, SPACING)
    slope = np.sqrt(gx * gx + gy * gy)
    noise = periodic_noise((H, W), 21, 3.0)
    types = np.zeros((H, W), dtype=np.uint8)  # grass
    types[slope > 0.55 + 0.1 * noise] = 1  # rock on steep sides
    types[up < WATER_LEVEL + 70 + 30 * noise] = 2  # sand on the shore and the lake floor
    types[up > SNOW_LINE + 150 * noise] = 3  # snow on the tops
    variants = np.random.default_rng(22).integers(0, 256, size=(H, W // 4), dtype=np.uint8)
    return coeffs, heights, types, variants


def terrain_chunk(parts):
    coeffs, _, types, variants = parts
    return trn_terrain.stripped(COLS, ROWS, coeffs, types, list(range(len(TERRAIN_TYPES))),
                                [0x01, 0x02, 0x03, 0x04], variants, sun=110, ambient=150, diffuse=190,
                                shadow_colour=0x2946)


def ground_height(heights, x, y):
    """The decoded height (down positive) at the sample nearest (x, y)."""
    i = int(round((x - RECT[0]) / SPACING))
    j = int(round((RECT[3] - y) / SPACING))
    return float(heights[min(max(j, 0), H - 1), min(max(i, 0), W - 1)])


# ---------------------------------------------------------------- props
# name: (boxes {x0 y0 z0 x1 y1 z1 argb}, outline half sides (x, y) or None)
MODEL_SHAPES = {
    "tree": ([(-18, -18, -260, 18, 18, 0, 0xFF6B4A2B), (-130, -130, -640, 130, 130, -230, 0xFF2F7A32)], (60, 60)),
    "rock": ([(-110, -80, -95, 110, 80, 0, 0xFF8A8680)], (110, 80)),
    "hut": ([(-260, -260, -330, 260, 260, 0, 0xFFB8935A), (-300, -300, -420, 300, 300, -330, 0xFF7A3B26)], (300, 300)),
    "wall": ([(-1500, -60, -220, 1500, 60, 0, 0xFF9A8F7C)], (1500, 60)),
    "shrub": ([(-40, -40, -60, 40, 40, 0, 0xFF3F8C3A)], None),
}
MODEL_NAMES = ["tree", "rock", "hut", "wall"]  # the Props chunk's name list, in order

# The path test's walk: from SPAWN north to WALK_GOAL, with a wall across
# the straight way between them.
WALK_GOAL = (0.0, -1500.0)
BARRIER = [("wall", 0.0, -3600.0)]
# The prop the road test's model looks for: the hut nearest the camera's line.
LANDMARK_PROP = ("hut", 2600.0, -2000.0)


# The woods: (x, y, trees) of each cluster, the trees spread about 1800
# units round it (the map's sound layer has its birds there).
WOODS = ((5500.0, 6000.0, 40), (-9000.0, -3000.0, 30), (-6000.0, 12000.0, 25), (12000.0, 2000.0, 30))


def model_file(name):
    """A chunked model file (type 2) whose chunk 4100 is the description."""
    boxes, _ = MODEL_SHAPES[name]
    text = "name %s\n" % name + "".join("box %d %d %d %d %d %d 0x%08X\n" % b for b in boxes)
    data = text.encode("ascii")
    return b'ffcv' + bytes([2]) + struct.pack('<II', 4100, len(data)) + data


def prop_places(heights):
    """(model name, x, y) of every prop: the barrier, the landmark, a wood on
    the hill's lower side, rocks on the slopes and huts by the lake."""
    rng = np.random.default_rng(31)
    places = list(BARRIER) + [LANDMARK_PROP]

    def clear(px, py, room):
        if lake_distance(np.array(px), np.array(py)) < 1.25:
            return False
        for name, bx, by in BARRIER:
            hx, hy = MODEL_SHAPES[name][1]
            if abs(px - bx) < hx + room and abs(py - by) < hy + room:
                return False
        if math.hypot(px - SPAWN[0], py - SPAWN[1]) < 1500 or math.hypot(px - WALK_GOAL[0], py - WALK_GOAL[1]) < 900:
            return False
        return all(math.hypot(px - qx, py - qy) > room for _, qx, qy in places)

    # Woods: clusters of trees.
    for cx, cy, n in WOODS:
        for _ in range(n):
            px, py = cx + rng.normal(0, 1800), cy + rng.normal(0, 1800)
            if abs(px) < SIDE / 2 - 500 and abs(py) < SIDE / 2 - 500 and clear(px, py, 320):
                places.append(("tree", px, py))
    # Scattered trees and rocks over the whole map.
    for _ in range(160):
        px, py = rng.uniform(RECT[0] + 800, RECT[2] - 800), rng.uniform(RECT[1] + 800, RECT[3] - 800)
        kind = "rock" if rng.random() < 0.35 else "tree"
        if -ground_height(heights, px, py) < SNOW_LINE - 200 and clear(px, py, 400):
            places.append((kind, px, py))
    # Huts by the lake's south shore.
    for px, py in ((-6500.0, 1500.0), (-4200.0, 1100.0), (1500.0, 2000.0)):
        if clear(px, py, 700):
            places.append(("hut", px, py))
    return places


def props_chunk(heights, places):
    """The stripped Props payload: records {name index, x, y, z, angles,
    scale code, flags, points} with rectangular outlines round the
    obstacles (counter-clockwise, y up; an outline is a chain, so the first
    corner comes again at its end to close it), no ids, no texture
    overrides."""
    out = struct.pack('<IB', 0x39583392, 18)
    out += struct.pack('<BH', 0, len(places))
    for name, x, y in places:
        half = MODEL_SHAPES[name][1]
        points = [(-half[0], -half[1]), (half[0], -half[1]), (half[0], half[1]), (-half[0], half[1]),
                  (-half[0], -half[1])] if half else []
        out += struct.pack('<HfffBBBBBB', MODEL_NAMES.index(name), f32(x), f32(y), f32(ground_height(heights, x, y)),
                           0, 0, 0, 128, 0, len(points))
        out += b''.join(struct.pack('<hh', dx, dy) for dx, dy in points)
    out += struct.pack('<BH', 4, 0)
    out += struct.pack('<BBH', 6, 0, 0)
    return out + bytes([255])


# ---------------------------------------------------------------- shore, zones, environment
def shore_chain(heights):
    """The lake's water line as a closed chain: along rays from the lake's
    middle, the first point whose ground rises above the water."""
    cx, cy, ax, ay = LAKE
    points = []
    for k in range(48):
        a = 2 * math.pi * k / 48
        r = 0.2
        while r < 1.6 and -ground_height(heights, cx + r * ax * math.cos(a), cy + r * ay * math.sin(a)) < WATER_LEVEL:
            r += 0.01
        points.append((round(cx + r * ax * math.cos(a), 1), round(cy + r * ay * math.sin(a), 1)))
    return shore.payload([shore.chain(points, closed=True, lift=3.0, opacity=0.85, rate=0.3)])


GRASS_COVER = dict(band=1, rs=30.0, rl=45.0, dens=0.6, scale=0.3, noise=0, weights=[1.0], flags=[0])


def zones_chunk():
    """Ground cover: shrubs in three meadows (rectangles clear of the lake)."""
    boxes = [(-12000.0, -14000.0, -6000.0, -8000.0), (3000.0, -9000.0, 9000.0, -5500.0),
             (-2000.0, 9500.0, 4000.0, 13000.0)]
    return zones.raw([(1, 'shrub', [GRASS_COVER])],
                     [(1, 7 + k, zones.water_code(WATER_LEVEL), zones.box_vertices(b)) for k, b in enumerate(boxes)])


def bgr(rgb):
    """A colour as the Environment chunk stores it: blue, green, red."""
    return rgb[::-1]


def environment_chunk():
    """Rows of each group (colours given red, green, blue): 0 the plain's
    fair day, 1 over the lake (bluish fog, calm), 2 the high ground (cold
    light, thicker haze, windy). The default block is row 0 everywhere; two
    circular areas blend in the others."""
    name = SKY_NAMES.index
    t = [
        [env.cloud_row(opacity=200, altitude=2600, tiling=40, scroll=90, texture=name("clouds")),
         env.cloud_row(opacity=160, altitude=3000, tiling=60, scroll=60, texture=name("clouds")),
         env.cloud_row(opacity=255, altitude=2200, tiling=30, scroll=160, texture=name("clouds"))],
        [env.post_row(), env.post_row(saturation=230, amount=40, tint=bgr((200, 220, 255))),
         env.post_row(saturation=190, amount=60, tint=bgr((230, 235, 255)))],
        [env.fog_row(colour=bgr((170, 190, 215)), start=9000, end=40000, haze_start=-800, haze_end=-800),
         env.fog_row(colour=bgr((150, 180, 220)), start=6000, end=32000, haze_start=-600, haze_end=-400),
         env.fog_row(colour=bgr((205, 210, 225)), start=4000, end=24000, haze_start=-2000, haze_end=-1500)],
        [env.light_row(ambient=bgr((150, 160, 180)), ambient_i=150, diffuse=bgr((255, 240, 210)), diffuse_i=220),
         env.light_row(ambient=bgr((140, 160, 200)), ambient_i=150, diffuse=bgr((235, 240, 255)), diffuse_i=200),
         env.light_row(ambient=bgr((170, 180, 210)), ambient_i=170, diffuse=bgr((220, 230, 255)), diffuse_i=180)],
        [env.extra_row()],
        [env.sky_row(dome=255, tex1=name("sky-fair"), tex3=name("clouds"), sun=name("sun"), haze_height=40, sun_size=60),
         env.sky_row(dome=230, tex1=name("sky-lake"), tex3=name("clouds"), sun=name("sun"), haze_height=60, sun_size=60),
         env.sky_row(dome=200, tex1=name("sky-high"), tex3=name("clouds"), sun=name("sun"), haze_height=90,
                     sun_size=50)],
        [env.water_row(kind=1, flags=7, level=WATER_LEVEL)],
        [env.wind_row(azimuth=40, elevation=0, gustiness=30, strength=10), env.wind_row(),
         env.wind_row(azimuth=70, elevation=10, gustiness=160, strength=60)],
    ]
    areas = [env.area(env.block(cloud=1, post=1, fog=1, light=1, sky=1, wind=1), int(LAKE[0]), int(LAKE[1]), 3500, 7000),
             env.area(env.block(cloud=2, post=2, fog=2, light=2, sky=2, wind=2), int(HILLTOP[0]), int(HILLTOP[1]),
                      4000, 9000)]
    return env.payload(t, env.block(), 40, areas, [])


# ---------------------------------------------------------------- the map
def loading_camera(heights):
    """(eye, target) of the map's loading camera, z down."""
    ground = ground_height(heights, *SPAWN)
    eye = (SPAWN[0], SPAWN[1] - CAMERA_BACK, ground - CAMERA_UP)
    target = (SPAWN[0], SPAWN[1] + CAMERA_AHEAD, ground_height(heights, SPAWN[0], SPAWN[1] + CAMERA_AHEAD))
    return eye, target


def mission_chunk(heights):
    eye, target = loading_camera(heights)
    return struct.pack('<IB3f3f', 0x40010020, 10, *eye, *target) + struct.pack('<HHH', 0, 0, 0)


def light_chunk(heights, places):
    """A warm light by each hut."""
    huts = [(x, y) for name, x, y in places if name == "hut"]
    data = struct.pack('<IBH', 0x4554494C, 2, len(huts))
    for x, y in huts:
        data += struct.pack('<iiiII3BB', int(x + 320), int(y), int(ground_height(heights, x, y) - 250), 100, 700,
                            255, 190, 120, 128)
    return data


def path_seeds():
    """Where the path expansion floods from: the spawn point, the walk's
    goal, and points on the far side of the lake and on the hills."""
    return (SPAWN, WALK_GOAL, (-3000.0, 9800.0), (-9000.0, 4000.0), (9000.0, 6000.0), HILLTOP)


def map_file():
    parts = terrain_parts()
    heights = parts[1]
    places = prop_places(heights)
    S = mf.STRIPPED
    name = mf.archive_name
    # The wind everywhere, the water's loop round the lake, the birds in the woods.
    sound = sounds.map_sound_layer(water=[(LAKE[0], LAKE[1], max(LAKE[2], LAKE[3]))],
                                   woods=[(x, y, 2500.0) for x, y, _ in WOODS])
    payloads = {
        mf.HEADER: mf.header(),
        mf.PARAMS: mf.params(rect=RECT, guid=(0x56454C4D, 0x574F524C, 0x44303635, 0x32383801)),
        mf.PROPS: props_chunk(heights, places),
        mf.ZONES: zones_chunk(),
        mf.COLLISION: mf.collision(shapes=[]),
        mf.CUBEMAP: mf.cubemap_empty(),
        mf.TERRAIN: terrain_chunk(parts),
        mf.MISSION: mission_chunk(heights),
        mf.PATH: pathseeds.payload(seeds=path_seeds()),
        mf.ENV: environment_chunk(),
        mf.LOCATIONS: mf.locations_stripped([[(SPAWN[0], SPAWN[1], 64, 0)], []]),
        mf.LIGHT: light_chunk(heights, places),
        mf.SHORE: shore_chain(heights),
        mf.SIGHT: mf.sight(False),
        mf.SOUND: sound[0],
        mf.VISDATA: vis.payload(COLS, ROWS, {}),
        mf.OCCLUDERS: occ.payload([]),
    }
    deps = {
        mf.PROPS: [name(MODELS[n]) for n in MODEL_NAMES],
        mf.ZONES: [name(MODELS["shrub"])],
        mf.TERRAIN: [name(TEXTURES[t]) for t in TERRAIN_TYPES],
        mf.SHORE: [name(SHORE_TEXTURE)],
        mf.ENV: [name(SKY_TEXTURES[n]) for n in SKY_NAMES],
        mf.SOUND: sound[1],
    }
    chunks = []
    for kind in mf.CLIENT_LIST:
        chunks.append((mf.chunk_id(kind, S), payloads.get(kind, mf.opaque(kind))))
        if kind in deps:
            chunks.append((mf.chunk_id(kind, S, True), mf.deps_payload(deps[kind])))
    return mf.riff(5, chunks)


# ---------------------------------------------------------------- textures
# The base colours (RGB) and the noise of each terrain texture.
TEXTURE_LOOKS = {
    "grass": ((74, 124, 52), (34, 48, 18), 6.0),
    "rock": ((120, 116, 110), (46, 44, 40), 3.0),
    "sand": ((196, 178, 128), (22, 20, 14), 10.0),
    "snow": ((232, 236, 244), (14, 14, 10), 12.0),
}


def texture_pixels(kind):
    """The 256 x 256 RGB picture (float, 0..255) of a terrain texture."""
    base, spread, scale = TEXTURE_LOOKS[kind]
    seed = TERRAIN_TYPES.index(kind) * 10 + 100
    n = periodic_noise((256, 256), seed, scale) * 0.7 + periodic_noise((256, 256), seed + 1, 1.0) * 0.3
    if kind == "rock":
        # Cracks: dark lines where a second noise crosses zero.
        n = n - 1.2 * np.exp(-(periodic_noise((256, 256), seed + 2, 8.0) * 12) ** 2)
    if kind == "sand":
        y, x = np.mgrid[0:256, 0:256]
        n = n + 0.4 * np.sin(2 * math.pi * (x + 0.5 * y) / 32.0)
    rgb = np.array(base, dtype=np.float64)[None, None, :] + n[:, :, None] * np.array(spread, dtype=np.float64)
    return np.clip(rgb, 0, 255)


def texture_alpha():
    """The 256 x 256 alpha (0..15) of the transition shapes: in each quadrant
    a ramp across it (left to right, top to bottom, along the diagonal,
    right to left), roughened by noise."""
    y, x = np.mgrid[0:256, 0:256]
    qx, qy = x % 128, y % 128
    ramps = [qx / 127.0, qy / 127.0, (qx + qy) / 254.0, 1 - qx / 127.0]
    q = (y // 128) * 2 + x // 128
    a = np.choose(q, ramps) + 0.12 * periodic_noise((256, 256), 7, 4.0)
    return np.clip(np.round(a * 15), 0, 15).astype(np.uint64)


def rgb565(c):
    c = np.clip(np.round(c), 0, 255).astype(np.uint32)
    return ((c[..., 0] >> 3) << 11) | ((c[..., 1] >> 2) << 5) | (c[..., 2] >> 3)


def expand565(v):
    r, g, b = (v >> 11) & 31, (v >> 5) & 63, v & 31
    return np.stack([(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)], axis=-1).astype(np.float64)


def dxt3_blocks(rgb, alpha):
    """The picture's 4096 DXT3 blocks in row order: 4-bit alphas, then two
    5:6:5 end colours (the first the larger, so that the four-colour mode
    reads them) and 2-bit indices, texel 0 in the low bits."""
    blocks = rgb.reshape(64, 4, 64, 4, 3).swapaxes(1, 2).reshape(4096, 16, 3)
    alphas = alpha.reshape(64, 4, 64, 4).swapaxes(1, 2).reshape(4096, 16)
    lum = blocks @ np.array([0.299, 0.587, 0.114])
    lo = blocks[np.arange(4096), lum.argmin(axis=1)]
    hi = blocks[np.arange(4096), lum.argmax(axis=1)]
    c0, c1 = rgb565(hi), rgb565(lo)
    swap = c0 < c1
    c0, c1 = np.where(swap, c1, c0), np.where(swap, c0, c1)
    e0, e1 = expand565(c0), expand565(c1)
    palette = np.stack([e0, e1, (2 * e0 + e1) / 3, (e0 + 2 * e1) / 3], axis=1)  # (4096, 4, 3)
    d = ((blocks[:, :, None, :] - palette[:, None, :, :]) ** 2).sum(axis=-1)  # (4096, 16, 4)
    index = d.argmin(axis=2).astype(np.uint64)
    index[c0 == c1] = 0
    shifts = np.arange(16, dtype=np.uint64)
    alpha_word = (alphas << (4 * shifts)).sum(axis=1, dtype=np.uint64)
    index_word = (index << (2 * shifts)).sum(axis=1, dtype=np.uint64)
    out = []
    for k in range(4096):
        out.append(struct.pack('<QHHI', int(alpha_word[k]), int(c0[k]), int(c1[k]), int(index_word[k])))
    return out


def terrain_texture(kind):
    return trn_tex_model.attx(dxt3_blocks(texture_pixels(kind), texture_alpha()))


# ---------------------------------------------------------------- sky textures
# The dome's colour from the zenith (v = 0) to the horizon (v = 1) in each
# environment: a fair day, the bluer sky over the lake, the paler one over
# the high ground.
SKY_LOOKS = {
    "sky-fair": ((46, 98, 178), (176, 206, 236)),
    "sky-lake": ((40, 92, 190), (160, 200, 240)),
    "sky-high": ((84, 120, 176), (210, 222, 238)),
}


def sky_texture(kind):
    """A 32 x 128 TGA: the dome's gradient, brighter towards the horizon."""
    top, low = SKY_LOOKS[kind]
    rows = []
    for y in range(128):
        t = (y / 127.0) ** 1.6
        c = tuple(int(round(a + (b - a) * t)) for a, b in zip(top, low))
        rows.append([c + (255,)] * 32)
    return imagefile.tga(32, 128, rows)


def cloud_texture():
    """A 128 x 128 TGA of white clouds: their cover in the alpha, from
    periodic noise so that the layer tiles."""
    n = periodic_noise((128, 128), 41, 6.0) * 0.75 + periodic_noise((128, 128), 42, 2.0) * 0.25
    a = np.clip((n - 0.05) * 2.2, 0, 1) * 255
    return imagefile.tga(128, 128, [[(255, 255, 255, int(v)) for v in row] for row in a])


def sun_texture():
    """A 64 x 64 TGA: a warm white disc fading at its rim."""
    y, x = np.mgrid[0:64, 0:64]
    r = np.hypot(x - 31.5, y - 31.5) / 32.0
    a = np.clip(1.6 - 1.6 * r, 0, 1) * 255
    return imagefile.tga(64, 64, [[(255, 246, 214, int(v)) for v in row] for row in a])


# ---------------------------------------------------------------- the files
def files():
    """{file id: bytes} of the world's files."""
    out = {MAP_ID: map_file(), SHORE_TEXTURE: shore.shore_texture_tga()}
    for kind, fid in TEXTURES.items():
        out[fid] = terrain_texture(kind)
    for name, fid in MODELS.items():
        out[fid] = model_file(name)
    for kind in SKY_LOOKS:
        out[SKY_TEXTURES[kind]] = sky_texture(kind)
    out[SKY_TEXTURES["clouds"]] = cloud_texture()
    out[SKY_TEXTURES["sun"]] = sun_texture()
    return out


def plan():
    """The world's places as text, for the tests and the game server's
    defaults to check against: one "WHAT x y [more]" a line."""
    parts = terrain_parts()
    heights = parts[1]
    eye, target = loading_camera(heights)
    lines = ["rect %g %g %g %g" % RECT, "eye %r %r %r" % eye, "target %r %r %r" % target, "water %g" % WATER_LEVEL, "spawn %g %g" % SPAWN,
             "goal %g %g" % WALK_GOAL, "hilltop %g %g %g" % (HILLTOP + (ground_height(heights, *HILLTOP),)),
             "lake %g %g %g %g" % LAKE, "landmark-prop %s %g %g" % LANDMARK_PROP]
    for name, x, y in BARRIER:
        lines.append("barrier %s %g %g %d %d" % ((name, x, y) + MODEL_SHAPES[name][1]))
    for name, x, y in prop_places(heights):
        lines.append("prop %s %g %g %d %d" % ((name, x, y) + MODEL_SHAPES[name][1]))
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    if sys.argv[1:] == ["plan"]:
        sys.stdout.write(plan())
    else:
        sys.stderr.write("usage: world.py plan\n")
        sys.exit(2)
