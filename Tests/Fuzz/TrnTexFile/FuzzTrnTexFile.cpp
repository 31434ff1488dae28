// Fuzz target of terrain texture files: the bytes are loaded as a texture
// file (expanded form, or expanded first) and offered to the expansion on
// their own. Inputs lie in exact-size heap buffers so that a read past them
// is seen. Besides not crashing:
//   - a load always leaves both pictures; a failed one the solid colour;
//   - what the expansion writes ends with the trailer and loads.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Base/rtl/Array.h"
#include "Engine/Terrain/TrnTexFile.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    const uint8_t* in = bytes.empty() ? nullptr : bytes.data();
    {
        TrnTexFile tex;
        const bool ok = TrnTexFileLoadBytes(&tex, in, uint32_t(size), nullptr);
        Check(tex.tiles && tex.full);
        if (!ok) Check(tex.colour == 0xFFFF);
    }
    Array<uint8_t> out(256);
    if (!TrnTexFileBloat(in, uint32_t(size), &out)) {
        Check(out.count == 0);
        return 0;
    }
    Check(TrnTexFileHasTrailer(out.data, out.count));
    std::vector<uint8_t> expanded(out.data, out.data + out.count);
    TrnTexFile tex;
    Check(TrnTexFileLoadBytes(&tex, expanded.data(), uint32_t(expanded.size()), nullptr));
    return 0;
}
