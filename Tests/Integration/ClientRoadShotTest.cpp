// The player's road through the client program with its pictures: beside
// the loopback login and game servers, on the game data of Tools/Data/MkData,
// the client shows the login screen, signs in with its start-up account,
// reaches character select, plays the start-up character through the load
// screen into the map, and writes the picture and the frame tree of every
// screen it settles on (VELMORA_ROAD_SHOTS). Tools/Refs/Integration/road-shots checks each
// frame tree and picture against what the client's forms give, and the
// map's picture against the world view model (Tools/Refs/Integration/world-view-model); the
// road runs on the Direct3D 9 and the Direct3D 8 back end, whose pictures of
// the pre-game screens agree.
// Under Xvfb the same road runs in a real window, whose screenshot is the
// headless picture. Each step of the character creation screen is taken on
// the creation road (Tests/Integration/CreateRoadRun.h), which opens it and
// goes through it with the player's input, on both back ends too.
#include "Tests/Integration/CreateRoadRun.h"
#include "Tests/Integration/RoadRun.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "Ui/Pregame/CharCreate.h"
#include "Ui/Pregame/CrAppearance.h"
#include "Ui/Pregame/CrContext.h"
#include "Ui/Pregame/UiGame.h"
#include "Ui/Pregame/UiRoot.h"

namespace {

using roadrun::Command;

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

std::string RoadShots() { return std::string(VY_PYTHON3) + " " + Quoted(std::string(VY_SOURCE_DIR) + "/Tools/Refs/Integration/road-shots"); }

bool Has(const std::vector<std::string>& v, const std::string& s) {
    for (const std::string& e : v)
        if (e == s) return true;
    return false;
}

// The parts of the road: each run ends at the shot of its last step.
struct Leg {
    const char*              name;
    const char*              character;  // null: no start-up sign-in, the login screen waits
    const char*              until;
    std::vector<std::string> steps;      // the steps whose shots are checked
    bool                     world = false;  // the player's input in the world follows `until`
};
// The player's input in the world, step by step after the map's shot: W held
// walks, D held turns the character, the wheel zooms out, a click
// on the ground walks there, K opens the skills window and K again closes
// it, Enter opens the chat's line, a line typed there goes out with Enter
// and the server's echo of it shows in the chat log. Each step's shot is
// asked for once its input is in.
const Leg kLegs[] = {
    {"the login screen", nullptr, "login", {"login"}},
    {"character select", "Nobody", "select", {"select"}},
    {"the load screen and the map", "Ada Prime", "map", {"load", "map", "walk", "turn", "zoom", "ground", "window", "closed",
                                                     "chat"},
     true},
};

// Set-1 scan codes of the keys the world road presses.
constexpr uint32_t kScanW = 0x11, kScanD = 0x20, kScanK = 0x25, kScanEnter = 0x1C;
// The line the chat step types, and what the chat client sends for it on
// the chat's first tab (the all channel, prefix '!'). The road-shots rule of
// the step looks for the same words in the log.
constexpr const char* kChatTyped = "hello road";
constexpr const char16_t* kChatSent = u"!hello road";
constexpr uint32_t kChatRequest = 106;

// Drives the world steps through the road shots' input requests.
struct WorldRoad {
    std::shared_ptr<ts::LoginWorld> world;
    size_t      at = 0;        // the next phase
    int         cx = 0, cy = 0;  // the picture's middle, in pixels
    int         w = 0, h = 0;
    std::chrono::steady_clock::time_point turnStart;
    bool Send(const std::string& shots, const std::string& lines) { return roadrun::SendInput(shots, lines); }
    uint32_t Requests(uint32_t code) { return roadrun::GameRequests(*world, code); }
    static bool Written(const std::string& err, const std::string& step) { return roadrun::ShotWritten(err, step); }
    static std::string Key(const char* upOrDown, uint32_t code) { return roadrun::KeyLine(upOrDown, code); }
    static std::string Press(uint32_t code) { return roadrun::PressLines(code); }
    static std::string Click(int x, int y) {
        const std::string at = std::to_string(x) + " " + std::to_string(y) + "\n";
        return "move " + at + "down 1 " + at + "up 1 " + at;
    }
    static std::string Wheel(int notches, int x, int y) {
        return "wheel " + std::to_string(notches) + " " + std::to_string(x) + " " + std::to_string(y) + "\n";
    }
    // True once every step is written and the client may be asked to quit.
    bool Drive(const std::string& err, const std::string& shots) {
        switch (at) {
        case 0: {
            // The picture's size from the map's tree ("screen N pixels W H").
            std::istringstream tree(roadrun::ReadFile(shots + "/map.txt"));
            std::string word;
            uint32_t screen = 0;
            if (!(tree >> word >> screen >> word >> w >> h) || w <= 0 || h <= 0) return false;
            cx = w / 2;
            cy = h / 2;
            if (Send(shots, Key("down", kScanW))) ++at;
            return false;
        }
        case 1: {
            // W stays down until the server has walked the agent for it.
            uint32_t answered;
            {
                std::lock_guard<std::mutex> g(world->lock);
                answered = world->playerWalksAnswered;
            }
            if (answered >= 2 && Send(shots, Key("up", kScanW) + "shot walk\n")) ++at;
            return false;
        }
        case 2:
            if (Written(err, "walk") && Send(shots, Key("down", kScanD))) {
                turnStart = std::chrono::steady_clock::now();
                ++at;
            }
            return false;
        case 3:
            // D is held for a second, as a person holds it to turn round.
            if (std::chrono::steady_clock::now() - turnStart >= std::chrono::seconds(1) &&
                Send(shots, Key("up", kScanD) + "shot turn\n"))
                ++at;
            return false;
        case 4:
            if (Written(err, "turn") && Send(shots, Wheel(-2, cx, cy) + "shot zoom\n")) ++at;
            return false;
        case 5: {
            // The ground below the middle, short of the player's agent.
            const int x = cx + w / 6, y = cy + h / 3;
            if (Written(err, "zoom") && Send(shots, Click(x, y) + "shot ground\n")) ++at;
            return false;
        }
        case 6:
            if (Written(err, "ground") && Send(shots, Press(kScanK) + "shot window\n")) ++at;
            return false;
        case 7:
            if (Written(err, "window") && Send(shots, Press(kScanK) + "shot closed\n")) ++at;
            return false;
        case 8:
            if (Written(err, "closed") &&
                Send(shots, Press(kScanEnter) + "text " + kChatTyped + "\n" + Press(kScanEnter)))
                ++at;
            return false;
        case 9:
            // The shot once the server has the line (its echo follows at once).
            if (Requests(kChatRequest) >= 1 && Send(shots, "shot chat\n")) ++at;
            return false;
        default:
            return Written(err, "chat");
        }
    }
};

struct BackEnd {
    const char*              name;
    std::vector<std::string> args;
    const char*              line;  // what the client says of its device
};
const BackEnd kBackEnds[] = {
    {"Direct3D 9", {}, "(back end 3)"},
    {"Direct3D 8", {"-dx8"}, "(back end 2)"},
};

// The game camera and the player's agent a world step's shot was taken
// with (its ".camera" file).
struct ShotCamera {
    bool  ok = false;
    float eye[3] = {}, target[3] = {}, agent[2] = {}, facing[2] = {};
    float FacingAngle() const { return std::atan2(facing[1], facing[0]) * 57.29578f; }
    float Distance() const { return std::hypot(target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]); }
};
ShotCamera ReadCamera(const std::string& path) {
    ShotCamera c;
    std::istringstream in(roadrun::ReadFile(path));
    std::string word;
    int got = 0;
    while (in >> word) {
        if (word == "eye" && in >> c.eye[0] >> c.eye[1] >> c.eye[2]) got |= 1;
        else if (word == "target" && in >> c.target[0] >> c.target[1] >> c.target[2]) got |= 2;
        else if (word == "agent" && in >> c.agent[0] >> c.agent[1]) got |= 4;
        else if (word == "facing" && in >> c.facing[0] >> c.facing[1]) got |= 8;
    }
    c.ok = got == 15;
    return c;
}

