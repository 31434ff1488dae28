// The sound system (see Snd.h).
//
// The listener keeps its stored forward vector only while the signed cosine
// between stored and new direction is at least the quality's threshold, so
// a half turn replaces it (left and right follow the turn).
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndEnv.h"
#include "Engine/Sound/SndAddon.h"
#include "Engine/Sound/SndMusic.h"
#include "Engine/Sound/SndScript.h"
#include "Engine/Sound/SndCache.h"
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndInternal.h"
#include "Engine/Sound/SndSound.h"
#include "Base/Exe/ExeTime.h"
#include "Base/Os/OsSysInfo.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Rand.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

namespace {

// HandleCreate and HandleGetAs must be given the same key, as it marks a handle as a sound's.
constexpr uint32_t kSoundKey = HandleKey("asnd");

// Rows follow the quality setting 0 to 4, with fields in the order of SndQualityRecord. Higher
// rows react sooner and to less: the squared movement threshold falls from 36 units (1296) to 12
// (144), and the cosine from about 14 degrees to 10.
constexpr SndQualityRecord kQuality[5] = {
    {6, 80, 200, 100, 4, 1296.0f, 0.970296f},
    {8, 60, 150, 50, 6, 900.0f, 0.974370f},
    {10, 40, 100, 0, 8, 576.0f, 0.978148f},
    {12, 30, 50, 0, 10, 324.0f, 0.981627f},
    {14, 20, 25, 0, 12, 144.0f, 0.984808f},
};
// Voices per quality level. The first entry also serves as the fixed limit in 3D mode 1.
constexpr uint32_t kVoiceLimit[5] = {28, 36, 44, 60, 92};

constexpr uint32_t kKeyInit = 0x30001F5E;
constexpr uint32_t kKeyMusicMode = 0x4DD95B92;
constexpr uint32_t kKeyMusicTrack = 0x9735747C;
constexpr uint32_t kKeyMusicMap = 0x9F0460BA;

// One category's fade. `startValue`, `target` and `master` are linear 0 to 1, while `level` is the
// result in hundredths of a decibel. The user's volume is kept apart, in State::userLevel, so a
// fade does not overwrite it.
struct SndCategoryRamp {
    float    master = 1.0f;
    float    startValue = 1.0f;
    float    target = 1.0f;
    uint32_t startTime = 0;
    uint32_t endTime = 0;
    int32_t  level = 0;
    int32_t  active = 0;
};

// A record of a key table. It comes from keyValuePool and must go back there, whereas a Trigger is
// made with new and deleted.
struct KeyValue {
    uint32_t key;
    uint32_t value;
    HashLink link;
};

struct Trigger {
    uint32_t       key;
    uint32_t       user;
    SndTriggerProc callback;
    HashLink       link;
};

// The whole state of the sound system. `record` is a copy of the quality row and must change
// together with `quality`. `device` starts as the null device and returns to it on shutdown, so it
// always points to a device.
struct State {
    SndDevice*       device = SndGetNullDevice();
    uint32_t         setting = SND_DEVICE_AUTO;
    int              quality = 2;
    SndQualityRecord record = kQuality[2];
    int              mode3d = 2;
    uint32_t         voiceLimit = 32;
    uint32_t         hardware3d = 0, eax = 0, globalFocus = 0, optimizeStereo = 0;
    uint32_t         appActive = 1;
    void*            window = nullptr;
    uint32_t (*clock)() = nullptr;
    bool             firstUpdate = true;
    uint32_t         frameTime = 0, previousUpdate = 0, elapsed = 0;
    Vec3             listenerPos{0, 0, 0}, listenerFwd{0, 1, 0};
    bool             listenerChanged = false, intervalElapsed = false;
    uint32_t         lastListener = 0;
    float            rangeSq = 0.0f, maxDistance = 100.0f;
    int32_t          userLevel[SND_CAT_COUNT] = {};
    SndCategoryRamp  ramps[SND_CAT_COUNT];
    bool             rampClockSet = false;
    uint32_t         lastRamp = 0;
    float            headroom = 1.0f;
    Pool             keyValuePool;
    Hash             globals;
    Hash             triggers;
    bool             tablesReady = false;
    uint32_t         sink = 1;  // PLAT_AUDIO_SINK_SDL
    char             wavPath[512] = {};
};

State& S() {
    static State s;
    return s;
}

// A test clock replaces the runtime's clock for the whole module, as SndInit and SndUpdate both
// take their time here.
uint32_t Now() { return S().clock ? S().clock() : ExeTimeGetMs(); }

// Called by each function that touches the globals or triggers, so these work before SndInit too.
void Tables() {
    State& s = S();
    if (s.tablesReady) return;
    HashInit(&s.globals, offsetof(KeyValue, link), 8);
    HashInit(&s.triggers, offsetof(Trigger, link), 8);
    s.tablesReady = true;
}

// A bucket may hold other keys as well, so the key itself is compared. With duplicate keys the
// first one met is returned.
template <class T>
T* FindKey(Hash* h, uint32_t key) {
    for (void* e = HashBucketFirst(h, key); e; e = HashBucketNext(h, e))
        if (static_cast<T*>(e)->key == key) return static_cast<T*>(e);
    return nullptr;
}

// Empties both tables but leaves them initialised, so tablesReady stays true and they can be
// filled again after a shutdown.
void FreeTables() {
    State& s = S();
    if (!s.tablesReady) return;
    while (void* e = HashFirst(&s.triggers)) {
        HashRemove(&s.triggers, e);
        delete static_cast<Trigger*>(e);
    }
    while (void* e = HashFirst(&s.globals)) {
        HashRemove(&s.globals, e);
        PoolFree(&s.keyValuePool, e);
    }
}

bool CategoryOk(uint32_t category, const char* op) {
    if (category < SND_CAT_COUNT) return true;
    LogMsgA(LOG_LEVEL_ERROR, "Sound: %s refused category %u (categories are 0 to 4)", op, category);
    return false;
}

// A volume from outside the sound system, clamped to 0..1; NaN is refused.
bool VolumeOk(float* v, const char* op) {
    // Must come before the range test: comparisons with NaN are false, so NaN would pass as a
    // valid volume.
    if (std::isnan(*v)) {
        LogMsgA(LOG_LEVEL_ERROR, "Sound: %s refused a volume that is not a number", op);
        return false;
    }
    if (*v < 0.0f || *v > 1.0f) {
        LogMsgA(LOG_LEVEL_ERROR, "Sound: %s volume %g is outside 0 to 1; using %g", op, double(*v),
                double(std::clamp(*v, 0.0f, 1.0f)));
        *v = std::clamp(*v, 0.0f, 1.0f);
    }
    return true;
}

// The handle itself must be valid, but the sound behind it may be gone. Callers therefore test the
// result for null and do nothing, or return 0.
CSound* Resolve(HSound h) {
    ASSERT(h);
    CSoundHandle* object = HandleGetAs<CSoundHandle>(h, kSoundKey);
    ASSERT(object);
    return object->sound;
}

void Recompute3dMode() {
    State& s = S();
    if (s.hardware3d) {
        // Mode 0 needs at least 28 channels, which is also the smallest entry of kVoiceLimit.
        s.mode3d = s.device->GetHardwareChannels2d() >= 28 ? 0 : 1;
    } else {
        s.mode3d = 2;
        // Software mode turns environment effects off, so switching hardware 3D off also clears
        // the EAX setting.
        SndSetEax(false);
    }
}

void RecomputeVoiceLimit() {
    State& s = S();
    // The device and the quality both cap mode 0: at quality 2, 128 channels give 44 voices and 30
    // give 30. A negative count becomes 0 before the unsigned cast.
    if (s.mode3d == 0) s.voiceLimit = std::min<uint32_t>(uint32_t(std::max(s.device->GetHardwareChannels3d(), 0)),
                                                         kVoiceLimit[s.quality]);
    else if (s.mode3d == 1) s.voiceLimit = kVoiceLimit[0];
    else s.voiceLimit = kVoiceLimit[s.quality];
}

// Cached sounds and music hold voices of their own, so both must be told when a category's level
// changes, by a ramp or by the user.
void ApplyRampLevel(uint32_t category) {
    SndCacheOnCategoryVolume(category);
    SndMusicOnCategoryVolume(category);
}

// Only describes the fade; the level changes in the next due UpdateRamps. With ms 0 that update
// jumps straight to the target.
void SetRamp(uint32_t category, uint32_t ms, float target) {
    State& s = S();
    SndCategoryRamp& r = s.ramps[category];
    r.startTime = s.frameTime;
    r.endTime = s.frameTime + ms;
    r.startValue = SndLevelToLinear(r.level);
    r.target = target;
    r.active = 1;
}

void UpdateRamps() {
    State& s = S();
    const uint32_t now = s.frameTime;
    // The first call only notes the time, so the update period is counted from a real frame time.
    if (!s.rampClockSet) {
        s.rampClockSet = true;
        s.lastRamp = now;
        return;
    }
    // Unsigned subtraction stays correct when the millisecond clock wraps.
    if (now - s.lastRamp < s.record.updatePeriod) return;
    s.lastRamp = now;
    for (uint32_t c = 0; c < SND_CAT_COUNT; ++c) {
        SndCategoryRamp& r = s.ramps[c];
        if (!r.active) continue;
        // The signed differences also survive a clock wrap, and the second test prevents a
        // division by zero for a ramp of 0 ms. Fading from 1 to 0 between 1000 and 1500, time 1250
        // gives 0.5, which is level -602 at full master.
        if (int32_t(r.endTime - now) >= 0 && int32_t(r.endTime - r.startTime) > 0) {
            float v = r.startValue + float(now - r.startTime) / float(r.endTime - r.startTime) * (r.target - r.startValue);
            r.level = SndLinearToLevel(std::clamp(r.master * std::clamp(v, 0.0f, 1.0f), 0.0f, 1.0f));
        } else {
            // Also the path for a new master volume on a finished ramp: SndSetMasterVolume sets
            // `active`, and the old target is scaled again.
            r.level = SndLinearToLevel(std::clamp(r.master * r.target, 0.0f, 1.0f));
            r.active = 0;
        }
        ApplyRampLevel(c);
    }
}

void UpdateHeadroom() {
    State& s = S();
    // A voice limit of 0 counts as fully used, which avoids the division.
    float used = s.voiceLimit ? float(SndSoundCountMemoryVoices()) / float(s.voiceLimit) : 1.0f;
    float target = 1.0f - std::clamp(used, 0.0f, 1.0f);
    float seconds = SndGetFrameSeconds();
    // Headroom follows its target slowly and ignores differences up to 0.1. It rises by at most
    // 0.03 a second but falls by up to 0.5. With 33 of 44 voices in use the target is 0.25, so
    // from 1.0 a 20 ms frame takes off 0.01.
    if (target > s.headroom + 0.1f) s.headroom += seconds * std::min(target - s.headroom, 0.03f);
    else if (target < s.headroom - 0.1f) s.headroom -= seconds * std::min(s.headroom - target, 0.5f);
    s.headroom = std::clamp(s.headroom, 0.0f, 1.0f);
}

void ListenerToOrigin() {
    SndSetListener({0, 0, 0}, {0, 1, 0});
    // SndSetListener has marked the listener as changed. With the interval also marked as elapsed,
    // the next update can send it without waiting.
    S().intervalElapsed = true;
}

void ReportDevice() {
    SndDevice* d = S().device;
    // The counts are signed in the device interface, so negative ones are reported as 0.
    OsSysInfoSetSound(d->GetDeviceName(), d->GetVendorName(), uint32_t(std::max(d->GetHardwareChannels2d(), 0)),
                      uint32_t(std::max(d->GetHardwareChannels3d(), 0)), uint32_t(std::max(d->GetEaxLevel(), 0)));
}

// Changes the device while the program runs. Sounds and music go first, then the decode thread,
// since it calls into the device too. The cache drops its device data while the old device is
// still open, and only then is that device shut down.
void Restart() {
    State& s = S();
    SndSoundResetForRestart();
    SndMusicDestroyAll();
    s.device->ClearError();
    SndThreadStop();
    SndCacheDropDeviceData();
    ASSERT(SndGetStat(3) == 0);
    s.device->Shutdown();
    s.device = (s.setting == SND_DEVICE_DSOUND || s.mode3d != 2) ? SndGetDsDevice() : SndGetKitDevice();
    // Init reads this setting, so it must be passed on first.
    s.device->SetOptimizeStereo(int(s.optimizeStereo));
    if (!s.device->Init()) {
        LogMsgA(LOG_LEVEL_ERROR, "Sound failed to re-initialize");
        // A failed restart ends on the null device, with sound off.
        SndShutdown();
        return;
    }
    if (!SndThreadStart()) {
        LogMsgA(LOG_LEVEL_ERROR, "Sound decode thread failed to re-initialize");
        SndShutdown();
        return;
    }
    // The channel counts are valid only after Init.
    RecomputeVoiceLimit();
    // The new device has not had these settings yet, and the kit device asserts that it is open
    // when they arrive.
    SndSet3dSettings(1.0f, 0.3f, 100.0f, 1080.0f);
    ListenerToOrigin();
}

void SetRestartingFlag(uint32_t* flag, bool on) {
    uint32_t v = on ? 1 : 0;
    // Compared before the flag is stored, so setting the same value again does not restart
    // anything.
    bool changed = *flag != v;
    *flag = v;
    // Must precede Restart, which picks the device by the 3D mode. On the null device the flag and
    // the mode are just kept for SndInit.
    Recompute3dMode();
    if (changed && !SndIsNullDevice()) Restart();
}

// Makes the sound's handle (none for fire-and-forget plays, or when the
// description asks for none) and hands the play to the cache.
HSound PlayWith(const char16_t* fileName, SndPlayDesc* desc, bool noHandle) {
    ASSERT(fileName);
    uint32_t& flags = desc->flags;
    // A fire-and-forget play returns no handle, so the caller could not stop a looping one.
    ASSERT(!((flags & SND_FLAG_FIRE_FORGET) && (flags & SND_FLAG_LOOP)));
    CSoundHandle* object = nullptr;
    HSound handle = nullptr;
    if (noHandle || (flags & SND_FLAG_FIRE_FORGET)) {
        flags |= SND_FLAG_NO_HANDLE;
    } else {
        object = new CSoundHandle;
        handle = HandleCreate(object, "HSound", kSoundKey);
    }
    // Without a device nothing plays, but a caller that expects a handle still gets one.
    if (SndIsNullDevice()) return handle;
    // A scale of 0 means the default. SndPlayAt sets the flag on each call, so without this step
    // the kit device would multiply both distances by 0.
    if ((flags & SND_FLAG_OWN_SCALE) && desc->distanceScale == 0.0f) flags &= ~SND_FLAG_OWN_SCALE;
    // Panning and 3D placement exclude each other, and panning wins.
    if ((flags & SND_FLAG_PAN) && (flags & SND_FLAG_3D)) flags &= ~SND_FLAG_3D;
    SndCachePlay(fileName, object, flags, desc);
    return handle;
}

HSound PlayDispatch(const char16_t* fileName, uint32_t flags, const Vec3* position, float distanceScale) {
    SndPlayDesc desc;
    desc.flags = flags;
    if (position) desc.position = *position;
    desc.distanceScale = distanceScale;
    return PlayWith(fileName, &desc, false);
}

}  // namespace

