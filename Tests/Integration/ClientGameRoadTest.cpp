// The player's road in the map through the client program itself: the
// loopback game server puts the player's agent and walkers beside it into
// the agent world, and the game view stand-in reports them arriving and
// walking. The game link stays up as long as the client answers the
// server's frame-rate queries, and goes once it is idle past the server's
// limit.
#include "Tests/Integration/ClientGameRun.h"

#include <gtest/gtest.h>

namespace {

TEST(ClientGameRoad, AgentsArriveInTheMapAndWalkWhileTheLinkIsKeptAlive) {
    struct Case {
        const char* name;
        uint32_t    frameQueryMs;
        bool        linkKept;
    };
    // The server drops a link without client data for 5 s (time enough
    // for the map to load under a sanitizer); the client speaks on it only
    // when asked.
    const Case cases[] = {
        {"queried every second: the link outlives the idle limit", 1000, true},
        {"never queried again: the server drops the idle link", 600000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clientgame::Run run;
        run.world->gameIdleMs = 5000;
        run.world->frameQueryMs = c.frameQueryMs;
        ASSERT_TRUE(run.Prepare("vyclientgame"));
        int status;
        const std::string err = run.Client("correct horse", "Ada Prime", [&](const std::string& e) {
            if (!c.linkKept) return e.find("Vy: the map world ended") != std::string::npos;
            std::lock_guard<std::mutex> g(run.world->lock);
            // Twelve queries: the link has been up for over twice the idle limit.
            return clientgame::Count(e, "Vy: the game view sees agent ") >= 3 && run.world->frameQueries >= 12;
        }, &status);
        EXPECT_TRUE(clientgame::ExitedCleanly(status)) << err;
        EXPECT_NE(err.find("Vy: map 12 entered as \"Ada Prime\"; the game view is up"), std::string::npos) << err;
        EXPECT_NE(err.find("Vy: the game view sees 4 agents"), std::string::npos) << err;
        std::lock_guard<std::mutex> g(run.world->lock);
        if (c.linkKept) {
            // The walkers (agents 6 to 8) walk; the player's agent 5 stands.
            for (const char* walk : {"Vy: the game view sees agent 6 walk from (150, -150) to (150, ",
                                     "Vy: the game view sees agent 7 walk from (270, -150) to (270, ",
                                     "Vy: the game view sees agent 8 walk from (390, -150) to (390, "})
                EXPECT_NE(err.find(walk), std::string::npos) << walk << "\n" << err;
            EXPECT_EQ(err.find("agent 5 walk"), std::string::npos) << err;
            EXPECT_EQ(err.find("Vy: the map world ended"), std::string::npos) << err;
            uint32_t answers = 0;
            for (const ts::Request& q : run.world->game) answers += q.code == 11;
            EXPECT_GE(answers, 11u);
            EXPECT_GT(run.world->gameTicks, 50u);
        } else {
            EXPECT_EQ(run.world->gameEnded, "idle for 5000 ms") << err;
        }
    }
}

}  // namespace
