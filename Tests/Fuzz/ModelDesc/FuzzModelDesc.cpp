// Model description texts as the models placeholder reads them.
#include <cstddef>
#include <cstdint>

#include "Base/rtl/RtlMath.h"
#include "Engine/Model/PlaceholderModels.h"

// Builds a model from the raw input, passing its length because libFuzzer adds no terminating
// zero, then queries the sequences found and discards the answers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HModel m = ModelCreateFromDescription(reinterpret_cast<const char*>(data), uint32_t(size));
    if (!m) return 0;
    int32_t first;
    uint32_t count;
    ModelFindSequences(m, 0x20, &first, &count);
    // Indices run from first to first + count - 1; a count of 0 leaves first unused.
    for (uint32_t i = 0; i < count; ++i) {
        ModelSequenceInfo info;
        ModelGetSequence(m, uint32_t(first) + i, &info);
        uint32_t n;
        ModelGetSequenceEvents(m, uint32_t(first) + i, &n);
    }
    ModelClose(m);
    return 0;
}
