// The sound system with its sounds and cache, on the mute device and on the
// two devices over the mixer (silence sink, output read with PlatAudioMix),
// driven by a clock of the test's own. Sound files come from the signal
// generator of Tools/Data/MkSoundSignals.
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/SndCache.h"
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndDsDevice.h"
#include "Engine/Sound/SndInternal.h"
#include "Engine/Sound/SndKitDevice.h"
#include "Engine/Sound/SndSound.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Platform/Audio/PlatAudio.h"
#include "Tests/Engine/Sound/Mp3TestUtil.h"
#include "Tests/Platform/Audio/TestWav.h"
#include "Tests/Support/TestScratch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

uint32_t g_now = 100000;
uint32_t TestClock() { return g_now; }

std::vector<std::u16string> g_errors;
void Capture(int32_t level, const char16_t* text) {
    if (level == 2) g_errors.emplace_back(text);
}

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// Sound files shared by the tests of this binary, made once.
struct Signals {
    std::string dir;
    std::string Make(const std::string& name, const std::string& args) {
        std::string out = dir + "/" + name;
        if (access(out.c_str(), R_OK) == 0) return out;  // made by an earlier test
        std::string cmd = std::string(VY_PYTHON) + " " VY_SOURCE_DIR "/Tools/Data/MkSoundSignals/mksignals.py " + out + " " + args;
        if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
        return out;
    }
};

Signals& Files() {
    static Signals s = [] {
        Signals f{TestScratchForProcess("sndsig")};
        f.Make("stereo1s.wav", "sine --rate 44100 --channels 2 --seconds 1 --freq 440 --amp 0.5");
        f.Make("mono1s.wav", "sine --rate 44100 --channels 1 --seconds 1 --freq 1000 --amp 0.5");
        f.Make("mono250ms.wav", "sine --rate 22050 --channels 1 --seconds 0.25 --freq 500 --amp 0.5");
        f.Make("square.wav", "square --rate 44100 --channels 1 --seconds 0.5 --freq 100 --amp 0.5");
        return f;
    }();
    return s;
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class SndSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("VY_AUDIO_SINK");
        g_now = 100000;
        SndSetClockForTests(TestClock);
        SndCategoryResetForTests();
        g_errors.clear();
        LogAddSink(Capture);
        SndSetMixerSink(PLAT_AUDIO_SINK_SILENCE, nullptr);
        Files();
    }
    void TearDown() override {
        SndShutdown();
        LogRemoveSink(Capture);
        SndSetHardware3d(false);
        SndSetGlobalFocus(false);
        SndSetAppActive(true);
        SndSetQuality(2);
        for (uint32_t c = 0; c < SND_CAT_COUNT; ++c) SndSetCategoryVolume(c, 1.0f);
        SndSetMasterVolume(1.0f);
        SndSetDevice(SND_DEVICE_AUTO);
        SndCategoryResetForTests();
        SndSetClockForTests(nullptr);
        SndCacheSetBudget();
    }

    // Loads a category file where the default category allows `budget` sounds.
    void Categories(int budget) {
        std::string path = scratch.Path("cat.ini");
        std::ofstream f(path, std::ios::binary);
        std::u16string text = u"\uFEFF[music]\nMinSounds=" + Wide(std::to_string(budget)) + u"\nMaxSounds=" +
                              Wide(std::to_string(budget)) + u"\n";
        for (char16_t c : text) f.put(char(c & 0xFF)).put(char(c >> 8));
        f.close();
        SndLoadCategories(Wide(path).c_str());
    }
    void Start(uint32_t device, int budget = 64) {
        Categories(budget);
        SndSetDevice(device);
        SndInit(1);
    }
    // Plays, then lets the sound's file arrive: the disk layer opens files
    // on its own thread, and until then the sound waits in its cache entry.
    static HSound Play(const std::u16string& name, uint32_t flags) {
        HSound h = SndPlay(name.c_str(), flags);
        Settle();
        return h;
    }
    static HSound PlayAt(const std::u16string& name, uint32_t flags, const Vec3& at, float scale) {
        HSound h = SndPlayAt(name.c_str(), flags, at, scale);
        Settle();
        return h;
    }
    // Updates without moving the clock until no cache entry is loading.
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
    void Frame(uint32_t ms) {
        g_now += ms;
        SndUpdate();
    }
    void Frames(uint32_t total, uint32_t step) {
        for (uint32_t t = 0; t < total; t += step) Frame(std::min(step, total - t));
    }
    static std::u16string File(const char* name) { return Wide(Files().dir + "/" + name); }
    // The energy of the left and right channel of the next frames of output,
    // once the mixer's ramp to the latest gains has run (unless `settle` is
    // false: then the frames follow on from the last ones mixed).
    static void Energy(double* left, double* right, uint32_t frames = 2048, bool settle = true) {
        std::vector<int16_t> out(size_t(frames) * 2);
        if (settle) PlatAudioMix(out.data(), std::min(frames, PlatAudioGetRate() * PLAT_AUDIO_RAMP_MS / 1000));
        PlatAudioMix(out.data(), frames);
        *left = *right = 0;
        for (uint32_t i = 0; i < frames; ++i) {
            *left += double(out[2 * i]) * out[2 * i];
            *right += double(out[2 * i + 1]) * out[2 * i + 1];
        }
    }
    static double Rms(uint32_t frames = 2048, bool settle = true) {
        double l, r;
        Energy(&l, &r, frames, settle);
        return std::sqrt((l + r) / (2.0 * frames));
    }
    bool Logged(const std::u16string& text) const {
        for (const std::u16string& e : g_errors)
            if (e.find(text) != std::u16string::npos) return true;
        return false;
    }
    TestScratch scratch{"snd"};
};

