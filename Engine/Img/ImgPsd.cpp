// The flattened image of 8-bit grey, indexed and RGB documents in the
// layered editor format ("8BPS"); written raw, without layers.
#include "Base/rtl/Assert.h"
#include "Engine/Img/ImgFile.h"
#include "Engine/Img/ImgFileUtil.h"

#include <cstring>

using namespace imgfile;

namespace {

// Reads and writes one-level images whose file holds each channel as a separate plane, while a
// level in memory keeps a pixel's channels side by side. ImgPsdTest and ImgPsdDecode both find the
// image data through Layout, which steps over the variable-length sections. The test bounds the
// raw planes, or the row length table and the sum of the row lengths; the decoder does not repeat
// those checks, so it must be given bytes the test accepted. ImgPsdWrite builds its header and
// planes without Layout. No state is kept between calls.
constexpr char kName[] = "PSD";

// Offsets count from the start of the file. The fields up to mode are set even when Layout returns
// false; the rest are complete only when it returns true.
struct PsdLayout {
    uint32_t channels, width, height, mode, colorData;  // offset of the colour-mode data
    uint32_t colorLength, compression, image;           // offset of the image data
};

// Walks the section lengths; false when any runs past the end.
bool Layout(const uint8_t* d, uint32_t size, PsdLayout* l) {
    // These fields are read before any size check, so the caller must hold at least 26 bytes,
    // which ImgPsdTest makes sure of before calling.
    l->channels = Rd16Be(d + 12);
    l->height = Rd32Be(d + 14);
    l->width = Rd32Be(d + 18);
    l->mode = Rd16Be(d + 24);
    if (size < 30) return false;
    l->colorLength = Rd32Be(d + 26);
    // Kept in 64 bits because a stored length can be close to 2^32, and a 32-bit sum could wrap to
    // a small position that passes the checks below.
    uint64_t pos = 30 + uint64_t(l->colorLength);
    l->colorData = 30;
    // Image resources, then layers and masks: a 4-byte length followed by that many bytes. With no
    // colour data and both sections empty, pos runs 30, 34, 38 and the image data starts at 40.
    for (int section = 0; section < 2; ++section) {
        if (pos + 4 > size) return false;
        pos += 4 + uint64_t(Rd32Be(d + pos));
    }
    if (pos + 2 > size) return false;
    l->compression = Rd16Be(d + pos);
    l->image = uint32_t(pos + 2);
    return true;
}

}  // namespace

uint32_t ImgPsdTest(const void* data, uint32_t size, ImgFormat* formatOut, ImgSize* sizeOut,
                    uint32_t* levelCountOut) {
    const uint8_t* d = static_cast<const uint8_t*>(data);
    if (size < 26 || memcmp(d, "8BPS", 4) != 0) return 0;
    if (Rd16Be(d + 4) != 1 || Rd16Be(d + 22) != 8) return Refuse(kName, "unsupported version or depth");
    PsdLayout l{};
    // The result is acted on only after the mode checks, so an unsupported mode or channel count
    // is reported ahead of a bad section length.
    bool sections = Layout(d, size, &l);
    ImgFormat format;
    if (l.mode == 1) {
        if (l.channels != 1) return Refuse(kName, "grey document with several channels");
        format = IMG_FMT_L8;
    } else if (l.mode == 2) {
        if (l.channels != 1) return Refuse(kName, "indexed document with several channels");
        format = IMG_FMT_P8;
    } else if (l.mode == 3) {
        if (l.channels < 3) return Refuse(kName, "RGB document with fewer than three channels");
        format = l.channels == 3 ? IMG_FMT_RGB888 : IMG_FMT_ARGB8888;
    } else {
        return Refuse(kName, "unsupported colour mode");
    }
    if (!sections) return Refuse(kName, "section lengths run past the end");
    if (format == IMG_FMT_P8 && l.colorLength != 768) return Refuse(kName, "indexed palette is not 768 bytes");
    if (l.compression > 1) return Refuse(kName, "unsupported compression");
    if (!SizeOk(kName, l.width, l.height)) return 0;
    // Channels past the fourth are ignored, so only the planes that will be decoded have to be
    // present.
    uint64_t decoded = l.channels < 4 ? l.channels : 4;
    uint64_t plane = uint64_t(l.width) * l.height;
    if (l.compression == 0) {
        if (l.image + plane * decoded > size) return Refuse(kName, "image data shorter than its planes");
    } else {
        // Two bytes per row of every channel, including those that are not decoded; the sum below
        // covers just the decoded rows, which come first.
        uint64_t table = uint64_t(l.channels) * l.height * 2;
        if (l.image + table > size) return Refuse(kName, "row length table runs past the end");
        uint64_t total = 0;
        for (uint64_t i = 0; i < uint64_t(decoded) * l.height; ++i) total += Rd16Be(d + l.image + 2 * i);
        if (l.image + table + total > size) return Refuse(kName, "packed rows run past the end");
    }
    *formatOut = format;
    *sizeOut = ImgSize{l.width, l.height};
    *levelCountOut = 1;
    return 1;
}

