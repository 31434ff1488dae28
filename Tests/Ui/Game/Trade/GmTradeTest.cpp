// The trade window and its carts on a started frame system, driven by the
// trade client over a loopback game connection: the requests the window
// sends (compared with what reaches the server), its states, the carts'
// adds and removals and their settling by the answers, a removal the server
// refuses (the item goes back into the own cart, so an acceptance hands over
// what the cart shows), a gold drop while a removal waits, and closing while
// a request is pending.
#include "Ui/Game/GmTrade.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Client/State/CommCli.h"
#include "Client/State/ItemCli.h"
#include "Client/State/TradeCli.h"
#include "Net/Msg/MsgChannel.h"
#include "Shell/ClientStateBind.h"
#include "Shell/Text.h"
#include "Tests/Client/State/LoopbackConn.h"
#include "Tests/Support/TestScratch.h"
#include "Tests/Shell/TextTestUtil.h"
#include "Tests/Ui/Game/GameData.h"
#include "Client/State/CtChat.h"
#include "Tests/Ui/Game/HudFixture.h"
#include "Ui/Game/GmTradeCart.h"
#include "Ui/Game/Inventory/InvSlot.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrCursor.h"
#include "Ui/Controls/GmCtlItemImage.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Game/GmGold.h"
#include "Ui/Game/GmGoldSplit.h"

