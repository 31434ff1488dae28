// The advanced graphics panel (see DlgOptGrAdv.h).
#include "Ui/Pregame/DlgOptGrAdv.h"

#include <algorithm>
#include <cmath>

#include "Base/rtl/Log.h"
#include "Engine/AgentView/AvShadow.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlSlider.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrNonclient.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/PostProc.h"
#include "Engine/Map/Map.h"
#include "Shell/Options.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlEditSkin.h"
#include "Ui/Controls/UiCtlSlider.h"
#include "Ui/Pregame/UiApi.h"

namespace {

// Device properties, and the full-screen (0) and windowed (2) property sets.
enum : uint32_t { kPropGamma = 4, kPropShaderQuality = 9, kPropTexFilter = 12, kPropTextureLod = 13,
                  kPropVerticalSync = 15 };
constexpr uint32_t kSetFullScreen = 0, kSetWindowed = 2;
// Map options.
constexpr uint32_t kMapReflections = 1, kMapTerrain = 2, kMapNoLod = 3;
// Preference entries beyond the start-up's.
constexpr uint32_t kFlagPlayerResolution = 82, kValueTextureLod = 22;
// Back-end kinds.
constexpr int32_t kApiDx8 = 2, kApiDx9 = 3, kApiNone = 5;

// Items whose device state is rewritten on the next apply.
enum : uint32_t { kChangedGamma = 1, kChangedShader = 2, kChangedTexture = 4, kChangedVsync = 8,
                  // Bits kept in changed_. Items without a bit here are rewritten on every apply,
                  // while these four wait until their own control was used.
                  kChangedAll = 0xFFFFFFFFu };

constexpr uint32_t kLabelStyle = 0x20000, kLabelColour = 0xFFFFEAB8u;
constexpr uint32_t kAutoDetectStyle = 0x220000;
constexpr uint32_t kHeaderTextStyle = 8;
constexpr int32_t  kGammaDefaultSlider = 166;
constexpr uint32_t kRelayoutTimer = 0;

struct Item {
    uint32_t text, value;
};
struct ListDef {
    uint32_t    child;
    const Item* items;
    uint32_t    count;
};
// Each list pairs a text id with the value stored for it. The value need not equal the row: in
// kTexture the first row, index 0, stands for value 2, so code must select and read by value.
constexpr Item kTerrain[] = {{1389, 1}, {1390, 2}, {1391, 3}};
constexpr Item kReflect[] = {{1384, 0}, {1385, 1}, {1386, 2}, {1387, 3}};
constexpr Item kTexture[] = {{1407, 2}, {1408, 1}, {1409, 0}};
constexpr Item kShadow[] = {{1401, 0}, {1402, 1}, {1403, 2}, {1404, 3}, {100274, 4}};
constexpr Item kShader[] = {{44169, 1}, {44170, 2}, {44171, 3}};
constexpr Item kFps[] = {{1360, 0}, {78866, 1}, {78867, 2}, {78868, 3}};
// The counts are written by hand and must match the arrays above, since both the filling of the
// lists and the search by value run up to them. The order must match kListNames, which is read
// with the same index.
constexpr ListDef kLists[] = {
    {DLG_OPT_GR_ADV_TERRAIN, kTerrain, 3}, {DLG_OPT_GR_ADV_REFLECT, kReflect, 4},
    {DLG_OPT_GR_ADV_TEXTURE, kTexture, 3}, {DLG_OPT_GR_ADV_SHADOW, kShadow, 5},
    {DLG_OPT_GR_ADV_SHADER, kShader, 3},   {DLG_OPT_GR_ADV_FPS, kFps, 4},
};

struct Label {
    uint32_t        child, text;
    const char16_t* name;
};
constexpr Label kLabels[] = {
    {DLG_OPT_GR_ADV_TXT_TERRAIN, 1388, u"TxtTerrainQlty"}, {DLG_OPT_GR_ADV_TXT_REFLECT, 1383, u"TxtReflectQlty"},
    {DLG_OPT_GR_ADV_TXT_TEXTURE, 1406, u"TxtTextureQlty"}, {DLG_OPT_GR_ADV_TXT_SHADOW, 1400, u"TxtShadowQlty"},
    {DLG_OPT_GR_ADV_TXT_SHADER, 44168, u"TxtShaderQlty"},  {DLG_OPT_GR_ADV_TXT_FPS, 78865, u"TxtFps"},
    {DLG_OPT_GR_ADV_TXT_GAMMA, 1368, u"TxtGamma"},
};
constexpr const char16_t* kListNames[] = {u"CboTerrainQlty", u"CboReflectQlty", u"CboTextureQlty",
                                          u"CboShadowQlty",  u"CboShaderQlty",  u"CboFpsLimit"};
struct Check {
    uint32_t        child, text;
    const char16_t* name;
};
constexpr Check kChecks[] = {
    {DLG_OPT_GR_ADV_FORCE_FILTERING, 73189, u"ChkForceFiltering"}, {DLG_OPT_GR_ADV_POST_PROCESS, 1365, u"ChkPostProcess"},
    {DLG_OPT_GR_ADV_VSYNC, 1369, u"ChkVsync"}, {DLG_OPT_GR_ADV_PLAYER_RESOLUTION, 94122, u"ChkPlayerResolution"},
    {DLG_OPT_GR_ADV_NO_LOD, 78869, u"ChkNoLod"},
};

// Gives kApiNone while no device exists, so callers can compare kinds without testing for a device
// first.
int32_t ApiKind() { return GrDeviceIsCreated() ? GrDeviceGetBackend(nullptr) : kApiNone; }

// The default device's state; without a device (nothing to draw on yet)
// reads answer 0 and writes only reach the preferences.
uint32_t ActiveProp(uint32_t prop) { return GrDeviceIsCreated() ? GrDeviceGetActiveProp(nullptr, prop) : 0; }
// Gamma is read from the full-screen set even while the client runs in a window. The other device
// items are read from the active set.
uint32_t FullScreenProp(uint32_t prop) {
    return GrDeviceIsCreated() ? GrDeviceGetProp(nullptr, kSetFullScreen, prop) : 0;
}

// Writing both sets keeps a value in force when the display switches between window and full
// screen. Without a device nothing is written here, and the caller still stores the preference.
void SetBothSets(uint32_t prop, uint32_t value) {
    if (!GrDeviceIsCreated()) return;
    GrDeviceSetProp(nullptr, kSetWindowed, prop, value);
    GrDeviceSetProp(nullptr, kSetFullScreen, prop, value);
}

// The controls themselves hold the panel's state. Refresh loads them from the device, map, agent
// views and preferences; a notice from a control leads to Apply, which reads the controls back and
// writes everything out. Only changed_ remembers which of the gated items were touched in between.
class CDlgOptGrAdv : public CCtlDialog {
public:
    void OnCreate(Ui::CCtlLayout*) override {
        // Must be set before the check boxes are created and before Refresh, as both read it. It
        // is not updated later, so the panel keeps the back end it found at creation.
        postProcess_ = ApiKind() == kApiDx9;
        FrameSetTitle(frame, TextEncodeId(DLG_OPT_GR_ADV_TITLE));
        const FrameId header = FrameCreate(frame, 0, DLG_OPT_GR_ADV_HEADER, CtlTextProc,
                                           reinterpret_cast<uintptr_t>(TextEncodeId(1366)), u"TxtHeader");
        FrameSetTextStyle(header, kHeaderTextStyle);
        for (const Label& l : kLabels) {
            const FrameId t = FrameCreate(frame, kLabelStyle, l.child, CtlTextProc,
                                          reinterpret_cast<uintptr_t>(TextEncodeId(l.text)), l.name);
            FrameSendMessage(t, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&kLabelColour), 0);
        }
        for (size_t i = 0; i < std::size(kLists); ++i) {
            const ListDef& d = kLists[i];
            const FrameId list = FrameCreate(frame, 0, d.child, UiCtlDropListSkinProc, 0, kListNames[i]);
            // Rows are added in table order, which makes a table index equal to a row index.
            // SelectValue depends on this.
            for (uint32_t k = 0; k < d.count; ++k) {
                const CtlDropListItem item{TextEncodeId(d.items[k].text), d.items[k].value};
                FrameSendMessage(list, CTL_DROPLIST_MSG_ADD, reinterpret_cast<uintptr_t>(&item), 0);
            }
        }
        // The list is hidden but still exists, so Refresh and Apply go on reading and writing its
        // selection.
        if (ParamGetNumber(PARAM_FPS)) FrameShow(Child(DLG_OPT_GR_ADV_FPS), false);
        // The range must agree with the 0..1000 limits used by the two gamma conversions at the
        // end of the file.
        const CtlSliderRange range{0, 1000};
        FrameCreate(frame, 0, DLG_OPT_GR_ADV_GAMMA, UiCtlSliderProc, reinterpret_cast<uintptr_t>(&range),
                    u"SliderGamma");
        for (const Check& c : kChecks) {
            const FrameId box = FrameCreate(frame, CTL_BTN_CHECKBOX, c.child, UiCtlBtnProc,
                                            reinterpret_cast<uintptr_t>(TextEncodeId(c.text)), c.name);
            // Hidden rather than left out, so that Layout and SetChecked can address the child
            // whatever the back end.
            if (c.child == DLG_OPT_GR_ADV_POST_PROCESS && !postProcess_) FrameShow(box, false);
        }
        FrameCreate(frame, kAutoDetectStyle, DLG_OPT_GR_ADV_AUTO_DETECT, UiCtlBtnProc,
                    reinterpret_cast<uintptr_t>(TextEncodeId(1367)), u"BtnAutoDetect");
        const int32_t kind = ApiKind();
        if (kind == kApiDx8 || kind == kApiDx9) {
            const TextWord* text = TextEncodeIdArgs(1370, TEXT_PARAM_SEG1, TextEncodeId(kind == kApiDx8 ? 1371 : 1372),
                                                    TEXT_PARAM_END);
            FrameCreate(frame, 0, DLG_OPT_GR_ADV_INTERFACE, UiCtlHeadingTextProc, reinterpret_cast<uintptr_t>(text),
                        u"TxtInterface");
        }
        FrameRegisterBroadcast(frame, FRAME_MSG_FONT_SET);
        // Layout measures the labels and Refresh selects rows, so both come after all children are
        // made and the lists are filled.
        Layout();
        Refresh();
    }

