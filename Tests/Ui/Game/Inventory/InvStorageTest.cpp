// The storage window: the usable pages and the tab of each page, the pages
// and visible tabs of an account, the gold buttons at the limits, the gold
// moved at once or through a dialog (cut to what can be moved when the
// gold changed while the dialog was open), carried gold dropped on the
// window, items dropped on a tab; its texts and pictures are in the game
// data.
#include <gtest/gtest.h>

#include <memory>

#include "Client/State/MsCli.h"
#include "Engine/Controls/CtlPage.h"
#include "Shell/Pr.h"
#include "Tests/Client/State/LoopbackConn.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/Inventory/InvFixture.h"
#include "Ui/Game/GmGold.h"
#include "Ui/Game/GmGoldSplit.h"
#include "Ui/Game/Inventory/InvBag.h"
#include "Ui/Game/Inventory/InvSlot.h"
#include "Ui/Game/Inventory/InvStorage.h"

namespace {

using charclitest::Loopback;
using charclitest::Wire;

// One page is free, and chapters and panes add one each: 1 + 2 + 1 = 4. That sum is capped at 13,
// so 1 + 5 + 12 = 18 becomes 13. The extra pane is added after the cap, which is how 14 is
// reached.
TEST(InvAccountPages, UsablePagesFollowChaptersPanesAndTheExtraPane) {
    const struct {
        uint32_t chapters, panes;
        bool     extra;
        uint32_t usable;
    } cases[] = {{0, 0, false, 1}, {0, 0, true, 2}, {2, 1, false, 4}, {5, 12, false, 13}, {5, 12, true, 14}, {32, 100, false, 13}};
    for (const auto& c : cases)
        EXPECT_EQ(InvAccountUsablePages(c.chapters, c.panes, c.extra), c.usable) << c.chapters << " " << c.panes;
}

// Pictures do not follow page order: page 4 uses cell 8 and page 8 uses cell 4, though their texts
// rise from 87534 to 87538. With the extra pane and 3 usable pages, page 2 takes the pane's tab
// and page 3 falls back to the look of page 2. Page 14 keeps cell 17 with or without the pane.
TEST(InvAccountPages, EachPagesTabPictureAndTextWithAndWithoutTheExtraPane) {
    const struct {
        uint32_t page, usable;
        bool     extra;
        uint32_t cell, text;
    } cases[] = {
        {0, 13, false, 0, 47760},   {4, 13, false, 8, 87534},  {8, 13, false, 4, 87538},
        {13, 13, false, 16, 100279}, {14, 13, false, 17, 18435},
        {2, 3, true, 16, 100279},   // the extra pane is the last usable page
        {3, 3, true, 2, 47762},     // a page past it shows the one below
        {1, 3, true, 1, 47761},     {14, 3, true, 17, 18435},
    };
    for (const auto& c : cases) {
        const InvAccountTab t = InvAccountTabFor(c.page, c.usable, c.extra);
        EXPECT_EQ(t.cell, c.cell) << c.page << " of " << c.usable;
        EXPECT_EQ(t.text, c.text) << c.page << " of " << c.usable;
    }
}

// One entry of four words per move request; the tests read word 0 as the item, word 1 as the bag
// and word 3 as the split mark. It is global because MoveProc is a plain function with no access
// to the fixture, so SetUp has to clear it.
std::vector<std::vector<uint32_t>> g_moves;
uint32_t MoveProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == INV_NOTIFY_MOVE && w) {
        const auto* p = reinterpret_cast<const uint32_t*>(w);
        // The words are copied because the sender's array need not outlive the call.
        g_moves.emplace_back(p, p + 4);
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

class InvStorageTest : public InvFixture {
protected:
    std::unique_ptr<Loopback> lb;
    FrameId                   listener = 0;
    void SetUp() override {
        InvFixture::SetUp();
        PrResetForTest();
        PrLoad();
        frtest::TextStub::Bind();
        lb = std::make_unique<Loopback>(kChan, channel_);
        ItemCliSetConnection(lb->conn);
        // No chapters owned, so the account starts with a single usable page.
        MsCliTestSetChapterMasks(0, 0);
        listener = FrameCreate(root_, 0, 41, MoveProc, 0, nullptr);
        // Move requests are broadcast, so a frame outside the storage window can record them.
        FrameRegisterBroadcast(listener, INV_NOTIFY_MOVE);
        g_moves.clear();
        // Sent returns what went out since the last call. This call discards the traffic of the
        // setup, so the tests see only their own messages.
        lb->Sent();
    }
    void TearDown() override {
        if (FrameIsValid(listener)) FrameDestroy(listener);
        MsCliResetChapterMasks();
        // The connection is withdrawn before the loopback that owns it is freed, so the item
        // client never holds a dangling one.
        ItemCliSetConnection(nullptr);
        lb.reset();
        frtest::TextStub::Unbind();
        PrResetForTest();
        InvFixture::TearDown();
    }
    // Storage bags at pages 0 to n - 1.
    void StorageBags(uint32_t n) {
        // Page p is backed by bag INV_ACCOUNT_FIRST_BAG + p. No item forms these bags, hence the
        // null.
        for (uint32_t p = 0; p < n; ++p) {
            ItemClient::CBag* b = ItemCliBagNew();
            ItemCliBagInit(b, 4, INV_ACCOUNT_FIRST_BAG + p, 700 + p, 20, nullptr);
            ASSERT_EQ(ItemCliInvAddBag(inv, b), nullptr);
        }
    }
    FrameId Open(uint32_t materials, uint32_t extra) const {
        // The record is gone once Open returns, so the window has to take what it needs from it
        // during creation.
        const InvAccountRecord r{0, materials, extra};
        return FrameCreate(owner, 0, 36, InvAccountProc, reinterpret_cast<uintptr_t>(&r), nullptr);
    }
    static FrameId Pages(FrameId w) { return FrameGetChild(w, INV_ACCOUNT_CHILD_PAGES); }
    // Tab visibility is asked only for pages that exist, and a page that does not exist counts as
    // not visible. The loop includes the material page.
    static std::vector<uint32_t> VisibleTabs(FrameId w) {
        std::vector<uint32_t> tabs;
        for (uint32_t p = 0; p <= INV_ACCOUNT_MATERIAL_PAGE; ++p) {
            uintptr_t visible = 0, page = 0;
            FrameSendMessage(Pages(w), CTL_PAGE_MSG_GET_PAGE, p, reinterpret_cast<uintptr_t>(&page));
            if (page) FrameSendMessage(Pages(w), CTL_PAGE_MSG_TAB_VISIBLE, p, reinterpret_cast<uintptr_t>(&visible));
            if (page && visible) tabs.push_back(p);
        }
        return tabs;
    }
    static bool Shown(FrameId w, uint32_t child) { return FrameIsShown(FrameGetChild(w, child)); }
};

TEST_F(InvStorageTest, AnAccountWithNothingBoughtShowsOnlyItsFirstTabAndTheMaterialTab) {
    // Three bags are there although one page is usable, which shows that a bag alone does not
    // reveal its tab.
    StorageBags(3);
    for (uint32_t materials : {0u, 1u}) {
        const FrameId w = Open(materials, 0);
        ASSERT_TRUE(FrameIsValid(w));
        EXPECT_EQ(VisibleTabs(w), materials ? (std::vector<uint32_t>{0, 14}) : (std::vector<uint32_t>{0})) << materials;
        FrameDestroy(w);
    }
    // Two chapters owned give three usable pages; the extra pane one more.
    MsCliTestSetChapterMasks(0x6, 0);
    const FrameId w = Open(0, 1);
    EXPECT_EQ(FrameSendMessage(w, INV_ACCOUNT_MSG_USABLE_PAGES, 0, 0), 4u);
    // Four pages are usable (1 + 2 chapters + the extra pane), but a tab also needs a bag behind
    // it.
    EXPECT_EQ(VisibleTabs(w), (std::vector<uint32_t>{0, 1, 2}));  // only three bags
    FrameDestroy(w);
}

TEST_F(InvStorageTest, TheGoldButtonsShowWhileGoldCanMoveThatWay) {
    StorageBags(1);
    const FrameId w = Open(0, 0);
    const struct {
        uint32_t carried, stored;
        bool     deposit, withdraw;
    } cases[] = {
        {0, 0, false, false},          {10, 0, true, false},          {0, 10, false, true},
        {100000, 5, true, false},      // a full purse takes nothing out
        {5, 1000000, false, true},     // a full storage takes nothing in
        {99999, 999999, true, true},
    };
    for (const auto& c : cases) {
        // The window stays open through all rows, so the buttons must follow the gold as it
        // changes, not just the amounts at creation.
        Gold(c.carried, c.stored);
        EXPECT_EQ(Shown(w, INV_ACCOUNT_CHILD_DEPOSIT), c.deposit) << c.carried << " " << c.stored;
        EXPECT_EQ(Shown(w, INV_ACCOUNT_CHILD_WITHDRAW), c.withdraw) << c.carried << " " << c.stored;
    }
    FrameDestroy(w);
}

TEST_F(InvStorageTest, OneGoldMovesAtOnceAndADialogsAmountIsCutToWhatCanMoveNow) {
    StorageBags(1);
    const FrameId w = Open(0, 0);
    Gold(1, 7);
    Press(FrameGetChild(w, INV_ACCOUNT_CHILD_DEPOSIT));
    EXPECT_FALSE(FrameGetChild(w, INV_ACCOUNT_CHILD_DEPOSIT_DIALOG));
    // The message carries the new totals, not the amount: 1 carried and 7 stored become 0 and 8.
    // With a single coin to move there is nothing to ask, so no dialog opens.
    EXPECT_EQ(lb->Sent(), Wire(130).W32(0).W32(8).b);
    // The storage holds 7, but the purse has room for one coin below its limit of 100000, so this
    // also moves at once.
    Gold(99999, 7);
    Press(FrameGetChild(w, INV_ACCOUNT_CHILD_WITHDRAW));
    EXPECT_EQ(lb->Sent(), Wire(130).W32(100000).W32(6).b);

    // The amount is cut by the gold at the time of the answer. In the last row 900 is asked for,
    // but the purse has grown to 99990 and has room for 10, so 100000 and 890 are sent.
    const struct {
        const char* what;
        uint32_t    button, dialog, carried, stored, carriedLater, storedLater, asked;
        uint32_t    sentCarried, sentStored;
    } cases[] = {
        {"deposit", INV_ACCOUNT_CHILD_DEPOSIT, INV_ACCOUNT_CHILD_DEPOSIT_DIALOG, 500, 0, 500, 0, 200, 300, 200},
        {"deposit after the purse shrank", INV_ACCOUNT_CHILD_DEPOSIT, INV_ACCOUNT_CHILD_DEPOSIT_DIALOG, 500, 0, 100, 0,
         500, 0, 100},
        {"withdraw after the storage shrank", INV_ACCOUNT_CHILD_WITHDRAW, INV_ACCOUNT_CHILD_WITHDRAW_DIALOG, 0, 900, 0, 50,
         80, 50, 0},
        {"withdraw into a purse filled meanwhile", INV_ACCOUNT_CHILD_WITHDRAW, INV_ACCOUNT_CHILD_WITHDRAW_DIALOG, 0, 900,
         99990, 900, 900, 100000, 890},
    };
    for (const auto& c : cases) {
        Gold(c.carried, c.stored);
        Press(FrameGetChild(w, c.button));
        const FrameId d = FrameGetChild(w, c.dialog);
        ASSERT_TRUE(FrameIsValid(d)) << c.what;
        Gold(c.carriedLater, c.storedLater);  // the notifications arrive while the dialog is open
        FrameNotifyParent(d, GM_GOLD_SPLIT_NOTIFY_AMOUNT, c.asked, 0);
        // The window may already have closed the dialog while handling the amount.
        if (FrameIsValid(d)) FrameDestroy(d);
        EXPECT_EQ(lb->Sent(), Wire(130).W32(c.sentCarried).W32(c.sentStored).b) << c.what;
    }
    // Nothing can move: nothing is sent.
    Gold(0, 0);
    FrameNotifyParent(w, GM_GOLD_SPLIT_NOTIFY_AMOUNT, 0, 0);
    // The dialog is opened directly, because without gold the deposit button is hidden. The 10
    // asked for is then cut to 0.
    const FrameId late = GmGoldSplitOpen(w, INV_ACCOUNT_CHILD_DEPOSIT_DIALOG, GM_GOLD_SPLIT_DEPOSIT, 797, 798);
    FrameNotifyParent(late, GM_GOLD_SPLIT_NOTIFY_AMOUNT, 10, 0);
    EXPECT_TRUE(lb->Sent().empty());
    FrameDestroy(w);
}

TEST_F(InvStorageTest, CarriedGoldDroppedOnTheWindowIsTakenOnlyWhileSomeCanBeStored) {
    StorageBags(1);
    const FrameId w = Open(0, 0);
    for (const auto& [carried, stored, answer] : {std::tuple{5u, 0u, 5}, std::tuple{0u, 0u, 0}, std::tuple{5u, 1000000u, 0}}) {
        Gold(carried, stored);
        int32_t got = -1;
        // Carried gold is not an item, so the item pointer is null and the window must answer
        // without reading it.
        const FrameDragRecord d{0, 0, GM_GOLD_DRAG_CARRIED, nullptr, reinterpret_cast<uintptr_t>(&got), 0, 0};
        FrameDispatch(w, FRAME_MSG_DROP_QUERY, reinterpret_cast<uintptr_t>(&d), 0);
        EXPECT_EQ(got, answer) << carried << " " << stored;
    }
    FrameDestroy(w);
}

TEST_F(InvStorageTest, AnItemDroppedOnATabGoesIntoItsPagesBagAndTheMaterialTabTakesOnlyMaterials) {
    StorageBags(1);
    Item(21, 11, 4);
    const FrameId w = Open(1, 0);
    const FrameId tab = FrameGetChild(Pages(w), CtlPageTabChildId(0));
    const FrameId materialTab = FrameGetChild(Pages(w), CtlPageTabChildId(INV_ACCOUNT_MATERIAL_PAGE));
    ASSERT_TRUE(FrameIsValid(tab));
    ASSERT_TRUE(FrameIsValid(materialTab));
    uint32_t item = 21;
    int32_t  answer = -1;
    // One record serves all three dispatches. The tab's query overwrites the 0 left by the
    // material tab, and the drop then receives the accepted answer.
    FrameDragRecord d{0, 0, INV_DRAG_ITEM, &item, reinterpret_cast<uintptr_t>(&answer), 0x4, 0};
    FrameDispatch(materialTab, FRAME_MSG_DROP_QUERY, reinterpret_cast<uintptr_t>(&d), 0);
    EXPECT_EQ(answer, 0) << "no material";
    FrameDispatch(tab, FRAME_MSG_DROP_QUERY, reinterpret_cast<uintptr_t>(&d), 0);
    EXPECT_EQ(answer, INV_ACCOUNT_DROP_ANSWER);
    FrameDispatch(tab, FRAME_MSG_DROPPED, reinterpret_cast<uintptr_t>(&d), 0);
    ASSERT_EQ(g_moves.size(), 1u);
    EXPECT_EQ(g_moves[0][0], 21u);
    // The first tab stands for page 0, so its bag is the first storage bag.
    EXPECT_EQ(g_moves[0][1], INV_ACCOUNT_FIRST_BAG);
    EXPECT_EQ(g_moves[0][3], 1u);  // split: Shift on a stack of four
    FrameDestroy(w);
}

TEST(InvStorageData, TheWindowsTextsAndTabPicturesAreInTheGameData) {
    const auto texts = GameDataTexts();
    for (uint32_t id : {INV_ACCOUNT_TEXT_TITLE, INV_ACCOUNT_TEXT_DEPOSIT, INV_ACCOUNT_TEXT_DEPOSIT_OK,
                        INV_ACCOUNT_TEXT_DEPOSIT_PROMPT, INV_ACCOUNT_TEXT_WITHDRAW, INV_ACCOUNT_TEXT_WITHDRAW_OK,
                        INV_ACCOUNT_TEXT_WITHDRAW_PROMPT, INV_ACCOUNT_TEXT_PAGE_TITLE})
        EXPECT_TRUE(texts.count(id)) << id;
    for (uint32_t p = 0; p <= INV_ACCOUNT_MATERIAL_PAGE; ++p)
        EXPECT_TRUE(texts.count(InvAccountTabFor(p, 15, false).text)) << p;
    EXPECT_TRUE(GameDataImageIds().count(INV_ACCOUNT_TAB_IMAGES));
}

}  // namespace
