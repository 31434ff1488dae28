// A skill list group in the large and the small icon look on a headless
// device, both back ends, against the pictures Tools/skill-group-shots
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
#include "Tests/Ui/Controls/ControlShot.h"
#include "Tests/Ui/Controls/SkillListHarness.h"
#include "Ui/Controls/GmCtlSkImage.h"
#include "Ui/Controls/GmCtlSkList.h"

using namespace controlshot;
using skilllisttest::Texts;

namespace {


uint32_t GroupIconFile(uint32_t skill) { return skill >= 1 && skill <= 6 ? 700000 + skill : 0; }

class SkListGroupShot : public ControlShot {
protected:
    SkListGroupShot() : ControlShot("skgroupshot", "VY_SKILL_GROUP_SHOTS") {}
    void PutShotArt() override {
        for (uint32_t id : {265556u, 265559u, 143772u}) PutArt(refs, id);
        for (uint32_t s = 1; s <= 6; ++s) PutArt(refs, 700000 + s);
    }
    void StartServices() override {
        Texts::Get() = Texts{};
        static const FrameTextServices texts{Texts::Decode, Texts::Cancel};
        FrameSetTextServices(&texts);
        GmSkPlaceholderSkillReset();
        GmCtlSkImageSetIconFileProc(GroupIconFile);
        EnterContext();
    }
    void StopServices() override {
        GmCtlSkImageSetIconFileProc(nullptr);
        GmSkPlaceholderSkillReset();
        Texts::Get() = Texts{};
    }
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
TEST_P(SkListGroupShot, DISABLED_TheIconLooksDrawTheirEntriesInCentredRowsInNameOrder) {
    const char16_t* const kNames[] = {u"Frost", u"Aegis", u"Echo", u"Bolt", u"Dash", u"Charge"};
    for (uint32_t s = 1; s <= 6; ++s) {
        ConstSkillDef d;
        d.nameText = 60000 + s;
        ConstPlaceholderSetSkill(s, d);
        Texts::Name(d.nameText, kNames[s - 1]);
    }
    const GmSkListGroupParams p{0, nullptr, GmCtlSkListEntryCompare};
    const FrameId group = FrameCreate(root, 0, 1, GmCtlSkListGroupProc, reinterpret_cast<uintptr_t>(&p), nullptr);
    FrameSetRect(group, {100, 200}, {400, 400});
    FrameSendMessage(group, GM_SKLIST_GROUP_MSG_SET_VIEW, GM_SKLIST_VIEW_LARGE, 0);
    FrameSendMessage(group, GM_SKLIST_GROUP_MSG_SET_EXPANDED, 1, 0);
    for (uint32_t s = 1; s <= 6; ++s) {
        const GmSkListEntryRecord r{s, 0};
        FrameSendMessage(group, GM_SKLIST_GROUP_MSG_ADD, reinterpret_cast<uintptr_t>(&r), 0);
    }
    Shot(group, "large");
    FrameSendMessage(group, GM_SKLIST_GROUP_MSG_SET_VIEW, GM_SKLIST_VIEW_SMALL, 0);
    Shot(group, "small");
}

INSTANTIATE_TEST_SUITE_P(Backends, SkListGroupShot, ::testing::Values(int32_t(DDI_BACKEND_DX8), int32_t(DDI_BACKEND_DX9)),
                         BackendName);

}  // namespace