TEST(SndLevels, ConversionsAgreeWithPython) {
    // 2000 log10(x) truncated toward zero, computed by Python on the
    // single-precision values the client passes; below 0.01 it is -10000.
    const float values[] = {1.0f, 0.9999f, 0.75f, 0.5f, 0.3333f, 0.1f, 0.05f, 0.0101f, 0.01f, 0.0099f, 0.001f, 0.0f};
    std::string list;
    for (float v : values) list += (list.empty() ? "" : ",") + std::to_string(double(v));
    std::string cmd = std::string(VY_PYTHON) +
                      " -c \"import math,struct\n"
                      "f=lambda x: struct.unpack('f',struct.pack('f',x))[0]\n"
                      "for x in [" + list + "]:\n"
                      "  x=f(x)\n"
                      "  print(-10000 if x < f(0.01) else int(2000*math.log10(x)))\n"
                      "for l in [0,-1,-602,-2000,-4000,-9999,-10000]:\n"
                      "  print(repr(10**(l*0.0005)))\"";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    for (float v : values) {
        int expected = 0;
        ASSERT_EQ(std::fscanf(p, "%d", &expected), 1);
        EXPECT_EQ(SndLinearToLevel(v), expected) << v;
    }
    for (int level : {0, -1, -602, -2000, -4000, -9999, -10000}) {
        double expected = 0;
        ASSERT_EQ(std::fscanf(p, "%lf", &expected), 1);
        EXPECT_NEAR(SndLevelToLinear(level), expected, expected * 1e-6) << level;
    }
    EXPECT_EQ(pclose(p), 0);
    // The examples of the level rule.
    EXPECT_EQ(SndLinearToLevel(0.5f), -602);
    EXPECT_EQ(SndLinearToLevel(0.01f), -4000);
    EXPECT_EQ(SndLinearToLevel(0.0099f), -10000);
}

TEST_F(SndSystemTest, QualityIsClampedAndSetsTheVoiceLimit) {
    struct Case { int set, stored; uint32_t limit; } cases[] = {{7, 4, 92}, {-3, 0, 28}, {3, 3, 60}, {1, 1, 36}};
    for (const Case& c : cases) {
        SndSetQuality(c.set);
        EXPECT_EQ(SndGetQuality(), c.stored) << c.set;
        EXPECT_EQ(SndGetVoiceLimit(), c.limit) << c.set;
        const uint32_t interval[] = {200, 150, 100, 50, 25};
        EXPECT_EQ(SndGetQualityRecord().listenerIntervalSoftware, interval[c.stored]);
    }
}

TEST_F(SndSystemTest, TheDeviceSettingChoosesTheDevice) {
    struct Case { uint32_t setting; bool hardware3d; SndDevice* device; } cases[] = {
        {SND_DEVICE_NONE, false, SndGetNullDevice()}, {SND_DEVICE_MUTE, false, SndGetMuteDevice()},
        {SND_DEVICE_AUTO, false, SndGetKitDevice()},  {SND_DEVICE_AUTO, true, SndGetDsDevice()},
        {SND_DEVICE_KIT, true, SndGetKitDevice()},    {SND_DEVICE_DSOUND, false, SndGetDsDevice()},
    };
    for (const Case& c : cases) {
        SndSetHardware3d(c.hardware3d);
        Start(c.setting);
        EXPECT_EQ(SndGetDevice(), c.device) << c.setting << " " << c.hardware3d;
        EXPECT_EQ(SndIsNullDevice(), c.device == SndGetNullDevice());
        if (c.device == SndGetDsDevice() && c.hardware3d) {
            EXPECT_EQ(SndGet3dMode(), 0);  // the mixer's 64 voices are enough
            EXPECT_EQ(SndCanUseHardware3d(), 1);
        }
        HSound h = Play(File("mono1s.wav"), SND_CAT_EFFECTS);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(SndIsPlaying(h), c.device == SndGetNullDevice() ? 0 : 1);
        HandleClose(h);
        SndShutdown();
        EXPECT_TRUE(SndIsNullDevice());
        SndSetHardware3d(false);
    }
}

TEST_F(SndSystemTest, MuteOneShotEndsAfterOneSecondOfFramesWithAStillListener) {
    // 176,400 bytes at 176,400 bytes per second, and no listener change in
    // any frame (the pre-game screens): the sound still ends on time.
    Start(SND_DEVICE_MUTE);
    for (uint32_t step : {16u, 33u, 250u}) {
        HSound h = Play(File("stereo1s.wav"), SND_CAT_EFFECTS);
        EXPECT_EQ(SndGetStat(0), 1u);
        Frames(990, step);
        EXPECT_EQ(SndIsPlaying(h), 1) << step;
        Frames(10, 10);  // one second of frames: the device has ended the voice
        Frame(1);        // and the next frame reaps it
        EXPECT_EQ(SndIsPlaying(h), 0) << step;
        EXPECT_EQ(SndGetStat(0), 0u);
        EXPECT_EQ(SndSoundOneShotCount(), 0u);
        HandleClose(h);
    }
    // Many short one-shots over time: none is left once their lengths passed.
    for (int i = 0; i < 30; ++i) {
        Play(File("mono250ms.wav"), SND_CAT_INTERFACE | SND_FLAG_FIRE_FORGET);
        Frame(20);
    }
    Frames(300, 20);
    EXPECT_EQ(SndSoundOneShotCount(), 0u);
    EXPECT_EQ(SndCategoryGet(SndCategoryGetDefaultKey())->GetCount(), 0u);
}

TEST_F(SndSystemTest, AHalfTurnOfTheListenerSwapsLeftAndRight) {
    Start(SND_DEVICE_DSOUND);
    // Facing +y, a source at +x is on the right.
    HSound h = PlayAt(File("mono1s.wav"), SND_CAT_EFFECTS, {100, 0, 0}, 0.0f);
    ASSERT_EQ(SndIsPlaying(h), 1);
    double l, r;
    Energy(&l, &r);
    EXPECT_GT(r, 1000 * l);
    // A small move with the same direction keeps the stored listener.
    SndSetListener({3, 0, 0}, {0, 1, 0});
    EXPECT_EQ(SndGetListenerPosition().x, 0.0f);
    // Turning around puts the source on the left.
    SndSetListener({0, 0, 0}, {0, -1, 0});
    Frame(150);
    Energy(&l, &r);
    EXPECT_GT(l, 1000 * r);
    HandleClose(h);
}

