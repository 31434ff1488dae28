// Environment presets and occlusion: preset files read from profile text,
// the blend of the presets that playing scripts chose, and each sound's own
// record with a line-of-sight test of the test's own. Runs on the mute
// device with a clock of the test's own.
#include "Engine/Sound/SndEnv.h"

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Log.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/SndCache.h"
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/SndInternal.h"
#include "Engine/Sound/SndScript.h"
#include "Tests/Support/TestScratch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

namespace {

uint32_t g_now = 100000;
uint32_t TestClock() { return g_now; }

std::vector<std::u16string> g_errors;
void Capture(int32_t level, const char16_t* text) {
    if (level == 2) g_errors.emplace_back(text);
}

// The line of sight of the test: every trace hits after `clear` of the way.
int   g_traces = 0;
float g_clear = 1.0f;
bool  g_mapLoaded = true;
bool  MapLoaded() { return g_mapLoaded; }
bool  Trace(const Vec3&, const Vec3&, uint32_t flags, float* clear) {
    EXPECT_EQ(flags, 0x1Cu);
    ++g_traces;
    *clear = g_clear;
    return g_clear < 1.0f;
}

class SndEnvTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The main event context the sound system runs in (its random
        // generator spaces the sight tests).
        context = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(context);
        g_now = 100000;
        g_errors.clear();
        g_traces = 0;
        g_clear = 1.0f;
        g_mapLoaded = true;
        LogAddSink(Capture);
        SndSetClockForTests(TestClock);
        SndCategoryResetForTests();
        SndSetDevice(SND_DEVICE_MUTE);
        SndInit(1);
        const SndSightHooks hooks{MapLoaded, Trace};
        SndEnvSetSightHooks(&hooks);
    }
    void TearDown() override {
        SndEnvSetSightHooks(nullptr);
        SndSetEax(false);
        SndSetQuality(2);
        SndShutdown();
        LogRemoveSink(Capture);
        SndSetDevice(SND_DEVICE_AUTO);
        SndCategoryResetForTests();
        SndSetClockForTests(nullptr);
        ExeSetContext(nullptr);
        PropDestroy(context);
    }
    std::u16string WriteText(const char* name, const std::u16string& text) {
        const std::string path = scratch.Path(name);
        std::ofstream f(path, std::ios::binary);
        const std::u16string bom = u"\uFEFF" + text;
        for (char16_t c : bom) f.put(char(c & 0xFF)).put(char(c >> 8));
        return std::u16string(path.begin(), path.end());
    }
    static void Frame(uint32_t ms) {
        g_now += ms;
        SndUpdate();
    }
    static bool Logged(const std::u16string& text) {
        for (const std::u16string& e : g_errors)
            if (e.find(text) != std::u16string::npos) return true;
        return false;
    }
    PropBlock*  context = nullptr;
    TestScratch scratch{"sndenv"};
};

TEST_F(SndEnvTest, PresetFilesAppendTheirSectionsAndMissingKeysTakeTheDefaults) {
    EXPECT_EQ(SndEnvLoadPresets(WriteText("a.ini", u"[A]\nRoomEffect=-500\nDecayTime=2.5\nReflectionsPan=0.5,-0.5,0.25\n"
                                                   u"[B]\nReverb=5000\nEchoTime=0.01\n").c_str()),
              1);
    ASSERT_EQ(SndEnvPresetCountForTests(), 2u);
    const SndEnvironment& a = SndEnvPresetForTests(0);
    EXPECT_EQ(a.v[0].i, -500);
    EXPECT_FLOAT_EQ(a.v[4].f, 2.5f);
    EXPECT_FLOAT_EQ(a.v[9].f, 0.5f);
    EXPECT_FLOAT_EQ(a.v[10].f, -0.5f);
    EXPECT_FLOAT_EQ(a.v[11].f, 0.25f);
    EXPECT_EQ(a.v[1].i, -100) << "a key the section lacks takes its default";

    EXPECT_EQ(SndEnvLoadPresets(WriteText("b.ini", u"[Empty]\n").c_str()), 1);
    ASSERT_EQ(SndEnvPresetCountForTests(), 3u) << "a second file appends";
    const SndEnvironment& empty = SndEnvPresetForTests(2);
    EXPECT_EQ(empty.v[0].i, -1000);
    EXPECT_EQ(empty.v[7].i, -2602);
    EXPECT_EQ(empty.v[16].i, 200);
    EXPECT_FLOAT_EQ(empty.v[18].f, 1.0f);
    EXPECT_FLOAT_EQ(empty.v[19].f, 0.0f);
    EXPECT_FLOAT_EQ(empty.v[22].f, -5.0f);

    EXPECT_EQ(SndEnvLoadPresets(nullptr), 0) << "a null name loads nothing";
    EXPECT_EQ(SndEnvLoadPresets(u"/nonexistent/eax.ini"), 0);
    EXPECT_TRUE(Logged(u"Sound: Failed to load eax init file /nonexistent/eax.ini"));
    EXPECT_EQ(SndEnvPresetCountForTests(), 3u);
}

