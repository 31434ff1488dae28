// Windows bitmap files of one level: 8-bit palette images (uncompressed or
// run-length coded), 16-, 24- and 32-bit images, and bit-mask images.
#include "Base/rtl/Assert.h"
#include "Engine/Img/ImgFile.h"
#include "Engine/Img/ImgFileUtil.h"

#include <cstring>

using namespace imgfile;

namespace {

// Recognises, decodes and encodes single-level bitmap files. ImgBmpTest checks the header and
// reports format and size; ImgBmpDecode reads the same header again through ReadInfo and leans on
// those checks, so it must be given data the test accepted, with the format and size it returned.
// ImgBmpEncode serves both writers: it emits the header with blank offset and size fields, then
// the masks or palette, then the pixels, and fills in those fields at the end. File rows run from
// the bottom up, image rows in memory from the top down and without padding.
constexpr char kName[] = "BMP";

struct BmpInfo {
    uint32_t headerSize, width, height, bits, compression, offset, colorsUsed;
    uint32_t paletteStart;  // after the header and, for a 40-byte mask header, the masks
};

// Reads up to byte 30, or up to byte 50 when the header claims 40 bytes or more, so the caller
// must have checked the data size first. Shorter headers have no compression or colour count
// fields and report 0 for both.
BmpInfo ReadInfo(const uint8_t* d) {
    BmpInfo b;
    b.headerSize = Rd32(d + 14);
    b.width = Rd32(d + 18);
    b.height = Rd32(d + 22);
    b.bits = Rd16(d + 28);
    b.compression = b.headerSize >= 40 ? Rd32(d + 30) : 0;
    b.offset = Rd32(d + 10);
    b.colorsUsed = b.headerSize >= 40 ? Rd32(d + 46) : 0;
    // Masks follow a 40-byte header as 12 extra bytes, putting the palette at 14 + 40 + 12 = 66;
    // longer headers contain the masks themselves.
    b.paletteStart = 14 + b.headerSize + (b.headerSize == 40 && b.compression == 3 ? 12 : 0);
    return b;
}

// Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and are stored in
// 16.
uint32_t Stride(uint32_t width, uint32_t bits) { return uint32_t((uint64_t(width) * bits / 8 + 3) & ~3ull); }

}  // namespace

