// The character creation screen's steps on a headless device of each back
// end, laid out by the client's forms: the chapter chosen from its card, the
// chosen chapter's professions, the professions again after going back for
// another chapter (the step is rebuilt where it already stands), the two
// sexes, then the appearance grids (closed, then one opened by the pointer
// with its option cells, the hovered and the chosen one raised and the
// selection frame around the chosen), the equipment colours (as they start,
// then with a swatch chosen on every picker and another pointed at) and
// height slider,
// and the name and camera help panels, each step with the step bar showing
// where the player stands. Compared with the references
// Tools/Refs/Ui/Pregame/charcreate-shots paints from the forms, the card carousel's geometry
// and the steps' placement rules (it also writes the form file, the card
// pictures and the client data's art the scene's archive holds).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Tests/Engine/Frame/FrameShot.h"
#include "Tests/Ui/Controls/MsgBoxShotScene.h"
#include "Tests/Ui/Pregame/CrFlowHarness.h"
#include "Ui/Pregame/CharCreate.h"
#include "Ui/Pregame/CrAppearance.h"
#include "Ui/Pregame/CrItemColor.h"
#include "Ui/Pregame/CrChapter.h"
#include "Ui/Pregame/UiCardSelect.h"

namespace {

using namespace msgboxshot;

// The card pictures, the step bar and panel art and the camera help picture
// of the scene's archive, as Tools/Refs/Ui/Pregame/charcreate-shots writes them.
constexpr uint32_t kPictures[] = {164429, 164431, 205456, 164455, 164451, 164447, 164449, 164445,
                                  164443, 164441, 164453, 205464, 205462, 164424, 144533, 164437, 175120, 164439, 164435,
                                  164461, 164463, 164397, 175123};

class CharCreateShot : public crflow::StepTest, protected ShotKit, public ::testing::WithParamInterface<ShotBackend> {
protected:
    CharCreateShot() : StepTest("charcreateshot") {}
    HandleRecord* OpenDevice() override {
        real = GetParam().open(kScreenW, kScreenH);
        return real->handle;
    }
    void CloseDevice() override { CloseShotDevice(); }
    void SetUp() override {
        if (!FindReferences("VY_CHARCREATE_SHOTS")) GTEST_SKIP() << "VY_CHARCREATE_SHOTS names no reference directory";
        StepTest::SetUp();
        ASSERT_TRUE(real->attached) << "no headless OpenGL";
        for (uint32_t id : kPictures) {
            std::ifstream in(refs + "/" + std::to_string(id) + ".tga", std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
            ASSERT_FALSE(bytes.empty()) << id;
            char16_t name[4];
            FileNameFromId(id, name);
            HFile f = FileOpen(name, FILE_FLAG_WRITE, nullptr);
            ASSERT_NE(f, nullptr);
            FileWrite(f, bytes.data(), uint32_t(bytes.size()));
            HandleClose(f);
        }
        const std::string forms = refs + "/forms.ini";
        ASSERT_TRUE(FrameLoadForms(std::u16string(forms.begin(), forms.end()).c_str()));
        // Campaigns 1 to 3 are the account's; professions 7 and 8 are
        // campaign 2's, 9 and 10 campaign 3's.
        MsCliTestSetChapterMasks(0xE, 0xE);
        for (uint32_t p : {7u, 8u}) ConstPlaceholderSetProfessionChapter(p, 2);
        for (uint32_t p : {9u, 10u}) ConstPlaceholderSetProfessionChapter(p, 3);
        // The previews' figures stand far outside their pictures' view.
        CpsPlaceholderSetPlayerModel("box -1 -1 5000 1 1 5002 0x8899AA\n");
        ClearAndCaptureEachFrame(Box("capture", root, 0, 0, 1, 1), real.get(), &picture);
    }
    void TearDown() override {
        if (screen && FrameIsValid(screen)) FrameDestroy(screen);
        CpsPlaceholderSetPlayerModel("");
        FrameFormsReset();
        StepTest::TearDown();
    }
    FrameId Child(uint32_t id) const { return FrameGetChild(screen, id); }
    void    Press(uint32_t button) {
        FrameNotifyParent(Child(button), 6, 0, 0);
        Settle();
    }
    // The card carousel of a step takes a bound key as the player's.
    void Key(uint32_t step, uint32_t code) {
        const FrameId cards = FrameGetChild(Child(step), CR_STEP_CHILD_CARDS);
        ASSERT_NE(cards, 0u) << step;
        const FrameKeyRecord k{code, 0, 0};
        FrameDispatch(cards, FRAME_MSG_KEY_DOWN, reinterpret_cast<uintptr_t>(&k), 0);
        Settle();
    }
    // Three seconds of frames: every card has flipped up, the row rests.
    static void Settle() {
        for (int i = 0; i < 4; ++i) {
            frtest::TextStub::CompleteAll();
            frtest::Tick(16);
        }
        for (int i = 0; i < 180; ++i) frtest::Tick(16);
    }
    void Shoot(const std::string& step) {
        SCOPED_TRACE(step);
        picture.clear();
        frtest::Tick(16);
        ASSERT_FALSE(picture.empty());
        const ShotResult r = CompareShot(refs, step, kScreenW, kScreenH, picture, nullptr);
        EXPECT_EQ(r.wrong, 0u) << r.wrong << " of " << r.compared << " pixels, first " << r.firstWrong;
        EXPECT_GT(r.compared, uint64_t(kScreenW) * kScreenH / 3);
    }
    FrameId screen = 0;
};

TEST_P(CharCreateShot, CTEST_EachStepDrawsItsReference) {
    const CharCreateParam p{0, scene};  // PvE
    screen = FrameCreate(root, 0x80, 3, CharCreateProc, reinterpret_cast<uintptr_t>(&p), u"CharCreate");
    ASSERT_NE(screen, 0u);
    FrameSetRect(screen, {0, 0}, {kScreenW, kScreenH});
    Settle();
    // The newest chapter is chosen at the start; one card to the left is
    // chapter 2.
    Key(CHAR_CREATE_CHILD_CHAPTER, 29);
    Shoot("chapter");
    Press(CHAR_CREATE_CHILD_STATE_NEXT);
    Shoot("profession");
    // Back for chapter 3: the profession step, already placed, builds its
    // cards again.
    Press(CHAR_CREATE_CHILD_STATE_PREV);
    Key(CHAR_CREATE_CHILD_CHAPTER, 30);
    Press(CHAR_CREATE_CHILD_STATE_NEXT);
    Shoot("profession-rebuilt");
    Press(CHAR_CREATE_CHILD_STATE_NEXT);
    Shoot("sex");
    Press(CHAR_CREATE_CHILD_STATE_NEXT);
    Shoot("appearance");
    // The pointer over the hair style grid's second option: the grid opens,
    // its cells fade in, the one hovered rises beside the chosen one, which
    // the selection frame surrounds.
    {
        const FrameId grid = FrameGetChild(Child(CHAR_CREATE_CHILD_APPEARANCE), CR_GRID_HAIR_STYLE);
        const FrameRect c = FrameGetClientRect(FrameGetChild(grid, CR_PICK_FIRST_CELL + 1));
        Move((c.left + c.right) / 2, (c.top + c.bottom) / 2);
        Settle();
        Shoot("appearance-open");
        Move(1, 1);
        Settle();
    }
    Press(CHAR_CREATE_CHILD_STATE_NEXT);
    Shoot("body");
    // The player dyes every slot with a swatch of its picker's upper row,
    // then points at another swatch of the feet's picker: that picker
    // stands whole, the others dimmed; the chosen swatches are full size
    // with their selection marker, the one pointed at full size too.
    {
        const FrameId group = Child(CHAR_CREATE_CHILD_ITEM_COLOR);
        auto swatch = [&](uint32_t slot, uint32_t index) {
            const FrameId colours = FrameGetChild(FrameGetChild(group, slot), CR_PICK_COLORS);
            const FrameRect r = FrameGetClientRect(FrameGetChild(colours, index));
            return FramePoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        };
        constexpr uint32_t kPicked[CR_ITEM_PICKERS] = {1, 2, 3, 0, 1};
        for (uint32_t slot = 0; slot < CR_ITEM_PICKERS; ++slot) {
            const FramePoint at = swatch(slot, kPicked[slot]);
            Move(at.x, at.y);
            Click(0, at.x, at.y);
            Settle();
        }
        const FramePoint at = swatch(CR_SLOT_FEET, 2);
        Move(at.x, at.y);
        Settle();
        Shoot("body-picked");
        Move(1, 1);
        Settle();
    }
    Press(CHAR_CREATE_CHILD_STATE_NEXT);
    Shoot("name");
}

INSTANTIATE_TEST_SUITE_P(Backends, CharCreateShot, ::testing::ValuesIn(kBackends), BackendName);

}  // namespace
