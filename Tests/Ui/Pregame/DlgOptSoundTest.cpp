// The sound options page on a started frame system with a fresh preference
// store and the sound system without an output (every setting is kept and
// answered, nothing plays): which sound setting and preference each control
// writes, the switches this mixer cannot offer, the reset, stored values
// outside the sliders' ranges, and the add-on icon.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Sound/Snd.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Pregame/DlgOptSound.h"

namespace {

class DlgOptSoundTest : public pregametest::DialogTest {
protected:
    DlgOptSoundTest() : DialogTest("optsound") {}
    void SetUp() override {
        DialogTest::SetUp();
        PrResetForTest();
        PrLoad();
        SndResetSettings();
        SndSetMasterVolume(1.0f);
    }
    void TearDown() override {
        if (owner) FrameDestroy(owner);
        SndResetSettings();
        SndSetMasterVolume(1.0f);
        PrResetForTest();
        DialogTest::TearDown();
    }
    void Open() {
        owner = Box("owner", root, 0, 0, 600, 700);
        page = FrameCreate(owner, 0, 0, DlgOptSoundProc, 0, u"Sound");
        ASSERT_NE(page, 0u);
        FrameSetRect(page, {0, 0}, {500, 600});
        frtest::Tick();
    }
    void Close() {
        FrameDestroy(owner);
        owner = page = 0;
    }
    FrameId Child(uint32_t id) const { return FrameGetChild(page, id); }
    int32_t Slider(uint32_t id) const { return int32_t(CtlGet72(Child(id))); }
    bool    Checked(uint32_t id) const { return CtlGet72(Child(id)) != 0; }
    // The player moves a slider to `value` (the slider tells its parent).
    void Move(uint32_t id, int32_t value) {
        CtlSet71(Child(id), uintptr_t(value));
        FrameNotifyParent(Child(id), 7, uintptr_t(value), 0);
    }
    void Toggle(uint32_t id, bool on) {
        CtlSet71(Child(id), on ? 1 : 0);
        FrameNotifyParent(Child(id), on ? 7 : 8, 0, 0);
    }
    FrameId owner = 0, page = 0;
};

struct VolumeCase {
    uint32_t slider;
    int32_t  category;  // -1 the master volume
    uint32_t value;
};
constexpr VolumeCase kVolumes[] = {
    {DLG_OPT_SOUND_MASTER, -1, PR_VALUE_VOL_MASTER},       {DLG_OPT_SOUND_MUSIC, 3, PR_VALUE_VOL_MUSIC},
    {DLG_OPT_SOUND_BACKGROUND, 0, PR_VALUE_VOL_BACKGROUND}, {DLG_OPT_SOUND_EFFECT, 1, PR_VALUE_VOL_EFFECT},
    {DLG_OPT_SOUND_DIALOG, 4, PR_VALUE_VOL_DIALOG},         {DLG_OPT_SOUND_UI, 2, PR_VALUE_VOL_UI},
};

TEST_F(DlgOptSoundTest, EachVolumeSliderSetsItsOwnCategoryAndPreference) {
    Open();
    uint32_t n = 0;
    for (const VolumeCase& c : kVolumes) {
        const int32_t value = int32_t(31 + 7 * n++);
        Move(c.slider, value);
        EXPECT_EQ(PrGetValue(c.value), uint32_t(value)) << c.slider;
        for (const VolumeCase& other : kVolumes) {
            if (other.category < 0) continue;
            const float expected = other.slider == c.slider ? float(value) * 0.01f : 0.8f;
            // Some categories were moved before: only look at the ones not yet moved and this one.
            if (other.slider != c.slider && &other < &c) continue;
            EXPECT_NEAR(SndGetCategoryVolume(uint32_t(other.category)), expected, 0.001)
                << "slider " << c.slider << " category " << other.category;
        }
    }
    // The page shows what the sound system and the store hold when it opens again.
    Close();
    Open();
    n = 0;
    for (const VolumeCase& c : kVolumes) EXPECT_EQ(Slider(c.slider), int32_t(31 + 7 * n++)) << c.slider;
}

TEST_F(DlgOptSoundTest, DraggingTheMusicSliderStoresEveryWholeValueOnTheWay) {
    Open();
    Move(DLG_OPT_SOUND_MUSIC, 80);
    for (int32_t v = 79; v >= 20; --v) {
        Move(DLG_OPT_SOUND_MUSIC, v);
        ASSERT_EQ(PrGetValue(PR_VALUE_VOL_MUSIC), uint32_t(v));
        ASSERT_NEAR(SndGetCategoryVolume(SND_CAT_MUSIC), float(v) * 0.01f, 0.001) << v;
    }
    EXPECT_EQ(PrGetValue(PR_VALUE_VOL_MUSIC), 20u);
    // A release alone changes nothing: the values followed the thumb.
    FrameNotifyParent(Child(DLG_OPT_SOUND_MUSIC), 8, 55, 0);
    EXPECT_EQ(PrGetValue(PR_VALUE_VOL_MUSIC), 20u);
}

TEST_F(DlgOptSoundTest, SwitchesAndQuality) {
    Open();
    // Checking "background off" turns background sound off.
    Toggle(DLG_OPT_SOUND_BACKGROUND_OFF, true);
    EXPECT_FALSE(SndGetGlobalFocus());
    EXPECT_EQ(PrGetFlag(PR_FLAG_SOUND_GLOBAL_FOCUS), 0u);
    Toggle(DLG_OPT_SOUND_BACKGROUND_OFF, false);
    EXPECT_TRUE(SndGetGlobalFocus());
    EXPECT_EQ(PrGetFlag(PR_FLAG_SOUND_GLOBAL_FOCUS), 1u);
    Toggle(DLG_OPT_SOUND_OPTIMIZE_STEREO, true);
    EXPECT_TRUE(SndGetOptimizeStereo());
    EXPECT_EQ(PrGetFlag(PR_FLAG_SOUND_OPTIMIZE_STEREO), 1u);
    Move(DLG_OPT_SOUND_QUALITY, 4);
    EXPECT_EQ(SndGetQuality(), 4);
    EXPECT_EQ(PrGetValue(PR_VALUE_SOUND_QUALITY), 4u);
    Close();
    Open();
    EXPECT_FALSE(Checked(DLG_OPT_SOUND_BACKGROUND_OFF));
    EXPECT_TRUE(Checked(DLG_OPT_SOUND_OPTIMIZE_STEREO));
    EXPECT_EQ(Slider(DLG_OPT_SOUND_QUALITY), 4);
}

TEST_F(DlgOptSoundTest, HardwareSwitchesStayHiddenAndTheirStoredValuesAreKept) {
    ASSERT_EQ(SndSupportsHardware3d(), 0);
    ASSERT_EQ(SndSupportsEax(), 0);
    PrSetFlag(PR_FLAG_SOUND_HARDWARE_3D, 1);
    PrSetFlag(PR_FLAG_SOUND_EAX, 1);
    SndSetHardware3d(true);
    SndSetEax(true);
    Open();
    EXPECT_FALSE(FrameIsVisible(Child(DLG_OPT_SOUND_HARDWARE_3D)));
    EXPECT_FALSE(FrameIsVisible(Child(DLG_OPT_SOUND_EAX)));
    EXPECT_TRUE(FrameIsVisible(Child(DLG_OPT_SOUND_OPTIMIZE_STEREO)));
    // Checking hardware 3D (as a script would) on an output without EAX
    // never shows the EAX box.
    Toggle(DLG_OPT_SOUND_HARDWARE_3D, true);
    EXPECT_FALSE(FrameIsVisible(Child(DLG_OPT_SOUND_EAX)));
    FrameNotifyParent(Child(DLG_OPT_SOUND_RESET), 6, 0, 0);
    EXPECT_FALSE(FrameIsVisible(Child(DLG_OPT_SOUND_EAX)));
    EXPECT_EQ(PrGetFlag(PR_FLAG_SOUND_HARDWARE_3D), 1u);
    EXPECT_EQ(PrGetFlag(PR_FLAG_SOUND_EAX), 1u);
}

TEST_F(DlgOptSoundTest, ResetRestoresTheDefaultsInTheSoundSystemThePageAndTheStore) {
    Open();
    for (const VolumeCase& c : kVolumes) Move(c.slider, 13);
    Move(DLG_OPT_SOUND_QUALITY, 0);
    Toggle(DLG_OPT_SOUND_BACKGROUND_OFF, false);
    Toggle(DLG_OPT_SOUND_OPTIMIZE_STEREO, true);
    FrameNotifyParent(Child(DLG_OPT_SOUND_RESET), 6, 0, 0);
    for (const VolumeCase& c : kVolumes) {
        const int32_t expected = c.category < 0 ? 100 : 80;
        EXPECT_EQ(Slider(c.slider), expected) << c.slider;
        EXPECT_EQ(PrGetValue(c.value), uint32_t(expected)) << c.slider;
        if (c.category >= 0) {
            EXPECT_NEAR(SndGetCategoryVolume(uint32_t(c.category)), 0.8f, 0.001);
        }
    }
    EXPECT_EQ(Slider(DLG_OPT_SOUND_QUALITY), 2);
    EXPECT_EQ(SndGetQuality(), 2);
    EXPECT_EQ(PrGetValue(PR_VALUE_SOUND_QUALITY), 2u);
    EXPECT_TRUE(Checked(DLG_OPT_SOUND_BACKGROUND_OFF));
    EXPECT_EQ(PrGetFlag(PR_FLAG_SOUND_GLOBAL_FOCUS), 0u);
    EXPECT_FALSE(Checked(DLG_OPT_SOUND_OPTIMIZE_STEREO));
    EXPECT_EQ(PrGetFlag(PR_FLAG_SOUND_OPTIMIZE_STEREO), 0u);
}

// The store keeps the master volume unchecked; a value beyond the slider's
// range would stop the slider, so the page brings it inside and says so.
TEST_F(DlgOptSoundTest, AStoredMasterVolumeOutsideTheRangeIsBroughtInside) {
    for (const uint32_t stored : {250u, 0xFFFFFFF6u}) {
        PrSetValue(PR_VALUE_VOL_MASTER, stored);
        LogReader* logs = LogReaderOpen(0);
        Open();
        const uint32_t expected = stored == 250u ? 100u : 0u;
        EXPECT_EQ(Slider(DLG_OPT_SOUND_MASTER), int32_t(expected)) << stored;
        EXPECT_EQ(PrGetValue(PR_VALUE_VOL_MASTER), expected) << stored;
        EXPECT_TRUE(pregametest::LogsShow(logs, "master volume")) << stored;
        LogReaderClose(logs);
        Close();
    }
}

TEST_F(DlgOptSoundTest, TheOutputTextNamesTheOutputInUse) {
    Open();
    Array<char16_t> source;
    CtlTextGetSource(Child(DLG_OPT_SOUND_OUTPUT), &source);
    const std::u16string expected = pregametest::Words(
        TextEncodeIdArgs(83470, TEXT_PARAM_SEG1, TextEncodeId(83475), TEXT_PARAM_END));
    EXPECT_EQ(std::u16string(source.data, source.count).substr(0, expected.size()), expected);
}

TEST(DlgOptSoundAddon, EachStatusHasItsCellAndTooltipText) {
    struct Case {
        uint32_t status;
        bool     shown;
        uint32_t cell, text;
    };
    for (const Case c : {Case{0, false, 0, 0}, Case{1, true, 1, 481}, Case{2, true, 3, 482}, Case{3, true, 0, 483},
                         Case{4, false, 0, 0}}) {
        uint32_t cell = 99, text = 99;
        EXPECT_EQ(DlgOptSoundAddonIcon(c.status, &cell, &text), c.shown) << c.status;
        if (c.shown) {
            EXPECT_EQ(cell, c.cell) << c.status;
            EXPECT_EQ(text, c.text) << c.status;
        }
    }
}

TEST_F(DlgOptSoundTest, WithoutTheAddOnThereIsNoStatusIcon) {
    ASSERT_EQ(SndGetAddonMusicStatus(), 0u);
    Open();
    EXPECT_EQ(Child(DLG_OPT_SOUND_ADDON), 0u);
}

}  // namespace