// ---------------------------------------------------------------- internal

int32_t SndEffectiveLevel(const SndPlayDesc& desc, CSndCategory* category) {
    if (!SndIsAudible()) return -10000;
    // Levels are logarithmic, so adding them multiplies volumes: category -600 and volume -300
    // give -900. The sum is 64 bits wide so that extreme offsets cannot overflow before the clamp.
    int64_t l = int64_t(SndGetCategoryLevel(desc.flags & SND_FLAG_CATEGORY_MASK)) + desc.volumeLevel + desc.levelOffset;
    // `category` may be null only when the category-key flag is clear.
    if (desc.flags & SND_FLAG_CATEGORY_KEY) l += category->GetVolume();
    return int32_t(std::clamp<int64_t>(l, -10000, 0));
}

HandleRecord* SndPlayDescribed(const char16_t* fileName, const SndPlayDesc& desc) {
    // PlayWith changes the flags, so it works on a copy and the caller's description stays as it
    // was.
    SndPlayDesc copy = desc;
    return PlayWith(fileName, &copy, (desc.flags & SND_FLAG_NO_HANDLE) != 0);
}

void SndKeyTableInit(Hash* table) { HashInit(table, offsetof(KeyValue, link), 8); }

// All key tables draw on one pool, so a table must be destroyed before SndShutdown destroys that
// pool.
void SndKeyTableDestroy(Hash* table) {
    while (void* e = HashFirst(table)) {
        HashRemove(table, e);
        PoolFree(&S().keyValuePool, e);
    }
    HashDestroy(table);
}

