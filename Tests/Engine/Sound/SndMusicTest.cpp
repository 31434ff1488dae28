// Music streams on the audio-kit device over the mixer's silence sink, with a
// clock of the test's own; the output is pulled with PlatAudioMix. Music
// files are signals encoded by lame.
#include "Engine/Sound/SndMusic.h"

#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndInternal.h"
#include "Platform/Audio/PlatAudio.h"
#include "Tests/Engine/Sound/Mp3TestUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Drives music streams from the request to the end of the last voice and checks how one gives way
// to the next. The fixture chooses clock, sink and device before SndInit. Tests write their files,
// request them with Play and call FramesUntil, which moves clock, sound system and output on
// together; between those calls they read the current music's state, the stream count and the
// handles. The last two tests do without the fixture.
uint32_t g_now = 100000;
uint32_t TestClock() { return g_now; }

std::vector<std::u16string> g_errors;
void Capture(int32_t level, const char16_t* text) {
    if (level == 2) g_errors.emplace_back(text);
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class SndMusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_now = 100000;
        g_errors.clear();
        LogAddSink(Capture);
        SndSetClockForTests(TestClock);
        SndCategoryResetForTests();
        SndSetMixerSink(PLAT_AUDIO_SINK_SILENCE, nullptr);
        SndSetDevice(SND_DEVICE_KIT);
        SndInit(1);
    }
    void TearDown() override {
        SndShutdown();
        LogRemoveSink(Capture);
        SndSetDevice(SND_DEVICE_AUTO);
        SndCategoryResetForTests();
        SndSetClockForTests(nullptr);
    }
    // A music file of `seconds` of a stereo sine.
    std::u16string Music(const char* name, double seconds) {
        mp3test::Signal sig{"sine"};
        sig.seconds = seconds;
        const std::string wav = scratch.dir + "/" + name + ".wav";
        mp3test::WriteWav(wav, mp3test::MakeSignal(sig), sig.rate, sig.channels);
        // The lame options ask for joint stereo at 96 kbit/s.
        std::vector<uint8_t> mp3 = mp3test::Encode(scratch.dir, name, wav, "-m j -b 96");
        EXPECT_FALSE(mp3.empty());
        const std::string path = scratch.dir + "/" + name + ".mp3";
        mp3test::WriteFile(path, mp3);
        return Wide(path);
    }
    static HMusic Play(const std::u16string& name, uint32_t flags = SND_CAT_MUSIC) {
        SndPlayDesc desc;
        desc.flags = flags;
        return SndMusicPlay(name.c_str(), desc);
    }
    // 50 ms frames, each pulling 50 ms of output, until `done` (at most 40 s).
    static bool FramesUntil(const std::function<bool()>& done) {
        // 2205 stereo frames are 50 ms at 44.1 kHz, the same step as the clock. Both must change
        // together, or the audio would run out at another time than the clock says.
        std::vector<int16_t> out(2205 * 2);
        for (int i = 0; i < 800; ++i) {
            // Tested before each frame, so a condition that already holds costs no time. 800
            // frames of 50 ms make the 40 s limit.
            if (done()) return true;
            g_now += 50;
            SndUpdate();
            SndThreadSyncForTests();
            PlatAudioMix(out.data(), 2205);
        }
        return done();
    }
    static bool Logged(const std::u16string& text) {
        for (const std::u16string& e : g_errors)
            if (e.find(text) != std::u16string::npos) return true;
        return false;
    }
    mp3test::Scratch scratch{"sndmusic"};
};

// These are compared with what SndMusicCurrentStateForTests returns, so they must match the state
// numbers of the music code.
constexpr int kPlaying = 2, kStopping = 3;

TEST_F(SndMusicTest, AMusicPlaysToItsEndAndItsHandleThenReadsNotPlaying) {
    HMusic h = Play(Music("short", 1.0));
    // No frame has run yet: a music counts as playing from its request on, before its state
    // reaches kPlaying.
    EXPECT_EQ(SndMusicIsPlaying(h), 1);
    ASSERT_TRUE(FramesUntil([] { return SndMusicCurrentStateForTests() == kPlaying; }));
    EXPECT_EQ(PlatAudioActiveVoices(), 1u);
    ASSERT_TRUE(FramesUntil([] { return SndMusicStreamCountForTests() == 0; })) << "the stream ended with its file";
    EXPECT_EQ(SndMusicIsPlaying(h), 0);
    // SetUp put the clock at 100000, so this is the time passed: the stream may not end before its
    // 1000 ms of audio.
    EXPECT_GE(g_now - 100000, 1000u);
    HandleClose(h);
}

TEST_F(SndMusicTest, ANewMusicFadesTheCurrentOneAndStartsOnceItsTaskIsGone) {
    HMusic a = Play(Music("a", 6.0));
    ASSERT_TRUE(FramesUntil([] { return SndMusicCurrentStateForTests() == kPlaying; }));
    HMusic b = Play(Music("b", 6.0));
    // No frame has run since the request, so the request itself moves A to stopping. B already has
    // a stream but waits, which makes two.
    EXPECT_EQ(SndMusicCurrentStateForTests(), kStopping) << "A waits for its decode task to go";
    EXPECT_EQ(SndDecodeFadeCount(), 1u) << "A's voice fades out on the decode thread";
    EXPECT_EQ(SndMusicStreamCountForTests(), 2u);
    ASSERT_TRUE(FramesUntil([] { return SndMusicStreamCountForTests() == 1; }));
    EXPECT_EQ(SndMusicIsPlaying(a), 0);
    EXPECT_EQ(SndMusicIsPlaying(b), 1);
    // The state read is that of the current music, which is B now that A's stream is gone.
    ASSERT_TRUE(FramesUntil([] { return SndMusicCurrentStateForTests() == kPlaying; }));
    HandleClose(a);
    HandleClose(b);
}

