/*
 * Blends the reverb presets chosen by playing sounds into one environment for the device, and
 * works out how much each sound is muffled by what lies between it and the listener. Loaded
 * presets, the registered sources, the master level ramp and the count of sight tests share one
 * Module. SndEnvUpdate mixes the presets by source volume and hands a changed result to the
 * device. SndEnvTick belongs once in each frame, since it moves the ramp and clears the test count
 * that SndEnvUpdateSound reads. The two apply functions at the end turn finished records into
 * mixer settings.
 */
#include "Engine/Sound/SndEnv.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Profile.h"
#include "Base/rtl/Rand.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndInternal.h"
#include "Engine/Sound/SndScript.h"
#include "Engine/Sound/SndSound.h"
#include "Platform/Audio/PlatAudio.h"

namespace {

// One key of the preset file: its field, whether it is an integer, and the
// value index inside the key (the pans hold three values).
struct Field {
    const char16_t* key;
    uint32_t        index;
    bool            integer;
    float           min, max, def;
};
// The row number is also the index into SndEnvironment::v, and SndEnvApplyToMixer reads rows 0, 4,
// 5 and 16 by number. Moving a row changes the meaning of each of these places.
const Field kFields[23] = {
    {u"RoomEffect", 0, true, -10000, 0, -1000},
    {u"RoomEffectHF", 0, true, -10000, 0, -100},
    {u"RoomEffectLF", 0, true, -10000, 0, 0},
    {u"RoomRolloffFactor", 0, false, 0.0f, 10.0f, 0.0f},
    {u"DecayTime", 0, false, 0.1f, 20.1f, 1.49f},
    {u"DecayHFRatio", 0, false, 0.1f, 2.0f, 0.83f},
    {u"DecayLFRatio", 0, false, 0.1f, 2.0f, 1.0f},
    {u"Reflections", 0, true, -10000, 1000, -2602},
    {u"ReflectionsDelay", 0, false, 0.0f, 0.3f, 0.007f},
    {u"ReflectionsPan", 0, false, -1.0f, 1.0f, 0.0f},
    {u"ReflectionsPan", 1, false, -1.0f, 1.0f, 0.0f},
    {u"ReflectionsPan", 2, false, -1.0f, 1.0f, 0.0f},
    {u"EchoTime", 0, false, 0.075f, 0.25f, 0.25f},
    {u"EchoDepth", 0, false, 0.0f, 1.0f, 0.0f},
    {u"ModulationTime", 0, false, 0.04f, 4.0f, 0.25f},
    {u"ModulationDepth", 0, false, 0.0f, 1.0f, 0.0f},
    {u"Reverb", 0, true, -10000, 2000, 200},
    {u"ReverbDelay", 0, false, 0.0f, 1.0f, 0.011f},
    {u"ReverbPan", 0, false, -1.0f, 1.0f, 1.0f},
    {u"ReverbPan", 1, false, -1.0f, 1.0f, 0.0f},
    {u"ReverbPan", 2, false, -1.0f, 1.0f, 0.0f},
    {u"EnvironmentDiffusion", 0, false, 0.0f, 1.0f, 0.0f},
    {u"AirAbsorptionHF", 0, false, -100.0f, 0.0f, -5.0f},
};

// The sound record's fields: integer or real, range and default.
struct SoundField {
    bool  integer;
    float min, max, def;
};
// The rows follow the order of SndSoundEnvironment::v, and the index constants below point into
// both.
const SoundField kSoundFields[12] = {
    {true, -10000, 1000, 0}, {true, -10000, 0, 0},      {true, -10000, 1000, 0}, {true, -10000, 0, 0},
    {false, 0.0f, 10.0f, 0.0f}, {true, -10000, 0, 0},   {false, 0.0f, 10.0f, 1.5f}, {false, 0.0f, 1.0f, 0.25f},
    {true, -10000, 0, 0},    {false, 0.0f, 1.0f, 0.25f}, {true, -10000, 0, 0},    {false, 0.0f, 1.0f, 1.0f},
};
constexpr uint32_t kRoomField = 2, kRoomHighField = 3, kUnclampedField = 6, kOcclusionField = 8;

constexpr uint32_t kMaxSources = 4;
constexpr uint32_t kTestBudget = 2;  // a frame's tests beyond the first two need a first test
constexpr float    kListenerDrop = 120.0f;
constexpr float    kNearestTestedSq = 57600.0f;  // 240 units
constexpr uint32_t kTraceFlags = 0x1C;
constexpr float    kClearNeeded = 0.75f;
// Multiplied by the squared distance this reaches 1 at about 5995 units, where the muffling of a
// blocked sound stops growing.
constexpr float    kFalloff = 2.7822294e-8f;
constexpr float    kMovePerSecond = 0.5f;

// The level is on the device's level scale, while master, startValue and target are linear from 0
// to 1. The times are frame times in milliseconds.
struct Ramp {
    float    master = 1.0f, startValue = 1.0f, target = 1.0f;
    uint32_t startTime = 0, endTime = 0;
    int32_t  level = 0;
    bool     active = false;
};

struct Module {
    std::vector<SndEnvironment> presets;
    SndEnvironment              current{};
    // The pointers are not owned, so a sound has to be taken out with SndEnvRemoveSource before it
    // is destroyed.
    std::vector<CSound*>        sources;  // oldest first
    Ramp                        level;
    uint32_t                    tests = 0;
    SndSightHooks               hooks{};
};

Module& M() {
    static Module m;
    return m;
}

// The member pointer picks one column of kFields, so the same loop builds the record of minimums
// or of defaults.
SndEnvironment Record(float Field::*which) {
    SndEnvironment e;
    for (uint32_t i = 0; i < 23; ++i) {
        const float v = kFields[i].*which;
        if (kFields[i].integer) e.v[i].i = int32_t(v);
        else e.v[i].f = v;
    }
    return e;
}

void Clamp(SndEnvironment* e) {
    for (uint32_t i = 0; i < 23; ++i) {
        const Field& f = kFields[i];
        if (f.integer) e->v[i].i = std::clamp(e->v[i].i, int32_t(f.min), int32_t(f.max));
        else e->v[i].f = std::clamp(e->v[i].f, f.min, f.max);
    }
}

// Starting from the level reached so far lets a new ramp interrupt a running one without a jump.
// With ms at 0 the next SndEnvTick goes straight to the target.
void StartRamp(float target, uint32_t ms) {
    Ramp& r = M().level;
    const uint32_t now = SndGetFrameTime();
    r.startTime = now;
    r.endTime = now + ms;
    r.startValue = SndLevelToLinear(r.level);
    r.target = target;
    r.active = true;
}

void LogLoadFailure(const char16_t* name) {
    if (const uint32_t id = FileIdFromName(name))
        LogMsgA(LOG_LEVEL_ERROR, "Sound: Failed to load eax init file %#08x", id);
    else LogMsg(LOG_LEVEL_ERROR, u"Sound: Failed to load eax init file %s", name);
}

}  // namespace