void SndKeyTableSet(Hash* table, uint32_t key, uint32_t value) {
    // An existing record is overwritten, so each key has at most one record in a table.
    if (KeyValue* kv = FindKey<KeyValue>(table, key)) {
        kv->value = value;
        return;
    }
    auto* kv = new (PoolAlloc(&S().keyValuePool, sizeof(KeyValue), "KeyValue")) KeyValue{};
    kv->key = key;
    kv->value = value;
    HashAdd(table, kv, key);
}

bool SndKeyTableGet(Hash* table, uint32_t key, uint32_t* value) {
    KeyValue* kv = FindKey<KeyValue>(table, key);
    if (kv) *value = kv->value;
    return kv != nullptr;
}

SndDevice*              SndGetDevice() { return S().device; }
const SndQualityRecord& SndGetQualityRecord() { return S().record; }
int                     SndGet3dMode() { return S().mode3d; }
uint32_t                SndGetVoiceLimit() { return S().voiceLimit; }
Vec3                    SndGetListenerPosition() { return S().listenerPos; }
// SndUpdate needs both flags before it sends the listener to devices other than the kit device.
void                    SndForceListenerUpdate() {
    S().listenerChanged = true;
    S().intervalElapsed = true;
}
float       SndGetAudibleRangeSq() { return S().rangeSq; }
float       SndGetMaxDistance() { return S().maxDistance; }
bool        SndIsAudible() { return S().appActive || S().globalFocus; }
uint32_t    SndGetMixerSink() { return S().sink; }
const char* SndGetMixerWavPath() { return S().wavPath[0] ? S().wavPath : nullptr; }
void        SndSetClockForTests(uint32_t (*clock)()) { S().clock = clock; }
void        SndSetVoiceHeadroomForTests(float headroom) { S().headroom = std::clamp(headroom, 0.0f, 1.0f); }