// What each world step did, read from the cameras of its shot and the one
// before: W walked the agent ahead, D turned it round, the wheel took the
// camera farther back, the click on the ground walked the agent again.
void WorldStepsMoved(const std::string& shots) {
    const ShotCamera map = ReadCamera(shots + "/map.camera"), walk = ReadCamera(shots + "/walk.camera"),
                     turn = ReadCamera(shots + "/turn.camera"), zoom = ReadCamera(shots + "/zoom.camera"),
                     ground = ReadCamera(shots + "/ground.camera");
    ASSERT_TRUE(map.ok && walk.ok && turn.ok && zoom.ok && ground.ok);
    EXPECT_GT(std::hypot(walk.agent[0] - map.agent[0], walk.agent[1] - map.agent[1]), 100.0f) << "W walked nowhere";
    float turned = std::fabs(turn.FacingAngle() - walk.FacingAngle());
    turned = std::min(turned, 360.0f - turned);
    EXPECT_GT(turned, 20.0f) << "D held did not turn the character";
    EXPECT_GT(zoom.Distance(), turn.Distance() + 20.0f) << "the wheel did not take the camera farther";
    EXPECT_GT(std::hypot(ground.agent[0] - zoom.agent[0], ground.agent[1] - zoom.agent[1]), 50.0f)
        << "the click on the ground walked nowhere";
}

