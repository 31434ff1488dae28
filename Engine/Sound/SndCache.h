// The sound cache: one entry per sound file (and set of control flags)
// holding its decoded data, shared by every sound that plays the file;
// entries without sounds stay cached until their memory passes a budget
// chosen from the machine's physical memory. Sounds whose data are still
// loading wait in their entry and are started by its upkeep.
#pragma once
#include <cstdint>

class CSound;
class CSoundHandle;
struct SndDeviceSound;
struct SndPlayDesc;
struct SndWaveFormat;
struct HandleRecord;

class CSndCache {
public:
    virtual void            Destroy() = 0;                                 // 0
    virtual void            AddSound(CSound* sound) = 0;                   // 1
    virtual void            RemoveSound(CSound* sound) = 0;                // 2
    virtual void            OnStreamEnd(uint32_t bytes) = 0;               // 3
    virtual const SndWaveFormat* GetFormat() = 0;                          // 4
    virtual const char16_t* GetFileName() = 0;                             // 5
    virtual uint32_t        GetFlags() = 0;                                // 6
    virtual SndDeviceSound* TakeVoice() = 0;                               // 7
    virtual HandleRecord*   StartStream(uint32_t flags) = 0;               // 8
    virtual int             PollStream(HandleRecord** task, SndDeviceSound** voice, uint32_t* bytes) = 0;  // 9
    virtual void            SetUnloadable() = 0;                           // 10
    virtual void            OnStreamStart(uint32_t bytes) = 0;             // 11
    virtual void            AdvanceMeter(uint32_t ms) = 0;                 // 12
    virtual float           GetMeterValue() = 0;                           // 13
    virtual int             IsScript() = 0;                                // 14

protected:
    ~CSndCache() = default;
};

void     SndCachePlay(const char16_t* fileName, CSoundHandle* handle, uint32_t flags, SndPlayDesc* desc);
void     SndCacheUpdateLoading();
void     SndCacheEvict();
void     SndCacheOnCategoryVolume(uint32_t category);
void     SndCacheSetBudget();
void     SndCacheDropDeviceData();
void     SndCacheFlush();

// Figures: decode tasks in progress (statistic 4), memory held and budget,
// entries, entries loading and idle.
uint32_t SndCacheLoadingTasks();
uint64_t SndCacheTotalMemory();
void     SndCacheSetBudgetForTests(uint64_t bytes);
uint32_t SndCacheEntryCount();
uint32_t SndCacheLoadingCount();
uint32_t SndCacheIdleCount();
