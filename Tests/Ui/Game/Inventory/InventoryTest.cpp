// The Inventory window: the bag it shows at opening (the preference, or
// bag 4 while the aggregate window vetoes), clicks and toggles on the bag
// row, bag hotkeys, a swapped or removed bag closing its pane, stored gold
// swallowed anywhere on it, and its texts and form in the game data.
#include <algorithm>

#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/Inventory/InvFixture.h"
#include "Ui/Game/Inventory/InvBag.h"
#include "Ui/Game/Inventory/InvSlot.h"
#include "Ui/Game/Inventory/Inventory.h"

namespace {

// The veto the owner answers with. It is a global because the handler is a plain function that has
// no access to the test object.
uint32_t g_veto = 0;
uint32_t VetoingOwner(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_NOTIFY) {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        // The asker passes the address of its answer in wparam, and the veto is written there. The
        // message is still handed on afterwards, so the owner's other handlers get it too.
        if (n->code == INVENTORY_NOTIFY_MAY_SHOW && n->wparam) *reinterpret_cast<uint32_t*>(n->wparam) = g_veto;
    }
    return FrameCallNext(rec, w, l);
}

class InventoryTest : public InvFixture {
protected:
    void SetUp() override {
        InvFixture::SetUp();
        PrResetForTest();
        PrLoad();
        FrameAddHandler(owner, VetoingOwner, 0);
        g_veto = 0;
        // Items 50, 51 and 54 form the bags at 0, 1 and 4. Positions 2 and 3 stay without a bag
        // item, and the tests below use them as the empty slots.
        for (uint32_t b : {0u, 1u, 4u}) BagFormedBy(50 + b, b);
    }
    void TearDown() override {
        PrResetForTest();
        InvFixture::TearDown();
    }
    // A carried bag formed by a bag item.
    void BagFormedBy(uint32_t item, uint32_t index) {
        bool existed = false;
        ItemClient::CItem* it = ItemCliItemSetInfo(item, 1, 3, 0, 0, 1, 0, 0, 0, &existed);
        ItemCliItemSetName(it, 0, 1, u"Bag", {});
        ItemClient::CBag* bag = ItemCliBagNew();
        ItemCliBagInit(bag, 1, index, 200 + index, 5, it);
        ASSERT_EQ(ItemCliInvAttachProvidedBag(inv, bag, index), nullptr);
    }
    FrameId Window() { return FrameCreate(owner, 0, 35, InventoryProc, 0, nullptr); }
    static uint32_t Shown(FrameId w) {
        // Starts from 99, an index no test expects, so a window that does not answer cannot pass
        // as showing a bag.
        uint32_t b = 99;
        FrameSendMessage(w, INVENTORY_MSG_GET_SHOWN, 0, reinterpret_cast<uintptr_t>(&b));
        return b;
    }
    static FrameId Row(FrameId w) { return FrameGetChild(w, INVENTORY_CHILD_BAGS); }
    // The row's children are numbered by bag index. A slot that cannot be read records a failure
    // and yields a zeroed state, so the test runs on.
    static InvSlotState BagSlot(FrameId w, uint32_t i) {
        InvSlotState s{};
        EXPECT_TRUE(InvSlotGet(FrameGetChild(Row(w), i), &s));
        return s;
    }
    static void Click(FrameId w, uint32_t slot) {
        const FramePoint p{0, 0};
        // Sends the row the notification of a click on this slot, without going through the mouse.
        // The point lives only for this call.
        FrameNotifyParent(FrameGetChild(Row(w), slot), INV_SLOT_NOTIFY_CLICK, reinterpret_cast<uintptr_t>(&p), 0);
    }
};

TEST_F(InventoryTest, OpeningShowsThePreferredBagOrBag4WhileVetoedAndNoneWithoutAPreference) {
    // The preference holds the bag index plus one, with 0 for none: 2 opens bag 1, and 4 means bag
    // 3, which has no bag item, so nothing is shown. A veto leads to bag 4 whatever the
    // preference, even with none.
    const struct {
        uint32_t pref, veto, shown;
    } cases[] = {{0, 0, BAG_INDEX_NONE}, {2, 0, 1}, {2, 1, 4}, {0, 1, 4}, {4, 0, BAG_INDEX_NONE}};  // bag 3 has no bag item
    for (const auto& c : cases) {
        PrSetValue(INVENTORY_PREF_BAG, c.pref);
        // Both settings have to be in place before the window is created, since the bag is chosen
        // at opening.
        g_veto = c.veto;
        const FrameId w = Window();
        EXPECT_EQ(Shown(w), c.shown) << c.pref << " " << c.veto;
        if (c.shown != BAG_INDEX_NONE) {
            EXPECT_TRUE(FrameIsValid(FrameGetChild(w, c.shown)));
            EXPECT_EQ(BagSlot(w, c.shown).cellKind, uint32_t(INV_CELL_SELECTED));
        }
        FrameDestroy(w);
    }
}

