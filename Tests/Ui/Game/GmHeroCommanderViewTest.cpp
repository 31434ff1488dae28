// The game view follows the player's heroes for their commander windows:
// heroes joining get slots, the hero commander hotkey's request toggles
// the window of the hero's slot and hands it the hero's agent, a hero
// leaving closes its window before its record goes, and a party sync
// reopens the windows stored as open.
#include <gtest/gtest.h>

#include <vector>

#include "Base/rtl/Prop.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliHero.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderPartyHeroes.h"
#include "Engine/Agent/agint.h"
#include "Shell/Pr.h"
#include "Tests/Ui/Game/GmWindowHarness.h"
#include "Ui/Game/Commanders/GmHeroCommander.h"
#include "Ui/Game/GmContext.h"
#include "Ui/Game/GmWindow.h"
#include "Ui/Game/Commanders/GmAgentCommander.h"

namespace {

using namespace gmwindowtest;
constexpr uint32_t kOwn = 7;

class GmHeroCommanderView : public WindowTest {
protected:
    void SetUp() override {
        PropSetSlot(AG_WORLD_SLOT, AgWorldCreate());
        PropSetSlot(CHARCLI_SLOT, CharCliCreate());
        MsCliTestSetPlayerNumber(kOwn);
        GmContextCreate();
        WindowTest::SetUp();
        for (uint32_t hero : {2u, 3u, 4u}) {
            CharCliHeroPoolRecord pool{};
            pool.hero = hero;
            ASSERT_EQ(HeroDataAdd(pool), nullptr);
            ASSERT_EQ(HeroActivate(hero, 100 + hero, 0, 0), nullptr);
        }
    }
    void TearDown() override {
        WindowTest::TearDown();
        GmContextDestroy();
        PyCliPlaceholderSetHeroes({});
        MsCliTestSetPlayerNumber(0);
        CharCliDestroy(PropGetSlot(CHARCLI_SLOT));
        PropSetSlot(CHARCLI_SLOT, nullptr);
        AgWorldDestroy(PropGetSlot(AG_WORLD_SLOT));
        PropSetSlot(AG_WORLD_SLOT, nullptr);
    }
    // Hero h joins the own party (agent 100 + h) after the heroes listed.
    static void Join(std::vector<uint32_t> heroes) {
        std::vector<PyCliHeroEntry> list;
        for (uint32_t h : heroes) list.push_back({100 + h, kOwn, h, {}});
        PyCliPlaceholderSetHeroes(list);
        struct {
            uint32_t              party;
            const PyCliHeroEntry* hero;
        } joined{0, &PyCliGetHero(0, uint32_t(heroes.size() - 1))[0]};
        FrameBroadcast(GM_HERO_COMMANDER_NOTE_JOINED, reinterpret_cast<uintptr_t>(&joined), 0);
    }
    bool Open(uint32_t slot) const { return FrameGetChild(view, GmWindowChildId(slot)) != 0; }
    // The agents the open commander windows follow, by slot.
    std::vector<uint32_t> AgentsGiven() const {
        std::vector<uint32_t> agents;
        for (uint32_t slot = 0; slot < GM_HERO_COMMANDER_SLOTS; ++slot)
            if (const FrameId w = FrameGetChild(view, GmWindowChildId(slot))) agents.push_back(GmAgentCommanderGetAgent(w));
        return agents;
    }
};

TEST_F(GmHeroCommanderView, HeroesGetWindowsThatFollowThemFromJoinToLeave) {
    Join({2});
    Join({2, 3});
    ASSERT_NE(GmHeroCommanderFind(3), nullptr);
    EXPECT_EQ(GmHeroCommanderFind(3)->slot, 1u);
    // The hotkey's request for hero 3 opens window kind 1 with its agent;
    // again closes it.
    FrameBroadcast(GM_HERO_COMMANDER_NOTE_TOGGLE, 3, 0);
    EXPECT_TRUE(Open(1));
    EXPECT_EQ(AgentsGiven(), std::vector<uint32_t>{103});
    FrameBroadcast(GM_HERO_COMMANDER_NOTE_TOGGLE, 3, 0);
    EXPECT_FALSE(Open(1));
    // Hero 2 leaves with its window open: the window closes, hero 3 keeps
    // slot 1 and moves up to the first place.
    FrameBroadcast(GM_HERO_COMMANDER_NOTE_TOGGLE, 2, 0);
    ASSERT_TRUE(Open(0));
    PyCliPlaceholderSetHeroes({{103, kOwn, 3, {}}});
    const uint32_t left[3] = {0, 102, kOwn};
    FrameBroadcast(GM_HERO_COMMANDER_NOTE_LEFT, reinterpret_cast<uintptr_t>(left), 0);
    EXPECT_FALSE(Open(0));
    EXPECT_EQ(GmHeroCommanderFind(2), nullptr);
    EXPECT_EQ(GmHeroCommanderFind(3)->slot, 1u);
    EXPECT_EQ(GmHeroCommanderFind(3)->index, 0);
    // Another player's hero leaving changes nothing.
    const uint32_t other[3] = {0, 103, kOwn + 1};
    FrameBroadcast(GM_HERO_COMMANDER_NOTE_LEFT, reinterpret_cast<uintptr_t>(other), 0);
    EXPECT_NE(GmHeroCommanderFind(3), nullptr);
}

TEST_F(GmHeroCommanderView, APartySyncReopensTheWindowsStoredOpen) {
    PrSetWindowVisible(GmHeroCommanderWindowPref(1), 1);
    PyCliPlaceholderSetHeroes({{102, kOwn, 2, {}}, {104, kOwn, 4, {}}});
    FrameBroadcast(GM_HERO_COMMANDER_NOTE_PARTY, 0, 0);
    EXPECT_FALSE(Open(0));
    EXPECT_TRUE(Open(1));
    EXPECT_EQ(AgentsGiven(), std::vector<uint32_t>{104});
}

}  // namespace
