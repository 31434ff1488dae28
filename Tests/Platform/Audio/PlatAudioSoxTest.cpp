// The mixer's WAV output for fixed scenes against the same scenes rendered
// by sox from the same input files: levels, pan, half rate and distance.
#include "Platform/Audio/PlatAudio.h"
#include "Base/rtl/RtlMath.h"
#include "Tests/Platform/Audio/TestWav.h"
#include "Tests/Support/TestScratch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class PlatAudioSoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(*VY_SOX) << "sox is missing: run Tools/setup-deps";
        ASSERT_TRUE(*VY_PYTHON) << "python3 is missing";
        unsetenv("VY_AUDIO_SINK");
    }
    std::string Signal(const std::string& name, const std::string& args) {
        std::string out = dir.Path(name);
        std::string cmd = std::string(VY_PYTHON) + " " VY_SOURCE_DIR "/Tools/Data/MkSoundSignals/mksignals.py " + out + " " + args;
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return out;
    }
    std::string Sox(const std::string& inputs, const std::string& effects = "") {
        std::string out = dir.Path("sox.wav");
        std::string cmd = std::string(VY_SOX) + " -D -V1 " + inputs + " -r 44100 -c 2 -b 16 -e signed-integer " + out +
                          " " + effects;
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return out;
    }
    // A voice holding a whole WAV file.
    static PlatAudioVoice* Voice(const Wav& w, uint32_t flags = 0) {
        PlatAudioVoice* v = PlatAudioVoiceCreate(w.rate, w.channels, uint32_t(w.samples.size() * 2), flags);
        PlatAudioVoiceWrite(v, 0, w.samples.data(), uint32_t(w.samples.size() * 2));
        return v;
    }
    void Open() {
        mixed = dir.Path("mixer.wav");
        PlatAudioConfig c{PLAT_AUDIO_SINK_WAV, mixed.c_str(), 44100};
        ASSERT_TRUE(PlatAudioOpen(&c));
    }
    // RMS of the difference against the RMS of the reference, in dB, over
    // frames [from, to) of both files.
    static double DiffDb(const Wav& mine, const Wav& ref, uint32_t from, uint32_t to) {
        EXPECT_EQ(mine.channels, 2u);
        EXPECT_EQ(ref.channels, 2u);
        EXPECT_EQ(ref.rate, 44100u);
        to = std::min({to, mine.Frames(), ref.Frames()});
        double d = 0, r = 0;
        for (size_t i = size_t(from) * 2; i < size_t(to) * 2; ++i) {
            double e = double(mine.samples[i]) - ref.samples[i];
            d += e * e;
            r += double(ref.samples[i]) * ref.samples[i];
        }
        EXPECT_GT(r, 0.0);
        return 10.0 * std::log10(std::max(d, 1e-12) / r);
    }
    // Frames of the start's ramp, left out of the comparisons.
    static constexpr uint32_t kRamp = 44100 * PLAT_AUDIO_RAMP_MS / 1000;
    TestScratch dir{"sox"};
    std::string mixed;
};

TEST_F(PlatAudioSoxTest, TwoVoicesAtLevelsMinus600And0) {
    std::string a = Signal("a.wav", "sine --freq 440 --amp 0.3 --seconds 0.5");
    std::string b = Signal("b.wav", "chirp --channels 2 --freq 100 --freq2 3000 --amp 0.3 --seconds 0.5");
    Wav wa = ReadWav(a), wb = ReadWav(b);
    Open();
    PlatAudioVoice* va = Voice(wa);
    PlatAudioVoice* vb = Voice(wb);
    PlatAudioVoiceSetLevel(va, -600);
    PlatAudioVoicePlay(va, 0);
    PlatAudioVoicePlay(vb, 0);
    PlatAudioRender(wa.Frames());
    PlatAudioClose();
    std::string ref = Sox("-m -v 1 \"|" VY_SOX " -D " + a + " -p gain -6 channels 2\" -v 1 " + b);
    double db = DiffDb(ReadWav(mixed), ReadWav(ref), kRamp, wa.Frames());
    EXPECT_LT(db, -60.0);
    std::printf("levels -600 and 0: %.1f dB\n", db);
}

TEST_F(PlatAudioSoxTest, PanHalfRight) {
    std::string a = Signal("a.wav", "sine --freq 1000 --amp 0.5 --seconds 0.3");
    Wav wa = ReadWav(a);
    Open();
    PlatAudioVoice* v = Voice(wa);
    PlatAudioVoiceSetPan(v, 0.5f);  // left falls to 0.5, right stays
    PlatAudioVoicePlay(v, 0);
    PlatAudioRender(wa.Frames());
    PlatAudioClose();
    std::string ref = Sox(a, "remix 1v0.5 1v1");
    double db = DiffDb(ReadWav(mixed), ReadWav(ref), kRamp, wa.Frames());
    EXPECT_LT(db, -60.0);
    std::printf("pan 0.5: %.1f dB\n", db);
}

TEST_F(PlatAudioSoxTest, VoiceAtHalfRate) {
    // 22,050 frames per second of a 44,100 Hz file: twice as long, an
    // octave down. The edges are left out: there the two resamplers' filters
    // ring against the voice's start and end in their own ways.
    std::string a = Signal("a.wav", "sine --freq 150 --amp 0.5 --seconds 0.4");
    Wav wa = ReadWav(a);
    Open();
    PlatAudioVoice* v = Voice(wa);
    PlatAudioVoiceSetRate(v, 22050);
    PlatAudioVoicePlay(v, 0);
    PlatAudioRender(wa.Frames() * 2);
    EXPECT_FALSE(PlatAudioVoiceIsPlaying(v));
    PlatAudioClose();
    std::string ref = Sox(a, "speed 0.5 rate -v 44100 channels 2");
    double db = DiffDb(ReadWav(mixed), ReadWav(ref), 2000, wa.Frames() * 2 - 2000);
    EXPECT_LT(db, -60.0);
    std::printf("half rate: %.1f dB\n", db);
}

TEST_F(PlatAudioSoxTest, PositionalSourceAt1And10And100Units) {
    // Straight ahead with min 1 and rolloff 1: gains 1, 1/10 and 1/100.
    std::string a = Signal("a.wav", "sine --freq 500 --amp 0.9 --seconds 0.2");
    Wav wa = ReadWav(a);
    for (float d : {1.0f, 10.0f, 100.0f}) {
        Open();
        PlatAudioVoice* v = Voice(wa, PLAT_AUDIO_VOICE_3D);
        PlatAudioVoiceSetDistances(v, 1.0f, 1000.0f);
        PlatAudioVoiceSetPosition(v, Vec3{0, d, 0});
        PlatAudioVoicePlay(v, 0);
        PlatAudioRender(wa.Frames());
        PlatAudioClose();
        char gain[32];
        std::snprintf(gain, sizeof gain, "%.9f", 20.0 * std::log10(1.0 / d));
        std::string ref = Sox(a, std::string("gain ") + gain + " channels 2");
        double db = DiffDb(ReadWav(mixed), ReadWav(ref), kRamp, wa.Frames());
        EXPECT_LT(db, -60.0) << d;
        std::printf("distance %g: %.1f dB\n", d, db);
    }
}

}  // namespace
