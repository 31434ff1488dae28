// The load screen and the game view stand-ins are viewport frames that
// clear the screen black once a frame, so that the screen before them (the
// login frame's bar, the pre-game scene) does not show through the back
// buffer, which keeps its last picture. Over the clear the game view draws
// the loaded map from a fixed camera above and behind the player, or from
// the map's loading camera while the player has no placed agent.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "Engine/Dx/Ddi.h"
#include "Engine/Dx/DxDdiTestHook.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Terrain/Trn.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Ui/Pregame/PlaceholderGameWorld.h"

namespace {

using namespace frtest;

struct Cleared {
    uint32_t flags, color;
};
std::vector<Cleared> g_cleared;

class GameWorldViews : public CycleTest {};

TEST_F(GameWorldViews, TheLoadScreenAndTheGameViewClearTheScreenBlackEachFrame) {
    grtest::onClear = [](DxDevice*, const DdiCommand* cmd) {
        const auto* c = reinterpret_cast<const DdiCmdClear*>(cmd);
        g_cleared.push_back({c->flags, c->color});
    };
    const LdFrameRecord record{12, 0, 0};
    const struct {
        const char* name;
        FrameProc   proc;
        uintptr_t   param;
    } views[] = {{"load screen", LdFrameProc, reinterpret_cast<uintptr_t>(&record)}, {"game view", GmViewProc, 0}};
    for (const auto& v : views) {
        SCOPED_TRACE(v.name);
        const FrameId f = FrameCreate(root, FRAME_STYLE_COVER_PARENT, 1, v.proc, v.param, u"View");
        ASSERT_NE(f, 0u);
        FrameSetRect(f, {0, 0}, FrameGetScreenSize());
        for (int frame = 1; frame <= 2; ++frame) {
            g_cleared.clear();
            Tick();
            ASSERT_EQ(g_cleared.size(), 1u) << "frame " << frame;
            EXPECT_EQ(g_cleared[0].flags, 3u);  // colour and depth
            EXPECT_EQ(g_cleared[0].color, 0xFF000000u);
        }
        FrameDestroy(f);
        Tick();
    }
    grtest::onClear = nullptr;
}

// With still frames on, the load screen is drawn once and then left
// undrawn while nothing changes (its clear is the picture already on the
// screen), and a change draws the next frame again.
TEST_F(GameWorldViews, AStillLoadScreenIsNotDrawnAgainUntilSomethingChanges) {
    FrameSetStillFrames(true);
    const LdFrameRecord record{12, 0, 0};
    const FrameId f = FrameCreate(root, FRAME_STYLE_COVER_PARENT, 1, LdFrameProc, reinterpret_cast<uintptr_t>(&record),
                                  u"LdFrame");
    ASSERT_NE(f, 0u);
    FrameSetRect(f, {0, 0}, FrameGetScreenSize());
    // The screen settles within a few frames (the first ones draw it).
    bool settled = false;
    for (int i = 0; i < 8 && !settled; ++i) {
        const uint32_t still = FrameGetDrawCounts().still;
        Tick();
        settled = FrameGetDrawCounts().still != still;
    }
    ASSERT_TRUE(settled) << "the load screen is drawn every frame";
    const uint32_t drawn = FrameGetDrawCounts().drawn;
    for (int i = 0; i < 20; ++i) Tick();
    EXPECT_EQ(FrameGetDrawCounts().drawn, drawn);
    FrameNoteChange();
    Tick();
    EXPECT_EQ(FrameGetDrawCounts().drawn, drawn + 1);
    FrameDestroy(f);
    Tick();
    FrameSetStillFrames(false);
}

std::vector<uint32_t> g_geosets;  // the geosets of the device's draw batches
uint32_t RecordBatch(DxDevice*, const DdiCommand* cmd) {
    const auto* batch = reinterpret_cast<const DdiCmdDrawBatch*>(cmd);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(cmd) + sizeof(DdiCmdDrawBatch);
    const uint8_t* end = reinterpret_cast<const uint8_t*>(cmd) + batch->length;
    while (p < end) {
        const auto* h = reinterpret_cast<const DdiCommand*>(p);
        if (h->opcode == DDI_DRAW_GEOSET) g_geosets.push_back(reinterpret_cast<const DdiCmdDraw*>(p)->geometryId);
        p += h->size;
    }
    return 0;
}

// With a map installed the game view clears black and then draws every
// terrain chunk of the map's window, seen from high above the ground it
// looks at (no player agent here: the middle of the map); without a map it
// draws no more than the load screen, which only clears.
TEST_F(GameWorldViews, TheGameViewDrawsTheLoadedMapFromAboveAndOnlyClearsWithoutOne) {
    grtest::onClear = [](DxDevice*, const DdiCommand* cmd) {
        const auto* c = reinterpret_cast<const DdiCmdClear*>(cmd);
        g_cleared.push_back({c->flags, c->color});
    };
    DxDdiTestSetHandler(DDI_DRAW_BATCH, RecordBatch);
    // The frame system's own draws of a frame with the load screen.
    size_t frameDraws = 0;
    {
        const LdFrameRecord record{12, 0, 0};
        const FrameId f = FrameCreate(root, FRAME_STYLE_COVER_PARENT, 1, LdFrameProc,
                                      reinterpret_cast<uintptr_t>(&record), u"View");
        FrameSetRect(f, {0, 0}, FrameGetScreenSize());
        Tick();
        g_geosets.clear();
        Tick();
        frameDraws = g_geosets.size();
        FrameDestroy(f);
        Tick();
    }
    for (const bool withMap : {false, true}) {
        SCOPED_TRACE(withMap ? "a map" : "no map");
        if (withMap) {
            MsProgress progress;
            MsProgressInit(&progress, nullptr, 0);
            MapInstall(MapCreate(0, 4 * 3072, 3 * 3072, &progress));
            ASSERT_NE(MapGetInstalled()->terrain, nullptr);
        }
        const FrameId f = FrameCreate(root, FRAME_STYLE_COVER_PARENT, 1, GmViewProc, 0, u"View");
        ASSERT_NE(f, 0u);
        FrameSetRect(f, {0, 0}, FrameGetScreenSize());
        // The view's cameras leave the transform stacks as they found them.
        auto tops = [] {
            std::vector<uint32_t> t;
            for (uint32_t s : {GR_STACK_PROJECTION, GR_STACK_VIEW, GR_STACK_MODEL}) t.push_back(GrTransGetStack(s)->top);
            return t;
        };
        const std::vector<uint32_t> before = tops();
        for (int frame = 1; frame <= 3; ++frame) {
            SCOPED_TRACE(frame);
            g_cleared.clear();
            g_geosets.clear();
            Tick();
            EXPECT_EQ(tops(), before);
            ASSERT_GE(g_cleared.size(), 1u);
            EXPECT_EQ(g_cleared[0].flags, 3u);
            EXPECT_EQ(g_cleared[0].color, 0xFF000000u);
            if (!withMap) {
                EXPECT_EQ(g_cleared.size(), 1u);
                EXPECT_EQ(g_geosets.size(), frameDraws);
                continue;
            }
            Terrain* t = MapGetInstalled()->terrain;
            std::set<uint32_t> chunks, drawn;
            for (uint32_t r = 0; r < t->rows; ++r)
                for (uint32_t c = 0; c < t->columns; ++c) {
                    const TerrainChunk* chunk = TrnUpdateChunk(t, c, r);
                    ASSERT_TRUE(chunk && chunk->geoset) << c << "," << r;
                    chunks.insert(GrGeosetFromHandle(chunk->geoset)->id);
                }
            // Among the map's draws is its terrain: the chunks around the
            // ground the camera looks at, the far ones culled outside its view.
            ASSERT_GT(g_geosets.size(), frameDraws);
            for (uint32_t id : g_geosets)
                if (chunks.count(id)) drawn.insert(id);
            EXPECT_FALSE(drawn.empty());
            EXPECT_LT(drawn.size(), chunks.size());
            // The default map's loading camera looks straight down: the
            // camera looks at the middle of the map from above it (z grows
            // downward) and behind it.
            const MapObject* map = MapGetInstalled();
            float rect[4];
            MapGetExtents(rect);
            EXPECT_FLOAT_EQ(map->lastTarget[0], (rect[0] + rect[2]) * 0.5f);
            EXPECT_FLOAT_EQ(map->lastTarget[1], (rect[1] + rect[3]) * 0.5f);
            EXPECT_FLOAT_EQ(map->lastEye[0], map->lastTarget[0]);
            EXPECT_LT(map->lastEye[1], map->lastTarget[1]);
            EXPECT_LE(map->lastEye[2], map->lastTarget[2] - 300.0f);
        }
        FrameDestroy(f);
        Tick();
        MapInstall(nullptr);
    }
    DxDdiTestSetHandler(DDI_DRAW_BATCH, nullptr);
    grtest::onClear = nullptr;
}

// A map whose loading camera looks across the ground is seen from it
// until the player's agent is placed.
TEST_F(GameWorldViews, TheGameViewLooksFromTheMapsLoadingCamera) {
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    MapInstall(MapCreate(0, 4 * 3072, 3 * 3072, &progress));
    MapObject* map = MapGetInstalled();
    const float eye[3] = {-2000.0f, -3000.0f, -1800.0f}, target[3] = {-1500.0f, 2000.0f, -100.0f};
    std::memcpy(map->mission.eye, eye, sizeof eye);
    std::memcpy(map->mission.target, target, sizeof target);
    const FrameId f = FrameCreate(root, FRAME_STYLE_COVER_PARENT, 1, GmViewProc, 0, u"View");
    ASSERT_NE(f, 0u);
    FrameSetRect(f, {0, 0}, FrameGetScreenSize());
    Tick();
    Tick();
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(map->lastEye[k], eye[k]) << k;
        EXPECT_EQ(map->lastTarget[k], target[k]) << k;
    }
    FrameDestroy(f);
    Tick();
    MapInstall(nullptr);
}

}  // namespace
