// Placeholder of the sound-script interpreter, until it is built; its own
// code replaces this file. Script files are refused at load (logged), so no
// sound ever runs a script; the rest answers as for a script that has ended.
#pragma once
#include <cstdint>

#include "Base/rtl/RtlMath.h"

struct HandleRecord;
using HSndScriptCode = HandleRecord*;
using HSndScript = HandleRecord*;

void           SndScriptSeed(uint32_t seed);
HSndScriptCode SndScriptLoad(const void* data, uint32_t size, const char16_t* name);
HSndScript     SndScriptCreateContext(HSndScriptCode code, const Vec3& position, float distanceScale, uint32_t flags);
uint32_t       SndScriptRun(HSndScript script);  // ms to the next step, 0 ended
void           SndScriptRestart(HSndScript script);
void           SndScriptStop(HSndScript script, uint32_t fadeMs);
void           SndScriptSetParam(HSndScript script, uint32_t key, uint32_t value);
void           SndScriptSetPosition(HSndScript script, const Vec3& position);
void           SndScriptSetVolume(HSndScript script, float volume);
float          SndScriptGetLevel(HSndScript script);
