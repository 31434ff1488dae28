// Sound filters: objects that watch the 16-bit samples a decode task makes
// for a sound and derive a value from them. The one filter made is the level
// meter, a smoothed loudness envelope with one value per millisecond of
// audio, kept in a ring and read back in step with playback.
//
// Filters form chains through their next pointer; the chain operations apply
// to every filter of the chain, and a chain's reference count lives in its
// last filter. Process runs on the decode thread; Read, Reset and the step
// setter on the main thread. A filter's own lock keeps the two sides apart.
#pragma once
#include <cstdint>
#include <mutex>

#include "Base/rtl/Handle.h"
#include "Engine/Sound/SndDevice.h"

class CSndFilter : public HandleObject {
public:
    ~CSndFilter() override;                                         // 0
    virtual void Open(const SndWaveFormat* format, uint32_t ringSize);  // 1
    virtual void Read(float* out);                                   // 2
    virtual void Process(const int16_t* samples, uint32_t bytes) = 0;  // 3
    virtual void Reset() = 0;                                        // 4
    void         SetStep(uint32_t step);

    SndWaveFormat format{};
    uint32_t      ringSize = 0;
    uint32_t      step = 0;
    CSndFilter*   next = nullptr;

protected:
    std::mutex m_lock;
};

class CSndLevelFilter final : public CSndFilter {
public:
    ~CSndLevelFilter() override;
    void Open(const SndWaveFormat* format, uint32_t ringSize) override;
    void Read(float* out) override;
    void Process(const int16_t* samples, uint32_t bytes) override;
    void Reset() override;

    // Test access: the live smoothing state.
    float    GetLevel();
    float    GetVelocity();
    uint32_t GetBlockLength();

private:
    float*   m_ring = nullptr;
    uint32_t m_readIndex = 200;
    uint32_t m_writeIndex = 0;
    uint32_t m_blockLength = 0;
    uint32_t m_blockCount = 0;
    float    m_peak = 0.0f;
    float    m_level = 0.0f;
    float    m_velocity = 0.0f;
    uint32_t m_hasData = 0;
};

// A new level filter with one reference; `next` must be null (a non-null
// argument is a caller error and gives null).
CSndFilter* SndFilterCreate(CSndFilter* next);
void        SndFilterResetChain(CSndFilter* chain);
void        SndFilterProcessChain(CSndFilter* chain, const int16_t* samples, uint32_t bytes);
void        SndFilterSetStepChain(CSndFilter* chain, uint32_t step);
void        SndFilterAddRef(CSndFilter* chain);
void        SndFilterRelease(CSndFilter* chain);
