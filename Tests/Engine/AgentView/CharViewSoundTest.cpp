// What a character hears and leaves around its feet: the sound slot on the
// sound system (its output read back from the mixer's WAV sink), the loop
// sound, footsteps by ground, and entering and leaving water.
#include <time.h>

#include <cmath>
#include <fstream>
#include <thread>

#include "Base/rtl/Handle.h"
#include "Engine/AgentView/AvFootprint.h"
#include "Engine/AgentView/CharViewLink.h"
#include "Engine/AgentView/CharViewSound.h"
#include "Engine/Map/MapZonesLayer.h"
#include "Tests/Engine/AgentView/AvArchiveWorld.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/SndCache.h"
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/SndInternal.h"
#include "Platform/Audio/PlatAudio.h"
#include "Tests/Engine/AgentView/CharViewQueueFixture.h"
#include "Tests/Platform/Audio/TestWav.h"
#include "Tests/Support/TestScratch.h"

namespace {

using namespace cvtest;

// The print kinds the footprints were asked for.
std::vector<uint32_t> g_prints;
void SeePrint(const Vec3&, const Vec3&, const Vec2&, float, uint32_t kind) { g_prints.push_back(kind); }

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

uint32_t g_sndNow = 50000;
uint32_t SndClock() { return g_sndNow; }

// A mono 16-bit tone of `ms` milliseconds at 22050 Hz, written here from the
// file format (not with the client's writers).
void WriteTone(const std::string& path, uint32_t ms) {
    const uint32_t rate = 22050, frames = rate * ms / 1000, bytes = frames * 2;
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.put(char(v)).put(char(v >> 8)).put(char(v >> 16)).put(char(v >> 24)); };
    auto u16 = [&](uint32_t v) { f.put(char(v)).put(char(v >> 8)); };
    f.write("RIFF", 4);
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(bytes);
    for (uint32_t i = 0; i < frames; ++i) u16(uint16_t(int16_t(12000.0 * std::sin(2.0 * M_PI * 440.0 * i / rate))));
}

class SoundTest : public QueueTest {
protected:
    TestScratch scratch_{"cvsound"};
    void TearDown() override {
        SndShutdown();
        SndSetClockForTests(nullptr);
        SndSetMixerSink(PLAT_AUDIO_SINK_SILENCE, nullptr);
        SndSetDevice(SND_DEVICE_AUTO);
        SndCategoryResetForTests();
        avtest::SetWater(0, 0);
        MapSetSurfaceTypeForTest(-1);
        QueueTest::TearDown();
    }
    void StartSound(const std::string& wav) {
        unsetenv("VY_AUDIO_SINK");
        g_sndNow = 50000;
        SndSetClockForTests(SndClock);
        SndSetMixerSink(PLAT_AUDIO_SINK_WAV, wav.c_str());
        // A category file that lets every category play.
        const std::string cat = scratch_.Path("cat.ini");
        std::ofstream f(cat, std::ios::binary);
        const std::u16string text = u"\uFEFF[music]\nMinSounds=64\nMaxSounds=64\n";
        for (char16_t c : text) f.put(char(c & 0xFF)).put(char(c >> 8));
        f.close();
        SndLoadCategories(Wide(cat).c_str());
        SndSetDevice(SND_DEVICE_DSOUND);
        SndInit(1);
        SndUpdate();
    }
    // Updates without moving the clock until the cache has its files: the
    // disk layer reads them on its own thread.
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
    // One 10 ms frame of the views and the sound system.
    static void Frame() {
        g_sndNow += 10;
        AvUpdate(0.01f);
        SndUpdate();
    }
};

