// Damaged and unusual MP3 streams against mpg123: garbage between frames,
// a flipped header, files of header bytes, a cut stream, and the encoder's
// information frame. Damage never comes out as noise, a cut ends at the last
// whole frame, and the information frame is not played.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "Engine/Sound/Mp3Api.h"
#include "Tests/Engine/Sound/Mp3TestUtil.h"

using namespace mp3test;

namespace {

int Peak(const std::vector<int16_t>& pcm, size_t from = 0, size_t to = SIZE_MAX) {
    int peak = 0;
    for (size_t i = from; i < std::min(to, pcm.size()); ++i) peak = std::max(peak, std::abs((int)pcm[i]));
    return peak;
}

// Bytes that look like data with frame headers sprinkled in: every 61st
// byte starts a Layer III header of the stream's kind with a random bitrate.
std::vector<uint8_t> HeaderLikeGarbage(size_t n, uint32_t seed) {
    std::vector<uint8_t> g(n);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        g[i] = (uint8_t)(seed >> 16);
    }
    for (size_t i = 0; i + 4 <= n; i += 61) {
        g[i] = 0xFF;
        g[i + 1] = 0xFB;
        g[i + 2] = (uint8_t)((((i / 61) % 14 + 1) << 4) | 0x00);  // 44100, no padding
    }
    return g;
}

