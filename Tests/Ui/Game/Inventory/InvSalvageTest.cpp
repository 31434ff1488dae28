// The salvage window: which rows it offers, the one request each way out
// sends (cancel, close box, pick, materials with and without a
// confirmation), a stack that keeps the window hidden, a kit that leaves
// or is gone before the answer, the chance from the salvage title ranks;
// its texts and images are in the game data.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Client/State/CharCli.h"
#include "Client/State/CharCliDialog.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Tests/Client/State/LoopbackConn.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/Inventory/InvFixture.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Game/Inventory/InvSalvage.h"
#include "Ui/Game/Inventory/InvSlot.h"
#include "Ui/Game/Inventory/PlaceholderInvSalvageRow.h"

namespace {

using charclitest::Loopback;
using charclitest::Wire;

// The salvage pairs the window broadcasts when it goes.
std::vector<std::pair<uint32_t, uint32_t>> g_pairs;
// Keeps the first two words of the payload, copied during the broadcast. A null payload is passed
// on, so a test that counts pairs counts only broadcasts that carried one.
uint32_t PairProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == INV_NOTIFY_SALVAGE && w) {
        const auto* p = reinterpret_cast<const uint32_t*>(w);
        g_pairs.emplace_back(p[0], p[1]);
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

// The ids also decide where Item puts things: id % 20 in bag 0 gives slots 7 to 11, so none of
// them collide.
constexpr uint32_t kTarget = 7, kKit = 8, kOffer = 9, kChoiceA = 10, kChoiceB = 11;

// SetUp prepares items, connection and listener but opens no window. Each test first changes
// quantities, modifiers or flags and then calls Open, so that the window is built from the changed
// items.
class InvSalvageTest : public InvFixture {
protected:
    std::unique_ptr<Loopback> lb;
    FrameId                   listener = 0;
    void SetUp() override {
        InvFixture::SetUp();
        frtest::TextStub::Bind();
        lb = std::make_unique<Loopback>(kChan, channel_);
        // The item client's requests go to the loopback from here on, where the tests read them
        // back as bytes.
        ItemCliSetConnection(lb->conn);
        Item(kTarget, 2, 1);
        Item(kKit, 11, 1);
        Item(kOffer, 2, 1);
        Item(kChoiceA, 8, 1);
        Item(kChoiceB, 8, 1);
        listener = FrameCreate(root_, 0, 41, PairProc, 0, nullptr);
        FrameRegisterBroadcast(listener, INV_NOTIFY_SALVAGE);
        g_pairs.clear();
        // Reading also empties the record, so whatever the preparation sent cannot show up in a
        // test's first comparison.
        lb->Sent();
    }
    void TearDown() override {
        if (FrameIsValid(listener)) FrameDestroy(listener);
        // The item client lets go of the connection before the loopback that owns it is freed; the
        // other order would leave it holding a dangling pointer.
        ItemCliSetConnection(nullptr);
        lb.reset();
        frtest::TextStub::Unbind();
        InvFixture::TearDown();
    }
    // The three arguments are the choices for rows 0, 1 and 2, with 0 for no choice. The record
    // lives on this function's stack, so it is valid only until FrameCreate returns.
    FrameId Open(uint32_t a, uint32_t b, uint32_t c) const {
        const InvSalvageRecord r{kOffer, {a, b, c}, kTarget, kKit, 0};
        return FrameCreate(owner, 0, 58, InvSalvageProc, reinterpret_cast<uintptr_t>(&r), nullptr);
    }
    static FrameId List(FrameId w) { return FrameGetChild(w, INV_SALVAGE_CHILD_LIST); }
    static std::vector<uint32_t> Rows(FrameId w) {
        std::vector<uint32_t> rows;
        // Ids 0 to 2 are the choices and 3 is the materials row. Asking for each id in turn gives
        // the rows in id order, whatever order the list holds them in.
        for (uint32_t id = 0; id < 4; ++id)
            if (CtlFrameListGetItem(List(w), id)) rows.push_back(id);
        return rows;
    }
    static uint32_t Selected(FrameId w) {
        // 99 stands for no selection, since 0 is a real row.
        uint32_t id = 99;
        return CtlFrameListGetSelection(List(w), &id) ? id : 99;
    }
    // A click on a row, as the row tells its list.
    static void Click(FrameId w, uint32_t row) {
        FrameDispatch(CtlFrameListGetItem(List(w), row), FRAME_MSG_MOUSE_DOWN, 0, 0);
    }
    static void SalvageButton(FrameId w) { Press(FrameGetChild(w, INV_SALVAGE_CHILD_SALVAGE)); }
    // Adds a modifier word with 606 from bit 20 up and the kind from bit 8; kind 2 would give
    // 0x25E00200. It has to be called before Open to affect the rows offered.
    void KitKind(uint32_t kind) const { ItemCliFindItem(kKit)->modifiers.push_back((606u << 20) | (kind << 8)); }
};

TEST_F(InvSalvageTest, TheChoicesAndTheMaterialsRowAreOfferedWithTheFirstChoiceSelected) {
    // The first choice is left empty on purpose: the remaining rows must keep ids 1 and 2 and not
    // move up, and the selection starts at row 1.
    const FrameId w = Open(0, kChoiceA, kChoiceB);
    ASSERT_TRUE(FrameIsValid(w));
    EXPECT_EQ(Rows(w), (std::vector<uint32_t>{1, 2, INV_SALVAGE_ROW_MATERIALS}));
    EXPECT_EQ(Selected(w), 1u);
    uint32_t selected = 0;
    // Asks the row itself as well as the list, because the row keeps its own view of being
    // selected and the two must agree.
    FrameSendMessage(CtlFrameListGetItem(List(w), 1), INV_SALVAGE_ROW_MSG_GET_SELECTED, 0,
                     reinterpret_cast<uintptr_t>(&selected));
    EXPECT_EQ(selected, 1u);
    Click(w, 2);
    EXPECT_EQ(Selected(w), 2u);
    SalvageButton(w);
    EXPECT_FALSE(FrameIsValid(w));
    // Request 129 carries the row id 2, not the id of the item offered there (11).
    EXPECT_EQ(lb->Sent(), Wire(129).W32(2).b);
    // On leaving, the window broadcasts a pair of zeros, which clears the target and kit.
    EXPECT_EQ(g_pairs, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}}));
}

