// The guild window's invitations: the view by membership, the invitation
// list's rights by kind, rank and map, accept and decline marking a row busy
// until a failed result clears it, a guest invitation's travel and its time
// left, and the invite name entry's gold check, confirmation and request.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Client/State/GuCli.h"
#include "Client/State/ItemCli.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Agent/agint.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlPage.h"
#include "Engine/Controls/CtlText.h"
#include "Ui/Game/GmGold.h"
#include "Shell/ClientStateBind.h"
#include "Tests/Client/State/GuCliFeed.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/GmWindowHarness.h"
#include "Ui/Controls/UiCtlMsgBox.h"
#include "Ui/Game/GmWindow.h"
#include "Ui/Guild/GuildContext.h"
#include "Ui/Guild/GuildInvitation.h"
#include "Ui/Guild/GuildInviteEdit.h"
#include "Ui/Guild/GuildWindow.h"

namespace {

using charclitest::R;

struct Travel {
    uint32_t             msg;
    std::vector<uint8_t> record;
};
std::vector<Travel> g_travel;
void CatchTravel(uint32_t msg, const void* data) {
    const auto* p = static_cast<const uint8_t*>(data);
    g_travel.push_back({msg, p ? std::vector<uint8_t>(p, p + GUCLI_KEY_BYTES) : std::vector<uint8_t>{}});
}
std::vector<std::u16string> g_boxes;
FrameId CatchBox(FrameId, uint32_t, const TextWord* text, uint32_t, uint32_t) {
    g_boxes.push_back(gmwindowtest::Shown(text));
    return 0;
}

constexpr uint32_t kMap = 310, kAgent = 1;

class GuildInvitationTest : public gmwindowtest::WindowTest {
protected:
    void SetUp() override {
        gmwindowtest::WindowTest::SetUp();
        GuildContextCreate();
        GuildBindGameWindows(nullptr);
        GuildRequestSetErrorBox(CatchBox);
        GuildSetBroadcast(CatchTravel);
        g_travel.clear();
        g_boxes.clear();
        Continent(2);
        MsCliTestSetMap(kMap);
        PropSetSlot(AG_WORLD_SLOT, AgWorldCreate());
        PropSetSlot(ITEMCLI_SLOT, ItemCliCreate());
        inv_ = ItemCliInvCreate(kAgent, 0);
    }
    void TearDown() override {
        if (FrameIsValid(view)) FrameDestroy(view);
        ItemCliInvRemove(kAgent);
        ItemCliDestroy(PropGetSlot(ITEMCLI_SLOT));
        PropSetSlot(ITEMCLI_SLOT, nullptr);
        AgWorldDestroy(PropGetSlot(AG_WORLD_SLOT));
        PropSetSlot(AG_WORLD_SLOT, nullptr);
        GuCliReset();
        GuildSetBroadcast(nullptr);
        GuildRequestSetErrorBox(nullptr);
        GuildWindowStateDestroy();
        MsCliTestSetMap(0);
        ConstMissionPlaceholderReset();
        gmwindowtest::WindowTest::TearDown();
    }
    static void Continent(uint32_t continent) {
        MissionDef def{};
        def.continent = continent;
        ConstMissionPlaceholderSet(kMap, def);
    }
    static void State(uint32_t guild, uint32_t rank) { GuCliFeed(R(GUCLI_MSG_STATE).U(guild).U(rank)); }
    static void Hold(uint32_t index, uint32_t kind, const std::u16string& guild, uint32_t minutes = 0) {
        R r(GUCLI_MSG_INVITATION);
        r.U(index).U(kind);
        for (int i = 0; i < 16; ++i) r.b.push_back(uint8_t(index * 16 + i));
        r.S(guild, GUCLI_GUILD_NAME_UNITS).S(u"TG", GUCLI_TAG_UNITS + 1).S(u"Bo", GUCLI_NAME_UNITS);
        r.U(minutes).U(20000 * 1440 + 600);
        GuCliFeed(r);
    }
    FrameId Open() { return GmViewToggleWindow(view, GUILD_WINDOW_KIND, true, 0); }
    // The no-guild content's list of a kind.
    FrameId ListOf(uint32_t child) {
        const FrameId window = Open();
        return FrameGetChild(FrameGetChild(window, GUILD_CHILD_CONTENT), child);
    }
    static FrameId C(FrameId f, uint32_t id) { return FrameGetChild(f, id); }
    static bool Shown(FrameId list, uint32_t button) {
        const FrameId b = C(list, button);
        return b && FrameIsShown(b);
    }
    static void Press(FrameId list, uint32_t button) { FrameNotifyParent(C(list, button), 6, 0, 0); }
    static void Answer(uint32_t id, uint32_t result) { GuCliFeed(R(GUCLI_MSG_RESULT).U(id).U(result)); }

