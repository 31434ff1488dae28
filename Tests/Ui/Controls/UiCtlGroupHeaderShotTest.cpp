// The group header on a headless device, closed and open, against the
// picture Tools/Refs/Ui/Controls/group-header-shots paints with numpy: the toggle at the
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
#include "Tests/Ui/Controls/ControlShot.h"
#include "Ui/Controls/UiCtlGroupHeader.h"

using namespace controlshot;

namespace {

class GroupHeaderShot : public ControlShot {
protected:
    GroupHeaderShot() : ControlShot("groupheadershot", "VY_GROUP_HEADER_SHOTS") {}
    void PutShotArt() override { PutArt(refs, 120044); }  // the toggle's sheet
    FrameId Header(uint32_t id, FramePoint at, bool open) {
        const FrameId f = FrameCreate(root, 0, id, UiCtlGroupHeaderProc, 0, nullptr);
        FrameSetRect(f, at, {300, 20});
        if (open) FrameSendMessage(f, UI_GROUP_HEADER_SET_OPEN, 1, 0);
        return f;
    }
};

TEST_P(GroupHeaderShot, CTEST_TheToggleShowsTheClosedOrOpenCell) {
    const FrameId closed = Header(1, {100, 500}, false), open = Header(2, {100, 400}, true);
    uint32_t state = 7;
    FrameSendMessage(open, UI_GROUP_HEADER_GET_OPEN, reinterpret_cast<uintptr_t>(&state), 0);
    EXPECT_EQ(state, 1u);
    const std::vector<FrameId> toggles{FrameGetChild(closed, UI_GROUP_HEADER_CHILD_TOGGLE),
                                       FrameGetChild(open, UI_GROUP_HEADER_CHILD_TOGGLE)};
    // The cells draw once the sheet has loaded.
    ExpectLoadedShot(toggles, "headers");
}

INSTANTIATE_TEST_SUITE_P(Backends, GroupHeaderShot, ::testing::Values(DDI_BACKEND_DX8, DDI_BACKEND_DX9), BackendName);

}  // namespace
