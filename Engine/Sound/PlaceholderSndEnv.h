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

// The environment level ramp a script starts (target 0..1); the placeholder
// keeps the last target for tests.
void  SndEnvRampLevel(float target, uint32_t ms);
float SndEnvPlaceholderTarget();
void SndEnvFreePresets();
void SndEnvReset();
void SndEnvUpdate();
void SndEnvUpdateLevels();
// Fills a sound's environment record from its category's effects level and
// its position.
void SndEnvUpdateSound(int32_t effects, const Vec3& position, SndSoundEnvironment* out);
