// Fuzz target of the diagnostic's web answer parser. The answer lies in an
// exact-size heap buffer without a terminator; a body found must lie inside
// it and hold no control character but tab and line feed.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Shell/Diag.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> text(data, data + size);
    std::string body;
    if (DiagExtractBody(text.data(), text.size(), &body)) {
        if (body.size() + 13 > size) std::abort();
        for (unsigned char c : body)
            if (c < 0x20 && c != '\t' && c != '\n') std::abort();
    }
    return 0;
}
