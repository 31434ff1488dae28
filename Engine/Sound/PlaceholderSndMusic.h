// Placeholder of the music streams and the adaptive-music add-on, until
// they are built; their own code replaces this file. No music stream exists
// yet, so every operation has nothing to act on.
#pragma once
#include <cstdint>

void     SndMusicStopAll();
void     SndMusicDestroyAll();
void     SndMusicUpdate();
void     SndMusicReapplyLevel();
uint32_t SndGetAddonMusicStatus();
