// The world map's location rules: what a location shows by its map type,
// flags, point and the character's reached maps (a part of a map answering
// for its parent), the entry ports a character may sail to in chapter
// order, and when the path trail shows.
#include <gtest/gtest.h>

#include <vector>

#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuest.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Tests/Ui/Map/MapFixture.h"
#include "Ui/Map/GmMapHelpers.h"

namespace {

constexpr uint32_t T = GM_MAP_LOCATION_TRAVEL, G = GM_MAP_LOCATION_TAG, N = GM_MAP_LOCATION_NAME;

class GmMapLocationTest : public ::testing::Test {
protected:
    void SetUp() override {
        block = maptest::Context();
        CharCliGet();
    }
    void TearDown() override {
        ConstMissionPlaceholderReset();
        MsCliPlaceholderSetObserving(0);
        MsCliTestSetChapterMasks(0, 0);
        ExeSetContext(nullptr);
        PropDestroy(block);
    }
    static void Visit(uint32_t map) { CharCliBitSet(CharCliGet()->quests->missions[4], map, true); }
    static void Map(uint32_t id, uint32_t type, uint32_t flags, bool point, uint32_t continent = 1) {
        MissionDef m{};
        m.mapType = type;
        m.flags = flags;
        m.continent = continent;
        if (point) m.mapPoint[0] = m.mapPoint[1] = 100;
        ConstMissionPlaceholderSet(id, m);
    }
    PropBlock* block = nullptr;
};

}  // namespace

TEST_F(GmMapLocationTest, WhatALocationShowsFollowsItsTypeFlagsPointAndVisits) {
    struct Case {
        const char* what;
        uint32_t    type, flags;
        bool        point, visited;
        uint32_t    want;
    } cases[] = {
        {"a town, visited", 1, 0, true, true, T | G | N},
        {"a town, not visited", 1, 0, true, false, 0},
        {"a town always known", 1, 0x10000, true, false, T | G | N},
        {"a town hidden on the map", 1, 0x20 | 0x10000, true, true, 0},
        {"a town without a point", 1, 0, false, true, 0},
        {"an explorable area, visited", 2, 0, true, true, N},
        {"an explorable area without a point", 2, 0, false, true, N},
        {"an explorable area, not visited", 2, 0, true, false, 0},
        {"type 14", 14, 0x10000, true, true, 0},
        {"type 17", 17, 0, true, true, G},
        {"type 18 without a point", 18, 0, false, true, 0},
    };
    uint32_t id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Map(id, c.type, c.flags, c.point);
        if (c.visited) Visit(id);
        EXPECT_EQ(GmMapGetLocationFlags(id), c.want);
        ++id;
    }
    // An explorable area nobody reached shows its name while it is the map
    // of the character's active quest; a town so hidden does not show more.
    Map(150, 2, 0, true);
    Map(151, 1, 0, true);
    CharCliQuestStore& quests = *CharCliGet()->quests;
    CharCliQuestRecord q{};
    q.id = 7;
    q.map = 150;
    quests.quests.push_back(q);
    quests.active = 7;
    EXPECT_EQ(GmMapGetLocationFlags(150), N);
    quests.quests[0].map = 151;
    EXPECT_EQ(GmMapGetLocationFlags(151), N);
    EXPECT_EQ(GmMapGetLocationFlags(150), 0u);
    // Map ids past the table (877 is none) show nothing.
    EXPECT_EQ(GmMapGetLocationFlags(MISSION_MAP_COUNT), 0u);
    EXPECT_EQ(GmMapGetLocationFlags(~0u), 0u);
}

TEST_F(GmMapLocationTest, APartOfAMapAnswersWithItsParentsTypeFlagsAndVisits) {
    Map(20, 1, 0, true);
    MissionDef part{};
    part.mapType = 2;           // its own type would show the name only
    part.flags = 0x8000000;     // part of map 20
    part.parentMap = 20;
    ConstMissionPlaceholderSet(21, part);
    Visit(21);                  // its own visit does not count
    EXPECT_EQ(GmMapGetLocationFlags(21), 0u);
    Visit(20);
    EXPECT_EQ(GmMapGetLocationFlags(21), T | G | N);
}

TEST_F(GmMapLocationTest, EntryPortsComeInChapterOrderThenTheFirstChaptersThenTheFarPort) {
    // Ports of chapters 0, 1, 2 and 3; the account has chapters 1, 2 and 3,
    // the character reached the ports of 1 and 2 only.
    const uint32_t ports[4] = {30, 31, 32, 33};
    for (uint32_t n = 0; n < 4; ++n) {
        ConstMissionPlaceholderSetEntryPort(n, ports[n]);
        Map(ports[n], 1, 0, true, n == 2 ? 4 : 1);
    }
    Visit(31);
    Visit(32);
    MsCliTestSetChapterMasks(0x1 | 0x2 | 0x4 | 0x8, 0);
    std::vector<uint32_t> got{99};
    GmMapGetEntryPorts(1, &got);
    EXPECT_EQ(got, (std::vector<uint32_t>{32, 31, 30}));
    // Map 857 follows once reached when it lies on a listed port's continent.
    Map(857, 1, 0, true, 4);
    GmMapGetEntryPorts(1, &got);
    EXPECT_EQ(got, (std::vector<uint32_t>{32, 31, 30}));
    Visit(857);
    GmMapGetEntryPorts(1, &got);
    EXPECT_EQ(got, (std::vector<uint32_t>{32, 31, 30, 857}));
    // Reached ports of no owned chapter: none, and no first chapter's port.
    MsCliTestSetChapterMasks(0x1 | 0x8, 0);
    GmMapGetEntryPorts(1, &got);
    EXPECT_TRUE(got.empty());
    // An observer sails nowhere; a row past the world table has no ports.
    MsCliTestSetChapterMasks(0x1 | 0x2 | 0x4, 0);
    MsCliPlaceholderSetObserving(1);
    GmMapGetEntryPorts(1, &got);
    EXPECT_TRUE(got.empty());
    MsCliPlaceholderSetObserving(0);
    GmMapGetEntryPorts(9, &got);
    EXPECT_TRUE(got.empty());
}

TEST_F(GmMapLocationTest, TheTrailShowsInExplorableInstancesOfMapsThatAllowItAndTintsFollowTheFaction) {
    EXPECT_FALSE(GmMapShowTrail(0, 0));
    EXPECT_TRUE(GmMapShowTrail(1, 0));
    EXPECT_TRUE(GmMapShowTrail(2, 0x20000));
    EXPECT_FALSE(GmMapShowTrail(1, 0x40000));
    const uint32_t tints[][2] = {{0, 1}, {1, 2}, {2, 5}, {4, 5}, {~0u, 5}};
    for (const auto& t : tints) EXPECT_EQ(GmMapFactionTint(t[0]), t[1]) << t[0];
}
