// The sound options page (see DlgOptSound.h).
//
// The category volumes are fractions 0..1 in the sound system and whole
// numbers 0..100 on the sliders and in the preferences. A stored value that
// lies outside its slider's range (the store keeps the master volume
// unchecked) is brought inside it when the page opens, with a log line,
// because the slider takes only values of its range.
#include "Ui/Pregame/DlgOptSound.h"

#include <algorithm>
#include <cmath>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlImageList.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlSlider.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Sound/Snd.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlSlider.h"
#include "Ui/Controls/UiTip.h"

namespace {

// Builds the page's controls from two tables, then keeps the sliders and check boxes, the sound
// system and the stored preferences in step. OnCreate makes the children first, lays them out and
// fills them through Refresh, which reads the sound system for everything but the master volume,
// whose value comes from the preferences. A player's change arrives in OnNotify, which passes it
// to the sound system and stores the matching preference. A reset runs the other way: the sound
// system takes its defaults, these are read back into the preferences, and Refresh shows them.
constexpr uint32_t kStyle = 0x300, kCheckStyle = CTL_BTN_CHECKBOX | kStyle, kResetStyle = 0x220300;
constexpr uint32_t kHeaderTextStyle = 8;
constexpr uint32_t kIconStyle = 0x280;
constexpr int32_t  kVolumeMax = 100, kQualityMax = 4;

// A volume slider: its label, the sound system's category (none for the
// master) and the preference value.
struct Volume {
    // label and slider are child ids, while text is the string id of the words shown in the label.
    uint32_t        label, slider, text;
    const char16_t* labelName;
    const char16_t* sliderName;
    int32_t         category;  // -1: the master volume
    uint32_t        value;
};
// The order here is the order on the page. Creation, Refresh, change handling, reset and Layout
// all walk this table, so a new category volume needs a row and its child ids but no further code
// in the class.
constexpr Volume kVolumes[] = {
    {DLG_OPT_SOUND_MASTER_TEXT, DLG_OPT_SOUND_MASTER, 78870, u"TxtVolMaster", u"SliderVolMaster", -1,
     PR_VALUE_VOL_MASTER},
    {DLG_OPT_SOUND_MUSIC_TEXT, DLG_OPT_SOUND_MUSIC, 1413, u"TxtVolMusic", u"SliderVolMusic", SND_CAT_MUSIC,
     PR_VALUE_VOL_MUSIC},
    {DLG_OPT_SOUND_BACKGROUND_TEXT, DLG_OPT_SOUND_BACKGROUND, 1411, u"TxtVolBackground", u"SliderVolBackground",
     SND_CAT_BACKGROUND, PR_VALUE_VOL_BACKGROUND},
    {DLG_OPT_SOUND_EFFECT_TEXT, DLG_OPT_SOUND_EFFECT, 1412, u"TxtVolEffect", u"SliderVolEffect", SND_CAT_EFFECTS,
     PR_VALUE_VOL_EFFECT},
    {DLG_OPT_SOUND_DIALOG_TEXT, DLG_OPT_SOUND_DIALOG, 38705, u"TxtVolDialog", u"SliderVolDialog", SND_CAT_DIALOGUE,
     PR_VALUE_VOL_DIALOG},
    {DLG_OPT_SOUND_UI_TEXT, DLG_OPT_SOUND_UI, 38706, u"TxtVolUi", u"SliderVolUi", SND_CAT_INTERFACE, PR_VALUE_VOL_UI},
};

struct Check {
    uint32_t        child, text;
    const char16_t* name;
};
// This table only creates the boxes. Each one also needs its own line in Refresh and Layout and
// its own case in OnNotify.
constexpr Check kChecks[] = {
    {DLG_OPT_SOUND_BACKGROUND_OFF, 50543, u"ChkBackgroundOff"},
    {DLG_OPT_SOUND_HARDWARE_3D, 38707, u"ChkHardware3d"},
    {DLG_OPT_SOUND_EAX, 38708, u"ChkEax"},
    {DLG_OPT_SOUND_OPTIMIZE_STEREO, 83476, u"ChkOptimizeStereo"},
};

// The text naming each output kind 1..4.
uint32_t OutputText(uint32_t kind) {
    constexpr uint32_t kTexts[] = {83472, 83473, 83474, 83475};
    // kind is unsigned, so 0 must be ruled out before kind - 1, which would wrap. Kind 2 gives
    // 83473; 0 and 5 both give the fallback 83471.
    return kind >= 1 && kind <= 4 ? kTexts[kind - 1] : 83471;
}

// A stored slider value brought inside [lo, hi]; a value outside is logged
// and stored back inside.
int32_t StoredInRange(uint32_t value, int32_t lo, int32_t hi, const char* what) {
    // The stored bits are read as a signed number, so 0xFFFFFFFF counts as -1 and is raised to lo
    // instead of being cut down to hi.
    const int64_t v = int64_t(int32_t(PrGetValue(value)));
    if (v >= lo && v <= hi) return int32_t(v);
    const int32_t fixed = int32_t(std::clamp<int64_t>(v, lo, hi));
    LogMsgA(LOG_LEVEL_ERROR, "Options: the stored %s %lld lies outside %d to %d; %d is used", what,
            static_cast<long long>(v), lo, hi, fixed);
    // Storing the corrected value means the next opening finds it in range and logs nothing. With
    // a range of 0 to 100, a stored 150 becomes 100 here.
    PrSetValue(value, uint32_t(fixed));
    return fixed;
}

// Rounding is needed because a fraction such as 0.7f lies just below 0.7: times 100 it is about
// 69.999999, which plain truncation would turn into 69, moving the slider a step down after a save
// and reload.
int32_t Percent(float fraction) { return std::clamp(int32_t(std::lround(double(fraction) * 100.0)), 0, kVolumeMax); }

class CDlgOptSound : public CCtlDialog {
public:
    // Children have to exist before Layout and Refresh run, since both address them by child id.
    void OnCreate(Ui::CCtlLayout*) override {
        FrameSetTextStyle(Text(DLG_OPT_SOUND_HEADER, TextEncodeId(1410), u"TxtHeader"), kHeaderTextStyle);
        const CtlSliderRange volumes{0, kVolumeMax};
        for (const Volume& v : kVolumes) {
            Text(v.label, TextEncodeId(v.text), v.labelName);
            FrameCreate(frame, kStyle, v.slider, UiCtlSliderProc, reinterpret_cast<uintptr_t>(&volumes), v.sliderName);
        }
        Text(DLG_OPT_SOUND_QUALITY_HEADER, TextEncodeId(1414), u"TxtQualityHeader");
        Text(DLG_OPT_SOUND_QUALITY_EXPLAIN, TextEncodeId(50541), u"TxtQualityExplain");
        Text(DLG_OPT_SOUND_QUALITY_TEXT, TextEncodeId(50542), u"TxtQuality");
        const CtlSliderRange quality{0, kQualityMax};
        FrameCreate(frame, kStyle, DLG_OPT_SOUND_QUALITY, UiCtlSliderProc, reinterpret_cast<uintptr_t>(&quality),
                    u"SliderQuality");
        for (const Check& c : kChecks)
            FrameCreate(frame, kCheckStyle, c.child, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(c.text)),
                        c.name);
        // The output kind is read once, while the page is built. Refresh does not touch this text,
        // so it keeps naming the output found at creation.
        const TextWord* output = TextEncodeIdArgs(83470, TEXT_PARAM_SEG1, TextEncodeId(OutputText(SndGetOutputKind())),
                                                  TEXT_PARAM_END);
        Text(DLG_OPT_SOUND_OUTPUT, output, u"TxtOutput");
        FrameCreate(frame, kResetStyle, DLG_OPT_SOUND_RESET, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(22)),
                    u"BtnReset");
        CreateAddonIcon();
        Layout();
        Refresh();
    }

    // Releases the icon sheet that CreateAddonIcon may have opened. Clearing the handle makes a
    // second call do nothing.
    void TearDown() {
        if (icons_) HandleClose(icons_);
        icons_ = nullptr;
    }

    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t*) {
        switch (rec->msg) {
        // The gaps are measured in font heights, so a new font needs the whole layout rebuilt, not
        // just invalidated.
        case FRAME_MSG_FONT_SET: Layout(); break;
        case FRAME_MSG_TIMER: FrameInvalidateLayout(frame); break;
        case FRAME_MSG_NOTIFY: OnNotify(*reinterpret_cast<const FrameNotifyRecord*>(w)); break;
        default: break;
        }
        return false;
    }

