// What a listener hears of the mixer: tones resampled from other rates
// measured with numpy from the WAV sink's output (images, aliases, THD+N),
// a step detector at starts, stops, level, pan and position changes, and a
// loud mix that is turned down in place of clipped.
#include "Platform/Audio/PlatAudio.h"
#include "Platform/Audio/PlatAudioResample.h"
#include "Base/rtl/RtlMath.h"
#include "Tests/Platform/Audio/TestWav.h"
#include "Tests/Support/TestScratch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace plataudio;

PlatAudioVoice* VoiceOf(const std::vector<int16_t>& pcm, uint32_t rate, uint32_t flags = 0) {
    PlatAudioVoice* v = PlatAudioVoiceCreate(rate, 1, uint32_t(pcm.size() * 2), flags);
    PlatAudioVoiceWrite(v, 0, pcm.data(), uint32_t(pcm.size() * 2));
    return v;
}

std::vector<int16_t> Tone(double freq, double amp, uint32_t rate, uint32_t frames, double phase = 0) {
    std::vector<int16_t> d(frames);
    for (uint32_t i = 0; i < frames; ++i) d[i] = int16_t(std::lrint(amp * 32767 * std::sin(2 * M_PI * freq * i / rate + phase)));
    return d;
}

class PlatAudioSpectrumTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(*VY_PYTHON) << "python3 is missing";
        unsetenv("VY_AUDIO_SINK");
    }
    void TearDown() override { ResampleForceForm(ResampleBestForm()); }
    std::string Python(const std::string& args) {
        const std::string cmd = std::string(VY_PYTHON) + " " VY_SOURCE_DIR "/Tests/Platform/Audio/tonecheck.py " + args;
        std::string text;
        if (FILE* p = popen(cmd.c_str(), "r")) {
            char buf[256];
            while (std::fgets(buf, sizeof buf, p)) text += buf;
            EXPECT_EQ(pclose(p), 0) << cmd;
        }
        return text;
    }
    TestScratch dir{"spectrum"};
};

// Tones up to 0.45 of the lower rate, at rates above and below the
// output's: what is left once the tones are fitted away (images, aliases,
// distortion and noise) stays 80 dB down, and the tones keep their level.
// A 10 kHz tone in 22,050 Hz data lies past 0.45 (at 0.4535), inside the
// filter's transition: its image is held to 65 dB down.
TEST_F(PlatAudioSpectrumTest, ImagesAliasesAndDistortionStay80DbDown) {
    struct Case {
        const char* name;
        uint32_t    rate, outRate;
        const char* freqs;    // in the voice's data, each at `amp`
        const char* kept;     // what the output should hold
        double      amp;
        double      limit = -80, gainDb = 0.2;
    } cases[] = {
        {"10k tone from 22050", 22050, 44100, "10000", "10000", 0.5, -65, 1.0},
        {"tone at 0.45 of 22050", 22050, 44100, "9922", "9922", 0.5},
        {"15k tone from 48000", 48000, 44100, "15000", "15000", 0.5},
        {"tone at 0.45 of 44100 from 48000", 48000, 44100, "19845", "19845", 0.5},
        {"tone at 0.45 of 8000", 8000, 44100, "3600", "3600", 0.5},
        {"THD+N of 1k from 22050", 22050, 44100, "1000", "1000", 0.5},
        {"THD+N of 1k from 8000", 8000, 44100, "1000", "1000", 0.5},
        {"THD+N of 1k from 11025", 11025, 44100, "1000", "1000", 0.5},
        {"14k removed going to 22050", 44100, 22050, "9000,14000", "9000", 0.25},
    };
    std::vector<ResampleForm> forms{RESAMPLE_SSE2};
    if (ResampleBestForm() == RESAMPLE_AVX2) forms.push_back(RESAMPLE_AVX2);
    for (ResampleForm form : forms)
        for (const Case& c : cases) {
            ResampleForceForm(form);
            const std::string in = dir.Path("in.wav"), out = dir.Path("out.wav");
            char args[256];
            std::snprintf(args, sizeof args, "gen %s --rate %u --freqs %s --amp %g --seconds 1", in.c_str(), c.rate, c.freqs, c.amp);
            Python(args);
            const Wav w = ReadWav(in);
            ASSERT_EQ(w.rate, c.rate) << c.name;
            PlatAudioConfig config{PLAT_AUDIO_SINK_WAV, out.c_str(), c.outRate};
            ASSERT_TRUE(PlatAudioOpen(&config));
            PlatAudioVoice* v = VoiceOf(w.samples, c.rate);
            PlatAudioVoicePlay(v, 0);
            PlatAudioRender(c.outRate);
            PlatAudioClose();
            std::snprintf(args, sizeof args, "residual %s --freqs %s", out.c_str(), c.kept);
            double rest = 0, amp = 0, spur = 0;
            ASSERT_EQ(std::sscanf(Python(args).c_str(), "%lf %lf %lf", &rest, &amp, &spur), 3) << c.name;
            EXPECT_LT(rest, c.limit) << c.name << " (form " << form << ")";
            EXPECT_NEAR(20 * std::log10(amp / c.amp), 0.0, c.gainDb) << c.name << " (form " << form << ")";
            std::printf("%-34s form %d: rest %.1f dB, loudest %.1f dBc\n", c.name, form, rest, spur);
        }
}

