// The colour encoder against a plain, literal reading of its rules (scalar,
// one pixel and one entry at a time, no early stops), block for block over
// the fixture pictures and random blocks: the encoder's vector matching and
// its shortcuts must not change a single endpoint or index.
#include "Engine/Img/ImgDxt.h"
#include "ImgDxtTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

namespace {

// RefEncode turns 16 pixels into a packed endpoint pair and a word of 2-bit indices. It fits a
// line through the opaque pixels in a luma and chroma space, rounds its ends to 565, then nudges
// single channels while Match reports a smaller error. Match scores each candidate against the
// entries Palette derives from the endpoints. The test runs RefEncode and ImgDxtEncodeColor on the
// same blocks at two alpha thresholds and counts disagreements.
struct Ycc {
    uint32_t c[3];
};
// The weights scale each result to 0..2^24-1: white gives luma 65793 * 255 = 16777215. Unsigned
// wrap in the chroma sums is harmless because the offset 8388480 brings the final value back to
// zero or above.
Ycc ToYcc(uint32_t p) {
    const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return {{13992 * r + 47053 * g + 4748 * b, 32897 * b - 7540 * r - 25356 * g + 8388480,
             32897 * r - 29881 * g - 3015 * b + 8388480}};
}
uint32_t Clamp(int64_t v) {
    return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v);
}
void ToRgb(const Ycc& v, uint32_t rgb[3]) {
    const int64_t y = v.c[0], cb = v.c[1], cr = v.c[2];
    rgb[0] = Clamp(((y - 13209184) * 65536 + cr * 103197) >> 32);
    rgb[1] = Clamp(((y + 5498944) * 65536 - cb * 12272 - cr * 30688) >> 32);
    rgb[2] = Clamp(((y - 15566416) * 65536 + cb * 121613) >> 32);
}
// Repeats the top bits in the low ones so that full scale stays full scale: 5-bit 31 becomes 255
// and 8 becomes 66.
uint32_t Widen(uint32_t v, uint32_t bits) {
    return bits == 5 ? (v << 3) | (v >> 2) : (v << 2) | (v >> 4);
}
// The palette of two 565 endpoints as (r, g, b).
void Palette(uint32_t c0, uint32_t c1, uint32_t pal[4][3]) {
    const uint32_t a[3] = {Widen(c0 >> 11, 5), Widen((c0 >> 5) & 63, 6), Widen(c0 & 31, 5)};
    const uint32_t b[3] = {Widen(c1 >> 11, 5), Widen((c1 >> 5) & 63, 6), Widen(c1 & 31, 5)};
    for (int ch = 0; ch < 3; ++ch) {
        pal[0][ch] = a[ch], pal[1][ch] = b[ch];
        if (c0 > c1) {
            pal[2][ch] = (2 * a[ch] + b[ch] + 1) / 3;
            pal[3][ch] = (a[ch] + 2 * b[ch] + 1) / 3;
        } else {
            // With c0 <= c1 entries 2 and 3 are both the midpoint; Match leaves index 3 to
            // transparent pixels when the block has any.
            pal[2][ch] = pal[3][ch] = (a[ch] + b[ch] + 1) / 2;
        }
    }
}

struct RefMatch {
    uint64_t error;
    uint32_t indices;
    int64_t sums[3];  // blue, green, red
};

RefMatch Match(const uint32_t px[16], const bool opaque[16], uint32_t n, uint32_t c0, uint32_t c1) {
    uint32_t pal[4][3];
    Palette(c0, c1, pal);
    RefMatch m{0, 0, {0, 0, 0}};
    for (int i = 0; i < 16; ++i) {
        // A transparent pixel keeps index 3 and adds nothing to the error or the sums.
        uint32_t best = 3;
        if (opaque[i]) {
            const Ycc p = ToYcc(px[i]);
            uint64_t bestErr = ~0ull;
            for (uint32_t e = 0; e < (n == 16 ? 4u : 3u); ++e) {
                const Ycc q = ToYcc(pal[e][0] << 16 | pal[e][1] << 8 | pal[e][2]);
                uint64_t err = 0;
                for (int k = 0; k < 3; ++k)
                    err += (k == 0 ? 2 : 1) * uint64_t(std::llabs(int64_t(p.c[k]) - int64_t(q.c[k])));
                // The strict comparison gives ties to the lowest index, so the order of the
                // entries is part of the result.
                if (err < bestErr)
                    bestErr = err, best = e;
            }
            m.error += bestErr;
            // Signed pixel minus palette differences: a positive sum means the chosen entries are
            // too dark in that channel, which steers the refinement in RefEncode.
            m.sums[0] += int64_t(px[i] & 0xFF) - pal[best][2];
            m.sums[1] += int64_t((px[i] >> 8) & 0xFF) - pal[best][1];
            m.sums[2] += int64_t((px[i] >> 16) & 0xFF) - pal[best][0];
        }
        m.indices |= best << (2 * i);
    }
    return m;
}

