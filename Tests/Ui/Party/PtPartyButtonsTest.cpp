// The party buttons: the remove button shows itself and its tooltip by who
// leads and what is selected, and removes the selection through the party
// client; leave needs two members and a party that is not busy; the mode
// buttons show the current mode pressed and appear unavailable to a member
// or while busy; the invite toggle follows the mouse and tells its parent.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Client/State/MsCli.h"
#include "Client/State/PyCli.h"
#include "Net/Msg/MsgChannel.h"
#include "Tests/Base/Exe/ExeTestSupport.h"
#include "Tests/Client/State/LoopbackConn.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/HudFixture.h"
#include "Tests/Ui/Party/PartyLink.h"
#include "Ui/Party/PtPartyButtons.h"
#include "Ui/Party/PtUtil.h"

namespace {

// Each test creates a button under a recording parent, changes the party state, and then checks
// what the button shows, what its parent heard and which bytes went out. State reaches the button
// in three ways: test setters write leadership directly, the link delivers server messages, and
// frame messages or broadcasts prompt the button to look again. The party client's state and the
// recorded codes outlive a single test, so the fixture resets both.
constexpr uint32_t     kChan = 0x37, kOwn = 0xFFFF;
// Kept outside the fixture because ParentProc is a plain function with no fixture pointer; SetUp
// empties it.
std::vector<uint32_t> s_codes;
// Records the code of each notification and ends its handling with 0. Other messages, and a
// notification with no record, go on to the next handler.
uint32_t ParentProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_NOTIFY && w) {
        s_codes.push_back(reinterpret_cast<const FrameNotifyRecord*>(w)->code);
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

class PtPartyButtonsTest : public hudtest::HudTest {
protected:
    FrameId parent = 0;
    // Starts from a party of one whose only member is the local player, who does not lead. A test
    // that needs a leader or a second member has to say so itself.
    void SetUp() override {
        HudTest::SetUp();
        PyCliReset();
        PyCliTestSetLead(0, 0, 0);
        PyCliTestSetParty(7, {{0, PY_CLI_MEMBER_PLAYER, kOwn}}, 0);
        // This must be the same number as the party's member above, or the client would not find
        // itself in its own party and the own-hero and select-himself rows would lose their
        // meaning.
        MsCliTestSetPlayerNumber(kOwn);
        s_codes.clear();
        parent = FrameCreate(root, 0, 5, ParentProc, 0, nullptr);
        FrameShow(parent, true);
        lb = std::make_unique<PartyLink>(kChan);
    }
    // The parent goes first, so that no button is left to react while the link closes and the
    // party state is reset.
    void TearDown() override {
        FrameDestroy(parent);
        lb.reset();
        PyCliReset();
        PyCliTestSetLead(0, 0, 0);
        PyCliTestSetParty(0, {}, 0);
        MsCliTestSetPlayerNumber(0);
        HudTest::TearDown();
    }
    // The child id is 1 + type, which keeps buttons of different types apart under one parent. The
    // type is passed by address and lives only until this returns, so the button procedure has to
    // read it during creation.
    FrameId Button(uint32_t type) {
        const FrameId b = FrameCreate(parent, 0x300, 1 + type, PtPartyButtonProc, reinterpret_cast<uintptr_t>(&type),
                                      nullptr);
        FrameShow(b, true);
        return b;
    }
    void Select(FrameId b, PtSelection s) {
        FrameSendMessage(b, PT_BUTTON_MSG_SELECTION, reinterpret_cast<uintptr_t>(&s), 0);
    }
    // Sent as a server message, not set directly, so the party client's own handling is what tells
    // the button.
    void Busy(uint32_t on) { lb->Send(charclitest::R(PY_CLI_MSG_BUSY).U(on)); }
    std::unique_ptr<PartyLink> lb;
};

TEST_F(PtPartyButtonsTest, TheRemoveButtonShowsByLeadershipAndSelection) {
    const FrameId b = Button(PT_BUTTON_REMOVE);
    // One button goes through all rows in order, so each row also checks that nothing of the
    // previous selection lingers. The tooltip is checked even where the button is hidden. In the
    // hero rows the first half of the pair decides: 0xFFFF matches the local player and shows the
    // button to a mere member, while 4 hides it even from the leader.
    const struct {
        const char* name;
        int         leader;
        PtSelection sel;
        bool        shown;
        uint32_t    tip;
    } cases[] = {
        {"nothing selected", 1, {}, false, 1209},
        {"the leader selects himself", 1, {PT_SEL_PLAYER, 1, kOwn}, false, 1209},
        {"the leader selects a player", 1, {PT_SEL_PLAYER, 1, 0x10001}, true, 1209},
        {"a member selects a player", 0, {PT_SEL_PLAYER, 1, 0x10001}, false, 51806},
        {"a member selects an own hero", 0, {PT_SEL_HERO, 1, PtPackPair(kOwn, 0xFFFF)}, true, 1209},
        {"a member selects another's hero", 0, {PT_SEL_HERO, 1, PtPackPair(4, 0xFFFF)}, false, 51805},
        {"the leader selects another's hero", 1, {PT_SEL_HERO, 1, PtPackPair(4, 9)}, false, 51805},
        {"a member selects a henchman", 0, {PT_SEL_HENCHMAN, 1, 70}, false, 51806},
        {"the leader selects an invited party", 1, {PT_SEL_INVITED, 1, 50}, true, 1211},
        {"a selection ended", 1, {PT_SEL_PLAYER, 0, 0x10001}, false, 1209},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Leadership comes first because no note is broadcast here; the selection message that
        // follows has to bring the button up to date with both.
        PyCliTestSetLead(c.leader, 0, 0);
        Select(b, c.sel);
        EXPECT_EQ(FrameIsVisible(b), c.shown);
        EXPECT_EQ(PtPartyButtonTooltip(b), c.tip);
    }
    // While the party is busy the button is neither shown nor enabled.
    PyCliTestSetLead(1, 0, 0);
    // This selection shows the button to a leader, so the busy state alone accounts for it
    // vanishing below.
    Select(b, {PT_SEL_PLAYER, 1, 0x10001});
    Busy(1);
    EXPECT_FALSE(FrameIsVisible(b));
    EXPECT_FALSE(FrameIsEnabled(b));
    Busy(0);
    EXPECT_TRUE(FrameIsVisible(b));
    EXPECT_TRUE(FrameIsEnabled(b));
    const auto texts = GameDataTexts();
    for (uint32_t id : {1209u, 1211u, 1212u, 39942u, 51805u, 51806u, 52266u, 57810u, 61769u, 64897u, 68602u,
                        79355u, 79358u})
        EXPECT_TRUE(texts.count(id)) << id;
    const auto images = GameDataImageIds();
    for (uint32_t id : {293027u, 301079u, 152636u}) EXPECT_TRUE(images.count(id)) << id;
}

TEST_F(PtPartyButtonsTest, RemovingSendsTheRequestOfTheSelectedKindAndClearsTheSelection) {
    PyCliTestSetLead(1, 0, 0);
    // Puts party 50 on the invited list so that cancelling it has a target.
    PyCliInvitationAdd(PY_CLI_LIST_INVITED, 50, std::vector<uint32_t>{9});
    const FrameId b = Button(PT_BUTTON_REMOVE);
    using charclitest::Wire;
    // An empty wire means that the press must send nothing, as for an inviting party or a
    // selection that is no longer valid.
    const struct {
        PtSelection          sel;
        std::vector<uint8_t> wire;
    } cases[] = {
        {{PT_SEL_HENCHMAN, 1, 0xFFFF}, Wire(PY_CLI_MSG_KICK_HENCHMAN).W32(0xFFFF).b},
        {{PT_SEL_PLAYER, 1, 0x10001}, Wire(PY_CLI_MSG_KICK_PLAYER).W32(0x10001).b},
        {{PT_SEL_INVITED, 1, 50}, Wire(PY_CLI_MSG_CANCEL_INVITATION).W32(50).b},
        {{PT_SEL_INVITING, 1, 60}, {}},
        {{PT_SEL_PLAYER, 0, 0x10001}, {}},
    };
    for (const auto& c : cases) {
        Select(b, c.sel);
        // Cleared after the selection, so the first code recorded comes from the press itself. It
        // is expected even in the rows that send nothing.
        s_codes.clear();
        FrameSendMessage(b, PT_BUTTON_MSG_ACTIVATE, 0, 0);
        EXPECT_EQ(lb->Sent(), c.wire) << c.sel.kind;
        ASSERT_FALSE(s_codes.empty());
        EXPECT_EQ(s_codes.front(), uint32_t(PT_BUTTON_NOTIFY_ACTIVATING));
        EXPECT_FALSE(FrameIsVisible(b));
        // The selection is gone: a second press sends nothing.
        FrameSendMessage(b, PT_BUTTON_MSG_ACTIVATE, 0, 0);
        // Sent() yields only the bytes since its previous call, so the request checked above does
        // not show up again here.
        EXPECT_EQ(lb->Sent(), std::vector<uint8_t>());
    }
    // An own hero the character client has no active record of is logged
    // and left alone.
    LogCapture log;
    Select(b, {PT_SEL_HERO, 1, PtPackPair(kOwn, 0xFFFF)});
    FrameSendMessage(b, PT_BUTTON_MSG_ACTIVATE, 0, 0);
    EXPECT_EQ(log.Count("not dismissed"), 1);
}

TEST_F(PtPartyButtonsTest, LeaveNeedsTwoMembersAndAnIdleParty) {
    const FrameId b = Button(PT_BUTTON_LEAVE);
    EXPECT_FALSE(FrameIsEnabled(b));  // a party of one
    PyCliTestSetLead(0, 1, 0);
    // The broadcast must follow the state change, because the button judges the party when it
    // hears the note.
    FrameBroadcast(PT_NOTE_HENCHMAN_ADDED, 0, 0);
    EXPECT_TRUE(FrameIsEnabled(b));
    EXPECT_EQ(s_codes.back(), uint32_t(PT_BUTTON_NOTIFY_REFRESHED));
    Busy(1);
    EXPECT_FALSE(FrameIsEnabled(b));
    Busy(0);
    EXPECT_TRUE(FrameIsEnabled(b));
    // A click of the first button leaves (as message 82 does).
    FrameMouseRecord m{FRAME_BUTTON_LEFT, 0, 2, 2, 1, 0, 0};
    FrameDispatch(b, FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&m), 0);
    // The bytes are read only after the release, so this checks the whole click and not which half
    // of it sends the request.
    FrameDispatch(b, FRAME_MSG_MOUSE_UP, reinterpret_cast<uintptr_t>(&m), 0);
    EXPECT_EQ(lb->Sent(), charclitest::Wire(PY_CLI_MSG_LEAVE).b);
    FrameSendMessage(b, PT_BUTTON_MSG_ACTIVATE, 0, 0);
    EXPECT_EQ(lb->Sent(), charclitest::Wire(PY_CLI_MSG_LEAVE).b);
    EXPECT_EQ(PtPartyButtonTooltip(b), 39942u);
}

