// The sound options page's picture on a headless device of each back end,
// against the reference Tools/options-shots paints with numpy. The page
// lays its children out in one column whose rows take the heights the
// controls measure; its sliders, check marks and reset button draw the
// client's skin images, one colour each, which the painter writes and the
// test puts into the scene's archive. The page's
// sliders stand at values of the test's own, so each thumb has a place of
// its own along its track; a second picture after the reset shows the
// thumbs moved to the defaults and the check marks changed. A handler
// above the page paints its backdrop.
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "Base/rtl/File.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Sound/Snd.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Tests/Support/TestScratch.h"
#include "Tests/Ui/Controls/MsgBoxShotScene.h"
#include "Ui/Controls/UiCtlArt.h"
#include "Ui/Pregame/DlgOptSound.h"

using namespace msgboxshot;

namespace {

constexpr FramePoint kPageAt{212, 64};
constexpr FrameSize  kPageSize{600, 640};

// The page of the scene: the sound page with a backdrop.
uint32_t ShotSoundPageProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(w)->baseProc = DlgOptSoundProc; return 0;
    case FRAME_MSG_PAINT: MsgBoxBackdrop(rec, w); return 0;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

// The slider values the first picture shows (the painter places the
// thumbs from the same numbers).
struct StartValue {
    int32_t category;  // -1: the master volume (a preference)
    float   volume;
};
constexpr StartValue kStart[] = {
    {-1, 0.30f}, {SND_CAT_MUSIC, 0.0f}, {SND_CAT_BACKGROUND, 0.55f}, {SND_CAT_EFFECTS, 1.0f},
    {SND_CAT_DIALOGUE, 0.75f}, {SND_CAT_INTERFACE, 0.10f},
};
constexpr int32_t kStartQuality = 1;

class DlgOptSoundShot : public CycleTest, protected ShotKit, public ::testing::WithParamInterface<ShotBackend> {
protected:
    HandleRecord* OpenDevice() override {
        real = GetParam().open(kScreenW, kScreenH);
        return real->handle;
    }
    void CloseDevice() override {
        FrameFlushImageCache();  // the cached textures go before their device
        CloseShotDevice();
    }
    void SetUp() override {
        if (!FindReferences("VY_OPTIONS_SHOTS")) GTEST_SKIP() << "VY_OPTIONS_SHOTS names no reference directory";
        // The skin images the painter wrote, in an archive of the test's own.
        scratch.emplace("optsoundshot");
        archive = FileOpenArchive(scratch->WPath("Vy.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr,
                                  nullptr);
        ASSERT_NE(archive, nullptr);
        FileSetDefaultArchive(archive);
        for (uint32_t id : {uint32_t(UI_ART_SLIDER_TRACK), uint32_t(UI_ART_SLIDER_THUMB), uint32_t(UI_ART_BTN_CHECK),
                            uint32_t(UI_ART_BTN_NORMAL)}) {
            std::ifstream in(refs + "/art-" + std::to_string(id) + ".tga", std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
            ASSERT_FALSE(bytes.empty()) << "no image " << id << " in " << refs;
            HFile f = FileOpen(UiCtlArtName(id), FILE_FLAG_WRITE, nullptr);
            ASSERT_NE(f, nullptr);
            FileWrite(f, bytes.data(), uint32_t(bytes.size()));
            HandleClose(f);
        }
        PrResetForTest();
        PrLoad();
        SndResetSettings();
        SndSetMasterVolume(1.0f);
        CycleTest::SetUp();
        ASSERT_TRUE(real->attached) << "no headless OpenGL";
        g_kit = this;
        TextStub::Bind();
        FrameFontsReset();
        FrameDefineFont(0, 0, 0, 0, FrameFontDesc{0, 12}, 0, nullptr, nullptr);
        FrameDefineTextStyle(0, 0, 0, 0xFF000000u | kTextColour, u"Body");
        ClearAndCaptureEachFrame(Box("scene", root, 0, 0, 1, 1), real.get(), &picture);
    }
    void TearDown() override {
        CycleTest::TearDown();
        TextStub::Unbind();
        FrameFontsReset();
        g_kit = nullptr;
        SndResetSettings();
        SndSetMasterVolume(1.0f);
        PrResetForTest();
        FileSetDefaultArchive(nullptr);
        if (archive) HandleClose(archive);
    }
    // Every text the page asks for comes out as letters (one a word of
    // its encoded form), so each label has glyphs to draw.
    static void CompleteAsLetters() {
        for (TextStub::Pending& p : TextStub::Get().pending)
            for (char16_t& c : p.text) c = char16_t(u'A' + c % 26);
        TextStub::CompleteAll();
    }
    ShotResult Shoot(const char* step) {
        CompleteAsLetters();
        Tick();
        CompleteAsLetters();
        Tick();
        picture.clear();
        Tick();
        EXPECT_FALSE(picture.empty());
        const ShotResult r = CompareShot(refs, step, kScreenW, kScreenH, picture, nullptr);
        return r;
    }
    std::optional<TestScratch> scratch;
    HArchive archive = nullptr;
};

TEST_P(DlgOptSoundShot, DISABLED_TheColumnOfLabelsSlidersAndSwitchesDrawsItsReference) {
    for (const StartValue& v : kStart) {
        if (v.category < 0) PrSetValue(PR_VALUE_VOL_MASTER, uint32_t(v.volume * 100.0f + 0.5f));
        else SndSetCategoryVolume(uint32_t(v.category), v.volume);
    }
    SndSetQuality(kStartQuality);
    SndSetOptimizeStereo(true);
    SndSetGlobalFocus(true);
    const FrameId page = FrameCreate(root, 0, 0, ShotSoundPageProc, 0, u"Sound");
    ASSERT_NE(page, 0u);
    FrameSetRect(page, kPageAt, kPageSize);
    const ShotResult start = Shoot("sound-start");
    EXPECT_EQ(start.wrong, 0u) << start.wrong << " of " << start.compared << " pixels, first " << start.firstWrong;
    EXPECT_GT(start.compared, uint64_t(kScreenW) * kScreenH * 8 / 10);
    EXPECT_GT(start.textInked, 100u) << "the labels are drawn";

    // The reset: every category at 80, the master at 100, the quality at 2.
    FrameNotifyParent(FrameGetChild(page, DLG_OPT_SOUND_RESET), 6, 0, 0);
    const ShotResult reset = Shoot("sound-reset");
    EXPECT_EQ(reset.wrong, 0u) << reset.wrong << " of " << reset.compared << " pixels, first " << reset.firstWrong;
    // The two references differ where the thumbs stand.
    const ShotResult before = CompareShot(refs, "sound-start", kScreenW, kScreenH, picture, nullptr);
    EXPECT_GT(before.wrong, 32u * 32u * 4u);
    FrameDestroy(page);
    Tick();
}

INSTANTIATE_TEST_SUITE_P(Backends, DlgOptSoundShot, ::testing::ValuesIn(kBackends), BackendName);

}  // namespace