    // Returns false for every message, including the ones acted on here, and leaves the result
    // argument untouched.
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t*) {
        switch (rec->msg) {
        case DLG_OPT_GR_ADV_REFRESH: Refresh(); break;
        case FRAME_MSG_FONT_SET: Layout(); break;
        case FRAME_MSG_TIMER:
            // The texts have come: the label cell is measured again, so the
            // tree is built anew rather than applied as it was.
            relayoutPending_ = false;
            // Ended at its first message, so that one request gives one layout pass.
            FrameKillTimer(frame, kRelayoutTimer);
            Layout();
            break;
        case FRAME_MSG_NOTIFY: OnNotify(*reinterpret_cast<const FrameNotifyRecord*>(w)); break;
        default: break;
        }
        return false;
    }

private:
    FrameId Child(uint32_t id) const { return FrameGetChild(frame, id); }
    bool    Checked(uint32_t id) const { return CtlGet72(Child(id)) != 0; }
    void    SetChecked(uint32_t id, bool on) { CtlSet71(Child(id), on ? 1 : 0); }

    // The value of a list's selected item; `fallback` when none is selected.
    uint32_t ListValue(uint32_t id, uint32_t fallback) const {
        // Starting at -1 means that an unanswered query counts as no selection and yields the
        // fallback.
        int32_t index = -1;
        FrameSendMessage(Child(id), CTL_DROPLIST_MSG_GET_SELECTION, reinterpret_cast<uintptr_t>(&index), 0);
        if (index < 0) return fallback;
        // The record carries the row index in and the row's value out.
        CtlDropListValue v{index, 0};
        FrameSendMessage(Child(id), CTL_DROPLIST_MSG_GET_VALUE, reinterpret_cast<uintptr_t>(&v), 0);
        return v.value;
    }
    // Selects the item of that value; no change when none has it.
    void SelectValue(uint32_t id, uint32_t value) {
        // Turns a value into its row through the table; for the texture list, value 2 selects row
        // 0 and value 0 selects row 2. A value outside the table sends no message, so the earlier
        // selection stays.
        for (const ListDef& d : kLists) {
            if (d.child != id) continue;
            for (uint32_t k = 0; k < d.count; ++k)
                if (d.items[k].value == value) FrameSendMessage(Child(id), CTL_DROPLIST_MSG_SELECT, k, 0);
        }
    }

    void Refresh() {
        const int32_t fps = PrGetChoice(PR_CHOICE_FPS_LIMIT);
        // A stored limit outside the table is shown at the nearest end: 7 selects value 3 and -1
        // selects value 0.
        SelectValue(DLG_OPT_GR_ADV_FPS, uint32_t(std::clamp(fps, 0, 3)));
        // Without a device this reads 0, which no shader item has, so the list is left as it was.
        SelectValue(DLG_OPT_GR_ADV_SHADER, ActiveProp(kPropShaderQuality));
        SelectValue(DLG_OPT_GR_ADV_SHADOW, AvPrefsGetShadowQuality(0));
        SelectValue(DLG_OPT_GR_ADV_TERRAIN, MapGetOption(kMapTerrain));
        SelectValue(DLG_OPT_GR_ADV_REFLECT, MapGetOption(kMapReflections));
        SelectValue(DLG_OPT_GR_ADV_TEXTURE, ActiveProp(kPropTextureLod));
        SetChecked(DLG_OPT_GR_ADV_FORCE_FILTERING, ActiveProp(kPropTexFilter) != 0);
        SetChecked(DLG_OPT_GR_ADV_POST_PROCESS, postProcess_ && PostProcManagerIsInitialized());
        SetChecked(DLG_OPT_GR_ADV_PLAYER_RESOLUTION, PrGetFlag(kFlagPlayerResolution) != 0);
        CtlSet71(Child(DLG_OPT_GR_ADV_GAMMA),
                 uintptr_t(DlgOptGrAdvSliderFromGamma(FullScreenProp(kPropGamma))));
        SetChecked(DLG_OPT_GR_ADV_VSYNC, ActiveProp(kPropVerticalSync) != 0);
        SetChecked(DLG_OPT_GR_ADV_NO_LOD, PrGetFlag(PR_FLAG_NO_LOD) != 0);
    }

    // Writes the whole panel, not just the control that was used. Lists without a selection fall
    // back to the value now in force (the frame limit to 0), so applying one item does not disturb
    // the others.
    void Apply() {
        PrSetChoice(PR_CHOICE_FPS_LIMIT, int32_t(ListValue(DLG_OPT_GR_ADV_FPS, 0)));
        UiSetFrameCap(0);
        // The fallback and the shown value come from the active set, but the write goes to both.
        // The bit keeps an apply caused by another control from copying the active set's value
        // over the other set.
        if (changed_ & kChangedShader) {
            const uint32_t v = ListValue(DLG_OPT_GR_ADV_SHADER, ActiveProp(kPropShaderQuality));
            SetBothSets(kPropShaderQuality, v);
            PrSetChoice(UI_PR_CHOICE_SHADER_QUALITY, int32_t(v));
        }
        const uint32_t shadow = ListValue(DLG_OPT_GR_ADV_SHADOW, AvPrefsGetShadowQuality(0));
        // The agent views are told only of a real change, while the preference is written in
        // either case.
        if (shadow != AvPrefsGetShadowQuality(0)) AvPrefsSetShadowQuality(0, shadow);
        PrSetChoice(PR_CHOICE_SHADOW_QUALITY, int32_t(shadow));
        const uint32_t terrain = ListValue(DLG_OPT_GR_ADV_TERRAIN, MapGetOption(kMapTerrain));
        MapSetOption(kMapTerrain, terrain);
        PrSetChoice(PR_CHOICE_TERRAIN_QUALITY, int32_t(terrain));
        const uint32_t reflect = ListValue(DLG_OPT_GR_ADV_REFLECT, MapGetOption(kMapReflections));
        MapSetOption(kMapReflections, reflect);
        PrSetChoice(PR_CHOICE_REFLECTIONS, int32_t(reflect));
        const bool noLod = Checked(DLG_OPT_GR_ADV_NO_LOD);
        MapSetOption(kMapNoLod, noLod);
        PrSetFlag(PR_FLAG_NO_LOD, noLod);
        if (changed_ & kChangedTexture) {
            const uint32_t v = ListValue(DLG_OPT_GR_ADV_TEXTURE, ActiveProp(kPropTextureLod));
            SetBothSets(kPropTextureLod, v);
            PrSetValue(kValueTextureLod, v);
        }
        const bool filter = Checked(DLG_OPT_GR_ADV_FORCE_FILTERING);
        SetBothSets(kPropTexFilter, filter);
        PrSetValue(UI_PR_VALUE_TEX_FILTER_MODE, filter);
        // On other back ends the stored preference is left alone, so a choice made under DirectX 9
        // survives a session without it.
        if (postProcess_) {
            const bool on = Checked(DLG_OPT_GR_ADV_POST_PROCESS);
            // Comparing with the manager's present state keeps repeated applies from starting or
            // stopping it twice.
            if (on && !PostProcManagerIsInitialized()) PostProcManagerInit();
            else if (!on && PostProcManagerIsInitialized()) PostProcManagerShutdown();
            PrSetFlag(PR_FLAG_POST_PROCESS, on);
        }
        MapGetTerrainDetail();
        if (changed_ & kChangedVsync) {
            const bool on = Checked(DLG_OPT_GR_ADV_VSYNC);
            SetBothSets(kPropVerticalSync, on);
            PrSetFlag(UI_PR_FLAG_VERTICAL_SYNC, on);
        }
        if (changed_ & kChangedGamma) {
            const uint32_t g = DlgOptGrAdvGammaFromSlider(int32_t(CtlGet72(Child(DLG_OPT_GR_ADV_GAMMA))));
            SetBothSets(kPropGamma, g);
            PrSetValue(UI_PR_VALUE_FULLSCREEN_GAMMA, g);
        }
        PrSetFlag(kFlagPlayerResolution, Checked(DLG_OPT_GR_ADV_PLAYER_RESOLUTION));
        // Cleared only after every gated block has run, and before the parent is told, so the
        // parent's notice arrives with all settings written and no item pending.
        changed_ = 0;
        FrameNotifyParent(frame, DLG_OPT_GR_ADV_APPLIED, 0, 0);
    }

    void AutoDetect() {
        // {force filtering, post-processing, reflections, shadows, terrain, texture detail}
        uint32_t d[6] = {};
        PrGetGraphicsDefaults(1, d);
        // A default that has no row in its list leaves that list's selection as it was. The shader
        // and frame limit lists are not given defaults; Apply writes their current selections
        // again.
        SelectValue(DLG_OPT_GR_ADV_SHADOW, d[3]);
        SelectValue(DLG_OPT_GR_ADV_TERRAIN, d[4]);
        SelectValue(DLG_OPT_GR_ADV_REFLECT, d[2]);
        SelectValue(DLG_OPT_GR_ADV_TEXTURE, d[5]);
        SetChecked(DLG_OPT_GR_ADV_FORCE_FILTERING, d[0] != 0);
        // The box may be set here on any back end, but Apply acts on it only when postProcess_ is
        // true.
        SetChecked(DLG_OPT_GR_ADV_POST_PROCESS, d[1] != 0);
        SetChecked(DLG_OPT_GR_ADV_VSYNC, true);
        SetChecked(DLG_OPT_GR_ADV_PLAYER_RESOLUTION, false);
        SetChecked(DLG_OPT_GR_ADV_NO_LOD, false);
        CtlSet71(Child(DLG_OPT_GR_ADV_GAMMA), kGammaDefaultSlider);
        // The bits must be set by hand before Apply; otherwise the new texture, vertical sync and
        // gamma settings could stay in the controls without reaching the device.
        changed_ = kChangedAll;
        Apply();
    }

    void OnNotify(const FrameNotifyRecord& n) {
        const uint32_t id = n.childId, code = n.code;
        // Several texts may report in a row, each needing a new measurement. The first starts a
        // zero-delay timer and the flag holds back further timers until it fires, so ten reports
        // give one Layout.
        if (code == 4 && id < DLG_OPT_GR_ADV_TERRAIN && !relayoutPending_) {
            relayoutPending_ = true;
            FrameSetTimer(frame, kRelayoutTimer, 0);
            return;
        }
        const bool toggled = code == 7 || code == 8;
        switch (id) {
        case DLG_OPT_GR_ADV_FORCE_FILTERING: case DLG_OPT_GR_ADV_POST_PROCESS:
        case DLG_OPT_GR_ADV_PLAYER_RESOLUTION: case DLG_OPT_GR_ADV_NO_LOD:
            // No bit is needed, as Apply rewrites these items each time.
            if (toggled) Apply();
            break;
        case DLG_OPT_GR_ADV_VSYNC:
            // The comma keeps both steps under the one condition: the bit is set first, then Apply
            // consumes it.
            if (toggled) changed_ |= kChangedVsync, Apply();
            break;
        case DLG_OPT_GR_ADV_TERRAIN: case DLG_OPT_GR_ADV_REFLECT: case DLG_OPT_GR_ADV_SHADOW: case DLG_OPT_GR_ADV_FPS:
            if (code == 6) Apply();
            break;
        case DLG_OPT_GR_ADV_TEXTURE:
            if (code == 6) changed_ |= kChangedTexture, Apply();
            break;
        case DLG_OPT_GR_ADV_SHADER:
            if (code == 6) changed_ |= kChangedShader, Apply();
            break;
        case DLG_OPT_GR_ADV_GAMMA:
            if (code == CTL_SLIDER_CHANGED) changed_ |= kChangedGamma, Apply();
            break;
        case DLG_OPT_GR_ADV_AUTO_DETECT:
            if (code == 6) AutoDetect();
            break;
        default: break;
        }
    }

    // Builds the tree from nothing each time, so it can be called again after a font change or
    // late texts. Each Begin call needs its EndGroup, or later rows would land inside the wrong
    // group.
    void Layout() {
        layout.Clear();
        Ui::CCtlLayout& l = layout;
        l.BeginColumn(3, 0, false);
        l.AddFrame(DLG_OPT_GR_ADV_HEADER, 1, 0, true);
        l.AddGap(3, 0, 0);
        float labelWidth = 0;
        // All rows share the width of the widest label, so the controls line up in one column.
        for (const Label& lb : kLabels) {
            labelWidth = std::max(labelWidth, FrameMeasure(Child(lb.child), {0, 0}).width);
        }
        // Adds 25 as spacing and caps the result at 300: a widest label of 180 gives 205, one of
        // 290 gives 300.
        labelWidth = std::min(labelWidth + 25, 300.0f);
        Ui::CLayout::SizeNode* group = l.BeginColumn(3, 0, true);
        group->SetMargins({5, 5, 5, 5});
        // Label and control child numbers, one pair per row from top to bottom. They are plain
        // numbers, so renumbering the children means changing them here and in the list of check
        // boxes below.
        const uint32_t pairs[][2] = {{1, 15}, {2, 16}, {3, 17}, {4, 18}, {5, 19}, {6, 20}, {7, 21}};
        for (const auto& p : pairs) {
            l.BeginRow(3, 0, true);
            l.AddFrame(p[0], 0, 1, true)->SetSize({labelWidth, 0}, 2);
            l.AddFrame(p[1], 3, 1, true);
            l.EndGroup();
        }
        l.EndGroup();
        for (uint32_t id : {10u, 9u, 8u, 12u, 11u, 14u}) {
            l.AddFrame(id, 0, 0, true);
            l.AddGap(3, 0, 0);
        }
        l.AddFrame(DLG_OPT_GR_ADV_INTERFACE, 0, 0, true);
        l.EndGroup();
        FrameInvalidateLayout(frame);
    }

    bool     postProcess_ = false;
    // Bits gather from notices until the next Apply, which resets them to 0.
    uint32_t changed_ = 0;
    bool     relayoutPending_ = false;
};

}  // namespace