TEST_F(InvSalvageTest, TheCloseBoxCancelsExactlyLikeTheCancelButton) {
    const struct {
        const char*                  what;
        std::function<void(FrameId)> leave;
    } cases[] = {
        {"the cancel button", [](FrameId w) { Press(FrameGetChild(w, INV_SALVAGE_CHILD_CANCEL)); }},
        {"the close box", [](FrameId w) { FrameClose(w); }},
    };
    for (const auto& c : cases) {
        g_pairs.clear();
        const FrameId w = Open(kChoiceA, 0, 0);
        c.leave(w);
        EXPECT_FALSE(FrameIsValid(w)) << c.what;
        // The whole output must be one request 126. A close box that sent nothing, or sent the
        // cancel twice, would fail here.
        EXPECT_EQ(lb->Sent(), Wire(126).b) << c.what;
        EXPECT_EQ(g_pairs.size(), 1u) << c.what;
    }
}

TEST_F(InvSalvageTest, MaterialsWithoutChoicesGoAtOnceAndAStackKeepsTheWindowHidden) {
    for (uint32_t quantity : {1u, 3u}) {
        // Only the quantity of the item being salvaged differs between the two passes; the kit and
        // the request stay the same.
        Requantify(kTarget, quantity);
        g_pairs.clear();
        const FrameId w = Open(0, 0, 0);
        EXPECT_EQ(Rows(w), (std::vector<uint32_t>{INV_SALVAGE_ROW_MATERIALS}));
        SalvageButton(w);
        EXPECT_EQ(lb->Sent(), Wire(128).b) << quantity;
        // With one item the window is gone after the request; with three it stays alive but
        // hidden, and the test has to destroy it.
        EXPECT_EQ(FrameIsValid(w), quantity > 1) << quantity;
        if (quantity > 1) {
            EXPECT_FALSE(FrameIsShown(w));
            FrameDestroy(w);
            // The game view keeps the pair for the stack's next item.
            EXPECT_TRUE(g_pairs.empty());
        } else {
            EXPECT_EQ(g_pairs.size(), 1u);
        }
    }
}

