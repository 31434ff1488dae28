// The tiled view: which tiles the visible rectangle asks for (also while
// panning at a constant size), the layers and alphas of a draw for each
// zoom blend, the quest markers' arrow, spin and proximity fade, rows past
// the world table, and the trail dots of a trail grid.
#include <gtest/gtest.h>

#include <cmath>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliMap.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrModel.h"
#include "Tests/Ui/Map/MapFixture.h"
#include "Ui/Map/GmMapView.h"

namespace {

uint32_t AlphaOf(HGrModel m) { return GrModelFromHandle(m)->parts[0]->colour >> 24; }

class GmMapViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(archive.archive, nullptr);
        block = maptest::Context();
        CharCliGet();
    }
    void TearDown() override {
        GmMapTileViewDestroy(&view);
        ExeSetContext(nullptr);
        PropDestroy(block);
    }
    void Create(uint32_t row, uint32_t decorated) { GmMapTileViewCreate(&view, row, decorated); }
    bool Requested(uint32_t x, uint32_t y) { return GmMapTileFind(&view.cache, x, y) != nullptr; }
    // Index of a model in the collected list, -1 when absent.
    int At(HGrModel m) {
        for (size_t i = 0; i < view.models.size(); ++i)
            if (view.models[i] == m) return int(i);
        return -1;
    }
    maptest::Archive archive;
    PropBlock*       block = nullptr;
    CMapTileView     view;
};

}  // namespace

TEST_F(GmMapViewTest, TheVisibleRectangleAsksForTheTilesUnderIt) {
    Create(0, 0);  // 32 x 16 tiles
    const float r[4] = {-10, -10, 990, 590};  // 1000 x 600 from (-10, -10)
    GmMapTileViewSetViewRect(&view, r);
    EXPECT_EQ(view.visibleColumns, 3u);
    EXPECT_EQ(view.visibleRows, 3u);
    EXPECT_EQ(view.firstTile[0], -1);
    EXPECT_EQ(view.firstTile[1], -1);
    // Tiles -1.. are never asked for: (0, 0), (1, 0), (0, 1), (1, 1).
    EXPECT_EQ(view.cache.tiles.size(), 4u);
    EXPECT_TRUE(Requested(1, 1));
    // Panning at the same size moves the window.
    const float panned[4] = {2000, 1000, 3000, 1600};
    GmMapTileViewSetViewRect(&view, panned);
    EXPECT_EQ(view.firstTile[0], 3);
    EXPECT_EQ(view.firstTile[1], 1);
    EXPECT_TRUE(Requested(5, 3));
    // The grid's far corner: nothing past it.
    const float corner[4] = {15800, 7900, 16800, 8500};
    GmMapTileViewSetViewRect(&view, corner);
    EXPECT_TRUE(Requested(31, 15));
    for (const auto& t : view.cache.tiles) {
        EXPECT_LT(t->x, 32u);
        EXPECT_LT(t->y, 16u);
    }
    // Unused tiles go after ten seconds of the view's clock.
    GmMapTileViewUpdate(&view, 10.5f);
    for (const auto& t : view.cache.tiles) EXPECT_GE(t->x, 30u);
}

