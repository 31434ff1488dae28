// The loopback world of the game data (Tools/Data/MkData/world.py) through the
// client's own loaders, from the archive the data maker writes: the map
// expands on first load and loads from its expansion on the next, without
// a line in the log; its ground, water and props stand where the world's
// plan (world.py plan) puts them; a route from the spawn point to the walk's
// goal goes round the wall between them; the game server's agents stand and
// walk on its open ground; and every picture, terrain texture, model and map
// of the data loads without a warning.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Base/Exe/ExeFile.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"
#include "Client/Net/DnBloat.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Img/ImgFile.h"
#include "Engine/Img/ImgMem.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapTerrainQuery.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Path/PathPoint.h"
#include "Engine/Terrain/TrnTexFile.h"
#include "Base/rtl/Log.h"
#include "Tests/Engine/Map/MapTestUtil.h"
#include "Tests/Tools/Data/MkData/MkDataRun.h"
#include "Tools/Servers/TestServer/TsLogin.h"

namespace {

using mkdatarun::Bytes;
using mkdatarun::Wide;

const std::string kWorld = VY_SOURCE_DIR "/Tools/Data/MkData/world.py";
constexpr uint32_t kMapFile = 65288;

// The world's plan: each line's numbers by its first word (the props and
// the barrier as lists of {x, y, half width, half depth} by model name).
struct Plan {
    std::map<std::string, std::vector<double>> at;
    struct Prop {
        std::string name;
        double      x, y, hx, hy;
    };
    std::vector<Prop> props, barrier;
};

Plan ReadPlan(const std::string& text) {
    Plan plan;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string what;
        fields >> what;
        if (what == "prop" || what == "barrier") {
            Plan::Prop p;
            fields >> p.name >> p.x >> p.y >> p.hx >> p.hy;
            (what == "prop" ? plan.props : plan.barrier).push_back(p);
            continue;
        }
        if (what == "landmark-prop") fields >> what >> what, what = "landmark-prop";
        double v;
        while (fields >> v) plan.at[what].push_back(v);
    }
    return plan;
}

// The warnings and errors logged while it lives.
struct Warnings : maptest::LogLines {
    Warnings() : LogLines(LOG_LEVEL_ERROR) {}
};

PathPoint P(double x, double y) { return PathPoint{float(x), float(y), 0, 0}; }

// Whether the segment a-b passes through the rectangle (centre, half sides).
bool Crosses(const PathPoint& a, const PathPoint& b, const Plan::Prop& r) {
    for (int k = 0; k <= 200; ++k) {
        const double t = k / 200.0;
        const double x = a.x + (b.x - a.x) * t, y = a.y + (b.y - a.y) * t;
        if (std::fabs(x - r.x) < r.hx && std::fabs(y - r.y) < r.hy) return true;
    }
    return false;
}

class MkDataWorld : public ::testing::Test, protected mkdatarun::MkDataRun {
protected:
    void SetUp() override {
        GrLightResetAll();
        Make({"client", Path("client.dat")});
        std::string err, out;
        ASSERT_EQ(mkdatarun::RunPython(kWorld, {"plan"}, Path("plan.err"), &err, Path("plan.txt"), &out), 0) << err;
        plan = ReadPlan(out);
        ASSERT_EQ(plan.at["rect"].size(), 4u);
        ASSERT_FALSE(plan.barrier.empty());
        uint32_t code = 0;
        archive = FileOpenArchive(Wide(Path("client.dat")).c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, &code, nullptr);
        ASSERT_TRUE(archive) << code;
        FileSetDefaultArchive(archive);
        FileNameFromId(kMapFile, name);
    }
    void TearDown() override {
        MapInstall(nullptr);
        FileSetDefaultArchive(nullptr);
        if (archive) HandleClose(archive);
        archive = nullptr;
        GrLightResetAll();
        EXPECT_EQ(ExeFileWaitClosed(Wide(Path("client.dat")).c_str(), 10000), 1);
    }
    // The map as the downloader leaves it (expanded into its second stream
    // when it arrives), then loaded.
    bool DownloadAndLoad() {
        HFile f = FileOpenStream(nullptr, kMapFile, 0, FILE_FLAG_READ, nullptr);
        if (!f) return false;
        uint32_t size = 0;
        void* data = FileReadAll(f, &size);
        const bool bloated = MapBloatFile(kMapFile, data, size, nullptr, nullptr, 0);
        FileFreeData(f, data);
        HandleClose(f);
        return bloated && MapLoad(name, nullptr, 0);
    }
    Plan     plan;
    HArchive archive = nullptr;
    char16_t name[4] = {};
};

