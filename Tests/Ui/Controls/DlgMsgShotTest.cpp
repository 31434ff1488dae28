// The message box in each button set on a headless device: a message dialog
// above the box paints its backdrop and gives the buttons a skin of solid
// faces, the message is one line of markup text. The picture of each set is
// compared with the reference Tools/msgbox-shots paints with numpy from the
// box's layout rules; the text is checked by its line box. The device comes
// from a factory per back end, so another back end runs the same pictures.
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Gr/GrProc.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/FrameShot.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Ui/Controls/UiCtlInstance.h"

using namespace frtest;

namespace {

// The scene, as Tools/msgbox-shots paints it: one UI unit a pixel, the box
// at {212, 284} of 600 x 200, its backdrop and the faces of its buttons by
// child id, a 12-pixel font whose text style colour the message takes.
constexpr uint32_t kScreenW = 1024, kScreenH = 768;
constexpr FramePoint kBoxAt{212, 284};
constexpr FrameSize  kBoxSize{600, 200};
constexpr uint32_t   kBackdrop = 0x283848, kTextColour = 0xE0E0C0;
uint32_t FaceOf(uint32_t childId) {
    switch (childId) {
    case 2: return 0x903030;
    case 4: return 0x309030;
    case 5: return 0x3060B0;
    default: return 0xB0A030;
    }
}
constexpr char16_t kMessage[] = u"Save the changes to this character?";

struct Step {
    const char* name;
    uint32_t    style;
};
const Step kSteps[] = {
    {"button2", 0x1000}, {"button5", 0x8000}, {"buttons52", 0x9000}, {"buttons64", 0x14000}, {"buttons642", 0x15000},
};

// A back end: its name and how to open a headless device of a size.
struct ShotBackend {
    const char*                                                          name;
    std::function<std::unique_ptr<HeadlessDevice>(uint32_t, uint32_t)> open;
};
void PrintTo(const ShotBackend& b, std::ostream* os) { *os << b.name; }
const ShotBackend kBackends[] = {
    {"d3d8", [](uint32_t w, uint32_t h) { return std::make_unique<HeadlessDevice>(w, h); }},
    {"d3d9", [](uint32_t w, uint32_t h) { return std::make_unique<HeadlessDevice>(w, h, DDI_BACKEND_DX9); }},
};

ShotKit* g_kit = nullptr;

// A solid quad over the frame's outer rectangle (layer 0 is drawn in the
// frame's own viewport, insets included).
uint32_t SolidContent(FrameMsgRecord* rec, uintptr_t w, uint32_t rgb) {
    const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
    if (c->layers & 1u)
        FrameAddImage(rec->frame, {c->outer[0], c->outer[1], c->outer[2], c->outer[3]}, g_kit->Fill(rgb), {1, 1},
                      {0, 0}, 0, nullptr);
    return 0;
}
// The skin answers the button's face element (message 1, element 0, over
// the outer rectangle) in place of the button's own inset face: two quads
// in one layer would be drawn in the order of their materials' ids, which
// differs from run to run in one process.
uint32_t FaceProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_PAINT_LAYER) {
        const auto* p = reinterpret_cast<const FramePaintRecord*>(w);
        if (p->layer == CTL_BTN_ELEMENT_FACE) {
            FrameAddImage(rec->frame, {p->left, p->bottom, p->right, p->top},
                          g_kit->Fill(FaceOf(FrameGetChildId(rec->frame))), {1, 1}, {0, 0}, 0, nullptr);
            return 0;
        }
    }
    return FrameCallNext(rec, w, l);
}
// The message dialog over the box: the backdrop and the button skin.
uint32_t ShotDialogProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(w)->baseProc = DlgMsgProc; return 0;
    case DLG_MSG_SKIN: reinterpret_cast<DlgMsgSkin*>(w)->button = FaceProc; return 0;
    case FRAME_MSG_PAINT: SolidContent(rec, w, kBackdrop); break;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

