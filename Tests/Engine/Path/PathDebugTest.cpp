// The path debug model on the walls fixture (a 300 x 300 square around a
// 100 x 100 hole at (100..200)^2, with a tapered step on top from y 300 to
// 400): the walls it shows, and the model it builds, recolours and closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <vector>

#include "Base/rtl/Array.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Path/Path.h"
#include "PathFixture.h"

namespace {

using Segment = std::tuple<float, float, float, float>;

// Each wall once, with its ends in a fixed order.
std::vector<Segment> Normalised(const std::vector<PathWallSegment>& walls) {
    std::vector<Segment> out;
    for (const PathWallSegment& w : walls) {
        Segment a{w.x0, w.y0, w.x1, w.y1}, b{w.x1, w.y1, w.x0, w.y0};
        out.push_back(std::min(a, b));
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(PathDebug, TheWallsAreTheSidesWithoutPortalsAndTheUncoveredEdges) {
    PathWorld* world = pathtest::Import("walls");
    ASSERT_TRUE(world);
    std::vector<PathWallSegment> walls;
    PathDebugCollectWalls(world, &walls);
    // The outline drawn by hand from the trapezoids (bottom y, top y, x ranges):
    // 0..100 over 0..300; 100..200 over 0..100 and 200..300; 200..300 over
    // 0..300; 300..400 from 100..250 narrowing to 150..200.
    std::vector<Segment> expected = {
        {0, 0, 300, 0},       {0, 0, 0, 100},       {300, 0, 300, 100},   // the bottom slab
        {100, 100, 200, 100},                                           // the hole's bottom edge
        {0, 100, 0, 200},     {100, 100, 100, 200},                     // the left pillar
        {200, 100, 200, 200}, {300, 100, 300, 200},                     // the right pillar
        {100, 200, 200, 200},                                           // the hole's top edge
        {0, 200, 0, 300},     {300, 200, 300, 300},                     // the top slab's sides
        {0, 300, 100, 300},   {250, 300, 300, 300},                     // its top beside the step
        {100, 300, 150, 400}, {200, 400, 250, 300}, {150, 400, 200, 400},  // the step
    };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Normalised(walls), expected);
    PathWorldDestroy(world);

    // A plane whose trapezoids join through portals shows no wall there.
    world = pathtest::Import("portal");
    ASSERT_TRUE(world);
    PathDebugCollectWalls(world, &walls);
    for (const PathWallSegment& w : walls) {
        SCOPED_TRACE(testing::Message() << w.x0 << "," << w.y0 << " - " << w.x1 << "," << w.y1);
        const bool gapSide = (w.x0 == 100 && w.x1 == 100) || (w.x0 == 200 && w.x1 == 200);
        EXPECT_FALSE(gapSide);
    }
    EXPECT_EQ(walls.size(), 6u);  // two fields: top, bottom and one outer side each
    PathWorldDestroy(world);
}

float Altitude7(float, float, float radius) { return radius == 10 ? 7.0f : -1000.0f; }

TEST(PathDebug, TheModelIsBuiltRecolouredAndClosed) {
    PathSetAltitudeHook(&Altitude7);
    PathWorld* world = pathtest::Import("walls-obstacles");
    ASSERT_TRUE(world);
    std::vector<PathWallSegment> walls;
    Array<Handle> list;
    PathDebugAddToDrawList(world, &list);
    EXPECT_EQ(list.count, 0u);

    PathDebugToggle(world, true, 0xFFFF0000u);
    ASSERT_TRUE(world->debugModel);
    GrModel* model = GrModelFromHandle(world->debugModel);
    ASSERT_TRUE(model);
    // One geoset of wall quads, then one cylinder for each of the three
    // circles (the grid stores a circle in every cell it reaches).
    ASSERT_EQ(model->parts.count, 4u);
    uint32_t quadParts = 0, cylinders = 0;
    for (uint32_t p = 0; p < model->parts.count; ++p) {
        SCOPED_TRACE(testing::Message() << "part " << p);
        const GrGeoset* g = model->parts.data[p]->geoset;
        ASSERT_TRUE(g);
        const auto* v = reinterpret_cast<const GrBuildVertex*>(g->vertexData->bytes);
        float lo = 1e9f, hi = -1e9f;
        for (uint32_t i = 0; i < g->vertexCount; ++i) lo = std::min(lo, v[i].z), hi = std::max(hi, v[i].z);
        if (g->vertexCount == 16 * 4) {
            // The 16 walls: quads reaching 100 above and below the altitude
            // (z grows downward).
            ++quadParts;
            EXPECT_EQ(g->indexCount, 16u * 6);
            EXPECT_EQ(lo, -93);
            EXPECT_EQ(hi, 107);
        } else {
            // A cylinder from the ground up to 100 above it.
            ++cylinders;
            EXPECT_EQ(lo, -93);
            EXPECT_EQ(hi, 7);
        }
    }
    EXPECT_EQ(quadParts, 1u);
    EXPECT_EQ(cylinders, 3u);
    PathDebugAddToDrawList(world, &list);
    ASSERT_EQ(list.count, 1u);
    EXPECT_EQ(list.data[0], world->debugModel);

    // On again: the same model in the new colour.
    const Handle first = world->debugModel;
    const GrMaterial* red = model->parts.data[0]->material;
    PathDebugToggle(world, true, 0xFF00FF00u);
    EXPECT_EQ(world->debugModel, first);
    EXPECT_NE(model->parts.data[0]->material, red);
    EXPECT_EQ(model->parts.count, 4u);

    PathDebugToggle(world, false, 0);
    EXPECT_FALSE(world->debugModel);
    list.count = 0;
    PathDebugAddToDrawList(world, &list);
    EXPECT_EQ(list.count, 0u);
    // Destroying a world with its model on releases the model too.
    PathDebugToggle(world, true, 0xFFFF0000u);
    EXPECT_TRUE(world->debugModel);
    PathWorldDestroy(world);
    PathSetAltitudeHook(nullptr);

    // A world without planes (a map without a Path chunk) has nothing to show.
    const PathSeed seed{0, 0};
    world = PathWorldCreate(pathtest::kGuid, 1, &seed);
    PathDebugCollectWalls(world, &walls);
    EXPECT_TRUE(walls.empty());
    PathDebugToggle(world, true, 0xFFFF0000u);
    EXPECT_FALSE(world->debugModel);
    PathWorldDestroy(world);
}

}  // namespace