TEST_F(SndSystemTest, PositionsMoveOnlyMovableSoundsAndStereoIgnoresThem) {
    Start(SND_DEVICE_DSOUND);
    double l, r;
    // A stereo file played at a position on the right plays without one.
    HSound stereo = PlayAt(File("stereo1s.wav"), SND_CAT_EFFECTS, {100, 0, 0}, 0.0f);
    Energy(&l, &r);
    EXPECT_GT(l, 0.0);
    EXPECT_NEAR(l / r, 1.0, 0.2);
    SndStop(stereo, 0);
    // Only a sound played with 0x800 follows SndSetPosition.
    HSound fixed = PlayAt(File("mono1s.wav"), SND_CAT_EFFECTS, {100, 0, 0}, 0.0f);
    EXPECT_EQ(SndSetPosition(fixed, {-100, 0, 0}), 1);
    Energy(&l, &r);
    EXPECT_GT(r, 1000 * l);
    SndStop(fixed, 0);
    EXPECT_EQ(SndSetPosition(fixed, {0, 0, 0}), 0);  // the sound is gone
    HSound movable = PlayAt(File("mono1s.wav"), SND_CAT_EFFECTS | SND_FLAG_MOVABLE, {100, 0, 0}, 0.0f);
    EXPECT_EQ(SndSetPosition(movable, {-100, 0, 0}), 1);
    Energy(&l, &r);
    EXPECT_GT(l, 1000 * r);
    for (HSound h : {stereo, fixed, movable}) HandleClose(h);
}

TEST_F(SndSystemTest, ChangingHardware3dRestartsTheRunningDevice) {
    Start(SND_DEVICE_AUTO);
    ASSERT_EQ(SndGetDevice(), SndGetKitDevice());
    HSound loop = Play(File("square.wav"), SND_CAT_EFFECTS | SND_FLAG_LOOP);
    SndSetHardware3d(true);
    EXPECT_EQ(SndGetDevice(), SndGetDsDevice());
    EXPECT_EQ(SndGet3dMode(), 0);
    EXPECT_EQ(SndIsPlaying(loop), 0);  // sounds do not survive a restart
    EXPECT_EQ(SndCacheEntryCount(), 0u);
    HSound again = Play(File("square.wav"), SND_CAT_EFFECTS | SND_FLAG_LOOP);
    EXPECT_GT(Rms(), 1000.0);
    SndSetHardware3d(true);  // no change: no restart
    EXPECT_EQ(SndIsPlaying(again), 1);
    SndSetHardware3d(false);
    EXPECT_EQ(SndGetDevice(), SndGetKitDevice());
    for (HSound h : {loop, again}) HandleClose(h);
}

TEST_F(SndSystemTest, DistanceScaleSetsTheVoiceDistances) {
    // Settings (0.3, 100): with its own scale 2 a sound gets minimum 0.6, so
    // at 10 units its gain is 0.6 / (0.6 + 9.4); with the default scale
    // (1080: minimum 324) it plays at full gain.
    for (uint32_t device : {SND_DEVICE_KIT, SND_DEVICE_DSOUND}) {
        Start(device);
        HSound near = PlayAt(File("mono1s.wav"), SND_CAT_EFFECTS, {0, 10, 0}, 0.0f);
        double full = Rms();
        SndStop(near, 0);
        HandleClose(near);
        HSound scaled = PlayAt(File("mono1s.wav"), SND_CAT_EFFECTS, {0, 10, 0}, 2.0f);
        double quiet = Rms();
        EXPECT_NEAR(quiet / full, 0.6 / 10.0, 0.002) << device;
        HandleClose(scaled);
        SndShutdown();
    }
}

// The tuning dialog's distance model: the minimum distance is the factor
// times the default distance, and the roll-off scales the fall beyond it.
TEST_F(SndSystemTest, RolloffSetsTheMinimumDistanceAndTheFall) {
    struct Case {
        float  rolloff, minFactor, defaultDistance;
        double gain;  // at 10 units, against the default settings' full gain
    };
    const Case cases[] = {
        {1.0f, 0.05f, 12.0f, 0.6 / 10.0},
        {2.0f, 0.05f, 12.0f, 0.6 / (0.6 + 2 * 9.4)},
        {0.0f, 0.05f, 12.0f, 1.0},
        {1.0f, 0.3f, 1080.0f, 1.0},
    };
    Start(SND_DEVICE_DSOUND);
    EXPECT_EQ(SndGetOutputKind(), 2u);
    HSound full = PlayAt(File("mono1s.wav"), SND_CAT_EFFECTS, {0, 10, 0}, 0.0f);
    const double reference = Rms();
    SndStop(full, 0);
    HandleClose(full);
    for (const Case& c : cases) {
        SndSetRolloff(c.rolloff, c.minFactor, 12.0f, c.defaultDistance);
        HSound h = PlayAt(File("mono1s.wav"), SND_CAT_EFFECTS, {0, 10, 0}, 0.0f);
        EXPECT_NEAR(Rms() / reference, c.gain, 0.002) << c.rolloff << " " << c.minFactor;
        SndStop(h, 0);
        HandleClose(h);
    }
    SndShutdown();
}

