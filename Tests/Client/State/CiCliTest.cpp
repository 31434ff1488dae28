// The cinematic client over the game channel: the server's cinematic
// messages reach the screens as the cinematic notifications while the
// state allows them, the skip request goes out only while a cinematic
// runs, and messages that would unbalance the screens (a second start, an
// end without start, texts outside a cinematic, bad times or votes) are
// dropped with a log line.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "Client/State/CiCli.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/Frame.h"
#include "Shell/CharCliTextBinding.h"
#include "Tests/Client/State/CharCliRecord.h"
#include "Tests/Client/State/LoopbackConn.h"

namespace {

constexpr uint32_t kChan = 0x3F;

struct Heard {
    uint32_t              msg;
    std::vector<uint32_t> words;  // the payload's numbers; a text as its first word
    bool operator==(const Heard& o) const { return msg == o.msg && words == o.words; }
};
std::vector<Heard> g_heard;
std::vector<std::string> g_errors;
void Sink(int32_t level, const char16_t* text) {
    if (level == LOG_LEVEL_ERROR) g_errors.push_back(std::string(text, text + std::char_traits<char16_t>::length(text)));
}

uint32_t Bits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

uint32_t Listen(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    Heard h{rec->msg, {}};
    switch (rec->msg) {
    case CICLI_UI_START:
        if (w) h.words.push_back(reinterpret_cast<const CiCliCinematic*>(w)->id);
        break;
    case CICLI_UI_VOTES: {
        const auto* v = reinterpret_cast<const CiCliVotes*>(w);
        h.words = {v->votes, v->players};
        break;
    }
    case CICLI_UI_SUBTITLE: {
        const auto* s = reinterpret_cast<const CiCliSubtitle*>(w);
        h.words = {s->text ? 1u : 0u, s->milliseconds};
        break;
    }
    case CICLI_UI_TITLE: {
        const auto* t = reinterpret_cast<const CiCliTitle*>(w);
        h.words = {t->title ? 1u : 0u, t->second ? 1u : 0u, t->milliseconds};
        break;
    }
    case CICLI_UI_LETTERBOX: h.words = {*reinterpret_cast<const uint32_t*>(w)}; break;
    case CICLI_UI_FADE_OUT: h.words = {Bits(*reinterpret_cast<const float*>(w))}; break;
    case CICLI_UI_FADE_TO: {
        const auto* f = reinterpret_cast<const CiCliFadeTo*>(w);
        h.words = {Bits(f->seconds), f->colour, f->stageOp};
        break;
    }
    case CICLI_UI_END:
    case CICLI_UI_HIDE_SKIP: break;
    default: return FrameCallNext(rec, w, l);
    }
    g_heard.push_back(h);
    return 0;
}

class CiCliTest : public ::testing::Test {
protected:
    charclitest::ModuleChannel<kChan> module{CiCliMsgRegister};
    MsgChannel*                       channel = module.channel;
    void SetUp() override {
        CharCliBindTextSystem();
        FrameRootCreate();
        const FrameId f = FrameCreate(0, 0, 1, Listen, 0, nullptr);
        for (uint32_t m = CICLI_UI_VOTES; m <= CICLI_UI_FADE_TO; ++m) FrameRegisterBroadcast(f, m);
        CiCliTestSetRunning(0);
        g_heard.clear();
        g_errors.clear();
        LogAddSink(Sink);
    }
    void TearDown() override {
        LogRemoveSink(Sink);
        CiCliSetConnection(nullptr);
        CiCliTestSetRunning(0);
        FrameRootDestroy();
        FrameReleaseDeadIds();
    }
    using R = charclitest::R;
};

// A cinematic from start to end: every message reaches the screens in
// order, the record named by the start is kept while it runs.
TEST_F(CiCliTest, ACinematicsMessagesReachTheScreensInOrder) {
    charclitest::Loopback lb(kChan, channel);
    CiCliSetConnection(lb.conn);
    lb.Send(R(CICLI_MSG_FADE_TO).F(0).U(0xFF000000u).U(7));
    lb.Send(R(CICLI_MSG_START).U(12));
    EXPECT_TRUE(CiCliIsCinematicRunning());
    ASSERT_NE(CiCliGetCinematic(), nullptr);
    EXPECT_EQ(CiCliGetCinematic()->id, 12u);
    lb.Send(R(CICLI_MSG_LETTERBOX).U(5));
    lb.Send(R(CICLI_MSG_SUBTITLE).U(755).U(2500));
    lb.Send(R(CICLI_MSG_TITLE).U(47340).U(0).U(4000));
    lb.Send(R(CICLI_MSG_VOTES).U(1).U(3));
    lb.Send(R(CICLI_MSG_HIDE_SKIP));
    lb.Send(R(CICLI_MSG_FADE_OUT).F(0.5f));
    lb.Send(R(CICLI_MSG_END));
    EXPECT_FALSE(CiCliIsCinematicRunning());
    EXPECT_EQ(CiCliGetCinematic(), nullptr);
    const std::vector<Heard> want = {
        {CICLI_UI_FADE_TO, {Bits(0), 0xFF000000u, 7}}, {CICLI_UI_START, {12}},       {CICLI_UI_LETTERBOX, {1}},
        {CICLI_UI_SUBTITLE, {1, 2500}},                {CICLI_UI_TITLE, {1, 0, 4000}}, {CICLI_UI_VOTES, {1, 3}},
        {CICLI_UI_HIDE_SKIP, {}},                      {CICLI_UI_FADE_OUT, {Bits(0.5f)}}, {CICLI_UI_END, {}},
    };
    EXPECT_EQ(g_heard, want);
    EXPECT_TRUE(g_errors.empty());
    // A start without record names none.
    g_heard.clear();
    lb.Send(R(CICLI_MSG_START).U(0));
    EXPECT_EQ(CiCliGetCinematic(), nullptr);
    EXPECT_EQ(g_heard, (std::vector<Heard>{{CICLI_UI_START, {}}}));
}

// The skip request goes out while a cinematic runs, and nowhere else.
TEST_F(CiCliTest, TheSkipRequestGoesOutOnlyWhileACinematicRuns) {
    charclitest::Loopback lb(kChan, channel);
    CiCliRequestSkip();
    CiCliSetConnection(lb.conn);
    CiCliRequestSkip();
    EXPECT_TRUE(lb.Sent().empty());
    lb.Send(R(CICLI_MSG_START).U(3));
    CiCliRequestSkip();
    EXPECT_EQ(lb.Sent(), charclitest::Wire(CICLI_MSG_SKIP).b);
    // A new game link ends the old one's cinematic.
    CiCliSetConnection(nullptr);
    EXPECT_FALSE(CiCliIsCinematicRunning());
}

// Messages the state does not allow, or with numbers out of range, are
// dropped with one log line each and change nothing.
TEST_F(CiCliTest, MessagesThatWouldUnbalanceTheScreensAreDropped) {
    charclitest::Loopback lb(kChan, channel);
    const R outside[] = {
        R(CICLI_MSG_END), R(CICLI_MSG_SUBTITLE).U(755).U(100), R(CICLI_MSG_TITLE).U(755).U(0).U(100),
        R(CICLI_MSG_LETTERBOX).U(1), R(CICLI_MSG_HIDE_SKIP), R(CICLI_MSG_VOTES).U(0).U(2),
    };
    for (const R& r : outside) lb.Send(r);
    EXPECT_TRUE(g_heard.empty());
    EXPECT_EQ(g_errors.size(), std::size(outside));
    lb.Send(R(CICLI_MSG_START).U(4));
    g_heard.clear();
    g_errors.clear();
    const R bad[] = {
        R(CICLI_MSG_START).U(5),                         // a second start
        R(CICLI_MSG_SUBTITLE).U(0).U(100),               // no text
        R(CICLI_MSG_SUBTITLE).U(755).U(CICLI_MAX_TEXT_MS + 1),
        R(CICLI_MSG_TITLE).U(0).U(755).U(100),
        R(CICLI_MSG_VOTES).U(3).U(2),                    // more votes than players
        R(CICLI_MSG_FADE_OUT).F(-1),
        R(CICLI_MSG_FADE_OUT).F(std::numeric_limits<float>::infinity()),
        R(CICLI_MSG_FADE_TO).F(CICLI_MAX_FADE_SECONDS * 2).U(0).U(0),
        R(CICLI_MSG_FADE_TO).F(std::numeric_limits<float>::quiet_NaN()).U(0).U(0),
    };
    for (const R& r : bad) lb.Send(r);
    EXPECT_TRUE(g_heard.empty());
    EXPECT_EQ(g_errors.size(), std::size(bad));
    ASSERT_NE(CiCliGetCinematic(), nullptr);
    EXPECT_EQ(CiCliGetCinematic()->id, 4u) << "the running cinematic keeps its record";
}

}  // namespace
