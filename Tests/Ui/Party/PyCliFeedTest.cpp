// The party client's feed from the server: the own party makes the player
// its first member and tells the party window's notifications, members join
// and leave the own party in order, listings fill the invitation lists, and
// a join twice, a leave of someone absent, a member of another party or a
// bad flag or list is logged and changes nothing.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderGameInput.h"
#include "Client/State/PyCli.h"
#include "Net/Msg/MsgChannel.h"
#include "Tests/Base/Exe/ExeTestSupport.h"
#include "Tests/Client/State/LoopbackConn.h"
#include "Tests/Ui/Game/HudFixture.h"
#include "Tests/Ui/Party/PartyLink.h"
#include "Ui/Party/PtUtil.h"

namespace {

constexpr uint32_t kChan = 0x3A, kSelf = 0xFFFF;
std::vector<std::vector<uint32_t>> s_heard;
uint32_t ListenProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg >= 0x10000100 && rec->msg < 0x10000140) {
        std::vector<uint32_t> e{rec->msg};
        for (uintptr_t i = 0; w && i < l / 4 && i < 2; ++i) e.push_back(reinterpret_cast<const uint32_t*>(w)[i]);
        s_heard.push_back(e);
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

class PyCliFeedTest : public hudtest::HudTest {
protected:
    FrameId listener = 0;
    void SetUp() override {
        HudTest::SetUp();
        PyCliReset();
        GameInputPlaceholderReset();
        PyCliTestSetLead(0, 0, 0);
        MsCliTestSetPlayerNumber(kSelf);
        s_heard.clear();
        listener = FrameCreate(root, 0, 5, ListenProc, 0, nullptr);
        for (uint32_t m : {0x10000111u, 0x1000011Fu, 0x10000120u, 0x10000125u, 0x10000118u, 0x10000119u,
                           0x1000011Eu, 0x1000011Du, 0x1000012Eu})
            FrameRegisterBroadcast(listener, m);
        lb = std::make_unique<PartyLink>(kChan);
    }
    void TearDown() override {
        FrameDestroy(listener);
        lb.reset();
        PyCliReset();
        GameInputPlaceholderReset();
        PyCliTestSetLead(0, 0, 0);
        MsCliTestSetPlayerNumber(0);
        HudTest::TearDown();
    }
    void Send(uint32_t code, std::vector<uint32_t> words) {
        charclitest::R r(code);
        for (uint32_t w : words) r.U(w);
        lb->Send(r);
    }
    static std::vector<uint32_t> Players() {
        std::vector<uint32_t> out;
        for (uint32_t i = 0, p; (p = PyCliGetPlayer(0, i)) != 0; ++i) out.push_back(p);
        return out;
    }
    std::unique_ptr<PartyLink> lb;
};

TEST_F(PyCliFeedTest, TheOwnPartyAndItsMembersFollowTheFeed) {
    Send(PY_CLI_MSG_OWN_PARTY, {7, 1});
    EXPECT_EQ(PyCliGetMyPartyId(), 7u);
    EXPECT_EQ(PyCliIsLeader(), 1);
    EXPECT_EQ(Players(), std::vector<uint32_t>{kSelf});
    const std::vector<std::vector<uint32_t>> own = {{0x10000111}, {0x1000011F}, {0x10000120, 0, kSelf}};
    EXPECT_EQ(s_heard, own);

    s_heard.clear();
    Send(PY_CLI_MSG_HENCHMAN_JOINED, {7, 901});
    Send(PY_CLI_MSG_PLAYER_JOINED, {7, 2});  // players stay ahead of the henchmen
    EXPECT_EQ(Players(), (std::vector<uint32_t>{kSelf, 2}));
    EXPECT_EQ(PtPartyMemberCount(0), 3u);
    Send(PY_CLI_MSG_PLAYER_LEFT, {7, 2});
    Send(PY_CLI_MSG_HENCHMAN_LEFT, {7, 901});
    const std::vector<std::vector<uint32_t>> members = {
        {0x10000118, 0, 901}, {0x10000120, 0, 2}, {0x10000125, 0, 2}, {0x10000119, 0, 901}};
    EXPECT_EQ(s_heard, members);
    EXPECT_EQ(PtPartyMemberCount(0), 1u);

    // What the feed cannot match is refused and told nowhere.
    s_heard.clear();
    LogCapture log;
    Send(PY_CLI_MSG_PLAYER_LEFT, {7, 2});
    Send(PY_CLI_MSG_PLAYER_JOINED, {7, kSelf});
    Send(PY_CLI_MSG_PLAYER_LEFT, {7, kSelf});  // the own player stays the party's first member
    Send(PY_CLI_MSG_HENCHMAN_JOINED, {8, 5});
    Send(PY_CLI_MSG_OWN_PARTY, {9, 2});
    Send(PY_CLI_MSG_PARTY_LISTED, {2, 40, 3});
    Send(PY_CLI_MSG_PARTY_LISTED, {0, 7, 3});
    EXPECT_TRUE(s_heard.empty());
    EXPECT_EQ(log.Count("not in the party"), 1);
    EXPECT_EQ(log.Count("already in the party"), 1);
    EXPECT_EQ(log.Count("leave of the own player"), 1);
    EXPECT_EQ(Players(), std::vector<uint32_t>{kSelf});
    EXPECT_EQ(log.Count("not the own party"), 1);
    EXPECT_EQ(log.Count("leader flag 2 dropped"), 1);
    EXPECT_EQ(log.Count("dropped"), 3);
    EXPECT_EQ(PyCliGetMyPartyId(), 7u);

    // Listings fill the invitation lists with their leaders.
    Send(PY_CLI_MSG_PARTY_LISTED, {0, 40, 3});
    Send(PY_CLI_MSG_PARTY_LISTED, {1, 41, 4});
    EXPECT_EQ(PyCliGetPlayer(40, 0), 3u);
    EXPECT_TRUE(PyCliIsPlayerInInvitedParty(4));
    Send(PY_CLI_MSG_PARTY_UNLISTED, {0, 40});
    const std::vector<std::vector<uint32_t>> listed = {{0x1000011E, 40}, {0x1000011D, 41}, {0x1000012E, 40, 0}};
    EXPECT_EQ(s_heard, listed);
    // Leaving the party (party 0) empties it, each member told as leaving,
    // so that the game view drops the party window.
    Send(PY_CLI_MSG_HENCHMAN_JOINED, {7, 902});
    s_heard.clear();
    Send(PY_CLI_MSG_OWN_PARTY, {0, 0});
    EXPECT_EQ(PyCliGetMyPartyId(), 0u);
    EXPECT_EQ(PyCliIsLeader(), 0);
    const std::vector<std::vector<uint32_t>> left = {
        {0x10000125, 0, kSelf}, {0x10000119, 0, 902}, {0x10000111}, {0x1000011F}};
    EXPECT_EQ(s_heard, left);
}

}  // namespace
