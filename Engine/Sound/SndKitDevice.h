// What the audio-kit device chose at its last Init, for diagnosis and tests:
// the speaker mode given to the mixer, the DSP buffer count (of 1024
// samples) and the output type.
#pragma once
#include <cstdint>

enum : uint32_t {
    KIT_OUTPUT_DEFAULT = 0,
    KIT_OUTPUT_WINMM   = 1,
    KIT_OUTPUT_ASIO    = 2,
};

uint32_t SndKitGetDspBufferCount();
uint32_t SndKitGetOutput();
