// The sound output device interface: every sound goes out through one
// device object, reached only through these 33 operations in this order.
// A device sound is an opaque, reference-counted buffer of PCM data that
// the device made; callers only hand it back to the device.
#pragma once
#include <cstdint>

struct Vec3;
struct SndPlayDesc;
struct SndEnvironment;
struct SndSoundEnvironment;

// The sound format record (the 18-byte wave format of the data files).
#pragma pack(push, 1)
struct SndWaveFormat {
    uint16_t formatTag;
    uint16_t channels;
    uint32_t samplesPerSec;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
    uint16_t extraSize;
};
#pragma pack(pop)
static_assert(sizeof(SndWaveFormat) == 18);

// Create flags the devices look at (the play flags of the sounds).
constexpr uint32_t SND_DEVICE_LOOP         = 0x10;
constexpr uint32_t SND_DEVICE_PAN          = 0x100;
constexpr uint32_t SND_DEVICE_FREQUENCY    = 0x200;
constexpr uint32_t SND_DEVICE_3D           = 0x400;
constexpr uint32_t SND_DEVICE_OWN_SCALE    = 0x1000;
constexpr uint32_t SND_DEVICE_DURATION     = 0x4000;
constexpr uint32_t SND_DEVICE_STREAM       = 0x40000000;
constexpr uint32_t SND_DEVICE_LOOPING_MASK = 0x40004010;

struct SndDeviceSound {
protected:
    SndDeviceSound() = default;
    ~SndDeviceSound() = default;
};

class SndDevice {
public:
    virtual void            AddRefSound(SndDeviceSound* snd) = 0;                                             // 0
    virtual SndDeviceSound* CreateSound(uint32_t flags, const SndWaveFormat* format, uint32_t bytes,
                                        const void* data) = 0;                                                 // 1
    virtual void            Shutdown() = 0;                                                                    // 2
    virtual SndDeviceSound* DuplicateSound(SndDeviceSound* snd) = 0;                                           // 3
    virtual int             GetError() = 0;                                                                    // 4
    virtual int             GetHardwareBufferCount() = 0;                                                      // 5
    virtual const char*     GetDeviceName() = 0;                                                               // 6
    virtual int             GetEaxLevel() = 0;                                                                 // 7
    virtual int             GetHardwareChannels2d() = 0;                                                       // 8
    virtual int             GetHardwareChannels3d() = 0;                                                       // 9
    virtual int             GetPlayPosition(SndDeviceSound* snd, uint32_t* position) = 0;                      // 10
    virtual int             GetSpeakerMode() = 0;                                                              // 11
    virtual const char*     GetVendorName() = 0;                                                               // 12
    virtual int             Init() = 0;                                                                        // 13
    virtual int             LockSound(SndDeviceSound* snd, uint32_t offset, uint32_t bytes, void** part1,
                                      uint32_t* bytes1, void** part2, uint32_t* bytes2) = 0;                   // 14
    virtual void            Play(const SndPlayDesc* desc, const SndWaveFormat* format, SndDeviceSound* snd) = 0; // 15
    virtual int             IsPlaying(SndDeviceSound* snd) = 0;                                                // 16
    virtual int             ReleaseSound(SndDeviceSound* snd) = 0;                                             // 17
    virtual void            SetEaxLimit(int level) = 0;                                                        // 18
    virtual void            SetHardwareBufferLimit(int count) = 0;                                             // 19
    virtual void            SetOptimizeStereo(int on) = 0;                                                     // 20
    virtual void            Set3dSettings(float rolloff, float minDistance, float maxDistance,
                                          float distanceScale) = 0;                                            // 21
    virtual void            ClearError() = 0;                                                                  // 22
    virtual void            StopLooping(SndDeviceSound* snd) = 0;                                              // 23
    virtual void            Update() = 0;                                                                      // 24
    virtual void            SetFrequency(SndDeviceSound* snd, uint32_t samplesPerSec) = 0;                     // 25
    virtual void            SetListener(const Vec3& position, const Vec3& forward) = 0;                        // 26
    virtual void            SetEnvironment(const SndEnvironment* environment) = 0;                             // 27
    virtual void            SetPan(SndDeviceSound* snd, float pan) = 0;                                        // 28
    virtual void            SetSoundPosition(SndDeviceSound* snd, const Vec3& position) = 0;                   // 29
    virtual void            SetSoundEnvironment(SndDeviceSound* snd, const SndSoundEnvironment* environment) = 0; // 30
    virtual void            SetSoundVolume(SndDeviceSound* snd, int level) = 0;                                // 31
    virtual int             UnlockSound(SndDeviceSound* snd, void* part1, uint32_t bytes1, void* part2,
                                        uint32_t bytes2) = 0;                                                  // 32

protected:
    ~SndDevice() = default;
};

// The two devices that need no outside component. The null device is
// current whenever sound is off; the mute device accepts everything, keeps
// play positions moving by the clock and makes no sound.
SndDevice* SndGetNullDevice();
SndDevice* SndGetMuteDevice();
// The two devices over the mixer of Platform/Audio: the audio-kit device
// and the DirectSound device.
SndDevice* SndGetKitDevice();
SndDevice* SndGetDsDevice();
