// The mixer: gains, pan, 3D distance rules, looping and ring voices, the
// WAV sink's file and the sink choice.
#include "Platform/Audio/PlatAudio.h"
#include "Base/rtl/RtlMath.h"
#include "Tests/Support/TestScratch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace {

// Checks the mixer by playing voices whose samples are known, mostly constants, and comparing the
// output with figures worked out by hand. Tests on the fixture open a silent 8,000 Hz sink, so no
// device pulls frames and the test decides when the mix moves on. Gains glide to a new value, so
// the usual order is to set a voice up, play it, let the ramp pass with Settle and then read
// samples. The tests without the fixture open a sink of their own, to check the WAV file, the
// environment's choice and SDL. A second open is refused while the mixer is open, so each test
// closes it.
class PlatAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The variable overrides the sink named in the config, so one left in the shell would
        // redirect these tests.
        unsetenv("VY_AUDIO_SINK");
        PlatAudioConfig c{PLAT_AUDIO_SINK_SILENCE, nullptr, 8000};
        ASSERT_TRUE(PlatAudioOpen(&c));
    }
    void TearDown() override { PlatAudioClose(); }

    // A mono voice holding a constant value.
    static PlatAudioVoice* Constant(int16_t value, uint32_t frames, uint32_t flags = 0, uint32_t rate = 8000) {
        // Sizes are in bytes, two for each mono 16-bit frame. With every sample equal, an output
        // sample shows the gain directly, whatever frame the voice has reached.
        PlatAudioVoice* v = PlatAudioVoiceCreate(rate, 1, frames * 2, flags);
        std::vector<int16_t> d(frames, value);
        PlatAudioVoiceWrite(v, 0, d.data(), frames * 2);
        return v;
    }
    // Output is interleaved stereo: frame i has its left sample at 2 * i and its right one at 2 *
    // i + 1.
    static std::vector<int16_t> Mix(uint32_t frames) {
        std::vector<int16_t> out(frames * 2);
        PlatAudioMix(out.data(), frames);
        return out;
    }
    // Mixes the frames a gain change takes to arrive (and a fading voice to go).
    static constexpr uint32_t kRamp = 8000 * PLAT_AUDIO_RAMP_MS / 1000;
    static void Settle() { Mix(kRamp); }
};

// The gain is 10^(level / 2000): -600 gives 10^-0.3 = 0.501187. Levels above 0 do not amplify, and
// those below -10000 stay silent.
TEST_F(PlatAudioTest, LevelIsHundredthsOfDecibel) {
    struct Case { int32_t level; double gain; } cases[] = {
        {0, 1.0}, {-600, 0.501187}, {-2000, 0.1}, {-6000, 0.001}, {-10000, 0.0}, {500, 1.0}, {-20000, 0.0}};
    for (const Case& c : cases) {
        PlatAudioVoice* v = Constant(10000, 100);
        PlatAudioVoiceSetLevel(v, c.level);
        PlatAudioVoicePlay(v, 0);
        // Also lets the voice destroyed in the round before fade out, so that its tail is not
        // added to this reading.
        Settle();
        std::vector<int16_t> out = Mix(10);
        // 10000 * 0.501187 is 5011.87. The tolerance admits the rounded 5012 but not a truncated
        // 5011.
        EXPECT_NEAR(out[0], 10000 * c.gain, 0.6) << c.level;
        EXPECT_EQ(out[0], out[1]) << c.level;
        PlatAudioVoiceDestroy(v);
    }
}

// Each side's gain is 1 less the pan towards the other side: 0.5 leaves 0.5 on the left and 1 on
// the right. A pan of 3 is clamped to 1.
TEST_F(PlatAudioTest, PanAttenuatesTheFarSideOnly) {
    struct Case { float pan; double left, right; } cases[] = {
        {0.0f, 1.0, 1.0}, {1.0f, 0.0, 1.0}, {-1.0f, 1.0, 0.0}, {0.5f, 0.5, 1.0}, {-0.25f, 1.0, 0.75}, {3.0f, 0.0, 1.0}};
    for (const Case& c : cases) {
        PlatAudioVoice* v = Constant(8000, 100);
        PlatAudioVoiceSetPan(v, c.pan);
        PlatAudioVoicePlay(v, 0);
        Settle();
        std::vector<int16_t> out = Mix(4);
        EXPECT_NEAR(out[0], 8000 * c.left, 0.6) << c.pan;
        EXPECT_NEAR(out[1], 8000 * c.right, 0.6) << c.pan;
        PlatAudioVoiceDestroy(v);
    }
}

