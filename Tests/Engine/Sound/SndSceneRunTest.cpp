// A headless run of the sound system on the DirectSound device writing the
// mixer's WAV sink: a sound script (assembled by Tools/Data/MkSoundScripts/sndasm.py)
// that varies and sequences 20 sounds, meters them and chooses an
// environment; a looping MPEG file with a trim header that crosses its loop
// points without a click; and a fade-out.
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/SndCache.h"
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndEnv.h"
#include "Engine/Sound/SndInternal.h"
#include "Platform/Audio/PlatAudio.h"
#include "Tests/Platform/Audio/TestWav.h"
#include "Tests/Support/TestScratch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <time.h>

namespace {

uint32_t g_now = 100000;
uint32_t TestClock() { return g_now; }

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

constexpr uint32_t kPlays = 0x5C0001;  // the global the script counts its plays in

// The script: 20 plays of four tones, each a different tone than the last,
// with random pitch, volume and pan, metered, 100 ms apart, in environment
// preset 1; the end once every child is done.
const char kScript[] = R"(
string tone0.wav
string tone1.wav
string tone2.wav
string tone3.wav
    push 0
    store 0          # plays so far
    drop
    push 0
    store 1          # the tone last played
    drop
    push 1
    preset
next:
    load 0
    push 20
    less
    jz done
    push 90
    push 110
    random
    pitch
    push 60
    push 100
    random
    volume
    push -50
    push 50
    random
    pan
    meter
    load 1
    push 0
    push 3
    randomother
    store 1
    play
    load 0
    push 1
    add
    store 0
    push 0x5C0001
    setglobal
    push 100
    wait
    jump next
done:
    waitchildren
    end
)";

class SndSceneRun : public ::testing::Test {
protected:
    void SetUp() override {
        g_now = 100000;
        SndSetClockForTests(TestClock);
        SndCategoryResetForTests();
        for (int i = 0; i < 4; ++i)
            Run("MkSoundSignals/mksignals.py " + scratch.Path("tone" + std::to_string(i) + ".wav") +
                " sine --rate 22050 --channels 1 --seconds 0.08 --freq " + std::to_string(300 + 150 * i));
        // 441 Hz at 44.1 kHz: exactly 441 periods a second, so a sample-exact
        // loop of it is seamless.
        Run("MkSoundSignals/mksignals.py " + scratch.Path("loop.wav") +
            " sine --rate 44100 --channels 1 --seconds 1 --freq 441 --amp 0.5");
        Run("MkSoundScripts/mktrimmed.py " + scratch.Path("loop.wav") + " " + scratch.Path("loop.mp3") + " -m m -b 128");
        std::ofstream(scratch.Path("scene.txt")) << kScript;
        Run("MkSoundScripts/sndasm.py " + scratch.Path("scene.txt") + " " + scratch.Path("scene.snd"));
        WriteText("eax.ini", u"[Open]\nRoomEffect=-9000\n[Hall]\nRoomEffect=-500\nDecayTime=3.5\n");
        // Room for every sound of the scene in the default category.
        WriteText("cat.ini", u"[music]\nMinSounds=32\nMaxSounds=32\n");
    }
    void TearDown() override {
        SndShutdown();
        SndSetDevice(SND_DEVICE_AUTO);
        SndCategoryResetForTests();
        SndSetClockForTests(nullptr);
    }
    void WriteText(const char* name, const std::u16string& text) {
        std::ofstream f(scratch.Path(name), std::ios::binary);
        for (char16_t c : u"\uFEFF" + text) f.put(char(c & 0xFF)).put(char(c >> 8));
    }
    void Run(const std::string& tool) {
        const std::string cmd = std::string(VY_PYTHON) + " " VY_SOURCE_DIR "/Tools/Data/" + tool;
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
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
    static void Frames(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 10) {
            g_now += 10;
            SndUpdate();
            Settle();
            SndThreadSyncForTests();
        }
    }
    TestScratch scratch{"sndscene"};
};

