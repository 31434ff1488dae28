// Pictures of sliders and a page control with wrapped tabs on a headless
// device of either back end: sliders in their own look (one vertical, one
// with a one-value range) and five tabs wrapping into three rows over the
// current page, then the same scene after the values and the page change.
// Each step's picture is compared with the reference
// painted by Tools/Refs/Engine/Controls/ctl-page-shots from the scene's definition (the same
// reference for both back ends).
#include <string>
#include <vector>

#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlPage.h"
#include "Engine/Controls/CtlSlider.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/FrameShot.h"

using namespace frtest;

namespace {

// The scene, as Tools/Refs/Engine/Controls/ctl-page-shots defines it (UI units, y up, inside the
// panel).
constexpr FrameRect kPanel{80, 80, 680, 380};
constexpr uint32_t  kPanelColour = 0x405070;
struct SliderAt {
    FramePoint     at;
    FrameSize      size;
    uint32_t       style;
    CtlSliderRange range;
};
constexpr SliderAt kSliders[3] = {{{20, 20}, {208, 16}, 0, {0, 10}},
                                  {{260, 20}, {16, 208}, CTL_SLIDER_VERTICAL, {0, 4}},
                                  {{20, 60}, {208, 16}, 0, {5, 5}}};
constexpr FramePoint kControlAt{300, 20};
constexpr FrameSize  kControlSize{280, 260};
constexpr uint32_t   kTabCurrent = 0xE0C040, kTabOther = 0x806020;
constexpr uint32_t   kPageColours[5] = {0x307030, 0x703030, 0x303090, 0x905090, 0x208080};

// The solid materials of the skins, made by the fixture's kit.
HGrMaterial g_tabCurrent, g_tabOther, g_pages[5];

void Solid(FrameId frame, const FrameContentRecord* c, HGrMaterial m) {
    if (c->layers & 1u) FrameAddImage(frame, {0, 0, c->width, c->height}, m, {1, 1}, {0, 0}, 0, nullptr);
}
uint32_t TabSkin(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_PAINT_LAYER: return 0;  // the solid face stands for every element
    case FRAME_MSG_INSETS_QUERY: {
        float* in = reinterpret_cast<float*>(w);
        in[0] = in[1] = in[2] = in[3] = 0;
        return 0;
    }
    case FRAME_MSG_SIZE_QUERY: {
        const uint32_t r = FrameCallNext(rec, w, l);
        reinterpret_cast<const FrameSizeQuery*>(w)->answer[0] = 100;
        return r;
    }
    case FRAME_MSG_PAINT:
        Solid(rec->frame, reinterpret_cast<const FrameContentRecord*>(w), CtlGet72(rec->frame) ? g_tabCurrent : g_tabOther);
        return 0;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}
uint32_t PageSkin(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_PAINT) {
        Solid(rec->frame, reinterpret_cast<const FrameContentRecord*>(w), g_pages[FrameGetChildId(rec->frame)]);
        return 0;
    }
    return FrameCallNext(rec, w, l);
}
uint32_t ControlSkin(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == CTL_PAGE_MSG_METRICS) {
        *reinterpret_cast<CtlPageMetrics*>(l) = {PageSkin, TabSkin, 0, 1, 0, 20, 0};
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

class CtlPageShot : public CycleTest, protected ShotKit {
protected:
    enum class Fault { None, WrongPage } fault = Fault::None;
    FrameId panel = 0, pages = 0;
    FrameId sliders[3] = {};
    std::vector<ShotResult> results;

    HandleRecord* OpenDevice() override { return OpenShotDevice(1024, 768); }
    void CloseDevice() override { CloseShotDevice(); }
    void SetUp() override {
        if (!FindReferences("VY_CTL_PAGE_SHOTS")) GTEST_SKIP() << "VY_CTL_PAGE_SHOTS names no reference directory";
        CycleTest::SetUp();
        ASSERT_TRUE(real->attached) << "no headless OpenGL on " << BackEndName(backend);
    }
    void Shot(const std::string& step) {
        SCOPED_TRACE(step + " on " + BackEndName(backend));
        picture.clear();
        Tick();
        ASSERT_FALSE(picture.empty()) << "no frame drawn";
        const ShotResult r = CompareShot(refs, "pages-" + step, 1024, 768, picture);
        results.push_back(r);
        if (fault != Fault::None) return;
        EXPECT_EQ(r.wrong, 0u) << r.wrong << " of " << r.compared << " pixels, first " << r.firstWrong;
        EXPECT_GT(r.compared, 1024u * 768u * 9 / 10);
    }
    void Scenario() {
        g_tabCurrent = Fill(kTabCurrent);
        g_tabOther = Fill(kTabOther);
        for (uint32_t k = 0; k < 5; ++k) g_pages[k] = Fill(kPageColours[k]);
        panel = Box("panel", 0, kPanel.left, kPanel.bottom, kPanel.right - kPanel.left, kPanel.top - kPanel.bottom);
        PaintSolid(panel, kPanelColour);
        ClearAndCaptureEachFrame(panel, real.get(), &picture);
        for (uint32_t k = 0; k < 3; ++k) {
            const SliderAt& s = kSliders[k];
            sliders[k] = FrameCreate(panel, s.style, 10 + k, CtlSliderProc, reinterpret_cast<uintptr_t>(&s.range),
                                     nullptr);
            FrameSetRect(sliders[k], s.at, s.size);
        }
        pages = FrameCreate(panel, CTL_PAGE_WRAP, 20, CtlPageProc, 0, nullptr);
        FrameAddHandler(pages, ControlSkin, 0);
        FrameSetRect(pages, kControlAt, kControlSize);
        for (int32_t id = 0; id < 5; ++id) CtlPageAddPage(pages, 0, 0, id, nullptr, 0);
        if (fault == Fault::WrongPage) CtlSet77(pages, 1);
        CtlSet71(sliders[0], 3);
        CtlSet71(sliders[1], 1);
        CtlSet71(sliders[2], 5);
        Tick();
        Shot("start");
        CtlSet71(sliders[0], 7);
        CtlSet71(sliders[1], 4);
        CtlSet77(pages, 3);
        Shot("changed");
    }
};

class CtlPageShotDx9 : public CtlPageShot {
protected:
    CtlPageShotDx9() { backend = DDI_BACKEND_DX9; }
};

// Run by CTest as Controls.PageShot.* (see CMakeLists.txt), after the
// references are painted.
TEST_F(CtlPageShot, CTEST_SlidersAndWrappedTabsDrawEachStepsReference) { Scenario(); }
TEST_F(CtlPageShotDx9, CTEST_SlidersAndWrappedTabsDrawEachStepsReference) { Scenario(); }

// The comparison catches the wrong page made current: its page colour over
// the whole page area and the two tabs' colours swapped.
TEST_F(CtlPageShot, CTEST_TheWrongPageCurrentDiffers) {
    fault = Fault::WrongPage;
    Scenario();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].wrong, 280u * 200 + 2 * 100 * 20);
    EXPECT_EQ(results[1].wrong, 0u);
}

}  // namespace