TEST_F(InvSalvageTest, MaterialsBesideChoicesAskFirstAndAKitThatLeavesMeanwhileSendsNothing) {
    // Agent, item, bag index, slot. The window must recognise the kit by its item id: Item puts
    // the kit in slot 8, while this payload names slot 3.
    const uint32_t left[4] = {5, kKit, 0, 3};
    const struct {
        const char*                  what;
        std::function<void(FrameId)> answer;
        std::vector<uint8_t>         sent;
        bool                         open;
        bool                         looseKit = false;  // in no slot: it goes without a notification
    } cases[] = {
        {"yes", [](FrameId w) { FrameNotifyParent(FrameGetChild(w, INV_SALVAGE_CHILD_BOX), DLG_MSG_RESULT_BUTTON6, 0, 0); },
         Wire(128).b, false},
        {"no", [](FrameId w) { FrameNotifyParent(FrameGetChild(w, INV_SALVAGE_CHILD_BOX), DLG_MSG_RESULT_BUTTON4, 0, 0); },
         {}, true},
        {"the kit used up before the answer",
         [&left](FrameId) { FrameBroadcast(ITEMCLI_NOTE_SLOT_LEFT, reinterpret_cast<uintptr_t>(left), 0); }, {}, false},
        {"the kit gone without a word, then yes",
         [](FrameId w) {
             // Destroys the kit without a broadcast, so the window is still open and the yes
             // really arrives. Only a check at the moment of the answer can then stop the request.
             ItemCliItemDestroy(ItemCliFindItem(kKit));
             ASSERT_TRUE(FrameIsValid(w));
             FrameNotifyParent(FrameGetChild(w, INV_SALVAGE_CHILD_BOX), DLG_MSG_RESULT_BUTTON6, 0, 0);
         },
         {}, false, true},
    };
    for (const auto& c : cases) {
        // An earlier case may have left the kit in a slot or destroyed it, so every case starts by
        // making a new one.
        if (ItemCliItemExists(kKit)) ItemCliItemDestroy(ItemCliFindItem(kKit));
        if (c.looseKit) {
            bool existed = false;
            // Made but never put into the inventory, so it has no slot to leave.
            ItemCliItemSetName(ItemCliItemSetInfo(kKit, 1, 11, 0, 0, 1, 0, 0, 0, &existed), 0, 1, u"Kit", {});
        } else {
            Item(kKit, 11, 1);
        }
        lb->Sent();
        const FrameId w = Open(kChoiceA, 0, 0);
        // The first choice is selected when the window opens, so the materials row has to be
        // picked before the button leads to the question.
        Click(w, INV_SALVAGE_ROW_MATERIALS);
        SalvageButton(w);
        ASSERT_TRUE(FrameIsValid(FrameGetChild(w, INV_SALVAGE_CHILD_BOX))) << c.what;
        EXPECT_FALSE(FrameIsShown(w)) << c.what;
        // While the question is open the window is only hidden, and nothing may be sent until the
        // answer comes.
        EXPECT_TRUE(lb->Sent().empty()) << c.what;
        c.answer(w);
        EXPECT_EQ(lb->Sent(), c.sent) << c.what;
        EXPECT_EQ(FrameIsValid(w), c.open) << c.what;
        // Only "no" brings the window back, with the choices still open; the test destroys it so
        // that the next case can open its own.
        if (c.open) {
            EXPECT_TRUE(FrameIsShown(w)) << c.what;
            FrameDestroy(w);
        }
    }
}

TEST_F(InvSalvageTest, AnotherItemLeavingItsSlotLeavesTheWindowOpen) {
    const FrameId w = Open(kChoiceA, 0, 0);
    const uint32_t left[4] = {5, kChoiceA, 0, 10};
    // Even one of the offered choices leaving its slot must not close the window; of the items
    // involved, the kit is the one tested to do so.
    FrameBroadcast(ITEMCLI_NOTE_SLOT_LEFT, reinterpret_cast<uintptr_t>(left), 0);
    EXPECT_TRUE(FrameIsValid(w));
    FrameDestroy(w);
}

