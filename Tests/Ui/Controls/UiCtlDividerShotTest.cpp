// The divider line on a headless device against the picture
// Tools/Refs/Ui/Controls/divider-shots paints with numpy: the horizontal line in its client,
// the vertical one turned upright with its image running up the line, and
// the thick bars reaching beyond their frames.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Frame/FrInternal.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/FrameShot.h"
#include "Tests/Support/ArchiveArt.h"
#include "Tests/Support/TestScratch.h"
#include "Tests/Ui/Controls/ControlShot.h"
#include "Ui/Controls/UiCtlTextShy.h"

using namespace controlshot;

namespace {

class DividerShot : public ControlShot {
protected:
    DividerShot() : ControlShot("dividershot", "VY_DIVIDER_SHOTS") {}
    void PutShotArt() override {
        for (uint32_t id : {UI_DIVIDER_ART_THIN, UI_DIVIDER_ART_THICK}) PutArt(refs, id);
    }
    FrameId Divider(uint32_t style, uint32_t id, FramePoint at, FrameSize size) {
        const FrameId f = FrameCreate(root, style, id, UiCtlDividerProc, 0, nullptr);
        FrameSetRect(f, at, size);
        return f;
    }
};

TEST_P(DividerShot, CTEST_EachFormDrawsItsImageTheVerticalOnesTurnedUpright) {
    const std::vector<FrameId> frames{
        Divider(0, 1, {100, 500}, {300, 20}),
        Divider(UI_DIVIDER_STYLE_VERTICAL, 2, {600, 200}, {20, 300}),
        Divider(UI_DIVIDER_STYLE_THICK, 3, {100, 300}, {300, 12}),
        Divider(UI_DIVIDER_STYLE_THICK | UI_DIVIDER_STYLE_VERTICAL, 4, {800, 200}, {12, 300}),
    };
    // The lines draw once their images have loaded.
    ExpectLoadedShot(frames, "dividers");
}

INSTANTIATE_TEST_SUITE_P(Backends, DividerShot, ::testing::Values(DDI_BACKEND_DX8, DDI_BACKEND_DX9), BackendName);

}  // namespace