void SndEnvSetSightHooks(const SndSightHooks* hooks) { M().hooks = hooks ? *hooks : SndSightHooks{}; }

// Sections are appended in file order, and that position is the preset number the scripts use.
// Presets from an earlier load stay in front until SndEnvFreePresets, so the result is 1 if any
// are held at the end. The master level is sent back to full even when no file is given.
int SndEnvLoadPresets(const char16_t* fileName) {
    Module& m = M();
    StartRamp(1.0f, 0);
    if (!fileName) return 0;
    HProfile profile = ProfileCreate();
    if (!ProfileLoad(profile, fileName)) {
        LogLoadFailure(fileName);
        HandleClose(profile);
        return 0;
    }
    Handle sections = ProfileSectionEnumOpen(profile);
    while (const char16_t* section = ProfileSectionEnumNext(sections)) {
        SndEnvironment e;
        for (uint32_t i = 0; i < 23; ++i) {
            const Field& f = kFields[i];
            // A missing key takes the default from the table. Values are not clamped here; the
            // blended sum is clamped in SndEnvUpdate.
            if (f.integer) e.v[i].i = ProfileGetInt(profile, section, f.key, int32_t(f.def), f.index);
            else e.v[i].f = ProfileGetFloat(profile, section, f.key, f.def, f.index);
        }
        m.presets.push_back(e);
    }
    HandleClose(sections);
    HandleClose(profile);
    return m.presets.empty() ? 0 : 1;
}

void SndLoadEaxPresets(const char16_t* fileName) { SndEnvLoadPresets(fileName); }

