// The sound options page's picture on a headless device of each back end,
// against the reference Tools/Refs/Ui/Pregame/options-shots paints with numpy. The page
// lays its children out in one column whose rows take the heights the
// controls measure; its sliders, check marks and reset button draw the
// client's skin images, one colour each, which the painter writes and the
// test puts into the scene's archive. The page's
// sliders stand at values of the test's own, so each thumb has a place of
// its own along its track; a second picture after the reset shows the
// thumbs moved to the defaults and the check marks changed. A handler
// above the page paints its backdrop.
#include "Engine/Controls/CtlDef.h"
#include "Tests/Ui/Pregame/DlgOptShotScene.h"
#include "Ui/Pregame/DlgOptSound.h"

using namespace msgboxshot;

namespace {

constexpr FramePoint kPageAt{212, 64};
constexpr FrameSize  kPageSize{600, 640};

// The page of the scene: the sound page with a backdrop.
uint32_t ShotSoundPageProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(w)->baseProc = DlgOptSoundProc; return 0;
    case FRAME_MSG_PAINT: MsgBoxBackdrop(rec, w); return 0;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

// The slider values the first picture shows (the painter places the
// thumbs from the same numbers).
struct StartValue {
    int32_t category;  // -1: the master volume (a preference)
    float   volume;
};
constexpr StartValue kStart[] = {
    {-1, 0.30f}, {SND_CAT_MUSIC, 0.0f}, {SND_CAT_BACKGROUND, 0.55f}, {SND_CAT_EFFECTS, 1.0f},
    {SND_CAT_DIALOGUE, 0.75f}, {SND_CAT_INTERFACE, 0.10f},
};
constexpr int32_t kStartQuality = 1;

class DlgOptSoundShot : public optshot::OptionsShotTest {
protected:
    DlgOptSoundShot()
        : OptionsShotTest("optsoundshot", kScreenW, kScreenH,
                          {UI_ART_SLIDER_TRACK, UI_ART_SLIDER_THUMB, UI_ART_BTN_CHECK, UI_ART_BTN_NORMAL}) {}
};

TEST_P(DlgOptSoundShot, CTEST_TheColumnOfLabelsSlidersAndSwitchesDrawsItsReference) {
    for (const StartValue& v : kStart) {
        if (v.category < 0) PrSetValue(PR_VALUE_VOL_MASTER, uint32_t(v.volume * 100.0f + 0.5f));
        else SndSetCategoryVolume(uint32_t(v.category), v.volume);
    }
    SndSetQuality(kStartQuality);
    SndSetOptimizeStereo(true);
    SndSetGlobalFocus(true);
    const FrameId page = FrameCreate(root, 0, 0, ShotSoundPageProc, 0, u"Sound");
    ASSERT_NE(page, 0u);
    FrameSetRect(page, kPageAt, kPageSize);
    const ShotResult start = Shoot("sound-start");
    EXPECT_EQ(start.wrong, 0u) << start.wrong << " of " << start.compared << " pixels, first " << start.firstWrong;
    EXPECT_GT(start.compared, uint64_t(kScreenW) * kScreenH * 8 / 10);
    EXPECT_GT(start.textInked, 100u) << "the labels are drawn";

    // The reset: every category at 80, the master at 100, the quality at 2.
    FrameNotifyParent(FrameGetChild(page, DLG_OPT_SOUND_RESET), 6, 0, 0);
    const ShotResult reset = Shoot("sound-reset");
    EXPECT_EQ(reset.wrong, 0u) << reset.wrong << " of " << reset.compared << " pixels, first " << reset.firstWrong;
    // The two references differ where the thumbs stand.
    const ShotResult before = CompareShot(refs, "sound-start", kScreenW, kScreenH, picture, nullptr);
    EXPECT_GT(before.wrong, 32u * 32u * 4u);

    // The player drags the quality thumb (0..4, at 2) to 70 % of its
    // travel: while the button is held the thumb stands at the whole value
    // 3, not at the pointer.
    const FrameRect q = FrameGetClientRect(FrameGetChild(page, DLG_OPT_SOUND_QUALITY));
    const float mid = (q.bottom + q.top) / 2, travel = q.right - q.left - 32;
    const float from = q.left + 16 + travel * 0.5f, to = q.left + 16 + travel * 0.7f;
    Move(from, mid);
    Down(0, from, mid, 1);
    Move(to, mid, 1);
    const ShotResult drag = Shoot("sound-drag");
    EXPECT_EQ(drag.wrong, 0u) << drag.wrong << " of " << drag.compared << " pixels, first " << drag.firstWrong;
    EXPECT_EQ(SndGetQuality(), 3);
    Up(0, to, mid, 0);

    // Box 13 held down shows its pressed checked cell; let go, it is
    // cleared and background sound is on again.
    const FrameRect b = FrameGetClientRect(FrameGetChild(page, DLG_OPT_SOUND_BACKGROUND_OFF));
    const float bx = b.left + 9, by = (b.bottom + b.top) / 2;
    Move(bx, by);
    Down(0, bx, by, 1);
    const ShotResult held = Shoot("sound-held");
    EXPECT_EQ(held.wrong, 0u) << held.wrong << " of " << held.compared << " pixels, first " << held.firstWrong;
    Up(0, bx, by, 0);
    const ShotResult released = Shoot("sound-released");
    EXPECT_EQ(released.wrong, 0u) << released.wrong << " of " << released.compared << " pixels, first "
                                  << released.firstWrong;
    EXPECT_TRUE(SndGetGlobalFocus());
    FrameDestroy(page);
    Tick();
}

INSTANTIATE_TEST_SUITE_P(Backends, DlgOptSoundShot, ::testing::ValuesIn(kBackends), BackendName);

}  // namespace