namespace {

using charclitest::R;
using charclitest::Wire;

constexpr uint32_t kChan = 0x35, kPartner = 9, kPlayerAgent = 5;
constexpr uint32_t kSword = 41, kShield = 42, kRing = 43, kItemCount = 8;  // items 41 to 48

std::vector<uint32_t> g_chat;  // the text ids of the chat lines posted, first word after the id marker
std::vector<std::u16string> g_chatTexts;  // the encoded texts of the same lines
void CatchChat(uint32_t msg, const void* data, uint32_t) {
    if (msg != COMMCLI_UI_TEXT) return;
    g_chat.push_back(msg);
    g_chatTexts.push_back(hudtest::Words(static_cast<const ChatLineRecord*>(data)->text));
}

// Renders encoded texts as the player reads them: through the text system,
// over string files written from the game data's English texts and the
// given extra texts (the tests' item names).
class English {
public:
    explicit English(const std::map<uint32_t, std::string>& extra) : dir_(TestScratchMake("trade-texts")) {
        std::map<uint32_t, std::string> texts = GameDataTexts();
        for (const auto& [id, text] : extra) texts[id] = text;
        const uint32_t files = texts.rbegin()->first / kPerFile + 1;
        for (uint32_t f = 0; f < files; ++f) {
            std::vector<uint8_t> bytes;
            for (uint32_t id = f * kPerFile; id < (f + 1) * kPerFile; ++id) {
                const auto it = texts.find(id);
                const std::vector<uint8_t> r = texttest::PlainRecord(texttest::Wide(it == texts.end() ? "" : it->second));
                bytes.insert(bytes.end(), r.begin(), r.end());
            }
            paths_.push_back(texttest::Wide(dir_ + "/f" + std::to_string(f)));
            std::ofstream(dir_ + "/f" + std::to_string(f), std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        for (const std::u16string& p : paths_) pointers_.push_back(p.c_str());
        TextSetCacheCallback([](uint32_t) {}, kPerFile);
        TextSetLanguageFiles(0, files, pointers_.data());
    }
    ~English() { TestScratchRemove(dir_); }
    std::string operator()(const std::u16string& encoded) {
        struct Out {
            bool           done = false;
            std::u16string text;
        } out;
        const TextDecodeProc done = [](uintptr_t user, const char16_t* t) {
            auto* o = reinterpret_cast<Out*>(user);
            o->done = true;
            o->text = t;
        };
        TextDecodeAsync(reinterpret_cast<const uint16_t*>(encoded.c_str()), done, reinterpret_cast<uintptr_t>(&out));
        // The string files are read on the file layer's threads: the cache
        // is stepped until the text came, for at most 10 s.
        timespec start, now;
        clock_gettime(CLOCK_MONOTONIC, &start);
        for (now = start; !out.done && now.tv_sec - start.tv_sec <= 10; clock_gettime(CLOCK_MONOTONIC, &now)) {
            TextUpdate(16);
            sched_yield();
        }
        if (!out.done) TextCancelDecode(done, reinterpret_cast<uintptr_t>(&out));
        return texttest::Narrow(out.text);
    }

private:
    static constexpr uint32_t    kPerFile = 1024;
    std::string                  dir_;
    std::vector<std::u16string>  paths_;
    std::vector<const char16_t*> pointers_;
};

class GmTradeTest : public hudtest::HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        static bool once = [] {
            TradeCliMsgRegister(kChan);
            return true;
        }();
        (void)once;
        ItemCliBindTextSystem();
        // The player's inventory, whose gold the own gold entry follows.
        inv = ItemCliInvCreate(kPlayerAgent, 0);
        ItemCliInvAddGold(inv, 800);
        for (uint32_t item = kSword; item < kSword + kItemCount; ++item) {
            bool               existed = false;
            ItemClient::CItem* it = ItemCliItemSetInfo(item, 0, 1, 0, 0, 0, 0, 0, 0, &existed);
            ASSERT_NE(it, nullptr);
            const std::u16string name = hudtest::Words(TextEncodeId(5000 + item));
            ItemCliItemSetName(it, 0, 1, name, {});
        }
        uint32_t largest = 0;
        channel_ = MsgChannelAcquire(kChan, 0, &largest);
        lb_ = std::make_unique<charclitest::Loopback>(kChan, channel_);
        TradeCliSetConnection(lb_->conn);
        CommCliSetNotify(CatchChat);
        g_chat.clear();
        g_chatTexts.clear();
    }
    void TearDown() override {
        CommCliSetNotify(nullptr);
        if (FrameIsValid(window)) FrameDestroy(window);
        TradeCliSetConnection(nullptr);
        TradeCliReset();
        lb_.reset();
        MsgChannelRelease(channel_);
        ItemCliInvRemove(kPlayerAgent);
        ItemCliSetTextHooks(nullptr);
        HudTest::TearDown();
    }
    // The server opens a trade; the window opens as the game view opens it.
    void Open(uint32_t prompt) {
        lb_->Send(R(TRADECLI_MSG_OPENED).U(prompt).U(kPartner));
        const GmTradeParam p{prompt, kPartner};
        window = FrameCreate(root, 0x20, 71, GmTradeProc, reinterpret_cast<uintptr_t>(&p), u"DlgTrade");
        ASSERT_NE(window, 0u);
    }
    FrameId  Child(uint32_t id) const { return FrameGetChild(window, id); }
    uint32_t State() const { return FrameSendMessage(window, GM_TRADE_MSG_GET_STATE, 0, 0); }
    uint32_t Pending() const { return FrameSendMessage(window, GM_TRADE_MSG_GET_PENDING, 0, 0); }
    void     Press(uint32_t child) { FrameNotifyParent(Child(child), 6, 0, 0); }
    void     Answer(uint32_t ok) { lb_->Send(R(TRADECLI_MSG_ANSWER).U(ok)); }
    std::vector<uint32_t> Cart(uint32_t child) const {
        std::vector<uint32_t> items;
        for (uint32_t i = 0; i < GM_TRADE_CART_SLOTS; ++i) {
            GmTradeCartItem s{0, 0};
            FrameSendMessage(Child(child), GM_TRADE_CART_MSG_GET_SLOT, i, reinterpret_cast<uintptr_t>(&s));
            if (s.item) items.push_back(s.item);
        }
        return items;
    }
    std::vector<uint8_t> Sent() { return lb_->Sent(); }
    // Adds an item to the own cart as a drop of a single item does, and the
    // server takes it.
    void Offer(uint32_t item) {
        GmTradeCartAdd(Child(GM_TRADE_CHILD_CART_PLAYER), item, 1);
        EXPECT_EQ(Sent(), Wire(TRADECLI_MSG_OFFER_ITEM).W32(item).W32(1).b);
        Answer(1);
    }