    ItemCliInventory* inv_ = nullptr;
};

// Without a guild the view holds the creation hint and both the membership
// and the guest invitations; in a guild only the guest invitations; the
// pane's page control carries the view as its page 2.
TEST_F(GuildInvitationTest, TheViewFollowsMembership) {
    State(0, 0);
    const FrameId window = Open();
    const FrameId content = C(window, GUILD_CHILD_CONTENT);
    ASSERT_NE(content, 0u);
    for (uint32_t child : {GUILD_INVITES_CHILD_CREATE_TITLE, GUILD_INVITES_CHILD_CREATE, GUILD_INVITES_CHILD_MEMBER,
                           GUILD_INVITES_CHILD_GUEST})
        EXPECT_NE(C(content, child), 0u) << child;
    Array<char16_t> text;
    CtlTextGetSource(C(content, GUILD_INVITES_CHILD_CREATE_TITLE), &text);
    EXPECT_EQ(std::u16string(text.data, text.data + text.count - 1),
              gmwindowtest::Shown(TextEncodeId(GUILD_TEXT_CREATE_TITLE)));

    State(4, GUCLI_RANK_MEMBER);
    const FrameId pages = C(C(window, GUILD_CHILD_CONTENT), GUILD_NAV_CHILD_PAGES);
    ASSERT_NE(pages, 0u);
    uintptr_t page = 0;
    FrameSendMessage(pages, CTL_PAGE_MSG_GET_PAGE, GUILD_PAGE_INVITATIONS, reinterpret_cast<uintptr_t>(&page));
    ASSERT_NE(page, 0u) << "the invitations page";
    // The page's view (the page frame or the view pushed on it) lists only
    // the guest invitations.
    const FrameId guest = C(FrameId(page), GUILD_INVITES_CHILD_GUEST);
    ASSERT_NE(guest, 0u);
    EXPECT_EQ(C(FrameId(page), GUILD_INVITES_CHILD_MEMBER), 0u);
    EXPECT_EQ(C(FrameId(page), GUILD_INVITES_CHILD_CREATE), 0u);
}

// Rights by kind: the alliance's only for the leader, the guest's accept
// by the map (never a decline), the membership's always.
TEST_F(GuildInvitationTest, RightsByKindRankAndMap) {
    struct Case {
        uint32_t kind, rank, continent;
        bool     accept, decline;
    } cases[] = {
        {GUILD_INVITE_ALLIANCE, GUCLI_RANK_LEADER, 2, true, true},
        {GUILD_INVITE_ALLIANCE, GUCLI_RANK_OFFICER, 2, false, false},
        {GUILD_INVITE_GUEST, GUCLI_RANK_MEMBER, 2, true, false},
        {GUILD_INVITE_GUEST, GUCLI_RANK_MEMBER, 1, false, false},
        {GUILD_INVITE_MEMBER, 0, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " rank " << c.rank << " continent " << c.continent);
        State(c.rank ? 4 : 0, c.rank);
        Continent(c.continent);
        const GuildInviteRights r = GuildInvitationListRights(c.kind);
        EXPECT_EQ(r.accept, c.accept);
        EXPECT_EQ(r.decline, c.decline);
    }
    // An officer's alliance list shows neither button even with a row.
    State(4, GUCLI_RANK_OFFICER);
    Continent(2);
    Hold(1, GUILD_INVITE_ALLIANCE, u"Allied Keep");
    const FrameId list = FrameCreate(root, 0, 40, GuildInvitationListProc, GUILD_INVITE_ALLIANCE, u"Alliance");
    ASSERT_NE(CtlFrameListGetItem(C(list, GUILD_INVLIST_CHILD_LIST), 1), 0u);
    EXPECT_FALSE(Shown(list, GUILD_INVLIST_CHILD_ACCEPT));
    EXPECT_FALSE(Shown(list, GUILD_INVLIST_CHILD_DECLINE));
    // Promoted to leader: the rank notification shows both.
    GuCliFeed(R(GUCLI_MSG_RANK).U(GUCLI_RANK_LEADER));
    EXPECT_TRUE(Shown(list, GUILD_INVLIST_CHILD_ACCEPT));
    EXPECT_TRUE(Shown(list, GUILD_INVLIST_CHILD_DECLINE));
    FrameDestroy(list);
}

// Accepting a membership invitation starts request 5 for it and marks the
// row busy (both buttons hidden); a refusal clears the mark so the accept
// shows again; a decline starts request 8; the invitation's removal takes
// its row away. A double click on a row presses accept.
TEST_F(GuildInvitationTest, AcceptAndDeclineMarkTheRowBusyUntilAFailure) {
    State(0, 0);
    Hold(3, GUILD_INVITE_MEMBER, u"Second Home");
    Hold(4, GUILD_INVITE_GUEST, u"Guest Hall");
    const FrameId list = ListOf(GUILD_INVITES_CHILD_MEMBER);
    ASSERT_NE(list, 0u);
    const FrameId rows = C(list, GUILD_INVLIST_CHILD_LIST);
    ASSERT_NE(CtlFrameListGetItem(rows, 3), 0u) << "the first row is selected by itself";
    EXPECT_EQ(CtlFrameListGetItem(rows, 4), 0u) << "a guest invitation is not in the member list";
    EXPECT_TRUE(Shown(list, GUILD_INVLIST_CHILD_ACCEPT));
    EXPECT_TRUE(Shown(list, GUILD_INVLIST_CHILD_DECLINE));

    Press(list, GUILD_INVLIST_CHILD_ACCEPT);
    const GuildRequest* accept = GuildRequestFind(1);
    ASSERT_NE(accept, nullptr);
    EXPECT_EQ(accept->type, uint32_t(GUCLI_REQ_ACCEPT_MEMBER));
    EXPECT_EQ(std::u16string(accept->subject), u"Second Home");
    EXPECT_FALSE(Shown(list, GUILD_INVLIST_CHILD_ACCEPT));
    EXPECT_FALSE(Shown(list, GUILD_INVLIST_CHILD_DECLINE));
    Answer(1, GUCLI_RESULT_NOT_HELD);
    EXPECT_EQ(g_boxes.size(), 1u);
    EXPECT_TRUE(Shown(list, GUILD_INVLIST_CHILD_ACCEPT)) << "a failed accept may be tried again";
    EXPECT_TRUE(Shown(list, GUILD_INVLIST_CHILD_DECLINE));

    Press(list, GUILD_INVLIST_CHILD_DECLINE);
    ASSERT_NE(GuildRequestFind(2), nullptr);
    EXPECT_EQ(GuildRequestFind(2)->type, uint32_t(GUCLI_REQ_DECLINE_MEMBER));
    EXPECT_FALSE(Shown(list, GUILD_INVLIST_CHILD_DECLINE));
    Answer(2, 26);
    EXPECT_TRUE(Shown(list, GUILD_INVLIST_CHILD_DECLINE));

    // A double click on the row is a press of accept.
    const FrameId row = CtlFrameListGetItem(rows, 3);
    FrameMouseRecord click{};
    click.doubleClick = 1;
    FrameDispatch(row, FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&click), 0);
    ASSERT_NE(GuildRequestFind(3), nullptr);
    EXPECT_EQ(GuildRequestFind(3)->type, uint32_t(GUCLI_REQ_ACCEPT_MEMBER));
    // Success: the guild client drops the invitation and its row goes.
    Answer(3, GUCLI_RESULT_OK);
    GuCliFeed(R(GUCLI_MSG_INVITATION_GONE).U(3));
    EXPECT_EQ(CtlFrameListGetItem(rows, 3), 0u);
    EXPECT_FALSE(Shown(list, GUILD_INVLIST_CHILD_ACCEPT));
    // A new membership invitation adds a row.
    Hold(5, GUILD_INVITE_MEMBER, u"Third Home");
    EXPECT_NE(CtlFrameListGetItem(rows, 5), 0u);
}

