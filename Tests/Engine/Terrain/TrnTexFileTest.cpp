// Terrain texture files: the one-time expansion (its layout, the tiles the
// pattern table composes, the colour), loading of expanded and plain files
// with the solid fallback, and where the expanded form may be written back.
#include "Engine/Terrain/TrnTexFile.h"

#include <gtest/gtest.h>
#include <squish.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/util/Riff.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Map/Map.h"
#include "Tests/Engine/Map/MapTestUtil.h"
#include "Tests/Support/TestScratch.h"
#include "TrnLiveHarness.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kRow = 64;  // blocks per row of the 256 x 256 level

uint32_t Get32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16) | uint32_t(p[3]) << 24; }

// A 256 x 256 DXT3 picture of random colour blocks whose alpha runs as a
// different ramp in every quadrant of the 64 x 64 level, so that turns and
// quadrant choices show. `levels` 1 leaves the chain to the expansion.
ImgLevels* MakePicture(uint32_t seed, uint32_t levels) {
    std::mt19937 rng(seed);
    ImgLevels* bits = GrImageAllocBits(IMG_FMT_DXT3, ImgSize{256, 256}, levels, nullptr);
    for (uint32_t by = 0; by < kRow; ++by)
        for (uint32_t bx = 0; bx < kRow; ++bx) {
            uint8_t* b = bits[0] + (by * kRow + bx) * 16;
            uint64_t a = 0;
            for (uint32_t k = 0; k < 16; ++k) {
                const uint32_t x = 4 * bx + k % 4, y = 4 * by + k / 4;
                const uint32_t q = (y / 128) * 2 + x / 128;
                const uint32_t v = q == 0 ? x / 8 : q == 1 ? y / 8 : q == 2 ? (x + y) / 16 : 15 - (x % 128) / 8;
                a |= uint64_t(v & 15) << (4 * k);
            }
            for (int i = 0; i < 8; ++i) b[i] = uint8_t(a >> (8 * i));
            for (int i = 8; i < 16; ++i) b[i] = uint8_t(rng());
        }
    if (levels > 1) GrImageBuildMips(bits, nullptr, GrImageBuildInfo{IMG_FMT_DXT3, 256, 256, 1, levels, 1.0f});
    return bits;
}

Bytes Encode(const char16_t* ext, ImgLevels* bits, ImgFormat format, uint32_t side, uint32_t levels) {
    Array<uint8_t> out;
    EXPECT_TRUE(GrImageEncode(&out, ext, bits, nullptr, format, ImgSize{side, side}, levels));
    return Bytes(out.data, out.data + out.count);
}

// The picture as an "attx" file. The container mirrors the blocks next to
// every 128-texel quadrant edge of the top level from their inner
// neighbours; a chain of 9 levels is built from the top level as it decodes,
// as the expansion builds it.
Bytes MakeFile(uint32_t seed, uint32_t levels) {
    ImgLevels* bits = MakePicture(seed, 1);
    Bytes file = Encode(u"attx", bits, IMG_FMT_DXT3, 256, 1);
    GrImageFreeBits(bits);
    if (levels == 1) return file;
    ImgLevels* top = nullptr;
    uint32_t*  pal = nullptr;
    ImgFormat  f;
    ImgSize    s;
    uint32_t   n = 0;
    EXPECT_TRUE(GrImageDecode(uint32_t(file.size()), file.data(), &top, &pal, &f, &s, &n));
    top = ImgMemSetLevelCount(top, IMG_FMT_DXT3, ImgSize{256, 256}, levels);
    GrImageBuildMips(top, nullptr, GrImageBuildInfo{IMG_FMT_DXT3, 256, 256, 1, levels, 1.0f});
    file = Encode(u"attx", top, IMG_FMT_DXT3, 256, levels);
    GrImageFreeBits(top);
    return file;
}

Bytes Bloat(const Bytes& in) {
    Array<uint8_t> out(256);
    EXPECT_TRUE(TrnTexFileBloat(in.data(), uint32_t(in.size()), &out));
    return Bytes(out.data, out.data + out.count);
}

