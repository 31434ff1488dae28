// The group header on a headless device, closed and open, against the
// picture Tools/group-header-shots paints with numpy: the toggle at the
// header's left, centred in its height, in the cell of its state.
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
#include "Ui/Controls/UiCtlGroupHeader.h"

using namespace frtest;

namespace {

constexpr uint32_t kScreenW = 1024, kScreenH = 768;  // one UI unit a pixel

class GroupHeaderShot : public CycleTest, protected ShotKit, public ::testing::WithParamInterface<int32_t> {
protected:
    TestScratch scratch{"groupheadershot"};
    HArchive    archive = nullptr;

    HandleRecord* OpenDevice() override {
        backend = GetParam();
        return OpenShotDevice(kScreenW, kScreenH);
    }
    void CloseDevice() override {
        FrameFlushImageCache();  // the cached textures go before their device
        CloseShotDevice();
    }
    void SetUp() override {
        if (!FindReferences("VY_GROUP_HEADER_SHOTS")) GTEST_SKIP() << "VY_GROUP_HEADER_SHOTS names no reference directory";
        archive = FileOpenArchive(scratch.WPath("art.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr, nullptr);
        ASSERT_NE(archive, nullptr);
        FileSetDefaultArchive(archive);
        PutArt(refs, 120044);  // the toggle's sheet
        CycleTest::SetUp();
        ASSERT_TRUE(real->attached) << "no headless OpenGL";
        ClearAndCaptureEachFrame(Box("scene", root, 0, 0, 1, 1), real.get(), &picture, 0xFF202830u);
    }
    void TearDown() override {
        if (archive) FrameDestroyChildren(root);
        CycleTest::TearDown();
        FileSetDefaultArchive(nullptr);
        if (archive) HandleClose(archive);
    }
    FrameId Header(uint32_t id, FramePoint at, bool open) {
        const FrameId f = FrameCreate(root, 0, id, UiCtlGroupHeaderProc, 0, nullptr);
        FrameSetRect(f, at, {300, 20});
        if (open) FrameSendMessage(f, UI_GROUP_HEADER_SET_OPEN, 1, 0);
        return f;
    }
    static bool Ready(const std::vector<FrameId>& frames) {
        for (FrameId f : frames) {
            const IFrame::CFrame* c = IFrame::FrameFromId(f);
            size_t models = 0;
            for (const auto& layer : c->content.layers)
                for (HandleRecord* m : layer) {
                    ++models;
                    for (auto* part : GrModelFromHandle(m)->parts)
                        if (!GrMaterialIsReady(part->material)) return false;
                }
            if (!models) return false;
        }
        return true;
    }
};

TEST_P(GroupHeaderShot, DISABLED_TheToggleShowsTheClosedOrOpenCell) {
    const FrameId closed = Header(1, {100, 500}, false), open = Header(2, {100, 400}, true);
    uint32_t state = 7;
    FrameSendMessage(open, UI_GROUP_HEADER_GET_OPEN, reinterpret_cast<uintptr_t>(&state), 0);
    EXPECT_EQ(state, 1u);
    const std::vector<FrameId> toggles{FrameGetChild(closed, UI_GROUP_HEADER_CHILD_TOGGLE),
                                       FrameGetChild(open, UI_GROUP_HEADER_CHILD_TOGGLE)};
    // The cells draw once the sheet has loaded: the frames until every
    // toggle's model is ready, then one more.
    int ticks = 0;
    for (; ticks < 500 && !Ready(toggles); ++ticks) Tick();
    EXPECT_LT(ticks, 500) << "the sheet never loaded";
    picture.clear();
    Tick();
    ASSERT_FALSE(picture.empty()) << "no frame drawn";
    const ShotResult r = CompareShot(refs, "headers", kScreenW, kScreenH, picture, nullptr, 6);
    EXPECT_EQ(r.wrong, 0u) << r.wrong << " of " << r.compared << " pixels, first " << r.firstWrong;
    EXPECT_GT(r.compared, uint64_t(kScreenW) * kScreenH * 9 / 10);
}

INSTANTIATE_TEST_SUITE_P(Backends, GroupHeaderShot, ::testing::Values(DDI_BACKEND_DX8, DDI_BACKEND_DX9),
                         [](const ::testing::TestParamInfo<int32_t>& i) {
                             return std::string(i.param == DDI_BACKEND_DX9 ? "d3d9" : "d3d8");
                         });

}  // namespace
