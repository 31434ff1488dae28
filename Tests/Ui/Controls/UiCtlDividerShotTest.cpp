// The divider line on a headless device against the picture
// Tools/divider-shots paints with numpy: the horizontal line in its client,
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
#include "Ui/Controls/UiCtlTextShy.h"

using namespace frtest;

namespace {

constexpr uint32_t kScreenW = 1024, kScreenH = 768;  // one UI unit a pixel

class DividerShot : public CycleTest, protected ShotKit, public ::testing::WithParamInterface<int32_t> {
protected:
    TestScratch scratch{"dividershot"};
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
        if (!FindReferences("VY_DIVIDER_SHOTS")) GTEST_SKIP() << "VY_DIVIDER_SHOTS names no reference directory";
        archive = FileOpenArchive(scratch.WPath("art.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr, nullptr);
        ASSERT_NE(archive, nullptr);
        FileSetDefaultArchive(archive);
        for (uint32_t id : {UI_DIVIDER_ART_THIN, UI_DIVIDER_ART_THICK}) PutArt(refs, id);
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
    FrameId Divider(uint32_t style, uint32_t id, FramePoint at, FrameSize size) {
        const FrameId f = FrameCreate(root, style, id, UiCtlDividerProc, 0, nullptr);
        FrameSetRect(f, at, size);
        return f;
    }
    static bool Ready(const std::vector<FrameId>& frames) {
        for (FrameId f : frames) {
            const IFrame::CFrame* c = IFrame::FrameFromId(f);
            size_t models = 0;
            for (const auto& layer : c->content.layers)
                for (HandleRecord* m : layer) {
                    ++models;
                    if (!GrMaterialIsReady(GrModelFromHandle(m)->parts[0]->material)) return false;
                }
            if (!models) return false;
        }
        return true;
    }
};

TEST_P(DividerShot, DISABLED_EachFormDrawsItsImageTheVerticalOnesTurnedUpright) {
    const std::vector<FrameId> frames{
        Divider(0, 1, {100, 500}, {300, 20}),
        Divider(UI_DIVIDER_STYLE_VERTICAL, 2, {600, 200}, {20, 300}),
        Divider(UI_DIVIDER_STYLE_THICK, 3, {100, 300}, {300, 12}),
        Divider(UI_DIVIDER_STYLE_THICK | UI_DIVIDER_STYLE_VERTICAL, 4, {800, 200}, {12, 300}),
    };
    // The materials draw once their textures have loaded: the frames until
    // every divider's model is ready, then one more.
    int ticks = 0;
    for (; ticks < 500 && !Ready(frames); ++ticks) Tick();
    EXPECT_LT(ticks, 500) << "the images never loaded";
    picture.clear();
    Tick();
    ASSERT_FALSE(picture.empty()) << "no frame drawn";
    const ShotResult r = CompareShot(refs, "dividers", kScreenW, kScreenH, picture, nullptr, 6);
    EXPECT_EQ(r.wrong, 0u) << r.wrong << " of " << r.compared << " pixels, first " << r.firstWrong;
    EXPECT_GT(r.compared, uint64_t(kScreenW) * kScreenH * 9 / 10);
}

INSTANTIATE_TEST_SUITE_P(Backends, DividerShot, ::testing::Values(DDI_BACKEND_DX8, DDI_BACKEND_DX9),
                         [](const ::testing::TestParamInfo<int32_t>& i) {
                             return std::string(i.param == DDI_BACKEND_DX9 ? "d3d9" : "d3d8");
                         });

}  // namespace