// The parts of an expanded file.
struct Expanded {
    uint32_t   offset = 0;
    ImgLevels* full = nullptr;  // decoded first part
    uint32_t   fullLevels = 0;
    ImgLevels* tiles = nullptr;  // decoded chunk 1
    uint32_t   tileLevels = 0;
    ImgFormat  tileFormat = IMG_FMT_NONE;
    ImgSize    tileSize{0, 0};
    Bytes      colour;
    ~Expanded() {
        if (full) GrImageFreeBits(full);
        if (tiles) GrImageFreeBits(tiles);
    }
};

void Parse(const Bytes& file, Expanded* e) {
    ASSERT_GE(file.size(), 12u);
    const uint8_t* end = file.data() + file.size();
    ASSERT_EQ(0, memcmp(end - 4, "XTTA", 4));
    ASSERT_EQ(Get32(end - 8), 0u);
    e->offset = Get32(end - 12);
    ASSERT_LT(e->offset, file.size() - 12);
    const uint32_t riffBytes = uint32_t(file.size() - 12 - e->offset);
    ASSERT_EQ(RiffGetType(riffBytes, file.data() + e->offset), 7u);
    Handle riff = RiffOpen(RIFF_MODE_BORROWED, riffBytes, file.data() + e->offset);
    uint32_t n1 = 0, n2 = 0;
    const void* c1 = RiffGetChunk(riff, 1, &n1);
    const auto* c2 = static_cast<const uint8_t*>(RiffGetChunk(riff, 2, &n2));
    ASSERT_TRUE(c1 && c2);
    e->colour.assign(c2, c2 + n2);
    uint32_t* pal = nullptr;
    EXPECT_EQ(0, memcmp(c1, "DDS ", 4));
    ASSERT_TRUE(GrImageDecode(n1, c1, &e->tiles, &pal, &e->tileFormat, &e->tileSize, &e->tileLevels));
    HandleClose(riff);
    ImgFormat f;
    ImgSize   s;
    ASSERT_TRUE(GrImageDecode(e->offset, file.data(), &e->full, &pal, &f, &s, &e->fullLevels));
    EXPECT_EQ(f, IMG_FMT_DXT3);
    EXPECT_EQ(s.width, 256u);
    // a top level stored alone stands for the chain built from it
    if (e->fullLevels < 9) {
        e->full = ImgMemSetLevelCount(e->full, IMG_FMT_DXT3, ImgSize{256, 256}, 9);
        GrImageBuildMips(e->full, nullptr, GrImageBuildInfo{IMG_FMT_DXT3, 256, 256, 1, 9, 1.0f});
    }
}

// Block (x, y) of quadrant q of the 64 x 64 level, turned or not, as the
// expansion must place it at (x, y) of a tile: a turned quadrant takes the
// block at the mirrored place with its 16 texels reversed.
void QuadrantBlock(const ImgLevels* full, uint32_t q, bool turned, uint32_t x, uint32_t y, uint8_t out[16]) {
    const uint32_t sx = turned ? 7 - x : x, sy = turned ? 7 - y : y;
    const uint8_t* b = full[2] + ((8 * (q >> 1) + sy) * 16 + 8 * (q & 1) + sx) * 16;
    if (!turned) {
        memcpy(out, b, 16);
        return;
    }
    uint8_t texels[16][2];  // alpha, colour index of each texel
    for (int k = 0; k < 16; ++k) texels[k][0] = (b[k / 2] >> (4 * (k & 1))) & 15, texels[k][1] = (b[12 + k / 4] >> (2 * (k & 3))) & 3;
    memset(out, 0, 16);
    memcpy(out + 8, b + 8, 4);
    for (int k = 0; k < 16; ++k) {
        out[k / 2] |= uint8_t(texels[15 - k][0] << (4 * (k & 1)));
        out[12 + k / 4] |= uint8_t(texels[15 - k][1] << (2 * (k & 3)));
    }
}

