// The sound system: the one entry point through which the client makes
// sound. It owns the output device, the five mixer categories and their
// volumes, the listener, the quality table, the settings of the options and
// preferences, the script globals and triggers, and the per-frame update
// that drives the other sound modules in a fixed order.
//
// Everything runs on the main event context's thread. Volumes given by
// callers outside the sound system (preferences, options, scripts) are
// clamped to 0..1 and a category outside 0..4 is refused; both with a
// level-2 log line. Internal calls assert.
#pragma once
#include <cstdint>
#include <vector>

#include "Base/rtl/RtlMath.h"

struct HandleRecord;
using HSound = HandleRecord*;  // type name "HSound", access key 'asnd'

// Device settings (SndSetDevice).
constexpr uint32_t SND_DEVICE_AUTO = 0;
constexpr uint32_t SND_DEVICE_KIT = 1;
constexpr uint32_t SND_DEVICE_DSOUND = 2;
constexpr uint32_t SND_DEVICE_MUTE = 3;
constexpr uint32_t SND_DEVICE_NONE = 4;

// Mixer categories (the low four bits of the play flags).
constexpr uint32_t SND_CAT_BACKGROUND = 0;
constexpr uint32_t SND_CAT_EFFECTS = 1;
constexpr uint32_t SND_CAT_INTERFACE = 2;
constexpr uint32_t SND_CAT_MUSIC = 3;
constexpr uint32_t SND_CAT_DIALOGUE = 4;
constexpr uint32_t SND_CAT_COUNT = 5;

// Play flags.
constexpr uint32_t SND_FLAG_CATEGORY_MASK = 0xF;
constexpr uint32_t SND_FLAG_LOOP = 0x10;
constexpr uint32_t SND_FLAG_SINGLE = 0x20;
constexpr uint32_t SND_FLAG_FIRE_FORGET = 0x40;
constexpr uint32_t SND_FLAG_LEVEL_OFFSET = 0x80;
constexpr uint32_t SND_FLAG_PAN = 0x100;
constexpr uint32_t SND_FLAG_FREQUENCY = 0x200;
constexpr uint32_t SND_FLAG_3D = 0x400;
constexpr uint32_t SND_FLAG_MOVABLE = 0x800;
constexpr uint32_t SND_FLAG_OWN_SCALE = 0x1000;
constexpr uint32_t SND_FLAG_RAISED = 0x2000;
constexpr uint32_t SND_FLAG_TIMED = 0x4000;
constexpr uint32_t SND_FLAG_METER = 0x10000;
constexpr uint32_t SND_FLAG_CATEGORY_KEY = 0x40000;
constexpr uint32_t SND_FLAG_LEVEL_ENV = 0x80000;
constexpr uint32_t SND_FLAG_FREQ_ENV = 0x100000;
constexpr uint32_t SND_FLAG_PAN_ENV = 0x200000;
constexpr uint32_t SND_FLAG_COUNTED = 0x20000000;
constexpr uint32_t SND_FLAG_STREAMED = 0x40000000;
constexpr uint32_t SND_FLAG_NO_HANDLE = 0x80000000;
constexpr uint32_t SND_FLAG_CONTROL_MASK = 0x700;
constexpr uint32_t SND_FLAG_ENVELOPE_MASK = SND_FLAG_LEVEL_ENV | SND_FLAG_FREQ_ENV | SND_FLAG_PAN_ENV;
constexpr uint32_t SND_FLAG_ENVELOPE_LIST = SND_FLAG_METER | SND_FLAG_ENVELOPE_MASK;

// An envelope: points {value, time ms} (an integer level for the level
// envelope, a float for the others), the current point and the elapsed ms.
struct SndEnvelopePoint {
    union {
        int32_t level;
        float   value;
    };
    uint32_t time;
};
static_assert(sizeof(SndEnvelopePoint) == 8);

struct SndEnvelope {
    std::vector<SndEnvelopePoint> points;
    uint32_t                      index = 0;
    uint32_t                      elapsed = 0;
};
// The value at elapsed time t (advances the current point); asserts that the
// envelope has points. The level form truncates toward zero.
float   SndEnvelopeValue(SndEnvelope* envelope, uint32_t t);
int32_t SndEnvelopeLevel(SndEnvelope* envelope, uint32_t t);
bool    SndEnvelopeAtEnd(const SndEnvelope* envelope);