TEST_F(SndMusicTest, AMusicFlaggedToStayPlaysOnUntilItsHandleCloses) {
    HMusic keep = Play(Music("keep", 6.0), SND_CAT_MUSIC | SND_MUSIC_FLAG_KEEP);
    ASSERT_TRUE(FramesUntil([] { return SndMusicCurrentStateForTests() == kPlaying; }));
    HMusic next = Play(Music("next", 1.0));
    int frames = 0;
    // The condition is called once before each frame, so it turns true on call 21, after 20 frames
    // of 50 ms.
    FramesUntil([&] { return ++frames > 20; });  // a second
    EXPECT_EQ(SndMusicCurrentStateForTests(), kPlaying) << "the request did not stop it";
    EXPECT_EQ(SndMusicStreamCountForTests(), 2u);
    HandleClose(keep);  // closing the last reference stops it
    // The close acts at once, without a frame in between, and opens the way for the music that
    // waited.
    EXPECT_EQ(SndMusicCurrentStateForTests(), kStopping);
    ASSERT_TRUE(FramesUntil([] { return SndMusicStreamCountForTests() == 1; }));
    EXPECT_EQ(SndMusicIsPlaying(next), 1);
    HandleClose(next);
}

TEST_F(SndMusicTest, OfTheMusicsThatWaitedOnlyTheLastRequestedPlays) {
    HMusic a = Play(Music("a", 6.0));
    ASSERT_TRUE(FramesUntil([] { return SndMusicCurrentStateForTests() == kPlaying; }));
    HMusic b = Play(Music("b", 2.0));
    HMusic c = Play(Music("c", 2.0));
    // A is fading while B and C wait: the request for C does not remove B's stream at once.
    EXPECT_EQ(SndMusicStreamCountForTests(), 3u);
    ASSERT_TRUE(FramesUntil([] { return SndMusicStreamCountForTests() == 1; }));
    EXPECT_EQ(SndMusicIsPlaying(a), 0);
    EXPECT_EQ(SndMusicIsPlaying(b), 0) << "B was discarded";
    EXPECT_EQ(SndMusicIsPlaying(c), 1);
    for (HMusic h : {a, b, c}) HandleClose(h);
}

TEST_F(SndMusicTest, StopAllFadeLimitsTheFadeTo3500Ms) {
    HMusic a = Play(Music("a", 6.0));
    ASSERT_TRUE(FramesUntil([] { return SndMusicCurrentStateForTests() == kPlaying; }));
    EXPECT_EQ(SndMusicCurrentFadeForTests(), 1000u);
    SndMusicStopAllFade(5000);
    // 5000 is cut to 3500 and replaces the fade of 1000 the music had; both this and the stop show
    // before any frame runs.
    EXPECT_EQ(SndMusicCurrentFadeForTests(), 3500u);
    EXPECT_EQ(SndMusicCurrentStateForTests(), kStopping);
    ASSERT_TRUE(FramesUntil([] { return SndMusicStreamCountForTests() == 0; }));
    HandleClose(a);
}

TEST_F(SndMusicTest, AMissingFileOrASoundScriptEndsTheStreamAtOnce) {
    HMusic missing = Play(Wide(scratch.dir + "/none.mp3"));
    ASSERT_TRUE(FramesUntil([] { return SndMusicStreamCountForTests() == 0; }));
    EXPECT_TRUE(Logged(u"failed to open")) << "logged with the file's name";
    EXPECT_EQ(SndMusicIsPlaying(missing), 0);

    const std::string script = scratch.dir + "/script.snd";
    // The file opens, but it begins like a sound script instead of holding music, so the stream
    // must end without leaving a voice.
    mp3test::WriteFile(script, {'f', 'f', 'c', 'v', 8});
    HMusic notMusic = Play(Wide(script));
    ASSERT_TRUE(FramesUntil([] { return SndMusicStreamCountForTests() == 0; }));
    EXPECT_EQ(PlatAudioActiveVoices(), 0u);
    HandleClose(missing);
    HandleClose(notMusic);
}

TEST(SndMusicAddonBlock, TheGamesMusicModeAndMapReachTheBlock) {
    // Both words were never written, so an add-on always saw mode 0, map 0.
    const uint32_t* block = SndMusicAddonBlock();
    // The block is fetched once and read again after the setters, so they have to write into this
    // same storage.
    EXPECT_EQ(block[0], 1u);
    SndSetMusic(5, 0x1234);
    SndSetMusicMap(77);
    EXPECT_EQ(block[1], 5u);
    EXPECT_EQ(block[2], 77u);
    // The values outlive this test, so they are put back to zero for those that run after it.
    SndSetMusic(0, 0);
    SndSetMusicMap(0);
}

TEST(SndMusicNull, TheNullDeviceGivesAValidHandleWithNoStream) {
    // With no fixture, the device is chosen and put back by hand. The file name need not exist,
    // since no stream is made for it.
    SndSetDevice(SND_DEVICE_NONE);
    SndInit(1);
    SndPlayDesc desc;
    desc.flags = SND_CAT_MUSIC;
    HMusic h = SndMusicPlay(u"any.mp3", desc);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(SndMusicIsPlaying(h), 0);
    // There is no stream for the volume to act on; the call only has to accept such a handle.
    SndMusicSetVolume(h, 0.5f);
    HandleClose(h);
    SndShutdown();
    SndSetDevice(SND_DEVICE_AUTO);
}

}  // namespace
