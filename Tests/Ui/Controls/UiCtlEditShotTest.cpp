// The client's edit box on a headless device, both back ends, against the
// pictures Tools/Refs/Ui/Controls/ui-edit-shots paints with numpy: its background while it
// has the focus and after, and the input-method indicator's cell for the
// mode and status an input method reports (here hand-made: the edit box's
// mode message and the event system's status word).
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Engine/Controls/CtlEdit.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrInternal.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Shell/Evt.h"
#include "Tests/Engine/Frame/FrameShot.h"
#include "Tests/Ui/Controls/SkinHarness.h"
#include "Ui/Controls/UiCtlArt.h"
#include "Ui/Controls/UiCtlEditSkin.h"

using namespace skintest;

namespace {

class UiCtlEditShot : public SkinTest, protected ShotKit, public ::testing::WithParamInterface<int32_t> {
protected:
    static constexpr uint32_t kW = 1024, kH = 768;
    HandleRecord* OpenDevice() override { return OpenShotDevice(kW, kH); }
    void CloseDevice() override {
        FrameFlushImageCache();
        CloseShotDevice();
    }
    std::string ArtDir() const override { return refs; }
    void SetUp() override {
        if (!FindReferences("VY_UI_EDIT_SHOTS")) GTEST_SKIP() << "VY_UI_EDIT_SHOTS names no reference directory";
        backend = GetParam();
        SkinTest::SetUp();
        ASSERT_TRUE(real->attached) << "no headless OpenGL";
        for (uint32_t id : {UI_ART_EDIT_FOCUSED, UI_ART_EDIT, UI_ART_IME_INDICATOR}) {
            std::ifstream              in(refs + "/art-" + std::to_string(id) + ".tga", std::ios::binary);
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
            ASSERT_FALSE(bytes.empty()) << id;
            art->Put(id, bytes);
        }
        ClearAndCaptureEachFrame(Box("scene", root, 0, 0, 1, 1), real.get(), &picture);
    }
    void TearDown() override {
        EvtSetImeState(0, 0);
        SkinTest::TearDown();
    }
    // Every model of the frame's layers has its textures loaded.
    static bool Ready(FrameId f) {
        const IFrame::CFrame* c = IFrame::FrameFromId(f);
        size_t models = 0;
        for (const auto& layer : c->content.layers)
            for (HandleRecord* m : layer) {
                ++models;
                if (!GrMaterialIsReady(GrModelFromHandle(m)->parts[0]->material)) return false;
            }
        return models != 0;
    }
    void Shot(FrameId edit, const std::string& step) {
        int ticks = 0;
        for (Tick(); ticks < 500 && !Ready(edit); ++ticks) Tick();
        EXPECT_LT(ticks, 500) << step << ": the images never loaded";
        picture.clear();
        Tick();
        ASSERT_FALSE(picture.empty()) << step << ": no frame drawn";
        const ShotResult r = CompareShot(refs, "edit-" + step, kW, kH, picture);
        EXPECT_EQ(r.wrong, 0u) << BackEndName(backend) << " " << step << ": " << r.wrong << " of " << r.compared
                               << " pixels, first " << r.firstWrong;
        EXPECT_GT(r.compared, uint64_t(kW) * kH * 9 / 10) << step;
    }
};

// Run by CTest as Ui.EditShots (see CMakeLists.txt).
TEST_P(UiCtlEditShot, CTEST_TheBackgroundAndTheIndicatorCellFollowTheFocusModeAndStatus) {
    const FrameId edit = FrameCreate(root, 0, 1, UiCtlEditBoxProc, 0, nullptr);
    FrameSetRect(edit, {200, 400}, {300, 30});
    // The reference's indicator is 16 units square: the font is no higher.
    ASSERT_LE(FrameGetFontHeight(edit), 16.0f);
    FrameSetFocus(edit);
    ASSERT_TRUE(FrameHasFocus(edit));
    struct Step {
        const char* name;
        uint32_t    mode, status;
    } const kSteps[] = {{"mode2", 2, 5}, {"mode2-ime", 2, 0x30001}, {"mode3-ime", 3, 0x20001}};
    for (const Step& s : kSteps) {
        SCOPED_TRACE(s.name);
        const CtlEditImeMode m{1, s.mode};
        FrameDispatch(edit, 25, reinterpret_cast<uintptr_t>(&m), 0);
        EvtSetImeState(s.status, s.mode);
        FrameInvalidate(edit);
        Shot(edit, s.name);
    }
    // Without the focus: the other background, and no indicator.
    FrameSetFocus(0);
    ASSERT_FALSE(FrameHasFocus(edit));
    Shot(edit, "unfocused");
}

INSTANTIATE_TEST_SUITE_P(Backends, UiCtlEditShot, ::testing::Values(int32_t(DDI_BACKEND_DX8), int32_t(DDI_BACKEND_DX9)),
                         [](const ::testing::TestParamInfo<int32_t>& i) {
                             return std::string(i.param == DDI_BACKEND_DX9 ? "d3d9" : "d3d8");
                         });

}  // namespace
