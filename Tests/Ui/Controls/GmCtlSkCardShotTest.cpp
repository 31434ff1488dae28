// The skill card on a headless device, both back ends, in its two form
// layouts (without and with the tag line) against the pictures
// Tools/Refs/Ui/Controls/skill-card-shots paints with numpy: the icon at the card's top left,
// the name beside it, the tag line and the description below in the form's
// places, nothing else drawn. The texts are checked for ink in the name's
// area, not glyph by glyph.
#include <fstream>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrInternal.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/FrameShot.h"
#include "Tests/Support/ArchiveArt.h"
#include "Tests/Support/TestScratch.h"
#include "Tests/Ui/Controls/SkillShot.h"
#include "Ui/Controls/GmCtlSkCard.h"
#include "Client/Const/ConstSkill.h"

using namespace skillshot;

namespace {

class SkCardShot : public ControlShot {
protected:
    SkCardShot() : ControlShot("skcardshot", "VY_SKILL_CARD_SHOTS") {}
    void PutShotArt() override { PutSkillArt(refs); }
    void StartServices() override {
        StartTexts();
        DefineBodyFont({0u, 2u, 8u});
        StartSkills();
        EnterContext();
    }
    void StopServices() override {
        FrameFontsReset();
        StopSkills();
    }
};

// Run by CTest as Ui.SkillCardShots (see CMakeLists.txt).
TEST_P(SkCardShot, CTEST_TheCardPlacesIconNameTagAndDescriptionByItsForm) {
    SkillDef d;
    d.nameText = 60002;
    ConstSkillSet(2, d);
    Texts::Name(d.nameText, u"Aegis");
    Texts::Name(903, u"Elite");
    const FrameId card = FrameCreate(root, 0, 1, GmCtlSkCardProc, 0, nullptr);
    FrameSetRect(card, {200, 300}, {300, 145});
    FrameSendMessage(card, GM_SK_CARD_MSG_SET_SKILL, 2, 0);
    for (const char* step : {"plain", "tagged"}) {
        SCOPED_TRACE(step);
        if (std::string(step) == "tagged") FrameSendMessage(card, GM_SK_CARD_MSG_SET_FLAGS, GM_SKLIST_ENTRY_FLAG_TAG903, 0);
        int ticks = 0;
        for (;; ++ticks) {
            Texts::Settle();
            Tick();
            size_t models = 0;
            if (ticks >= 500 || (ModelsReady(FrameGetChild(card, GM_SK_CARD_CHILD_ICON), &models) && models >= 1)) break;
        }
        EXPECT_LT(ticks, 500) << "the icon never loaded";
        for (int i = 0; i < 3; ++i) {
            Texts::Settle();
            Tick();
        }
        picture.clear();
        Tick();
        ASSERT_FALSE(picture.empty()) << "no frame drawn";
        const ShotResult r = CompareShot(refs, std::string("card-") + step, kScreenW, kScreenH, picture, nullptr, 8);
        EXPECT_EQ(r.wrong, 0u) << BackEndName(backend) << ": " << r.wrong << " of " << r.compared << " pixels, first "
                               << r.firstWrong;
        EXPECT_GT(r.compared, uint64_t(kScreenW) * kScreenH * 9 / 10);
        // The name's area holds ink from its left end.
        std::ifstream in(refs + "/" + step + ".names.txt");
        int left = 0, top = 0, right = 0, bottom = 0;
        ASSERT_TRUE(in >> left >> top >> right >> bottom);
        uint32_t inked = 0, nearLeft = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const size_t i = (size_t(y) * kScreenW + size_t(x)) * 3;
                const int far = std::max({std::abs(int(picture[i]) - 32), std::abs(int(picture[i + 1]) - 40),
                                          std::abs(int(picture[i + 2]) - 48)});
                if (far > 32) {
                    ++inked;
                    if (x < left + 4) ++nearLeft;
                }
            }
        EXPECT_GT(inked, 20u) << BackEndName(backend) << ": no name";
        EXPECT_GT(nearLeft, 0u) << BackEndName(backend) << ": the name does not start at its place's left";
        if (std::string(step) == "tagged") {
            EXPECT_GT(r.textInked, inked) << BackEndName(backend) << ": no tag line";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SkCardShot, ::testing::Values(int32_t(DDI_BACKEND_DX8), int32_t(DDI_BACKEND_DX9)),
                         BackendName);

}  // namespace
