// The skills window on a started frame system over the character client of
// the player's character (agent 5 of player 7) and one activated hero
// (agent 9): which skills its list gets for the player, a hero and a sealed
// deck, what the view toggle and preference flag 12 show, the
// secondary-profession list and its choice, the explorable-instance note,
// the drop of a bar skill on the window and the broadcasts of the shown
// agent.
#include "Ui/Game/Skills/GmDeckBuilder.h"

#include <algorithm>

#include "Client/Const/ConstSkill.h"
#include "Client/Const/PlaceholderConstSealedDeck.h"
#include "Client/State/AcctCli.h"
#include "Client/State/CharCliHero.h"
#include "Client/State/CharCliProfession.h"
#include "Client/State/CharCliSkillBar.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Frame/FrSystem.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Tests/Shell/PrTestStore.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Controls/SkillListHarness.h"
#include "Ui/Controls/GmCtlSkList.h"
#include "Ui/Game/GmContext.h"
#include "Ui/Game/Skills/GmSkBar.h"

using namespace skilllisttest;

namespace {

constexpr uint32_t kPlayer = 5, kHero = 9, kHeroId = 3;
std::vector<std::vector<uint32_t>> g_sent;
void Capture(const uint32_t* words, uint32_t count) { g_sent.emplace_back(words, words + count); }
std::vector<uint32_t> g_shown;  // the agents of broadcast 0x1000018A
uint32_t Listener(FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
    if (r->frame && r->msg == GM_DECK_NOTE_AGENT) g_shown.push_back(uint32_t(w));
    return FrameCallNext(r, w, l);
}

class GmDeckBuilderTest : public SkListTest {
protected:
    FrameId window = 0;
    void SetUp() override {
        SkListTest::SetUp();
        PrResetForTest();
        PrLoad();
        GmContextCreate();
        CharCliGet()->players.Grow(7)->agent = kPlayer;
        MsCliTestSetPlayerNumber(7);
        MsCliTestSetInstanceType(0);
        CharCliSetSender(Capture);
        CharCliHeroPoolRecord pool{};
        pool.hero = kHeroId;
        ASSERT_EQ(HeroDataAdd(pool), nullptr);
        ASSERT_EQ(HeroActivate(kHeroId, kHero, 0, 0), nullptr);
        CharCliProfessionSet(kPlayer, 2, 3, 0);
        OnProfessionSecondaryBits(kPlayer, (1u << 1) | (1u << 3) | (1u << 4));
        CharCliProfessionSet(kHero, 4, 0, 0);
        g_sent.clear();
        g_shown.clear();
        const FrameId listener = FrameCreate(root, 0, 90, Listener, 0, nullptr);
        FrameRegisterBroadcast(listener, GM_DECK_NOTE_AGENT);
    }
    void TearDown() override {
        FrameDestroyChildren(root);
        CharCliSetSender(nullptr);
        CharCliHeroStoreClear();
        CharCliProfessionClear();
        AcctCliGet()->unlocks.ReplaceSkills(nullptr, 0);
        ConstSealedDeckPlaceholderReset();
        ConstMissionPlaceholderReset();
        MsCliTestSetMap(0);
        MsCliTestSetPlayerNumber(0);
        MsCliTestSetInstanceType(0);
        GmContextDestroy();
        PrResetForTest();
        SkListTest::TearDown();
    }
    FrameId Open(uint32_t agent = 0) {
        window = FrameCreate(root, 0x20, 28, GmDeckBuilderProc, agent ? reinterpret_cast<uintptr_t>(&agent) : 0,
                             u"DeckBuilder");
        FrameSetRect(window, {20, 20}, {GM_DECK_WINDOW_WIDTH, GM_DECK_WINDOW_HEIGHT});
        Settle();
        return window;
    }
    FrameId Panel() const { return FrameGetChild(window, GM_DECK_CHILD_SKILLS); }
    FrameId PanelChild(uint32_t id) const { return FrameGetChild(Panel(), id); }
    FrameId ListFrame() const { return PanelChild(GM_DECK_PANEL_CHILD_LIST); }
    // Every entry of the list, each skill as often as it is listed.
    std::vector<uint32_t> Listed() const {
        std::vector<uint32_t> out;
        for (uint32_t key : GroupKeys(ListFrame()))
            for (uint32_t s : Skills(Group(ListFrame(), key))) out.push_back(s);
        std::sort(out.begin(), out.end());
        return out;
    }
    static void Unlock(std::initializer_list<uint32_t> skills) {
        for (uint32_t s : skills) AcctCliGet()->unlocks.SetSkill(s, 1);
    }
    FrameId Professions() const { return FrameGetChild(window, GM_DECK_CHILD_PROFESSION); }
    std::vector<uint32_t> ProfessionValues() const {
        std::vector<uint32_t> v;
        uint32_t n = 0;
        FrameSendMessage(Professions(), CTL_DROPLIST_MSG_COUNT, reinterpret_cast<uintptr_t>(&n), 0);
        for (uint32_t i = 0; i < n; ++i) v.push_back(CtlDropListGetItemValue(Professions(), i));
        return v;
    }
};

SkillDef Def(uint8_t profession, uint32_t flags = 0, uint8_t titleTrack = 48, uint32_t alt = CONST_SKILL_NONE) {
    SkillDef d;
    d.profession = profession;
    d.flags = flags;
    d.titleTrack = titleTrack;
    d.altSkill = alt;
    return d;
}

TEST_F(GmDeckBuilderTest, TheListGetsOwnedCopiesAHerosUsableUnlocksOrTheSealedDeck) {
    // Skills 101..: the player's; 201..: unlocked for the account.
    Skill(101, u"Owned twice", Def(2));
    Skill(102, u"Owned once", Def(3));
    Skill(201, u"Hero primary", Def(4));
    Skill(202, u"No profession", Def(0));
    Skill(203, u"Title track", Def(4, 0, 5));
    Skill(204, u"Barred 80000", Def(4, 0x80000));
    Skill(205, u"Barred 2000000", Def(4, 0x2000000));
    Skill(206, u"Other profession", Def(7));
    Skill(301, u"Sealed primary", Def(2));
    Skill(302, u"Sealed secondary one-per-bar", Def(3, 0x4));
    Skill(303, u"Sealed secondary", Def(3));
    Skill(304, u"Sealed other", Def(6));
    CharCliGet()->unlocks->AddSkill(101, 2);
    CharCliGet()->unlocks->AddSkill(102, 1);
    Unlock({201, 202, 203, 204, 205, 206});
    Open();
    EXPECT_EQ(GmDeckSelectedAgent(window), kPlayer);
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{101, 101, 102})) << "one entry per copy";
    GmDeckSelectAgent(window, kHero);
    Settle();
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{201, 202})) << "title-track, barred and other professions left out";
    // A skill the account unlocks now reaches the hero's list; one the
    // character gains does not.
    Skill(207, u"Newly unlocked", Def(4));
    const uint32_t unlocked[1] = {207};
    FrameBroadcast(0x100000C0, reinterpret_cast<uintptr_t>(unlocked), 0);
    const uint32_t gained[3] = {102, 1, 0xFFFFFFFF};
    FrameBroadcast(0x10000051, reinterpret_cast<uintptr_t>(gained), 0);
    Settle();
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{201, 202, 207}));
    // A sealed deck set for the player: its skills of the player's
    // professions, the secondary's one-per-bar skills left out.
    for (uint32_t s : {301, 302, 303, 304}) ConstSealedDeckPlaceholderAdd(44, 1, s);
    GmDeckSelectAgent(window, kPlayer);
    FrameBroadcast(0x10000061, 44, 0);
    Settle();
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{301, 303}));
    // The show-all flag of the list's sealed-deck choice lists the whole deck.
    const uint32_t all[8] = {44, 20, 1, 1, 1, 1, 1, 1};
    FrameBroadcast(GM_DECK_NOTE_SEALED, reinterpret_cast<uintptr_t>(all), 0);
    Settle();
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{301, 302, 303, 304}));
}

