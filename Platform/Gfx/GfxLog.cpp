// The call log.
#include "Platform/Gfx/GfxLog.h"

#include "Base/rtl/Assert.h"

#include <cstdio>

namespace {
// Gives graphics calls readable names, keeps the most recent ones in a ring and turns a record
// into text. Add writes at the running total masked to the ring size, so once the ring is full a
// new record replaces the oldest. At turns an age-ordered index back into a ring slot, and Find
// and Count go through it, so both see records from oldest to newest. GfxLog hands out the one
// instance, which is built on first use.
const char* const s_names[] = {
#define GFX_METHOD_NAME(name) #name,
    GFX_METHODS(GFX_METHOD_NAME)
#undef GFX_METHOD_NAME
};
static_assert(sizeof(s_names) / sizeof(s_names[0]) == size_t(GfxMethod::Count));
}  // namespace

const char* GfxMethodName(GfxMethod method) {
    return size_t(method) < size_t(GfxMethod::Count) ? s_names[size_t(method)] : "?";
}

// The capacity is a power of two so that a mask can replace a division: 16 gives 65536 records and
// the mask 0xFFFF.
GfxCallLog::GfxCallLog(uint32_t capacityLog2) : m_ring(size_t(1) << capacityLog2), m_mask((uint64_t(1) << capacityLog2) - 1) {}

// Resetting the total is enough, because Size then reports 0 and the old records are overwritten
// as new ones arrive.
void GfxCallLog::Clear() { m_total = 0; }

uint32_t GfxCallLog::Size() const { return uint32_t(m_total < m_ring.size() ? m_total : m_ring.size()); }

const GfxCall& GfxCallLog::At(uint32_t i) const {
    ASSERT(i < Size());
    // With 4 slots and 6 calls, first is 2: index 0 reads slot 2 and index 3 reads slot 5 & 3 = 1.
    const uint64_t first = m_total - Size();
    return m_ring[(first + i) & m_mask];
}

int32_t GfxCallLog::Find(GfxMethod method, uint32_t from) const {
    for (uint32_t i = from; i < Size(); ++i)
        if (At(i).method == method)
            return int32_t(i);
    return -1;
}

uint32_t GfxCallLog::Count(GfxMethod method) const {
    uint32_t n = 0;
    for (uint32_t i = 0; i < Size(); ++i)
        n += At(i).method == method;
    return n;
}

std::string GfxCallLog::Format(const GfxCall& call, uint32_t argCount) {
    std::string s = GfxMethodName(call.method);
    s += '(';
    char buf[32];
    for (uint32_t i = 0; i < argCount && i < 4; ++i) {
        snprintf(buf, sizeof buf, i ? ", %llu" : "%llu", static_cast<unsigned long long>(call.arg[i]));
        s += buf;
    }
    snprintf(buf, sizeof buf, ") = 0x%x", static_cast<unsigned>(call.result));
    s += buf;
    return s;
}

GfxCallLog& GfxLog() {
    static GfxCallLog log;
    return log;
}