uint32_t ImgPsdDecode(const void* data, uint32_t size, ImgFormat format, const ImgSize& imageSize,
                      uint32_t levelCount, ImgLevels* levels, uint32_t* palette) {
    ASSERT(levelCount == 1);
    const uint8_t* d = static_cast<const uint8_t*>(data);
    PsdLayout l{};
    if (!Layout(d, size, &l)) return 0;
    if (palette && format == IMG_FMT_P8) {
        if (l.colorLength != 768) return 0;
        const uint8_t* p = d + l.colorData;
        // The file palette is planar: 256 reds, 256 greens, 256 blues. It has no alpha, so each
        // entry is made opaque.
        for (uint32_t i = 0; i < 256; ++i)
            palette[i] = 0xFF000000u | uint32_t(p[i]) << 16 | uint32_t(p[256 + i]) << 8 | p[512 + i];
    }
    uint32_t decoded = l.channels < 4 ? l.channels : 4;
    uint32_t stride = ImgFmtGetBitsPerPixel(format) / 8;
    // Keeps the plane loops from writing past a pixel when the format has fewer bytes than the
    // file has channels.
    if (decoded > stride) decoded = stride;
    // Planes come as red, green, blue, alpha, while the pixel's lowest byte is blue: plane 0 goes
    // to byte 2 and plane 2 to byte 0.
    static const uint32_t kByte[4] = {2, 1, 0, 3};
    uint32_t w = imageSize.width, h = imageSize.height;
    uint8_t* level = levels[0];
    size_t plane = size_t(w) * h;
    if (l.compression == 0) {
        for (uint32_t c = 0; c < decoded; ++c) {
            const uint8_t* s = d + l.image + plane * c;
            uint8_t* t = level + (decoded == 1 ? 0 : kByte[c]);
            for (size_t i = 0; i < plane; ++i) t[i * stride] = s[i];
        }
        return 1;
    }
    const uint8_t* table = d + l.image;
    // Steps over the whole table, skipped channels included. From here pos runs on from row to row
    // and plane to plane.
    uint32_t pos = l.image + l.channels * h * 2;
    for (uint32_t c = 0; c < decoded; ++c) {
        uint8_t* t = level + (decoded == 1 ? 0 : kByte[c]);
        for (uint32_t y = 0; y < h; ++y) {
            uint32_t end = pos + Rd16Be(table + 2 * (size_t(c) * h + y));
            uint8_t* row = t + size_t(y) * w * stride;
            uint32_t x = 0;
            // A row must unpack to exactly its width within exactly its bytes.
            while (pos < end) {
                uint32_t hb = d[pos++];
                // Literal run of hb + 1 bytes: 2 means that three bytes follow.
                if (hb < 128) {
                    if (end - pos < hb + 1 || w - x < hb + 1) return 0;
                    for (uint32_t k = 0; k <= hb; ++k) row[size_t(x++) * stride] = d[pos++];
                } else if (hb == 128) {
                    // No operation in the packed-bits scheme; other writers
                    // end rows with it.
                } else {
                    // Repeat run: 254 gives 257 - 254 = 3 copies of the next byte, and 129 gives
                    // the longest run, 128.
                    uint32_t n = 257 - hb;
                    if (pos >= end || w - x < n) return 0;
                    uint8_t v = d[pos++];
                    for (uint32_t k = 0; k < n; ++k) row[size_t(x++) * stride] = v;
                }
            }
            if (x != w) return 0;
        }
    }
    return 1;
}

uint32_t ImgPsdWrite(const ImgLevels* levels, const uint32_t* palette, ImgFormat format, const ImgSize& imageSize,
                     uint32_t levelCount, Array<uint8_t>* output) {
    if (levelCount != 1) return 0;
    if (format != IMG_FMT_ARGB8888 && format != IMG_FMT_RGB888 && format != IMG_FMT_L8 && format != IMG_FMT_P8)
        return 0;
    uint32_t stride = ImgFmtGetBitsPerPixel(format) / 8, w = imageSize.width, h = imageSize.height;
    uint32_t colorLength = format == IMG_FMT_P8 ? 768 : 0;
    // 26 header bytes, three 4-byte section lengths and the 2-byte compression field make 40. A 2
    // x 2 RGB image takes 40 + 12 = 52 bytes.
    uint64_t total = 40 + uint64_t(colorLength) + uint64_t(w) * h * stride;
    if (total > 0xFFFFFFF0u) return 0;
    uint8_t* o = OutReset(output, uint32_t(total));
    // The reserved header bytes, the empty section lengths and the compression field are never
    // written later, so they depend on this clearing.
    memset(o, 0, 40 + colorLength);
    memcpy(o, "8BPS", 4);
    Wr16Be(o + 4, 1);
    // One plane is written per pixel byte, so the stride is also the channel count.
    Wr16Be(o + 12, stride);
    Wr32Be(o + 14, h);
    Wr32Be(o + 18, w);
    Wr16Be(o + 22, 8);
    Wr16Be(o + 24, format == IMG_FMT_P8 ? 2 : format == IMG_FMT_L8 ? 1 : 3);
    Wr32Be(o + 26, colorLength);
    uint8_t* p = o + 30;
    if (colorLength) {
        for (uint32_t i = 0; i < 256; ++i) {
            p[i] = uint8_t(palette[i] >> 16);
            p[256 + i] = uint8_t(palette[i] >> 8);
            p[512 + i] = uint8_t(palette[i]);
        }
        p += 768;
    }
    p += 10;  // image resources, layers and masks empty, compression 0
    static const uint32_t kByte[4] = {2, 1, 0, 3};
    size_t plane = size_t(w) * h;
    const uint8_t* src = levels[0];
    for (uint32_t c = 0; c < stride; ++c) {
        uint32_t b = stride == 1 ? 0 : kByte[c];
        for (size_t i = 0; i < plane; ++i) p[plane * c + i] = src[i * stride + b];
    }
    return 1;
}
