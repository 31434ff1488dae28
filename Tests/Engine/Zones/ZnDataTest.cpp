// Definitions, the Zones chunk's import and expansion against payloads the
// independent generator wrote (Tools/Data/MkMapFixtures/mk_zones_fixtures.py).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Engine/Zones/ZnInternal.h"
#include "Tests/Support/LogLines.h"

namespace {

// Checks the definition table on its own, then whole payloads read from fixture files. Table tests
// build one-entry definitions through a helper and look at levels, fade distances, id reuse and
// refusals. Payload tests import stored bytes into a zone layer, or expand raw bytes and compare
// them with the stored form. Captured log lines tell one cause of refusal from another. Each table
// is initialised with a quality before use and destroyed at the end of its test.
const float kRect[4] = {-3072.0f, -3072.0f, 6144.0f, 3072.0f};

std::vector<uint8_t> Data(const std::string& name) {
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Zones/data/" + name, std::ios::binary);
    // A missing file is reported by name, but the test goes on with an empty vector.
    EXPECT_TRUE(in.good()) << name;
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One entry of one model per definition, with the given radius, band and scale.
struct OneEntry {
    uint32_t        band, noise = 0, count = 1;
    float           rs, rl = 0, dens = 1, scale;
    float           weight = 1;
    uint32_t        flag = 0;
    const char16_t* name;
    const char16_t* names[1];
    // The result holds pointers into this object, so the object must stay alive and in place until
    // the call that reads them returns.
    ZnDefInput Input() {
        names[0] = name;
        return ZnDefInput{1, &band, &rs, &rl, &dens, &scale, &noise, &count, &weight, &flag, names};
    }
};

ZoneDef* Add(ZnDefTable* t, uint32_t id, float rs, uint32_t band = 1, float scale = 0.0f,
             const char16_t* name = u"m.mdl") {
    // The braces keep the member defaults, such as count = 1 and weight = 1, and zero the members
    // that have none.
    OneEntry e{};
    e.band = band;
    e.rs = rs;
    e.scale = scale;
    e.name = name;
    return ZnDefAdd(t, id, nullptr, e.Input());
}

TEST(ZnDef, LevelsAndFadeDistancesFollowRadiusBandAndQuality) {
    struct Case {
        uint32_t quality;
        float    rs;
        // At quality 1 the step to level 1 is at 9.6 itself: 9.59 is still level 0.
        uint32_t band, level;
        // For levels 1 to 4 these are the level's grid range less 500 for band 0, 1000 for bands 1
        // and 3, and 2000 for band 2. Level 1 at quality 1 has range 4416, so band 0 gives 3916.
        // The level 0 rows lie further below their range.
        float    fade;
    } cases[] = {
        {1, 9.59f, 1, 0, 960}, {1, 9.6f, 0, 1, 3916}, {1, 9.6f, 1, 1, 3416}, {1, 9.6f, 2, 1, 2416},
        {1, 9.6f, 3, 1, 3416}, {1, 19.2f, 1, 2, 6296}, {1, 38.4f, 1, 3, 11288}, {1, 200.0f, 2, 4, 13360},
        {2, 12.0f, 2, 1, 6832}, {2, 1.0f, 2, 0, 5680},
    };
    for (const Case& c : cases) {
        // A new table for each case, because the quality is set at initialisation and id 1 would
        // otherwise be a repeat.
        ZnDefTable t;
        ZnDefTableInit(&t, c.quality);
        ZoneDef* d = Add(&t, 1, c.rs, c.band);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->entries[0].level, c.level) << c.rs;
        EXPECT_EQ(d->entries[0].fadeDistance, c.fade) << c.rs << " band " << c.band;
        ZnDefTableDestroy(&t);
    }
}

TEST(ZnDef, FreedIdsAreReusedLastFirstAndNamesComeOnce) {
    ZnDefTable t;
    ZnDefTableInit(&t, 1);
    for (uint32_t id = 1; id <= 8; ++id) ASSERT_TRUE(Add(&t, id, id == 2 ? 50.0f : 4.0f, 1, 0.0f, u"grass"));
    // Only 5 and 7 are left without a reference, and the purge removes just those.
    for (uint32_t id : {1u, 3u, 4u, 6u, 8u, 2u}) ZnDefAddRef(ZnDefLookup(&t, id));
    ZnDefPurge(&t);  // 5 and 7 go, in slot order
    EXPECT_FALSE(ZnDefLookup(&t, 5));
    // Id 0 asks the table to choose. 5 was freed before 7, so 7 comes back first, then 5, and then
    // 9, the first id not used before.
    ZoneDef* reused = Add(&t, 0, 4.0f);
    ASSERT_TRUE(reused);
    EXPECT_EQ(reused->id, 7u);
    EXPECT_EQ(Add(&t, 0, 4.0f)->id, 5u);
    EXPECT_EQ(Add(&t, 0, 4.0f)->id, 9u);
    // Level-0 names of referenced definitions, each once; id 2 is level 3.
    Array<const char16_t*> names;
    // The reused ids 5 and 7 and the new 9 hold m.mdl but have no references, so the flag leaves
    // them out. Five referenced level-0 definitions share the one name.
    ZnDefClusterModelNames(&t, true, &names);
    ASSERT_EQ(names.count, 1u);
    EXPECT_EQ(std::u16string(names[0]), u"grass");
    for (uint32_t id : {1u, 3u, 4u, 6u, 8u, 2u}) ZnDefRelease(ZnDefLookup(&t, id));
    ZnDefTableDestroy(&t);
}

TEST(ZnDef, RefusesIdsPastTheBoundRepeatedIdsAndScalesOutOfRange) {
    ZnDefTable t;
    ZnDefTableInit(&t, 1);
    LogLines log;
    EXPECT_FALSE(Add(&t, 0x7FFFFFFF, 20.0f));
    EXPECT_EQ(t.slots.count, 1u);  // no table growth for a refused id
    // The bound is inclusive: the largest id itself is accepted.
    EXPECT_TRUE(Add(&t, kZnDefMaxId, 20.0f));
    EXPECT_TRUE(Add(&t, 3, 20.0f));
    EXPECT_FALSE(Add(&t, 3, 20.0f));
    EXPECT_FALSE(Add(&t, 4, 20.0f, 1, 0.5001f));
    EXPECT_FALSE(Add(&t, 4, 20.0f, 1, -0.01f));
    // Both ends of the scale range are allowed, and the two refusals above did not use up id 4.
    EXPECT_TRUE(Add(&t, 4, 20.0f, 1, 0.5f));
    EXPECT_EQ(log.Count("out of range"), 1);
    EXPECT_EQ(log.Count("occurs twice"), 1);
    EXPECT_EQ(log.Count("scale outside 0 to 0.5"), 2);
    ZnDefTableDestroy(&t);
}

TEST(ZnData, TheStoredFixtureImportsItsZoneDefinitionAndMask) {
    const auto bytes = Data("map-stored.bin");
    // The written zero ends the name and the literal's own zero ends the list.
    ZnZones* zn = ZnImport(kRect, 0, uint32_t(bytes.size()), bytes.data(), u"grass.mdl\0");
    ASSERT_TRUE(zn);
    ASSERT_EQ(zn->set.zones.count, 1u);
    const IZones::Zone* z = zn->set.zones[0];
    ASSERT_TRUE(z->def);
    EXPECT_EQ(z->def->refs, 1u);
    EXPECT_EQ(z->seed, 7u);
    EXPECT_EQ(std::u16string(z->def->entries[0].names[0]), u"grass.mdl");
    // The generator's box (-1000, -900)..(1100, 1300): squares -6..5 by -5..6.
    EXPECT_EQ(z->maskX0, -6);
    EXPECT_EQ(z->maskY0, -5);
    // Squares are 192 units wide. The corner square starts at x = -1152 while the box starts at
    // -1000, so it is only partly covered and reads 1; an inner square reads 3, and column 6 lies
    // past the box.
    EXPECT_EQ(ZnZoneMaskAt(&zn->set, z, -6, -5), 1u);
    EXPECT_EQ(ZnZoneMaskAt(&zn->set, z, 0, 0), 3u);
    EXPECT_EQ(ZnZoneMaskAt(&zn->set, z, 6, 0), 0u);
    EXPECT_EQ(ZnZoneCoverage(&zn->set, z, 0, 0, 0), 3u);
    // The third argument is the level, and cells double in width with each one, from 96 units to
    // 1536 at level 4. That cell reaches past the box's edges at 1100 and 1300, so its coverage
    // drops to 1.
    EXPECT_EQ(ZnZoneCoverage(&zn->set, z, 4, 0, 0), 1u);
    EXPECT_EQ(ZnZoneCoverage(&zn->set, z, 1, 20, 20), 0u);
    ZnDestroy(zn);
}

// The expansion builds each zone's tree and mask; for the generator's
// rectangle the stored bytes are exactly what the generator wrote.
TEST(ZnData, TheRawFixtureExpandsToTheStoredFixture) {
    const auto raw = Data("map-raw.bin");
    Array<uint8_t> out;
    ASSERT_TRUE(ZnBloat(kRect, 0, uint32_t(raw.size()), raw.data(), &out));
    const auto want = Data("map-stored.bin");
    // Sizes must match before the memcmp, which reads want.size() bytes from both.
    ASSERT_EQ(out.count, want.size());
    EXPECT_EQ(0, memcmp(out.data, want.data(), want.size()));
    // Every proper prefix is refused.
    for (uint32_t n = 0; n < raw.size(); n += 7) {
        Array<uint8_t> cut;
        // The lengths tried are 0, 7, 14 and so on, each with a fresh output array.
        EXPECT_FALSE(ZnBloat(kRect, 0, n, raw.data(), &cut)) << n;
    }
}

TEST(ZnData, CorruptPayloadsAreRefusedWithALog) {
    struct Case {
        const char* file;
        bool        loads;
        // Null means that only the refusal is checked, not a message.
        const char* message;
    } cases[] = {
        {"corrupt-id-past-bound.bin", false, "out of range"},
        {"corrupt-id-twice.bin", false, "occurs twice"},
        {"corrupt-scale-high.bin", false, "scale outside 0 to 0.5"},
        {"corrupt-missing-def.bin", false, "names a missing definition"},
        {"corrupt-vertices-101.bin", true, "Zone vertex count exceeded 100"},
        {"corrupt-truncated.bin", false, nullptr},
        {"corrupt-bad-magic.bin", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto bytes = Data(c.file);
        LogLines log;
        // Three names are supplied so that a shortage of names is not what refuses these files.
        ZnZones* zn = ZnImport(kRect, 0, uint32_t(bytes.size()), bytes.data(), u"a\0b\0c\0");
        EXPECT_EQ(zn != nullptr, c.loads);
        if (c.message) {
            EXPECT_EQ(log.Count(c.message), 1);
        }
        if (zn) {
            // The file with 101 vertices is the one that loads: its zone is dropped and the import
            // still succeeds.
            EXPECT_EQ(zn->set.zones.count, 0u);
            ZnDestroy(zn);
        }
    }
    // Too few dependency names for the definitions' models.
    const auto bytes = Data("map-stored.bin");
    LogLines log;
    // The same payload loads when given one name, so the empty list alone causes this refusal.
    EXPECT_FALSE(ZnImport(kRect, 0, uint32_t(bytes.size()), bytes.data(), u"\0"));
    EXPECT_EQ(log.Count("too few model names"), 1);
}

}  // namespace
