// Fuzz target of the explored-map band decoder. The first two bytes choose
// the width (a multiple of 32, now and then not) and the height; the rest is
// the stream. The decoded map must have exactly width x height bits, and a
// mark anywhere inside it must land. Seeds in corpus/: the streams of
// Tests/Client/State/fixtures/explored_map.py and truncated copies.
#include <cstdint>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Prop.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    PropBlock* block = PropCreate(PROP_FLAG_INTERACTIVE);
    ExeSetContext(block);
    CharCliGet();
    uint32_t width = data[0] == 255 ? 40 : (data[0] % 17) * 32;
    uint32_t height = data[1];
    bool ok = CharCliExploredMapDecode(data + 2, (uint32_t)(size - 2), width, height);
    const CharCliExploredMap& m = *CharCliGet()->explored;
    if (ok) {
        ASSERT(m.bits.size() == (size_t)width * height / 32);
        if (width && height) {
            CharCliExploredMapMark(height - 1, 0, width);
            ASSERT(CharCliExploredMapGet(width - 1, height - 1) == 1);
        }
    } else {
        ASSERT(width % 32 != 0);
    }
    ExeSetContext(nullptr);
    PropDestroy(block);
    return 0;
}
