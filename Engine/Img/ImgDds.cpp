// DirectDraw Surface files: the DXT formats by their four-character codes,
// "VU 88", and every plain format its channel masks identify, with all mip
// levels; cube maps into six-face storage.
#include "Base/rtl/Assert.h"
#include "Engine/Img/ImgCalc.h"
#include "Engine/Img/ImgFile.h"
#include "Engine/Img/ImgFileUtil.h"

#include <cstring>

using namespace imgfile;

namespace {

// Reads and writes DDS images by copying the level data unchanged; only the header is interpreted.
// ImgDdsTest checks the header and turns it into a format, a size, a level count and a kind,
// dropping levels the file is too short to hold. The two decoders do not repeat those header
// checks, so they must be given the test's results for the same data. The writer builds a 128-byte
// header and appends the levels, largest first. ChainBytes measures one run of levels for the
// test, the cube decoder and the writer alike.
constexpr char kName[] = "DDS";

enum : uint32_t {
    DDSD_CAPS = 0x1, DDSD_HEIGHT = 0x2, DDSD_WIDTH = 0x4, DDSD_PITCH = 0x8, DDSD_PIXELFORMAT = 0x1000,
    DDSD_MIPMAPCOUNT = 0x20000, DDSD_LINEARSIZE = 0x80000,
    DDPF_ALPHAPIXELS = 0x1, DDPF_ALPHA = 0x2, DDPF_FOURCC = 0x4, DDPF_RGB = 0x40, DDPF_LUMINANCE = 0x20000,
    DDPF_BUMPDUDV = 0x80000,
    DDSCAPS_COMPLEX = 0x8, DDSCAPS_TEXTURE = 0x1000, DDSCAPS_MIPMAP = 0x400000,
    DDSCAPS2_CUBEMAP = 0x200, DDSCAPS2_ALLFACES = 0xFC00, DDSCAPS2_VOLUME = 0x200000,
};

// The registered code of a 32-bit float red channel: "R 32F" has no masks.
constexpr uint32_t kCodeR32F = 114;

// Four-character codes of formats 15 to 22.
const char kCodes[8][5] = {"DXT1", "DXT2", "DXT3", "DXT4", "DXT5", "DXTA", "DXTL", "DXTN"};

// Sums in 64 bits, so a chain larger than 4 GB still compares correctly with a 32-bit file size.
// The result covers one face; the cube decoder multiplies it by six.
uint64_t ChainBytes(ImgFormat format, const ImgSize& s, uint32_t levels) {
    uint64_t total = 0;
    for (uint32_t i = 0; i < levels; ++i) total += ImgCalcLevelBytes(format, s, i);
    return total;
}

}  // namespace

