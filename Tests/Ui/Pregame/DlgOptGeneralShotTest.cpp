// The general options page's pictures on a headless device of each back
// end, against the references Tools/Refs/Ui/Pregame/options-shots paints with numpy: a
// column of the header, seven label and control rows (the drop lists and
// the three sliders, behind a label cell as wide as the widest label and
// 10 more) and the twenty switches, each after a gap of 3, the last ones
// running past the page's bottom. The row labels are blank, so their
// cell's width is the one a text without words answers; every other text
// comes out as letters. The page shows every
// bound switch set in one picture and cleared in the other: the boxes bound
// inverted show the opposite. The drop lists, check marks and sliders draw
// the skin images of the painter, one colour each; the two language lists
// only once every language's native name has come. A handler above the
// page paints its backdrop.
#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/Net/GcApi.h"
#include "Platform/Os/PlatReg.h"
#include "Tests/Shell/InTestInit.h"
#include "Tests/Ui/Pregame/DlgOptShotScene.h"
#include "Ui/Pregame/DlgOptGeneral.h"
#include "Ui/Pregame/UiLanguage.h"
#include "Ui/Pregame/UiServices.h"

using namespace optshot;

namespace {

constexpr uint32_t   kW = kScreenW, kH = kScreenH;
constexpr FramePoint kPageAt{212, 4};
constexpr FrameSize  kPageSize{600, 760};

// The screen the language service asks about: the game's.
uint32_t GameScreen(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->msg != UI_MSG_QUERY_SCREEN) return FrameCallNext(rec, wparam, lparam);
    *reinterpret_cast<uint32_t*>(wparam) = 3;
    return 0;
}

uint32_t ShotGeneralPageProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(w)->baseProc = DlgOptGeneralProc; return 0;
    case FRAME_MSG_PAINT: MsgBoxBackdrop(rec, w); return 0;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

// The preference flags the page's switches are bound to.
constexpr uint32_t kSwitchFlags[] = {92, 23, 22, 66, 21, 59, 69, 52, 51, 17, 57, 58, 60, 50, 85, 86, 87, 88, 89, 90};
// The label texts of the rows: blank in this scene.
constexpr uint32_t kRowLabels[] = {1377, 56290, 1378, 78873, 31686, 100272, 100273};

class DlgOptGeneralShot : public OptionsShotTest {
protected:
    DlgOptGeneralShot()
        : OptionsShotTest("optgeneralshot", kW, kH,
                          {UI_ART_SLIDER_TRACK, UI_ART_SLIDER_THUMB, UI_ART_BTN_CHECK, UI_ART_DROPLIST_ACTIVE}) {}
    // The language service in the game screen, text and audio language 0,
    // account territory 0, its registry in hives of the test's own.
    void SetUp() override {
        OptionsShotTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        InTestEnsureInit();
        PlatRegSetHiveFile(PLAT_REG_USER, hives.Path("user").c_str(), false);
        PlatRegSetHiveFile(PLAT_REG_MACHINE, hives.Path("machine").c_str(), false);
        block = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block);
        TimeSet(1, TIME_FILETIME_2001);
        PrResetForTest();
        PrLoad();
        screen = FrameCreate(0, 0, 0, GameScreen, 0, nullptr);
        FrameRegisterBroadcast(screen, UI_MSG_QUERY_SCREEN);
        GcApiCache()->territory = 0;
        UiLanguageReset();
        UiLanguageSet(0, UI_LANGUAGE_TEXT);
        UiLanguageSet(0, UI_LANGUAGE_AUDIO);
    }
    void TearDown() override {
        if (block) {
            UiLanguageReset();
            ExeSetContext(nullptr);
            PropDestroy(block);
            PlatRegSetHiveFile(PLAT_REG_USER, nullptr, false);
            PlatRegSetHiveFile(PLAT_REG_MACHINE, nullptr, true);
        }
        OptionsShotTest::TearDown();
    }
    FrameId Open() {
        const FrameId page = FrameCreate(root, 0, 0, ShotGeneralPageProc, 0, u"General");
        EXPECT_NE(page, 0u);
        FrameSetRect(page, kPageAt, kPageSize);
        return page;
    }
    TestScratch hives{"optgenshotreg"};
    PropBlock*  block = nullptr;
    FrameId     screen = 0;
};

TEST_P(DlgOptGeneralShot, CTEST_TheRowsAndTheSwitchesDrawTheirReferences) {
    for (uint32_t id : kRowLabels) Blank({id});
    // The sliders: floating-number size 0..100, field of view 50..100,
    // rotation speed 25..175.
    PrSetValue(7, 40);
    PrSetValue(36, 90);
    PrSetValue(37, 100);
    for (uint32_t f : kSwitchFlags) PrSetFlag(f, 1);
    FrameId page = Open();
    // Before the languages' native names have come the two language lists
    // are not shown; the rest of the page is.
    const ShotResult waiting = Shoot("general-waiting", false);
    EXPECT_EQ(waiting.wrong, 0u) << waiting.wrong << " of " << waiting.compared << " pixels, first "
                                 << waiting.firstWrong;
    const ShotResult set = Shoot("general-set");
    EXPECT_EQ(set.wrong, 0u) << set.wrong << " of " << set.compared << " pixels, first " << set.firstWrong;
    EXPECT_GT(set.compared, uint64_t(kW) * kH * 7 / 10);
    EXPECT_GT(set.textInked, 200u) << "the switches' labels and the lists' choices are drawn";
    FrameDestroy(page);
    Tick();

    for (uint32_t f : kSwitchFlags) PrSetFlag(f, 0);
    PrSetValue(7, 100);
    PrSetValue(36, 50);
    PrSetValue(37, 175);
    page = Open();
    const ShotResult cleared = Shoot("general-cleared");
    EXPECT_EQ(cleared.wrong, 0u) << cleared.wrong << " of " << cleared.compared << " pixels, first "
                                 << cleared.firstWrong;
    // The two references differ at every check mark and thumb.
    const ShotResult other = CompareShot(refs, "general-set", kW, kH, picture, nullptr);
    EXPECT_GT(other.wrong, 20u * 14u * 14u);
    FrameDestroy(page);
    Tick();
}

INSTANTIATE_TEST_SUITE_P(Backends, DlgOptGeneralShot, ::testing::ValuesIn(kBackends), BackendName);

}  // namespace
