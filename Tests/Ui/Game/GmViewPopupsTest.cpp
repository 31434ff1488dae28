// The game view's error line, the drop confirmation after a trade and the
// trade prompt: the error line is replaced by the next and fades after
// 1.5 s; a single item is dropped at once unless a trade was confirmed
// less than a minute ago (then a box asks, and its first button drops the
// item if it still exists); a stack opens the split dialog; a second trade
// prompt from the server while a trade is open is dropped.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Base/rtl/Time.h"
#include "Client/State/CharCli.h"
#include "Client/State/CtChat.h"
#include "Client/State/ItemCli.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Shell/ClientStateBind.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/Overlay/AtOverlayFixture.h"
#include "Ui/Controls/UiCtlMsgBox.h"
#include "Ui/Game/GmViewMouse.h"
#include "Ui/Game/GmViewPopups.h"
#include "Ui/Game/GmWindow.h"
#include "Ui/Game/GmGoldSplit.h"
#include "Ui/Game/GmItemDrops.h"

namespace {

using namespace attest;

class GmViewPopupsTest : public OverlayFixture {
protected:
    void SetUp() override {
        OverlayFixture::SetUp();
        frtest::TextStub::Bind();
        MsCliTestSetInstanceType(1);
        uint32_t drop[3];
        CharCliPlaceholderTakeDrop(drop);
    }
    void TearDown() override {
        MsCliTestSetInstanceType(0);
        OverlayFixture::TearDown();
        frtest::TextStub::Unbind();
    }
    static void Error(uint32_t channel, const uint16_t* text) {
        const ChatLineRecord line{channel, text};
        FrameBroadcast(GM_VIEW_MSG_ERROR_LINE, reinterpret_cast<uintptr_t>(&line), 0);
    }
    static void Run(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 50) frtest::Tick(50);
    }
    static std::vector<uint32_t> TakeDrop() {
        uint32_t d[3];
        CharCliPlaceholderTakeDrop(d);
        return {d[0], d[1], d[2]};
    }
    static void Item(uint32_t id, uint32_t quantity) {
        bool existed = false;
        ItemCliItemSetName(ItemCliItemSetInfo(id, 0, 1, 0, 0, 0, 0, 0, 0, &existed), 0, quantity, u"stone", {});
    }
    FrameId Box() const { return FrameGetChild(view, GM_VIEW_CHILD_DROP_CONFIRM); }
    void Answer(uint32_t code) { FrameNotifyParent(Box(), code, 0, 0); }
    // The trade dialog says its trade is confirmed, and closes.
    void Confirmed() {
        const FrameId trade = GmViewToggleWindow(view, GM_WINDOW_KIND_TRADE, true, 0);
        ASSERT_NE(trade, 0u);
        FrameNotifyParent(trade, 6, 0, 0);
        GmViewToggleWindow(view, GM_WINDOW_KIND_TRADE, false, 0);
    }
};

const uint16_t kFirst[] = {u'o', u'n', u'e', 0}, kSecond[] = {u't', u'w', u'o', 0};

TEST_F(GmViewPopupsTest, ANewErrorLineReplacesTheOldAndFadesAfterOneAndAHalfSeconds) {
    Error(3, kFirst);
    EXPECT_EQ(FrameGetChild(view, GM_VIEW_CHILD_ERROR), 0u) << "only channel 7 is an error line";
    Error(GM_VIEW_ERROR_CHANNEL, kFirst);
    const FrameId first = FrameGetChild(view, GM_VIEW_CHILD_ERROR);
    ASSERT_NE(first, 0u);
    Run(1000);
    Error(GM_VIEW_ERROR_CHANNEL, kSecond);
    const FrameId second = FrameGetChild(view, GM_VIEW_CHILD_ERROR);
    ASSERT_NE(second, 0u);
    EXPECT_FALSE(FrameIsValid(first) && FrameGetChild(view, GM_VIEW_CHILD_ERROR) == first);
    Run(1000);  // 2 s after the first line, 1 s after the second: not fading
    EXPECT_FLOAT_EQ(FrameGetAlpha(second), 1.0f);
    Run(700);
    EXPECT_LT(FrameGetAlpha(second), 1.0f);
}

// 59 s after a trade confirmation a single item is asked about (text 1112);
// at 60 s it is dropped at once; a stack of two opens the split dialog
// whatever the trade.
TEST_F(GmViewPopupsTest, ADropSoonAfterATradeAsksFirstAndAStackOpensTheSplitDialog) {
    Item(40, 1);
    Item(41, 2);
    GmViewDropItem(40);
    EXPECT_EQ(TakeDrop(), (std::vector<uint32_t>{3, 40, 0})) << "no trade yet: dropped at once";
    Confirmed();
    TimeAdvance(59000);
    GmViewDropItem(40);
    EXPECT_EQ(TakeDrop()[0], 0u);
    ASSERT_NE(Box(), 0u);
    EXPECT_TRUE(FrameHasHandler(Box(), UiCtlMsgBox));
    Answer(UI_MSG_BOX_RESULT_FIRST);
    EXPECT_EQ(TakeDrop(), (std::vector<uint32_t>{3, 40, 0}));
    TimeAdvance(1000);
    GmViewDropItem(40);
    EXPECT_EQ(TakeDrop(), (std::vector<uint32_t>{3, 40, 0}));
    Confirmed();
    GmViewDropItem(41);
    const FrameId split = FrameGetChild(view, GM_VIEW_CHILD_ITEM_SPLIT);
    ASSERT_NE(split, 0u);
    EXPECT_TRUE(FrameHasHandler(split, GmItemSplitProc));
    EXPECT_EQ(TakeDrop()[0], 0u);
}

