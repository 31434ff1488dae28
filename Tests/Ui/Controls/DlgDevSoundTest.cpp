// The developer dialogs on a started frame system: the sound tuning values
// and their texts as the sliders move (the two derived distances follow the
// default distance and the factors), the group levels, one dialog at a
// time; the text-style descriptions with their effect names, and the sheet's
// items.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Base/rtl/Array.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrFont.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Support/TestScratch.h"
#include "Ui/Controls/DlgDevSound.h"

using namespace frtest;

namespace {

// Puts each test on a started frame system with fresh tuning. The tuning lives outside the dialog,
// so it is reset on both ends; otherwise one test's slider moves would show up in the next test's
// starting texts.
class DlgDevTest : public CycleTest {
protected:
    // The sliders' images come from the data archive: an empty one of the test's own.
    TestScratch scratch{"dlgdev"};
    // Owned by the fixture. It stays null when opening fails, and since TearDown runs even after a
    // failed SetUp, TearDown tests it before closing.
    HArchive    archive = nullptr;
    void SetUp() override {
        uint32_t error = 0;
        archive = FileOpenArchive(scratch.WPath("Vy.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, &error, nullptr);
        ASSERT_NE(archive, nullptr) << error;
        // Made the default before the frame system starts, so it is in place by the time a dialog
        // creates its sliders.
        FileSetDefaultArchive(archive);
        CycleTest::SetUp();
        S().quiet = true;
        TextStub::Bind();
        DlgDevSoundResetTuning();
    }
    void TearDown() override {
        // A test that destroys the dialog itself has to clear the member, or this would destroy
        // the same frame again.
        if (dialog) FrameDestroy(dialog);
        DlgDevSoundResetTuning();
        TextStub::Unbind();
        FrameFontsReset();
        CycleTest::TearDown();
        // The default is cleared before the handle is closed, so it does not go on naming a closed
        // archive.
        FileSetDefaultArchive(nullptr);
        if (archive) HandleClose(archive);
    }
    void OpenSound() {
        dialog = FrameCreate(root, 0, 5, DlgDevSoundProc, 0, u"DlgDevSound");
        // A failed ASSERT leaves just this helper; the calling test goes on with dialog 0.
        ASSERT_NE(dialog, 0u);
        Tick();
    }
    // The literal a value text shows.
    std::u16string Shown(uint32_t id) const {
        Array<char16_t> got(16);
        CtlTextGetText(FrameGetChild(dialog, id), &got);
        // Takes all count units, with whatever may follow the visible text, which is why the tests
        // compare a prefix.
        return got.count ? std::u16string(got.data, got.count) : std::u16string();
    }
    void Move(uint32_t id, int32_t value) {
        // Stands in for a drag: the slider gets the value, then its parent, the dialog, is
        // notified with code 7 as if by the slider. A negative value survives the cast, as -1200
        // is sign-extended and comes back when narrowed to int32_t.
        CtlSet71(FrameGetChild(dialog, id), uintptr_t(value));
        FrameNotifyParent(FrameGetChild(dialog, id), 7, uintptr_t(value), 0);
    }
    // 0 means no dialog is open.
    FrameId dialog = 0;
};

// Widens char by char, which is right for ASCII text.
std::u16string W(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

TEST_F(DlgDevTest, SoundTuningTextsFollowTheSliders) {
    OpenSound();
    EXPECT_EQ(Shown(DLG_DEV_SOUND_ROLLOFF_VALUE).substr(0, 4), u"1.00");
    EXPECT_EQ(Shown(DLG_DEV_SOUND_MIN_VALUE).substr(0, 3), u"30%");
    EXPECT_EQ(Shown(DLG_DEV_SOUND_MAX_VALUE).substr(0, 5), u"1200%");
    EXPECT_EQ(Shown(DLG_DEV_SOUND_DISTANCE_VALUE).substr(0, 3), u"90'");
    // The derived distances are the default distance times a percentage: 90 * 30% = 27.00 and 90 *
    // 1200% = 1080.00.
    EXPECT_EQ(Shown(DLG_DEV_SOUND_DEF_MIN).substr(0, 18), u"DefMinDist: 27.00'");
    EXPECT_EQ(Shown(DLG_DEV_SOUND_DEF_MAX).substr(0, 20), u"DefMaxDist: 1080.00'");
    struct Case {
        uint32_t    slider;
        int32_t     value;
        const char *shown, *defMin, *defMax;
    };
    // The cases build on each other, so their order matters. Distance 100 gives 30.00 and 1200.00
    // with the starting factors, factor 55 then moves just the minimum, 250 just the maximum, and
    // the rolloff leaves both alone.
    const Case cases[] = {
        // The default distance rewrites both derived texts.
        {DLG_DEV_SOUND_DISTANCE, 100, "100'", "DefMinDist: 30.00'", "DefMaxDist: 1200.00'"},
        {DLG_DEV_SOUND_MIN, 55, "55%", "DefMinDist: 55.00'", "DefMaxDist: 1200.00'"},
        {DLG_DEV_SOUND_MAX, 250, "250%", "DefMinDist: 55.00'", "DefMaxDist: 250.00'"},
        {DLG_DEV_SOUND_ROLLOFF, 275, "2.75", "DefMinDist: 55.00'", "DefMaxDist: 250.00'"},
    };
    for (const Case& c : cases) {
        Move(c.slider, c.value);
        // A setting's value text has the id after its slider's.
        EXPECT_EQ(Shown(c.slider + 1).substr(0, std::char_traits<char>::length(c.shown)), W(c.shown)) << c.slider;
        EXPECT_EQ(Shown(DLG_DEV_SOUND_DEF_MIN).substr(0, std::char_traits<char>::length(c.defMin)), W(c.defMin));
        EXPECT_EQ(Shown(DLG_DEV_SOUND_DEF_MAX).substr(0, std::char_traits<char>::length(c.defMax)), W(c.defMax));
    }
    // The tuning holds the sliders' whole numbers: the rolloff shown as 2.75 is stored as 275.
    const DlgDevSoundTuning t = DlgDevSoundGetTuning();
    EXPECT_EQ(t.rolloff, 275u);
    EXPECT_EQ(t.minFactor, 55u);
    EXPECT_EQ(t.maxFactor, 250u);
    EXPECT_EQ(t.defaultDistance, 100u);
    // The values outlive the dialog.
    FrameDestroy(dialog);
    dialog = 0;
    OpenSound();
    // The new slider starts from the stored tuning, here the 250 set by the third case.
    EXPECT_EQ(int32_t(CtlGet72(FrameGetChild(dialog, DLG_DEV_SOUND_MAX))), 250);
}

TEST_F(DlgDevTest, AGroupSliderSetsOnlyItsRowsLevel) {
    OpenSound();
    EXPECT_EQ(std::u16string(DlgDevSoundGroupName(0)), u"default");
    EXPECT_EQ(std::u16string(DlgDevSoundGroupName(22)), u"speech");
    // A group row takes three ids, with the slider at offset 1 and its value text at offset 2. Row
    // 5's slider is thus first + 16 and its text first + 17.
    const uint32_t slider = DLG_DEV_SOUND_GROUP_FIRST + 3 * 5 + 1;
    Move(slider, -1200);
    EXPECT_EQ(Shown(slider + 1).substr(0, 5), u"-1200");
    for (uint32_t row = 0; row < DLG_DEV_SOUND_GROUPS; ++row)
        EXPECT_EQ(DlgDevSoundGetGroupLevel(row), row == 5 ? -1200 : 0) << row;
    EXPECT_EQ(DlgDevSoundGetTuning().rolloff, 100u);
    // Rows 24 units apart: four settings, two derived texts and the groups.
    FramePoint pos{};
    FrameSize  size{}, parent{};
    FrameGetGeometry(dialog, &pos, &size, &parent, nullptr);
    EXPECT_FLOAT_EQ(size.width, DLG_DEV_SOUND_WIDTH);
    // The 12 is the margin of 6 above and below the rows. The test sets no rectangle, so this is
    // the size the dialog comes up with.
    EXPECT_FLOAT_EQ(size.height, (6 + DLG_DEV_SOUND_GROUPS) * DLG_DEV_SOUND_ROW + 12);
}

// The rows keep 6 units from the window's edges although its tooltip
// chrome's insets are wider: the first row's top and the value texts' right
// ends stay inside the window.
TEST_F(DlgDevTest, EveryRowLiesInsideTheWindow) {
    OpenSound();
    FrameSetRect(dialog, {100, 20}, {DLG_DEV_SOUND_WIDTH, (6 + DLG_DEV_SOUND_GROUPS) * DLG_DEV_SOUND_ROW + 12});
    Tick();
    const FrameRect w = FrameGetOuterRect(dialog);
    // Unless the insets exceed 6, the checks below could not tell the dialog's own margin from the
    // chrome's.
    ASSERT_GT(FrameGetInsets(dialog).top, 6.0f) << "the chrome's insets are wider than the margin";
    // One past the last child id: ids run without a gap from 0 through the three of each group
    // row.
    const uint32_t last = DLG_DEV_SOUND_GROUP_FIRST + 3 * DLG_DEV_SOUND_GROUPS;
    for (uint32_t id = 0; id < last; ++id) {
        const FrameRect c = FrameGetOuterRect(FrameGetChild(dialog, id));
        // The vertical axis points up, so top is the larger value and staying inside means lying
        // at or below the window's top minus 6.
        EXPECT_FLOAT_EQ(c.top - c.bottom, DLG_DEV_SOUND_ROW) << id;
        EXPECT_GE(c.left, w.left + 6) << id;
        EXPECT_LE(c.right, w.right - 6) << id;
        EXPECT_GE(c.bottom, w.bottom + 6) << id;
        EXPECT_LE(c.top, w.top - 6) << id;
    }
    // The first row stands 6 under the top, the value texts end 6 in from the right.
    EXPECT_FLOAT_EQ(FrameGetOuterRect(FrameGetChild(dialog, 0)).top, w.top - 6);
    EXPECT_FLOAT_EQ(FrameGetOuterRect(FrameGetChild(dialog, DLG_DEV_SOUND_ROLLOFF_VALUE)).right, w.right - 6);
}

TEST_F(DlgDevTest, ASecondSoundDialogIsACallerError) {
    // In this style the child process runs the test again from its start, so it opens its own
    // first dialog before reaching the fatal creation.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    OpenSound();
    // The second dialog has child id 6, not 5, so the failure comes from the open count and not
    // from a clash of ids.
    EXPECT_DEATH(FrameCreate(root, 0, 6, DlgDevSoundProc, 0, nullptr), "open == 0");
}

TEST(DlgDevText, EffectNames) {
    struct Case {
        uint32_t       effects;
        std::u16string tail;
    };
    // Each known bit adds one name: 0x11 has two, 0x1E0 four. The unnamed bit 0x200 adds a
    // question mark without a comma, and no effects give no tail at all.
    const Case cases[] = {
        {0, u""},
        {0x11, u" (Bold, Shadow)"},
        {0x201, u" (Bold?)"},
        {0x200, u" (?)"},
        {0x1E0, u" (Shadow Inverse, Shadow Soft, Strikeout, Underline)"},
        {0x0E, u" (Hotkey, Inverse, Outline)"},
    };
    for (const Case& c : cases) EXPECT_EQ(DlgDevTextEffects(c.effects), c.tail) << c.effects;
}

TEST_F(DlgDevTest, TheDescriptionOfATextStyle) {
    // The top byte of the colour is left out of the description, and the hex is not padded:
    // 0x0A0BFC reads 0xABFC, beside 10, 11, 252.
    FrameDefineTextStyle(4, 2, 0x11, 0xFF0A0BFCu, nullptr);
    char height[32];
    // The height depends on the font in use, so it is asked for and formatted to one decimal
    // instead of being written out.
    std::snprintf(height, sizeof height, "%.1f", double(FrameGetStyleFontHeight(4)));
    EXPECT_EQ(DlgDevTextDescription(4), u"    * Style: CONTROL_DISABLED (4)\n    * Font: TITLEBAR (2)\n"
                                        u"    * Effects: 0x11 (Bold, Shadow)\n"
                                        u"    * Color (RGB): 0xABFC (10, 11, 252)\n    * Height: " +
                                            W(height) + u"\n\n");
    // Style 13 has no kind name, font kind 9 none either.
    FrameDefineTextStyle(13, 9, 0, 0xFF000000u, nullptr);
    // Missing names leave an empty gap before the number, and zero effects print as a plain 0. The
    // colour and height lines after this start are not compared.
    const std::u16string start = u"    * Style:  (13)\n    * Font:  (9)\n    * Effects: 0\n";
    EXPECT_EQ(DlgDevTextDescription(13).substr(0, start.size()), start);
}

TEST_F(DlgDevTest, TheSheetListsEachStyleTwiceAndEveryNamedColour) {
    dialog = FrameCreate(root, 0, 7, DlgDevTextProc, 0, u"DlgDevText");
    Tick();
    const FrameId list = CtlViewGetContent(FrameGetChild(dialog, 0));
    ASSERT_NE(list, 0u);
    // Item ids run from 0, two per style and then one per colour. The id just past them must be
    // absent, which pins the count exactly.
    const uint32_t items = 2 * DLG_DEV_TEXT_STYLES + DLG_DEV_TEXT_COLOURS;
    for (uint32_t id = 0; id < items; ++id) EXPECT_NE(CtlFrameListGetItem(list, id), 0u) << id;
    EXPECT_EQ(CtlFrameListGetItem(list, items), 0u);
    // The even item of each pair is drawn in the style it lists.
    for (uint32_t i = 0; i < DLG_DEV_TEXT_STYLES; ++i)
        EXPECT_EQ(FrameGetTextStyleIndex(CtlFrameListGetItem(list, 2 * i)), i);
    Array<char16_t> got(16);
    // The last but one colour item: its markup shows the colour's name in that very colour.
    CtlTextMlGetSource(CtlFrameListGetItem(list, items - 2), &got);
    // Reads up to the terminator, so an empty result is caught first by its count.
    const std::u16string source = got.count ? std::u16string(got.data) : std::u16string();
    EXPECT_NE(source.find(u"<c=@Quest>@Quest</c>"), std::u16string::npos) << std::string(source.begin(), source.end());
}

}  // namespace