const uint8_t* TileBlock(const ImgLevels* tiles, uint32_t k, uint32_t x, uint32_t y) {
    return tiles[0] + (TrnTexTileBlock(k, 0) + y * 8 + x) * 16;
}

class TrnTexFileTest : public ::testing::Test {
protected:
    TrnTexFileTest() : scratch("trntexfile") {}
    ~TrnTexFileTest() override {
        FileSetDefaultArchive(nullptr);
        if (archive) HandleClose(archive);
    }
    void OpenArchive() {
        uint32_t err = 0;
        archive = FileOpenArchive(scratch.WPath("tex.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, &err, nullptr);
        ASSERT_TRUE(archive) << err;
        FileSetDefaultArchive(archive);
    }
    void WriteEntry(uint32_t id, const Bytes& bytes) {
        HFile f = FileOpenStream(nullptr, id, 0, FILE_FLAG_WRITE, nullptr);
        ASSERT_TRUE(f);
        FileWrite(f, bytes.data(), uint32_t(bytes.size()));
        HandleClose(f);
    }
    Bytes ReadEntry(uint32_t id) {
        HFile f = FileOpenStream(nullptr, id, 0, FILE_FLAG_READ, nullptr);
        if (!f) return {};
        uint32_t size = 0;
        auto* data = static_cast<uint8_t*>(FileReadAll(f, &size));
        Bytes out(data, data + size);
        FileFreeData(f, data);
        HandleClose(f);
        return out;
    }
    TestScratch scratch;
    HArchive    archive = nullptr;
};

TEST_F(TrnTexFileTest, ExpansionLayout) {
    for (uint32_t levels : {1u, 9u}) {
        SCOPED_TRACE(levels);
        const Bytes in = MakeFile(5, levels);
        const Bytes out = Bloat(in);
        Expanded e;
        Parse(out, &e);
        EXPECT_EQ(e.fullLevels, levels);
        EXPECT_EQ(e.tileFormat, IMG_FMT_DXT3);
        EXPECT_EQ(e.tileSize.width, 128u);
        EXPECT_EQ(e.tileSize.height, 128u);
        EXPECT_EQ(e.tileLevels, 4u);
        EXPECT_EQ(e.colour.size(), 2u);
        // A picture of the top level alone or of the chain the expansion
        // rebuilds keeps its bytes as the first part, so a downloaded file's
        // expanded form begins with it.
        EXPECT_EQ(e.offset, in.size());
        EXPECT_EQ(0, memcmp(out.data(), in.data(), in.size()));
    }
}

TEST_F(TrnTexFileTest, TilesComeFromThePatternTable) {
    // Single-pattern tiles are the quadrant as it is, block for block.
    struct Case {
        uint32_t tile, quadrant;
        bool     turned;
    };
    const Case cases[] = {
        {12, 0, false}, {1, 3, true}, {2, 1, false}, {3, 0, true}, {4, 1, true},
        {5, 2, false},  {8, 3, false}, {10, 2, true},
    };
    const Bytes out = Bloat(MakeFile(9, 1));
    Expanded e;
    Parse(out, &e);
    for (const Case& c : cases) {
        SCOPED_TRACE("tile " + std::to_string(c.tile));
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 8; ++x) {
                uint8_t want[16];
                QuadrantBlock(e.full, c.quadrant, c.turned, x, y, want);
                ASSERT_EQ(0, memcmp(TileBlock(e.tiles, c.tile, x, y), want, 16)) << "block " << x << "," << y;
            }
    }
}

TEST_F(TrnTexFileTest, TwoPatternTilesKeepBothShapes) {
    // A tile for two corners shows both corners' transitions: its alpha is
    // at least each pattern's alpha (the blending blit keeps the larger).
    struct Case {
        uint32_t tile, q1;
        bool     t1;
        uint32_t q2;
        bool     t2;
    };
    const Case cases[] = {{6, 1, true, 1, false}, {9, 3, true, 3, false}, {7, 2, false, 1, false},
                          {11, 0, true, 3, false}, {13, 0, false, 3, true}, {14, 0, false, 1, false},
                          {15, 2, true, 2, false}};
    const Bytes out = Bloat(MakeFile(11, 1));
    Expanded e;
    Parse(out, &e);
    for (const Case& c : cases) {
        SCOPED_TRACE("tile " + std::to_string(c.tile));
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 8; ++x) {
                uint8_t a[16], b[16];
                QuadrantBlock(e.full, c.q1, c.t1, x, y, a);
                QuadrantBlock(e.full, c.q2, c.t2, x, y, b);
                const uint8_t* got = TileBlock(e.tiles, c.tile, x, y);
                for (int k = 0; k < 16; ++k) {
                    const int ga = (got[k / 2] >> (4 * (k & 1))) & 15;
                    const int aa = (a[k / 2] >> (4 * (k & 1))) & 15, ba = (b[k / 2] >> (4 * (k & 1))) & 15;
                    ASSERT_EQ(ga, std::max(aa, ba)) << "block " << x << "," << y << " texel " << k;
                }
            }
    }
}

