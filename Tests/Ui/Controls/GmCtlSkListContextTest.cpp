// The skill lists' memory of open groups over the character client's stores:
// defaults, toggles, the attribute groups that follow raised attributes, the
// owners (the controlled character, heroes, heroes beyond the contexts) and
// the broadcast of every change.
#include "Ui/Controls/GmCtlSkListContext.h"

#include <vector>

#include "Client/State/CharCliAttrib.h"
#include "Client/State/CharCliHero.h"
#include "Client/State/MsCli.h"
#include "Tests/Ui/Controls/IconControlsHarness.h"

using namespace icontest;

namespace {

// SetUp makes kSelf the controlled character and registers the three hero agents. kStranger is
// never entered in a store, so it stands for an agent that nobody here owns.
constexpr AgentId kSelf = 77, kHeroA = 81, kHeroB = 82, kFarHero = 83, kStranger = 90;

// Notices in the order they arrived, shared by ListenerProc, which appends, and the tests, which
// check count and order. The list outlives a single test, so SetUp and TearDown both empty it.
std::vector<GmSkListExpansionNotice>& Heard() {
    static std::vector<GmSkListExpansionNotice> v;
    return v;
}

// Stores a copy of each notice, since wparam only points at the sender's record, and then passes
// every message on so that normal frame handling still runs.
uint32_t ListenerProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->frame && rec->msg == GM_SKLIST_NOTIFY_EXPANSION)
        Heard().push_back(*reinterpret_cast<const GmSkListExpansionNotice*>(wparam));
    return FrameCallNext(rec, wparam, lparam);
}

// Compares every field the tests rely on. A field added to the notice has to be added here too, or
// a difference in it goes unnoticed.
bool Same(const GmSkListExpansionNotice& a, const GmSkListExpansionNotice& b) {
    return a.owner == b.owner && a.listKind == b.listKind && a.grouping == b.grouping && a.key == b.key &&
           a.expanded == b.expanded;
}

class SkListMemTest : public IconTest {
protected:
    void SetUp() override {
        IconTest::SetUp();
        // The player entry 7 and the player number set next must agree: together they make kSelf
        // the controlled character.
        CharCliGet()->players.Grow(7)->agent = kSelf;
        MsCliTestSetPlayerNumber(7);
        AddHero(3, kHeroA);
        AddHero(5, kHeroB);
        AddHero(1000, kFarHero);  // a hero word from the server beyond the 38 hero contexts
        // Each agent needs an attribute set before Rank can write to it. kFarHero gets one as
        // well, so when the memory ignores it later, the cause is its missing context and not
        // missing attributes.
        for (AgentId a : {kSelf, kHeroA, kHeroB, kFarHero}) ASSERT_EQ(CharCliGet()->attribs->AddSet(a, 0, 0), nullptr);
        const FrameId listener = FrameCreate(root, 0, 1, ListenerProc, 0, nullptr);
        FrameRegisterBroadcast(listener, GM_SKLIST_NOTIFY_EXPANSION);
        // Cleared last, so the counts in the tests start from zero whatever the setup announced.
        Heard().clear();
    }
    // The memory and the client stores outlive the fixture, so they are emptied here to keep
    // groups, heroes and ranks from reaching the next test. The base class goes last, undoing the
    // setup in reverse.
    void TearDown() override {
        SkListMemReset();
        CharCliHeroStoreClear();
        CharCliAttribStoreClear();
        MsCliTestSetPlayerNumber(0);
        Heard().clear();
        IconTest::TearDown();
    }
    // The hero's data has to be added before HeroActivate ties that hero number to an agent.
    static void AddHero(uint32_t hero, AgentId agent) {
        CharCliHeroPoolRecord pool{};
        pool.hero = hero;
        pool.level = 20;
        ASSERT_EQ(HeroDataAdd(pool), nullptr);
        ASSERT_EQ(HeroActivate(hero, agent, 0, 0), nullptr);
    }
    // Writes the same number to both rank values and announces nothing. The memory learns of the
    // change only when a test calls SkListMemAttributeChanged or one of the refresh paths.
    static void Rank(AgentId agent, uint32_t attribute, int32_t rank) {
        ASSERT_EQ(CharCliGet()->attribs->SetOne(agent, attribute, rank, rank), nullptr);
    }
};

// Index 0 is the controlled character and a hero sits at its number plus one: hero 3 maps to 4 and
// hero 5 to 6.
TEST_F(SkListMemTest, OwnersMapToTheirContexts) {
    EXPECT_EQ(SkListMemOwnerIndex(kSelf), 0u);
    EXPECT_EQ(SkListMemOwnerIndex(kHeroA), 4u);
    EXPECT_EQ(SkListMemOwnerIndex(kHeroB), 6u);
    EXPECT_EQ(SkListMemOwnerIndex(kStranger), uint32_t(GM_SKLIST_NO_CONTEXT));
    EXPECT_EQ(SkListMemOwnerIndex(kFarHero), uint32_t(GM_SKLIST_NO_CONTEXT)) << "hero 1000 has no context";
    EXPECT_EQ(SkListMemOwnerIndex(0), uint32_t(GM_SKLIST_NO_CONTEXT));
}

