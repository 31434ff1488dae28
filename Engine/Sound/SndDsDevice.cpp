// The DirectSound device (see SndDsDevice.h).
//
// The mixer needs no game window, so Init does not ask for one: the
// cooperative level it would set is always the priority level here. The
// device keeps one lock around its records and the mixer calls, as both the
// main thread and the decode thread call it.
#include "Engine/Sound/SndEnv.h"
#include "Engine/Sound/SndDsDevice.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndInternal.h"
#include "Engine/Sound/SndMixerLock.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Platform/Audio/PlatAudio.h"

#include <atomic>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// The result DirectSound gives for a buffer it cannot make.
constexpr uint32_t kDsErrOutOfMemory = 0x8007000E;

// 3D algorithms: no virtualisation (qualities 0 to 2) and the default one
// (qualities 3 and 4, hardware streams).
constexpr uint8_t kAlgNoVirtualization[16] = {0x3F, 0x33, 0x41, 0xC2, 0x1B, 0x1C, 0xD2, 0x11,
                                              0x94, 0xF5, 0x00, 0xC0, 0x4F, 0xC2, 0x8A, 0xCA};
constexpr uint8_t kAlgDefault[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0};

// One device sound with its mixer voice. The creator holds the first reference, so refs starts at
// 1 and the record is deleted when ReleaseSound brings it to 0. The caps are fixed at creation and
// decide later what Play and SetSoundPosition may do with the voice. The lock member carries the
// state between a LockSound and its UnlockSound.
struct DsBuffer : SndDeviceSound {
    uint32_t        refs = 1;
    PlatAudioVoice* voice = nullptr;
    uint32_t        caps = 0;
    uint32_t        bytes = 0;
    SndMixerLock    lock;
};

// The level is clamped before it indexes the table, so -1 gives "None" and 7 gives "EAX 5".
const char* EaxText(int level) {
    static const char* const kText[] = {"None", "EAX 1", "EAX 2", "EAX 3", "EAX 4", "EAX 5"};
    return kText[std::clamp(level, 0, 5)];
}

// Methods that take m_lock must not call one another while they hold it, since std::mutex is not
// recursive. Shared steps therefore live in the private helpers, which expect the caller to hold
// the lock already.
class DsDev final : public SndDevice {
public:
    // The placeholder names answer GetDeviceName and GetVendorName until the first successful Init
    // fills in the real ones.
    DsDev() {
        std::strcpy(m_deviceName, "Unknown Device");
        std::strcpy(m_vendorName, "Unknown Vendor");
    }

    void AddRefSound(SndDeviceSound* snd) override {
        std::lock_guard<std::mutex> hold(m_lock);
        ASSERT(snd);
        ++Buf(snd)->refs;
    }

    // Turns the create flags into buffer caps, makes the voice and copies the data in if there are
    // any. A streamed 3D sound in 3D mode 0 with the listener ready gets 0x80 | 0x8000 | 0x10000 |
    // 0x4 | 0x10 | 0x20000 = 0x38094. Returns null when no buffer could be made.
    SndDeviceSound* CreateSound(uint32_t flags, const SndWaveFormat* format, uint32_t bytes, const void* data) override {
        std::lock_guard<std::mutex> hold(m_lock);
        uint32_t caps = DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS;
        bool hardwareStream = false;
        if (flags & SND_DEVICE_STREAM) {
            caps |= DSBCAPS_GETCURRENTPOSITION2;
            // A stream counts as hardware only in 3D mode 0. That choice also selects the default
            // 3D algorithm in MakeBuffer and adds one to the hardware count below.
            hardwareStream = SndGet3dMode() == 0;
            caps |= hardwareStream ? DSBCAPS_LOCHARDWARE : DSBCAPS_LOCSOFTWARE;
        } else {
            caps |= DSBCAPS_LOCSOFTWARE;
        }
        if (flags & SND_DEVICE_FREQUENCY) caps |= DSBCAPS_CTRLFREQUENCY;
        // 3D control needs the listener that Init sets up. Without it a 3D sound falls through to
        // the pan test, and 3D and pan control are never both set here.
        if ((flags & SND_DEVICE_3D) && m_listener) caps |= DSBCAPS_CTRL3D | DSBCAPS_MUTE3DATMAXDISTANCE;
        else if (flags & SND_DEVICE_PAN) caps |= DSBCAPS_CTRLPAN;
        uint32_t result = 0;
        DsBuffer* b = MakeBuffer(caps, format, bytes, hardwareStream, &result);
        if (!b) {
            LogMsgA(LOG_LEVEL_ERROR, "DsDevice::CreateSound() failed %#x", result);
            return nullptr;
        }
        // Null data leaves the new buffer for the caller to fill through LockSound and
        // UnlockSound.
        if (data) PlatAudioVoiceWrite(b->voice, 0, data, bytes);
        if (hardwareStream) ++m_hardwareBuffers;
        return b;
    }