TEST_F(InventoryTest, ClicksShowABagAndAToggleOfTheShownBagClosesItWithoutForgettingIt) {
    const FrameId w = Window();
    EXPECT_EQ(BagSlot(w, 0).item, 50u);
    EXPECT_EQ(BagSlot(w, 0).flags, INV_BAGS_SLOT_FLAGS);
    // Three cell kinds tell the slots apart: 11 for a slot without a bag, 10 for a bag that is not
    // shown (checked at the end), and INV_CELL_SELECTED for the shown one.
    EXPECT_EQ(BagSlot(w, 2).cellKind, 11u);
    Click(w, 1);
    EXPECT_EQ(Shown(w), 1u);
    EXPECT_EQ(PrGetValue(INVENTORY_PREF_BAG), 2u);
    Click(w, 1);
    EXPECT_EQ(Shown(w), 1u) << "a click on the shown bag keeps it";
    // A click on an empty slot closes the shown bag, unlike a hotkey for one, which leaves it
    // open.
    Click(w, 3);
    EXPECT_EQ(Shown(w), BAG_INDEX_NONE) << "no bag in slot 3";
    // Showing a bag by message stores the preference as a click does: it was 2 after bag 1 and is
    // found as 1 below, for bag 0.
    FrameSendMessage(w, INVENTORY_MSG_SHOW_BAG, 0, 0);
    EXPECT_EQ(Shown(w), 0u);
    FrameSendMessage(w, INVENTORY_MSG_TOGGLE_BAG, 0, 0);
    EXPECT_EQ(Shown(w), BAG_INDEX_NONE);
    // The pane is gone as a child, not merely disabled.
    EXPECT_FALSE(FrameGetChild(w, 0));
    EXPECT_EQ(PrGetValue(INVENTORY_PREF_BAG), 1u) << "closing keeps the preference";
    EXPECT_EQ(BagSlot(w, 0).cellKind, 10u);
}

TEST_F(InventoryTest, BagHotkeysShowCarriedBagsAndIgnoreEmptySlots) {
    PrSetValue(INVENTORY_PREF_BAG, 0);
    const FrameId w = Window();
    // Forgets what was heard while the window opened, so that the list at the end holds only what
    // the hotkeys caused.
    g_heard.clear();
    const auto key = [&](uint32_t action) {
        const FrameKeyRecord k{action, 0, 0};
        FrameDispatch(w, FRAME_MSG_KEY_DOWN, reinterpret_cast<uintptr_t>(&k), 0);
    };
    key(INVENTORY_ACTION_FIRST_BAG + 1);
    EXPECT_EQ(Shown(w), 1u);
    key(INVENTORY_ACTION_FIRST_BAG + 3);
    EXPECT_EQ(Shown(w), 1u) << "bag 3 has no bag item";
    // Both notifications come from the first hotkey, the aggregate window being told to close
    // before the bag is announced. The key for the empty slot adds none.
    EXPECT_EQ(Codes(35), (std::vector<uint32_t>{INVENTORY_NOTIFY_CLOSE_AGGREGATE, INVENTORY_NOTIFY_BAG_SHOWN}));
}

TEST_F(InventoryTest, ASwappedOrRemovedShownBagClosesItsPane) {
    const FrameId w = Window();
    Click(w, 1);
    // The bag formed by item 51 moves to position 2 and is still carried, yet its pane closes and
    // does not follow it. Position 2 had no bag, so position 1 ends up empty.
    ASSERT_EQ(ItemCliInvSwapBags(inv, 1, 2), nullptr);
    EXPECT_EQ(Shown(w), BAG_INDEX_NONE);
    EXPECT_EQ(BagSlot(w, 2).item, 51u) << "the row follows the swap";
    EXPECT_EQ(BagSlot(w, 1).item, 0u);
    Click(w, 0);
    // The bag is detached directly in the inventory. The window gets no message from the test and
    // has to notice the change by itself.
    ItemCliInvDetachProvidedBag(inv, inv->bags[0]);
    EXPECT_EQ(Shown(w), BAG_INDEX_NONE);
    EXPECT_EQ(BagSlot(w, 0).item, 0u);
}

