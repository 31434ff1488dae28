// The skill list's look menu opened on a headless device, both back ends,
// against the picture Tools/Refs/Ui/Controls/drop-menu-shots paints with numpy: the pop-up
// list hanging from the menu's top left in the tooltip panel's chrome, its
// three entries each with the light wash, the menu item painter's icon
// cell and the text. The list's width follows its texts, which the font
// measures: the test checks it against the widest text, the picture checks
// everything else.
#include <algorithm>
#include <string>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrInternal.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/FrameShot.h"
#include "Tests/Support/ArchiveArt.h"
#include "Tests/Support/TestScratch.h"
#include "Tests/Ui/Controls/DropMenuDrive.h"
#include "Tests/Ui/Controls/SkillShot.h"
#include "Ui/Controls/UiCtlDropMenuEntry.h"

using namespace skillshot;

namespace {

class SkListMenuShot : public ControlShot {
protected:
    SkListMenuShot() : ControlShot("skmenushot", "VY_DROP_MENU_SHOTS") {}
    void PutShotArt() override {
        for (uint32_t id : {120012u, 293022u, 277156u, 152636u}) PutArt(refs, id);
    }
    void StartServices() override {
        StartTexts();
        DefineBodyFont({0u});
    }
    void StopServices() override {
        FrameFontsReset();
        Texts::Get() = Texts{};
    }
};

// Run by CTest as Ui.DropMenuShots (see CMakeLists.txt).
TEST_P(SkListMenuShot, CTEST_TheOpenLookMenuHangsFromTheButtonWithItsEntries) {
    Texts::Name(57751, u"Details");
    Texts::Name(57755, u"Small icons");
    Texts::Name(57753, u"Large icons");
    const FrameId menu = FrameCreate(root, 0, 1, GmCtlSkListMenuProc, 0, nullptr);
    FrameSetRect(menu, {300, 500}, {23, 23});
    FrameSendMessage(menu, 73, 0, 0);  // the look menu, large icons chosen
    const FrameId drop = FrameGetChild(menu, GM_SKLIST_MENU_CHILD_DROP);
    for (int i = 0; i < 3; ++i) {
        Texts::Settle();
        Tick();
    }
    dropmenutest::PressButton(drop);
    ASSERT_TRUE(dropmenutest::IsOpen(drop));
    ASSERT_EQ(dropmenutest::Values(drop), (std::vector<uint32_t>{2, 1, 0}));
    for (int i = 0; i < 5; ++i) {
        Texts::Settle();
        Tick();
    }
    picture.clear();
    Tick();
    ASSERT_FALSE(picture.empty()) << "no frame drawn";
    const ShotResult r = CompareShot(refs, "menu", kScreenW, kScreenH, picture, nullptr, 8);
    EXPECT_EQ(r.wrong, 0u) << BackEndName(backend) << ": " << r.wrong << " of " << r.compared << " pixels, first "
                           << r.firstWrong;
    EXPECT_GT(r.compared, uint64_t(kScreenW) * kScreenH * 9 / 10);
    EXPECT_GT(r.textInked, 60u) << BackEndName(backend) << ": the entries' texts are drawn";
    // The list as wide as its widest entry (4 + 23 + 4 + its text) and the
    // panel's insets.
    float widest = 0;
    for (FrameId e : dropmenutest::Entries(drop))
        widest = std::max(widest, FrameMeasure(FrameGetChild(e, UI_DROPMENU_ENTRY_CHILD_TEXT), {1024, 0}).width);
    FramePoint at{};
    FrameSize  size{};
    FrameGetGeometry(dropmenutest::List(drop), &at, &size, nullptr, nullptr);
    EXPECT_GT(widest, 30.0f);
    EXPECT_LT(widest, 110.0f) << "the picture leaves the list's right end a band of 80";
    EXPECT_FLOAT_EQ(size.width, 7 + 4 + 23 + 4 + widest + 7);
}

INSTANTIATE_TEST_SUITE_P(Backends, SkListMenuShot, ::testing::Values(int32_t(DDI_BACKEND_DX8), int32_t(DDI_BACKEND_DX9)),
                         BackendName);

}  // namespace