// Runs every leg on both back ends; `check` is given each leg's result and
// the back end (0 Direct3D 9, 1 Direct3D 8) while the shots are there.
template <class Check>
void EveryLegOnBothBackEnds(Check check) {
    for (size_t b = 0; b < 2; ++b) {
        const BackEnd& backEnd = kBackEnds[b];
        for (const Leg& leg : kLegs) {
            SCOPED_TRACE(std::string(backEnd.name) + ", " + leg.name);
            roadrun::Options o;
            o.args = backEnd.args;
            o.character = leg.character;
            o.until = leg.until;
            o.env = {"VELMORA_GFX=headless"};
            auto road = std::make_shared<WorldRoad>();
            if (leg.world) {
                road->world = o.world = std::make_shared<ts::LoginWorld>();
                o.drive = [road](const std::string& err, const std::string& shots) { return road->Drive(err, shots); };
                o.limitMs = 240000;
            }
            const roadrun::Result r = roadrun::Run(o);
            if (leg.world) {
                EXPECT_EQ(road->at, 10u) << "the world road stopped at its phase " << road->at << "\n" << r.err;
                // W walked the agent ahead (requests in a direction), the
                // click on the ground walked it to a point.
                EXPECT_GE(road->Requests(67), 1u) << r.err;
                EXPECT_GE(road->Requests(68), 1u) << r.err;
                // The typed line went out once, with the first tab's prefix.
                std::vector<std::u16string> chats;
                {
                    std::lock_guard<std::mutex> g(road->world->lock);
                    for (const ts::Request& q : road->world->game)
                        if (q.code == kChatRequest && !q.texts.empty()) chats.push_back(q.texts[0]);
                }
                EXPECT_EQ(chats, std::vector<std::u16string>{kChatSent}) << r.err;
                WorldStepsMoved(r.shots);
            }
            EXPECT_TRUE(r.ok) << r.err;
            EXPECT_NE(r.err.find(backEnd.line), std::string::npos) << r.err;
            std::string steps;
            for (const std::string& s : leg.steps) {
                EXPECT_TRUE(Has(r.steps, s)) << "no shot of " << s << "\n" << r.err;
                steps += " " + s;
            }
            check(r, leg, b, steps);
            roadrun::Finish(r);
        }
    }
}

// The creation screen's steps, in the order the road takes them.
const std::vector<std::string> kCreationSteps = {"create",     "create-profession", "create-sex", "create-appearance",
                                                 "create-body", "create-name"};
std::string CreationSteps() {
    std::string steps;
    for (const std::string& s : kCreationSteps) steps += " " + s;
    return steps;
}

// The options the hair style grid of an appearance shot's frame tree
// offers: its cells that are shown and enabled.
uint32_t HairStyleCells(const std::string& tree) {
    std::istringstream in(tree);
    std::string line;
    std::getline(in, line);  // the screen
    std::vector<uint32_t> path;
    uint32_t n = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        uint32_t depth = 0, child = 0;
        std::string state;
        if (!(fields >> depth >> child >> state)) break;
        path.resize(depth);
        path.push_back(child);
        const std::vector<uint32_t> grid = {UI_ROOT_CHILD_GAME, UI_GAME_CHILD_CHAR_CREATE, CHAR_CREATE_CHILD_APPEARANCE,
                                            CR_GRID_HAIR_STYLE};
        if (path.size() == 5 && std::equal(grid.begin(), grid.end(), path.begin()) && child >= CR_PICK_FIRST_CELL &&
            state == "shown")
            ++n;
    }
    return n;
}

// Runs the creation road through the creation screen's steps on each back
// end in `backEnds` (indices of kBackEnds); `check` is given the shots'
// folder and the back end while the shots are there.
template <class Check>
void CreationOn(std::vector<size_t> backEnds, Check check) {
    for (size_t b : backEnds) {
        const BackEnd& backEnd = kBackEnds[b];
        SCOPED_TRACE(std::string(backEnd.name) + ", the creation screen");
        createroadrun::Host road;
        ASSERT_TRUE(road.Start(uint32_t(61 + b)));
        const std::string shots = road.home + "/shots";
        ASSERT_EQ(mkdir(shots.c_str(), 0700), 0);
        std::string args;
        for (const std::string& a : backEnd.args) args += (args.empty() ? "" : " ") + a;
        const std::string err =
            road.Run("shots", {"VELMORA_ROAD_SHOTS=" + shots, std::string(createroadrun::kArgsVar) + "=" + args});
        EXPECT_NE(err.find(backEnd.line), std::string::npos) << err;
        for (const std::string& step : kCreationSteps) {
            ASSERT_NE(err.find("create road: the " + step + " shot is written"), std::string::npos) << err;
            ASSERT_NE(err.find("Vy: road shot " + step + " written"), std::string::npos) << err;
        }
        // The profession step was taken once the server had set the
        // chapter's first profession, and left once it had set the picked one.
        EXPECT_NE(err.find("create road: the server set profession "), std::string::npos) << err;
        EXPECT_NE(err.find("create road: the server set the picked profession "), std::string::npos) << err;
        EXPECT_NE(err.find("create road: the sex step shows card 1"), std::string::npos) << err;
        // The appearance step offers the hair styles of the second sex in
        // the profession the server set last, the picked one, which the
        // creation tables tell from the chapter's first.
        std::vector<std::vector<uint32_t>> professions;  // (chapter, profession) asked for
        {
            std::lock_guard<std::mutex> g(road.world->lock);
            for (const ts::Request& q : road.world->game)
                if (q.code == 102 && q.numbers.size() >= 2) professions.push_back(q.numbers);
        }
        ASSERT_GE(professions.size(), 2u);
        const uint32_t chapter = professions.back()[0], first = professions.front()[1], picked = professions.back()[1];
        ASSERT_GE(chapter, 1u);
        const uint32_t slot = CrContextChapterSlot(0, int32_t(chapter));
        const uint32_t styles = CrOptionCount(CR_FIELD_HAIR_STYLE, slot, 1, picked);
        ASSERT_NE(styles, CrOptionCount(CR_FIELD_HAIR_STYLE, slot, 1, first)) << first << " " << picked;
        EXPECT_EQ(HairStyleCells(roadrun::ReadFile(shots + "/create-appearance.txt")), styles)
            << "the appearance step is not that of profession " << picked;
        check(shots, b);
    }
}

