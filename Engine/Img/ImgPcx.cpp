// ZSoft PCX images of 8 bits per plane (one plane grey or palette, three
// planes "RGB 888"), and DCX files: a table of PCX pages, one per mip level.
#include "Base/rtl/Assert.h"
#include "Engine/Img/ImgCalc.h"
#include "Engine/Img/ImgFile.h"
#include "Engine/Img/ImgFileUtil.h"

#include <cstring>

using namespace imgfile;

namespace {

// Tests, decodes and writes run-length coded images of 8 bits per plane, singly or as a table of
// pages that holds mip levels. Decoding relies on the matching test having accepted the same
// bytes: it reads the header and the page offsets again but does not repeat the checks on them.
// The paged functions treat each page as a complete single image, cut from its own offset to the
// next one. Pixel rows in memory are packed, and colour pixels lie in blue, green, red byte order.
constexpr uint32_t kDcxMagic = 987654321;
constexpr uint32_t kDcxMaxPages = 1024;

// The PCX test without its log lines, so that the DCX test can try pages.
uint32_t PcxCheck(const uint8_t* d, uint32_t size, ImgFormat* formatOut, ImgSize* sizeOut, const char** why) {
    *why = nullptr;
    // A return of 0 with why still null means the data is not this format at all. With why set,
    // the signature matched but the content cannot be read, and ImgPcxTest reports that through
    // Refuse.
    if (size < 128 || d[0] != 10) return 0;
    if (d[1] < 5 || d[2] != 1 || d[3] != 8) return 0;
    uint32_t xmin = Rd16(d + 4), ymin = Rd16(d + 6), xmax = Rd16(d + 8), ymax = Rd16(d + 10);
    if (xmin > xmax || ymin > ymax || d[64] != 0) return (*why = "malformed header"), 0;
    uint32_t planes = d[65], width = xmax - xmin + 1, height = ymax - ymin + 1, info = Rd16(d + 68);
    // Rows are often padded to an even length: a longer line than the width
    // is read and its padding dropped.
    if ((planes != 1 && planes != 3) || Rd16(d + 66) < width || (info != 1 && info != 2))
        return (*why = "unsupported plane layout"), 0;
    ImgFormat format = planes == 3 ? IMG_FMT_RGB888 : info == 2 ? IMG_FMT_L8 : IMG_FMT_P8;
    // An indexed image ends in a marker byte and 768 palette bytes, so with the header it needs at
    // least 128 + 769 = 897 bytes. This also keeps size - 769 from wrapping.
    if (format == IMG_FMT_P8 && (size < 897 || d[size - 769] != 12)) return (*why = "palette marker missing"), 0;
    // A lower bound only: PcxRows starts a new code for every row of every plane, so each costs at
    // least one byte. Three planes of height 100 need 300 + 128 = 428 bytes.
    if (uint64_t(planes) * height + (format == IMG_FMT_P8 ? 897 : 128) > size)
        return (*why = "file too short for its rows"), 0;
    *formatOut = format;
    *sizeOut = ImgSize{width, height};
    return 1;
}

uint32_t DcxPages(const uint8_t* d, uint32_t size, uint32_t offsets[kDcxMaxPages + 1], const char** why) {
    *why = nullptr;
    if (size < 12 || Rd32(d) != kDcxMagic) return 0;
    uint32_t n = 0;
    // The table ends at a zero offset, after kDcxMaxPages entries, or where the file has no room
    // for another entry.
    while (n < kDcxMaxPages && 4 + 4 * uint64_t(n) + 4 <= size) {
        uint32_t off = Rd32(d + 4 + 4 * n);
        if (off == 0) break;
        if (n && off <= offsets[n - 1]) return (*why = "page offsets out of order"), 0;
        offsets[n++] = off;
    }
    if (n == 0) return (*why = "no pages"), 0;
    // The last page runs to the end of the file, so it must start inside it.
    offsets[n] = size;
    // With size stored as the closing offset, this makes every page non-empty and keeps it clear
    // of the table. For two pages the first offset must be at least 12.
    for (uint32_t i = 0; i < n; ++i)
        if (offsets[i] < 4 * n + 4 || offsets[i] >= offsets[i + 1]) return (*why = "page outside the file"), 0;
    return n;
}

void PcxRows(const uint8_t* d, uint32_t end, uint32_t planes, const ImgSize& s, uint8_t* level) {
    uint32_t pos = 128, line = Rd16(d + 66);
    // Past the end the source yields zeros, each a run of one pixel, so truncated data fills the
    // remaining pixels with 0 and the loops still finish.
    auto next = [&]() -> uint32_t { return pos < end ? d[pos++] : 0u; };
    for (uint32_t y = 0; y < s.height; ++y)
        for (uint32_t j = 0; j < planes; ++j) {
            // Planes are stored red first but pixels hold blue first, so plane 0 goes to byte 2 of
            // each pixel and plane 2 to byte 0. With one plane the offset is 0.
            uint8_t* t = level + size_t(y) * s.width * planes + (planes - 1 - j);
            uint32_t x = 0;
            while (x < line) {
                uint32_t b = next(), count = 1;
                // The low six bits are the run length. A code of 192 gives a length of 0: its
                // value byte is consumed and nothing is written.
                if (b >= 192) {
                    count = b & 63;
                    b = next();
                }
                // A run that crosses the end of a row is cut there; the rest is not carried into
                // the next row.
                for (; count && x < line; --count, ++x)
                    if (x < s.width) t[size_t(x) * planes] = uint8_t(b);
            }
        }
}

}  // namespace