    // Clearing m_open makes Update do nothing and lets ReleaseSound free a record without touching
    // its voice. Clearing m_listener stops the listener, position and rolloff calls until the next
    // Init.
    void Shutdown() override {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_open) PlatAudioClose();
        m_open = false;
        m_listener = false;
    }

    // Makes a second voice over the same data, with its own record, one reference and a fresh lock
    // state. Mode 0 accepts only a hardware copy and otherwise returns null. Mode 1 tries hardware
    // first for 3D buffers and then falls back to a plain copy, and other modes go straight to the
    // plain copy.
    SndDeviceSound* DuplicateSound(SndDeviceSound* snd) override {
        std::lock_guard<std::mutex> hold(m_lock);
        ASSERT(snd);
        DsBuffer* src = Buf(snd);
        const int mode = SndGet3dMode();
        // The limit is compared before the count rises, so with a limit of 256 the last hardware
        // copy is made at a count of 255.
        if ((mode == 0 || (mode == 1 && (src->caps & DSBCAPS_CTRL3D))) && m_hardwareBuffers < m_hardwareLimit) {
            // A hardware copy: the cached data never change once decoded,
            // so the copy shares them.
            if (PlatAudioVoice* v = PlatAudioVoiceDuplicate(src->voice)) {
                auto* b = new DsBuffer;
                b->voice = v;
                // Only the location bits change: a source with caps 0x8088 gives a copy with
                // 0x8084. ReleaseSound reads the hardware bit to lower the count again.
                b->caps = (src->caps & ~DSBCAPS_LOCSOFTWARE) | DSBCAPS_LOCHARDWARE;
                b->bytes = src->bytes;
                ++m_hardwareBuffers;
                return b;
            }
            LogMsgA(LOG_LEVEL_DEBUG, "DsDev::DsLock() failed %#x", kDsErrOutOfMemory);
        }
        if (mode == 0) return nullptr;
        PlatAudioVoice* v = PlatAudioVoiceDuplicate(src->voice);
        if (!v) return nullptr;
        auto* b = new DsBuffer;
        b->voice = v;
        // The plain copy keeps the caps of its source, so Play treats both alike for 3D and ring
        // playback.
        b->caps = src->caps;
        b->bytes = src->bytes;
        return b;
    }

    int         GetError() override { return m_error.load(); }
    int         GetHardwareBufferCount() override { return int(m_hardwareBuffers); }
    const char* GetDeviceName() override { return m_deviceName; }
    int         GetEaxLevel() override { return m_eaxLevel; }
    int         GetHardwareChannels2d() override { return m_channels2d; }
    int         GetHardwareChannels3d() override { return m_channels3d; }

    int GetPlayPosition(SndDeviceSound* snd, uint32_t* position) override {
        std::lock_guard<std::mutex> hold(m_lock);
        ASSERT(snd && position);
        *position = PlatAudioVoiceGetPosition(Buf(snd)->voice);
        return 1;
    }

    int         GetSpeakerMode() override { return m_speakerMode; }
    const char* GetVendorName() override { return m_vendorName; }

    // Opens the mixer unless it is open already, then resets the counts and sets up the listener.
    // Returns 0 if the mixer cannot be opened, with m_listener left as it was.
    int Init() override {
        std::lock_guard<std::mutex> hold(m_lock);
        m_hardwareBuffers = 0;
        m_deviceCount = 0;
        if (!m_open) {
            PlatAudioConfig config = SndMixerConfig();
            m_open = PlatAudioOpen(&config) != 0;
        }
        if (!m_open) return 0;
        // The render clock starts at the current frame time, the same time source that Update
        // passes to it on later calls.
        m_render.Start(SndGetFrameTime());
        // Each successful Init goes back to the full description, even if an earlier session had
        // dropped to 20 bytes.
        m_descSize = 36;
        m_speakerMode = 0;  // the mixer renders stereo, which optimise stereo also asks for
        // Priority level: the primary buffer takes the 3D listener (distance
        // factor 0.0254, world units are inches) and the format 44,100 Hz,
        // 16-bit stereo, the mixer's own output.
        m_listener = true;
        // Set3dSettings only stores the rolloff while there is no listener, so a value given
        // before Init reaches the mixer here.
        PlatAudioSetRolloff(m_rolloff);
        m_channels3d = m_channels2d = int(PLAT_AUDIO_MAX_VOICES);
        m_eaxLevel = 0;  // no property set for environment effects
        // The names are read and logged once, on the first Init that succeeds; later calls keep
        // the stored text.
        if (!m_enumerated) {
            m_enumerated = true;
            std::snprintf(m_deviceName, sizeof m_deviceName, "%s", PlatAudioGetDeviceName());
            std::snprintf(m_vendorName, sizeof m_vendorName, "%s", PlatAudioGetVendorName());
            m_deviceCount = 1;
            LogMsgA(LOG_LEVEL_NOTICE,
                    "DirectSound Device Info\nDescription  = %s\r\nCompany      = %s\r\n3D channels  = %i\r\n2D channels  = "
                    "%i\r\nEAX support  = %s\r\nDevice count = %i\r\n",
                    m_deviceName, m_vendorName, m_channels3d, m_channels2d, EaxText(m_eaxLevel), m_deviceCount);
        }
        m_environmentLevel = std::min({m_eaxLevel, m_eaxLimit, 3});
        return 1;
    }

    // The size kept in the record is passed along so that the lock helper knows the extent of the
    // buffer. Returns 1 when the range was locked and 0 when it was refused.
    int LockSound(SndDeviceSound* snd, uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
                  uint32_t* bytes2) override {
        std::lock_guard<std::mutex> hold(m_lock);
        ASSERT(snd && part1 && bytes1);
        DsBuffer* b = Buf(snd);
        return b->lock.Lock(b->bytes, offset, bytes, part1, bytes1, part2, bytes2) ? 1 : 0;
    }

    void Play(const SndPlayDesc* desc, const SndWaveFormat* format, SndDeviceSound* snd) override {
        ASSERT(desc && format && snd);
        // The volume is set before m_lock is taken because SetSoundVolume takes the same lock
        // itself. Moving this call below the lock would hang the thread.
        SetSoundVolume(snd, desc->effectiveLevel);
        std::lock_guard<std::mutex> hold(m_lock);
        DsBuffer* b = Buf(snd);
        if (desc->flags & SND_DEVICE_PAN) SetPanLocked(b, desc->pan);
        // The rate is the format's own rate times the ratio, cut to a whole number: 22050 at a
        // ratio of 1.5 plays at 33075.
        if (desc->flags & SND_DEVICE_FREQUENCY)
            PlatAudioVoiceSetRate(b->voice, uint32_t(float(format->samplesPerSec) * desc->frequencyRatio));
        // The flags are built anew for each play and replace the old set, so the ring flag has to
        // be derived from the caps again or a stream would lose it.
        uint32_t voiceFlags = (b->caps & DSBCAPS_GETCURRENTPOSITION2) ? PLAT_AUDIO_VOICE_RING : 0;
        // Position and distances apply only when no error is set, the play asks for 3D, the
        // listener exists and the buffer was created with 3D control. If one of these fails the
        // sound still plays, but without the 3D flags.
        if (!m_error.load() && (desc->flags & SND_DEVICE_3D) && m_listener && (b->caps & DSBCAPS_CTRL3D)) {
            // The distances are scaled for each play. With the starting values 0.15, 15 and 600,
            // the near distance becomes 90 units and the far one 9000, unless the sound brings its
            // own scale.
            float scale = (desc->flags & SND_DEVICE_OWN_SCALE) ? desc->distanceScale : m_defaultScale;
            PlatAudioVoiceSetDistances(b->voice, m_minDistance * scale, m_maxDistance * scale);
            PlatAudioVoiceSetPosition(b->voice, desc->position);
            voiceFlags |= PLAT_AUDIO_VOICE_3D | PLAT_AUDIO_VOICE_MUTE_AT_MAX;
        }
        PlatAudioVoiceSetFlags(b->voice, voiceFlags);
        // The mask joins the loop, duration and stream bits, so a stream or a sound with a
        // duration loops even when the plain loop bit is clear.
        PlatAudioVoicePlay(b->voice, (desc->flags & SND_DEVICE_LOOPING_MASK) ? 1 : 0);
    }

    int IsPlaying(SndDeviceSound* snd) override {
        std::lock_guard<std::mutex> hold(m_lock);
        ASSERT(snd);
        return PlatAudioVoiceIsPlaying(Buf(snd)->voice);
    }

    // Returns the number of references left: with two holders the first release gives 1 and the
    // second gives 0. After a 0 the pointer must not be used again.
    int ReleaseSound(SndDeviceSound* snd) override {
        std::lock_guard<std::mutex> hold(m_lock);
        ASSERT(snd);
        DsBuffer* b = Buf(snd);
        if (--b->refs) return int(b->refs);
        // This has to come before the delete, since the caps of the record tell whether the buffer
        // was counted as hardware.
        if (b->caps & DSBCAPS_LOCHARDWARE) --m_hardwareBuffers;
        if (m_open) PlatAudioVoiceDestroy(b->voice);
        delete b;
        return 0;
    }

    // The limit is only stored here; Init is what reads it.
    void SetEaxLimit(int level) override { m_eaxLimit = level; }
    // A negative count becomes 0, which stops new hardware copies in DuplicateSound. Buffers
    // already counted stay, even when the new limit is below their number.
    void SetHardwareBufferLimit(int count) override { m_hardwareLimit = uint32_t(std::max(count, 0)); }
    void SetOptimizeStereo(int on) override { m_optimizeStereo = on; }

    // The distances and the scale are read by Play, so a voice already playing keeps those it
    // started with. The rolloff belongs to the whole mixer and takes effect at once when the
    // listener exists.
    void Set3dSettings(float rolloff, float minDistance, float maxDistance, float distanceScale) override {
        std::lock_guard<std::mutex> hold(m_lock);
        m_minDistance = minDistance;
        m_maxDistance = maxDistance;
        m_defaultScale = distanceScale;
        m_rolloff = rolloff;
        if (m_listener) PlatAudioSetRolloff(rolloff);
    }

    void ClearError() override { m_error.store(0); }

    void StopLooping(SndDeviceSound* snd) override {
        std::lock_guard<std::mutex> hold(m_lock);
        ASSERT(snd);
        PlatAudioVoiceStopLooping(Buf(snd)->voice);
    }

    // Renders up to the current frame time, and does nothing while the mixer is closed.
    void Update() override {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_open) m_render.Render(SndGetFrameTime());
    }

    void SetFrequency(SndDeviceSound* snd, uint32_t samplesPerSec) override {
        std::lock_guard<std::mutex> hold(m_lock);
        ASSERT(snd);
        PlatAudioVoiceSetRate(Buf(snd)->voice, samplesPerSec);
    }

    void SetListener(const Vec3& position, const Vec3& forward) override {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_listener) PlatAudioSetListener(position, forward);
    }

    void SetEnvironment(const SndEnvironment* environment) override {
        if (environment) SndEnvApplyToMixer(*environment);
    }

    void SetPan(SndDeviceSound* snd, float pan) override {
        std::lock_guard<std::mutex> hold(m_lock);
        ASSERT(snd);
        SetPanLocked(Buf(snd), pan);
    }

    // Buffers made without 3D control ignore the call, as does every buffer while there is no
    // listener.
    void SetSoundPosition(SndDeviceSound* snd, const Vec3& position) override {
        std::lock_guard<std::mutex> hold(m_lock);
        DsBuffer* b = Buf(snd);
        if (m_listener && (b->caps & DSBCAPS_CTRL3D)) PlatAudioVoiceSetPosition(b->voice, position);
    }

    void SetSoundEnvironment(SndDeviceSound* snd, const SndSoundEnvironment* environment) override {
        std::lock_guard<std::mutex> hold(m_lock);
        if (environment && Buf(snd)->voice) SndEnvApplyToVoice(Buf(snd)->voice, *environment);
    }

    // Levels run from -10000 to 0 in hundredths of a decibel. A lower value is raised to the
    // floor, so -12000 is sent as -10000, while a level above 0 breaks the precondition.
    void SetSoundVolume(SndDeviceSound* snd, int level) override {
        std::lock_guard<std::mutex> hold(m_lock);
        ASSERT(snd && level <= 0);
        PlatAudioVoiceSetLevel(Buf(snd)->voice, std::max(level, -10000));
    }

    // Only the first part's pointer goes to the lock helper. The byte counts and the second part
    // are ignored, so a caller cannot use them to report a shorter write.
    int UnlockSound(SndDeviceSound* snd, void* part1, uint32_t, void*, uint32_t) override {
        std::lock_guard<std::mutex> hold(m_lock);
        ASSERT(snd);
        DsBuffer* b = Buf(snd);
        return b->lock.Unlock(b->voice, part1) ? 1 : 0;
    }

    uint32_t DescSize() const { return m_descSize; }
    uint32_t HardwareLimit() const { return m_hardwareLimit; }
    void     FailNext(uint32_t n) { m_failNext = n; }