// The options page's capability queries: the mixer offers neither hardware
// 3D nor EAX on any output, and the kind names the device in use.
TEST_F(SndSystemTest, OutputKindAndCapabilities) {
    EXPECT_EQ(SndGetOutputKind(), 4u) << "before start-up";
    for (uint32_t device : {SND_DEVICE_KIT, SND_DEVICE_DSOUND, SND_DEVICE_MUTE}) {
        Start(device);
        EXPECT_EQ(SndGetOutputKind(), device);
        EXPECT_EQ(SndSupportsHardware3d(), 0);
        EXPECT_EQ(SndSupportsEax(), 0);
        SndShutdown();
        EXPECT_EQ(SndGetOutputKind(), 4u);
    }
}

TEST_F(SndSystemTest, InactiveWindowSilencesUnlessGlobalFocus) {
    Start(SND_DEVICE_KIT);
    HSound h = Play(File("square.wav"), SND_CAT_EFFECTS | SND_FLAG_LOOP);
    EXPECT_GT(Rms(), 1000.0);
    SndSetAppActive(false);
    EXPECT_EQ(Rms(), 0.0);
    SndSetGlobalFocus(true);
    SndSetAppActive(false);
    EXPECT_GT(Rms(), 1000.0);
    SndSetGlobalFocus(false);
    SndSetAppActive(false);
    EXPECT_EQ(Rms(), 0.0);
    SndSetAppActive(true);
    EXPECT_GT(Rms(), 1000.0);
    HandleClose(h);  // a loop ends with its last handle
    EXPECT_EQ(SndGetStat(0), 0u);
    EXPECT_EQ(Rms(), 0.0);
}

TEST_F(SndSystemTest, CategoryRampFollowsTheClock) {
    Start(SND_DEVICE_MUTE);
    Frame(10);  // the first ramp update only records the time
    SndRampCategoryVolume(SND_CAT_MUSIC, 1000, 0.0f);
    Frame(20);  // within the update period: nothing yet
    EXPECT_EQ(SndGetCategoryLevel(SND_CAT_MUSIC), 0);
    Frame(480);  // half way
    EXPECT_EQ(SndGetCategoryLevel(SND_CAT_MUSIC), -602);
    SndSetCategoryVolume(SND_CAT_MUSIC, 0.5f);  // the user level adds to the ramp
    EXPECT_EQ(SndGetCategoryLevel(SND_CAT_MUSIC), -1204);
    Frame(600);
    EXPECT_EQ(SndGetCategoryLevel(SND_CAT_MUSIC), -10000 - 602);
    EXPECT_EQ(SndGetCategoryLevel(SND_CAT_EFFECTS), 0);
    SndSetMasterVolume(0.5f);
    Frame(40);
    EXPECT_EQ(SndGetCategoryLevel(SND_CAT_EFFECTS), -602);
}

TEST_F(SndSystemTest, VolumesFromOutsideAreClampedOrRefusedWithALogLine) {
    Start(SND_DEVICE_MUTE);
    HSound h = Play(File("mono1s.wav"), SND_CAT_EFFECTS);
    struct Case {
        const char* what;
        void (*call)(HSound);
        uint32_t category;
        float volume;  // the category's volume afterwards
    } cases[] = {
        {"category above 4", [](HSound) { SndSetCategoryVolume(9, 0.5f); }, 1, 1.0f},
        {"volume above 1", [](HSound) { SndSetCategoryVolume(1, 1.5f); }, 1, 1.0f},
        {"negative volume", [](HSound) { SndSetCategoryVolume(2, -0.5f); }, 2, SndLevelToLinear(-10000)},
        {"not a number", [](HSound) { SndSetCategoryVolume(3, std::numeric_limits<float>::quiet_NaN()); }, 3, 1.0f},
        {"ramp target", [](HSound) { SndRampCategoryVolume(4, 100, 3.0f); }, 4, 1.0f},
        {"ramp category", [](HSound) { SndRampCategoryVolume(5, 100, 0.5f); }, 4, 1.0f},
        {"master", [](HSound) { SndSetMasterVolume(-2.0f); }, 0, 1.0f},
        {"sound volume", [](HSound s) { SndSetVolume(s, 4.0f); }, 0, 1.0f},
        {"rolloff", [](HSound) { SndSet3dSettings(25.0f, 0.3f, 100.0f, 1080.0f); }, 0, 1.0f},
    };
    for (const Case& c : cases) {
        g_errors.clear();
        c.call(h);
        EXPECT_EQ(g_errors.size(), 1u) << c.what;
        EXPECT_EQ(SndGetCategoryVolume(c.category), c.volume) << c.what;
    }
    EXPECT_EQ(SndIsPlaying(h), 1);
    HandleClose(h);
}

TEST_F(SndSystemTest, CacheSharesEntriesByNameWithoutCaseAndByControls) {
    Start(SND_DEVICE_MUTE);
    // The folder's name is kept as it is: only the cache folds case, the
    // disk does not.
    std::u16string lower = File("mono1s.wav");
    std::u16string upper = Wide(Files().dir) + u"/MONO1S.WAV";
    HSound a = Play(lower, SND_CAT_EFFECTS);
    HSound b = Play(upper, SND_CAT_EFFECTS);  // found by key: no file is opened
    EXPECT_EQ(SndCacheEntryCount(), 1u);
    EXPECT_EQ(SndIsPlaying(b), 1);
    HSound c = PlayAt(lower, SND_CAT_EFFECTS, {0, 10, 0}, 0.0f);  // with 3D control
    EXPECT_EQ(SndCacheEntryCount(), 2u);
    // Single instance: not played while the entry has a sound.
    HSound d = Play(lower, SND_CAT_EFFECTS | SND_FLAG_SINGLE);
    EXPECT_EQ(SndIsPlaying(d), 0);
    EXPECT_EQ(SndGetStat(0), 3u);
    for (HSound h : {a, b, c, d}) HandleClose(h);
}

