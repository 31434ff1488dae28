// The trace hook of the device's frame upkeep (each module reports its step,
// so that tests see the whole order), and the stand-ins of the callback
// slots whose module is not built: each stops with a fatal error naming its
// slot, and goes when its module lands.
#pragma once
#include <cstdint>

#include "Engine/Gr/grint.h"


// Fills the callback slots whose modules are not built: each stops with a
// fatal error naming its slot, since no id of their kinds exists yet.
void GrPlaceholderFillCallbacks(DdiCallbackTable* table);

void GrPlaceholderSetTrace(void (*trace)(const char* name));
// Reports a step of the frame upkeep to the trace hook (the built modules
// report theirs too, so the whole order stays visible).
void GrUpkeepNote(const char* name);
