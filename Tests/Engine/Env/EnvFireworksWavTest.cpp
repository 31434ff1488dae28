// The fireworks' sound through the sound system: heard in the mixer's WAV
// sink while the show runs, silent once it is destroyed.
#include "Engine/Env/EnvApi.h"
#include "Engine/Env/EnvFireworks.h"
#include "Tests/Engine/Sound/SndWavHarness.h"

namespace {

using FireworksWav = sndwav::WavRun;

TEST_F(FireworksWav, TheShowIsHeardUntilItEnds) {
    Start("fireworks.wav");
    EnvFireworksSeed(12345);
    const char16_t* const tex[4] = {u"spark.dds", u"star.dds", u"trail.dds", u"flash.dds"};
    EnvFireworks* fw = EnvFireworksCreate(tex, tonePath.c_str(), 1);
    // The archive holds no textures (their absence is logged): only the
    // show's sound matters here.
    sndwav::Errors().clear();
    ASSERT_NE(fw, nullptr);
    Settle();
    const uint32_t started = Elapsed();
    constexpr uint32_t kShow = 500;
    while (Elapsed() < started + kShow) {
        EnvFireworksUpdate(fw, 0.01f, Vec3{0, 0, 0}, Vec3{0, 1, 0});
        Frame(10);
    }
    EnvFireworksDestroy(fw);
    WaitSilent();
    const uint32_t ended = Elapsed();
    while (Elapsed() < ended + 400) Frame(10);
    const Wav w = Finish();
    EXPECT_GT(Energy(w, started + 50, started + kShow), 1e6);
    EXPECT_EQ(Energy(w, ended + 10, ended + 400), 0.0);
    EXPECT_GE(w.Frames(), (ended + 390) * 441 / 10);
}

}  // namespace