TEST(ClientRoadShot, CTEST_EveryStepsFrameTreeIsWhatTheFormsGiveOnBothBackEnds) {
    EveryLegOnBothBackEnds([](const roadrun::Result& r, const Leg& leg, size_t, const std::string& steps) {
        EXPECT_EQ(r.err.find("correct horse"), std::string::npos) << r.err;
        // No password in what the shots wrote.
        for (const std::string& s : leg.steps)
            EXPECT_EQ(roadrun::ReadFile(r.shots + "/" + s + ".txt").find("correct horse"), std::string::npos);
        std::string out;
        EXPECT_EQ(Command(RoadShots() + " trees " + Quoted(r.shots) + steps, &out), 0) << out;
    });
    CreationOn({0, 1}, [](const std::string& shots, size_t) {
        std::string out;
        EXPECT_EQ(Command(RoadShots() + " trees " + Quoted(shots) + CreationSteps(), &out), 0) << out;
    });
}

// The pictures of every step against the painted references, and the two
// back ends against each other.
TEST(ClientRoadShotPictures, CTEST_EveryStepsPictureIsTheReferenceOnBothBackEndsAndTheyAgree) {
    const std::string keep = TestScratchMake("vyroadkeep", "/tmp");
    ASSERT_FALSE(keep.empty());
    EveryLegOnBothBackEnds([&](const roadrun::Result& r, const Leg& leg, size_t b, const std::string& steps) {
        std::string out;
        EXPECT_EQ(Command(RoadShots() + " check " + Quoted(r.shots) + steps, &out), 0) << out;
        for (const std::string& s : leg.steps)
            std::system(("cp " + Quoted(r.shots + "/" + s + ".ppm") + " " +
                         Quoted(keep + "/" + s + "." + std::to_string(b) + ".ppm"))
                            .c_str());
    });
    CreationOn({0, 1}, [&](const std::string& shots, size_t) {
        std::string out;
        EXPECT_EQ(Command(RoadShots() + " check " + Quoted(shots) + CreationSteps(), &out), 0) << out;
    });
    // The steps over the world map (the map, and the creation screen over
    // the creation instance's map) are not compared across back ends: the
    // Direct3D 8 back end fogs the distance and the sky dome, the Direct3D 9
    // one draws no fog, and the clouds drift between the two runs. The
    // world view model checks each back end's map on its own.
    const std::vector<std::string> alike = {"login", "select", "load"};
    for (const std::string& s : alike) {
        SCOPED_TRACE(s);
        std::string out;
        EXPECT_EQ(Command(RoadShots() + " agree " + Quoted(keep + "/" + s + ".0.ppm") + " " +
                              Quoted(keep + "/" + s + ".1.ppm"),
                          &out),
                  0)
            << out;
    }
    if (!HasFailure()) childrun::RemoveTree(keep); else std::fprintf(stderr, "kept %s\n", keep.c_str());
}

