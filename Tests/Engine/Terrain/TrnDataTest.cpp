#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Support/LogLines.h"
#include "Base/rtl/Log.h"
#include "Engine/Services/MsChunk.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnCodecShadow.h"
#include "Engine/Terrain/TrnPrefs.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Fixture(const std::string& name) {
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Terrain/data/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

using Lines = LogLines;

// The fixture's map: 2 x 3 chunks.
constexpr TrnRect kRect{-6144, 0, 0, 9216};

struct Progress {
    MsProgress p;
    Progress() { MsProgressInit(&p, nullptr, 0); }
};

Bytes Bloat(const Bytes& stripped, bool* ok, const TrnRect& rect = kRect) {
    Progress progress;
    Array<uint8_t> out;
    *ok = TrnBloat(rect, stripped.data(), uint32_t(stripped.size()), &progress.p, &out);
    EXPECT_EQ(progress.p.ranges.count, 1u);
    if (*ok) {
        // The steps' weights add up to 0.92 of the range.
        EXPECT_NEAR(progress.p.current, 0.92f, 1e-5f);
    }
    return Bytes(out.data, out.data + out.count);
}

Terrain* Import(const Bytes& bloated, const char16_t* names = u"\0", uint32_t flags = 0) {
    Progress progress;
    Terrain* t = TrnImport(kRect, flags, bloated.data(), uint32_t(bloated.size()), names, &progress.p);
    EXPECT_EQ(progress.p.ranges.count, 1u);
    return t;
}

// Bloat then import of the generator's stripped terrain gives back the
// arrays it was made from.
TEST(TrnData, BloatThenImportGivesTheGeneratorsArrays) {
    bool ok = false;
    const Bytes bloated = Bloat(Fixture("terrain-stripped.bin"), &ok);
    ASSERT_TRUE(ok);
    Terrain* t = Import(bloated, u"shiny.tex\0a.tex\0b.tex\0", kTrnFlagShinyName);
    ASSERT_TRUE(t);
    const Bytes expect = Fixture("terrain-expect.bin");
    uint32_t w, h;
    std::memcpy(&w, &expect[0], 4);
    std::memcpy(&h, &expect[4], 4);
    ASSERT_EQ(t->width, w);
    ASSERT_EQ(t->height, h);
    EXPECT_EQ(t->columns, 2u);
    EXPECT_EQ(t->rows, 3u);
    size_t at = 8;
    uint32_t wrongHeights = 0, wrongTypes = 0, wrongVariants = 0;
    for (uint32_t j = 0; j < h; ++j)
        for (uint32_t i = 0; i < w; ++i, at += 4) {
            const float got = SampleBlockGridGet(&t->map.heights, i, j);
            wrongHeights += std::memcmp(&got, &expect[at], 4) != 0;
        }
    for (uint32_t j = 0; j < h; ++j)
        for (uint32_t i = 0; i < w; ++i, ++at) wrongTypes += SampleBlockGridGet(&t->map.types, i, j) != expect[at];
    for (uint32_t k = 0; k < w * h / 4; ++k, ++at) wrongVariants += t->map.variants[k] != expect[at];
    EXPECT_EQ(wrongHeights, 0u);
    EXPECT_EQ(wrongTypes, 0u);
    EXPECT_EQ(wrongVariants, 0u);
    // The edge strips repeat the last column and row.
    for (uint32_t j = 0; j <= h; ++j)
        ASSERT_EQ(SampleBlockGridGet(&t->map.heights, w, j), SampleBlockGridGet(&t->map.heights, w - 1, j < h ? j : h - 1));
    for (uint32_t i = 0; i <= w; ++i)
        ASSERT_EQ(SampleBlockGridGet(&t->map.types, i, h), SampleBlockGridGet(&t->map.types, i, h - 1));
    // Type lists: textures as they are, surfaces' low 7 bits.
    const uint32_t nt = expect[at++];
    ASSERT_EQ(t->map.typeTextures.count, nt);
    for (uint32_t k = 0; k < nt; ++k) EXPECT_EQ(t->map.typeTextures[k], expect[at++]);
    const uint32_t ns = expect[at++];
    ASSERT_EQ(t->map.typeSurfaces.count, ns);
    for (uint32_t k = 0; k < ns; ++k) EXPECT_EQ(t->map.typeSurfaces[k], expect[at++] & 0x7Fu);
    EXPECT_EQ(t->map.typeSurfaces[0], 0x44u);  // 0xC4 in the generator would be the same
    // Shadows and cell masks per chunk.
    for (uint32_t k = 0; k < 6; ++k) {
        uint32_t length;
        std::memcpy(&length, &expect[at], 4);
        at += 4;
        const TrnShadowRecord& rec = t->map.shadows.records[k];
        ASSERT_EQ(rec.length, length) << k;
        EXPECT_EQ(std::memcmp(rec.coded, &expect[at], length), 0) << k;
        at += length;
        EXPECT_EQ(std::memcmp(rec.cellMask, &expect[at], 128), 0) << k;
        at += 128;
        Bytes bitmap(kTrnShadowBytes);
        EXPECT_TRUE(TrnGetChunkShadow(&t->map.shadows, k % 2, k / 2, bitmap.data())) << k;
    }
    EXPECT_EQ(at, expect.size());
    // Header values: sun byte 100, ambient 140, diffuse 179, view 10 chunks.
    EXPECT_EQ(t->tex.sunElevation, float(100) * 282.74335f * 0.000021872265f);
    EXPECT_EQ(t->tex.ambient, 140 * 0.007843138f);
    EXPECT_EQ(t->tex.diffuse, 179 * 0.007843138f);
    EXPECT_EQ(t->tex.shadowColor, 0x12341234u);
    EXPECT_EQ(t->update.viewRadius, 10u);
    // Four relights of the whole window, one generation each.
    EXPECT_EQ(t->update.generation, 4u);
    // Shiny record and names: the first name is the shiny texture.
    EXPECT_EQ(t->tex.normalScale, 1.5f);
    EXPECT_EQ(t->tex.shinyHeight, -200.0f);
    EXPECT_EQ(t->tex.shinyScale, 0.25f);
    EXPECT_EQ(t->tex.shinyStrength, 0.75f);
    EXPECT_EQ(std::u16string(t->tex.shinyName.data), u"shiny.tex");
    EXPECT_EQ(t->tex.textureFileCount, 2u);
    EXPECT_EQ(std::u16string(t->tex.textureFiles.data), u"a.tex");
    // Bounds follow the heights.
    float lo = INFINITY, hi = -INFINITY;
    for (uint32_t j = 0; j <= 32; ++j)
        for (uint32_t i = 32; i <= 64; ++i) {
            lo = std::fmin(lo, SampleBlockGridGet(&t->map.heights, i, j));
            hi = std::fmax(hi, SampleBlockGridGet(&t->map.heights, i, j));
        }
    EXPECT_EQ(t->map.bounds[1].minimum, lo);
    EXPECT_EQ(t->map.bounds[1].maximum, hi);
    TrnDestroy(t);
}

