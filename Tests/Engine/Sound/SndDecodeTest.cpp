// The decode thread's tasks (trim, barren loops) and the level meter.
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndFilter.h"
#include "Engine/Sound/SndInternal.h"
#include "Base/rtl/Handle.h"
#include "Tests/Engine/Sound/Mp3TestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

std::vector<uint8_t> WithTrim(const std::vector<uint8_t>& mp3, uint32_t delay, uint32_t padding) {
    std::vector<uint8_t> out = {'A', 'M', 'P'};
    for (uint32_t v : {delay, padding})
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    out.insert(out.end(), mp3.begin(), mp3.end());
    return out;
}

class SndDecodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        SndSetDevice(SND_DEVICE_MUTE);
        SndInit(1);
    }
    void TearDown() override { SndShutdown(); }
    // Decodes the whole data on the decode thread: the bytes of its voice.
    static uint32_t DecodeAll(const std::vector<uint8_t>& data, SndWaveFormat* format) {
        HDecodeTask task = SndDecodeStart(nullptr, data.data(), uint32_t(data.size()), 0, nullptr, u"t.mp3");
        SndDeviceSound* voice = nullptr;
        uint32_t bytes = 0;
        while (!SndDecodePoll(&task, &voice, &bytes, format)) SndThreadSyncForTests();
        if (voice) SndGetDevice()->ReleaseSound(voice);
        return bytes;
    }
};

