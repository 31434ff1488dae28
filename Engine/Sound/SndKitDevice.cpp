// The audio-kit device: the SndDevice over the mixer of Platform/Audio in
// the role of the outside mixing kit. A device sound shares one mixer voice
// (the kit's sound) with its duplicates and plays it on a channel of its own
// (a mixer duplicate made at Play). One lock serialises every call into the
// mixer and the device's records: the main thread and the decode thread
// both call here.
//
// The mixer needs no game window, so Init does not ask for one; the mixer's
// sink is its one driver beside the primary driver.
#include "Engine/Sound/SndEnv.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndInternal.h"
#include "Engine/Sound/SndKitDevice.h"
#include "Engine/Sound/SndMixerLock.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Platform/Audio/PlatAudio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

constexpr uint32_t kScratchBytes = 1411200;
// Keys of sound globals that Init reads to choose the buffer count and the output. A value set
// later has no effect until the next Init.
constexpr uint32_t kKeyFastBuffer = 0x636FFF0F;
constexpr uint32_t kKeyWinMm = 0x30311CD0;
constexpr uint32_t kKeyAsio = 0x30027BEA;

// The mixer voice that holds the samples, with the properties fixed at creation. `refs` counts the
// SndKitSound objects that point here, not the references to each of them; the last one to go
// destroys the voice.
struct Shared {
    uint32_t        refs = 1;
    PlatAudioVoice* sound = nullptr;
    uint32_t        bytes = 0;
    bool            looping = false;
    bool            positional = false;
    bool            stream = false;
};

// One playable sound. `refs` counts its own holders, and `channel` stays null until Play makes it,
// so position, volume, pan and similar calls before Play do nothing.
struct SndKitSound : SndDeviceSound {
    uint32_t        refs = 1;
    Shared*         shared = nullptr;
    PlatAudioVoice* channel = nullptr;
    SndMixerLock    lock;
};

// A driver as the kit describes it.
struct Driver {
    const char* name;
    uint32_t    caps, minFrequency, maxFrequency, speakerMode;
};

const char* EaxText(int level) {
    static const char* const kText[] = {"None", "EAX 1", "EAX 2", "EAX 3", "EAX 4", "EAX 5"};
    // Levels outside the table are clamped, so 7 reads as "EAX 5".
    return kText[std::clamp(level, 0, 5)];
}

// Init opens the mixer, CreateSound or DuplicateSound makes a record, Play gives it a channel, and
// the setters then act on that channel alone. m_lock is not recursive, so a method that holds it
// must not call another one that takes it.
class SndKitDevice final : public SndDevice {
public:
    SndKitDevice() {
        std::strcpy(m_deviceName, "Unknown Device");
        std::strcpy(m_vendorName, "Unknown Vendor");
    }

    void AddRefSound(SndDeviceSound* snd) override {
        std::lock_guard<std::mutex> hold(m_lock);
        ASSERT(snd);
        ++Kit(snd)->refs;
    }