TEST_F(TrnTexFileTest, ColourOfAUniformPicture) {
    // A picture of one colour keeps it through the rebuilt chain, and the
    // 8-bit expansion and rounded repacking give it back unchanged.
    for (uint16_t colour : {uint16_t(0x0000), uint16_t(0xFFFF), uint16_t(0x8410), uint16_t(0xF81F)}) {
        SCOPED_TRACE(colour);
        ImgLevels* bits = GrImageAllocBits(IMG_FMT_DXT3, ImgSize{256, 256}, 1, nullptr);
        for (uint32_t b = 0; b < kRow * kRow; ++b) {
            uint8_t* p = bits[0] + b * 16;
            memset(p, 0xFF, 8);
            p[8] = p[10] = uint8_t(colour), p[9] = p[11] = uint8_t(colour >> 8);
            memset(p + 12, 0, 4);
        }
        const Bytes out = Bloat(Encode(u"attx", bits, IMG_FMT_DXT3, 256, 1));
        GrImageFreeBits(bits);
        Expanded e;
        Parse(out, &e);
        ASSERT_EQ(e.colour.size(), 2u);
        EXPECT_EQ(uint16_t(e.colour[0] | e.colour[1] << 8), colour);
    }
}

// The colour is the first texel as the block decodes: four-colour mode
// (colour 0 above colour 1) gives the thirds, three-colour mode the
// midpoint for indices 2 and 3 alike.
TEST_F(TrnTexFileTest, ColourOfTheFirstTexelOfABlock) {
    const struct Case {
        uint16_t c0, c1;
        uint32_t index;
        uint16_t colour;
    } cases[] = {
        {0xFFFF, 0x0000, 2, 0xAD55},  // thirds: 170 of 255
        {0xFFFF, 0x0000, 3, 0x52AA},  // 85
        {0x1234, 0x5678, 0, 0x1234},
        {0x1234, 0x5678, 1, 0x5678},
        {0x8D48, 0x8D49, 2, 0x8D49},  // midpoint of blue 66 and 74 is 70, which rounds to 9 (a third, 69, to 8)
        {0x8D48, 0x8D49, 3, 0x8D49},
        {0x0000, 0xFFFF, 2, 0x8410},  // 128
        {0x8D48, 0x8D48, 2, 0x8D48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.c0);
        uint8_t block[16] = {};
        memset(block, 0xFF, 8);
        block[8] = uint8_t(c.c0), block[9] = uint8_t(c.c0 >> 8), block[10] = uint8_t(c.c1), block[11] = uint8_t(c.c1 >> 8);
        block[12] = uint8_t(c.index | 0xFC);  // the first texel's index; the others differ
        EXPECT_EQ(TrnTexFileBlockColour(block), c.colour) << c.index;
    }
}

