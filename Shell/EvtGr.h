// The event system's handle to the graphics device: taken once at start-up
// by the user interface, closed when the interactive context ends.
#pragma once
#include "Base/rtl/Handle.h"

// Keeps a duplicate of the device handle and validates the device (fatal
// "Failed to validate Gr device" when that fails). A null handle or a second
// call is fatal.
void   EvtGrSetDevice(Handle device);
// End hook of the interactive context: closes the handle.
void   EvtGrContextEnded();
