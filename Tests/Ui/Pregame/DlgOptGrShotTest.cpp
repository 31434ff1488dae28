// The graphics page's and the advanced graphics panel's pictures on a
// headless device of each back end, against the references
// Tools/Refs/Ui/Pregame/options-shots paints with numpy. The panel alone: the
// header, a margined group of seven label and control rows (six drop lists
// and the gamma slider, behind a label cell as wide as the widest label and
// 25 more), the five switches, the auto-detect button and the interface
// heading. The row labels are blank; every other text comes out as letters.
// The post-processing switch exists only on the Direct3D 9 device and keeps
// its room hidden on the Direct3D 8 one. The full-screen gamma 2.0 puts the
// slider's thumb at the middle of its travel; the two switches bound to
// preference flags are set, the three read from the device cleared. A
// handler above the panel paints its backdrop.
//
// The page: the header, two rows of a label and a drop list each behind a
// label row (left cells 300 wide), the preset's label and its two end
// labels, the preset slider (0 .. 3) and the panel below, as high as its own
// column measures. On the headless device's windowed mode the refresh list
// is hidden, keeping its room. The map's terrain quality 3 and reflections 1
// put the preset at 2.
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/PostProc.h"
#include "Engine/Map/Map.h"
#include "Tests/Ui/Pregame/DlgOptShotScene.h"
#include "Ui/Pregame/DlgOptGr.h"
#include "Ui/Pregame/DlgOptGrAdv.h"

using namespace optshot;

namespace {

constexpr uint32_t   kW = kScreenW, kH = kScreenH;
constexpr FramePoint kPanelAt{212, 104};
constexpr FrameSize  kPanelSize{600, 560};
constexpr FramePoint kPageAt{212, 4};
constexpr FrameSize  kPageSize{600, 760};
constexpr uint32_t   kMapReflections = 1, kMapTerrain = 2;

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

uint32_t ShotGraphicsPageProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(w)->baseProc = DlgOptGrProc; return 0;
    case FRAME_MSG_PAINT: MsgBoxBackdrop(rec, w); return 0;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

class DlgOptGrAdvShot : public OptionsShotTest {
protected:
    DlgOptGrAdvShot(const char* tag = "optgradvshot")
        : OptionsShotTest(tag, kW, kH,
                          {UI_ART_SLIDER_TRACK, UI_ART_SLIDER_THUMB, UI_ART_BTN_CHECK, UI_ART_BTN_NORMAL,
                           UI_ART_DROPLIST_ACTIVE}) {}
    void SetUp() override {
        OptionsShotTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        terrain_ = MapGetOption(kMapTerrain);
        reflections_ = MapGetOption(kMapReflections);
    }
    void TearDown() override {
        if (terrain_) MapSetOption(kMapTerrain, terrain_);
        MapSetOption(kMapReflections, reflections_);
        OptionsShotTest::TearDown();
    }
    // The panel's state of both pictures; whether the device is a
    // Direct3D 9 one.
    bool PanelState() {
        EXPECT_TRUE(GrDeviceIsCreated());
        EXPECT_FALSE(PostProcManagerIsInitialized());
        for (uint32_t id : kRowLabels) Blank({id});
        GrDeviceSetProp(nullptr, 0, kPropGamma, 2 * 65536);
        GrDeviceSetProp(nullptr, 2, kPropTexFilter, 0);
        GrDeviceSetProp(nullptr, 2, kPropVerticalSync, 0);
        PrSetFlag(PR_FLAG_NO_LOD, 1);
        PrSetFlag(kFlagPlayerResolution, 1);
        return GrDeviceGetBackend(nullptr) == DDI_BACKEND_DX9;
    }
    uint32_t terrain_ = 0, reflections_ = 0;
};

class DlgOptGrShot : public DlgOptGrAdvShot {
protected:
    DlgOptGrShot() : DlgOptGrAdvShot("optgrshot") {}
};

TEST_P(DlgOptGrShot, CTEST_TheRowsThePresetAndTheAdvancedPanelDrawTheirReference) {
    const bool dx9 = PanelState();
    MapSetOption(kMapTerrain, 3);
    MapSetOption(kMapReflections, 1);
    const FrameId page = FrameCreate(root, 0, 0, ShotGraphicsPageProc, 0, u"Graphics");
    ASSERT_NE(page, 0u);
    FrameSetRect(page, kPageAt, kPageSize);
    const char* step = dx9 ? "graphics-d3d9" : "graphics-d3d8";
    const ShotResult shot = Shoot(step);
    EXPECT_FALSE(FrameIsShown(FrameGetChild(page, DLG_OPT_GR_REFRESH))) << "a windowed mode has no refresh rates";
    EXPECT_TRUE(FrameIsShown(FrameGetChild(page, DLG_OPT_GR_SCALE)));
    EXPECT_TRUE(FrameIsShown(FrameGetChild(page, DLG_OPT_GR_MULTI_SAMPLE)));
    EXPECT_EQ(shot.wrong, 0u) << step << ": " << shot.wrong << " of " << shot.compared << " pixels, first "
                              << shot.firstWrong;
    EXPECT_GT(shot.compared, uint64_t(kW) * kH * 6 / 10);
    EXPECT_GT(shot.textInked, 200u) << "the labels, the lists' choices and the panel's texts are drawn";
    FrameDestroy(page);
    Tick();
}

TEST_P(DlgOptGrAdvShot, CTEST_TheRowsTheSwitchesAndTheHeadingDrawTheirReference) {
    const bool dx9 = PanelState();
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
INSTANTIATE_TEST_SUITE_P(Backends, DlgOptGrShot, ::testing::ValuesIn(kBackends), BackendName);

}  // namespace