uint32_t ImgDdsTest(const void* data, uint32_t size, ImgFormat* formatOut, ImgSize* sizeOut,
                    uint32_t* levelCountOut, uint32_t* kindOut) {
    const uint8_t* d = static_cast<const uint8_t*>(data);
    // 128 bytes are the signature plus a 124-byte header, so every fixed offset read below, the
    // highest being 112, lies inside the data.
    if (size < 128 || memcmp(d, "DDS ", 4) != 0) return 0;
    uint32_t headerSize = Rd32(d + 4), flags = Rd32(d + 8);
    if (!(headerSize >= 124 || headerSize == 120)) return Refuse(kName, "bad header size");
    if ((flags & (DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT)) != (DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT))
        return Refuse(kName, "header lacks size or pixel format");
    uint32_t mips = Rd32(d + 28);
    if ((flags & DDSD_MIPMAPCOUNT) && mips == 0) return Refuse(kName, "mip count 0");
    if (Rd32(d + 76) != 32) return Refuse(kName, "bad pixel-format size");
    uint32_t pf = Rd32(d + 80), code = Rd32(d + 84), bits = Rd32(d + 88);
    // The flag and the code must be both present or both absent; the branches below can then
    // choose by the flag alone.
    if (bool(pf & DDPF_FOURCC) != (code != 0)) return Refuse(kName, "four-character flag and code disagree");
    uint32_t caps2 = Rd32(d + 112), kind;
    if (!(caps2 & DDSCAPS2_CUBEMAP)) {
        // Kind 0 is a plain image, 1 a volume and 2 a cube map. The cube bit is looked at first,
        // so a header with both bits set counts as a cube map.
        kind = (caps2 & DDSCAPS2_VOLUME) ? 1 : 0;
    } else {
        if ((caps2 & DDSCAPS2_ALLFACES) != DDSCAPS2_ALLFACES) return Refuse(kName, "cube map without all six faces");
        kind = 2;
    }
    ImgFormat format = IMG_FMT_NONE;
    if (pf & DDPF_FOURCC) {
        // The position in kCodes is also the offset from IMG_FMT_DXT1: "DXT5" at index 4 becomes
        // IMG_FMT_DXT1 + 4. Reordering either list breaks both this lookup and the writer.
        for (uint32_t i = 0; i < 8; ++i)
            if (!memcmp(d + 84, kCodes[i], 4)) format = IMG_FMT_DXT1 + i;
        if (code == kCodeR32F) format = IMG_FMT_R32F;
        if (format == IMG_FMT_NONE) return Refuse(kName, "unsupported four-character code");
    } else if (pf & DDPF_BUMPDUDV) {
        if (bits != 16 || Rd32(d + 92) != 0xFF || Rd32(d + 96) != 0xFF00) return Refuse(kName, "unsupported bump format");
        format = IMG_FMT_VU88;
    } else {
        ImgChannelMasks m{};
        if (pf & (DDPF_ALPHA | DDPF_LUMINANCE)) {
            // A luminance mask is stored in the red field. For alpha without luminance the red
            // mask is taken as 0, whatever the field holds, and green and blue stay 0 in both
            // cases.
            m.red = (pf & DDPF_ALPHA) && !(pf & DDPF_LUMINANCE) ? 0 : Rd32(d + 92);
        } else {
            m.red = Rd32(d + 92);
            m.green = Rd32(d + 96);
            m.blue = Rd32(d + 100);
        }
        // The alpha field counts only when a flag announces it; otherwise leftover bits there
        // would spoil the mask lookup.
        m.alpha = (pf & (DDPF_ALPHAPIXELS | DDPF_ALPHA)) ? Rd32(d + 104) : 0;
        format = ImgFmtFindByMasks(m, pf & DDPF_LUMINANCE);
        if (format == IMG_FMT_NONE) return Refuse(kName, "unsupported channel masks");
        // The masks of "RGB 888" and "XRGB 8888" are equal; the stored
        // pixel size tells them apart.
        if (format == IMG_FMT_XRGB8888 && bits == 24) format = IMG_FMT_RGB888;
        if (bits != ImgFmtGetBitsPerPixel(format)) return Refuse(kName, "bits per pixel do not match the masks");
    }
    // The file stores height at offset 12 before width at 16, while ImgSize takes the width first.
    ImgSize s{Rd32(d + 16), Rd32(d + 12)};
    if (!SizeOk(kName, s.width, s.height)) return 0;
    uint32_t full = ImgCalcLevelCount(s);
    uint32_t levels = (flags & DDSD_MIPMAPCOUNT) ? mips : 1;
    if (levels > full) levels = full;  // also keeps the sums below within range
    // This subtraction wraps when the header claims to be longer than the file, but the next line
    // refuses that case before room is used. After it, levels are dropped from the small end until
    // the rest fits, so a truncated file still yields its larger levels. For a cube map only one
    // face is measured here.
    uint64_t room = size - (4 + uint64_t(headerSize));
    if (4 + uint64_t(headerSize) > size) return Refuse(kName, "header larger than the file");
    while (levels && ChainBytes(format, s, levels) > room) --levels;
    if (!levels) return Refuse(kName, "file too short for level 0");
    *formatOut = format;
    *sizeOut = s;
    *levelCountOut = levels;
    *kindOut = kind;
    return 1;
}

// Drops the kind, so cube maps and volumes pass this test too, and the caller cannot tell them
// from plain images.
uint32_t ImgDdsTestPlain(const void* data, uint32_t size, ImgFormat* formatOut, ImgSize* sizeOut,
                         uint32_t* levelCountOut) {
    uint32_t kind;
    return ImgDdsTest(data, size, formatOut, sizeOut, levelCountOut, &kind);
}

uint32_t ImgDdsDecode(const void* data, uint32_t size, ImgFormat format, const ImgSize& imageSize,
                      uint32_t levelCount, ImgLevels* levels, uint32_t* palette) {
    ASSERT(!palette);
    const uint8_t* d = static_cast<const uint8_t*>(data);
    // The data starts after the signature and the header size the file itself states, which may be
    // other than 124.
    uint64_t pos = 4 + uint64_t(Rd32(d + 4));
    for (uint32_t i = 0; i < levelCount; ++i) {
        uint32_t n = ImgCalcLevelBytes(format, imageSize, i);
        // Only asserted, because ImgDdsTest has already cut the level count to what the file
        // holds.
        ASSERT(pos + n <= size);
        memcpy(levels[i], d + pos, n);
        pos += n;
    }
    return 1;
}