TEST_F(PtPartyButtonsTest, ModeButtonsShowTheCurrentModeAndAreUnavailableToAMember) {
    const FrameId selector = FrameCreate(parent, 0x300, 7, PtModeSelectorProc, 0, nullptr);
    const FrameId alt = FrameGetChild(selector, PT_MODE_CHILD_ALT);
    const FrameId normal = FrameGetChild(selector, PT_MODE_CHILD_NORMAL);
    ASSERT_NE(PtModeButtonFaceList(), nullptr);
    const FrameId text = FrameGetChild(selector, PT_MODE_CHILD_TEXT);
    // Cells run in the same order for both buttons: 0, 1, 2 for normal and 3, 4, 5 for alternate,
    // meaning available, current and unavailable. The current mode stays pressed even for a member
    // or while busy: a busy leader in alternate mode gives 2 and 4.
    const struct {
        const char* name;
        int         leader;
        uint32_t    busy, altMode;
        uint32_t    normalCell, altCell;
    } cases[] = {
        {"leader, normal mode", 1, 0, 0, 1, 3},
        {"leader, alternate mode", 1, 0, 1, 0, 4},
        {"member", 0, 0, 0, 1, 5},
        {"leader while busy", 1, 1, 1, 2, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PyCliTestSetLead(c.leader, 0, 0);
        Busy(c.busy);
        // Sent last, so that the refresh it causes sees the row's leadership and busy state as
        // well.
        lb->Send(charclitest::R(PY_CLI_MSG_MODE).U(c.altMode));
        EXPECT_EQ(PtModeButtonCell(normal), c.normalCell);
        EXPECT_EQ(PtModeButtonCell(alt), c.altCell);
        EXPECT_EQ(hudtest::SourceOf(text), hudtest::Words(TextEncodeId(c.altMode ? 61769 : 64897)));
    }
    // A press asks for the button's mode.
    Busy(0);
    // The last row left the party in alternate mode. Bytes still waiting are dropped next, so that
    // the check sees the press alone.
    PyCliTestSetLead(1, 0, 0);
    (void)lb->Sent();
    FrameMouseRecord m{FRAME_BUTTON_LEFT, 0, 2, 2, 1, 0, 0};
    // No release follows: the mode request goes out on the press.
    FrameDispatch(normal, FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&m), 0);
    EXPECT_EQ(lb->Sent(), charclitest::Wire(PY_CLI_MSG_SET_MODE).W32(0).b);
    // The text was 61769 before the press and changes although the test sends no mode message in
    // reply, so the selector does not wait for one.
    EXPECT_EQ(hudtest::SourceOf(text), hudtest::Words(TextEncodeId(64897)));
}

