// Truevision TGA files of one level: colour-mapped, true-colour and grey,
// uncompressed or run-length coded, with or without the version 2 footer.
#include "Base/rtl/Assert.h"
#include "Engine/Img/ImgFile.h"
#include "Engine/Img/ImgFileUtil.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

using namespace imgfile;

namespace {

// Reads and writes one-level images whose rows may be stored in either vertical and either
// horizontal direction. ImgTgaTest validates the header, colour map and footer and picks the
// format; ImgTgaDecode relies on those checks, expands the map into the palette and hands the
// pixel bytes to Unpack, which places them through a PixelCursor. ImgTgaWrite puts the bottom row
// first and keeps run-length packets only if they come out smaller than the raw pixels. HasFooter
// and MapBytes are shared by test and decoder, so both agree on where the image data begins and
// ends.
constexpr char kName[] = "TGA";
// Two 4-byte offsets followed by the 18-byte signature.
constexpr uint32_t kFooter = 26;
const char kSignature[18] = "TRUEVISION-XFILE.";  // and its zero byte

// Letters are compared without regard to case, and the closing zero byte has to match too.
bool HasFooter(const uint8_t* d, uint32_t size) {
    if (size <= kFooter) return false;
    const uint8_t* s = d + size - 18;
    for (uint32_t i = 0; i < 18; ++i) {
        uint32_t c = s[i];
        if (c >= 'a' && c <= 'z') c -= 32;
        if (c != uint8_t(kSignature[i])) return false;
    }
    return true;
}

// Entries take whole bytes, so 15 bits occupy two. The result is 0 when the header declares no
// map.
uint32_t MapBytes(const uint8_t* d) { return (d[1] & 1) ? Rd16(d + 5) * ((d[7] + 7) / 8) : 0; }

// Puts the pixels of the file into the level one after another: rows in file
// order (bottom-up unless the descriptor says top-down), each row left to
// right or right to left. The caller never puts more than width x height.
template <uint32_t B>
class PixelCursor {
public:
    PixelCursor(uint8_t* level, const ImgSize& size, uint8_t descriptor)
        : m_level(level), m_w(size.width), m_h(size.height), m_topDown(descriptor & 0x20),
          m_step(descriptor & 0x10 ? -std::ptrdiff_t(B) : std::ptrdiff_t(B)) {
        m_at = RowStart(0);
    }
    // After the last pixel the cursor stays where it is, so one more call would overwrite that
    // pixel rather than move on.
    void Put(const uint8_t* px) {
        memcpy(m_at, px, B);
        if (++m_col < m_w) {
            m_at += m_step;
        } else if (++m_row < m_h) {
            m_col = 0;
            m_at = RowStart(m_row);
        }
    }
    // A whole left-to-right row straight from the file.
    bool CanCopyRows() const { return m_step > 0; }
    // Advances only m_row and leaves m_at alone, so a cursor is fed either whole rows or single
    // pixels, not a mixture.
    void PutRow(const uint8_t* px) {
        memcpy(RowStart(m_row), px, size_t(m_w) * B);
        ++m_row;
    }

private:
    // Finds the first pixel of a file row in the level. In a 3 x 2 image stored bottom-up and
    // right to left, row 0 starts at y = 1, x = 2, which is pixel 5.
    uint8_t* RowStart(uint32_t row) const {
        uint32_t y = m_topDown ? row : m_h - 1 - row;
        uint32_t x = m_step < 0 ? m_w - 1 : 0;
        return m_level + (size_t(y) * m_w + x) * B;
    }
    uint8_t* m_level;
    uint32_t m_w, m_h, m_row = 0, m_col = 0;
    bool m_topDown;
    std::ptrdiff_t m_step;
    uint8_t* m_at;
};

// Pixels of B bytes from the image data (n bytes at d), raw or run-length
// coded.
template <uint32_t B>
void Unpack(uint8_t* level, const ImgSize& size, uint8_t descriptor, const uint8_t* d, uint32_t n, bool rle) {
    PixelCursor<B> out(level, size, descriptor);
    const uint32_t w = size.width, total = w * size.height;
    if (!rle) {
        // The header check made sure all the pixels are there.
        if (out.CanCopyRows()) {
            for (uint32_t y = 0; y < size.height; ++y) out.PutRow(d + size_t(y) * w * B);
        } else {
            for (uint32_t i = 0; i < total; ++i) out.Put(d + size_t(i) * B);
        }
        return;
    }
    // Run-length packets run across row ends; reading stops at the data end,
    // the pixels it leaves unfilled stay zero.
    memset(level, 0, size_t(total) * B);
    uint32_t i = 0, pos = 0;
    while (i < total && pos < n) {
        uint32_t h8 = d[pos++];
        // The low seven bits hold the count less one: 0x83 repeats one pixel four times, while
        // 0x02 is followed by three separate pixels.
        uint32_t count = (h8 & 0x7F) + 1;
        if (h8 & 0x80) {
            if (n - pos < B) break;
            // The image size caps the run, so a packet longer than the remaining pixels cannot
            // write past the level.
            for (; count && i < total; --count, ++i) out.Put(d + pos);
            pos += B;
        } else {
            for (; count && i < total && n - pos >= B; --count, ++i, pos += B) out.Put(d + pos);
            // A remaining count means that the image is full or the data ran out in mid-packet;
            // either way there is nothing more to read.
            if (count) break;
        }
    }
}

}  // namespace

