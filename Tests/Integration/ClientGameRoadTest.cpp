// The player's road in the map through the client program itself: the
// loopback game server puts the player's agent at the map's spawn point and
// its world's agents beside it (walkers, a turner, an item) into the agent
// world, and the game view stand-in reports them arriving and walking. The
// game link stays up as long as the client answers the server's frame-rate
// queries, and goes once it is idle past the server's limit. A walk of the
// player's agent the server scripts round the wall ahead of the spawn point
// ends at its goal.
#include "Tests/Integration/ClientGameRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

TEST(ClientGameRoad, AgentsArriveInTheMapAndWalkWhileTheLinkIsKeptAlive) {
    struct Case {
        const char* name;
        uint32_t    frameQueryMs;
        bool        linkKept;
    };
    // The server drops a link without client data for 10 s; the client
    // speaks on it only when asked. The limit is wide because the client
    // under a sanitizer on a machine loaded many times over its cores (as
    // CI runs it beside the rest of the suite) was once seen silent for
    // over 5 s just after entering the map. A client that stops answering
    // still fails: it loses the link, or answers fewer than eleven queries.
    const Case cases[] = {
        {"queried every second: the link outlives the idle limit", 1000, true},
        {"never queried again: the server drops the idle link", 600000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clientgame::Run run;
        run.world->gameIdleMs = 10000;
        run.world->frameQueryMs = c.frameQueryMs;
        ASSERT_TRUE(run.Prepare("vyclientgame"));
        int status;
        const std::string err = run.Client("correct horse", "Ada Prime", [&](const std::string& e) {
            if (!c.linkKept) return e.find("Vy: the map world ended") != std::string::npos;
            std::lock_guard<std::mutex> g(run.world->lock);
            // Twelve queries: the link has been up for longer than the idle limit.
            return clientgame::Count(e, "Vy: the game view sees agent ") >= 3 && run.world->frameQueries >= 12;
        }, &status);
        EXPECT_TRUE(clientgame::ExitedCleanly(status)) << err;
        EXPECT_NE(err.find("Vy: map 12 entered as \"Ada Prime\"; the game view is up"), std::string::npos) << err;
        EXPECT_NE(err.find("Vy: the game view sees 6 agents"), std::string::npos) << err;
        std::lock_guard<std::mutex> g(run.world->lock);
        if (c.linkKept) {
            // The walkers (agents 6 to 8) walk from their routes' starts; the
            // player's agent 5, the turner 9 and the item 10 stay.
            for (const char* walk : {"Vy: the game view sees agent 6 walk from (600, -5400) to ",
                                     "Vy: the game view sees agent 7 walk from (-800, -5000) to ",
                                     "Vy: the game view sees agent 8 walk from (-5400, 700) to "})
                EXPECT_NE(err.find(walk), std::string::npos) << walk << "\n" << err;
            for (const char* still : {"agent 5 walk", "agent 9 walk", "agent 10 walk"})
                EXPECT_EQ(err.find(still), std::string::npos) << still << "\n" << err;
            EXPECT_GT(run.world->turns, 0u);
            EXPECT_EQ(err.find("Vy: the map world ended"), std::string::npos) << err;
            uint32_t answers = 0;
            for (const ts::Request& q : run.world->game) answers += q.code == 11;
            EXPECT_GE(answers, 11u);
            EXPECT_GT(run.world->gameTicks, 50u);
        } else {
            EXPECT_EQ(run.world->gameEnded, "idle for 10000 ms") << err;
        }
    }
}

// The server walks the player's agent from the spawn point round the east
// end of the wall to the goal (Tools/Data/MkData/world.py's walk): the agent
// comes to a stop at the goal having walked the route's length, longer
// than the straight way through the wall.
TEST(ClientGameRoad, AScriptedWalkOfThePlayerEndsAtItsGoalRoundTheWall) {
    clientgame::Run run;
    run.world->playerWalk = ts::WorldWalkRoundTheWall();
    ASSERT_TRUE(run.Prepare("vyclientwalk"));
    const std::string stop = "Vy: the game view sees agent 5 come to a stop at (0, -1500) after ";
    int status;
    const std::string err =
        run.Client("correct horse", "Ada Prime", [&](const std::string& e) { return e.find(stop) != std::string::npos; },
                   &status);
    EXPECT_TRUE(clientgame::ExitedCleanly(status)) << err;
    const size_t at = err.find(stop);
    ASSERT_NE(at, std::string::npos) << err;
    // No stop on the way: the agent walked the legs one after the other.
    EXPECT_EQ(err.find("agent 5 come to a stop"), at + stop.find("agent 5")) << err;
    float route = 0, x = run.world->spawnX, y = run.world->spawnY;
    for (const auto& p : ts::WorldWalkRoundTheWall()) {
        route += std::hypot(p.first - x, p.second - y);
        x = p.first, y = p.second;
    }
    // The view counts the way from where it first sees the agent walk; on a
    // loaded machine the server's walk may have begun before the view was
    // up, so the way from the spawn point to there is added.
    const std::string from = "Vy: the game view sees agent 5 walk from (";
    const size_t seen = err.find(from);
    ASSERT_NE(seen, std::string::npos) << err;
    float fx = 0, fy = 0;
    ASSERT_EQ(std::sscanf(err.c_str() + seen + from.size(), "%f, %f", &fx, &fy), 2) << err;
    const float before = std::hypot(fx - run.world->spawnX, fy - run.world->spawnY);
    const float walked = std::stof(err.substr(at + stop.size()));
    EXPECT_NEAR(before + walked, route, 60.0f) << err;
    EXPECT_GT(walked, std::hypot(0.0f - run.world->spawnX, -1500.0f - run.world->spawnY) + 500.0f);
    std::lock_guard<std::mutex> g(run.world->lock);
    EXPECT_EQ(run.world->playerLegs, ts::WorldWalkRoundTheWall().size());
}

}  // namespace