// Swapping with an empty vector gives the memory back, which clear() would not promise.
void SndEnvFreePresets() { std::vector<SndEnvironment>().swap(M().presets); }

void SndEnvReset() {
    SndEnvironment e = Record(&Field::def);
    // The room level at its minimum makes the reverb silent, whatever the other default fields
    // hold.
    e.v[0].i = -10000;
    e.v[1].i = 0;
    e.v[2].i = 0;
    M().current = e;
    SndGetDevice()->SetEnvironment(&M().current);
}

void SndEnvUpdate() {
    Module& m = M();
    if (m.presets.empty()) return;
    const SndEnvironment min = Record(&Field::min);
    // The sum starts at the minimums and each source adds its weighted distance from them. A room
    // level of -1000 at weight 0.5 adds 4500 to -10000 and gives -5500. With no source the room
    // level stays at -10000.
    SndEnvironment sum = min;
    uint32_t taken = 0;
    for (CSound* source : m.sources) {
        // Sources skipped for want of a script or a valid preset do not count, so the four taken
        // are the oldest usable ones.
        if (taken == kMaxSources) break;
        HandleRecord* script = source->GetScript();
        if (!script) continue;
        const int32_t p = SndScriptGetPreset(script);
        if (p < 0 || uint32_t(p) >= m.presets.size()) {
            // A script's choice, from data: a preset that does not exist
            // adds no reverb.
            LogMsgA(LOG_LEVEL_ERROR, "Sound: a script chose environment preset %d of %u", int(p),
                    unsigned(m.presets.size()));
            continue;
        }
        ++taken;
        const SndEnvironment& preset = m.presets[uint32_t(p)];
        const float w = SndLevelToLinear(source->GetVolumeLevel());
        for (uint32_t i = 0; i < 23; ++i) {
            if (kFields[i].integer) sum.v[i].i += int32_t(float(preset.v[i].i - min.v[i].i) * w);
            else sum.v[i].f += (preset.v[i].f - min.v[i].f) * w;
        }
    }
    // Weights are not normalised: two full sources with a room level of -1000 sum to 8000, which
    // is brought back to 0 here.
    Clamp(&sum);
    // An unchanged blend ends here, which spares the device a repeated call.
    if (std::memcmp(&sum, &m.current, sizeof sum) == 0) return;
    m.current = sum;
    if (SndGetEax()) SndGetDevice()->SetEnvironment(&m.current);
}

void SndEnvTick() {
    Module& m = M();
    m.tests = 0;
    Ramp& r = m.level;
    if (!r.active) return;
    const uint32_t now = SndGetFrameTime();
    // The signed differences keep working when the 32-bit time wraps, and the second test prevents
    // a division by zero. A ramp from 1.0 to 0.5 over 1000 ms stands at 0.875 after 250 ms.
    if (int32_t(r.endTime - now) >= 0 && int32_t(r.endTime - r.startTime) > 0) {
        const float v = r.startValue + float(now - r.startTime) / float(r.endTime - r.startTime) * (r.target - r.startValue);
        r.level = SndLinearToLevel(std::clamp(r.master * std::clamp(v, 0.0f, 1.0f), 0.0f, 1.0f));
    } else {
        r.level = SndLinearToLevel(std::clamp(r.master * r.target, 0.0f, 1.0f));
        r.active = false;
    }
}

// Removing first keeps a sound from being listed twice. A sound added again moves to the newest
// end, behind the others when the four sources are taken.
void SndEnvAddSource(CSound* sound) {
    SndEnvRemoveSource(sound);
    M().sources.push_back(sound);
}

void SndEnvRemoveSource(CSound* sound) {
    std::vector<CSound*>& s = M().sources;
    s.erase(std::remove(s.begin(), s.end(), sound), s.end());
}

void SndEnvGetSoundDefaults(SndSoundEnvironment* out) {
    for (uint32_t i = 0; i < 12; ++i) {
        if (kSoundFields[i].integer) out->v[i].i = int32_t(kSoundFields[i].def);
        else out->v[i].f = kSoundFields[i].def;
    }
}