    SndDeviceSound* CreateSound(uint32_t flags, const SndWaveFormat* format, uint32_t bytes, const void* data) override {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_open || !SndMixerFormatOk(format) || !bytes) return nullptr;
        // The limit applies only to sounds created without data: 1411200 bytes pass and 1411201
        // are refused. A sound with data may be larger.
        if (!data && bytes > kScratchBytes) {
            LogMsgA(LOG_LEVEL_ERROR, "Sound: a kit sound without data is limited to %u bytes (%u asked)", kScratchBytes,
                    bytes);
            return nullptr;
        }
        const bool stream = (flags & SND_DEVICE_STREAM) != 0;
        PlatAudioVoice* v = PlatAudioVoiceCreate(format->samplesPerSec, format->channels, bytes,
                                                 stream ? PLAT_AUDIO_VOICE_RING : 0);
        // Checked before any record is allocated, so a failure leaves nothing to free.
        if (!v) return nullptr;
        if (data) PlatAudioVoiceWrite(v, 0, data, bytes);
        auto* s = new SndKitSound;
        s->shared = new Shared;
        s->shared->sound = v;
        s->shared->bytes = bytes;
        // The loop flag or either bit of 0x40004000 marks the shared sound as looping, and Play
        // then loops every channel made from it.
        s->shared->looping = (flags & SND_DEVICE_LOOP) || (flags & 0x40004000u);
        s->shared->positional = (flags & SND_DEVICE_3D) != 0;
        s->shared->stream = stream;
        return s;
    }

    void Shutdown() override {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_open) PlatAudioClose();
        // ReleaseSound checks this flag. A sound released after Shutdown frees its records but
        // makes no more calls on mixer voices.
        m_open = false;
    }

    // The duplicate shares the samples but starts with one reference of its own and no channel, so
    // it can play, stop and be released independently of its source.
    SndDeviceSound* DuplicateSound(SndDeviceSound* snd) override {
        std::lock_guard<std::mutex> hold(m_lock);
        ASSERT(snd);
        auto* s = new SndKitSound;
        s->shared = Kit(snd)->shared;
        ++s->shared->refs;
        return s;
    }

    int         GetError() override { return 0; }
    int         GetHardwareBufferCount() override { return 0; }
    const char* GetDeviceName() override { return m_deviceName; }
    int         GetEaxLevel() override { return m_usableEax; }
    int         GetHardwareChannels2d() override { return m_channels2d; }
    int         GetHardwareChannels3d() override { return m_channels3d; }

    int GetPlayPosition(SndDeviceSound* snd, uint32_t* position) override {
        std::lock_guard<std::mutex> hold(m_lock);
        ASSERT(snd && position);
        SndKitSound* s = Kit(snd);
        // Before the first Play there is no position to give: the result is 0 and *position is
        // left untouched.
        if (!s->channel) return 0;
        *position = PlatAudioVoiceGetPosition(s->channel);
        return 1;
    }

    int         GetSpeakerMode() override { return m_speakerMode; }
    const char* GetVendorName() override { return "Unknown Vendor"; }

    int Init() override {
        std::lock_guard<std::mutex> hold(m_lock);
        // A second Init without Shutdown keeps the open mixer and only repeats the choices below.
        if (!m_open) {
            PlatAudioConfig config = SndMixerConfig();
            m_open = PlatAudioOpen(&config) != 0;
        }
        if (!m_open) {
            LogMsgA(LOG_LEVEL_ERROR, "Unable to initialize FMod.");
            return 0;
        }
        // The kit's drivers: the primary driver, then the mixer's sink.
        const Driver drivers[] = {{"Primary Sound Driver", 0, 8000, 192000, 0},
                                  {PlatAudioGetDeviceName(), 0, 8000, 192000, 0}};
        std::snprintf(m_deviceName, sizeof m_deviceName, "%s", "Unknown Device");
        std::snprintf(m_vendorName, sizeof m_vendorName, "%s", "Unknown Vendor");
        m_driverEax = 0;
        const Driver* primary = nullptr;
        // The primary driver must come first, because later entries are compared with it. Here the
        // second entry has the same caps, frequencies and speaker mode, so its name becomes the
        // device name. If no entry matches, "Unknown Device" stays.
        for (const Driver& d : drivers) {
            if (!std::strcmp(d.name, "Primary Sound Driver")) {
                primary = &d;
            } else if (primary && d.caps == primary->caps && d.minFrequency == primary->minFrequency &&
                       d.maxFrequency == primary->maxFrequency && d.speakerMode == primary->speakerMode) {
                std::snprintf(m_deviceName, sizeof m_deviceName, "%s", d.name);
                m_driverEax = 0;  // the mixer has no environment effects yet
                break;
            }
        }
        // The driver level is 0 here, so with the default limit of 3 the usable level is min(0, 3)
        // = 0.
        m_usableEax = std::min(m_driverEax, m_eaxLimit);
        // Update hands the same frame clock to Render, so SndMain must have set the frame time
        // before it calls Init.
        m_render.Start(SndGetFrameTime());
        m_speakerMode = 0;  // the mixer renders stereo
        m_speakerModeSet = m_optimizeStereo ? 0 : m_speakerMode;
        // A nonzero fast-buffer global gives 4 buffers at any quality. Otherwise quality 0 and 1
        // give 8, quality 2 gives 6, and 3 and 4 give 4.
        if (SndGetGlobalVar(kKeyFastBuffer)) m_dspBuffers = 4;
        else m_dspBuffers = SndGetQuality() <= 1 ? 8 : SndGetQuality() == 2 ? 6 : 4;
        if (SndGetGlobalVar(kKeyWinMm)) {
            m_output = KIT_OUTPUT_WINMM;
            // Set after the choice above and replaces it, even when the fast-buffer global is on.
            m_dspBuffers = 10;
        } else if (SndGetGlobalVar(kKeyAsio)) {
            m_output = KIT_OUTPUT_ASIO;
        } else {
            m_output = KIT_OUTPUT_DEFAULT;
        }
        // SndMain reads these counts to choose its 3D mode and voice limit, so they must be set
        // before Init returns.
        m_channels2d = m_channels3d = int(PLAT_AUDIO_MAX_VOICES);
        // The device object outlives a restart, so the description is logged once and not at each
        // Init.
        if (!m_described) {
            m_described = true;
            LogMsgA(LOG_LEVEL_NOTICE,
                    "DirectSound Device Info\n3D channels  = %i\r\n2D channels  = %i\r\nEAX support  = %s\r\nDevice "
                    "count = %i\r\n",
                    m_channels3d, m_channels2d, EaxText(m_driverEax), int(sizeof drivers / sizeof drivers[0]));
        }
        return 1;
    }

    int LockSound(SndDeviceSound* snd, uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
                  uint32_t* bytes2) override {
        std::lock_guard<std::mutex> hold(m_lock);
        ASSERT(snd && part1 && bytes1);
        SndKitSound* s = Kit(snd);
        // The range is checked against the size of the shared voice, while the lock state belongs
        // to this one sound. UnlockSound must be called on the same sound.
        return s->lock.Lock(s->shared->bytes, offset, bytes, part1, bytes1, part2, bytes2) ? 1 : 0;
    }

    void Play(const SndPlayDesc* desc, const SndWaveFormat* format, SndDeviceSound* snd) override {
        std::lock_guard<std::mutex> hold(m_lock);
        ASSERT(desc && format && snd);
        SndKitSound* s = Kit(snd);
        // Playing again replaces the channel. Whatever the setters did to the old one is lost, and
        // the new one is set up from the description alone.
        if (s->channel) PlatAudioVoiceDestroy(s->channel);
        s->channel = PlatAudioVoiceDuplicate(s->shared->sound);
        // Without a free voice the sound stays silent: the channel is null, so IsPlaying gives 0
        // and the setters do nothing.
        if (!s->channel) return;
        PlatAudioVoiceSetLevel(s->channel, std::clamp(desc->effectiveLevel, -10000, 0));
        // A stream plays its ring as a loop even if the sound itself does not repeat; StopLooping
        // ends that.
        const bool loop = s->shared->looping || (desc->flags & (SND_DEVICE_LOOP | SND_DEVICE_STREAM));
        if (desc->flags & SND_DEVICE_PAN) PlatAudioVoiceSetPan(s->channel, desc->pan);
        // The ratio applies to the format's own rate: 44100 at 0.5 plays at 22050.
        if (desc->flags & SND_DEVICE_FREQUENCY)
            PlatAudioVoiceSetRate(s->channel, uint32_t(float(format->samplesPerSec) * desc->frequencyRatio));
        uint32_t voiceFlags = s->shared->stream ? PLAT_AUDIO_VOICE_RING : 0;
        if (desc->flags & SND_DEVICE_3D) {
            // Distances are factors times a scale. With the settings SndInit sends (0.3, 100 and
            // 1080) a sound is given 324 and 108000; its own scale of 10 would give 3 and 1000.
            float scale = (desc->flags & SND_DEVICE_OWN_SCALE) ? desc->distanceScale : m_defaultScale;
            PlatAudioVoiceSetDistances(s->channel, m_minDistance * scale, m_maxDistance * scale);
            PlatAudioVoiceSetPosition(s->channel, desc->position);
            voiceFlags |= PLAT_AUDIO_VOICE_3D;
        }
        // The ring and 3D bits are gathered first and passed in one call, before the voice starts.
        PlatAudioVoiceSetFlags(s->channel, voiceFlags);
        PlatAudioVoicePlay(s->channel, loop ? 1 : 0);
    }

    int IsPlaying(SndDeviceSound* snd) override {
        std::lock_guard<std::mutex> hold(m_lock);
        ASSERT(snd);
        SndKitSound* s = Kit(snd);
        return s->channel && PlatAudioVoiceIsPlaying(s->channel) ? 1 : 0;
    }

    // Returns the references left, 0 once the sound is gone. With one duplicate the shared count
    // is 2: releasing the original destroys its channel and leaves 1, and releasing the duplicate
    // then destroys the shared voice too. The channel goes before the voice it was made from.
    int ReleaseSound(SndDeviceSound* snd) override {
        std::lock_guard<std::mutex> hold(m_lock);
        ASSERT(snd);
        SndKitSound* s = Kit(snd);
        if (--s->refs) return int(s->refs);
        if (s->channel && m_open) PlatAudioVoiceDestroy(s->channel);
        if (!--s->shared->refs) {
            if (m_open) PlatAudioVoiceDestroy(s->shared->sound);
            delete s->shared;
        }
        delete s;
        return 0;
    }

    // Only stored; Init works out the usable level from it.
    void SetEaxLimit(int level) override { m_eaxLimit = level; }
    void SetHardwareBufferLimit(int) override {}
    // Read by Init, so SndMain sets it before each Init.
    void SetOptimizeStereo(int on) override { m_optimizeStereo = on; }

    void Set3dSettings(float rolloff, float minDistance, float maxDistance, float distanceScale) override {
        std::lock_guard<std::mutex> hold(m_lock);
        ASSERT(m_open);
        // Play reads the distances and the scale, so channels already playing keep theirs. The
        // rolloff goes to the mixer at once.
        m_minDistance = minDistance;
        m_maxDistance = maxDistance;
        m_defaultScale = distanceScale;
        m_rolloff = rolloff;
        // Doppler scale 1.0 and distance factor 0.0254 (world units are
        // inches) leave the mixer's distance rule unchanged: it has no
        // Doppler and its rule depends only on ratios of distances.
        PlatAudioSetRolloff(rolloff);
    }

    void ClearError() override {}

    void StopLooping(SndDeviceSound* snd) override {
        std::lock_guard<std::mutex> hold(m_lock);
        SndKitSound* s = Kit(snd);
        if (s->channel) PlatAudioVoiceStopLooping(s->channel);
    }

    void Update() override {
        std::lock_guard<std::mutex> hold(m_lock);
        ASSERT(m_open);
        m_render.Render(SndGetFrameTime());
    }

    void SetFrequency(SndDeviceSound* snd, uint32_t samplesPerSec) override {
        std::lock_guard<std::mutex> hold(m_lock);
        SndKitSound* s = Kit(snd);
        if (s->channel) PlatAudioVoiceSetRate(s->channel, samplesPerSec);
    }

    void SetListener(const Vec3& position, const Vec3& forward) override {
        std::lock_guard<std::mutex> hold(m_lock);
        ASSERT(m_open);
        PlatAudioSetListener(position, forward);
    }

    void SetEnvironment(const SndEnvironment* environment) override {
        if (environment) SndEnvApplyToMixer(*environment);
    }

    void SetPan(SndDeviceSound* snd, float pan) override {
        std::lock_guard<std::mutex> hold(m_lock);
        SndKitSound* s = Kit(snd);
        if (s->channel) PlatAudioVoiceSetPan(s->channel, pan);
    }

    void SetSoundPosition(SndDeviceSound* snd, const Vec3& position) override {
        std::lock_guard<std::mutex> hold(m_lock);
        SndKitSound* s = Kit(snd);
        if (s->channel) PlatAudioVoiceSetPosition(s->channel, position);
    }

    void SetSoundEnvironment(SndDeviceSound* snd, const SndSoundEnvironment* environment) override {
        std::lock_guard<std::mutex> hold(m_lock);
        SndKitSound* s = Kit(snd);
        if (s->channel && environment) SndEnvApplyToVoice(s->channel, *environment);
    }

    void SetSoundVolume(SndDeviceSound* snd, int level) override {
        std::lock_guard<std::mutex> hold(m_lock);
        SndKitSound* s = Kit(snd);
        // The mixer is given levels from -10000 to 0, the same range as in Play.
        if (s->channel) PlatAudioVoiceSetLevel(s->channel, std::clamp(level, -10000, 0));
    }

    int UnlockSound(SndDeviceSound* snd, void* part1, uint32_t, void*, uint32_t) override {
        std::lock_guard<std::mutex> hold(m_lock);
        ASSERT(snd);
        SndKitSound* s = Kit(snd);
        return s->lock.Unlock(s->shared->sound, part1) ? 1 : 0;
    }

    // Figures for tests.
    uint32_t SpeakerModeSet() const { return m_speakerModeSet; }
    uint32_t DspBuffers() const { return m_dspBuffers; }
    uint32_t Output() const { return m_output; }