// The split dialogs' answers drop what was chosen; a stack that went while
// its dialog was open drops nothing.
TEST_F(GmViewPopupsTest, TheSplitDialogsAnswersDropTheChosenCount) {
    Item(43, 5);
    GmViewDropItem(43);
    const FrameId split = FrameGetChild(view, GM_VIEW_CHILD_ITEM_SPLIT);
    ASSERT_NE(split, 0u);
    const GmItemSplitAnswer answer{43, 3};
    FrameNotifyParent(split, GM_ITEM_SPLIT_NOTIFY_SPLIT, reinterpret_cast<uintptr_t>(&answer), 0);
    EXPECT_EQ(TakeDrop(), (std::vector<uint32_t>{4, 43, 3}));
    GmViewDropItem(43);
    ItemCliItemDestroy(ItemCliFindItem(43));
    if (const FrameId again = FrameGetChild(view, GM_VIEW_CHILD_ITEM_SPLIT))
        FrameNotifyParent(again, GM_ITEM_SPLIT_NOTIFY_SPLIT, reinterpret_cast<uintptr_t>(&answer), 0);
    EXPECT_EQ(TakeDrop()[0], 0u);
    // Gold dropped on the world with more than one piece carried (the gold
    // dialog formats amounts through the item client's text hooks, which
    // the client binds at start-up).
    ItemCliBindTextSystem();
    ItemCliInventory* inv = ItemCliInvCreate(5, 0);
    ItemCliInvAddGold(inv, 40);
    int32_t accepted = GM_VIEW_DROP_ACCEPT;
    const uint32_t none[3] = {};
    GmViewDrop(view, FrameDragRecord{0, 0, GM_VIEW_DRAG_GOLD, none, reinterpret_cast<uintptr_t>(&accepted), 0, 0});
    const FrameId gold = FrameGetChild(view, GM_VIEW_CHILD_GOLD_SPLIT);
    ASSERT_NE(gold, 0u);
    EXPECT_TRUE(FrameHasHandler(gold, GmGoldSplitProc));
    FrameNotifyParent(gold, GM_GOLD_SPLIT_NOTIFY_AMOUNT, 25, 0);
    EXPECT_EQ(TakeDrop(), (std::vector<uint32_t>{1, 25, 0}));
    ItemCliSetTextHooks(nullptr);
}

// The box's answer re-checks the item: one that went meanwhile, or the
// second button, drops nothing.
TEST_F(GmViewPopupsTest, TheConfirmationDropsNothingForTheSecondButtonOrAVanishedItem) {
    Item(42, 1);
    Confirmed();
    GmViewDropItem(42);
    ASSERT_NE(Box(), 0u);
    Answer(UI_MSG_BOX_RESULT_SECOND);
    EXPECT_EQ(TakeDrop()[0], 0u);
    GmViewDropItem(42);
    ItemCliItemDestroy(ItemCliFindItem(42));
    Answer(UI_MSG_BOX_RESULT_FIRST);
    EXPECT_EQ(TakeDrop()[0], 0u);
    GmViewDropItem(42);  // gone: nothing at all
    EXPECT_EQ(TakeDrop()[0], 0u);
}

// A trade prompt opens the trade dialog; a second one from the server
// while it is open is logged and dropped instead of ending the process.
TEST_F(GmViewPopupsTest, ASecondTradePromptWhileATradeIsOpenIsDropped) {
    frtest::LogCapture log;
    CharCliPlayerRecord* p = CharCliGet()->players.Grow(9);
    p->agent = 77;
    const uint32_t none[2] = {1, 12};  // player 12 has no agent
    FrameBroadcast(GM_VIEW_MSG_TRADE, reinterpret_cast<uintptr_t>(none), 0);
    EXPECT_EQ(FrameGetChild(view, GmWindowChildId(GM_WINDOW_KIND_TRADE)), 0u);
    // A player number no player can have (the character client holds 16-bit
    // numbers) is refused before anything asks about it.
    const uint32_t bogus[2] = {0, 0x5000C};
    FrameBroadcast(GM_VIEW_MSG_TRADE, reinterpret_cast<uintptr_t>(bogus), 0);
    EXPECT_EQ(FrameGetChild(view, GmWindowChildId(GM_WINDOW_KIND_TRADE)), 0u);
    EXPECT_TRUE(log.Has("which no player has; dropped"));
    const uint32_t direct[2] = {0, 9};
    FrameBroadcast(GM_VIEW_MSG_TRADE, reinterpret_cast<uintptr_t>(direct), 0);
    const FrameId trade = FrameGetChild(view, GmWindowChildId(GM_WINDOW_KIND_TRADE));
    ASSERT_NE(trade, 0u);
    EXPECT_NE(FrameGetChild(view, GmWindowChildId(GM_WINDOW_KIND_INVENTORY)), 0u);
    EXPECT_FALSE(GmViewIsChildEnabled(GM_VIEW_CHILD_TRADE_BUTTON));
    const uint32_t again[2] = {1, 9};
    FrameBroadcast(GM_VIEW_MSG_TRADE, reinterpret_cast<uintptr_t>(again), 0);
    EXPECT_EQ(FrameGetChild(view, GmWindowChildId(GM_WINDOW_KIND_TRADE)), trade);
    EXPECT_TRUE(log.Has("while a trade is open; dropped"));
    FrameBroadcast(GM_VIEW_MSG_TRADE, 0, 0);
    EXPECT_TRUE(log.Has("without its record"));
}

