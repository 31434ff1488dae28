// Placeholder of the sound system, until it is built; its own code replaces
// this file. It keeps what it was told and plays nothing.
#include "Shell/PlaceholderSnd.h"

namespace {
uint32_t s_outputMode;
}

void SndSetOutputMode(uint32_t mode) { s_outputMode = mode; }
void SndSetGlobalVar(uint32_t, uint32_t) {}
void SndLoadCategories(const char16_t*) {}
void SndLoadEnvironments(const char16_t*) {}
void SndStart(uint32_t) {}
void SndShutdown() {}
void SndSetAppActive(uint32_t) {}
