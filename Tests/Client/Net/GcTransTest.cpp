// The transaction queue on its own: creation order, cancellation by mask,
// completion by serial, and the request details that are computed rather
// than copied (card tail, expiry, enter-map message, frame answer).
#include "Client/Net/GcAuth.h"
#include "Client/Net/GcGame.h"
#include "Client/Net/GcReq.h"
#include "Client/Net/GcTrans.h"
#include "Base/rtl/Mem.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_log;

struct TestTrans {
    GcTransaction base;
    int           id;
    int           startsLeft;  // Start returns 0 this many times
};

int Start(GcTransaction* t) {
    auto* x = reinterpret_cast<TestTrans*>(t);
    g_log.push_back("start " + std::to_string(x->id));
    return x->startsLeft-- > 0 ? 0 : 1;
}
void Send(GcTransaction* t) { g_log.push_back("send " + std::to_string(reinterpret_cast<TestTrans*>(t)->id)); }
void Complete(GcTransaction* t, uint32_t result) {
    g_log.push_back("complete " + std::to_string(reinterpret_cast<TestTrans*>(t)->id) + " " + std::to_string(result));
}
const GcTransOps kOps = {GcTransBaseDestroy, Start, Send, Complete, GcTransBaseOnString, GcTransBaseOnAddress};

// A transaction on the game link: with no game-link error it is sent at
// once and then waits for its reply.
TestTrans* Make(int id, uint32_t type, int startsLeft = 0) {
    auto* t = new (MEM_ALLOCZ(sizeof(TestTrans))) TestTrans;
    ListLinkInit(&t->base.queueLink);
    t->base.ops = &kOps;
    t->base.type = type;
    t->base.link = 0;
    t->base.serial = GcTransNextSerial();
    t->id = id;
    t->startsLeft = startsLeft;
    GcTransEnqueue(&t->base);
    return t;
}

class GcTrans : public ::testing::Test {
protected:
    void SetUp() override {
        GcTransResetForTest();
        GcGameResetForTest();
        g_log.clear();
    }
    void TearDown() override { GcTransResetForTest(); }
};

}  // namespace

TEST_F(GcTrans, RunOneAfterAnotherInCreationOrder) {
    TestTrans* a = Make(1, 0x80000003);
    TestTrans* b = Make(2, 0x80000004, 1);  // its first Start declines
    GcPumpTransactions();
    EXPECT_EQ(g_log, (std::vector<std::string>{"start 1", "send 1"}));
    // A reply for another serial, or a second one, changes nothing.
    EXPECT_EQ(GcCompleteTransaction(b->base.serial, 0), 0);
    EXPECT_EQ(GcCompleteTransaction(a->base.serial, 0), 1);
    EXPECT_EQ(GcCompleteTransaction(a->base.serial, 0), 0);
    GcPumpTransactions();
    EXPECT_EQ(g_log, (std::vector<std::string>{"start 1", "send 1", "complete 1 0", "start 2"}));
    EXPECT_EQ(GcTransCount(), 1u);
    GcPumpTransactions();  // Start accepts now
    EXPECT_EQ(g_log.back(), "send 2");
    // A result other than 0 is kept and reported (and the reply said so).
    EXPECT_EQ(GcCompleteTransaction(b->base.serial, 42), 0);
    GcPumpTransactions();
    EXPECT_EQ(g_log.back(), "complete 2 42");
    EXPECT_EQ(GcTransCount(), 0u);
}

TEST_F(GcTrans, CancelMasksMatchWhatTheyName) {
    struct Case { uint32_t type, mask; int match; } cases[] = {
        {0x80000000, 0xFFFFFFFF, 1},  // everything
        {0xC0000010, 0xDFFFFFFF, 1},  // everything, the game link left alone
        {0xC000000F, 0x40000000, 1},  // the map-entry kinds
        {0xC000000E, 0x60000000, 1},
        {0x80000000, 0x40000000, 0},  // not the account creation (kind 0)
        {0x80000001, 0x40000000, 0},
        {0x80000011, 0x00000011, 1},  // one kind by its low bits
        {0x80000012, 0x00000011, 0},
        {0x80000000, 0x00000000, 1},
        {0x90000011, 0x00000011, 1},  // bit 28 set at run time does not hide the kind
    };
    for (const Case& c : cases) EXPECT_EQ(GcTransMatchesMask(c.type, c.mask), c.match) << std::hex << c.type << " " << c.mask;
    Make(1, 0x80000000);   // runs
    Make(2, 0xC000000F);   // queued
    Make(3, 0x80000005);   // queued
    GcPumpTransactions();
    GcCancelTransactions(0x40000000);
    GcCancelTransactions(0x80000005 & 0xFFFF);
    GcPumpTransactions();
    EXPECT_EQ(GcTransCount(), 3u);  // only the head runs; the cancelled wait their turn
    GcCompleteTransaction(1, 0);
    GcPumpTransactions();
    // The creation was not cancelled by the map-entry mask; the others end
    // as cancelled (1) without being started.
    EXPECT_EQ(g_log, (std::vector<std::string>{"start 1", "send 1", "complete 1 0", "complete 2 1", "complete 3 1"}));
}

TEST_F(GcTrans, SerialsNeverZero) {
    uint32_t previous = GcTransNextSerial();
    for (int i = 0; i < 5; ++i) {
        const uint32_t s = GcTransNextSerial();
        EXPECT_EQ(s, previous + 1);
        previous = s;
    }
}

TEST(GcReqText, CardTailAndExpiryAreCutByCharacters) {
    struct Tail { std::u16string card, want; } tails[] = {
        {u"4111111111111111", u"11"},
        {u"7", u"7"},
        {u"", u""},
        {u"12\U0001F600", u"\U0001F600"},   // a pair is never split
        {u"123\U0001F6004", u"\U0001F6004"},
    };
    for (const Tail& t : tails) {
        char16_t out[32];
        GcReqCardTail(t.card.c_str(), out);
        EXPECT_EQ(std::u16string(out), t.want);
    }
    struct Expiry { std::u16string in, want; } expiries[] = {
        {u"1/29", u"01/29"}, {u"12/29", u"12/29"}, {u"", u""}, {u"1/2029", u"01/2029"}, {u"/1", u"/1"},
    };
    for (const Expiry& e : expiries) {
        char16_t out[8];
        GcReqExpiry(e.in.c_str(), out);
        EXPECT_EQ(std::u16string(out), e.want);
    }
}

TEST(GcReqText, EnterMapMessageAndFrameAnswer) {
    struct Map { uint32_t word, code; } maps[] = {{2, 37}, {0x22, 37}, {11, 41}, {3, 41}, {0x80000002u, 41}, {0, 41}};
    for (const Map& m : maps) EXPECT_EQ(GcAuthEnterMapCode(m.word), m.code) << m.word;
    EXPECT_EQ(GcGameFrameAnswer(0), 40u);
    EXPECT_EQ(GcGameFrameAnswer(60), 16u);
    EXPECT_EQ(GcGameFrameAnswer(2000), 0u);
}