// The checker itself: on the road's login shot, with the painted reference
// standing as the picture, it passes; a moved, a missing and a stray frame,
// a painted block and a text area without ink are each refused. On the
// map's shot it passes, and refuses the picture of the bare black clear and
// each part of the world (sky, lake, hut, snow, ground) painted over or the
// view moved.
// On the creation screen's steps' shots it passes; it refuses a picture
// without the creation frame's banner, one of the bare black clear, the
// picture of another step, a step's cards, grids, slider or panel not
// drawn, and a frame tree with another step's frame drawn or made.
TEST(ClientRoadShot, CTEST_TheCheckerRefusesEachKindOfFault) {
    roadrun::Options o;
    o.character = nullptr;
    o.until = "login";
    o.env = {"VELMORA_GFX=headless"};
    const roadrun::Result r = roadrun::Run(o);
    ASSERT_TRUE(r.ok) << r.err;
    std::string out;
    const std::string txt = Quoted(r.shots + "/login.txt"), ppm = Quoted(r.shots + "/login.ppm");
    // The reference as the picture, with ink where the support link is and
    // the client's own logo (compared on its own) where the logo goes.
    Command(RoadShots() + " check " + Quoted(r.shots) + " login", &out);
    const std::string logoBox = "(272,6,752,142)";
    const std::string paintInk =
        std::string(VY_PYTHON3) + " -c \"import sys;from PIL import Image;i=Image.open(sys.argv[1]).convert('RGB');"
                                  "[i.putpixel((x,y),(101,187,237)) for x in range(370,420) for y in range(562,566)];"
                                  "b=" + logoBox + ";i.paste(Image.open(sys.argv[2]).convert('RGB').crop(b),b);"
                                  "i.save(sys.argv[2],'PPM')\" " + Quoted(r.shots + "/login.ref.ppm") + " " + ppm;
    ASSERT_EQ(std::system(paintInk.c_str()), 0);
    ASSERT_EQ(Command(RoadShots() + " check " + Quoted(r.shots) + " login", &out), 0) << out;
    struct Fault {
        const char* name;
        std::string edit;   // a shell command changing the shot
        const char* said;   // what the checker reports
    };
    const Fault faults[] = {
        {"the login dialog moved right", "sed -i -E 's/^3 11 shown [0-9]+ /3 11 shown 340 /' " + txt,
         "the form places it"},
        {"the login dialog gone", "sed -i '/^3 11 /d' " + txt, "missing"},
        {"character select up over the login frame", "echo '2 1 shown 0 0 1024 768' >> " + txt, "expected gone"},
        {"the bottom bar hidden", "sed -i -E 's/^3 0 shown /3 0 hidden /' " + txt, "hidden, expected shown"},
        {"a block painted on the picture",
         std::string(VY_PYTHON3) + " -c \"import sys;from PIL import Image;i=Image.open(sys.argv[1]);"
                                   "i.paste((200,200,200),(0,200,300,300));i.save(sys.argv[1],'PPM')\" " + ppm,
         "compared pixels within 3"},
        {"no ink in the support link",
         std::string(VY_PYTHON3) + " -c \"import sys;from PIL import Image;i=Image.open(sys.argv[1]);"
                                   "b=(360,555,660,575);i.paste(Image.open(sys.argv[2]).crop(b),b);"
                                   "i.save(sys.argv[1],'PPM')\" " + ppm + " " + Quoted(r.shots + "/login.ref.ppm"),
         "no ink"},
        {"the logo missing",
         std::string(VY_PYTHON3) + " -c \"import sys;from PIL import Image;i=Image.open(sys.argv[1]);"
                                   "b=" + logoBox + ";i.paste(Image.open(sys.argv[2]).crop(b),b);"
                                   "i.save(sys.argv[1],'PPM')\" " + ppm + " " + Quoted(r.shots + "/login.ref.ppm"),
         "the logo's place differs from the data's logo"},
        {"the logo a few pixels down",
         std::string(VY_PYTHON3) + " -c \"import sys;from PIL import Image;i=Image.open(sys.argv[1]);"
                                   "b=" + logoBox + ";c=i.crop(b);i.paste(c,(b[0],b[1]+4));"
                                   "i.save(sys.argv[1],'PPM')\" " + ppm,
         "the logo's place differs from the data's logo"},
    };
    std::system(("cp " + txt + " " + txt + ".good; cp " + ppm + " " + ppm + ".good").c_str());
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        std::system(("cp " + txt + ".good " + txt + "; cp " + ppm + ".good " + ppm).c_str());
        ASSERT_EQ(std::system(f.edit.c_str()), 0);
        EXPECT_EQ(Command(RoadShots() + " check " + Quoted(r.shots) + " login", &out), 1) << out;
        EXPECT_NE(out.find(f.said), std::string::npos) << out;
    }
    roadrun::Finish(r);

    roadrun::Options m;
    m.until = "map";
    m.env = {"VELMORA_GFX=headless"};
    const roadrun::Result map = roadrun::Run(m);
    ASSERT_TRUE(map.ok) << map.err;
    ASSERT_EQ(Command(RoadShots() + " check " + Quoted(map.shots) + " map", &out), 0) << out;
    const std::string blacken = std::string(VY_PYTHON3) +
                                " -c \"import sys;from PIL import Image;i=Image.open(sys.argv[1]);"
                                "i.paste((0,0,0),(0,0)+i.size);i.save(sys.argv[1],'PPM')\" " +
                                Quoted(map.shots + "/map.ppm");
    // The world where the world view model puts it: each part of the
    // picture painted over refuses it for that part.
    const std::string mapPpm = Quoted(map.shots + "/map.ppm");
    std::system(("cp " + mapPpm + " " + mapPpm + ".good").c_str());
    const auto paint = [&](const char* box, const char* colour) {
        return std::string(VY_PYTHON3) + " -c \"import sys;from PIL import Image;i=Image.open(sys.argv[1]);"
                                         "i.paste(" + colour + "," + box + ");i.save(sys.argv[1],'PPM')\" " + mapPpm;
    };
    // The game camera follows the player's agent from behind: the hill's
    // snow and the hut stand beyond the wall ahead, the lake is out of view.
    const char* grass = "(70,120,45)";
    const std::string mapCamera = Quoted(map.shots + "/map.camera");
    std::system(("cp " + mapCamera + " " + mapCamera + ".good").c_str());
    const Fault worldFaults[] = {
        {"grass over the sky", paint("(0,30,1024,150)", grass), "not the sky's"},
        {"grass over the hut", paint("(790,215,890,265)", grass), "not the hut's"},
        {"the hill's snow gone", paint("(690,150,790,190)", grass), "no snow"},
        {"the ground not drawn", paint("(0,400,1024,768)", "(90,110,150)"), "the terrain is not drawn"},
        {"the view moved up",
         std::string(VY_PYTHON3) + " -c \"import sys;from PIL import Image;i=Image.open(sys.argv[1]);"
                                   "i.paste(i.crop((0,100,1024,768)),(0,0));i.save(sys.argv[1],'PPM')\" " + mapPpm,
         "no snow"},
        {"the bare black clear", blacken, "the ground is not drawn"},
        {"a camera that does not follow the player",
         "printf 'eye 0 -9000 -1500\\ntarget 0 -4000 -300\\nfov 1.309\\nagent 0 -6000\\n' > " + mapCamera,
         "is not at the player's agent"},
        {"the map's first picture with the agent away from its spawn point",
         "printf 'eye 500 -6380 -365\\ntarget 500 -6000 -261\\nfov 1.309\\nagent 500 -6000\\n' > " + mapCamera,
         "not at its spawn point"},
        {"a camera file that does not say where the agent stands",
         "printf 'eye 0 -6386 -365\\ntarget 0 -6000 -261\\nfov 1.309\\n' > " + mapCamera,
         "does not say where the player's agent stands"},
    };
    for (const Fault& f : worldFaults) {
        SCOPED_TRACE(f.name);
        std::system(("cp " + mapPpm + ".good " + mapPpm + "; cp " + mapCamera + ".good " + mapCamera).c_str());
        ASSERT_EQ(std::system(f.edit.c_str()), 0);
        EXPECT_EQ(Command(RoadShots() + " check " + Quoted(map.shots) + " map", &out), 1) << out;
        EXPECT_NE(out.find(f.said), std::string::npos) << out;
    }
    // The chat step's rule refuses a chat log that does not show the typed
    // line: the map's first shot, whose log is empty, taken as the chat's.
    std::system(("cp " + Quoted(map.shots + "/map.txt") + " " + Quoted(map.shots + "/chat.txt")).c_str());
    EXPECT_EQ(Command(RoadShots() + " trees " + Quoted(map.shots) + " chat", &out), 1) << out;
    EXPECT_NE(out.find("says '" + std::string(kChatTyped) + "'"), std::string::npos) << out;
    roadrun::Finish(map);

    CreationOn({0}, [&](const std::string& shots, size_t) {
        ASSERT_EQ(Command(RoadShots() + " check " + Quoted(shots) + CreationSteps(), &out), 0) << out;
        const auto picture = [&](const char* step) { return Quoted(shots + "/" + step + ".ppm"); };
        const auto tree = [&](const char* step) { return Quoted(shots + "/" + step + ".txt"); };
        // Paints a frame of the step's tree over in the colour of the
        // ground at a place no creation step draws over.
        const auto blank = [&](const char* step, const char* path) {
            return std::string(VY_PYTHON3) +
                   " -c \"import runpy,sys;from PIL import Image;rs=runpy.run_path(sys.argv[3]);"
                   "x,y,w,h=map(int,rs['read_tree'](sys.argv[2])[0][" + path + "][1]);i=Image.open(sys.argv[1]);"
                   "i.paste(i.getpixel((700,650)),(x,y,x+w,y+h));i.save(sys.argv[1],'PPM')\" " +
                   picture(step) + " " + tree(step) + " " + Quoted(std::string(VY_SOURCE_DIR) + "/Tools/Refs/Integration/road-shots");
        };
        struct StepFault {
            const char* name;
            const char* step;
            std::string edit;
            const char* said;
        };
        const StepFault wrong[] = {
            // The bottom band in the colour of the ground above the step bar.
            {"the creation frame's banner gone", "create",
             std::string(VY_PYTHON3) + " -c \"import sys;from PIL import Image;i=Image.open(sys.argv[1]);"
                                       "w,h=i.size;i.paste(i.getpixel((4,4)),(0,h-h*64//768,w,h));"
                                       "i.save(sys.argv[1],'PPM')\" " + picture("create"),
             "compared pixels within 3"},
            {"the bare black clear", "create",
             std::string(VY_PYTHON3) + " -c \"import sys;from PIL import Image;i=Image.open(sys.argv[1]);"
                                       "i.paste((0,0,0),(0,0)+i.size);i.save(sys.argv[1],'PPM')\" " + picture("create"),
             "the ground is not drawn"},
            {"the profession step pictured for the sex step", "create-sex",
             "cp " + picture("create-profession") + " " + picture("create-sex"), "compared pixels within 3"},
            {"the sex step's cards not drawn", "create-sex", blank("create-sex", "(2,3,8,0)"),
             "0 cards along the middle of the carousel"},
            {"the profession step's cards not drawn", "create-profession", blank("create-profession", "(2,3,7,0)"),
             "0 cards along the middle of the carousel"},
            {"the appearance step's grids not drawn", "create-appearance", blank("create-appearance", "(2,3,0,0)"),
             "compared pixels within 3"},
            {"the body step's slider not drawn", "create-body", blank("create-body", "(2,3,1)"),
             "compared pixels within 3"},
            {"the name step's panel not drawn", "create-name", blank("create-name", "(2,3,6)"),
             "compared pixels within 3"},
            {"the sex step still drawn on the appearance step", "create-appearance",
             "sed -i -E 's/^2 8 disabled /2 8 shown /' " + tree("create-appearance"), "expected disabled"},
            // The equipment colour group, made on the body step, in place
            // of the sex step's frame.
            {"a later step's frame on the appearance step", "create-appearance",
             "sed -i -E 's/^2 8 disabled /2 5 disabled /' " + tree("create-appearance"), "expected gone"},
        };
        for (const std::string& s : kCreationSteps)
            std::system(("cp " + Quoted(shots + "/" + s + ".ppm") + " " + Quoted(shots + "/" + s + ".ppm.good") +
                         "; cp " + Quoted(shots + "/" + s + ".txt") + " " + Quoted(shots + "/" + s + ".txt.good"))
                            .c_str());
        for (const StepFault& f : wrong) {
            SCOPED_TRACE(f.name);
            for (const std::string& s : kCreationSteps)
                std::system(("cp " + Quoted(shots + "/" + s + ".ppm.good") + " " + Quoted(shots + "/" + s + ".ppm") +
                             "; cp " + Quoted(shots + "/" + s + ".txt.good") + " " + Quoted(shots + "/" + s + ".txt"))
                                .c_str());
            ASSERT_EQ(std::system(f.edit.c_str()), 0);
            EXPECT_EQ(Command(RoadShots() + " check " + Quoted(shots) + " " + f.step, &out), 1) << out;
            EXPECT_NE(out.find(f.said), std::string::npos) << out;
        }
    });
}