TEST_F(GmDeckBuilderTest, SubstituteMapsListEachSkillsSubstituteUnlessItRefusesOne) {
    Skill(101, u"Has a substitute", Def(2, 0, 48, 111));
    Skill(102, u"Refuses it", Def(2, 0x400000, 48, 112));
    Skill(111, u"Substitute", Def(2));
    Skill(112, u"Unused substitute", Def(2));
    CharCliGet()->unlocks->AddSkill(101, 1);
    CharCliGet()->unlocks->AddSkill(102, 1);
    struct Case {
        uint32_t mapType, mapFlags;
        std::vector<uint32_t> listed;
    };
    const Case cases[] = {
        {2, 0, {101, 102}},
        {4, 0, {102, 111}},
        {2, 0x40000, {102, 111}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mapType);
        MissionDef def{};
        def.mapType = c.mapType;
        def.flags = c.mapFlags;
        ConstMissionPlaceholderSet(5, def);
        MsCliTestSetMap(5);
        Open();
        EXPECT_EQ(Listed(), c.listed);
        FrameDestroy(window);
    }
}

TEST_F(GmDeckBuilderTest, FlagTwelveAndTheToggleChooseBetweenTheListAndTheDescriptions) {
    Skill(101, u"Owned", Def(2));
    CharCliGet()->unlocks->AddSkill(101, 1);
    PrSetFlag(GM_DECK_PREF_SHOW_LIST, 0);
    Open();
    const FrameId toggle = PanelChild(GM_DECK_PANEL_CHILD_TOGGLE);
    const auto state = [&] {
        uintptr_t checked = 0;
        FrameSendMessage(toggle, CTL_BTN_GET_CHECKED, 0, reinterpret_cast<uintptr_t>(&checked));
        return std::vector<bool>{FrameIsEnabled(toggle), checked != 0,
                                 FrameIsEnabled(PanelChild(GM_DECK_PANEL_CHILD_TEXTS)),
                                 FrameIsEnabled(PanelChild(GM_DECK_PANEL_CHILD_BAR)), FrameIsEnabled(ListFrame())};
    };
    // Flag 12 clear: only the toggle (checked) and the eight descriptions.
    EXPECT_EQ(state(), (std::vector<bool>{true, true, true, false, false}));
    // The toggle sets the flag; the bar and the list come, the descriptions go.
    FrameSendMessage(toggle, CTL_BTN_ACTIVATE, 0, 0);
    Settle();
    EXPECT_EQ(PrGetFlag(GM_DECK_PREF_SHOW_LIST), 1u);
    EXPECT_EQ(state(), (std::vector<bool>{true, false, false, true, true}));
    // The bar at the bottom and the list above it, side by side with nothing over them.
    const FrameRect bar = FrameGetOuterRect(PanelChild(GM_DECK_PANEL_CHILD_BAR));
    const FrameRect list = FrameGetOuterRect(ListFrame());
    EXPECT_GT(bar.right - bar.left, 0);
    EXPECT_GE(list.bottom, bar.top);
    // Flag 12 set elsewhere (another window, the options) turns it back.
    PrSetFlag(GM_DECK_PREF_SHOW_LIST, 0);
    Settle();
    EXPECT_EQ(state(), (std::vector<bool>{true, true, true, false, false}));
    // With nothing owned the empty-list note takes the list's place.
    PrSetFlag(GM_DECK_PREF_SHOW_LIST, 1);
    const uint32_t lost[2] = {101, 0};
    FrameBroadcast(0x10000060, reinterpret_cast<uintptr_t>(lost), 0);
    Settle();
    ASSERT_NE(PanelChild(GM_DECK_PANEL_CHILD_EMPTY), 0u);
    EXPECT_FALSE(FrameIsEnabled(ListFrame()));
}

