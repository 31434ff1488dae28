// The skill trainer page in the vendor frame: which skills it lists and how
// (owned, flagged, PvP variants), when its accept button shows, the price
// table, the one answer it sends and the notices that end the request, the
// error box of a failure, and a character that cannot act.
#include "Ui/Game/Vendor/VnLearnSkill.h"

#include "Client/State/CharCliQuery.h"
#include "Tests/Ui/Game/Vendor/VnFixture.h"

#include "Client/State/CharCliProfession.h"

using namespace vntest;

namespace {

constexpr uint32_t kNpc = 300;

class VnLearnSkillTest : public VnTest {
protected:
    void SetUp() override {
        VnTest::SetUp();
        Skill(101, u"Fireball", Def(2));
        Skill(102, u"Owned", Def(2));
        Skill(103, u"Flagged", Def(2));
        Owned(102);
        Gold(1000);
        Stat(VN_STAT_POINTS, 2);
        Stat(VN_LEARN_STAT_TOTAL, 2);
    }
    FrameId OpenTrainer(std::vector<uint32_t> pairs = {101, 0, 102, 0, 103, 1}) {
        Trainer t(kNpc, 1, std::move(pairs));
        Service(&t.r);
        return Page(0);
    }
    FrameId In(uint32_t id) const { return FrameGetChild(Page(0), id); }
    bool AcceptShown() const { return FrameIsShown(In(VN_LEARN_CHILD_ACCEPT)); }
    std::vector<uint32_t> Answer(uint32_t skill) const { return {65, skill | VN_LEARN_ANSWER_FLAG}; }
};

TEST_F(VnLearnSkillTest, ItListsTheStockAndBuysOneSkillWaitingForItsUnlock) {
    ASSERT_TRUE(FrameIsValid(OpenTrainer()));
    EXPECT_EQ(Entries(In(VN_LEARN_CHILD_LIST)),
              (std::map<uint32_t, uint32_t>{{101, 0}, {102, VN_LEARN_ROW_OWNED}, {103, VN_LEARN_ROW_FLAGGED}}));
    // An owned skill never offers the button.
    Select(In(VN_LEARN_CHILD_LIST), 102);
    EXPECT_FALSE(AcceptShown());
    Select(In(VN_LEARN_CHILD_LIST), 101);
    ASSERT_TRUE(AcceptShown());
    Click(In(VN_LEARN_CHILD_ACCEPT));
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{Answer(101)}));
    // Pending: the button hides and stays hidden on other notices.
    EXPECT_FALSE(AcceptShown());
    FrameBroadcast(0x100000E9u, 0, 0);
    EXPECT_FALSE(AcceptShown());
    // Another skill's unlock does not end the request; the asked one does,
    // and its row shows it owned.
    const uint32_t other[3] = {555, 0, 0};
    FrameBroadcast(0x10000051u, reinterpret_cast<uintptr_t>(other), 0);
    EXPECT_FALSE(AcceptShown());
    Owned(101);
    const uint32_t gained[3] = {101, 0, 0};
    FrameBroadcast(0x10000051u, reinterpret_cast<uintptr_t>(gained), 0);
    Settle();
    EXPECT_EQ(Entries(In(VN_LEARN_CHILD_LIST)).at(101), uint32_t(VN_LEARN_ROW_OWNED));
    Select(In(VN_LEARN_CHILD_LIST), 103);
    EXPECT_TRUE(AcceptShown());
    EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(VnLearnSkillTest, TheButtonNeedsAPointAndThePriceInGold) {
    struct Case {
        const char* what;
        int32_t     points, total, gold;
        bool        shown;
    };
    // Price = table[total - points]: index 0 costs 50, 20 and above 1000.
    const Case cases[] = {
        {"first skill, enough gold", 1, 1, 50, true},
        {"first skill, one gold short", 1, 1, 49, false},
        {"no point left", 0, 5, 100000, false},
        {"twentieth spent", 1, 21, 1000, true},
        {"twenty-fifth spent costs the same", 1, 26, 999, false},
        {"twenty-fifth spent, enough", 1, 26, 1000, true},
    };
    OpenTrainer();
    Select(In(VN_LEARN_CHILD_LIST), 101);
    for (const Case& c : cases) {
        Stat(VN_STAT_POINTS, c.points);
        Stat(VN_LEARN_STAT_TOTAL, c.total);
        Gold(c.gold);
        FrameBroadcast(0x100000E9u, 0, 0);
        EXPECT_EQ(AcceptShown(), c.shown) << c.what;
    }
    Stat(VN_STAT_POINTS, 1);
    for (const auto& [spent, price] : std::vector<std::pair<int32_t, uint32_t>>{
             {0, 50}, {5, 100}, {6, 125}, {19, 900}, {20, 1000}, {25, 1000}}) {
        Stat(VN_LEARN_STAT_TOTAL, 1 + spent);
        EXPECT_EQ(VnLearnSkillPrice(), price) << spent;
    }
}