void RefEncode(const uint32_t px[16], uint32_t threshold, uint32_t* ends, uint32_t* indices) {
    bool opaque[16];
    uint32_t n = 0;
    // The low 24 bits of the shifted threshold are zero, so comparing whole words compares alpha
    // alone. Threshold 0 makes every pixel opaque.
    for (int i = 0; i < 16; ++i)
        n += (opaque[i] = px[i] >= threshold << 24);
    if (n == 0) {
        const uint32_t r = px[0] >> 16 & 0xFF, g = px[0] >> 8 & 0xFF, b = px[0] & 0xFF;
        // With no opaque pixel, pixel 0 alone sets the colour. The endpoints become c - 1 and c (0
        // and 1 when c is 0), so the first is smaller and index 3 means transparent.
        const uint32_t c = ((r + 1) * 31 + 128) >> 8 << 11 | ((g + 1) * 63 + 128) >> 8 << 5 | ((b + 1) * 31 + 128) >> 8;
        *ends = (c ? c - 1 : 0) | (c ? c : 1) << 16;
        *indices = 0xFFFFFFFF;
        return;
    }
    uint32_t lo[3] = {~0u, ~0u, ~0u}, hi[3] = {0, 0, 0};
    for (int i = 0; i < 16; ++i)
        if (opaque[i])
            for (int k = 0; k < 3; ++k) {
                const uint32_t v = ToYcc(px[i]).c[k];
                lo[k] = std::min(lo[k], v), hi[k] = std::max(hi[k], v);
            }
    int axis = 0;
    // Luma's range counts double, and ties keep the earlier axis. Ranges 10, 15 and 25 select axis
    // 2, since 15 does not exceed 20 but 25 does.
    for (int k = 1; k < 3; ++k)
        if (uint64_t(hi[k] - lo[k]) > (axis == 0 ? 2 * uint64_t(hi[0] - lo[0]) : uint64_t(hi[axis] - lo[axis])))
            axis = k;
    Ycc endsYcc[2];
    endsYcc[0].c[axis] = lo[axis], endsYcc[1].c[axis] = hi[axis];
    for (int k = 0; k < 3; ++k) {
        if (k == axis)
            continue;
        // Least-squares line of channel k over the main axis; n is at least 1 here because the
        // empty case has returned.
        double sx = 0, sy = 0;
        for (int i = 0; i < 16; ++i)
            if (opaque[i])
                sx += ToYcc(px[i]).c[axis], sy += ToYcc(px[i]).c[k];
        const double mx = sx / n;
        double sxy = 0, sxx = 0;
        for (int i = 0; i < 16; ++i)
            if (opaque[i]) {
                const double dx = ToYcc(px[i]).c[axis] - mx;
                sxy += dx * ToYcc(px[i]).c[k];
                sxx += dx * dx;
            }
        double slope = 0, icpt = sy / n;
        // A nearly constant axis or a slope steeper than 100 falls back to the channel's mean at
        // both ends.
        if (!(sxx < 1) && std::fabs(sxy / sxx) <= 100) {
            slope = sxy / sxx;
            icpt = (sy - slope * sx) / n;
        }
        for (int e = 0; e < 2; ++e) {
            // Clamped first, because converting an out-of-range double to uint32_t is undefined.
            const double v = std::min(std::max(slope * (e ? hi[axis] : lo[axis]) + icpt, 0.0), 4294967295.0);
            endsYcc[e].c[k] = uint32_t(v);
        }
    }
    uint32_t l[3], h[3];
    ToRgb(endsYcc[0], l);
    ToRgb(endsYcc[1], h);
    // The low end rounds down and the high end up, widening the range: a red of 100 gives 12 here
    // but 13 in e1.
    uint32_t e0 = (l[0] * 31 / 255) << 11 | (l[1] * 63 / 255) << 5 | (l[2] * 31 / 255);
    uint32_t e1 = ((h[0] * 31 + 254) / 255) << 11 | ((h[1] * 63 + 254) / 255) << 5 | ((h[2] * 31 + 254) / 255);
    // Separates equal endpoints, which would select the three-colour mode. Blue 31 steps e0 down
    // instead, as adding 1 would carry into green.
    if (e0 == e1)
        (e1 & 31) == 31 ? --e0 : ++e1;
    // A fully opaque block needs the larger endpoint first for four colours, any other the smaller
    // first. Indices need no remapping, since Match runs after each ordering.
    auto order = [n](uint32_t& a, uint32_t& b) {
        if (n == 16 ? a < b : a > b)
            std::swap(a, b);
    };
    uint32_t c[2] = {e0, e1};
    order(c[0], c[1]);
    RefMatch best = Match(px, opaque, n, c[0], c[1]);
    const uint32_t step[3] = {1, 32, 2048}, mask[3] = {0x1F, 0x7E0, 0xF800};
    uint32_t k = 0;
    // Refinement ends once the error averages below 2^19 per opaque pixel or six trials have
    // failed. An improvement retries the same k, and the error must strictly fall, so the loop
    // terminates.
    while (best.error >= uint64_t(n) << 19 && k < 6) {
        uint32_t t[2] = {c[0], c[1]};
        // k walks blue, green, red, with endpoint 0 before endpoint 1 in each.
        const uint32_t ch = k / 2, old = t[k % 2];
        const uint32_t moved = best.sums[ch] >= 1 ? old + step[ch] : old - step[ch];
        // The mask confines the step to its own field: blue 31 plus 1 wraps to 0 and leaves green
        // untouched.
        t[k % 2] = (old & ~mask[ch] & 0xFFFF) | (moved & mask[ch]);
        order(t[0], t[1]);
        const RefMatch m = Match(px, opaque, n, t[0], t[1]);
        if (m.error < best.error)
            best = m, c[0] = t[0], c[1] = t[1];
        else
            ++k;
    }
    *ends = c[0] | c[1] << 16;
    *indices = best.indices;
}

