// The advanced graphics panel's picture on a headless device of each back
// end, against the references Tools/options-shots paints with numpy: the
// header, a margined group of seven label and control rows (six drop lists
// and the gamma slider, behind a label cell as wide as the widest label and
// 25 more), the five switches, the auto-detect button and the interface
// heading. The row labels are blank; every other text comes out as letters.
// The post-processing switch exists only on the Direct3D 9 device and keeps
// its room hidden on the Direct3D 8 one. The full-screen gamma 2.0 puts the
// slider's thumb at the middle of its travel; the two switches bound to
// preference flags are set, the three read from the device cleared. A
// handler above the panel paints its backdrop.
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/PostProc.h"
#include "Tests/Ui/Pregame/DlgOptShotScene.h"
#include "Ui/Pregame/DlgOptGrAdv.h"

using namespace optshot;

namespace {

constexpr uint32_t   kW = kScreenW, kH = kScreenH;
constexpr FramePoint kPanelAt{212, 104};
constexpr FrameSize  kPanelSize{600, 560};

// Device properties the panel reads: gamma of the full-screen set (0),
// forced filtering and vertical sync of the active set (the windowed one, 2).
constexpr uint32_t kPropGamma = 4, kPropTexFilter = 12, kPropVerticalSync = 15;
constexpr uint32_t kFlagPlayerResolution = 82;
// The label texts of the rows: blank in this scene.
constexpr uint32_t kRowLabels[] = {1388, 1383, 1406, 1400, 44168, 78865, 1368};

uint32_t ShotAdvancedPanelProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(w)->baseProc = DlgOptGrAdvProc; return 0;
    case FRAME_MSG_PAINT: MsgBoxBackdrop(rec, w); return 0;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

class DlgOptGrAdvShot : public OptionsShotTest {
protected:
    DlgOptGrAdvShot()
        : OptionsShotTest("optgradvshot", kW, kH,
                          {UI_ART_SLIDER_TRACK, UI_ART_SLIDER_THUMB, UI_ART_BTN_CHECK, UI_ART_BTN_NORMAL,
                           UI_ART_DROPLIST_ACTIVE}) {}
};

TEST_P(DlgOptGrAdvShot, DISABLED_TheRowsTheSwitchesAndTheHeadingDrawTheirReference) {
    ASSERT_TRUE(GrDeviceIsCreated());
    ASSERT_FALSE(PostProcManagerIsInitialized());
    const bool dx9 = GrDeviceGetBackend(nullptr) == DDI_BACKEND_DX9;
    for (uint32_t id : kRowLabels) Blank({id});
    GrDeviceSetProp(nullptr, 0, kPropGamma, 2 * 65536);
    GrDeviceSetProp(nullptr, 2, kPropTexFilter, 0);
    GrDeviceSetProp(nullptr, 2, kPropVerticalSync, 0);
    PrSetFlag(PR_FLAG_NO_LOD, 1);
    PrSetFlag(kFlagPlayerResolution, 1);
    const FrameId panel = FrameCreate(root, 0, 0, ShotAdvancedPanelProc, 0, u"Advanced");
    ASSERT_NE(panel, 0u);
    FrameSetRect(panel, kPanelAt, kPanelSize);
    const char* step = dx9 ? "advanced-d3d9" : "advanced-d3d8";
    const ShotResult shot = Shoot(step);
    EXPECT_EQ(shot.wrong, 0u) << step << ": " << shot.wrong << " of " << shot.compared << " pixels, first "
                              << shot.firstWrong;
    EXPECT_GT(shot.compared, uint64_t(kW) * kH * 7 / 10);
    EXPECT_GT(shot.textInked, 100u) << "the header, the switches' labels and the heading are drawn";
    // The other back end's reference differs at the post-processing switch.
    const ShotResult other = CompareShot(refs, dx9 ? "advanced-d3d8" : "advanced-d3d9", kW, kH, picture, nullptr);
    EXPECT_GT(other.wrong, 14u * 14u);
    FrameDestroy(panel);
    Tick();
}

INSTANTIATE_TEST_SUITE_P(Backends, DlgOptGrAdvShot, ::testing::ValuesIn(kBackends), BackendName);

}  // namespace
