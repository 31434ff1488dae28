// The quantity entry: the clamp to step and maximum, one spinner press in
// each direction at the edges (0, 1, step - 1, the maximum, the largest
// value), typed values, and what its messages show and tell the parent.
#include "Ui/Game/Vendor/VnQuantity.h"

#include "Engine/Controls/CtlEdit.h"
#include "Tests/Ui/Game/Vendor/VnFixture.h"
#include "Ui/Controls/UiCtlSpinner.h"

using namespace vntest;

namespace {

TEST(VnQuantityClamp, KeepsTheValueBetweenTheStepAndTheMaximumOnAMultipleOfTheStep) {
    struct Case {
        uint32_t v, step, maximum, want;
    };
    const Case cases[] = {
        {12, 5, 23, 10}, {2, 5, 23, 5}, {40, 5, 23, 23}, {23, 5, 23, 20}, {0, 5, 23, 5},
        {7, 1, 10, 7},   {0, 1, 10, 1}, {9, 0, 10, 9},   {0xFFFFFFFF, 7, 0xFFFFFFFF, 0xFFFFFFFC},
        // A maximum below the step: the step must not lift the value past it.
        {3, 5, 3, 3},    {0, 5, 3, 3},  {1, 5, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VnQuantityClamp(c.v, c.step, c.maximum), c.want) << c.v << " step " << c.step << " max " << c.maximum;
}

TEST(VnQuantityStep, ADownPressNeverGoesBelowTheMinimumAndAnUpPressNeverPastTheMaximum) {
    // The smallest quantity is the step: a press down from a value below it
    // (only reachable after the step grew without a re-clamp) gives the step,
    // and from the step it stays there.
    struct Case {
        uint32_t value, step, maximum;
        bool     up;
        uint32_t want;
    };
    const Case cases[] = {
        {0, 5, 23, false, 5},  {1, 5, 23, false, 5},  {4, 5, 23, false, 5},  {5, 5, 23, false, 5},
        {23, 5, 23, false, 15}, {10, 5, 23, false, 5},
        {0, 5, 23, true, 5},   {1, 5, 23, true, 5},   {4, 5, 23, true, 5},   {20, 5, 23, true, 23},
        {23, 5, 23, true, 23},
        // Wrapping past the largest value gives the maximum, not a small value.
        {0xFFFFFFFE, 5, 0xFFFFFFFF, true, 0xFFFFFFFF - 0xFFFFFFFF % 5}, {0xFFFFFFFF, 1, 0xFFFFFFFF, true, 0xFFFFFFFF},
        // A maximum below the step is the only value.
        {3, 5, 3, false, 3}, {3, 5, 3, true, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VnQuantityStep(c.value, c.step, c.maximum, c.up), c.want)
            << c.value << (c.up ? " up" : " down") << " step " << c.step << " max " << c.maximum;
}

std::vector<uint32_t> g_values;
uint32_t OwnerProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
    if (rec->frame && rec->msg == FRAME_MSG_NOTIFY && n && n->childId == 1 && n->code == VN_QUANTITY_NOTIFY_CHANGED)
        g_values.push_back(uint32_t(n->wparam));
    return FrameCallNext(rec, w, l);
}

class VnQuantityTest : public VnTest {
protected:
    FrameId q = 0;
    void SetUp() override {
        VnTest::SetUp();
        g_values.clear();
        const FrameId owner = FrameCreate(root, 0, 60, OwnerProc, 0, nullptr);
        const VnQuantityParams p{5, 23, 5};
        q = FrameCreate(owner, 0, 1, VnQuantityProc, reinterpret_cast<uintptr_t>(&p), nullptr);
        FrameSetRect(q, {0, 0}, {200, 30});
    }
    uint32_t Value() const {
        uint32_t v = 0;
        FrameSendMessage(q, VN_QUANTITY_MSG_GET, reinterpret_cast<uintptr_t>(&v), 0);
        return v;
    }
    std::u16string Shown() const {
        char16_t text[16] = {};
        CtlEditGetText(FrameGetChild(q, VN_QUANTITY_CHILD_EDIT), 16, text);
        return text;
    }
    void Type(const char16_t* text) {
        CtlEditSetText(FrameGetChild(q, VN_QUANTITY_CHILD_EDIT), text);
        FrameNotifyParent(FrameGetChild(q, VN_QUANTITY_CHILD_EDIT), CTL_EDIT_CHANGED, 0, 0);
    }
    void Spin(uint32_t code) { FrameNotifyParent(FrameGetChild(q, VN_QUANTITY_CHILD_SPINNER), code, 0, 0); }
};

TEST_F(VnQuantityTest, TypedAndSpunValuesAreClampedAndToldTheOwnerSetValuesAreShownOnly) {
    EXPECT_EQ(Shown(), u"5");
    Type(u"12");
    EXPECT_EQ(Value(), 10u);
    Type(u"2");
    Type(u"40");
    EXPECT_EQ(Value(), 23u);
    EXPECT_EQ(g_values, (std::vector<uint32_t>{10, 5, 23}));
    // The box keeps what was typed until it loses the focus.
    EXPECT_EQ(Shown(), u"40");
    FrameNotifyParent(FrameGetChild(q, VN_QUANTITY_CHILD_EDIT), CTL_EDIT_FOCUS_LOST, 0, 0);
    EXPECT_EQ(Shown(), u"23");
    Spin(UI_SPINNER_NOTIFY_DOWN);
    EXPECT_EQ(Value(), 15u);
    EXPECT_EQ(Shown(), u"15");
    g_values.clear();
    // The owner's own changes are shown but not told back.
    FrameSendMessage(q, VN_QUANTITY_MSG_SET_MAX, 12, 0);
    EXPECT_EQ(Value(), 12u);
    EXPECT_EQ(Shown(), u"12");
    FrameSendMessage(q, VN_QUANTITY_MSG_SET, 1, 0);
    EXPECT_EQ(Value(), 5u);
    // Down from the step stays at the step, and tells nothing new.
    Spin(UI_SPINNER_NOTIFY_DOWN);
    EXPECT_EQ(Value(), 5u);
    EXPECT_TRUE(g_values.empty());
}

}  // namespace
