// The MPEG audio decoder against libmpg123 (mpg123_decode_frame to 16-bit
// PCM): ten minutes of 44.1 kHz stereo, encoded by lame at 128 kbit/s and at
// -V 2 when the benchmark starts (cached in the temporary folder), decoded
// whole from memory, samples per second of each and their ratio (ours, in
// the form Mp3Init chooses for the processor, over the peer: above 1 ours is
// faster). Our SSE2 form (every x86-64 processor) and plain form run too,
// for reference.
#include <mpg123.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Bench/BenchRatio.h"
#include "Engine/Sound/Mp3Api.h"
#include "Engine/Sound/SndDevice.h"

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kSeconds = 600;

// Music-like test signal: a slowly changing chord, a melody with vibrato and
// some noise, different on the two channels.
void WriteSignal(const std::string& path) {
    std::ofstream        f(path, std::ios::binary);
    std::mt19937         rng(5);
    std::uniform_real_distribution<double> uni(-1.0, 1.0);
    std::vector<int16_t> block(2 * kRate);
    const double         pi = 3.14159265358979323846;
    for (uint32_t s = 0; s < kSeconds; ++s) {
        const double root = 110.0 * std::pow(2.0, (s % 12) / 12.0);
        for (uint32_t i = 0; i < kRate; ++i) {
            const double t = s + (double)i / kRate;
            const double mel = 440.0 * std::pow(2.0, ((s * 7 + i / 11025) % 24) / 12.0) * (1 + 0.003 * std::sin(2 * pi * 5 * t));
            for (int c = 0; c < 2; ++c) {
                double v = 0.18 * std::sin(2 * pi * root * t + c) + 0.12 * std::sin(2 * pi * root * 1.5 * t) +
                           0.10 * std::sin(2 * pi * root * 2.52 * t + 2 * c) + 0.15 * std::sin(2 * pi * mel * t) +
                           0.04 * uni(rng);
                block[2 * i + c] = (int16_t)std::lrint(std::fmax(-1.0, std::fmin(1.0, v)) * 32000.0);
            }
        }
        f.write(reinterpret_cast<const char*>(block.data()), (std::streamsize)(block.size() * 2));
    }
}

const std::vector<uint8_t>& Stream(int which) {
    static std::vector<uint8_t> streams[2];
    std::vector<uint8_t>&       s = streams[which];
    if (!s.empty()) return s;
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "vy-mp3-bench";
    fs::create_directories(dir);
    const fs::path mp3 = dir / (which ? "v2.mp3" : "cbr128.mp3");
    if (!fs::exists(mp3)) {
        const fs::path raw = dir / "signal.raw";
        if (!fs::exists(raw)) WriteSignal(raw.string());
        const std::string cmd = std::string("lame --quiet -t -r -s 44.1 --bitwidth 16 --signed --little-endian -m j ") +
                                (which ? "-V 2 " : "-b 128 ") + "'" + raw.string() + "' '" + mp3.string() + ".part' && mv '" +
                                mp3.string() + ".part' '" + mp3.string() + "'";
        if (std::system(cmd.c_str()) != 0) {
            std::fprintf(stderr, "Mp3Bench: lame failed\n");
            std::exit(1);
        }
    }
    std::ifstream f(mp3, std::ios::binary);
    s.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return s;
}

// One whole decode by our decoder in `form`; returns the samples per channel.
int64_t DecodeOurs(const std::vector<uint8_t>& s, Mp3Form form) {
    static std::unique_ptr<Mp3State> st(new Mp3State);
    static std::vector<uint8_t>      out(4608);
    Mp3Init();
    Mp3ForceForm(form);
    int64_t samples = 0;
    if (!Mp3Open(st.get(), s.data(), (uint32_t)s.size(), nullptr)) return 0;
    for (;;) {
        uint8_t*  p = out.data();
        uint32_t  room = (uint32_t)out.size();
        const int r = Mp3Read(st.get(), &p, &room);
        if (r == MP3_READ_END) break;
        samples += (int64_t)(out.size() - room) / 4;
    }
    benchmark::DoNotOptimize(out.data());
    return samples;
}

// One whole decode by libmpg123 to 16-bit stereo.
int64_t DecodePeer(const std::vector<uint8_t>& s) {
    static const int init = mpg123_init();
    (void)init;
    int            err = 0;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    mpg123_param(mh, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
    mpg123_format_none(mh);
    mpg123_format(mh, kRate, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    mpg123_open_feed(mh);
    mpg123_feed(mh, s.data(), s.size());
    int64_t samples = 0;
    for (;;) {
        off_t          num;
        unsigned char* audio;
        size_t         bytes;
        const int      r = mpg123_decode_frame(mh, &num, &audio, &bytes);
        if (r == MPG123_OK)
            samples += (int64_t)bytes / 4;
        else if (r != MPG123_NEW_FORMAT)
            break;
    }
    mpg123_delete(mh);
    return samples;
}

// Ours (the chosen form), the peer, our SSE2 form and our plain form take
// turns within each iteration, so a changing machine load falls on all of
// them alike. The counters are decoded samples per second; "ratio" is ours
// over the peer, "sse2 ratio" the SSE2 form's over the peer.
void Mp3Turns(benchmark::State& state) {
    const std::vector<uint8_t>& s = Stream((int)state.range(0));
    using Clock = std::chrono::steady_clock;
    const Mp3Form best = (Mp3Init(), Mp3CurrentForm());
    const Mp3Form forms[3] = {best, MP3_FORM_SSE2, MP3_FORM_PLAIN};
    double        tPeer = 0, t[3] = {0, 0, 0};
    int64_t       nPeer = 0, n[3] = {0, 0, 0};
    for (auto _ : state) {
        for (int f = 0; f < 3; ++f) {
            const auto t0 = Clock::now();
            n[f] += DecodeOurs(s, forms[f]);
            t[f] += std::chrono::duration<double>(Clock::now() - t0).count();
            if (f == 0) {
                const auto t1 = Clock::now();
                nPeer += DecodePeer(s);
                tPeer += std::chrono::duration<double>(Clock::now() - t1).count();
            }
        }
    }
    Mp3ForceForm(best);
    if (n[0] != nPeer) state.SkipWithError("the two decoders gave different sample counts");
    state.counters["ours"] = n[0] / t[0];
    state.counters["peer"] = nPeer / tPeer;
    state.counters["sse2"] = n[1] / t[1];
    state.counters["plain"] = n[2] / t[2];
    state.counters["ratio"] = (n[0] / t[0]) / (nPeer / tPeer);
    state.counters["sse2 ratio"] = (n[1] / t[1]) / (nPeer / tPeer);
}

BENCHMARK(Mp3Turns)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    return BenchRatioMain(argc, argv,
                          {{"10 min 44.1 kHz stereo 128 kbit/s", "Mp3Turns/0/iterations:3/repeats:3", ""},
                           {"10 min 44.1 kHz stereo -V 2", "Mp3Turns/1/iterations:3/repeats:3", ""}});
}