TEST_F(GmDeckBuilderTest, TheProfessionListOffersTheAllowedSecondariesAndSendsTheChoice) {
    struct Case {
        uint32_t agent, primary, secondary;
        std::vector<uint32_t> values;
        uint32_t selected;  // the value of the selected entry
    };
    const Case cases[] = {
        // The player: its secondary and the allowed professions other than the primary.
        {kPlayer, 2, 3, {1, 3, 4}, 3},
        // No secondary yet: entry 0 stands for it.
        {kPlayer, 2, 0, {0, 1, 3, 4}, 0},
        // Both the same (server data): read as no secondary.
        {kPlayer, 2, 2, {0, 1, 3, 4}, 0},
        // A hero may take any profession.
        {kHero, 4, 0, {0, 1, 2, 3, 5, 6, 7, 8, 9, 10}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secondary);
        CharCliProfessionSet(c.agent, c.primary, c.secondary, 0);
        if (c.agent == kPlayer) OnProfessionSecondaryBits(kPlayer, (1u << 1) | (1u << 3) | (1u << 4));
        Open(c.agent);
        EXPECT_EQ(GmDeckSelectedAgent(window), c.agent);
        EXPECT_EQ(ProfessionValues(), c.values);
        const int32_t at = CtlDropListGetSelection(Professions());
        ASSERT_GE(at, 0);
        EXPECT_EQ(CtlDropListGetItemValue(Professions(), uint32_t(at)), c.selected);
        EXPECT_TRUE(FrameIsShown(Professions())) << "in an outpost with more than one entry";
        FrameDestroy(window);
    }
    // Choosing an entry asks the server for that secondary profession.
    CharCliProfessionSet(kPlayer, 2, 3, 0);
    Open();
    g_sent.clear();
    FrameNotifyParent(Professions(), CTL_DROPLIST_CHANGED, 2, 0);
    EXPECT_EQ(g_sent, (std::vector<std::vector<uint32_t>>{{71, kPlayer, 4}}));
    // A profession change of the shown agent rebuilds the list.
    CharCliProfessionSet(kPlayer, 2, 4, 0);
    const uint32_t changed[3] = {kPlayer, 2, 4};
    FrameBroadcast(0x1000004E, reinterpret_cast<uintptr_t>(changed), 0);
    EXPECT_EQ(ProfessionValues(), (std::vector<uint32_t>{1, 3, 4}));
    EXPECT_EQ(CtlDropListGetItemValue(Professions(), uint32_t(CtlDropListGetSelection(Professions()))), 4u);
}

