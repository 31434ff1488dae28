// The trade client over a loopback game connection: the requests it sends
// (byte for byte, at most one pending), what the server's answers do to the
// own offer, the partner's offer built by the server's messages, the end of
// a session, and the server messages it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Client/State/CharCli.h"
#include "Client/State/ItemCli.h"
#include "Client/State/TradeCli.h"
#include "Net/Msg/MsgChannel.h"
#include "Tests/Client/State/LoopbackConn.h"

// Found by the vector comparisons (the pair lives in the global namespace).
static bool operator==(const TradeCliOfferItemPair& a, const TradeCliOfferItemPair& b) {
    return a.item == b.item && a.quantity == b.quantity;
}

namespace {

using charclitest::R;
using charclitest::Wire;

constexpr uint32_t kChan = 0x34;
constexpr uint32_t kPartner = 77;
constexpr uint32_t kSword = 11, kShield = 12, kPotions = 13, kStranger = 99;

struct Note {
    uint32_t              code;
    std::vector<uint32_t> words;
};
std::vector<Note>        g_notes;
std::vector<std::string> g_errors;

uint32_t PayloadWords(uint32_t code) {
    switch (code) {
    case TRADECLI_NOTE_OPENED: return 2;
    case TRADECLI_NOTE_PARTNER_SUBMIT:
    case TRADECLI_NOTE_PARTNER_STATUS:
    case TRADECLI_NOTE_OFFER_ADDED:
    case TRADECLI_NOTE_OFFER_REMOVED: return 1;
    default: return 0;
    }
}
void Catch(uint32_t msg, const void* data, uint32_t) {
    const auto* w = static_cast<const uint32_t*>(data);
    g_notes.push_back({msg, std::vector<uint32_t>(w, w + PayloadWords(msg))});
}
void Sink(int32_t level, const char16_t* text) {
    if (level < LOG_LEVEL_ERROR) return;
    std::string s;
    for (const char16_t* c = text; *c; ++c) s.push_back(char(*c));
    g_errors.push_back(s);
}

class TradeCli : public ::testing::Test {
protected:
    void SetUp() override {
        static bool once = [] {
            TradeCliMsgRegister(kChan);
            return true;
        }();
        (void)once;
        block_ = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block_);
        ItemCliGet();
        for (uint32_t item : {kSword, kShield, kPotions}) {
            bool existed = false;
            ItemClient::CItem* it = ItemCliItemSetInfo(item, 600000 + item, 1, 0, 0, 0, 0, 0, 0, &existed);
            ASSERT_NE(it, nullptr);
            ItemCliItemSetName(it, 0, item == kPotions ? 25 : 1, u"", {});
        }
        uint32_t largest = 0;
        channel_ = MsgChannelAcquire(kChan, 0, &largest);
        lb_ = std::make_unique<charclitest::Loopback>(kChan, channel_);
        TradeCliSetConnection(lb_->conn);
        TradeCliSetNotify(Catch);
        g_notes.clear();
        g_errors.clear();
        LogAddSink(Sink);
    }
    void TearDown() override {
        LogRemoveSink(Sink);
        TradeCliSetNotify(nullptr);
        TradeCliSetConnection(nullptr);
        TradeCliReset();
        lb_.reset();
        MsgChannelRelease(channel_);
        ExeSetContext(nullptr);
        PropDestroy(block_);
    }
    void Open() {
        lb_->Send(R(TRADECLI_MSG_OPENED).U(0).U(kPartner));
        g_notes.clear();
    }
    void Answer(uint32_t result) { lb_->Send(R(TRADECLI_MSG_ANSWER).U(result)); }
    std::vector<TradeCliOfferItemPair> Own(uint32_t* gold = nullptr) {
        uint32_t                     n = 0;
        const TradeCliOfferItemPair* p = nullptr;
        TradeCliGetOwnOffer(gold, &n, &p);
        return std::vector<TradeCliOfferItemPair>(p, p + n);
    }
    std::vector<TradeCliOfferItemPair> Partner(uint32_t* gold = nullptr) {
        uint32_t                     n = 0;
        const TradeCliOfferItemPair* p = nullptr;
        TradeCliGetPartnerOffer(gold, &n, &p);
        return std::vector<TradeCliOfferItemPair>(p, p + n);
    }
    std::vector<uint32_t> Codes() const {
        std::vector<uint32_t> c;
        for (const Note& n : g_notes) c.push_back(n.code);
        return c;
    }