TEST_F(PtPartyButtonsTest, TheInviteToggleFollowsTheMouseAndTellsItsParent) {
    const FrameId b = FrameCreate(parent, 0x20100, 1, PtImageToggleButtonProc, 0, nullptr);
    FrameShow(b, true);
    ASSERT_NE(PtImageToggleFaceList(), nullptr);
    EXPECT_EQ(PtImageToggleButtonCell(b), 6u);
    FrameMouseRecord m{FRAME_BUTTON_LEFT, 0, 2, 2, 1, 0, 0};
    FrameDispatch(b, FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&m), 0);
    EXPECT_EQ(PtImageToggleButtonCell(b), 7u);
    FrameDispatch(b, FRAME_MSG_MOUSE_UP, reinterpret_cast<uintptr_t>(&m), 0);
    EXPECT_EQ(PtImageToggleButtonCell(b), 6u);
    FrameSendMessage(b, PT_BUTTON_MSG_ACTIVATE, 0, 0);
    // One from the mouse click and one from the activate message; a press without its release must
    // not add another.
    EXPECT_EQ(std::count(s_codes.begin(), s_codes.end(), uint32_t(PT_TOGGLE_NOTIFY_CLICKED)), 2);
    FrameShow(b, false);
    // A hidden toggle takes a third cell, 8, beside 6 at rest and 7 while held down.
    EXPECT_EQ(PtImageToggleButtonCell(b), 8u);
}

}  // namespace