// The trim values count frames of all channels: a stereo file loses four
// bytes per frame of delay. (Counting bits per sample / 8 alone, the
// figure of 2 bytes per frame holds for mono only.)
TEST_F(SndDecodeTest, TrimRemovesWholeFramesOfEveryChannel) {
    mp3test::Scratch scratch("snddecode-trim");
    struct Case {
        uint32_t channels, delay, padding;
    } cases[] = {{1, 1105, 500}, {2, 1105, 500}, {2, 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, delay " << c.delay);
        mp3test::Signal s{"sine"};
        s.channels = c.channels;
        const std::string wav = scratch.dir + "/in.wav";
        mp3test::WriteWav(wav, mp3test::MakeSignal(s), s.rate, s.channels);
        std::vector<uint8_t> mp3 = mp3test::Encode(scratch.dir, "t", wav, c.channels == 1 ? "-m m" : "-m j");
        ASSERT_FALSE(mp3.empty());
        SndWaveFormat f{}, g{};
        const uint32_t whole = DecodeAll(mp3, &f);
        const uint32_t trimmed = DecodeAll(WithTrim(mp3, c.delay, c.padding), &g);
        ASSERT_GT(whole, 0u);
        EXPECT_EQ(g.channels, c.channels);
        EXPECT_EQ(whole - trimmed, (c.delay + c.padding) * 2u * c.channels);
    }
}

TEST(SndDecodeShouldStream, OnlyLargeMpegDataWithoutLoopedTrim) {
    std::vector<uint8_t> big(300000, 0), trimmed = WithTrim(std::vector<uint8_t>(300000, 0), 1105, 0);
    std::vector<uint8_t> small(262144, 0);
    struct Case {
        const std::vector<uint8_t>* data;
        uint32_t flags;
        int stream;
    } cases[] = {{&big, 0, 1}, {&big, SND_FLAG_LOOP, 1}, {&trimmed, 0, 1},
                 {&trimmed, SND_FLAG_LOOP, 0}, {&small, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(SndDecodeShouldStream(c.data->data(), uint32_t(c.data->size()), c.flags), c.stream)
            << c.data->size() << " bytes, flags " << c.flags;
}

// Looping data that give no PCM at all (two valid frames whose main data
// lie before the reservoir) end their stream after one barren reopen
// instead of reopening for ever.
TEST_F(SndDecodeTest, ALoopingStreamOfBarrenFramesEnds) {
    mp3test::Scratch scratch("snddecode-barren");
    mp3test::Signal s{"sine"};
    const std::string wav = scratch.dir + "/in.wav";
    mp3test::WriteWav(wav, mp3test::MakeSignal(s), s.rate, s.channels);
    std::vector<uint8_t> mp3 = mp3test::Encode(scratch.dir, "t", wav, "-m s");
    ASSERT_GT(mp3.size(), 6u);
    ASSERT_EQ(mp3[0], 0xFF);
    // MPEG-1 without CRC: main_data_begin is the 9 bits after the header.
    const auto frames = mp3test::SplitFrames(mp3);
    ASSERT_GE(frames.size(), 2u);
    std::vector<uint8_t> barren = mp3test::Slice(mp3, frames, 0, 2);
    for (size_t i = 0; i < 2; ++i) {
        barren[frames[i].offset + 4] = 0xFF;
        barren[frames[i].offset + 5] |= 0x80;
    }
    const uint32_t before = SndDecodeBarrenLoopsForTests();
    HDecodeTask task = SndDecodeStart(nullptr, barren.data(), uint32_t(barren.size()),
                                      SND_FLAG_STREAMED | SND_FLAG_LOOP, nullptr, u"barren.mp3");
    SndDeviceSound* voice = nullptr;
    uint32_t bytes = 0;
    SndWaveFormat f{};
    while (!SndDecodePoll(&task, &voice, &bytes, &f)) SndThreadSyncForTests();
    EXPECT_EQ(SndDecodeBarrenLoopsForTests(), before + 1);
    if (voice) SndGetDevice()->ReleaseSound(voice);
    if (task) HandleClose(task);
}

// Full-scale samples of one block length each, for a filter at `rate`.
struct Meter {
    CSndLevelFilter* f;
    explicit Meter(uint32_t rate, uint32_t ring = 1000) {
        f = static_cast<CSndLevelFilter*>(SndFilterCreate(nullptr));
        const SndWaveFormat fmt = {1, 1, rate, rate * 2, 2, 16, 0};
        f->Open(&fmt, ring);
    }
    ~Meter() { SndFilterRelease(f); }
    void Feed(int16_t value, uint32_t samples) {
        std::vector<int16_t> v(samples, value);
        SndFilterProcessChain(f, v.data(), uint32_t(v.size() * 2));
    }
};

TEST(SndLevelFilter, EnvelopeRisesToItsCeilingAndFallsByBoundedSteps) {
    Meter m(44100);
    float live = -1.0f;
    m.f->Read(&live);
    EXPECT_EQ(live, 0.0f);  // before any data: the live level
    m.Feed(32767, 44 * 400);
    EXPECT_FLOAT_EQ(m.f->GetLevel(), 0.4f);
    EXPECT_EQ(m.f->GetVelocity(), 0.0f);
    float previousVelocity = 0.0f, previousLevel = m.f->GetLevel();
    for (int block = 0; block < 50; ++block) {
        m.Feed(0, 44);
        const float v = m.f->GetVelocity();
        EXPECT_GE(v - previousVelocity, -0.00004f - 1e-9f);
        EXPECT_LE(m.f->GetLevel(), previousLevel);
        previousVelocity = v;
        previousLevel = m.f->GetLevel();
    }
    EXPECT_LT(m.f->GetLevel(), 0.4f);
}

TEST(SndLevelFilter, BlockLengthFollowsTheRate) {
    for (auto [rate, length] : {std::pair{22050u, 22u}, {44100u, 44u}, {8000u, 8u}, {800u, 0u}}) {
        Meter m(rate);
        EXPECT_EQ(m.f->GetBlockLength(), length) << rate;
        m.Feed(1000, 100);  // a zero block length closes a block every sample
    }
}

// The reader starts 200 entries ahead of the writer; a ring shorter than
// that must still be read inside the ring.
TEST(SndLevelFilter, ReadsFollowTheRingInStepWithPlayback) {
    for (uint32_t ring : {1000u, 50u}) {
        SCOPED_TRACE(ring);
        Meter m(1000, ring);
        m.f->Reset();
        m.Feed(32767, 1 * 30);
        float out = -1.0f;
        SndFilterSetStepChain(m.f, 0);
        m.f->Read(&out);
        EXPECT_EQ(out, m.f->GetLevel());  // step 0: the live level
        SndFilterSetStepChain(m.f, 5);
        for (int i = 0; i < 2 * int(ring); ++i) m.f->Read(&out);  // catches up with the writer
        EXPECT_EQ(out, 0.0f);
    }
}

}  // namespace
