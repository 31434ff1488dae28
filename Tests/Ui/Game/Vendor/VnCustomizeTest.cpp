// The item customisation page: which items the pane enables, the price and
// the button by the carried gold, the one request and its answers, and an
// item customised already, which stays selectable but is never sent.
#include "Ui/Game/Vendor/VnCustomize.h"

#include "Client/State/CharCliRequest.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Shell/ClientStateBind.h"
#include "Shell/Pr.h"
#include "Tests/Ui/Game/Vendor/VnFixture.h"
#include "Ui/Game/Vendor/VnItem.h"
#include "Ui/Game/Vendor/VnPlayerInventory.h"

using namespace vntest;

namespace {

// Carry uses an id as the bag slot too, so the carried ids must differ. TearDown sweeps ids 1 to
// 99, and a new id has to stay in that range.
constexpr uint32_t kNpc = 300, kPouch = 90, kPrice = 50;
constexpr uint32_t kPlain = 1, kDone = 2, kPair = 3, kMarked = 4, kOrdinary = 5;
constexpr uint32_t kEligible = VN_CUSTOMIZE_FLAG_ELIGIBLE;

// Every test starts from the same five carried items and 100 gold. SetUp opens no page, so a test
// can still change items or gold before it calls Open.
class VnCustomizeTest : public VnTest {
protected:
    ItemClient::CBag* bag = nullptr;
    void SetUp() override {
        VnTest::SetUp();
        PrResetForTest();
        PrLoad();
        ItemCliBindTextSystem();
        bag = ItemCliBagNew();
        // The bag is given an item of its own, made but not carried, so it gets no slot among the
        // goods.
        ItemCliBagInit(bag, 1, 0, 100, 20, Make(kPouch, 1, 0));
        ASSERT_EQ(ItemCliInvAddBag(inv, bag), nullptr);
        PrSetFlag(VnBagPrefFlag(0), 1);
        // Apart from the plain one, each item differs from an acceptable one in a single respect:
        // customised already, a quantity of 2, the extra bit 0x80, or no eligible flag. A wrong
        // answer therefore points at one condition.
        Carry(kPlain, 1, kEligible);
        Carry(kDone, 1, kEligible)->customized = true;
        Carry(kPair, 2, kEligible);
        Carry(kMarked, 1, kEligible | 0x80);
        Carry(kOrdinary, 1, 0);
        Gold(100);
    }
    void TearDown() override {
        // The page goes first, so no frame is left showing an item while the items are destroyed.
        // The bag leaves the inventory before the sweep, which also reaches its own item, 90.
        FrameDestroyChildren(root);
        if (bag) ItemCliInvRemoveBag(inv, bag);
        for (uint32_t item = 1; item < 100; ++item)
            if (ItemClient::CItem* it = ItemCliFindItem(item)) ItemCliItemDestroy(it);
        ItemCliSetTextHooks(nullptr);
        VnTest::TearDown();
        // The preference set in SetUp would otherwise carry over into later tests.
        PrResetForTest();
    }
    // EXPECT is used since a gtest ASSERT cannot stand in a function that returns a value.
    static ItemClient::CItem* Make(uint32_t item, uint32_t quantity, uint32_t flags) {
        bool existed = false;
        ItemClient::CItem* it = ItemCliItemSetInfo(item, 1, 2, 0, 0, 1, 0, flags, 0, &existed);
        EXPECT_NE(it, nullptr);
        // The server's names are encoded texts (a customised one gets a mark
        // appended to it).
        ItemCliItemSetName(it, 5, quantity, Encoded(TextEncodeIdArgs(8, TEXT_PARAM_STR1, u"Blade", TEXT_PARAM_END)),
                           {});
        return it;
    }
    ItemClient::CItem* Carry(uint32_t item, uint32_t quantity, uint32_t flags) {
        ItemClient::CItem* it = Make(item, quantity, flags);
        EXPECT_EQ(ItemCliInvPutItem(inv, it, bag, item), nullptr);
        return it;
    }
    FrameId Open() {
        const VendorRecord r{VN_KIND_CUSTOMIZE, kNpc, kPrice, 1};
        Service(&r);
        return Page(0);
    }
    FrameId In(uint32_t id) const { return FrameGetChild(Page(0), id); }
    // The pane writes its answer through the pointer in the last argument; the result stays 0 if
    // nothing is written.
    FrameId Row(uint32_t item) const {
        FrameId row = 0;
        FrameSendMessage(In(VN_CUSTOMIZE_CHILD_INVENTORY), VN_INV_MSG_ROW, item, reinterpret_cast<uintptr_t>(&row));
        return row;
    }
    // A double click is two presses, the second with doubleClick set. The row is looked up again
    // for the second press, and frames settle once, after both.
    void Pick(uint32_t item, bool twice = false) {
        FrameMouseRecord press{FRAME_BUTTON_LEFT, 0, 5, 5, 1, 0, 0};
        FrameDispatch(Row(item), FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&press), 0);
        if (twice) {
            press.doubleClick = 1;
            FrameDispatch(Row(item), FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&press), 0);
        }
        Settle();
    }
    bool ButtonShown() const { return FrameIsShown(In(VN_CUSTOMIZE_CHILD_CUSTOMIZE)); }
    // Builds the expected message with the real sender, copies it from the end of the log and cuts
    // the log back. With one message logged, the log grows to 2 and returns to 1, so a comparison
    // with Sent() is not disturbed.
    static std::vector<uint32_t> Request(uint32_t item) {
        const size_t before = Sent().size();
        const uint32_t given[1] = {item};
        CharCliSendMerchantTransaction(VN_KIND_CUSTOMIZE, kPrice, 1, given, nullptr, 0, 0, nullptr, nullptr);
        std::vector<uint32_t> w = Sent().back();
        Sent().resize(before);
        return w;
    }
};

