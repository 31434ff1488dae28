// Placeholder of the environment presets loader, until it is built; its own
// code replaces this file. No preset is read: the sound system runs without
// environment effects.
#include "Shell/PlaceholderSnd.h"

void SndLoadEaxPresets(const char16_t*) {}