TEST_F(SoundTest, TheSlotPlaysOneSoundAtATimeAndTheMixerHearsItWhenPredicted) {
    const std::string wav = scratch_.Path("out.wav"), tone = scratch_.Path("tone.wav");
    WriteTone(tone, 200);
    StartSound(wav);
    CharView* v = Make(1, Body("speaker"));
    SndSetListener(v->position, Vec3{0, 1, 0});
    const std::u16string name = Wide(tone);
    for (int i = 0; i < 10; ++i) Frame();  // 0.1 s of quiet first
    ASSERT_EQ(CharViewPlaySound(v, name.c_str(), SND_CAT_EFFECTS), 0);
    Settle();
    ASSERT_NE(v->soundSlot, nullptr);
    // A second sound while the first plays: the busy answer, nothing played.
    EXPECT_NE(CharViewPlaySound(v, name.c_str(), SND_CAT_EFFECTS), 0);
    for (int i = 0; i < 40; ++i) Frame();  // to 0.5 s: the tone (0.1-0.3 s) is over
    EXPECT_EQ(v->soundSlot, nullptr);       // released by the view's update
    ASSERT_EQ(CharViewPlaySound(v, name.c_str(), SND_CAT_EFFECTS), 0);  // the second at 0.5 s
    Settle();
    for (int i = 0; i < 40; ++i) Frame();  // to 0.9 s
    SndShutdown();

    Wav w = ReadWav(wav);
    ASSERT_EQ(w.rate, 44100u);
    ASSERT_GT(w.Frames(), 44100u * 8 / 10);
    auto energy = [&](uint32_t fromMs, uint32_t toMs) {
        double e = 0;
        for (uint32_t f = fromMs * 441 / 10; f < toMs * 441 / 10 && f < w.Frames(); ++f)
            for (uint32_t c = 0; c < w.channels; ++c) {
                const double s = w.samples[size_t(f) * w.channels + c];
                e += s * s;
            }
        return e;
    };
    const double first = energy(120, 280), second = energy(520, 680);
    EXPECT_GT(first, 1e9);
    EXPECT_GT(second, 1e9);
    // Quiet before, between and after: only one sound played each time.
    EXPECT_LT(energy(0, 90), first * 1e-6);
    EXPECT_LT(energy(330, 490), first * 1e-6);
    EXPECT_LT(energy(730, 890), first * 1e-6);
    EXPECT_NEAR(second / first, 1.0, 0.2);  // one tone's worth each time, not two
}

TEST_F(SoundTest, AMeteredSoundBecomesTheLoopSoundAndTheViewLetsItGo) {
    const std::string tone = scratch_.Path("speech.wav");
    WriteTone(tone, 100);
    StartSound(scratch_.Path("speech-out.wav"));
    CharView* v = Make(2, Body("talker"));
    const std::u16string name = Wide(tone);
    ASSERT_EQ(CharViewPlaySound(v, name.c_str(), SND_CAT_DIALOGUE | SND_FLAG_METER), 0);
    Settle();
    ASSERT_NE(v->loopSound, nullptr);
    EXPECT_NE(v->loopSound, v->soundSlot);  // a reference of its own
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(v->loopSound, nullptr);
    EXPECT_EQ(v->soundSlot, nullptr);
    // A loop sound stopped by the caller goes at once.
    ASSERT_EQ(CharViewPlaySound(v, name.c_str(), SND_CAT_DIALOGUE | SND_FLAG_METER), 0);
    Settle();
    CharViewStopLoopSound(v);
    EXPECT_EQ(v->loopSound, nullptr);
}

TEST_F(SoundTest, FootstepsTakeTheGroundAndTheFootAndMarkTheControlledCharactersSteps) {
    CharView* v = Make(3, Body("walker") + FootstepSounds());
    AvSoundSetObserver(HearFootstep);
    AvFootprintSetObserver(SeePrint);
    struct Case {
        uint32_t surface, viewFlags, plane, foot;
        bool     controlled;
        uint32_t surfaceClass, print, effectFile;
    } cases[] = {
        {0, 0, 0, 0, false, 1, 2, 0},                            // bare ground on plane 0: code 4
        {0, 0, 2, 1, false, 3, 3, 0},                            // on a prop's plane: code 12
        {44, 0, 0, 1, true, 11, 3, 51367},                       // the controlled character's ground effect
        {4, CVF_SEX_FIELD, 0, 1, true, 1, 1, 9167},
        {4, CVF_SEX_FIELD, 0, 0, false, 1, 0, 0},
        {40, CVF_UNDER_WATER, 0, 0, false, 8, 2, 0},              // wading: 32
        {40, CVF_UNDER_WATER | CVF_WADING, 0, 0, true, 9, 2, 0},  // deep: 36, no effect of its own
    };
    for (const Case& c : cases) {
        MapSetSurfaceTypeForTest(int32_t(c.surface));
        v->viewFlags = (v->viewFlags & ~(CVF_SEX_FIELD | CVF_UNDER_WATER | CVF_WADING | CVF_CONTROLLED)) | c.viewFlags |
                       (c.controlled ? uint32_t(CVF_CONTROLLED) : 0u);
        v->plane = c.plane;
        g_prints.clear();
        Footsteps().clear();
        const uint32_t before = PendingGhostCount(v), beforeFile = PendingGhostCount(v, c.effectFile);
        CharViewFootstep(v, c.foot);
        EXPECT_EQ(Footsteps(), std::vector<uint32_t>{10 * c.surfaceClass + c.foot}) << c.surface << " " << c.foot;
        ASSERT_EQ(g_prints.size(), 1u);
        EXPECT_EQ(g_prints.back(), c.print) << c.surface << " " << c.foot;
        EXPECT_EQ(PendingGhostCount(v) - before, c.effectFile ? 1u : 0u) << c.surface;
        if (c.effectFile) {
            EXPECT_EQ(PendingGhostCount(v, c.effectFile) - beforeFile, 1u) << c.surface;
        }
    }
    AvSoundSetObserver(nullptr);
    AvFootprintSetObserver(nullptr);
}

