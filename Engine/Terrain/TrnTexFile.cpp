// Terrain texture files: loading, the one-time expansion and the solid
// fallback. The expansion turns level 2 (64 x 64) into 16 blend tiles of
// 32 x 32 texels by the corner-mask pattern table, laying a second pattern
// over the first with the image library's blending blit, and picks the
// texture's colour from its 1 x 1 level.
#include "Engine/Terrain/TrnTexFile.h"

#include <cstdio>
#include <cstring>

#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"
#include "Base/util/Riff.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Img/ImgDxt.h"

const TrnTexPattern kTrnTexPatterns[16] = {
    {0x8000, 0x0000}, {0x8003, kTrnTexNoPattern}, {0x0001, kTrnTexNoPattern}, {0x8000, kTrnTexNoPattern},
    {0x8001, kTrnTexNoPattern}, {0x0002, kTrnTexNoPattern}, {0x8001, 0x0001}, {0x0002, 0x0001},
    {0x0003, kTrnTexNoPattern}, {0x8003, 0x0003}, {0x8002, kTrnTexNoPattern}, {0x8000, 0x0003},
    {0x0000, kTrnTexNoPattern}, {0x0000, 0x8003}, {0x0000, 0x0001}, {0x8002, 0x0002},
};

namespace {

constexpr uint32_t kChunkTiles = 1;
constexpr uint32_t kChunkColour = 2;
constexpr uint32_t kRiffType = 7;
constexpr uint32_t kQuadSide = 32;  // a quadrant of level 2, and a tile

inline uint32_t Load32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void Store32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

uint32_t BlocksOf(uint32_t side) { return side < 4 ? 1 : (side / 4) * (side / 4); }

// Releases a decoded picture; null is allowed.
void FreeBits(ImgLevels*& bits) {
    if (bits) GrImageFreeBits(bits);
    bits = nullptr;
}

// A decoded DXT3 picture of `side` texels with `levels` levels, or null (and
// nothing kept) when the bytes are not exactly that.
ImgLevels* DecodeDxt3(const void* data, uint32_t size, uint32_t side, uint32_t minLevels, uint32_t* levelsOut) {
    ImgLevels* bits = nullptr;
    uint32_t*  palette = nullptr;
    ImgFormat  format = IMG_FMT_NONE;
    ImgSize    dims{0, 0};
    uint32_t   levels = 0;
    if (!GrImageDecode(size, data, &bits, &palette, &format, &dims, &levels)) return nullptr;
    if (format != IMG_FMT_DXT3 || dims.width != side || dims.height != side || levels < minLevels) {
        FreeBits(bits);
        return nullptr;
    }
    if (levelsOut) *levelsOut = levels;
    return bits;
}

// Turns one 16-byte DXT3 block by 180 degrees: texel k becomes texel 15 - k
// in both the 4-bit alphas and the 2-bit colour indices.
void TurnBlock(const uint8_t* in, uint8_t* out) {
    uint64_t alpha = 0, turned = 0;
    for (int i = 0; i < 8; ++i) alpha |= uint64_t(in[i]) << (8 * i);
    for (int k = 0; k < 16; ++k) turned |= ((alpha >> (4 * k)) & 15) << (4 * (15 - k));
    for (int i = 0; i < 8; ++i) out[i] = uint8_t(turned >> (8 * i));
    memcpy(out + 8, in + 8, 4);
    const uint32_t idx = Load32(in + 12);
    uint32_t tidx = 0;
    for (int k = 0; k < 16; ++k) tidx |= ((idx >> (2 * k)) & 3) << (2 * (15 - k));
    Store32(out + 12, tidx);
}

void RebuildMips(ImgLevels* bits, uint32_t side, uint32_t levels) {
    GrImageBuildInfo info{IMG_FMT_DXT3, side, side, 1, levels, 1.0f};
    GrImageBuildMips(bits, nullptr, info);
}

// The tile picture from the 64 x 64 level and its turned copy (both with
// their mip chains).
ImgLevels* BuildTiles(const ImgLevels* plain, const ImgLevels* turned) {
    ImgLevels* tiles = GrImageAllocBits(IMG_FMT_DXT3, ImgSize{kTrnTexTileSide, kTrnTexTileSide}, kTrnTexTileLevels, nullptr);
    ImgLevels* tile = GrImageAllocBits(IMG_FMT_DXT3, ImgSize{kQuadSide, kQuadSide}, kTrnTexTileLevels, nullptr);
    const ImgSize tileSize{kQuadSide, kQuadSide}, quadSource{2 * kQuadSide, 2 * kQuadSide};
    for (uint32_t k = 0; k < kTrnTexTileCount; ++k) {
        const uint16_t patterns[2] = {kTrnTexPatterns[k].first, kTrnTexPatterns[k].second};
        for (uint32_t p = 0; p < 2; ++p) {
            if (patterns[p] == kTrnTexNoPattern) continue;
            const uint32_t q = patterns[p] & 3;
            const ImgRect  rect{(q & 1) * kQuadSide, (q >> 1) * kQuadSide, (q & 1) * kQuadSide + kQuadSide,
                                (q >> 1) * kQuadSide + kQuadSide};
            GrImageBltRect(tile, nullptr, IMG_FMT_DXT3, ImgPoint{0, 0}, tileSize,
                           patterns[p] & kTrnTexTurned ? turned : plain, nullptr, IMG_FMT_DXT3, rect, quadSource,
                           kTrnTexTileLevels, p);
        }
        for (uint32_t l = 0; l < kTrnTexTileLevels; ++l) {
            const uint32_t blocks = (8u >> l) * (8u >> l);
            memcpy(tiles[l] + size_t(TrnTexTileBlock(k, l)) * 16, tile[l], size_t(blocks) * 16);
        }
    }
    GrImageFreeBits(tile);
    return tiles;
}

void AppendBytes(Array<uint8_t>* out, const void* data, uint32_t size) {
    if (size) memcpy(ArrayAppend(out, size), data, size);
}

void LogName(int32_t level, const char16_t* name, const char* format, const char16_t* wideFormat) {
    uint32_t stream = 0;
    const uint32_t id = name ? FileIdDecodeName(name, &stream) : 0;
    if (id) {
        char text[16];
        snprintf(text, sizeof text, "%#08x", id);
        LogMsgA(level, format, text);
    } else {
        LogMsg(level, wideFormat, name ? name : u"");
    }
}

// Parses an expanded file into the texture's pictures; false (nothing kept)
// when the trailer, the chunks or the pictures are not what the expansion
// writes.
bool LoadExpanded(TrnTexFile* tex, const uint8_t* bytes, uint32_t size, bool* colourBad) {
    *colourBad = false;
    if (!TrnTexFileHasTrailer(bytes, size)) return false;
    const uint32_t end = size - kTrnTexTrailerBytes, offset = Load32(bytes + end);
    if (offset == 0 || offset > end || RiffGetType(end - offset, bytes + offset) != kRiffType) return false;
    Handle riff = RiffOpen(RIFF_MODE_BORROWED, end - offset, bytes + offset);
    uint32_t tileBytes = 0, colourBytes = 0;
    const void* tileData = RiffGetChunk(riff, kChunkTiles, &tileBytes);
    const void* colourData = RiffGetChunk(riff, kChunkColour, &colourBytes);
    bool ok = false;
    if (!colourData || colourBytes != 2) {
        *colourBad = true;
    } else {
        ImgLevels* tiles = tileData ? DecodeDxt3(tileData, tileBytes, kTrnTexTileSide, kTrnTexTileLevels, nullptr) : nullptr;
        uint32_t   levels = 0;
        ImgLevels* full = tiles ? DecodeDxt3(bytes, offset, kTrnTexSide, 1, &levels) : nullptr;
        if (full && levels < kTrnTexLevels) {
            // a chain the container keeps shorter is completed from the top
            full = ImgMemSetLevelCount(full, IMG_FMT_DXT3, ImgSize{kTrnTexSide, kTrnTexSide}, kTrnTexLevels);
            RebuildMips(full, kTrnTexSide, kTrnTexLevels);
        }
        if (tiles && full) {
            const uint8_t* c = static_cast<const uint8_t*>(colourData);
            FreeBits(tex->tiles);
            FreeBits(tex->full);
            tex->tiles = tiles, tex->full = full;
            tex->colour = uint16_t(c[0] | c[1] << 8);
            ok = true;
        } else {
            FreeBits(tiles);
            FreeBits(full);
        }
    }
    HandleClose(riff);
    return ok;
}

}  // namespace

