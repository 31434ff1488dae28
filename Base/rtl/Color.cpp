// Colour mixing and HSL conversion for dyes. The thirds are the single-precision
// constants 0.333333 and 0.666666 exactly as the colour tables were made with.
#include "Base/rtl/Color.h"
#include "Base/rtl/Assert.h"

namespace {
constexpr float kThird = 0.333333f;
constexpr float kTwoThirds = 0.666666f;
constexpr float kSixth = 0.16666667f;
}

void ColorMixDyes(uint32_t count, const uint8_t (*colours)[3], uint8_t out[3]) {
    ASSERT(count >= 1);
    for (int ch = 0; ch < 3; ++ch) {
        uint32_t sum = 0;
        for (uint32_t i = 0; i < count; ++i) sum += 255u - colours[i][ch];
        // Rounding the averaged complement down rounds the channel up: 255 and 0 sum to 255, 255 /
        // 2 is 127, and the result is 128.
        out[ch] = uint8_t(255u - sum / count);
    }
}

// The channel climbs from p to q over the first sixth of a turn, holds q up to one half, falls
// back to p by two thirds and stays there. t is wrapped by one turn at most, which suffices for a
// hue in 0..1 shifted by a third.
float ColorHueToChannel(float p, float q, float t) {
    if (t < 0.0f) t += 1.0f;
    else if (t > 1.0f) t -= 1.0f;
    float c;
    if (6.0f * t < 1.0f) c = p + (q - p) * 6.0f * t;
    else if (2.0f * t < 1.0f) c = q;
    else if (3.0f * t < 2.0f) c = p + (q - p) * (kTwoThirds - t) * 6.0f;
    else c = p;
    // Just below two thirds t can exceed kTwoThirds, which takes the falling ramp slightly under
    // p.
    return c < 0.0f ? 0.0f : c > 1.0f ? 1.0f : c;
}

void ColorHslToRgb(float* red, float* green, float hue, float saturation, float lightness, float* blue) {
    if (saturation == 0.0f) {
        *red = *green = *blue = lightness;
        return;
    }
    // q is the largest channel and p the smallest. Lightness 0.5 at saturation 1 gives q = 1, p =
    // 0.
    const float q = lightness < 0.5f ? lightness * (1.0f + saturation)
                                     : lightness + saturation - lightness * saturation;
    const float p = 2.0f * lightness - q;
    *red = ColorHueToChannel(p, q, hue + kThird);
    *green = ColorHueToChannel(p, q, hue);
    *blue = ColorHueToChannel(p, q, hue - kThird);
}

void ColorRgbToHsl(float* hue, float* saturation, float red, float green, float blue, float* lightness) {
    const float mx = red > green ? (red > blue ? red : blue) : (green > blue ? green : blue);
    const float mn = red < green ? (red < blue ? red : blue) : (green < blue ? green : blue);
    *lightness = (mx + mn) / 2.0f;
    // Greys must leave here, since d below would be a zero divisor.
    if (mx == mn) {
        *hue = 0.0f;
        *saturation = 0.0f;
        return;
    }
    const float d = mx - mn;
    *saturation = *lightness < 0.5f ? d / (mx + mn) : d / (2.0f - mx - mn);
    // Yields 1/2 for the largest channel and 2/3 for the smallest. Magenta (1, 0, 1) gives 1/2 -
    // 2/3 = -1/6, which wraps to 5/6.
    auto dc = [&](float c) { return (d / 2.0f + (mx - c) * kSixth) / d; };
    float h;
    if (red == mx) h = dc(blue) - dc(green);
    else if (green == mx) h = kThird + dc(red) - dc(blue);
    else h = kTwoThirds + dc(green) - dc(red);
    if (h < 0.0f) h += 1.0f;
    else if (h > 1.0f) h -= 1.0f;
    *hue = h;
}