    PropBlock*                            block_ = nullptr;
    MsgChannel*                           channel_ = nullptr;
    std::unique_ptr<charclitest::Loopback> lb_;
};

using Pairs = std::vector<TradeCliOfferItemPair>;

TEST_F(TradeCli, EachRequestGoesOutByteForByteAndOnlyOneWaits) {
    Open();
    // In the order a whole trade makes them; each answered with success.
    struct Case {
        const char*     name;
        int (*request)();
        Wire            wire;
        TradeCliRequest kind;
    };
    const Case cases[] = {
        {"offer", [] { return TradeCliOfferItem(kPotions, 10); },
         std::move(Wire(TRADECLI_MSG_OFFER_ITEM).W32(kPotions).W32(10)), TRADECLI_REQ_OFFER_ITEM},
        {"offer 2", [] { return TradeCliOfferItem(kSword, 1); },
         std::move(Wire(TRADECLI_MSG_OFFER_ITEM).W32(kSword).W32(1)), TRADECLI_REQ_OFFER_ITEM},
        {"remove", [] { return TradeCliRemoveItem(kPotions); },
         std::move(Wire(TRADECLI_MSG_REMOVE_ITEM).W32(kPotions).W32(10)), TRADECLI_REQ_REMOVE_ITEM},
        {"submit", [] { return TradeCliSubmitOffer(4500); }, std::move(Wire(TRADECLI_MSG_SUBMIT).W32(4500)),
         TRADECLI_REQ_SUBMIT},
        {"retract", [] { return TradeCliRetractOffer(); }, Wire(TRADECLI_MSG_RETRACT), TRADECLI_REQ_RETRACT},
        {"submit again", [] { return TradeCliSubmitOffer(0xFFFFFFFFu); },
         std::move(Wire(TRADECLI_MSG_SUBMIT).W32(0xFFFFFFFFu)), TRADECLI_REQ_SUBMIT},
        {"accept", [] { return TradeCliAccept(); }, Wire(TRADECLI_MSG_ACCEPT), TRADECLI_REQ_ACCEPT},
        {"unaccept", [] { return TradeCliUnaccept(); }, Wire(TRADECLI_MSG_UNACCEPT), TRADECLI_REQ_UNACCEPT},
        {"cancel", [] { return TradeCliCancel(); }, Wire(TRADECLI_MSG_CANCEL), TRADECLI_REQ_CANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.request(), 1);
        EXPECT_EQ(lb_->Sent(), c.wire.b);
        EXPECT_EQ(TradeCliGetPendingRequest(), c.kind);
        // While it waits, every other request is refused and sends nothing.
        EXPECT_EQ(TradeCliOfferItem(kShield, 1), 0);
        EXPECT_EQ(TradeCliCancel(), 0);
        EXPECT_EQ(TradeCliAccept(), 0);
        EXPECT_TRUE(lb_->Sent().empty());
        Answer(1);
        EXPECT_EQ(TradeCliIsRequestPending(), 0);
    }
    // The cancellation's success ended the session: the own sword went back.
    EXPECT_EQ(TradeCliIsOpen(), 0);
    EXPECT_EQ(Own(), Pairs{});
    EXPECT_TRUE(g_errors.empty()) << g_errors[0];
}

