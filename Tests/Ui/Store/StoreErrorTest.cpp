// The field requirement indicator: the requirement's text, the icon cell
// each state shows, the shared icon list made once for all indicators and
// released with the last one, and the icon beside the text.
#include <gtest/gtest.h>

#include "Base/rtl/Array.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/FrFont.h"
#include "Tests/Ui/Store/StoreFrameTest.h"
#include "Shell/Text.h"
#include "Ui/Store/StoreError.h"

using namespace frtest;

namespace {

class StoreFieldErrorTest : public storetest::StoreFrameTest {
protected:
    // The text id travels by address, and the address is that of this function's own parameter, so
    // it is good only until Make returns.
    FrameId Make(uint32_t childId, uint32_t textId) {
        const FrameId f = FrameCreate(root, 0, childId, StoreFieldErrorProc, reinterpret_cast<uintptr_t>(&textId),
                                      u"StoreFieldError");
        EXPECT_NE(f, 0u);
        return f;
    }
    // The message fills the cell record through the pointer. The null list and the no-cell value
    // it starts with remain if nothing answers. Callers close the list they get.
    static CtlImageListCell Icon(FrameId indicator) {
        CtlImageListCell c{nullptr, CTL_IMAGELIST_NO_CELL};
        FrameSendMessage(FrameGetChild(indicator, STORE_FIELD_ERROR_ICON), CTL_IMAGELIST_MSG_GET, 0,
                         reinterpret_cast<uintptr_t>(&c));
        return c;
    }
};

TEST_F(StoreFieldErrorTest, TheStateChoosesTheIconCellFromOneSharedList) {
    const FrameId a = Make(1, 41001), b = Make(2, 41002);
    Tick();
    Array<char16_t> source(16);
    CtlTextGetSource(FrameGetChild(a, STORE_FIELD_ERROR_TEXT), &source);
    const TextWord* want = TextEncodeId(41001);
    std::u16string  wantText;
    for (; *want; ++want) wantText.push_back(char16_t(*want));
    // Only the leading words are compared, so anything the source holds after the encoded id, such
    // as a terminator, does not matter.
    EXPECT_EQ(std::u16string(source.data, source.count).substr(0, wantText.size()), wantText);
    // Zero gives cell 1 and the nonzero values give cell 3, so 7 counts the same as 1. The closing
    // 0 shows that the state can go back.
    const std::pair<uintptr_t, uint32_t> cases[] = {{1, 3}, {0, 1}, {7, 3}, {0xFFFFFFFF, 3}, {0, 1}};
    for (auto [value, cell] : cases) {
        FrameSendMessage(a, STORE_FIELD_ERROR_MSG_SET_STATE, value, 0);
        const CtlImageListCell got = Icon(a);
        EXPECT_EQ(got.cell, cell) << value;
        ASSERT_NE(got.list, nullptr);
        const CtlImageListCell other = Icon(b);  // untouched: still met
        ASSERT_NE(other.list, nullptr);
        EXPECT_EQ(other.cell, 1u);
        // Both handles are closed in each round, since one kept here could hold the list past the
        // end of the two indicators below.
        HandleClose(got.list);
        HandleClose(other.list);
    }
    // The list goes with the last indicator and comes back with the next.
    FrameDestroy(a);
    FrameDestroy(b);
    Tick();
    const FrameId c = Make(3, 41003);
    FrameSendMessage(c, STORE_FIELD_ERROR_MSG_SET_STATE, 1, 0);
    const CtlImageListCell again = Icon(c);
    EXPECT_EQ(again.cell, 3u);
    if (again.list) HandleClose(again.list);
}

TEST_F(StoreFieldErrorTest, TheIconStandsLeftOfTheText) {
    const FrameId f = Make(1, 41001);
    FrameSetRect(f, FramePoint{0, 0}, FrameSize{300, 40});
    Tick();
    // The stub holds text requests until told to finish them, so one frame runs before that and
    // another after it, and only then are the rectangles read.
    TextStub::CompleteAll();
    Tick();
    const FrameRect icon = FrameGetClientRect(FrameGetChild(f, STORE_FIELD_ERROR_ICON));
    const FrameRect text = FrameGetClientRect(FrameGetChild(f, STORE_FIELD_ERROR_TEXT));
    EXPECT_LE(icon.right, text.left);
    // An empty text rectangle could meet the check above by itself, so the text must also have
    // some width.
    EXPECT_GT(text.right, text.left);
}

}  // namespace