TEST_F(SndSystemTest, MissingFileIsLoggedOnceAndItsSoundsNeverStart) {
    Start(SND_DEVICE_MUTE);
    std::u16string name = Wide(scratch.Path("none.wav"));
    HSound a = Play(name, SND_CAT_EFFECTS);
    HSound b = Play(name, SND_CAT_EFFECTS);
    EXPECT_EQ(SndIsPlaying(a), 0);
    EXPECT_EQ(SndIsPlaying(b), 0);
    EXPECT_EQ(g_errors, std::vector<std::u16string>{u"Sound '" + name + u"' not found"});
    // Data that are not PCM WAV data are refused as well.
    std::ofstream(scratch.Path("junk.wav")) << "not a sound";
    HSound j = Play(Wide(scratch.Path("junk.wav")), SND_CAT_EFFECTS);
    EXPECT_EQ(SndIsPlaying(j), 0);
    for (HSound h : {a, b, j}) HandleClose(h);
    Frame(20);
    EXPECT_EQ(SndSoundLiveCount(), 0u);
}

TEST_F(SndSystemTest, AThrottledLoadIsReadOnceLoadingIsAllowed) {
    // A one-shot effect whose category is silent is not loaded; once the
    // category is heard again the same file plays.
    Start(SND_DEVICE_MUTE);
    SndSetCategoryVolume(SND_CAT_EFFECTS, 0.0f);
    HSound silent = Play(File("mono1s.wav"), SND_CAT_EFFECTS);
    EXPECT_EQ(SndIsPlaying(silent), 0);
    EXPECT_EQ(SndCacheTotalMemory(), 0u);
    Frame(20);
    SndSetCategoryVolume(SND_CAT_EFFECTS, 1.0f);
    HSound heard = Play(File("mono1s.wav"), SND_CAT_EFFECTS);
    EXPECT_EQ(SndIsPlaying(heard), 1);
    EXPECT_EQ(SndCacheTotalMemory(), 88200u);
    // Dialogue is never throttled.
    SndSetCategoryVolume(SND_CAT_DIALOGUE, 0.0f);
    HSound dialogue = Play(File("square.wav"), SND_CAT_DIALOGUE);
    EXPECT_EQ(SndIsPlaying(dialogue), 1);
    for (HSound h : {silent, heard, dialogue}) HandleClose(h);
}

TEST_F(SndSystemTest, EvictionDestroysIdleEntriesOldestFirstUntilBelowTheBudget) {
    Start(SND_DEVICE_MUTE);
    // Three idle entries (the oldest of 88,200 bytes) and one in use.
    for (const char* f : {"mono1s.wav", "stereo1s.wav", "square.wav"}) {
        HSound h = Play(File(f), SND_CAT_EFFECTS);
        SndStop(h, 0);
        HandleClose(h);
    }
    const uint64_t idle = SndCacheTotalMemory();
    EXPECT_EQ(idle, 88200u + 176400u + 44100u);
    HSound inUse = Play(File("mono250ms.wav"), SND_CAT_EFFECTS | SND_FLAG_LOOP);
    const uint64_t all = SndCacheTotalMemory(), used = all - idle;
    EXPECT_EQ(SndCacheIdleCount(), 3u);
    SndCacheSetBudgetForTests(all - 88200u + 1);  // the oldest must go, and only it
    Frame(20);
    EXPECT_EQ(SndCacheEntryCount(), 3u);
    EXPECT_EQ(SndCacheTotalMemory(), all - 88200u);
    SndCacheSetBudgetForTests(0);  // everything idle goes; the entry in use stays
    Frame(20);
    EXPECT_EQ(SndCacheEntryCount(), 1u);
    EXPECT_EQ(SndCacheTotalMemory(), used);
    EXPECT_EQ(SndIsPlaying(inUse), 1);
    HandleClose(inUse);
}

TEST_F(SndSystemTest, AFullPriorityQueueStealsOnlyFromALowerClass) {
    Start(SND_DEVICE_MUTE, 300);
    std::vector<HSound> background;
    for (int i = 0; i < 255; ++i) background.push_back(Play(File("stereo1s.wav"), SND_CAT_BACKGROUND));
    EXPECT_EQ(SndGetStat(0), 255u);
    HSound refused = Play(File("stereo1s.wav"), SND_CAT_BACKGROUND);
    EXPECT_EQ(SndIsPlaying(refused), 0);
    EXPECT_EQ(SndGetStat(0), 255u);
    HSound dialogue = Play(File("stereo1s.wav"), SND_CAT_DIALOGUE);
    EXPECT_EQ(SndIsPlaying(dialogue), 1);
    uint32_t left = 0;
    for (HSound h : background) left += uint32_t(SndIsPlaying(h));
    EXPECT_EQ(left, 254u);
    for (HSound h : background) HandleClose(h);
    for (HSound h : {refused, dialogue}) HandleClose(h);
    SndStopAll(0);
    // Loops are of the highest class whatever their category.
    std::vector<HSound> loops;
    for (int i = 0; i < 256; ++i) loops.push_back(Play(File("mono1s.wav"), SND_CAT_BACKGROUND | SND_FLAG_LOOP));
    EXPECT_EQ(SndGetStat(0), 255u);  // the last did not find room
    HSound late = Play(File("mono1s.wav"), SND_CAT_DIALOGUE);
    EXPECT_EQ(SndIsPlaying(late), 0);
    for (HSound h : loops) HandleClose(h);
    HandleClose(late);
    EXPECT_EQ(SndGetStat(0), 0u);
}

