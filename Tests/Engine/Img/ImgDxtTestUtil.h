// Pictures and block levels for the DXT tests: the committed fixtures
// (64 x 64 RGBA pictures and nvcompress output, see fixtures/dxt/make.sh),
// libsquish as an outside encoder and decoder, and ImageMagick's DDS reader.
#pragma once
#include "Engine/Img/ImgDxt.h"
#include "ImgTestUtil.h"

#include <squish.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace dxttest {

constexpr uint32_t kSide = 64;  // fixture pictures are 64 x 64
constexpr uint32_t kBlocks = (kSide / 4) * (kSide / 4);

inline std::vector<uint8_t> ReadFile(const std::string& name) {
    std::ifstream f(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Img/fixtures/dxt/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A fixture picture as "ARGB 8888" words, row by row.
inline std::vector<uint32_t> Picture(const std::string& name) {
    const std::vector<uint8_t> rgba = ReadFile(name + ".rgba");
    std::vector<uint32_t> px(rgba.size() / 4);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = uint32_t(rgba[4 * i + 3]) << 24 | uint32_t(rgba[4 * i]) << 16 | uint32_t(rgba[4 * i + 1]) << 8 |
                rgba[4 * i + 2];
    return px;
}

inline const char* const kPictures[] = {"rose", "logo", "granite", "icon", "rosea"};

// The 16 pixels of block (bx, by) of a picture `width` pixels wide.
inline void BlockOf(const std::vector<uint32_t>& pic, uint32_t width, uint32_t bx, uint32_t by, uint32_t px[16]) {
    for (uint32_t i = 0; i < 16; ++i)
        px[i] = pic[(4 * by + i / 4) * width + 4 * bx + i % 4];
}

inline void ToRgba(const uint32_t px[16], uint8_t rgba[64]) {
    for (int i = 0; i < 16; ++i) {
        rgba[4 * i] = uint8_t(px[i] >> 16), rgba[4 * i + 1] = uint8_t(px[i] >> 8);
        rgba[4 * i + 2] = uint8_t(px[i]), rgba[4 * i + 3] = uint8_t(px[i] >> 24);
    }
}
inline uint32_t FromRgba(const uint8_t* p) {
    return uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// Bytes per block of the libsquish flags.
inline uint32_t SquishBlockBytes(int flags) {
    return flags & squish::kDxt1 ? 8 : 16;
}

// A picture compressed block by block by libsquish.
inline std::vector<uint8_t> SquishEncode(const std::vector<uint32_t>& pic, int flags) {
    const uint32_t bb = SquishBlockBytes(flags);
    std::vector<uint8_t> out(kBlocks * bb);
    for (uint32_t by = 0; by < kSide / 4; ++by)
        for (uint32_t bx = 0; bx < kSide / 4; ++bx) {
            uint32_t px[16];
            uint8_t rgba[64];
            BlockOf(pic, kSide, bx, by, px);
            ToRgba(px, rgba);
            squish::Compress(rgba, &out[(by * (kSide / 4) + bx) * bb], flags);
        }
    return out;
}

// A level of blocks decoded by libsquish into "ARGB 8888" words.
inline std::vector<uint32_t> SquishDecode(const std::vector<uint8_t>& blocks, int flags) {
    const uint32_t bb = SquishBlockBytes(flags);
    std::vector<uint32_t> pic(kSide * kSide);
    for (uint32_t b = 0; b < kBlocks; ++b) {
        uint8_t rgba[64];
        squish::Decompress(rgba, &blocks[b * bb], flags);
        const uint32_t bx = b % (kSide / 4), by = b / (kSide / 4);
        for (uint32_t i = 0; i < 16; ++i)
            pic[(4 * by + i / 4) * kSide + 4 * bx + i % 4] = FromRgba(rgba + 4 * i);
    }
    return pic;
}

// A level of blocks decoded by ImgDxtDecodeBlock.
inline std::vector<uint32_t> OurDecode(const std::vector<uint8_t>& blocks, ImgFormat format) {
    const ImgDxtTypeKind tk = ImgDxtGetTypeKind(format);
    const uint32_t bb = format == IMG_FMT_DXT1 ? 8 : 16;
    std::vector<uint32_t> pic(kSide * kSide);
    for (uint32_t b = 0; b < kBlocks; ++b) {
        uint32_t px[16];
        ImgDxtDecodeBlock(px, &blocks[b * bb], tk.type, tk.kind);
        const uint32_t bx = b % (kSide / 4), by = b / (kSide / 4);
        for (uint32_t i = 0; i < 16; ++i)
            pic[(4 * by + i / 4) * kSide + 4 * bx + i % 4] = px[i];
    }
    return pic;
}

// A picture compressed by ImgDxtEncodeBlock.
inline std::vector<uint8_t> OurEncode(const std::vector<uint32_t>& pic, ImgFormat format) {
    const ImgDxtTypeKind tk = ImgDxtGetTypeKind(format);
    const uint32_t bb = format == IMG_FMT_DXT1 ? 8 : 16;
    std::vector<uint8_t> out(kBlocks * bb);
    for (uint32_t b = 0; b < kBlocks; ++b) {
        uint32_t px[16], words[4], n = 0;
        BlockOf(pic, kSide, b % (kSide / 4), b / (kSide / 4), px);
        ImgDxtEncodeBlock(words, &n, px, tk.type, tk.kind);
        std::memcpy(&out[b * bb], words, n * 4);
    }
    return out;
}

// A DDS file of one 64 x 64 level of blocks.
inline std::vector<uint8_t> MakeDds(const std::vector<uint8_t>& blocks, const char fourcc[4]) {
    std::vector<uint8_t> f(128, 0);
    auto put = [&](size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); };
    std::memcpy(&f[0], "DDS ", 4);
    put(4, 124);
    put(8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000);  // caps, height, width, pixel format, linear size
    put(12, kSide);
    put(16, kSide);
    put(20, uint32_t(blocks.size()));
    put(76, 32);
    put(80, 0x4);  // four-character code
    std::memcpy(&f[84], fourcc, 4);
    put(108, 0x1000);  // texture
    f.insert(f.end(), blocks.begin(), blocks.end());
    return f;
}

// ImageMagick's reading of a DDS file, as "ARGB 8888" words.
inline std::vector<uint32_t> MagickDecode(const std::vector<uint8_t>& dds) {
    ImgTestDir dir;
    dir.Write("in.dds", dds);
    std::vector<uint32_t> pic;
    if (!dir.Run("convert in.dds -depth 8 rgba:out.rgba"))
        return pic;
    const std::vector<uint8_t> rgba = dir.Read("out.rgba");
    for (size_t i = 0; i + 4 <= rgba.size(); i += 4)
        pic.push_back(FromRgba(&rgba[i]));
    return pic;
}

// Peak signal-to-noise ratio of `b` against the original `a`: all four
// channels with `alpha`, else the colour of the pixels `a` has opaque
// (alpha 128 or more).
inline double Psnr(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, bool alpha) {
    double se = 0;
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int sh = 0; sh < (alpha ? 32 : 24) && (alpha || a[i] >= 0x80000000u); sh += 8) {
            const double d = double((a[i] >> sh) & 0xFF) - double((b[i] >> sh) & 0xFF);
            se += d * d;
            ++n;
        }
    return se == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * double(n) / se);
}

}  // namespace dxttest