TEST_F(TrnTexFileTest, ExpansionRefusesOtherPictures) {
    ImgLevels* dxt1 = GrImageAllocBits(IMG_FMT_DXT1, ImgSize{256, 256}, 1, nullptr);
    memset(dxt1[0], 0x55, 64 * 64 * 8);
    ImgLevels* small = GrImageAllocBits(IMG_FMT_DXT3, ImgSize{128, 128}, 1, nullptr);
    memset(small[0], 0x55, 32 * 32 * 16);
    const Bytes good = MakeFile(3, 1);
    const struct {
        const char* name;
        Bytes       bytes;
    } cases[] = {
        {"DXT1", Encode(u"attx", dxt1, IMG_FMT_DXT1, 256, 1)},
        {"128 x 128", Encode(u"attx", small, IMG_FMT_DXT3, 128, 1)},
        {"truncated", Bytes(good.begin(), good.begin() + good.size() / 2)},
        {"text", Bytes{'A', 'T', 'T', 'X', 'h', 'e', 'l', 'l', 'o'}},
    };
    GrImageFreeBits(dxt1);
    GrImageFreeBits(small);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Array<uint8_t> out(256);
        EXPECT_FALSE(TrnTexFileBloat(c.bytes.data(), uint32_t(c.bytes.size()), &out));
        EXPECT_FALSE(MapBloatTerrainTextureFile(c.bytes.data(), uint32_t(c.bytes.size()), &out));
        EXPECT_EQ(out.count, 0u);
    }
}

// Whether every block of each picture level is opaque white, decoded by
// libsquish.
void ExpectOpaqueWhite(const ImgLevels* bits, uint32_t side, uint32_t levels) {
    for (uint32_t l = 0; l < levels; ++l) {
        const uint32_t s = std::max(side >> l, 4u) / 4;
        for (uint32_t b = 0; b < s * s; ++b) {
            uint8_t rgba[64];
            squish::Decompress(rgba, bits[l] + b * 16, squish::kDxt3);
            for (int i = 0; i < 64; ++i) ASSERT_EQ(rgba[i], 255) << "level " << l << " block " << b;
        }
    }
}