uint32_t ImgPcxTest(const void* data, uint32_t size, ImgFormat* formatOut, ImgSize* sizeOut,
                    uint32_t* levelCountOut) {
    const char* why;
    if (!PcxCheck(static_cast<const uint8_t*>(data), size, formatOut, sizeOut, &why))
        return why ? Refuse("PCX", why) : 0;
    *levelCountOut = 1;
    return 1;
}

uint32_t ImgPcxDecode(const void* data, uint32_t size, ImgFormat format, const ImgSize& imageSize,
                      uint32_t levelCount, ImgLevels* levels, uint32_t* palette) {
    ASSERT(levelCount == 1);
    const uint8_t* d = static_cast<const uint8_t*>(data);
    // Row data stops before the palette marker, so short rows cannot take palette bytes as pixels.
    uint32_t end = format == IMG_FMT_P8 ? size - 769 : size;
    PcxRows(d, end, d[65], imageSize, levels[0]);
    if (format == IMG_FMT_P8 && palette) {
        ASSERT(d[size - 769] == 12);
        const uint8_t* p = d + size - 768;
        for (uint32_t i = 0; i < 256; ++i)
            palette[i] = 0xFF000000u | uint32_t(p[3 * i]) << 16 | p[3 * i + 1] << 8 | p[3 * i + 2];
    }
    return 1;
}

uint32_t ImgPcxWrite(const ImgLevels* levels, const uint32_t* palette, ImgFormat format, const ImgSize& imageSize,
                     uint32_t levelCount, Array<uint8_t>* output) {
    // Refusals come before the truncation, so they leave output as it was.
    if (levelCount != 1 || (format != IMG_FMT_RGB888 && format != IMG_FMT_L8 && format != IMG_FMT_P8)) return 0;
    if (imageSize.width > 0xFFFF || imageSize.height > 0xFFFF) return 0;
    uint32_t w = imageSize.width, h = imageSize.height, planes = format == IMG_FMT_RGB888 ? 3 : 1;
    uint8_t head[128] = {};
    head[0] = 10;
    head[1] = 5;
    head[2] = 1;
    head[3] = 8;
    Wr16(head + 8, w - 1);
    Wr16(head + 10, h - 1);
    Wr16(head + 12, 72);
    Wr16(head + 14, 72);
    head[65] = uint8_t(planes);
    Wr16(head + 66, w);
    Wr16(head + 68, format == IMG_FMT_L8 ? 2 : 1);
    uint8_t tail[769];
    if (planes == 1) {
        tail[0] = 12;
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = format == IMG_FMT_P8 ? palette[i] : i * 0x010101u;
            tail[1 + 3 * i] = uint8_t(c >> 16);
            tail[2 + 3 * i] = uint8_t(c >> 8);
            tail[3 + 3 * i] = uint8_t(c);
        }
        memcpy(head + 16, tail + 1 + 3 * 240, 48);
    }
    ArrayTruncate(output, 0);
    OutPut(output, head, 128);
    const uint8_t* src = levels[0];
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t j = 0; j < planes; ++j) {
            const uint8_t* row = src + size_t(y) * w * planes + (planes - 1 - j);
            uint32_t x = 0;
            while (x < w) {
                uint8_t v = row[size_t(x) * planes];
                uint32_t run = 1;
                while (x + run < w && run < 63 && row[size_t(x + run) * planes] == v) ++run;
                // A single value of 192 or more would read back as a run length, so it is written
                // as a run of one: 200 becomes 193, 200. Runs stop at 63, so 70 pixels of value 5
                // become 255, 5, 199, 5.
                if (run >= 2 || v >= 192) {
                    uint8_t pair[2] = {uint8_t(192 + run), v};
                    OutPut(output, pair, 2);
                } else {
                    OutByte(output, v);
                }
                x += run;
            }
        }
    if (planes == 1) OutPut(output, tail, 769);
    return 1;
}

