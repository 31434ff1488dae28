// What the sound modules share inside Engine/Sound: the sound system's
// state that sounds, the cache and the devices read.
#pragma once
#include <cstdint>

#include "Base/rtl/RtlMath.h"

class SndDevice;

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
void*       SndGetWindowHandle();

// Test access: the frame clock's source (null: the base runtime's clock) and
// the voice headroom as the category budgets see it.
void SndSetClockForTests(uint32_t (*clock)());
void SndSetVoiceHeadroomForTests(float headroom);