// A prompt opens the trade dialog alone; once the player chooses to look at
// the trade (the dialog's code 7) the inventory opens beside it, from which
// the items are dragged, and the trade button rests.
TEST_F(GmViewPopupsTest, LookingAtAPromptedTradeOpensTheInventoryBesideIt) {
    CharCliPlayerRecord* p = CharCliGet()->players.Grow(9);
    p->agent = 77;
    const uint32_t prompt[2] = {1, 9};
    FrameBroadcast(GM_VIEW_MSG_TRADE, reinterpret_cast<uintptr_t>(prompt), 0);
    const FrameId trade = FrameGetChild(view, GmWindowChildId(GM_WINDOW_KIND_TRADE));
    ASSERT_NE(trade, 0u);
    EXPECT_EQ(FrameGetChild(view, GmWindowChildId(GM_WINDOW_KIND_INVENTORY)), 0u);
    FrameNotifyParent(trade, 7, 0, 0);
    EXPECT_NE(FrameGetChild(view, GmWindowChildId(GM_WINDOW_KIND_INVENTORY)), 0u);
    EXPECT_FALSE(GmViewIsChildEnabled(GM_VIEW_CHILD_TRADE_BUTTON));
    EXPECT_EQ(FrameGetChild(view, GmWindowChildId(GM_WINDOW_KIND_TRADE)), trade);
}

// The view answers the inventory windows' move broadcast: with split set
// its move count dialog (child 107) opens for the stack, remembering the
// bag and slot the drop named.
TEST_F(GmViewPopupsTest, ASplitMoveBroadcastOpensTheViewsMoveCountDialog) {
    ItemCliInventory* inv = ItemCliInvCreate(5, 0);
    ASSERT_NE(inv, nullptr);
    ASSERT_TRUE(ItemCliHasControlledInventory());
    Item(44, 6);
    const uint32_t move[4] = {44, 2, 9, 1};
    FrameBroadcast(GM_ITEM_DROP_MOVE, reinterpret_cast<uintptr_t>(move), 0);
    const FrameId d = FrameGetChild(view, GM_ITEM_DROP_CHILD_SPLIT);
    ASSERT_NE(d, 0u);
    EXPECT_TRUE(FrameHasHandler(d, GmItemSplitProc));
    const GmItemSplitState* st = GmItemSplitGetState(d);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->item, 44u);
    EXPECT_EQ(st->caller[0], 2u);
    EXPECT_EQ(st->caller[1], 9u);
    FrameDestroy(d);
    ItemCliInvRemove(5);
}

TEST_F(GmViewPopupsTest, TheDataHasThePromptsTextsAndForms) {
    const auto texts = GameDataTexts();
    for (uint32_t id : {uint32_t(GM_VIEW_TEXT_DROP_TRADING), uint32_t(GM_VIEW_TEXT_DROP_TRADED),
                        uint32_t(GM_VIEW_TEXT_DROP_STACK), uint32_t(GM_VIEW_TEXT_DROP_STACK_OK),
                        uint32_t(GM_VIEW_TEXT_DROP_GOLD), uint32_t(GM_VIEW_TEXT_DROP_GOLD_OK),
                        uint32_t(GM_ITEM_DROP_TEXT_MOVE), uint32_t(GM_ITEM_DROP_TEXT_MOVE_OK),
                        2729u,  // a player's display name, which the trade dialog shows
                        uint32_t(UI_MSG_BOX_TEXT_FIRST), uint32_t(UI_MSG_BOX_TEXT_SECOND)})
        EXPECT_TRUE(texts.count(id)) << id;
    std::ifstream forms(std::string(VY_SOURCE_DIR) + "/Tools/Data/MkData/client/forms-96337.json");
    const std::string all((std::istreambuf_iterator<char>(forms)), std::istreambuf_iterator<char>());
    for (const char* form : {"\"GmView-Popup\"", "\"GmView-Trade\"", "\"GmView-Trade-Prompt\""})
        EXPECT_NE(all.find(form), std::string::npos) << form;
}

}  // namespace
