// Placeholder of the model system's impostor atlas and effect definitions,
// which the UI starts, loads and ends with itself. Nothing is drawn from
// them yet: the placeholder keeps whether the atlas runs and which effects
// file was last loaded, for the callers' checks.
#pragma once
#include <cstdint>

void ModelImpostorsInit();
void ModelImpostorsShutdown();
bool ModelImpostorsRunning();
// (Re)loads the effect definitions from an archive file (named: null).
void     ModelEffectsLoad(uint32_t fileId, const char16_t* name);
uint32_t ModelEffectsFile();  // 0 before any load
