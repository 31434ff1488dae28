// Pictures of edit boxes on a headless device of either back end, in a look
// of solid quads: an empty box, a focused box whose long text is scrolled
// to the caret at its end, and a box with all of that text selected; then
// the empty box focused and a character typed into it. Each step's
// picture is compared with the reference painted by Tools/ctl-entry-shots
// from the scene's definition (the same reference for both back ends); where
// glyphs lie the reference leaves the pixels out.
#include <string>
#include <vector>

#include "Engine/Controls/CtlEdit.h"
#include "Engine/Frame/FrFont.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/FrameShot.h"
#include "Tests/Engine/Frame/TextStub.h"

using namespace frtest;

namespace {

// The scene, as Tools/ctl-entry-shots defines it (UI units, y up, inside
// the panel).
constexpr FrameRect kPanel{80, 80, 680, 380};
constexpr uint32_t  kPanelColour = 0x405070, kTextColour = 0xFFE0E0C0u;
constexpr uint32_t  kBack = 0x202020, kSelection = 0x3060C0, kCaret = 0xF0F0F0;
constexpr FrameSize kBox{200, 20};
constexpr FramePoint kBoxAt[3] = {{20, 240}, {20, 200}, {20, 160}};
const std::u16string kLong(40, u'W');  // far wider than a box

HGrMaterial g_back, g_selection, g_caret;

// The boxes' look: each element a solid quad over the rectangle the box
// hands over, on the layer it names.
uint32_t EditSkin(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_PAINT_LAYER) {
        const auto* p = reinterpret_cast<const FramePaintRecord*>(w);
        const HGrMaterial m = p->layer == CTL_EDIT_ELEM_BACK        ? g_back
                              : p->layer == CTL_EDIT_ELEM_SELECTION ? g_selection
                              : p->layer == CTL_EDIT_ELEM_CARET     ? g_caret
                                                                    : nullptr;
        if (m) FrameAddImage(rec->frame, {p->left, p->bottom, p->right, p->top}, m, {1, 1}, {0, 0}, uint32_t(l), nullptr);
        return 0;
    }
    if (rec->msg == FRAME_MSG_INSETS_QUERY) {
        float* in = reinterpret_cast<float*>(w);
        in[0] = in[1] = in[2] = in[3] = 0;
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

class CtlEntryShot : public CycleTest, protected ShotKit {
protected:
    // Breaks the scene on purpose, to show that the comparison catches it.
    enum class Fault { None, SelectionLost } fault = Fault::None;
    FrameId panel = 0;
    FrameId boxes[3] = {};
    std::vector<ShotResult> results;

    HandleRecord* OpenDevice() override { return OpenShotDevice(1024, 768); }
    void CloseDevice() override { CloseShotDevice(); }
    void SetUp() override {
        if (!FindReferences("VY_CTL_ENTRY_SHOTS")) GTEST_SKIP() << "VY_CTL_ENTRY_SHOTS names no reference directory";
        CycleTest::SetUp();
        ASSERT_TRUE(real->attached) << "no headless OpenGL on " << BackEndName(backend);
        TextStub::Bind();
        FrameFontsReset();
        FrameDefineFont(0, 0, 0, 0, FrameFontDesc{0, 12}, 0, nullptr, nullptr);
        FrameDefineTextStyle(0, 0, 0, kTextColour, u"Edit");
    }
    void TearDown() override {
        CycleTest::TearDown();
        TextStub::Unbind();
        FrameFontsReset();
    }
    void Shot(const std::string& step) {
        SCOPED_TRACE(step + " on " + BackEndName(backend));
        picture.clear();
        Tick();
        ASSERT_FALSE(picture.empty()) << "no frame drawn";
        const ShotResult r = CompareShot(refs, "edit-" + step, 1024, 768, picture);
        results.push_back(r);
        if (fault != Fault::None) return;
        EXPECT_EQ(r.wrong, 0u) << r.wrong << " of " << r.compared << " pixels, first " << r.firstWrong;
        EXPECT_GT(r.compared, 1024u * 768u * 9 / 10);
    }
    void Scenario() {
        g_back = Fill(kBack);
        g_selection = Fill(kSelection);
        g_caret = Fill(kCaret);
        panel = Box("panel", 0, kPanel.left, kPanel.bottom, kPanel.right - kPanel.left, kPanel.top - kPanel.bottom);
        PaintSolid(panel, kPanelColour);
        ClearAndCaptureEachFrame(panel, real.get(), &picture);
        for (uint32_t k = 0; k < 3; ++k) {
            boxes[k] = FrameCreate(panel, k == 1 ? uint32_t(CTL_EDIT_KEEP_SELECTION) : 0u, 10 + k, CtlEditProc, 0, nullptr);
            FrameAddHandler(boxes[k], EditSkin, 0);
            FrameSetRect(boxes[k], kBoxAt[k], kBox);
        }
        for (uint32_t k = 1; k < 3; ++k) FrameSendMessage(boxes[k], CTL_EDIT_SET_TEXT, uintptr_t(kLong.c_str()), 0);
        const uint32_t end = uint32_t(kLong.size());
        const CtlEditSelection all{end, fault == Fault::SelectionLost ? end : 0};
        FrameSendMessage(boxes[2], CTL_EDIT_SET_SELECTION, uintptr_t(&all), 0);
        FrameSetFocus(boxes[1]);
        for (int i = 0; i < 4; ++i) Tick();
        Shot("start");
        FrameSetFocus(boxes[0]);
        Char(u'W');
        Tick();
        Shot("typed");
    }
};

class CtlEntryShotDx9 : public CtlEntryShot {
protected:
    CtlEntryShotDx9() { backend = DDI_BACKEND_DX9; }
};

// Run by CTest as Controls.EntryShot.* (see CMakeLists.txt), after the
// references are painted.
TEST_F(CtlEntryShot, DISABLED_EditBoxesDrawEachStepsReference) { Scenario(); }
TEST_F(CtlEntryShotDx9, DISABLED_EditBoxesDrawEachStepsReference) { Scenario(); }

// The comparison catches a selection that is not drawn: the text and the
// caret show where the selection colour belongs.
TEST_F(CtlEntryShot, DISABLED_ALostSelectionDiffers) {
    fault = Fault::SelectionLost;
    Scenario();
    ASSERT_EQ(results.size(), 2u);
    for (const ShotResult& r : results) EXPECT_GT(r.wrong, 200u * 20 / 2);
}

}  // namespace
