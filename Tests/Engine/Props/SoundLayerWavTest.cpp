// The ambient sound layer through the sound system: what the mixer's WAV
// sink holds while the listener stands by an emitter and after it walks
// away (the emitter's sound stopped with a fade, and silent once it ends).
#include "Engine/Props/SoundLayer.h"
#include "Tests/Engine/Sound/SndWavHarness.h"

namespace {

using SoundLayerWav = sndwav::WavRun;

TEST_F(SoundLayerWav, TheEmittersSoundIsHeardBesideItAndFadesToSilenceAway) {
    Start("brook.wav");
    SoundLayer* layer = SoundCreateEmpty();
    ArrayAdd(&layer->emitters, SoundEmitter{SoundNameIntern(tonePath.c_str()), nullptr, 0, 0, 100 * 100, 100 * 100,
                                            500 * 500});
    constexpr uint32_t kLeave = 400;
    while (Elapsed() < kLeave) {
        SoundUpdate(layer, Vec3{0, 0, 0});
        Settle();
        Frame(10);
    }
    // Away: the layer stops the emitter's sound with a fade of a second,
    // which the decoder's thread carries out against the sound clock.
    while (Elapsed() < kLeave + 1100) {
        SoundUpdate(layer, Vec3{5000, 0, 0});
        Frame(10);
    }
    WaitSilent();
    const uint32_t faded = Elapsed();
    while (Elapsed() < faded + 400) {
        SoundUpdate(layer, Vec3{5000, 0, 0});
        Frame(10);
    }
    SoundDestroy(layer);
    EXPECT_EQ(SoundNamePoolCount(), 0u);
    const Wav w = Finish();
    // Beside the emitter at full volume; still heard just after leaving (the
    // fade can have lowered it by at most 2% there); silence once the fade
    // is over.
    EXPECT_GT(Energy(w, 100, 300), 1e6);
    EXPECT_GT(Energy(w, kLeave, kLeave + 20), 0.5 * Energy(w, 100, 120));
    EXPECT_EQ(Energy(w, faded + 10, faded + 400), 0.0);
    EXPECT_GE(w.Frames(), (faded + 390) * 441 / 10);
}

}  // namespace