private:
    FrameId Child(uint32_t id) const { return FrameGetChild(frame, id); }
    FrameId Text(uint32_t id, const TextWord* text, const char16_t* name) {
        return FrameCreate(frame, kStyle, id, CtlTextProc, reinterpret_cast<uintptr_t>(text), name);
    }
    bool Checked(uint32_t id) const { return CtlGet72(Child(id)) != 0; }
    void SetChecked(uint32_t id, bool on) { CtlSet71(Child(id), on ? 1 : 0); }
    void SetSlider(uint32_t id, int32_t value) { CtlSet71(Child(id), uintptr_t(value)); }

    void CreateAddonIcon() {
        uint32_t cell = 0, tip = 0;
        // A status without an icon ends here, before the sheet is opened or the child is made, so
        // icons_ stays null.
        if (!DlgOptSoundAddonIcon(SndGetAddonMusicStatus(), &cell, &tip)) return;
        char16_t name[4];
        FileNameFromId(DLG_OPT_SOUND_ADDON_ICONS, name);
        icons_ = FrameImageListCreateNamed(0, 7, 0, 64, 64, 128, 128, name, 4);
        const FrameId icon = FrameCreate(frame, kIconStyle, DLG_OPT_SOUND_ADDON, CtlImageListProc, 0, u"SonarisStatus");
        FrameSetLayer(icon, 1);
        // If the sheet could not be opened, the child still exists and still gets its tooltip; it
        // just receives no picture.
        if (icons_) {
            const CtlImageListCell c{icons_, cell};
            FrameSendMessage(icon, CTL_IMAGELIST_MSG_SET, reinterpret_cast<uintptr_t>(&c), 0);
        }
        FrameSetMouseMask(icon, FRAME_MOUSE_HOVER, 0);
        UiTipSetText(icon, 0, TextEncodeId(tip));
    }

    void Refresh() {
        // The master volume is taken from the preferences, unlike the category volumes below.
        // Whoever changes it must therefore store it before calling Refresh, as Reset does.
        SetSlider(DLG_OPT_SOUND_MASTER, StoredInRange(PR_VALUE_VOL_MASTER, 0, kVolumeMax, "master volume"));
        for (const Volume& v : kVolumes)
            if (v.category >= 0) SetSlider(v.slider, Percent(SndGetCategoryVolume(uint32_t(v.category))));
        // The box says the opposite of the setting: it is checked when global focus is off.
        // OnNotify inverts in the same way when it writes.
        SetChecked(DLG_OPT_SOUND_BACKGROUND_OFF, !SndGetGlobalFocus());
        SetSlider(DLG_OPT_SOUND_QUALITY, std::clamp(SndGetQuality(), 0, kQualityMax));
        // EAX hangs on hardware 3D: its box is shown only when the output supports both and
        // hardware 3D is switched on. Without hardware support hardwareOn is false, so both boxes
        // end up hidden and unchecked.
        const bool hardware = SndSupportsHardware3d() != 0;
        const bool hardwareOn = hardware && SndGetHardware3d();
        FrameShow(Child(DLG_OPT_SOUND_HARDWARE_3D), hardware);
        SetChecked(DLG_OPT_SOUND_HARDWARE_3D, hardwareOn);
        const bool eax = hardwareOn && SndSupportsEax() != 0;
        FrameShow(Child(DLG_OPT_SOUND_EAX), eax);
        SetChecked(DLG_OPT_SOUND_EAX, eax && SndGetEax());
        FrameShow(Child(DLG_OPT_SOUND_OPTIMIZE_STEREO), true);
        SetChecked(DLG_OPT_SOUND_OPTIMIZE_STEREO, SndGetOptimizeStereo());
    }

    void OnVolume(const Volume& v, int32_t value) {
        value = std::clamp(value, 0, kVolumeMax);
        // The whole number becomes a fraction for the sound system, 35 giving about 0.35, while
        // the whole number itself is stored, so the preference takes on no rounding error.
        if (v.category < 0) SndSetMasterVolume(float(value) * 0.01f);
        else SndSetCategoryVolume(uint32_t(v.category), float(value) * 0.01f);
        PrSetValue(v.value, uint32_t(value));
    }

    void Reset() {
        // This has to come first, because the lines below copy the sound system's values into the
        // preferences and would otherwise save the old settings.
        SndResetSettings();
        SndSetMasterVolume(1.0f);
        PrSetFlag(PR_FLAG_SOUND_OPTIMIZE_STEREO, SndGetOptimizeStereo());
        // Without hardware 3D or EAX on this output the player cannot see or
        // change those switches, so their stored values stay as they are.
        if (SndSupportsHardware3d()) PrSetFlag(PR_FLAG_SOUND_HARDWARE_3D, SndGetHardware3d());
        if (SndSupportsEax()) PrSetFlag(PR_FLAG_SOUND_EAX, SndGetEax());
        PrSetFlag(PR_FLAG_SOUND_GLOBAL_FOCUS, SndGetGlobalFocus());
        // The master row has category -1 and is skipped by the loop below, so its 100, matching
        // the 1.0 set above, is stored by hand.
        PrSetValue(PR_VALUE_VOL_MASTER, 100);
        for (const Volume& v : kVolumes)
            if (v.category >= 0) PrSetValue(v.value, uint32_t(Percent(SndGetCategoryVolume(uint32_t(v.category)))));
        PrSetValue(PR_VALUE_SOUND_QUALITY, uint32_t(SndGetQuality()));
        Refresh();
    }

    void OnNotify(const FrameNotifyRecord& n) {
        // Check boxes report code 7 when switched on and 8 when switched off. Other codes leave
        // toggled false and change nothing.
        const bool toggled = n.code == 7 || n.code == 8;
        const bool on = n.code == 7;
        // A slider from the table is finished here whatever its code, so the switch below sees
        // only the remaining children.
        for (const Volume& v : kVolumes)
            if (n.childId == v.slider) {
                if (n.code == CTL_SLIDER_CHANGED) OnVolume(v, int32_t(n.wparam));
                return;
            }
        switch (n.childId) {
        case DLG_OPT_SOUND_QUALITY:
            if (n.code == CTL_SLIDER_CHANGED) {
                const int32_t q = std::clamp(int32_t(n.wparam), 0, kQualityMax);
                SndSetQuality(q);
                PrSetValue(PR_VALUE_SOUND_QUALITY, uint32_t(q));
            }
            break;
        case DLG_OPT_SOUND_BACKGROUND_OFF:
            if (toggled) {
                SndSetGlobalFocus(!on);
                PrSetFlag(PR_FLAG_SOUND_GLOBAL_FOCUS, on ? 0 : 1);
            }
            break;
        case DLG_OPT_SOUND_HARDWARE_3D:
            if (toggled) {
                if (on) FrameShow(Child(DLG_OPT_SOUND_EAX), SndSupportsEax() != 0);
                else {
                    // Without hardware 3D the EAX box has no meaning, so it is hidden and
                    // unchecked. This branch writes no EAX preference itself.
                    FrameShow(Child(DLG_OPT_SOUND_EAX), false);
                    SetChecked(DLG_OPT_SOUND_EAX, false);
                }
                SndSetHardware3d(on);
                PrSetFlag(PR_FLAG_SOUND_HARDWARE_3D, on);
            }
            break;
        case DLG_OPT_SOUND_EAX:
            if (toggled) {
                SndSetEax(on);
                PrSetFlag(PR_FLAG_SOUND_EAX, on);
            }
            break;
        case DLG_OPT_SOUND_OPTIMIZE_STEREO:
            if (toggled) {
                SndSetOptimizeStereo(on);
                PrSetFlag(PR_FLAG_SOUND_OPTIMIZE_STEREO, on);
            }
            break;
        case DLG_OPT_SOUND_RESET:
            if (n.code == 6) Reset();
            break;
        default: break;
        }
    }

    void Layout() {
        // Layout runs again on each font change, so the earlier entries are cleared first;
        // otherwise every child would be added a second time.
        layout.Clear();
        Ui::CCtlLayout& l = layout;
        const float gap = FrameGetFontHeight(frame) * 0.5f;
        l.BeginColumn(3, 0, false);
        l.AddFrame(DLG_OPT_SOUND_HEADER, 1, 0, true);
        l.AddGap(gap, 0, 0);
        for (const Volume& v : kVolumes) {
            l.AddFrame(v.label, 0, 0, true);
            l.AddFrame(v.slider, 3, 0, true);
            l.AddGap(gap, 0, 0);
        }
        l.AddFrame(DLG_OPT_SOUND_BACKGROUND_OFF, 0, 0, true);
        l.AddGap(gap, 0, 0);
        // These are the quality header, its explanation and the slider's label, in that order
        // above the slider.
        for (uint32_t id : {14u, 15u, 16u}) l.AddFrame(id, 0, 0, true);
        l.AddFrame(DLG_OPT_SOUND_QUALITY, 3, 0, true);
        l.AddGap(gap, 0, 0);
        l.AddFrame(DLG_OPT_SOUND_HARDWARE_3D, 0, 0, true);
        // The row with its leading gap of 20 indents the EAX box under hardware 3D, the switch it
        // depends on.
        l.BeginRow(0, 0, true);
        l.AddGap(20, 0, 0);
        l.AddFrame(DLG_OPT_SOUND_EAX, 0, 0, true);
        l.EndGroup();
        l.AddGap(gap, 0, 0);
        l.AddFrame(DLG_OPT_SOUND_OPTIMIZE_STEREO, 0, 0, true);
        l.AddGap(gap, 0, 0);
        l.AddFrame(DLG_OPT_SOUND_OUTPUT, 0, 0, true);
        l.AddFrame(DLG_OPT_SOUND_RESET, 0, 0, true);
        l.AddFrame(DLG_OPT_SOUND_ADDON, 0, 0, true);
        l.EndGroup();
        FrameInvalidateLayout(frame);
    }

    HFrameImageList icons_ = nullptr;
};

}  // namespace

bool DlgOptSoundAddonIcon(uint32_t status, uint32_t* cell, uint32_t* text) {
    // The outputs are written only for statuses 1 to 3; otherwise they keep the caller's values.
    // Status 2 gives cell 3 and text 482.
    switch (status) {
    case 1: *cell = 1, *text = 481; return true;
    case 2: *cell = 3, *text = 482; return true;
    case 3: *cell = 0, *text = 483; return true;
    default: return false;
    }
}

uint32_t DlgOptSoundProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstance<CDlgOptSound>::Proc(rec, wparam, lparam);
}
