// Environment presets and occlusion: the listener's reverb, blended from the
// presets that sound scripts chose (up to four sources, weighted by their
// volume), and each voiced sound's own environment record: its room send
// from its category and an occlusion level from a line-of-sight test through
// the map, smoothed over time and capped by the environment level that
// scripts ramp.
//
// Main event context's thread only, inside SndUpdate.
#pragma once
#include <cstdint>

#include "Base/rtl/RtlMath.h"

class CSound;

// A field of the records below: an integer level (hundredths of a decibel)
// or a real, by its position.
union SndEnvValue {
    int32_t i;
    float   f;
};

// The listener reverb description (the preset file's 23 keys, in order).
struct SndEnvironment {
    SndEnvValue v[23];
};
static_assert(sizeof(SndEnvironment) == 92);

// A sound's own environment record: field 2 and 3 the room send, field 8
// the occlusion level.
struct SndSoundEnvironment {
    SndEnvValue v[12];
};
static_assert(sizeof(SndSoundEnvironment) == 48);

// What the line-of-sight test needs of the map, bound by the map layer
// (which sits above the sound system). Without a binding no map is loaded
// and nothing is occluded.
struct SndSightHooks {
    bool (*isMapLoaded)();
    // True when the segment hits something; *clearFraction is the share of
    // the segment before the hit.
    bool (*traceSight)(const Vec3& from, const Vec3& to, uint32_t flags, float* clearFraction);
};
void SndEnvSetSightHooks(const SndSightHooks* hooks);

// Appends the sections of a preset file (a profile text file) to the preset
// table; 1 when the table is not empty afterwards. A null name or a file that
// does not load gives 0 (the latter logged).
int  SndEnvLoadPresets(const char16_t* fileName);
// The shell's name for the same load (the EAX preset file).
void SndLoadEaxPresets(const char16_t* fileName);
void SndEnvFreePresets();
// Current environment = the default record without room effect; sent to the
// device (EAX switched off).
void SndEnvReset();
// Blends the sources' presets; sends the result when it changed and EAX is on.
void SndEnvUpdate();
// Once per frame: the environment level ramp and the per-frame test budget.
void SndEnvTick();
// A sound whose script chose a preset moves to the end of the source list;
// a destroyed sound leaves it.
void SndEnvAddSource(CSound* sound);
void SndEnvRemoveSource(CSound* sound);
void SndEnvGetSoundDefaults(SndSoundEnvironment* out);
// Updates a voiced sound's record: `room` is its category's effects level;
// `nextTest` (frame seconds, 0 never tested) and `target` (linear occlusion
// target) are the sound's own.
void SndEnvUpdateSound(const Vec3& position, int32_t room, SndSoundEnvironment* env, float* nextTest, float* target);
// The environment level ramp toward `target` (0..1) over `ms`.
void SndEnvRampLevel(float target, uint32_t ms);

// The two devices over the mixer turn the records into the mixer's reverb
// (room and reverb levels, decay time and its high-frequency ratio) and a
// voice's room send and occlusion.
struct PlatAudioVoice;
void SndEnvApplyToMixer(const SndEnvironment& environment);
void SndEnvApplyToVoice(PlatAudioVoice* voice, const SndSoundEnvironment& environment);

// For tests.
uint32_t              SndEnvPresetCountForTests();
const SndEnvironment& SndEnvPresetForTests(uint32_t index);
const SndEnvironment& SndEnvCurrentForTests();