TEST_F(SoundTest, EveryStepRattlesTheArmourOfTheLegsAndTheChest) {
    // A character of its definition wears its model's flags on every part.
    struct Case {
        uint32_t modelFlags;
        int      quality;
        bool     controlled;
        uint32_t file;  // 0: no armour sound
    } cases[] = {
        {0x10, 2, false, 230139},     // class 0x20
        {0x800, 2, false, 230040},    // class 0x2
        {0x4000, 2, false, 230106},   // class 0x200
        {0x8, 2, false, 230073},      // class 0x40
        {0x818, 2, false, 230139},    // 0x20 before 0x2 and 0x40
        {0x0, 2, false, 0},           // class 8: no sound of its own
        {0x1, 2, false, 0},           // class 1
        {0x10, 1, false, 0},          // others only from quality 2
        {0x10, 1, true, 230139},      // the controlled character from quality 1
        {0x10, 0, true, 0},
    };
    static std::vector<uint32_t> heard;
    AvSoundSetObserver([](const char16_t* file, uint32_t, const Vec3&) {
        uint32_t stream = 0;
        const uint32_t id = FileIdDecodeName(file, &stream);
        if (id >= 230000 && id < 231000) heard.push_back(id);
    });
    const int quality = SndGetQuality();
    AgentId id = 20;
    for (const Case& c : cases) {
        char flags[32];
        std::snprintf(flags, sizeof flags, "flags 0x%X\n", c.modelFlags);
        CharView* v = Make(++id, Body("armoured") + flags);
        if (c.controlled) v->viewFlags |= CVF_CONTROLLED;
        SndSetQuality(c.quality);
        heard.clear();
        CharViewFootstep(v, 0);
        EXPECT_EQ(heard, c.file ? std::vector<uint32_t>{c.file} : std::vector<uint32_t>{})
            << std::hex << c.modelFlags << " quality " << c.quality;
    }
    SndSetQuality(quality);
    AvSoundSetObserver(nullptr);
}

TEST_F(SoundTest, WadingInSplashesOnceAndDeepWaterStartsTwentyFourUnitsDown) {
    CharView* v = Make(4, Body("swimmer"));
    v->viewFlags |= CVF_CONTROLLED;
    avtest::SetWater(100.0f, 1);
    struct Step {
        float z;
        bool  under, deep;
        uint32_t splashes;
    } steps[] = {
        {90, false, false, 0}, {100, false, false, 0}, {101, true, false, 1}, {110, true, false, 1},
        {124, true, false, 1}, {124.5f, true, true, 1}, {99, false, false, 1}, {102, true, false, 2},
    };
    for (const Step& s : steps) {
        v->position.z = s.z;
        CharViewCheckWater(v);
        EXPECT_EQ((v->viewFlags & CVF_UNDER_WATER) != 0, s.under) << s.z;
        EXPECT_EQ((v->viewFlags & CVF_WADING) != 0, s.deep) << s.z;
        EXPECT_EQ(PendingGhostCount(v, 43043), s.splashes) << s.z;  // the splash waits for its file
        EXPECT_EQ(PendingGhostCount(v, 42631), s.splashes) << s.z;  // and so does the water effect
    }
}

}  // namespace
