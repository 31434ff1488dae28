// Fuzz target of the created-character record the server sends at the end
// of character creation. The input is the record, read from an exact-size
// heap copy so the sanitizer sees any read past the end. A record taken must
// hold its head and every summary byte it says it has (at most 64), come
// back as exactly those bytes, and leave the rest of the record cleared.
// Seeds in corpus/: empty, one byte short of the head, the head alone, a
// whole record, a summary size one past the limit, one past the bytes sent,
// and the largest size word.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Ui/Pregame/CharCreate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    uint8_t* exact = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(exact, data, size);
    CharCreateCreatedRecord r;
    std::memset(&r, 0xA5, sizeof r);
    const bool taken = CharCreateReadCreated(size ? exact : nullptr, uint32_t(size), &r);
    std::free(exact);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&r);
    if (!taken) {
        for (size_t i = 0; i < sizeof r; ++i)
            if (bytes[i]) std::abort();  // a refused record leaves nothing behind
        return 0;
    }
    const uint32_t kept = CHAR_CREATE_RECORD_HEAD + r.dataSize;
    if (r.dataSize > CHAR_CREATE_SUMMARY_MAX || size < kept) std::abort();
    if (std::memcmp(bytes, data, kept) != 0) std::abort();
    for (size_t i = kept; i < sizeof r; ++i)
        if (bytes[i]) std::abort();
    return 0;
}
