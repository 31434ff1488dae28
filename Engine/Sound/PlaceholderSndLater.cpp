// Placeholders of the adaptive-music add-on and the environment presets (see
// PlaceholderSndAddon.h, PlaceholderSndEnv.h); their own code replaces this
// file.
#include "Engine/Sound/PlaceholderSndAddon.h"
#include "Engine/Sound/PlaceholderSndEnv.h"
#include <cstring>

namespace {
struct EnvRecord {
    float    target = 1.0f;
    uint32_t ms = 0;
};
EnvRecord& Record() {
    static EnvRecord r;
    return r;
}
}  // namespace

HandleRecord* SndAddonOfferStream(const uint32_t*, int32_t*) { return nullptr; }

void SndEnvRampLevel(float target, uint32_t ms) {
    Record().target = target;
    Record().ms = ms;
}
float SndEnvPlaceholderTarget() { return Record().target; }

uint32_t SndGetAddonMusicStatus() { return 0; }

void SndEnvFreePresets() {}
void SndEnvReset() {}
void SndEnvUpdate() {}
void SndEnvUpdateLevels() {}
void SndEnvUpdateSound(int32_t, const Vec3&, SndSoundEnvironment* out) { std::memset(out, 0, sizeof *out); }