TrnTexFile::~TrnTexFile() { TrnTexFileDestroy(this); }

void TrnTexFileDestroy(TrnTexFile* tex) {
    FreeBits(tex->tiles);
    FreeBits(tex->full);
    if (ListLinkIsLinked(&tex->hashLink)) ListLinkUnlink(&tex->hashLink);
    if (ListLinkIsLinked(&tex->listLink)) ListLinkUnlink(&tex->listLink);
    MemFree(tex->name);
    tex->name = nullptr;
}

// The texel as the block decoder gives it: a block whose colour 0 is not
// above colour 1 is in three-colour mode, where index 2 (and 3) is the
// midpoint of the two colours, not a third.
uint16_t TrnTexFileBlockColour(const void* block) {
    uint32_t pixels[16];
    ImgDxtDecodeBlock(pixels, block, 2, 0);
    const uint32_t r = (pixels[0] >> 16) & 0xFF, g = (pixels[0] >> 8) & 0xFF, b = pixels[0] & 0xFF;
    return uint16_t(((r - r / 32 + 4) / 8) << 11 | ((g - g / 64 + 2) / 4) << 5 | (b - b / 32 + 4) / 8);
}

bool TrnTexFileHasTrailer(const void* data, uint32_t size) {
    const uint8_t* b = static_cast<const uint8_t*>(data);
    return size >= kTrnTexTrailerBytes && memcmp(b + size - 4, "XTTA", 4) == 0 && Load32(b + size - 8) == 0;
}