// The gain is min / (min + rolloff * (distance - min)), with the distance held between min and
// max: at 100 units it counts as 50, so 1 / (1 + 49) = 0.02. The direction then takes from the far
// side, as pan does. At the listener's own position there is no direction, and both sides must
// stay full.
TEST_F(PlatAudioTest, PositionalGainFollowsTheDistanceRule) {
    // min 1, max 50, listener at the origin facing +y; right is +x.
    struct Case { Vec3 at; float rolloff; uint32_t flags; double left, right; } cases[] = {
        {{0, 0.5f, 0}, 1.0f, 0, 1.0, 1.0},           // inside min: full
        {{0, 10, 0}, 1.0f, 0, 0.1, 0.1},             // 1 / (1 + 9)
        {{0, 10, 0}, 2.0f, 0, 1.0 / 19, 1.0 / 19},   // 1 / (1 + 2 * 9)
        {{0, 100, 0}, 1.0f, 0, 0.02, 0.02},          // clamped at max
        {{0, 100, 0}, 1.0f, PLAT_AUDIO_VOICE_MUTE_AT_MAX, 0.0, 0.0},
        {{10, 0, 0}, 1.0f, 0, 0.0, 0.1},             // hard right
        {{-10, 0, 0}, 1.0f, 0, 0.1, 0.0},            // hard left
        {{0, 0, 0}, 0.0f, 0, 1.0, 1.0},              // at the listener
    };
    for (const Case& c : cases) {
        // The rolloff belongs to the mixer, not to a voice, so every case sets it anew.
        PlatAudioSetRolloff(c.rolloff);
        PlatAudioVoice* v = Constant(10000, 100, PLAT_AUDIO_VOICE_3D | c.flags);
        PlatAudioVoiceSetDistances(v, 1.0f, 50.0f);
        PlatAudioVoiceSetPan(v, -1.0f);  // ignored by a positional voice
        PlatAudioVoiceSetPosition(v, c.at);
        PlatAudioVoicePlay(v, 0);
        Settle();
        std::vector<int16_t> out = Mix(2);
        EXPECT_NEAR(out[0], 10000 * c.left, 0.6) << c.at.x << "," << c.at.y;
        EXPECT_NEAR(out[1], 10000 * c.right, 0.6) << c.at.x << "," << c.at.y;
        PlatAudioVoiceDestroy(v);
    }
}

// The source stays at +x. Facing +y that is the right side; facing -y it is the left.
TEST_F(PlatAudioTest, TurningTheListenerSwapsTheSides) {
    PlatAudioVoice* v = Constant(10000, 100, PLAT_AUDIO_VOICE_3D);
    PlatAudioVoiceSetDistances(v, 1.0f, 50.0f);
    PlatAudioVoiceSetPosition(v, {5, 0, 0});
    PlatAudioVoicePlay(v, 1);
    Settle();
    std::vector<int16_t> out = Mix(1);
    EXPECT_EQ(out[0], 0);
    EXPECT_GT(out[1], 0);
    PlatAudioSetListener({0, 0, 0}, {0, -1, 0});
    // A turn of the listener changes the gains of a voice already playing, and they glide like any
    // other change.
    Settle();
    out = Mix(1);
    EXPECT_GT(out[0], 0);
    EXPECT_EQ(out[1], 0);
    PlatAudioVoiceDestroy(v);
}