// A script that chooses `preset` and waits long, written beside the test.
std::vector<uint8_t> PresetScript(int32_t preset) {
    std::vector<uint8_t> code = {2};
    for (int i = 0; i < 4; ++i) code.push_back(uint8_t(uint32_t(preset) >> (8 * i)));
    code.push_back(29);  // preset
    code.insert(code.end(), {2, 0xA0, 0x86, 0x01, 0x00, 11});  // wait 100000
    std::vector<uint8_t> file = {'f', 'f', 'c', 'v', 8, 2, 0, 0, 0, uint8_t(code.size()), 0, 0, 0};
    file.insert(file.end(), code.begin(), code.end());
    return file;
}

TEST_F(SndEnvTest, TheBlendWeighsEachSourcesPresetByItsVolume) {
    SndSetEax(true);
    ASSERT_EQ(SndEnvLoadPresets(WriteText("p.ini", u"[Hall]\nRoomEffect=-1000\nReverb=2000\n[Cave]\nRoomEffect=0\n").c_str()), 1);
    auto play = [&](int32_t preset, const char* name) {
        const std::string path = scratch.Path(name);
        const std::vector<uint8_t> bytes = PresetScript(preset);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        const std::u16string wide(path.begin(), path.end());
        HSound h = SndPlay(wide.c_str(), SND_CAT_EFFECTS);
        // The file opens on the disk layer's thread: update until it has
        // arrived (bounded by time, not by a count of tries).
        timespec start, now;
        clock_gettime(CLOCK_MONOTONIC, &start);
        while (SndCacheLoadingCount()) {
            SndUpdate();
            std::this_thread::yield();
            clock_gettime(CLOCK_MONOTONIC, &now);
            if (now.tv_sec - start.tv_sec > 20) {
                ADD_FAILURE() << "the script file did not arrive";
                break;
            }
        }
        Frame(20);  // the script runs and chooses its preset
        return h;
    };
    HSound hall = play(0, "hall.snd");
    SndEnvUpdate();
    EXPECT_EQ(SndEnvCurrentForTests().v[0].i, -1000) << "one source at full volume gives its preset";
    EXPECT_EQ(SndEnvCurrentForTests().v[16].i, 2000);

    SndSetVolume(hall, SndLevelToLinear(-602));
    SndEnvUpdate();
    const float w = SndLevelToLinear(SndLinearToLevel(SndLevelToLinear(-602)));
    EXPECT_EQ(SndEnvCurrentForTests().v[0].i, -10000 + int32_t(9000.0f * w)) << "about -5500";
    EXPECT_NEAR(SndEnvCurrentForTests().v[0].i, -5500, 30);

    SndSetVolume(hall, 1.0f);
    HSound cave = play(1, "cave.snd");
    SndEnvUpdate();
    EXPECT_EQ(SndEnvCurrentForTests().v[0].i, 0) << "two sources add up, within the range";
    HSound bad = play(7, "bad.snd");
    SndEnvUpdate();
    EXPECT_TRUE(Logged(u"environment preset 7 of 2")) << "a preset that does not exist is refused";
    EXPECT_EQ(SndEnvCurrentForTests().v[0].i, 0);

    for (HSound h : {hall, cave, bad}) {
        SndStop(h, 0);
        HandleClose(h);
    }
}

