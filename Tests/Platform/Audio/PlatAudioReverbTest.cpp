// The mixer's reverb: a burst sent to it leaves a tail that dies away with
// the decay time, voices without a send leave none, and occlusion lowers a
// voice's direct sound only.
#include "Platform/Audio/PlatAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class PlatAudioReverbTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlatAudioConfig c{PLAT_AUDIO_SINK_SILENCE, nullptr, 44100};
        ASSERT_TRUE(PlatAudioOpen(&c));
    }
    void TearDown() override { PlatAudioClose(); }
    // A mono voice of 50 ms of a 1 kHz tone, playing once.
    static PlatAudioVoice* Burst(int32_t send, int32_t occlusion = 0) {
        std::vector<int16_t> pcm(2205);
        for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(16000 * std::sin(2 * M_PI * 1000 * double(i) / 44100));
        PlatAudioVoice* v = PlatAudioVoiceCreate(44100, 1, uint32_t(pcm.size() * 2), 0);
        PlatAudioVoiceWrite(v, 0, pcm.data(), uint32_t(pcm.size() * 2));
        PlatAudioVoiceSetRoomSend(v, send);
        PlatAudioVoiceSetOcclusion(v, occlusion);
        PlatAudioVoicePlay(v, 0);
        return v;
    }
    // The energy of the left channel over each 100 ms of the next `tenths`.
    static std::vector<double> Energies(int tenths) {
        std::vector<double> e;
        std::vector<int16_t> out(4410 * 2);
        for (int t = 0; t < tenths; ++t) {
            PlatAudioMix(out.data(), 4410);
            double sum = 0;
            for (size_t i = 0; i < out.size(); i += 2) sum += double(out[i]) * out[i];
            e.push_back(sum);
        }
        return e;
    }
};

TEST_F(PlatAudioReverbTest, ATailFollowsTheBurstAndDiesAwayWithTheDecayTime) {
    PlatAudioSetReverb(PlatAudioReverb{0, 1.0f, 1.0f});
    PlatAudioVoice* v = Burst(0);
    const std::vector<double> shortTail = Energies(12);
    PlatAudioVoiceDestroy(v);
    EXPECT_GT(shortTail[2], 0.0) << "the reverb goes on after the 50 ms burst";
    EXPECT_GT(shortTail[2], 10 * shortTail[9]) << "and dies away";

    PlatAudioSetReverb(PlatAudioReverb{0, 4.0f, 1.0f});
    Energies(40);  // the last tail is gone
    v = Burst(0);
    const std::vector<double> longTail = Energies(12);
    PlatAudioVoiceDestroy(v);
    EXPECT_GT(longTail[9], 4 * shortTail[9]) << "a longer decay time rings longer";
}

TEST_F(PlatAudioReverbTest, OnlyTheSendFeedsTheReverbAndOcclusionLowersTheDirectSound) {
    PlatAudioSetReverb(PlatAudioReverb{0, 2.0f, 1.0f});
    PlatAudioVoice* dry = Burst(-10000);
    const std::vector<double> e = Energies(5);
    PlatAudioVoiceDestroy(dry);
    EXPECT_GT(e[0], 0.0);
    EXPECT_EQ(e[2], 0.0) << "a voice without a send leaves no tail";

    PlatAudioVoice* open = Burst(-10000);
    std::vector<int16_t> out(2205 * 2);
    PlatAudioMix(out.data(), 1000);
    double a = 0;
    for (size_t i = 0; i < 2000; i += 2) a = std::max(a, std::fabs(double(out[i])));
    PlatAudioVoiceDestroy(open);
    PlatAudioMix(out.data(), 44100 * PLAT_AUDIO_RAMP_MS / 1000);  // its sound fades out
    PlatAudioVoice* occluded = Burst(-10000, -2000);
    PlatAudioMix(out.data(), 1000);
    double b = 0;
    for (size_t i = 0; i < 2000; i += 2) b = std::max(b, std::fabs(double(out[i])));
    PlatAudioVoiceDestroy(occluded);
    EXPECT_NEAR(b / a, 0.1, 0.01) << "-2000 is a tenth of the amplitude";

    // Off: the mixer is as it was without a reverb.
    PlatAudioSetReverb(PlatAudioReverb{-10000, 1.0f, 1.0f});
    PlatAudioVoice* sent = Burst(0);
    const std::vector<double> off = Energies(5);
    PlatAudioVoiceDestroy(sent);
    EXPECT_EQ(off[2], 0.0);
}

}  // namespace
