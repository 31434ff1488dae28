// A skill list group in its detailed look on a headless device, both back
// ends, against the picture Tools/Refs/Ui/Controls/skill-list-detail-shots paints with numpy:
// the entries in name order in rows of 26 from the group's top, each with its
// highlight (the first one selected), its icon at the left, its statistics
// in their places at the right and its name in the space those leave. The
// names and values are checked for ink in their areas, not glyph by glyph.
#include <fstream>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrInternal.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/FrameShot.h"
#include "Tests/Support/ArchiveArt.h"
#include "Tests/Support/TestScratch.h"
#include "Tests/Ui/Controls/SkillShot.h"
#include "Ui/Controls/GmCtlSelection.h"
#include "Ui/Controls/GmCtlSkStat.h"
#include "Client/Const/ConstSkill.h"

using namespace skillshot;

namespace {

constexpr uint32_t kSelected = 0x7828A0u;

// The selection art of the pre-game services is not linked here: a solid
// fill of the highlight's client area while its entry is selected shows
// where the entry placed it.
HGrMaterial g_selectedFill = nullptr;
void SolidSelection(FrameId frame, const FrameRect& r, uint32_t layer, uint32_t selected, uint32_t, HandleRecord** model) {
    if (model) *model = nullptr;
    if (selected && g_selectedFill)
        FrameAddImage(frame, r, g_selectedFill, {1, 1}, {0, 0}, layer, nullptr);
}

class SkListDetailShot : public ControlShot {
protected:
    SkListDetailShot() : ControlShot("skdetailshot", "VY_SKILL_DETAIL_SHOTS") {}
    void CloseDevice() override {
        g_selectedFill = nullptr;  // closed with the device
        ControlShot::CloseDevice();
    }
    void PutShotArt() override {
        PutSkillArt(refs);
        PutArt(refs, GM_SK_STAT_ICON_FILE);
    }
    void StartServices() override {
        StartTexts();
        DefineBodyFont({0u});
        g_selectedFill = Fill(kSelected);
        GmCtlSelectionSetArt(SolidSelection);
        StartSkills();
        EnterContext();
    }
    void StopServices() override {
        GmCtlSelectionSetArt(nullptr);
        FrameFontsReset();
        StopSkills();
    }
};

// Run by CTest as Ui.SkillDetailShots (see CMakeLists.txt).
TEST_P(SkListDetailShot, CTEST_TheDetailedLookDrawsRowsOfHighlightIconAndName) {
    ConstSkillSetEnergyCost(4, 10);
    NameSixSkills([](uint32_t s, SkillDef& d) {
        if (s == 4) d.recharge = 10;
        if (s == 6) {
            d.energyCostCode = 4;
            d.activationTime = 1;
        }
    });
    const FrameId group = SixSkillGroup(root, GM_SKLIST_VIEW_DETAILED);
    int ticks = 0;
    for (;; ++ticks) {
        Texts::Settle();
        Tick();
        size_t models = 0;
        if (ticks >= 500 || (ModelsReady(group, &models) && models >= 9)) break;
    }
    EXPECT_LT(ticks, 500) << "the icons never loaded";
    // The first entry once the names have ordered the list.
    FrameSendMessage(group, GM_SKLIST_GROUP_MSG_SELECT_FIRST, 0, 0);
    picture.clear();
    Tick();
    ASSERT_FALSE(picture.empty()) << "no frame drawn";
    const ShotResult r = CompareShot(refs, "detailed", kScreenW, kScreenH, picture, nullptr, 8);
    EXPECT_EQ(r.wrong, 0u) << BackEndName(backend) << ": " << r.wrong << " of " << r.compared << " pixels, first "
                           << r.firstWrong;
    EXPECT_GT(r.compared, uint64_t(kScreenW) * kScreenH * 9 / 10);
    // Each row's name area holds ink of the text colour, and its first
    // columns do (the name starts at the area's left).
    std::ifstream in(refs + "/names.txt");
    const Picture back = ReadPnm(refs + "/detailed.ppm");
    int left, top, right, bottom, row = 0;
    for (; in >> left >> top >> right >> bottom; ++row) {
        uint32_t inked = 0, nearLeft = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const size_t i = (size_t(y) * kScreenW + size_t(x)) * 3;
                int far = 0;
                for (int k = 0; k < 3; ++k) far = std::max(far, std::abs(int(picture[i + k]) - int(back.bytes[i + k])));
                if (far > 32) {
                    ++inked;
                    if (x < left + 4) ++nearLeft;
                }
            }
        EXPECT_GT(inked, 20u) << BackEndName(backend) << ": row " << row << " shows no name";
        EXPECT_GT(nearLeft, 0u) << BackEndName(backend) << ": row " << row << "'s name does not start at its area's left";
    }
    EXPECT_EQ(row, 6);
}

INSTANTIATE_TEST_SUITE_P(Backends, SkListDetailShot, ::testing::Values(int32_t(DDI_BACKEND_DX8), int32_t(DDI_BACKEND_DX9)),
                         BackendName);

}  // namespace