TEST_F(VnLearnSkillTest, AFailureEndsTheRequestAndReplacesTheErrorBox) {
    OpenTrainer();
    Select(In(VN_LEARN_CHILD_LIST), 101);
    Click(In(VN_LEARN_CHILD_ACCEPT));
    // Another kind's failure is not the trainer's.
    const uint32_t notMine[2] = {1, 3};
    FrameBroadcast(VN_NOTE_REQUEST_FAILED, reinterpret_cast<uintptr_t>(notMine), 0);
    EXPECT_FALSE(AcceptShown());
    EXPECT_TRUE(Boxes().empty());
    const uint32_t failed[2] = {VN_KIND_LEARN_SKILL, 5};
    FrameBroadcast(VN_NOTE_REQUEST_FAILED, reinterpret_cast<uintptr_t>(failed), 0);
    EXPECT_TRUE(AcceptShown());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].parent, Page(0));
    EXPECT_EQ(Boxes()[0].childId, uint32_t(VN_LEARN_CHILD_ERROR));
    EXPECT_EQ(Boxes()[0].text, Encoded(TextEncodeId(1085)));
    const FrameId firstBox = In(VN_LEARN_CHILD_ERROR);
    ASSERT_TRUE(FrameIsValid(firstBox));
    // A second failure (also with nothing pending) replaces the box.
    const uint32_t again[2] = {VN_KIND_LEARN_SKILL, 3};
    FrameBroadcast(VN_NOTE_REQUEST_FAILED, reinterpret_cast<uintptr_t>(again), 0);
    EXPECT_FALSE(FrameIsValid(firstBox));
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].text, Encoded(TextEncodeId(1083)));
    // The player may ask again.
    Click(In(VN_LEARN_CHILD_ACCEPT));
    EXPECT_EQ(Sent().size(), 2u);
}

TEST_F(VnLearnSkillTest, ACharacterThatCannotActSendsNothingAndThePageStaysUsable) {
    OpenTrainer();
    Select(In(VN_LEARN_CHILD_LIST), 101);
    character->stateFlags |= CHARCLI_STATE_DEAD;
    Click(In(VN_LEARN_CHILD_ACCEPT));
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(AcceptShown());
    character->stateFlags &= ~CHARCLI_STATE_DEAD;
    Click(In(VN_LEARN_CHILD_ACCEPT));
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{Answer(101)}));
}

TEST_F(VnLearnSkillTest, OnPvpMapsVariantsAreListedAndKeptIdsBuyTheirVariant) {
    SkillDef withVariant = Def(2);
    withVariant.altSkill = 201;
    Skill(111, u"Has variant", withVariant);
    Skill(201, u"Variant", Def(2));
    SkillDef keeps = Def(2, 0x400000);
    keeps.altSkill = 202;
    Skill(112, u"Keeps its id", keeps);
    Skill(202, u"Its variant", Def(2));
    // Off PvP maps every skill is itself.
    EXPECT_EQ(VnLearnSkillListed(111), 111u);
    // Map type 4 or map flag 0x40000 makes a map list variants.
    for (const auto& [type, flags] : std::vector<std::pair<uint32_t, uint32_t>>{{4, 0}, {2, 0x40000}}) {
        MissionDef def{};
        def.mapType = type;
        def.flags = flags;
        ConstMissionPlaceholderSet(5, def);
        MsCliTestSetMap(5);
        EXPECT_EQ(VnLearnSkillListed(111), 201u) << type;
    }
    OpenTrainer({111, 0, 112, 0});
    EXPECT_EQ(Entries(In(VN_LEARN_CHILD_LIST)), (std::map<uint32_t, uint32_t>{{201, 0}, {112, 0}}));
    Select(In(VN_LEARN_CHILD_LIST), 112);
    Click(In(VN_LEARN_CHILD_ACCEPT));
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{Answer(202)}));
    // The variant's unlock ends the request.
    const uint32_t gained[3] = {202, 0, 0};
    FrameBroadcast(0x10000051u, reinterpret_cast<uintptr_t>(gained), 0);
    EXPECT_TRUE(AcceptShown());
    MsCliTestSetMap(0);
    ConstMissionPlaceholderReset();
}

TEST_F(VnLearnSkillTest, ExitAndAProfessionChangeOfThePlayerCloseTheVendorFrame) {
    OpenTrainer();
    const FrameId window = Vendor();
    const uint32_t someoneElse[3] = {kPlayer + 1, 1, 2};
    FrameBroadcast(0x1000004Eu, reinterpret_cast<uintptr_t>(someoneElse), 0);
    EXPECT_TRUE(FrameIsValid(window));
    const uint32_t mine[3] = {kPlayer, 1, 2};
    FrameBroadcast(0x1000004Eu, reinterpret_cast<uintptr_t>(mine), 0);
    EXPECT_FALSE(FrameIsValid(window));
}

// A player whose professions the server has not named yet: the caption
// reads as no profession instead of asking the name table past its end.
TEST_F(VnLearnSkillTest, APlayerWithoutProfessionsGetsTheCaptionOfNone) {
    CharCliProfessionSet(CharCliGetControlledAgent(), CHARCLI_PROFESSION_NONE, CHARCLI_PROFESSION_NONE, 0);
    EXPECT_TRUE(FrameIsValid(OpenTrainer()));
}

}  // namespace