    MsgChannel*                            channel_ = nullptr;
    std::unique_ptr<charclitest::Loopback> lb_;
    FrameId                                window = 0;
    ItemCliInventory*                      inv = nullptr;
};

TEST_F(GmTradeTest, ARefusedRemovalPutsTheItemBackSoAcceptingHandsOverWhatTheCartShows) {
    Open(0);
    EXPECT_EQ(State(), uint32_t(GM_TRADE_EDITING));
    Offer(kSword);
    Offer(kShield);
    EXPECT_EQ(Cart(GM_TRADE_CHILD_CART_PLAYER), (std::vector<uint32_t>{kSword, kShield}));
    // The player double-clicks the sword out; the server refuses.
    GmTradeCartRemoveSlot(Child(GM_TRADE_CHILD_CART_PLAYER), 0);
    EXPECT_EQ(Sent(), Wire(TRADECLI_MSG_REMOVE_ITEM).W32(kSword).W32(1).b);
    EXPECT_EQ(Pending(), uint32_t(GM_TRADE_TX_REMOVE));
    EXPECT_EQ(Cart(GM_TRADE_CHILD_CART_PLAYER), std::vector<uint32_t>{kShield});
    g_chat.clear();
    Answer(0);
    // The server still offers it: the cart shows it again, and the player is told.
    EXPECT_EQ(Cart(GM_TRADE_CHILD_CART_PLAYER), (std::vector<uint32_t>{kShield, kSword}));
    EXPECT_EQ(g_chat.size(), 1u);
    EXPECT_EQ(Pending(), 0u);
    // Both sides accept: what the own cart shows is what the offer holds.
    Press(GM_TRADE_CHILD_MODIFY);
    EXPECT_EQ(Sent(), Wire(TRADECLI_MSG_SUBMIT).W32(0).b);
    Answer(1);
    EXPECT_EQ(State(), uint32_t(GM_TRADE_SUBMITTED));
    lb_->Send(R(TRADECLI_MSG_PARTNER_ITEM).U(kRing).U(1));
    lb_->Send(R(TRADECLI_MSG_PARTNER_SUBMIT).U(250));
    EXPECT_EQ(Cart(GM_TRADE_CHILD_CART_PARTNER), std::vector<uint32_t>{kRing});
    EXPECT_TRUE(FrameIsVisible(Child(GM_TRADE_CHILD_ACCEPT)));
    Press(GM_TRADE_CHILD_ACCEPT);
    EXPECT_EQ(Sent(), Wire(TRADECLI_MSG_ACCEPT).b);
    Answer(1);
    EXPECT_EQ(State(), uint32_t(GM_TRADE_ACCEPTED));
    uint32_t                     count = 0;
    const TradeCliOfferItemPair* items = nullptr;
    TradeCliGetOwnOffer(nullptr, &count, &items);
    std::vector<uint32_t> offered;
    for (uint32_t i = 0; i < count; ++i) offered.push_back(items[i].item);
    std::vector<uint32_t> shown = Cart(GM_TRADE_CHILD_CART_PLAYER);
    std::sort(offered.begin(), offered.end());
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, offered);
    // Carried out: the report lines go to the chat and the window closes.
    g_chat.clear();
    lb_->Send(R(TRADECLI_MSG_DONE));
    EXPECT_FALSE(FrameIsValid(window));
    EXPECT_EQ(g_chat.size(), 2u);
}

// What the player reads of an offer: the carts' summaries and the report of
// the carried-out trade name every item with its count (a stack's count
// too: item names are the server's names, which carry none), between
// readable separators, and the gold as platinum and gold; the question
// before offering part of a stack asks for a count.
TEST_F(GmTradeTest, TheSummariesAndTheReportNameEachItemWithItsCount) {
    constexpr uint32_t kStackable = 0x80000;
    for (const auto& [item, quantity] : {std::pair{kShield, 5u}, std::pair{44u, 3u}}) {
        bool               existed = false;
        ItemClient::CItem* it = ItemCliItemSetInfo(item, 0, 1, 0, 0, 0, 0, kStackable, 0, &existed);
        ItemCliItemSetName(it, 0, quantity, hudtest::Words(TextEncodeId(5000 + item)), {});
    }
    English english({{5000 + kSword, "Sword"}, {5000 + kShield, "Shield"}, {5000 + kRing, "Ring"}, {5044, "Arrow"}});
    const auto summary = [&](uint32_t cart) {
        Array<char16_t> source;
        CtlTextMlGetSource(FrameGetChild(Child(cart), GM_TRADE_CART_CHILD_SUMMARY), &source);
        return english(source.count ? std::u16string(source.data) : std::u16string());
    };
    Open(0);
    Offer(kSword);
    // A stack dropped whole asks how many of it to offer.
    GmTradeCartAdd(Child(GM_TRADE_CHILD_CART_PLAYER), kShield, 0);
    const FrameId split = FrameGetChild(Child(GM_TRADE_CHILD_CART_PLAYER), GM_TRADE_CART_CHILD_SPLIT);
    ASSERT_NE(split, 0u);
    EXPECT_EQ(english(hudtest::SourceOf(FrameGetChild(split, GM_ITEM_SPLIT_CHILD_PROMPT))),
              "How many do you want to offer?");
    FrameDestroy(split);
    GmTradeCartAdd(Child(GM_TRADE_CHILD_CART_PLAYER), kShield, 5);
    EXPECT_EQ(Sent(), Wire(TRADECLI_MSG_OFFER_ITEM).W32(kShield).W32(5).b);
    Answer(1);
    EXPECT_EQ(summary(GM_TRADE_CHILD_CART_PLAYER), "1 Sword. 5 Shield");
    Press(GM_TRADE_CHILD_MODIFY);
    Answer(1);
    lb_->Send(R(TRADECLI_MSG_PARTNER_ITEM).U(kRing).U(1));
    lb_->Send(R(TRADECLI_MSG_PARTNER_ITEM).U(44).U(3));
    lb_->Send(R(TRADECLI_MSG_PARTNER_SUBMIT).U(1200));
    EXPECT_EQ(summary(GM_TRADE_CHILD_CART_PARTNER), "1 Ring. 3 Arrow");
    Press(GM_TRADE_CHILD_ACCEPT);
    Answer(1);
    (void)Sent();
    lb_->Send(R(TRADECLI_MSG_DONE));
    ASSERT_EQ(g_chatTexts.size(), 2u);
    // The partner is not known to the character client here: no name.
    EXPECT_EQ(english(g_chatTexts[0]), " gave you: Ring, 3 Arrow, 1 Platinum 200 Gold");
    EXPECT_EQ(english(g_chatTexts[1]), "You gave : Sword, 5 Shield");
}

