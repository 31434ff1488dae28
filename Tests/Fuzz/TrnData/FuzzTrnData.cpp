// Fuzz target of the Terrain chunk's payload readers. The first byte
// chooses the stage:
//   0  a stripped payload expanded over the rectangle its header asks for,
//      and the result imported
//   1  a bloated payload imported
// The rest lies in an exact-size heap buffer so that the sanitizer sees any
// read past its end. Whatever the bytes, nothing may fail an assertion, and
// every terrain built is released.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Base/rtl/Array.h"
#include "Engine/Services/MsProgress.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnCodecShadow.h"

namespace {

void Import(const uint8_t* data, uint32_t size) {
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    Terrain* t = TrnImport({0, 0, 6144, 6144}, 0x8, data, size, u"shiny\0one\0", &progress);
    if (!t) return;
    // Reads over what was imported.
    uint8_t shadow[kTrnShadowBytes];
    for (uint32_t r = 0; r < t->rows; ++r)
        for (uint32_t c = 0; c < t->columns; ++c) (void)TrnGetChunkShadow(&t->map.shadows, c, r, shadow);
    (void)TrnGetSurfaceAt(t, t->width, t->height);
    TrnDestroy(t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t length) {
    if (length < 2 || length > (1u << 24)) return 0;
    std::vector<uint8_t> bytes(input + 1, input + length);
    const uint32_t size = uint32_t(bytes.size());
    if (input[0] % 2 == 1) {
        Import(bytes.data(), size);
        return 0;
    }
    // The rectangle the stripped header describes, when there is one, so
    // that the expansion goes past the header.
    TrnRect rect{0, 0, 6144, 6144};
    if (size >= 13) {
        uint32_t word;
        std::memcpy(&word, &bytes[9], 4);
        rect.x1 = 96.0f * 32.0f * float((word >> 24) + 1);
        rect.y1 = 96.0f * 32.0f * float(((word >> 16) & 0xFF) + 1);
    }
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    Array<uint8_t> out;
    if (TrnBloat(rect, bytes.data(), size, &progress, &out) && out.count) {
        std::vector<uint8_t> bloated(out.begin(), out.end());
        Import(bloated.data(), uint32_t(bloated.size()));
    }
    return 0;
}