TEST_F(InvSalvageTest, AKitThatKeepsNoUpgradeOffersNoMaterialsRow) {
    KitKind(INV_SALVAGE_KIND_NO_MATERIALS);
    // The gap in the middle also shows that an empty choice gets no row between two filled ones.
    const FrameId w = Open(kChoiceA, 0, kChoiceB);
    EXPECT_EQ(Rows(w), (std::vector<uint32_t>{0, 2}));
    FrameDestroy(w);
    // An offer the server marks as giving no materials offers none either.
    ItemCliFindItem(kKit)->modifiers.clear();
    // The kit's modifiers were just cleared, so only this flag on the offer can take the materials
    // row away.
    ItemCliFindItem(kOffer)->info.itemFlags |= 0x1000;
    const FrameId v = Open(kChoiceA, 0, 0);
    EXPECT_EQ(Rows(v), (std::vector<uint32_t>{0}));
    FrameDestroy(v);
}

// The chance is 50 - 3 * (a + b), held at 0: ranks 2 and 3 give 50 - 15 = 35, and 8 and 8 give 2.
// Two ranks of 0xFFFFFFFF guard against overflow: in plain 32-bit arithmetic their sum wraps to
// -2, and the result would be 50 + 6 = 56 instead of 0. The last case gives 0 because of the kit's
// kind, whatever the ranks.
TEST(InvSalvageChance, FiftyLessThreePerSalvageRankNeverBelowNone) {
    const struct {
        uint32_t a, b, kind, chance;
    } cases[] = {
        {0, 0, 10, 50}, {2, 3, 10, 35}, {1, 0, 10, 47}, {8, 8, 10, 2},
        {9, 8, 10, 0},  // 51 % less: none, not a wrapped or negative chance
        {0xFFFFFFFFu, 0xFFFFFFFFu, 10, 0},
        {2, 3, INV_SALVAGE_KIND_NO_MATERIALS, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(InvSalvageChance(c.a, c.b, c.kind), c.chance) << c.a << " " << c.b;
}

TEST(InvSalvageData, TheWindowsTextsAndImagesAreInTheGameData) {
    const auto texts = GameDataTexts();
    for (uint32_t id : {INV_SALVAGE_TEXT_TITLE, INV_SALVAGE_TEXT_HEADER_MULTI, INV_SALVAGE_TEXT_HEADER_CHOICE,
                        INV_SALVAGE_TEXT_HEADER_NONE, INV_SALVAGE_TEXT_NOTE_MATERIALS, INV_SALVAGE_TEXT_NOTE_CHANCE,
                        INV_SALVAGE_TEXT_CONFIRM, INV_SALVAGE_TEXT_YES, INV_SALVAGE_TEXT_NO, INV_SALVAGE_TEXT_CANCEL,
                        INV_SALVAGE_ROW_TEXT_MATERIALS})
        EXPECT_TRUE(texts.count(id)) << id;
    // These texts have a name inserted, so a game data text without %str1% would silently drop it.
    // The chance note needs %num1% as well.
    for (uint32_t id : {INV_SALVAGE_TEXT_HEADER_MULTI, INV_SALVAGE_TEXT_HEADER_CHOICE, INV_SALVAGE_TEXT_HEADER_NONE,
                        INV_SALVAGE_TEXT_NOTE_CHANCE})
        EXPECT_NE(texts.at(id).find("%str1%"), std::string::npos) << id;
    EXPECT_NE(texts.at(INV_SALVAGE_TEXT_NOTE_CHANCE).find("%num1%"), std::string::npos);
    const auto images = GameDataImageIds();
    for (uint32_t id : {INV_SALVAGE_IMAGES, INV_SALVAGE_ROW_PICTURES, INV_SLOT_FILE_FEMALE, INV_SLOT_FILE_MALE})
        EXPECT_TRUE(images.count(id)) << id;
}

}  // namespace
