/*
 * Keeps a running flag and the last file id in two variables; a second start without a shutdown
 * asserts, while shutdown may be repeated.
 */
#include "Engine/Model/PlaceholderModelEffects.h"

#include "Base/rtl/Assert.h"

namespace {
bool     s_impostors = false;
uint32_t s_effectsFile = 0;
}  // namespace

void ModelImpostorsInit() {
    ASSERT(!s_impostors);
    s_impostors = true;
}

void ModelImpostorsShutdown() { s_impostors = false; }

bool ModelImpostorsRunning() { return s_impostors; }

void ModelEffectsLoad(uint32_t fileId, const char16_t*) { s_effectsFile = fileId; }

uint32_t ModelEffectsFile() { return s_effectsFile; }
