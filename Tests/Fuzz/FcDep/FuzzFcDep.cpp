// Dependency lists from the file servers: loaded into the table, expanded
// whole when accepted, and read into pairs.
#include <cstddef>
#include <cstdint>

#include "Client/Net/FcDep.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    FcDepReset();
    if (FcDepParse((uint32_t)size, data) == FCDEP_OK) {
        Array<FcPair> pairs;
        FcDepAllPairs(&pairs);
        FcDepExpand(&pairs, nullptr, false);
    }
    Array<FcPair> pairs;
    FcDep2((uint32_t)size, data, &pairs);
    FcDepReset();
    return 0;
}