TEST_F(TradeCli, AnswersSettleTheOwnOfferAndRefusedOnesLeaveItAsItWas) {
    Open();
    // A refused add joins nothing; an accepted one is announced.
    ASSERT_EQ(TradeCliOfferItem(kSword, 1), 1);
    Answer(0);
    EXPECT_EQ(Own(), Pairs{});
    ASSERT_EQ(TradeCliOfferItem(kSword, 1), 1);
    Answer(1);
    EXPECT_EQ(Own(), (Pairs{{kSword, 1}}));
    // A refused removal keeps the item offered, and says so.
    ASSERT_EQ(TradeCliRemoveItem(kSword), 1);
    Answer(0);
    EXPECT_EQ(Own(), (Pairs{{kSword, 1}}));
    // A refused submit is not submitted; an accepted one sets the gold.
    ASSERT_EQ(TradeCliSubmitOffer(300), 1);
    EXPECT_EQ(TradeCliIsSubmitted(), 1);
    Answer(0);
    EXPECT_EQ(TradeCliIsSubmitted(), 0);
    uint32_t gold = 1;
    Own(&gold);
    EXPECT_EQ(gold, 0u);
    ASSERT_EQ(TradeCliSubmitOffer(300), 1);
    Answer(1);
    Own(&gold);
    EXPECT_EQ(gold, 300u);
    // A refused acceptance leaves the own side unaccepted.
    ASSERT_EQ(TradeCliAccept(), 1);
    EXPECT_EQ(TradeCliIsAccepted(), 1);
    Answer(0);
    EXPECT_EQ(TradeCliIsAccepted(), 0);
    ASSERT_EQ(TradeCliAccept(), 1);
    Answer(1);
    // Withdrawing the acceptance also reopens the offer.
    ASSERT_EQ(TradeCliUnaccept(), 1);
    Answer(1);
    EXPECT_EQ(TradeCliIsAccepted(), 0);
    EXPECT_EQ(TradeCliIsSubmitted(), 0);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{
                           TRADECLI_NOTE_FAILED, TRADECLI_NOTE_OFFER_ADDED, TRADECLI_NOTE_SUCCEEDED,
                           TRADECLI_NOTE_FAILED, TRADECLI_NOTE_FAILED, TRADECLI_NOTE_SUCCEEDED,
                           TRADECLI_NOTE_FAILED, TRADECLI_NOTE_SUCCEEDED, TRADECLI_NOTE_SUCCEEDED}));
    EXPECT_EQ(g_notes[1].words, std::vector<uint32_t>{kSword});
}

TEST_F(TradeCli, RequestsTheStateDoesNotAllowAreRefusedWithoutSending) {
    // No session: nothing goes out; a cancellation has nothing to do.
    EXPECT_EQ(TradeCliOfferItem(kSword, 1), 0);
    EXPECT_EQ(TradeCliSubmitOffer(5), 0);
    EXPECT_EQ(TradeCliCancel(), 1);
    EXPECT_TRUE(lb_->Sent().empty());
    Open();
    const std::pair<const char*, int (*)()> refused[] = {
        {"remove an item not offered", [] { return TradeCliRemoveItem(kSword); }},
        {"retract an offer not submitted", [] { return TradeCliRetractOffer(); }},
        {"unaccept without accepting", [] { return TradeCliUnaccept(); }},
    };
    for (const auto& [what, request] : refused) EXPECT_EQ(request(), 0) << what;
    EXPECT_TRUE(lb_->Sent().empty());
    // Seven items fill the offer; an item offered twice is refused.
    for (uint32_t i = 0; i < TRADECLI_OFFER_ITEMS; ++i) {
        ASSERT_EQ(TradeCliOfferItem(100 + i, 1), 1);
        Answer(1);
    }
    lb_->Sent();
    EXPECT_EQ(TradeCliOfferItem(200, 1), 0);
    EXPECT_EQ(TradeCliOfferItem(100, 1), 0);
    ASSERT_EQ(TradeCliSubmitOffer(5), 1);
    Answer(1);
    EXPECT_EQ(TradeCliSubmitOffer(6), 0);
    EXPECT_EQ(lb_->Sent(), Wire(TRADECLI_MSG_SUBMIT).W32(5).b);
    // The game link gone, the session went with it.
    TradeCliSetConnection(nullptr);
    EXPECT_EQ(TradeCliIsOpen(), 0);
    EXPECT_EQ(TradeCliCancel(), 1);
    EXPECT_EQ(TradeCliIsRequestPending(), 0);
}

