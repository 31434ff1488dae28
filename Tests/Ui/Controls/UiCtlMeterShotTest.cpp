// The meter, progress bar, mission progress and recharge bar skins on a headless device at 0,
// 50 and 100 % against the picture Tools/meter-shots paints with numpy: the
// plain meter's two colours split at the value, the textured meter's and the
// bar's leading edge placed by the fill rule with the cell's columns one a
// unit, the mission progress's columns spread one past its edge, and the
// recharge bar's fill inside its black frame.
#include <string>
#include <vector>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlProgress.h"
#include "Engine/Frame/FrInternal.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/FrameShot.h"
#include "Tests/Support/ArchiveArt.h"
#include "Tests/Support/TestScratch.h"
#include "Ui/Controls/UiCtlProgress.h"

using namespace frtest;

namespace {

constexpr uint32_t kScreenW = 1024, kScreenH = 768;  // one UI unit a pixel

class MeterShot : public CycleTest, protected ShotKit, public ::testing::WithParamInterface<int32_t> {
protected:
    TestScratch scratch{"metershot"};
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
        if (!FindReferences("VY_METER_SHOTS")) GTEST_SKIP() << "VY_METER_SHOTS names no reference directory";
        archive = FileOpenArchive(scratch.WPath("art.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr, nullptr);
        ASSERT_NE(archive, nullptr);
        FileSetDefaultArchive(archive);
        for (uint32_t id = 205419; id <= 205441; ++id) PutArt(refs, id);
        for (uint32_t id : {UI_MISSION_FILL_FILE, UI_MISSION_FLASH_FILE, UI_MISSION_BORDER_FILE}) PutArt(refs, id);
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
    FrameId Bar(FrameProc proc, uint32_t id, FramePoint at, FrameSize size, uint32_t value) {
        const FrameId f = FrameCreate(root, 0, id, proc, 0, nullptr);
        FrameSetRect(f, at, size);
        FrameSendMessage(f, CTL_PROGRESS_MSG_SET_MAXIMUM, 100, 0);
        FrameSendMessage(f, CTL_PROGRESS_MSG_SET_VALUE, value, 0);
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

TEST_P(MeterShot, DISABLED_EachSkinFillsToItsValue) {
    std::vector<FrameId> frames;
    uint32_t id = 1;
    const uint8_t rechargeColour[4] = {48, 160, 96, 255};  // the colour word 0xFF60A030's bytes
    for (const auto& [value, y] : {std::pair<uint32_t, float>{0, 600}, {50, 500}, {100, 400}}) {
        const FrameId plain = Bar(UiCtlMeterProc, id++, {100, y}, {200, 12}, value);
        FrameSendMessage(plain, UI_METER_MSG_COLOR_TYPE, UI_PROGRESS_COLOR_NONE, 0);
        const FrameId textured = Bar(UiCtlMeterProc, id++, {350, y}, {200, 12}, value);
        FrameSendMessage(textured, UI_METER_MSG_COLOR_TYPE, 0, 0);
        const FrameId bar = Bar(UiCtlProgressBarProc, id++, {600, y}, {200, 16}, value);
        FrameSendMessage(bar, UI_PROGRESS_BAR_MSG_COLOR, 0, 0);
        const FrameId recharge = Bar(UiCtlRechargeBarProc, id++, {850, y}, {120, 6}, value);
        FrameSendMessage(recharge, UI_RECHARGE_MSG_COLOR, reinterpret_cast<uintptr_t>(rechargeColour), 0);
        const FrameId mission = Bar(UiCtlMissionProgressProc, id++, {100, y - 300}, {200, 12}, value);
        frames.insert(frames.end(), {plain, textured, bar, mission});
    }
    // The fills draw once their sheets have loaded: the frames until every
    // model is ready, then one more.
    int ticks = 0;
    for (; ticks < 500 && !Ready(frames); ++ticks) Tick();
    EXPECT_LT(ticks, 500) << "the images never loaded";
    picture.clear();
    Tick();
    ASSERT_FALSE(picture.empty()) << "no frame drawn";
    const ShotResult r = CompareShot(refs, "bars", kScreenW, kScreenH, picture, nullptr, 6);
    EXPECT_EQ(r.wrong, 0u) << r.wrong << " of " << r.compared << " pixels, first " << r.firstWrong;
    EXPECT_GT(r.compared, uint64_t(kScreenW) * kScreenH * 9 / 10);
}

INSTANTIATE_TEST_SUITE_P(Backends, MeterShot, ::testing::Values(DDI_BACKEND_DX8, DDI_BACKEND_DX9),
                         [](const ::testing::TestParamInfo<int32_t>& i) {
                             return std::string(i.param == DDI_BACKEND_DX9 ? "d3d9" : "d3d8");
                         });

}  // namespace