TEST_F(TrnTexFileTest, LoadCases) {
    const Bytes plain = MakeFile(21, 1);
    const Bytes expanded = Bloat(plain);
    Expanded e;
    Parse(expanded, &e);
    // the expanded file with its colour chunk made 3 bytes long
    Bytes longColour(expanded.begin(), expanded.begin() + e.offset);
    {
        Handle riff = RiffCreate(7);
        Array<uint8_t>* c1 = RiffBeginChunk(riff, 1);
        Handle old = RiffOpen(RIFF_MODE_BORROWED, uint32_t(expanded.size() - 12 - e.offset), expanded.data() + e.offset);
        uint32_t n = 0;
        const auto* t = static_cast<const uint8_t*>(RiffGetChunk(old, 1, &n));
        memcpy(ArrayAppend(c1, n), t, n);
        RiffEndChunk(riff, 1);
        memset(ArrayAppend(RiffBeginChunk(riff, 2), 3), 7, 3);
        RiffEndChunk(riff, 2);
        Array<uint8_t> out;
        RiffWrite(riff, &out);
        HandleClose(riff);
        HandleClose(old);
        longColour.insert(longColour.end(), out.data, out.data + out.count);
        const uint8_t trailer[12] = {uint8_t(e.offset), uint8_t(e.offset >> 8), uint8_t(e.offset >> 16), 0, 0, 0, 0, 0,
                                     'X', 'T', 'T', 'A'};
        longColour.insert(longColour.end(), trailer, trailer + 12);
    }
    // Broken trailers: the file is taken as not expanded. A top level
    // stored alone cannot be read with bytes after it, so it fails; a whole
    // chain can, and is expanded again.
    const Bytes expanded9 = Bloat(MakeFile(21, 9));
    Bytes badOffset = expanded, badOffset9 = expanded9;
    badOffset[badOffset.size() - 12] = 0xFF, badOffset[badOffset.size() - 9] = 0x7F;
    badOffset9[badOffset9.size() - 12] = 0xFF, badOffset9[badOffset9.size() - 9] = 0x7F;
    Bytes badTrailerWord9 = expanded9;
    badTrailerWord9[badTrailerWord9.size() - 8] = 1;
    Bytes truncated(expanded9.begin(), expanded9.end() - 5);
    // an expanded file whose tile picture is 64 x 64: taken as not expanded
    Bytes otherTiles(expanded.begin(), expanded.begin() + e.offset);
    {
        ImgLevels* small = GrImageAllocBits(IMG_FMT_DXT3, ImgSize{64, 64}, 1, nullptr);
        memset(small[0], 0x33, 16 * 16 * 16);
        const Bytes dds = Encode(u"dds", small, IMG_FMT_DXT3, 64, 1);
        GrImageFreeBits(small);
        Handle riff = RiffCreate(7);
        memcpy(ArrayAppend(RiffBeginChunk(riff, 1), uint32_t(dds.size())), dds.data(), dds.size());
        RiffEndChunk(riff, 1);
        memcpy(ArrayAppend(RiffBeginChunk(riff, 2), 2), e.colour.data(), 2);
        RiffEndChunk(riff, 2);
        Array<uint8_t> out;
        RiffWrite(riff, &out);
        HandleClose(riff);
        otherTiles.insert(otherTiles.end(), out.data, out.data + out.count);
        const uint8_t trailer[12] = {uint8_t(e.offset), uint8_t(e.offset >> 8), uint8_t(e.offset >> 16), 0, 0, 0, 0, 0,
                                     'X', 'T', 'T', 'A'};
        otherTiles.insert(otherTiles.end(), trailer, trailer + 12);
    }
    struct Case {
        const char* name;
        const Bytes* bytes;
        bool         ok, bloats;
    };
    const Case cases[] = {
        {"expanded", &expanded, true, false},
        {"plain picture", &plain, true, true},
        {"colour chunk of 3 bytes", &longColour, false, false},
        {"trailer offset past the end, top level alone", &badOffset, false, true},
        {"trailer offset past the end, whole chain", &badOffset9, true, true},
        {"trailer word not 0, whole chain", &badTrailerWord9, true, true},
        {"trailer cut short, whole chain", &truncated, true, true},
        {"tile picture of another size: expanded again from the first part", &otherTiles, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        maptest::LogLines log;
        TrnTexFile tex;
        EXPECT_EQ(TrnTexFileLoadBytes(&tex, c.bytes->data(), uint32_t(c.bytes->size()), nullptr), c.ok);
        EXPECT_EQ(log.Count("Bloating terrain texture"), c.bloats ? 1 : 0);
        ASSERT_TRUE(tex.tiles && tex.full);
        if (c.ok) {
            EXPECT_EQ(tex.colour, uint16_t(e.colour[0] | e.colour[1] << 8));
            EXPECT_EQ(0, memcmp(tex.tiles[0], e.tiles[0], 32 * 32 * 16));
            EXPECT_EQ(0, memcmp(tex.full[8], e.full[8], 16));
        } else {
            EXPECT_EQ(tex.colour, 0xFFFF);
            ExpectOpaqueWhite(tex.full, 256, 9);
        }
    }
}

TEST_F(TrnTexFileTest, SolidPicturesAreOpaqueWhite) {
    TrnTexFile* solid = TrnTexFileCreateSolid();
    EXPECT_EQ(std::u16string(solid->name), u"SolidWhite");
    EXPECT_EQ(solid->colour, 0xFFFF);
    ExpectOpaqueWhite(solid->tiles, 128, 4);
    ExpectOpaqueWhite(solid->full, 256, 9);
    delete solid;
}

TEST_F(TrnTexFileTest, AnArchiveEntryIsExpandedOnceAndKept) {
    OpenArchive();
    constexpr uint32_t kId = 0x3201;
    const Bytes plain = MakeFile(31, 9);
    WriteEntry(kId, plain);
    char16_t name[4];
    FileNameFromId(kId, name);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        maptest::LogLines log;
        HFile f = FileOpen(name, FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr);
        ASSERT_TRUE(f);
        TrnTexFile* tex = TrnTexFileCreate(name, f);
        HandleClose(f);
        EXPECT_EQ(log.Count("Bloating terrain texture: '0x003201'"), pass == 0 ? 1 : 0);
        EXPECT_EQ(log.Count("failed to load"), 0);
        EXPECT_NE(tex->colour, 0xFFFF);
        delete tex;
        const Bytes stored = ReadEntry(kId);
        EXPECT_TRUE(TrnTexFileHasTrailer(stored.data(), uint32_t(stored.size())));
        EXPECT_EQ(0, memcmp(stored.data(), plain.data(), plain.size()));
    }
}