// Stored gold, and an item dragged out of the trade cart (which then
// leaves the cart), are swallowed anywhere on the window; carried gold and
// plain items are not.
TEST_F(InventoryTest, StoredGoldAndATradeCartItemAreSwallowedAnywhereOnTheWindow) {
    const FrameId w = Window();
    const struct {
        uint32_t kind;
        int32_t  answer;
    } cases[] = {{4, 5}, {7, 5}, {3, -1}, {5, -1}};
    for (const auto& c : cases) {
        // Set anew for each kind, so a 5 from the round before cannot carry over. Leaving it at -1
        // counts as not taking the drop.
        int32_t answer = -1;
        const uint32_t gold = 10;
        const FrameDragRecord d{0, 0, c.kind, &gold, reinterpret_cast<uintptr_t>(&answer), 0, 0};
        FrameDispatch(w, FRAME_MSG_DROP_QUERY, reinterpret_cast<uintptr_t>(&d), 0);
        EXPECT_EQ(answer, c.answer) << c.kind;
    }
}

// The window's preferred size is its content's: the same for any room it is
// offered (the separator, which fills any width, does not widen it), and,
// laid out at that size, the stack from the roster down to the shown bag
// pane fills it exactly, nothing sticking out.
TEST_F(InventoryTest, TheWindowMeasuresToItsContentAndLaidOutAtThatSizeHoldsEveryChild) {
    const FrameId w = Window();
    // The round without a bag has to come last: it closes the pane by toggling the shown bag,
    // which is bag 4 by then.
    for (uint32_t bag : {0u, 4u, uint32_t(BAG_INDEX_NONE)}) {
        SCOPED_TRACE(bag);
        if (bag != BAG_INDEX_NONE) FrameSendMessage(w, INVENTORY_MSG_SHOW_BAG, bag, 0);
        else FrameSendMessage(w, INVENTORY_MSG_TOGGLE_BAG, Shown(w), 0);
        ASSERT_EQ(Shown(w), bag);
        const FrameSize size = FrameMeasure(w, {0, 0});
        // One room is large and one just 300 bigger each way than the content. A child that grew
        // with the room would change the measure in at least one of them.
        for (FrameSize room : {FrameSize{1280, 1024}, FrameSize{size.width + 300, size.height + 300}}) {
            const FrameSize s = FrameMeasure(w, room);
            EXPECT_FLOAT_EQ(s.width, size.width);
            EXPECT_FLOAT_EQ(s.height, size.height);
        }
        ASSERT_GT(size.width, 0);
        // Keeps the window, placed at 100, within the 1280 wide owner, and fails if the separator
        // has stretched it to a huge width.
        ASSERT_LT(size.width, 1000);
        FrameSetRect(owner, {0, 0}, {1280, 1024});
        FrameSetRect(w, {100, 100}, size);
        FrameRunLayout();
        const FrameRect box = FrameGetClientRect(w);
        // Vertical coordinates grow upwards, so top is the larger value. The search starts at the
        // top and each child can only bring it down.
        float lowest = box.top;
        for (uint32_t id : {0u, 1u, 2u, 3u, 4u, uint32_t(INVENTORY_CHILD_BAGS), uint32_t(INVENTORY_CHILD_EQUIPMENT),
                            uint32_t(INVENTORY_CHILD_SEPARATOR), uint32_t(INVENTORY_CHILD_ROSTER)}) {
            const FrameId c = FrameGetChild(w, id);
            // Bags that are not shown have no pane, and disabled children are left out of the fit.
            if (!c || !FrameIsEnabled(c)) continue;
            SCOPED_TRACE(id);
            const FrameRect r = FrameGetOuterRect(c);
            EXPECT_GE(r.left, box.left - 0.01f);
            EXPECT_LE(r.right, box.right + 0.01f);
            EXPECT_GE(r.bottom, box.bottom - 0.01f);
            EXPECT_LE(r.top, box.top + 0.01f);
            lowest = std::min(lowest, r.bottom);
        }
        // The checks above only keep children from sticking out. This one also rules out an empty
        // strip below the lowest of them.
        EXPECT_NEAR(lowest, box.bottom, 0.01f);
        if (bag != BAG_INDEX_NONE) {
            const FrameRect pane = FrameGetOuterRect(FrameGetChild(w, bag));
            EXPECT_NEAR(pane.bottom, box.bottom, 0.01f);
            EXPECT_GT(pane.right - pane.left, 0);
        }
    }
}

TEST(InventoryData, TheWindowsTextsAndFormAreInTheGameData) {
    const auto texts = GameDataTexts();
    for (uint32_t id : {INVENTORY_TEXT_TITLE, INVENTORY_TEXT_TITLE_OF}) EXPECT_TRUE(texts.count(id)) << id;
    std::ifstream forms(std::string(VY_SOURCE_DIR) + "/Tools/Data/MkData/client/forms-96337.json");
    std::stringstream all;
    all << forms.rdbuf();
    // The names are searched with their quotes, so a longer name that merely contains one does not
    // count.
    for (const char* form : {"\"Inventory-Bags\"", "\"GmGoldEdit\"", "\"GmGoldSplit\"", "\"GmItemSplit\""})
        EXPECT_NE(all.str().find(form), std::string::npos) << form;
}

}  // namespace