TEST(TrnData, BloatedHeaderValues) {
    // The flat fixture of the fuzz corpus bloats to the generator's bloated
    // form byte for byte (intensities of flat ground follow from the sun).
    std::ifstream s(std::string(VY_SOURCE_DIR) + "/Tests/Fuzz/TrnData/corpus/flat-stripped", std::ios::binary);
    std::ifstream b(std::string(VY_SOURCE_DIR) + "/Tests/Fuzz/TrnData/corpus/flat-bloated", std::ios::binary);
    const Bytes stripped((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
    const Bytes bloated((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
    ASSERT_GT(stripped.size(), 1u);
    bool ok = false;
    const Bytes got = Bloat(Bytes(stripped.begin() + 1, stripped.end()), &ok, {0, 0, 6144, 6144});
    ASSERT_TRUE(ok);
    EXPECT_EQ(got, Bytes(bloated.begin() + 1, bloated.end()));
    // Sun byte 127 is 45 degrees; 254 a right angle; ambient 255 is 2.
    EXPECT_EQ(float(127) * 282.74335f * 0.000021872265f, 0.7853982f);
    EXPECT_EQ(float(254) * 282.74335f * 0.000021872265f, 1.5707964f);
    EXPECT_EQ(255 * 0.007843138f, 2.0f);
}

// Every damaged payload is refused by the stage the generator names, with
// the failure logged, and nothing is left allocated (the sanitizer build
// checks the leaks).
TEST(TrnData, DamagedPayloadsAreRefusedAndLogged) {
    std::istringstream listing([] {
        const Bytes b = Fixture("terrain-variants.txt");
        return std::string(b.begin(), b.end());
    }());
    std::string name, stage;
    int count = 0;
    while (listing >> name >> stage) {
        ++count;
        const Bytes payload = Fixture("terrain-" + name + ".bin");
        Lines log;
        if (stage == "bloat") {
            bool ok = true;
            Bloat(payload, &ok);
            EXPECT_FALSE(ok) << name;
            EXPECT_GE(log.Count("Terrain: "), 1) << name;
            continue;
        }
        Bytes bloated = payload;
        if (name.rfind("bloated-", 0) != 0) {
            bool ok = false;
            bloated = Bloat(payload, &ok);
            ASSERT_TRUE(ok) << name;
        }
        Progress progress;
        EXPECT_EQ(TrnImport({0, 0, 0, 0}, 0, bloated.data(), uint32_t(bloated.size()), u"", &progress.p), nullptr)
            << name;
        EXPECT_EQ(log.Count("Terrain: Failed to import data."), 1) << name;
        EXPECT_EQ(progress.p.ranges.count, 1u) << name;
    }
    EXPECT_GE(count, 15);
}

// The shadow and shiny records may each be left out of the stripped data:
// the bloat writes empty shadows and no shiny record, and the import loads
// the rest of the terrain unchanged.
TEST(TrnData, OptionalRecordsMayBeLeftOut) {
    const struct Case {
        const char* file;
        bool shadows, shiny;
    } cases[] = {{"stripped", true, true},
                 {"no-shadows", false, true},
                 {"no-shiny", true, false},
                 {"no-shadows-no-shiny", false, false}};
    bool ok = false;
    const Bytes whole = Bloat(Fixture("terrain-stripped.bin"), &ok);
    ASSERT_TRUE(ok);
    Terrain* full = Import(whole);
    ASSERT_TRUE(full);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Lines log;
        const Bytes bloated = Bloat(Fixture(std::string("terrain-") + c.file + ".bin"), &ok);
        ASSERT_TRUE(ok);
        Terrain* t = Import(bloated);
        ASSERT_TRUE(t);
        EXPECT_EQ(log.Count("Terrain: "), 0);
        for (uint32_t k = 0; k < 6; ++k) {
            const TrnShadowRecord &got = t->map.shadows.records[k], &all = full->map.shadows.records[k];
            EXPECT_EQ(got.length, c.shadows ? all.length : 0u) << k;
        }
        EXPECT_EQ(t->tex.shinyStrength, c.shiny ? 0.75f : 0.0f);
        EXPECT_EQ(0, std::memcmp(SampleBlockGridBlock(&t->map.heights, 1, 2), SampleBlockGridBlock(&full->map.heights, 1, 2),
                                 4096));
        EXPECT_EQ(0, std::memcmp(SampleBlockGridBlock(&t->map.intensities, 1, 2),
                                 SampleBlockGridBlock(&full->map.intensities, 1, 2), 1024));
        TrnDestroy(t);
    }
    TrnDestroy(full);
}

TEST(TrnData, ImportEdgeCases) {
    std::ifstream b(std::string(VY_SOURCE_DIR) + "/Tests/Fuzz/TrnData/corpus/flat-bloated", std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
    const Bytes bloated(file.begin() + 1, file.end());
    auto with = [&](size_t offset, float v) {
        Bytes c = bloated;
        std::memcpy(&c[offset], &v, 4);
        return c;
    };
    constexpr size_t kHeader = 8 + 5;
    // Sun elevation exactly a right angle loads; ambient 0 becomes 0.01.
    Terrain* t = Import(with(kHeader + 12, 1.5707964f));
    ASSERT_TRUE(t);
    TrnDestroy(t);
    t = Import(with(kHeader + 18, 0.0f));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->tex.ambient, 0.01f);
    // No shiny record: the end follows the shadows; no names, no files.
    EXPECT_EQ(t->tex.textureFileCount, 0u);
    EXPECT_EQ(t->tex.shinyName.count, 0u);
    // The flat terrain: its intensities are flat-ground full sun.
    EXPECT_EQ(SampleBlockGridGet(&t->map.intensities, 64, 64), SampleBlockGridGet(&t->map.intensities, 0, 0));
    TrnDestroy(t);
}

}  // namespace