// Both voices hold 100 frames. Frame 90 has the two together (2000), frame 120 just the looping
// one (1000).
TEST_F(PlatAudioTest, OneShotEndsLoopWrapsAndStopLoopingEnds) {
    PlatAudioVoice* once = Constant(1000, 100);
    PlatAudioVoice* loop = Constant(1000, 100);
    PlatAudioVoicePlay(once, 0);
    PlatAudioVoicePlay(loop, 1);
    std::vector<int16_t> out = Mix(150);
    EXPECT_EQ(out[2 * 90], 2000);
    EXPECT_EQ(out[2 * 120], 1000);
    EXPECT_FALSE(PlatAudioVoiceIsPlaying(once));
    // Positions are byte offsets: frame 99 of a mono voice is at 198.
    EXPECT_EQ(PlatAudioVoiceGetPosition(once), 198u);  // rests on its last frame
    EXPECT_TRUE(PlatAudioVoiceIsPlaying(loop));
    EXPECT_EQ(PlatAudioVoiceGetPosition(loop), 100u);  // frame 50 of the second round
    // The round under way is still played out: from frame 50, the next 50 frames finish it.
    PlatAudioVoiceStopLooping(loop);
    Mix(50);
    EXPECT_FALSE(PlatAudioVoiceIsPlaying(loop));
    EXPECT_EQ(PlatAudioActiveVoices(), 0u);
    PlatAudioVoiceDestroy(once);
    PlatAudioVoiceDestroy(loop);
}

TEST_F(PlatAudioTest, ARateKeepsTheLevelAndTheTiming) {
    // A constant at 4,000 and 11,025 frames per second into 8,000: the
    // resampler keeps its level, and the position moves at the voice's rate.
    for (uint32_t rate : {4000u, 11025u}) {
        // 2,000 frames are enough for the faster voice, which uses about 606 of them here, so its
        // end never comes into the readings.
        PlatAudioVoice* v = Constant(10000, 2000, 0, rate);
        PlatAudioVoicePlay(v, 0);
        Settle();
        std::vector<int16_t> out = Mix(400);
        for (int i = 0; i < 400; ++i) ASSERT_NEAR(out[2 * i], 10000, 1) << rate << " " << i;
        // 440 output frames are the 40 of Settle and the 400 read. At 11,025 that is 606.375 voice
        // frames, cut to 606, or byte 1212; at 4,000 it is 220 frames, or byte 440. The product is
        // taken in 64 bits before the division.
        EXPECT_EQ(PlatAudioVoiceGetPosition(v), uint32_t(uint64_t(440) * rate / 8000) * 2) << rate;
        PlatAudioVoiceStop(v);
        Settle();
        PlatAudioVoiceDestroy(v);
    }
}

// A ring voice goes round even when played with loop 0. The 8-byte buffer holds 4 frames; the
// write leaves them as 2, 3, 0, 1, with frame 2 never written and still zero.
TEST_F(PlatAudioTest, RingVoiceLoopsAndWritesWrap) {
    PlatAudioVoice* v = PlatAudioVoiceCreate(8000, 1, 8, PLAT_AUDIO_VOICE_RING);
    int16_t a[3] = {1, 2, 3};
    PlatAudioVoiceWrite(v, 6, a, sizeof a);  // last frame, then frames 0 and 1
    PlatAudioVoicePlay(v, 0);
    // 40 frames are ten rounds, so the reading starts at frame 0 again. Another ramp length or
    // buffer size could shift the expected values.
    Settle();  // whole rounds of 4 frames
    std::vector<int16_t> out = Mix(9);
    int16_t expect[9] = {2, 3, 0, 1, 2, 3, 0, 1, 2};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(out[2 * i], expect[i]) << i;
    EXPECT_TRUE(PlatAudioVoiceIsPlaying(v));
    PlatAudioVoiceDestroy(v);
}

// Playing the duplicate does not start the original, and destroying the original must not free
// samples the duplicate still plays.
TEST_F(PlatAudioTest, DuplicateSharesDataNotState) {
    PlatAudioVoice* v = Constant(500, 200);
    PlatAudioVoice* d = PlatAudioVoiceDuplicate(v);
    ASSERT_NE(d, nullptr);
    PlatAudioVoicePlay(d, 0);
    EXPECT_FALSE(PlatAudioVoiceIsPlaying(v));
    Settle();
    EXPECT_EQ(Mix(1)[0], 500);
    PlatAudioVoiceDestroy(v);
    EXPECT_EQ(Mix(1)[0], 500);  // the duplicate keeps the data
    PlatAudioVoiceDestroy(d);
}

