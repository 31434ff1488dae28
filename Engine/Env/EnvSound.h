// The sound system's calls the environment makes (the fireworks' sound and
// the ambient sound layer), through one table: the sound system by default,
// a recorder in the environment's tests.
#pragma once
#include <cstdint>

struct HandleRecord;

struct EnvSoundCalls {
    HandleRecord* (*play)(const char16_t* fileName, uint32_t flags);
    void (*stop)(HandleRecord* sound, uint32_t fadeMs);
    void (*setVolume)(HandleRecord* sound, float volume);
    void (*close)(HandleRecord* sound);
};

// The table in use; a test may replace its entries and must restore them
// with EnvSoundRestoreDefaults.
EnvSoundCalls& EnvSound();
void EnvSoundRestoreDefaults();
