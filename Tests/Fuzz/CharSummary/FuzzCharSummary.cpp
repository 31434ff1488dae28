// Fuzz target of the character summary coder (records come from the login
// server's character list). The input is one record, decoded from an
// exact-size heap copy so the sanitizer sees any read past the end. A record
// taken must encode back to its own bytes with the unread ones cleared
// (bytes 33-36, bits 15-31 of the packed word, anything after the items) and
// decode again to the same flat form.
// Seeds in corpus/: records of Tools/Refs/chsummary-coder (no items, five items),
// one cut inside an item, six items, versions 0, 5 and 7, one byte.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Base/rtl/Array.h"
#include "Client/State/MsCliSummary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    std::vector<uint8_t> copy(data, data + size);
    uint8_t* exact = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(exact, copy.data(), size);
    uint32_t flat[MSCLI_SUMMARY_WORDS];
    int      upgraded = 1;
    const int ok = MsCliDecodeSummaryData(uint32_t(size), exact, flat, &upgraded);
    std::free(exact);
    if (upgraded) std::abort();  // no step exists that could raise it
    if (!ok) return 0;
    Array<uint8_t> out(64);
    MsCliEncodeSummaryData(flat, &out);
    const uint32_t n = copy[32];
    if (out.count != MSCLI_SUMMARY_HEAD + MSCLI_SUMMARY_ITEM * n || out.count > size) std::abort();
    std::vector<uint8_t> want(copy.begin(), copy.begin() + out.count);
    std::memset(want.data() + 33, 0, 4);
    want[29] &= 0x7F;
    want[30] = want[31] = 0;
    if (std::memcmp(want.data(), out.data, out.count) != 0) std::abort();
    uint32_t again[MSCLI_SUMMARY_WORDS];
    if (!MsCliDecodeSummaryData(out.count, out.data, again, nullptr)) std::abort();
    if (std::memcmp(flat, again, sizeof flat) != 0) std::abort();
    return 0;
}