// Three channels and a rate of 0 are refused with null. Two separate limits follow: how many
// voices may exist, where a duplicate counts as one more, and how many may play at once.
TEST_F(PlatAudioTest, RefusesBadFormatsAndVoicesPastTheLimit) {
    EXPECT_EQ(PlatAudioVoiceCreate(8000, 3, 12, 0), nullptr);
    EXPECT_EQ(PlatAudioVoiceCreate(0, 1, 12, 0), nullptr);
    std::vector<PlatAudioVoice*> all;
    for (uint32_t i = 0; i < PLAT_AUDIO_MAX_BUFFERS; ++i) all.push_back(PlatAudioVoiceCreate(8000, 1, 2, 0));
    for (PlatAudioVoice* v : all) ASSERT_NE(v, nullptr);
    EXPECT_EQ(PlatAudioVoiceCreate(8000, 1, 2, 0), nullptr);
    EXPECT_EQ(PlatAudioVoiceDuplicate(all[0]), nullptr);
    // Voices beyond the playing limit stay stopped; one that stops frees its place.
    for (uint32_t i = 0; i < PLAT_AUDIO_MAX_VOICES; ++i) EXPECT_EQ(PlatAudioVoicePlay(all[i], 1), 1);
    EXPECT_EQ(PlatAudioVoicePlay(all[PLAT_AUDIO_MAX_VOICES], 1), 0);
    EXPECT_FALSE(PlatAudioVoiceIsPlaying(all[PLAT_AUDIO_MAX_VOICES]));
    EXPECT_EQ(PlatAudioVoicePlay(all[0], 1), 1);  // replaying a playing voice keeps its place
    // The place is free at once: no frames are mixed between this stop and the next play.
    PlatAudioVoiceStop(all[1]);
    EXPECT_EQ(PlatAudioVoicePlay(all[PLAT_AUDIO_MAX_VOICES], 1), 1);
    EXPECT_EQ(PlatAudioActiveVoices(), PLAT_AUDIO_MAX_VOICES);
    for (PlatAudioVoice* v : all) PlatAudioVoiceDestroy(v);
}

TEST_F(PlatAudioTest, ALoudMixIsTurnedDownNotClipped) {
    // Each voice lasts 8,000 frames, and this test mixes 6,042 in all, so the first one is still
    // playing at the last check.
    PlatAudioVoice* a = Constant(30000, 8000);
    PlatAudioVoice* b = Constant(30000, 8000);
    PlatAudioVoicePlay(a, 0);
    Settle();
    EXPECT_EQ(Mix(1)[0], 30000);  // below the limit: unchanged
    PlatAudioVoicePlay(b, 0);     // 60,000 together
    std::vector<int16_t> out = Mix(2000);
    // Checked from the first frame of the second voice on: the limiter may not let even a short
    // peak past 32000 before it settles.
    for (uint32_t i = 0; i < 2000; ++i) ASSERT_LE(out[2 * i], 32000) << i;
    EXPECT_EQ(out[2 * 1999], 32000);  // held at the limit
    // Once the mix is quiet again, the limiter lets go within about 0.1 s.
    PlatAudioVoiceStop(b);
    Mix(8000 / 2);
    EXPECT_EQ(Mix(1)[0], 30000);
    PlatAudioVoiceDestroy(a);
    PlatAudioVoiceDestroy(b);
}

// One thread writes and asks for the position while the other renders the same voice. No sample is
// compared; the test is that both run to their end.
TEST_F(PlatAudioTest, CallsFromTwoThreadsShareTheLock) {
    PlatAudioVoice* v = Constant(100, 64, 0);
    PlatAudioVoicePlay(v, 1);
    std::thread writer([&] {
        int16_t d[16] = {};
        for (int i = 0; i < 2000; ++i) {
            PlatAudioVoiceWrite(v, uint32_t(i * 32), d, sizeof d);
            PlatAudioVoiceGetPosition(v);
        }
    });
    for (int i = 0; i < 500; ++i) PlatAudioRender(16);
    // The writer uses the voice until it is joined, so the destroy has to come after.
    writer.join();
    PlatAudioVoiceDestroy(v);
}

// A file that cannot be opened gives an empty vector, which the callers' size checks catch before
// any byte is indexed.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}
// The top byte is widened to unsigned first, since shifting an int of 0x80 or more by 24 would
// reach the sign bit.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

