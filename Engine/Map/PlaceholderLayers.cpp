// Placeholder for the map calls that later work builds: the per-frame
// calls recorded below. Each call's own module replaces its part of this
// file.
#include "Base/rtl/Assert.h"
#include "Base/rtl/AssertAt.h"
#include "Engine/Map/MapLayers.h"
#include "Engine/Map/PlaceholderLayers.h"

#include <cstddef>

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



