// The player's character walking a map whose path maps exist only after the
// map's expansion: the downloaded (stripped) fixture map is expanded into
// its archive file as the downloader does and loaded by the client's map
// load as the map world; the character client's walk to a point plans
// through the path runtime and follows its waypoints on the agent clock,
// paced by the server's ticks. The fixture's terrain rises in a wall with
// one gap and a square pillar (Tools/Data/MkMapFixtures, path_walk_variants): the
// straight way to every goal is blocked, and the character reaches each one
// around them, never further into raised ground than the walls'
// simplification cuts its corners.
#include "Tests/Client/State/CharCliFixture.h"

#include "Base/rtl/File.h"
#include "Engine/Map/Map.h"
#include "Tests/Support/TestScratch.h"

namespace {

// The raised samples of the fixture's terrain {x0, y0, x1, y1}: the wall
// at x 3840..4512 from the top to y -1440 and from y -2304 to the bottom
// sample, and the pillar at x 0..672, y 864..1536.
constexpr float kRaised[][4] = {
    {3840, -1440, 4512, 3072},
    {3840, -2976, 4512, -2304},
    {0, 864, 672, 1536},
};
// The walls' simplification may cut a corner by up to 136 units.
constexpr float kCornerCut = 136;

// How far the point lies inside raised ground (0 outside).
float RaisedDepth(float x, float y) {
    float depth = 0;
    for (const auto& r : kRaised)
        depth = std::max(depth, std::min({x - r[0], r[2] - x, y - r[1], r[3] - y}));
    return depth;
}

constexpr uint32_t kMapFileId = 0x3402;

class CharCliPathWalk : public CharCliStores {
protected:
    // The downloaded map is stream 0 of its archive file; the downloader's
    // expansion writes stream 1, and the client's load installs it.
    // The archive is opened outside the fixture's context, as the client
    // opens its data file before its contexts.
    void SetUp() override {
        uint32_t err = 0;
        archive_ = FileOpenArchive(scratch_.WPath("walk.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, &err, nullptr);
        ASSERT_TRUE(archive_) << err;
        FileSetDefaultArchive(archive_);
        CharCliStores::SetUp();
        std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Map/data/path-walk-stripped.map",
                         std::ios::binary);
        const std::vector<uint8_t> stripped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(stripped.empty());
        HFile f = FileOpenStream(nullptr, kMapFileId, 0, FILE_FLAG_WRITE, nullptr);
        ASSERT_TRUE(f);
        FileWrite(f, stripped.data(), uint32_t(stripped.size()));
        HandleClose(f);
        ASSERT_TRUE(MapBloatFile(kMapFileId, stripped.data(), uint32_t(stripped.size()), nullptr, nullptr, 0));
        char16_t name[4];
        FileNameFromId(kMapFileId, name);
        ASSERT_TRUE(MapLoad(name, nullptr, 0));
        // The map loaded is the expanded file, not the default map.
        ASSERT_TRUE(g_log.empty()) << g_log.front();
        float rect[4];
        MapGetExtents(rect);
        ASSERT_EQ(rect[2], 6144.0f);
        AgSetMapBounds(rect);
    }
    void TearDown() override {
        CharCliStores::TearDown();
        FileSetDefaultArchive(nullptr);
        if (archive_) HandleClose(archive_);
    }

    // Whether the straight walk from `from` to `to` stops at a wall before it.
    static bool StraightWayBlocked(const PathPoint& from, const PathPoint& to) {
        const float d[2] = {to.x - from.x, to.y - from.y};
        PathPoint points[4];
        uint32_t count = 0;
        MapWalkDirection(from, d, true, 4, &count, points);
        if (!count) return true;
        const PathPoint& end = points[std::min(count, 4u) - 1];
        return std::hypot(end.x - to.x, end.y - to.y) > 1.0f;
    }
    TestScratch scratch_{"charcliwalk"};
    HArchive    archive_ = nullptr;
};

// Three legs of one walk, each with a blocker across its straight way: west
// of the wall to east of it (through the gap), back west, and past the
// pillar. Each stays within the character client's search limit (10000).
TEST_F(CharCliPathWalk, TheCharacterReachesEveryGoalAroundTheGeneratedBlockers) {
    struct Leg {
        const char* what;
        float       x, y;
    };
    const Leg legs[] = {
        {"through the wall's gap", 5200, 500},
        {"back through the gap", 2500, 1200},
        {"around the pillar", -400, 1200},
    };
    CharCliAgentState* me = AddControlled(5, 2500, 500);
    ASSERT_NE(me, nullptr);
    ASSERT_TRUE(MapIsPathPointClear(AgGetAgentPosition(5)));
    for (const Leg& leg : legs) {
        SCOPED_TRACE(leg.what);
        const PathPoint from = AgGetAgentPosition(5);
        const PathPoint goal{leg.x, leg.y, 0, 0};
        EXPECT_TRUE(StraightWayBlocked(from, goal));
        const uint32_t seq = me->pathSeq;
        CharCliWalkToPoint(goal);
        ASSERT_GT(me->pathSeq, seq) << "no route was found";
        const float straight = std::hypot(goal.x - from.x, goal.y - from.y);
        float walked = 0;
        PathPoint at = from;
        bool arrived = false;
        float deepest = 0;
        // 100 units a second: every leg ends well within 200 seconds.
        for (int step = 0; step < 4000 && !arrived; ++step) {
            Send(R(31).U(50));
            AgWorldAdvance(50);
            const PathPoint p = AgGetAgentPosition(5);
            walked += std::hypot(p.x - at.x, p.y - at.y);
            at = p;
            deepest = std::max(deepest, RaisedDepth(p.x, p.y));
            arrived = std::isinf(me->waypoints[0].x) && std::hypot(p.x - goal.x, p.y - goal.y) < 1.0f;
        }
        EXPECT_TRUE(arrived) << "stopped at " << at.x << ", " << at.y;
        EXPECT_LE(deepest, kCornerCut);
        // A detour, not the blocked straight way.
        EXPECT_GT(walked, straight + 1.0f);
        EXPECT_EQ(at.plane, 0u);
    }
}

}  // namespace