// ---------------------------------------------------------------- start-up

void SndSetDevice(uint32_t setting) { S().setting = setting; }
void SndSetWindowHandle(void* window) { S().window = window; }
bool SndIsNullDevice() { return S().device == SndGetNullDevice(); }

void SndSetMixerSink(uint32_t sink, const char* wavPath) {
    State& s = S();
    s.sink = sink;
    s.wavPath[0] = 0;
    if (wavPath) {
        // Paths longer than 511 bytes are cut to leave room for the terminator.
        size_t n = std::min(std::strlen(wavPath), sizeof s.wavPath - 1);
        std::copy(wavPath, wavPath + n, s.wavPath);
        s.wavPath[n] = 0;
    }
}

void SndLoadCategories(const char16_t* fileName) { SndCategoryLoadFile(fileName); }

void SndInit(uint32_t seed) {
    State& s = S();
    Tables();
    // The ramps set below start at this time, and the kit device starts its render clock from it
    // in Init.
    s.frameTime = Now();
    SndSetGlobalVar(kKeyInit, 0);
    if (!seed) seed = RandGet();
    SndScriptSeed(seed);
    SndCacheSetBudget();
    for (uint32_t c = 0; c < SND_CAT_COUNT; ++c) SetRamp(c, 0, 1.0f);
    switch (s.setting) {
        case SND_DEVICE_KIT: s.device = SndGetKitDevice(); break;
        case SND_DEVICE_DSOUND: s.device = SndGetDsDevice(); break;
        case SND_DEVICE_MUTE: s.device = SndGetMuteDevice(); break;
        // Returns before the thread and the 3D settings, since the null device needs neither.
        case SND_DEVICE_NONE: s.device = SndGetNullDevice(); return;
        // Uses the 3D mode as the settings left it before this call, 2 (software) by default.
        case SND_DEVICE_AUTO: s.device = s.mode3d == 2 ? SndGetKitDevice() : SndGetDsDevice(); break;
        default: break;
    }
    s.device->SetOptimizeStereo(int(s.optimizeStereo));
    if (!s.device->Init()) {
        LogMsgA(LOG_LEVEL_ERROR, "Sound failed to init");
        SndShutdown();
        return;
    }
    if (!SndThreadStart()) {
        LogMsgA(LOG_LEVEL_ERROR, "Sound decode thread failed to init");
        SndShutdown();
        return;
    }
    // Both functions ask the device for its channel counts, so they must run after Init, and the
    // limit depends on the mode found first.
    Recompute3dMode();
    RecomputeVoiceLimit();
    SndSet3dSettings(1.0f, 0.3f, 100.0f, 1080.0f);
    ListenerToOrigin();
    ReportDevice();
    SndSetMusic(0, 0);
    SndSetMusicMap(0);
}

