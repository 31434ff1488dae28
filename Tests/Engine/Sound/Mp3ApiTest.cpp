// The decoder's operations on streams made by lame: the output format, the
// frame search limits, the locked stream reference, the results of Mp3Read
// (PCM, end, a skipped frame, no room), clipping, a channel-mode switch,
// free format, and corrupt side information.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "Base/rtl/Log.h"
#include "Engine/Sound/Mp3Api.h"
#include "Engine/Sound/SndDevice.h"
#include "Tests/Engine/Sound/Mp3TestUtil.h"

using namespace mp3test;

namespace {

class Mp3Api : public ::testing::Test {
protected:
    void SetUp() override {
        Mp3Init();
        scratch_.reset(new Scratch(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        dir_ = scratch_->dir;
    }
    std::vector<uint8_t> Stream(const std::string& name, const Signal& s, const std::string& options) {
        std::vector<uint8_t> m = MakeStream(dir_, name, s, options);
        EXPECT_FALSE(m.empty()) << "lame " << options;
        return m;
    }
    std::unique_ptr<Scratch>  scratch_;
    std::string               dir_;
    std::unique_ptr<Mp3State> st_{new Mp3State};
};

bool LoggedSince(LogReader* reader, const char16_t* needle) {
    bool    found = false;
    int32_t level;
    while (const char16_t* line = LogReaderNext(reader, &level))
        found |= std::u16string(line).find(needle) != std::u16string::npos;
    return found;
}

TEST(Mp3FrameBytes, SamplesPerFrameFollowTheRate) {
    struct Case {
        uint32_t rate, channels, bytes;
    };
    const Case cases[] = {{44100, 2, 4608}, {22050, 1, 1152}, {48000, 1, 2304}, {32000, 2, 4608},
                          {24000, 2, 2304}, {8000, 1, 1152},  {31999, 2, 2304}};
    for (const Case& c : cases) EXPECT_EQ(Mp3GetFrameBytes(c.rate, c.channels, 2), c.bytes) << c.rate << " " << c.channels;
}

TEST_F(Mp3Api, OpenGivesTheFirstFrameFormatAndEachReadOneFrame) {
    struct Case {
        Signal      s;
        const char* options;
        uint32_t    channels, rate, frameBytes;
    };
    const Case cases[] = {
        {{"sine", 44100, 2, 0.5}, "-m s -b 128", 2, 44100, 4608},
        {{"sine", 44100, 1, 0.5}, "-m m --resample 22.05 -b 32", 1, 22050, 1152},
        {{"sine", 44100, 2, 0.5}, "--resample 8 -b 16", 2, 8000, 2304},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> m = Stream("s", c.s, c.options);
        SndWaveFormat              f;
        std::memset(&f, 0xCC, sizeof f);
        ASSERT_EQ(Mp3Open(st_.get(), m.data(), (uint32_t)m.size(), &f), 1);
        EXPECT_EQ(f.formatTag, 1);
        EXPECT_EQ(f.channels, c.channels);
        EXPECT_EQ(f.samplesPerSec, c.rate);
        EXPECT_EQ(f.bitsPerSample, 16);
        EXPECT_EQ(f.blockAlign, c.channels * 2);
        EXPECT_EQ(f.avgBytesPerSec, c.channels * 2 * c.rate);
        EXPECT_EQ(f.extraSize, 0);
        std::vector<uint8_t> buf(c.frameBytes * 3);
        const size_t         frames = SplitFrames(m).size();
        size_t               got = 0;
        for (;;) {
            uint8_t* out = buf.data();
            uint32_t room = (uint32_t)buf.size();
            const int r = Mp3Read(st_.get(), &out, &room);
            if (r == MP3_READ_END) break;
            ASSERT_EQ(r, MP3_READ_PCM);
            EXPECT_EQ(out - buf.data(), (ptrdiff_t)c.frameBytes);
            EXPECT_EQ(room, buf.size() - c.frameBytes);
            ++got;
        }
        EXPECT_EQ(got, frames);
        uint8_t* out = buf.data();
        uint32_t room = (uint32_t)buf.size();
        EXPECT_EQ(Mp3Read(st_.get(), &out, &room), MP3_READ_END);  // stays at the end
    }
}

TEST_F(Mp3Api, TheFirstHeaderMustLieWithin4096Bytes) {
    const std::vector<uint8_t> m = Stream("s", {"sine", 44100, 2, 0.2}, "-b 128");
    struct Case {
        size_t garbage;
        int    opens;
    };
    for (const Case c : {Case{0, 1}, Case{4096, 1}, Case{4097, 0}, Case{20000, 0}}) {
        std::vector<uint8_t> data(c.garbage, 0x00);
        data.insert(data.end(), m.begin(), m.end());
        EXPECT_EQ(Mp3Open(st_.get(), data.data(), (uint32_t)data.size(), nullptr), c.opens) << c.garbage;
    }
    EXPECT_EQ(Mp3Open(st_.get(), nullptr, 0, nullptr), 0);
    EXPECT_EQ(Mp3Open(st_.get(), m.data(), 3, nullptr), 0);  // half a header
}

TEST_F(Mp3Api, FramesOfAnotherRateAreSkippedBySearch) {
    const std::vector<uint8_t> a = Stream("a", {"sine", 44100, 2, 1.0}, "--nores -b 128");
    const std::vector<uint8_t> b = Stream("b", {"sine", 48000, 2, 0.2}, "--nores -b 128");
    const auto fa = SplitFrames(a), fb = SplitFrames(b);
    ASSERT_GT(fa.size(), 20u);
    ASSERT_GT(fb.size(), 4u);
    // Ten frames of 44100, four of 48000, then the rest of the 44100 stream.
    std::vector<uint8_t> mixed = Slice(a, fa, 0, 10);
    const std::vector<uint8_t> other = Slice(b, fb, 0, 4), rest = Slice(a, fa, 10, fa.size());
    mixed.insert(mixed.end(), other.begin(), other.end());
    mixed.insert(mixed.end(), rest.begin(), rest.end());
    const Ours o = DecodeOurs(mixed), clean = DecodeOurs(a);
    EXPECT_EQ(o.rate, 44100u);
    EXPECT_EQ(o.frames, (int)fa.size());
    EXPECT_EQ(o.pcm, clean.pcm);
}

TEST_F(Mp3Api, AFrameWithoutRoomIsKeptForTheNextCall) {
    const std::vector<uint8_t> m = Stream("s", {"mix", 44100, 2, 0.5}, "-b 128");
    const Ours                 clean = DecodeOurs(m);
    ASSERT_TRUE(Mp3Open(st_.get(), m.data(), (uint32_t)m.size(), nullptr));
    std::vector<int16_t> pcm;
    std::vector<uint8_t> buf(4608);
    int                  noRoom = 0;
    for (int i = 0;; ++i) {
        uint8_t* out = buf.data();
        // Every third call offers one byte too few.
        uint32_t  room = i % 3 == 0 ? 4607u : 4608u;
        const int r = Mp3Read(st_.get(), &out, &room);
        if (r == MP3_READ_END) break;
        if (r == MP3_READ_NO_ROOM) {
            ++noRoom;
            EXPECT_EQ(out, buf.data());
            EXPECT_EQ(room, 4607u);
            continue;
        }
        ASSERT_EQ(r, MP3_READ_PCM);
        const auto* s = reinterpret_cast<const int16_t*>(buf.data());
        pcm.insert(pcm.end(), s, s + 2304);
    }
    EXPECT_GT(noRoom, 3);
    EXPECT_EQ(pcm, clean.pcm);
}

// A stream cut out of the middle of another: its first frames' main data
// begin in frames that are not there. They are skipped with their own
// result, and decoding goes on to the end.
TEST_F(Mp3Api, AFrameReachingBeforeTheReservoirIsSkippedAndDecodingGoesOn) {
    const std::vector<uint8_t> m = Stream("s", {"mix", 44100, 2, 2.0}, "-b 96");
    const auto                 f = SplitFrames(m);
    // The cut starts at a frame whose main data begin in the frame before.
    size_t start = 0;
    for (size_t i = 5; i < f.size() && !start; ++i) {
        const uint32_t mdb = (uint32_t)m[f[i].offset + 4] << 1 | m[f[i].offset + 5] >> 7;
        if (mdb > 32) start = i;
    }
    ASSERT_NE(start, 0u);
    const std::vector<uint8_t> cut = Slice(m, f, start, f.size());
    const Ours                 o = DecodeOurs(cut);
    ASSERT_TRUE(o.opened);
    EXPECT_GE(o.skipped, 1);
    EXPECT_EQ(o.frames + o.skipped, (int)(f.size() - start));
    // What was decoded has the length of the frames that had their data.
    EXPECT_EQ(o.pcm.size(), (size_t)o.frames * 2304);
    // Same data, same output once the filter memories have settled.
    const Ours   whole = DecodeOurs(m);
    const size_t firstDecoded = start + (size_t)o.skipped;
    const size_t settle = 2 * 2304;
    ASSERT_GT(o.pcm.size(), settle);
    const Diff d = Compare(std::vector<int16_t>(o.pcm.begin() + settle, o.pcm.end()),
                           std::vector<int16_t>(whole.pcm.begin() + (long)(firstDecoded * 2304 + settle), whole.pcm.end()));
    EXPECT_EQ(d.maxDiff, 0);
}

TEST_F(Mp3Api, LoudInputIsClippedToTheSampleRange) {
    const std::vector<uint8_t> m = Stream("s", {"square", 44100, 2, 0.5, 1000, 0, 1.0}, "-b 320");
    const Ours                 o = DecodeOurs(m);
    size_t                     over = 0, atMax = 0, atMin = 0;
    for (size_t i = 0; i < o.pcm.size(); ++i) {
        const float f = o.pcmFloat[i] * 32768.0f;
        if (f > 32767.5f) {
            ++over;
            atMax += o.pcm[i] == 32767;
        } else if (f < -32768.5f) {
            ++over;
            atMin += o.pcm[i] == -32768;
        }
    }
    ASSERT_GT(over, 100u);  // the decoded square overshoots full scale (Gibbs)
    EXPECT_EQ(atMax + atMin, over);
}

// A stream whose channel mode changes after the first frame keeps the first
// frame's format: mono frames in a stereo stream fill both channels, stereo
// frames in a mono stream are mixed down.
TEST_F(Mp3Api, AChannelModeSwitchDecodesIntoTheLockedChannelCount) {
    const std::vector<uint8_t> st = Stream("st", {"chirp", 44100, 2, 1.0, 200, 4000, 0.5}, "-m s -b 128");
    const std::vector<uint8_t> mo = Stream("mo", {"mix", 44100, 1, 1.0}, "-m m -b 64");
    const Ours                 alone[2] = {DecodeOurs(st), DecodeOurs(mo)};
    for (int firstMono = 0; firstMono < 2; ++firstMono) {
        std::vector<uint8_t> joined = firstMono ? mo : st;
        const std::vector<uint8_t>& second = firstMono ? st : mo;
        joined.insert(joined.end(), second.begin(), second.end());
        const Ours& a = alone[firstMono];      // the first part alone
        const Ours& b = alone[1 - firstMono];  // the second part alone
        const uint32_t lockedCh = firstMono ? 1 : 2;

        ASSERT_TRUE(Mp3Open(st_.get(), joined.data(), (uint32_t)joined.size(), nullptr));
        std::vector<uint8_t> buf(4608 * 2, 0xEE);
        std::vector<float>   f;  // the second part's output, interleaved as locked
        int                  frames = 0;
        for (;;) {
            uint8_t*  out = buf.data();
            uint32_t  room = (uint32_t)buf.size();
            const int r = Mp3Read(st_.get(), &out, &room);
            if (r == MP3_READ_END) break;
            ASSERT_EQ(r, MP3_READ_PCM);
            ASSERT_EQ(buf.size() - room, 1152u * 2 * lockedCh);
            EXPECT_EQ(buf[1152u * 2 * lockedCh], 0xEE);  // nothing past the locked frame size
            if (frames++ >= a.frames)
                for (uint32_t i = 0; i < 1152; ++i)
                    for (uint32_t c = 0; c < lockedCh; ++c) f.push_back(st_->pcmFloat[c][i]);
        }
        ASSERT_EQ(frames, a.frames + b.frames);
        // Past the first two frames of the second part (filter memories),
        // its samples are those of the second part alone, mapped.
        for (size_t i = 2 * 1152; i < f.size() / lockedCh; ++i) {
            float want;
            if (firstMono)
                want = 0.5f * (b.pcmFloat[2 * i] + b.pcmFloat[2 * i + 1]);
            else
                want = b.pcmFloat[i];
            for (uint32_t c = 0; c < lockedCh; ++c) ASSERT_EQ(f[i * lockedCh + c], want) << i << " " << firstMono;
        }
    }
}

TEST_F(Mp3Api, FreeFormatFramesTakeTheirLengthFromTheNextHeader) {
    const std::vector<uint8_t> m = Stream("ff", {"mix", 44100, 2, 1.0}, "--freeformat -b 400");
    ASSERT_EQ(m[2] >> 4, 0);  // bitrate index 0
    const Ours o = DecodeOurs(m);
    ASSERT_TRUE(o.opened);
    EXPECT_EQ(o.skipped, 0);
    const std::vector<int16_t> ref = DecodeMpg123(dir_, m);
    EXPECT_EQ(o.pcm.size(), ref.size());
    const Diff d = Compare(o.pcm, ref);
    EXPECT_LE(d.over1, d.compared / 10000) << d.maxDiff;

    // One frame alone has no next header: refused with a log line.
    ASSERT_TRUE(Mp3Open(st_.get(), m.data(), (uint32_t)m.size(), nullptr));
    const uint32_t       one = st_->freeLength + st_->hdr.padding;
    std::vector<uint8_t> single(m.begin(), m.begin() + one);
    LogReader*           reader = LogReaderOpen(0);
    EXPECT_EQ(Mp3Open(st_.get(), single.data(), (uint32_t)single.size(), nullptr), 0);
    EXPECT_TRUE(LoggedSince(reader, u"free-format stream without a second frame header"));
    LogReaderClose(reader);
}

// Side information fields set to their largest values in one frame: the
// decoder stays inside its arrays (the sanitizers watch), every frame still
// gives its PCM, and frames from the second after the damaged one decode
// exactly as in the clean stream.
TEST_F(Mp3Api, CorruptSideInformationStaysInsideTheLinesAndTheReservoir) {
    const std::vector<uint8_t> m = Stream("s", {"mix", 44100, 2, 1.0}, "-m j -b 128");
    const auto                 f = SplitFrames(m);
    ASSERT_GT(f.size(), 20u);
    const Ours clean = DecodeOurs(m);
    struct Field {
        const char* name;
        int         bit, width;  // within granule 0, channel 0 of MPEG-1 stereo side information
        uint32_t    value;
    };
    // Granule fields start after main_data_begin (9), private bits (3) and scfsi (8).
    const Field fields[] = {
        {"mainDataLength", 20, 12, 4095}, {"big_values", 32, 9, 511},     {"global_gain", 41, 8, 255},
        {"scalefac", 49, 4, 15},          {"tables", 54, 15, 0x7FFF},     {"regions", 69, 7, 127},
        {"short", 53, 4, 0xD},            {"mixedAllTables", 53, 16, 0xFFFF}, {"main_data_begin", 0, 9, 511},
    };
    const size_t k = 10;
    for (const Field& fld : fields) {
        std::vector<uint8_t> bad = m;
        uint8_t*             side = &bad[f[k].offset + 4];
        for (int i = 0; i < fld.width; ++i) {
            const int      b = fld.bit + i;
            const uint32_t v = (fld.value >> (fld.width - 1 - i)) & 1;
            side[b >> 3] = (uint8_t)((side[b >> 3] & ~(0x80 >> (b & 7))) | (v << (7 - (b & 7))));
        }
        const Ours o = DecodeOurs(bad);
        ASSERT_TRUE(o.opened) << fld.name;
        EXPECT_EQ(o.frames + o.skipped, (int)f.size()) << fld.name;
        ASSERT_EQ(o.pcm.size(), clean.pcm.size() - (size_t)o.skipped * 2304) << fld.name;
        if (o.skipped) continue;
        const size_t from = (k + 2) * 2304;
        EXPECT_TRUE(std::equal(o.pcm.begin() + (long)from, o.pcm.end(), clean.pcm.begin() + (long)from)) << fld.name;
    }
}

}  // namespace

namespace {

// Decode tasks on several threads share only the tables: the first
// Mp3Init call from any of them builds them, and each stream's output is
// that of a decode alone.
TEST(Mp3Threads, StreamsDecodeConcurrentlyFromSharedTables) {
    const Scratch        scratch("threads");
    const std::string&   dir = scratch.dir;
    const std::vector<uint8_t> m = MakeStream(dir, "s", {"mix", 44100, 2, 1.0}, "-V 2");
    ASSERT_FALSE(m.empty());
    const Ours           alone = DecodeOurs(m);
    std::vector<Ours>    got(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&, i] {
            Mp3Init();
            got[i] = DecodeOurs(m);
        });
    for (auto& t : threads) t.join();
    for (const Ours& o : got) EXPECT_EQ(o.pcm, alone.pcm);
}

}  // namespace