private:
    // An unchecked cast: a sound made by another device must not be passed to this one.
    static SndKitSound* Kit(SndDeviceSound* snd) { return static_cast<SndKitSound*>(snd); }

    std::mutex m_lock;
    bool       m_open = false;
    int        m_eaxLimit = 3, m_driverEax = 0, m_usableEax = 0;
    int        m_speakerMode = 0;
    uint32_t   m_speakerModeSet = 0;
    int        m_optimizeStereo = 0;
    int        m_channels2d = 0, m_channels3d = 0;
    char       m_deviceName[48];
    char       m_vendorName[48];
    // In force until the first Set3dSettings; 0.15 and 15 times 600 are distances of 90 and 9000.
    float      m_minDistance = 0.15f, m_maxDistance = 15.0f, m_defaultScale = 600.0f, m_rolloff = 1.0f;
    bool       m_described = false;
    uint32_t   m_dspBuffers = 0;
    uint32_t   m_output = KIT_OUTPUT_DEFAULT;
    SndMixerClock m_render;
};

// Built on first use, so it exists whenever SndMain first asks for it, and it keeps its settings
// from one Init to the next.
SndKitDevice& Device() {
    static SndKitDevice d;
    return d;
}

}  // namespace

SndDevice* SndGetKitDevice() { return &Device(); }
uint32_t   SndKitGetDspBufferCount() { return Device().DspBuffers(); }
uint32_t   SndKitGetOutput() { return Device().Output(); }
