// Interface sounds: a fire-and-forget sound of an archive file, single
// instance when asked. Every screen (pre-game and game) plays its clicks
// and notices through it.
#pragma once
#include <cstdint>

struct HandleRecord;
using HSound = HandleRecord*;

// Play flags of UiSoundPlay.
constexpr uint32_t UI_SOUND_FLAGS = 0x2042, UI_SOUND_FLAGS_SINGLE = 0x2062;

HSound UiSoundPlay(const char16_t* fileName, uint32_t single);