// What a play asks for; SndPlay and SndPlayAt fill flags, position and
// distance scale, sound scripts fill more.
struct SndPlayDesc {
    uint32_t    flags = 0;
    int32_t     levelOffset = 0;
    int32_t     volumeLevel = 0;
    int32_t     effectiveLevel = 0;
    float       pan = 0.0f;
    float       frequencyRatio = 0.0f;
    float       distanceScale = 0.0f;
    uint32_t    duration = 0;
    Vec3        position{0, 0, 0};
    uint32_t    categoryKey = 0;
    SndEnvelope levelEnvelope;
    SndEnvelope frequencyEnvelope;
    SndEnvelope panEnvelope;
};

// Start-up, shutdown and frame.
void SndSetDevice(uint32_t setting);
void SndSetWindowHandle(void* window);
void SndInit(uint32_t seed);
void SndShutdown();
void SndUpdate();
void SndLoadCategories(const char16_t* fileName);
bool SndIsNullDevice();

// Frame clock.
uint32_t SndGetFrameTime();
float    SndGetFrameTimeSeconds();
uint32_t SndGetFrameElapsed();
float    SndGetFrameSeconds();

// Playing.
HSound SndPlay(const char16_t* fileName, uint32_t flags);
HSound SndPlayAt(const char16_t* fileName, uint32_t flags, const Vec3& position, float distanceScale);
int    SndIsPlaying(HSound sound);
int    SndSetPosition(HSound sound, const Vec3& position);
void   SndSetVolume(HSound sound, float volume);
void   SndStop(HSound sound, uint32_t fadeMs);
void   SndStopAll(uint32_t fadeMs);
void   SndSetParam(HSound sound, uint32_t key, uint32_t value);
void   SndDetach(HSound sound);
float  SndGetAmplitude(HSound sound);

// Volumes, listener and settings.
void    SndSetMasterVolume(float volume);
void    SndSetCategoryVolume(uint32_t category, float volume);
void    SndRampCategoryVolume(uint32_t category, uint32_t ms, float target);
float   SndGetCategoryVolume(uint32_t category);
int32_t SndGetCategoryLevel(uint32_t category);
void    SndSetListener(const Vec3& position, const Vec3& forward);
void    SndSet3dSettings(float rolloff, float minDistance, float maxDistance, float distanceScale);
void    SndSetQuality(int quality);
int     SndGetQuality();
void    SndSetHardware3d(bool on);
bool    SndGetHardware3d();
void    SndSetEax(bool on);
bool    SndGetEax();
void    SndSetGlobalFocus(bool on);
bool    SndGetGlobalFocus();
void    SndSetOptimizeStereo(bool on);
bool    SndGetOptimizeStereo();
void    SndSetAppActive(bool active);
void    SndResetSettings();
// What the options offer for the current output. The project's mixer has
// neither hardware 3D voices nor an environment-effects extension, so both
// answer 0: the switches are shown disabled and their stored values kept.
int     SndSupportsHardware3d();
int     SndSupportsEax();
// The output in use: 1 the kit device, 2 the DirectSound-shaped device, 3
// the mute device, 4 no output (also before start-up).
uint32_t SndGetOutputKind();
// The 3D distance model of the tuning dialog: roll-off 0..10 (outside it is
// a caller error), the minimum and maximum distance factors and the default
// distance the factors scale.
void    SndSetRolloff(float rolloff, float minFactor, float maxFactor, float defaultDistance);
int     SndCanUseHardware3d();
int     SndGetEaxSupported();
int     SndGetSpeakerMode();
float   SndGetVoiceHeadroom();
uint32_t SndGetStat(uint32_t index);
// The adaptive-music add-on: 0 none, 1 configured but failed, 2 ready, 3
// playing.
uint32_t SndGetAddonMusicStatus();

// Script globals, triggers and music state.
using SndTriggerProc = void (*)(uint32_t user);
void     SndSetGlobalVar(uint32_t key, uint32_t value);
uint32_t SndGetGlobalVar(uint32_t key);
void     SndAddTrigger(SndTriggerProc callback, uint32_t key, uint32_t user);
void     SndRemoveTrigger(uint32_t key);
void     SndFireTrigger(uint32_t key);
void     SndSetMusic(uint32_t mode, uint32_t trackKey);
uint32_t SndGetMusicMode();
uint32_t SndGetMusicTrack();
void     SndSetMusicMap(uint32_t value);

// Level conversion: device levels in hundredths of a decibel.
int32_t SndLinearToLevel(float value);
float   SndLevelToLinear(int32_t level);

// The mixer's sink for the two devices on it (SDL2 audio by default; the
// environment variable VY_AUDIO_SINK overrides it, VY_AUDIO_WAV names the
// WAV file when no path is given here). Takes effect at the next start.
void SndSetMixerSink(uint32_t sink, const char* wavPath);