class Mp3Damage : public ::testing::Test {
protected:
    void SetUp() override {
        Mp3Init();
        scratch_.reset(new Scratch(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }
    std::string Dir() const { return scratch_->dir; }
    std::unique_ptr<Scratch> scratch_;
};

// Each case damages a clean stream of a tone at a quarter of full scale.
// Where the damage lies, mpg123 gives the tone or nothing; ours never gives
// more than the tone's own peak, and the frames around the damage decode as
// in the clean stream.
TEST_F(Mp3Damage, DamageNeverComesOutAsNoise) {
    const std::vector<uint8_t> m = MakeStream(Dir(), "s", {"sine", 44100, 2, 1.0, 440, 0, 0.25}, "-m j -b 128");
    const auto                 f = SplitFrames(m);
    ASSERT_GT(f.size(), 30u);
    const Ours clean = DecodeOurs(m);
    const int  cleanPeak = Peak(clean.pcm);
    ASSERT_GT(cleanPeak, 7000);
    const size_t k = 12;  // the damaged frame
    auto         insertAt = [&](std::vector<uint8_t> d, size_t at, const std::vector<uint8_t>& what) {
        d.insert(d.begin() + (long)at, what.begin(), what.end());
        return d;
    };
    struct Case {
        const char*                                      name;
        std::function<std::vector<uint8_t>()>            damage;
        bool                                             everyFrameFound;
        bool                                             silent = false;  // frame k comes out as silence
    };
    const Case cases[] = {
        {"GarbageBetweenFrames", [&] { return insertAt(m, f[k].offset, HeaderLikeGarbage(2000, 7)); }, true},
        {"ChannelModeFlippedToMono",
         [&] {
             std::vector<uint8_t> d = m;
             d[f[k].offset + 3] |= 0xC0;
             return d;
         },
         false},
        {"ChannelModeFlippedToDual",
         [&] {
             std::vector<uint8_t> d = m;
             d[f[k].offset + 3] = (uint8_t)((d[f[k].offset + 3] & 0x3F) | 0x80);
             return d;
         },
         false},
        {"BitrateIndexChanged",
         [&] {
             std::vector<uint8_t> d = m;
             d[f[k].offset + 2] = (uint8_t)((d[f[k].offset + 2] & 0x0F) | 0xB0);
             return d;
         },
         false},
        {"SideInformationZeroedToOnes",
         [&] {
             std::vector<uint8_t> d = m;
             std::fill(d.begin() + (long)f[k].offset + 4, d.begin() + (long)f[k].offset + 36, 0xFF);
             return d;
         },
         false, true},
        {"MainDataScrambled",
         [&] {
             std::vector<uint8_t> d = m;
             const std::vector<uint8_t> g = HeaderLikeGarbage(f[k].length - 36, 11);
             std::copy(g.begin(), g.end(), d.begin() + (long)f[k].offset + 36);
             return d;
         },
         false},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bad = c.damage();
        const Ours                 o = DecodeOurs(bad);
        ASSERT_TRUE(o.opened) << c.name;
        const std::vector<int16_t> ref = DecodeMpg123(Dir(), bad);
        EXPECT_LE(Peak(o.pcm), std::max(cleanPeak, Peak(ref)) + 64) << c.name << " (mpg123's peak " << Peak(ref) << ")";
        if (c.silent) {
            ASSERT_EQ(o.frames, clean.frames) << c.name;
            EXPECT_EQ(Peak(o.pcm, k * 2304, (k + 1) * 2304), 0) << c.name;
        }
        if (c.everyFrameFound) {
            EXPECT_EQ(o.frames + o.skipped, clean.frames) << c.name;
        }
        // Before the damage the output is the clean stream's, and again from
        // the fourth frame past it: the next two frames' main data may lie
        // in the damaged bytes, and one more frame clears the memories.
        const size_t before = (k - 1) * 2304, after = (k + 4) * 2304;
        ASSERT_GT(o.pcm.size(), after) << c.name;
        ASSERT_LE(o.pcm.size(), clean.pcm.size()) << c.name;
        EXPECT_TRUE(std::equal(o.pcm.begin(), o.pcm.begin() + (long)before, clean.pcm.begin())) << c.name;
        const long tail = (long)(o.pcm.size() - after);
        EXPECT_TRUE(std::equal(o.pcm.end() - tail, o.pcm.end(), clean.pcm.end() - tail)) << c.name;
    }
}

// Files with no real frame in them, where mpg123 gives nothing: header-like
// garbage and files of one header repeated. Ours gives no sound either.
TEST_F(Mp3Damage, FilesOfFalseHeadersGiveNoSound) {
    struct Case {
        const char*          name;
        std::vector<uint8_t> data;
    };
    auto repeated = [](std::vector<uint8_t> unit, size_t bytes) {
        std::vector<uint8_t> d;
        while (d.size() < bytes) d.insert(d.end(), unit.begin(), unit.end());
        return d;
    };
    const Case cases[] = {
        {"HeaderLikeGarbage", HeaderLikeGarbage(2000, 3)},
        {"RepeatedHeader44100", repeated({0xFF, 0xFB, 0x90, 0x64}, 100000)},
        {"RepeatedHeader48000", repeated({0xFF, 0xFB, 0x94, 0x44}, 100000)},  // 384-byte frames: a header at every distance
        {"RepeatedHeaderMono22050", repeated({0xFF, 0xF3, 0x50, 0xC4}, 100000)},
    };
    for (const Case& c : cases) {
        const std::vector<int16_t> ref = DecodeMpg123(Dir(), c.data);
        const Ours                 o = DecodeOurs(c.data);
        EXPECT_LE(Peak(ref), 64) << c.name << ": mpg123 is expected to give no sound";
        EXPECT_LE(Peak(o.pcm), 64) << c.name << ": " << o.frames << " frames decoded";
    }
}

// A stream cut inside a frame ends with the last whole frame: the output is
// the clean output up to it, the same length as mpg123's, with no click.
TEST_F(Mp3Damage, ACutStreamEndsAtTheLastWholeFrame) {
    const std::vector<uint8_t> m = MakeStream(Dir(), "s", {"sine", 44100, 2, 1.0, 440, 0, 0.5}, "-m j -b 128");
    const auto                 f = SplitFrames(m);
    ASSERT_GT(f.size(), 30u);
    const Ours clean = DecodeOurs(m);
    const size_t k = 20;
    for (size_t cutInto : {size_t(1), size_t(3), size_t(40), f[k].length / 2, f[k].length - 1}) {
        const std::vector<uint8_t> cut(m.begin(), m.begin() + (long)(f[k].offset + cutInto));
        const Ours                 o = DecodeOurs(cut);
        EXPECT_EQ(o.frames, (int)k) << cutInto;
        ASSERT_EQ(o.pcm.size(), k * 2304) << cutInto;
        EXPECT_TRUE(std::equal(o.pcm.begin(), o.pcm.end(), clean.pcm.begin())) << cutInto;
        EXPECT_EQ(o.pcm.size(), DecodeMpg123(Dir(), cut).size()) << cutInto;
    }
}

// The encoder's information frame is not played: a stream with one decodes
// exactly as the same audio frames without it, so a loop has no gap.
TEST_F(Mp3Damage, TheInformationFrameIsNotPlayed) {
    struct Case {
        const char* name;
        Signal      s;
        const char* options;
        const char* tag;  // "VBRI": lame's Info frame rewritten to the other encoder's layout
    };
    const Case cases[] = {
        {"Info", {"sine", 44100, 2, 0.5, 440, 0, 0.5}, "-b 128", "Info"},
        {"Xing", {"mix", 44100, 2, 0.5}, "-V 2", "Xing"},
        {"InfoLowRate", {"mix", 22050, 1, 0.5}, "-b 64", "Info"},
        {"Vbri", {"sine", 44100, 2, 0.5, 440, 0, 0.5}, "-b 128", "VBRI"},
    };
    for (const Case& c : cases) {
        const std::string wav = Dir() + "/" + c.name + ".wav";
        WriteWav(wav, MakeSignal(c.s), c.s.rate, c.s.channels);
        const std::string tagged = Dir() + "/" + c.name + ".mp3";
        ASSERT_EQ(mp3test::Run(std::string("lame --quiet ") + c.options + " '" + wav + "' '" + tagged + "'"), 0) << c.name;
        std::vector<uint8_t> withInfo = ReadFile(tagged);
        const std::vector<uint8_t> plain = Encode(Dir(), std::string(c.name) + "-t", wav, c.options);
        const auto                 fi = SplitFrames(withInfo);
        ASSERT_GT(fi.size(), 2u) << c.name;
        const std::string          info(withInfo.begin() + (long)fi[0].offset, withInfo.begin() + (long)fi[1].offset);
        size_t                     at = info.find(std::string(c.tag) == "VBRI" ? "Info" : c.tag);
        ASSERT_NE(at, std::string::npos) << c.name;
        if (std::string(c.tag) == "VBRI") {
            std::copy_n("\0\0\0\0", 4, withInfo.begin() + (long)at);
            std::copy_n("VBRI", 4, withInfo.begin() + (long)fi[0].offset + 36);
        }
        const Ours a = DecodeOurs(withInfo), b = DecodeOurs(plain);
        ASSERT_TRUE(a.opened) << c.name;
        EXPECT_EQ(a.rate, c.s.rate) << c.name;
        EXPECT_EQ(a.frames, b.frames) << c.name;
        EXPECT_EQ(a.pcm, b.pcm) << c.name;
    }
}

}  // namespace
