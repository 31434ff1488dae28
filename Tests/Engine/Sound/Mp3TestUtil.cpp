/*
 * Makes MPEG test streams and the sample data to judge a decoder by. A generated signal is written
 * as a WAV file, lame encodes it, and the bytes are decoded by an external program or by the
 * in-process decoder, after which Compare measures how far two results differ. The external steps
 * pass their data through files in the caller's folder, and the reference decoders reuse fixed
 * names there, so two of them must not run on one folder at once. A tool that fails yields an
 * empty vector, which callers have to check for.
 */
#include "Tests/Engine/Sound/Mp3TestUtil.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <unistd.h>

#include "Engine/Sound/Mp3Api.h"
#include "Engine/Sound/SndDevice.h"

namespace mp3test {

std::vector<int16_t> MakeSignal(const Signal& s) {
    const size_t         n = (size_t)std::llround(s.rate * s.seconds);
    std::vector<int16_t> out(n * s.channels);
    std::mt19937         rng(s.seed);
    std::uniform_real_distribution<double> uni(-1.0, 1.0);
    const double         pi = 3.14159265358979323846;
    const std::string    kind = s.kind;
    for (size_t i = 0; i < n; ++i)
        for (uint32_t c = 0; c < s.channels; ++c) {
            // A quarter period turns the sine into a cosine: at 440 Hz the shift is about 0.57 ms,
            // or 25 samples at 44100 Hz. With two channels freq must not be 0, even for the mix,
            // whose partials do not otherwise use it.
            const double t = (double)i / s.rate + (c ? 0.25 / s.freq : 0.0);
            double       v = 0;
            if (kind == "sine") {
                v = s.amp * std::sin(2 * pi * s.freq * t);
            } else if (kind == "chirp") {
                const double T = s.seconds, tt = c ? T - (double)i / s.rate : (double)i / s.rate;
                // The phase is the integral of a linearly changing frequency, hence the 2 in the
                // divisor; the default sweep passes 4220 Hz halfway from 440 to 8000.
                v = s.amp * std::sin(2 * pi * (s.freq * tt + (s.freq2 - s.freq) * tt * tt / (2 * T)));
            } else if (kind == "noise") {
                v = s.amp * uni(rng);
            } else if (kind == "square") {
                v = std::sin(2 * pi * s.freq * t) >= 0 ? s.amp : -s.amp;
            } else if (kind == "mix") {
                // Music-like: a few partials with a slow tremolo and some noise.
                v = 0.3 * std::sin(2 * pi * 220 * t) + 0.2 * std::sin(2 * pi * 331 * t) * (0.5 + 0.5 * std::sin(2 * pi * 0.7 * t)) +
                    0.1 * std::sin(2 * pi * 2500 * t) + 0.05 * uni(rng);
                v *= s.amp * 2;
            }
            long q = std::lround(v * 32767.0);
            // Limiting comes before the narrowing cast, which would otherwise wrap: an amplitude
            // of 1.2 gives 39320 and is stored as 32767.
            out[i * s.channels + c] = (int16_t)(q > 32767 ? 32767 : q < -32767 ? -32767 : q);
        }
    return out;
}

void WriteWav(const std::string& path, const std::vector<int16_t>& pcm, uint32_t rate, uint32_t channels) {
    std::ofstream f(path, std::ios::binary);
    auto          u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto          u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = (uint32_t)(pcm.size() * 2);
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make the 36. The numbers go out in host byte order, which is right for
    // WAV on a little-endian machine.
    f.write("RIFF", 4), u32(36 + bytes), f.write("WAVEfmt ", 8), u32(16), u16(1), u16((uint16_t)channels), u32(rate),
        u32(rate * channels * 2), u16((uint16_t)(channels * 2)), u16(16), f.write("data", 4), u32(bytes);
    f.write(reinterpret_cast<const char*>(pcm.data()), bytes);
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), (std::streamsize)data.size());
}

int Run(const std::string& command) {
    const int r = std::system(command.c_str());
    // A tool that is not installed shows up as the shell's status 127, which callers see as a
    // failure like any other nonzero value.
    return r == -1 ? -1 : WEXITSTATUS(r);
}

Scratch::Scratch(const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path d = fs::temp_directory_path() / ("vy-mp3-" + std::to_string(getpid()) + "-" + name);
    // A process number can come round again, so a folder left by an earlier run is removed before
    // use.
    fs::remove_all(d);
    fs::create_directories(d);
    dir = d.string();
}

Scratch::~Scratch() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the process.
    std::filesystem::remove_all(dir, ec);
}

std::vector<uint8_t> Encode(const std::string& dir, const std::string& name, const std::string& wav, const std::string& options) {
    const std::string out = dir + "/" + name + ".mp3";
    if (Run("lame --quiet -t " + options + " '" + wav + "' '" + out + "'") != 0) return {};
    return ReadFile(out);
}

namespace {
template <typename T>
std::vector<T> ReadSamples(const std::string& path) {
    const std::vector<uint8_t> raw = ReadFile(path);
    std::vector<T>             v(raw.size() / sizeof(T));
    if (!v.empty()) std::memcpy(v.data(), raw.data(), v.size() * sizeof(T));
    return v;
}
}  // namespace