uint32_t ImgTgaTest(const void* data, uint32_t size, ImgFormat* formatOut, ImgSize* sizeOut,
                    uint32_t* levelCountOut) {
    const uint8_t* d = static_cast<const uint8_t*>(data);
    // The format has no signature at its start, so bytes of another kind of file can only be told
    // by implausible fields; those cases return 0 without a log line.
    if (size < 18) return 0;
    // Masking with 7 drops the run-length bit, so type 10 is treated as type 2; that bit is looked
    // at separately below.
    uint32_t type = d[2] & 7, depth = d[16], alpha = d[17] & 15;
    bool mapped = d[1] & 1;
    if (type == 1) {
        if (!mapped || depth != 8) return 0;
    } else if (type == 2) {
        if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32) return 0;
    } else if (type == 3) {
        if (depth != 8) return 0;
    } else {
        return 0;
    }
    if (alpha > 8 || alpha > depth) return 0;
    if ((depth == 15 || depth == 16 || depth == 24) && alpha > 1) return 0;
    // A map is checked even for true-colour and grey images, because its size decides where the
    // pixels start.
    if (mapped) {
        uint32_t first = Rd16(d + 3), length = Rd16(d + 5), entry = d[7];
        // The map must fit the 256 palette entries that ImgTgaDecode fills from index first
        // onwards.
        if (length == 0 || first + length > 256) return 0;
        if (entry != 15 && entry != 16 && entry != 24 && entry != 32) return 0;
    }
    uint32_t width = Rd16(d + 12), height = Rd16(d + 14);
    // From here the bytes look like a TGA header: damage is worth a log line.
    if (width == 0 || height == 0) return Refuse(kName, "zero width or height");
    // Header, identification field and map. Raw pixels are added next; the size of run-length data
    // is not known until it is unpacked, so it is left out.
    uint64_t needed = 18 + uint64_t(d[0]) + MapBytes(d);
    if (!(d[2] & 8)) needed += uint64_t(width) * height * ((depth + 7) / 8);
    if (size < needed) return Refuse(kName, "file too short for its header");
    if (HasFooter(d, size)) {
        if (size < needed + kFooter) return Refuse(kName, "footer overlaps the image");
        uint32_t ext = Rd32(d + size - kFooter), dev = Rd32(d + size - kFooter + 4);
        // Zero means that the area is absent. Any other offset must lie behind the bytes counted
        // in needed, which keeps the data end computed by ImgTgaDecode from falling before the
        // pixels.
        for (uint32_t off : {ext, dev})
            if (off && (off >= size || off < needed)) return Refuse(kName, "footer offset out of range");
    }
    ImgFormat format;
    if (type == 1) format = IMG_FMT_P8;
    else if (depth == 8) format = alpha == 8 ? IMG_FMT_A8 : IMG_FMT_L8;
    else if (depth == 16 && alpha > 0) format = IMG_FMT_ARGB1555;
    else if (depth == 15 || depth == 16) format = IMG_FMT_RGB555;
    else if (depth == 24) format = IMG_FMT_RGB888;
    else format = IMG_FMT_ARGB8888;
    *formatOut = format;
    *sizeOut = ImgSize{width, height};
    *levelCountOut = 1;
    return 1;
}