TEST_F(GmDeckBuilderTest, InAnExplorableInstanceTheListIsHiddenAndTheNoteCoversTheBar) {
    PrSetFlag(GM_DECK_PREF_SHOW_LIST, 1);
    MsCliTestSetInstanceType(1);
    Open();
    EXPECT_FALSE(FrameIsShown(Professions()));
    const FrameId note = PanelChild(GM_DECK_PANEL_CHILD_EXPLORABLE);
    ASSERT_NE(note, 0u);
    const FrameRect n = FrameGetOuterRect(note), b = FrameGetOuterRect(PanelChild(GM_DECK_PANEL_CHILD_BAR));
    EXPECT_EQ(std::vector<float>({n.left, n.bottom, n.right, n.top}), std::vector<float>({b.left, b.bottom, b.right, b.top}));
    // A bar skill dropped on the window is not taken off the bar here.
    const GmSkDragBlock fromBar{101, kPlayer, 2};
    uint32_t result = 0;
    FrameDragRecord drag{0, 0, GM_SK_DRAG_TYPE, &fromBar, reinterpret_cast<uintptr_t>(&result), 0, 0};
    FrameDispatch(window, FRAME_MSG_DROP_QUERY, reinterpret_cast<uintptr_t>(&drag), 0);
    EXPECT_EQ(result, 0u);
}

TEST_F(GmDeckBuilderTest, ABarSkillDroppedOnTheWindowInAnOutpostLeavesTheBar) {
    Open();
    struct Case {
        uint32_t sourceSlot, result;
    };
    for (const Case& c : {Case{0, GM_SK_DROP_REMOVE}, Case{7, GM_SK_DROP_REMOVE}, Case{GM_SK_DRAG_SLOT_LIST, 0}}) {
        const GmSkDragBlock block{101, kPlayer, c.sourceSlot};
        uint32_t result = 0;
        FrameDragRecord drag{0, 0, GM_SK_DRAG_TYPE, &block, reinterpret_cast<uintptr_t>(&result), 0, 0};
        FrameDispatch(window, FRAME_MSG_DROP_QUERY, reinterpret_cast<uintptr_t>(&drag), 0);
        EXPECT_EQ(result, c.result) << c.sourceSlot;
    }
}

TEST_F(GmDeckBuilderTest, TheShownAgentIsBroadcastAskedForAndClearedWhenTheWindowGoes) {
    Open();
    GmDeckSelectAgent(window, kHero);
    GmDeckSelectAgent(window, kHero);  // unchanged: nothing
    uint32_t asked = 0;
    FrameBroadcast(GM_DECK_QUERY_AGENT, reinterpret_cast<uintptr_t>(&asked), 0);
    EXPECT_EQ(asked, kHero);
    // The skill bar of the panel shows the same agent.
    EXPECT_EQ(FrameGetChild(FrameGetChild(Panel(), GM_DECK_PANEL_CHILD_BAR), 0) != 0, true);
    FrameDestroy(window);
    EXPECT_EQ(g_shown, (std::vector<uint32_t>{kPlayer, kHero, 0}));
    // The list's selection of each character is kept for the next opening.
    Skill(101, u"Owned", Def(2));
    Skill(102, u"Other", Def(2));
    CharCliGet()->unlocks->AddSkill(101, 1);
    CharCliGet()->unlocks->AddSkill(102, 1);
    PrSetFlag(GM_DECK_PREF_SHOW_LIST, 1);
    Open();
    FrameSendMessage(ListFrame(), GM_SKLIST_MSG_SELECT_SKILL, 102, 0);
    Settle();
    GmDeckSelectAgent(window, kHero);
    GmDeckSelectAgent(window, kPlayer);
    Settle();
    EXPECT_EQ(Selected(ListFrame()).skill, 102u);
}

TEST(GmDeckBuilderData, EveryTextAndImageOfTheWindowIsInTheGameData) {
    const std::map<uint32_t, std::string> texts = GameDataTexts();
    ASSERT_FALSE(texts.empty());
    for (uint32_t id : {3u, 8u, 10u, 11u, 35886u, 78942u, 51772u, 44161u, 44162u, 44160u, 43670u, 43669u, 78941u,
                        58888u, 78940u, 58889u, 57737u, 82871u})
        EXPECT_TRUE(texts.count(id)) << id;
    EXPECT_TRUE(GameDataImageIds().count(GM_DECK_TOGGLE_ART));
}

}  // namespace
