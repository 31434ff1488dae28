// Stand-ins for the graphics modules not built yet (see the header).
#include "Engine/Gr/GrPlaceholder.h"

namespace {
void (*g_trace)(const char*) = nullptr;
}  // namespace

void GrUpkeepNote(const char* name) {
    if (g_trace) g_trace(name);
}

void GrPlaceholderSetTrace(void (*trace)(const char*)) { g_trace = trace; }