TEST_F(SndSceneRun, AScriptALoopAndAFadeOnTheWavSink) {
    const std::string wavPath = scratch.Path("run.wav");
    SndSetMixerSink(PLAT_AUDIO_SINK_WAV, wavPath.c_str());
    ASSERT_EQ(SndEnvLoadPresets(Wide(scratch.Path("eax.ini")).c_str()), 1);
    SndLoadCategories(Wide(scratch.Path("cat.ini")).c_str());
    SndSetDevice(SND_DEVICE_DSOUND);
    SndInit(7);
    Frames(10);

    // 0 - 2.5 s: the script's 20 plays, 100 ms apart.
    SndSetGlobalVar(kPlays, 0);
    HSound scene = SndPlay(Wide(scratch.Path("scene.snd")).c_str(), SND_CAT_EFFECTS);
    Settle();
    float loudest = 0;
    int32_t room = 0;
    float decay = 0;
    for (int i = 0; i < 250 && SndIsPlaying(scene); ++i) {
        Frames(10);
        loudest = std::max(loudest, SndGetAmplitude(scene));
        // A listener update (the listener stands still here) blends the
        // presets of the sources: the script, once it chose one.
        SndEnvUpdate();
        if (SndIsPlaying(scene)) {
            room = SndEnvCurrentForTests().v[0].i;
            decay = SndEnvCurrentForTests().v[4].f;
        }
    }
    EXPECT_EQ(SndGetGlobalVar(kPlays), 20u);
    EXPECT_EQ(SndIsPlaying(scene), 0) << "the script ended with its last child";
    EXPECT_GT(loudest, 0.0f) << "the metered children report their level";
    EXPECT_EQ(room, -500) << "the script chose the hall";
    EXPECT_FLOAT_EQ(decay, 3.5f);
    HandleClose(scene);
    const uint32_t loopStart = g_now;

    // Then a 1 s looping file for 3 s, and a 0.5 s fade-out.
    // Music of the music category; a looping trimmed file is decoded whole
    // (never streamed), so its loop is sample-exact.
    HSound loop = SndPlay(Wide(scratch.Path("loop.mp3")).c_str(), SND_CAT_MUSIC | SND_FLAG_LOOP);
    Settle();
    const uint32_t playing = g_now;
    Frames(3000);
    SndStop(loop, 500);
    const uint32_t fade = g_now;
    Frames(800);
    EXPECT_EQ(SndIsPlaying(loop), 0);
    HandleClose(loop);
    SndShutdown();

    Wav w = ReadWav(wavPath);
    ASSERT_EQ(w.rate, 44100u);
    ASSERT_EQ(w.channels, 2u);
    auto at = [&](uint32_t clock) { return size_t(clock - 100000) * 441 / 10; };
    double sceneEnergy = 0;
    for (size_t f = at(100010); f < at(loopStart) && f < w.Frames(); ++f) sceneEnergy += std::abs(w.samples[f * 2]);
    EXPECT_GT(sceneEnergy, 0.0) << "the script's sounds were heard";

    // The loop: find where the tone starts, then no step between two
    // samples may be larger than the sine's own steepest step allows,
    // across the loop points included.
    size_t first = at(playing) > 2000 ? at(playing) - 2000 : 0;
    while (first < w.Frames() && std::abs(w.samples[first * 2]) < 200) ++first;
    ASSERT_LT(first, w.Frames());
    const size_t last = first + 44100 * 2 + 44100 / 2;  // 2.5 s of it: two loop points
    ASSERT_LT(last, w.Frames());
    int worst = 0, peak = 0;
    for (size_t f = first + 1; f < last; ++f) {
        worst = std::max(worst, std::abs(int(w.samples[f * 2]) - int(w.samples[(f - 1) * 2])));
        peak = std::max(peak, std::abs(int(w.samples[f * 2])));
    }
    const double steepest = peak * 2 * M_PI * 441 / 44100;
    EXPECT_GT(peak, 1000) << "the loop was heard";
    EXPECT_LT(worst, 1.5 * steepest + 64) << "a click at a loop point";

    // The fade: quieter over its half second, and silent after it.
    auto level = [&](uint32_t from, uint32_t to) {
        int m = 0;
        for (size_t f = at(from); f < at(to) && f < w.Frames(); ++f) m = std::max(m, std::abs(int(w.samples[f * 2])));
        return m;
    };
    EXPECT_LT(level(fade + 350, fade + 450), level(fade - 100, fade) / 2);
    EXPECT_EQ(level(fade + 600, fade + 800), 0);
}

}  // namespace
