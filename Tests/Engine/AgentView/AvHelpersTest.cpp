/*
 * Checks the agent views' helper functions: sequence variants and stance ids, picking and timing a
 * model's sequences, attach points, angle wrapping and the ray test against an upright cylinder.
 * The table and geometry tests call the helpers directly, while the model tests share a fixture
 * that builds one small model from text inside its own property context. Registration writes flags
 * that outlast a test, so that test clears them before and after itself. The ray test is checked
 * twice, by hand-made edge cases and by a list of solved cases read through the view model
 * fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Engine/AgentView/AvHelpers.h"
#include "Engine/Model/PlaceholderModels.h"
#include "ViewModelFixture.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Variant 0 gives back the id itself, even one the table lacks, such as 0x12345678. A missing
// alternative is AV_SEQ_NONE. The lookup takes one step: 0x337C96C1 gives 0x3712868A, which is
// itself a base but is not followed further.
TEST(AvSeq, VariantsFromTheAlternativesTable) {
    struct Case { uint32_t base, variant, want; } cases[] = {
        {0x3712868A, 1, 0x33E46F23}, {0x3712868A, 2, AV_SEQ_NONE}, {0x33E47BF0, 1, AV_SEQ_NONE},
        {0x12345678, 0, 0x12345678}, {0x12345678, 1, AV_SEQ_NONE}, {0x365BE353, 2, 0x337428C9},
        {0x337C96C1, 1, 0x3712868A}, {0x34D2901F, 2, 0x3712868A}, {0xFFFFFFFF, 1, AV_SEQ_NONE},
    };
    for (const Case& c : cases) EXPECT_EQ(AvSeqVariant(c.base, c.variant), c.want) << std::hex << c.base;
    // Every record is found through the index, whatever its probe chain.
    for (const AvSeqAlternative& r : g_avSeqAlternatives) {
        // This also needs every base to be unique: a second record with the same base and other
        // alternatives could not be found.
        EXPECT_EQ(AvSeqVariant(r.base, 1), r.alt1);
        EXPECT_EQ(AvSeqVariant(r.base, 2), r.alt2);
    }
}

TEST(AvSeq, StanceIdsAndRegistration) {
    // The id is 23 times the base plus the letter's code, less a constant, in wrapping 32-bit
    // arithmetic. Codes run up to 22 here, so 'y' of base 100 falls just short of 'a' of base 101.
    EXPECT_EQ(AvSeqStanceId(0x337C96C1, 'a'), 23u * 0x337C96C1u - 0x20000000u);
    struct Case { char letter; uint32_t code; } codes[] = {
        {'a', 0}, {'j', 9}, {'k', 9}, {'l', 10}, {'u', 19}, {'v', 15}, {'w', 20}, {'x', 21}, {'y', 22}, {'z', 21},
    };
    // Subtracting the id for 'a' cancels the base and the constant and leaves the code. Codes are
    // not plain alphabet places: 'j' and 'k' share 9, so 'l' is 10, and 'v' drops back to 15.
    for (const Case& c : codes) EXPECT_EQ(AvSeqStanceId(100, c.letter) - AvSeqStanceId(100, 'a'), c.code) << c.letter;

    ModelClearSequenceFlags();
    AvSeqRegister();
    uint32_t registered = 0;
    for (const AvSeqAlternative& r : g_avSeqAlternatives) {
        for (char l : {'b', 'h', 'w', 's', 'u', 't', 'p', 'd'})
            EXPECT_EQ(ModelGetSequenceIdFlags(AvSeqStanceId(r.base, l)), r.flags) << std::hex << r.base << l;
        // Counts the records that carry flags. Adding or removing such a record in the table
        // changes the 37 below.
        registered += r.flags != AV_SEQ_NONE;
        EXPECT_EQ(ModelGetSequenceIdFlags(AvSeqStanceId(r.base, 'a')), AV_SEQ_NONE);
    }
    EXPECT_EQ(registered, 37u);
    ModelClearSequenceFlags();
}

// Holds a current property context and one model for each test. Teardown closes the model and
// shuts the helpers down while the context is still current, and only then destroys it.
class AvModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        context = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(context);
        // A sequence line is key, id, length, then pairs of event key and time; a link line is key
        // and point. Repeated keys are deliberate: they give the variant and attach point queries
        // something to choose between.
        const char* text =
            "seq 0x10 100 0.75 0x2 0.25 0x2 0.5\n"
            "seq 0x20 200 1.5\n"
            "seq 0x20 201 2.5 0x7 1.0\n"
            "seq 0x30 300 3\nseq 0x30 301 3\nseq 0x30 302 3\n"
            "link 4 1 2 3\nlink 4 4 5 6\nlink 9 7 8 9\n";
        model = ModelCreateFromDescription(text, uint32_t(std::strlen(text)));
        ASSERT_NE(model, nullptr);
    }
    void TearDown() override {
        ModelClose(model);
        AvHelpersShutdown();
        ExeSetContext(nullptr);
        PropDestroy(context);
    }
    PropBlock* context = nullptr;
    HModel model = nullptr;
};

TEST_F(AvModelTest, PickDurationAndEventTime) {
    int32_t first20 = AvSeqPick(model, 0x20, 1);
    ASSERT_GE(first20, 0);
    // Variants count from 1 and wrap around: key 0x20 has two sequences, so variant 3 is the first
    // again and 4 the second. Key 0x10 has one, which every variant gives.
    struct Case { uint32_t key, variant; int32_t offset; } cases[] = {
        {0x20, 1, 0}, {0x20, 2, 1}, {0x20, 3, 0}, {0x20, 4, 1}, {0x10, 0, 0}, {0x10, 7, 0},
    };
    for (const Case& c : cases) {
        int32_t base = AvSeqPick(model, c.key, 1);
        EXPECT_EQ(AvSeqPick(model, c.key, c.variant), base + c.offset) << c.key << " " << c.variant;
    }
    EXPECT_EQ(AvSeqPick(model, 0x40, 0), -1);
    std::set<int32_t> seen;  // variant 0 picks among all three at random
    for (int i = 0; i < 200; ++i) seen.insert(AvSeqPick(model, 0x30, 0));
    EXPECT_EQ(seen.size(), 3u);

    EXPECT_EQ(AvSeqDuration(model, first20 + 1), 2.5f);
    // A failed pick's -1 may be passed straight on: the length is then 1 second, and the event
    // time below is infinite.
    EXPECT_EQ(AvSeqDuration(model, -1), 1.0f);
    int32_t s10 = AvSeqPick(model, 0x10, 0);
    EXPECT_EQ(AvSeqEventTime(model, s10, 0x2), 0.25f);  // the first event of the key
    EXPECT_TRUE(std::isinf(AvSeqEventTime(model, s10, 0x7)));
    EXPECT_TRUE(std::isinf(AvSeqEventTime(model, -1, 0x2)));
    EXPECT_EQ(AvSeqEventTime(model, first20 + 1, 0x7), 1.0f);
}

TEST_F(AvModelTest, AttachPoints) {
    // Filled with nines so that the zeros after the failed query prove that a miss clears the
    // point.
    Vec3 p{9, 9, 9};
    EXPECT_EQ(AvGetAttachPoint(model, 4, &p), 1);
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(AvGetAttachPoint(model, 5, &p), 0);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.z, 0.0f);
    Vec3 two[2] = {};
    EXPECT_EQ(AvGetAttachPoints(model, 4, 2, two), 1);
    EXPECT_EQ(two[1].y, 5.0f);
    // Key 4 has two links, so asking for three fails as a whole and does not report the two found.
    Vec3 three[3] = {};
    EXPECT_EQ(AvGetAttachPoints(model, 4, 3, three), 0);
    // The scratch array is empty again after every query: more queries work.
    EXPECT_EQ(AvGetAttachPoint(model, 9, &p), 1);
    EXPECT_EQ(p.z, 9.0f);
}

// At most one full turn is added or taken away, so 3.5 pi becomes 1.5 pi and is still out of
// range. Only angles within three pi of zero come out between -pi and pi; pi itself stays.
TEST(AvWrapAngle, OneStepOnly) {
    struct Case { float in, want; } cases[] = {
        {3.5f * kPi, 1.5f * kPi}, {-3.5f * kPi, -1.5f * kPi}, {1.5f * kPi, -0.5f * kPi},
        {-1.5f * kPi, 0.5f * kPi}, {kPi, kPi}, {0.25f, 0.25f},
    };
    for (const Case& c : cases) {
        float a = c.in;
        AvWrapAngle(&a);
        EXPECT_NEAR(a, c.want, 1e-5f) << c.in;
    }
}

TEST(AvIntersectCylinder, EdgeCases) {
    // Enters below the bottom and leaves above the top: a hit.
    AvCylinderRay r{10, -100, 0, {1, 0, -1}, 1000};
    // The ray reaches the side at x -10 after 50 steps of its direction, at z -40, inside the
    // column. The distance counts multiples of the direction vector, which is not normalised: the
    // straight length here would be about 70.7.
    EXPECT_EQ(AvIntersectCylinder({0, 0}, {-60, 0, 10}, &r), 1);
    EXPECT_FLOAT_EQ(r.distance, 50.0f);
    // Both crossings beyond the distance: a miss that keeps the distance.
    AvCylinderRay far{10, -100, 0, {1, 0, 0}, 40};
    EXPECT_EQ(AvIntersectCylinder({0, 0}, {-60, 0, -50}, &far), 0);
    EXPECT_EQ(far.distance, 40.0f);
    // Straight down through the column: a hit at its top; outside: a miss.
    AvCylinderRay down{10, -100, 0, {0, 0, 2}, 1000};
    EXPECT_EQ(AvIntersectCylinder({0, 0}, {3, 4, -300}, &down), 1);
    // From z -300 to the top at -100 is 200 units, which is 100 times the direction's length of 2.
    EXPECT_FLOAT_EQ(down.distance, 100.0f);
    AvCylinderRay beside{10, -100, 0, {0, 0, 2}, 1000};
    EXPECT_EQ(AvIntersectCylinder({0, 0}, {30, 4, -300}, &beside), 0);
    AvCylinderRay still{10, -100, 0, {0, 0, 0}, 1000};
    // A zero direction is a miss even when the start lies inside the column.
    EXPECT_EQ(AvIntersectCylinder({0, 0}, {0, 0, -50}, &still), 0);
}

// Against the independent interval solve of Tools/Refs/Engine/AgentView/av-view-model.
TEST(AvIntersectCylinder, MatchesTheIndependentSolve) {
    auto cases = avtest::ViewModelCases("cyl");
    // Without a minimum count an empty list would pass with nothing checked.
    ASSERT_GE(cases.size(), 400u);
    uint32_t hits = 0, vertical = 0;
    for (const auto& c : cases) {
        ASSERT_EQ(c.size(), 14u);
        // Columns 0 and 1 are the axis, 2 to 4 radius, top and bottom, 5 to 7 the start, 8 to 10
        // the direction and 11 the distance limit; 12 and 13 hold the expected hit and distance.
        AvCylinderRay r{float(c[2]), float(c[3]), float(c[4]), {float(c[8]), float(c[9]), float(c[10])}, float(c[11])};
        int hit = AvIntersectCylinder({float(c[0]), float(c[1])}, {float(c[5]), float(c[6]), float(c[7])}, &r);
        ASSERT_EQ(hit, int(c[12])) << "case " << (&c - cases.data());
        if (hit) {
            // The tolerance is relative above a distance of 1 and absolute below it: 0.5 at 500,
            // 0.001 at 0.2.
            EXPECT_NEAR(r.distance, c[13], 1e-3 * std::fmax(1.0, std::fabs(c[13])));
        }
        hits += hit;
        vertical += c[8] == 0 && c[9] == 0 && hit;
    }
    // Both counts make sure the list really exercises hits, including those of vertical rays,
    // which never cross the side.
    EXPECT_GT(hits, 100u);
    EXPECT_GT(vertical, 20u);
}

}  // namespace
