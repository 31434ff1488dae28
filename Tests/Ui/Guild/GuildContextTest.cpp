// The guild window's state: one for the UI's life, zeroed by a reset (a new
// account) and freed once; a second creation and a read without one are
// the caller's faults. Travel to and from the guild hall by the map.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "Client/State/GuCli.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Tests/Client/State/GuCliFeed.h"
#include "Ui/Guild/GuildContext.h"

namespace {

TEST(GuildContext, TheStateOutlivesWindowsUntilResetAndIsMadeOnce) {
    ASSERT_FALSE(GuildWindowStateExists());
    GuildContextCreate();
    GuildWindowState* s = GuildWindowStateGet();
    EXPECT_EQ(s->lastPage, 0u);
    s->lastPage = 3;
    s->collapsedRanks = 0x24;
    s->collapsedRoles = 0x2;
    EXPECT_EQ(GuildWindowStateGet()->lastPage, 3u);
    GuildWindowStateReset();
    EXPECT_EQ(s->lastPage, 0u);
    EXPECT_EQ(s->collapsedRanks, 0u);
    EXPECT_EQ(s->collapsedRoles, 0u);
    EXPECT_DEATH(GuildWindowStateCreate(), "");
    GuildWindowStateDestroy();
    EXPECT_FALSE(GuildWindowStateExists());
    GuildWindowStateReset();    // nothing to reset
    GuildWindowStateDestroy();  // nothing to free
    EXPECT_DEATH(GuildWindowStateGet(), "");
}

}  // namespace

namespace {

std::vector<std::pair<uint32_t, std::vector<uint8_t>>> g_travel;
void CatchTravel(uint32_t msg, const void* data) {
    const auto* b = static_cast<const uint8_t*>(data);
    g_travel.push_back({msg, b ? std::vector<uint8_t>(b, b + 16) : std::vector<uint8_t>{}});
}

// Travel to the hall by the current map's continent and the player's place:
// in the own hall (type 4, own flag 0x4 clear) the leave request, elsewhere
// the own hall's record; while observing, the current map does not decide.
TEST(GuildTravel, TheMapDecidesWhetherToTravelToTheHallOrLeaveIt) {
    GuCliSetNotify([](uint32_t, const void*, uint32_t) {});
    GuildSetBroadcast(CatchTravel);
    GuCliFeed(charclitest::R(GUCLI_MSG_STATE).U(4).U(5));
    GuCliFeed(GuCliGuildRecord(4, u"Own", 40));
    g_travel.clear();
    EXPECT_FALSE(GuildTravelOrLeaveHall()) << "no hall record yet";
    EXPECT_TRUE(g_travel.empty());
    charclitest::R hall(GUCLI_MSG_HALL);
    for (uint8_t i = 0; i < 16; ++i) hall.b.push_back(uint8_t(0xA0 + i));
    GuCliFeed(hall);
    struct Case {
        uint32_t continent, mapType;
        bool     observing, allows, inHall;
    };
    const Case cases[] = {
        {2, 1, false, true, false},
        {1, 1, false, false, false},
        {1, 1, true, true, false},  // the last map entered without observing decides
        {2, 4, false, true, true},
    };
    constexpr uint32_t kMap = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "continent " << c.continent << " type " << c.mapType);
        MissionDef def{};
        def.continent = c.continent;
        def.mapType = c.mapType;
        ConstMissionPlaceholderSet(kMap, def);
        MsCliTestSetMap(kMap);
        MsCliPlaceholderSetObserving(c.observing);
        EXPECT_EQ(GuildMapAllowsHallTravel(), c.allows);
        EXPECT_EQ(GuildIsInHallMap(), c.inHall);
        g_travel.clear();
        EXPECT_TRUE(GuildTravelOrLeaveHall());
        ASSERT_EQ(g_travel.size(), 1u);
        EXPECT_EQ(g_travel[0].first, c.inHall ? GUILD_NOTE_LEAVE_HALL : GUILD_NOTE_TRAVEL_HALL);
        if (!c.inHall) {
            EXPECT_EQ(g_travel[0].second[0], 0xA0);
        }
    }
    // On a hall map of a guild whose flag 0x4 is set, the own hall is elsewhere.
    GuCliFeed(GuCliGuildRecord(4, u"Own", 40, 0, 0, 0, 7, 0x4));
    EXPECT_FALSE(GuildIsInHallMap());
    MsCliPlaceholderSetObserving(0);
    MsCliTestSetMap(0);
    ConstMissionPlaceholderReset();
    GuildSetBroadcast(nullptr);
    GuCliReset();
    GuCliSetNotify(nullptr);
}

}  // namespace