TEST_F(GmMapViewTest, ZoomBlendChoosesTilesOverviewAndCloudsWithTheirAlphas) {
    Create(1, 1);
    GmMapTileViewSetOpacity(&view, 1);
    GmMapTileViewSetMarkers(&view, 3, GmMapUnsetPoint(), {100, 100});
    struct Case {
        float    z;
        bool     overview;
        uint32_t overviewAlpha, cloudAlpha, grainAlpha;
        uint32_t selected, markerAlpha;
    } cases[] = {
        {0, true, 255, 255, 0, 1, 255},
        {0.5f, true, 127, 255, 127, 1, 127},
        {0.75f, true, 63, 255, 191, 1, 63},
        {0.95f, true, 12, 0, 242, 1, 12},
        {1, false, 0, 0, 255, 1, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        GmMapTileViewSetZoomBlend(&view, c.z);
        GmMapTileViewCollect(&view);
        EXPECT_EQ(At(view.overview) >= 0, c.overview);
        if (c.overview) {
            EXPECT_EQ(AlphaOf(view.overview), c.overviewAlpha);
        }
        EXPECT_EQ(AlphaOf(view.cloud), c.cloudAlpha);
        EXPECT_EQ(AlphaOf(view.grain), c.grainAlpha);
        EXPECT_EQ(view.selected, c.selected);
        EXPECT_EQ(view.selectedAlpha, c.markerAlpha);
        // Layer order: base first, border last; haze then clouds.
        EXPECT_EQ(At(view.base), 0);
        EXPECT_EQ(At(view.border), int(view.models.size()) - 1);
        EXPECT_EQ(At(view.cloud), At(view.haze) + 1);
        EXPECT_EQ(view.boundaries.back(), view.models.size());
        view.models.clear();
        view.boundaries.assign(1, 0);
    }
    // Blend 0.5: the tiles' pass runs at the fourth root, 0.84.
    GmMapTileViewSetMarkers(&view, 3, {50, 50}, {100, 100});
    GmMapTileViewSetZoomBlend(&view, 0.5f);
    GmMapTileViewCollect(&view);
    EXPECT_EQ(view.selected, 1u);  // the overview pass selects marker 1 last
    view.models.clear();
    view.boundaries.assign(1, 0);
    GmMapTileViewSetZoomBlend(&view, 1);
    GmMapTileViewCollect(&view);
    EXPECT_EQ(view.selected, 0u);
    EXPECT_EQ(view.selectedAlpha, 255u);
    view.models.clear();
    view.boundaries.assign(1, 0);
}

TEST_F(GmMapViewTest, QuestMarkersPointSpinAndFadeNearThePlayer) {
    Create(1, 0);
    const uint32_t rect[4] = {100, 100, 300, 200};  // centre (200, 150)
    GmMapTileViewSetMapRect(&view, rect);
    // The player is not known yet: the arrow is aimed again at the first
    // real position.
    GmMapTileViewSetMarkers(&view, 7, {400, 150}, GmMapUnsetPoint());
    EXPECT_FLOAT_EQ(view.markers[0].angle, 0);  // from the centre: to the right
    GmMapTileViewSetPlayerPos(&view, {500, 150});
    // From the centre (200, 0 dy) and from the player (-100, 0): they
    // disagree, so the arrow points away from the player.
    EXPECT_NEAR(std::fabs(view.markers[0].angle), float(M_PI), 1e-6);
    EXPECT_TRUE(GrModelFromHandle(view.markers[0].model)->parts[0]->visible);
    EXPECT_FALSE(GrModelFromHandle(view.markers[1].model)->parts[0]->visible);

    // Marker 1 spins at pi/8 a second, wrapping below 0.
    GmMapTileViewSetMarkers(&view, 7, GmMapUnsetPoint(), {520, 150});
    GmMapTileViewUpdate(&view, 1);
    EXPECT_NEAR(view.markers[1].angle, 6.2831855f - 0.3926991f, 1e-5);

    // 18 units from the player at blend 1: half alpha; at 0.99 not faded.
    GmMapTileViewSetPlayerPos(&view, {502, 150});
    GmMapTileViewSetOpacity(&view, 1);
    GmMapTileViewSetZoomBlend(&view, 1);
    GmMapTileViewCollect(&view);
    ASSERT_EQ(view.selected, 1u);
    EXPECT_EQ(GmMapTileViewMarkerAlpha(&view), 127u);
    view.models.clear();
    view.boundaries.assign(1, 0);
    GmMapTileViewSetZoomBlend(&view, 0.99f);
    GmMapTileViewCollect(&view);
    EXPECT_EQ(GmMapTileViewMarkerAlpha(&view), view.selectedAlpha);
    EXPECT_EQ(view.selectedAlpha, 2u);  // the overview pass's marker 1 at 0.01
    view.models.clear();
    view.boundaries.assign(1, 0);
    GmMapTileViewClearMarkers(&view);
    EXPECT_EQ(view.markerOwner, ~0u);
    EXPECT_EQ(GmMapTileViewMarkerAlpha(&view), 0u);
}

TEST_F(GmMapViewTest, RowsWithoutFilesAndPastTheTableBuildEveryLayerAndNoTiles) {
    for (uint32_t row : {7u, 8u, 9u, 1000u}) {
        SCOPED_TRACE(row);
        GmMapTileViewDestroy(&view);
        Create(row, 1);
        EXPECT_LE(view.row, 8u);
        EXPECT_NE(view.base, nullptr);
        EXPECT_NE(view.overview, nullptr);
        EXPECT_NE(view.border, nullptr);
        const float r[4] = {0, 0, 2000, 1000};
        GmMapTileViewSetViewRect(&view, r);
        GmMapTileViewUpdate(&view, 0.1f);
        for (const auto& t : view.cache.tiles) EXPECT_EQ(t->model, nullptr);
    }
}

TEST_F(GmMapViewTest, TrailDotsSitInsideTheirCellsOfTheCurrentMap) {
    const uint32_t rect[4] = {1000, 500, 1100, 560};
    // 3 x 2 cells of 12 map units; cell (1, 0) holds (63, 0) -> its right
    // edge at the bottom row's line, cell (2, 1) (0, 63).
    const uint16_t cells[6] = {0, 63, 0, 0, 0, uint16_t(63 << 6)};
    std::vector<GmMapPoint> dots;
    GmMapTrailDots(rect, 3, 2, cells, &dots);
    ASSERT_EQ(dots.size(), 2u);
    EXPECT_FLOAT_EQ(dots[0].x, 1000 + 2 * 12);
    EXPECT_FLOAT_EQ(dots[0].y, 560);
    EXPECT_FLOAT_EQ(dots[1].x, 1000 + 2 * 12);
    EXPECT_FLOAT_EQ(dots[1].y, 560 - 2 * 12);
}

TEST_F(GmMapViewTest, FrontierBandsAreDrawnBetweenTheOverviewAndTheGrain) {
    Create(2, 0);  // the row with territory owners
    EXPECT_TRUE(view.frontier.empty());  // no sources yet
    CMapFrontier& f = view.frontierHolder.frontier;
    for (uint32_t k = 0; k < 3; ++k) {
        MapFrontierSetSource(&f, k, 0, 2000, -2000.0f - 200.0f * float(k));
        MapFrontierSetSource(&f, 10 + k, 1, 2610, -2000.0f - 200.0f * float(k));
    }
    MapFrontierSetFade(&f, 0, 0);
    GmMapTileViewRebuildFrontier(&view);
    ASSERT_EQ(view.frontier.size(), 2u);
    GmMapTileViewSetOpacity(&view, 0.5f);
    GmMapTileViewSetZoomBlend(&view, 0.5f);
    GmMapTileViewCollect(&view);
    const int first = At(view.frontier[0]), second = At(view.frontier[1]);
    EXPECT_GT(first, At(view.overview));
    EXPECT_EQ(second, first + 1);
    EXPECT_LT(second, At(view.grain));
    EXPECT_EQ(AlphaOf(view.frontier[0]), 127u);
    view.models.clear();
    view.boundaries.assign(1, 0);
}

namespace {
// Tile files of the test's own: every tile of every row decodes.
HFile OpenAny(const char16_t*, uint32_t, uint32_t*) { return reinterpret_cast<HFile>(1); }
int   Ready(HFile) { return 1; }
void* ReadTile(HFile, uint32_t* size) {
    static const std::vector<uint8_t> picture = maptest::GreyDds(16, 16);
    *size = uint32_t(picture.size());
    void* copy = malloc(picture.size());
    memcpy(copy, picture.data(), picture.size());
    return copy;
}
void     FreeTile(HFile, void* data) { free(data); }
void     CloseTile(HFile) {}
uint32_t PrepareTile(HGrMaterial) { return 1; }
const GmMapTileIo kTiles = {OpenAny, Ready, ReadTile, FreeTile, CloseTile, PrepareTile};

float MaxCoverage(const MapTile* t) {
    const GrGeoset* g = GrModelFromHandle(t->model)->parts[0]->geoset;
    const auto*     v = reinterpret_cast<const GmMapShadeVertex*>(g->vertexData->bytes);
    float           best = 0;
    for (uint32_t i = 0; i < g->vertexCount; ++i) best = std::max(best, v[i].c0);
    return best;
}
}  // namespace

// The explored map changes around the player: the loaded tiles near it get
// new coverage at once, tiles farther away keep theirs.
TEST_F(GmMapViewTest, ExploringReshadesTheTilesAroundThePlayer) {
    ASSERT_TRUE(CharCliExploredMapDecode(nullptr, 0, 128, 64));  // row 1: 8 x 4 tiles, nothing explored
    GmMapTileViewCreate(&view, 1, 0, &kTiles);
    const float all[4] = {0, 0, 4096, 2048};
    GmMapTileViewSetViewRect(&view, all);  // the first request loads at once
    const MapTile* near = GmMapTileFind(&view.cache, 1, 1);
    const MapTile* far = GmMapTileFind(&view.cache, 6, 3);
    ASSERT_TRUE(near && near->model && far && far->model);
    EXPECT_EQ(MaxCoverage(near), 0.0f);
    // The player at (700, 700) explores cells 20..23 of rows 20..23, and a
    // cell of the far tile is marked too (a mask change the rectangle does
    // not cover).
    for (uint32_t r = 20; r < 24; ++r) CharCliExploredMapMark(r, 20, 4);
    CharCliExploredMapMark(60, 100, 2);
    const float around[4] = {700 - 52.083332f, 700 - 52.083332f, 700 + 52.083332f, 700 + 52.083332f};
    GmMapTileViewInvalidateExplored(&view, around);
    EXPECT_EQ(MaxCoverage(near), 1.0f);
    EXPECT_EQ(MaxCoverage(far), 0.0f);
}