TEST_F(TrnTexFileTest, ADiskFileIsNeverWritten) {
    const Bytes plain = MakeFile(41, 1);
    const std::string path = scratch.Path("ground.attx");
    {
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(plain.data()), std::streamsize(plain.size()));
    }
    const std::u16string wpath = scratch.WPath("ground.attx");
    for (uint32_t flags : {uint32_t(FILE_FLAG_READ), uint32_t(FILE_FLAG_READ | FILE_FLAG_WRITE)}) {
        SCOPED_TRACE(flags);
        maptest::LogLines log;
        HFile f = FileOpen(wpath.c_str(), flags, nullptr);
        ASSERT_TRUE(f);
        TrnTexFile* tex = TrnTexFileCreate(wpath.c_str(), f);
        HandleClose(f);
        EXPECT_EQ(log.Count("expanded in memory only"), 1);
        EXPECT_NE(tex->colour, 0xFFFF);
        delete tex;
        std::ifstream in(path, std::ios::binary);
        const Bytes now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(now, plain);
    }
}

TEST_F(TrnTexFileTest, AFileThatFailsGivesTheSolidTextureAndTheMessage) {
    OpenArchive();
    constexpr uint32_t kId = 0x3202;
    const Bytes junk{'A', 'T', 'T', 'X', 'j', 'u', 'n', 'k'};
    WriteEntry(kId, junk);
    char16_t name[4];
    FileNameFromId(kId, name);
    maptest::LogLines log;
    HFile f = FileOpen(name, FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr);
    TrnTexFile* tex = TrnTexFileCreate(name, f);
    HandleClose(f);
    EXPECT_EQ(log.Count("Terrain texture '0x003202' failed to load.Solid texture substituted."), 1);
    EXPECT_EQ(tex->colour, 0xFFFF);
    ExpectOpaqueWhite(tex->full, 256, 9);
    delete tex;
    EXPECT_EQ(ReadEntry(kId), junk);
}

// A layer whose entry the archive does not hold yet (a partly downloaded
// archive) is drawn with the solid texture, and no empty entry is made for
// it; when the entry arrives, the next frame reads and expands it and the
// window's chunks are made again with it.
TEST_F(TrnTexFileTest, AMissingEntryIsSolidUntilItArrives) {
    OpenArchive();
    constexpr uint32_t kHeld = 0x3203, kMissing = 0x3204;
    WriteEntry(kHeld, MakeFile(61, 1));
    char16_t held[4], missing[4];
    FileNameFromId(kHeld, held);
    FileNameFromId(kMissing, missing);
    trnlive::Live live(2, 2);
    maptest::LogLines log;
    const char16_t* names[3] = {held, missing, missing};
    TrnTexSetFiles(&live->tex, 3, names);
    ASSERT_EQ(live->tex.layers.count, 3u);
    EXPECT_EQ(log.Count("Terrain texture '0x003204' is not in the archive yet; solid texture until it arrives"), 1);
    EXPECT_EQ(log.Count("failed to load"), 0);
    EXPECT_NE(live->tex.layerColours[0], 0xFFFF);
    EXPECT_EQ(live->tex.layerColours[1], 0xFFFF);
    ExpectOpaqueWhite(live->tex.layers[1]->full, 256, 9);
    EXPECT_EQ(live->tex.layers[1], live->tex.layers[2]);
    EXPECT_FALSE(FileHasStream(nullptr, kMissing, 0));
    // Nothing new: nothing is read again and nothing is rebuilt.
    const uint32_t generation = live->update.generation;
    EXPECT_FALSE(TrnTexPollArrivals(live.t));
    EXPECT_EQ(live->update.generation, generation);

    const Bytes plain = MakeFile(62, 1);
    WriteEntry(kMissing, plain);
    const float eye[3] = {3072, 3072, -2000};
    TrnUpdateFrame(live.t, eye, eye, 0);
    EXPECT_GT(live->update.generation, generation);
    TrnTexFile* direct = TrnTexFileCreateSolid();
    ASSERT_TRUE(TrnTexFileLoadBytes(direct, plain.data(), uint32_t(plain.size()), nullptr));
    for (uint32_t k : {1u, 2u}) {
        EXPECT_EQ(live->tex.layerColours[k], direct->colour) << k;
        EXPECT_EQ(0, memcmp(live->tex.layers[k]->full[0], direct->full[0], 256 * 256)) << k;
    }
    delete direct;
    const Bytes stored = ReadEntry(kMissing);
    EXPECT_TRUE(TrnTexFileHasTrailer(stored.data(), uint32_t(stored.size())));
    EXPECT_FALSE(TrnTexPollArrivals(live.t));
}

}  // namespace

