// Placeholder of the sound system's environment presets, until they are
// built; their own code replaces this file and Shell/PlaceholderSnd.cpp.
#pragma once

void SndLoadEaxPresets(const char16_t* fileName);
