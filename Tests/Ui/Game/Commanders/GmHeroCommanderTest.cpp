// The hero commander registry over the party's hero list and the hero
// pool: slots kept from join to leave and reused lowest first, positions
// among the player's own heroes, the renumbering broadcast, the sync after a
// party change reopening only the windows stored as open, and heroes the
// server sends beyond the seven slots refused with a log line.
#include <algorithm>

#include "Client/State/PlaceholderPartyHeroes.h"
#include "Engine/Dx/DxAdapter.h"
#include "Engine/Dx9/Dx9Bind.h"
#include "Platform/Gfx/GfxMachine.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Tests/Client/State/CharCliFixture.h"
#include "Tests/Shell/PrTestStore.h"
#include "Ui/Game/Commanders/GmHeroCommander.h"
#include "Ui/Game/GmContext.h"

namespace {

std::vector<std::pair<uint32_t, uint32_t>> g_heard;  // {code, value}
uint32_t HearCommanders(FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
    if (r->msg == GM_HERO_COMMANDER_NOTE_RENUMBERED || r->msg == GM_HERO_COMMANDER_NOTE_OPEN) {
        g_heard.push_back({r->msg, uint32_t(w)});
        return 0;
    }
    return FrameCallNext(r, w, l);
}

constexpr uint32_t kOwn = 7, kOther = 8;

class GmHeroCommanderTest : public CharCliStores {
protected:
    prtest::ScratchArchive archive;
    void SetUp() override {
        CharCliStores::SetUp();
        GfxMachine none = GfxMachineUsual();
        none.hasD3D8 = none.hasD3D9 = false;
        GfxSetMachine(none);
        PrResetForTest();
        PrLoad();
        MsCliTestSetPlayerNumber(kOwn);
        GmContextCreate();
        const FrameId f = FrameCreate(root_, 0, 2, HearCommanders, 0, nullptr);
        FrameRegisterBroadcast(f, GM_HERO_COMMANDER_NOTE_RENUMBERED);
        FrameRegisterBroadcast(f, GM_HERO_COMMANDER_NOTE_OPEN);
        g_heard.clear();
    }
    void TearDown() override {
        GmContextDestroy();
        PyCliPlaceholderSetHeroes({});
        MsCliTestSetPlayerNumber(0);
        PrResetForTest();
        Dx9BindShutdown();
        DxBindUnload();
        GfxSetMachine(GfxMachineUsual());
        CharCliStores::TearDown();
    }
    // The own party's hero list: {hero, owner}; hero h is agent 100 + h.
    static void Party(std::vector<std::pair<uint32_t, uint32_t>> heroes) {
        std::vector<PyCliHeroEntry> list;
        for (auto [hero, owner] : heroes) list.push_back({100 + hero, owner, hero, {}});
        PyCliPlaceholderSetHeroes(list);
    }
    // Hero h in the pool and activated as agent 100 + h.
    static void Activate(uint32_t hero) {
        CharCliHeroPoolRecord pool{};
        pool.hero = hero;
        ASSERT_EQ(HeroDataAdd(pool), nullptr);
        ASSERT_EQ(HeroActivate(hero, 100 + hero, 0, 0), nullptr);
    }
    // {slot, index} of a hero, {-1, -1} without record.
    static std::pair<int32_t, int32_t> Where(uint32_t hero) {
        const GmHeroCommander* r = GmHeroCommanderFind(hero);
        return r ? std::pair<int32_t, int32_t>{int32_t(r->slot), r->index} : std::pair<int32_t, int32_t>{-1, -1};
    }
    // The heroes of the occupied slots in slot order, by the iterator.
    static std::vector<uint32_t> Walk() {
        std::vector<uint32_t> heroes;
        uint32_t it = 0;
        while (const GmHeroCommander* r = GmHeroCommanderNext(&it)) heroes.push_back(r->heroId);
        return heroes;
    }
    static size_t Logged(const char* part) {
        return size_t(std::count_if(g_log.begin(), g_log.end(),
                                    [&](const std::string& s) { return s.find(part) != std::string::npos; }));
    }
    using Heard = std::vector<std::pair<uint32_t, uint32_t>>;
    using P = std::pair<int32_t, int32_t>;
};

// Three heroes join (slots 0, 1, 2) between another player's heroes; the
// second leaves: its slot is freed, the third keeps slot 2, moves up to
// position 1 and its agent is broadcast; the next hero to join takes slot 1.
TEST_F(GmHeroCommanderTest, AHeroKeepsItsSlotWhileTheOnesBeforeItLeave) {
    for (uint32_t h : {2u, 3u, 4u, 5u}) Activate(h);
    Party({{9, kOther}, {2, kOwn}, {3, kOwn}, {8, kOther}, {4, kOwn}});
    for (uint32_t h : {4u, 2u, 3u}) ASSERT_NE(GmHeroCommanderAdd(h), nullptr) << h;
    EXPECT_EQ(Where(2), P(1, 0));
    EXPECT_EQ(Where(3), P(2, 1));
    EXPECT_EQ(Where(4), P(0, 2)) << "joined first: slot 0, but third of the own heroes";
    EXPECT_EQ(GmHeroIndexOf(9), -1) << "another player's hero";
    EXPECT_EQ(GmHeroIndexOf(4), 2);

    Party({{9, kOther}, {2, kOwn}, {8, kOther}, {4, kOwn}});
    GmHeroCommanderRemove(3);
    EXPECT_EQ(Where(3), P(-1, -1));
    EXPECT_EQ(Where(4), P(0, 1));
    EXPECT_EQ(Where(2), P(1, 0)) << "before the one that left: unchanged";
    EXPECT_EQ(g_heard, (Heard{{GM_HERO_COMMANDER_NOTE_RENUMBERED, 104}}));
    EXPECT_EQ(GmHeroCommanderBySlot(2), nullptr);
    EXPECT_EQ(Walk(), (std::vector<uint32_t>{4, 2}));

    Party({{2, kOwn}, {4, kOwn}, {5, kOwn}});
    ASSERT_NE(GmHeroCommanderAdd(5), nullptr);
    EXPECT_EQ(Where(5), P(2, 2)) << "the freed slot is reused";
    EXPECT_EQ(Walk(), (std::vector<uint32_t>{4, 2, 5}));
    ASSERT_NE(GmHeroCommanderBySlot(2), nullptr);
    EXPECT_EQ(GmHeroCommanderBySlot(2)->heroId, 5u);
    for (uint32_t slot : {7u, 8u, 38u}) EXPECT_EQ(GmHeroCommanderBySlot(slot), nullptr) << slot;
    GmHeroCommanderRemove(77);  // no record: nothing
    EXPECT_EQ(Walk(), (std::vector<uint32_t>{4, 2, 5}));
}

// A sync removes the heroes that left, keeps the slots of those that stay,
// gives the new ones the free slots and their positions, and asks to reopen
// exactly the windows whose stored placement says open (preferences 51..53
// for slots 0..2, 94..97 for slots 3..6).
TEST_F(GmHeroCommanderTest, SyncFollowsThePartyAndReopensTheWindowsStoredOpen) {
    Party({{2, kOwn}, {3, kOwn}, {4, kOwn}});
    GmHeroCommanderSync();
    EXPECT_EQ(Walk(), (std::vector<uint32_t>{2, 3, 4}));
    EXPECT_TRUE(g_heard.empty()) << "no window stored as open";

    const uint32_t prefs[GM_HERO_COMMANDER_SLOTS] = {51, 52, 53, 94, 95, 96, 97};
    for (uint32_t s = 0; s < GM_HERO_COMMANDER_SLOTS; ++s) EXPECT_EQ(GmHeroCommanderWindowPref(s), prefs[s]) << s;
    PrSetWindowVisible(52, 1);  // hero 3's window
    PrSetWindowVisible(94, 1);  // slot 3: the new hero 7's window
    g_heard.clear();
    Party({{4, kOwn}, {6, kOther}, {5, kOwn}, {3, kOwn}, {7, kOwn}, {8, kOwn}});
    GmHeroCommanderSync();
    EXPECT_EQ(Where(2), P(-1, -1));
    EXPECT_EQ(Where(4), P(2, 0));
    EXPECT_EQ(Where(5), P(0, 1)) << "the lowest free slot";
    EXPECT_EQ(Where(3), P(1, 2));
    EXPECT_EQ(Where(7), P(3, 3));
    EXPECT_EQ(Where(8), P(4, 4));
    EXPECT_EQ(Where(6), P(-1, -1)) << "another player's hero";
    EXPECT_EQ(g_heard, (Heard{{GM_HERO_COMMANDER_NOTE_OPEN, 3}, {GM_HERO_COMMANDER_NOTE_OPEN, 7}}));
}

// Heroes from the server that the seven slots cannot take, or that the
// party does not list as the player's, get no record and a log line; the
// records already kept stay as they were.
TEST_F(GmHeroCommanderTest, HeroesBeyondTheSevenSlotsAreRefusedAndLogged) {
    std::vector<std::pair<uint32_t, uint32_t>> nine;
    for (uint32_t h = 1; h <= 9; ++h) nine.push_back({h, kOwn});
    Party(nine);
    GmHeroCommanderSync();
    EXPECT_EQ(Walk(), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Logged("more than 7 heroes"), 1u);
    EXPECT_EQ(GmHeroCommanderAdd(8), nullptr);
    EXPECT_EQ(Logged("hero 8 gets no commander window"), 1u);
    EXPECT_EQ(GmHeroCommanderAdd(40), nullptr) << "not in the party";
    EXPECT_EQ(Logged("hero 40 joined but is not"), 1u);
    Party({{1, kOther}, {2, kOwn}});
    EXPECT_EQ(GmHeroCommanderAdd(1), nullptr) << "another player's";
    EXPECT_EQ(Walk(), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7}));
    for (uint32_t h = 1; h <= 7; ++h) EXPECT_EQ(Where(h), P(int32_t(h - 1), int32_t(h - 1))) << h;

    // A hero that moves up but is missing from the pool keeps its title:
    // logged, no broadcast.
    g_heard.clear();
    GmHeroCommanderRemove(6);
    EXPECT_EQ(Where(7), P(6, 5));
    EXPECT_TRUE(g_heard.empty());
    EXPECT_EQ(Logged("hero 7 moved up but has no agent"), 1u);
}

}  // namespace
