// The Environment chunk's reader over the generator's payloads.
#include <cmath>
#include <string>

#include "Tests/Engine/Env/EnvTestUtil.h"
#include "Tests/Support/LogLines.h"

using namespace envtest;

namespace {
// Decodes fixture payloads of the Environment chunk and compares the result with the raw row
// values scaled by hand. A test takes one of two paths: Read gives an unbound environment that
// ends with EnvFreeUnbound, while Load gives a bound one that ends with EnvDestroy. Both paths
// intern names in one pool shared by the whole process, so a test that leaves a name held would
// upset the pool counts checked by the others.
class EnvDataTest : public EnvTest {};
constexpr float kTwoPi = 6.28318530717959f;
}  // namespace

TEST_F(EnvDataTest, TheAreasFixtureReadsRowsAreasTagsAndPolygons) {
    Environment* env = Read(Fixture("areas"));
    ASSERT_NE(env, nullptr);
    const EnvSet& d = env->defaultArea.set;
    EXPECT_EQ(d.present, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(d.sunAngle, 32 * kTwoPi / 256);
    // The tiling starts at 1 and grows by 15/256 a step, so a raw 51 gives about 3.988.
    EXPECT_FLOAT_EQ(d.cloudTiling, 51 * 0.05859375f + 1);
    EXPECT_EQ(d.hazeStart, -1000.0f);
    EXPECT_EQ(d.hazeOffset, 0.0f);  // 15-byte sky rows
    // Fatal on a mismatch, because the checks below index areas up to number 5.
    ASSERT_EQ(env->areas.count, 7u);

    // Area 0: a circle with row 1 of most groups.
    const EnvSet& a0 = env->areas[0]->set;
    // An exact comparison, so a group the area does not override, such as ENV_GROUP_EXTRA, must
    // have its bit clear.
    EXPECT_EQ(a0.present, ENV_GROUP_CLOUD | ENV_GROUP_POST | ENV_GROUP_FOG | ENV_GROUP_LIGHT | ENV_GROUP_SKY |
                              ENV_GROUP_WATER | ENV_GROUP_WIND);
    // The set holds its radii squared: 500 units are kept as 250000.
    EXPECT_EQ(a0.innerRadiusSq, 500.0f * 500);
    EXPECT_EQ(a0.outerRadiusSq, 1500.0f * 1500);
    EXPECT_FLOAT_EQ(a0.cloudOpacity, 128 / 256.0f);
    EXPECT_EQ(a0.cloudAltitude, 2400.0f);
    EXPECT_EQ(Narrow(a0.cloudTexture), "tex0");
    EXPECT_EQ(a0.fogColour[0], 255);
    EXPECT_EQ(a0.hazeEnd, 300.0f);
    EXPECT_FLOAT_EQ(a0.diffuseIntensity, 250 / 256.0f);
    // The scroll is biased: a raw 32768 means no drift and lower values run backwards, so 40000
    // gives about 0.2207.
    EXPECT_FLOAT_EQ(a0.cloudScroll1, 40000 / 32768.0f - 1);
    EXPECT_EQ(Narrow(a0.sunTexture), "tex4");
    EXPECT_EQ(a0.waterKind, 2u);
    EXPECT_EQ(a0.reflectFlags, 5u);  // bits 0 to 2 of 0xFFFFFFF5
    EXPECT_EQ(a0.waterLevel, -150.0f);
    EXPECT_EQ(a0.specular, 12.0f);
    EXPECT_EQ(a0.patternColour, 0xFFEEDDCCu);
    EXPECT_EQ(Narrow(a0.waterBump), "tex7");
    EXPECT_FLOAT_EQ(a0.windAzimuth, 64 * kTwoPi / 256);
    // Raw 200 is 281.25 degrees; taking off a full turn leaves -78.75, a wind direction below the
    // horizon rather than most of a turn above it.
    EXPECT_FLOAT_EQ(a0.windElevation, 200 * kTwoPi / 256 - kTwoPi);  // above a quarter turn
    // A step is 1000/256, so a raw 20 gives 78.125.
    EXPECT_FLOAT_EQ(a0.windStrength, 20 * 3.90625f);

    // Area 1 has index 0 for the cloud group: row 0, not overridden.
    const EnvSet& a1 = env->areas[1]->set;
    EXPECT_FALSE(a1.present & ENV_GROUP_CLOUD);
    EXPECT_EQ(a1.cloudTexture, nullptr);
    EXPECT_TRUE(a1.present & ENV_GROUP_EXTRA);
    EXPECT_EQ(Narrow(a1.extraName), "tex1");

    // Names are pooled: the same name is one string.
    EXPECT_EQ(a1.extraName, a0.skyTexture1);

    // Area 2's pentagon: the centre is the mean corner, the outer radius the farthest corner.
    const EnvArea* p = env->areas[2];
    ASSERT_EQ(p->polygon.count, 5u);
    EXPECT_NEAR(p->set.centreX, -1500, 0.01f);
    EXPECT_NEAR(p->set.centreY, 500, 0.01f);
    float far = 0;
    for (uint32_t i = 0; i < 5; ++i) {
        // Distances are taken from the expected centre, not from the one the reader computed, so
        // an error in the reader's centre cannot cancel out here.
        const float dx = p->polygon[i].x + 1500, dy = p->polygon[i].y - 500;
        far = std::max(far, dx * dx + dy * dy);
    }
    // Both sides are squared distances. The tolerance is relative because rounding in the mean
    // corner grows with the size of the polygon.
    EXPECT_NEAR(p->set.outerRadiusSq, far, far * 1e-5f);
    EXPECT_EQ(p->set.innerRadiusSq, 200.0f * 200);
    // Area 5's two records append to one polygon.
    EXPECT_EQ(env->areas[5]->polygon.count, 6u);

    // Tags: bound both ways, the disabled flag kept.
    EnvTag* t = EnvFindTag(env, 5);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->area, 1);
    EXPECT_EQ(env->areas[1]->tag, t);
    // Area -1 stands for the default area, which the next check confirms from the other side.
    EXPECT_EQ(EnvFindTag(env, 9)->area, -1);
    EXPECT_EQ(env->defaultArea.tag, EnvFindTag(env, 9));
    EXPECT_EQ(EnvFindTag(env, 11)->disabled, 1u);
    EXPECT_EQ(EnvFindTag(env, 12), nullptr);
    EnvFreeUnbound(env);
}

