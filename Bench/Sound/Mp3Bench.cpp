// The MPEG audio decoder against libmpg123 (mpg123_decode_frame to 16-bit
// PCM): ten minutes of 44.1 kHz stereo, encoded by lame at 128 kbit/s and at
// -V 2 when the benchmark starts (cached in the temporary folder), decoded
// whole from memory. Our decoder also runs in its plain form for reference.
#include <mpg123.h>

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

// Decodes the same in-memory MP3 streams with both decoders and compares their speed. Stream hands
// out the bytes, on first need synthesising the signal, encoding it with lame and keeping the
// result on disk. Our side is opened once per iteration and read to the end under a forced decoder
// form; the peer gets the whole stream in one feed and is drained frame by frame. Both count
// stereo sample frames as bytes / 4, so their item rates compare directly.
constexpr uint32_t kRate = 44100;
constexpr uint32_t kSeconds = 600;

// Music-like test signal: a slowly changing chord, a melody with vibrato and
// some noise, different on the two channels.
void WriteSignal(const std::string& path) {
    std::ofstream        f(path, std::ios::binary);
    // The fixed seed makes the noise repeat from run to run.
    std::mt19937         rng(5);
    std::uniform_real_distribution<double> uni(-1.0, 1.0);
    std::vector<int16_t> block(2 * kRate);
    const double         pi = 3.14159265358979323846;
    for (uint32_t s = 0; s < kSeconds; ++s) {
        // The chord's root climbs a semitone per second and starts again after twelve: 110 Hz at s
        // = 0, about 207.7 Hz at s = 11.
        const double root = 110.0 * std::pow(2.0, (s % 12) / 12.0);
        for (uint32_t i = 0; i < kRate; ++i) {
            const double t = s + (double)i / kRate;
            // i / 11025 counts quarter seconds, so the melody changes note four times a second. At
            // s = 1, i = 11025 the step is (7 + 1) % 24 = 8, a base of about 698 Hz.
            const double mel = 440.0 * std::pow(2.0, ((s * 7 + i / 11025) % 24) / 12.0) * (1 + 0.003 * std::sin(2 * pi * 5 * t));
            for (int c = 0; c < 2; ++c) {
                double v = 0.18 * std::sin(2 * pi * root * t + c) + 0.12 * std::sin(2 * pi * root * 1.5 * t) +
                           0.10 * std::sin(2 * pi * root * 2.52 * t + 2 * c) + 0.15 * std::sin(2 * pi * mel * t) +
                           0.04 * uni(rng);
                // The amplitudes add up to at most 0.59, or about 18,880 after scaling, so the
                // clamp matters only if the levels are raised; it then keeps the value within 16
                // bits.
                block[2 * i + c] = (int16_t)std::lrint(std::fmax(-1.0, std::fmin(1.0, v)) * 32000.0);
            }
        }
        f.write(reinterpret_cast<const char*>(block.data()), (std::streamsize)(block.size() * 2));
    }
}

const std::vector<uint8_t>& Stream(int which) {
    static std::vector<uint8_t> streams[2];
    // Index 0 is the constant bit rate stream, 1 the variable one. Each is loaded once per
    // process, and the returned reference stays valid because the vectors are static.
    std::vector<uint8_t>&       s = streams[which];
    if (!s.empty()) return s;
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "vy-mp3-bench";
    fs::create_directories(dir);
    const fs::path mp3 = dir / (which ? "v2.mp3" : "cbr128.mp3");
    if (!fs::exists(mp3)) {
        const fs::path raw = dir / "signal.raw";
        if (!fs::exists(raw)) WriteSignal(raw.string());
        // lame writes to a ".part" name that is moved into place only on success, so an
        // interrupted encode does not leave a file that passes the exists test next time.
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

void Mp3Ours(benchmark::State& state, Mp3Form form) {
    Mp3Init();
    // The form is set without naming a decoder state, so it outlives this benchmark; the former
    // one is put back at the end for those that follow.
    const Mp3Form saved = Mp3CurrentForm();
    Mp3ForceForm(form);
    const std::vector<uint8_t>& s = Stream((int)state.range(0));
    std::unique_ptr<Mp3State>   st(new Mp3State);
    std::vector<uint8_t>        out(4608);
    int64_t                     samples = 0;
    for (auto _ : state) {
        if (!Mp3Open(st.get(), s.data(), (uint32_t)s.size(), nullptr)) {
            state.SkipWithError("open failed");
            break;
        }
        for (;;) {
            // Pointer and room are reset before each read, so the same buffer is overwritten. Room
            // comes back as the bytes left over: 0 left of 4608 counts as 1,152 sample frames.
            uint8_t*  p = out.data();
            uint32_t  room = (uint32_t)out.size();
            const int r = Mp3Read(st.get(), &p, &room);
            if (r == MP3_READ_END) break;
            samples += (int64_t)(out.size() - room) / 4;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(samples);
    Mp3ForceForm(saved);
}

void Mp3OursSse2(benchmark::State& state) { Mp3Ours(state, MP3_FORM_SSE2); }
void Mp3OursPlain(benchmark::State& state) { Mp3Ours(state, MP3_FORM_PLAIN); }

void Mp3Peer(benchmark::State& state) {
    const std::vector<uint8_t>& s = Stream((int)state.range(0));
    mpg123_init();
    int64_t samples = 0;
    for (auto _ : state) {
        int           err = 0;
        mpg123_handle* mh = mpg123_new(nullptr, &err);
        // With gapless handling off, mpg123 does not trim the encoder's delay and padding from its
        // output.
        mpg123_param(mh, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
        // Clearing the accepted formats first leaves the one set next as the only output format.
        mpg123_format_none(mh);
        mpg123_format(mh, kRate, MPG123_STEREO, MPG123_ENC_SIGNED_16);
        mpg123_open_feed(mh);
        mpg123_feed(mh, s.data(), s.size());
        for (;;) {
            off_t          num;
            unsigned char* audio;
            size_t         bytes;
            const int      r = mpg123_decode_frame(mh, &num, &audio, &bytes);
            // MPG123_NEW_FORMAT announces the format without audio and must not end the loop. Any
            // other code does, including the request for more data once the single feed is used
            // up.
            if (r == MPG123_OK) samples += (int64_t)bytes / 4;
            else if (r != MPG123_NEW_FORMAT) break;
        }
        mpg123_delete(mh);
    }
    state.SetItemsProcessed(samples);
}

// Arg and Repetitions become part of the reported name, such as "Mp3OursSse2/0/repeats:5", so the
// names in main must change with them.
BENCHMARK(Mp3OursSse2)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(Mp3Peer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(Mp3OursPlain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    return BenchRatioMain(argc, argv,
                          {{"10 min 44.1 kHz stereo 128 kbit/s", "Mp3OursSse2/0/repeats:5", "Mp3Peer/0/repeats:5"},
                           {"10 min 44.1 kHz stereo -V 2", "Mp3OursSse2/1/repeats:5", "Mp3Peer/1/repeats:5"},
                           {"plain form, 128 kbit/s", "Mp3OursPlain/0/repeats:3", "Mp3Peer/0/repeats:5"}});
}
