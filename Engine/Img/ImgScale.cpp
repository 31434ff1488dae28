// Cubic resampling of tiling "ARGB 8888" images.
#include "Engine/Img/ImgScale.h"

#include "Base/rtl/RtlMath.h"

#include <cmath>

namespace {

// Clamps a channel sum into 0..255 (not a number gives 255) and rounds it.
uint32_t ClampRound(float v) {
    // Written as a negated comparison because any comparison with a NaN is false, which sends it
    // here as well.
    if (!(v <= 255.0f)) return 255;
    if (v < 0.0f) return 0;
    return MathRoundToUnsigned(v);
}

// Weights of the four neighbours at offsets -1, 0, 1 and 2 for a sample t of the way from the
// second to the third. They add up to 1 for any s; t = 0 gives 0, 1, 0, 0, so a sample on a texel
// returns it unchanged. A positive s makes the outer weights negative, hence the clamping of the
// sums.
void Weights(float t, float s, float w[4]) {
    float t2 = t * t, t3 = t2 * t;
    w[0] = s * t2 * (2.0f - t) - s * t;
    w[1] = (2.0f - s) * t3 + (s - 3.0f) * t2 + 1.0f;
    w[2] = (s - 2.0f) * t3 + (3.0f - 2.0f * s) * t2 + s * t;
    w[3] = s * t3 - s * t2;
}

// The pixel rule over 16 texels and their weights.
uint32_t Combine(const uint32_t* const texel[16], const float weight[16]) {
    float a = 0.0f;
    for (int k = 0; k < 16; ++k) a += weight[k] * float(*texel[k] >> 24);
    float clamped = !(a <= 255.0f) ? 255.0f : a < 0.0f ? 0.0f : a;
    uint32_t alpha = MathRoundToUnsigned(clamped);
    uint32_t out = alpha << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        float c = 0.0f;
        // Fully transparent results have no alpha to divide by, so here the colours are weighted
        // without it.
        if (alpha == 0 || alpha == 255) {
            for (int k = 0; k < 16; ++k) c += weight[k] * float((*texel[k] >> shift) & 0xFF);
        } else {
            // Colours count in proportion to their alpha. Two texels weighted 0.5 each, one with
            // alpha 200 and colour 100, the other all zero, give 10000 / 100 = 100, not a darkened
            // 50.
            for (int k = 0; k < 16; ++k)
                c += weight[k] * float(*texel[k] >> 24) * float((*texel[k] >> shift) & 0xFF);
            c /= clamped;
        }
        out |= ClampRound(c) << shift;
    }
    return out;
}

// The remainder takes the sign of i, so -1 with n = 4 gives -1 and is moved up to 3. n must not be
// zero.
uint32_t Wrap(int64_t i, uint32_t n) {
    int64_t r = i % int64_t(n);
    return uint32_t(r < 0 ? r + n : r);
}

bool IsPow2(uint32_t v) { return v && !(v & (v - 1)); }

}  // namespace

// Each output pixel sits midway between source texels 2x and 2x + 1, so t is 0.5 on both axes and
// one set of weights serves the whole image. The destination must not overlap the source, whose
// wrapped neighbours are read after earlier pixels are written.
void ImgScaleHalve(uint32_t* destination, const uint32_t* source, const ImgSize& sourceSize, float sharpness) {
    // Weights at t = 0.5: the inner pair get 0.5 + s / 8 and the outer pair -s / 8.
    float c = 0.5f + sharpness / 8.0f, d = -sharpness / 8.0f;
    const float w1[4] = {d, c, c, d};
    float weight[16];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) weight[j * 4 + i] = w1[j] * w1[i];
    uint32_t sw = sourceSize.width, sh = sourceSize.height;
    uint32_t dw = sw / 2, dh = sh / 2;
    const uint32_t* texel[16];
    for (uint32_t y = 0; y < dh; ++y)
        for (uint32_t x = 0; x < dw; ++x) {
            for (int j = 0; j < 4; ++j) {
                const uint32_t* row = source + size_t(Wrap(int64_t(2 * y) - 1 + j, sh)) * sw;
                for (int i = 0; i < 4; ++i) texel[j * 4 + i] = row + Wrap(int64_t(2 * x) - 1 + i, sw);
            }
            destination[size_t(y) * dw + x] = Combine(texel, weight);
        }
}

void ImgScaleCubic(uint32_t* destination, const ImgSize& destinationSize, const uint32_t* source,
                   const ImgSize& sourceSize, float sharpness) {
    uint32_t sw = sourceSize.width, sh = sourceSize.height, dw = destinationSize.width, dh = destinationSize.height;
    float invH = 1.0f / float(dh), invW = 1.0f / float(dw);
    const uint32_t* texel[16];
    float weight[16];
    for (uint32_t y = 0; y < dh; ++y) {
        // Maps pixel centre to pixel centre. Going from 2 rows to 4, row 0 gives v = -0.25, so f =
        // -1 and t = 0.75, and rows -2 to 1 wrap to 0, 1, 0, 1.
        float v = (float(y) + 0.5f) * float(sh) * invH - 0.5f;
        int32_t f = MathFloorToInt(v);
        float rw[4];
        Weights(v - float(f), sharpness, rw);
        const uint32_t* rows[4];
        for (int j = 0; j < 4; ++j) rows[j] = source + size_t(Wrap(int64_t(f) - 1 + j, sh)) * sw;
        for (uint32_t x = 0; x < dw; ++x) {
            float u = (float(x) + 0.5f) * float(sw) * invW - 0.5f;
            int32_t g = MathFloorToInt(u);
            float cw[4];
            Weights(u - float(g), sharpness, cw);
            for (int i = 0; i < 4; ++i) {
                uint32_t col = Wrap(int64_t(g) - 1 + i, sw);
                for (int j = 0; j < 4; ++j) {
                    texel[j * 4 + i] = rows[j] + col;
                    weight[j * 4 + i] = rw[j] * cw[i];
                }
            }
            destination[size_t(y) * dw + x] = Combine(texel, weight);
        }
    }
}

void ImgScaleImage(uint32_t* destination, const ImgSize& destinationSize, const uint32_t* source,
                   const ImgSize& sourceSize, float sharpness) {
    if (IsPow2(destinationSize.width) && IsPow2(destinationSize.height) &&
        sourceSize.width == 2 * destinationSize.width && sourceSize.height == 2 * destinationSize.height)
        ImgScaleHalve(destination, source, sourceSize, sharpness);
    else
        ImgScaleCubic(destination, destinationSize, source, sourceSize, sharpness);
}
