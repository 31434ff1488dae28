// The radar's ground: standing still rebuilds nothing after the first
// frame; walking 3072 units (32 map units) east fills one strip of 32 map
// units on the east side only; the ground comes from the continent's world
// map tiles inside the map and is the fill picture outside it; a tile that
// is not 512 x 512 is refused with a log line and the fill picture shows; a
// mission with its own map picture shows that picture, never tiles; without
// a usable fill picture the ground there is transparent.
#include <string>

#include "Engine/Map/Map.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Support/ArchiveArt.h"
#include "Tests/Ui/Game/Compass/CompassFixture.h"
#include "Ui/Game/Compass/CompassMap.h"

namespace {

using namespace compasstest;

const CompassRect kRect{0, 0, 192, 192};
constexpr uint32_t kTileA = 900501, kTileB = 900502, kSmallTile = 900503, kMissionPicture = 900504;

// A TGA of one colour (0xAARRGGBB), top row first.
std::string Tga(uint32_t w, uint32_t h, uint32_t argb) {
    std::string t(18, '\0');
    t[2] = 2;
    t[12] = char(w & 0xFF), t[13] = char(w >> 8), t[14] = char(h & 0xFF), t[15] = char(h >> 8);
    t[16] = 32, t[17] = 0x28;
    const char px[4] = {char(argb & 0xFF), char((argb >> 8) & 0xFF), char((argb >> 16) & 0xFF), char(argb >> 24)};
    for (uint32_t i = 0; i < w * h; ++i) t.append(px, 4);
    return t;
}

class CompassMapTest : public CompassFixture {
protected:
    float e[4] = {};
    void SetUp() override {
        CompassFixture::SetUp();
        UseMission({0, 0, 1024, 1024}, 2, e);
        ConstWorldMapPlaceholderSetTile(2, 0, 0, kTileA);
        ConstWorldMapPlaceholderSetTile(2, 1, 0, kTileB);
        PutArchiveFile(COMPASS_FILL_PICTURE, Tga(8, 8, 0xFF800000u));
        PutArchiveFile(kTileA, Tga(512, 512, 0xFF0000FFu));
        PutArchiveFile(kTileB, Tga(512, 512, 0xFF00FF00u));
        PutArchiveFile(kSmallTile, Tga(256, 256, 0xFFFFFF00u));
        PutArchiveFile(kMissionPicture, Tga(16, 16, 0xFFFF00FFu));
    }
    // The world point of map unit (x, y) counted from the map's x0 and
    // downwards from its y1, at the unit's centre.
    CompassVec World(float x, float y) const { return {e[0] + (x + 0.5f) * 96, e[3] - (y + 0.5f) * 96}; }
    static std::string Block(const CompassMap* m, int32_t x, int32_t y) {
        const std::vector<uint8_t>& p = CompassMapPicture(m);
        const size_t at = size_t(CompassMapBlockOf(x, y)) * 8;
        return std::string(p.begin() + long(at), p.begin() + long(at) + 8);
    }
    static std::string FirstBlockOf(uint32_t file) {
        char16_t name[4];
        FileNameFromId(file, name);
        uint32_t w = 0, h = 0;
        const std::vector<uint8_t> b = CompassMapLoadDxt1(name, &w, &h);
        EXPECT_FALSE(b.empty()) << file;
        return b.empty() ? std::string() : std::string(b.begin(), b.begin() + 8);
    }
};

TEST_F(CompassMapTest, StandingStillRebuildsNothingAndWalkingEastFillsOneStrip) {
    CompassMap* m = CompassMapCreate(kRect);
    const CompassVec at = World(16, 16);
    CompassMapUpdate(m, at, {0, 1});
    EXPECT_EQ(CompassMapRebuilds(m), 1u);
    const CompassMapRegion first = CompassMapWindow(m);
    EXPECT_EQ(first.x0 % 32, 0);
    EXPECT_EQ(first.x1 % 32, 0);
    EXPECT_GE(first.x1 - first.x0, 94);
    for (int i = 0; i < 5; ++i) CompassMapUpdate(m, {at.x + 10, at.y - 10}, {1, 0});
    EXPECT_EQ(CompassMapRebuilds(m), 1u);  // standing (nearly) still
    CompassMapUpdate(m, {at.x + 3072, at.y}, {0, 1});
    EXPECT_EQ(CompassMapRebuilds(m), 2u);
    const std::vector<CompassMapRegion>& fills = CompassMapLastFills(m);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].x0, first.x1);
    EXPECT_EQ(fills[0].x1, first.x1 + 32);
    EXPECT_EQ(fills[0].y0, first.y0);
    EXPECT_EQ(fills[0].y1, first.y1);
    CompassMapDestroy(m);
}

TEST_F(CompassMapTest, TilesInsideTheMapAndTheFillPictureOutside) {
    CompassMap* m = CompassMapCreate(kRect);
    CompassMapUpdate(m, World(16, 16), {0, 1});
    EXPECT_FALSE(CompassMapFillIsTransparent(m));
    const std::string tile = FirstBlockOf(kTileA), fill = FirstBlockOf(COMPASS_FILL_PICTURE);
    ASSERT_NE(tile, fill);
    EXPECT_EQ(Block(m, 4, 4), tile);     // inside the map (32 x 32 map units)
    EXPECT_EQ(Block(m, 28, 28), tile);
    EXPECT_EQ(Block(m, -8, 4), fill);    // west of the map
    EXPECT_EQ(Block(m, 40, 4), fill);    // east of it
    EXPECT_EQ(Block(m, 4, -12), fill);   // north of it
    CompassMapDestroy(m);
}

TEST_F(CompassMapTest, ATileOfAnotherSizeIsRefusedAndTheFillPictureShows) {
    ConstWorldMapPlaceholderSetTile(2, 0, 0, kSmallTile);
    frtest::LogCapture log;
    CompassMap* m = CompassMapCreate(kRect);
    CompassMapUpdate(m, World(16, 16), {0, 1});
    EXPECT_TRUE(log.Has("is 256x256, not 512x512"));
    EXPECT_EQ(Block(m, 4, 4), FirstBlockOf(COMPASS_FILL_PICTURE));
    CompassMapDestroy(m);
}

TEST_F(CompassMapTest, AMissionsOwnPictureShowsInsteadOfTiles) {
    MissionDef def = *ConstMissionGet(5);
    def.mapPictureFile = kMissionPicture;
    ConstMissionPlaceholderSet(5, def);
    CompassMap* m = CompassMapCreate(kRect);
    CompassMapUpdate(m, World(16, 16), {0, 1});
    const std::string picture = FirstBlockOf(kMissionPicture);
    for (int32_t x : {0, 4, 16, 28})
        for (int32_t y : {0, 12, 28}) EXPECT_EQ(Block(m, x, y), picture) << x << ", " << y;
    EXPECT_EQ(Block(m, -8, 4), FirstBlockOf(COMPASS_FILL_PICTURE));
    CompassMapDestroy(m);
}

TEST_F(CompassMapTest, WithoutAUsableFillPictureTheGroundOutsideIsTransparent) {
    PutArchiveFile(COMPASS_FILL_PICTURE, Tga(12, 8, 0xFF800000u));  // not a power of two
    CompassMap* m = CompassMapCreate(kRect);
    EXPECT_TRUE(CompassMapFillIsTransparent(m));
    CompassMapUpdate(m, World(16, 16), {0, 1});
    EXPECT_EQ(Block(m, -8, 4), std::string(8, '\xFF'));
    CompassMapDestroy(m);
}

}  // namespace
