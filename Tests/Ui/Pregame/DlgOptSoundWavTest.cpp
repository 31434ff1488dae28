// The sound options page heard through the mixer's WAV sink: a tone played
// in each category after the page's slider for it was moved, and in the
// music category after the master slider was moved. Tools/Refs/Ui/Pregame/sound-volume-rms
// measures each stretch of the recording with numpy and compares its RMS
// level with the slider's gain (0.5 dB).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Engine/Controls/CtlDef.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Tests/Engine/Sound/SndWavHarness.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Pregame/DlgOptSound.h"

namespace {

// The frame system of the pre-game tests, run inside the WAV fixture.
struct Frames : pregametest::DialogTest {
    void TestBody() override {}
    void Up() { SetUp(); }
    void Down() { TearDown(); }
    FrameId Root() const { return root; }
};

class DlgOptSoundWav : public sndwav::WavRun {
protected:
    struct Stretch {
        uint32_t    from, to;
        double      gain;
        std::string label;
    };
    void Move(FrameId page, uint32_t id, int32_t value) {
        const FrameId slider = FrameGetChild(page, id);
        CtlSet71(slider, uintptr_t(value));
        FrameNotifyParent(slider, 7, uintptr_t(value), 0);
    }
    // Plays the tone for 300 ms in `category` and notes the middle 200 ms,
    // then lets it stop and end.
    void Hear(uint32_t category, double gain, const std::string& label) {
        HSound h = SndPlay(tonePath.c_str(), category);
        Settle();
        const uint32_t start = Elapsed();
        while (Elapsed() < start + 300) Frame(10);
        stretches.push_back({start + 50, start + 250, gain, label});
        SndStop(h, 0);
        HandleClose(h);
        WaitSilent();
        const uint32_t quiet = Elapsed();
        while (Elapsed() < quiet + 30) Frame(10);
    }
    std::vector<Stretch> stretches;
};

TEST_F(DlgOptSoundWav, EachCategoryVolumeIsHeardAtItsSlidersGain) {
#ifndef VY_UI_PYTHON
    GTEST_SKIP() << "no python3 with numpy";
#else
    Start("tone.wav");
    PrResetForTest();
    PrLoad();
    Frames frames;
    frames.Up();
    const FrameId page = FrameCreate(frames.Root(), 0, 0, DlgOptSoundProc, 0, u"Sound");
    FrameSetRect(page, {0, 0}, {500, 600});
    frtest::Tick();
    struct Slider {
        uint32_t    id, category;
        const char* name;
    };
    const Slider sliders[] = {
        {DLG_OPT_SOUND_MUSIC, SND_CAT_MUSIC, "music"},          {DLG_OPT_SOUND_BACKGROUND, SND_CAT_BACKGROUND, "background"},
        {DLG_OPT_SOUND_EFFECT, SND_CAT_EFFECTS, "effect"},      {DLG_OPT_SOUND_DIALOG, SND_CAT_DIALOGUE, "dialogue"},
        {DLG_OPT_SOUND_UI, SND_CAT_INTERFACE, "interface"},
    };
    for (const Slider& s : sliders) {
        for (const int32_t v : {100, 50, 20, 5, 0}) {
            Move(page, s.id, v);
            Hear(s.category, v * 0.01, std::string(s.name) + "@" + std::to_string(v));
        }
        Move(page, s.id, 100);
    }
    for (const int32_t v : {50, 10}) {
        Move(page, DLG_OPT_SOUND_MASTER, v);
        Hear(SND_CAT_MUSIC, v * 0.01, "master@" + std::to_string(v));
    }
    Move(page, DLG_OPT_SOUND_MASTER, 100);
    FrameDestroy(page);
    frames.Down();
    PrResetForTest();
    Finish();
    const std::string list = scratch.Path("stretches.txt");
    {
        std::ofstream f(list);
        for (const Stretch& s : stretches) f << s.from << ' ' << s.to << ' ' << s.gain << ' ' << s.label << '\n';
    }
    const std::string cmd = std::string(VY_UI_PYTHON) + " " VY_SOURCE_DIR "/Tools/Refs/Ui/Pregame/sound-volume-rms " + wavPath + " " +
                            list + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    const int rc = pclose(p);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("interface@5"), std::string::npos) << out;
    if (getenv("VY_SHOW_RMS")) printf("%s", out.c_str());
#endif
}

}  // namespace