// Maps 0..1000 linearly to a gamma of 0.5..3.5 in 16.16 fixed point. Position 0 gives 32768, 500
// gives 2.0 or 131072, and 1000 gives 229376. Positions outside the range are clamped first.
uint32_t DlgOptGrAdvGammaFromSlider(int32_t position) {
    const int32_t v = std::clamp(position, 0, 1000);
    return uint32_t(std::floor((double(v) * 3 * 0.001 + 0.5) * 65536));
}

int32_t DlgOptGrAdvSliderFromGamma(uint32_t property) {
    // Zero, which is also what the panel reads without a device, counts as gamma 1.0. That gives
    // floor(0.5 / 3 * 1000) = 166, the position auto-detect uses.
    const double g = property ? property / 65536.0 : 1.0;
    const double s = std::floor((g - 0.5) / 3 * 1000);
    // A gamma of 0.25 gives -84 and is shown at 0; 4.0 gives 1166 and is shown at 1000. Only the
    // shown position is limited, and the property itself is not rewritten here.
    if (s < 0 || s > 1000) {
        LogMsgA(LOG_LEVEL_ERROR, "Options: full-screen gamma %#x lies outside 0.5 .. 3.5; shown at the nearest end",
                property);
        return s < 0 ? 0 : 1000;
    }
    return int32_t(s);
}

uint32_t DlgOptGrAdvProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstance<CDlgOptGrAdv>::Proc(rec, wparam, lparam);
}