TEST_F(SndEnvTest, OcclusionIsTestedFarAwayWithinTheFrameBudgetAndMovesSlowly) {
    SndSetEax(true);
    SndSetQuality(3);
    SndSetListener(Vec3{0, 0, 120}, Vec3{1, 0, 0});  // lowered by 120: the ear is at the origin
    Frame(20);
    const Vec3 far{1000, 0, 0}, near{200, 0, 0};
    SndSoundEnvironment env;
    float next = 0, target = 1;

    // EAX off: no room send, no test.
    SndSetEax(false);
    SndEnvGetSoundDefaults(&env);
    SndEnvUpdateSound(far, -300, &env, &next, &target);
    EXPECT_EQ(env.v[2].i, -10000);
    EXPECT_EQ(env.v[3].i, -10000);
    EXPECT_EQ(g_traces, 0);
    EXPECT_EQ(target, 1.0f);
    SndSetEax(true);

    // A near sound is never tested.
    SndEnvGetSoundDefaults(&env);
    next = 0;
    SndEnvUpdateSound(near, -300, &env, &next, &target);
    EXPECT_EQ(g_traces, 0);
    EXPECT_EQ(env.v[2].i, -300);

    // A far sound behind a wall: its first test sets the target at once.
    g_clear = 0.5f;
    SndEnvGetSoundDefaults(&env);
    next = 0;
    SndEnvUpdateSound(far, -300, &env, &next, &target);
    EXPECT_EQ(g_traces, 1);
    const float f = 1000.0f * 1000.0f * 2.7822294e-8f;
    EXPECT_FLOAT_EQ(target, 0.4f - 0.2f * f);
    EXPECT_EQ(env.v[8].i, SndLinearToLevel(target));
    EXPECT_GE(next, SndGetFrameTimeSeconds() + 1.5f);
    EXPECT_LT(next, SndGetFrameTimeSeconds() + 2.0f);

    // Cleared: later the level climbs by 0.5 a second, not at once.
    g_clear = 1.0f;
    next = 0.001f;  // due, not a first test
    Frame(100);
    const float before = SndLevelToLinear(env.v[8].i);
    SndEnvUpdateSound(far, -300, &env, &next, &target);
    EXPECT_EQ(target, 1.0f);
    EXPECT_NEAR(SndLevelToLinear(env.v[8].i), before + 0.05f, 0.01f);

    // The frame's budget: three tests of sounds tested before, then none;
    // a first test still runs.
    Frame(20);
    g_traces = 0;
    g_clear = 0.5f;
    std::vector<float> nexts(5, 0.001f);
    for (float& n : nexts) {
        SndSoundEnvironment e;
        SndEnvGetSoundDefaults(&e);
        float t = 1.0f;
        SndEnvUpdateSound(far, -300, &e, &n, &t);
    }
    EXPECT_EQ(g_traces, 3);
    EXPECT_EQ(nexts[3], 0.001f) << "a sound over the budget keeps its test time";
    float first = 0, t = 1;
    SndEnvGetSoundDefaults(&env);
    SndEnvUpdateSound(far, -300, &env, &first, &t);
    EXPECT_EQ(g_traces, 4);

    // The environment level a script ramps caps every occlusion level.
    SndEnvRampLevel(0.25f, 0);
    Frame(20);
    g_clear = 1.0f;
    SndEnvGetSoundDefaults(&env);
    first = 0;
    SndEnvUpdateSound(far, -300, &env, &first, &t);
    EXPECT_EQ(env.v[8].i, SndLinearToLevel(0.25f));
    SndEnvRampLevel(1.0f, 0);

    // Without a map nothing is tested.
    g_mapLoaded = false;
    g_traces = 0;
    first = 0;
    SndEnvUpdateSound(far, -300, &env, &first, &t);
    EXPECT_EQ(g_traces, 0);
}

}  // namespace
