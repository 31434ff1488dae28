// Placeholder answers of the graphics engine, until it is built; its own
// code replaces this file. There is never a device.
#include "Shell/PlaceholderGr.h"

uint32_t GrDeviceGetActivePropSet(void*) {
    return 3;  // no device
}
