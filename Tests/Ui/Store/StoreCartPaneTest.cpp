// The cart pane: a row per cart entry that fades out when the entry goes,
// the checkout button shown exactly while the cart is ready, a quantity of 0
// painting the name red, and row ids that stay below their limit over a long
// visit of adding and removing.
#include "Base/rtl/Handle.h"
#include <gtest/gtest.h>

#include <vector>

#include "Client/Net/DnApi.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlText.h"
#include "Tests/Ui/Store/StoreCartOwnerTest.h"
#include "Tests/Ui/Store/StoreTestSupport.h"
#include "Ui/Store/StoreCartPane.h"
#include "Ui/Store/StoreFile.h"

using namespace frtest;

namespace {

class StoreCartPane : public storetest::CartOwnerTest {
protected:
    std::vector<uint32_t> told;  // the owner's notices from 70 on: code x 10 + value
    FrameId               pane = 0;

    void OnOwnerNotice(const FrameNotifyRecord& n) override {
        if (n.code >= 70) told.push_back(n.code * 10 + uint32_t(n.wparam));
    }
    FrameId Pane(uint32_t style = 0) { return pane = FrameCreate(owner, style, 3, StoreCartPaneProc, 0, u"CartPane"); }
    CStoreCartPane* C() {
        CStoreCartPane* c = nullptr;
        FrameSendMessage(pane, STORE_PANE_MSG_GET_CONTROLLER, reinterpret_cast<uintptr_t>(&c), 0);
        return c;
    }
    // Frames until every fading row is gone.
    void Settle() {
        for (int i = 0; i < 40; ++i) Tick(16);
        FrameReleaseDeadIds();
    }
    bool CheckoutShown() { return FrameIsShown(FrameGetChild(pane, STORE_PANE_CHILD_CHECKOUT)); }
    // The rows the pane's list holds, leaving ones included.
    uint32_t Rows() { return FrameGetChildren(FrameGetChild(pane, STORE_PANE_CHILD_VIEW), nullptr, 0); }
};

TEST_F(StoreCartPane, RowsFollowTheCartAndTheCheckoutButtonItsReadiness) {
    cart.Add(3);
    Pane();
    EXPECT_NE(C()->RowOf(3), 0u);
    EXPECT_TRUE(CheckoutShown());
    cart.Add(8);
    EXPECT_NE(C()->RowOf(8), 0u);
    EXPECT_EQ(told.back(), 701u);

    // A quantity of 0 keeps the row, paints its name red, hides checkout.
    const FrameId row = C()->RowOf(8);
    const FrameId field = FrameGetChild(row, STORE_ROW_CHILD_QUANTITY);
    CtlEditSetText(field, u"0");
    FrameNotifyParent(field, 6, 0, 0);
    EXPECT_EQ(cart.GetQuantity(8), 0u);
    EXPECT_EQ(cart.Find(8), 1);
    EXPECT_FALSE(CheckoutShown());
    uint32_t colour = 0;
    FrameSendMessage(FrameGetChild(row, STORE_ROW_CHILD_NAME), CTL_TEXT_GET_COLOUR, 0, reinterpret_cast<uintptr_t>(&colour));
    EXPECT_EQ(colour, 0xFFFF0000u);
    cart.SetQuantity(8, 2);
    EXPECT_TRUE(CheckoutShown());

    // The remove button takes the entry out; the row fades and goes.
    FrameNotifyParent(FrameGetChild(row, STORE_ROW_CHILD_REMOVE), 6, 0, 0);
    EXPECT_EQ(cart.Find(8), -1);
    Settle();
    EXPECT_EQ(C()->RowOf(8), 0u);
    // Clearing: every row goes, then -1 matches none.
    cart.Clear();
    Settle();
    EXPECT_EQ(C()->RowOf(3), 0u);
    EXPECT_FALSE(CheckoutShown());
    EXPECT_EQ(told.back(), 700u);
}

TEST_F(StoreCartPane, ALongVisitKeepsRowIdsBelowTheirLimit) {
    Pane(STORE_CART_COMPACT);
    EXPECT_EQ(FrameGetChild(pane, STORE_PANE_CHILD_CHECKOUT), 0u);
    cart.Add(3);  // one row stays the whole visit
    for (uint32_t i = 0; i < STORE_CART_ROW_ID_LIMIT + 40; ++i) {
        cart.Add(8);
        cart.Remove(8);
        if (i % 64 == 0) Settle();
    }
    Settle();
    cart.Add(8);
    EXPECT_LT(C()->NextRowId(), STORE_CART_ROW_ID_LIMIT);
    EXPECT_NE(C()->RowOf(8), 0u);
    EXPECT_NE(C()->RowOf(3), 0u);
    EXPECT_NE(C()->RowOf(3), C()->RowOf(8));
    // No row outlived its entry: the visit's work per entry stays the same.
    EXPECT_EQ(Rows(), 2u);
}

// An entry that comes back while its old row fades out gets a row of its
// own, and its next removal fades that row, not the one already going.
TEST_F(StoreCartPane, AnEntryRemovedAgainWhileItsOldRowFadesLeavesNoRowBehind) {
    for (uint32_t style : {0u, STORE_CART_COMPACT}) {
        SCOPED_TRACE(style);
        Pane(style);
        cart.Add(3);
        cart.Add(8);
        const FrameId first = C()->RowOf(8);
        cart.Remove(8);
        EXPECT_EQ(C()->RowOf(8), 0u);
        cart.Add(8);
        const FrameId second = C()->RowOf(8);
        EXPECT_NE(second, 0u);
        EXPECT_NE(second, first);
        // A quantity goes to the entry's row, not the leaving one.
        cart.SetQuantity(8, 0);
        uint32_t colour = 0;
        FrameSendMessage(FrameGetChild(second, STORE_ROW_CHILD_NAME), CTL_TEXT_GET_COLOUR, 0,
                         reinterpret_cast<uintptr_t>(&colour));
        EXPECT_EQ(colour, 0xFFFF0000u);
        cart.Remove(8);
        EXPECT_EQ(Rows(), 3u);  // both rows of 8 fading out
        Settle();
        EXPECT_EQ(C()->RowOf(8), 0u);
        EXPECT_NE(C()->RowOf(3), 0u);
        EXPECT_EQ(Rows(), 1u);
        cart.Clear();
        Settle();
        EXPECT_EQ(Rows(), 0u);
        FrameDestroy(pane);
        FrameReleaseDeadIds();
    }
}

// A row that came and went leaves no handle behind: neither the pane's
// material nor the picture control's duplicate of it.
TEST_F(StoreCartPane, RowsThatComeAndGoCloseTheirPictureMaterial) {
    Pane();
    cart.Add(3);
    cart.Add(8);
    cart.Remove(8);
    Settle();
    const uint32_t live = HandleLiveCount();
    for (int i = 0; i < 30; ++i) {
        cart.Add(8);
        cart.Remove(8);
    }
    Settle();
    EXPECT_EQ(HandleLiveCount(), live);
    EXPECT_EQ(Rows(), 1u);
    EXPECT_NE(C()->RowOf(3), 0u);
}

}  // namespace
