// The meter, progress bar, mission progress and recharge bar skins on a headless device at 0,
// 50 and 100 % against the picture Tools/Refs/Ui/Controls/meter-shots paints with numpy: the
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
#include "Tests/Ui/Controls/ControlShot.h"
#include "Ui/Controls/UiCtlProgress.h"

using namespace controlshot;

namespace {

class MeterShot : public ControlShot {
protected:
    MeterShot() : ControlShot("metershot", "VY_METER_SHOTS") {}
    void PutShotArt() override {
        for (uint32_t id = 205419; id <= 205441; ++id) PutArt(refs, id);
        for (uint32_t id : {UI_MISSION_FILL_FILE, UI_MISSION_FLASH_FILE, UI_MISSION_BORDER_FILE}) PutArt(refs, id);
    }
    FrameId Bar(FrameProc proc, uint32_t id, FramePoint at, FrameSize size, uint32_t value) {
        const FrameId f = FrameCreate(root, 0, id, proc, 0, nullptr);
        FrameSetRect(f, at, size);
        FrameSendMessage(f, CTL_PROGRESS_MSG_SET_MAXIMUM, 100, 0);
        FrameSendMessage(f, CTL_PROGRESS_MSG_SET_VALUE, value, 0);
        return f;
    }
};

TEST_P(MeterShot, CTEST_EachSkinFillsToItsValue) {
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
    // The fills draw once their images have loaded.
    ExpectLoadedShot(frames, "bars");
}

INSTANTIATE_TEST_SUITE_P(Backends, MeterShot, ::testing::Values(DDI_BACKEND_DX8, DDI_BACKEND_DX9), BackendName);

}  // namespace
