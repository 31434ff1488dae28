// Reading 16-bit PCM WAV files in tests: the mixer's WAV sink output and
// the generator's and sox's files.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Wav {
    uint32_t rate = 0, channels = 0;
    std::vector<int16_t> samples;  // interleaved
    uint32_t Frames() const { return channels ? uint32_t(samples.size() / channels) : 0; }
};

// Reads a 16-bit PCM WAV file, walking its chunks.
inline Wav ReadWav(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> b{std::istreambuf_iterator<char>(f), {}};
    Wav w;
    auto le32 = [&](size_t at) { return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24); };
    if (b.size() < 12 || std::memcmp(&b[0], "RIFF", 4) || std::memcmp(&b[8], "WAVE", 4)) return w;
    for (size_t at = 12; at + 8 <= b.size();) {
        uint32_t size = le32(at + 4);
        size_t body = at + 8;
        if (!std::memcmp(&b[at], "fmt ", 4) && size >= 16) {
            w.channels = b[body + 2] | b[body + 3] << 8;
            w.rate = le32(body + 4);
        } else if (!std::memcmp(&b[at], "data", 4)) {
            size_t n = std::min<size_t>(size, b.size() - body) / 2;
            w.samples.resize(n);
            for (size_t i = 0; i < n; ++i) w.samples[i] = int16_t(b[body + 2 * i] | b[body + 2 * i + 1] << 8);
        }
        at = body + size + (size & 1);
    }
    return w;
}

}  // namespace
