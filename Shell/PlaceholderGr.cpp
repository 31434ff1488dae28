// Placeholder answers of the graphics engine, until it is built; its own
// code replaces this file. There is never a device.
#include "Shell/PlaceholderGr.h"

uint32_t GrDeviceGetActivePropSet(void*) {
    return 3;  // no device
}

uint32_t GrDeviceGetActiveProp(void*, uint32_t) { return 0; }

uint32_t GrAdapterGetInfo(uint32_t, uint32_t, uint32_t chars, char16_t* description, uint32_t* capabilities,
                          uint32_t* videoMemory) {
    if (description && chars) description[0] = 0;
    if (capabilities) *capabilities = 0;
    if (videoMemory) *videoMemory = 0;
    return 0;  // no back end to ask
}
