// Level progress: the experience bar over the current level (held to the
// level when the server's total lies outside it, full at the last level),
// the level label, and the level-up button that follows preference flag 49
// and tells the game view when it is clicked.
#include <gtest/gtest.h>

#include <vector>

#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuery.h"
#include "Engine/Controls/CtlBtn.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Shell/Text.h"
#include "Tests/Client/State/CharCliFixture.h"
#include "Tests/Shell/PrTestStore.h"
#include "Ui/Controls/PlaceholderUiCtlProgress.h"
#include "Ui/Game/Hud/GmLevelProgress.h"

namespace {

// The second row traced: 2500 points in a level running from 2000 to 4600 give a value of 500 out
// of 2600. A full bar without a further level is 1 of 1, so its maximum never comes from
// subtracting a start from a next that is no real end.
TEST(GmLevelProgressBar, TheBarSpansTheLevelAndIsHeldToIt) {
    const struct {
        uint32_t experience, start, next, value, maximum;
    } cases[] = {
        {0, 0, 2000, 0, 2000},
        {2500, 2000, 4600, 500, 2600},
        {4599, 2000, 4600, 2599, 2600},
        {1000, 2000, 4600, 0, 2600},         // below its level: held to the start
        {9000, 2000, 4600, 2600, 2600},      // beyond it: held to the end
        {7000, 6000, 0xFFFFFFFFu, 1, 1},     // no further level: full
        {0xFFFFFF00u, 0xFFFFF000u, 1000, 1, 1},  // a next start past the 32-bit range
    };
    for (const auto& c : cases) {
        const GmLevelBar b = GmLevelProgressBarOf(c.experience, c.start, c.next);
        EXPECT_EQ(b.value, c.value) << c.experience;
        EXPECT_EQ(b.maximum, c.maximum) << c.experience;
    }
}

// ParentProc is a plain function with no way to reach the fixture, so the codes it records live in
// a static. That list outlives each test, which is why SetUp clears it.
std::vector<uint32_t>& Notes() {
    static std::vector<uint32_t> n;
    return n;
}
// Records only codes from FRAME_NOTIFY_FIRST_USER up, so other notifications reaching the parent
// cannot upset a test that counts exactly one. The record pointer is tested before it is read.
uint32_t ParentProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_NOTIFY && w && reinterpret_cast<const FrameNotifyRecord*>(w)->code >= FRAME_NOTIFY_FIRST_USER)
        Notes().push_back(reinterpret_cast<const FrameNotifyRecord*>(w)->code);
    return FrameCallNext(rec, w, l);
}

class GmLevelProgressTest : public CharCliStores {
protected:
    prtest::ScratchArchive archive;
    FrameId                parent = 0, pane = 0;
    void SetUp() override {
        CharCliStores::SetUp();
        PrResetForTest();
        PrLoad();
        Notes().clear();
        parent = FrameCreate(root_, 0, 6, ParentProc, 0, nullptr);
        FrameSetRect(parent, {0, 0}, {1024, 768});
    }
    void TearDown() override {
        FrameDestroy(parent);
        PrResetForTest();
        CharCliStores::TearDown();
    }
    // Left out of SetUp so that a test can put stats or the preference flag in place before the
    // pane first reads them.
    void Make() {
        pane = FrameCreate(parent, 0, GM_LEVEL_PROGRESS_CHILD_ID, GmLevelProgressProc, 0, nullptr);
        FrameSetRect(pane, {300, 20}, {400, 40});
    }
    // Child 1 of the pane is the bar and child 0 the button. Both are looked up on each call,
    // because the button is made and removed while a test runs.
    const PlaceholderUiCtlProgressState* Bar() const { return PlaceholderUiCtlProgressGet(FrameGetChild(pane, 1)); }
    FrameId Button() const { return FrameGetChild(pane, 0); }
    // Changes the stored value and tells nobody. A pane that already exists follows it only after
    // Announce is called with the same stat: 0 for the experience, 9 for the level.
    static void SetStat(uint32_t stat, int32_t value) { CharCliGet()->stats[stat][0] = value; }
    static void Announce(uint32_t stat) { FrameBroadcast(0x10000066u, stat, 0); }
};

TEST_F(GmLevelProgressTest, TheBarShowsTheExperienceOverTheLevelAndTheLabelItsNumber) {
    uint32_t start = 0, next = 0;
    // The level's bounds come from the client's own lookup, so the expectations hold whatever the
    // level table contains.
    CharCliXpToLevel(2500, &start, &next);
    SetStat(0, 2500);
    SetStat(9, 3);
    Make();
    ASSERT_NE(Bar(), nullptr);
    EXPECT_EQ(Bar()->maximum, next - start);
    EXPECT_EQ(Bar()->value, 2500 - start);
    const uint16_t* label = TextEncodeIdArgs(GM_LEVEL_PROGRESS_LABEL, TEXT_PARAM_NUM1, 3u, TEXT_PARAM_END);
    // The encoded text ends at a zero word, which is left out here because the bar's label is
    // compared without one.
    std::vector<uint16_t> want;
    for (const uint16_t* t = label; *t; ++t) want.push_back(*t);
    EXPECT_EQ(Bar()->label, want);
    SetStat(0, int32_t(start + 100));
    Announce(0);
    EXPECT_EQ(Bar()->value, 100u);
    EXPECT_FALSE(Button());
}

TEST_F(GmLevelProgressTest, ALevelUpRaisesTheButtonWhoseClickTellsTheViewAndLowersIt) {
    Make();
    EXPECT_FALSE(Button());
    SetStat(9, 4);
    Announce(9);
    EXPECT_EQ(PrGetFlag(GM_LEVEL_PROGRESS_PREF), 1u);
    // Kept before the click, since Button() finds nothing once the click has lowered the flag. The
    // activation goes to the button's own child 0, not to the frame the pane holds.
    const FrameId button = Button();
    ASSERT_NE(button, 0u);
    FrameSendMessage(FrameGetChild(button, 0), CTL_BTN_ACTIVATE, 0, 0);
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(Notes()[0], uint32_t(GM_LEVEL_PROGRESS_NOTIFY_LEVEL_UP));
    EXPECT_EQ(PrGetFlag(GM_LEVEL_PROGRESS_PREF), 0u);
    EXPECT_FALSE(Button());
}

TEST_F(GmLevelProgressTest, TheButtonFollowsTheStoredFlagAndTheClearingNotice) {
    PrSetFlag(GM_LEVEL_PROGRESS_PREF, 1);
    Make();
    EXPECT_TRUE(Button());
    // The two notices differ only in their second word: 1 leaves flag and button alone, 0 clears
    // the flag and takes the button away.
    const uint32_t keep[2] = {0, 1}, clear[2] = {0, 0};
    FrameBroadcast(0x1000002Eu, reinterpret_cast<uintptr_t>(keep), sizeof keep);
    EXPECT_TRUE(Button());
    FrameBroadcast(0x1000002Eu, reinterpret_cast<uintptr_t>(clear), sizeof clear);
    EXPECT_EQ(PrGetFlag(GM_LEVEL_PROGRESS_PREF), 0u);
    EXPECT_FALSE(Button());
}

}  // namespace
