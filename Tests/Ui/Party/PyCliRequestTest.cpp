// The party client's requests of the own party and its busy and mode
// messages: each request goes out only when it applies (the leader, a party
// on the right list, two members to leave) and is otherwise refused with a
// log line; the server's busy and mode flags are announced once per change
// and a flag other than 0 and 1 is dropped.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "Client/State/PyCli.h"
#include "Net/Msg/MsgChannel.h"
#include "Tests/Base/Exe/ExeTestSupport.h"
#include "Tests/Client/State/LoopbackConn.h"
#include "Tests/Ui/Game/HudFixture.h"
#include "Tests/Ui/Party/PartyLink.h"

namespace {

// The channel for this fixture's link. The client keeps its state behind free functions rather
// than in an object, so SetUp and TearDown must both reset it or one test would colour the next.
constexpr uint32_t kChan = 0x36;
std::vector<std::pair<uint32_t, uint32_t>> s_notes;
// Takes the two flag notes and stores each with the first word of its payload. A note with a null
// payload, and every other message, goes on down the frame's chain, so the pointer is not read
// unless it is set.
uint32_t ListenProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if ((rec->msg == PY_CLI_NOTE_BUSY || rec->msg == PY_CLI_NOTE_MODE) && w) {
        s_notes.emplace_back(rec->msg, *reinterpret_cast<const uint32_t*>(w));
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

class PyCliRequestTest : public hudtest::HudTest {
protected:
    // Starts each test in party 7 with player 3 as its one member, no leader and no henchmen. The
    // notes are cleared here because the vector is global and outlives a test.
    void SetUp() override {
        HudTest::SetUp();
        PyCliReset();
        PyCliTestSetLead(0, 0, 0);
        PyCliTestSetParty(7, {{0, PY_CLI_MEMBER_PLAYER, 3}}, 0);
        s_notes.clear();
        lb = std::make_unique<PartyLink>(kChan);
    }
    void TearDown() override {
        lb.reset();
        PyCliReset();
        PyCliTestSetLead(0, 0, 0);
        PyCliTestSetParty(0, {}, 0);
        HudTest::TearDown();
    }
    std::unique_ptr<PartyLink> lb;
};

// Party 50 stands on the invited list and party 60 on the inviting list, so swapping the two ids
// shows that cancelling looks at the first list alone and answering at the second alone.
TEST_F(PyCliRequestTest, ARequestGoesOutOnlyWhereItApplies) {
    PyCliInvitationAdd(PY_CLI_LIST_INVITED, 50, std::vector<uint32_t>{9});
    PyCliInvitationAdd(PY_CLI_LIST_INVITING, 60, std::vector<uint32_t>{8});
    using charclitest::Wire;
    // An empty expected wire marks a refused row.
    const std::vector<uint8_t> none;
    const struct {
        const char*           name;
        int                   leader;
        uint32_t              henchmen;
        std::function<int()>  call;
        std::vector<uint8_t>  wire;  // empty: refused
    } cases[] = {
        {"kick a henchman", 1, 0, [] { return PyCliKickHenchman(0xFFFF); }, Wire(PY_CLI_MSG_KICK_HENCHMAN).W32(0xFFFF).b},
        {"a member kicks nobody", 0, 0, [] { return PyCliKickHenchman(70); }, none},
        {"kick a player", 1, 0, [] { return PyCliKickPlayer(0x10001); }, Wire(PY_CLI_MSG_KICK_PLAYER).W32(0x10001).b},
        {"a member kicks no player", 0, 0, [] { return PyCliKickPlayer(4); }, none},
        {"withdraw an invitation", 1, 0, [] { return PyCliCancelInvitation(50); },
         Wire(PY_CLI_MSG_CANCEL_INVITATION).W32(50).b},
        {"only of an invited party", 1, 0, [] { return PyCliCancelInvitation(60); }, none},
        {"accept an inviting party", 1, 0, [] { return PyCliAcceptInvitation(60); },
         Wire(PY_CLI_MSG_ACCEPT_INVITATION).W32(60).b},
        {"not one the own party invited", 1, 0, [] { return PyCliDeclineInvitation(50); }, none},
        {"a member answers nobody", 0, 0, [] { return PyCliDeclineInvitation(60); }, none},
        {"leave with a henchman", 0, 1, [] { return PyCliLeaveParty(); }, Wire(PY_CLI_MSG_LEAVE).b},
        {"alone nobody leaves", 1, 0, [] { return PyCliLeaveParty(); }, none},
        {"the leader sets the mode", 1, 0, [] { return PyCliSetMode(1); }, Wire(PY_CLI_MSG_SET_MODE).W32(1).b},
        {"a member sets none", 0, 0, [] { return PyCliSetMode(0); }, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the leader flag and henchman count afresh, so no row inherits them from the one
        // before. With a henchman count of 1 the party has two members and may be left; with 0 it
        // is player 3 alone and the leave is refused.
        PyCliTestSetLead(c.leader, c.henchmen, 0);
        LogCapture log;
        // The one wire field decides three checks: a refused row must return 0, send no bytes and
        // log one line, while a sent row returns 1, matches byte for byte and logs no refusal.
        EXPECT_EQ(c.call(), c.wire.empty() ? 0 : 1);
        EXPECT_EQ(lb->Sent(), c.wire);
        EXPECT_EQ(log.Count("not sent"), c.wire.empty() ? 1 : 0);
    }
    // The leader's mode request changed the mode at once; the member's did not.
    EXPECT_EQ(PyCliIsAltMode(), 1);
    PyCliSetConnection(nullptr);
    // Leadership is granted again, so the missing connection is the ground left for refusing a
    // kick.
    PyCliTestSetLead(1, 0, 0);
    LogCapture log;
    EXPECT_EQ(PyCliKickPlayer(4), 0);
    EXPECT_EQ(log.Count("no game connection"), 1);
}

TEST_F(PyCliRequestTest, BusyAndModeAreAnnouncedOncePerChangeAndABadFlagIsDropped) {
    const FrameId listener = FrameCreate(root, 0, 5, ListenProc, 0, nullptr);
    FrameRegisterBroadcast(listener, PY_CLI_NOTE_BUSY);
    FrameRegisterBroadcast(listener, PY_CLI_NOTE_MODE);
    auto send = [&](uint32_t code, uint32_t flag) { lb->Send(charclitest::R(code).U(flag)); };
    send(PY_CLI_MSG_BUSY, 1);
    // The same flag a second time must add no note, which the list at the end proves.
    send(PY_CLI_MSG_BUSY, 1);
    EXPECT_EQ(PyCliIsBusy(), 1);
    LogCapture log;
    send(PY_CLI_MSG_BUSY, 2);
    // The flag is treated as unsigned, so 0xFFFFFFFF must be logged as 4294967295 and not as -1.
    send(PY_CLI_MSG_MODE, 0xFFFFFFFF);
    EXPECT_EQ(log.Count("busy message with flag 2 dropped"), 1);
    EXPECT_EQ(log.Count("mode message with flag 4294967295 dropped"), 1);
    EXPECT_EQ(PyCliIsBusy(), 1);
    send(PY_CLI_MSG_MODE, 1);
    send(PY_CLI_MSG_BUSY, 0);
    EXPECT_EQ(PyCliIsBusy(), 0);
    EXPECT_EQ(PyCliIsAltMode(), 1);
    // Six messages leave three notes: the repeated busy 1 and the two bad flags add nothing, and
    // the order across both kinds is kept.
    const std::vector<std::pair<uint32_t, uint32_t>> want = {
        {PY_CLI_NOTE_BUSY, 1}, {PY_CLI_NOTE_MODE, 1}, {PY_CLI_NOTE_BUSY, 0}};
    EXPECT_EQ(s_notes, want);
    FrameDestroy(listener);
}

}  // namespace