// A drag with the mouse from an inventory slot onto the own cart goes
// through the frame system's hit test, which offers a drop only to frames
// that take drops: the cart's slots must be such frames, or the drop lands
// nowhere and nothing is offered.
TEST_F(GmTradeTest, AnItemDraggedWithTheMouseFromABagSlotOntoTheOwnCartIsOffered) {
    ItemClient::CBag* bag = ItemCliBagNew();
    ItemCliBagInit(bag, 1, 0, 100, 20, nullptr);
    ASSERT_EQ(ItemCliInvAddBag(inv, bag), nullptr);
    ASSERT_EQ(ItemCliInvPutItem(inv, ItemCliFindItem(kSword), bag, 0), nullptr);
    Open(0);
    ASSERT_EQ(State(), uint32_t(GM_TRADE_EDITING));
    const FrameSize size = FrameMeasure(window, {0, 0});
    FrameSetRect(window, {0, 0}, size);
    const FrameId source = FrameCreate(root, 0, 500, InvSlotFrameProc, 0, nullptr);
    FrameSetRect(source, {size.width + 100, 100}, {52, 64});
    FrameSendMessage(source, INV_SLOT_MSG_SET_CELL, 10, 0);
    FrameSendMessage(source, INV_SLOT_MSG_SET_ITEM, kSword, 0);
    FrameRunLayout();
    const FrameId cart = Child(GM_TRADE_CHILD_CART_PLAYER);
    const FrameId target = FrameGetChild(FrameGetChild(cart, GM_TRADE_CART_CHILD_ROW), 0);
    ASSERT_NE(target, 0u);
    const FrameRect from = FrameGetOuterRect(source), to = FrameGetOuterRect(target);
    ASSERT_GT(to.right - to.left, 0);
    const float fx = (from.left + from.right) / 2, fy = (from.bottom + from.top) / 2;
    const float tx = (to.left + to.right) / 2, ty = (to.bottom + to.top) / 2;
    frtest::Move(fx, fy);
    frtest::Down(0, fx, fy, 1);
    frtest::Move(fx - 10, fy - 10, 1);
    ASSERT_TRUE(FrameIsDragging());
    frtest::Move((fx + tx) / 2, (fy + ty) / 2, 1);
    frtest::Move(tx, ty, 1);
    frtest::Up(0, tx, ty, 0);
    EXPECT_FALSE(FrameIsDragging());
    EXPECT_EQ(Cart(GM_TRADE_CHILD_CART_PLAYER), std::vector<uint32_t>{kSword});
    EXPECT_EQ(Sent(), Wire(TRADECLI_MSG_OFFER_ITEM).W32(kSword).W32(1).b);
    FrameDestroy(source);
}

