// Process millisecond clock, high-resolution clock and current context.
#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Assert.h"

#include <atomic>
#include <ctime>

namespace {

const char kSource[] = "ExeTime";
// Performance-counter frequency: 100-ns units of CLOCK_MONOTONIC.
constexpr uint64_t kCounterFrequency = 10000000;
// Seconds from 1601-01-01 to 1970-01-01, in 100-ns units.
constexpr uint64_t kFileTimeUnixEpoch = 116444736000000000ull;

std::atomic<uint32_t> s_offset{0};
thread_local PropBlock* t_context = nullptr;

uint32_t OsMilliseconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

uint64_t OsCounter() {
    timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
        EdAssertFail("QueryPerformanceCounter", kSource, 0);
    return uint64_t(ts.tv_sec) * kCounterFrequency + uint64_t(ts.tv_nsec) / 100u;
}

uint32_t ChooseOffset() {
    uint32_t offset = ExeTimeComputeOffset(OsMilliseconds());
    uint32_t expected = 0;
    // A second thread racing the first reading takes the offset already chosen.
    if (!s_offset.compare_exchange_strong(expected, offset))
        return expected;
    return offset;
}

// Chosen during static initialisation, before any other thread exists.
struct OffsetInit {
    OffsetInit() {
        // An earlier static initialiser may have read the clock already.
        if (s_offset.load(std::memory_order_relaxed) == 0)
            ChooseOffset();
    }
} s_offsetInit;

}  // namespace

uint32_t ExeTimeComputeOffset(uint32_t a) {
    uint32_t x = ((a << 24) ^ 0xFFFF0000u) | (a & 0xFFFFu) | 0x7FFF0000u;
    return (x - a) | 1u;
}

uint32_t ExeTimeGetMs() {
    uint32_t offset = s_offset.load(std::memory_order_relaxed);
    if (offset == 0)
        offset = ChooseOffset();
    return OsMilliseconds() + offset;
}

uint64_t ExeTimeGetFileTime() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return uint64_t(ts.tv_sec) * 10000000u + uint64_t(ts.tv_nsec) / 100u + kFileTimeUnixEpoch;
}

ExeClock* ExeClockInit(ExeClock* clock) {
    clock->frequency = kCounterFrequency;
    clock->anchorCount = OsCounter();
    clock->anchorTime = clock->lastResult = ExeTimeGetMs();
    return clock;
}

uint32_t ExeClockStep(ExeClock* clock, uint64_t counter, uint32_t ms) {
    uint32_t e = uint32_t((counter - clock->anchorCount) * 1000u / clock->frequency);
    uint32_t d = ms - clock->anchorTime;
    if (e - d > 100u && d - e > 100u) {
        // The two clocks disagree: snap to the millisecond clock, never back
        // behind the last result.
        uint32_t result = (clock->lastResult - ms) < 0x7FFFFFFFu ? clock->lastResult : ms;
        clock->anchorCount = counter;
        clock->anchorTime = clock->lastResult = result;
        return result;
    }
    clock->lastResult = clock->anchorTime + e;
    if (e > 1000u && d > 1000u) {
        clock->anchorCount += clock->frequency;
        clock->anchorTime += 1000u;
    }
    return clock->lastResult;
}

uint32_t ExeClockRead(ExeClock* clock) {
    uint64_t counter = OsCounter();
    return ExeClockStep(clock, counter, ExeTimeGetMs());
}

PropBlock* ExeGetContext() {
    return t_context;
}

void ExeSetContext(PropBlock* block) {
    t_context = block;
}
