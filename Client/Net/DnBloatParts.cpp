// Placeholder for the model expansion, which belongs to the model module:
// until it exists, the files are kept in the form they arrived in (no
// output, success).
#include "Client/Net/DnBloat.h"

uint32_t MdlBloatFile(uint32_t, uint32_t, const void*, void** continuation) {
    if (continuation) *continuation = nullptr;
    return 1;
}