// Also the way out when Init, the decode thread or the device fails. Sounds go before the thread,
// the thread before the cache it works with, and the cache before the device. The pool is
// destroyed last, when no table should hold its records. Volumes, quality and flags stay for a
// later SndInit.
void SndShutdown() {
    State& s = S();
    FreeTables();
    SndSoundDestroyAll();
    SndMusicDestroyAll();
    s.device->ClearError();
    SndThreadStop();
    SndCacheFlush();
    ASSERT(SndGetStat(3) == 0);
    ASSERT(SndSoundOneShotCount() == 0);
    s.device->Shutdown();
    SndEnvFreePresets();
    SndCategoryDestroyAll();
    s.device = SndGetNullDevice();
    PoolDestroy(&s.keyValuePool);
}

void SndUpdate() {
    State& s = S();
    const uint32_t now = Now();
    // Makes the first frame's elapsed time 0 and not the whole clock value.
    if (s.firstUpdate) {
        s.previousUpdate = now;
        s.firstUpdate = false;
    }
    s.frameTime = now;
    uint32_t elapsed = now - s.previousUpdate;
    // After a stall of 5 seconds the frame still counts as 200 ms, so steps scaled by frame time
    // do not jump.
    s.elapsed = elapsed >= 200 ? 200 : elapsed;

    SndThreadPrune();
    SndSoundReapOneShots();
    SndCacheUpdateLoading();
    SndSoundRunScripts();

    if (s.mode3d == 2) {
        // At quality 0 and 1 a flag set by SndForceListenerUpdate is cleared until the interval
        // has really passed. At higher qualities it survives, and the forced update goes out at
        // once.
        if (now - s.lastListener >= s.record.listenerIntervalSoftware) s.intervalElapsed = true;
        else if (s.quality <= 1) s.intervalElapsed = false;
    } else if (now - s.lastListener >= s.record.listenerIntervalHardware) {
        s.intervalElapsed = true;
    }
    // The kit device gets the listener each frame. Other devices get it only when it changed and
    // the interval has elapsed.
    if (s.device == SndGetKitDevice() || (s.intervalElapsed && s.listenerChanged)) {
        s.device->SetListener(s.listenerPos, s.listenerFwd);
        // Blended only after the new listener has been sent, and at the same pace.
        SndEnvUpdate();
        SndSoundRankLoops();
        s.intervalElapsed = false;
        s.listenerChanged = false;
        s.lastListener = now;
    }

    SndSoundUpdateEnvelopesAll();
    SndSoundUpdateEnvironments();
    SndMusicUpdate();
    UpdateRamps();
    SndCacheEvict();
    // Must precede SndCategoryUpdateAll, whose budgets read the headroom.
    UpdateHeadroom();
    SndCategoryUpdateAll();
    // Comes after all the changes above, so the device works with this frame's levels and
    // positions.
    s.device->Update();
    if (s.device->GetError()) {
        LogMsgA(LOG_LEVEL_ERROR, "A serious sound error occurred, turning off sound.");
        SndShutdown();
    }
    s.previousUpdate = s.frameTime;
}

