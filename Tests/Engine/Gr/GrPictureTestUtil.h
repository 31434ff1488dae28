// Pieces shared by the tests that draw a scene through the whole stack on
// headless OpenGL and read the picture back.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrRender.h"
#include "Engine/Img/ImgFmt.h"

namespace grtest {

// Position, normal and one texture set.
struct LitVertex {
    float x, y, z, nx, ny, nz, u, v;
};
// The same with the vertex's bone slot after the position.
struct SkinnedLitVertex {
    float    x, y, z;
    uint32_t slot;
    float    nx, ny, nz, u, v;
};

// A device of the back end with a w x h target (property set 2); the caller
// keeps the handle and validates the device.
inline HGrDevice TargetDevice(int32_t backend, uint32_t w, uint32_t h) {
    HGrDevice device = GrDeviceCreate(backend, 0, nullptr);
    if (!device) return device;
    GrDeviceSetProp(device, 2, 10, w);
    GrDeviceSetProp(device, 2, 11, h);
    GrDeviceSetActivePropSet(device, 2);
    return device;
}

// Three frames of the models cleared to `clear`, the last one read back
// into `pixels` (w x h ARGB, rows from the top); returns the read-back's
// result.
inline uint32_t RenderThreeFrames(HGrDevice device, uint32_t count, Handle* models, uint32_t clear, uint32_t w,
                                  uint32_t h, std::vector<uint32_t>& pixels) {
    pixels.assign(size_t(w) * h, 0);
    const uint32_t size[2] = {w, h};
    uint32_t       read = 0;
    for (int frame = 0; frame < 3; ++frame) {
        GrDeviceClear(device, 3, clear);
        GrDeviceRender(device, count, models, 0);
        if (frame == 2) read = GrDeviceReadPixels(device, IMG_FMT_ARGB8888, size, pixels.data());
        GrDeviceEndFrame(device);
    }
    return read;
}

// Every pixel of columns x0..x1 and rows y0..y1 (ends excluded) of a picture
// `w` wide within 3 per channel of the colour `want` (0..255 per channel,
// rounded here).
inline void ExpectRegion(const std::vector<uint32_t>& pixels, uint32_t w, uint32_t x0, uint32_t x1, uint32_t y0,
                         uint32_t y1, double wantR, double wantG, double wantB, const char* what) {
    const int want[3] = {int(std::lround(wantR)), int(std::lround(wantG)), int(std::lround(wantB))};
    int       worst = 0;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x) {
            const uint32_t p = pixels[y * w + x];
            const int      got[3] = {int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)};
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(got[c] - want[c]));
        }
    const uint32_t centre = pixels[(y0 + y1) / 2 * w + (x0 + x1) / 2];
    EXPECT_LE(worst, 3) << what << ": want " << want[0] << " " << want[1] << " " << want[2] << ", centre "
                        << (centre >> 16 & 255) << " " << (centre >> 8 & 255) << " " << (centre & 255);
}

}  // namespace grtest
