// The advanced graphics panel on a started frame system with the recording
// device as the default one and a fresh preference store: which device
// properties each control rewrites (the full-screen and windowed sets are
// given different values, so a rewrite shows as the windowed set taking the
// full-screen one), the gamma slider's mapping, the hidden frame-rate list
// still stored, and auto-detect.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Engine/AgentView/AvShadow.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Map/Map.h"
#include "Shell/Options.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Tests/Shell/PrTestStore.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlEditSkin.h"
#include "Ui/Controls/UiCtlSlider.h"
#include "Ui/Pregame/DlgOptGrAdv.h"
#include "Ui/Pregame/UiApi.h"

namespace {

enum : uint32_t { kGamma = 4, kShader = 9, kTexFilter = 12, kTextureLod = 13, kVsync = 15 };
constexpr uint32_t kFull = 0, kWindowed = 2;
struct Prop {
    uint32_t id, full, windowed;
};
// Full-screen: shader 2, texture detail 1, vertical sync on, gamma 1.5;
// windowed: other values in each.
constexpr Prop kProps[] = {{kShader, 2, 3}, {kTextureLod, 1, 0}, {kVsync, 1, 0}, {kGamma, 0x18000, 0x20000}};

class DlgOptGrAdvTest : public pregametest::DialogTest {
protected:
    DlgOptGrAdvTest() : DialogTest("optgradv") {}
    void SetUp() override {
        DialogTest::SetUp();
        GfxMachine none = GfxMachineUsual();
        none.hasD3D8 = none.hasD3D9 = false;
        GfxSetMachine(none);
        PrResetForTest();
        PrLoad();
        ParamParseText(u"");
        // The frame cap is set on the current event context.
        block = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block);
        TimeSet(0x10000, 1);
        GrDeviceSetDefault(gr);
        GrDeviceSetActivePropSet(nullptr, kFull);
        SetProps();
    }
    void SetProps() {
        for (const Prop& p : kProps) {
            GrDeviceSetProp(nullptr, kFull, p.id, p.full);
            GrDeviceSetProp(nullptr, kWindowed, p.id, p.windowed);
        }
    }
    void TearDown() override {
        if (owner) FrameDestroy(owner);
        ParamParseText(u"");
        AvPrefsSetShadowQuality(0, 2);
        MapResetOptionsForTest();
        ExeSetContext(nullptr);
        PropDestroy(block);
        TimeUseRealClock();
        PrResetForTest();
        GfxSetMachine(GfxMachineUsual());
        DialogTest::TearDown();
    }
    void Open() {
        owner = Box("owner", root, 0, 0, 600, 700);
        RecordNotifications(owner, 0);
        panel = FrameCreate(owner, 0, 0, DlgOptGrAdvProc, 0, u"Advanced");
        ASSERT_NE(panel, 0u);
        FrameSetRect(panel, {0, 0}, {500, 600});
        frtest::Tick();
    }
    FrameId Child(uint32_t id) const { return FrameGetChild(panel, id); }
    // The player picks item `index` of a list.
    void Pick(uint32_t list, uint32_t index) {
        FrameSendMessage(Child(list), CTL_DROPLIST_MSG_SELECT, index, 0);
        FrameNotifyParent(Child(list), 6, index, 0);
    }
    uint32_t Selected(uint32_t list) const {
        int32_t index = -1;
        FrameSendMessage(Child(list), CTL_DROPLIST_MSG_GET_SELECTION, reinterpret_cast<uintptr_t>(&index), 0);
        if (index < 0) return 0xFFFFFFFFu;
        CtlDropListValue v{index, 0};
        FrameSendMessage(Child(list), CTL_DROPLIST_MSG_GET_VALUE, reinterpret_cast<uintptr_t>(&v), 0);
        return v.value;
    }
    FrameId    owner = 0, panel = 0;
    PropBlock* block = nullptr;
};

