// The agent sounds' hit table as read from its text: rows taken or lines
// refused, every (class, bit) looked up, the table emptied.
#include <cstddef>
#include <cstdint>

#include "Engine/AgentView/AvSound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const uint32_t rows = AvSoundLoadHitTable(reinterpret_cast<const char*>(data), uint32_t(size));
    uint32_t found = 0;
    for (uint32_t cls = 0; cls <= 8; ++cls)
        for (uint32_t bit = 1; bit <= 1024; bit <<= 1) found += AvSoundHitTableFile(cls, bit) != 0;
    if (found > rows) __builtin_trap();
    AvSoundShutdown();
    return 0;
}
