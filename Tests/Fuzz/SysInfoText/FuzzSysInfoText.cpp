// Fuzz target of the kernel-file parsers behind the machine description:
// the PCI id files and the optical-drive table. The text lies in an
// exact-size heap buffer with no terminator. A hexadecimal id that parses
// must print back to the same number; a drive table that reads a DVD must
// also have described a drive.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/Os/PlatSysInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> text(data, data + size);
    uint32_t value = 0;
    if (PlatParseHexId(text.data(), text.size(), &value)) {
        char back[16];
        std::snprintf(back, sizeof back, "0x%x", value);
        uint32_t again = 0;
        if (!PlatParseHexId(back, std::strlen(back), &again) || again != value)
            std::abort();
    }
    bool dvd = true;
    bool described = PlatParseCdromInfo(text.data(), text.size(), &dvd);
    if (dvd && !described)
        std::abort();
    return 0;
}
