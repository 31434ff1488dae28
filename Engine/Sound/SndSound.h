// Sounds: one playing instance of a sound file, the object behind an
// HSound, made by the sound cache from a cache entry and a play
// description; and the global queues of sounds with their per-frame work.
#pragma once
#include <cstdint>

#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"

class CSndCache;
class CSndCategory;
struct SndDeviceSound;
struct SndPlayDesc;

class CSound;

// The object of an HSound: the sound it refers to, or null once the sound
// is gone or detached. When its last reference goes, a sound that loops or
// runs a script is destroyed; a one-shot plays on to its end.
class CSoundHandle final : public HandleObject {
public:
    ~CSoundHandle() override;
    CSound* sound = nullptr;
};

class CSound {
public:
    virtual void            Destroy() = 0;                          // 0
    virtual void            Detach() = 0;                           // 1
    virtual void            SetPosition(const Vec3& position) = 0;  // 2
    virtual void            SetVolume(float volume) = 0;            // 3
    virtual HandleRecord*   GetScript() = 0;                        // 4
    virtual SndDeviceSound* GetVoice() = 0;                         // 5
    virtual int32_t         GetLevel() = 0;                         // 6
    virtual int             IsVirtual() = 0;                        // 7
    virtual int             PollStream() = 0;                       // 8
    virtual int             Start() = 0;                            // 9
    virtual int             IsAlive() = 0;                          // 10
    virtual void            StartScript(HandleRecord* code) = 0;    // 11
    virtual void            OnCategoryVolume(uint32_t category) = 0;  // 12
    virtual int32_t         GetVolumeLevel() = 0;                   // 13
    virtual float           GetAmplitude() = 0;                     // 14
    virtual void            ResetScript() = 0;                      // 15

protected:
    ~CSound() = default;
};

CSound*  SndSoundCreate(CSndCache* source, CSoundHandle* handle, const SndPlayDesc* desc, uint32_t flags);
void     SndSoundReapOneShots();
void     SndSoundRunScripts();
void     SndSoundRankLoops();
void     SndSoundUpdateEnvelopesAll();
void     SndSoundUpdateEnvironments();
void     SndSoundReapplyLevels();
void     SndSoundFadeAll(uint32_t fadeMs);
void     SndSoundDestroyAll();
void     SndSoundResetForRestart();
uint32_t SndSoundCountMemoryVoices();
int      SndSoundIsCacheThrottled(uint32_t flags);
// Stop with a fade: the script's stop, the voice's fade-out, then Destroy.
void     SndSoundStop(CSound* sound, uint32_t fadeMs);
void     SndSoundSetParam(CSound* sound, uint32_t key, uint32_t value);

// Queue figures.
uint32_t SndSoundStreamedCount();
uint32_t SndSoundScriptQueueCount();
uint32_t SndSoundOneShotCount();
uint32_t SndSoundPositionalLoopCount();
uint32_t SndSoundLiveCount();
// The priority class of a set of play flags (6 looping .. 0 background).
uint32_t SndSoundPriorityClass(uint32_t flags);
