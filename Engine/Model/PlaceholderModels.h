// Placeholder for the models subsystem's model files and instances: the
// least the map layers call of it until that subsystem is built. It is
// replaced, with its callers unchanged, by the models subsystem.
#pragma once
#include <cstdint>

// The models' global material mode (0 or 1), which the map sets from its
// format level.
void     ModelSetPreviewMode(uint32_t mode);
uint32_t ModelGetPreviewMode();