uint32_t ImgDcxTest(const void* data, uint32_t size, ImgFormat* formatOut, ImgSize* sizeOut,
                    uint32_t* levelCountOut) {
    const uint8_t* d = static_cast<const uint8_t*>(data);
    uint32_t offsets[kDcxMaxPages + 1];
    const char* why;
    uint32_t n = DcxPages(d, size, offsets, &why);
    if (!n) return why ? Refuse("DCX", why) : 0;
    ImgFormat format0 = IMG_FMT_NONE;
    ImgSize size0{0, 0};
    for (uint32_t i = 0; i < n; ++i) {
        ImgFormat f;
        ImgSize s;
        // The exact page length matters, because an indexed page's palette is located by counting
        // back from its end.
        if (!PcxCheck(d + offsets[i], offsets[i + 1] - offsets[i], &f, &s, &why))
            return Refuse("DCX", why ? why : "page is not a PCX image");
        if (i == 0) {
            format0 = f;
            size0 = s;
            if (n > ImgCalcLevelCount(s)) return Refuse("DCX", "more pages than mip levels");
        } else {
            ImgSize want = ImgCalcLevelSize(size0, i);
            if (f != format0 || s.width != want.width || s.height != want.height)
                return Refuse("DCX", "page does not hold the next mip level");
        }
    }
    *formatOut = format0;
    *sizeOut = size0;
    *levelCountOut = n;
    return 1;
}

uint32_t ImgDcxDecode(const void* data, uint32_t size, ImgFormat format, const ImgSize& imageSize,
                      uint32_t levelCount, ImgLevels* levels, uint32_t* palette) {
    const uint8_t* d = static_cast<const uint8_t*>(data);
    uint32_t offsets[kDcxMaxPages + 1];
    const char* why;
    uint32_t n = DcxPages(d, size, offsets, &why);
    ASSERT(n >= levelCount);
    // levelCount may be less than the number of pages; the later pages are then ignored. Each
    // indexed page writes the palette again, so the last one decoded remains.
    for (uint32_t i = 0; i < levelCount; ++i) {
        ImgLevels one[1] = {levels[i]};
        ImgPcxDecode(d + offsets[i], offsets[i + 1] - offsets[i], format, ImgCalcLevelSize(imageSize, i), 1, one,
                     palette);
    }
    return 1;
}

uint32_t ImgDcxWrite(const ImgLevels* levels, const uint32_t* palette, ImgFormat format, const ImgSize& imageSize,
                     uint32_t levelCount, Array<uint8_t>* output) {
    if (levelCount == 0 || levelCount > kDcxMaxPages) return 0;
    ArrayTruncate(output, 0);
    // Magic, offsets and a zero terminator, which a full table does without. Three levels take 4 +
    // 12 + 4 = 20 bytes, so the first page starts at offset 20.
    uint32_t tableBytes = 4 + 4 * levelCount + (levelCount < kDcxMaxPages ? 4 : 0);
    uint8_t* t = OutAppend(output, tableBytes);
    memset(t, 0, tableBytes);
    Wr32(t, kDcxMagic);
    Array<uint8_t> page(256);
    for (uint32_t i = 0; i < levelCount; ++i) {
        // The current length is the offset of the page about to be appended, so this must precede
        // OutPut.
        Wr32(output->data + 4 + 4 * i, output->count);
        ImgLevels one[1] = {levels[i]};
        // ImgPcxWrite empties page first, which lets one buffer serve all levels. If it refuses,
        // output keeps the table and the pages already appended.
        if (!ImgPcxWrite(one, palette, format, ImgCalcLevelSize(imageSize, i), 1, &page)) {
            ArrayDestroy(&page);
            return 0;
        }
        OutPut(output, page.data, page.count);
    }
    ArrayDestroy(&page);
    return 1;
}
