// The map draws its terrain every frame: after the camera's first update the
// window's chunks are built and committed, and every scene pass hands the
// engine one geoset draw per window chunk, with the geoset the chunk holds.
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Dx/Ddi.h"
#include "Engine/Dx/DxDdiTestHook.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrRender.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Terrain/Trn.h"
#include "Tests/Engine/Gr/GrTestBackend.h"

namespace {

std::vector<uint32_t>& DrawnGeosets() {
    static std::vector<uint32_t> ids;
    return ids;
}

uint32_t BatchHandler(DxDevice*, const DdiCommand* cmd) {
    const auto* batch = reinterpret_cast<const DdiCmdDrawBatch*>(cmd);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(cmd) + sizeof(DdiCmdDrawBatch);
    const uint8_t* end = reinterpret_cast<const uint8_t*>(cmd) + batch->length;
    while (p < end) {
        const auto* h = reinterpret_cast<const DdiCommand*>(p);
        if (h->opcode == DDI_DRAW_GEOSET) DrawnGeosets().push_back(reinterpret_cast<const DdiCmdDraw*>(p)->geometryId);
        p += h->size;
    }
    return 0;
}

TEST(TrnMapDraw, EverySceneFrameDrawsTheWindowChunks) {
    grtest::TestDevice device;
    DxDdiTestSetHandler(DDI_DRAW_BATCH, BatchHandler);
    GrLightResetAll();
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    MapInstall(MapCreate(0, 4 * 3072, 3 * 3072, &progress));
    MapObject* map = MapGetInstalled();
    ASSERT_NE(map->terrain, nullptr);
    Terrain* t = map->terrain;
    const Vec3 up{0, 0, -1};
    for (uint32_t frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame);
        // Over the middle of the map, looking down at the ground ahead.
        const Vec3 eye{t->rect.x0 + 6000.0f + 100.0f * float(frame), t->rect.y1 - 4000.0f, -3000.0f};
        const Vec3 target{eye.x + 10.0f, eye.y - 3000.0f, -100.0f};
        Vec3 direction{};
        MapUpdate(eye, target, 0.02f, up, &direction);
        if (frame == 0) {
            EXPECT_EQ(t->tasks.total, 0u);  // the first update is a jump: the whole window at once
        }
        std::set<uint32_t> chunkGeosets;
        for (uint32_t r = 0; r < t->rows; ++r)
            for (uint32_t c = 0; c < t->columns; ++c) {
                const TerrainChunk* chunk = TrnUpdateChunk(t, c, r);
                ASSERT_TRUE(chunk && chunk->model && chunk->geoset) << c << "," << r;
                // A high-detail chunk draws the quad table; the others their index list.
                EXPECT_TRUE((chunk->flags & 0x400) || chunk->triangles >= 2);
                chunkGeosets.insert(GrGeosetFromHandle(chunk->geoset)->id);
            }
        // A wide camera at the eye looking down, as the game view sets one
        // before drawing (the far distance past the whole map).
        GrTransIdentity(GR_STACK_PROJECTION);
        GrTransPerspective(GR_STACK_PROJECTION, GR_FOV_DIAGONAL, 2.6f, 100000.0f, 1.0f);
        GrTransIdentity(GR_STACK_VIEW);
        GrTransLookAt(GR_STACK_VIEW, eye, {eye.x, eye.y - 1.0f, 100000.0f}, {0, 1, 0});
        Array<Handle> list;
        MapDraw(&list, nullptr, 0.02f, nullptr, nullptr);
        DrawnGeosets().clear();
        GrDeviceRender(device.handle, list.count, list.data, 0);
        GrDeviceEndFrame(device.handle);
        const std::vector<uint32_t>& drawn = DrawnGeosets();
        std::set<uint32_t> terrainDraws;
        for (uint32_t id : drawn)
            if (chunkGeosets.count(id)) terrainDraws.insert(id);
        EXPECT_EQ(terrainDraws, chunkGeosets);
    }
    MapInstall(nullptr);
    DxDdiTestSetHandler(DDI_DRAW_BATCH, nullptr);
    GrLightResetAll();
}

}  // namespace