uint32_t SndGetFrameTime() { return S().frameTime; }
float    SndGetFrameTimeSeconds() { return float(S().frameTime) * 0.001f; }
uint32_t SndGetFrameElapsed() { return S().elapsed; }
float    SndGetFrameSeconds() { return float(S().elapsed) * 0.001f; }

// ---------------------------------------------------------------- playing

HSound SndPlay(const char16_t* fileName, uint32_t flags) {
    // These bits are not for callers to pass. SndPlayAt allows 0x1C00 of them, which plain plays
    // may not use.
    ASSERT(!(flags & 0xF0001F80u));
    return PlayDispatch(fileName, flags, nullptr, 0.0f);
}

HSound SndPlayAt(const char16_t* fileName, uint32_t flags, const Vec3& position, float distanceScale) {
    ASSERT(!(flags & 0xF0000380u));
    // The scale flag is added here, and PlayWith removes it again when distanceScale is 0.
    return PlayDispatch(fileName, flags | SND_FLAG_3D | SND_FLAG_OWN_SCALE, &position, distanceScale);
}

int SndIsPlaying(HSound sound) { return Resolve(sound) ? 1 : 0; }

int SndSetPosition(HSound sound, const Vec3& position) {
    CSound* s = Resolve(sound);
    if (!s) return 0;
    s->SetPosition(position);
    return 1;
}

void SndSetVolume(HSound sound, float volume) {
    CSound* s = Resolve(sound);
    if (!VolumeOk(&volume, "SndSetVolume")) return;
    if (s) s->SetVolume(volume);
}

void SndStop(HSound sound, uint32_t fadeMs) {
    if (CSound* s = Resolve(sound)) SndSoundStop(s, fadeMs);
}

void SndStopAll(uint32_t fadeMs) {
    SndSoundFadeAll(fadeMs);
    SndMusicStopAll();
    SndSoundDestroyAll();
    SndMusicDestroyAll();
}

void SndSetParam(HSound sound, uint32_t key, uint32_t value) {
    if (CSound* s = Resolve(sound)) SndSoundSetParam(s, key, value);
}

void SndDetach(HSound sound) {
    if (CSound* s = Resolve(sound)) s->Detach();
}

float SndGetAmplitude(HSound sound) {
    CSound* s = Resolve(sound);
    return s ? s->GetAmplitude() : 0.0f;
}

// ---------------------------------------------------------------- volumes

void SndSetMasterVolume(float volume) {
    if (!VolumeOk(&volume, "SndSetMasterVolume")) return;
    for (SndCategoryRamp& r : S().ramps) {
        // Nothing is recomputed here. The next due UpdateRamps applies the new master to each
        // category, so several calls within a period cost one update.
        r.master = volume;
        r.active = 1;
    }
}