// A guest invitation travels to the inviting hall with its record, makes
// no request, has no decline, and cannot be accepted on continent 1.
TEST_F(GuildInvitationTest, AGuestInvitationTravelsToTheInvitingHall) {
    State(0, 0);
    Hold(4, GUILD_INVITE_GUEST, u"Guest Hall", 100);
    const FrameId list = ListOf(GUILD_INVITES_CHILD_GUEST);
    ASSERT_NE(list, 0u);
    EXPECT_FALSE(Shown(list, GUILD_INVLIST_CHILD_DECLINE));
    ASSERT_TRUE(Shown(list, GUILD_INVLIST_CHILD_ACCEPT));
    Press(list, GUILD_INVLIST_CHILD_ACCEPT);
    ASSERT_EQ(g_travel.size(), 1u);
    EXPECT_EQ(g_travel[0].msg, GUILD_NOTE_TRAVEL_HALL);
    std::vector<uint8_t> key;
    for (int i = 0; i < 16; ++i) key.push_back(uint8_t(4 * 16 + i));
    EXPECT_EQ(g_travel[0].record, key);
    EXPECT_EQ(GuildRequestPendingCount(), 0u);
    // The row shows the time left (100 minutes gone: 380 left, 7 hours).
    const FrameId row = CtlFrameListGetItem(C(list, GUILD_INVLIST_CHILD_LIST), 4);
    Array<char16_t> text;
    CtlTextGetSource(C(row, GUILD_INVROW_CHILD_TIME), &text);
    EXPECT_EQ(std::u16string(text.data, text.data + text.count - 1),
              gmwindowtest::Shown(TextEncodeIdArgs(GUILD_TEXT_HOURS_LEFT, TEXT_PARAM_NUM1, 7u, TEXT_PARAM_END)));
    // On continent 1 the reopened window offers no accept.
    GmViewToggleWindow(view, GUILD_WINDOW_KIND, false, 0);
    Continent(1);
    const FrameId closed = ListOf(GUILD_INVITES_CHILD_GUEST);
    ASSERT_NE(closed, 0u);
    EXPECT_NE(CtlFrameListGetItem(C(closed, GUILD_INVLIST_CHILD_LIST), 4), 0u);
    EXPECT_FALSE(Shown(closed, GUILD_INVLIST_CHILD_ACCEPT));
}

