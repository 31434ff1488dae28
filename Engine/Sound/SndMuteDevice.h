// The mute device: sounds are plain records whose play positions move by
// the clock; nothing is heard.
//
// Positions advance in Update (called once every frame) by the time since
// the last advance, so sounds keep their real length however often the
// listener moves (SetListener leaves positions alone). The list of sounds
// and the lock scratch are guarded by the device's lock: the decode thread
// creates, locks and releases stream sounds while the main thread plays and
// advances. Each open lock has a scratch block of its own; a sound has at
// most one open lock (asserted).
#pragma once
#include "Engine/Sound/SndSilentDevice.h"

#include <memory>
#include <mutex>
#include <vector>

class SndMuteDevice final : public SndSilentDevice {
public:
    using Clock = uint32_t (*)();  // milliseconds
    explicit SndMuteDevice(Clock clock = nullptr);  // null: ExeTimeGetMs
    ~SndMuteDevice();
    SndMuteDevice(const SndMuteDevice&) = delete;
    SndMuteDevice& operator=(const SndMuteDevice&) = delete;

    uint32_t SoundCount();   // sounds alive
    uint32_t ScratchCount(); // scratch blocks made

    // The rest of SndDevice is SndSilentDevice's: settings and hardware
    // questions that no sound of this device depends on.

    void            AddRefSound(SndDeviceSound* snd) override;
    SndDeviceSound* CreateSound(uint32_t flags, const SndWaveFormat* format, uint32_t bytes, const void* data) override;
    void            Shutdown() override;
    SndDeviceSound* DuplicateSound(SndDeviceSound* snd) override;
    int             GetPlayPosition(SndDeviceSound* snd, uint32_t* position) override;
    int             Init() override;
    int  LockSound(SndDeviceSound* snd, uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
                   uint32_t* bytes2) override;
    void Play(const SndPlayDesc* desc, const SndWaveFormat* format, SndDeviceSound* snd) override;
    int  IsPlaying(SndDeviceSound* snd) override;
    int  ReleaseSound(SndDeviceSound* snd) override;
    void StopLooping(SndDeviceSound* snd) override;
    void Update() override;
    int  UnlockSound(SndDeviceSound* snd, void* part1, uint32_t bytes1, void* part2, uint32_t bytes2) override;

private:
    struct Sound;
    struct Scratch {
        std::unique_ptr<uint8_t[]> bytes;
        uint32_t                   size = 0;
        Sound*                     owner = nullptr;  // the sound whose lock holds it
    };
    Sound* Find(SndDeviceSound* snd);  // asserts it is ours; the lock is held

    Clock                m_clock;
    std::mutex           m_lock;
    std::vector<Sound*>  m_sounds;   // in creation order
    std::vector<Scratch> m_scratch;
    uint32_t             m_lastAdvance = 0;
};