TEST(PlatAudioSink, WavFileHasTheDocumentedLayout) {
    TestScratch dir("audio");
    std::string path = dir.Path("out.wav");
    unsetenv("VY_AUDIO_SINK");
    PlatAudioConfig c{PLAT_AUDIO_SINK_WAV, path.c_str(), 22050};
    ASSERT_TRUE(PlatAudioOpen(&c));
    EXPECT_EQ(PlatAudioGetSink(), PLAT_AUDIO_SINK_WAV);
    // Four bytes are a single stereo frame, looped, so past the ramp every frame in the file is
    // the same.
    PlatAudioVoice* v = PlatAudioVoiceCreate(22050, 2, 4, 0);
    int16_t frame[2] = {-2, 0x1234};
    PlatAudioVoiceWrite(v, 0, frame, 4);
    PlatAudioVoicePlay(v, 1);
    const uint32_t ramp = 22050 * PLAT_AUDIO_RAMP_MS / 1000, first = ramp + 3;
    EXPECT_EQ(PlatAudioRender(first), first);
    // Read with the sink still open: the length field must already match the frames rendered so
    // far, not be filled in just at the close.
    std::vector<uint8_t> f = ReadAll(path);  // valid between renders
    ASSERT_EQ(f.size(), 44u + first * 4);
    EXPECT_EQ(Le32(&f[40]), first * 4);
    PlatAudioRender(2);
    PlatAudioClose();
    f = ReadAll(path);
    const uint32_t data = (first + 2) * 4;
    ASSERT_EQ(f.size(), 44u + data);
    // A ramp of 110 frames makes 115 frames, or 460 bytes of data, and a RIFF size of 496. The two
    // upper size bytes are fixed at 0, so the file must stay under 64 KB.
    const uint8_t header[36] = {'R', 'I', 'F', 'F', uint8_t(36 + data), uint8_t((36 + data) >> 8), 0, 0,
                                'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                1, 0, 2, 0, 0x22, 0x56, 0, 0, 0x88, 0x58, 1, 0, 4, 0, 16, 0};
    EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + 36), std::vector<uint8_t>(header, header + 36));
    EXPECT_EQ(std::string(f.begin() + 36, f.begin() + 40), "data");
    EXPECT_EQ(Le32(&f[40]), data);
    const uint8_t last[4] = {0xFE, 0xFF, 0x34, 0x12};  // past the start's ramp: the frame as written
    EXPECT_EQ(std::vector<uint8_t>(f.end() - 4, f.end()), std::vector<uint8_t>(last, last + 4));
}

// The environment wins over the config, and a rate of 0 in the config becomes 44,100. The device
// name of a WAV sink is its path.
TEST(PlatAudioSink, EnvironmentChoosesTheSinkAndBadChoicesAreRefused) {
    TestScratch dir("audio");
    std::string path = dir.Path("env.wav");
    setenv("VY_AUDIO_SINK", "wav", 1);
    setenv("VY_AUDIO_WAV", path.c_str(), 1);
    PlatAudioConfig c{PLAT_AUDIO_SINK_SILENCE, nullptr, 0};
    ASSERT_TRUE(PlatAudioOpen(&c));
    EXPECT_EQ(PlatAudioGetSink(), PLAT_AUDIO_SINK_WAV);
    EXPECT_EQ(PlatAudioGetRate(), 44100u);
    EXPECT_STREQ(PlatAudioGetDeviceName(), path.c_str());
    EXPECT_FALSE(PlatAudioOpen(&c));  // already open
    PlatAudioClose();
    // Nothing was rendered, so the file is the 44-byte header alone.
    EXPECT_EQ(ReadAll(path).size(), 44u);

    setenv("VY_AUDIO_SINK", "speakers", 1);  // unknown: the setting stands
    ASSERT_TRUE(PlatAudioOpen(&c));
    EXPECT_EQ(PlatAudioGetSink(), PLAT_AUDIO_SINK_SILENCE);
    EXPECT_EQ(PlatAudioRender(10), 10u);
    PlatAudioClose();

    setenv("VY_AUDIO_SINK", "wav", 1);
    setenv("VY_AUDIO_WAV", (dir.Path("no/such/dir.wav")).c_str(), 1);
    // A WAV path that cannot be created makes the open fail; unlike a missing sound device, it
    // does not fall back to silence.
    EXPECT_FALSE(PlatAudioOpen(&c));
    EXPECT_FALSE(PlatAudioIsOpen());
    unsetenv("VY_AUDIO_SINK");
    unsetenv("VY_AUDIO_WAV");
}

