// Pictures of the post-processing tests on the OpenGL execution: the
// comparison of a read-back frame with a reference data/postfx_<name>.ppm
// made by tools/postfxref.py.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace postfx {

inline std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// A binary PPM of depth 255: its size and its RGB rows, top first.
inline bool ReadPpm(const std::vector<uint8_t>& f, uint32_t* w, uint32_t* h, const uint8_t** data) {
    unsigned ww = 0, hh = 0, maxv = 0;
    int used = 0;
    if (f.size() < 16 || memcmp(f.data(), "P6", 2)) return false;
    const std::string head(f.begin(), f.begin() + 16);
    if (sscanf(head.c_str() + 2, "%u %u %u%n", &ww, &hh, &maxv, &used) != 3 || maxv != 255) return false;
    *w = ww, *h = hh;
    *data = f.data() + 2 + used + 1;
    return f.size() >= size_t(2 + used + 1) + size_t(ww) * hh * 3;
}

// The frame (ARGB, rows top first) against data/postfx_<name>.ppm, each
// channel within `tolerance` / 255; the largest difference seen goes to
// *largest. With VELMORA_WRITE_POSTFX set to a folder, the frame is also
// written there (to look at a difference).
inline void ComparePicture(const char* name, uint32_t width, uint32_t height, const std::vector<uint32_t>& argb,
                           int tolerance, int* largest = nullptr) {
    if (const char* dir = getenv("VELMORA_WRITE_POSTFX")) {
        std::ofstream o(std::string(dir) + "/postfx_" + name + ".ppm", std::ios::binary);
        o << "P6\n" << width << " " << height << "\n255\n";
        for (uint32_t v : argb) o << char(v >> 16) << char(v >> 8) << char(v);
    }
    const std::vector<uint8_t> ref = ReadAll(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Gr/data/postfx_" + name + ".ppm");
    uint32_t w = 0, h = 0;
    const uint8_t* rgb = nullptr;
    ASSERT_TRUE(ReadPpm(ref, &w, &h, &rgb)) << name;
    ASSERT_TRUE(w == width && h == height && argb.size() == size_t(w) * h) << name;
    uint32_t bad = 0;
    int most = 0;
    for (uint32_t i = 0; i < w * h; ++i) {
        const uint32_t v = argb[i];
        const int got[3] = {int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF)};
        for (int k = 0; k < 3; ++k) {
            const int d = std::abs(got[k] - int(rgb[3 * i + k]));
            most = std::max(most, d);
            if (d > tolerance) {
                if (bad++ < 8)
                    ADD_FAILURE() << name << ": pixel " << i % w << "," << i / w << " channel " << k << ": " << got[k]
                                  << " against " << int(rgb[3 * i + k]);
                break;
            }
        }
    }
    EXPECT_EQ(bad, 0u) << name << ": of " << w * h << " pixels";
    if (largest) *largest = most;
}

}  // namespace postfx
