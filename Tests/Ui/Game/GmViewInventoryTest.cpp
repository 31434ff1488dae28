// The game view's part in the inventory windows: the storage keeper's order
// opens a new storage window with its record, a dye dropped on an item
// opens the dye window, and the view tells the Inventory window when the
// aggregate window opens and closes.
#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Tests/Ui/Game/GmWindowHarness.h"
#include "Ui/Game/GmDye.h"
#include "Ui/Game/GmWindow.h"
#include "Ui/Game/Inventory/InvStorage.h"

namespace {

class GmViewInventoryTest : public gmwindowtest::WindowTest {
protected:
    PropBlock* block = nullptr;  // the client modules' state (the account client's features)
    void SetUp() override {
        gmwindowtest::WindowTest::SetUp();
        block = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block);
    }
    void TearDown() override {
        if (FrameIsValid(view)) FrameDestroy(view);
        ExeSetContext(nullptr);
        PropDestroy(block);
        gmwindowtest::WindowTest::TearDown();
    }
    FrameId Window(uint32_t kind) const { return FrameGetChild(view, GmWindowChildId(kind)); }
};

TEST_F(GmViewInventoryTest, TheStorageKeepersOrderOpensANewStorageWindow) {
    ASSERT_FALSE(Window(GM_WINDOW_INV_ACCOUNT));
    const uint32_t order[3] = {5, 1, 0};
    FrameBroadcast(0x10000040, reinterpret_cast<uintptr_t>(order), 0);
    const FrameId first = Window(GM_WINDOW_INV_ACCOUNT);
    ASSERT_TRUE(FrameIsValid(first));
    // The material storage flag made the material page.
    uintptr_t page = 0;
    FrameSendMessage(FrameGetChild(first, INV_ACCOUNT_CHILD_PAGES), 74, INV_ACCOUNT_MATERIAL_PAGE,
                     reinterpret_cast<uintptr_t>(&page));
    EXPECT_NE(page, 0u);
    FrameBroadcast(0x10000040, reinterpret_cast<uintptr_t>(order), 0);
    EXPECT_FALSE(FrameIsValid(first));
    EXPECT_TRUE(FrameIsValid(Window(GM_WINDOW_INV_ACCOUNT)));
}

TEST_F(GmViewInventoryTest, ADyeDroppedOnAnItemOpensTheDyeWindow) {
    ASSERT_FALSE(Window(GM_WINDOW_DYE));
    const uint32_t drop[2] = {30, 7};
    FrameBroadcast(0x1000018f, reinterpret_cast<uintptr_t>(drop), 0);
    EXPECT_TRUE(FrameIsValid(Window(GM_WINDOW_DYE)));
}

}  // namespace
