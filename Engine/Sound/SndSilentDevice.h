// A device without hardware: every operation does nothing and answers
// nothing (zero, no sound, the unknown device and vendor names). The null
// device is this alone; the mute device keeps its sounds' records on top of
// it.
#pragma once
#include "Engine/Sound/SndDevice.h"

// Lets the sound engine run without output, as a stateless device whose calls may come in any
// order. CreateSound and DuplicateSound hand back null, so a caller has to go on without a device
// sound, and sounds passed in are ignored, never dereferenced. A derived device can override just
// the calls it has an answer for and inherit the rest.
class SndSilentDevice : public SndDevice {
public:
    void            AddRefSound(SndDeviceSound*) override {}
    SndDeviceSound* CreateSound(uint32_t, const SndWaveFormat*, uint32_t, const void*) override { return nullptr; }
    void            Shutdown() override {}
    SndDeviceSound* DuplicateSound(SndDeviceSound*) override { return nullptr; }
    int             GetError() override { return 0; }
    int             GetHardwareBufferCount() override { return 0; }
    const char*     GetDeviceName() override { return "Unknown Device"; }
    int             GetEaxLevel() override { return 0; }
    int             GetHardwareChannels2d() override { return 0; }
    int             GetHardwareChannels3d() override { return 0; }
    // The position behind the pointer is not written, so a caller that reads it afterwards sees
    // its own earlier value.
    int             GetPlayPosition(SndDeviceSound*, uint32_t*) override { return 0; }
    int             GetSpeakerMode() override { return 0; }
    const char*     GetVendorName() override { return "Unknown Vendor"; }
    int             Init() override { return 0; }
    // None of the output pointers and sizes are written. There is no memory to fill after this
    // call, and UnlockSound accepts whatever it is given.
    int  LockSound(SndDeviceSound*, uint32_t, uint32_t, void**, uint32_t*, void**, uint32_t*) override { return 0; }
    void Play(const SndPlayDesc*, const SndWaveFormat*, SndDeviceSound*) override {}
    // CSoundImp::IsAlive passes this answer on, so a sound that is neither virtual nor scripted
    // counts as ended at once.
    int  IsPlaying(SndDeviceSound*) override { return 0; }
    int  ReleaseSound(SndDeviceSound*) override { return 0; }
    void SetEaxLimit(int) override {}
    void SetHardwareBufferLimit(int) override {}
    void SetOptimizeStereo(int) override {}
    void Set3dSettings(float, float, float, float) override {}
    void ClearError() override {}
    void StopLooping(SndDeviceSound*) override {}
    void Update() override {}
    void SetFrequency(SndDeviceSound*, uint32_t) override {}
    void SetListener(const Vec3&, const Vec3&) override {}
    void SetEnvironment(const SndEnvironment*) override {}
    void SetPan(SndDeviceSound*, float) override {}
    void SetSoundPosition(SndDeviceSound*, const Vec3&) override {}
    void SetSoundEnvironment(SndDeviceSound*, const SndSoundEnvironment*) override {}
    void SetSoundVolume(SndDeviceSound*, int) override {}
    int  UnlockSound(SndDeviceSound*, void*, uint32_t, void*, uint32_t) override { return 0; }
};