class DlgMsgShot : public CycleTest, protected ShotKit, public ::testing::WithParamInterface<ShotBackend> {
protected:
    HandleRecord* OpenDevice() override {
        real = GetParam().open(kScreenW, kScreenH);
        return real->handle;
    }
    void CloseDevice() override { CloseShotDevice(); }
    void SetUp() override {
        if (!FindReferences("VY_MSGBOX_SHOTS")) GTEST_SKIP() << "VY_MSGBOX_SHOTS names no reference directory";
        CycleTest::SetUp();
        ASSERT_TRUE(real->attached) << "no headless OpenGL";
        g_kit = this;
        TextStub::Bind();
        FrameFontsReset();
        FrameDefineFont(0, 0, 0, 0, FrameFontDesc{0, 12}, 0, nullptr, nullptr);
        FrameDefineTextStyle(0, 0, 0, 0xFF000000u | kTextColour, u"Body");
        // The world's part of each frame, on a frame of the scene's own.
        ClearAndCaptureEachFrame(Box("scene", root, 0, 0, 1, 1), real.get(), &picture);
    }
    void TearDown() override {
        CycleTest::TearDown();
        TextStub::Unbind();
        FrameFontsReset();
        g_kit = nullptr;
    }
    // The message's line in pixels (one unit a pixel, y down): the markup
    // text's own rectangle, one line, checked against the reference's row.
    std::vector<LineBox> Lines(FrameId box, const std::string& step) {
        const FrameId text = CtlViewGetContent(FrameGetChild(box, DLG_MSG_CHILD_TEXT));
        const FrameRect r = FrameGetOuterRect(text);
        const float hu = FrameGetScreenSize().height;
        const LineBox b{r.left, hu - r.top, r.right, hu - r.bottom};
        const auto rows = ReadLineRows(refs, step);
        EXPECT_EQ(rows.size(), 1u) << step;
        if (!rows.empty()) {
            EXPECT_NEAR(b.top, rows[0].first, 1e-2) << step;
            EXPECT_NEAR(b.bottom, rows[0].second, 1e-2) << step;
        }
        return {b};
    }
    ShotResult Shot(const Step& s, bool dropButtonSkin = false) {
        const std::vector<uint16_t> message(kMessage, kMessage + sizeof kMessage / sizeof kMessage[0]);
        const FrameId box = FrameCreate(root, s.style, 9, ShotDialogProc, reinterpret_cast<uintptr_t>(message.data()),
                                        nullptr);
        FrameSetRect(box, kBoxAt, kBoxSize);
        if (dropButtonSkin) FrameDestroy(FrameGetChild(box, 2));
        TextStub::CompleteAll();
        Tick();
        picture.clear();
        Tick();
        EXPECT_FALSE(picture.empty()) << s.name << ": no frame drawn";
        const std::vector<LineBox> lines = Lines(box, s.name);
        const ShotResult r = CompareShot(refs, s.name, kScreenW, kScreenH, picture, &lines);
        FrameDestroy(box);
        Tick();
        return r;
    }
};

TEST_P(DlgMsgShot, DISABLED_EachButtonSetDrawsItsReferencePicture) {
    for (const Step& s : kSteps) {
        const ShotResult r = Shot(s);
        EXPECT_EQ(r.wrong, 0u) << s.name << ": " << r.wrong << " of " << r.compared << " pixels, first " << r.firstWrong;
        EXPECT_GT(r.compared, uint64_t(kScreenW) * kScreenH * 9 / 10) << s.name;
        EXPECT_GT(r.textInked, 50u) << s.name;
        EXPECT_EQ(r.offColour, 0u) << s.name;
        EXPECT_TRUE(r.lineFaults.empty()) << s.name << ": " << (r.lineFaults.empty() ? "" : r.lineFaults[0]);
    }
}

// The pictures are strict enough to see a set drawn with another set's
// reference, and a missing button.
TEST_P(DlgMsgShot, DISABLED_AnotherSetsPictureOrAMissingButtonDiffers) {
    ShotResult swapped = Shot({"buttons64", 0x15000});
    EXPECT_GT(swapped.wrong, 1000u);
    ShotResult missing = Shot({"button2", 0x1000}, true);
    EXPECT_GT(missing.wrong, 1000u);
}

INSTANTIATE_TEST_SUITE_P(Backends, DlgMsgShot, ::testing::ValuesIn(kBackends),
                         [](const ::testing::TestParamInfo<ShotBackend>& i) { return std::string(i.param.name); });

}  // namespace