std::vector<int16_t> DecodeMpg123(const std::string& dir, const std::vector<uint8_t>& mp3) {
    WriteFile(dir + "/ref.mp3", mp3);
    if (Run("mpg123 -q --no-gapless -e s16 -s '" + dir + "/ref.mp3' > '" + dir + "/ref.raw' 2>/dev/null") != 0) return {};
    return ReadSamples<int16_t>(dir + "/ref.raw");
}

std::vector<float> DecodeMpg123Float(const std::string& dir, const std::vector<uint8_t>& mp3) {
    WriteFile(dir + "/ref.mp3", mp3);
    if (Run("mpg123 -q --no-gapless -e f32 -s '" + dir + "/ref.mp3' > '" + dir + "/ref.f32' 2>/dev/null") != 0) return {};
    return ReadSamples<float>(dir + "/ref.f32");
}

std::vector<int16_t> DecodeFfmpeg(const std::string& dir, const std::vector<uint8_t>& mp3) {
    WriteFile(dir + "/ref.mp3", mp3);
    if (Run("ffmpeg -nostdin -v error -y -i '" + dir + "/ref.mp3' -f s16le '" + dir + "/ff.raw'") != 0) return {};
    return ReadSamples<int16_t>(dir + "/ff.raw");
}

Ours DecodeOurs(const std::vector<uint8_t>& mp3) {
    Mp3Init();
    Ours                      o;
    std::unique_ptr<Mp3State> st(new Mp3State);
    SndWaveFormat             fmt{};
    if (!Mp3Open(st.get(), mp3.data(), (uint32_t)mp3.size(), &fmt)) return o;
    o.opened = true;
    o.channels = fmt.channels;
    o.rate = fmt.samplesPerSec;
    std::vector<uint8_t> buf(Mp3GetFrameBytes(o.rate, o.channels, 2));
    for (;;) {
        uint8_t* out = buf.data();
        // Mp3Read takes both by address and lowers room by what it wrote, so each round has to
        // start over with the full buffer; a drop of 4608 means 2304 samples.
        uint32_t room = (uint32_t)buf.size();
        const int r = Mp3Read(st.get(), &out, &room);
        if (r == MP3_READ_END || r == MP3_READ_NO_ROOM) break;
        if (r == MP3_READ_SKIPPED) {
            ++o.skipped;
            continue;
        }
        ++o.frames;
        const size_t n = (buf.size() - room) / 2;
        const auto*  s = reinterpret_cast<const int16_t*>(buf.data());
        o.pcm.insert(o.pcm.end(), s, s + n);
        // These per-channel floats belong to the frame just read and must be copied before the
        // next Mp3Read.
        for (uint32_t i = 0; i < st->pcmSamples; ++i)
            for (uint32_t c = 0; c < o.channels; ++c) o.pcmFloat.push_back(st->pcmFloat[c][i]);
    }
    return o;
}

Diff Compare(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    Diff d;
    d.compared = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < d.compared; ++i) {
        const int e = std::abs((int)a[i] - (int)b[i]);
        if (e > 1) ++d.over1;
        if (e > d.maxDiff) d.maxDiff = e;
    }
    return d;
}

}  // namespace mp3test

namespace mp3test {

std::vector<FrameSpan> SplitFrames(const std::vector<uint8_t>& m) {
    static const uint32_t kBr1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const uint32_t kBr2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    static const uint32_t kSr[9] = {44100, 48000, 32000, 22050, 24000, 16000, 11025, 12000, 8000};
    std::vector<FrameSpan> out;
    size_t                 p = 0;
    while (p + 4 <= m.size()) {
        const uint32_t b1 = m[p + 1], b2 = m[p + 2];
        if (m[p] != 0xFF || (b1 & 0xE0) != 0xE0) break;
        const uint32_t v1 = (b1 >> 3) & 1, v25 = ((b1 >> 4) & 1) ? 0 : 1;
        const uint32_t br = (v1 ? kBr1[b2 >> 4] : kBr2[b2 >> 4]) * 1000;
        const uint32_t ri = (b2 >> 2) & 3;
        if (!br || ri == 3) break;
        const uint32_t sr = kSr[(v1 ? 0 : (v25 ? 6 : 3)) + ri];
        // 128 kbit/s at 44100 Hz gives 144 x 128000 / 44100 = 417 bytes, or 418 with the padding
        // bit set. The tables and factors are those of Layer III; the layer bits are not checked.
        const size_t   len = (v1 ? 144 : 72) * br / sr + ((b2 >> 1) & 1);
        out.push_back(FrameSpan{p, len});
        p += len;
    }
    return out;
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& m, const std::vector<FrameSpan>& f, size_t from, size_t to) {
    if (to > f.size()) to = f.size();
    if (from >= to) return {};
    const size_t a = f[from].offset, b = f[to - 1].offset + f[to - 1].length;
    // The last frame's length comes from its header alone and may reach past a cut-off stream, so
    // the end is limited to the data.
    return std::vector<uint8_t>(m.begin() + (long)a, m.begin() + (long)(b < m.size() ? b : m.size()));
}

std::vector<uint8_t> MakeStream(const std::string& dir, const std::string& name, const Signal& s, const std::string& options) {
    const std::string wav = dir + "/" + name + ".wav";
    WriteWav(wav, MakeSignal(s), s.rate, s.channels);
    return Encode(dir, name, wav, options);
}

}  // namespace mp3test
