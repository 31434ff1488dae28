// Graphics modules the device calls that are not built yet (lights,
// textures, materials, models, model transforms, debug views):
// empty stand-ins until each module lands and replaces its entries here and
// in GrPlaceholder.cpp. They keep the call order of the device's frame
// upkeep visible: each stand-in reports its name to the trace hook.
#pragma once
#include <cstdint>

#include "Engine/Gr/grint.h"


void GrPlaceholderSetTrace(void (*trace)(const char* name));
// Reports a step of the frame upkeep to the trace hook (the built modules
// report theirs too, so the whole order stays visible).
void GrUpkeepNote(const char* name);