TEST_F(PlatAudioTest, PumpRendersWhatTheClockMakesDue) {
    PlatAudioVoice* v = Constant(100, 8000);
    PlatAudioVoicePlay(v, 0);
    uint32_t frames = 0;
    while (!frames) frames = PlatAudioPump();  // the first frames fall due
    EXPECT_LE(frames, 8000u);                   // never more than a second at once
    // The pump's return value is what it really mixed: the voice has moved by that many frames of
    // two bytes.
    EXPECT_EQ(PlatAudioVoiceGetPosition(v), frames * 2);
    PlatAudioVoiceDestroy(v);
}

// SDL knows no driver of this name, so its audio cannot start. The open still succeeds, and frames
// can then be rendered by hand as with the silent sink.
TEST(PlatAudioSink, SdlWithoutAnOutputFallsBackToSilence) {
    unsetenv("VY_AUDIO_SINK");
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    PlatAudioConfig c{PLAT_AUDIO_SINK_SDL, nullptr, 8000};
    ASSERT_TRUE(PlatAudioOpen(&c));
    EXPECT_EQ(PlatAudioGetSink(), PLAT_AUDIO_SINK_SILENCE);
    EXPECT_STREQ(PlatAudioGetDeviceName(), "Silence");
    EXPECT_EQ(PlatAudioRender(4), 4u);
    PlatAudioClose();
    unsetenv("SDL_AUDIODRIVER");
}

// Without a sound card the ALSA back end fails to open; what reaches the
// terminal is the mixer's one line, not the library's report of each step.
TEST(PlatAudioSink, NoSoundCardIsOneLineOnTheTerminal) {
    unsetenv("VY_AUDIO_SINK");
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    const std::string path = TestScratchRoot() + "/stderr.txt";
    // Flushes text buffered earlier, so that it goes to the terminal and not into the file.
    std::fflush(stderr);
    // The swap is made on descriptor 2 itself, because a C library's messages do not pass through
    // the C++ streams. The copy is kept to put the terminal back.
    const int saved = dup(2);
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    dup2(file, 2);
    close(file);
    PlatAudioConfig c{PLAT_AUDIO_SINK_SDL, nullptr, 8000};
    const int opened = PlatAudioOpen(&c);
    // Read before the close, while the chosen sink is still in place.
    const PlatAudioSink sink = PlatAudioGetSink();
    PlatAudioClose();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    unsetenv("SDL_AUDIODRIVER");
    // Asserted only now: a failed ASSERT leaves the function at once, and earlier it would have
    // left stderr pointing at the file.
    ASSERT_TRUE(opened);
    std::ifstream in(path);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // With a working card there is no failure to report, so the text is compared just when the
    // mixer fell back.
    if (sink == PLAT_AUDIO_SINK_SDL) GTEST_SKIP() << "this machine has a sound card";
    EXPECT_EQ(said, "no sound device; sound is off\n");
}

TEST(PlatAudioSink, SdlSinkPullsFramesOnItsThread) {
    // SDL's dummy driver consumes audio on its own thread like a device.
    unsetenv("VY_AUDIO_SINK");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    PlatAudioConfig c{PLAT_AUDIO_SINK_SDL, nullptr, 8000};
    ASSERT_TRUE(PlatAudioOpen(&c));
    ASSERT_EQ(PlatAudioGetSink(), PLAT_AUDIO_SINK_SDL);
    // 200 bytes are 100 mono frames. Their content does not matter, as the test watches just
    // whether the voice ends.
    PlatAudioVoice* v = PlatAudioVoiceCreate(8000, 1, 200, 0);
    PlatAudioVoicePlay(v, 0);
    while (PlatAudioVoiceIsPlaying(v)) std::this_thread::yield();  // ends once SDL has pulled 100 frames
    EXPECT_EQ(PlatAudioRender(10), 0u);  // the SDL sink is not driven by hand
    PlatAudioVoiceDestroy(v);
    PlatAudioClose();
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
