// Every text the screens of the player's road ask for is in the game data of
// Tools/Data/MkData: the client says "text id N is missing from the data" once
// for each id a screen asks for and its string file holds empty, and the
// road from the login screen (with the box of a refused password) through
// character select, character creation and the load screen into the map
// says it for none.
#include "Tests/Integration/CreateRoadRun.h"
#include "Tests/Integration/RoadRun.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The ids the client reported missing in `err`, in order, each once.
std::vector<uint32_t> MissingIds(const std::string& err) {
    static const char kLine[] = "Vy: text id ";
    std::vector<uint32_t> ids;
    std::set<uint32_t>    seen;
    for (size_t at = err.find(kLine); at != std::string::npos; at = err.find(kLine, at + 1)) {
        const size_t end = err.find('\n', at);
        const std::string line = err.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.find(" is missing from the data") == std::string::npos) continue;
        const uint32_t id = uint32_t(std::stoul(line.substr(sizeof kLine - 1)));
        if (seen.insert(id).second) ids.push_back(id);
    }
    return ids;
}

TEST(ClientRoadTexts, EveryTextTheRoadsScreensAskForIsInTheData) {
    struct Leg {
        const char*              name;
        const char*              character;  // null: no start-up sign-in with the right password
        std::vector<std::string> args;
        const char*              until;
        std::vector<std::string> shown;      // texts the frame tree of the last step holds
    };
    const Leg legs[] = {
        {"the login screen", nullptr, {}, "login", {"E-mail address", "Password", "Account:"}},
        {"the box of a refused password",
         nullptr,
         {"-email", "ada@example.com", "-password", "not the password", "-character", "Ada Prime"},
         "login",
         {}},
        {"character select", "Nobody", {}, "select", {"Character Select", "2 of 11 character slots used"}},
        {"the load screen and the map", "Ada Prime", {}, "map", {}},
    };
    uint32_t salt = 71;
    for (const Leg& leg : legs) {
        SCOPED_TRACE(leg.name);
        roadrun::Options o;
        o.character = leg.character;
        o.args = leg.args;
        o.until = leg.until;
        o.salt = salt++;
        const roadrun::Result r = roadrun::Run(o);
        EXPECT_TRUE(r.ok) << r.err;
        EXPECT_EQ(MissingIds(r.err), std::vector<uint32_t>{}) << r.err;
        const std::string tree = roadrun::ReadFile(r.shots + "/" + leg.until + ".txt");
        for (const std::string& text : leg.shown)
            EXPECT_NE(tree.find(" text \"" + text + "\""), std::string::npos) << text << "\n" << tree;
        roadrun::Finish(r);
    }
    // Character creation, step by step, by the player's input.
    createroadrun::Host road;
    ASSERT_TRUE(road.Start(salt));
    const std::string shots = road.home + "/shots";
    ASSERT_EQ(mkdir(shots.c_str(), 0700), 0);
    const std::string err = road.Run("shots", {"VELMORA_ROAD_SHOTS=" + shots});
    EXPECT_NE(err.find("Vy: road shot create-name written"), std::string::npos) << err;
    EXPECT_EQ(MissingIds(err), std::vector<uint32_t>{}) << err;
}

}  // namespace