TEST_F(EnvDataTest, VersionHighHalfMakesSixteenByteSkyRows) {
    Environment* env = Read(Fixture("areas-sky16"));
    ASSERT_NE(env, nullptr);
    // The sixteenth byte of the row carries this offset, 7/256 or about 0.027; with 15-byte rows
    // it stays 0.
    EXPECT_FLOAT_EQ(env->areas[0]->set.hazeOffset, 7 / 256.0f);
    EXPECT_FLOAT_EQ(env->areas[0]->set.sunSize, 90 / 256.0f);
    EXPECT_FLOAT_EQ(env->areas[0]->set.waterLevel, -150.0f);  // the tables after it line up
    EnvFreeUnbound(env);
}

TEST_F(EnvDataTest, OptionalPartsMayBeAbsent) {
    Environment* env = Read(Fixture("no-polygons"));
    ASSERT_NE(env, nullptr);
    for (uint32_t i = 0; i < env->areas.count; ++i) EXPECT_EQ(env->areas[i]->polygon.count, 0u);
    EnvFreeUnbound(env);
    env = Read(Fixture("no-tags"));
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(HashCount(&env->tags), 0u);
    EnvFreeUnbound(env);
    env = Read(Fixture("empty"));
    ASSERT_NE(env, nullptr);
    // A payload without areas is still accepted, and leaves the default set alone to apply.
    EXPECT_EQ(env->areas.count, 0u);
    EnvFreeUnbound(env);
}