uint32_t ImgDdsDecodeCube(const void* data, uint32_t size, ImgFormat format, const ImgSize& imageSize,
                          uint32_t levelCount, ImgLevels** cubeStorage) {
    const uint8_t* d = static_cast<const uint8_t*>(data);
    uint64_t start = 4 + uint64_t(Rd32(d + 4));
    // Faces follow one another, each with its complete chain of levels, so one face length is
    // enough to place all six.
    uint64_t face = ChainBytes(format, imageSize, levelCount);
    // Every face is checked before the first is copied: a short cube file
    // is refused whole.
    if (start + 6 * face > size) {
        LogMsgA(LOG_LEVEL_ERROR, "%s: cube file too short for six faces of %u levels", kName, levelCount);
        return 0;
    }
    const uint8_t* p = d + start;
    for (uint32_t f = 0; f < 6; ++f)
        for (uint32_t i = 0; i < levelCount; ++i) {
            uint32_t n = ImgCalcLevelBytes(format, imageSize, i);
            memcpy(cubeStorage[f][i], p, n);
            p += n;
        }
    return 1;
}

uint32_t ImgDdsWrite(const ImgLevels* levels, const uint32_t*, ImgFormat format, const ImgSize& imageSize,
                     uint32_t levelCount, Array<uint8_t>* output) {
    uint32_t flags = ImgFmtGetFlags(format);
    if (flags & IMG_FMT_FLAG_PALETTE) return 0;
    uint64_t body = ChainBytes(format, imageSize, levelCount);
    // The output size must fit in 32 bits. Both refusals come before OutReset, so the caller's
    // array is untouched when 0 is returned.
    if (128 + body > 0xFFFFFFF0u || levelCount == 0) return 0;
    uint8_t* o = OutReset(output, uint32_t(128 + body));
    memset(o, 0, 128);
    memcpy(o, "DDS ", 4);
    bool block = flags & IMG_FMT_FLAG_BLOCKS;
    Wr32(o + 4, 124);
    Wr32(o + 8, DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | (block ? DDSD_LINEARSIZE : DDSD_PITCH) |
                    (levelCount > 1 ? uint32_t(DDSD_MIPMAPCOUNT) : 0u));
    Wr32(o + 12, imageSize.height);
    Wr32(o + 16, imageSize.width);
    uint32_t bits = ImgFmtGetBitsPerPixel(format);
    // Block formats store the byte size of level 0, others the bytes of one row without padding: 3
    // pixels of 24 bits give 9. The flag chosen above must match the meaning used here.
    Wr32(o + 20, block ? ImgCalcLevelBytes(format, imageSize, 0) : imageSize.width * bits / 8);
    if (levelCount > 1) Wr32(o + 28, levelCount);
    Wr32(o + 76, 32);
    if (block) {
        Wr32(o + 80, DDPF_FOURCC);
        memcpy(o + 84, kCodes[format - IMG_FMT_DXT1], 4);
    } else {
        uint32_t pf = 0;
        ImgChannelMasks m = ImgFmtGetMasks(format);
        // The masks are still written below for this format, since ImgDdsTest accepts it only with
        // 0xFF and 0xFF00.
        if (format == IMG_FMT_VU88) {
            pf = DDPF_BUMPDUDV;
        } else {
            if (flags & IMG_FMT_FLAG_COLOR) pf |= DDPF_RGB;
            if (flags & IMG_FMT_FLAG_ALPHA) pf |= DDPF_ALPHAPIXELS;
            if (flags & IMG_FMT_FLAG_INTENSITY) pf |= DDPF_LUMINANCE;
            // Alpha alone replaces the flags gathered so far, because DDPF_ALPHA is what makes
            // ImgDdsTest ignore the red field.
            if ((flags & IMG_FMT_FLAG_ALPHA) && !(flags & (IMG_FMT_FLAG_COLOR | IMG_FMT_FLAG_INTENSITY)))
                pf = DDPF_ALPHA;
        }
        if (format == IMG_FMT_R32F) {
            // No mask describes a float channel: such a file would be refused
            // by every reader. The registered code of a 32-bit float red
            // channel (114) describes it instead.
            pf = DDPF_FOURCC;
            Wr32(o + 84, kCodeR32F);
        } else {
            Wr32(o + 80, pf);
            Wr32(o + 88, bits);
            Wr32(o + 92, m.red);
            Wr32(o + 96, m.green);
            Wr32(o + 100, m.blue);
            Wr32(o + 104, m.alpha);
        }
        Wr32(o + 80, pf);
    }
    Wr32(o + 108, DDSCAPS_TEXTURE | (levelCount > 1 ? uint32_t(DDSCAPS_COMPLEX | DDSCAPS_MIPMAP) : 0u));
    uint8_t* p = o + 128;
    for (uint32_t i = 0; i < levelCount; ++i) {
        uint32_t n = ImgCalcLevelBytes(format, imageSize, i);
        memcpy(p, levels[i], n);
        p += n;
    }
    return 1;
}