private:
    // The cast is unchecked, so a sound must come from this device and not from another SndDevice.
    static DsBuffer* Buf(SndDeviceSound* snd) { return static_cast<DsBuffer*>(snd); }

    // The pan as DirectSound takes it: hundredths of a decibel of the far
    // side, -10000 left .. 10000 right; the mixer takes the same ratio.
    void SetPanLocked(DsBuffer* b, float pan) {
        // Going through a whole number drops the finer digits: 0.33339 becomes 3333 and is sent as
        // 0.3333. A pan beyond either side is held at -1 or 1 first.
        int32_t value = int32_t(std::clamp(pan, -1.0f, 1.0f) * 10000.0f);
        PlatAudioVoiceSetPan(b->voice, float(value) / 10000.0f);
    }

    // Creates a buffer with the description in use; a refused 36-byte
    // description is retried once with 20 bytes, which is kept from then on.
    DsBuffer* MakeBuffer(uint32_t caps, const SndWaveFormat* format, uint32_t bytes, bool hardwareStream,
                         uint32_t* result) {
        DsBufferDesc desc{};
        desc.size = m_descSize;
        desc.flags = caps;
        desc.bufferBytes = bytes;
        const int quality = SndGetQuality();
        std::memcpy(desc.algorithm, (quality >= 3 || hardwareStream) ? kAlgDefault : kAlgNoVirtualization, 16);
        DsBuffer* b = Create(desc, format, result);
        // A null from Create for whatever cause leads to the retry, and the size is changed before
        // its outcome is known. Later creations then start with 20 bytes and are tried once.
        if (!b && m_descSize == 36) {
            m_descSize = 20;
            desc.size = 20;
            // Twenty bytes cover just the five 32-bit fields, so the algorithm that follows them
            // is cleared.
            std::memset(desc.algorithm, 0, sizeof desc.algorithm);
            b = Create(desc, format, result);
        }
        return b;
    }

    DsBuffer* Create(const DsBufferDesc& desc, const SndWaveFormat* format, uint32_t* result) {
        *result = kDsErrOutOfMemory;
        // Only 36-byte attempts use up the failure count. With a count of 1 the first attempt
        // fails and the 20-byte retry goes on as usual; with a count of 2 the second failure waits
        // until Init restores 36 bytes.
        if (desc.size == 36 && m_failNext) {
            --m_failNext;
            return nullptr;
        }
        // A closed mixer, a refused format and an empty buffer all end here and leave the
        // out-of-memory result for the caller's log line.
        if (!m_open || !SndMixerFormatOk(format) || !desc.bufferBytes) return nullptr;
        uint32_t flags = (desc.flags & DSBCAPS_GETCURRENTPOSITION2) ? PLAT_AUDIO_VOICE_RING : 0;
        PlatAudioVoice* v = PlatAudioVoiceCreate(format->samplesPerSec, format->channels, desc.bufferBytes, flags);
        if (!v) return nullptr;
        auto* b = new DsBuffer;
        b->voice = v;
        b->caps = desc.flags;
        b->bytes = desc.bufferBytes;
        *result = 0;
        return b;
    }

    // Guards the buffer records, their reference counts and the hardware count as well as the
    // mixer calls made under it.
    std::mutex m_lock;
    bool       m_open = false;
    bool       m_listener = false;
    uint32_t   m_descSize = 36;
    // Read by the decode thread between its passes.
    std::atomic<int> m_error{0};
    uint32_t   m_hardwareBuffers = 0, m_hardwareLimit = 256;
    int        m_eaxLevel = 0, m_eaxLimit = 5, m_environmentLevel = 0;
    int        m_speakerMode = 0;
    int        m_optimizeStereo = 0;
    int        m_channels2d = 0, m_channels3d = 0;
    // snprintf cuts longer names to 47 characters and a terminator.
    char       m_deviceName[48];
    char       m_vendorName[48];
    int        m_deviceCount = 0;
    bool       m_enumerated = false;
    float      m_minDistance = 0.15f, m_maxDistance = 15.0f, m_defaultScale = 600.0f, m_rolloff = 1.0f;
    uint32_t   m_failNext = 0;
    SndMixerClock m_render;
};

// The one device object is built on first use, so callers do not depend on the order in which
// static objects are set up.
DsDev& Device() {
    static DsDev d;
    return d;
}

}  // namespace

SndDevice* SndGetDsDevice() { return &Device(); }
uint32_t   SndDsGetDescriptionSize() { return Device().DescSize(); }
uint32_t   SndDsGetHardwareBufferLimit() { return Device().HardwareLimit(); }
// The count stays in the device until 36-byte creations use it up, or until a further call
// replaces it.
void       SndDsFailNextCreations(uint32_t count) { Device().FailNext(count); }