// The AVX2 form computes the same sums as the SSE2 one.
TEST(PlatAudioResample, BothFormsAgree) {
    if (ResampleBestForm() != RESAMPLE_AVX2) GTEST_SKIP() << "no AVX2 here";
    std::vector<float> data[2];
    uint32_t seed = 1;
    for (auto& d : data) {
        d.resize(2000 + 2 * kGuard);
        for (float& f : d) f = float(int32_t((seed = seed * 1103515245u + 12345u) >> 16) - 32768);
    }
    const float* x[2] = {data[0].data() + kGuard, data[1].data() + kGuard};
    for (uint32_t channels : {1u, 2u})
        for (uint64_t step : {uint64_t(1) << 31, uint64_t(0x5EF4A1B3), (uint64_t(1) << 32) - 1, uint64_t(1) << 32}) {
            std::vector<float> sse2(1000 * channels), avx(1000 * channels);
            const uint64_t pos = (uint64_t(100) << 32) + 0x12345678;
            ResampleForceForm(RESAMPLE_SSE2);
            ResampleRun(x, channels, pos, step, 1000, sse2.data());
            ResampleForceForm(RESAMPLE_AVX2);
            ResampleRun(x, channels, pos, step, 1000, avx.data());
            for (size_t i = 0; i < sse2.size(); ++i) ASSERT_NEAR(sse2[i], avx[i], 0.05) << channels << " " << step << " " << i;
        }
    ResampleForceForm(ResampleBestForm());
}

class PlatAudioClickTest : public ::testing::Test {
protected:
    static constexpr uint32_t kRate = 44100;
    void SetUp() override {
        unsetenv("VY_AUDIO_SINK");
        PlatAudioConfig c{PLAT_AUDIO_SINK_SILENCE, nullptr, kRate};
        ASSERT_TRUE(PlatAudioOpen(&c));
    }
    void TearDown() override { PlatAudioClose(); }
    // Appends frames of output to `out`.
    static void Mix(std::vector<int16_t>& out, uint32_t frames) {
        const size_t at = out.size();
        out.resize(at + size_t(frames) * 2);
        PlatAudioMix(out.data() + at, frames);
    }
    // The largest step between neighbouring samples of either channel.
    static int MaxStep(const std::vector<int16_t>& s, size_t channels) {
        int step = 0;
        for (size_t i = channels; i < s.size(); ++i) step = std::max(step, std::abs(s[i] - s[i - channels]));
        return step;
    }
};

// A 1 kHz tone at half scale, changed in each way while it plays, and at its
// peak where a cut is worst: no step in the output is larger than the
// tone's own largest step.
TEST_F(PlatAudioClickTest, NoChangeStepsFurtherThanTheSignal) {
    // 44.1 frames per period: frame 441 * k lies at a peak of the cosine.
    const std::vector<int16_t> tone = Tone(1000, 0.5, kRate, kRate, M_PI / 2);
    const int own = MaxStep(tone, 1);
    ASSERT_GT(own, 2000);
    struct Case {
        const char*                           name;
        uint32_t                              flags;
        std::function<void(PlatAudioVoice*)>  change;
    } cases[] = {
        {"start", 0, [](PlatAudioVoice*) {}},
        {"stop", 0, [](PlatAudioVoice* v) { PlatAudioVoiceStop(v); }},
        {"restart", 0, [](PlatAudioVoice* v) { PlatAudioVoicePlay(v, 1); }},
        {"destroy", 0, [](PlatAudioVoice* v) { PlatAudioVoiceDestroy(v); }},
        {"level to silence", 0, [](PlatAudioVoice* v) { PlatAudioVoiceSetLevel(v, -10000); }},
        {"level -2000", 0, [](PlatAudioVoice* v) { PlatAudioVoiceSetLevel(v, -2000); }},
        {"pan left to right", 0, [](PlatAudioVoice* v) { PlatAudioVoiceSetPan(v, 1.0f); }},
        {"position left to right", PLAT_AUDIO_VOICE_3D, [](PlatAudioVoice* v) { PlatAudioVoiceSetPosition(v, {0.5f, 0, 0}); }},
    };
    for (const Case& c : cases) {
        PlatAudioVoice* v = VoiceOf(tone, kRate, c.flags);
        PlatAudioVoiceSetPan(v, -1.0f);
        PlatAudioVoiceSetPosition(v, {-0.5f, 0, 0});
        std::vector<int16_t> out;
        const bool start = std::string(c.name) == "start";
        if (start) Mix(out, 11);  // silence, then the start at the tone's peak
        PlatAudioVoicePlay(v, 1);
        if (!start) {
            Mix(out, 441 * 10);
            c.change(v);
        }
        Mix(out, 4410);
        EXPECT_LE(MaxStep(out, 2), own + 2) << c.name;
        if (std::string(c.name) != "destroy") PlatAudioVoiceDestroy(v);
        Mix(out, 4410);  // the last tail fades out
    }
}

// Sixteen tones at a quarter of full scale each (together up to four times
// full scale): the limiter keeps every sample under full scale.
TEST_F(PlatAudioClickTest, SixteenVoicesAtAQuarterAreNotClipped) {
    std::vector<PlatAudioVoice*> voices;
    for (int k = 0; k < 16; ++k) {
        voices.push_back(VoiceOf(Tone(110.0 * (k + 1), 0.25, kRate, kRate), kRate));
        PlatAudioVoicePlay(voices.back(), 1);
    }
    std::vector<int16_t> out;
    Mix(out, kRate);
    size_t clipped = 0;
    int peak = 0;
    for (int16_t s : out) {
        clipped += s >= 32767 || s <= -32767;
        peak = std::max(peak, std::abs(int(s)));
    }
    EXPECT_EQ(clipped, 0u);
    EXPECT_LE(peak, 32000);
    EXPECT_GT(peak, 31000);  // turned down to the limit, not further
    for (PlatAudioVoice* v : voices) PlatAudioVoiceDestroy(v);
}

}  // namespace