TEST_F(MkDataWorld, TheMapExpandsOnFirstLoadAndLoadsFromItsExpansionNextWithoutAWarning) {
    EXPECT_EQ(FileHasStream(nullptr, kMapFile, 1), 0);
    for (const char* load : {"first", "second"}) {
        SCOPED_TRACE(load);
        Warnings log;
        if (load[0] == 'f') ASSERT_TRUE(DownloadAndLoad());
        else ASSERT_TRUE(MapLoad(name, nullptr, 0));
        ASSERT_TRUE(MapIsLoaded());
        EXPECT_TRUE(log.Lines().empty()) << log.Text();
        EXPECT_EQ(FileHasStream(nullptr, kMapFile, 1), 1);
        float r[4];
        MapGetExtents(r);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(r[k], plan.at["rect"][k]);
    }
    // The ground: the hilltop at its height, the lake's middle under the
    // water, the spawn point above it.
    const std::vector<double>& top = plan.at["hilltop"];
    EXPECT_NEAR(MapGetAltitude(P(top[0], top[1]), 0), top[2], 1.0);
    const double water = plan.at["water"][0];
    EXPECT_EQ(MapGetWaterHeight(), float(water));
    const std::vector<double>& lake = plan.at["lake"];
    EXPECT_GT(MapGetAltitude(P(lake[0], lake[1]), 0), -water + 200);  // heights grow downwards
    const std::vector<double>& spawn = plan.at["spawn"];
    EXPECT_LT(MapGetAltitude(P(spawn[0], spawn[1]), 0), -water - 100);
}

TEST_F(MkDataWorld, AWalkFromTheSpawnPointToTheGoalGoesRoundTheWallAndThePropsStandOffThePath) {
    {
        Warnings log;
        ASSERT_TRUE(DownloadAndLoad());
        EXPECT_TRUE(log.Lines().empty()) << log.Text();
    }
    const std::vector<double>& s = plan.at["spawn"];
    const std::vector<double>& g = plan.at["goal"];
    const PathPoint start = P(s[0], s[1]), goal = P(g[0], g[1]);
    PathPoint points[64];
    uint32_t n = 0;
    MapFindPath(start, goal, 100000, 64, &n, points);
    ASSERT_GE(n, 2u) << "a straight walk: nothing stands between the spawn point and the goal";
    EXPECT_EQ(points[n - 1].x, goal.x);
    EXPECT_EQ(points[n - 1].y, goal.y);
    PathPoint from = start;
    for (uint32_t k = 0; k < n; ++k) {
        for (const Plan::Prop& wall : plan.barrier)
            EXPECT_FALSE(Crosses(from, points[k], wall))
                << "leg " << k << " to (" << points[k].x << ", " << points[k].y << ") crosses the " << wall.name;
        from = points[k];
    }
    const double straight = std::hypot(g[0] - s[0], g[1] - s[1]);
    EXPECT_GT(MapGetPathDistance(start, goal, 100000, false), float(straight) + 100);
    // Inside each prop's outline there is no path; just outside its corners
    // (clear of the others) there is.
    uint32_t outside = 0;
    for (const Plan::Prop& p : plan.props) {
        SCOPED_TRACE(p.name + " at " + std::to_string(p.x) + ", " + std::to_string(p.y));
        EXPECT_FALSE(MapIsPathPointClear(P(p.x, p.y)));
        outside += MapIsPathPointClear(P(p.x + p.hx + 40, p.y + p.hy + 40)) ? 1 : 0;
    }
    EXPECT_GT(outside, plan.props.size() * 3 / 4);
}

// Whether the route a -> b on the path data is the straight leg itself.
bool StraightLeg(std::pair<float, float> a, std::pair<float, float> b) {
    PathPoint points[8];
    uint32_t n = 0;
    MapFindPath(P(a.first, a.second), P(b.first, b.second), 100000, 8, &n, points);
    return n == 1 && points[0].x == b.first && points[0].y == b.second;
}