TEST_F(DlgOptGrAdvTest, EachControlRewritesOnlyItsOwnDeviceState) {
    struct Case {
        const char* what;
        uint32_t    list, index;  // list 0: the gamma slider moved to `index`
        uint32_t    rewritten;    // the property both sets then hold `value` in; 0 none
        uint32_t    value;
    };
    const Case cases[] = {
        {"shadows", DLG_OPT_GR_ADV_SHADOW, 3, 0, 0},
        {"terrain", DLG_OPT_GR_ADV_TERRAIN, 2, 0, 0},
        {"shaders", DLG_OPT_GR_ADV_SHADER, 0, kShader, 1},
        {"texture detail", DLG_OPT_GR_ADV_TEXTURE, 0, kTextureLod, 2},
        {"gamma", 0, 700, kGamma, 170393},  // floor(2.6 x 65536)
    };
    for (const Case& c : cases) {
        SetProps();
        Open();
        told.clear();
        if (c.list) Pick(c.list, c.index);
        else {
            CtlSet71(Child(DLG_OPT_GR_ADV_GAMMA), c.index);
            FrameNotifyParent(Child(DLG_OPT_GR_ADV_GAMMA), 7, c.index, 0);
        }
        EXPECT_EQ(told, (std::vector<uint32_t>{DLG_OPT_GR_ADV_APPLIED})) << c.what;
        for (const Prop& p : kProps) {
            const bool mine = p.id == c.rewritten;
            EXPECT_EQ(GrDeviceGetProp(nullptr, kFull, p.id), mine ? c.value : p.full) << c.what << " " << p.id;
            EXPECT_EQ(GrDeviceGetProp(nullptr, kWindowed, p.id), mine ? c.value : p.windowed) << c.what << " " << p.id;
        }
        FrameDestroy(owner);
        owner = panel = 0;
    }
    EXPECT_EQ(AvPrefsGetShadowQuality(0), 3u);
    EXPECT_EQ(PrGetChoice(PR_CHOICE_SHADOW_QUALITY), 3);
    EXPECT_EQ(MapGetOption(2), 3u);
    EXPECT_EQ(PrGetChoice(PR_CHOICE_TERRAIN_QUALITY), 3);
    EXPECT_EQ(PrGetChoice(UI_PR_CHOICE_SHADER_QUALITY), 1);
    EXPECT_EQ(PrGetValue(PR_VALUE_TEXTURE_LOD), 2u);
    EXPECT_EQ(PrGetValue(UI_PR_VALUE_FULLSCREEN_GAMMA), 170393u);
}

// The labels' texts come after the panel has laid itself out once: the
// relayout they start measures them again, so the controls stand right of
// the widest label and 25 more (inside the group's margin of 5).
TEST_F(DlgOptGrAdvTest, TheRowsControlsStandRightOfTheWidestLabelOnceTheTextsHaveCome) {
    Open();
    frtest::TextStub::CompleteAll();
    frtest::Tick();
    frtest::Tick();
    float widest = 0;
    for (uint32_t id = DLG_OPT_GR_ADV_TXT_TERRAIN; id <= 7; ++id)
        widest = std::max(widest, FrameMeasure(Child(id), {0, 0}).width);
    ASSERT_GT(widest, 0.0f) << "the labels have words";
    EXPECT_FLOAT_EQ(FrameGetClientRect(Child(DLG_OPT_GR_ADV_GAMMA)).left - FrameGetClientRect(panel).left,
                    5 + std::min(widest + 25, 300.0f));
}

TEST_F(DlgOptGrAdvTest, GammaBetweenSliderAndFixedPoint) {
    EXPECT_EQ(DlgOptGrAdvGammaFromSlider(166), 65404u) << "floor(0.998 x 65536)";
    EXPECT_EQ(DlgOptGrAdvGammaFromSlider(0), 0x8000u);
    EXPECT_EQ(DlgOptGrAdvGammaFromSlider(1000), 0x38000u);
    EXPECT_EQ(DlgOptGrAdvGammaFromSlider(5000), 0x38000u);
    struct Case {
        uint32_t property;
        int32_t  slider;
    };
    // A stored gamma outside 0.5 .. 3.5 lands at the slider's ends, never
    // outside its range.
    for (const Case c : {Case{0, 166}, Case{0x10000, 166}, Case{0x8000, 0}, Case{0x38000, 1000}, Case{0x100, 0},
                         Case{0x400000, 1000}})
        EXPECT_EQ(DlgOptGrAdvSliderFromGamma(c.property), c.slider) << c.property;

    GrDeviceSetProp(nullptr, kFull, kGamma, 0);
    Open();
    EXPECT_EQ(int32_t(CtlGet72(Child(DLG_OPT_GR_ADV_GAMMA))), 166);
}

TEST_F(DlgOptGrAdvTest, TheHiddenFrameRateListIsStillStoredOnEveryApply) {
    PrSetChoice(PR_CHOICE_FPS_LIMIT, 2);
    ASSERT_EQ(ParamParseText(u"-fps=30"), 1);
    ASSERT_EQ(ParamGetNumber(PARAM_FPS), 30u);
    Open();
    EXPECT_FALSE(FrameIsVisible(Child(DLG_OPT_GR_ADV_FPS)));
    EXPECT_EQ(Selected(DLG_OPT_GR_ADV_FPS), 2u);
    Pick(DLG_OPT_GR_ADV_REFLECT, 1);
    EXPECT_EQ(PrGetChoice(PR_CHOICE_FPS_LIMIT), 2);
    EXPECT_EQ(PrGetChoice(PR_CHOICE_REFLECTIONS), 1);
    EXPECT_EQ(told, (std::vector<uint32_t>{DLG_OPT_GR_ADV_APPLIED}));

    // Without the option the list shows; a stored limit above 3 shows as 3.
    FrameDestroy(owner);
    owner = panel = 0;
    ParamParseText(u"");
    PrSetChoice(PR_CHOICE_FPS_LIMIT, 3);
    Open();
    EXPECT_TRUE(FrameIsVisible(Child(DLG_OPT_GR_ADV_FPS)));
    EXPECT_EQ(Selected(DLG_OPT_GR_ADV_FPS), 3u);
}