// Dragging an item out of the own cart: the item, with the slot's quantity,
// follows the pointer as a cursor frame until the drag ends; released over
// nothing that takes it, it stays in the cart; dropped on a bag slot, which
// takes it back (drag result 5), it leaves the cart and the server is told.
TEST_F(GmTradeTest, AnItemDraggedOutOfTheCartFollowsThePointerAndLeavesOnlyWhenTaken) {
    Open(0);
    const FrameId cart = Child(GM_TRADE_CHILD_CART_PLAYER);
    GmTradeCartAdd(cart, kShield, 3);
    EXPECT_EQ(Sent(), Wire(TRADECLI_MSG_OFFER_ITEM).W32(kShield).W32(3).b);
    Answer(1);
    const FrameSize size = FrameMeasure(window, {0, 0});
    FrameSetRect(window, {0, 0}, size);
    // A bag pane's slot, which takes items.
    const FrameId taker = FrameCreate(root, 0, 501, InvSlotFrameProc, 0, nullptr);
    FrameSendMessage(taker, INV_SLOT_MSG_SET_FLAGS, INV_SLOT_ACCEPT_ITEMS, 0);
    FrameSetRect(taker, {size.width + 100, 100}, {100, 100});
    FrameRunLayout();
    const FrameRect from = FrameGetOuterRect(FrameGetChild(FrameGetChild(cart, GM_TRADE_CART_CHILD_ROW), 0));
    const float fx = (from.left + from.right) / 2, fy = (from.bottom + from.top) / 2;
    const float tx = size.width + 150, ty = 150;
    const auto cursor = [] { return FrameGetChild(FrameGetRoot(), FRAME_CURSOR_FRAME_CHILD_ID); };
    for (const bool taken : {false, true}) {
        SCOPED_TRACE(taken);
        frtest::Move(fx, fy);
        frtest::Down(0, fx, fy, 1);
        frtest::Move(fx + 10, fy + 10, 1);
        ASSERT_TRUE(FrameIsDragging());
        const FrameId c = cursor();
        ASSERT_NE(c, 0u);
        EXPECT_EQ(FrameSendMessage(c, GM_ITEM_IMAGE_MSG_GET_ITEM, 0, 0), kShield);
        EXPECT_EQ(FrameSendMessage(c, GM_ITEM_IMAGE_MSG_GET_QUANTITY, 0, 0), 3u);
        const float x = taken ? tx : fx + 10, y = taken ? ty : from.top + 400;
        frtest::Move(x, y, 1);
        frtest::Up(0, x, y, 0);
        EXPECT_FALSE(FrameIsDragging());
        EXPECT_EQ(cursor(), 0u);
        if (!taken) {
            EXPECT_EQ(Cart(GM_TRADE_CHILD_CART_PLAYER), std::vector<uint32_t>{kShield});
            EXPECT_TRUE(Sent().empty());
        } else {
            EXPECT_TRUE(Cart(GM_TRADE_CHILD_CART_PLAYER).empty());
            EXPECT_EQ(Sent(), Wire(TRADECLI_MSG_REMOVE_ITEM).W32(kShield).W32(3).b);
        }
    }
    FrameDestroy(taker);
}

// A locked cart is covered below its summary line by one pale layer (content
// layer 8), which goes again when the cart is unlocked.
TEST_F(GmTradeTest, ALockedCartIsCoveredBelowItsSummaryAndUncoveredWhenUnlocked) {
    Open(0);
    const FrameId cart = Child(GM_TRADE_CHILD_CART_PLAYER);
    FrameSetRect(window, {0, 0}, FrameMeasure(window, {0, 0}));
    FrameRunLayout();
    const auto layer8 = [&] {
        FrameContentPass(0);
        return FrameContentCollectLayer(cart, 8, nullptr, 0);
    };
    EXPECT_LE(layer8(), 0);
    FrameSendMessage(cart, GM_TRADE_CART_MSG_LOCK, 1, 0);
    EXPECT_EQ(layer8(), 1);
    FrameSendMessage(cart, GM_TRADE_CART_MSG_LOCK, 0, 0);
    EXPECT_LE(layer8(), 0);
}

TEST_F(GmTradeTest, TwoQuickRemovalsGoOutOneAfterTheOtherAndSettleTheCart) {
    Open(0);
    Offer(kSword);
    Offer(kShield);
    Offer(kRing);
    const FrameId cart = Child(GM_TRADE_CHILD_CART_PLAYER);
    GmTradeCartRemoveSlot(cart, 0);
    EXPECT_EQ(Sent(), Wire(TRADECLI_MSG_REMOVE_ITEM).W32(kSword).W32(1).b);
    // Locked while the removal waits: a double click does nothing...
    GmTradeCartRemoveSlot(cart, 0);
    EXPECT_EQ(FrameSendMessage(window, GM_TRADE_MSG_GET_QUEUE, 0, 0), 1u);
    // ...but the shield leaving its bag slot takes it out, and its removal
    // waits its turn.
    const uint32_t left[4] = {kPlayerAgent, kShield, 0, 0};
    FrameBroadcast(0x100000EE, reinterpret_cast<uintptr_t>(left), sizeof left);
    EXPECT_EQ(FrameSendMessage(window, GM_TRADE_MSG_GET_QUEUE, 0, 0), 2u);
    EXPECT_TRUE(Sent().empty());
    Answer(1);
    EXPECT_EQ(Sent(), Wire(TRADECLI_MSG_REMOVE_ITEM).W32(kShield).W32(1).b);
    EXPECT_EQ(Pending(), uint32_t(GM_TRADE_TX_REMOVE));
    Answer(1);
    EXPECT_EQ(Pending(), 0u);
    EXPECT_EQ(FrameSendMessage(window, GM_TRADE_MSG_GET_QUEUE, 0, 0), 0u);
    EXPECT_EQ(Cart(GM_TRADE_CHILD_CART_PLAYER), std::vector<uint32_t>{kRing});
}