void SndSetCategoryVolume(uint32_t category, float volume) {
    if (!CategoryOk(category, "SndSetCategoryVolume") || !VolumeOk(&volume, "SndSetCategoryVolume")) return;
    int32_t level = SndLinearToLevel(volume);
    // Compared as whole levels, so a change too small to alter the level does not touch the
    // sounds.
    if (level == S().userLevel[category]) return;
    S().userLevel[category] = level;
    ApplyRampLevel(category);
}

void SndRampCategoryVolume(uint32_t category, uint32_t ms, float target) {
    if (!CategoryOk(category, "SndRampCategoryVolume") || !VolumeOk(&target, "SndRampCategoryVolume")) return;
    SetRamp(category, ms, target);
}

float SndGetCategoryVolume(uint32_t category) {
    ASSERT(category < SND_CAT_COUNT);
    // Rebuilt from the stored whole level, so it may differ slightly from what was set: 0.8 is
    // kept as -193 and comes back as about 0.801.
    return std::clamp(SndLevelToLinear(S().userLevel[category]), 0.0f, 1.0f);
}

int32_t SndGetCategoryLevel(uint32_t category) {
    ASSERT(category < SND_CAT_COUNT);
    // The sum may fall below -10000 when both parts are very low; SndEffectiveLevel clamps it.
    return S().ramps[category].level + S().userLevel[category];
}

void SndSetListener(const Vec3& position, const Vec3& forward) {
    State& s = S();
    // Set even when the move is too small to store, so an update can follow with the old position.
    s.listenerChanged = true;
    float dx = position.x - s.listenerPos.x, dy = position.y - s.listenerPos.y, dz = position.z - s.listenerPos.z;
    float d2 = dx * dx + dy * dy + dz * dz;
    float dot = forward.x * s.listenerFwd.x + forward.y * s.listenerFwd.y + forward.z * s.listenerFwd.z;
    // Measured from the stored listener, so slow drift adds up until it counts. At quality 2 a
    // move must exceed 24 units or a turn about 12 degrees. `forward` must have unit length for
    // the dot product to be a cosine.
    if (d2 > s.record.movementThresholdSq || dot < s.record.directionThreshold) {
        s.listenerPos = position;
        s.listenerFwd = forward;
    }
}

void SndSet3dSettings(float rolloff, float minDistance, float maxDistance, float distanceScale) {
    if (std::isnan(rolloff)) {
        LogMsgA(LOG_LEVEL_ERROR, "Sound: SndSet3dSettings refused a rolloff that is not a number");
        return;
    }
    if (rolloff < 0.0f || rolloff > 10.0f) {
        LogMsgA(LOG_LEVEL_ERROR, "Sound: rolloff %g is outside 0 to 10; using %g", double(rolloff),
                double(std::clamp(rolloff, 0.0f, 10.0f)));
        rolloff = std::clamp(rolloff, 0.0f, 10.0f);
    }
    State& s = S();
    // The audible range in world units, kept squared so that distances can be compared without a
    // root. 100 times 1080 gives 108000.
    float range = maxDistance * distanceScale;
    s.rangeSq = range * range;
    s.maxDistance = maxDistance;
    SndForceListenerUpdate();
    s.device->Set3dSettings(rolloff, minDistance, maxDistance, distanceScale);
}

void SndSetQuality(int quality) {
    State& s = S();
    if (quality == s.quality) return;
    // Out-of-range values are clamped before they index the tables. The device is not restarted,
    // so the kit device's buffer count follows at its next Init.
    s.quality = std::clamp(quality, 0, 4);
    s.record = kQuality[s.quality];
    RecomputeVoiceLimit();
}

int  SndGetQuality() { return S().quality; }
void SndSetHardware3d(bool on) { SetRestartingFlag(&S().hardware3d, on); }
bool SndGetHardware3d() { return S().hardware3d != 0; }

void SndSetEax(bool on) {
    S().eax = on ? 1 : 0;
    // Switching off clears the reverb at once; switching on waits for the next SndEnvUpdate.
    if (!on) SndEnvReset();
}

bool SndGetEax() { return S().eax != 0; }
void SndSetGlobalFocus(bool on) { S().globalFocus = on ? 1 : 0; }
bool SndGetGlobalFocus() { return S().globalFocus != 0; }
void SndSetOptimizeStereo(bool on) { SetRestartingFlag(&S().optimizeStereo, on); }
bool SndGetOptimizeStereo() { return S().optimizeStereo != 0; }

void SndSetAppActive(bool active) {
    S().appActive = active ? 1 : 0;
    // Levels must be worked out again here, because SndEffectiveLevel gives silence while the
    // window is inactive without global focus.
    SndSoundReapplyLevels();
    SndMusicReapplyLevel();
}

