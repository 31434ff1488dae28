// The trace hook of the device's frame upkeep: each module reports its step,
// so that tests see the whole order.
#pragma once
#include <cstdint>

#include "Engine/Gr/grint.h"


void GrUpkeepSetTrace(void (*trace)(const char* name));
// Reports a step of the frame upkeep to the trace hook (the built modules
// report theirs too, so the whole order stays visible).
void GrUpkeepNote(const char* name);
