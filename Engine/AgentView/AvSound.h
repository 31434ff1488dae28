// Agent sounds: footsteps, hits, impacts, status sounds, the projectile
// whoosh and a few cues, each started at a world position, given its
// script parameters and detached, so that it plays to its end on its own.
// Many come from the sounds a model offers under a tag, one picked at
// random.
#pragma once
#include <cstdint>

#include "Base/rtl/RtlMath.h"

struct HModelRec;
using HModel = HModelRec*;

void AvSoundInit();
void AvSoundShutdown();
void AvPlayHitSound(HModel attacker, uint32_t hitClass, uint32_t materialBits, const Vec3& position, float volume,
                    uint32_t flagA, uint32_t flagB, int ownPlayer);
void AvPlayFootstepSound(HModel model, uint32_t foot, uint32_t gait, uint32_t surfaceClass, const Vec3& position,
                         int ownPlayer);
void AvPlayStatusSound(uint32_t statusBits, const Vec3& position, int ownPlayer);
void AvPlayImpactSound(HModel model, uint32_t kind, const Vec3& position, int ownPlayer);
void AvPlayWhoosh(const Vec3& start, const Vec3& end, float flightTime, int ownPlayer);
void AvPlayCue(uint32_t index, const Vec3& position, int ownPlayer);
void AvPlaySoundAt(const char16_t* fileName, const Vec3& position, int ownPlayer);
void AvPlayHitCue(uint32_t kindByte, uint32_t amount, uint32_t hitType, const Vec3& position, int ownPlayer);
uint32_t AvSoundHitClassOfItem(uint32_t itemType);

// The hit table's rows from a text of our own format (lines of
// "<class> <material bit> <file id>", '#' comments); a malformed line is
// logged and skipped. Replaces the table; returns the rows taken.
uint32_t AvSoundLoadHitTable(const char* text, uint32_t length);
// The file of a (class, material bit) row, 0 when none.
uint32_t AvSoundHitTableFile(uint32_t hitClass, uint32_t materialBit);
// The hits counted in the last six seconds.
uint32_t AvSoundHitRate();

// Every sound the agent views start, as it starts (for tests): the file
// name, the play flags and the position, then each script parameter it is
// given. Null stops them.
using AvSoundObserver = void (*)(const char16_t* fileName, uint32_t flags, const Vec3& position);
using AvSoundParamObserver = void (*)(uint32_t key, uint32_t value);
void AvSoundSetObserver(AvSoundObserver observer, AvSoundParamObserver params = nullptr);