// Only kind 1 with grouping 0 and a key from 0 to 50 starts closed. Keys 50 and 51 test both sides
// of that limit, and changing the kind or the grouping alone is enough to start open.
TEST_F(SkListMemTest, AFreshStoreOpensEverythingButTheAttributeGroupsOfAttributeLists) {
    struct Case {
        AgentId  owner;
        uint32_t kind, grouping, key, expanded;
    } const kCases[] = {
        {kSelf, 1, 0, 0, 0},   {kSelf, 1, 0, 50, 0},  {kSelf, 1, 0, 51, 1},  {kSelf, 1, 0, 60, 1},
        {kSelf, 0, 0, 7, 1},   {kSelf, 2, 0, 7, 1},   {kSelf, 1, 1, 7, 1},   {kSelf, 1, 7, 0, 1},
        {kHeroA, 1, 0, 12, 0}, {kHeroA, 4, 3, 12, 1},
        // No owner and the kind that keeps no memory read as open, whoever asks.
        {0, 1, 0, 7, 1},       {kStranger, 5, 0, 7, 1}, {kSelf, 5, 0, 7, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.owner << " " << c.kind << " " << c.grouping << " " << c.key);
        EXPECT_EQ(SkListMemIsExpanded(c.owner, c.kind, c.grouping, c.key), c.expanded);
    }
    // Reading a default neither broadcasts nor creates a record.
    EXPECT_TRUE(Heard().empty());
    EXPECT_EQ(SkListMemRecordCount(0), 0u);
}

// A toggle flips the effective state, default included: key 7 starts closed, so its first toggle
// opens it, while the hero's kind 2 group starts open and is closed by its first.
TEST_F(SkListMemTest, ToggleFlipsAndAnnouncesAndHeroesKeepTheirOwnMemory) {
    SkListMemToggle(kSelf, 1, 0, 7);
    EXPECT_EQ(SkListMemIsExpanded(kSelf, 1, 0, 7), 1u);
    EXPECT_EQ(SkListMemIsExpanded(kHeroA, 1, 0, 7), 0u) << "the hero's group stays closed";
    SkListMemToggle(kHeroA, 2, 3, 0x20005);
    EXPECT_EQ(SkListMemIsExpanded(kHeroA, 2, 3, 0x20005), 0u);
    EXPECT_EQ(SkListMemIsExpanded(kSelf, 2, 3, 0x20005), 1u);
    EXPECT_EQ(SkListMemIsExpanded(kHeroB, 2, 3, 0x20005), 1u);
    SkListMemToggle(kSelf, 1, 0, 7);
    EXPECT_EQ(SkListMemIsExpanded(kSelf, 1, 0, 7), 0u);
    EXPECT_EQ(SkListMemRecordCount(0), 1u) << "toggled back to the default, the record stays";
    ASSERT_EQ(Heard().size(), 3u);
    EXPECT_TRUE(Same(Heard()[0], {kSelf, 1, 0, 7, 1}));
    EXPECT_TRUE(Same(Heard()[1], {kHeroA, 2, 3, 0x20005, 0}));
    EXPECT_TRUE(Same(Heard()[2], {kSelf, 1, 0, 7, 0}));
}

// Kind 1 occurs here only with groupings 1 and 6, never 0, so all 800 groups start open and one
// toggle closes each. Multiplying by 0x10001 repeats the key in both 16-bit halves, so key 2
// becomes 0x20002 and a lookup that dropped either the high or the low half would still have to
// tell groups apart by the other.
TEST_F(SkListMemTest, ManyGroupsOfOneOwnerStayApart) {
    // Enough records to grow the table's buckets several times.
    for (uint32_t g = 0; g < 8; ++g)
        for (uint32_t key = 0; key < 100; ++key) SkListMemToggle(kSelf, g % 5, g, key * 0x10001u);
    EXPECT_EQ(SkListMemRecordCount(0), 800u);
    for (uint32_t g = 0; g < 8; ++g)
        for (uint32_t key = 0; key < 100; ++key)
            ASSERT_EQ(SkListMemIsExpanded(kSelf, g % 5, g, key * 0x10001u), 0u) << g << " " << key;
    // Key 1 is not a multiple of 0x10001, so the loops never touched it.
    EXPECT_EQ(SkListMemIsExpanded(kSelf, 0, 0, 1), 1u) << "a key never toggled keeps its default";
}

