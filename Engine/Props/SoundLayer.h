// The ambient sound layer of a map: emitters on the ground plan, each with
// up to two sound files and three radii, and two default sounds for the
// whole map. Every frame the emitters around the listener keep two channels
// playing: the blended channel, where every nearby emitter sounds at a
// volume that follows its distance and the map default fills what they
// leave, and the exclusive channel, where one emitter at a time is heard and
// the map default takes over as the listener leaves it.
//
// Sound file names are interned in one process-wide table, keyed
// case-insensitively and reference counted; a function-local static
// released at map-system shutdown (SoundNamePoolShutdown). Interactive
// thread only.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/RtlMath.h"

struct HandleRecord;

struct SoundEmitter {
    const char16_t* blendedName;    // interned, or null
    const char16_t* exclusiveName;  // interned, or null
    float x, y;
    float innerSq, middleSq, outerSq;
};

struct SoundChannelEntry {
    int32_t         playFailed;
    uint32_t        stamp;
    int32_t         key;  // emitter index, -1 the map default
    const char16_t* name;
    HandleRecord*   sound;
    float           amount;
};

struct SoundChannel {
    int32_t  enabled = 1;
    uint32_t stamp = 0;
    Array<SoundChannelEntry> entries{10};
};

struct SoundLayer {
    SoundEmitter        defaults{};  // only its two names are read
    Array<SoundEmitter> emitters{9};
    SoundChannel        blended;
    SoundChannel        exclusive;
};

// The "Sound" chunk's signature ("dnsm") and version.
constexpr uint32_t kSoundSignature = 0x6D736E64u;
constexpr uint32_t kSoundVersion = 2;

SoundLayer* SoundCreateEmpty();
// Null when the payload is bad (nothing logged: the container reports it).
SoundLayer* SoundImport(uint32_t size, const void* payload, const char16_t* names);
void        SoundDestroy(SoundLayer* layer);
void        SoundUpdate(SoundLayer* layer, const Vec3& listener);
void        SoundSetChannels(SoundLayer* layer, bool exclusiveOn, bool blendedOn);

void SoundChannelAdd(SoundChannel* channel, int32_t key, const char16_t* name, float amount);
void SoundChannelUpdate(SoundChannel* channel, uint32_t playFlags);
void SoundChannelEnable(SoundChannel* channel, bool on);

// The name table.
const char16_t* SoundNameIntern(const char16_t* name);
void            SoundNameRelease(const char16_t* name);
uint32_t        SoundNamePoolCount();
void            SoundNamePoolShutdown();

// The sound system's calls the layer makes: the sound system by default, a
// recorder in tests (restore with SoundLayerRestoreCalls).
struct SoundLayerCalls {
    HandleRecord* (*play)(const char16_t* fileName, uint32_t flags);
    void (*stop)(HandleRecord* sound, uint32_t fadeMs);
    void (*setVolume)(HandleRecord* sound, float volume);
    void (*close)(HandleRecord* sound);
};
SoundLayerCalls& SoundLayerSound();
void             SoundLayerRestoreCalls();
