// The skill unlock page: the player's profession checked at the start, the
// offer of a profession asked for by its button and shown with the freshly
// unlocked skills marked, the Unlock button by price, free unlocks and
// balance, the one request and the notices that end it, and the layout that
// drops the free unlock summary when the list would get too short.
#include "Ui/Game/Vendor/VnUnlock.h"

#include <algorithm>

#include "Client/State/AcctCli.h"
#include "Client/State/CharCliProfession.h"
#include "Client/State/CharCliQuery.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Tests/Ui/Game/Vendor/VnFixture.h"
#include "Ui/Game/Vendor/VnRewardPoints.h"

using namespace vntest;

namespace {

constexpr uint32_t kNpc = 300;

struct Offer {
    uint32_t        kind;
    uint32_t        newCount;
    const uint32_t* newSkills;
    uint32_t        count;
    const uint32_t* skills;
};

class VnUnlockSkillTest : public VnTest {
protected:
    void SetUp() override {
        VnTest::SetUp();
        Skill(101, u"Fresh", Def(3));
        Skill(102, u"Normal", Def(3));
        Skill(103, u"Elite", Def(3, 0x4));
        CharCliProfessionSet(CharCliGetControlledAgent(), 3, 0, 0);
    }
    void TearDown() override {
        AcctCliGet()->features.clear();
        VnTest::TearDown();
    }
    FrameId Open() {
        const VendorRecord r{VN_KIND_UNLOCK_SKILL, kNpc, 0, 1};
        Service(&r);
        return Page(0);
    }
    FrameId In(uint32_t id) const { return FrameGetChild(Page(0), id); }
    FrameId List() const { return In(VN_UNLOCK_SKILL_CHILD_LIST); }
    bool UnlockShown() const { return FrameIsShown(In(VN_UNLOCK_CHILD_UNLOCK)); }
    void OfferSkills(std::vector<uint32_t> fresh, std::vector<uint32_t> rest, uint32_t kind = 16) {
        const Offer o{kind, uint32_t(fresh.size()), fresh.data(), uint32_t(rest.size()), rest.data()};
        FrameBroadcast(VN_NOTE_SKILL_OFFER, reinterpret_cast<uintptr_t>(&o), 0);
        Settle();
    }
    static void Points(int32_t p) {
        Stat(VN_STAT_REWARD_POINTS, p);
        FrameBroadcast(0x10000066u, VN_STAT_REWARD_POINTS, 0);
    }
    // Free skill (feature 44) and elite skill (45) unlocks of the account.
    static void FreeUnlocks(uint32_t skill, uint32_t elite) {
        auto& f = AcctCliGet()->features;
        f.clear();
        if (skill) f.push_back({44, skill, 0});
        if (elite) f.push_back({45, elite, 0});
        FrameBroadcast(ACCTCLI_NOTE_FEATURE, 0, 0);
    }
    static std::vector<uint32_t> Answer(uint32_t value) { return {65, value}; }
};

TEST_F(VnUnlockSkillTest, ThePlayersProfessionIsCheckedAndEachButtonAsksForItsOffer) {
    ASSERT_TRUE(FrameIsValid(Open()));
    for (uint32_t i = 0; i < VN_UNLOCK_SKILL_PROFESSIONS; ++i) {
        const FrameId b = In(VN_UNLOCK_SKILL_CHILD_FIRST_PROFESSION + i);
        ASSERT_TRUE(FrameIsValid(b)) << i;
        EXPECT_EQ(FrameSendMessage(b, VN_ICON_MSG_GET, 0, 0), kVnUnlockProfessions[i]);
        EXPECT_EQ(CtlGet72(b) != 0, kVnUnlockProfessions[i] == 3) << i;
    }
    EXPECT_TRUE(Sent().empty());
    OfferSkills({101}, {102});
    EXPECT_EQ(Entries(List()), (std::map<uint32_t, uint32_t>{{101, VN_UNLOCK_ROW_NEW}, {102, 0}}));
    // Child 8 + 8 is the profession 10 button: its click empties the list and
    // asks the server for that profession's offer.
    Click(In(VN_UNLOCK_SKILL_CHILD_FIRST_PROFESSION + 8));
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{Answer(0x100A0000u)}));
    EXPECT_TRUE(Entries(List()).empty());
    // Another kind's offer is not this page's.
    OfferSkills({}, {102}, 15);
    EXPECT_TRUE(Entries(List()).empty());
}

