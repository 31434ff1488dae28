// The auxiliary and aggregate bag windows: the waiting items and the one
// accept request, the window closing with the last item taken out; the
// aggregate list of carried bags 0 to 3 that exist, rebuilt in the other
// style when the grid preference changes, and its height; the game view's
// relay between the Inventory window and the aggregate window; their texts
// and form in the game data.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "Engine/Controls/CtlFrameList.h"
#include "Shell/Pr.h"
#include "Tests/Client/State/LoopbackConn.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/Inventory/InvFixture.h"
#include "Ui/Game/GmWindow.h"
#include "Ui/Game/Inventory/InvAggregate.h"
#include "Ui/Game/Inventory/InvBag.h"
#include "Ui/Game/Inventory/InvSlot.h"
#include "Ui/Game/Inventory/Inventory.h"

namespace {

using charclitest::Loopback;
using charclitest::Wire;

// Runs the auxiliary and aggregate windows with the item client wired to a loopback connection, so
// that a test can compare the exact bytes a button press sends. TearDown undoes SetUp in reverse,
// and the base fixture goes up first and comes down last because the loopback is built on its
// channel_.
class InvAggregateTest : public InvFixture {
protected:
    std::unique_ptr<Loopback> lb;
    void SetUp() override {
        InvFixture::SetUp();
        PrResetForTest();
        PrLoad();
        frtest::TextStub::Bind();
        lb = std::make_unique<Loopback>(kChan, channel_);
        ItemCliSetConnection(lb->conn);
        // Reading Sent() also empties it. This call drops whatever was recorded during set-up, so
        // that the first Sent() in a test holds only what the test caused.
        lb->Sent();
    }
    void TearDown() override {
        // The item client lets go of lb->conn before the loopback that owns it is destroyed; the
        // other order would leave it with a dead connection.
        ItemCliSetConnection(nullptr);
        lb.reset();
        frtest::TextStub::Unbind();
        PrResetForTest();
        InvFixture::TearDown();
    }
    // Fakes the notice that an item left a slot and moves nothing in the item client. The four
    // words are on this call's stack, so a receiver may read them only during the broadcast.
    static void Left(uint32_t item, uint32_t bag, uint32_t slot) {
        const uint32_t n[4] = {5, item, bag, slot};
        FrameBroadcast(INV_NOTIFY_SLOT_LEFT, reinterpret_cast<uintptr_t>(n), 0);
    }
    // Probes ids 0 to 7 in turn, so the result is ascending whatever the order on screen, and an
    // entry with id 8 or more would go unnoticed.
    static std::vector<uint32_t> Listed(FrameId w) {
        std::vector<uint32_t> ids;
        for (uint32_t id = 0; id < 8; ++id)
            if (CtlFrameListGetItem(InvAggregateList(w), id)) ids.push_back(id);
        return ids;
    }
};

TEST_F(InvAggregateTest, TheAuxiliaryWindowAcceptsOnceAndClosesWithTheLastItemTakenOut) {
    // Slots 0 and 2 are filled and slot 1 stays empty, so two notices have to arrive before
    // nothing is left.
    ItemClient::CBag* aux = Bag(INV_AUX_BAG, 600, 3);
    Item(41, 11, 1, aux, 0);
    Item(42, 11, 1, aux, 2);
    const FrameId w = FrameCreate(owner, 0, 38, InvAuxiliaryProc, 0, nullptr);
    ASSERT_TRUE(FrameIsValid(w));
    for (uint32_t child : {1u, 2u, 3u}) EXPECT_TRUE(FrameIsValid(FrameGetChild(w, child))) << child;
    Press(FrameGetChild(w, INV_AUX_CHILD_ACCEPT));
    // One message 121 covers both items. It carries the bag's id 600, not the index INV_AUX_BAG
    // and not an item id, and comparing the whole buffer also rules out a second request.
    EXPECT_EQ(lb->Sent(), Wire(121).W32(600).b);
    Left(41, 0, 0);  // another bag's slot
    Left(41, INV_AUX_BAG, 0);
    // Two notices have named item 41 by now: the one for bag 0 must not count, and the one for the
    // auxiliary bag still leaves item 42 waiting.
    EXPECT_TRUE(FrameIsValid(w));
    Left(42, INV_AUX_BAG, 2);
    // The window has destroyed itself, so there is no FrameDestroy here. Both items are still in
    // the bag as far as the item client knows, which shows that the closing follows the notices.
    EXPECT_FALSE(FrameIsValid(w));
}

TEST_F(InvAggregateTest, AcceptingWithNothingWaitingSendsNothing) {
    // The bag exists but its three slots are empty, so the silence comes from having no items and
    // not from having no bag.
    Bag(INV_AUX_BAG, 600, 3);
    const FrameId w = FrameCreate(owner, 0, 38, InvAuxiliaryProc, 0, nullptr);
    Press(FrameGetChild(w, INV_AUX_CHILD_ACCEPT));
    EXPECT_TRUE(lb->Sent().empty());
    FrameDestroy(w);
}

TEST_F(InvAggregateTest, TheAggregateListsTheCarriedBagsThatExistAndFollowsTheGridPreference) {
    // Index 2 is left out to make a hole in the carried range, and index 4 lies just past its end;
    // neither may show up in the list.
    for (uint32_t i : {0u, 1u, 3u, 4u}) Bag(i, 100 + i, 10);
    const FrameId w = FrameCreate(owner, 0, 37, InvAggregateProc, 0, nullptr);
    ASSERT_TRUE(FrameIsValid(w));
    EXPECT_EQ(Listed(w), (std::vector<uint32_t>{0, 1, 3}));
    const FrameId list = InvAggregateList(w);
    EXPECT_EQ(FrameTestStyle(CtlFrameListGetItem(list, 0), INV_BAG_CONTINUOUS), 0u);
    // Three panes and two gaps of four.
    float panes = 0;
    for (uint32_t id : {0u, 1u, 3u}) panes += FrameMeasure(CtlFrameListGetItem(list, id), {400, 0}).height;
    // The missing bag 2 takes neither a pane nor a gap: three panes have two gaps, 2 * 4 = 8. A
    // gap kept for bag 2 would give 12.
    EXPECT_EQ(FrameMeasure(list, {400, 0}).height, panes + 8);
    // The preference is stored before the change is broadcast, so a window that reads the store
    // when it is told finds the new value.
    PrSetFlag(INV_AGGREGATE_PREF_CONTINUOUS, 1);
    const uint32_t flag[2] = {INV_AGGREGATE_PREF_CONTINUOUS, 1};
    FrameBroadcast(PR_MSG_FLAG, reinterpret_cast<uintptr_t>(flag), 0);
    EXPECT_EQ(Listed(w), (std::vector<uint32_t>{0, 1, 3}));
    // The list handle was fetched before the change and is used again here, so the list frame
    // itself has to outlive the rebuild of its panes.
    EXPECT_NE(FrameTestStyle(CtlFrameListGetItem(list, 0), INV_BAG_CONTINUOUS), 0u);
    FrameDestroy(w);
}

// A stand-in for the game view: its notifications go through the view's
// inventory relay.
uint32_t ViewProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    uint32_t result = 0;
    // A true return means that the relay consumed the message and that result is the answer;
    // anything else goes on to the next handler.
    if (InvViewMessage(rec, w, l, &result)) return result;
    return FrameCallNext(rec, w, l);
}
// Filled in order of arrival and shared by the whole program, so a test that reads it clears it
// first.
std::vector<uint32_t> g_inventoryMsgs;
uint32_t InventoryStandInProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == INVENTORY_MSG_AGGREGATE_OPENED || rec->msg == INVENTORY_MSG_AGGREGATE_CLOSED) {
        g_inventoryMsgs.push_back(rec->msg);
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

TEST_F(InvAggregateTest, TheViewTellsTheInventoryWhenTheAggregateOpensAndClosesAndVetoesBagsMeanwhile) {
    g_inventoryMsgs.clear();
    const FrameId view = FrameCreate(root_, 0, 6, ViewProc, 0, nullptr);
    // The child id comes from GmWindowChildId because the relay has to find the Inventory window
    // under the view by that id.
    const FrameId inventory = FrameCreate(view, 0, GmWindowChildId(GM_WINDOW_INVENTORY), InventoryStandInProc, 0, nullptr);
    uint32_t veto = 0;
    FrameNotifyParent(inventory, INVENTORY_NOTIFY_MAY_SHOW, reinterpret_cast<uintptr_t>(&veto), 0);
    EXPECT_EQ(veto, 0u);
    const FrameId aggregate = FrameCreate(view, 0, GmWindowChildId(GM_WINDOW_INV_AGGREGATE), InvAggregateProc, 0, nullptr);
    // The answer comes back through the pointer. veto was still 0 after the first question, so the
    // 1 can only come from this one, asked while the aggregate window exists.
    FrameNotifyParent(inventory, INVENTORY_NOTIFY_MAY_SHOW, reinterpret_cast<uintptr_t>(&veto), 0);
    EXPECT_EQ(veto, 1u);
    FrameDestroy(aggregate);
    // Comparing the whole list checks the order too, and that each message came exactly once.
    EXPECT_EQ(g_inventoryMsgs, (std::vector<uint32_t>{INVENTORY_MSG_AGGREGATE_OPENED, INVENTORY_MSG_AGGREGATE_CLOSED}));
    FrameDestroy(view);
}

TEST_F(InvAggregateTest, TheInventorysSetToggleOpensAndClosesTheEquipmentSetWindow) {
    const FrameId view = FrameCreate(root_, 0, 6, ViewProc, 0, nullptr);
    const FrameId inventory = FrameCreate(view, 0, GmWindowChildId(GM_WINDOW_INVENTORY), InventoryStandInProc, 0, nullptr);
    const uint32_t sets = GmWindowChildId(GM_WINDOW_INV_EQUIP_SET);
    // The same notification is sent twice with no arguments, so whether it opens or closes depends
    // on whether the set window exists at that moment.
    FrameNotifyParent(inventory, INVENTORY_NOTIFY_TOGGLE_EQUIP_SET, 0, 0);
    EXPECT_TRUE(FrameIsValid(FrameGetChild(view, sets)));
    FrameNotifyParent(inventory, INVENTORY_NOTIFY_TOGGLE_EQUIP_SET, 0, 0);
    EXPECT_FALSE(FrameIsValid(FrameGetChild(view, sets)));
    FrameDestroy(view);
}

TEST(InvAggregateData, TheWindowsTextsAndFormAreInTheGameData) {
    const auto texts = GameDataTexts();
    for (uint32_t id : {INV_AUX_TEXT_TITLE, INV_AUX_TEXT_ACCEPT, INV_AGGREGATE_TEXT_TITLE}) EXPECT_TRUE(texts.count(id)) << id;
    // If the file cannot be opened, the text stays empty and the search below fails, so a wrong
    // path does not pass unnoticed.
    std::ifstream forms(std::string(VY_SOURCE_DIR) + "/Tools/Data/MkData/client/forms-96337.json");
    std::stringstream all;
    all << forms.rdbuf();
    EXPECT_NE(all.str().find("\"Inventory-Aux\""), std::string::npos);
}

}  // namespace