// The game server's world stands on the map: the spawn point is the map's,
// every agent's place and route point is on open ground of the path data
// and each leg of a route walks straight; the player's scripted walk ends at
// the goal in straight legs round the wall.
TEST_F(MkDataWorld, TheGameServersAgentsStandAndWalkOnOpenGround) {
    ASSERT_TRUE(DownloadAndLoad());
    const ts::LoginWorld world;
    EXPECT_EQ(world.spawnX, plan.at["spawn"][0]);
    EXPECT_EQ(world.spawnY, plan.at["spawn"][1]);
    EXPECT_TRUE(MapIsPathPointClear(P(world.spawnX, world.spawnY)));
    ASSERT_GE(world.agents.size(), 5u);
    uint32_t walkers = 0, turners = 0, items = 0;
    for (const ts::WorldAgent& a : world.agents) {
        SCOPED_TRACE("agent at " + std::to_string(a.x) + ", " + std::to_string(a.y));
        EXPECT_TRUE(MapIsPathPointClear(P(a.x, a.y)));
        std::pair<float, float> from{a.x, a.y};
        for (const auto& p : a.route) {
            EXPECT_TRUE(MapIsPathPointClear(P(p.first, p.second)));
            EXPECT_TRUE(StraightLeg(from, p) && StraightLeg(p, from)) << p.first << ", " << p.second;
            from = p;
        }
        walkers += !a.route.empty() && a.speed > 0;
        turners += a.turnRate != 0;
        items += a.kind == 4;
    }
    EXPECT_GE(walkers, 3u);
    EXPECT_GE(turners, 1u);
    EXPECT_EQ(items, 1u);
    const auto walk = ts::WorldWalkRoundTheWall();
    ASSERT_FALSE(walk.empty());
    EXPECT_EQ(walk.back().first, plan.at["goal"][0]);
    EXPECT_EQ(walk.back().second, plan.at["goal"][1]);
    std::pair<float, float> from{world.spawnX, world.spawnY};
    EXPECT_FALSE(StraightLeg(from, walk.back()));
    for (const auto& p : walk) {
        EXPECT_TRUE(StraightLeg(from, p)) << p.first << ", " << p.second;
        for (const Plan::Prop& wall : plan.barrier)
            EXPECT_FALSE(Crosses(P(from.first, from.second), P(p.first, p.second), wall));
        from = p;
    }
}

// Every file of the data set passes the downloader's expansion as it
// arrives, and each the client reads as a picture, a terrain texture, a
// model or a map then loads through the client's reader, all without a
// warning (the form and string files have their own tests).
TEST_F(MkDataWorld, EveryPictureTextureModelAndMapOfTheDataLoadsWithoutAWarning) {
    Make({"serve", Path("served")});
    std::ifstream list(Path("served/files.list"));
    std::string line;
    uint32_t pictures = 0, textures = 0, models = 0, maps = 0;
    Warnings log;
    // Every file as served, in the order listed.
    std::vector<std::pair<uint32_t, Bytes>> files;
    while (std::getline(list, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name;
        uint32_t id = 0;
        fields >> id >> name;
        files.emplace_back(id, mkdatarun::ReadFile(Path("served/" + name)));
    }
    // The downloader takes each as it arrives: none is refused.
    for (const auto& [id, bytes] : files) {
        uint32_t failed = 0;
        Array<uint8_t> expanded;
        DnBloatFile(id, uint32_t(bytes.size()), bytes.data(), &failed, &expanded, nullptr);
        EXPECT_EQ(failed, 0u) << "the downloader refuses file " << id;
    }
    for (const auto& [id, bytes] : files) {
        SCOPED_TRACE(id);
        const uint32_t size = uint32_t(bytes.size());
        char16_t fileName[4];
        FileNameFromId(id, fileName);
        if (size > 18 && bytes[1] == 0 && bytes[2] == 2 && bytes[16] == 32) {
            // An uncompressed 32-bit TGA.
            ImgFormat format{};
            ImgSize   imgSize{};
            uint32_t  levels = 0;
            ImgLevels* img = ImgFileDecode(bytes.data(), size, nullptr, &format, &imgSize, &levels);
            EXPECT_NE(img, nullptr);
            if (img) ImgMemFree(img);
            ++pictures;
        } else if (size > 4 && std::memcmp(bytes.data(), "ATTX", 4) == 0) {
            HFile f = FileOpen(fileName, FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr);
            ASSERT_TRUE(f);
            TrnTexFile* tex = TrnTexFileCreate(fileName, f);
            HandleClose(f);
            ASSERT_TRUE(tex);
            EXPECT_NE(tex->colour, 0xFFFF) << "the solid white stand-in";
            TrnTexFileDestroy(tex);
            delete tex;
            ++textures;
        } else if (size > 5 && std::memcmp(bytes.data(), "ffcv", 4) == 0 && bytes[4] == 2) {
            HModel m = ModelCreate(fileName, Vec3{0, 0, 0}, 0);
            EXPECT_EQ(ModelIsReady(m), 1);
            ModelClose(m);
            ++models;
        } else if (size > 5 && std::memcmp(bytes.data(), "ffcv", 4) == 0 && bytes[4] == 5) {
            EXPECT_TRUE(MapLoad(fileName, nullptr, 0));
            ++maps;
        }
    }
    EXPECT_TRUE(log.Lines().empty()) << log.Text();
    EXPECT_GT(pictures, 10u);
    EXPECT_EQ(textures, 4u);
    EXPECT_GE(models, 5u);
    EXPECT_EQ(maps, 1u);
}

}  // namespace