TEST(ImgDxtEncoder, ColourHalvesFollowTheLiteralRules) {
    std::vector<std::vector<uint32_t>> blocks;
    for (const char* name : dxttest::kPictures) {
        const std::vector<uint32_t> pic = dxttest::Picture(name);
        for (uint32_t b = 0; b < dxttest::kBlocks; ++b) {
            std::vector<uint32_t> px(16);
            dxttest::BlockOf(pic, dxttest::kSide, b % 16, b / 16, px.data());
            blocks.push_back(px);
        }
    }
    // The fixed seed makes a failing block reproducible.
    std::mt19937 rng(11);
    for (int b = 0; b < 2000; ++b) {
        // Few distinct colours and alphas near the threshold: ties and every mode.
        std::vector<uint32_t> px(16);
        // A spread of 0 gives a block of one colour, which reaches the equal-endpoint and
        // flat-axis cases.
        const uint32_t base = rng(), spread = rng() % 4 == 0 ? 0 : 0x1F1F1F >> (rng() % 5);
        for (uint32_t& p : px)
            p = (base + (rng() & spread)) & 0xFFFFFF, p |= uint32_t(rng() % 3 == 0 ? 127 : 128 + rng() % 128) << 24;
        blocks.push_back(px);
    }
    uint32_t differ = 0;
    for (const auto& px : blocks)
        for (uint32_t threshold : {0u, 128u}) {
            uint32_t ours[2], ref[2];
            ImgDxtEncodeColor(&ours[0], &ours[1], px.data(), threshold);
            RefEncode(px.data(), threshold, &ref[0], &ref[1]);
            // Every mismatch is counted, but only the first four are printed.
            if ((ours[0] != ref[0] || ours[1] != ref[1]) && ++differ < 5)
                ADD_FAILURE() << std::hex << "pixel 0 " << px[0] << " threshold " << threshold << ": ours " << ours[0]
                              << " " << ours[1] << ", rules " << ref[0] << " " << ref[1];
        }
    EXPECT_EQ(differ, 0u);
}

}  // namespace
