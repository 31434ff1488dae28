// Sound filters and the level meter (see SndFilter.h).
#include "Engine/Sound/SndFilter.h"

#include "Base/rtl/Assert.h"

#include <cstdlib>
#include <cstring>

namespace {

// Full scale (32768) gives 0.9.
constexpr float kPeakScale = 2.746582e-05f;
// A block may lift the velocity by 0.00009 but lower it by only 0.00004, so the level rises faster
// than it falls. A full-scale signal from silence needs about 94 blocks to reach kMaxLevel.
constexpr float kMinChange = -0.00004f;
constexpr float kMaxChange = 0.00009f;
constexpr float kMaxLevel = 0.4f;
constexpr uint32_t kReadStart = 200;

// `chain` must not be null, as its next pointer is read at once.
CSndFilter* Last(CSndFilter* chain) {
    while (chain->next) chain = chain->next;
    return chain;
}

}  // namespace

CSndFilter::~CSndFilter() { ASSERT(refcount == 0); }

void CSndFilter::Open(const SndWaveFormat* f, uint32_t size) {
    ASSERT(f);
    if (!f) return;
    std::lock_guard<std::mutex> lock(m_lock);
    format = *f;
    ringSize = size;
}

void CSndFilter::Read(float*) {}

void CSndFilter::SetStep(uint32_t s) {
    std::lock_guard<std::mutex> lock(m_lock);
    step = s;
}

CSndLevelFilter::~CSndLevelFilter() { delete[] m_ring; }

void CSndLevelFilter::Open(const SndWaveFormat* f, uint32_t size) {
    // The base Open and Reset each take m_lock themselves, and std::mutex is not recursive, so
    // both must run before the lock below.
    CSndFilter::Open(f, size);
    Reset();
    std::lock_guard<std::mutex> lock(m_lock);
    delete[] m_ring;
    // The ring is zero-filled, so a slot read before it is written gives 0. Size 0 leaves a null
    // ring, which Process and Read test for.
    m_ring = ringSize ? new float[ringSize]() : nullptr;
    // Integer division: 44100 gives blocks of 44 samples.
    m_blockLength = format.samplesPerSec / 1000;
    m_writeIndex = 0;
    if (ringSize) m_readIndex %= ringSize;
}

void CSndLevelFilter::Process(const int16_t* p, uint32_t bytes) {
    std::lock_guard<std::mutex> lock(m_lock);
    const uint32_t count = bytes / 2;
    for (uint32_t i = 0; i < count; ++i) {
        // A full block is closed by the sample after it. Count and peak carry over between calls,
        // so buffers need not end on a block boundary.
        if (m_blockCount == m_blockLength) {
            const float target = m_peak * kPeakScale;
            // The change of velocity that would land the level on the target in this one block,
            // before the limits below.
            float d = target - m_level - m_velocity;
            if (d <= kMinChange) d = kMinChange;
            else if (d >= kMaxChange) d = kMaxChange;
            m_velocity += d;
            m_level += m_velocity;
            if (m_level < 0.0f) {
                m_level = 0.0f;
                m_velocity = 0.0f;
            } else if (m_level > kMaxLevel) {
                m_level = kMaxLevel;
                m_velocity = 0.0f;
            }
            // Without a ring (not opened) the envelope still follows the
            // signal; only the history is missing.
            if (m_ring) {
                m_ring[m_writeIndex] = m_level;
                m_writeIndex = (m_writeIndex + 1) % ringSize;
            }
            m_blockCount = 0;
            m_peak = 0.0f;
        }
        // Widened first, so -32768 gives 32768, which int16_t cannot hold.
        const float a = float(std::abs(int32_t(p[i])));
        if (a > m_peak) m_peak = a;
        ++m_blockCount;
    }
    m_hasData = 1;
}

void CSndLevelFilter::Read(float* out) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!step || !m_hasData || !m_ring) {
        *out = m_level;
        return;
    }
    // Equal indexes mean that the reader has caught up with the writer.
    if (m_readIndex == m_writeIndex) {
        *out = 0.0f;
        return;
    }
    *out = m_ring[m_readIndex];
    // Stops at the write index: read 10, write 12 and step 5 end at 12.
    for (uint32_t i = 0; i < step && m_readIndex != m_writeIndex; ++i) m_readIndex = (m_readIndex + 1) % ringSize;
}

void CSndLevelFilter::Reset() {
    std::lock_guard<std::mutex> lock(m_lock);
    // Only the read position moves; the envelope and the write index go on. A ring of 150 slots
    // starts at 200 % 150 = 50.
    m_readIndex = ringSize ? kReadStart % ringSize : kReadStart;
}

float CSndLevelFilter::GetLevel() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_level;
}

float CSndLevelFilter::GetVelocity() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_velocity;
}

uint32_t CSndLevelFilter::GetBlockLength() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_blockLength;
}

CSndFilter* SndFilterCreate(CSndFilter* next) {
    ASSERT(!next);
    if (next) return nullptr;
    CSndFilter* f = new CSndLevelFilter;
    f->refcount = 1;
    return f;
}

void SndFilterResetChain(CSndFilter* chain) {
    for (CSndFilter* f = chain; f; f = f->next) f->Reset();
}

void SndFilterProcessChain(CSndFilter* chain, const int16_t* samples, uint32_t bytes) {
    for (CSndFilter* f = chain; f; f = f->next) f->Process(samples, bytes);
}

void SndFilterSetStepChain(CSndFilter* chain, uint32_t step) {
    for (CSndFilter* f = chain; f; f = f->next) f->SetStep(step);
}

void SndFilterAddRef(CSndFilter* chain) { __atomic_add_fetch(&Last(chain)->refcount, 1, __ATOMIC_ACQ_REL); }

void SndFilterRelease(CSndFilter* chain) {
    CSndFilter* last = Last(chain);
    ASSERT(__atomic_load_n(&last->refcount, __ATOMIC_ACQUIRE) != 0);
    // The atomic decrement lets just one caller see zero, so the filter is deleted once.
    if (__atomic_sub_fetch(&last->refcount, 1, __ATOMIC_ACQ_REL) == 0) delete last;
}
