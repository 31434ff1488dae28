// A stand-in adaptive-music add-on for the tests: the eight operations,
// serving a 440 Hz stereo tone at 22,050 Hz in pieces of at most 100 bytes.
// A parameter block with music mode 99 is refused.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// The wave format record of the add-on's interface (18 bytes, packed).
#pragma pack(push, 1)
struct SndWaveFormat {
    uint16_t formatTag;
    uint16_t channels;
    uint32_t samplesPerSec;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
    uint16_t extraSize;
};
#pragma pack(pop)
static_assert(sizeof(SndWaveFormat) == 18);

namespace {
bool     s_playing = false;
uint32_t s_frame = 0;
}  // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT int  SonarisInitialize() { return 1; }
EXPORT void SonarisDestroy() { s_playing = false; }
EXPORT void SonarisSetLogging(int) {}
EXPORT int  SonarisStart(const uint32_t* block) {
    if (block[0] != 1 || block[1] == 99) return 0;
    s_playing = true;
    s_frame = 0;
    return 1;
}
EXPORT void SonarisStop() { s_playing = false; }
EXPORT int  SonarisGetFormat(SndWaveFormat* f) {
    std::memset(f, 0, sizeof *f);
    f->formatTag = 1;
    f->channels = 2;
    f->samplesPerSec = 22050;
    f->bitsPerSample = 16;
    f->blockAlign = 4;
    f->avgBytesPerSec = 22050 * 4;
    return 1;
}
EXPORT uint32_t SonarisGetData(void* buffer, uint32_t count) {
    if (!s_playing) return 0;
    const uint32_t frames = std::min<uint32_t>(count, 100) / 4;
    auto* out = static_cast<int16_t*>(buffer);
    for (uint32_t i = 0; i < frames; ++i, ++s_frame) {
        const int16_t v = int16_t(8000.0 * std::sin(2.0 * M_PI * 440.0 * s_frame / 22050.0));
        out[2 * i] = out[2 * i + 1] = v;
    }
    return frames * 4;
}
EXPORT int32_t SonarisGetVolume() { return -300; }