// Under an X server: the client draws the road in a real window; at the
// map, a screenshot of that window (taken by the X server's side, not by
// the client) is the picture the client read back, and the headless road's.
TEST(ClientRoadShotWindow, CTEST_TheRealWindowShowsTheHeadlessPicture) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (the test runs under xvfb-run)";
    // The headless run keeps off the X server (SDL's dummy video driver, as
    // the test presets give every other test); the window run is on it.
    roadrun::Options headless;
    headless.env = {"VELMORA_GFX=headless", "SDL_VIDEODRIVER=dummy"};
    const roadrun::Result h = roadrun::Run(headless);
    ASSERT_TRUE(h.ok) << h.err;

    roadrun::Options window;
    window.env = {"VELMORA_GFX=window", "SDL_VIDEODRIVER=x11"};
    window.salt = 47;
    std::string grab = "/tmp/vyroadwindow-" + std::to_string(getpid()) + ".png", grabOut;
    int grabbed = -1;
    // The X server's renderer is a video card the client does not know, so
    // at its first start on it the client asks whether to go on, in its
    // 600 x 200 alert window: once the client says the alert is up, the
    // player clicks Yes.
    bool answered = false, clicked = false;
    std::string answerOut;
    window.watch = [&](const std::string& err) {
        if (answered || err.find("Vy: an alert window is up") == std::string::npos) return;
        answered = true;
        const int rc = Command(roadrun::AnswerAlertYes(), &answerOut);
        clicked = rc == 0;
    };
    const roadrun::Result w = roadrun::Run(window, [&] {
        std::string id;
        if (Command("xdotool search --onlyvisible --name '^Velmora$' | head -n 1", &id) != 0 || id.empty()) {
            std::string tree;
            Command("xwininfo -root -tree", &tree);
            grabOut = "no window: " + id + tree;
            return;
        }
        while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
        grabbed = Command("import -window " + id + " png24:" + Quoted(grab), &grabOut);
    });
    EXPECT_TRUE(answered) << "the video card question never came";
    EXPECT_TRUE(clicked) << "no alert window to click: " << answerOut;
    ASSERT_TRUE(w.ok) << w.err;
    ASSERT_EQ(grabbed, 0) << grabOut;
    std::string out;
    // The picture against the painted reference is the headless pictures
    // test's; here the window shows what the client drew, and its frames are
    // the forms'.
    EXPECT_EQ(Command(RoadShots() + " trees " + Quoted(w.shots) + " map", &out), 0) << out;
    EXPECT_EQ(Command(RoadShots() + " agree " + Quoted(grab) + " " + Quoted(w.shots + "/map.ppm"), &out), 0) << out;
    EXPECT_EQ(Command(RoadShots() + " agree " + Quoted(grab) + " " + Quoted(h.shots + "/map.ppm"), &out), 0) << out;
    if (!std::getenv("VY_ROAD_SHOTS_KEEP")) std::remove(grab.c_str());
    roadrun::Finish(h);
    roadrun::Finish(w);
}

