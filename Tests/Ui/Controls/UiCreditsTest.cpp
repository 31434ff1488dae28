// The credits frame on a started frame system: the rows of each chapter,
// the dialog form's drop list of chapters, and the roll form's pace on the
// context clock, its end and its pointer-transparent frame.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/Const/PlaceholderConstCredits.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlView.h"
#include "Tests/Ui/Controls/SkinHarness.h"
#include "Ui/Controls/PlaceholderCreditsCategory.h"
#include "Ui/Controls/UiCredits.h"

using namespace skintest;

namespace {

class Credits : public SkinTest {
protected:
    void SetUp() override {
        SkinTest::SetUp();
        previous = ExeGetContext();
        block = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block);
        TimeUseContextClock();
        TimeSet(1000, 1);
    }
    void TearDown() override {
        if (FrameIsValid(frame)) FrameDestroy(frame);
        Tick();
        TimeUseRealClock();
        ExeSetContext(previous);
        PropDestroy(block);
        SkinTest::TearDown();
    }
    FrameId Make(uint32_t style) {
        frame = FrameCreate(root, style, 1, CreditsProc, 0, u"Credits");
        FrameSetRect(frame, {100, 100}, {400, 300});
        return frame;
    }
    FrameId List() const {
        const FrameId child = FrameGetChild(frame, 0);
        return FrameTestStyle(frame, CREDITS_STYLE_DIALOG) ? CtlViewGetContent(child) : child;
    }
    // The child ids of the list's rows, in order, each holding its record.
    std::vector<uint32_t> Rows() const {
        std::vector<uint32_t> ids;
        FrameId item = 0;
        uint32_t id = 0;
        CtlFrameListEnumItem(List(), CTL_FRAMELIST_ENUM_FIRST, 0, &item, &id);
        while (item) {
            // The row holds the record at its table position.
            const CreditsCategoryDef* record = CreditsCategoryGetRecord(item);
            uint32_t cursor = 0;
            const CreditsCategoryDef* first = ConstCreditsGetNext(record->chapter, &cursor);
            EXPECT_EQ(first + (id - cursor), record) << "row " << id;
            ids.push_back(id);
            CtlFrameListEnumItem(List(), CTL_FRAMELIST_ENUM_NEXT, id, &item, &id);
        }
        return ids;
    }
    // The per-frame time step, as the frame system broadcasts it (its
    // seconds do not matter: the roll follows the millisecond clock).
    void Step() {
        FrameTimeRecord step{0.5f, 0.5f};
        FrameDispatch(frame, FRAME_MSG_TIME_ADVANCED, reinterpret_cast<uintptr_t>(&step), 0);
    }
    static std::vector<uint32_t> Range(uint32_t first, uint32_t last) {
        std::vector<uint32_t> r;
        for (uint32_t i = first; i <= last; ++i) r.push_back(i);
        return r;
    }
    FrameId    frame = 0;
    PropBlock* previous = nullptr;
    PropBlock* block = nullptr;
};

TEST_F(Credits, EachChapterListsItsOwnRowsOnce) {
    Make(CREDITS_STYLE_DIALOG);
    struct Case {
        uint32_t              chapter;
        std::vector<uint32_t> rows;
    } cases[] = {
        {3, Range(42, 126)}, {2, Range(1, 41)}, {4, Range(127, 209)}, {4, Range(127, 209)}, {5, {}}, {1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chapter);
        FrameSendMessage(frame, CREDITS_SHOW_CHAPTER, c.chapter, 0);
        EXPECT_EQ(c.rows, Rows());
        EXPECT_EQ(int32_t(c.chapter - 1), CtlDropListGetSelection(FrameGetChild(frame, 1)));
    }
}

TEST_F(Credits, TheDropListOffersChaptersOneToFiveAndShowsThePick) {
    Make(CREDITS_STYLE_DIALOG);
    const FrameId chapters = FrameGetChild(frame, 1);
    ASSERT_NE(0u, chapters);
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(i + 1, CtlDropListGetItemValue(chapters, i));
    FrameSendMessage(frame, CREDITS_SHOW_CHAPTER, 5, 0);
    // The user picks item 1: the drop list tells the frame.
    CtlSet81(chapters, 1);
    FrameNotifyParent(chapters, 6, 1, 0);
    EXPECT_EQ(Range(1, 41), Rows());
    EXPECT_EQ(1, CtlDropListGetSelection(chapters));
}

TEST_F(Credits, TheRollAdvancesSixteenUnitsASecondAndEndsPastItsEnd) {
    Make(0);
    EXPECT_EQ(0u, FrameGetChild(frame, 1));  // no drop list
    FrameSendMessage(frame, CREDITS_SHOW_CHAPTER, 3, 0);
    EXPECT_EQ(Range(42, 126), Rows());
    CCredits* c = CreditsGet(frame);
    ASSERT_NE(nullptr, c);
    // The context clock only moves forward: each case starts from where it
    // stands (one of them just before the clock wraps).
    struct Case {
        const char* name;
        uint32_t    before, elapsed;  // where the clock goes first (0: stays)
        float       position, end, expected;
    } cases[] = {
        {"a quarter second", 0, 250, 10, 100, 14},
        {"across the clock's wrap", 0xFFFFFF00u, 512, 0, 100, 8.192f},
        {"exactly to the end", 0, 1000, 84, 100, 100},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        if (k.before) TimeAdvance(k.before - TimeGetMs());
        c->lastUpdate = TimeGetMs();
        c->position = k.position;
        c->endPosition = k.end;
        TimeAdvance(k.elapsed);
        Step();
        ASSERT_TRUE(FrameIsValid(frame));
        EXPECT_NEAR(k.expected, c->position, 1e-3);
        EXPECT_EQ(TimeGetMs(), c->lastUpdate);
    }
    EXPECT_LT(TimeGetMs(), 0x1000u);  // the clock did wrap
    // Steps 10 ms and 50 ms apart both keep the pace.
    for (uint32_t step : {10u, 50u}) {
        c->position = 0;
        c->endPosition = 1000;
        for (uint32_t t = 0; t < 1000; t += step) {
            TimeAdvance(step);
            Step();
        }
        EXPECT_NEAR(16.0f, c->position, 1e-3) << step;
    }
    // One step past the end ends the roll.
    c->endPosition = c->position + 0.01f;
    TimeAdvance(10);
    Step();
    EXPECT_FALSE(FrameIsValid(frame));
}

TEST_F(Credits, TheRollsPlacementSetsItsEndAndItTakesNoPointer) {
    Make(0);
    FrameSendMessage(frame, CREDITS_SHOW_CHAPTER, 2, 0);
    Tick();
    CCredits* c = CreditsGet(frame);
    ASSERT_NE(nullptr, c);
    const FrameId list = FrameGetChild(frame, 0);
    FramePoint pos;
    FrameSize  size, parent;
    uint32_t   anchors = 0;
    FrameGetGeometry(list, &pos, &size, &parent, &anchors);
    EXPECT_EQ(-size.height, pos.y);
    EXPECT_FLOAT_EQ(size.height + 300.0f, c->endPosition);
    EXPECT_EQ(0u, FrameSetMouseMask(frame, 0, 0));  // the masks left
    EXPECT_EQ(0u, FrameSetMouseMask(list, 0, 0));
}

}  // namespace
