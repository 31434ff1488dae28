// The guild window's roster: the rows' order, the member menu and the
// invite hints by rank, and the page following the guild client's members
// (categories by rank, counts, a promotion moving a row, a member that
// goes while its tooltip or row still names it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "Client/State/GuCli.h"
#include "Client/State/MsCli.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Controls/UiCtlDropMenu.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlView.h"
#include "Tests/Client/State/GuCliFeed.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/GmWindowHarness.h"
#include "Tests/Ui/Guild/GuildPageTest.h"
#include "Ui/Guild/GuildContext.h"
#include "Ui/Guild/GuildRoster.h"
#include "Ui/Guild/GuildTransaction.h"

namespace {

using charclitest::R;

GuCliMember Member(const char16_t* name, uint32_t online, uint32_t minutes, uint32_t receipt = 0) {
    GuCliMember m{};
    std::u16string n(name);
    std::copy(n.begin(), n.end(), m.shownName);
    std::copy(n.begin(), n.end(), m.name);
    m.online = online;
    m.minutes = minutes;
    m.receipt = receipt;
    m.rank = GUCLI_RANK_MEMBER;
    return m;
}

// Each pair is in order: the first sorts before the second.
TEST(GuildRoster, RowsSortOnlineFirstThenByTimeSinceSeenThenByName) {
    constexpr uint32_t kHour = 60, kDay = 24 * 60;
    struct Case {
        const char* what;
        GuCliMember first, second;
    };
    const Case cases[] = {
        {"online before offline", Member(u"Zed", 1, 0), Member(u"Ada", 0, 5)},
        {"online ones by name", Member(u"Ada", 2, 0), Member(u"Bea", 1, 0)},
        {"3 hours before 2 days", Member(u"Zed", 0, 3 * kHour), Member(u"Ada", 0, 2 * kDay)},
        {"2 days each: by name", Member(u"Ada", 0, 2 * kDay), Member(u"Bea", 0, 2 * kDay + 300)},
        {"fewer of the same unit first", Member(u"Zed", 0, 2 * kHour), Member(u"Ada", 0, 5 * kHour)},
        {"seen before never seen", Member(u"Zed", 0, 9 * kDay), Member(u"Ada", 0, 0)},
        {"never seen: by name", Member(u"Ada", 0, 0), Member(u"Bea", 0, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(GuildMemberAfter(c.first, c.second, 0)) << c.what;
        EXPECT_TRUE(GuildMemberAfter(c.second, c.first, 0)) << c.what;
    }
    // The time since the record arrived counts, across the clock's wrap.
    const GuCliMember m = Member(u"Ada", 0, 2, 0xFFFFF000u);
    EXPECT_EQ(GuildMemberAbsenceSeconds(m, 0xFFFFF000u + 61000u), 120u + 61u);
    EXPECT_EQ(GuildMemberAbsenceSeconds(Member(u"Ada", 0, 0, 5), 99999), 0u) << "no time given";
}

TEST(GuildRoster, CategoryHintsAndEntriesFollowTheOwnRankAndTheHall) {
    struct Case {
        uint32_t          rank, own, level;
        bool              observing;
        GuildCategoryHint want;
    };
    const Case cases[] = {
        {1, 4, 0, false, {516, 2}},      {1, 3, 0, false, {36693, ~0u}}, {2, 5, 40, false, {515, 1}},
        {2, 5, 39, false, {36695, ~0u}}, {2, 3, 99, false, {36694, ~0u}}, {1, 5, 99, true, {0, ~0u}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GuildCategoryHintFor(c.rank, c.own, c.level, c.observing), c.want)
            << "rank " << c.rank << " own " << c.own << " level " << c.level;
}

class GuildRosterPage : public guildtest::GuildPageTest {
protected:
    void SetUp() override {
        guildtest::GuildPageTest::SetUp();
        GuildWindowStateGet()->collapsedRanks = 0;
        MsCliSetCharacterName(u"Ada");
        GuCliFeed(R(GUCLI_MSG_STATE).U(4).U(4));
        GuCliFeed(GuCliGuildRecord(4, u"Keepers"));
    }
    void TearDownPage() override { MsCliSetCharacterName(nullptr); }
    void Open() {
        page = FrameCreate(root, 0, 3, GuildRosterProc, 0, u"Roster");
        frtest::TextStub::CompleteRounds();
    }
    FrameId Categories() const {
        return FrameGetChild(Members(), 0);
    }
    FrameId Members() const { return CtlViewGetContent(FrameGetChild(page, GUILD_ROSTER_CHILD_MEMBERS));
    }
    FrameId Category(uint32_t rank) const { return CtlFrameListGetItem(Categories(), rank); }
    std::vector<uint32_t> Ranks() const {
        std::vector<uint32_t> out;
        FrameId               c = 0;
        uint32_t              rank = 0;
        CtlFrameListEnumItem(Categories(), CTL_FRAMELIST_ENUM_FIRST, 0, &c, &rank);
        while (c) {
            out.push_back(rank);
            const uint32_t at = rank;
            c = 0;
            CtlFrameListEnumItem(Categories(), CTL_FRAMELIST_ENUM_NEXT, at, &c, &rank);
        }
        return out;
    }
    GuildCategoryCounts Counts(uint32_t rank) const {
        GuildCategoryCounts c{~0u, ~0u};
        if (const FrameId cat = Category(rank))
            FrameSendMessage(cat, GUILD_CATEGORY_MSG_COUNTS, reinterpret_cast<uintptr_t>(&c), 0);
        return c;
    }
    FrameId Row(uint32_t rank, uint32_t key) const {
        const FrameId cat = Category(rank);
        return cat ? CtlFrameListGetItem(FrameGetChild(cat, GUILD_CATEGORY_CHILD_ROWS), key) : 0;
    }
};

// An officer keeps the empty invitee and guest categories (with their
// hints and entries); a demotion to member drops them.
TEST_F(GuildRosterPage, AnOfficerSeesEmptyInviteCategoriesAndAMemberDoesNot) {
    GuCliFeed(GuCliMemberRecord(1, u"Ada", 4, 1));
    GuCliFeed(GuCliMemberRecord(2, u"Bea", 5, 0, 30));
    Open();
    EXPECT_EQ(Ranks(), (std::vector<uint32_t>{5, 4, 1, 2}));
    EXPECT_NE(FrameGetChild(Category(1), GUILD_CATEGORY_CHILD_INVITE), 0u);
    EXPECT_NE(FrameGetChild(Category(2), GUILD_CATEGORY_CHILD_HINT), 0u);
    EXPECT_EQ(FrameGetChild(Category(2), GUILD_CATEGORY_CHILD_INVITE), 0u) << "no hall: no guest entry";
    GuCliFeed(R(GUCLI_MSG_RANK).U(3));
    EXPECT_EQ(Ranks(), (std::vector<uint32_t>{5, 4}));
}

// A promotion moves the row from the members to the officers, and both
// headers count again; the last member leaving drops its category.
TEST_F(GuildRosterPage, APromotionMovesTheRowAndBothCountsFollow) {
    GuCliFeed(R(GUCLI_MSG_RANK).U(3));
    GuCliFeed(GuCliMemberRecord(1, u"Ada", 4, 1));
    GuCliFeed(GuCliMemberRecord(2, u"Bea", 3, 1));
    GuCliFeed(GuCliMemberRecord(3, u"Cyd", 3, 0, 10));
    Open();
    EXPECT_EQ(Counts(3), (GuildCategoryCounts{2, 1}));
    EXPECT_EQ(Counts(4), (GuildCategoryCounts{1, 1}));
    GuCliFeed(GuCliMemberRecord(2, u"Bea", 4, 1));
    EXPECT_EQ(Row(3, 2), 0u);
    EXPECT_NE(Row(4, 2), 0u);
    EXPECT_EQ(Counts(3), (GuildCategoryCounts{1, 0}));
    EXPECT_EQ(Counts(4), (GuildCategoryCounts{2, 2}));
    GuCliFeed(GuCliMemberRecord(3, u"Cyd", 3, 2));
    EXPECT_EQ(Counts(3), (GuildCategoryCounts{1, 1})) << "came online";
    GuCliFeed(R(GUCLI_MSG_MEMBER_GONE).U(3));
    EXPECT_EQ(Ranks(), (std::vector<uint32_t>{4}));
}

// A member the guild client dropped before its removal reached the page: the
// row's refresh removes it with a log line, the counts follow, and an open
// tooltip of that member empties itself instead of reading a missing record.
TEST_F(GuildRosterPage, AMemberGoneWhileItsRowOrTooltipNamesItIsDroppedWithALog) {
    GuCliFeed(GuCliMemberRecord(1, u"Ada", 4, 1));
    GuCliFeed(GuCliMemberRecord(2, u"Bea", 3, 0, 10));
    GuCliFeed(GuCliMemberRecord(3, u"Cyd", 3, 1));
    Open();
    uint32_t      key = 2;
    const FrameId tip = FrameCreate(root, 0, 9, GuildMemberTipProc, reinterpret_cast<uintptr_t>(&key), u"Tip");
    ASSERT_NE(FrameGetChild(tip, 0), 0u);
    // The removal goes past the page (the page is not told).
    GuCliSetNotify([](uint32_t msg, const void* data, uint32_t) {
        if (msg != GUCLI_NOTE_MEMBER_GONE) FrameBroadcast(msg, reinterpret_cast<uintptr_t>(data), 0);
    });
    GuCliFeed(R(GUCLI_MSG_MEMBER_GONE).U(2));
    GuCliSetNotify(nullptr);
    FrameSendMessage(Members(), GUILD_MEMBERS_MSG_ABSENCES, 0, 0);
    EXPECT_EQ(Row(3, 2), 0u);
    EXPECT_EQ(Counts(3), (GuildCategoryCounts{1, 1}));
    // The late removal reaches both: the page has nothing left to remove and
    // the tooltip finds no record.
    FrameBroadcast(GUCLI_NOTE_MEMBER_GONE, reinterpret_cast<uintptr_t>(&key), 0);
    EXPECT_EQ(Counts(3), (GuildCategoryCounts{1, 1}));
    EXPECT_EQ(FrameGetChild(tip, 0), 0u);
    FrameDestroy(tip);
}

// A menu command asks first: cancelling sends nothing, confirming starts
// the guild request of the command for the member.
TEST_F(GuildRosterPage, AKickGoesOutOnlyAfterItsConfirmation) {
    GuCliFeed(GuCliMemberRecord(1, u"Ada", 4, 1));
    GuCliFeed(GuCliMemberRecord(2, u"Bea", 3, 0, 10));
    Open();
    const FrameId row = Row(3, 2);
    ASSERT_NE(row, 0u);
    const FrameId menu = FrameGetChild(row, GUILD_MEMBER_CHILD_MENU);
    for (const uint32_t answer : {uint32_t(DLG_MSG_RESULT_BUTTON4), uint32_t(DLG_MSG_RESULT_BUTTON6)}) {
        FrameNotifyParent(menu, UI_DROPMENU_CHOSEN, GUCLI_REQ_KICK_MEMBER, 0);
        const FrameId box = FrameGetChild(row, GUILD_MEMBER_CHILD_CONFIRM);
        ASSERT_NE(box, 0u);
        EXPECT_EQ(GuildRequestPendingCount(), 0u) << "nothing before the answer";
        FrameNotifyParent(box, answer, 0, 0);
    }
    ASSERT_EQ(GuildRequestPendingCount(), 1u) << "only the confirmed one";
    const GuildRequest* sent = GuildRequestFind(1) ? GuildRequestFind(1) : GuildRequestFind(2);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->type, uint32_t(GUCLI_REQ_KICK_MEMBER));
    EXPECT_EQ(std::u16string(sent->subject), u"Bea");
}

// The member menu by the own rank: the rank commands for others, and for
// the own row leave, or disband as the guild's state allows.
TEST_F(GuildRosterPage, TheMenuOffersTheOwnRanksCommands) {
    using E = GuildMenuEntry;
    GuCliMember bea = Member(u"Bea", 1, 0);
    GuCliMember ada = Member(u"Ada", 1, 0);
    GuCliFeed(R(GUCLI_MSG_RANK).U(5));
    bea.rank = 4;
    EXPECT_EQ(GuildMemberMenuBuild(bea),
              (std::vector<E>{{0, 19, 443, true}, {2, 13, 562, true}, {2, 2, 561, true}, {2, 1, 560, true}}));
    bea.rank = 1;
    EXPECT_EQ(GuildMemberMenuBuild(bea), (std::vector<E>{{0, 19, 443, true}, {1, 18, 548, true}}));
    bea.rank = 2;
    bea.online = 0;
    EXPECT_EQ(GuildMemberMenuBuild(bea), (std::vector<E>{{2, 11, 563, true}}));
    ada.rank = 5;
    EXPECT_EQ(GuildMemberMenuBuild(ada), (std::vector<E>{{2, 3, 567, true}})) << "alone";
    GuCliFeed(GuCliMemberRecord(1, u"Ada", 5, 1));
    GuCliFeed(GuCliMemberRecord(2, u"Bea", 3, 1));
    EXPECT_EQ(GuildMemberMenuBuild(ada), (std::vector<E>{{2, 3, 641, false}})) << "other members";
    GuCliFeed(R(GUCLI_MSG_ALLIANCE_LEADER).U(4));
    EXPECT_EQ(GuildMemberMenuBuild(ada), (std::vector<E>{{2, 3, 1852, false}})) << "leads an alliance";
    GuCliFeed(R(GUCLI_MSG_RANK).U(3));
    EXPECT_EQ(GuildMemberMenuBuild(ada), (std::vector<E>{{2, 15, 564, true}}));
    bea.rank = 3;
    EXPECT_TRUE(GuildMemberMenuBuild(bea).empty()) << "offline, and a member has no rank commands";
    GuCliFeed(R(GUCLI_MSG_RANK).U(2));
    EXPECT_TRUE(GuildMemberMenuBuild(ada).empty()) << "a guest's own row";
}

TEST(GuildRosterData, EveryTextThePageShowsIsInTheGameData) {
    const auto texts = GameDataTexts();
    for (uint32_t id : {8u,   25u,  26u,  443u, 491u, 492u, 493u, 494u, 515u, 516u, 535u, 548u, 553u, 554u,
                        555u, 557u, 559u, 560u, 561u, 562u, 563u, 564u, 567u, 568u, 608u, 609u, 611u, 613u,
                        614u, 615u, 616u, 640u, 641u, 1852u, 33692u, 35880u, 35881u, 36692u, 36693u, 36694u,
                        36695u, 36696u, 36697u, 36699u, 38395u})
        EXPECT_EQ(texts.count(id), 1u) << id;
}

}  // namespace