TEST_F(SkListMemTest, RaisedAttributesOpenTheirGroupsOnceAndCloseWhenLowered) {
    SkListMemAttributeChanged(kSelf, 7);
    EXPECT_TRUE(Heard().empty()) << "not raised and no record: nothing made, nothing said";
    EXPECT_EQ(SkListMemRecordCount(0), 0u);
    Rank(kSelf, 7, 4);
    SkListMemAttributeChanged(kSelf, 7);
    // The second call finds the attribute still raised, as remembered from the first, and stays
    // silent.
    SkListMemAttributeChanged(kSelf, 7);
    ASSERT_EQ(Heard().size(), 1u);
    EXPECT_TRUE(Same(Heard()[0], {kSelf, 1, 0, 7, 1}));
    EXPECT_EQ(SkListMemIsExpanded(kSelf, 1, 0, 7), 1u);
    Rank(kSelf, 7, 0);
    SkListMemAttributeChanged(kSelf, 7);
    ASSERT_EQ(Heard().size(), 2u);
    EXPECT_TRUE(Same(Heard()[1], {kSelf, 1, 0, 7, 0}));
    EXPECT_EQ(SkListMemIsExpanded(kSelf, 1, 0, 7), 0u);
    // A player who closed a raised attribute's group keeps it closed until
    // the attribute changes state again.
    Rank(kSelf, 9, 2);
    SkListMemAttributeChanged(kSelf, 9);
    SkListMemToggle(kSelf, 1, 0, 9);
    // The rank is still 2, so there is no change of state and the player's choice to close the
    // group stands.
    SkListMemAttributeChanged(kSelf, 9);
    EXPECT_EQ(SkListMemIsExpanded(kSelf, 1, 0, 9), 0u);
    // Agents without a context are left alone.
    SkListMemAttributeChanged(kStranger, 7);
    SkListMemAttributeChanged(kFarHero, 7);
    // Two notices for attribute 7, then one for opening 9 and one for the toggle that closed it.
    // The last three calls add none.
    EXPECT_EQ(Heard().size(), 4u);
}

// The ranks sit on attributes 50 and 0 to show that both ends of the range are visited. The
// character is handled before the heroes, and kFarHero stays silent despite its raised attribute.
TEST_F(SkListMemTest, RefreshAllCoversTheCharacterAndTheHeroesWithContexts) {
    Rank(kSelf, 50, 1);
    Rank(kSelf, 0, 3);
    Rank(kHeroA, 12, 8);
    Rank(kFarHero, 12, 8);
    SkListMemRefreshAll();
    ASSERT_EQ(Heard().size(), 3u);
    EXPECT_TRUE(Same(Heard()[0], {kSelf, 1, 0, 50, 1})) << "attributes from 50 down";
    EXPECT_TRUE(Same(Heard()[1], {kSelf, 1, 0, 0, 1}));
    EXPECT_TRUE(Same(Heard()[2], {kHeroA, 1, 0, 12, 1}));
    // A hero notice of the own player refreshes that hero; another player's does nothing.
    Rank(kHeroB, 20, 5);
    // The second value is the owning player's number, compared with the 7 set in SetUp. Both
    // records name the same hero, so only the player decides the outcome.
    const SkListMemHeroRecord other{kHeroB, 8}, own{kHeroB, 7};
    SkListMemOnHeroNotice({0, &other});
    EXPECT_EQ(Heard().size(), 3u);
    SkListMemOnHeroNotice({0, &own});
    ASSERT_EQ(Heard().size(), 4u);
    EXPECT_TRUE(Same(Heard()[3], {kHeroB, 1, 0, 20, 1}));
}

// Reset clears the memory but not the attribute store: the rank of 4 survives, which is why a
// later check can open the group again.
TEST_F(SkListMemTest, ResetForgetsRecordsAndRaisedAttributes) {
    Rank(kSelf, 7, 4);
    SkListMemAttributeChanged(kSelf, 7);
    SkListMemToggle(kHeroA, 0, 2, 0);
    SkListMemReset();
    EXPECT_EQ(SkListMemRecordCount(0), 0u);
    // Index 4 is kHeroA's context, so the reset is shown to reach heroes and not just the
    // character.
    EXPECT_EQ(SkListMemRecordCount(4), 0u);
    EXPECT_EQ(SkListMemIsExpanded(kSelf, 1, 0, 7), 0u);
    EXPECT_EQ(SkListMemIsExpanded(kHeroA, 0, 2, 0), 1u);
    // The raised bit went too: the next check opens the group again.
    Heard().clear();
    SkListMemAttributeChanged(kSelf, 7);
    ASSERT_EQ(Heard().size(), 1u);
    EXPECT_EQ(SkListMemIsExpanded(kSelf, 1, 0, 7), 1u);
}

// Each death test runs its call in a child process, so the fixture's state is unchanged for the
// next line. A stranger is refused for kind 1, though kind 5 reads as open for anyone.
TEST_F(SkListMemTest, OperationsThatNeedAContextRefuseOthersAsCallerErrors) {
    EXPECT_DEATH(SkListMemIsExpanded(kStranger, 1, 0, 7), "");
    EXPECT_DEATH(SkListMemToggle(kFarHero, 1, 0, 7), "");
    EXPECT_DEATH(SkListMemRefreshAgent(kStranger), "");
    // Kind 6 and, in the next check, grouping 8 are the first values past the accepted ranges;
    // kind 5 and grouping 7 are still answered in the defaults test.
    EXPECT_DEATH(SkListMemIsExpanded(kSelf, 6, 0, 7), "");
    EXPECT_DEATH(SkListMemToggle(kSelf, 1, 8, 7), "");
}

}  // namespace
