// Fuzz target of the sound files the cache decodes: the input is a whole
// file, parsed from an exact-size heap copy. What is accepted must be a
// 16-bit PCM format the mixer plays, with a whole number of frames that lie
// inside the input, and must make a mute-device sound of that size.
// Seeds in corpus/ are 10 ms signals of the signal generator (mono, stereo,
// 8 and 48 kHz) and hand-damaged forms: a data size past the end, an odd
// chunk before the format, 8-bit and 3-channel formats, no data chunk, a
// header alone.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> copy(data, data + size);
    SndWaveFormat format{};
    const uint8_t* pcm = nullptr;
    uint32_t bytes = 0;
    if (!SndDecodeParseWav(copy.data(), uint32_t(copy.size()), &format, &pcm, &bytes)) return 0;
    const uint8_t* begin = copy.data();
    if (pcm < begin || pcm + bytes > begin + copy.size()) std::abort();
    if (format.formatTag != 1 || format.bitsPerSample != 16 || (format.channels != 1 && format.channels != 2)) std::abort();
    if (bytes % format.blockAlign) std::abort();
    uint32_t sum = 0;
    for (uint32_t i = 0; i < bytes; ++i) sum += pcm[i];  // every byte is readable
    SndDevice* mute = SndGetMuteDevice();
    SndDeviceSound* s = mute->CreateSound(0, &format, bytes, pcm);
    if (!s || mute->ReleaseSound(s) != 0) std::abort();
    return int(sum & 0);
}
