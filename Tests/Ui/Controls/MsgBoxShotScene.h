// The scene Tools/Refs/Ui/msgbox-shots paints its message-box references in, for the
// picture tests of the message box and of the dialogs built on it: one UI
// unit a pixel, the box at {212, 284} of 600 x 200, its backdrop and the
// faces of its buttons by child id, a 12-pixel font whose text style colour
// the message takes. A message dialog above the box under test paints the
// backdrop (MsgBoxBackdrop) and gives the buttons MsgBoxFaceProc as skin.
// The device comes from a factory per back end, so every back end runs the
// same pictures.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "Base/rtl/File.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Gr/GrProc.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/FrameShot.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Support/TestScratch.h"
#include "Ui/Controls/DlgMsg.h"

namespace msgboxshot {

using namespace frtest;

constexpr uint32_t kScreenW = 1024, kScreenH = 768;
constexpr FramePoint kBoxAt{212, 284};
constexpr FrameSize  kBoxSize{600, 200};
constexpr uint32_t   kBackdrop = 0x283848, kTextColour = 0xE0E0C0;

inline uint32_t FaceOf(uint32_t childId) {
    switch (childId) {
    case DLG_MSG_CHILD_BUTTON2: return 0x903030;
    case DLG_MSG_CHILD_BUTTON4: return 0x309030;
    case DLG_MSG_CHILD_BUTTON5: return 0x3060B0;
    default: return 0xB0A030;
    }
}

// A back end: its name and how to open a headless device of a size.
struct ShotBackend {
    const char*                                                          name;
    std::function<std::unique_ptr<HeadlessDevice>(uint32_t, uint32_t)> open;
};
inline void PrintTo(const ShotBackend& b, std::ostream* os) { *os << b.name; }
inline const ShotBackend kBackends[] = {
    {"d3d8", [](uint32_t w, uint32_t h) { return std::make_unique<HeadlessDevice>(w, h); }},
    {"d3d9", [](uint32_t w, uint32_t h) { return std::make_unique<HeadlessDevice>(w, h, DDI_BACKEND_DX9); }},
};
inline std::string BackendName(const ::testing::TestParamInfo<ShotBackend>& i) { return i.param.name; }

// The running test's kit, for the frame procedures (set by MsgBoxShotTest).
inline ShotKit* g_kit = nullptr;

// The backdrop: a solid quad over the frame's outer rectangle (layer 0 is
// drawn in the frame's own viewport, insets included). `w` is the paint
// message's content record.
inline void MsgBoxBackdrop(FrameMsgRecord* rec, uintptr_t w) {
    const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
    if (c->layers & 1u)
        FrameAddImage(rec->frame, {c->outer[0], c->outer[1], c->outer[2], c->outer[3]}, g_kit->Fill(kBackdrop),
                      {1, 1}, {0, 0}, 0, nullptr);
}

// The skin answers the button's face element (message 1, element 0, over
// the outer rectangle) in place of the button's own inset face: two quads
// in one layer would be drawn in the order of their materials' ids, which
// differs from run to run in one process.
inline uint32_t MsgBoxFaceProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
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

// The scene on a headless device of the parameter's back end, skipped when
// the test's variable (VY_MSGBOX_SHOTS unless it names another) names no
// reference directory; each frame's picture lands in `picture`. Given an
// archive tag, the test runs on an archive of its own that the test fills
// (PutFiles) before the frame system starts, as the client data would be.
class MsgBoxShotTest : public CycleTest, protected ShotKit, public ::testing::WithParamInterface<ShotBackend> {
protected:
    MsgBoxShotTest() = default;
    MsgBoxShotTest(const char* variable, const char* archiveTag, uint32_t w = kScreenW, uint32_t h = kScreenH)
        : screenW(w), screenH(h), variable_(variable), archiveTag_(archiveTag) {}
    HandleRecord* OpenDevice() override {
        real = GetParam().open(screenW, screenH);
        return real->handle;
    }
    void CloseDevice() override {
        FrameFlushImageCache();  // the cached textures go before their device
        CloseShotDevice();
    }
    void SetUp() override {
        if (!FindReferences(variable_)) GTEST_SKIP() << variable_ << " names no reference directory";
        if (archiveTag_) {
            scratch.emplace(archiveTag_);
            archive = FileOpenArchive(scratch->WPath("Vy.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr,
                                      nullptr);
            ASSERT_NE(archive, nullptr);
            FileSetDefaultArchive(archive);
            PutFiles();
            if (HasFatalFailure()) return;
        }
        BeforeFrames();
        CycleTest::SetUp();
        ASSERT_TRUE(real->attached) << "no headless OpenGL";
        g_kit = this;
        TextStub::Bind();
        FrameFontsReset();
        FrameDefineFont(0, 0, 0, 0, FrameFontDesc{0, 12}, 0, nullptr, nullptr);
        FrameDefineTextStyle(0, 0, 0, 0xFF000000u | kTextColour, u"Body");
        // The world's part of each frame, on a frame of the scene's own.
        ClearAndCaptureEachFrame(Box("scene", root, 0, 0, 1, 1), real.get(), &picture);
        StartServices();
    }
    void TearDown() override {
        CycleTest::TearDown();
        StopServices();
        TextStub::Unbind();
        FrameFontsReset();
        g_kit = nullptr;
        AfterFrames();
        if (archive) {
            FileSetDefaultArchive(nullptr);
            HandleClose(archive);
            archive = nullptr;
        }
    }
    // The test's files, into its archive.
    virtual void PutFiles() {}
    // A scene's own state, set before the frame system starts and put back
    // once it has stopped.
    virtual void BeforeFrames() {}
    virtual void AfterFrames() {}
    // A scene's own services: started once the frame system runs, stopped
    // once it has stopped (before the archive goes).
    virtual void StartServices() {}
    virtual void StopServices() {}

    uint32_t                   screenW = kScreenW, screenH = kScreenH;
    std::optional<TestScratch> scratch;
    HArchive                   archive = nullptr;

private:
    const char* variable_ = "VY_MSGBOX_SHOTS";
    const char* archiveTag_ = nullptr;
};

}  // namespace msgboxshot
