// The concise skill text offer's picture on a headless device of each back
// end, against the reference Tools/Refs/Ui/Pregame/offer-shots paints from the dialog's
// column rule: inside the client's window frame, from the top, the
// question, the full example (broken into three lines), its button, the
// concise example and its button, each text across the client and each
// button at its left, with their gaps of one and two font heights. Each
// text shows ink in its own place.
#include "Client/State/PlaceholderCharSvc.h"
#include "Shell/Text.h"
#include "Ui/Game/Skills/GmSkHelpers.h"
#include "Tests/Ui/Pregame/OfferShotScene.h"
#include "Ui/Controls/UiCtlArt.h"
#include "Ui/Pregame/ActDlgConciseSkillTextOffer.h"
#include "Client/Const/ConstSkill.h"

using namespace offershot;

namespace {

constexpr uint32_t kName = 52001, kConcise = 52002, kFull = 52003;

class SkillOfferShot : public OfferShotTest {
protected:
    SkillOfferShot()
        : OfferShotTest("skillofferShot", {UI_ART_DLG_CLOSE, UI_ART_DLG_BORDER, UI_ART_BTN_NORMAL, UI_ART_BTN_HIGHLIGHT,
                                           UI_ART_BTN_CHECK}) {}
    void StartServices() override {
        SkillDef def;
        def.nameText = kName;
        def.conciseText = kConcise;
        def.descriptionText = kFull;
        ConstSkillSet(ACT_SKILL_OFFER_SKILL, def);
    }
    void StopServices() override { ConstSkillSet(ACT_SKILL_OFFER_SKILL, SkillDef{}); }
    // The full description comes in three lines, as a long one would.
    void Shape(std::u16string& text) override {
        std::u16string full;
        for (const TextWord* w = TextEncodeId(kFull); *w; ++w) full.push_back(char16_t(*w));
        const size_t at = text.find(full);
        if (at != std::u16string::npos) text.replace(at, full.size(), full + u"\n" + full + full + u"\n" + full);
    }
};

TEST_P(SkillOfferShot, CTEST_TheExamplesAndTheirButtonsStandInTheirColumn) {
    // The dialog covers its owner, as it covers the game frame.
    const FrameId owner = Box("owner", root, 212, 134, 600, 500);
    const FrameId dialog = FrameCreate(owner, 0, 7, ActDlgConciseSkillTextOfferProc, 0, u"SkillOffer");
    ASSERT_NE(dialog, 0u);
    const ShotResult r = Shoot("skilloffer");
    Expect(r, "skilloffer", uint64_t(kScreenW) * kScreenH * 3 / 4);
    FrameDestroy(owner);
    Tick();
}

INSTANTIATE_TEST_SUITE_P(Backends, SkillOfferShot, ::testing::ValuesIn(kBackends), BackendName);

}  // namespace
