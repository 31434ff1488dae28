// Placeholder of the environment presets and occlusion, until they are
// built; their own code replaces this file. No preset is loaded (the
// loader's placeholder is Shell/PlaceholderSnd.h), so sounds get an empty
// environment record and the devices get none.
#pragma once
#include <cstdint>

#include "Base/rtl/RtlMath.h"

struct SndSoundEnvironment {
    uint32_t words[12];
};
static_assert(sizeof(SndSoundEnvironment) == 48);

void SndEnvFreePresets();
void SndEnvReset();
void SndEnvUpdate();
void SndEnvUpdateLevels();
// Fills a sound's environment record from its category's effects level and
// its position.
void SndEnvUpdateSound(int32_t effects, const Vec3& position, SndSoundEnvironment* out);
