// Using a bar slot of the player's character (agent 5 of player 7) with the
// automatic choice of target among a friend (9), two foes (10, 11) and an
// agent without a view (12); whether a skill may be used on the current
// map; and the rank that governs a skill, by attribute or by title track.
#include <set>

#include "Client/Const/ConstSkill.h"
#include "Client/Const/PlaceholderConstSealedDeck.h"
#include "Client/State/CharCliAttrib.h"
#include "Client/State/CharCliDialog.h"
#include "Client/State/CharCliHero.h"
#include "Client/State/CharCliProfession.h"
#include "Client/State/CharCliSkillBar.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AgentView.h"
#include "Engine/AgentView/AvFacade.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/Controls/CtlServices.h"
#include "Tests/Client/State/CharCliFixture.h"
#include "Ui/Game/Skills/GmSkHelpers.h"

namespace {

// Key numbers that the Held query reports as pressed. It is shared by the whole file, so SetUp
// empties it and a key one test holds down doesn't reach the next.
std::set<uint32_t> g_held;
uint32_t Held(uint32_t key) { return g_held.count(key) ? 1 : 0; }
const FrameInputQueries kHeldKeys{Held, nullptr, nullptr};
constexpr uint32_t kCallKey = 40;  // bound to action 148
constexpr uint32_t kSelf = 5, kFriend = 9, kFoe = 10, kFoe2 = 11, kNoView = 12;
constexpr uint32_t kFoeTag = 3;  // another allegiance than the player's

// The preferences the helpers read (through the controls' table).
std::map<uint32_t, uint32_t> g_flags, g_values;
// Counting first keeps operator[] from inserting an entry for every index asked about. An index no
// test has set reads as 0, and Value works the same way.
uint32_t Flag(uint32_t i) { return g_flags.count(i) ? g_flags[i] : 0; }
uint32_t Value(uint32_t i) { return g_values.count(i) ? g_values[i] : 0; }

class PlainView : public AgentView {
public:
    PlainView(uint32_t id, uint32_t type) : AgentView(id, type) {}
    int Animate(int, float, void*) override { return 0; }
};

// Fixture that builds the small world every test here starts from. A test lays out a bar with Bar,
// sets the selection, calls the helper, and reads the outcome back through Uses, which filters the
// messages collected in g_sent.
class GmSkUse : public CharCliStores {
protected:
    void SetUp() override {
        CharCliStores::SetUp();
        ASSERT_NE(AddControlled(kSelf, 0, 0), nullptr);
        AddAgent(kFriend, 1009, 200, 0);
        AddAgent(kFoe, 1010, 300, 0, kFoeTag);
        AddAgent(kFoe2, 1011, 400, 0, kFoeTag);
        AgDeliverEvents();
        AvInit();
        // These two lines together make agent 5 the player's character: record 7 names the agent,
        // and the player number selects record 7.
        CharCliGet()->players.Grow(7)->agent = kSelf;
        MsCliTestSetPlayerNumber(7);
        MsCliTestSetInstanceType(1);
        MsCliTestSetChapterMasks(0x1, 0x1);
        uint32_t table[FRAME_KEY_COUNT] = {};
        // Starts from every key bound to itself, then gives the call key its action. The key
        // number (40) and the action number (148) differ, so a lookup that confused the two would
        // not find the key held.
        for (uint32_t k = 0; k < FRAME_KEY_COUNT; ++k) table[k] = k;
        table[kCallKey] = 148;
        FrameSetKeyTable(FRAME_KEY_COUNT, table);
        FrameSetInputQueries(&kHeldKeys);
        g_held.clear();
        // The views are registered by hand, one for each agent added above, and the fixture keeps
        // no pointer to them.
        for (uint32_t id : {kSelf, kFriend, kFoe, kFoe2}) AvViewRegister(new PlainView(id, AV_TYPE_CHAR));
        g_flags.clear();
        g_values.clear();
        // Static because CtlSetServices gets its address and the helpers read through it after
        // SetUp has returned. One table serves every test, since its functions look into the maps,
        // which were emptied just above.
        static const CtlServices ctl{nullptr, nullptr, nullptr, Value, nullptr, Flag, nullptr};
        CtlSetServices(&ctl);
        ConstSealedDeckPlaceholderReset();
        // Drops whatever building the world has sent, so that Uses counts only the test's own
        // requests.
        g_sent.clear();
    }
    // Puts back global state that the next test in the process would otherwise inherit. The base
    // fixture comes down last because its SetUp ran first.
    void TearDown() override {
        CtlSetServices(nullptr);
        ConstSealedDeckPlaceholderReset();
        FrameSetInputQueries(nullptr);
        AgRemoveAllAgents(1);
        AvShutdown();
        MsCliTestSetPlayerNumber(0);
        MsCliTestSetMap(0);
        MsCliTestSetChapterMasks(0, 0);
        ConstMissionPlaceholderReset();
        MsCliPlaceholderSetObserving(0);
        CharCliStores::TearDown();
    }
    // Skill 300 + slot in every slot, each with the target kind given.
    void Bar(const uint8_t (&kinds)[8]) {
        // The kind 0xFF leaves the slot empty (skill 0), though skill 300 + i is still defined.
        // With {0, 1, 3, 5, 0xFF, ...}, slot 3 holds skill 303 of kind 5 and slot 4 holds nothing.
        // The copies are all zero, which is why the second word of each expected use is 0. Each
        // call redefines skills 300 to 307.
        uint32_t skills[8], copies[8] = {};
        for (uint32_t i = 0; i < 8; ++i) {
            skills[i] = kinds[i] == 0xFF ? 0 : 300 + i;
            SkillDef d;
            d.targetKind = kinds[i] == 0xFF ? 0 : kinds[i];
            ConstSkillSet(300 + i, d);
        }
        CharCliGet()->skillBars->SetBar(kSelf, 8, skills, copies, 1);
    }
    // The skill uses sent (message 76): {skill, copy, target, call flag}.
    static std::vector<std::vector<uint32_t>> Uses() {
        // Keeps the order of sending and drops the leading message number, so a test can compare a
        // whole sequence and other kinds of message don't disturb it.
        std::vector<std::vector<uint32_t>> out;
        for (const auto& w : g_sent)
            if (w[0] == 76) out.emplace_back(w.begin() + 1, w.end());
        return out;
    }
};

using Words = std::vector<std::vector<uint32_t>>;

// Target kinds of the character client: 1 any living agent, 3 a living
// friend, 5 a living foe; 0 takes no target.
TEST_F(GmSkUse, TheTargetIsTheFirstAcceptedOfTargetPlayerAndSuggestion) {
    Bar({0, 1, 3, 5, 0xFF, 5, 5, 5});
    struct Case {
        const char* what;
        uint32_t    slot, target, candidate;
        uint32_t    sentTarget;     // 0xFFFFFFFF: nothing sent
        uint32_t    targetAfter;
    };
    // Nothing sent needs a marker of its own, because 0 is a real outcome: a request that goes out
    // without a target.
    const uint32_t kNone = 0xFFFFFFFF;
    // The slots index the bar above: slot 2 wants a friend, slots 3, 5 and 6 a foe. In the fifth
    // case the target 9 is a friend and the player is no foe either, so the suggestion 11 is used:
    // {303, 0, 11, 0} goes out and the selection moves to 11. With no suggestion (slot 5) the
    // refused target 9 is sent all the same. When the player stands in (slot 2), the selection
    // stays on the foe, so only an accepted suggestion changes it.
    const Case cases[] = {
        {"kind 0 goes without a target though one is chosen", 0, kFoe, 0, 0, kFoe},
        {"an accepted target", 1, kFoe, 0, kFoe, kFoe},
        {"a foe refused by a friend's skill: the player", 2, kFoe, 0, kSelf, kFoe},
        {"no target at all: the player", 2, 0, 0, kSelf, 0},
        {"neither target nor player: the suggestion, which becomes the target", 3, kFriend, kFoe2, kFoe2, kFoe2},
        {"nothing accepted, the target still valid: sent at it", 5, kFriend, 0, kFriend, kFriend},
        {"nothing accepted, no valid target: sent without one", 6, 0, kFriend, 0, 0},
        {"an empty slot sends nothing", 4, kFoe, 0, kNone, kFoe},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AvSelectSet(c.target, c.candidate);
        // Confirms that the selection took hold before the call, so a failure further down speaks
        // about GmSkUseSkill and not about the setup of the case.
        ASSERT_EQ(AvGetTargetAgent(), c.target);
        ASSERT_EQ(AvSelectGetCandidate(), c.candidate);
        // Cleared after the selection is set, so neither the previous case nor the selecting
        // itself can add to the uses counted.
        g_sent.clear();
        GmSkUseSkill(kSelf, c.slot);
        if (c.sentTarget == kNone) EXPECT_TRUE(Uses().empty());
        else EXPECT_EQ(Uses(), (Words{{300 + c.slot, 0, c.sentTarget, 0}}));
        EXPECT_EQ(AvGetTargetAgent(), c.targetAfter);
    }
}

// The key stays held for both uses and only the observing state changes between them, so the last
// word going from 1 to 0 is due to that state alone. The second request is still sent; it merely
// loses its mark.
TEST_F(GmSkUse, TheCallKeyMarksTheRequestUnlessObserving) {
    Bar({1, 1, 1, 1, 1, 1, 1, 1});
    AvSelectSet(kFoe, 0);
    g_held.insert(kCallKey);
    GmSkUseSkill(kSelf, 7);
    MsCliPlaceholderSetObserving(1);
    GmSkUseSkill(kSelf, 7);
    EXPECT_EQ(Uses(), (Words{{307, 0, kFoe, 1}, {307, 0, kFoe, 0}}));
}

// A target kind from the skill table that the character client does not
// know accepts no agent: the request goes at the target, nothing stops.
TEST_F(GmSkUse, AnUnknownTargetKindIsLoggedAndAcceptsNoOne) {
    Bar({17, 40, 1, 1, 1, 1, 1, 1});
    // The suggestion is a valid foe on purpose. Since the requests still go at kFoe, neither the
    // player nor the suggestion was accepted for these kinds.
    AvSelectSet(kFoe, kFoe2);
    GmSkUseSkill(kSelf, 0);
    GmSkUseSkill(kSelf, 1);
    EXPECT_EQ(Uses(), (Words{{300, 0, kFoe, 0}, {301, 0, kFoe, 0}}));
    // Must be fatal, because back() on an empty container is undefined. Slot 1 was used last, so
    // the last log line is the one that names kind 40.
    ASSERT_FALSE(g_log.empty());
    EXPECT_NE(g_log.back().find("target kind 40"), std::string::npos) << g_log.back();
}

// Each call has one thing wrong: slot 8 is the first past slots 0 to 7, and slot 0 is in range but
// Bar filled a bar for kSelf only. A death test runs its statement in a child process, so the
// fixture's state survives both.
TEST_F(GmSkUse, ASlotPastTheBarOrAnotherAgentIsACallerError) {
    Bar({1, 1, 1, 1, 1, 1, 1, 1});
    EXPECT_DEATH(GmSkUseSkill(kSelf, 8), "");
    EXPECT_DEATH(GmSkUseSkill(kFriend, 0), "");
}

// Availability on the current map: the barred flags, one-per-bar skills on
// maps of type 1, the chapter masks, all-skills and sealed-deck maps.
TEST_F(GmSkUse, AvailabilityFollowsTheMapTheChaptersAndTheSealedDeck) {
    // Maps 21, 22 and 23 get a mission record below; this test sets none for 20, 721 and 796.
    constexpr uint32_t kPlain = 20, kTeamMap = 21, kType1 = 22, kType1Open = 23, kAllSkills = 721, kSealed = 796;
    ConstMissionPlaceholderSet(kTeamMap, MissionDef{0, 0x40000, 2, 0});
    ConstMissionPlaceholderSet(kType1, MissionDef{0, 0, 1, 0});
    // Same record as kType1 apart from word 13, so the differing answers for the one-per-bar skill
    // come from that word.
    MissionDef open{0, 0, 1, 0};
    open.word13 = 20;
    ConstMissionPlaceholderSet(kType1Open, open);
    // Profession 3 is also the default in the skill lambda below, so a skill belongs to the
    // player's profession unless its call says otherwise.
    CharCliProfessionSet(kSelf, 3, 0, 0);
    auto skill = [](uint32_t id, uint32_t flags, uint8_t chapter, uint8_t profession = 3,
                    uint32_t alt = CONST_SKILL_NONE) {
        SkillDef d;
        d.flags = flags;
        d.campaign = chapter;
        d.profession = profession;
        d.altSkill = alt;
        ConstSkillSet(id, d);
        return id;
    };
    // Skill 407 is in no deck itself; it carries flag 0x400000 and names 406 as its alternative,
    // so it can only be found through that one.
    const uint32_t plain = skill(400, 0, 0), barred = skill(401, 0x80000, 0), barred2 = skill(402, 0x2000000, 0),
                   onePerBar = skill(403, 0x4, 0), chapter2 = skill(404, 0, 2),
                   foreignOne = skill(405, 0x4, 0, 4), decked = skill(406, 0, 1),
                   substituted = skill(407, 0x400000, 1, 3, 406), commonDecked = skill(408, 0, 1, 5);
    // Both entries belong to seed 77. The first is filed under the player's profession 3, the
    // second under 0, the part common to all. Skill 408 is of profession 5 and is still found,
    // because it is in the common part.
    ConstSealedDeckPlaceholderAdd(77, 3, decked);
    ConstSealedDeckPlaceholderAdd(77, 0, commonDecked);
    struct Case {
        const char* what;
        uint32_t    map, skill, seed, stateFlag1, mask, pvpMask;
        uint32_t    available;
    };
    // A chapter is tested by its bit, so chapter 2 needs the value 4: mask 0x3 (binary 011) lacks
    // it and 0x5 (101) has it. The PvP mask counts only while state flag 1 is set.
    const Case cases[] = {
        {"skill 0", kTeamMap, 0, 0, 0, 0x1, 0x1, 1},
        {"a plain skill", kPlain, plain, 0, 0, 0x1, 0x1, 1},
        {"flag 0x80000 on a map of flag 0x40000", kTeamMap, barred, 0, 0, 0x1, 0x1, 0},
        {"flag 0x2000000 on a map of flag 0x40000", kTeamMap, barred2, 0, 0, 0x1, 0x1, 0},
        {"flag 0x80000 elsewhere", kPlain, barred, 0, 0, 0x1, 0x1, 1},
        {"one per bar on a map of type 1", kType1, onePerBar, 0, 0, 0x1, 0x1, 0},
        {"one per bar on a map of type 1 whose word 13 is 20", kType1Open, onePerBar, 0, 0, 0x1, 0x1, 1},
        {"a chapter the account lacks", kPlain, chapter2, 0, 0, 0x3, 0x3, 0},
        {"a chapter the account has", kPlain, chapter2, 0, 0, 0x5, 0x5, 1},
        {"a chapter only the PvP mask has, state flag 1 set", kPlain, chapter2, 0, 1, 0x1, 0x5, 1},
        {"a chapter only the PvP mask has, state flag 1 clear", kPlain, chapter2, 0, 0, 0x1, 0x5, 0},
        {"an all-skills map opens every chapter", kAllSkills, chapter2, 0, 0, 0x1, 0x1, 1},
        {"a sealed map without a seed: the chapters", kSealed, chapter2, 0, 0, 0x1, 0x1, 0},
        {"a sealed deck's skill", kSealed, decked, 77, 0, 0x1, 0x1, 1},
        {"a skill the deck lacks", kSealed, chapter2, 77, 0, 0x1, 0x1, 0},
        {"a skill the common deck holds", kSealed, commonDecked, 77, 0, 0x1, 0x1, 1},
        {"a substitute stands for its skill", kSealed, substituted, 77, 0, 0x1, 0x1, 1},
        {"one per bar of another profession", kSealed, foreignOne, 77, 0, 0x1, 0x1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every input is written for every case, zeros included, so no case depends on what the
        // one before it left.
        MsCliTestSetMap(c.map);
        g_values[GM_SK_PREF_VALUE_SEALED_SEED] = c.seed;
        MsCliPlaceholderSetStateFlag1(int(c.stateFlag1));
        MsCliTestSetChapterMasks(c.mask, c.pvpMask);
        EXPECT_EQ(GmSkIsSkillAvailable(c.skill), c.available);
    }
    // TearDown doesn't reset this flag, so the test does it here.
    MsCliPlaceholderSetStateFlag1(0);
}

// The governing rank: the attribute's rank (negative as 0), or the title
// track's current rank value scaled by 30 over the track's scale (at most
// 15; a flagged rank record, a hero, a track without progress, a missing
// rank record and a zero scale give 0).
TEST_F(GmSkUse, TheGoverningRankComesFromTheAttributeOrTheTitleTrack) {
    SkillDef byAttribute;
    byAttribute.attribute = 7;
    ConstSkillSet(500, byAttribute);
    SkillDef byTitle;
    byTitle.titleTrack = 4;
    ConstSkillSet(501, byTitle);
    ConstSkillSet(502, SkillDef{});  // governed by nothing
    // The set must be added before a single attribute can be put in it. Null means success for
    // both calls.
    ASSERT_EQ(CharCliGet()->attribs->AddSet(kSelf, 0, 0), nullptr);
    ASSERT_EQ(CharCliGet()->attribs->SetOne(kSelf, 7, 9, 9), nullptr);
    EXPECT_EQ(GmSkGetAttributeRank(500, kSelf), 9u);
    // The result is compared as unsigned, so a rank of -2 passed on unchanged would read as
    // 4294967294 instead of 0.
    CharCliAttribGet(kSelf, 7)->rank = -2;  // below zero by the server's bonuses
    EXPECT_EQ(GmSkGetAttributeRank(500, kSelf), 0u);
    EXPECT_EQ(GmSkGetAttributeRank(500, kFriend), 0u) << "an agent without attributes";
    EXPECT_EQ(GmSkGetAttributeRank(502, kSelf), 0u);

    CharCliDialogStore& titles = *CharCliGet()->dialogs;
    struct Case {
        const char* what;
        uint32_t    progress, rankIndex, scale, rankFlag, rankValue;
        uint32_t    rank;
    };
    // The rank is value * 30 / scale, cut to a whole number: 7 * 30 / 40 is 5.25 and gives 5. A
    // value of 29 at scale 30 gives 29 and is held to 15.
    const Case cases[] = {
        {"value 5 of scale 30", 1, 2, 30, 0, 5, 5},
        {"rounded down", 1, 2, 40, 0, 7, 5},
        {"at most 15", 1, 2, 30, 0, 29, 15},
        {"a flagged rank", 1, 2, 30, 1, 5, 0},
        {"no progress on the track", 0, 2, 30, 0, 5, 0},
        {"a rank the server never sent", 1, 9, 30, 0, 5, 0},
        {"a zero scale", 1, 2, 0, 0, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Six tracks make index 4 exist and three ranks make index 2 the last one, so the rank
        // index 9 points past the end. Assigning afresh also clears what the previous case wrote.
        titles.tracks.assign(6, CharCliTitleTrackRecord{});
        titles.tracks[4].words[1] = c.progress;
        titles.tracks[4].words[2] = c.rankIndex;
        titles.tracks[4].words[4] = c.scale;
        titles.ranks.assign(3, CharCliTitleRankRecord{});
        titles.ranks[2] = CharCliTitleRankRecord{c.rankFlag, c.rankValue, u"R"};
        EXPECT_EQ(GmSkGetAttributeRank(501, kSelf), c.rank);
    }
    // An activated hero has no title ranks of its own.
    titles.tracks[4].words[2] = 2;
    // The last case left the scale at 0. Without a working scale the hero's 0 would prove nothing;
    // with it the same track gives the player 5, so the 0 comes from the agent being a hero.
    titles.tracks[4].words[4] = 30;
    CharCliHeroPoolRecord pool{};
    pool.hero = 3;
    ASSERT_EQ(HeroDataAdd(pool), nullptr);
    ASSERT_EQ(HeroActivate(3, kFoe2, 0, 0), nullptr);
    EXPECT_EQ(GmSkGetAttributeRank(501, kFoe2), 0u);
    EXPECT_EQ(GmSkGetAttributeRank(501, kSelf), 5u);
}

}  // namespace