TEST_F(TradeCli, TheServerBuildsThePartnersOfferAndEndsTheSession) {
    lb_->Send(R(TRADECLI_MSG_OPENED).U(1).U(kPartner));
    ASSERT_EQ(g_notes.size(), 1u);
    EXPECT_EQ(g_notes[0].code, TRADECLI_NOTE_OPENED);
    EXPECT_EQ(g_notes[0].words, (std::vector<uint32_t>{1, kPartner}));
    EXPECT_EQ(TradeCliGetPartner(), kPartner);
    lb_->Send(R(TRADECLI_MSG_PARTNER_ITEM).U(kShield).U(1));
    lb_->Send(R(TRADECLI_MSG_PARTNER_ITEM).U(kPotions).U(5));
    lb_->Send(R(TRADECLI_MSG_PARTNER_SUBMIT).U(1200));
    uint32_t gold = 0;
    EXPECT_EQ(Partner(&gold), (Pairs{{kShield, 1}, {kPotions, 5}}));
    EXPECT_EQ(gold, 1200u);
    lb_->Send(R(TRADECLI_MSG_PARTNER_STATUS).U(3));
    lb_->Send(R(TRADECLI_MSG_PARTNER_EVENT));
    lb_->Send(R(TRADECLI_MSG_LOCKED));
    // The partner withdraws: the offer is gone.
    lb_->Send(R(TRADECLI_MSG_PARTNER_CLEAR));
    EXPECT_EQ(Partner(&gold), Pairs{});
    EXPECT_EQ(gold, 0u);
    // Carried out: the own items are released first, then the trade is done.
    ASSERT_EQ(TradeCliOfferItem(kSword, 1), 1);
    Answer(1);
    g_notes.clear();
    lb_->Send(R(TRADECLI_MSG_DONE));
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{TRADECLI_NOTE_OFFER_REMOVED, TRADECLI_NOTE_DONE}));
    EXPECT_EQ(g_notes[0].words, std::vector<uint32_t>{kSword});
    EXPECT_EQ(TradeCliIsOpen(), 0);
    // A new trade opens; the server ends it.
    Open();
    lb_->Send(R(TRADECLI_MSG_ENDED));
    EXPECT_EQ(Codes(), std::vector<uint32_t>{TRADECLI_NOTE_ENDED});
    EXPECT_TRUE(g_errors.empty()) << g_errors[0];
}

TEST_F(TradeCli, ServerMessagesThatDoNotFitAreLoggedAndDropped) {
    // Without a session nothing but an opening is taken, and only one that
    // names a player number the character client can hold.
    lb_->Send(R(TRADECLI_MSG_PARTNER_SUBMIT).U(5));
    lb_->Send(R(TRADECLI_MSG_ANSWER).U(1));
    for (uint32_t player : {0u, CHARCLI_MAX_PLAYER + 1, 0xFFFFFFFFu}) {
        g_errors.clear();
        lb_->Send(R(TRADECLI_MSG_OPENED).U(0).U(player));
        EXPECT_EQ(g_errors.size(), 1u) << player;
    }
    EXPECT_TRUE(g_notes.empty());
    EXPECT_EQ(TradeCliIsOpen(), 0);
    Open();
    struct Case {
        const char* what;
        R           record;
    };
    const Case cases[] = {
        {"second opening", std::move(R(TRADECLI_MSG_OPENED).U(0).U(5))},
        {"answer without a request", std::move(R(TRADECLI_MSG_ANSWER).U(1))},
        {"unknown item", std::move(R(TRADECLI_MSG_PARTNER_ITEM).U(kStranger).U(1))},
        {"item 0", std::move(R(TRADECLI_MSG_PARTNER_ITEM).U(0).U(1))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_errors.clear();
        lb_->Send(c.record);
        EXPECT_EQ(g_errors.size(), 1u);
    }
    ASSERT_EQ(TradeCliOfferItem(kSword, 1), 1);
    g_errors.clear();
    Answer(2);
    EXPECT_EQ(g_errors.size(), 1u);
    EXPECT_EQ(TradeCliIsRequestPending(), 1);
    // The same item twice, or an item after the partner submitted:
    // refused; what the offer holds stays.
    lb_->Send(R(TRADECLI_MSG_PARTNER_ITEM).U(kShield).U(1));
    g_errors.clear();
    lb_->Send(R(TRADECLI_MSG_PARTNER_ITEM).U(kShield).U(1));
    EXPECT_EQ(g_errors.size(), 1u);
    lb_->Send(R(TRADECLI_MSG_PARTNER_SUBMIT).U(0));
    g_errors.clear();
    lb_->Send(R(TRADECLI_MSG_PARTNER_ITEM).U(kPotions).U(1));
    EXPECT_EQ(g_errors.size(), 1u);
    EXPECT_EQ(Partner(), (Pairs{{kShield, 1}}));
    EXPECT_EQ(Codes(), std::vector<uint32_t>{TRADECLI_NOTE_PARTNER_SUBMIT});
}

}  // namespace
