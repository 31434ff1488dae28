// The guild window's alliance page: its buttons by selection, role, rank
// and hall, the invited category's hint and entry, and the page following
// the guild client's alliance table (categories by role with their counts,
// a role change moving a row, one request at a time).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Client/State/GuCli.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlView.h"
#include "Tests/Client/State/GuCliFeed.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/GmWindowHarness.h"
#include "Tests/Ui/Guild/GuildPageTest.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Guild/GuildAlliance.h"
#include "Ui/Guild/GuildContext.h"
#include "Ui/Guild/GuildTransaction.h"

namespace {

using charclitest::R;
using B = GuildAllianceButton;

// Buttons 3 remove, 4 leave, 5 leave hall, 6 cancel, 7 travel.
std::vector<B> Buttons(const GuildAllianceSelection& s) {
    std::vector<B> out;
    // The result is indexed by child minus 3, so index 0 is remove and index 4 is travel, the
    // order each want list follows.
    for (uint32_t child = 3; child <= 7; ++child) out.push_back(GuildAllianceButtonState(child, s));
    return out;
}

TEST(GuildAlliance, ButtonsFollowTheSelectionRoleRankAndHall) {
    // kOff and kHidden share a false first flag and differ only in the second, so a case fails if
    // one is returned for the other.
    constexpr B kHidden{false, false}, kOn{true, true}, kOff{false, true};
    struct Case {
        const char*            what;
        GuildAllianceSelection s;
        std::vector<B>         want;  // 3, 4, 5, 6, 7
    };
    // The selections are filled by position. Going by the labels, the second value marks the own
    // guild, the third is the role, the fourth the level, the fifth the manager, the sixth turns
    // false while a request is in flight, and the last marks standing in the own hall.
    const Case cases[] = {
        {"the manager selects an ally with a hall", {8, false, 2, 45, true, true, 5, false},
         {kOn, kHidden, kHidden, kHidden, kOn}},
        {"the manager selects an invited guild", {8, false, 1, 45, true, true, 5, false},
         {kHidden, kHidden, kHidden, kOn, kOff}},
        {"the manager's own guild leads: no leave, no remove", {4, true, 3, 45, true, true, 5, false},
         {kHidden, kOff, kHidden, kHidden, kOn}},
        {"an ordinary ally's leader on the own guild", {4, true, 2, 10, false, true, 5, false},
         {kHidden, kOn, kHidden, kHidden, kOff}},
        {"in the own hall: leave hall, no travel", {4, true, 2, 45, false, true, 4, true},
         {kHidden, kHidden, kOn, kHidden, kHidden}},
        {"a guild below level 40: no travel", {8, false, 2, 39, false, true, 3, false},
         {kHidden, kHidden, kHidden, kHidden, kOff}},
        {"a request in flight hides all", {8, false, 2, 45, true, false, 5, false},
         {{false, true}, kHidden, kHidden, kHidden, kOff}},
        {"no selection", {0, false, 0, 0, true, true, 5, false}, {kOff, kHidden, kHidden, kHidden, kOff}},
    };
    for (const Case& c : cases) EXPECT_EQ(Buttons(c.s), c.want) << c.what;
}

TEST(GuildAlliance, TheInvitedCategoryOffersTheEntryOnlyToAManagerWithACapeAndAFaction) {
    // Each line before the last two fails one condition. The manager check wins although 45 and
    // faction 1 would pass; then 19 fails where 20 passes, so the limit of 20 is inclusive.
    EXPECT_EQ(GuildAllianceHintFor(false, 45, 1, false), (GuildAllianceHint{33164, false}));
    EXPECT_EQ(GuildAllianceHintFor(true, 19, 1, false), (GuildAllianceHint{33165, false}));
    EXPECT_EQ(GuildAllianceHintFor(true, 20, GUCLI_FACTION_NONE, false), (GuildAllianceHint{33162, false}));
    EXPECT_EQ(GuildAllianceHintFor(true, 20, 1, false), (GuildAllianceHint{514, true}));
    // Observing overrides a combination that otherwise offers the entry, leaving text 0 and no
    // entry.
    EXPECT_EQ(GuildAllianceHintFor(true, 20, 1, true), (GuildAllianceHint{0, false})) << "observing";
}

class GuildAlliancePage : public guildtest::GuildPageTest {
protected:
    void SetUp() override {
        guildtest::GuildPageTest::SetUp();
        // The base SetUp has to run first, since GuildWindowStateGet dies when no state exists.
        // The mask is cleared before a page is created.
        GuildWindowStateGet()->collapsedRoles = 0;
        // The player belongs to guild 4 with rank 5, so feeding guild 4 as the leading guild makes
        // the player the manager.
        GuCliFeed(R(GUCLI_MSG_STATE).U(4).U(5));
        for (auto [id, name] : {std::pair{4u, u"Keepers"}, std::pair{8u, u"Bravo"}, std::pair{9u, u"Alpha"}})
            GuCliFeed(GuCliGuildRecord(id, name, 45));
    }
    // Feeds one row of the alliance table. The 16 trailing bytes all repeat the guild id, for
    // example sixteen 0x08 for guild 8. Feeding a known guild again with another role moves it.
    static void Ally(uint32_t guild, uint32_t role) {
        R r(GUCLI_MSG_ALLY);
        r.U(guild).U(29000000).U(role);
        for (int i = 0; i < 16; ++i) r.b.push_back(uint8_t(guild));
        GuCliFeed(r);
    }
    // Rows fed before this call test how the page fills itself from the table; rows fed after it
    // test how it follows changes.
    void Open() {
        page = FrameCreate(root, 0, 3, GuildAllianceProc, 0, u"Alliance");
        frtest::TextStub::CompleteRounds();
    }
    FrameId Roles() const { return FrameGetChild(CtlViewGetContent(FrameGetChild(page, GUILD_ALLIANCE_CHILD_LIST)), 0); }
    // Returns ~0u when the category has no frame, which keeps a missing category distinct from one
    // that is present with a count of 0.
    uint32_t Count(uint32_t role) const {
        uint32_t      n = ~0u;
        const FrameId c = CtlFrameListGetItem(Roles(), role);
        if (c) FrameSendMessage(c, GUILD_ALLYCAT_MSG_COUNT, reinterpret_cast<uintptr_t>(&n), 0);
        return n;
    }
    // Rows are keyed by guild id; 0 means that either the category or the row is absent.
    FrameId Row(uint32_t role, uint32_t guild) const {
        const FrameId c = CtlFrameListGetItem(Roles(), role);
        return c ? CtlFrameListGetItem(FrameGetChild(c, GUILD_ALLYCAT_CHILD_ROWS), guild) : 0;
    }
    // The category must already be on the page, because its frame is used here without the check
    // that Row makes.
    void Select(uint32_t role, uint32_t guild) {
        const FrameId c = CtlFrameListGetItem(Roles(), role);
        FrameSendMessage(FrameGetChild(c, GUILD_ALLYCAT_CHILD_ROWS), CTL_FRAMELIST_MSG_SEL_SET, guild, 0);
    }
    // False covers both a missing child and a hidden one.
    bool Shown(uint32_t child) const {
        const FrameId b = FrameGetChild(page, child);
        return b && FrameIsShown(b);
    }
};

// The leader of the leading guild: allies counted in the header, an
// invitation accepted moves the guild from the invited to the allies, and
// removing one goes out after the confirmation while the other buttons wait
// for its result.
TEST_F(GuildAlliancePage, TheManagerRemovesAnAllyOneRequestAtATime) {
    Ally(4, GUCLI_ROLE_LEADER);
    Ally(8, GUCLI_ROLE_ALLY);
    Ally(9, GUCLI_ROLE_INVITED);
    Open();
    EXPECT_EQ(Count(3), 1u);
    EXPECT_EQ(Count(2), 1u);
    EXPECT_EQ(Count(1), 1u);
    // Same guild id with a new role: the row must leave category 1 and appear in category 2,
    // raising that count from 1 to 2.
    Ally(9, GUCLI_ROLE_ALLY);
    EXPECT_EQ(Row(1, 9), 0u);
    EXPECT_NE(Row(2, 9), 0u);
    EXPECT_EQ(Count(2), 2u);
    EXPECT_EQ(Count(1), 0u) << "the manager keeps the invited category";
    Select(2, 8);
    EXPECT_TRUE(Shown(GUILD_ALLIANCE_CHILD_REMOVE));
    EXPECT_FALSE(Shown(GUILD_ALLIANCE_CHILD_CANCEL));
    // Notification 6 from a button stands for a press. It only opens the confirmation, so the
    // pending count stays 0 until the box answers.
    FrameNotifyParent(FrameGetChild(page, GUILD_ALLIANCE_CHILD_REMOVE), 6, 0, 0);
    const FrameId box = FrameGetChild(page, GUILD_ALLIANCE_CHILD_CONFIRM);
    ASSERT_NE(box, 0u);
    EXPECT_EQ(GuildRequestPendingCount(), 0u);
    FrameNotifyParent(box, DLG_MSG_RESULT_BUTTON6, 0, 0);
    ASSERT_EQ(GuildRequestPendingCount(), 1u);
    EXPECT_FALSE(Shown(GUILD_ALLIANCE_CHILD_REMOVE)) << "a request in flight";
    // The pair is request id and result code. The id is looked up among 1 and 2 instead of
    // assumed, and 26 is a refusal, so guild 8 stays in the table and selected and remove returns.
    const uint32_t refused[2] = {GuildRequestFind(1) ? 1u : 2u, 26};
    FrameBroadcast(GUCLI_NOTE_RESULT, reinterpret_cast<uintptr_t>(refused), 0);
    EXPECT_TRUE(Shown(GUILD_ALLIANCE_CHILD_REMOVE));
    GuCliFeed(R(GUCLI_MSG_ALLY_GONE).U(8));
    EXPECT_FALSE(Shown(GUILD_ALLIANCE_CHILD_REMOVE)) << "the selection went with the guild";
    GuCliFeed(R(GUCLI_MSG_ALLY_CLEAR));
    // Clearing the table takes the category itself away, hence ~0u and not 0.
    EXPECT_EQ(Count(2), ~0u);
}

TEST(GuildAllianceData, EveryTextThePageShowsIsInTheGameData) {
    const auto texts = GameDataTexts();
    // This list is kept by hand and includes the hint texts expected above (514, 33162, 33164,
    // 33165), so a text added to the page needs its id added here too.
    for (uint32_t id : {8u, 25u, 26u, 504u, 505u, 506u, 507u, 508u, 509u, 510u, 512u, 514u, 533u, 565u, 566u, 597u,
                        612u, 1850u, 31678u, 33162u, 33164u, 33165u, 33692u})
        EXPECT_EQ(texts.count(id), 1u) << id;
}

}  // namespace