TEST_F(VnUnlockSkillTest, UnlockShowsForASkillThePlayerCanPayByPointsOrAFreeUnlock) {
    Open();
    OfferSkills({101}, {102, 103});
    struct Case {
        const char* what;
        uint32_t    skill;
        int32_t     points;
        uint32_t    freeSkill, freeElite;
        bool        shown;
    };
    const Case cases[] = {
        {"freshly unlocked, whatever the balance", 101, 100000, 1, 1, false},
        {"normal skill at its price", 102, 1000, 0, 0, true},
        {"normal skill one point short", 102, 999, 0, 0, false},
        {"normal skill, a free skill unlock", 102, 0, 1, 0, true},
        {"normal skill, only an elite unlock", 102, 0, 0, 1, false},
        {"elite skill, the normal price is not enough", 103, 2999, 0, 0, false},
        {"elite skill at its price", 103, 3000, 0, 0, true},
        {"elite skill, a free elite unlock", 103, 0, 0, 1, true},
        {"elite skill, only a skill unlock", 103, 0, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeUnlocks(c.freeSkill, c.freeElite);
        Points(c.points);
        Select(List(), c.skill);
        Settle();
        EXPECT_EQ(UnlockShown(), c.shown);
        EXPECT_EQ(FrameIsEnabled(In(VN_UNLOCK_SKILL_CHILD_PRICE)), c.skill != 101);
    }
}

TEST_F(VnUnlockSkillTest, OneUnlockIsSentAndItsDoneOrFailedNoticeEndsIt) {
    Open();
    OfferSkills({}, {102});
    Points(1000);
    Select(List(), 102);
    Settle();
    ASSERT_TRUE(UnlockShown());
    // A character that cannot act sends nothing; the page stays usable.
    character->stateFlags |= CHARCLI_STATE_DEAD;
    Click(In(VN_UNLOCK_CHILD_UNLOCK));
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(UnlockShown());
    character->stateFlags &= ~CHARCLI_STATE_DEAD;
    Click(In(VN_UNLOCK_CHILD_UNLOCK));
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{Answer(0x10000000u + 102)}));
    EXPECT_FALSE(UnlockShown());
    // Other kinds' notices leave the request pending.
    const uint32_t otherFailed[2] = {10, 5};
    FrameBroadcast(VN_NOTE_REQUEST_FAILED, reinterpret_cast<uintptr_t>(otherFailed), 0);
    const uint32_t otherDone[1] = {15};
    FrameBroadcast(VN_NOTE_REQUEST_DONE, reinterpret_cast<uintptr_t>(otherDone), 0);
    EXPECT_FALSE(UnlockShown());
    EXPECT_TRUE(Boxes().empty());
    const uint32_t failed[2] = {16, 9};
    FrameBroadcast(VN_NOTE_REQUEST_FAILED, reinterpret_cast<uintptr_t>(failed), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].childId, uint32_t(VN_UNLOCK_CHILD_ERROR));
    EXPECT_EQ(Boxes()[0].text, Encoded(TextEncodeId(1087)));
    EXPECT_TRUE(UnlockShown());
    // With nothing pending a failure shows no box.
    FrameBroadcast(VN_NOTE_REQUEST_FAILED, reinterpret_cast<uintptr_t>(failed), 0);
    EXPECT_EQ(Boxes().size(), 1u);
    Click(In(VN_UNLOCK_CHILD_UNLOCK));
    const uint32_t done[1] = {16};
    FrameBroadcast(VN_NOTE_REQUEST_DONE, reinterpret_cast<uintptr_t>(done), 0);
    EXPECT_TRUE(UnlockShown());
    EXPECT_EQ(Sent().size(), 2u);
}

TEST_F(VnUnlockSkillTest, AnAccountUnlockMarksItsRowAsItsVariantWhereTheVariantIsListed) {
    SkillDef withVariant = Def(3);
    withVariant.altSkill = 201;
    Skill(111, u"Has variant", withVariant);
    Skill(201, u"Variant", Def(3));
    SkillDef keeps = Def(3, 0x400000);
    keeps.altSkill = 202;
    Skill(112, u"Keeps its id", keeps);
    Skill(202, u"Its variant", Def(3));
    Open();
    OfferSkills({}, {201, 112, 102});
    for (uint32_t s : {111u, 112u, 999u}) FrameBroadcast(VN_NOTE_ACCOUNT_SKILL, reinterpret_cast<uintptr_t>(&s), 0);
    Settle();
    EXPECT_EQ(Entries(List()), (std::map<uint32_t, uint32_t>{
                                   {201, VN_UNLOCK_ROW_NEW}, {112, VN_UNLOCK_ROW_NEW}, {102, 0}}));
    // A skill that keeps its id is unlocked as its variant.
    Points(1000);
    AcctCliGet()->features.clear();
    OfferSkills({}, {112});
    Select(List(), 112);
    Settle();
    Click(In(VN_UNLOCK_CHILD_UNLOCK));
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{Answer(0x10000000u + 202)}));
}

TEST_F(VnUnlockSkillTest, TheSummaryGivesWayWhenTheListWouldBeShorterThan250) {
    FreeUnlocks(2, 0);
    const VendorRecord r{VN_KIND_UNLOCK_SKILL, kNpc, 0, 1};
    const FrameId page = FrameCreate(root, 0, 41, VnUnlockSkillProc, reinterpret_cast<uintptr_t>(&r), nullptr);
    ASSERT_TRUE(FrameIsValid(page));
    const FrameId summary = FrameGetChild(page, VN_UNLOCK_CHILD_SUMMARY);
    const FrameId list = FrameGetChild(page, VN_UNLOCK_SKILL_CHILD_LIST);
    float listHeight[2] = {};
    for (float height : {900.f, 300.f}) {
        FrameSetRect(page, {0, 0}, {500, height});
        Settle();
        const FrameRect l = FrameGetOuterRect(list), s = FrameGetOuterRect(summary);
        const bool tall = height > 500;
        listHeight[tall] = l.top - l.bottom;
        EXPECT_EQ(FrameIsEnabled(summary), tall) << height;
        if (tall) {
            EXPECT_GE(listHeight[1], 250.f);
            EXPECT_LE(s.top, l.bottom) << "the summary sits below the list";
        }
    }
    // The dropped summary takes no room: the short page's list is the rest.
    EXPECT_GT(listHeight[0], 0.f);
    // No free unlock left: the summary is empty and takes no room either.
    FreeUnlocks(0, 0);
    FrameSetRect(page, {0, 0}, {500, 901});
    Settle();
    EXPECT_FALSE(FrameIsEnabled(summary));
    FrameDestroy(page);
}

}  // namespace
