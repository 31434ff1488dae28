// A run through the sound system with the mixer's WAV sink: a scratch archive
// holding a tone, the sound clock driven by the test, and the sink's file
// read back as energy per stretch of milliseconds.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/SndCache.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndInternal.h"
#include "Platform/Audio/PlatAudio.h"
#include "Tests/Platform/Audio/TestWav.h"
#include "Tests/Support/TestScratch.h"

namespace sndwav {

inline std::vector<std::string>& Errors() {
    static std::vector<std::string> e;
    return e;
}
inline void ErrorSink(int32_t level, const char16_t* text) {
    if (level < LOG_LEVEL_ERROR) return;
    std::string s;
    for (; *text; ++text) s.push_back(char(*text));
    Errors().push_back(s);
}
inline uint32_t& Now() {
    static uint32_t now = 100000;
    return now;
}
inline uint32_t Clock() { return Now(); }

// A minute of a 440 Hz tone, 16-bit mono at 22050 Hz: far longer than a run,
// so that only a stop silences it.
constexpr uint32_t kToneMs = 60000;
inline std::string Tone() {
    const uint32_t n = kToneMs / 1000 * 22050;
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

class WavRun : public ::testing::Test {
protected:
    TestScratch scratch{"sndwav"};
    HArchive archive = nullptr;
    std::string wavPath;
    // Stores the tone in the scratch folder under `file`, opens the sound
    // system on the WAV sink; the tone's path is in `tonePath`.
    std::u16string tonePath;
    void Start(const char* file) {
        archive = FileOpenArchive(scratch.WPath("Vy.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr, nullptr);
        ASSERT_NE(archive, nullptr);
        FileSetDefaultArchive(archive);
        Now() = 100000;
        SndSetClockForTests(Clock);
        const std::string tone = Tone();
        tonePath = scratch.WPath(file);
        HFile f = FileOpen(tonePath.c_str(), FILE_FLAG_WRITE, nullptr);
        ASSERT_NE(f, nullptr);
        FileWrite(f, tone.data(), uint32_t(tone.size()));
        HandleClose(f);
        wavPath = scratch.Path("run.wav");
        SndSetMixerSink(PLAT_AUDIO_SINK_WAV, wavPath.c_str());
        {
            std::ofstream c(scratch.Path("cat.ini"), std::ios::binary);
            const std::u16string text = u"\uFEFF[music]\nMinSounds=64\nMaxSounds=64\n";
            for (char16_t ch : text) c.put(char(ch & 0xFF)).put(char(ch >> 8));
        }
        SndLoadCategories(scratch.WPath("cat.ini").c_str());
        SndSetDevice(SND_DEVICE_DSOUND);
        Errors().clear();
        LogAddSink(ErrorSink);
        SndInit(1);
        SndSetListener({0, 0, 0}, {0, 1, 0});
        Frame(0);
        t0 = Now();
    }
    // Closes the sound system (the WAV file complete) and reads it back.
    Wav Finish() {
        SndShutdown();
        LogRemoveSink(ErrorSink);
        for (const std::string& e : Errors()) ADD_FAILURE() << e;
        Wav w = ReadWav(wavPath);
        EXPECT_EQ(w.rate, 44100u);
        EXPECT_EQ(w.channels, 2u);
        return w;
    }
    void TearDown() override {
        SndShutdown();
        LogRemoveSink(ErrorSink);
        SndSetMixerSink(PLAT_AUDIO_SINK_SILENCE, nullptr);
        SndSetDevice(SND_DEVICE_AUTO);
        SndSetClockForTests(nullptr);
        FileSetDefaultArchive(nullptr);
        if (archive) HandleClose(archive);
    }
    uint32_t t0 = 0;
    uint32_t Elapsed() const { return Now() - t0; }
    static void Frame(uint32_t ms) {
        Now() += ms;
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
    // Runs frames until no sound plays or fades any more: the decoder's
    // thread fades against the sound clock and a faded voice is let go at a
    // later frame. Each frame waits for the decoder's passes over it: left
    // to its own pace (a fade pass every 50 ms of real time) the thread
    // could fall a whole tone behind the frames on a loaded machine.
    void WaitSilent() {
        timespec start, now;
        clock_gettime(CLOCK_MONOTONIC, &start);
        while ((SndDecodeFadeCount() || PlatAudioActiveVoices()) && Elapsed() < kToneMs) {
            Frame(5);
            SndThreadSyncForTests();
            clock_gettime(CLOCK_MONOTONIC, &now);
            if (now.tv_sec - start.tv_sec > 60) break;
        }
        ASSERT_LT(Elapsed() + 500, kToneMs) << "the sound was not stopped";
    }
    static double Energy(const Wav& w, uint32_t fromMs, uint32_t toMs) {
        double e = 0;
        for (uint32_t f = fromMs * 441 / 10; f < toMs * 441 / 10 && f < w.Frames(); ++f)
            for (uint32_t c = 0; c < 2; ++c) e += double(w.samples[size_t(f) * 2 + c]) * w.samples[size_t(f) * 2 + c];
        return e;
    }
};

}  // namespace sndwav