void TrnTexFileSolid(TrnTexFile* tex) {
    FreeBits(tex->tiles);
    FreeBits(tex->full);
    static const uint8_t kWhite[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
    struct Picture {
        ImgLevels** bits;
        uint32_t    side, levels;
    } pictures[2] = {{&tex->tiles, kTrnTexTileSide, kTrnTexTileLevels}, {&tex->full, kTrnTexSide, kTrnTexLevels}};
    for (const Picture& p : pictures) {
        *p.bits = GrImageAllocBits(IMG_FMT_DXT3, ImgSize{p.side, p.side}, p.levels, nullptr);
        for (uint32_t l = 0; l < p.levels; ++l)
            for (uint32_t b = 0; b < BlocksOf(p.side >> l); ++b) memcpy((*p.bits)[l] + size_t(b) * 16, kWhite, 16);
    }
    tex->colour = 0xFFFF;
}

bool TrnTexFileBloat(const void* data, uint32_t size, Array<uint8_t>* out) {
    if (!data || !size) return false;
    uint32_t   levels = 0;
    ImgLevels* full = DecodeDxt3(data, size, kTrnTexSide, 1, &levels);
    if (!full) return false;
    if (levels != kTrnTexLevels)
        full = ImgMemSetLevelCount(full, IMG_FMT_DXT3, ImgSize{kTrnTexSide, kTrnTexSide}, kTrnTexLevels);
    RebuildMips(full, kTrnTexSide, kTrnTexLevels);
    const ImgSize side{kTrnTexSide, kTrnTexSide};

    // The first part: the picture with its rebuilt chain. When the input is an
    // "attx" image whose stored levels are those of the rebuilt chain (a
    // top level alone, or the whole chain as the expansion builds it), its
    // own bytes are kept, so the expanded file begins with what was
    // downloaded; the load completes a shorter chain the same way.
    const uint32_t start = out->count;
    bool keepInput = false;
    if (size >= 4 && memcmp(data, "ATTX", 4) == 0) {
        uint32_t   inLevels = 0;
        ImgLevels* input = DecodeDxt3(data, size, kTrnTexSide, 1, &inLevels);
        keepInput = input && inLevels <= kTrnTexLevels;
        for (uint32_t l = 0; keepInput && l < inLevels; ++l)
            keepInput = memcmp(input[l], full[l], size_t(BlocksOf(kTrnTexSide >> l)) * 16) == 0;
        FreeBits(input);
    }
    if (keepInput) AppendBytes(out, data, size);
    else GrImageEncode(out, u"attx", full, nullptr, IMG_FMT_DXT3, side, kTrnTexLevels);
    const uint32_t attxBytes = out->count - start;

    // Level 2 as a 64 x 64 picture of its own, and its turned copy: each
    // 32 x 32 quadrant turned in place by 180 degrees, then its mips rebuilt.
    constexpr uint32_t kLevel = 2, kSide = kTrnTexSide >> kLevel, kRowBlocks = kSide / 4;
    ImgLevels plain[12] = {};
    for (uint32_t l = 0; l + kLevel < kTrnTexLevels; ++l) plain[l] = full[l + kLevel];
    ImgLevels* turned = GrImageAllocBits(IMG_FMT_DXT3, ImgSize{kSide, kSide}, kTrnTexLevels - kLevel, nullptr);
    for (uint32_t y = 0; y < kRowBlocks; ++y)
        for (uint32_t x = 0; x < kRowBlocks; ++x) {
            const uint32_t ty = 8 * (y / 8) + 7 - y % 8, tx = 8 * (x / 8) + 7 - x % 8;
            TurnBlock(plain[0] + size_t(y * kRowBlocks + x) * 16, turned[0] + size_t(ty * kRowBlocks + tx) * 16);
        }
    RebuildMips(turned, kSide, kTrnTexLevels - kLevel);
    ImgLevels* tiles = BuildTiles(plain, turned);
    GrImageFreeBits(turned);

    Handle riff = RiffCreate(kRiffType);
    GrImageEncode(RiffBeginChunk(riff, kChunkTiles), u"dds", tiles, nullptr, IMG_FMT_DXT3,
                  ImgSize{kTrnTexTileSide, kTrnTexTileSide}, kTrnTexTileLevels);
    RiffEndChunk(riff, kChunkTiles);
    const uint16_t colour = TrnTexFileBlockColour(full[kTrnTexLevels - 1]);
    const uint8_t  colourBytes[2] = {uint8_t(colour), uint8_t(colour >> 8)};
    AppendBytes(RiffBeginChunk(riff, kChunkColour), colourBytes, 2);
    RiffEndChunk(riff, kChunkColour);
    RiffWrite(riff, out);
    HandleClose(riff);
    GrImageFreeBits(tiles);
    GrImageFreeBits(full);

    uint8_t trailer[kTrnTexTrailerBytes];
    Store32(trailer, attxBytes);
    Store32(trailer + 4, 0);
    memcpy(trailer + 8, "XTTA", 4);
    AppendBytes(out, trailer, kTrnTexTrailerBytes);
    return true;
}

bool TrnTexFileLoadBytes(TrnTexFile* tex, const void* data, uint32_t size, HFile file) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    bool colourBad = false;
    if (bytes && LoadExpanded(tex, bytes, size, &colourBad)) return true;
    if (colourBad) {
        TrnTexFileSolid(tex);
        return false;
    }
    // Not expanded (or expanded into pictures of other sizes): expand it once,
    // from the first part alone when a sound trailer says where that ends.
    LogName(LOG_LEVEL_NOTICE, tex->name, "Bloating terrain texture: '%s'", u"Bloating terrain texture: '%s'");
    uint32_t source = size;
    if (bytes && TrnTexFileHasTrailer(bytes, size)) {
        const uint32_t offset = Load32(bytes + size - kTrnTexTrailerBytes);
        if (offset && offset <= size - kTrnTexTrailerBytes) source = offset;
    }
    Array<uint8_t> expanded(256);
    if (!TrnTexFileBloat(data, source, &expanded) || !LoadExpanded(tex, expanded.data, expanded.count, &colourBad)) {
        TrnTexFileSolid(tex);
        return false;
    }
    // Only an archive entry is written back; a file named by a disk path keeps
    // its content (the expansion then runs on every load).
    uint32_t stream = 0;
    const uint32_t id = tex->name ? FileIdDecodeName(tex->name, &stream) : 0;
    if (file && id) {
        FileWrite(file, expanded.data, expanded.count);
    } else {
        LogName(LOG_LEVEL_NOTICE, tex->name, "Terrain texture '%s' is not an archive entry; expanded in memory only",
                u"Terrain texture '%s' is not an archive entry; expanded in memory only");
    }
    return true;
}

bool TrnTexFileLoad(TrnTexFile* tex, HFile file) {
    if (!file) {
        TrnTexFileSolid(tex);
        return false;
    }
    uint32_t size = 0;
    void*    data = FileReadAll(file, &size);
    const bool ok = TrnTexFileLoadBytes(tex, data, size, file);
    if (data) FileFreeData(file, data);
    return ok;
}

TrnTexFile* TrnTexFileCreate(const char16_t* name, HFile file) {
    auto* tex = new TrnTexFile;
    if (name) tex->name = StrClone(name);
    if (!TrnTexFileLoad(tex, file))
        LogName(LOG_LEVEL_ERROR, name, "Terrain texture '%s' failed to load.Solid texture substituted.",
                u"Terrain texture '%s' failed to load.Solid texture substituted.");
    return tex;
}

TrnTexFile* TrnTexFileCreateSolid() {
    auto* tex = new TrnTexFile;
    tex->name = StrClone(u"SolidWhite");
    TrnTexFileSolid(tex);
    return tex;
}
