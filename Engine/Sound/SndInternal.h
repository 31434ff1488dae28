// What the sound modules share inside Engine/Sound: the sound system's
// state that sounds, the cache and the devices read.
#pragma once
#include <cstdint>

#include "Base/rtl/RtlMath.h"

class SndDevice;
struct Hash;
struct HandleRecord;
struct SndPlayDesc;

// One level of the quality table.
struct SndQualityRecord {
    uint32_t concurrentLoads;
    uint32_t updatePeriod;       // envelopes and category ramps, ms
    uint32_t listenerIntervalSoftware;
    uint32_t listenerIntervalHardware;
    uint32_t decodeSteps;
    float    movementThresholdSq;
    float    directionThreshold;  // cosine
};
static_assert(sizeof(SndQualityRecord) == 28);

SndDevice*              SndGetDevice();
const SndQualityRecord& SndGetQualityRecord();
// 0 hardware 3D with enough channels, 1 hardware 3D with too few, 2 software.
int      SndGet3dMode();
uint32_t SndGetVoiceLimit();
// The listener as last stored, and a request to send it in the next update.
Vec3     SndGetListenerPosition();
void     SndForceListenerUpdate();
float    SndGetAudibleRangeSq();
float    SndGetMaxDistance();
// False while the window is inactive and global focus is off.
bool     SndIsAudible();
// The mixer's sink setting for the devices on it.
uint32_t    SndGetMixerSink();
const char* SndGetMixerWavPath();

// The level a voice of the description is given: the mixer category's
// level, the description's volume and level offset and, with a category key,
// the category's volume, within -10000..0; silence while the application
// cannot be heard.
class CSndCategory;
int32_t SndEffectiveLevel(const SndPlayDesc& desc, CSndCategory* category);

// Plays a file with a whole description (a sound script's children): as
// SndPlay, except that the description's flags, levels, envelopes and
// category key are used as they stand. A description flagged
// SND_FLAG_NO_HANDLE plays without a handle (null).
HandleRecord* SndPlayDescribed(const char16_t* fileName, const SndPlayDesc& desc);

// Tables from a 32-bit key to a 32-bit value, in the sound system's
// "KeyValue" records: the script globals and each script context's
// parameters. Init makes an empty table of 8 buckets; Destroy releases every
// record and the table.
void SndKeyTableInit(Hash* table);
void SndKeyTableDestroy(Hash* table);
void SndKeyTableSet(Hash* table, uint32_t key, uint32_t value);
// False (and *value untouched) when the key has no record.
bool SndKeyTableGet(Hash* table, uint32_t key, uint32_t* value);

// Test access: the frame clock's source (null: the base runtime's clock) and
// the voice headroom as the category budgets see it.
void SndSetClockForTests(uint32_t (*clock)());
void SndSetVoiceHeadroomForTests(float headroom);