TEST_F(GmTradeTest, ClosingWaitsForThePendingRequestAndARefusedDeclineShowsThePromptAgain) {
    Open(1);
    EXPECT_EQ(State(), uint32_t(GM_TRADE_PROMPT));
    // Decline: the cancellation goes out; the server refuses it.
    Press(GM_TRADE_CHILD_DECLINE);
    EXPECT_EQ(Sent(), Wire(TRADECLI_MSG_CANCEL).b);
    EXPECT_FALSE(FrameIsVisible(Child(GM_TRADE_CHILD_VIEW)));
    // Closing again while it waits sends nothing.
    EXPECT_EQ(FrameClose(window), 0u);
    EXPECT_TRUE(Sent().empty());
    Answer(0);
    EXPECT_TRUE(FrameIsVisible(Child(GM_TRADE_CHILD_VIEW)));
    EXPECT_TRUE(FrameIsVisible(Child(GM_TRADE_CHILD_DECLINE)));
    // View: trading starts; the cancel button closes once the server agrees.
    Press(GM_TRADE_CHILD_VIEW);
    EXPECT_EQ(State(), uint32_t(GM_TRADE_EDITING));
    EXPECT_NE(Child(GM_TRADE_CHILD_CART_PLAYER), 0u);
    Press(GM_TRADE_CHILD_CANCEL);
    EXPECT_EQ(Sent(), Wire(TRADECLI_MSG_CANCEL).b);
    EXPECT_TRUE(FrameIsValid(window));
    Answer(1);
    EXPECT_FALSE(FrameIsValid(window));
}

