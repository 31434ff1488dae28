#!/usr/bin/env python3
"""Reference pictures of the post-processing passes over analytic images.

Computes, with numpy, what each pass should put on a back buffer from the
source images the test draws (a bright square, a gradient) and the pass
formulas: bilinear sampling with clamped edges at the pixel centres,
the blur's five taps 1 4 6 4 1 / 16, the downsample's 4 x 4 mean, the
bloom's sum, saturation towards the luma, the tint and the sine distortion.
Writes data/postfx_<case>.ppm; with --check, recomputes and compares with
the committed pictures (exit 1 on a difference).
"""
import math
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, '..', 'data')


def byte(v):
    return np.rint(np.clip(v, 0.0, 1.0) * 255) / 255


def square(n):
    im = np.full((n, n, 3), 0.125)
    a, b = 3 * n // 8, 5 * n // 8
    im[a:b, a:b] = 0.94
    return byte(im)


def gradient(n):
    c = (np.arange(n) + 0.5) / n
    im = np.zeros((n, n, 3))
    im[:, :, 0] = c[None, :]
    im[:, :, 1] = c[:, None]
    im[:, :, 2] = 0.25
    im[n // 4:3 * n // 4, n // 4:3 * n // 4, 2] = 0.75
    return byte(im)


def sample(im, u, v):
    """Bilinear, clamped to the edge texels; u, v arrays of coordinates."""
    h, w = im.shape[:2]
    x = np.asarray(u) * w - 0.5
    y = np.asarray(v) * h - 0.5
    x0 = np.floor(x)
    y0 = np.floor(y)
    fx = (x - x0)[..., None]
    fy = (y - y0)[..., None]
    xi0 = np.clip(x0, 0, w - 1).astype(int)
    xi1 = np.clip(x0 + 1, 0, w - 1).astype(int)
    yi0 = np.clip(y0, 0, h - 1).astype(int)
    yi1 = np.clip(y0 + 1, 0, h - 1).astype(int)
    top = im[yi0, xi0] * (1 - fx) + im[yi0, xi1] * fx
    bottom = im[yi1, xi0] * (1 - fx) + im[yi1, xi1] * fx
    return top * (1 - fy) + bottom * fy


def centres(n):
    """The coordinate a full-screen quad with 0-1 coordinates gives each
    pixel: pixel centres lie on whole coordinates (the Direct3D 9 rule), so
    pixel x samples at x / n, the corner of texel x of a source of n."""
    c = np.arange(n) / n
    return np.meshgrid(c, c)   # u along x, v along y


def bloom_amount(level):
    return level * 0.98 + 0.008


def luma_mix(c, s):
    lum = (c * np.array([0.299, 0.587, 0.114])).sum(axis=2, keepdims=True)
    return s * c + (1 - s) * lum


def case_bloom():
    u, v = centres(64)
    b = bloom_amount(0.5)
    return sample(square(64), u, v) + sample(square(16), u, v) * b


def case_blur(axis):
    src = square(16)
    u, v = centres(16)
    d = 1.0 / 16
    out = np.zeros((16, 16, 3))
    for k, wgt in ((-2, 1), (-1, 4), (0, 6), (1, 4), (2, 1)):
        du, dv = (k * d, 0) if axis == 0 else (0, k * d)
        out += sample(src, u + du, v + dv) * wgt / 16
    return out


def case_downsample():
    src = gradient(64)
    u, v = centres(16)
    d = 1.0 / 64
    out = np.zeros((16, 16, 3))
    for du, dv in ((d, d), (-d, -d), (-d, d), (d, -d)):
        out += sample(src, u + du, v + dv) / 4
    return out


def tint(c, colour, amount):
    t = np.array([(colour >> 16 & 255) / 255.0, (colour >> 8 & 255) / 255.0, (colour & 255) / 255.0])
    return c * (1 - amount * (1 - t))


def case_tint():
    u, v = centres(64)
    c = sample(gradient(64), u, v) + bloom_amount(0.0) * 0.0
    c = luma_mix(c, 0.6 * 0.98 + 0.008)
    return tint(c, 0xFF4080C0, 0.5)


def case_distort():
    u, v = centres(64)
    a, f = 0.03, 2.0 * math.pi
    uu = u + a * np.sin(f * v)
    vv = v + a * np.sin(f * u)
    c = sample(gradient(64), uu, vv)
    c = luma_mix(c, 1.0 * 0.98 + 0.008)
    return tint(c, 0xFFFFFFFF, 0.0)


def case_motion_blur():
    u, v = centres(64)
    k, alpha = 0.1, 0.5
    prev = sample(gradient(64), u * (1 - 2 * k) + k, v * (1 - 2 * k) + k)
    frame = np.array([128 / 255.0, 0.0, 0.0])
    return prev * alpha + frame * (1 - alpha)


# The chain's scene (PostProcChainGl): a 64 x 64 frame cleared to
# BACKGROUND with an opaque rectangle of SCENE_COLOUR over x 8..31, y 32..47
# (rows counted from the top: the screen-space view's y runs upwards, and the
# rectangle spans 0.25..0.5 of its height). The second list (drawn after the
# passes) is a rectangle of SECOND_COLOUR over x 40..55, y 16..23.
BACKGROUND = 0x182030
SCENE_COLOUR = 0xB08050
SECOND_COLOUR = 0x3060C0


def colour(c):
    return np.array([(c >> 16 & 255) / 255.0, (c >> 8 & 255) / 255.0, (c & 255) / 255.0])


def chain_scene():
    im = np.empty((64, 64, 3))
    im[:, :] = colour(BACKGROUND)
    im[32:48, 8:32] = colour(SCENE_COLOUR)
    return im


def blur_pass(src, axis):
    n = src.shape[0]
    u, v = centres(n)
    d = 1.0 / n
    out = np.zeros(src.shape)
    for k, wgt in ((-2, 1), (-1, 4), (0, 6), (1, 4), (2, 1)):
        du, dv = (k * d, 0) if axis == 0 else (0, k * d)
        out += sample(src, u + du, v + dv) * wgt / 16
    return byte(out)


def chain_bright(scene):
    """Target 1 after the downsample and the blurs x, y, x, y."""
    n = scene.shape[0] // 4
    u, v = centres(n)
    d = 1.0 / scene.shape[0]
    out = np.zeros((n, n, 3))
    for du, dv in ((d, d), (-d, -d), (-d, d), (d, -d)):
        out += sample(scene, u + du, v + dv) / 4
    out = byte(out)
    for _ in range(2):
        out = blur_pass(blur_pass(out, 0), 1)
    return out


def case_chain_bloom(level, half):
    scene = chain_scene()
    u, v = centres(64)
    amount = bloom_amount(level) * (0.5 if half else 1.0)
    return sample(scene, u, v) + sample(chain_bright(scene), u, v) * amount


def case_chain_tint():
    scene = chain_scene()
    u, v = centres(64)
    c = sample(scene, u, v) + sample(chain_bright(scene), u, v) * bloom_amount(0.25)
    c = luma_mix(c, 0.6 * 0.98 + 0.008)
    return tint(c, 0xFF4080C0, 0.5)


def case_chain_copy():
    u, v = centres(64)
    out = sample(chain_scene(), u, v)
    out[16:24, 40:56] = colour(SECOND_COLOUR)
    return out


def chain_motion_blur(previous):
    """A motion-blurred frame: the scene on the back buffer, the previous
    frame (target 3) zoomed by k = 0.1 blended over it at alpha 0.5."""
    u, v = centres(64)
    k, alpha = 0.1, 0.5
    prev = sample(previous, u * (1 - 2 * k) + k, v * (1 - 2 * k) + k)
    return byte(prev * alpha + chain_scene() * (1 - alpha))


def case_chain_motion_blur(frames):
    # A bloom frame leaves the scene in target 3; then each motion-blurred
    # frame is copied there for the next.
    frame = chain_scene()
    for _ in range(frames):
        frame = chain_motion_blur(frame)
    return frame


CASES = {
    'chain_motionblur1': lambda: case_chain_motion_blur(1),
    'chain_motionblur2': lambda: case_chain_motion_blur(2),
    'chain_bloom': lambda: case_chain_bloom(0.5, False),
    'chain_bloomhalf': lambda: case_chain_bloom(0.5, True),
    'chain_tint': case_chain_tint,
    'chain_copy': case_chain_copy,
    'motionblur': case_motion_blur,
    'bloom': case_bloom,
    'blur1': lambda: case_blur(0),
    'blur2': lambda: case_blur(1),
    'downsample': case_downsample,
    'tint': case_tint,
    'distort': case_distort,
}


def ppm(im):
    h, w = im.shape[:2]
    return b'P6\n%d %d\n255\n' % (w, h) + (np.rint(np.clip(im, 0, 1) * 255)).astype(np.uint8).tobytes()


def main():
    check = '--check' in sys.argv
    differ = []
    for name, fn in CASES.items():
        data = ppm(fn())
        path = os.path.join(DATA, 'postfx_%s.ppm' % name)
        if check:
            with open(path, 'rb') as f:
                if f.read() != data:
                    differ.append(path)
        else:
            with open(path, 'wb') as f:
                f.write(data)
    if differ:
        sys.exit('not the output of postfxref.py: ' + ', '.join(differ))


if __name__ == '__main__':
    main()