TEST_F(VnCustomizeTest, OnlyItemsThatAreOrCanBeCustomisedAreEnabled) {
    Open();
    const std::pair<uint32_t, bool> cases[] = {
        {kPlain, true}, {kDone, true}, {kPair, false}, {kMarked, false}, {kOrdinary, false}};
    // The filter returns 0 for an item it accepts. Refused items must still have a valid row, but
    // a disabled one.
    for (const auto& [item, on] : cases) {
        EXPECT_EQ(VnCustomizeFilter(item, 0) == 0, on) << item;
        ASSERT_TRUE(FrameIsValid(Row(item))) << item;
        EXPECT_EQ(FrameIsEnabled(Row(item)), on) << item;
    }
    EXPECT_NE(VnCustomizeFilter(77, 0), 0u) << "an item the item client does not know";
}

TEST_F(VnCustomizeTest, OneRequestAtThePriceAndItsAnswers) {
    Open();
    Pick(kPlain);
    EXPECT_EQ(VnItemGetItem(In(VN_CUSTOMIZE_CHILD_DETAIL)), kPlain);
    ASSERT_TRUE(ButtonShown());
    // The gold drops below the price: the button goes.
    Gold(kPrice - 1);
    FrameBroadcast(0x100000E9u, 0, 0);
    EXPECT_FALSE(ButtonShown());
    // The price itself is enough: 50 gold brings back the button that 49 hid.
    Gold(kPrice);
    FrameBroadcast(0x100000E9u, 0, 0);
    ASSERT_TRUE(ButtonShown());
    Click(In(VN_CUSTOMIZE_CHILD_CUSTOMIZE));
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{Request(kPlain)}));
    // The gold still covers the price here, so it is the pending request that hides the button.
    EXPECT_FALSE(ButtonShown());
    const uint32_t failed[2] = {VN_KIND_CUSTOMIZE, 5};
    FrameBroadcast(VN_NOTE_REQUEST_FAILED, reinterpret_cast<uintptr_t>(failed), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].childId, uint32_t(VN_CUSTOMIZE_CHILD_ERROR));
    EXPECT_EQ(Boxes()[0].text, Encoded(TextEncodeId(1085)));
    // With nothing pending a failure shows no box.
    FrameBroadcast(VN_NOTE_REQUEST_FAILED, reinterpret_cast<uintptr_t>(failed), 0);
    // The first failure ended the request, so the same broadcast again leaves the count at 1.
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(VnCustomizeTest, ACustomisedItemIsShownSoAndNeverSent) {
    Open();
    const FrameId row = Row(kDone);
    EXPECT_TRUE(FrameIsEnabled(FrameGetChild(row, VN_CUSTOMIZE_ROW_CHILD_CUSTOMIZED)));
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(Row(kPlain), VN_CUSTOMIZE_ROW_CHILD_CUSTOMIZED)));
    // A double click selects it and presses the button, which a hidden
    // button ignores: nothing goes to the server.
    Pick(kDone, true);
    EXPECT_EQ(VnItemGetItem(In(VN_CUSTOMIZE_CHILD_DETAIL)), kDone);
    // With 100 gold against a price of 50, the gold is not what hides the button here.
    EXPECT_FALSE(ButtonShown());
    EXPECT_TRUE(Sent().empty());
    // A double click on an item that can be customised sends it.
    Pick(kPlain, true);
    // The whole log is compared, so this also shows that the earlier double click sent nothing.
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{Request(kPlain)}));
}

}  // namespace
