// The character action button: a press opens the list of the allowed
// actions above the button (none for a mask without actions 0..4), a
// second press closes it; a click on an entry chooses it and closes the
// list; a press, a drag onto an entry and a release chooses it and keeps
// the list; a release off every entry chooses nothing.
#include <gtest/gtest.h>

#include <vector>

#include "Engine/Controls/CtlFrameList.h"
#include "Tests/Ui/Game/HudFixture.h"
#include "Ui/Game/Hud/GmCharAction.h"

namespace {

using namespace frtest;

std::vector<uint32_t>& Chosen() {
    static std::vector<uint32_t> c;
    return c;
}
uint32_t ParentProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_NOTIFY && w) {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (n->code == GM_CHAR_ACTION_NOTIFY_CHOSEN) Chosen().push_back(uint32_t(n->wparam));
    }
    return FrameCallNext(rec, w, l);
}

class GmCharActionTest : public hudtest::HudTest {
protected:
    FrameId parent = 0, button = 0;
    void SetUp() override {
        HudTest::SetUp();
        Chosen().clear();
        parent = FrameCreate(root, 0, 6, ParentProc, 0, nullptr);
        FrameSetRect(parent, {0, 0}, {1024, 768});
    }
    void TearDown() override {
        FrameDestroy(parent);
        Tick();
        CycleTest::TearDown();
    }
    void Make(uint32_t mask) {
        const GmCharActionParam p{mask, u"Ada Prime the Twenty-Second"};
        button = FrameCreate(parent, 0, 1, GmCharActionProc, reinterpret_cast<uintptr_t>(&p), nullptr);
        FrameSetRect(button, {100, 100}, {160, 24});
        Tick();
    }
    FrameId List() const { return GmCharActionGetList(button); }
    FrameId Entry(uint32_t action) const { return List() ? CtlFrameListGetItem(List(), action) : 0; }
    static FramePoint Centre(FrameId f) {
        const FrameRect r = FrameGetOuterRect(f);
        return {(r.left + r.right) / 2, (r.bottom + r.top) / 2};
    }
    void Press() {
        const FramePoint c = Centre(button);
        Move(c.x, c.y);
        Down(0, c.x, c.y, 1);
        // The entries' texts arrive and the list takes its size.
        TextStub::CompleteAll();
        Tick();
        Tick();
    }
    void Release(FramePoint at) {
        Up(0, at.x, at.y, 0);
        Tick();
    }
};

TEST_F(GmCharActionTest, OnlyActionsZeroToFourMakeEntriesAndAMaskWithoutThemOpensNoList) {
    const struct {
        uint32_t              mask;
        std::vector<uint32_t> entries;
    } cases[] = {{0x0, {}}, {0x60, {}}, {0x1F, {0, 1, 2, 3, 4}}, {0x25, {0, 2}}, {0x10, {4}}};
    for (const auto& c : cases) {
        Make(c.mask);
        Press();
        Release(Centre(button));
        EXPECT_EQ(List() != 0, !c.entries.empty()) << c.mask;
        for (uint32_t a = 0; a < GM_CHAR_ACTION_COUNT; ++a) {
            const bool want = std::find(c.entries.begin(), c.entries.end(), a) != c.entries.end();
            EXPECT_EQ(Entry(a) != 0, want) << c.mask << " action " << a;
        }
        FrameDestroy(button);
        Tick();
    }
}

TEST_F(GmCharActionTest, AClickOpensTheListAboveAClickOnAnEntryChoosesItAndASecondPressCloses) {
    Make(0x0B);
    Press();
    Release(Centre(button));
    ASSERT_NE(List(), 0u);
    Tick();
    EXPECT_GE(FrameGetOuterRect(List()).bottom, FrameGetOuterRect(button).top - 0.5f);
    EXPECT_TRUE(Chosen().empty());
    const FramePoint e = Centre(Entry(3));
    Move(e.x, e.y);
    Click(0, e.x, e.y);
    Tick();
    EXPECT_EQ(Chosen(), std::vector<uint32_t>{3});
    EXPECT_EQ(List(), 0u);
    // A second press on the button closes an open list.
    Press();
    Release(Centre(button));
    ASSERT_NE(List(), 0u);
    Press();
    Release(Centre(button));
    EXPECT_EQ(List(), 0u);
    EXPECT_EQ(Chosen().size(), 1u);
}

TEST_F(GmCharActionTest, ADragOntoAnEntryChoosesItOnReleaseAndADragOffChoosesNothing) {
    Make(0x07);
    Press();
    ASSERT_NE(List(), 0u);
    Tick();
    const FramePoint e = Centre(Entry(1));
    Move(e.x, e.y, 1);
    Tick();
    EXPECT_EQ(GmCharActionGetSelected(button), 1u);
    Release(e);
    EXPECT_EQ(Chosen(), std::vector<uint32_t>{1});
    EXPECT_NE(List(), 0u);  // the list stays open
    // Pressed again (closing it), opened once more, dragged away from
    // every entry: nothing is chosen.
    Press();
    Release(Centre(button));
    Press();
    ASSERT_NE(List(), 0u);
    const FrameRect b = FrameGetOuterRect(button);
    const FramePoint away{b.right + 200, b.bottom - 40};
    Move(away.x, away.y, 1);
    Tick();
    EXPECT_EQ(GmCharActionGetSelected(button), uint32_t(GM_CHAR_ACTION_NONE));
    Release(away);
    EXPECT_EQ(Chosen().size(), 1u);
}

}  // namespace
