// The ambient sound layer through the sound system: what the mixer's WAV
// sink holds while the listener stands by an emitter and after it walks
// away (the emitter's sound stopped with a fade, and silent once it ends).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <thread>
#include <time.h>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Props/SoundLayer.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/SndCache.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndInternal.h"
#include "Platform/Audio/PlatAudio.h"
#include "Tests/Platform/Audio/TestWav.h"
#include "Tests/Support/TestScratch.h"

namespace {

std::vector<std::string> g_errors;
void Sink(int32_t level, const char16_t* text) {
    if (level < LOG_LEVEL_ERROR) return;
    std::string s;
    for (; *text; ++text) s.push_back(char(*text));
    g_errors.push_back(s);
}

uint32_t g_now = 100000;
uint32_t Clock() { return g_now; }

// Three seconds of a 440 Hz tone, 16-bit mono at 22050 Hz: longer than the run.
std::string Tone() {
    const uint32_t n = 3 * 22050;
    std::string w = "RIFF";
    auto le = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) w.push_back(char((v >> (8 * i)) & 0xFF));
    };
    le(36 + n * 2, 4);
    w += "WAVEfmt ";
    le(16, 4), le(1, 2), le(1, 2), le(22050, 4), le(44100, 4), le(2, 2), le(16, 2);
    w += "data";
    le(n * 2, 4);
    for (uint32_t i = 0; i < n; ++i) le(uint32_t(int16_t(12000 * std::sin(2 * 3.14159265 * 440 * i / 22050.0))), 2);
    return w;
}

class SoundLayerWav : public ::testing::Test {
protected:
    TestScratch scratch{"soundlayer"};
    HArchive archive = nullptr;
    void SetUp() override {
        archive = FileOpenArchive(scratch.WPath("Vy.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr, nullptr);
        ASSERT_NE(archive, nullptr);
        FileSetDefaultArchive(archive);
        g_now = 100000;
        SndSetClockForTests(Clock);
        const std::string tone = Tone();
        HFile f = FileOpen(u"brook.wav", FILE_FLAG_WRITE, nullptr);
        ASSERT_NE(f, nullptr);
        FileWrite(f, tone.data(), uint32_t(tone.size()));
        HandleClose(f);
    }
    void TearDown() override {
        SndShutdown();
        SndSetMixerSink(PLAT_AUDIO_SINK_SILENCE, nullptr);
        SndSetDevice(SND_DEVICE_AUTO);
        SndSetClockForTests(nullptr);
        FileSetDefaultArchive(nullptr);
        if (archive) HandleClose(archive);
    }
    static void Frame(uint32_t ms) {
        g_now += ms;
        SndUpdate();
    }
    // Lets a played file arrive: the disk layer reads on its own thread.
    static void Settle() {
        timespec start, now;
        clock_gettime(CLOCK_MONOTONIC, &start);
        while (SndCacheLoadingCount()) {
            SndUpdate();
            std::this_thread::yield();
            clock_gettime(CLOCK_MONOTONIC, &now);
            if (now.tv_sec - start.tv_sec > 20) {
                ADD_FAILURE() << "a sound file did not arrive";
                return;
            }
        }
    }
};

TEST_F(SoundLayerWav, TheEmittersSoundIsHeardBesideItAndFadesToSilenceAway) {
    const std::string wavPath = scratch.Path("layer.wav");
    SndSetMixerSink(PLAT_AUDIO_SINK_WAV, wavPath.c_str());
    {
        std::ofstream f(scratch.Path("cat.ini"), std::ios::binary);
        const std::u16string text = u"\uFEFF[music]\nMinSounds=64\nMaxSounds=64\n";
        for (char16_t c : text) f.put(char(c & 0xFF)).put(char(c >> 8));
    }
    SndLoadCategories(scratch.WPath("cat.ini").c_str());
    SndSetDevice(SND_DEVICE_DSOUND);
    g_errors.clear();
    LogAddSink(Sink);
    SndInit(1);
    SndSetListener({0, 0, 0}, {0, 1, 0});
    SoundLayer* layer = SoundCreateEmpty();
    ArrayAdd(&layer->emitters, SoundEmitter{SoundNameIntern(u"brook.wav"), nullptr, 0, 0, 100 * 100, 100 * 100,
                                            500 * 500});
    Frame(0);
    const uint32_t t0 = g_now;
    constexpr uint32_t kLeave = 400;
    while (g_now - t0 < kLeave) {
        SoundUpdate(layer, Vec3{0, 0, 0});
        Settle();
        Frame(10);
    }
    // Away: the layer stops the emitter's sound with a fade of a second,
    // which the decoder's thread carries out against the sound clock. The
    // tone would go on for three seconds without it.
    while (g_now - t0 < kLeave + 1100) {
        SoundUpdate(layer, Vec3{5000, 0, 0});
        Frame(10);
    }
    timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    // With the clock held past the fade's end, wait for the decoder's thread
    // to bring the voice to silence (a few frames mixed aside show it).
    for (;;) {
        int16_t probe[2 * 64];
        PlatAudioMix(probe, 64);
        bool silent = true;
        for (int16_t v : probe) silent = silent && v == 0;
        if (silent) break;
        std::this_thread::yield();
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec > 20) {
            ADD_FAILURE() << "the fade did not end";
            break;
        }
    }
    const uint32_t faded = g_now - t0;
    while (g_now - t0 < faded + 400) {
        SoundUpdate(layer, Vec3{5000, 0, 0});
        Frame(10);
    }
    SoundDestroy(layer);
    SndShutdown();
    LogRemoveSink(Sink);
    for (const std::string& e : g_errors) ADD_FAILURE() << e;
    EXPECT_EQ(SoundNamePoolCount(), 0u);

    Wav w = ReadWav(wavPath);
    ASSERT_EQ(w.rate, 44100u);
    ASSERT_EQ(w.channels, 2u);
    auto energy = [&](uint32_t fromMs, uint32_t toMs) {
        double e = 0;
        for (uint32_t f = fromMs * 441 / 10; f < toMs * 441 / 10 && f < w.Frames(); ++f)
            for (uint32_t c = 0; c < 2; ++c) e += double(w.samples[size_t(f) * 2 + c]) * w.samples[size_t(f) * 2 + c];
        return e;
    };
    // Beside the emitter at full volume; still heard just after leaving (the
    // fade can have lowered it by at most 2% there); silence once the fade
    // is over.
    EXPECT_GT(energy(100, 300), 1e6);
    EXPECT_GT(energy(kLeave, kLeave + 20), 0.5 * energy(100, 120));
    EXPECT_EQ(energy(faded + 10, faded + 400), 0.0);
    EXPECT_GE(w.Frames(), (faded + 390) * 441 / 10);
    EXPECT_LT(faded + 400, 3000u) << "the tone ended by itself";
}

}  // namespace
