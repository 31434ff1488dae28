// The stat row on a started frame system: the number's text by its sign,
// the value box's least width, where both children go, and the boxed
// value's insets.
#include <gtest/gtest.h>

#include <string>

#include "Base/rtl/Array.h"
#include "Engine/Controls/CtlText.h"
#include "Shell/Text.h"
#include "Tests/Ui/Controls/SkinHarness.h"
#include "Ui/Controls/UiCtlStat.h"

using namespace skintest;

namespace {

std::u16string Words(const TextWord* t) {
    std::u16string s;
    for (; *t; ++t) s.push_back(char16_t(*t));
    return s;
}

class StatRow : public SkinTest {
protected:
    FrameId row = 0;
    void SetUp() override {
        SkinTest::SetUp();
        row = FrameCreate(Box("owner", root, 0, 0, 800, 600), 0, 1, UiCtlStatProc, 0, nullptr);
        FrameSetRect(row, {10, 10}, {300, 24});
    }
    std::u16string ValueSource() const {
        Array<char16_t> text;
        CtlTextGetSource(FrameGetChild(row, UI_STAT_CHILD_VALUE), &text);
        return text.count ? std::u16string(text.data) : std::u16string();
    }
};

TEST_F(StatRow, ANumberShowsItsSignThroughItsText) {
    struct Case {
        int32_t  n;
        uint32_t text, shown;
    } const cases[] = {{0, 4, 0}, {7, 4, 7}, {-3, 5, 3}, {INT32_MIN, 5, 0x80000000u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        FrameSendMessage(row, UI_STAT_SET_NUMBER, uintptr_t(uint32_t(c.n)), 0);
        TextStub::CompleteAll();
        EXPECT_EQ(ValueSource(), Words(TextEncodeIdArgs(c.text, TEXT_PARAM_NUM1, c.shown, TEXT_PARAM_END)));
    }
}

TEST_F(StatRow, TheValueBoxStaysAtLeast23WideAtTheRightAndTheLabelTakesTheLeft) {
    FrameSendMessage(row, UI_STAT_SET_LABEL, reinterpret_cast<uintptr_t>(TextEncodeId(11)), 0);
    FrameSendMessage(row, UI_STAT_SET_VALUE, reinterpret_cast<uintptr_t>(TextEncodeId(12)), 0);
    TextStub::CompleteAll();
    Tick();
    const FrameRect r = FrameGetClientRect(row), v = FrameGetOuterRect(FrameGetChild(row, UI_STAT_CHILD_VALUE)),
                    l = FrameGetOuterRect(FrameGetChild(row, UI_STAT_CHILD_LABEL));
    EXPECT_GE(v.right - v.left, UI_STAT_VALUE_MIN_WIDTH - 0.01f);
    EXPECT_NEAR(v.right, r.right, 0.51f);
    EXPECT_LE(l.left, v.left);
    EXPECT_LE(l.right, v.left - UI_STAT_SPACING + 0.51f);
    float answer[2] = {0, 0};
    FrameSizeQuery q{1000, 1000, answer};
    FrameDispatch(row, FRAME_MSG_SIZE_QUERY, reinterpret_cast<uintptr_t>(&q), 0);
    EXPECT_GE(answer[0], UI_STAT_VALUE_MIN_WIDTH + UI_STAT_SPACING);
    // The row's own insets, and the boxed value's: 2 all round but the top.
    EXPECT_EQ(Insets(row).bottom, 2.0f);
    EXPECT_EQ(Insets(row).top, 2.0f);
    EXPECT_EQ(Insets(row).left, 0.0f);
    const FrameRect vi = Insets(FrameGetChild(row, UI_STAT_CHILD_VALUE));
    EXPECT_EQ(vi.left, 2.0f);
    EXPECT_EQ(vi.bottom, 2.0f);
    EXPECT_EQ(vi.top, 0.0f);
}

}  // namespace