TEST(GuildInvitationTime, TimeLeftCountsHoursUpAndMinutesBelowAnHour) {
    GuCliInvitation inv{};
    inv.receipt = 1000;
    struct Case {
        uint32_t      minutes, afterMs;
        GuildTimeLeft left;
    } cases[] = {
        {419, 0, {2, 0}},          // 61 left
        {420, 0, {1, 0}},          // 60 left
        {421, 0, {0, 59}},         // 59 left
        {400, 20 * 60000 + 59999, {1, 0}},  // 400 + 20 gone: 60 left
        {479, 0, {0, 1}},
        {480, 0, {0, 0}},
        {0, 600 * 60000, {0, 0}},  // the clock alone runs it out
        {0, 59999, {8, 0}},        // less than a minute on the clock counts nothing
    };
    for (const Case& c : cases) {
        inv.minutes = c.minutes;
        EXPECT_EQ(GuildInvitationTimeLeft(inv, inv.receipt + c.afterMs), c.left) << c.minutes << " +" << c.afterMs;
    }
    // The millisecond clock wrapping between receipt and now.
    inv.receipt = 0xFFFFFFFFu - 30000;
    inv.minutes = 0;
    EXPECT_EQ(GuildInvitationTimeLeft(inv, 90000), (GuildTimeLeft{8, 0}));
    inv.receipt = 0xFFFFFFFFu - 30000;
    EXPECT_EQ(GuildInvitationTimeLeft(inv, 421 * 60000u - 30001), (GuildTimeLeft{0, 59}));
}

