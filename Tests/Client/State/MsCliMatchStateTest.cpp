// What the mission client keeps of the current match for the HUD: the
// mission clock counting down while it runs and never below zero, the
// teams in the order they came (refusing a name longer than any the server
// sends), and the progress records, whose changes are announced and whose
// nameless records are refused. A new instance forgets all three.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/State/MsCli.h"
#include "Client/State/MsCliClock.h"
#include "Client/State/MsCliProgress.h"
#include "Client/State/MsCliTeam.h"
#include "Engine/Frame/FrSystem.h"

namespace {

// Drives the match stores through their public calls, on a clock the test moves by hand and with a
// live frame tree around them. The fixture makes a property block the current context, switches
// time to the context clock, and hangs a listening frame under a root. Clock and team checks read
// values straight back from the stores. Progress changes also travel as broadcasts to that frame,
// which packs each into a number in one static list shared by the tests, so the list is emptied
// during setup.
std::vector<uint32_t>& Heard() {
    static std::vector<uint32_t> h;
    return h;
}
// Packs message and record id into one number: the offset from the added message plus ten times
// the first word behind w. A change to record 4 gives 2 + 40 = 42. A null w is skipped, and every
// message still goes on down the chain.
uint32_t Listen(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg >= MSCLI_UI_PROGRESS_ADDED && rec->msg <= MSCLI_UI_PROGRESS_CHANGED && w)
        Heard().push_back(rec->msg - MSCLI_UI_PROGRESS_ADDED + 10 * reinterpret_cast<const uint32_t*>(w)[0]);
    return FrameCallNext(rec, w, l);
}

class MsCliMatchStateTest : public ::testing::Test {
protected:
    PropBlock* block = nullptr;
    FrameId    root = 0;
    void SetUp() override {
        block = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block);
        TimeUseContextClock();
        TimeSet(0x10000, 1);
        root = FrameRootCreate();
        const FrameId f = FrameCreate(root, 0, 1, Listen, 0, nullptr);
        for (uint32_t m : {MSCLI_UI_PROGRESS_ADDED, MSCLI_UI_PROGRESS_REMOVED, MSCLI_UI_PROGRESS_CHANGED})
            FrameRegisterBroadcast(f, m);
        Heard().clear();
        MsCliReset();
    }
    // Unwinds the setup: the stores are emptied while frames and context still exist, and the real
    // clock returns before the block is detached and destroyed.
    void TearDown() override {
        MsCliReset();
        FrameRootDestroy();
        FrameReleaseDeadIds();
        TimeUseRealClock();
        ExeSetContext(nullptr);
        PropDestroy(block);
    }
};

TEST_F(MsCliMatchStateTest, ARunningClockCountsDownToZeroAndAStoppedOneStands) {
    // Starts nonzero to show that a call returning 0 still writes zero.
    uint32_t ms = 7;
    EXPECT_EQ(MsCliClockGetRemaining(&ms), 0);
    EXPECT_EQ(ms, 0u);
    MsCliClockSet(5000, 1);
    TimeAdvance(1200);
    ASSERT_EQ(MsCliClockGetRemaining(&ms), 1);
    EXPECT_EQ(ms, 3800u);
    // 10200 ms have now passed against 5000, so an unclamped unsigned difference would wrap to a
    // huge value.
    TimeAdvance(9000);
    MsCliClockGetRemaining(&ms);
    EXPECT_EQ(ms, 0u);
    MsCliClockSet(5000, 0);
    TimeAdvance(2000);
    MsCliClockGetRemaining(&ms);
    EXPECT_EQ(ms, 5000u);
    MsCliReset();
    EXPECT_EQ(MsCliClockGetRemaining(&ms), 0);
}

TEST_F(MsCliMatchStateTest, TeamsKeepTheirOrderAndWordsAndALongNameIsRefused) {
    const uint16_t name[] = {0x10A, 0x101, 0};
    const MsCliTeamCape cape{{1, 2, 3, 4}};
    EXPECT_EQ(MsCliTeamAdd({7, 3, &cape, name, 2, 1650, 4}), 1);
    // Name and cape are optional; both read back as null below.
    EXPECT_EQ(MsCliTeamAdd({5, 1, nullptr, nullptr, 0, 0, MSCLI_TEAM_NO_TERRITORY}), 1);
    std::vector<uint16_t> longName(300, 0x141);
    longName.push_back(0);
    EXPECT_EQ(MsCliTeamAdd({9, 1, nullptr, longName.data(), 0, 0, 0}), 0);
    Array<uint32_t> keys;
    MsCliEnumTeams(&keys);
    // Arrival order, not key order: 7 stays ahead of 5, and the refused 9 left no entry.
    ASSERT_EQ(keys.count, 2u);
    EXPECT_EQ(keys.data[0], 7u);
    EXPECT_EQ(keys.data[1], 5u);
    EXPECT_EQ(MsCliGetTeamCount(), 2u);
    void* t = MsCliFindTeam(7, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(MsCliTeamGetName(t)[0], 0x10A);
    EXPECT_EQ(MsCliTeamGetColor(t), 3u);
    EXPECT_EQ(MsCliTeamGetRating(t), 2u);
    EXPECT_EQ(MsCliTeamGetRatingValue(t), 1650u);
    EXPECT_EQ(MsCliTeamGetTerritory(t), 4);
    EXPECT_EQ(MsCliTeamGetCape(t)->words[3], 4u);
    EXPECT_EQ(MsCliTeamGetName(MsCliFindTeam(5, 0)), nullptr);
    EXPECT_EQ(MsCliTeamGetCape(MsCliFindTeam(5, 0)), nullptr);
    // The key alone does not match; the second argument must fit too.
    EXPECT_EQ(MsCliFindTeam(7, 1), nullptr);
    EXPECT_EQ(MsCliFindTeam(9, 0), nullptr);
    MsCliReset();
    EXPECT_EQ(MsCliGetTeamCount(), 0u);
}

TEST_F(MsCliMatchStateTest, ProgressRecordsAreCopiedAnnouncedAndRefusedWithoutAName) {
    std::vector<uint16_t> name = {0x10A, 0x101, 0};
    MsCliProgressRecord r{4, name.data(), nullptr, 1, 0.25f, 0.5f, 6, 7};
    ASSERT_EQ(MsCliProgressSet(r), 1);
    name[0] = 0x999;  // the store kept its own copy
    MsCliProgressRecord out;
    ASSERT_EQ(MsCliProgressGet(4, &out), 1);
    EXPECT_EQ(out.name[0], 0x10A);
    EXPECT_EQ(out.description, nullptr);
    EXPECT_FLOAT_EQ(out.value, 0.5f);
    r.value = 0.75f;
    MsCliProgressSet(r);
    r.name = nullptr;
    EXPECT_EQ(MsCliProgressSet(r), 0);
    MsCliProgressGet(4, &out);
    EXPECT_FLOAT_EQ(out.value, 0.75f);  // the refused record changed nothing
    MsCliProgressRemove(4);
    // Removing an absent id announces nothing, so 41 is heard once.
    MsCliProgressRemove(4);
    EXPECT_EQ(MsCliProgressGet(4, &out), 0);
    // A failed get clears the name left in out by the earlier read.
    EXPECT_EQ(out.name, nullptr);
    // Added, changed, removed (code + 10 x id), each once.
    EXPECT_EQ(Heard(), (std::vector<uint32_t>{40, 42, 41}));
}

}  // namespace
