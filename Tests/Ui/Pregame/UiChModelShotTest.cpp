// A preview figure lit by the preview lights, drawn by the whole stack on
// headless OpenGL through both back ends in both preview modes, against
// the pictures Tools/Refs/Ui/Pregame/chmodel-shots paints with numpy from the scene and the
// lighting formula: the box's silhouette within one pixel, its colour
// within 3 of 255 per channel. Run by the CTest entry Pregame.PreviewShots,
// which names the reference folder (VY_CHMODEL_SHOTS).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Client/State/CharCliQuery.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Tests/Engine/Frame/FrameShot.h"
#include "Tests/Engine/Gr/GrBackEndScene.h"
#include "Ui/Controls/UiCharModel.h"
#include "Ui/Pregame/UiChModel.h"

namespace {

// The scene, as Tools/Refs/Ui/Pregame/chmodel-shots defines it.
constexpr uint32_t kW = 128, kH = 160, kClear = 0xFF102030u;
constexpr float kX0 = -40, kX1 = 40, kY0 = -50, kY1 = 50, kDepth = 100;
const Vec3 kPosition{5, -10, 90};

class UiChModelShot : public grtest::BackEndScene {
protected:
    PropBlock* block = PropCreate(PROP_FLAG_INTERACTIVE);
    void SetUp() override {
        grtest::BackEndScene::SetUp();
        CpsPlaceholderSetPlayerModel("");
    }
    void TearDown() override {
        PropDestroy(block);
        ModelSetPreviewMode(0);
        grtest::BackEndScene::TearDown();
    }
    // The figure in one preview mode through one back end (ARGB, rows from
    // the top).
    std::vector<uint32_t> Draw(int32_t backend, uint32_t mode) {
        std::vector<uint32_t> pixels;
        HGrDevice device = OpenTarget(backend, kW, kH);
        if (!device) return {};
        GrTransResetAll();
        GrTransOrtho(GR_STACK_PROJECTION, GrRect{kX0, kY0, kX1, kY1}, kDepth);
        ModelSetPreviewMode(mode);
        UiCharModelAcquireLights();
        CUiChModel* m = UiChModelCreate();
        UiChModelSetPosition(m, kPosition, Vec3{0, 1, 0});
        // The idle pick draws from the event context's generator; the
        // device runs outside any context.
        ExeSetContext(block);
        UiChModelSetAppearance(m, CharCliAppearanceMakeField(3, 1));
        ExeSetContext(nullptr);
        Array<HandleRecord*> graphics;
        UiChModelUpdate(m, 0.0f, &graphics);
        EXPECT_EQ(graphics.count, 1u);
        if (graphics.count) {
            UiCharModelApplyLights(&graphics);
            GrModelSetViewMulti(graphics.count, graphics.data);
            EXPECT_EQ(grtest::RenderThreeFrames(device, graphics.count, graphics.data, kClear, kW, kH, pixels), 1u);
        }
        HandleObjectRelease(m);
        UiCharModelReleaseLights();
        Close();
        return pixels;
    }
};

TEST_F(UiChModelShot, CTEST_TheFigureLitByThePreviewLightsMatchesItsReference) {
    const char* refs = std::getenv("VY_CHMODEL_SHOTS");
    if (!refs) GTEST_SKIP() << "VY_CHMODEL_SHOTS names no reference folder";
    for (int32_t backend : {DDI_BACKEND_DX8, DDI_BACKEND_DX9})
        for (uint32_t mode : {0u, 1u}) {
            SCOPED_TRACE(testing::Message() << frtest::BackEndName(backend) << ", preview mode " << mode);
            const std::string base = std::string(refs) + "/mode" + std::to_string(mode);
            const frtest::Picture want = frtest::ReadPnm(base + ".ppm"), mask = frtest::ReadPnm(base + ".pgm");
            ASSERT_EQ(want.width * want.height, kW * kH) << base;
            ASSERT_EQ(mask.width * mask.height, kW * kH) << base;
            const std::vector<uint32_t> got = Draw(backend, mode);
            ASSERT_EQ(got.size(), size_t(kW * kH));
            uint32_t bad = 0;
            for (uint32_t i = 0; i < kW * kH; ++i) {
                if (!mask.bytes[i]) continue;
                for (int c = 0; c < 3; ++c) {
                    const int g = int(got[i] >> (16 - 8 * c) & 255), w = want.bytes[i * 3 + c];
                    if (std::abs(g - w) > 3) {
                        if (bad++ < 8)
                            ADD_FAILURE() << "pixel " << i % kW << "," << i / kW << " channel " << c << ": " << g
                                          << ", want " << w;
                        break;
                    }
                }
            }
            EXPECT_EQ(bad, 0u);
        }
}

}  // namespace
