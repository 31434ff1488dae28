// The district selector on a headless device, both back ends, against the
// picture Tools/Refs/Ui/Controls/district-shots paints with numpy: opened by the pointer
// before the population counts are there, it hides, asks, and opens again
// when they arrive, the panel in the body image hanging under the box in
// the open image with a row for each entry; a closed selector beside it
// keeps the active image. The texts are the font's: the picture counts
// their ink in the row and box areas and matches everything else.
#include <string>
#include <vector>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrInternal.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/FrameShot.h"
#include "Tests/Support/ArchiveArt.h"
#include "Tests/Support/TestScratch.h"
#include "Tests/Ui/Controls/DistrictLoginFake.h"
#include "Tests/Ui/Controls/SkillShot.h"
#include "Ui/Controls/UiCtlArt.h"
#include "Ui/Controls/UiCtlDistrict.h"
#include "Ui/Controls/UiDistrict.h"

using namespace skillshot;

namespace {

constexpr int32_t kMap = 100;

// The entry texts the selector composes, shown as words of the font.
const TextWord* EntryText(int32_t region, int32_t language, const TextWord* what) {
    return TextEncodeIdArgs(68159, TEXT_PARAM_SEG1, DistrictChoiceName(region, language), TEXT_PARAM_SEG2, what,
                            TEXT_PARAM_END);
}
void Show(const TextWord* encoded, const std::u16string& shown) { Texts::Get().known[icontest::Words(encoded)] = shown; }
void NameEntries() {
    Show(EntryText(2, 3, TextEncodeId(68155)), u"Europe German - Any");
    for (uint32_t d = 1; d <= 3; ++d)
        Show(EntryText(2, 3, TextEncodeIdArgs(68157, TEXT_PARAM_NUM1, d, TEXT_PARAM_END)),
             u"Europe German - District " + std::u16string(1, char16_t(u'0' + d)));
    Show(EntryText(2, 0, TextEncodeId(68155)), u"Europe English - Any");
    Show(EntryText(-2, 0, TextEncodeId(68155)), u"International - Any");
    Texts::Name(68165, u"Choose district...");
}

class DistrictShot : public ControlShot {
protected:
    DistrictShot() : ControlShot("districtshot", "VY_DISTRICT_SHOTS") {}
    void PutShotArt() override {
        for (uint32_t id = UI_ART_DROPLIST_OPEN; id <= UI_ART_DROPLIST_BODY; ++id) PutArt(refs, id);
    }
    void StartServices() override {
        StartTexts();
        DefineBodyFont({0u});
        districtfake::Queries().clear();
        services.Start(kMap);
        EnterContext();
        UiDistrictCountsContextCreate();
    }
    // The counts store leaves its event handler while the context is there.
    void TearDown() override {
        if (UiDistrictCountsContextExists()) UiDistrictCountsContextDestroy();
        ControlShot::TearDown();
    }
    void StopServices() override {
        services.Stop();
        FrameFontsReset();
        Texts::Get() = Texts{};
    }
    FrameId Selector(uint32_t id, FramePoint at) {
        const FrameId s = FrameCreate(root, UI_DISTRICT_FULL_WIDTH, id, UiCtlDistrictProc, 0, nullptr);
        FrameSetRect(s, at, {240, 32});
        const DistrictChoice c{kMap, 2, 3, 2};
        FrameSendMessage(s, UI_DISTRICT_SET, reinterpret_cast<uintptr_t>(&c), 0);
        return s;
    }
    void Settle() {
        for (int i = 0; i < 3; ++i) {
            Texts::Settle();
            Tick();
        }
    }
    districtfake::Services services;
};

// Run by CTest as Ui.DistrictShots (see CMakeLists.txt).
TEST_P(DistrictShot, CTEST_TheOpenListHangsUnderTheBoxWithARowForEachDistrictCounted) {
    NameEntries();
    const FrameId open = Selector(1, {300, 560}), closed = Selector(2, {600, 560});
    const FrameId list = FrameGetChild(open, UI_DISTRICT_CHILD_LIST);
    Settle();
    // The pointer opens the list: the counts are asked for and the list
    // waits for them hidden.
    FrameMouseRecord m{FRAME_BUTTON_LEFT, 0, 0, 0, 1, 1, 0};
    FrameDispatch(list, FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&m), 0);
    EXPECT_EQ(districtfake::Queries(), (std::vector<std::string>{"100 2"}));
    EXPECT_FALSE(FrameIsVisible(list));
    districtfake::Answer(kMap, 2, {0, 0, 0, 3});  // three German districts
    ASSERT_TRUE(CtlDropListIsOpen(list));
    uint32_t rows = 0;
    FrameSendMessage(list, CTL_DROPLIST_MSG_COUNT, reinterpret_cast<uintptr_t>(&rows), 0);
    EXPECT_EQ(rows, 7u);
    EXPECT_EQ(CtlDropListGetSelection(list), 2);  // district 2
    Settle();
    const FrameId panel = FrameGetChild(list, CTL_DROPLIST_CHILD_PANEL);
    ExpectLoadedShot({list, panel, FrameGetChild(closed, UI_DISTRICT_CHILD_LIST)}, "district");
    // The texts are drawn in the two boxes and the seven rows (some 280
    // pixels of ink a line).
    const ShotResult r = CompareShot(refs, "district", kScreenW, kScreenH, picture, nullptr, 6);
    EXPECT_GT(r.textInked, 1500u) << BackEndName(backend) << ": " << r.textInked;
}

INSTANTIATE_TEST_SUITE_P(Backends, DistrictShot, ::testing::Values(DDI_BACKEND_DX8, DDI_BACKEND_DX9), BackendName);

}  // namespace
