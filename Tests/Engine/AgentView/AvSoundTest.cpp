// Agent sounds: which file each kind of sound plays with which flags and
// parameters, the hit table's own file format, the hit rate window, and a
// run through the sound system whose WAV sink is read back.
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
#include "Engine/AgentView/AvSound.h"
#include "Engine/AgentView/AvTrigger.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/SndCache.h"
#include "Engine/Sound/SndInternal.h"
#include "Platform/Audio/PlatAudio.h"
#include "Tests/Engine/AgentView/AvTestContext.h"
#include "Tests/Platform/Audio/TestWav.h"
#include "Tests/Support/TestScratch.h"

namespace {

// Catches what the agent sound calls decide to play, without needing a device: an observer copies
// every file, flag set, position and parameter into global lists, and a log sink collects errors.
// The tests in AgentSoundTest clear those lists, make a call and compare. AgentSoundRun goes
// further and plays stored tones through the sound system, with time moved by hand through g_now,
// then measures the WAV that was written. There the archive, clock, sink and device have to be set
// before the sound system starts.
struct Played {
    std::u16string file;
    uint32_t       flags;
    Vec3           at;
};
std::vector<Played>                          g_played;
std::vector<std::pair<uint32_t, uint32_t>>   g_params;
std::vector<std::string>                     g_errors;
// The name is copied into a string of its own, so the record does not depend on the caller's
// pointer.
void Heard(const char16_t* f, uint32_t flags, const Vec3& at) { g_played.push_back({f, flags, at}); }
void Param(uint32_t key, uint32_t value) { g_params.push_back({key, value}); }
// Messages below error level are dropped, so tests can count errors exactly.
void Sink(int32_t level, const char16_t* text) {
    if (level < LOG_LEVEL_ERROR) return;
    std::string s;
    for (; *text; ++text) s.push_back(char(*text));
    g_errors.push_back(s);
}

// Gives the name under which the id's file is opened, so tests can compare ids with recorded
// names. The four units include the terminating zero.
std::u16string Name(uint32_t id) {
    char16_t n[4];
    FileNameFromId(id, n);
    return n;
}

class AgentSoundTest : public ::testing::Test {
protected:
    AvTestContext context_;
    void SetUp() override {
        AvSoundInit();
        AvTriggerShutdown();
        // The lists are emptied before the observer and the sink are attached, so nothing from the
        // initialisation is counted.
        g_played.clear();
        g_params.clear();
        g_errors.clear();
        AvSoundSetObserver(Heard, Param);
        LogAddSink(Sink);
    }
    void TearDown() override {
        LogRemoveSink(Sink);
        AvSoundSetObserver(nullptr);
        AvSoundShutdown();
        for (HModel m : models_) ModelClose(m);
    }
    // The fixture owns the model and closes it in TearDown, after the sound side has shut down;
    // tests must not close it themselves.
    HModel Model(const std::string& description) {
        HModel m = ModelCreateFromDescription(description.data(), uint32_t(description.size()));
        models_.push_back(m);
        return m;
    }
    std::vector<HModel> models_;
};

TEST_F(AgentSoundTest, HitSoundsComeFromTheTableTheSingleSoundsOrTheAttackersMaterialTags) {
    HModel plain = Model("");
    // Our table holds class 1; one with a class 3 row shows the fallback.
    const char table[] = "1 1 79815\n1 4 79822\n3 8 5003\n";
    // A row holds class, mask and file, and the call returns the number of rows taken. The size
    // leaves out the literal's terminating zero.
    ASSERT_EQ(AvSoundLoadHitTable(table, sizeof table - 1), 3u);
    HModel metal = Model("sound 0x33D97C67 6001\n");  // the second tag of bit 1 (index 1)
    struct Case {
        HModel   model;
        uint32_t cls, mask;
        uint32_t file;  // 0: nothing
    } cases[] = {
        {plain, 1, 1, 79815}, {plain, 1, 4, 79822},
        {plain, 2, 1, 0},          // no row, no single sound
        {plain, 8, 1, 111858},     // the single sound of class 8
        {plain, 14, 64, 111860},
        {metal, 0, 2, 6001},       // class 0: the attacker's tag for the bit
        {plain, 0, 8, 5003},       // no tag offered: class 3's row
        {plain, 0, 4, 0},          // and nothing where class 3 has none
    };
    for (const Case& c : cases) {
        g_played.clear();
        AvPlayHitSound(c.model, c.cls, c.mask, {1, 2, 3}, 0.0f, 0, 0, 0);
        if (!c.file) {
            EXPECT_TRUE(g_played.empty()) << c.cls << " " << c.mask;
            continue;
        }
        // A fatal check, because the lines below index the first record.
        ASSERT_EQ(g_played.size(), 1u) << c.cls << " " << c.mask;
        EXPECT_EQ(g_played[0].file, Name(c.file)) << c.cls << " " << c.mask;
        EXPECT_EQ(g_played[0].flags, 1u);
    }
    // The own player's hit, with both script flags.
    g_played.clear();
    AvPlayHitSound(plain, 1, 1, {0, 0, 0}, 0.0f, 1, 1, 1);
    ASSERT_EQ(g_played.size(), 1u);
    EXPECT_EQ(g_played[0].flags, 0x2001u);
    // The loop above never clears g_params, so this exact match also shows that the calls with all
    // three final arguments at 0 set no parameters. With them at 1, the flags gain 0x2000.
    EXPECT_EQ(g_params, (std::vector<std::pair<uint32_t, uint32_t>>{{0xD2064289, 1}, {0xD204D98E, 1}}));
}

TEST_F(AgentSoundTest, TheShippedTableHoldsTheOneKnownRowAndAMaskPicksItsBitsEvenly) {
    const uint32_t files[10] = {79815, 87269, 79822, 79828, 175198, 89729, 79839, 79840, 175204, 79839};
    // Bit i of the mask selects the i-th file, from mask 1 up to 512. File 79839 stands for two
    // bits, 64 and 512.
    for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(AvSoundHitTableFile(1, 1u << i), files[i]) << i;
    EXPECT_EQ(AvSoundHitTableFile(2, 1), 0u);
    HModel plain = Model("");
    uint32_t seen[3] = {};
    for (int i = 0; i < 600; ++i) {
        g_played.clear();
        // The three bits stand for files 79815, 79822 and 79839, and one call plays just one of
        // them.
        AvPlayHitSound(plain, 1, 0x1 | 0x4 | 0x200, {0, 0, 0}, 0.0f, 0, 0, 0);
        ASSERT_EQ(g_played.size(), 1u);
        const std::u16string& f = g_played[0].file;
        // The last counter takes any file other than the first two.
        seen[f == Name(79815) ? 0 : f == Name(79822) ? 1 : 2]++;
    }
    // An even pick gives about 200 of 600 for each file; the margin of 50 is more than four
    // standard deviations, so chance rarely fails the test.
    for (uint32_t n : seen) {
        EXPECT_GT(n, 150u);
        EXPECT_LT(n, 250u);
    }
}

TEST_F(AgentSoundTest, MalformedTableLinesAndZeroMasksAreLoggedAndPlayNothing) {
    const char text[] =
        "# comment\n"
        "1 2 87269\n"
        "8 1 5000\n"        // class out of range
        "1 3 5000\n"        // not one bit
        "1 1024 5000\n"     // beyond bit 512
        "1 1 0\n"           // no file
        "1 1\n"             // short
        "1 1 99999999999\n" // too large
        "1 1 5 x\n"         // trailing text
        "  \r\n"
        "2 16 5001\r\n";
    // The two good rows are "1 2 87269" and the last one, whose carriage return is accepted. The
    // comment and the blank line are skipped without an error, which leaves seven bad lines.
    EXPECT_EQ(AvSoundLoadHitTable(text, sizeof text - 1), 2u);
    EXPECT_EQ(g_errors.size(), 7u);
    EXPECT_EQ(AvSoundHitTableFile(2, 16), 5001u);
    g_errors.clear();
    HModel m = Model("");
    // The same model is used three times with mask 0, so the error must be remembered per model
    // and not logged for each call.
    for (int i = 0; i < 3; ++i) AvPlayHitSound(m, 2, 0, {0, 0, 0}, 0.0f, 0, 0, 0);
    EXPECT_TRUE(g_played.empty());
    EXPECT_EQ(g_errors.size(), 1u);  // once for the model
}

TEST_F(AgentSoundTest, HeavyFightingAddsTheClassExtraNowAndThenAndAQuietSpellStartsTheCountAgain) {
    HModel plain = Model("");
    // Class 2 has no file for mask 1, so the extra is the only sound these hits can give.
    auto extras = [&]() {
        uint32_t n = 0;
        for (const Played& p : g_played) n += p.file == Name(78952);
        return n;
    };
    for (int i = 0; i < 15; ++i) {
        AvPlayHitSound(plain, 2, 1, {0, 0, 0}, 0.0f, 0, 0, 0);
        // Moves the time of the hit window on by a tenth of a second; no real time is involved.
        AvTriggerUpdate(0.1);
    }
    EXPECT_EQ(AvSoundHitRate(), 15u);
    EXPECT_EQ(extras(), 0u);  // fewer than 16 hits: never
    for (int i = 0; i < 600; ++i) {
        AvPlayHitSound(plain, 2, 1, {0, 0, 0}, 0.0f, 0, 0, 0);
        AvTriggerUpdate(0.1);
    }
    // From the 16th hit on, each one may add the extra, so about 100 are expected. The bounds lie
    // 40 to either side, over four standard deviations.
    EXPECT_GT(extras(), 60u);  // one in six of 600
    EXPECT_LT(extras(), 140u);
    EXPECT_LE(AvSoundHitRate(), 61u);  // six seconds of hits, one a tenth
    // Twelve seconds without a hit outlast the six-second window, so the next hit counts as the
    // first again.
    AvTriggerUpdate(12.0);
    EXPECT_EQ(AvSoundHitRate(), 0u);
    g_played.clear();
    AvPlayHitSound(plain, 2, 1, {0, 0, 0}, 0.0f, 0, 0, 0);
    EXPECT_EQ(AvSoundHitRate(), 1u);
    EXPECT_EQ(extras(), 0u);
}

TEST_F(AgentSoundTest, FootstepsStatusSoundsImpactsAndCues) {
    // Surface 2, gait 2, foot 1: index 20 + 2 + 1.
    HModel m = Model("sound 0x46540017 6100\nsound 0x9D240AA8 6200\n");
    struct Case {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers and receive the
        // model as an argument.
        void (*play)(HModel);
        uint32_t file, flags;
    } cases[] = {
        {"footstep", [](HModel x) { AvPlayFootstepSound(x, 1, 2, 2, {0, 0, 0}, 0); }, 6100, 0x41},
        {"gait 0 counts as 2", [](HModel x) { AvPlayFootstepSound(x, 1, 0, 2, {0, 0, 0}, 1); }, 6100, 0x2041},
        {"surface 13", [](HModel x) { AvPlayFootstepSound(x, 1, 2, 13, {0, 0, 0}, 0); }, 0, 0},
        {"impact kind 2", [](HModel x) { AvPlayImpactSound(x, 2, {0, 0, 0}, 0); }, 6200, 0x41},
        {"impact the model lacks", [](HModel x) { AvPlayImpactSound(x, 3, {0, 0, 0}, 0); }, 0, 0},
        {"cue", [](HModel) { AvPlayCue(0, {0, 0, 0}, 0); }, 230194, 0x41},
        {"cue 1", [](HModel) { AvPlayCue(1, {0, 0, 0}, 0); }, 0, 0},
        {"status 0x200 before 0x40", [](HModel) { AvPlayStatusSound(0x240, {0, 0, 0}, 1); }, 230106, 0x2041},
        {"status none", [](HModel) { AvPlayStatusSound(0x1, {0, 0, 0}, 1); }, 0, 0},
    };
    for (const Case& c : cases) {
        g_played.clear();
        c.play(m);
        if (!c.file) {
            EXPECT_TRUE(g_played.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(g_played.size(), 1u) << c.what;
        EXPECT_EQ(g_played[0].file, Name(c.file)) << c.what;
        // The flags are 0x41, and 0x2000 is added where the call's last argument is 1, giving
        // 0x2041.
        EXPECT_EQ(g_played[0].flags, c.flags) << c.what;
    }
    // Status sounds follow the quality: others' need 2, the own 1.
    const int quality = SndGetQuality();
    // Quality 0 silences even the own character's status sound; at 1 it plays but another's does
    // not.
    struct Q {
        int quality, own;
        bool plays;
    } qs[] = {{0, 1, false}, {1, 1, true}, {1, 0, false}, {2, 0, true}};
    for (const Q& q : qs) {
        SndSetQuality(q.quality);
        g_played.clear();
        AvPlayStatusSound(0x20, {0, 0, 0}, q.own);
        EXPECT_EQ(!g_played.empty(), q.plays) << q.quality << " " << q.own;
    }
    SndSetQuality(quality);
}

TEST_F(AgentSoundTest, TheWhooshSoundsNineTenthsOfTheWayWithItsFlightTimeAndTheHitCueNamesTheHit) {
    // The expected parameters fit the flight time in milliseconds less 220, with 100 as the least:
    // 1.22 s gives 1000 and 2.0 s gives 1780, while 0.3 s would give 80 and is raised to 100.
    struct Case {
        float    seconds;
        uint32_t param;
    } cases[] = {{0.3f, 100}, {1.22f, 1000}, {0.25f, 100}, {2.0f, 1780}};
    for (const Case& c : cases) {
        g_played.clear();
        g_params.clear();
        AvPlayWhoosh({0, 0, 0}, {100, 200, -50}, c.seconds, 0);
        ASSERT_EQ(g_played.size(), 1u);
        EXPECT_EQ(g_played[0].file, Name(301114));
        EXPECT_EQ(g_played[0].flags, 1u);
        // The sound is placed at start + 0.9 * (end - start), so x is 0.9 * 100 = 90.
        EXPECT_FLOAT_EQ(g_played[0].at.x, 90);
        EXPECT_FLOAT_EQ(g_played[0].at.y, 180);
        EXPECT_FLOAT_EQ(g_played[0].at.z, -45);
        ASSERT_EQ(g_params.size(), 1u);
        EXPECT_EQ(g_params[0].first, 0xF604410Cu);
        EXPECT_EQ(g_params[0].second, c.param) << c.seconds;
    }
    g_played.clear();
    g_params.clear();
    AvPlayHitCue(7, 0x30, 2, {0, 0, 0}, 1);
    ASSERT_EQ(g_played.size(), 1u);
    EXPECT_EQ(g_played[0].file, Name(276806));
    EXPECT_EQ(g_played[0].flags, 0x2001u);
    // The mask 0x30, with bits 4 and 5 set, arrives as the single number 5, and it comes after the
    // other two arguments although it is passed between them.
    EXPECT_EQ(g_params, (std::vector<std::pair<uint32_t, uint32_t>>{{0x590BA63D, 7}, {0x590BC47E, 2}, {0x590BC668, 5}}));
}

TEST_F(AgentSoundTest, ItemTypesMapToHitClasses) {
    const uint32_t table[][2] = {{3, 9}, {4, 12}, {5, 13}, {6, 8}, {7, 10}, {13, 10}, {8, 14}, {11, 11}, {0, 3}, {2, 3}, {36, 3}};
    // Types 0, 2 and 36 fall to class 3, and types 7 and 13 share class 10.
    for (const auto& t : table) EXPECT_EQ(AvSoundHitClassOfItem(t[0]), t[1]) << t[0];
}

// ---------------------------------------------------------------- through the sound system

uint32_t g_now = 100000;
// Sound time stands still unless Frame adds to g_now, which makes the moments in the WAV
// repeatable.
uint32_t Clock() { return g_now; }

class AgentSoundRun : public ::testing::Test {
protected:
    TestScratch scratch{"avsound"};
    HArchive    archive = nullptr;
    void SetUp() override {
        archive = FileOpenArchive(scratch.WPath("Vy.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr, nullptr);
        ASSERT_NE(archive, nullptr);
        // Has to come before Store, which opens files by name alone and so writes into the default
        // archive.
        FileSetDefaultArchive(archive);
        g_now = 100000;
        SndSetClockForTests(Clock);
        for (uint32_t id : {79815u, 6100u, 301114u}) Store(id, Tone());
    }
    void TearDown() override {
        // The sound system stops first, while the clock and the archive it uses still exist. The
        // test shuts it down itself before reading the WAV; this call covers a test that ended
        // early.
        SndShutdown();
        SndSetMixerSink(PLAT_AUDIO_SINK_SILENCE, nullptr);
        SndSetDevice(SND_DEVICE_AUTO);
        SndSetClockForTests(nullptr);
        AvSoundShutdown();
        FileSetDefaultArchive(nullptr);
        if (archive) HandleClose(archive);
    }
    // 0.1 s of a 440 Hz tone, 16-bit mono at 22050 Hz.
    static std::string Tone() {
        const uint32_t n = 2205;
        std::string    w = "RIFF";
        // Appends the low bytes of a value, lowest first, as WAV fields need.
        auto le = [&](uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) w.push_back(char((v >> (8 * i)) & 0xFF));
        };
        // The RIFF size counts what follows its own field: 36 bytes of headers plus 2205 samples
        // of 2 bytes, 4446 in all.
        le(36 + n * 2, 4);
        w += "WAVEfmt ";
        // The fmt chunk in order: its size, PCM, one channel, the sample rate, 44100 bytes a
        // second (22050 * 2), 2 bytes a frame and 16 bits a sample.
        le(16, 4), le(1, 2), le(1, 2), le(22050, 4), le(44100, 4), le(2, 2), le(16, 2);
        w += "data";
        le(n * 2, 4);
        for (uint32_t i = 0; i < n; ++i) le(uint32_t(int16_t(12000 * std::sin(2 * 3.14159265 * 440 * i / 22050.0))), 2);
        return w;
    }
    static void Store(uint32_t id, const std::string& bytes) {
        HFile f = FileOpen(Name(id).c_str(), FILE_FLAG_WRITE, nullptr);
        // A failure here leaves just this helper; SetUp carries on with the next file.
        ASSERT_NE(f, nullptr);
        FileWrite(f, bytes.data(), uint32_t(bytes.size()));
        HandleClose(f);
    }
    static void Frame(uint32_t ms) {
        g_now += ms;
        SndUpdate();
    }
    // Lets a played file arrive: the disk layer reads on its own thread.
    static void Settle() {
        // Measures the wait with the real clock, because g_now does not move here: however long
        // the disk takes, the sound's moment stays the same. After more than 20 seconds the test
        // is marked failed instead of hanging.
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

TEST_F(AgentSoundRun, TheWavSinkHoldsTheHitFootstepAndWhooshAtTheirMoments) {
    const std::string wavPath = scratch.Path("agents.wav");
    SndSetMixerSink(PLAT_AUDIO_SINK_WAV, wavPath.c_str());
    // A category file that lets the default category play.
    {
        // Writes UTF-16 with the low byte first, so the file opens with the bytes FF FE. The
        // enclosing block closes the stream, which flushes it before the categories are loaded.
        std::ofstream f(scratch.Path("cat.ini"), std::ios::binary);
        const std::u16string text = u"\uFEFF[music]\nMinSounds=64\nMaxSounds=64\n";
        for (char16_t c : text) f.put(char(c & 0xFF)).put(char(c >> 8));
    }
    SndLoadCategories(scratch.WPath("cat.ini").c_str());
    SndSetDevice(SND_DEVICE_DSOUND);
    g_errors.clear();
    LogAddSink(Sink);
    SndInit(1);
    AvTestContext context;
    AvSoundInit();
    SndSetListener({0, 0, 0}, {0, 1, 0});
    // 22 is the length of the description, its newline included.
    HModel walker = ModelCreateFromDescription("sound 0x46540017 6100\n", 22);
    // A first update without moving the clock, so that t0 matches the start of the recording.
    Frame(0);
    const uint32_t t0 = g_now;
    // The moments lie 300 ms apart, which leaves silence around each 100 ms tone. The whoosh flies
    // from y -10 to 20, so it sounds at -10 + 0.9 * 30 = 17, close to the listener.
    struct Moment {
        uint32_t ms;
        void (*play)(HModel);
    } moments[] = {
        {200, [](HModel) { AvPlayHitSound(nullptr, 1, 1, {0, 10, 0}, 0.0f, 0, 0, 0); }},
        {500, [](HModel m) { AvPlayFootstepSound(m, 1, 2, 2, {0, 10, 0}, 0); }},
        {800, [](HModel) { AvPlayWhoosh({0, -10, 0}, {0, 20, 0}, 0.5f, 0); }},
    };
    // The moments are multiples of the 10 ms step, so each is reached exactly.
    for (const Moment& m : moments) {
        while (g_now - t0 < m.ms) Frame(10);
        m.play(walker);
        // The file has to be loaded before the clock goes on, or the tone would begin late and
        // miss its window below.
        Settle();
    }
    while (g_now - t0 < 1200) Frame(10);
    ModelClose(walker);
    SndShutdown();
    LogRemoveSink(Sink);
    for (const std::string& e : g_errors) ADD_FAILURE() << e;

    Wav w = ReadWav(wavPath);
    ASSERT_EQ(w.rate, 44100u);
    ASSERT_EQ(w.channels, 2u);
    // Sums the squared samples of both channels. At 44100 Hz a millisecond is 44.1 frames, hence
    // the factor 441 / 10: 210 ms is frame 9261. The end is limited to the frames the file holds.
    auto energy = [&](uint32_t fromMs, uint32_t toMs) {
        double e = 0;
        for (uint32_t f = fromMs * 441 / 10; f < toMs * 441 / 10 && f < w.Frames(); ++f)
            for (uint32_t c = 0; c < 2; ++c) e += double(w.samples[size_t(f) * 2 + c]) * w.samples[size_t(f) * 2 + c];
        return e;
    };
    // The file starts at the first frame; each tone lasts 0.1 s from its moment.
    for (const Moment& m : moments) {
        // The windows keep 10 ms away from each edge of the tone: for the hit at 200, 210 to 290
        // must be loud and 110 to 190 exactly silent.
        EXPECT_GT(energy(m.ms + 10, m.ms + 90), 1e6) << m.ms;
        EXPECT_EQ(energy(m.ms - 90, m.ms - 10), 0.0) << m.ms;
    }
    // The last tone ends at 900 ms, so nothing may sound from 950 on.
    EXPECT_EQ(energy(950, 1200), 0.0);
}

}  // namespace