// Sets the room sends, decides at intervals whether the sound is blocked, and moves its occlusion
// towards the target. The caller keeps env, nextTest and target between calls; a nextTest of 0
// marks a sound that has not been traced yet.
void SndEnvUpdateSound(const Vec3& position, int32_t room, SndSoundEnvironment* env, float* nextTest, float* target) {
    Module& m = M();
    const bool eax = SndGetEax();
    env->v[kRoomField].i = env->v[kRoomHighField].i = eax ? room : -10000;
    const float current = SndLevelToLinear(env->v[kOcclusionField].i);
    const bool  first = *nextTest == 0.0f;
    const float now = SndGetFrameTimeSeconds();
    if (now > *nextTest) {
        Vec3 ear = SndGetListenerPosition();
        ear.z -= kListenerDrop;
        const float dx = position.x - ear.x, dy = position.y - ear.y, dz = position.z - ear.z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        // Both hooks are checked for null before either is called, so cleared hooks simply turn
        // sight tests off.
        const bool  mapLoaded = m.hooks.isMapLoaded && m.hooks.traceSight && m.hooks.isMapLoaded();
        // When a condition fails the target is fully clear and nextTest is unchanged, so the next
        // call tries again. A first test passes whatever the count of tests is.
        if (mapLoaded && eax && d2 > kNearestTestedSq && SndGetQuality() > 2 && (m.tests <= kTestBudget || first)) {
            float clear = 1.0f;
            // A sound is blocked only if the trace returns true and the clear share is below 0.75.
            // The next trace is then due in 1.5 to 2 seconds, at random, which spreads the traces
            // of many sounds over different frames.
            const bool occluded = m.hooks.traceSight(ear, position, kTraceFlags, &clear) && clear < kClearNeeded;
            *nextTest = now + float(1500 + RandRange(0, 500)) * 0.001f;
            ++m.tests;
            if (occluded) {
                // Farther blocked sounds are muffled more: at 3000 units f is about 0.25 and the
                // target about 0.35, and from about 5995 units on it stays at 0.2.
                const float f = d2 * kFalloff;
                *target = f > 0.0f ? 0.4f - 0.2f * std::min(f, 1.0f) : 0.4f;
            } else {
                *target = 1.0f;
            }
        } else {
            *target = 1.0f;
        }
    }
    float next;
    if (first) {
        // A sound without a trace so far takes its target at once, so a blocked one does not start
        // clear and then fade.
        next = *target;
    } else {
        const float step = SndGetFrameSeconds() * kMovePerSecond;
        // The bound at the target prevents overshoot. At half a unit per second, going from 1.0 to
        // 0.4 takes 1.2 seconds.
        next = current < *target ? std::min(current + step, *target) : std::max(current - step, *target);
    }
    // The master ramp acts as a ceiling, so the lower of the two levels is kept.
    env->v[kOcclusionField].i = std::min(SndLinearToLevel(std::clamp(next, 0.0f, 1.0f)), m.level.level);
    for (uint32_t i = 0; i < 12; ++i) {
        if (i == kUnclampedField) continue;
        const SoundField& f = kSoundFields[i];
        if (f.integer) env->v[i].i = std::clamp(env->v[i].i, int32_t(f.min), int32_t(f.max));
        else env->v[i].f = std::clamp(env->v[i].f, f.min, f.max);
    }
}

void SndEnvRampLevel(float target, uint32_t ms) { StartRamp(std::clamp(target, 0.0f, 1.0f), ms); }

void SndEnvApplyToMixer(const SndEnvironment& e) {
    // The late reverb level can only lower the room level: -1000 with 200 stays -1000, and -1000
    // with -500 gives -1500.
    const int32_t level = std::clamp(e.v[0].i + std::min(e.v[16].i, 0), -10000, 0);
    PlatAudioSetReverb(PlatAudioReverb{level, e.v[4].f, e.v[5].f});
}

// Of the twelve fields only the room and occlusion levels reach the voice.
void SndEnvApplyToVoice(PlatAudioVoice* voice, const SndSoundEnvironment& e) {
    PlatAudioVoiceSetRoomSend(voice, e.v[kRoomField].i);
    PlatAudioVoiceSetOcclusion(voice, e.v[kOcclusionField].i);
}

uint32_t              SndEnvPresetCountForTests() { return uint32_t(M().presets.size()); }
// The bounds-checked at() throws on a bad index. The reference holds only until presets are loaded
// or freed.
const SndEnvironment& SndEnvPresetForTests(uint32_t index) { return M().presets.at(index); }
const SndEnvironment& SndEnvCurrentForTests() { return M().current; }
