// The vendor item row: it shows nothing until it has an item, composes its
// name for the item's own or a shown quantity (through a derived row's
// flag adjustment), refreshes only for its own item, marks equipped items
// on its image, selects and tells its parent of clicks and double clicks.
#include "Ui/Game/Vendor/VnItem.h"

#include "Engine/Controls/CtlTextMl.h"
#include "Shell/ClientStateBind.h"
#include "Tests/Ui/Game/Vendor/VnFixture.h"
#include "Ui/Controls/GmCtlItemImage.h"

using namespace vntest;

namespace {

constexpr uint32_t kSword = 11, kOther = 12;

// A derived row that records the flags its name is composed with.
struct CountingRow : CVnItem {
    using CVnItem::CVnItem;
    // One entry for each composed name, holding the flags before any adjustment, so its length
    // also counts the compositions.
    std::vector<uint32_t> flags;
    uint32_t              refreshes = 0;
    // Leaves *f as it is, so the name is still composed with the row's default flags.
    void AdjustTextFlags(uint8_t* f) override { flags.push_back(*f); }
    void Refresh(bool firstTime) override {
        ++refreshes;
        // The base still has to do the work, or the name child would never get the text that the
        // test reads.
        CVnItem::Refresh(firstTime);
    }
};
// Gives the tests access to the live row's counts. Creation sets it and destruction clears it; a
// second counting row would overwrite it, so use one at a time.
CountingRow* g_row = nullptr;

// Creates the derived class in place of the plain row, then hands later messages to the shared
// dispatch, so the code under test is the real one.
uint32_t CountingRowProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    if (rec->msg == FRAME_MSG_CREATE) {
        g_row = new CountingRow(rec->frame);
        VnItemRegister(g_row);
        // On creation w is the pointer given to FrameCreate; here it is Row's one-word record with
        // the item id.
        VnItemCreate(g_row, reinterpret_cast<const uint32_t*>(w));
        return FrameCallNext(rec, w, l);
    }
    CVnItem* r = VnItemFind(rec->frame);
    if (!r) return FrameCallNext(rec, w, l);
    // Cleared before the dispatch, but the destroy message must still be passed on: the test
    // expects VnItemFind to return null afterwards.
    if (rec->msg == FRAME_MSG_DESTROY) g_row = nullptr;
    return VnItemDispatch(r, rec, w, l);
}

std::vector<uint32_t> g_codes;
uint32_t ParentProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    // The rows' own notices (the frame system's codes lie below 6).
    const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
    // Only for FRAME_MSG_NOTIFY does w point to a notice, so the message is tested before n->code
    // is read.
    if (rec->frame && rec->msg == FRAME_MSG_NOTIFY && n && n->code >= FRAME_NOTIFY_FIRST_USER) g_codes.push_back(n->code);
    return FrameCallNext(rec, w, l);
}

class VnItemTest : public VnTest {
protected:
    FrameId parent = 0;
    void SetUp() override {
        VnTest::SetUp();
        // Bound before the items get their names; TearDown resets the hooks so that the binding
        // doesn't reach other tests.
        ItemCliBindTextSystem();
        // Both items get identical data and the same name, so only the id can tell a row whose
        // change was announced.
        for (uint32_t item : {kSword, kOther}) {
            bool existed = false;
            ItemClient::CItem* it = ItemCliItemSetInfo(item, 1, 2, 0, 0, 1, 0, 0, 0, &existed);
            ASSERT_NE(it, nullptr);
            ItemCliItemSetName(it, 0, 3, u"Sword", {});
        }
        parent = FrameCreate(root, 0, 50, ParentProc, 0, nullptr);
        // The list is global and would otherwise keep the codes of an earlier test.
        g_codes.clear();
    }
    void TearDown() override {
        // Rows go before the items they show. The base TearDown destroys the frames too, but only
        // after the items are gone.
        FrameDestroyChildren(root);
        for (uint32_t item : {kSword, kOther})
            if (ItemClient::CItem* it = ItemCliFindItem(item)) ItemCliItemDestroy(it);
        ItemCliSetTextHooks(nullptr);
        VnTest::TearDown();
    }
    FrameId Row(FrameProc proc, uint32_t item, uint32_t style = 0) {
        // A local array, gone when Row returns, so the procedure must read the id during creation.
        const uint32_t record[1] = {item};
        const FrameId r = FrameCreate(parent, style, 1, proc, reinterpret_cast<uintptr_t>(record), nullptr);
        FrameSetRect(r, {0, 0}, {300, 40});
        return r;
    }
    std::u16string Source(FrameId text) {
        // Lets pending frame work finish first, so that the text read is the current one.
        Settle();
        Array<char16_t> a;
        CtlTextMlGetSource(text, &a);
        // An empty array gives an empty string without touching its data. Trailing zeros are then
        // cut, because Encoded, which builds the expected text, stops at the first zero word.
        std::u16string t = a.count ? std::u16string(a.data, a.count) : std::u16string();
        while (!t.empty() && t.back() == 0) t.pop_back();
        return t;
    }
    // Takes the expected name from the item client itself, so the tests check which flags and
    // quantity a row asks for, not the wording.
    static std::u16string NameOf(uint32_t item, uint32_t flags, uint32_t quantity) {
        const ItemCliText16 *name = nullptr, *desc = nullptr;
        // The description comes before the name in the argument list, the reverse of the
        // declaration above.
        ItemCliItemGetTextsDefault(item, flags, quantity, &desc, &name);
        return Encoded(name);
    }
};