// A window whose trade session has ended (or never began) has no
// cancellation to wait for: it closes at once, sending nothing.
TEST_F(GmTradeTest, AWindowWithoutATradeSessionClosesAtOnce) {
    window = FrameCreate(root, 0x20, 71, GmTradeProc, 0, u"DlgTrade");
    ASSERT_NE(window, 0u);
    EXPECT_EQ(State(), uint32_t(GM_TRADE_PROMPT));
    FrameClose(window);
    EXPECT_FALSE(FrameIsValid(window));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(GmTradeTest, ThePartnerWithdrawingUndoesTheAcceptanceAndWarnsOnTheNextOffer) {
    Open(0);
    Press(GM_TRADE_CHILD_MODIFY);
    Answer(1);
    lb_->Send(R(TRADECLI_MSG_PARTNER_SUBMIT).U(10));
    Press(GM_TRADE_CHILD_ACCEPT);
    Answer(1);
    Sent();
    ASSERT_EQ(State(), uint32_t(GM_TRADE_ACCEPTED));
    lb_->Send(R(TRADECLI_MSG_PARTNER_CLEAR));
    EXPECT_EQ(State(), uint32_t(GM_TRADE_SUBMITTED));
    EXPECT_FALSE(FrameIsEnabled(Child(GM_TRADE_CHILD_CART_PARTNER)));
    EXPECT_FALSE(FrameIsEnabled(Child(GM_TRADE_CHILD_WARN_MODIFIED)));
    lb_->Send(R(TRADECLI_MSG_PARTNER_ITEM).U(kRing).U(1));
    lb_->Send(R(TRADECLI_MSG_PARTNER_SUBMIT).U(10));
    EXPECT_TRUE(FrameIsEnabled(Child(GM_TRADE_CHILD_WARN_MODIFIED)));
    EXPECT_EQ(Cart(GM_TRADE_CHILD_CART_PARTNER), std::vector<uint32_t>{kRing});
    // Locked by the server: the own cart keeps its items.
    lb_->Send(R(TRADECLI_MSG_LOCKED));
    EXPECT_EQ(State(), uint32_t(GM_TRADE_LOCKED));
    EXPECT_TRUE(Sent().empty());
}

// Whether a frame's chrome keeps its client area inside its rectangle.
bool Inset(FrameId f) {
    const FrameRect o = FrameGetOuterRect(f), i = FrameGetClientRect(f);
    const auto      w = [](const FrameRect& r) { return std::abs(r.right - r.left); };
    const auto      h = [](const FrameRect& r) { return std::abs(r.top - r.bottom); };
    return w(i) < w(o) && h(i) < h(o);
}

// An offer holding a bound item asks before the acceptance goes out: the
// question box wears the dialog chrome, "No" only closes it, "Yes" accepts.
TEST_F(GmTradeTest, AnOfferWithABoundItemAsksFirstAndOnlyYesAccepts) {
    constexpr uint32_t kBound = kSword + 7;
    bool               existed = false;
    ItemClient::CItem* it = ItemCliItemSetInfo(kBound, 0, 1, 0, 0, 0, 0, 0x40000000, 0, &existed);
    ASSERT_NE(it, nullptr);
    ItemCliItemSetName(it, 0, 1, hudtest::Words(TextEncodeId(5000 + kBound)), {});
    Open(0);
    Offer(kBound);
    Press(GM_TRADE_CHILD_MODIFY);
    Answer(1);
    lb_->Send(R(TRADECLI_MSG_PARTNER_SUBMIT).U(10));
    Sent();
    ASSERT_EQ(State(), uint32_t(GM_TRADE_SUBMITTED));
    const auto ask = [&] {
        Press(GM_TRADE_CHILD_ACCEPT);
        EXPECT_TRUE(Sent().empty());
        return Child(GM_TRADE_CHILD_ACCEPT_WARNING);
    };
    FrameId box = ask();
    ASSERT_NE(box, 0u);
    FrameSetRect(box, {10, 10}, FrameMeasure(box, {0, 0}));
    FrameRunLayout();
    EXPECT_TRUE(Inset(box));
    FrameNotifyParent(FrameGetChild(box, DLG_MSG_CHILD_BUTTON4), 6, 0, 0);
    EXPECT_FALSE(FrameIsValid(box));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(State(), uint32_t(GM_TRADE_SUBMITTED));
    box = ask();
    ASSERT_NE(box, 0u);
    FrameNotifyParent(FrameGetChild(box, DLG_MSG_CHILD_BUTTON6), 6, 0, 0);
    EXPECT_EQ(Sent(), Wire(TRADECLI_MSG_ACCEPT).b);
    Answer(1);
    EXPECT_EQ(State(), uint32_t(GM_TRADE_ACCEPTED));
}

// The window passes the keyboard focus on to the own gold entry, so the
// player can type an amount at once; the partner's status line is boxed
// (it has insets of its own).
TEST_F(GmTradeTest, TheWindowsFocusGoesToTheGoldEntryAndThePartnerStatusIsBoxed) {
    Open(0);
    const FrameSize size = FrameMeasure(window, {0, 0});
    FrameSetRect(window, {0, 0}, size);
    FrameRunLayout();
    const FrameId status = Child(GM_TRADE_CHILD_PARTNER_MODIFYING);
    ASSERT_TRUE(FrameIsEnabled(status));
    EXPECT_TRUE(Inset(status));
    const FrameId edit = FrameGetChild(Child(GM_TRADE_CHILD_GOLD_PLAYER), GM_GOLD_EDIT_CHILD_GOLD);
    ASSERT_NE(edit, 0u);
    EXPECT_NE(FrameGetFocus(), edit);
    FrameSetFocus(window);
    EXPECT_EQ(FrameGetFocus(), edit);
}

// Hiding and showing the window again (the game view's layouts do) keeps
// the controls the trade's state hides hidden: no accept button before both
// offers stand, no gold entry or buttons while a request waits.
TEST_F(GmTradeTest, ShowingTheWindowAgainKeepsTheControlsOfItsState) {
    Open(0);
    const auto again = [&] {
        FrameShow(window, false);
        FrameShow(window, true);
    };
    again();
    EXPECT_FALSE(FrameIsVisible(Child(GM_TRADE_CHILD_ACCEPT)));
    EXPECT_TRUE(FrameIsVisible(Child(GM_TRADE_CHILD_GOLD_PLAYER)));
    EXPECT_TRUE(FrameIsVisible(Child(GM_TRADE_CHILD_MODIFY)));
    Press(GM_TRADE_CHILD_MODIFY);
    ASSERT_EQ(Pending(), uint32_t(GM_TRADE_TX_SUBMIT));
    again();
    for (uint32_t id : {GM_TRADE_CHILD_ACCEPT, GM_TRADE_CHILD_GOLD_PLAYER, GM_TRADE_CHILD_MODIFY, GM_TRADE_CHILD_CANCEL})
        EXPECT_FALSE(FrameIsVisible(Child(id))) << id;
    Answer(1);
    lb_->Send(R(TRADECLI_MSG_PARTNER_SUBMIT).U(10));
    again();
    EXPECT_TRUE(FrameIsVisible(Child(GM_TRADE_CHILD_ACCEPT)));
    EXPECT_FALSE(FrameIsVisible(Child(GM_TRADE_CHILD_GOLD_PLAYER)));
}

// The requests the client sent since the last call, as the model writes
// them ("CODE:FIELD:..." separated by spaces, "-" for none).
std::string Requests(const std::vector<uint8_t>& wire) {
    std::string out;
    size_t      at = 0;
    auto        u16 = [&](size_t i) { return uint32_t(wire[i]) | uint32_t(wire[i + 1]) << 8; };
    while (at + 2 <= wire.size()) {
        const uint32_t code = u16(at);
        at += 2;
        const uint32_t fields = code == TRADECLI_MSG_OFFER_ITEM || code == TRADECLI_MSG_REMOVE_ITEM ? 2
                                : code == TRADECLI_MSG_SUBMIT                                      ? 1
                                                                                                   : 0;
        std::string one = std::to_string(code);
        for (uint32_t f = 0; f < fields && at + 4 <= wire.size(); ++f, at += 4)
            one += ":" + std::to_string(u16(at) | u16(at + 2) << 16);
        out += (out.empty() ? "" : " ") + one;
    }
    return out.empty() ? "-" : out;
}

// Random scripts of drops, removals, presses, answers and partner news: the
// requests the window sends after each event are the ones the model of the
// trade's rules sends (the model puts a refused removal back as the window
// does; see its notes).
TEST_F(GmTradeTest, CTEST_RandomScriptsSendWhatTheModelSends) {
#ifndef VY_TRADE_PYTHON
    GTEST_SKIP() << "no system Python";
#else
    const std::string dir = TestScratchMake("trademodel");
    ASSERT_FALSE(dir.empty());
    const std::string in = dir + "/events", out = dir + "/requests";
    std::mt19937      rng(2027);
    std::ofstream     events(in);
    std::vector<std::string> got;
    for (uint32_t script = 0; script < 300; ++script) {
        if (FrameIsValid(window)) FrameDestroy(window);
        TradeCliReset();
        Open(0);
        Sent();
        events << "script " << script << "\n";
        got.push_back("script " + std::to_string(script));
        for (uint32_t n = 0; n < 40; ++n) {
            const uint32_t pick = rng() % 100;
            std::string    line;
            const FrameId  cart = Child(GM_TRADE_CHILD_CART_PLAYER);
            if (pick < 22) {
                const uint32_t item = kSword + rng() % kItemCount;
                line = "add " + std::to_string(item);
                GmTradeCartAdd(cart, item, 1);
            } else if (pick < 32) {
                line = "remove";
                GmTradeCartRemoveSlot(cart, 0);
            } else if (pick < 44) {
                line = "modify";
                if (FrameIsVisible(Child(GM_TRADE_CHILD_MODIFY))) Press(GM_TRADE_CHILD_MODIFY);
            } else if (pick < 52) {
                line = "accept";
                if (FrameIsVisible(Child(GM_TRADE_CHILD_ACCEPT))) Press(GM_TRADE_CHILD_ACCEPT);
            } else if (pick < 54) {
                line = "close";
                FrameClose(window);
            } else if (pick < 86) {
                const uint32_t ok = rng() % 4 != 0;
                line = "answer " + std::to_string(ok);
                Answer(ok);
            } else if (pick < 93) {
                line = "psubmit";
                lb_->Send(R(TRADECLI_MSG_PARTNER_SUBMIT).U(0));
            } else if (pick < 98) {
                line = "pclear";
                lb_->Send(R(TRADECLI_MSG_PARTNER_CLEAR));
            } else {
                line = "lock";
                lb_->Send(R(TRADECLI_MSG_LOCKED));
            }
            events << line << "\n";
            got.push_back(Requests(Sent()));
            if (!FrameIsValid(window)) {
                got.push_back("closed");
                break;
            }
        }
    }
    events.close();
    const std::string cmd = std::string(VY_TRADE_PYTHON) + " " + VY_SOURCE_DIR +
                            "/Tools/Refs/Ui/Game/Trade/trade-model '" + in + "' '" + out + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream            model(out);
    std::vector<std::string> want;
    for (std::string line; std::getline(model, line);) want.push_back(line);
    ASSERT_EQ(want.size(), got.size());
    // Every request kind goes out many times over the scripts.
    std::map<std::string, size_t> kinds;
    for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[i], want[i]) << "line " << i + 1 << " of " << in;
        std::istringstream requests(got[i]);
        for (std::string r; requests >> r;)
            if (std::isdigit(static_cast<unsigned char>(r[0]))) ++kinds[r.substr(0, 3)];
    }
    for (uint32_t code = TRADECLI_MSG_CANCEL; code <= TRADECLI_MSG_ACCEPT; ++code)
        EXPECT_GE(kinds[std::to_string(code)], 10u) << code;
    TestScratchRemove(dir);
#endif
}

}  // namespace
