// Material storage: one cell per stored material type, the drags it takes
// (materials only, lighting their cell), the move a drop asks for (a split
// only for a stack of two or more with Shift), cells following the item
// client, the pane's size, and its texts and pictures in the game data.
#include <gtest/gtest.h>

#include <memory>

#include "Client/Const/ConstItem.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/Inventory/InvFixture.h"
#include "Ui/Game/Inventory/InvBag.h"
#include "Ui/Game/Inventory/InvMaterial.h"
#include "Ui/Game/Inventory/InvSlot.h"

namespace {

// One entry per INV_NOTIFY_MOVE heard, with its four words in the order the tests compare them:
// item, bag index, slot, and 1 for a split or 0 for the whole stack. It outlives a single test, so
// SetUp empties it.
std::vector<std::vector<uint32_t>> g_moves;
// Copies the four words while the broadcast is being handled, so nothing points into the sender's
// payload afterwards. The sender must supply at least four words, as p + 4 bounds the copy. A null
// payload goes on to FrameCallNext and records nothing.
uint32_t MoveProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == INV_NOTIFY_MOVE && w) {
        const auto* p = reinterpret_cast<const uint32_t*>(w);
        g_moves.emplace_back(p, p + 4);
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

// A material type doubles as the slot index in the storage bag, so kIron is also slot 1 and kDust
// slot 8. kNotStored has to be a type flagged CONST_MATERIAL_NOT_STORED; the first test checks
// that it has no cell.
constexpr uint32_t kIron = 1, kDust = 8, kNotStored = 36;

// Puts the pane under the fixture's owner frame as child 14, so what it tells its parent is found
// with Codes(14). Its move requests are broadcasts instead, and reach the separate listener under
// the root.
class InvMaterialTest : public InvFixture {
protected:
    FrameId pane = 0, listener = 0;
    ItemClient::CBag* storage = nullptr;
    void SetUp() override {
        InvFixture::SetUp();
        frtest::TextStub::Bind();
        // One slot per material type, stored or not, so that every type below the count is a valid
        // slot index.
        storage = Bag(INV_MATERIAL_BAG, 500, CONST_MATERIAL_TYPE_COUNT);
        listener = FrameCreate(root_, 0, 41, MoveProc, 0, nullptr);
        FrameRegisterBroadcast(listener, INV_NOTIFY_MOVE);
        g_moves.clear();
        // The pane is made last, when the storage bag, the text stub and the listener are already
        // in place. The bag index is passed as its creation parameter.
        pane = FrameCreate(owner, INV_MATERIAL_STYLE_NO_TITLE, 14, InvElementBagProc, INV_MATERIAL_BAG, nullptr);
        ASSERT_TRUE(FrameIsValid(pane));
    }
    // The test's own frames go while the text stub is still bound, and before the base class
    // destroys the owner and removes the inventory.
    void TearDown() override {
        if (FrameIsValid(pane)) FrameDestroy(pane);
        if (FrameIsValid(listener)) FrameDestroy(listener);
        frtest::TextStub::Unbind();
        InvFixture::TearDown();
    }
    // An item of the material type (41: none) and quantity in the backpack.
    void Material(uint32_t item, uint32_t type, uint32_t quantity) {
        Item(item, 11, quantity);
        // The type travels in a modifier word: 592 from bit 20 up, the type from bit 8. kDust (8)
        // gives 0x25000800. For CONST_MATERIAL_TYPE_NONE no word is added, which leaves an
        // ordinary item.
        if (type != CONST_MATERIAL_TYPE_NONE) ItemCliFindItem(item)->modifiers.push_back((592u << 20) | (type << 8));
    }
    int32_t Over(uint32_t item) const {
        // Starts at -1 so that a refusal, which writes 0, can be told from a pane that writes no
        // answer at all.
        int32_t answer = -1;
        const FrameDragRecord d{0, 0, INV_DRAG_ITEM, &item, reinterpret_cast<uintptr_t>(&answer), 0, 0};
        FrameDispatch(pane, FRAME_MSG_DROP_QUERY, reinterpret_cast<uintptr_t>(&d), 0);
        return answer;
    }
    // Sends the drop without a preceding query, so a test that wants the cell lit first calls Over
    // itself. The pane's answer is ignored; the outcome is read from g_moves.
    void Drop(uint32_t item, uint32_t modifiers) const {
        int32_t answer = 0;
        const FrameDragRecord d{0, 0, INV_DRAG_ITEM, &item, reinterpret_cast<uintptr_t>(&answer), modifiers, 0};
        FrameDispatch(pane, FRAME_MSG_DROPPED, reinterpret_cast<uintptr_t>(&d), 0);
    }
    InvMaterialCellState Cell(uint32_t type) const {
        // The 99s are values no test expects. If the cell is missing or does not fill in the
        // state, they remain and the comparison fails instead of passing on zeros.
        InvMaterialCellState s{99, 99, 99, 0, 99};
        FrameSendMessage(FrameGetChild(pane, InvMaterialCellId(type)), INV_MATERIAL_CELL_MSG_STATE, 0,
                         reinterpret_cast<uintptr_t>(&s));
        return s;
    }
    // Gives the type whose cell is lit, or CONST_MATERIAL_TYPE_NONE when none is; 0 would not do,
    // as it is a type index too.
    uint32_t Lit() const { return FrameSendMessage(pane, INV_MATERIAL_MSG_LIT, 0, 0); }
};

TEST_F(InvMaterialTest, EveryStoredTypeHasOneCellAndThePaneIsThreeCellsWide) {
    uint32_t shown = 0;
    std::set<uint32_t> ids;
    for (uint32_t t = 0; t < CONST_MATERIAL_TYPE_COUNT; ++t) {
        // The expectation comes from the constant table, so the pane's own filter and cell count
        // are checked against independent data.
        const bool stored = !(ConstItemGetMaterialType(t).flags & CONST_MATERIAL_NOT_STORED);
        EXPECT_EQ(InvMaterialTypeShown(t), stored) << t;
        if (!stored) continue;
        ++shown;
        EXPECT_TRUE(ids.insert(InvMaterialCellId(t)).second) << "two types share cell " << InvMaterialCellId(t);
        // Asking the cell for its type shows both that the child exists and that its id leads back
        // to the same type.
        EXPECT_EQ(Cell(t).type, t);
    }
    EXPECT_FALSE(InvMaterialTypeShown(kNotStored));
    EXPECT_FALSE(InvMaterialTypeShown(CONST_MATERIAL_TYPE_NONE));
    EXPECT_EQ(FrameSendMessage(pane, INV_MATERIAL_MSG_CELL_COUNT, 0, 0), shown);
    const FrameSize size = FrameMeasure(pane, {0, 0});
    EXPECT_EQ(size.width, 208.0f);
    // Adding 2 before dividing by 3 rounds up to whole rows. Ten cells would take (10 + 2) / 3 = 4
    // rows and measure 4 + 20 * 4 = 84 units.
    EXPECT_EQ(size.height, 4.0f + 20.0f * float((shown + 2) / 3));
}

TEST_F(InvMaterialTest, OnlyStoredMaterialsAreTakenAndLightTheirCellWhileOver) {
    Material(21, kIron, 3);
    Material(22, CONST_MATERIAL_TYPE_NONE, 3);
    // This one does carry a material type, so its refusal must come from the type not being
    // stored, unlike item 22, which has no type.
    Material(23, kNotStored, 3);
    EXPECT_EQ(Over(22), 0) << "no material";
    EXPECT_EQ(Lit(), CONST_MATERIAL_TYPE_NONE);
    EXPECT_EQ(Over(23), 0) << "a material storage does not keep";
    EXPECT_EQ(Over(21), INV_MATERIAL_DROP_ANSWER);
    EXPECT_EQ(Lit(), kIron);
    EXPECT_EQ(Cell(kIron).colour, INV_MATERIAL_COLOUR_LIT);
    EXPECT_EQ(Cell(kIron).list, 0u);
    FrameDispatch(pane, FRAME_MSG_DROP_TARGET, 0, 0);  // the drag leaves
    EXPECT_EQ(Lit(), CONST_MATERIAL_TYPE_NONE);
    EXPECT_EQ(Cell(kIron).colour, INV_MATERIAL_COLOUR_EMPTY);
    // These drops come without a query and with Shift held, so the pane has to judge the item
    // again at the drop and cannot rely on an earlier refusal.
    for (uint32_t refused : {22u, 23u}) Drop(refused, 0x4);
    EXPECT_TRUE(g_moves.empty());
}

TEST_F(InvMaterialTest, ADropAsksToMoveTheStackIntoItsMaterialsSlotSplittingOnlyStacksOfTwoWithShift) {
    Material(21, kIron, 5);
    Material(24, kDust, 1);
    // Five with Shift asks for a split, the same five without Shift moves whole, and a single item
    // moves whole even with Shift, because there is nothing to divide.
    const struct {
        uint32_t item, modifiers, split;
    } cases[] = {{21, 0x4, 1}, {21, 0, 0}, {24, 0x4, 0}};
    for (const auto& c : cases) {
        g_moves.clear();
        // Lights the cell first, so that the check after the drop proves the drop itself puts the
        // light out.
        Over(c.item);
        Drop(c.item, c.modifiers);
        ASSERT_EQ(g_moves.size(), 1u) << c.item;
        // The target slot is the item's material type: the first case must give item 21, the
        // storage bag, slot 1, split 1.
        EXPECT_EQ(g_moves[0], (std::vector<uint32_t>{c.item, INV_MATERIAL_BAG, ItemCliItemGetMaterialType(c.item), c.split}));
        EXPECT_EQ(Lit(), CONST_MATERIAL_TYPE_NONE);
    }
    // The storage window forwards a drop on its tab.
    g_moves.clear();
    const InvSlotDrop forwarded{21, 1};
    // There is no drag record here; the message alone must lead to the same request as a drop on
    // the pane with Shift.
    FrameSendMessage(pane, INV_MATERIAL_MSG_DROP, reinterpret_cast<uintptr_t>(&forwarded), 0);
    EXPECT_EQ(g_moves, (std::vector<std::vector<uint32_t>>{{21, INV_MATERIAL_BAG, kIron, 1}}));
}

TEST_F(InvMaterialTest, CellsShowWhatTheStorageHoldsAsTheItemClientTellsIt) {
    EXPECT_EQ(Cell(kDust).item, 0u);
    EXPECT_EQ(Cell(kDust).quantity, 0u);
    EXPECT_EQ(Cell(kDust).colour, INV_MATERIAL_COLOUR_EMPTY);
    EXPECT_EQ(Cell(kDust).list, 2u);
    // The item has no material modifier and is simply put in slot 8. The cell must therefore
    // follow the slot, not the item's own material.
    Item(31, 11, 12, storage, int32_t(kDust));
    // The payload is agent, item, bag index, slot. The cell has to match on both bag and slot,
    // which the later payload for bag 0 tests.
    const uint32_t placed[4] = {5, 31, INV_MATERIAL_BAG, kDust};
    FrameBroadcast(ITEMCLI_NOTE_SLOT_PLACED, reinterpret_cast<uintptr_t>(placed), 0);
    EXPECT_EQ(Cell(kDust).item, 31u);
    EXPECT_EQ(Cell(kDust).quantity, 12u);
    EXPECT_EQ(Cell(kDust).colour, INV_MATERIAL_COLOUR_HELD);
    EXPECT_EQ(Cell(kDust).list, 1u);
    Requantify(31, 7);
    FrameBroadcast(ITEMCLI_NOTE_ITEM_CHANGED, 31, 0);
    EXPECT_EQ(Cell(kDust).quantity, 7u);
    // Another bag's slot of the same number leaves the cell alone.
    const uint32_t elsewhere[4] = {5, 31, 0, kDust};
    FrameBroadcast(ITEMCLI_NOTE_SLOT_LEFT, reinterpret_cast<uintptr_t>(elsewhere), 0);
    EXPECT_EQ(Cell(kDust).item, 31u);
    // The item is still in the storage bag at this point, so the cell must empty on the
    // notification alone.
    FrameBroadcast(ITEMCLI_NOTE_SLOT_LEFT, reinterpret_cast<uintptr_t>(placed), 0);
    EXPECT_EQ(Cell(kDust).item, 0u);
    EXPECT_EQ(Cell(kDust).colour, INV_MATERIAL_COLOUR_EMPTY);
}

TEST_F(InvMaterialTest, AClickOnACellStaysInThePaneAndADragEndReachesItsParent) {
    const FrameId cell = FrameGetChild(pane, InvMaterialCellId(kIron));
    FrameMouseRecord m{0, 0, 5, 5, 1, 0, 0};
    FrameDispatch(cell, FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&m), 0);
    m.x = 6;  // less than 3 units
    FrameDispatch(cell, FRAME_MSG_MOUSE_MOVE, reinterpret_cast<uintptr_t>(&m), 0);
    FrameDispatch(cell, FRAME_MSG_MOUSE_UP, reinterpret_cast<uintptr_t>(&m), 0);
    // Codes leaves out notifications below 6, so this says only that none of the pane's own codes
    // reached the owner.
    EXPECT_TRUE(Codes(14).empty());
    // Sent straight to the cell although no drag began, to check just the path from cell through
    // pane to owner.
    FrameDispatch(cell, FRAME_MSG_DRAG_END, 0, 0);
    EXPECT_EQ(Codes(14), (std::vector<uint32_t>{INV_MATERIAL_NOTIFY_DRAG_ENDED}));
}

TEST(InvMaterialData, TheMaterialNamesAndPicturesAreInTheGameData) {
    const auto texts = GameDataTexts();
    // Covers the types that are not stored as well, since every type in the table needs a name.
    for (uint32_t t = 0; t < CONST_MATERIAL_TYPE_COUNT; ++t)
        EXPECT_TRUE(texts.count(ConstItemGetMaterialType(t).nameText)) << t;
    // The quantity text must keep its number placeholder, or the count could not appear in it.
    EXPECT_NE(texts.at(INV_MATERIAL_TEXT_QUANTITY).find("%num1%"), std::string::npos);
    const auto images = GameDataImageIds();
    for (uint32_t id : {INV_MATERIAL_IMAGE_FRAME, INV_MATERIAL_IMAGE_ICONS, INV_MATERIAL_IMAGE_BORDER, INV_CURSOR_HOLD,
                        INV_CURSOR_DROP, INV_CURSOR_NO_DROP, INV_CURSOR_NO_OVERLAY})
        EXPECT_TRUE(images.count(id)) << id;
}

}  // namespace
