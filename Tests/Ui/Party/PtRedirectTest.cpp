// The redirect notice and the party client's redirect: a member sees the
// waiting text and a disabled button, and becoming leader while the notice
// is open switches both; the server's offer is announced, the leader's
// confirmation goes out once per offer and never without an offer, and a
// malformed offer is logged and changes nothing.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Client/State/PlaceholderPartyLead.h"
#include "Client/State/PyCli.h"
#include "Net/Msg/MsgChannel.h"
#include "Shell/Text.h"
#include "Tests/Base/Exe/ExeTestSupport.h"
#include "Tests/Client/State/LoopbackConn.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/HudFixture.h"
#include "Ui/Party/PtRedirect.h"

namespace {

constexpr uint32_t kChan = 0x34;
uint32_t           s_offers = 0;
// Counts the redirect offers the party client announces. The note is consumed here, and everything
// else goes down the chain with FrameCallNext.
uint32_t OfferProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == PY_CLI_NOTE_REDIRECT) {
        ++s_offers;
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

class PtRedirectTest : public hudtest::HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        PyCliReset();
        // Each test starts as an ordinary member. A first argument of 1 makes the own player the
        // leader.
        PyCliTestSetLead(0, 0, 0);
        s_offers = 0;
    }
    void TearDown() override {
        // The party client holds the connection that came from lb, so it is detached before lb is
        // destroyed, and the channel is released last. A test that never called Connect has a null
        // channel and an empty lb, hence the check.
        PyCliSetConnection(nullptr);
        lb.reset();
        if (channel) MsgChannelRelease(channel);
        PyCliReset();
        PyCliTestSetLead(0, 0, 0);
        HudTest::TearDown();
    }
    void Connect() {
        // The static's initialiser runs once per process, so the message handlers are registered a
        // single time however many tests connect.
        static bool once = [] {
            PyCliMsgRegister(kChan);
            return true;
        }();
        (void)once;
        uint32_t largest = 0;
        channel = MsgChannelAcquire(kChan, 0, &largest);
        lb = std::make_unique<charclitest::Loopback>(kChan, channel);
        PyCliSetConnection(lb->conn);
    }
    void Offer(uint32_t flag) { lb->Send(charclitest::R(PY_CLI_MSG_REDIRECT_OFFERED).U(flag)); }
    MsgChannel*                            channel = nullptr;
    std::unique_ptr<charclitest::Loopback> lb;
};

TEST_F(PtRedirectTest, AMemberWaitsAndBecomingLeaderOffersTheButton) {
    const FrameId notice = FrameCreate(root, 0, 90, PtRedirectProc, 0, u"DlgRedirect");
    const FrameId text = FrameGetChild(notice, PT_REDIRECT_CHILD_TEXT);
    const FrameId button = FrameGetChild(notice, PT_REDIRECT_CHILD_BUTTON);
    ASSERT_NE(text, 0u);
    ASSERT_NE(button, 0u);
    EXPECT_EQ(hudtest::SourceOf(text), hudtest::Words(TextEncodeId(PT_REDIRECT_TEXT_MEMBER)));
    EXPECT_FALSE(FrameIsEnabled(button));
    PyCliTestSetLead(1, 0, 0);
    // The note carries no payload, so the new role has to be in the party client before it is
    // broadcast.
    FrameBroadcast(PT_NOTE_LEADERSHIP, 0, 0);
    EXPECT_EQ(hudtest::SourceOf(text), hudtest::Words(TextEncodeId(PT_REDIRECT_TEXT_LEADER)));
    EXPECT_TRUE(FrameIsEnabled(button));
    // Only the button follows the role; the notice itself has to stay enabled.
    EXPECT_TRUE(FrameIsEnabled(notice));
    PyCliTestSetLead(0, 0, 0);
    FrameBroadcast(PT_NOTE_LEADERSHIP, 0, 0);
    EXPECT_FALSE(FrameIsEnabled(button));
    const auto texts = GameDataTexts();
    for (uint32_t id : {1224u, 1225u, 1226u}) EXPECT_TRUE(texts.count(id)) << id;
}

TEST_F(PtRedirectTest, TheLeadersConfirmationGoesOutOncePerOfferAndOnlyForOne) {
    Connect();
    const FrameId listener = FrameCreate(root, 0, 5, OfferProc, 0, nullptr);
    FrameRegisterBroadcast(listener, PY_CLI_NOTE_REDIRECT);
    const std::vector<uint8_t> none;
    // The confirmation has no fields: the expected bytes are the message's header alone.
    const std::vector<uint8_t> confirm = charclitest::Wire(PY_CLI_MSG_REDIRECT).b;

    PyCliTestSetLead(1, 0, 0);
    EXPECT_EQ(PyCliRedirect(), 0);  // nothing offered yet
    // Sent() hands out what was sent since the last call: the confirmation read once below is
    // followed by an empty result.
    EXPECT_EQ(lb->Sent(), none);

    Offer(1);
    EXPECT_EQ(s_offers, 1u);
    PyCliTestSetLead(0, 0, 0);
    EXPECT_EQ(PyCliRedirect(), 0);  // a member cannot confirm
    PyCliTestSetLead(1, 0, 0);
    // The offer stays open through both refusals. Once the role and the status are put back, the
    // same offer can still be confirmed.
    PyCliPlaceholderSetStatus(0, 1);
    EXPECT_EQ(PyCliRedirect(), 0);  // another request waits
    PyCliPlaceholderSetStatus(0, 0);
    EXPECT_EQ(lb->Sent(), none);
    EXPECT_EQ(PyCliRedirect(), 1);
    EXPECT_EQ(lb->Sent(), confirm);
    EXPECT_EQ(PyCliRedirect(), 0);  // once per offer
    EXPECT_EQ(lb->Sent(), none);
    // Confirming keeps the offer's bit and adds the requested bit, and with both set a second
    // confirmation is refused.
    EXPECT_EQ(PyCliGetStateFlags() & (PY_CLI_STATE_REDIRECT | PY_CLI_STATE_REQUESTED),
              uint32_t(PY_CLI_STATE_REDIRECT | PY_CLI_STATE_REQUESTED));

    LogCapture log;
    // Offers carry 0 or 1. With 7 the listener's count stays at 1, so a dropped offer is not
    // announced either.
    Offer(7);
    EXPECT_EQ(log.Count("redirect offer with flag 7 dropped"), 1);
    EXPECT_EQ(s_offers, 1u);
    // Flag 0 withdraws the offer and clears both bits, which is why the next confirmation is
    // refused and a later offer starts afresh.
    Offer(0);
    EXPECT_EQ(PyCliGetStateFlags() & (PY_CLI_STATE_REDIRECT | PY_CLI_STATE_REQUESTED), 0u);
    EXPECT_EQ(PyCliRedirect(), 0);
    Offer(1);  // a new offer may be confirmed again
    EXPECT_EQ(PyCliRedirect(), 1);
    EXPECT_EQ(lb->Sent(), confirm);
    FrameDestroy(listener);
}

}  // namespace
