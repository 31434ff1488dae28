/*
 * Drives the character data table through its setters and checks both what the lookups answer and
 * which broadcasts go out. The fixture sets up a property block as context, then a root frame with
 * one child whose procedure copies broadcasts into g_notes, while a log sink gathers error lines
 * in g_log. Two plain tests work on the meter arithmetic without that setup. The fixture's tests
 * read the two global lists after the calls, so SetUp empties them first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AvCharData.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/Frame.h"

namespace {

struct Note {
    uint32_t msg;
    std::vector<uint32_t> words;
};
std::vector<Note> g_notes;
std::vector<std::string> g_log;

// Messages below 0x10000000 pass on to the next handler. For the rest w is read as a pointer to
// three words, copied here so that the note does not depend on the sender's memory.
uint32_t Listen(FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
    if (r->msg < 0x10000000) return FrameCallNext(r, w, l);
    const auto* rec = reinterpret_cast<const uint32_t*>(w);
    g_notes.push_back({r->msg, std::vector<uint32_t>(rec, rec + 3)});
    return 0;
}
// Keeps error lines only, narrowing each char16_t to a char so that the tests can search them with
// plain literals.
void Sink(int32_t level, const char16_t* text) {
    std::string s;
    for (; *text; ++text) s.push_back(char(*text));
    if (level == LOG_LEVEL_ERROR) g_log.push_back(s);
}

class CharDataTest : public ::testing::Test {
protected:
    // The block must be the current context before any frame is made; TearDown goes the other way
    // and clears it after the frames are gone.
    void SetUp() override {
        block_ = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block_);
        FrameId root = FrameRootCreate();
        FrameId f = FrameCreate(root, 0, 1, Listen, 0, nullptr);
        for (uint32_t m : {uint32_t(AV_MSG_CHAR_STATE), uint32_t(AV_MSG_CHAR_LEVEL), uint32_t(AV_MSG_CHAR_PROFESSIONS)})
            FrameRegisterBroadcast(f, m);
        g_notes.clear();
        g_log.clear();
        LogAddSink(Sink);
    }
    void TearDown() override {
        LogRemoveSink(Sink);
        CharDataDestroyAll();
        MsCliTestSetInstanceType(0);
        FrameRootDestroy();
        FrameReleaseDeadIds();
        ExeSetContext(nullptr);
        PropDestroy(block_);
    }
    PropBlock* block_ = nullptr;
};

// The applied part is what the clamp let through: 0.9 + 0.5 stops at 1.0 with 0.1 applied. A value
// already below zero is neither lowered further nor lifted to zero, so -0.2 - 0.5 stays -0.2.
TEST(CharDataMeter, ClampedSum) {
    struct Case { float v, d, want, applied; } cases[] = {
        {0.9f, 0.5f, 1.0f, 0.1f}, {0.1f, -0.5f, 0.0f, -0.1f}, {-0.2f, -0.5f, -0.2f, 0.0f},
        {0.5f, -0.2f, 0.3f, -0.2f}, {-0.2f, 0.1f, -0.1f, 0.1f}, {1.0f, 0.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        float applied;
        EXPECT_NEAR(CharDataClampedSum(c.v, c.d, &applied), c.want, 1e-6f) << c.v << " " << c.d;
        EXPECT_NEAR(applied, c.applied, 1e-6f) << c.v << " " << c.d;
    }
}

// The difference in maximum is added to the points held: half of 100 is 50, and growing to 200
// gives 150 of 200, or 0.75. The rate keeps its points, so 0.2 of 100 becomes 0.1 of 200. An old
// maximum of 0 or a dead character leaves both as they were.
TEST(CharDataMeter, MaximumChange) {
    MsCliTestSetInstanceType(1);  // not an outpost
    struct Case { uint32_t m0, m1; float value, rate, wantValue, wantRate; uint32_t state; } cases[] = {
        {100, 200, 0.5f, 0.2f, 0.75f, 0.1f, 0}, {200, 100, 0.5f, 0.2f, 0.0f, 0.4f, 0},
        {100, 150, 0.9f, 0.0f, 140.0f / 150.0f, 0.0f, 0},
        {0, 100, 0.3f, 0.1f, 0.3f, 0.1f, 0},    {100, 200, 0.5f, 0.2f, 0.5f, 0.2f, AV_CHAR_STATE_DEAD},
    };
    for (const Case& c : cases) {
        IAgentView::CMeter m{c.rate, c.rate, c.value, c.value, c.m0};
        CharDataMeterChangeMax(&m, c.m1, c.state);
        EXPECT_EQ(m.maximum, c.m1);
        EXPECT_NEAR(m.valueA, c.wantValue, 1e-6f) << c.m0 << "->" << c.m1;
        EXPECT_NEAR(m.valueB, c.wantValue, 1e-6f) << c.m0 << "->" << c.m1;
        EXPECT_NEAR(m.rateB, c.wantRate, 1e-6f) << c.m0 << "->" << c.m1;
    }
    IAgentView::CMeter gone{0.1f, 0.1f, 0.2f, 0.2f, 100};
    CharDataMeterChangeMax(&gone, 0, 0);
    EXPECT_EQ(gone.valueA, 1.0f);
    EXPECT_EQ(gone.maximum, 0u);
    MsCliTestSetInstanceType(0);  // in an outpost the meter is full afterwards
    IAgentView::CMeter town{0, 0, 0.5f, 0.5f, 100};
    CharDataMeterChangeMax(&town, 200, 0);
    EXPECT_EQ(town.valueB, 1.0f);
    EXPECT_NEAR(town.valueA, 0.75f, 1e-6f);
}

// Reading agent 500 must leave the table empty. Writing agent 7 grows it to 8 entries, 0 to 7.
TEST_F(CharDataTest, LookupsDefaultWithoutCreating) {
    EXPECT_EQ(CharDataGetLevel(500), 255u);
    EXPECT_EQ(CharDataGetProfession(500, 1), 0u);
    EXPECT_EQ(CharDataExists(500), 0);
    CharDataMeterInfo info;
    CharDataGetMeter(500, 1, &info);
    EXPECT_EQ(info.fraction, 1.0f);
    EXPECT_EQ(info.maximum, 0u);
    EXPECT_EQ(CharDataTableCount(), 0u);
    CharDataSetLevel(7, 20);
    EXPECT_EQ(CharDataExists(7), 1);
    EXPECT_EQ(CharDataTableCount(), 8u);
    ASSERT_EQ(g_notes.size(), 1u);
    EXPECT_EQ(g_notes[0].msg, uint32_t(AV_MSG_CHAR_LEVEL));
    EXPECT_EQ(g_notes[0].words[1], 20u);
}

// Agent ids come from the server: an id beyond the agent id space must not
// grow the table to gigabytes.
TEST_F(CharDataTest, IdsBeyondTheAgentIdSpaceAreRefused) {
    for (uint32_t id : {0x10000u, 0xFFFFFFF0u}) {
        g_log.clear();
        EXPECT_EQ(CharDataGet(id), nullptr);
        CharDataSetLevel(id, 3);
        CharDataChangeHealth(id, -0.5f, 0);
        // One error line from each of the three calls.
        EXPECT_EQ(g_log.size(), 3u);
        EXPECT_NE(g_log[0].find("beyond the agent id space"), std::string::npos);
    }
    EXPECT_EQ(CharDataTableCount(), 0u);
    EXPECT_TRUE(g_notes.empty());
    EXPECT_NE(CharDataGet(0xFFFF), nullptr);
}

TEST_F(CharDataTest, StateFlagsBroadcastsAndDeath) {
    CharDataSetMeterB(3, 1, 0.8f);
    CharDataSetMeterRate(3, 1, 0.1f);
    CharDataUpdateStateFlags(3, 0x1);  // outside the shown mask: nothing sent
    EXPECT_TRUE(g_notes.empty());
    CharDataUpdateStateFlags(3, 0x1 | AV_CHAR_STATE_DEAD);
    ASSERT_EQ(g_notes.size(), 1u);
    // The words are the agent, the flags within the shown mask and the changed bits, so the stored
    // 0x1 is missing here although stateFlags below reads 0x11.
    EXPECT_EQ(g_notes[0].words, (std::vector<uint32_t>{3, 0x10, 0x10}));
    CharDataMeterInfo info;
    CharDataGetMeter(3, 1, &info);
    EXPECT_EQ(info.fraction, 0.0f);
    EXPECT_EQ(info.rate, 0.0f);
    EXPECT_EQ(info.stateFlags, 0x11u);
    CharDataSetStateFlags(3, 0x11);  // always sent
    ASSERT_EQ(g_notes.size(), 2u);
    EXPECT_EQ(g_notes[1].words, (std::vector<uint32_t>{3, 0x10, AV_CHAR_STATE_SHOWN_MASK}));
    CharDataSetProfessions(3, 2, 5);
    EXPECT_EQ(g_notes.back().words, (std::vector<uint32_t>{3, 2, 5}));
}

TEST_F(CharDataTest, MeterChangesAdvanceAndReset) {
    CharDataSetMeterA(4, 1, 0.6f, 0.0f);
    CharDataSetMeterB(4, 1, 0.9f);
    EXPECT_NEAR(CharDataChangeHealth(4, 0.5f, 0), 0.4f, 1e-6f);  // from the shown 0.6
    EXPECT_EQ(CharDataChangeHealth(4, -0.5f, 0x2), 0.0f);         // flag 0x2: no change
    EXPECT_EQ(CharDataChangeMeter(4, 1, -0.5f, 0x1), 0.0f);
    CharDataSetMeterA(4, 0, 1.0f, 0.0f);
    CharDataSetMeterB(4, 0, 0.2f);
    CharDataSetMeterRate(4, 0, 0.1f);
    CharDataAdvanceAll(2.0f);
    CharDataMeterInfo info;
    CharDataGetMeter(4, 0, &info);
    // Two seconds at 0.1 take the second value from 0.2 to 0.4; the first stays at 1.0 and does
    // not limit the result.
    EXPECT_NEAR(info.fraction, 0.4f, 1e-6f);
    CharDataSetMeterRate(4, 0, 0.0f);
    CharDataAdvanceAll(100.0f);  // no rates: nothing moves
    CharDataGetMeter(4, 0, &info);
    EXPECT_NEAR(info.fraction, 0.4f, 1e-6f);
    CharDataSetPose(4, 9);
    CharDataSetLevel(4, 10);
    CharDataReset(4);
    EXPECT_EQ(CharDataGetLevel(4), 255u);
    // The pose outlives a reset, unlike the level and the meters.
    EXPECT_EQ(CharDataGet(4)->poseIndex, 9u);
    CharDataGetMeter(4, 0, &info);
    EXPECT_EQ(info.fraction, 1.0f);
}

}  // namespace