TEST_F(DlgOptGrAdvTest, AutoDetectRestoresTheDefaultsAndRewritesEverything) {
    uint32_t d[6] = {};
    PrGetGraphicsDefaults(1, d);
    Open();
    CtlSet71(Child(DLG_OPT_GR_ADV_NO_LOD), 1);
    CtlSet71(Child(DLG_OPT_GR_ADV_PLAYER_RESOLUTION), 1);
    told.clear();
    FrameNotifyParent(Child(DLG_OPT_GR_ADV_AUTO_DETECT), 6, 0, 0);
    EXPECT_EQ(told, (std::vector<uint32_t>{DLG_OPT_GR_ADV_APPLIED}));
    EXPECT_EQ(Selected(DLG_OPT_GR_ADV_SHADOW), d[3]);
    EXPECT_EQ(Selected(DLG_OPT_GR_ADV_TERRAIN), d[4]);
    EXPECT_EQ(PrGetChoice(PR_CHOICE_SHADOW_QUALITY), int32_t(d[3]));
    EXPECT_EQ(PrGetChoice(PR_CHOICE_TERRAIN_QUALITY), int32_t(d[4]));
    EXPECT_EQ(PrGetChoice(PR_CHOICE_REFLECTIONS), int32_t(d[2]));
    EXPECT_EQ(PrGetValue(PR_VALUE_TEXTURE_LOD), d[5]);
    EXPECT_EQ(PrGetFlag(PR_FLAG_NO_LOD), 0u);
    EXPECT_EQ(PrGetFlag(82), 0u) << "player resolution";
    EXPECT_EQ(PrGetFlag(UI_PR_FLAG_VERTICAL_SYNC), 1u);
    EXPECT_EQ(PrGetValue(UI_PR_VALUE_FULLSCREEN_GAMMA), 65404u);
    for (uint32_t set : {kFull, kWindowed}) {
        EXPECT_EQ(GrDeviceGetProp(nullptr, set, kGamma), 65404u) << set;
        EXPECT_EQ(GrDeviceGetProp(nullptr, set, kVsync), 1u) << set;
        EXPECT_EQ(GrDeviceGetProp(nullptr, set, kTextureLod), d[5]) << set;
        EXPECT_EQ(GrDeviceGetProp(nullptr, set, kTexFilter), d[0]) << set;
    }
}

TEST_F(DlgOptGrAdvTest, ChildrenByBackEndAndAStoredGammaOutsideTheSlider) {
    // The recording device is a first-kind (2) back end: no post-processing
    // switch, and the interface line names that kind. A full-screen gamma
    // far above 3.5 opens the panel with the slider at its end.
    GrDeviceSetProp(nullptr, kFull, kGamma, 0x400000);
    ASSERT_EQ(GrDeviceGetBackend(nullptr), 2);
    Open();
    struct Case {
        uint32_t  id;
        FrameProc proc;
        bool      shown;
    };
    const Case cases[] = {
        {DLG_OPT_GR_ADV_GAMMA, UiCtlSliderProc, true},       {DLG_OPT_GR_ADV_INTERFACE, UiCtlHeadingTextProc, true},
        {DLG_OPT_GR_ADV_POST_PROCESS, UiCtlBtnProc, false},   {DLG_OPT_GR_ADV_VSYNC, UiCtlBtnProc, true},
        {DLG_OPT_GR_ADV_AUTO_DETECT, UiCtlBtnProc, true},     {DLG_OPT_GR_ADV_SHADOW, UiCtlDropListSkinProc, true},
    };
    for (const Case& c : cases) {
        const FrameId f = Child(c.id);
        ASSERT_NE(f, 0u) << c.id;
        EXPECT_TRUE(FrameHasHandler(f, c.proc)) << c.id;
        EXPECT_EQ(FrameIsVisible(f), c.shown) << c.id;
    }
    EXPECT_EQ(int32_t(CtlGet72(Child(DLG_OPT_GR_ADV_GAMMA))), 1000);
    // The seven labels stand in one column, left of their controls.
    const FrameRect label = FrameGetClientRect(Child(DLG_OPT_GR_ADV_TXT_SHADOW));
    const FrameRect list = FrameGetClientRect(Child(DLG_OPT_GR_ADV_SHADOW));
    EXPECT_GT(label.right, label.left);
    EXPECT_GT(list.right, list.left);
    EXPECT_LE(label.right, list.left);
    EXPECT_GT(list.left, FrameGetClientRect(panel).left + 5);
    EXPECT_EQ(FrameGetClientRect(Child(DLG_OPT_GR_ADV_TXT_TERRAIN)).left, label.left);
}

}  // namespace