TEST_F(VnItemTest, ARowShowsNothingUntilItHasAnItemAndComposesForTheShownQuantity) {
    const FrameId row = Row(CountingRowProc, 0);
    ASSERT_NE(g_row, nullptr);
    EXPECT_EQ(VnItemGetItem(row), 0u);
    // Creation with item 0 must not refresh at all.
    EXPECT_EQ(g_row->refreshes, 0u);
    const uint32_t set[1] = {kSword};
    FrameSendMessage(row, VN_ITEM_MSG_SET_ITEM, reinterpret_cast<uintptr_t>(set), 0);
    EXPECT_EQ(VnItemGetItem(row), kSword);
    // Exactly one entry: setting the item composes the name once.
    EXPECT_EQ(g_row->flags, (std::vector<uint32_t>{VN_ITEM_FLAGS_OWN_QUANTITY}));
    EXPECT_EQ(Source(FrameGetChild(row, VN_ITEM_CHILD_NAME)), NameOf(kSword, VN_ITEM_FLAGS_OWN_QUANTITY, 0));
    // A shown quantity composes with the quantity flags; the same quantity again does nothing.
    FrameSendMessage(row, VN_ITEM_MSG_SET_QUANTITY, 2, 0);
    FrameSendMessage(row, VN_ITEM_MSG_SET_QUANTITY, 2, 0);
    // Two sends of quantity 2 add one entry, not two.
    EXPECT_EQ(g_row->flags, (std::vector<uint32_t>{VN_ITEM_FLAGS_OWN_QUANTITY, VN_ITEM_FLAGS_QUANTITY}));
    EXPECT_EQ(Source(FrameGetChild(row, VN_ITEM_CHILD_NAME)), NameOf(kSword, VN_ITEM_FLAGS_QUANTITY, 2));
    // Only its own item's change refreshes it.
    const uint32_t refreshes = g_row->refreshes;
    const uint32_t other[1] = {kOther}, mine[1] = {kSword};
    FrameBroadcast(VN_ITEM_NOTE_ITEM_CHANGED, reinterpret_cast<uintptr_t>(other), 0);
    EXPECT_EQ(g_row->refreshes, refreshes);
    FrameBroadcast(VN_ITEM_NOTE_ITEM_CHANGED, reinterpret_cast<uintptr_t>(mine), 0);
    EXPECT_EQ(g_row->refreshes, refreshes + 1);
    // Clearing forgets the item without a redraw.
    FrameSendMessage(row, VN_ITEM_MSG_CLEAR, 0, 0);
    EXPECT_EQ(VnItemGetItem(row), 0u);
    EXPECT_EQ(g_row->refreshes, refreshes + 1);
    // The row's item is now 0, so a change of its former item must no longer match.
    FrameBroadcast(VN_ITEM_NOTE_ITEM_CHANGED, reinterpret_cast<uintptr_t>(mine), 0);
    EXPECT_EQ(g_row->refreshes, refreshes + 1);
    FrameDestroy(row);
    EXPECT_EQ(g_row, nullptr);
    EXPECT_EQ(VnItemFind(row), nullptr);
}

TEST_F(VnItemTest, ClicksReachTheParentAndADetailRowShowsTheDescription) {
    const FrameId row = Row(VnItemProc, kSword);
    FrameMouseRecord press{FRAME_BUTTON_LEFT, 0, 5, 5, 1, 0, 0};
    FrameDispatch(row, FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&press), 0);
    press.doubleClick = 1;
    FrameDispatch(row, FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&press), 0);
    FrameMouseRecord right{FRAME_BUTTON_RIGHT, 0, 5, 5, 1, 0, 0};
    FrameDispatch(row, FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&right), 0);
    // The left press gives 7 and the double click gives 8 alone, without a second 7. The right
    // press adds nothing.
    EXPECT_EQ(g_codes, (std::vector<uint32_t>{7, 8}));
    // The plain row has no description; the detail row does.
    EXPECT_EQ(FrameGetChild(row, VN_ITEM_CHILD_DESC), 0u);
    const FrameId detail = Row(VnItemProc, kSword, VN_ITEM_STYLE_DETAIL);
    const FrameId view = FrameGetChild(detail, VN_ITEM_CHILD_DESC);
    ASSERT_TRUE(FrameIsValid(view));
    const ItemCliText16 *name = nullptr, *desc = nullptr;
    ItemCliItemGetTextsDefault(kSword, VN_ITEM_FLAGS_OWN_QUANTITY, 0, &desc, &name);
    // A null or empty description falls back to the VN_ITEM_TEXT_EMPTY text, so the check holds
    // whether or not the item has one.
    const std::u16string expected = desc && *desc ? Encoded(desc) : Encoded(TextEncodeId(VN_ITEM_TEXT_EMPTY));
    // The description sits inside a view, so its text is read from the view's content, whereas the
    // name child is read directly.
    EXPECT_EQ(Source(CtlViewGetContent(view)), expected);
}

}  // namespace