uint32_t ImgTgaDecode(const void* data, uint32_t size, ImgFormat format, const ImgSize& imageSize,
                      uint32_t levelCount, ImgLevels* levels, uint32_t* palette) {
    ASSERT(levelCount == 1);
    const uint8_t* d = static_cast<const uint8_t*>(data);
    bool mapped = d[1] & 1;
    uint32_t pos = 18 + d[0];
    if (mapped) {
        uint32_t first = Rd16(d + 3), length = Rd16(d + 5), entry = d[7];
        uint32_t eb = (entry + 7) / 8;
        ASSERT(entry == 15 || entry == 16 || entry == 24 || entry == 32);
        if (palette) {
            // A map may cover only part of the palette; entries outside it stay opaque black.
            for (uint32_t i = 0; i < 256; ++i) palette[i] = 0xFF000000;
            for (uint32_t k = 0; k < length; ++k) {
                const uint8_t* e = d + pos + k * eb;
                uint32_t c;
                if (eb == 2) {
                    uint32_t v = Rd16(e);
                    c = ImgExpandChannel(v & 31, 5) | ImgExpandChannel((v >> 5) & 31, 5) << 8 |
                        ImgExpandChannel((v >> 10) & 31, 5) << 16;
                    // 15-bit entries have no alpha and become opaque; in 16-bit entries the top
                    // bit decides between opaque and transparent.
                    c |= (entry == 15 || (v & 0x8000)) ? 0xFF000000u : 0u;
                } else if (eb == 3) {
                    c = 0xFF000000u | e[0] | e[1] << 8 | uint32_t(e[2]) << 16;
                } else {
                    c = Rd32(e);
                }
                palette[first + k] = c;
            }
        }
        // The map is stepped over even when no palette was asked for.
        pos += MapBytes(d);
    }
    // Image data ends at the footer, or at the nearer of the two areas it points to, so run-length
    // decoding does not take their bytes for packets.
    uint32_t end = size;
    if (HasFooter(d, size)) {
        end = size - kFooter;
        for (uint32_t off : {Rd32(d + size - kFooter), Rd32(d + size - kFooter + 4)})
            if (off && off < end) end = off;
    }
    uint32_t bpp = (ImgFmtGetBitsPerPixel(format) + 7) / 8;
    // The pixel size is a template argument, so Unpack copies a fixed number of bytes per pixel.
    switch (bpp) {
        case 1: Unpack<1>(levels[0], imageSize, d[17], d + pos, end - pos, d[2] & 8); break;
        case 2: Unpack<2>(levels[0], imageSize, d[17], d + pos, end - pos, d[2] & 8); break;
        case 3: Unpack<3>(levels[0], imageSize, d[17], d + pos, end - pos, d[2] & 8); break;
        default: Unpack<4>(levels[0], imageSize, d[17], d + pos, end - pos, d[2] & 8); break;
    }
    return 1;
}

