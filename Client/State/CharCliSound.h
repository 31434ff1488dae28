// The sound system's calls the character client makes (the positional
// sounds of message 169, stopped at a reset), through one table: the sound
// system by default, a recorder in the client's tests.
#pragma once
#include <cstdint>

#include "Engine/Sound/Snd.h"

struct CharCliSoundCalls {
    HSound (*playAt)(const char16_t* fileName, uint32_t flags, const Vec3& position, float distanceScale);
    void (*stop)(HSound sound, uint32_t fadeMs);
};

// The table in use; a test may replace its entries and must restore them
// with CharCliSoundRestoreDefaults.
CharCliSoundCalls& CharCliSound();
void CharCliSoundRestoreDefaults();
