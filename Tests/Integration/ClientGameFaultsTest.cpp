// The faults of the player's road through the client program itself, and
// its quitting: each fault says on the client what happened and leaves the
// preferences it stored before as they were; a quit signal in the map ends
// the client cleanly with its preferences saved, and they survive the next
// start.
#include "Tests/Integration/ClientGameRun.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

const char kGameViewUp[] = "Vy: map 12 entered as \"Ada Prime\"; the game view is up";

bool Holds(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

TEST(ClientGameQuit, ASignalInTheMapQuitsAndTheSavedPreferencesSurviveARestart) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        clientgame::Run run;
        ASSERT_TRUE(run.Prepare("vyclientquit"));
        int status;
        std::string err = run.Client("correct horse", "Ada Prime", [](const std::string& e) {
            return Holds(e, kGameViewUp);
        }, &status, signal);
        EXPECT_TRUE(clientgame::ExitedCleanly(status)) << err;
        EXPECT_TRUE(Holds(err, "Vy: UI shut down")) << err;
        // The sign-in remembered the account; the quit wrote it out.
        const std::string saved = clientgame::Profile(run.archive);
        EXPECT_TRUE(Holds(saved, "\r\nEmail=ada@example.com\r\n")) << saved;
        // The next start reads them and, signing nobody in, writes back
        // what it read.
        err = run.Client("not the password", "Ada Prime", [](const std::string& e) {
            return Holds(e, "Vy: an error box shows code ");
        }, &status, signal);
        EXPECT_TRUE(clientgame::ExitedCleanly(status)) << err;
        EXPECT_EQ(clientgame::Profile(run.archive), saved);
    }
}

TEST(ClientGameFaults, EachFaultSaysWhatHappenedAndKeepsTheStoredPreferences) {
    clientgame::Run run;
    ASSERT_TRUE(run.Prepare("vyclientfault"));
    int status;
    std::string err = run.Client("correct horse", "Ada Prime", [](const std::string& e) { return Holds(e, kGameViewUp); },
                                 &status);
    ASSERT_TRUE(clientgame::ExitedCleanly(status)) << err;
    const std::string before = clientgame::Profile(run.archive);
    ASSERT_TRUE(Holds(before, "\r\nEmail=ada@example.com\r\n")) << before;

    struct Case {
        const char*              name;
        const char*              password;
        const char*              character;
        std::function<void(ts::LoginWorld&)> set;
        const char*              dropWhen;  // the login server goes away once the client says this
        const char*              until;
        std::vector<const char*> said;
        bool                     sameProfile;
    };
    const Case cases[] = {
        {"the login is refused", "wrong horse", "Ada Prime", [](ts::LoginWorld&) {}, nullptr,
         "Vy: an error box shows code 003",
         {"Vy: login frame shows its dialog of kind 1 (\"Login\")"}, true},
        // Character select cannot work without the login link: it goes back
        // to the login with the error box of a lost connection.
        {"the login server goes away at character select", "correct horse", "Nobody", [](ts::LoginWorld&) {},
         "character select waits for a choice", "Vy: an error box shows code 007",
         {"Vy: the start-up character \"Nobody\" is not on this account; character select waits for a choice",
          "Vy: character select: the login server's link was lost; back to the login"},
         false},
        // The game server takes the link, never describes the instance and
        // drops the idle link.
        {"the game server never answers the travel", "correct horse", "Ada Prime",
         [](ts::LoginWorld& w) {
             w.instanceMapFile = 0;
             w.gameIdleMs = 3000;
             w.frameQueryMs = 600000;
         },
         nullptr, "Vy: an error box shows code 007",
         {"Vy: travel to map 0 requested (kind 1)", "Vy: the map world ended (result 7)"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t signedIn, dropped;
        {
            std::lock_guard<std::mutex> g(run.world->lock);
            run.world->instanceMapFile = 65288;
            run.world->gameIdleMs = 60000;
            run.world->frameQueryMs = 20000;
            run.world->dropLogin = false;
            c.set(*run.world);
            signedIn = run.world->signedIn;
            dropped = run.world->loginDropped;
        }
        err = run.Client(c.password, c.character, [&](const std::string& e) {
            std::lock_guard<std::mutex> g(run.world->lock);
            if (c.dropWhen && Holds(e, c.dropWhen)) run.world->dropLogin = true;
            return c.until ? Holds(e, c.until) : run.world->loginDropped > dropped;
        }, &status);
        EXPECT_TRUE(clientgame::ExitedCleanly(status)) << err;
        for (const char* line : c.said) EXPECT_TRUE(Holds(err, line)) << line << "\n" << err;
        EXPECT_FALSE(Holds(err, "the game view is up")) << err;
        EXPECT_FALSE(Holds(err, c.password)) << err;
        const std::string after = clientgame::Profile(run.archive);
        if (c.sameProfile) EXPECT_EQ(after, before);
        else EXPECT_TRUE(Holds(after, "\r\nEmail=ada@example.com\r\n")) << after;
        std::lock_guard<std::mutex> g(run.world->lock);
        EXPECT_EQ(run.world->signedIn - signedIn, std::string(c.password) == "correct horse" ? 1u : 0u);
    }
}

}  // namespace