uint32_t ImgBmpTest(const void* data, uint32_t size, ImgFormat* formatOut, ImgSize* sizeOut,
                    uint32_t* levelCountOut) {
    const uint8_t* d = static_cast<const uint8_t*>(data);
    // 30 bytes reach the end of the depth field, the last one read for any header. Data without
    // the signature returns 0 without giving Refuse a reason.
    if (size < 30 || d[0] != 'B' || d[1] != 'M') return 0;
    if (Rd32(d + 2) != size) return Refuse(kName, "file size field differs from the data size");
    // The information header of 40 bytes and more is read in full.
    if (Rd32(d + 14) >= 40 && size < 54) return Refuse(kName, "truncated header");
    BmpInfo b = ReadInfo(d);
    if (Rd32(d + 6) != 0 || b.headerSize < 16 || b.headerSize > size || b.offset < uint64_t(b.headerSize) + 14 ||
        Rd16(d + 26) != 1)
        return Refuse(kName, "malformed header");
    if (b.bits != 8 && b.bits != 16 && b.bits != 24 && b.bits != 32) return Refuse(kName, "unsupported depth");
    if (b.headerSize >= 40 && !(b.compression == 0 || (b.compression == 1 && b.bits == 8) || b.compression == 3))
        return Refuse(kName, "unsupported compression");
    // With paletteStart <= offset <= size established, the unsigned subtractions below and in
    // ImgBmpDecode cannot wrap.
    if (b.paletteStart > b.offset || b.offset > size) return Refuse(kName, "pixel data offset out of range");
    ImgFormat format;
    // The three colour masks end at byte 66, hence more than 65 bytes. The alpha mask at 66 to 69
    // is read for headers of 56 bytes or more, and the offset checks already guarantee at least 56
    // + 14 = 70 bytes then.
    if (b.headerSize >= 40 && b.compression == 3 && size > 65) {
        ImgChannelMasks m{Rd32(d + 62), Rd32(d + 58), Rd32(d + 54), b.headerSize >= 56 ? Rd32(d + 66) : 0u};
        // An 8-bit file marked as masked but with all masks zero and a colour count is taken as a
        // palette image.
        if (b.bits == 8 && !m.blue && !m.green && !m.red && !m.alpha && b.colorsUsed) {
            format = IMG_FMT_P8;
        } else {
            format = ImgFmtFindByMasks(m, 0);
            if (format == IMG_FMT_NONE || ImgFmtGetBitsPerPixel(format) > b.bits)
                return Refuse(kName, "unsupported channel masks");
        }
    } else if (b.compression == 3) {
        return Refuse(kName, "truncated channel masks");
    } else {
        // Uncompressed 32-bit files also become "RGB 888"; decoding drops the fourth byte of each
        // pixel.
        format = b.bits == 8 ? IMG_FMT_P8 : b.bits == 16 ? IMG_FMT_RGB555 : IMG_FMT_RGB888;
    }
    if (format == IMG_FMT_P8) {
        if (b.headerSize < 40) return Refuse(kName, "palette image without an information header");
        if (uint64_t(b.colorsUsed) * 4 > b.offset - b.paletteStart) return Refuse(kName, "palette does not fit");
    }
    // A mask format narrower than the stored pixels (a 32-bit "RGB 888"
    // file) keeps the first bytes of each pixel; a wider one is refused above.
    if (!SizeOk(kName, b.width, b.height)) return 0;
    // This field only has to stay within the file, so 0 passes. Run-length data is exempt from the
    // row check that follows because its length does not follow from the image size.
    uint32_t imageSize = b.headerSize >= 40 ? Rd32(d + 34) : 0;
    if (uint64_t(imageSize) + b.offset > size) return Refuse(kName, "image size field past the end");
    // Rows that do not fit are refused whatever the image size field says.
    if (b.compression != 1 && uint64_t(b.height) * Stride(b.width, b.bits) > size - b.offset)
        return Refuse(kName, "pixel rows do not fit in the file");
    *formatOut = format;
    *sizeOut = ImgSize{b.width, b.height};
    *levelCountOut = 1;
    return 1;
}

uint32_t ImgBmpDecode(const void* data, uint32_t size, ImgFormat format, const ImgSize& imageSize,
                      uint32_t levelCount, ImgLevels* levels, uint32_t* palette) {
    ASSERT(levelCount == 1);
    const uint8_t* d = static_cast<const uint8_t*>(data);
    BmpInfo b = ReadInfo(d);
    if (palette) {
        // The entry count comes from the space before the pixel data, not from the colour count:
        // an offset of 1078 after a 54-byte start leaves 1024 / 4 = 256. Missing entries become
        // opaque black.
        uint32_t n = (b.offset - b.paletteStart) / 4;
        if (n > 256) n = 256;
        for (uint32_t i = 0; i < 256; ++i) {
            const uint8_t* e = d + b.paletteStart + i * 4;
            // File entries are blue, green, red and an ignored byte: 10 20 30 in hex becomes
            // 0xFF302010.
            palette[i] = i < n ? 0xFF000000u | e[0] | e[1] << 8 | uint32_t(e[2]) << 16 : 0xFF000000u;
        }
    }
    uint32_t w = imageSize.width, h = imageSize.height;
    uint32_t bpp = ImgFmtGetBitsPerPixel(format) / 8, fileBpp = b.bits / 8;
    uint8_t* level = levels[0];
    if (b.compression == 1) {
        ASSERT(format == IMG_FMT_P8);
        // Rows from the bottom; pixels arriving while the row is closed are dropped.
        uint32_t pos = b.offset, x = 0, row = 0;
        // Cleared when a row fills up. It tells a row that has just been completed from a new one
        // still empty, both of which have x = 0.
        bool open = true;
        // Past the end of the data every byte reads 0: end-of-line escapes.
        auto next = [&]() -> uint32_t { return pos < size ? d[pos++] : 0u; };
        auto rowPtr = [&](uint32_t r) { return level + size_t(h - 1 - r) * w; };
        auto put = [&](uint32_t v) {
            if (row >= h) return;
            if (open) {
                rowPtr(row)[x] = uint8_t(v);
                if (++x == w) { x = 0; ++row; open = false; }
            }
        };
        auto fill = [&](uint64_t n, uint32_t v) {  // n pixels in row order, the row opened
            while (n && row < h) {
                rowPtr(row)[x] = uint8_t(v);
                --n;
                if (++x == w) { x = 0; ++row; }
            }
        };
        // Truncated data still ends the loop: the zeros read as end-of-line escapes, and each one
        // either reopens a row or fills one.
        while (row < h) {
            uint32_t n = next(), v = next();
            if (n) {
                for (uint32_t k = 0; k < n; ++k) put(v);
            } else if (v == 0) {
                // A short row is completed with index 255. After a full row nothing is filled,
                // because x is 0 and the row is closed; filling there would blank the next row.
                if (x > 0 || open) fill(w - x, 255);
                open = true;
            } else if (v == 1) {
                fill(uint64_t(h - row) * w - x, 255);
                break;
            } else if (v == 2) {
                uint32_t dx = next(), dy = next();
                open = true;
                // A skip of dx pixels and dy rows is the same as dx + dy x w pixels in row order,
                // and these get index 0, not 255. At width 10, a skip of 3 and 1 fills 13 pixels.
                fill(uint64_t(dx) + uint64_t(dy) * w, 0);
            } else {
                // Each literal byte is consumed even if put drops the pixel, which keeps the
                // reading position right. Odd counts are followed by one padding byte.
                for (uint32_t k = 0; k < v; ++k) put(next());
                if (v & 1) next();
            }
        }
        return 1;
    }
    uint32_t stride = Stride(w, b.bits);
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* s = d + b.offset + size_t(y) * stride;
        uint8_t* t = level + size_t(h - 1 - y) * w * bpp;
        if (fileBpp == bpp) {
            memcpy(t, s, size_t(w) * bpp);
        } else {
            // Stored pixels are wider than the format here, so the first bpp bytes of each are
            // kept and the rest skipped.
            for (uint32_t x = 0; x < w; ++x) memcpy(t + size_t(x) * bpp, s + size_t(x) * fileBpp, bpp);
        }
    }
    return 1;
}

