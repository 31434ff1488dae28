// Helpers of the image file tests: fixtures, decoding to "ARGB 8888" and
// pixel comparisons.
#pragma once
#include "Base/rtl/Array.h"
#include "Engine/Img/ImgBlt.h"
#include "Engine/Img/ImgCalc.h"
#include "Engine/Img/ImgFile.h"
#include "Engine/Img/ImgMem.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::vector<uint8_t> ImgReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline std::string ImgFixture(const std::string& name) {
    return std::string(VY_SOURCE_DIR) + "/Tests/Engine/Img/Fixtures/" + name;
}

// One image in library storage, decoded from a file or allocated.
struct ImgDecoded {
    ImgLevels* levels = nullptr;
    uint32_t* palette = nullptr;
    ImgFormat format = IMG_FMT_NONE;
    ImgSize size{0, 0};
    uint32_t count = 0;
    ImgDecoded() = default;
    ImgDecoded(const ImgDecoded&) = delete;
    ImgDecoded& operator=(const ImgDecoded&) = delete;
    ~ImgDecoded() { ImgMemFree(levels); }
    bool Decode(const std::vector<uint8_t>& bytes, bool wantPalette = false) {
        levels = ImgFileDecode(bytes.data(), uint32_t(bytes.size()), wantPalette ? &palette : nullptr, &format,
                               &size, &count);
        return levels != nullptr;
    }
    // Storage of n levels (and the palette of a palette format), unfilled.
    void Alloc(ImgFormat f, const ImgSize& s, uint32_t n) {
        ImgMemFree(levels);
        format = f;
        size = s;
        count = n;
        palette = nullptr;
        levels = ImgMemAlloc(f, s, n, &palette);
    }
    uint32_t LevelBytes(uint32_t level) const { return ImgCalcLevelBytes(format, size, level); }
    // Level i converted to "ARGB 8888".
    std::vector<uint32_t> Argb(uint32_t level = 0) const {
        ImgSize s = ImgCalcLevelSize(size, level);
        std::vector<uint32_t> argb(size_t(s.width) * s.height);
        ImgLevels t[1] = {reinterpret_cast<uint8_t*>(argb.data())};
        ImgLevels src[1] = {levels[level]};
        ImgBltLevels(t, nullptr, IMG_FMT_ARGB8888, nullptr, src, palette, format, nullptr, s, 1, 0, nullptr);
        return argb;
    }
    // Level i as R, G, B, A bytes (the order of ImageMagick's "rgba:").
    std::vector<uint8_t> Rgba(uint32_t level = 0) const {
        std::vector<uint8_t> out;
        for (uint32_t c : Argb(level)) {
            out.push_back(uint8_t(c >> 16));
            out.push_back(uint8_t(c >> 8));
            out.push_back(uint8_t(c));
            out.push_back(uint8_t(c >> 24));
        }
        return out;
    }
};

// Largest difference of any byte; the sizes must match.
inline int ImgMaxDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return 1000;
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        int d = a[i] > b[i] ? a[i] - b[i] : b[i] - a[i];
        if (d > worst) worst = d;
    }
    return worst;
}

inline std::vector<uint8_t> ImgBytes(const Array<uint8_t>& a) { return std::vector<uint8_t>(a.data, a.data + a.count); }
