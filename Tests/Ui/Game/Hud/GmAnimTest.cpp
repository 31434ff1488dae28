// The animation monitor and the screen flash: the monitor comes with the
// first report, keeps one row per agent (a second report updates it), is
// enabled only while it has rows, and a row never gets lower; the flash
// starts at half opacity and is gone a quarter of a second later; a flash
// without a colour is refused.
#include <vector>

#include "Engine/Controls/CtlFrameList.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Ui/Game/Overlay/AtOverlayFixture.h"
#include "Ui/Game/Hud/GmAnim.h"

namespace {

using namespace attest;

class GmAnimTest : public OverlayFixture {
protected:
    void SetUp() override {
        OverlayFixture::SetUp();
        frtest::TextStub::Bind();
    }
    void TearDown() override {
        OverlayFixture::TearDown();
        frtest::TextStub::Unbind();
    }
    // Child 0 of the view that is the monitor (the map title has id 0 too).
    FrameId Monitor() const {
        for (FrameId c = FrameEnumChild(view, FRAME_REL_FIRST, 0); c; c = FrameEnumChild(view, FRAME_REL_NEXT, c))
            if (FrameGetChildId(c) == GM_VIEW_CHILD_ANIM_MONITOR && FrameHasHandler(c, GmAnimProc)) return c;
        return 0;
    }
    FrameId List() const { return FrameGetChild(Monitor(), GM_ANIM_CHILD_LIST); }
    uint32_t Rows() const {
        uint32_t n = 0;
        for (FrameId c = FrameEnumChild(List(), FRAME_REL_FIRST, 0); c; c = FrameEnumChild(List(), FRAME_REL_NEXT, c)) ++n;
        return n;
    }
    static void Report(uint32_t agent, const uint16_t* name) {
        const uint16_t seq[] = {u's', 0}, anim[] = {u'a', 0};
        const GmAnimReport r{agent, name, seq, anim};
        FrameBroadcast(GM_ANIM_MSG_REPORT, reinterpret_cast<uintptr_t>(&r), 0);
        frtest::TextStub::CompleteAll();
    }
    static void Remove(uint32_t agent) { FrameBroadcast(GM_ANIM_MSG_REMOVE, agent, 0); }
};

const uint16_t kName[] = {u'n', u'a', u'm', u'e', 0};

TEST_F(GmAnimTest, OneRowPerAgentAndTheMonitorIsEnabledOnlyWhileItHasRows) {
    EXPECT_EQ(Monitor(), 0u);
    Report(5, kName);
    ASSERT_NE(Monitor(), 0u);
    EXPECT_TRUE(FrameHasHandler(Monitor(), GmAnimProc));
    EXPECT_EQ(Rows(), 1u);
    EXPECT_TRUE(FrameIsEnabled(Monitor()));
    Report(5, kName);
    EXPECT_EQ(Rows(), 1u) << "a second report updates the row";
    Report(6, kName);
    EXPECT_EQ(Rows(), 2u);
    Remove(5);
    EXPECT_EQ(Rows(), 1u);
    EXPECT_TRUE(FrameIsEnabled(Monitor()));
    Remove(6);
    EXPECT_EQ(Rows(), 0u);
    EXPECT_FALSE(FrameIsEnabled(Monitor()));
    Remove(6);  // no such row: nothing
    Report(7, kName);
    EXPECT_TRUE(FrameIsEnabled(Monitor()));
}

TEST_F(GmAnimTest, ARowWhoseNameShrinksKeepsItsHeight) {
    std::vector<uint16_t> tall;
    for (int i = 0; i < 40; ++i) {
        for (char16_t c : u"word ") if (c) tall.push_back(c);
    }
    tall.push_back(0);
    Report(5, tall.data());
    const FrameId row = CtlFrameListGetItem(List(), 5);
    ASSERT_NE(row, 0u);
    const float before = FrameMeasure(row, FrameSize{400, 10000}).height;
    Report(5, kName);
    const float after = FrameMeasure(row, FrameSize{400, 10000}).height;
    const uint16_t one[] = {u'x', 0};
    Report(6, one);
    const float fresh = FrameMeasure(CtlFrameListGetItem(List(), 6), FrameSize{400, 10000}).height;
    EXPECT_GT(before, fresh) << "the long name wraps";
    EXPECT_FLOAT_EQ(after, before);
}

TEST(GmAnimColumns, TheRowColumnsSplitTheWidth) {
    float x[4], w[4];
    GmAnimColumns(1000, x, w);
    const float xs[4] = {0, 100, 450, 625}, ws[4] = {85, 335, 160, 390};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(x[i], xs[i]) << i;
        EXPECT_FLOAT_EQ(w[i], ws[i]) << i;
    }
}

TEST_F(GmAnimTest, AFlashFadesFromHalfToNothingInAQuarterSecondAndNeedsAColour) {
    frtest::LogCapture log;
    const uint32_t none[1] = {0};
    FrameBroadcast(GM_FLASH_MSG, reinterpret_cast<uintptr_t>(none), 0);
    EXPECT_EQ(FrameGetChild(view, GM_VIEW_CHILD_FLASH), 0u);
    EXPECT_TRUE(log.Has("without a colour"));
    const uint32_t red[1] = {0xFFFF0000u};
    FrameBroadcast(GM_FLASH_MSG, reinterpret_cast<uintptr_t>(red), 0);
    const FrameId flash = FrameGetChild(view, GM_VIEW_CHILD_FLASH);
    ASSERT_NE(flash, 0u);
    EXPECT_TRUE(FrameHasHandler(flash, GmOverlayProc));
    EXPECT_FLOAT_EQ(FrameGetAlpha(flash), 0.5f);
    frtest::Tick(100);
    EXPECT_LT(FrameGetAlpha(flash), 0.5f);
    // The frame clock smooths the first ticks' times, so the fade's end is
    // awaited rather than counted.
    for (int i = 0; i < 40 && FrameIsValid(flash); ++i) frtest::Tick(50);
    EXPECT_FALSE(FrameIsValid(flash));
}

}  // namespace