void SndResetSettings() {
    SndSetGlobalFocus(false);
    // This and the stereo setting below restart a running device if they were on.
    SndSetHardware3d(false);
    SndSetEax(false);
    SndSetQuality(2);
    SndSetOptimizeStereo(false);
    for (uint32_t c = 0; c < SND_CAT_COUNT; ++c) SndSetCategoryVolume(c, 0.8f);
}

int SndSupportsHardware3d() { return 0; }
int SndSupportsEax() { return 0; }

uint32_t SndGetOutputKind() {
    const SndDevice* d = S().device;
    if (d == SndGetKitDevice()) return 1;
    if (d == SndGetDsDevice()) return 2;
    if (d == SndGetMuteDevice()) return 3;
    return 4;
}

void SndSetRolloff(float rolloff, float minFactor, float maxFactor, float defaultDistance) {
    ASSERT(rolloff >= 0.0f && rolloff <= 10.0f);
    SndSet3dSettings(rolloff, minFactor, maxFactor, defaultDistance);
}

int   SndCanUseHardware3d() { return S().device->GetHardwareChannels3d() > 15 ? 1 : 0; }
int   SndGetEaxSupported() { return S().device->GetEaxLevel() != 0 ? 1 : 0; }
int   SndGetSpeakerMode() { return S().device->GetSpeakerMode(); }
float SndGetVoiceHeadroom() { return S().headroom; }

uint32_t SndGetAddonMusicStatus() { return SndAddonGetStatus(); }

uint32_t SndGetStat(uint32_t index) {
    switch (index) {
        case 0: return SndSoundCountMemoryVoices();
        case 1: return SndSoundStreamedCount();
        case 2: return SndSoundScriptQueueCount();
        case 4: return SndCacheLoadingTasks();
        default: return 0;
    }
}

// ---------------------------------------------------------------- globals

void SndSetGlobalVar(uint32_t key, uint32_t value) {
    Tables();
    SndKeyTableSet(&S().globals, key, value);
}

uint32_t SndGetGlobalVar(uint32_t key) {
    Tables();
    uint32_t value = 0;
    SndKeyTableGet(&S().globals, key, &value);
    // A key that was not set reads as 0, the same as one set to 0.
    return value;
}

void SndAddTrigger(SndTriggerProc callback, uint32_t key, uint32_t user) {
    ASSERT(callback);
    Tables();
    auto* t = new Trigger{key, user, callback, {}};
    // Existing keys are not looked for: adding a key twice keeps two records, of which
    // SndFireTrigger calls one and SndRemoveTrigger removes one.
    HashAdd(&S().triggers, t, key);
}

void SndRemoveTrigger(uint32_t key) {
    Tables();
    if (Trigger* t = FindKey<Trigger>(&S().triggers, key)) {
        HashRemove(&S().triggers, t);
        delete t;
    }
}

void SndFireTrigger(uint32_t key) {
    Tables();
    // The record is not touched after the call, so a callback may remove its own trigger.
    if (Trigger* t = FindKey<Trigger>(&S().triggers, key)) t->callback(t->user);
}

// The music mode and map also go to the add-on's parameter block, which
// the add-on reads for the music it serves.
void     SndSetMusic(uint32_t mode, uint32_t trackKey) {
    SndSetGlobalVar(kKeyMusicMode, mode);
    SndSetGlobalVar(kKeyMusicTrack, trackKey);
    SndMusicSetAddonMode(mode);
}
uint32_t SndGetMusicMode() { return SndGetGlobalVar(kKeyMusicMode); }
uint32_t SndGetMusicTrack() { return SndGetGlobalVar(kKeyMusicTrack); }
void     SndSetMusicMap(uint32_t value) {
    SndSetGlobalVar(kKeyMusicMap, value);
    SndMusicSetAddonMap(value);
}

// ---------------------------------------------------------------- levels

int32_t SndLinearToLevel(float value) {
    ASSERT(value >= 0.0f && value <= 1.0f);
    // Below 0.01 the level drops to silence, which also keeps 0 away from the logarithm. 0.01
    // itself gives -4000 and 0.5 gives -602, as the cast cuts toward zero.
    if (value < 0.01f) return -10000;
    int32_t level = int32_t(2000.0 * std::log10(double(value)));
    ASSERT(level <= 0);
    return level;
}

// The inverse of the formula above, as 0.0005 is 1/2000. Silence comes back as 0.00001, not as 0.
float SndLevelToLinear(int32_t level) { return float(std::pow(10.0, double(level) * 0.0005)); }
