// The network-wait dialog's picture on a headless device of each back end:
// once its three seconds have passed on the frame clock it is the message
// box with its one button 2, so it must match the reference that
// Tools/msgbox-shots paints for that button set; before then it is disabled
// and not drawn at all. A message dialog above it paints the backdrop and
// gives the button the solid face of the references.
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Gr/GrProc.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/FrameShot.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Pregame/DlgNetCancel.h"

using namespace frtest;

namespace {

// The scene of Tools/msgbox-shots: one UI unit a pixel, the box at
// {212, 284} of 600 x 200, the backdrop and button 2's face, a 12-pixel font.
constexpr uint32_t kScreenW = 1024, kScreenH = 768;
constexpr FramePoint kBoxAt{212, 284};
constexpr FrameSize  kBoxSize{600, 200};
constexpr uint32_t   kBackdrop = 0x283848, kTextColour = 0xE0E0C0, kButton2Face = 0x903030;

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

uint32_t FaceProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_PAINT_LAYER) {
        const auto* p = reinterpret_cast<const FramePaintRecord*>(w);
        if (p->layer == CTL_BTN_ELEMENT_FACE) {
            FrameAddImage(rec->frame, {p->left, p->bottom, p->right, p->top}, g_kit->Fill(kButton2Face), {1, 1},
                          {0, 0}, 0, nullptr);
            return 0;
        }
    }
    return FrameCallNext(rec, w, l);
}
// The message dialog over the wait dialog: the backdrop and the button skin.
uint32_t ShotWaitProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(w)->baseProc = DlgNetCancelProc; return 0;
    case DLG_MSG_SKIN: reinterpret_cast<DlgMsgSkin*>(w)->button = FaceProc; return 0;
    case FRAME_MSG_PAINT: {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
        if (c->layers & 1u)
            FrameAddImage(rec->frame, {c->outer[0], c->outer[1], c->outer[2], c->outer[3]}, g_kit->Fill(kBackdrop),
                          {1, 1}, {0, 0}, 0, nullptr);
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

class DlgNetCancelShot : public CycleTest, protected ShotKit, public ::testing::WithParamInterface<ShotBackend> {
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
        ClearAndCaptureEachFrame(Box("scene", root, 0, 0, 1, 1), real.get(), &picture);
    }
    void TearDown() override {
        CycleTest::TearDown();
        TextStub::Unbind();
        FrameFontsReset();
        g_kit = nullptr;
    }
};

TEST_P(DlgNetCancelShot, DISABLED_AfterThreeSecondsTheWaitDialogDrawsTheOneButtonBox) {
    const FrameId box = FrameCreate(root, 0, 9, ShotWaitProc, 0, nullptr);
    FrameSetRect(box, kBoxAt, kBoxSize);
    TextStub::CompleteAll();
    Tick();
    picture.clear();
    Tick();
    ASSERT_FALSE(picture.empty());
    // Disabled: nothing of it is drawn yet, so its backdrop and button
    // around the message area are missing from the picture.
    const ShotResult before = CompareShot(refs, "button2", kScreenW, kScreenH, picture, nullptr);
    EXPECT_GT(before.wrong, 10000u);
    for (uint32_t ms = 32; ms < 3000; ms += 125) Tick(125);
    ASSERT_TRUE(FrameIsEnabled(box));
    TextStub::CompleteAll();
    Tick();
    picture.clear();
    Tick();
    ASSERT_FALSE(picture.empty());
    const ShotResult r = CompareShot(refs, "button2", kScreenW, kScreenH, picture, nullptr);
    EXPECT_EQ(r.wrong, 0u) << r.wrong << " of " << r.compared << " pixels, first " << r.firstWrong;
    EXPECT_GT(r.compared, uint64_t(kScreenW) * kScreenH * 8 / 10);  // all but the message area
    EXPECT_EQ(r.offColour, 0u);
    FrameDestroy(box);
    Tick();
}

INSTANTIATE_TEST_SUITE_P(Backends, DlgNetCancelShot, ::testing::ValuesIn(kBackends),
                         [](const ::testing::TestParamInfo<ShotBackend>& i) { return std::string(i.param.name); });

}  // namespace
