// Our decoding of lame-made streams against two independent decoders
// (mpg123 and ffmpeg, 16-bit output) and the ISO/IEC 11172-4 accuracy limits
// against mpg123's float output, for every transform form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "Engine/Sound/Mp3Api.h"
#include "Tests/Engine/Sound/Mp3TestUtil.h"

using namespace mp3test;

namespace {

struct EncodeCase {
    const char* name;
    Signal      signal;
    const char* options;
    uint32_t    rate, channels;  // of the encoded stream
    // ffmpeg's demuxer does not take free-format streams, and at 24000 per
    // second ffmpeg's output differs from both mpg123's and ours (which agree).
    bool        ffmpeg = true;
};

const EncodeCase kCases[] = {
    {"JointSine", {"sine", 44100, 2, 1.5, 440, 0, 0.5}, "-m j -b 128", 44100, 2},
    {"StereoChirp", {"chirp", 44100, 2, 1.5, 50, 16000, 0.5}, "-m s -b 192", 44100, 2},
    {"MonoNoise", {"noise", 44100, 1, 1.0, 440, 0, 0.3}, "-m m -b 96", 44100, 1},
    {"ForcedMs", {"mix", 48000, 2, 1.5}, "-m f -b 160", 48000, 2},
    {"Crc", {"mix", 32000, 2, 1.0}, "-p -b 96", 32000, 2},
    {"Vbr", {"mix", 44100, 2, 2.0}, "-V 2", 44100, 2},
    {"Resample22", {"chirp", 44100, 2, 1.5, 100, 10000, 0.4}, "--resample 22.05 -b 64", 22050, 2},
    {"Resample11", {"mix", 44100, 2, 1.5}, "--resample 11.025 -b 32", 11025, 2},
    {"Resample8", {"chirp", 44100, 1, 1.5, 100, 3500, 0.5}, "--resample 8 -b 16", 8000, 1},
    {"Resample24", {"mix", 48000, 2, 1.0}, "--resample 24 -b 64", 24000, 2, false},
    {"Resample16", {"mix", 48000, 1, 1.0}, "--resample 16 -b 32", 16000, 1},
    {"Resample12", {"mix", 48000, 2, 1.0}, "--resample 12 -b 24", 12000, 2},
    {"NoReservoir", {"noise", 44100, 2, 1.0, 440, 0, 0.2}, "--nores -b 128", 44100, 2},
    {"AllShort", {"mix", 44100, 2, 1.0}, "--allshort -b 128", 44100, 2},
    {"NoShort", {"square", 44100, 2, 1.0, 300, 0, 0.7}, "--noshort -b 128", 44100, 2},
    {"FullScaleSquare", {"square", 44100, 2, 1.0, 1000, 0, 1.0}, "-b 320", 44100, 2},
    {"Silence", {"silence", 44100, 2, 0.5}, "-b 128", 44100, 2},
    {"FreeFormat", {"mix", 44100, 2, 1.0}, "--freeformat -b 400", 44100, 2, false},
    {"HighVbrLowpass", {"noise", 44100, 2, 1.0, 440, 0, 0.5}, "-V 0", 44100, 2},
};

class Mp3Compare : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(Mp3Compare, MatchesMpg123AndFfmpeg) {
    const EncodeCase& c = GetParam();
    const Scratch scratch(std::string("cmp-") + c.name);
    const std::string& dir = scratch.dir;
    const std::string wav = dir + "/in.wav";
    WriteWav(wav, MakeSignal(c.signal), c.signal.rate, c.signal.channels);
    const std::vector<uint8_t> mp3 = Encode(dir, "in", wav, c.options);
    ASSERT_FALSE(mp3.empty()) << "lame failed for " << c.options;

    const Ours ours = DecodeOurs(mp3);
    ASSERT_TRUE(ours.opened);
    EXPECT_EQ(ours.rate, c.rate);
    EXPECT_EQ(ours.channels, c.channels);
    EXPECT_EQ(ours.skipped, 0);

    const std::vector<int16_t> ref = DecodeMpg123(dir, mp3);
    ASSERT_FALSE(ref.empty());
    EXPECT_EQ(ours.pcm.size(), ref.size());
    const Diff d = Compare(ours.pcm, ref);
    EXPECT_LE(d.over1, d.compared / 10000) << "against mpg123: max difference " << d.maxDiff;