TEST_F(SndSystemTest, PositionalLoopsBeyondTheirCategoryBudgetWaitVirtually) {
    // A budget of 2: of three loops the two nearest sound; moving the
    // listener next to the third gives it a voice in place of the farthest.
    Start(SND_DEVICE_DSOUND, 2);
    HSound a = PlayAt(File("mono1s.wav"), SND_CAT_BACKGROUND | SND_FLAG_LOOP, {0, 10, 0}, 0.0f);
    HSound b = PlayAt(File("mono1s.wav"), SND_CAT_BACKGROUND | SND_FLAG_LOOP, {0, 200, 0}, 0.0f);
    HSound c = PlayAt(File("mono1s.wav"), SND_CAT_BACKGROUND | SND_FLAG_LOOP, {0, 5000, 0}, 0.0f);
    EXPECT_EQ(SndSoundPositionalLoopCount(), 3u);
    Frame(120);  // ranked although the listener stands still
    EXPECT_EQ(SndGetStat(0), 2u);
    EXPECT_EQ(PlatAudioActiveVoices(), 2u);
    SndSetListener({0, 5000, 0}, {0, 1, 0});
    Frame(120);
    EXPECT_EQ(SndGetStat(0), 2u);
    EXPECT_EQ(PlatAudioActiveVoices(), 2u);
    for (HSound h : {a, b, c}) HandleClose(h);
    EXPECT_EQ(SndSoundPositionalLoopCount(), 0u);
    EXPECT_EQ(PlatAudioActiveVoices(), 0u);
}

TEST_F(SndSystemTest, StopWithAFadeLowersTheVoiceToSilenceOverItsTime) {
    Start(SND_DEVICE_KIT);
    HSound h = Play(File("square.wav"), SND_CAT_EFFECTS | SND_FLAG_LOOP);
    const double full = Rms(256);
    SndStop(h, 400);
    EXPECT_EQ(SndIsPlaying(h), 0);
    // The fade steps on the decode thread: each check waits for a pass that
    // saw the frame.
    Frame(200);
    SndThreadSyncForTests();
    EXPECT_NEAR(Rms(256) / full, 0.5, 0.02);
    Frame(200);
    SndThreadSyncForTests();
    EXPECT_EQ(Rms(256), 0.0);
    EXPECT_EQ(SndDecodeFadeCount(), 1u);  // finished, destroyed by the next prune
    Frame(166);
    EXPECT_EQ(SndDecodeFadeCount(), 0u);
    EXPECT_EQ(PlatAudioActiveVoices(), 0u);  // the faded voice was released
    HandleClose(h);
}

// The cache gives a metered sound a level meter that sees the decoded data;
// reads follow playback, starting 200 ms into the sound.
TEST_F(SndSystemTest, AMeteredSoundReadsTheLevelOfItsDecodedData) {
    Start(SND_DEVICE_MUTE);
    HSound h = Play(File("square.wav"), SND_CAT_EFFECTS | SND_FLAG_METER);
    ASSERT_NE(SndIsPlaying(h), 0);
    Frames(100, 20);
    // A half-scale square drives the envelope to its ceiling.
    EXPECT_NEAR(SndGetAmplitude(h), 0.4f, 1e-6f);
    HandleClose(h);
}

// A streamed file whose data end mid-ring plays the rest of the ring as
// silence, once, and stops: no audio of the ring's earlier pass comes back.
TEST_F(SndSystemTest, AStreamThatEndsMidRingPlaysSilenceToTheRingEndAndStops) {
    mp3test::Scratch scratch("sndstream-end");
    mp3test::Signal sig{"sine"};
    sig.channels = 2;
    sig.seconds = 18.0;
    const std::string wav = scratch.dir + "/in.wav";
    mp3test::WriteWav(wav, mp3test::MakeSignal(sig), sig.rate, sig.channels);
    std::vector<uint8_t> mp3 = mp3test::Encode(scratch.dir, "long", wav, "-m j -b 128");
    ASSERT_GT(mp3.size(), 262144u);  // large enough to stream
    const std::string path = scratch.dir + "/long.mp3";
    mp3test::WriteFile(path, mp3);
    Start(SND_DEVICE_KIT);
    HSound h = Play(Wide(path), SND_CAT_EFFECTS);
    // 50 ms frames; each renders its 50 ms and the check mixes the next
    // 50 ms, so a frame plays 100 ms of the sound.
    std::vector<double> rms;
    for (int i = 0; i < 30 * 20 && PlatAudioActiveVoices(); ++i) {
        Frame(50);
        SndThreadSyncForTests();
        rms.push_back(Rms(2205, false));
    }
    EXPECT_EQ(PlatAudioActiveVoices(), 0u);
    size_t lastLoud = 0;
    for (size_t i = 0; i < rms.size(); ++i)
        if (rms[i] > 100.0) lastLoud = i;
    // The sound lasts 18 s: nothing is heard after that.
    EXPECT_NEAR(double(lastLoud) * 0.1, 18.0, 0.3);
    EXPECT_GT(rms.size(), lastLoud + 1);
    HandleClose(h);
}

TEST_F(SndSystemTest, GlobalsTriggersAndMusicState) {
    for (uint32_t k = 0; k < 200; ++k) SndSetGlobalVar(0x1000 + k * 1024, k + 1);  // crowding few buckets
    for (uint32_t k = 0; k < 200; ++k) ASSERT_EQ(SndGetGlobalVar(0x1000 + k * 1024), k + 1);
    SndSetGlobalVar(0x1000, 77);
    EXPECT_EQ(SndGetGlobalVar(0x1000), 77u);
    EXPECT_EQ(SndGetGlobalVar(0xDEAD), 0u);
    static std::vector<uint32_t> fired;
    fired.clear();
    SndAddTrigger([](uint32_t user) { fired.push_back(user); }, 0x55, 9);
    SndFireTrigger(0x55);
    SndFireTrigger(0x56);
    SndRemoveTrigger(0x55);
    SndFireTrigger(0x55);
    EXPECT_EQ(fired, std::vector<uint32_t>{9});
    SndSetMusic(2, 0x30001234);
    SndSetMusicMap(81);
    EXPECT_EQ(SndGetMusicMode(), 2u);
    EXPECT_EQ(SndGetMusicTrack(), 0x30001234u);
    EXPECT_EQ(SndGetGlobalVar(0x9F0460BA), 81u);
    // A start resets the music keys; a shutdown empties the tables.
    Start(SND_DEVICE_MUTE);
    EXPECT_EQ(SndGetMusicMode(), 0u);
    EXPECT_EQ(SndGetGlobalVar(0x1000), 77u);
    EXPECT_EQ(SndGetStat(3), 0u);
    EXPECT_EQ(SndGetStat(9), 0u);
    SndShutdown();
    EXPECT_EQ(SndGetGlobalVar(0x1000), 0u);
}

