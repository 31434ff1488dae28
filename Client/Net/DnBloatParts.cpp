// Placeholders for the model and terrain-texture expansions, which belong to
// the model and terrain modules: until those exist, the files are kept in the
// form they arrived in (no output, success).
#include "Client/Net/DnBloat.h"

uint32_t MdlBloatFile(uint32_t, uint32_t, const void*, void** continuation) {
    if (continuation) *continuation = nullptr;
    return 1;
}

uint32_t TrnBloatTextureFile(uint32_t, const void*, Array<uint8_t>*) { return 1; }