    if (!c.ffmpeg) return;
    const std::vector<int16_t> ff = DecodeFfmpeg(dir, mp3);
    ASSERT_FALSE(ff.empty());
    // ffmpeg leaves out what it takes for the encoder's delay only with a tag;
    // lame -t writes none, so the lengths agree.
    EXPECT_EQ(ours.pcm.size(), ff.size());
    const Diff f = Compare(ours.pcm, ff);
    EXPECT_LE(f.over1, f.compared / 10000) << "against ffmpeg: max difference " << f.maxDiff;
}

INSTANTIATE_TEST_SUITE_P(Lame, Mp3Compare, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EncodeCase>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// ISO/IEC 11172-4 accuracy: the RMS of the difference to a reference decoder
// below 2^-15 / sqrt(12) of full scale and no difference above 2^-14, on the
// float output before rounding, for each transform form the processor has.
TEST(Mp3Accuracy, FloatOutputMeetsTheComplianceLimitsInEveryForm) {
    struct Case {
        const char* name;
        Signal      signal;
        const char* options;
    };
    const Case cases[] = {
        {"mix", {"mix", 44100, 2, 2.0}, "-V 2"},
        {"chirp", {"chirp", 44100, 2, 1.5, 30, 18000, 0.7}, "-m s -b 256"},
        {"noise22", {"noise", 44100, 1, 1.0, 440, 0, 0.5}, "--resample 22.05 -b 64"},
        {"short", {"square", 44100, 2, 1.0, 150, 0, 0.4}, "-b 128"},
    };
    const Mp3Form saved = Mp3CurrentForm();
    std::vector<Mp3Form> forms = {MP3_FORM_PLAIN, MP3_FORM_SSE2};
    if (Mp3BestForm() == MP3_FORM_AVX2)
        forms.push_back(MP3_FORM_AVX2);
    else
        std::printf("Mp3Accuracy: the processor has no AVX2; that form is not run\n");
    for (const Case& c : cases) {
        const Scratch scratch(std::string("acc-") + c.name);
        const std::string& dir = scratch.dir;
        const std::vector<uint8_t> mp3 = MakeStream(dir, "in", c.signal, c.options);
        ASSERT_FALSE(mp3.empty());
        const std::vector<float> ref = DecodeMpg123Float(dir, mp3);
        ASSERT_FALSE(ref.empty());
        std::vector<float> outs[3];
        for (Mp3Form form : forms) {
            Mp3ForceForm(form);
            const Ours o = DecodeOurs(mp3);
            ASSERT_EQ(o.pcmFloat.size(), ref.size()) << c.name;
            double sum = 0, peak = 0;
            for (size_t i = 0; i < ref.size(); ++i) {
                const double e = (double)o.pcmFloat[i] - (double)ref[i];
                sum += e * e;
                peak = std::max(peak, std::fabs(e));
            }
            // Full scale is the range -1..1, so 2^-15 of it is one 16-bit step.
            const double rms = std::sqrt(sum / (double)ref.size());
            EXPECT_LT(rms, std::ldexp(1.0, -15) / std::sqrt(12.0)) << c.name << " form " << form;
            EXPECT_LT(peak, std::ldexp(1.0, -14)) << c.name << " form " << form;
            outs[form] = o.pcmFloat;
        }
        // The forms sum the same terms in the same order.
        for (Mp3Form form : forms) EXPECT_EQ(outs[0], outs[form]) << c.name << " form " << form;
    }
    Mp3ForceForm(saved);
}

}  // namespace

namespace {

// Intensity stereo (MPEG-1 long and short blocks, MPEG-2 long blocks, with
// and without middle/side, with illegal positions) and mixed blocks, which
// lame does not write: streams from our own small
// bitstream writer, with mpg123's decoding as the reference.
TEST(Mp3Written, IntensityStereoAndMixedBlocksMatchMpg123) {
    for (const char* c : {"long-is", "long-is-ms", "mixed-is", "mixed", "lsf-is", "lsf-is-ms", "lsf-is-slen0"}) {
        const Scratch scratch(std::string("written-") + c);
        const std::string& dir = scratch.dir;
        const std::string out = dir + "/in.mp3";
        ASSERT_EQ(mp3test::Run(std::string("python3 '" VY_SOURCE_DIR "/Tools/Data/mp3-stereo-writer' '") + out + "' " + c + " --frames 24 --seed 3"), 0);
        const std::vector<uint8_t> mp3 = ReadFile(out);
        const Ours                 ours = DecodeOurs(mp3);
        ASSERT_TRUE(ours.opened) << c;
        EXPECT_EQ(ours.frames, 24) << c;
        EXPECT_EQ(ours.rate, std::string(c).rfind("lsf", 0) == 0 ? 22050u : 44100u) << c;
        const std::vector<int16_t> ref = DecodeMpg123(dir, mp3);
        ASSERT_EQ(ours.pcm.size(), ref.size()) << c;
        const Diff d = Compare(ours.pcm, ref);
        EXPECT_LE(d.over1, d.compared / 10000) << c << ": max difference " << d.maxDiff;
        size_t differ = 0;  // the channels really differ (intensity positions vary)
        for (size_t i = 0; i + 1 < ref.size(); i += 2) differ += ref[i] != ref[i + 1];
        EXPECT_GT(differ, ref.size() / 4) << c;
    }
}

}  // namespace