TEST_F(EnvDataTest, RefusedPayloadsAreLoggedAndFreeWhatTheyBuilt) {
    const struct {
        const char* fixture;
        const char* reason;
    } cases[] = {
        {"bad-magic", "wrong signature"},
        {"bad-version", "wrong version"},
        {"short-header", "truncated header"},
        {"truncated-table", "truncated row table"},
        {"truncated-areas", "truncated area list"},
        {"out-of-order", "sub-chunk missing or out of order"},
        {"no-end", "end marker missing"},
        {"water-kind-4", "water kind above 3"},
        {"water-nan", "water value out of range"},
        {"row-beyond", "row index beyond its table"},
        {"name-beyond", "name index beyond the dependency list"},
        {"tag-missing-area", "tag of a missing area"},
        {"polygon-missing-area", "polygon of a missing area"},
        {"polygon-no-corners", "polygon without corners"},
        {"polygon-corner-inf", "polygon corner out of range"},
        // Equal radii are a circle without a fade band; an inner radius
        // above the outer one has no meaning and is refused.
        {"inner-above-outer", "area inner radius above its outer radius"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        // A fresh log for each case, so the count of one below covers this fixture's refusal
        // alone.
        LogLines log;
        const Payload p = Fixture(c.fixture);
        EXPECT_EQ(Load(p), nullptr);
        EXPECT_EQ(log.Count(std::string("Environment chunk refused: ") + c.reason), 1);
        // Some payloads fail only after names may have been interned, so a refusal has to give
        // back every reference it took; a leak would also show in the cases that follow.
        EXPECT_EQ(EnvNamePoolCount(), 0u);
    }
    // No payload at all.
    EXPECT_EQ(EnvDataRead(0, nullptr, nullptr), nullptr);
}

TEST_F(EnvDataTest, ALoadedEnvironmentIsBoundAndReleasesEveryName) {
    Environment* env = Load(Fixture("areas"));
    ASSERT_NE(env, nullptr);
    EXPECT_TRUE(env->bound);
    EXPECT_GT(EnvNamePoolCount(), 0u);
    for (uint32_t i = 0; i < env->areas.count; ++i) {
        // The index matches the area's place in the array, the same numbering that tags use to
        // name their area.
        EXPECT_EQ(env->areas[i]->index, int32_t(i));
        EXPECT_TRUE(env->areas[i]->partition.Filed());
    }
    // The default set's fog reached the device: end 15000 at fog scale 1.
    EXPECT_EQ(DeviceFog().fogEnd, 15000.0f);
    EnvDestroy(env);
    EXPECT_EQ(EnvNamePoolCount(), 0u);
}

TEST_F(EnvDataTest, ADefaultEnvironmentHasTheBuiltInSet) {
    Environment* env = EnvCreateDefault(kExtents);
    const EnvSet& d = env->defaultArea.set;
    EXPECT_EQ(d.fogColour[2], 96);
    EXPECT_EQ(d.absorptionColour, 0xC080B0D0u);
    EXPECT_EQ(d.patternColour, 0x60808080u);
    EXPECT_EQ(d.reflectFlags, 7u);
    EXPECT_EQ(EnvGetWaterKind(env), 1u);
    EXPECT_FLOAT_EQ(d.sunAngle, kTwoPi / 8);
    EXPECT_EQ(env->windBase.x, 1.0f);
    EXPECT_EQ(env->sky.domeRadius, 33941.0f);
    EnvDestroy(env);
}

TEST_F(EnvDataTest, ThePoolShutsDownOnlyWhenNoNameIsHeld) {
    Environment* env = Load(Fixture("areas"));
    ASSERT_NE(env, nullptr);
    // A borrowed pointer: the test takes no reference of its own, so the count of 1 checked below
    // belongs to the area's set.
    const char16_t* held = env->areas[0]->set.cloudTexture;
    {
        LogLines log;
        EnvNamePoolShutdown();
        // With names still held, the shutdown logs once and keeps the pool, leaving the reference
        // counts untouched.
        EXPECT_EQ(log.Count("Environment names still in use at shutdown"), 1);
    }
    EXPECT_EQ(EnvNameRefCount(held), 1u);
    EnvDestroy(env);  // every release still finds its name
    // Now that nothing is held, the same call can complete.
    EnvNamePoolShutdown();
    EXPECT_EQ(EnvNamePoolCount(), 0u);
    // A new map after a shutdown pools again.
    const char16_t* again = EnvNameIntern(u"tex0");
    EXPECT_EQ(EnvNameRefCount(again), 1u);
    EnvNameRelease(again);
    // The pool refuses a pointer it did not hand out. The release runs in a child process, so the
    // abort does not end the test run, and the text is matched against what the child writes to
    // stderr.
    EXPECT_DEATH(EnvNameRelease(u"never pooled"), "EnvApi");
}