uint32_t ImgTgaWrite(const ImgLevels* levels, const uint32_t* palette, ImgFormat format, const ImgSize& imageSize,
                     uint32_t levelCount, Array<uint8_t>* output) {
    if (levelCount != 1) return 0;
    switch (format) {
    case IMG_FMT_ARGB8888: case IMG_FMT_ARGB1555: case IMG_FMT_RGB888: case IMG_FMT_RGB555:
    case IMG_FMT_L8: case IMG_FMT_A8: case IMG_FMT_P8: break;
    default: return 0;
    }
    // The header stores both dimensions in 16 bits.
    if (imageSize.width > 0xFFFF || imageSize.height > 0xFFFF) return 0;
    uint32_t bits = ImgFmtGetBitsPerPixel(format), bpp = bits / 8;
    uint32_t w = imageSize.width, h = imageSize.height;
    uint8_t head[18] = {};
    uint32_t mapBytes = 0;
    if (format == IMG_FMT_P8) {
        ASSERT(palette);
        bool alpha = false;
        // One entry that is not fully opaque makes the whole map 32-bit; otherwise alpha is
        // dropped and the entries take three bytes.
        for (uint32_t i = 0; i < 256; ++i) alpha |= (palette[i] >> 24) != 0xFF;
        head[1] = 1;
        head[2] = 1;
        Wr16(head + 5, 256);
        head[7] = alpha ? 32 : 24;
        head[17] = 8;
        mapBytes = 256 * (alpha ? 4 : 3);
    } else {
        head[2] = bpp == 1 ? 3 : 2;
        // ImgTgaTest uses this bit count to tell "A 8" from "L 8" and "ARGB 1555" from "RGB 555".
        head[17] = uint8_t(ImgFmtGetAlphaBits(format));
    }
    Wr16(head + 12, w);
    Wr16(head + 14, h);
    head[16] = uint8_t(bits);
    uint32_t raw = w * h * bpp;
    ArrayTruncate(output, 0);
    OutPut(output, head, 18);
    for (uint32_t i = 0; mapBytes && i < 256; ++i) {
        uint8_t e[4] = {uint8_t(palette[i]), uint8_t(palette[i] >> 8), uint8_t(palette[i] >> 16),
                        uint8_t(palette[i] >> 24)};
        OutPut(output, e, head[7] / 8);
    }
    // Marks the end of header and map, both for measuring the packed size and for falling back to
    // raw pixels.
    uint32_t dataStart = output->count;
    const uint8_t* src = levels[0];
    // Pixels bottom row first, left to right.
    auto pixel = [&](uint32_t i) { return src + (size_t(h - 1 - i / w) * w + i % w) * bpp; };
    uint32_t total = w * h;
    // Run-length attempt, abandoned as soon as it is not smaller than raw.
    uint32_t i = 0, rawHead = 0, rawCount = 0;
    bool rle = true;
    while (i < total) {
        if (output->count - dataStart >= raw) { rle = false; break; }
        uint32_t run = 1;
        while (i + run < total && run < 128 && !memcmp(pixel(i), pixel(i + run), bpp)) ++run;
        if (run >= 2) {
            // The top bit marks a run and the rest is the count less one, so five equal pixels
            // give 0x84. This is why runs stop at 128.
            OutByte(output, 0x80 | (run - 1));
            OutPut(output, pixel(i), bpp);
            rawCount = 0;
            i += run;
        } else {
            // A literal packet is opened after a run, at the start, or when the current one has
            // its full 128 pixels.
            if (rawCount == 0 || rawCount == 128) {
                // Kept as an index, not a pointer, so it stays valid if appending moves the
                // array's storage.
                rawHead = output->count;
                OutByte(output, 0);
                rawCount = 0;
            }
            // The header is rewritten with each pixel: 0 for the first, 1 for the second, so it is
            // correct whenever the packet ends.
            output->data[rawHead] = uint8_t(rawCount);
            ++rawCount;
            OutPut(output, pixel(i), bpp);
            ++i;
        }
    }
    // Tested again because the check in the loop runs before a packet is added, and the last one
    // may have reached the raw size.
    if (rle && output->count - dataStart < raw) {
        // The type byte is already in the output, so the run-length bit is set there now that the
        // choice is made.
        output->data[2] |= 8;
    } else {
        ArrayTruncate(output, dataStart);
        for (uint32_t y = 0; y < h; ++y) OutPut(output, src + size_t(h - 1 - y) * w * bpp, w * bpp);
    }
    // Both offsets stay zero, which says that no further areas exist; ImgTgaDecode then ends the
    // image data at the footer.
    uint8_t foot[kFooter] = {};
    memcpy(foot + 8, kSignature, 18);
    OutPut(output, foot, kFooter);
    return 1;
}
