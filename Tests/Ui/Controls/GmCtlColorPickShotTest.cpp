// The colour picker on a headless device against the pictures
// Tools/Refs/Ui/Controls/color-pick-shots paints with numpy: the grid of tinted swatches at
// rest, with one chosen (grown, lit, the selection band around it), and
// with another under the pointer (grown and lit too).
#include <cmath>
#include <string>
#include <vector>

#include "Tests/Ui/Controls/ControlShot.h"
#include "Ui/Controls/GmCtlColorPick.h"
#include "Ui/Controls/UiCtlAnimSelection.h"

using namespace controlshot;

namespace {

class ColorPickShot : public ControlShot {
protected:
    ColorPickShot() : ControlShot("colorpickshot", "VY_COLOR_PICK_SHOTS") {}
    void PutShotArt() override {
        PutArt(refs, GM_COLOR_PICK_FILE);
        PutArt(refs, UI_ANIM_SELECTION_TEXTURE);  // the selection band
    }

    FrameId Picker() {
        // Dye words 1 to 8, the first swatch showing no colour, nothing chosen.
        static const uint32_t kDyes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        const GmCtlColorPickParams p{kDyes, GM_COLOR_PICK_MODE_DYE, 1, 8, 2, -1};
        const FrameId f = FrameCreate(root, 0, 1, GmCtlColorPickProc, reinterpret_cast<uintptr_t>(&p), nullptr);
        FrameSetRect(f, {200, 300}, {256, 128});
        return f;
    }
    std::vector<FrameId> Swatches(FrameId pick) const {
        std::vector<FrameId> out;
        for (uint32_t i = 0; i < 8; ++i) out.push_back(FrameGetChild(pick, i));
        return out;
    }
    // Frames until a content pass has set each swatch's target and every
    // scale has reached it.
    void Settle(FrameId pick) {
        Tick();
        int ticks = 0;
        for (; ticks < 300; ++ticks) {
            bool settled = true;
            for (FrameId s : Swatches(pick)) {
                GmColorSwatchState st{};
                ASSERT_TRUE(GmCtlColorSwatchGet(s, &st));
                settled = settled && std::fabs(st.scale.current - st.scale.target) < 1e-4f;
            }
            if (settled) break;
            Tick();
        }
        EXPECT_LT(ticks, 300) << "the swatches never settled";
    }
    // The centre of a frame in UI units.
    static FramePoint Centre(FrameId f) {
        const FrameRect r = FrameGetOuterRect(f);
        const float px = FrameGetPixelSize();
        return {(r.left + r.right) / 2 / px, (r.bottom + r.top) / 2 / px};
    }
};

TEST_P(ColorPickShot, CTEST_SwatchesRestAreChosenAndPointedAt) {
    const FrameId pick = Picker();
    std::vector<FrameId> frames = Swatches(pick);
    Settle(pick);
    ExpectLoadedShot(frames, "resting");

    FrameSendMessage(pick, GM_COLOR_PICK_MSG_SELECT, 5, 0);
    EXPECT_EQ(GmCtlColorPickGetSelected(pick), 5);
    Settle(pick);
    // The selection band draws once its texture has loaded.
    frames.push_back(FrameGetChild(FrameGetChild(pick, 5), 0));
    ExpectLoadedShot(frames, "chosen");

    const FramePoint at = Centre(FrameGetChild(pick, 2));
    Move(at.x, at.y);
    Settle(pick);
    ExpectLoadedShot(frames, "pointed");
}

INSTANTIATE_TEST_SUITE_P(Backends, ColorPickShot, ::testing::Values(DDI_BACKEND_DX8, DDI_BACKEND_DX9), BackendName);

}  // namespace
