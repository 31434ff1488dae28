// The trace hook of the frame upkeep (see the header).
#include "Engine/Gr/GrUpkeepTrace.h"

namespace {
void (*g_trace)(const char*) = nullptr;
}  // namespace

void GrUpkeepNote(const char* name) {
    if (g_trace) g_trace(name);
}

void GrUpkeepSetTrace(void (*trace)(const char*)) { g_trace = trace; }