TEST_F(SndSystemTest, AFrameAfterALongPauseCountsAs200Ms) {
    Start(SND_DEVICE_MUTE);
    Frame(0);  // the previous update was another test's
    Frame(16);
    EXPECT_EQ(SndGetFrameElapsed(), 16u);
    Frame(5000);
    EXPECT_EQ(SndGetFrameElapsed(), 200u);
    EXPECT_FLOAT_EQ(SndGetFrameSeconds(), 0.2f);
}

TEST_F(SndSystemTest, KitOutputFollowsTheGlobalVariables) {
    struct Case { uint32_t fast, winmm, asio; int quality; uint32_t output, buffers; } cases[] = {
        {0, 0, 0, 2, KIT_OUTPUT_DEFAULT, 6}, {0, 0, 0, 0, KIT_OUTPUT_DEFAULT, 8}, {0, 0, 0, 4, KIT_OUTPUT_DEFAULT, 4},
        {1, 0, 0, 1, KIT_OUTPUT_DEFAULT, 4}, {0, 1, 1, 2, KIT_OUTPUT_WINMM, 10}, {0, 0, 1, 2, KIT_OUTPUT_ASIO, 6},
    };
    for (const Case& c : cases) {
        SndSetGlobalVar(0x636FFF0F, c.fast);
        SndSetGlobalVar(0x30311CD0, c.winmm);
        SndSetGlobalVar(0x30027BEA, c.asio);
        SndSetQuality(c.quality);
        Start(SND_DEVICE_KIT);
        EXPECT_EQ(SndKitGetOutput(), c.output);
        EXPECT_EQ(SndKitGetDspBufferCount(), c.buffers);
        SndShutdown();
    }
}

TEST_F(SndSystemTest, DsHardwareCopiesStopAtTheirLimitInMode0) {
    SndSetHardware3d(true);
    Start(SND_DEVICE_DSOUND);
    ASSERT_EQ(SndGet3dMode(), 0);
    SndDevice* dev = SndGetDevice();
    const SndWaveFormat mono = {1, 1, 22050, 44100, 2, 16, 0};
    const int16_t data[4] = {100, 200, 300, 400};
    SndDeviceSound* src = dev->CreateSound(0, &mono, sizeof data, data);
    ASSERT_NE(src, nullptr);
    std::vector<SndDeviceSound*> copies;
    for (uint32_t i = 0; i < SndDsGetHardwareBufferLimit(); ++i) copies.push_back(dev->DuplicateSound(src));
    for (SndDeviceSound* c : copies) ASSERT_NE(c, nullptr);
    EXPECT_EQ(dev->GetHardwareBufferCount(), 256);
    EXPECT_EQ(dev->DuplicateSound(src), nullptr);
    EXPECT_EQ(dev->ReleaseSound(copies.back()), 0);
    copies.pop_back();
    SndDeviceSound* again = dev->DuplicateSound(src);
    EXPECT_NE(again, nullptr);
    copies.push_back(again);
    for (SndDeviceSound* c : copies) dev->ReleaseSound(c);
    EXPECT_EQ(dev->GetHardwareBufferCount(), 0);
    dev->ReleaseSound(src);
}

TEST_F(SndSystemTest, DsRefusedDescriptionFallsBackTo20Bytes) {
    Start(SND_DEVICE_DSOUND);
    EXPECT_EQ(SndDsGetDescriptionSize(), 36u);
    const SndWaveFormat mono = {1, 1, 22050, 44100, 2, 16, 0};
    SndDsFailNextCreations(1);
    SndDeviceSound* s = SndGetDevice()->CreateSound(0, &mono, 64, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SndDsGetDescriptionSize(), 20u);
    SndDsFailNextCreations(1);  // the 36-byte form is not tried again
    SndDeviceSound* t = SndGetDevice()->CreateSound(0, &mono, 64, nullptr);
    EXPECT_NE(t, nullptr);
    SndDsFailNextCreations(0);
    SndGetDevice()->ReleaseSound(s);
    SndGetDevice()->ReleaseSound(t);
    // A format the mixer does not play is refused with the device's message.
    const SndWaveFormat eight = {1, 1, 22050, 22050, 1, 8, 0};
    g_errors.clear();
    EXPECT_EQ(SndGetDevice()->CreateSound(0, &eight, 64, nullptr), nullptr);
    ASSERT_EQ(g_errors.size(), 1u);
    EXPECT_EQ(Narrow(g_errors[0]).rfind("DsDevice::CreateSound() failed", 0), 0u);
}

}  // namespace