namespace {

uint32_t ReadU32(std::istream& in) {
    uint8_t b[4] = {};
    in.read(reinterpret_cast<char*>(b), 4);
    return Get32(b);
}
void WriteU32(std::ostream& out, uint32_t v) {
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    out.write(reinterpret_cast<const char*>(b), 4);
}

}  // namespace

// Expands the independent generator's pictures and dumps each input, its
// expanded file and the chain's 64 x 64 and 1 x 1 levels for the model's
// check (TrnTexModel.ExpansionsAreTheModels).
TEST(TrnTexFileDump, CTEST_DumpExpansions) {
    const char* inputs = getenv("VY_TRN_TEX_INPUTS");
    const char* dump = getenv("VY_TRN_TEX_DUMP");
    ASSERT_TRUE(inputs && dump);
    std::ifstream in(inputs, std::ios::binary);
    ASSERT_TRUE(in);
    std::ofstream out(dump, std::ios::binary);
    const uint32_t count = ReadU32(in);
    WriteU32(out, count);
    for (uint32_t i = 0; i < count; ++i) {
        Bytes file(ReadU32(in));
        in.read(reinterpret_cast<char*>(file.data()), std::streamsize(file.size()));
        ASSERT_TRUE(in);
        const Bytes expanded = Bloat(file);
        Expanded e;
        Parse(expanded, &e);
        for (const Bytes* b : {static_cast<const Bytes*>(&file), &expanded}) {
            WriteU32(out, uint32_t(b->size()));
            out.write(reinterpret_cast<const char*>(b->data()), std::streamsize(b->size()));
        }
        out.write(reinterpret_cast<const char*>(e.full[2]), 256 * 16);
        out.write(reinterpret_cast<const char*>(e.full[8]), 16);
    }
    ASSERT_TRUE(out);
}

namespace {

// The texture layers open archive entries only; a disk path from the map's
// data is refused unless disk paths are allowed, and then only read.
TEST(TrnTexLayers, DiskPathsAreRefusedUnlessAllowed) {
    TestScratch scratch("trntexlayers");
    const Bytes plain = MakeFile(51, 1);
    const std::string path = scratch.Path("ground.attx");
    {
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(plain.data()), std::streamsize(plain.size()));
    }
    const std::u16string wpath = scratch.WPath("ground.attx");
    for (bool allowed : {false, true}) {
        SCOPED_TRACE(allowed);
        TrnTexSetDiskPathsAllowed(allowed);
        maptest::LogLines log;
        trnlive::Live live(2, 2);
        const char16_t* names[1] = {wpath.c_str()};
        TrnTexSetFiles(&live->tex, 1, names);
        ASSERT_EQ(live->tex.layers.count, 1u);
        EXPECT_EQ(log.Count("is not an archive entry; refused"), allowed ? 0 : 1);
        EXPECT_EQ(live->tex.layers[0]->colour == 0xFFFF, !allowed);
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), plain);
    }
    TrnTexSetDiskPathsAllowed(false);
}

}  // namespace
