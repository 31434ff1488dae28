// Placeholder for the map steps that later work builds: the sight bloat
// step, and the per-frame calls recorded below. Each step's own
// module replaces its part of this file.
#include "Base/rtl/Assert.h"
#include "Base/rtl/AssertAt.h"
#include "Engine/Map/MapLayers.h"
#include "Engine/Map/PlaceholderLayers.h"
#include "Engine/Props/Sight.h"

#include <cstddef>

// The sight layer is built from the props of the bloat context.
// Until the sight build exists, a map's sight layer holds no blockers.
MAP_LAYER_BLOAT(SightBloatStep) {
    (void)size, (void)payload, (void)deps, (void)progress;
    if (target != MAP_STAGE_BLOATED) return true;
    if (kind == 2) EdFatal("Sight", __LINE__, "Only servers can bloat server maps");
    if (!context->props) return false;
    StEmptyPayload(ArrayAppend(out, kSightEmptyPayloadSize));
    return true;
}

// ---------------------------------------------------------------- per frame

namespace {
constexpr size_t kMaxCalls = 4096;
bool gRecording = false;
std::vector<const char*> gCalls;

void Record(const char* name) {
    if (gRecording && gCalls.size() < kMaxCalls) gCalls.push_back(name);
}
}  // namespace

void PlaceholderLayersRecordStart() {
    gCalls.clear();
    gRecording = true;
}
void PlaceholderLayersRecordStop() {
    gRecording = false;
    gCalls.clear();
}
const std::vector<const char*>& PlaceholderLayersCalls() { return gCalls; }


void TrnTexSetLightConstants(MapObject*, const MapEnvLight&, const Vec3&) { Record("TrnTexSetLightConstants"); }

void PathToggleTexture(MapObject*) { Record("PathToggleTexture"); }