namespace {

// A run as the client makes one without its user interface: sound files by
// archive file name, five categories, a listener that moves and turns, a
// music ramp and a shutdown; first on the mute device with a still
// listener, then on the DirectSound device writing the mixer's WAV sink.
class SndHeadlessRun : public SndSystemTest {
protected:
    void SetUp() override {
        SndSystemTest::SetUp();
        uint32_t error = 0;
        archive = FileOpenArchive(Wide(scratch.Path("sounds.dat")).c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, &error,
                                  nullptr);
        ASSERT_NE(archive, nullptr) << error;
        FileSetDefaultArchive(archive);
        // One file per category: 0.1 s tones of 8 to 48 kHz, mono and stereo.
        const char* signals[] = {
            "sine --rate 8000 --channels 1 --seconds 0.1 --freq 300",
            "chirp --rate 22050 --channels 1 --seconds 0.1 --freq 200 --freq2 2000",
            "noise --rate 44100 --channels 2 --seconds 0.1 --amp 0.3",
            "square --rate 48000 --channels 2 --seconds 0.1 --freq 150 --amp 0.3",
            "sine --rate 11025 --channels 1 --seconds 0.1 --freq 700",
        };
        for (uint32_t i = 0; i < 5; ++i) Store(kFirstId + i, Files().Make("cat" + std::to_string(i) + ".wav", signals[i]));
        Store(kLoopId, File("mono1s.wav"));
        Store(kMusicId, File("square.wav"));
    }
    void TearDown() override {
        SndShutdown();
        FileSetDefaultArchive(nullptr);
        if (archive) HandleClose(archive);
        SndSystemTest::TearDown();
    }
    void Store(uint32_t id, const std::string& path) { Store(id, Wide(path)); }
    void Store(uint32_t id, const std::u16string& path) {
        std::ifstream in(Narrow(path), std::ios::binary);
        std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        char16_t name[4];
        FileNameFromId(id, name);
        uint32_t error = 0;
        HFile f = FileOpen(name, FILE_FLAG_WRITE, &error);
        ASSERT_NE(f, nullptr) << error;
        FileWrite(f, bytes.data(), uint32_t(bytes.size()));
        HandleClose(f);
    }
    static std::u16string Name(uint32_t id) {
        char16_t name[4];
        FileNameFromId(id, name);
        return name;
    }
    // 200 one-shots, one every 10 ms frame, cycling through the categories.
    void TwoHundredOneShots(bool moveListener) {
        for (uint32_t i = 0; i < 200; ++i) {
            uint32_t category = i % 5;
            Play(Name(kFirstId + category), category | SND_FLAG_FIRE_FORGET);
            if (moveListener) SndSetListener({float(i) * 10.0f, 0, 0}, {0, 1, 0});
            Frame(10);
        }
    }
    static constexpr uint32_t kFirstId = 5001, kLoopId = 5010, kMusicId = 5011;
    HArchive archive = nullptr;
};

TEST_F(SndHeadlessRun, StillListenerEndsEveryOneShotOnTheMuteDevice) {
    Start(SND_DEVICE_MUTE);
    TwoHundredOneShots(false);
    Frames(200, 10);  // the last one's 0.1 s and one frame more
    EXPECT_EQ(SndSoundOneShotCount(), 0u);
    EXPECT_EQ(SndSoundLiveCount(), 0u);
    EXPECT_EQ(SndCategoryGet(SndCategoryGetDefaultKey())->GetCount(), 0u);
    EXPECT_EQ(SndCacheEntryCount(), 5u);
    EXPECT_TRUE(g_errors.empty()) << Narrow(g_errors[0]);
}

TEST_F(SndHeadlessRun, DirectSoundRunWritesWhatTheSceneMakes) {
    const std::string wavPath = scratch.Path("run.wav");
    SndSetMixerSink(PLAT_AUDIO_SINK_WAV, wavPath.c_str());
    Start(SND_DEVICE_DSOUND);
    Frame(0);
    const uint32_t t0 = g_now;
    // 0 - 2 s: the one-shots, with the listener walking along +x.
    TwoHundredOneShots(true);
    SndSetListener({0, 0, 0}, {0, 1, 0});
    Frame(10);
    // A loop on the listener's right from 2 s; the one-shots are over.
    HSound loop = PlayAt(Name(kLoopId), SND_CAT_EFFECTS | SND_FLAG_LOOP, {100, 0, 0}, 0.0f);
    Frames(390, 10);  // to 2.4 s
    EXPECT_EQ(SndSoundOneShotCount(), 0u);
    // Turned around at 2.4 s: the loop is on the left.
    SndSetListener({0, 0, 0}, {0, -1, 0});
    Frames(400, 10);  // to 2.8 s
    // Music from 2.8 s, ramped to silence over 0.5 s from 3.0 s.
    HSound music = Play(Name(kMusicId), SND_CAT_MUSIC | SND_FLAG_LOOP);
    Frames(200, 10);
    SndRampCategoryVolume(SND_CAT_MUSIC, 500, 0.0f);
    Frames(600, 10);  // to 3.6 s
    HandleClose(loop);
    Frames(400, 10);  // to 4.0 s
    EXPECT_EQ(PlatAudioActiveVoices(), 1u);  // the silenced music
    HandleClose(music);
    EXPECT_EQ(PlatAudioActiveVoices(), 0u);
    EXPECT_EQ(g_now - t0, 4000u);
    SndShutdown();

    Wav w = ReadWav(wavPath);
    ASSERT_EQ(w.channels, 2u);
    ASSERT_EQ(w.rate, 44100u);
    // The file follows the frame clock: 4 s of frames.
    EXPECT_EQ(w.Frames(), 4000u * 441u / 10u);
    auto energy = [&](uint32_t fromMs, uint32_t toMs, int channel) {
        double e = 0;
        for (uint32_t f = fromMs * 441 / 10; f < toMs * 441 / 10 && f < w.Frames(); ++f) {
            double v = w.samples[size_t(f) * 2 + size_t(channel)];
            e += v * v;
        }
        return e;
    };
    // The one-shots were heard.
    EXPECT_GT(energy(0, 2000, 0), 0.0);
    // The loop on the right, then after the turn on the left.
    EXPECT_GT(energy(2200, 2400, 1), 1000 * energy(2200, 2400, 0));
    EXPECT_GT(energy(2600, 2800, 0), 1000 * energy(2600, 2800, 1));
    // The ramp: music fades and is silent once it is over; with the loop
    // gone nothing is heard.
    EXPECT_GT(energy(2900, 3000, 1), 0.0);
    EXPECT_EQ(energy(3700, 4000, 0) + energy(3700, 4000, 1), 0.0);
}

}  // namespace