// The frame tree's rectangle (x y w h in window pixels, as the tree writes
// it) of the frame at `path` (child ids from the root's children down), or
// "" when the tree has none.
std::string TreeRect(const std::string& tree, const std::vector<uint32_t>& want) {
    std::istringstream in(tree);
    std::string line;
    std::getline(in, line);  // the screen
    std::vector<uint32_t> path;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        uint32_t depth = 0, child = 0;
        std::string state, x, y, w, h;
        if (!(fields >> depth >> child >> state >> x >> y >> w >> h)) break;
        path.resize(depth);
        path.push_back(child);
        if (path == want) return x + " " + y + " " + w + " " + h;
    }
    return "";
}

// The chat window on the map: the game view makes it where its form
// places it, its message line drawn opaque over the world with its prompt;
// the checker refuses a shot where it is missing or moved, where the world
// shows through its message line, or where the line holds no prompt.
TEST(ClientRoadShot, CTEST_TheMapShowsTheChatWindowWhereItsFormPlacesIt) {
    roadrun::Options o;
    o.character = "Ada Prime";
    o.until = "map";
    o.env = {"VELMORA_GFX=headless"};
    const roadrun::Result r = roadrun::Run(o);
    ASSERT_TRUE(r.ok) << r.err;
    std::string out;
    ASSERT_EQ(Command(RoadShots() + " check " + Quoted(r.shots) + " map", &out), 0) << out;
    const std::string txt = Quoted(r.shots + "/map.txt"), ppm = Quoted(r.shots + "/map.ppm");
    // The message line: child 1 of the chat window (child 12 of the view).
    const std::string line = TreeRect(roadrun::ReadFile(r.shots + "/map.txt"),
                                      {UI_ROOT_CHILD_GAME, UI_GAME_CHILD_VIEW, 12, 1});
    ASSERT_FALSE(line.empty()) << "no message line in the map's tree";
    // Paints the message line's rectangle: `fill` is a Python expression of
    // the crop `c` giving the colour.
    const auto paint = [&](const char* fill) {
        return std::string(VY_PYTHON3) +
               " -c \"import sys;import numpy as np;from PIL import Image;i=Image.open(sys.argv[1]).convert('RGB');"
               "x,y,w,h=(float(v) for v in sys.argv[2].split());b=(round(x),round(y),round(x+w),round(y+h));"
               "c=np.asarray(i.crop(b)).reshape(-1,3);i.paste(" + fill + ",b);i.save(sys.argv[1],'PPM')\" " +
               ppm + " '" + line + "'";
    };
    struct Fault {
        const char* name;
        std::string edit;   // a shell command changing the shot
        const char* said;   // what the checker reports
    };
    const Fault faults[] = {
        {"the chat window gone", "sed -i '/^2 12 /d' " + txt, "frame (2, 6, 12) missing"},
        {"the chat window moved right", "sed -i -E 's/^2 12 shown [0-9.]+ /2 12 shown 300 /' " + txt,
         "the form places it"},
        {"the world through the message line", paint("(70,120,45)"), "the world shows through"},
        {"the message line without its prompt", paint("tuple(int(v) for v in np.median(c,axis=0))"),
         "pixels of text"},
    };
    std::system(("cp " + txt + " " + txt + ".good; cp " + ppm + " " + ppm + ".good").c_str());
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        std::system(("cp " + txt + ".good " + txt + "; cp " + ppm + ".good " + ppm).c_str());
        ASSERT_EQ(std::system(f.edit.c_str()), 0);
        EXPECT_EQ(Command(RoadShots() + " check " + Quoted(r.shots) + " map", &out), 1) << out;
        EXPECT_NE(out.find(f.said), std::string::npos) << out;
    }
    roadrun::Finish(r);
}

}  // namespace
