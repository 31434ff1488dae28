// Placeholder for the cloud layers, the fireworks show and the water's
// per-frame calls (see PlaceholderEnvLater.h).
#include "Engine/Env/PlaceholderEnvLater.h"

#include <new>

#include "Base/rtl/Mem.h"

void EnvCloudBuildAlpha(Environment*, Terrain*) {}
void EnvCloudUpdate(Environment*, const Vec3&, float) {}
void EnvCloudDraw(Environment*, const Vec3&, Array<Handle>*) {}
void EnvCloudFree(Environment*) {}

EnvFireworks* EnvFireworksCreate(const char16_t* const*, const char16_t*, uint32_t scheme) {
    auto* fw = new (MemAlloc(sizeof(EnvFireworks), 0, "EnvFireworks", __LINE__)) EnvFireworks{};
    fw->scheme = scheme;
    return fw;
}
void EnvFireworksUpdate(EnvFireworks* fw, const Vec3&, float dt, const Vec3&) { fw->elapsed += dt; }
void EnvFireworksDraw(EnvFireworks*, Array<Handle>*) {}
void EnvFireworksDestroy(EnvFireworks* fw) {
    fw->~EnvFireworks();
    MemFree(fw);
}

namespace {
constexpr size_t kMaxCalls = 1024;
bool gRecording = false;
std::vector<EnvWaterCall> gCalls;

void Record(const char* name, const char16_t* text, const EnvWaterParams* params, const uint8_t* colour) {
    if (!gRecording || gCalls.size() >= kMaxCalls) return;
    EnvWaterCall call{};
    call.name = name;
    if (text) call.text = text;
    if (params) call.params = *params;
    if (colour)
        for (int i = 0; i < 3; ++i) call.lightColour[i] = colour[i];
    gCalls.push_back(call);
}
}  // namespace

void PlaceholderEnvWaterRecordStart() {
    gCalls.clear();
    gRecording = true;
}
void PlaceholderEnvWaterRecordStop() {
    gRecording = false;
    gCalls.clear();
    gCalls.shrink_to_fit();
}
const std::vector<EnvWaterCall>& PlaceholderEnvWaterCalls() { return gCalls; }

void WaterSetTextureName(MapWater*, const char16_t* name) { Record("WaterSetTextureName", name, nullptr, nullptr); }
void WaterSetBumpName(MapWater*, const char16_t* name) { Record("WaterSetBumpName", name, nullptr, nullptr); }
int32_t WaterUpdate(MapWater*, const Vec3&, float, const Vec3&, const uint8_t lightColour[3],
                    const EnvWaterParams& params) {
    Record("WaterUpdate", nullptr, &params, lightColour);
    return 0;
}
