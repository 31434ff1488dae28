// The walkability overlay of the path debug switch: the image made from a
// rasterised grid, and the switch on a map whose path maps come from its
// expansion (the walk fixture: level ground with a raised wall, its gap and
// a pillar), whose overlay shows the open ground red and the raised ground
// and the border black, and goes again with the second switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrTexInternal.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapPathTexture.h"
#include "Engine/Services/MsProgress.h"
#include "Engine/Terrain/Trn.h"
#include "MapTestUtil.h"

namespace {

constexpr uint16_t kRed = 0xF800, kBlack = 0;

// The image as rows of 'R' (red) and '.' (black), '?' for anything else.
std::vector<std::string> Rows(const uint16_t* pixels, uint32_t side) {
    std::vector<std::string> rows(side, std::string(side, '?'));
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            const uint16_t p = pixels[y * side + x];
            rows[y][x] = p == kRed ? 'R' : p == kBlack ? '.' : '?';
        }
    return rows;
}

TEST(MapPathTexture, TheImageIsTheNextPowerOfTwoSquareOfTheScaledGrid) {
    struct Case {
        const char*              what;
        uint32_t                 columns, rows;
        std::vector<uint8_t>     grid;
        uint32_t                 side;
        std::vector<std::string> image;
    } cases[] = {
        {"wider than high: the columns decide", 3, 2, {0, 1, 0, 1, 1, 0}, 4, {"RR.R", "RR.R", "...R", "...R"}},
        {"higher than wide: the rows decide", 1, 3, {1, 0, 0}, 4, {"....", "....", "RRRR", "RRRR"}},
        {"already a power of two", 2, 2, {0, 1, 1, 0}, 2, {"R.", ".R"}},
        {"one cell", 1, 1, {0}, 1, {"R"}},
        {"no cells", 0, 5, {}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Array<uint16_t> pixels(16);
        const uint32_t side = MapPathTextureImage(c.grid.data(), c.columns, c.rows, &pixels);
        ASSERT_EQ(side, c.side);
        ASSERT_EQ(pixels.count, side * side);
        EXPECT_EQ(Rows(pixels.data, side), c.image);
    }
    // The fixture maps' 96 x 64 cells give 128 x 128.
    std::vector<uint8_t> grid(96 * 64, 1);
    Array<uint16_t> pixels(16);
    EXPECT_EQ(MapPathTextureImage(grid.data(), 96, 64, &pixels), 128u);
}

// The raised samples of the walk fixture {x0, y0, x1, y1} and the rectangle
// of the map (see Tools/Data/MkMapFixtures, path_walk_variants).
constexpr float kRaised[][4] = {
    {3840, -1440, 4512, 3072},
    {3840, -2976, 4512, -2304},
    {0, 864, 672, 1536},
};
constexpr float kRect[4] = {-3072, -3072, 6144, 3072};

// Signed distance into raised ground (negative: how far outside the
// nearest raised rectangle).
float RaisedDepth(float x, float y) {
    float depth = -1e9f;
    for (const auto& r : kRaised) {
        const float dx = std::max(r[0] - x, x - r[2]), dy = std::max(r[1] - y, y - r[3]);
        const float inside = std::min({x - r[0], r[2] - x, y - r[1], r[3] - y});
        depth = std::max(depth, inside > 0 ? inside : -std::max(dx, dy));
    }
    return depth;
}

class MapPathTextureSwitch : public ::testing::Test {
protected:
    void SetUp() override {
        GrLightResetAll();
        map = maptest::LoadWalkMap();
        ASSERT_TRUE(map && map->terrain);
        MapInstall(map);
    }
    void TearDown() override {
        MapInstall(nullptr);
        GrLightResetAll();
    }
    MapObject* map = nullptr;
};

TEST_F(MapPathTextureSwitch, TheOverlayShowsTheOpenGroundRedAndGoesWithTheSecondSwitch) {
    ASSERT_EQ(map->terrain->tex.mode, 0u);
    MapTogglePathTexture();
    EXPECT_EQ(map->pathTexture, 1u);
    EXPECT_EQ(map->terrain->tex.mode, 1u);
    ASSERT_TRUE(map->terrain->tex.overlay);
    auto* texture = static_cast<CIGrTexture2dData*>(GrTextureFromHandle(map->terrain->tex.overlay));
    ASSERT_TRUE(texture && texture->storage);
    EXPECT_EQ(texture->format, IMG_FMT_RGB565);
    ASSERT_EQ(texture->width, 128u);
    ASSERT_EQ(texture->height, 128u);
    const uint16_t* pixels = reinterpret_cast<const uint16_t*>(texture->storage[0]);
    // Each texel against the fixture's ground at the centre of its cell
    // (96 x 64 cells of 96 units, rows from the top): well inside raised
    // ground it is black; well away from it, red (the flood's blocked ring
    // lies outside the map rectangle, so the map's edge cells are open
    // ground). Near the raised ground's edges the flood's slopes and the
    // walls' simplification decide, and the texel is not judged.
    uint32_t red = 0, black = 0;
    std::vector<std::string> wrong;
    for (uint32_t ty = 0; ty < 128; ++ty)
        for (uint32_t tx = 0; tx < 128; ++tx) {
            const uint32_t column = tx * 96 / 128, row = ty * 64 / 128;
            const float x = kRect[0] + 96.0f * column + 48, y = kRect[3] - 96.0f * row - 48;
            const float depth = RaisedDepth(x, y);
            const float border = std::min({x - kRect[0], kRect[2] - x, y - kRect[1], kRect[3] - y});
            const uint16_t p = pixels[ty * 128 + tx];
            if (depth > 240) {
                ++black;
                if (p != kBlack) wrong.push_back("black at " + std::to_string(int(x)) + "," + std::to_string(int(y)));
            } else if (depth < -400 && border > 200) {
                ++red;
                if (p != kRed) wrong.push_back("red at " + std::to_string(int(x)) + "," + std::to_string(int(y)));
            }
        }
    EXPECT_GT(red, 8000u);
    EXPECT_GT(black, 150u);
    EXPECT_LE(wrong.size(), 0u) << wrong.front();

    MapTogglePathTexture();
    EXPECT_EQ(map->pathTexture, 0u);
    EXPECT_EQ(map->terrain->tex.mode, 0u);
    EXPECT_FALSE(map->terrain->tex.overlay);
}

}  // namespace

namespace {

// The default map's path world has no plane to rasterise: the switch shows
// nothing, goes back off and says why.
TEST(MapPathTexture, AMapWithoutAPlaneShowsNothing) {
    GrLightResetAll();
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    MapObject* map = MapCreate(0, 3072, 3072, &progress);
    ASSERT_TRUE(map && map->terrain && map->path);
    MapInstall(map);
    maptest::LogLines log;
    MapTogglePathTexture();
    EXPECT_EQ(map->pathTexture, 0u);
    EXPECT_EQ(map->terrain->tex.mode, 0u);
    EXPECT_FALSE(map->terrain->tex.overlay);
    EXPECT_EQ(log.Count("PathFlood: no plane to rasterise"), 1);
    MapInstall(nullptr);
    GrLightResetAll();
}

}  // namespace
