// The item details page: the price record it gives the price text, the
// status line by the cart's answer, the add-to-cart click with its fly-in
// record, and the skill list's toggle and close box.
#include <gtest/gtest.h>

#include <vector>

#include "Client/Net/DnApi.h"
#include "Engine/Controls/CtlBtn.h"
#include "Tests/Ui/Store/StoreCartOwnerTest.h"
#include "Tests/Ui/Store/StoreTestSupport.h"
#include "Ui/Store/StoreDetails.h"
#include "Ui/Store/StoreFile.h"
#include "Ui/Store/StoreHelpers.h"

using namespace frtest;

namespace {

class StoreDetails : public storetest::CartOwnerTest {
protected:
    std::vector<StoreFlyInRecord> flights;  // the fly-in records the page told its owner (code 6)
    FrameId                       page = 0;

    void OnOwnerNotice(const FrameNotifyRecord& n) override {
        if (n.code == 6 && n.wparam) flights.push_back(*reinterpret_cast<const StoreFlyInRecord*>(n.wparam));
    }
    void SetUp() override {
        CartOwnerTest::SetUp();
        page = FrameCreate(owner, 0, 1, StoreItemDetailsProc, 0, u"Details");
    }
    CStoreDetails* C() {
        CStoreDetails* c = nullptr;
        FrameSendMessage(page, STORE_DETAILS_MSG_GET_CONTROLLER, reinterpret_cast<uintptr_t>(&c), 0);
        return c;
    }
    void Notify(uint32_t child, uint32_t code) {
        FrameNotifyRecord n{};
        n.frame = FrameGetChild(page, child);
        n.childId = child;
        n.code = code;
        FrameDispatch(page, FRAME_MSG_NOTIFY, reinterpret_cast<uintptr_t>(&n), 0);
    }
    bool Shown(uint32_t c) { return FrameIsShown(FrameGetChild(page, c)); }
};

TEST_F(StoreDetails, ThePriceRecordHoldsTheItemsCardPricesInTheCartsCurrency) {
    StorePrices()->card[8][0] = 9.99f;
    StorePrices()->card[8][1] = 8.49f;
    StorePrices()->card[8][2] = 7.25f;
    StorePrices()->card[8][3] = 999.0f;
    FrameSendMessage(page, STORE_DETAILS_MSG_SHOW, 8, 0);
    EXPECT_EQ(C()->ShownItem(), 8);
    const StoreAmountRecord& a = C()->Amount();
    EXPECT_FLOAT_EQ(a.price[0], 9.99f);
    EXPECT_FLOAT_EQ(a.price[3], 999.0f);
    EXPECT_EQ(a.slot, cart.Currency());
    // An index outside the store shows nothing.
    FrameSendMessage(page, STORE_DETAILS_MSG_SHOW, 100, 0);
    EXPECT_EQ(C()->ShownItem(), -1);
}

TEST_F(StoreDetails, AnItemTheCartRefusesHidesTheButtonsAndShowsWhyUnlessItIsInTheCart) {
    // Items 37 to 42 need the first campaign, which this account lacks.
    const uint32_t reason = cart.CanAdd(37);
    ASSERT_NE(reason, uint32_t(STORE_ADD_OK));
    FrameSendMessage(page, STORE_DETAILS_MSG_SHOW, 37, 0);
    EXPECT_FALSE(Shown(STORE_DETAILS_CHILD_ADD));
    EXPECT_FALSE(Shown(STORE_DETAILS_CHILD_PHONE));
    EXPECT_TRUE(Shown(STORE_DETAILS_CHILD_STATUS));
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(page, STORE_DETAILS_CHILD_PRICE)));
    // The same item already in the cart: neither buttons nor status.
    cart.Add(37);
    EXPECT_EQ(C()->ShownItem(), 37);
    if (cart.CanAdd(37) != STORE_ADD_OK) {
        EXPECT_FALSE(Shown(STORE_DETAILS_CHILD_ADD));
        EXPECT_FALSE(Shown(STORE_DETAILS_CHILD_STATUS));
    }
    EXPECT_EQ(StoreDetailsStatusText(STORE_ADD_NEEDS_CAMPAIGN), 78980u);
    EXPECT_EQ(StoreDetailsStatusText(STORE_ADD_NEEDS_FIRST), 57695u);
    EXPECT_EQ(StoreDetailsStatusText(STORE_ADD_CART_FULL), 54242u);
    EXPECT_EQ(StoreDetailsCampaignText(52), 51655u);
}

TEST_F(StoreDetails, AddingFliesTheThumbnailAndPutsTheItemInTheCart) {
    ConstStoreItem d = *ConstStoreGetItem(8);
    d.images[0] = 5150;
    ConstStorePlaceholderSet(8, d);
    FrameSendMessage(page, STORE_DETAILS_MSG_SHOW, 8, 0);
    Notify(STORE_DETAILS_CHILD_ADD, 6);
    ASSERT_EQ(flights.size(), 1u);
    EXPECT_EQ(flights[0].fileId, 5150u);
    EXPECT_EQ(cart.GetQuantity(8), 1u);
    // Nothing shown: nothing added.
    FrameSendMessage(page, STORE_DETAILS_MSG_SHOW, uintptr_t(-1), 0);
    Notify(STORE_DETAILS_CHILD_ADD, 6);
    EXPECT_EQ(flights.size(), 1u);
}

TEST_F(StoreDetails, TheSkillListTogglesAndItsCloseBoxHidesItAndUnchecksTheToggle) {
    ConstStoreItem d = *ConstStoreGetItem(49);
    d.detailKind = 3;
    ConstStorePlaceholderSet(49, d);
    FrameSendMessage(page, STORE_DETAILS_MSG_SHOW, 49, 0);
    const FrameId list = FrameGetChild(page, STORE_DETAILS_CHILD_SKILLS);
    const FrameId toggle = FrameGetChild(page, STORE_DETAILS_CHILD_TOGGLE);
    EXPECT_TRUE(FrameIsEnabled(toggle));
    EXPECT_FALSE(FrameIsEnabled(list));
    Notify(STORE_DETAILS_CHILD_TOGGLE, 6);
    EXPECT_TRUE(FrameIsEnabled(list));
    FrameSendMessage(toggle, CTL_BTN_SET_CHECKED, 1, 0);
    Notify(STORE_DETAILS_CHILD_SKILLS, 1);
    EXPECT_FALSE(FrameIsEnabled(list));
    EXPECT_TRUE(FrameIsValid(list));
    uintptr_t checked = 1;
    FrameSendMessage(toggle, CTL_BTN_GET_CHECKED, 0, reinterpret_cast<uintptr_t>(&checked));
    EXPECT_EQ(checked, 0u);
    // A text item has no toggle.
    FrameSendMessage(page, STORE_DETAILS_MSG_SHOW, 8, 0);
    EXPECT_FALSE(FrameIsEnabled(toggle));
}

}  // namespace
