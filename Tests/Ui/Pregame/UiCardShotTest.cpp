// Pictures of the card carousel on a headless device of either back end: a
// row of five cards on the track at rest, then with one card selected (it
// grows and shows its border). Compared with the references Tools/Refs/Ui/Pregame/ui-card-shots
// paints with numpy from the scene and the carousel's geometry rules; the
// card frames and borders, whose textures are archive images, are left out
// of the comparison.
#include <string>
#include <vector>

#include "Base/rtl/File.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrProc.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/FrameShot.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Support/TestScratch.h"
#include "Ui/Pregame/UiCardSelect.h"

using namespace frtest;

namespace {

// The scene, as Tools/Refs/Ui/Pregame/ui-card-shots defines it.
constexpr FramePoint kPanelAt{112, 184};
constexpr FrameSize  kPanelSize{800, 400};
constexpr uint32_t   kPanelColour = 0x405070, kClear = 0xFF202830u;
constexpr uint32_t   kCards[5] = {0xC04030, 0x30B050, 0xE0D040, 0x5060E0, 0xB050C0};

class UiCardShot : public CycleTest, protected ShotKit {
protected:
    FrameId panel = 0, cards = 0;
    UiCardSelectParams params{0.4f, 0.4f, 0.0f, 1.0f, 1.0f, 8};
    std::vector<HGrMaterial> pictures;

    HandleRecord* OpenDevice() override { return OpenShotDevice(1024, 768); }
    void CloseDevice() override { CloseShotDevice(); }
    void SetUp() override {
        if (!FindReferences("VY_CARD_SHOTS")) GTEST_SKIP() << "VY_CARD_SHOTS names no reference directory";
        // The card textures name archive files: an empty archive of the
        // test's own answers that they are missing.
        uint32_t error = 0;
        archive = FileOpenArchive(scratch.WPath("Vy.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, &error, nullptr);
        ASSERT_NE(archive, nullptr) << error;
        FileSetDefaultArchive(archive);
        CycleTest::SetUp();
        ASSERT_TRUE(real->attached) << "no headless OpenGL on " << BackEndName(backend);
        TextStub::Bind();
    }
    void TearDown() override {
        if (cards) FrameDestroy(cards);
        for (HGrMaterial m : pictures) HandleClose(m);
        pictures.clear();
        CycleTest::TearDown();
        TextStub::Unbind();
        if (archive) HandleClose(archive);
    }
    TestScratch scratch{"cardshot"};
    HArchive    archive = nullptr;
    void Scene() {
        panel = Box("panel", 0, kPanelAt.x, kPanelAt.y, kPanelSize.width, kPanelSize.height);
        PaintSolid(panel, kPanelColour);
        ClearAndCaptureEachFrame(panel, real.get(), &picture, kClear);
        cards = FrameCreate(panel, 0x80, 1, UiCardSelectProc, reinterpret_cast<uintptr_t>(&params), u"Cards");
        for (uint32_t colour : kCards) {
            HGrTexture t = GrTexCreateSolid(0xFF000000u | colour);
            const int32_t op = 0;
            HGrMaterial m = GrMaterialCreate(1, &t, &op, nullptr, nullptr, nullptr, 0x380, 0);
            HandleClose(t);
            pictures.push_back(m);
            const UiCardAddRecord a{1, m, 0, 0, 1, 1};
            FrameSendMessage(cards, UI_CARD_MSG_ADD, reinterpret_cast<uintptr_t>(&a), 0);
        }
        // Three seconds of frames: every card has flipped up, the springs rest.
        for (int i = 0; i < 180; ++i) Tick(16);
    }
    void Shot(const std::string& step) {
        SCOPED_TRACE(step + " on " + BackEndName(backend));
        picture.clear();
        Tick(16);
        ASSERT_FALSE(picture.empty()) << "no frame drawn";
        const ShotResult r = CompareShot(refs, step, 1024, 768, picture);
        EXPECT_EQ(r.wrong, 0u) << r.wrong << " of " << r.compared << " pixels, first " << r.firstWrong;
        EXPECT_GT(r.compared, 1024u * 768u * 9 / 10);
    }
    void Scenario() {
        Scene();
        Shot("row");
        // Left from card 2 selects card 1 with its marks: it grows to 1.2
        // and shows its border; it lies inside the row, so nothing scrolls.
        FrameSendMessage(cards, UI_CARD_MSG_SELECT, 2, 0);
        KeyDown(29);
        KeyUp(29);
        for (int i = 0; i < 120; ++i) Tick(16);
        Shot("row-selected");
    }
};

class UiCardShotDx9 : public UiCardShot {
protected:
    UiCardShotDx9() { backend = DDI_BACKEND_DX9; }
};

// Run by CTest as Pregame.CardShot.* (see CMakeLists.txt), after the
// references are painted.
TEST_F(UiCardShot, CTEST_ARowOfCardsDrawsEachStepsReference) { Scenario(); }
TEST_F(UiCardShotDx9, CTEST_ARowOfCardsDrawsEachStepsReference) { Scenario(); }

}  // namespace
