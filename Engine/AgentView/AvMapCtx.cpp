#include "Engine/AgentView/AvMapCtx.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/RtlMath.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Map/MapTerrainQuery.h"
#include "Engine/Path/PathPoint.h"

namespace {
struct MapContext {
    bool            started = false;
    uint32_t        instanceType = 2;
    const MissionDef* missionDef = nullptr;
};
MapContext g_ctx;
}  // namespace

void AvMapContextInit() {
    g_ctx.started = true;
    g_ctx.instanceType = MsCliGetInstanceType();
    // The map id comes from the server; one outside the table has no
    // definition.
    const uint32_t map = MsCliGetMapId();
    g_ctx.missionDef = map < MISSION_MAP_COUNT ? ConstMissionGet(map) : nullptr;
}

void AvMapContextShutdown() { g_ctx = MapContext{}; }

uint32_t AvMapGetInstanceType() { return g_ctx.instanceType; }

// A map the constants do not describe reads as region 0 with no flags
// rather than stopping the game.
uint32_t AvMapGetRegion() {
    ASSERT(g_ctx.started);
    return g_ctx.missionDef ? g_ctx.missionDef->region : 0;
}

uint32_t AvMapGetFlags() {
    ASSERT(g_ctx.started);
    return g_ctx.missionDef ? g_ctx.missionDef->flags : 0;
}

void AvGroundPoint(Vec3* out, float x, float y, uint32_t plane) {
    const PathPoint p{x, y, plane, 0};
    *out = Vec3{x, y, MapGetAltitude(p, 1.0f)};
}
