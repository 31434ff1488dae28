// Fuzz target of the error boxes' reading of result records from the login
// layer. The first byte picks the result kind, the rest is the record in an
// exact-size heap buffer so that the sanitizer sees any read past it. The
// message must come out as a valid encoded string for every record.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Shell/Text.h"
#include "Ui/Pregame/UiError.h"

namespace {
const uint32_t kKinds[] = {13, 14, 16, 18, 22, 29, 30, 35, 37, 203, 55, 59, 60, 99};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint32_t kind = kKinds[data[0] % (sizeof kKinds / sizeof kKinds[0])];
    const size_t n = size - 1;
    void* record = std::malloc(n ? n : 1);
    if (n) std::memcpy(record, data + 1, n);
    uint32_t code = 0;
    const TextWord* text = UiErrorMessage(kind, n ? record : nullptr, uint32_t(n), &code);
    if (!text || !TextIsValid(text)) std::abort();
    TextFreeTempBuffers();
    std::free(record);
    return 0;
}
