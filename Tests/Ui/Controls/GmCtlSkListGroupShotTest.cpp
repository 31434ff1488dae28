// A skill list group in the large and the small icon look on a headless
// device, both back ends, against the pictures Tools/Refs/Ui/Controls/skill-group-shots
// paints with numpy: the entries in name order in rows of equal cells
// centred in the width, each icon its cell less its margin.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Engine/Frame/FrInternal.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/FrameShot.h"
#include "Tests/Support/ArchiveArt.h"
#include "Tests/Support/TestScratch.h"
#include "Tests/Ui/Controls/SkillShot.h"

using namespace skillshot;

namespace {

class SkListGroupShot : public ControlShot {
protected:
    SkListGroupShot() : ControlShot("skgroupshot", "VY_SKILL_GROUP_SHOTS") {}
    void PutShotArt() override { PutSkillArt(refs); }
    void StartServices() override {
        StartTexts();
        StartSkills();
        EnterContext();
    }
    void StopServices() override { StopSkills(); }
    void Shot(FrameId group, const std::string& step) {
        int ticks = 0;
        for (;; ++ticks) {
            Texts::Settle();
            Tick();
            size_t models = 0;
            if (ticks >= 500 || (ModelsReady(group, &models) && models >= 6)) break;
        }
        EXPECT_LT(ticks, 500) << step << ": the icons never loaded";
        picture.clear();
        Tick();
        ASSERT_FALSE(picture.empty()) << step << ": no frame drawn";
        // The icons are compressed: a solid colour comes back within a few
        // steps of itself; the layout is what the pictures check.
        const ShotResult r = CompareShot(refs, "group-" + step, kScreenW, kScreenH, picture, nullptr, 8);
        EXPECT_EQ(r.wrong, 0u) << BackEndName(backend) << " " << step << ": " << r.wrong << " of " << r.compared
                               << " pixels, first " << r.firstWrong;
        EXPECT_GT(r.compared, uint64_t(kScreenW) * kScreenH * 9 / 10) << step;
    }
};

// Run by CTest as Ui.SkillGroupShots (see CMakeLists.txt).
TEST_P(SkListGroupShot, CTEST_TheIconLooksDrawTheirEntriesInCentredRowsInNameOrder) {
    NameSixSkills();
    const FrameId group = SixSkillGroup(root, GM_SKLIST_VIEW_LARGE);
    Shot(group, "large");
    FrameSendMessage(group, GM_SKLIST_GROUP_MSG_SET_VIEW, GM_SKLIST_VIEW_SMALL, 0);
    Shot(group, "small");
}

INSTANTIATE_TEST_SUITE_P(Backends, SkListGroupShot, ::testing::Values(int32_t(DDI_BACKEND_DX8), int32_t(DDI_BACKEND_DX9)),
                         BackendName);

}  // namespace
