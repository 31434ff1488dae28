// The item slot: the icon state its flags give, the salvage answers and
// upgrade sounds, the shared cell list counted by live slots, a click told
// from a drag by the 3-unit rule, the drop answers of each drag kind, the
// drops it reports, a drag that ends when the server takes the item away,
// and a drop of an item that is gone by then.
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/Inventory/InvFixture.h"
#include "Ui/Controls/GmCtlItemImage.h"
#include "Ui/Game/Inventory/InvSlot.h"

namespace {

// Flag bits and state bits are separate number spaces. Flag 0x20 comes out as state 0x40 and flag
// 0x40 as 0x80, but flag 0x800 comes out as 0x20, while 0x800 in a state is the drop highlight.
// The two 0x1000 rows pass an empty slot of kind 10, which by itself gives 1, so the exact 0x1000
// shows that the empty background is left out.
TEST(InvSlotRules, TheIconStateFollowsTheFlagsHighlightMarkerAndKind) {
    const struct {
        uint32_t flags;
        bool     highlight, inUse;
        uint32_t kind;
        bool     empty;
        uint32_t state;
    } cases[] = {
        {0, false, false, INV_CELL_NONE, true, 0},                // no kind: nothing
        {0, false, false, 10, true, 1},                           // an empty bag slot
        {0, false, false, 10, false, 0},
        {0, false, false, INV_CELL_SELECTED, false, 3},           // selected
        {0, false, false, INV_CELL_SELECTED_ALT, true, 3},
        {INV_SLOT_DIMMED, false, false, INV_CELL_SELECTED, false, 6},  // dimmed wins over selected
        {0x20, false, false, 10, false, 0x40},                    // marks move up a bit
        {0x40, false, false, 10, false, 0x80},
        {0x800, false, false, 10, false, 0x20},
        {0, true, false, 10, false, 0x800},                       // drop highlight
        {INV_SLOT_HIGHLIGHT, false, false, 10, false, 0x800},
        {INV_SLOT_DRAGGING | INV_SLOT_DIMMED, false, false, 10, true, 0x1000},  // dragging: no background bits
        {INV_SLOT_DIMMED, false, true, 10, true, 0x1000},          // offered in a trade likewise
        {INV_SLOT_TIP_ALTERNATE, false, false, 10, false, 0x100},
    };
    // The whole state is compared, so a stray extra bit fails a row just as a missing one does.
    for (const auto& c : cases)
        EXPECT_EQ(InvSlotIconState(c.flags, c.highlight, c.inUse, c.kind, c.empty), c.state)
            << std::hex << c.flags << " kind " << std::dec << c.kind;
}

// The last four rows repeat the first one (kind 3, type 2, no flags, answer 12) with a single
// input changed: the flag 0x10000000, type 3, type 29, or the upgrade mark. Each change alone
// turns 12 into 0. The kind 6 rows show the other split: flag 0x4000000 gives 11, no flag gives 0.
TEST(InvSlotRules, SalvageAnswersByKitKindAndTheTargetsFlags) {
    constexpr uint32_t kModel = 7, kNoModel = 1498;
    const struct {
        const char* what;
        uint32_t    kind, type, flags, model;
        bool        upgrade;
        uint32_t    answer;
    } cases[] = {
        {"kind 3 on a free item", 3, 2, 0, kModel, false, 12},
        {"kind 3 on a flagged item", 3, 2, 0x10000, kNoModel, false, 12},
        {"kind 1 on a free item without 0x420000", 1, 2, 0, kModel, false, 12},
        {"kind 1 on a free item with 0x20000", 1, 2, 0x20000, kModel, false, 11},
        {"kind 1 on a flagged item", 1, 2, 0x100000, kModel, false, 11},
        {"not free, flagged", 6, 2, 0x4000000, kModel, false, 11},
        {"not free, not flagged", 6, 2, 0, kModel, false, 0},
        {"not free with 0x800000", 1, 2, 0x800000 | 0x10000, kNoModel, false, 0},
        {"flag 0x100 makes it not free", 1, 2, 0x100, kModel, false, 0},
        {"never salvaged", 3, 2, 0x10000000, kModel, false, 0},
        {"a bag", 3, 3, 0, kModel, false, 0},
        {"type 29", 3, 29, 0, kModel, false, 0},
        {"an upgrade component", 3, 2, 0, kModel, true, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InvSlotSalvageAnswer(c.kind, c.type, c.flags, c.model, c.upgrade), c.answer) << c.what;
}

// 144762 is the fallback. Type 2 reaches it when neither flag is set, and type 40 reaches it even
// with 0x10000. For type 2 the flag picks the sound, 144763 for 0x10000 and 144764 for 0x100000,
// while types 35 and 36 share 144770.
TEST(InvSlotRules, UpgradeSoundsByItemTypeAndFlags) {
    const struct {
        uint32_t type, flags, sound;
    } cases[] = {{2, 0x10000, 144763}, {2, 0x100000, 144764}, {5, 0x10000, 144765}, {15, 0x100000, 144768},
                 {26, 0x10000, 144769}, {27, 0x100000, 144772}, {32, 0x10000, 144771}, {35, 0x100000, 144770},
                 {36, 0x10000, 144770}, {2, 0, 144762},         {40, 0x10000, 144762}};
    for (const auto& c : cases) EXPECT_EQ(InvSlotUpgradeSound(c.type, c.flags), c.sound) << c.type << " " << c.flags;
}

TEST(InvSlotData, TheSlotCellsAndCursorsAreInTheGameData) {
    const auto images = GameDataImageIds();
    for (uint32_t id : {INV_SLOT_FILE_FEMALE, INV_SLOT_FILE_MALE, INV_CURSOR_HOLD, INV_CURSOR_DROP, INV_CURSOR_NO_DROP,
                        INV_CURSOR_NO_OVERLAY, INV_CURSOR_TARGET, INV_CURSOR_SALVAGE, INV_CURSOR_SALVAGE_FREE})
        EXPECT_TRUE(images.count(id)) << "image " << id;
}

// Slots are created as children of owner and driven through frame messages. What they report is
// read back by child id with Codes and Last, so two slots in one test need different ids.
class InvSlotTest : public InvFixture {
protected:
    // 9 is the answer for a type that has no equip slot, so it doubles here as "nothing found
    // yet".
    uint32_t weaponType = 0, weaponClass = 9;
    void SetUp() override {
        InvFixture::SetUp();
        // Takes the first type with an equip slot; the loop ends because weaponClass is then no
        // longer 9. Type 3 is skipped because BagItem uses it for bags, which have drop rules of
        // their own.
        for (uint32_t t = 1; t < ITEMCLI_TYPE_COUNT && weaponClass == 9; ++t)
            if (t != 3 && ItemCliTypeGetEquipSlot(t) != 9) weaponType = t, weaponClass = ItemCliTypeGetEquipSlot(t);
        // With 9 left over, the gear slots would get the mask 1 << 9 and the equip cases would
        // test nothing.
        ASSERT_NE(weaponClass, 9u);
        // Type 11 stands for the item that cannot be equipped. If it had an equip slot, the cases
        // that expect a plain placement on the gear slot would lose their meaning.
        ASSERT_EQ(ItemCliTypeGetEquipSlot(11), 9u);
        // The key is child id * 256 + code. The drop test reads the words of exactly this pair, so
        // a slot whose drop words matter has to be child 50.
        g_heardWords = {50 * 256 + INV_SLOT_NOTIFY_DROP};
    }
    // Cell kind 10 is the plain bag cell of the icon table. A mask of 0 names no equip class; a
    // gear slot passes 1 << class.
    FrameId Slot(uint32_t id, uint32_t item, uint32_t flags, uint32_t mask = 0) {
        const FrameId s = FrameCreate(owner, 0, id, InvSlotFrameProc, 0, nullptr);
        FrameSetRect(s, {0, 0}, {52, 64});
        FrameSendMessage(s, INV_SLOT_MSG_SET_CELL, 10, 0);
        FrameSendMessage(s, INV_SLOT_MSG_SET_FLAGS, flags, 0);
        FrameSendMessage(s, INV_SLOT_MSG_SET_MASK, mask, 0);
        // Item 0 leaves the slot empty.
        FrameSendMessage(s, INV_SLOT_MSG_SET_ITEM, item, 0);
        return s;
    }
    // Returns a copy, so call it again after each message that may change the slot. The check is
    // an EXPECT because ASSERT cannot be used in a function that returns a value.
    static InvSlotState State(FrameId s) {
        InvSlotState st{};
        EXPECT_TRUE(InvSlotGet(s, &st));
        return st;
    }
    // The record lives on the stack and is valid only during the dispatch. The message goes
    // straight to the slot, with no hit test by this helper.
    static void Mouse(FrameId s, uint32_t msg, float x, float y, uint32_t dbl = 0) {
        const FrameMouseRecord m{0, dbl, x, y, 1, 0, 0};
        FrameDispatch(s, msg, reinterpret_cast<uintptr_t>(&m), 0);
    }
    // The answer of a drag of `kind` carrying `item` over the slot.
    static uint32_t Ask(FrameId s, uint32_t kind, uint32_t item) {
        // Starts at -1, so a slot that never writes an answer cannot pass for one that refuses.
        int32_t answer = -1;
        const FrameDragRecord d{0, 0, kind, &item, reinterpret_cast<uintptr_t>(&answer), 0, 0};
        FrameDispatch(s, FRAME_MSG_DROP_QUERY, reinterpret_cast<uintptr_t>(&d), 0);
        return uint32_t(answer);
    }
    static void DropOn(FrameId s, uint32_t kind, uint32_t item, uint32_t modifiers = 0) {
        // The query comes first, as in a real drag: the slot sets its hover state there, and its
        // answer travels on in the drop record.
        int32_t answer = int32_t(Ask(s, kind, item));
        const FrameDragRecord d{0, 0, kind, &item, reinterpret_cast<uintptr_t>(&answer), modifiers, 0};
        FrameDispatch(s, FRAME_MSG_DROPPED, reinterpret_cast<uintptr_t>(&d), 0);
    }
    // A bag item (type 3) that forms bag `index` holding `count` items.
    void BagItem(uint32_t item, uint32_t index, uint32_t count) {
        // The item has to exist before the bag, because ItemCliBagInit is given the item found by
        // its id.
        Item(item, 3, 1);
        ItemClient::CBag* bag = ItemCliBagNew();
        ItemCliBagInit(bag, 1, index, 300 + item, 5, ItemCliFindItem(item));
        // Null means the bag was attached. A failed ASSERT leaves only this helper, and the
        // calling test runs on.
        ASSERT_EQ(ItemCliInvAttachProvidedBag(inv, bag, index), nullptr);
        // Each bag item has eight content ids of its own: item 31 gives 648 and up, item 32 starts
        // at 656. A count above 8 would run into the ids of the next bag item.
        for (uint32_t i = 0; i < count; ++i) Item(400 + item * 8 + i, 11, 1, bag, int32_t(i));
    }
};

TEST_F(InvSlotTest, TheCellListLivesWhileAnySlotLives) {
    // Holds only if earlier tests left no slot alive, since the list is shared by all slots.
    EXPECT_EQ(InvSlotImageList(), nullptr);
    const FrameId a = Slot(50, 0, 0), b = Slot(51, 0, 0);
    EXPECT_NE(InvSlotImageList(), nullptr);
    FrameDestroy(a);
    EXPECT_NE(InvSlotImageList(), nullptr);
    FrameDestroy(b);
    EXPECT_EQ(InvSlotImageList(), nullptr);
}

// Less than 3 units between press and release is a click; 3 or more picks
// the item up. A double click reports only on a slot with an item.
TEST_F(InvSlotTest, AShortMoveIsAClickAndALongerOnePicksTheItemUp) {
    Item(21, 11, 1);
    const FrameId empty = Slot(51, 0, 0);
    // The last argument marks the press as a double click.
    Mouse(empty, FRAME_MSG_MOUSE_DOWN, 10, 10, 1);
    EXPECT_TRUE(Codes(51).empty()) << "a double click on an empty slot reports nothing";
    Mouse(empty, FRAME_MSG_MOUSE_DOWN, 10, 10);
    Mouse(empty, FRAME_MSG_MOUSE_UP, 10, 10);
    EXPECT_EQ(Codes(51), (std::vector<uint32_t>{INV_SLOT_NOTIFY_CLICK})) << "an empty slot is clicked too";

    const FrameId s = Slot(50, 21, INV_SLOT_ACCEPT_ITEMS);
    Mouse(s, FRAME_MSG_MOUSE_DOWN, 10, 10);
    Mouse(s, FRAME_MSG_MOUSE_MOVE, 12, 12);  // 8 < 9
    EXPECT_FALSE(FrameIsDragging());
    Mouse(s, FRAME_MSG_MOUSE_UP, 12, 12);
    // The double click is reported on the press itself; no release follows before the codes are
    // read.
    Mouse(s, FRAME_MSG_MOUSE_DOWN, 10, 10, 1);
    EXPECT_EQ(Codes(50), (std::vector<uint32_t>{INV_SLOT_NOTIFY_CLICK, INV_SLOT_NOTIFY_DOUBLE}));
    Mouse(s, FRAME_MSG_MOUSE_DOWN, 10, 10);
    // The distance is compared squared: 3 * 3 + 0 = 9 reaches the limit, whereas the 2 by 2 move
    // above gave 8. The limit itself already counts as a drag.
    Mouse(s, FRAME_MSG_MOUSE_MOVE, 13, 10);  // 9
    EXPECT_TRUE(FrameIsDragging());
    EXPECT_TRUE(State(s).flags & INV_SLOT_DRAGGING);
    EXPECT_TRUE(State(s).iconState & 0x1000) << "the dragging look";
    // The count stays at the click and the double click from before.
    Mouse(s, FRAME_MSG_MOUSE_UP, 13, 10);
    EXPECT_EQ(Codes(50).size(), 2u) << "no click after a drag";
    // The drag is not held by the slot alone, as FrameIsDragging takes no frame, so it is ended
    // here before the next test starts.
    FrameEndDrag();
}

TEST_F(InvSlotTest, AFixedSlotsItemIsNotPickedUp) {
    Item(21, 11, 1);
    const FrameId s = Slot(50, 21, INV_SLOT_FIXED);
    Mouse(s, FRAME_MSG_MOUSE_DOWN, 10, 10);
    // 20 units is far past the drag limit, so distance is not what keeps the item in place.
    Mouse(s, FRAME_MSG_MOUSE_MOVE, 30, 10);
    EXPECT_FALSE(FrameIsDragging());
}

TEST_F(InvSlotTest, DropAnswersByKindFlagsAndWhatTheSlotShows) {
    Item(21, 11, 1);
    Item(22, 11, 3);
    Item(23, weaponType, 1);
    BagItem(30, 2, 0);  // an empty bag
    BagItem(31, 3, 2);  // a bag holding items
    BagItem(32, 4, 0);  // the equipment pack
    const FrameId items = Slot(50, 21, INV_SLOT_ACCEPT_ITEMS);
    const FrameId empty = Slot(51, 0, INV_SLOT_ACCEPT_ITEMS);
    const FrameId gear = Slot(52, 0, INV_SLOT_ACCEPT_ITEMS, 1u << weaponClass);
    const FrameId fixedGear = Slot(53, 0, INV_SLOT_ACCEPT_ITEMS | INV_SLOT_FIXED, 1u << weaponClass);
    const FrameId rowEmpty = Slot(54, 0, INV_SLOT_ACCEPT_EMPTY_BAGS);
    const FrameId rowFull = Slot(55, 0, INV_SLOT_ACCEPT_FULL_BAGS);
    const FrameId pack = Slot(56, 32, INV_SLOT_ACCEPT_ITEMS);
    const FrameId none = Slot(57, 0, 0);
    // hovered is the item the slot remembers after the query. It is set when an item or bag item
    // drag is answered with a placement; a placement drag gets the same answer but leaves 0.
    const struct {
        const char* what;
        FrameId     slot;
        uint32_t    kind, item, answer, hovered;
    } cases[] = {
        {"its own item", items, INV_DRAG_ITEM, 21, INV_DROP_REFUSE, 0},
        {"another item", items, INV_DRAG_ITEM, 22, INV_DROP_PLACE, 22},
        {"into an empty slot", empty, INV_DRAG_ITEM, 22, INV_DROP_PLACE, 22},
        {"a slot without 0x4", none, INV_DRAG_ITEM, 22, INV_DROP_REFUSE, 0},
        {"equippable into its class", gear, INV_DRAG_ITEM, 23, INV_DROP_EQUIP, 0},
        {"no equipping onto a fixed slot", fixedGear, INV_DRAG_ITEM, 23, INV_DROP_PLACE, 23},
        {"a non-equippable item on the gear slot", gear, INV_DRAG_ITEM, 22, INV_DROP_PLACE, 22},
        {"an empty bag on the 0x1 row", rowEmpty, INV_DRAG_BAG_ITEM, 30, INV_DROP_PLACE, 30},
        {"a full bag on the 0x1 row", rowEmpty, INV_DRAG_BAG_ITEM, 31, INV_DROP_REFUSE, 0},
        {"a full bag on the 0x2 row", rowFull, INV_DRAG_BAG_ITEM, 31, INV_DROP_PLACE, 31},
        {"an empty bag on the 0x2 row", rowFull, INV_DRAG_BAG_ITEM, 30, INV_DROP_REFUSE, 0},
        {"onto the slot of a bag item", pack, INV_DRAG_ITEM, 22, INV_DROP_BAG_SLOT, 0},
        {"placement into an empty slot", empty, INV_DRAG_PLACEMENT, 22, INV_DROP_PLACE, 0},
        {"placement into a full slot", items, INV_DRAG_PLACEMENT, 22, INV_DROP_REFUSE, 0},
        {"a kit onto another item", items, INV_DRAG_APPLY_KIT, 22, INV_DROP_KIT, 0},
        {"a kit onto itself", items, INV_DRAG_APPLY_KIT, 21, INV_DROP_REFUSE, 0},
        {"a kit onto nothing", empty, INV_DRAG_APPLY_KIT, 22, INV_DROP_REFUSE, 0},
        {"a gone item", empty, INV_DRAG_ITEM, 999, INV_DROP_REFUSE, 0},
        {"a trade cart item back onto a bag slot", items, INV_DRAG_TRADE_ITEM, 22, INV_DROP_SWALLOW, 0},
        {"a trade cart item on a slot without 0x4", none, INV_DRAG_TRADE_ITEM, 22, INV_DROP_REFUSE, 0},
    };
    // The slots are shared between rows, so stale state shows up too. After "another item" the
    // slot `items` remembers 22 and is highlighted, and the later refused placement must bring
    // both back to 0.
    for (const auto& c : cases) {
        EXPECT_EQ(Ask(c.slot, c.kind, c.item), c.answer) << c.what;
        EXPECT_EQ(State(c.slot).hoveredDropItem, c.hovered) << c.what;
        // Any answer but a refusal lights the slot, including the one for a trade cart item that
        // is merely taken back.
        EXPECT_EQ(State(c.slot).dropHighlight, c.answer != 0 ? 1u : 0u) << c.what;
    }
}

TEST_F(InvSlotTest, DropsReportMovesSplitsAndEquipsAndAGoneItemDoesNothing) {
    Item(22, 11, 3);
    Item(23, weaponType, 1);
    Item(24, 11, 1);
    const FrameId gear = Slot(50, 0, INV_SLOT_ACCEPT_ITEMS, 1u << weaponClass);
    DropOn(gear, INV_DRAG_ITEM, 22, 4);  // Shift
    DropOn(gear, INV_DRAG_ITEM, 22);
    DropOn(gear, INV_DRAG_ITEM, 23);
    DropOn(gear, INV_DRAG_TRADE_ITEM, 22);  // only leaves the trade cart
    // Four drops but three reports: the trade cart drop adds none.
    ASSERT_EQ(Codes(50), (std::vector<uint32_t>{INV_SLOT_NOTIFY_DROP, INV_SLOT_NOTIFY_DROP, INV_SLOT_NOTIFY_EQUIP}));
    std::vector<std::vector<uint32_t>> drops;
    for (const Heard& h : g_heard)
        if (h.childId == 50 && h.code == INV_SLOT_NOTIFY_DROP) drops.push_back({h.words[0], h.words[1]});
    EXPECT_EQ(drops, (std::vector<std::vector<uint32_t>>{{22, 1}, {22, 0}})) << "split with Shift, then a move";
    // An equip report carries the item id in wparam itself, while a drop report points to words.
    EXPECT_EQ(Last(50, INV_SLOT_NOTIFY_EQUIP).wparam, 23u);
    EXPECT_EQ(State(gear).dropHighlight, 0u) << "cleared after the drop";

    // The server takes item 24 away between the answer and the drop.
    int32_t answer = int32_t(Ask(gear, INV_DRAG_ITEM, 24));
    // Without an accepted answer the silence checked below would prove nothing.
    ASSERT_EQ(answer, int32_t(INV_DROP_PLACE));
    // The item leaves the inventory before it is destroyed; it can still be found by id in
    // between.
    ItemCliInvTakeItem(inv, ItemCliFindItem(24));
    ItemCliItemDestroy(ItemCliFindItem(24));
    // Cleared so that the single log line expected below can come only from the drop.
    g_log.clear();
    g_heard.clear();
    uint32_t gone = 24;
    // The record is built by hand because DropOn would ask again, and a query for a gone item is
    // refused. Here the accepted answer from before must meet the missing item.
    const FrameDragRecord d{0, 0, INV_DRAG_ITEM, &gone, reinterpret_cast<uintptr_t>(&answer), 0, 0};
    FrameDispatch(gear, FRAME_MSG_DROPPED, reinterpret_cast<uintptr_t>(&d), 0);
    EXPECT_TRUE(Codes(50).empty());
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_NE(g_log[0].find("item 24 is gone"), std::string::npos) << g_log[0];
}

// The server moves the dragged item away (sold, moved by another window):
// the drag ends at once and the slot drops its dragging look.
TEST_F(InvSlotTest, ADragEndsWhenItsItemLeavesItsSlot) {
    Item(21, 11, 1);
    Item(22, 11, 1);
    const FrameId s = Slot(50, 21, INV_SLOT_ACCEPT_ITEMS);
    Mouse(s, FRAME_MSG_MOUSE_DOWN, 10, 10);
    Mouse(s, FRAME_MSG_MOUSE_MOVE, 20, 10);
    ASSERT_TRUE(FrameIsDragging());
    // Item 22 is in no slot; its removal is the control that shows the drag does not end on just
    // any removal.
    ItemCliInvTakeItem(inv, ItemCliFindItem(22));
    EXPECT_TRUE(FrameIsDragging()) << "another item";
    ItemCliInvTakeItem(inv, ItemCliFindItem(21));
    EXPECT_FALSE(FrameIsDragging());
    EXPECT_FALSE(State(s).flags & INV_SLOT_DRAGGING);
}

// The hover timer reports the slot's item, except over the equipment pack
// with an item that cannot be equipped.
TEST_F(InvSlotTest, HoveringADragReportsTheSlotsItemButNotOverThePackForAnUnequippableItem) {
    Item(22, 11, 1);
    BagItem(32, 4, 0);
    BagItem(33, 2, 0);
    const FrameId pack = Slot(50, 32, INV_SLOT_ACCEPT_ITEMS), other = Slot(51, 33, INV_SLOT_ACCEPT_ITEMS);
    const FrameTimerInfo timer{0, 0.5f};
    for (FrameId s : {pack, other}) {
        // The query tells the slot which drag is over it; the timer message carries no item.
        Ask(s, INV_DRAG_ITEM, 22);
        FrameDispatch(s, FRAME_MSG_TIMER, reinterpret_cast<uintptr_t>(&timer), 0);
    }
    // Both slots got the same query and timer and both show a bag item. They differ in the bag
    // index, 4 for the pack and 2 for the other.
    EXPECT_TRUE(Codes(50).empty());
    ASSERT_EQ(Codes(51), (std::vector<uint32_t>{INV_SLOT_NOTIFY_HOVER}));
    // The report names the bag item shown in the slot, not the dragged item 22.
    EXPECT_EQ(Last(51, INV_SLOT_NOTIFY_HOVER).wparam, 33u);
}

}  // namespace