// The name entry: the button shows with text; too little gold names the
// missing amount and sends nothing; enough gold asks first, then starts the
// kind's request with the typed name and empties the entry; Enter in an
// empty entry does nothing.
TEST_F(GuildInvitationTest, TheNameEntryChecksGoldConfirmsAndInvites) {
    ItemCliBindTextSystem();
    State(4, GUCLI_RANK_OFFICER);
    GuildRequestListCreate();  // the guild window's, which holds the entry
    const FrameId entry = FrameCreate(root, 0, 41, GuildInviteEditProc, GUILD_INVITE_MEMBER, u"Invite");
    const FrameId edit = C(entry, GUILD_EDIT_CHILD_EDIT), button = C(entry, GUILD_EDIT_CHILD_INVITE);
    ASSERT_NE(edit, 0u);
    ASSERT_NE(button, 0u);
    EXPECT_FALSE(FrameIsShown(button));
    FrameNotifyParent(edit, CTL_EDIT_ENTER, 0, 0);
    EXPECT_EQ(C(entry, GUILD_EDIT_CHILD_CONFIRM), 0u);
    EXPECT_TRUE(g_boxes.empty()) << "a hidden button is not pressed";
    uint32_t shownGold = 0;
    FrameSendMessage(C(entry, GUILD_EDIT_CHILD_GOLD), GM_GOLD_MSG_GET_AMOUNT, 0, reinterpret_cast<uintptr_t>(&shownGold));
    EXPECT_EQ(shownGold, 100u);

    FrameSendMessage(edit, CTL_EDIT_SET_TEXT, reinterpret_cast<uintptr_t>(u"Cyra Vale"), 0);
    FrameNotifyParent(edit, CTL_EDIT_CHANGED, 0, 0);
    EXPECT_TRUE(FrameIsShown(button));
    ItemCliInvAddGold(inv_, 99);
    FrameNotifyParent(edit, CTL_EDIT_ENTER, 0, 0);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], gmwindowtest::Shown(TextEncodeIdArgs(28233, TEXT_PARAM_SEG1, ItemCliFormatGold(1, 0),
                                                               TEXT_PARAM_STR2, u"Cyra Vale", TEXT_PARAM_END)));
    EXPECT_EQ(C(entry, GUILD_EDIT_CHILD_CONFIRM), 0u);
    EXPECT_EQ(GuildRequestPendingCount(), 0u);

    ItemCliInvAddGold(inv_, 1);
    Press(entry, GUILD_EDIT_CHILD_INVITE);
    const FrameId confirm = C(entry, GUILD_EDIT_CHILD_CONFIRM);
    ASSERT_NE(confirm, 0u);
    EXPECT_EQ(GuildRequestPendingCount(), 0u) << "nothing before the confirmation";
    FrameNotifyParent(confirm, UI_MSG_BOX_RESULT_FIRST, 0, 0);
    const GuildRequest* sent = GuildRequestFind(1);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->type, uint32_t(GUCLI_REQ_INVITE_MEMBER));
    EXPECT_EQ(std::u16string(sent->subject), u"Cyra Vale");
    uintptr_t length = 1;
    FrameSendMessage(edit, CTL_EDIT_GET_LENGTH, 0, reinterpret_cast<uintptr_t>(&length));
    EXPECT_EQ(length, 0u);
    EXPECT_FALSE(FrameIsShown(button));
    FrameDestroy(entry);
    GuildRequestListDestroy();
    ItemCliSetTextHooks(nullptr);
}

TEST(GuildInviteEditKinds, TheTableGivesCostLengthAndRequest) {
    struct Case {
        uint32_t kind, cost, noGold, length, type, confirm;
    } cases[] = {
        {GUILD_INVITE_ALLIANCE, 1000, 28231, 32, GUCLI_REQ_INVITE_GUILD, 523},
        {GUILD_INVITE_GUEST, 100, 28232, 20, GUCLI_REQ_INVITE_GUEST, 524},
        {GUILD_INVITE_MEMBER, 100, 28233, 20, GUCLI_REQ_INVITE_MEMBER, 525},
    };
    for (const Case& c : cases) {
        const GuildInviteEditKind& k = GuildInviteEditKindGet(c.kind);
        EXPECT_EQ(k.goldCost, c.cost) << c.kind;
        EXPECT_EQ(k.noGoldText, c.noGold) << c.kind;
        EXPECT_EQ(k.maxLength, c.length) << c.kind;
        EXPECT_EQ(k.hintText, uint32_t(GUILD_TEXT_NONE_ID)) << c.kind;
        EXPECT_EQ(k.requestType, c.type) << c.kind;
        EXPECT_EQ(k.confirmText, c.confirm) << c.kind;
    }
}

TEST(GuildInvitationData, TheTextsAndLayoutsAreInTheGameData) {
    const auto texts = GameDataTexts();
    for (uint32_t id : {8u, 25u, 26u, 510u, 517u, 518u, 519u, 520u, 522u, 523u, 524u, 525u, 526u, 527u, 528u, 529u,
                        530u, 534u, 27727u, 28231u, 28232u, 28233u})
        EXPECT_EQ(texts.count(id), 1u) << id;
    std::ifstream     in(std::string(VY_SOURCE_DIR) + "/Tools/Data/MkData/client/forms-96337.json");
    std::stringstream all;
    all << in.rdbuf();
    for (const char* form :
         {"\"GuildInvitations\"", "\"GuildInviteIncoming-Guilded\"", "\"GuildInviteIncoming-Unguilded\"",
          "\"GuildInvitationList\"", "\"GuildInvitationList-Accept\"", "\"GuildInvitationList-AcceptDecline\"",
          "\"GuildInvitation\"", "\"GuildInviteEdit\"", "\"GuildInviteEdit-NoGold\""})
        EXPECT_NE(all.str().find(form), std::string::npos) << form;
}

}  // namespace