uint32_t ImgBmpEncode(const ImgLevels* levels, const uint32_t* palette, ImgFormat format, const ImgSize& imageSize,
                      uint32_t levelCount, uint32_t runLength, Array<uint8_t>* output) {
    if (levelCount != 1) return 0;
    if (format != IMG_FMT_XRGB8888 && format != IMG_FMT_RGB888 && format != IMG_FMT_RGB565 &&
        format != IMG_FMT_RGB555 && format != IMG_FMT_P8)
        return 0;
    // The bitmap header stores width and height as signed 32-bit values, so larger ones would read
    // as negative.
    if (imageSize.width > 0x7FFFFFFF || imageSize.height > 0x7FFFFFFF) return 0;
    uint32_t w = imageSize.width, h = imageSize.height;
    uint32_t bits = ImgFmtGetBitsPerPixel(format), bpp = bits / 8;
    bool masks = format == IMG_FMT_XRGB8888 || format == IMG_FMT_RGB565;
    bool pal = format == IMG_FMT_P8;
    uint8_t head[54] = {};
    head[0] = 'B';
    head[1] = 'M';
    Wr32(head + 14, 40);
    Wr32(head + 18, w);
    Wr32(head + 22, h);
    Wr16(head + 26, 1);
    Wr16(head + 28, bits);
    Wr32(head + 30, masks ? 3 : 0);
    if (pal) {
        Wr32(head + 46, 256);
        Wr32(head + 50, 256);
    }
    ArrayTruncate(output, 0);
    OutPut(output, head, 54);
    if (masks) {
        ImgChannelMasks m = ImgFmtGetMasks(format);
        uint8_t mb[12];
        Wr32(mb, m.red);
        Wr32(mb + 4, m.green);
        Wr32(mb + 8, m.blue);
        OutPut(output, mb, 12);
    }
    if (pal) {
        ASSERT(palette);
        for (uint32_t i = 0; i < 256; ++i) {
            uint8_t e[4] = {uint8_t(palette[i]), uint8_t(palette[i] >> 8), uint8_t(palette[i] >> 16), 0};
            OutPut(output, e, 4);
        }
    }
    const uint8_t* src = levels[0];
    uint32_t stride = Stride(w, bits);
    uint32_t headerBytes = output->count;
    // Uncompressed pixels start at a multiple of 4: 1078 bytes of header and palette give 1080,
    // and 66 with masks give 68.
    uint32_t dataOffset = (headerBytes + 3) & ~3u;
    uint64_t rawEnd = dataOffset + uint64_t(stride) * h;
    bool coded = false;
    if (pal && runLength) {
        // Rows from the bottom up; give up as soon as the coded form reaches
        // the end of the uncompressed one.
        coded = true;
        for (uint32_t r = 0; r < h && coded; ++r) {
            const uint8_t* row = src + size_t(h - 1 - r) * w;
            uint32_t litStart = 0, litCount = 0;
            auto flushLiterals = [&]() {
                // A literal block needs at least 3 pixels, since the counts 0, 1 and 2 after a
                // zero byte are the escapes for end of line, end of image and skip. One or two
                // pixels are written as runs of length 1 instead.
                if (litCount >= 3) {
                    OutByte(output, 0);
                    OutByte(output, litCount);
                    OutPut(output, row + litStart, litCount);
                    if (litCount & 1) OutByte(output, 0);
                } else {
                    for (uint32_t k = 0; k < litCount; ++k) {
                        OutByte(output, 1);
                        OutByte(output, row[litStart + k]);
                    }
                }
                litCount = 0;
            };
            uint32_t x = 0;
            while (x < w) {
                uint32_t run = 1;
                while (x + run < w && run < 255 && row[x + run] == row[x]) ++run;
                if (run >= 4) {
                    // Pending literals precede this run in the row, so they must be written before
                    // it.
                    flushLiterals();
                    OutByte(output, run);
                    OutByte(output, row[x]);
                    x += run;
                } else {
                    if (litCount == 0) litStart = x;
                    uint32_t take = run;
                    while (take--) {
                        ++litCount;
                        ++x;
                        // 254 fits the count byte and, being even, needs no padding. litStart is
                        // set again because the flush can fall inside a short run: at 253 pending
                        // pixels a run of 3 adds one, flushes, and its other two start a new
                        // block.
                        if (litCount == 254) flushLiterals(), litStart = x;
                    }
                }
                if (output->count >= rawEnd) { coded = false; break; }
            }
            if (!coded) break;
            flushLiterals();
            OutByte(output, 0);
            // The last row ends with the end-of-image escape, the others with end of line.
            OutByte(output, r + 1 == h ? 1 : 0);
            if (output->count >= rawEnd) coded = false;
        }
        // Without rows the loop wrote no end marker, so the uncompressed form is used.
        if (h == 0) coded = false;
        if (coded) {
            Wr32(output->data + 30, 1);
            // Coded data follows the palette directly, without the alignment bytes, so the offset
            // goes back to the real header length.
            dataOffset = headerBytes;
        }
    }
    if (!coded) {
        // Drops whatever coded bytes were written before giving up; the header still says
        // uncompressed at this point.
        ArrayTruncate(output, headerBytes);
        memset(OutAppend(output, dataOffset - headerBytes), 0, dataOffset - headerBytes);
        for (uint32_t r = 0; r < h; ++r) {
            uint8_t* t = OutAppend(output, stride);
            memcpy(t, src + size_t(h - 1 - r) * w * bpp, size_t(w) * bpp);
            memset(t + size_t(w) * bpp, 0, stride - size_t(w) * bpp);
        }
    }
    // These fields depend on the final length and are written last. ImgBmpTest refuses a file
    // whose size field differs from its length.
    Wr32(output->data + 10, dataOffset);
    Wr32(output->data + 2, output->count);
    Wr32(output->data + 34, output->count - dataOffset);
    return 1;
}

uint32_t ImgBmpWrite(const ImgLevels* levels, const uint32_t* palette, ImgFormat format, const ImgSize& imageSize,
                     uint32_t levelCount, Array<uint8_t>* output) {
    return ImgBmpEncode(levels, palette, format, imageSize, levelCount, 0, output);
}

// Run-length coding is tried for palette images only, and the result is still uncompressed when
// coding saves nothing; other formats come out as from ImgBmpWrite.
uint32_t ImgBmpWriteRle(const ImgLevels* levels, const uint32_t* palette, ImgFormat format,
                        const ImgSize& imageSize, uint32_t levelCount, Array<uint8_t>* output) {
    return ImgBmpEncode(levels, palette, format, imageSize, levelCount, 1, output);
}
