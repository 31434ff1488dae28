// The graphics options page (see DlgOptGr.h).
#include "Ui/Pregame/DlgOptGr.h"

#include <algorithm>
#include <string>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/Const/Const.h"
#include "Client/Net/Alert.h"
#include "Engine/AgentView/AvShadow.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlSlider.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/PostProc.h"
#include "Engine/Map/Map.h"
#include "Shell/Evt.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Controls/UiCtlDlg.h"
#include "Ui/Controls/UiCtlEditSkin.h"
#include "Ui/Controls/UiCtlSlider.h"
#include "Ui/Pregame/DlgNetCancel.h"
#include "Ui/Pregame/DlgOptGrAdv.h"
#include "Ui/Pregame/UiApi.h"

namespace {

// Device properties, and the full-screen (0) and windowed (2) property sets.
enum : uint32_t {
    // Property numbers for Prop, ActiveProp and SetProp. A non-zero kPropMultiSampleOff in the
    // full-screen set means that set takes no multi-sampling: the list is hidden while it is
    // active, and Apply leaves its level alone.
    kPropMultiSampleOff = 2, kPropMultiSample = 5, kPropRefresh = 8, kPropShaderQuality = 9, kPropWidth = 10,
    kPropHeight = 11, kPropTexFilter = 12, kPropTextureLod = 13, kPropWindowedKind = 16, kPropCaps = 19,
};
// The device keeps both sets and runs one of them, so the page can change a value in the set that
// is not active.
constexpr uint32_t kSetFullScreen = 0, kSetWindowed = 2;
// Map options.
constexpr uint32_t kMapReflections = 1, kMapTerrain = 2;
// Preference entries beyond the start-up's.
constexpr uint32_t kFlagPlayerResolution = 82;

// Bits of Apply's result. Both can be set together, and ApplyChosen looks at the refusal first.
constexpr uint32_t kResultRefused = 1, kResultConfirm = 2;
constexpr uint32_t kRelayoutTimer = 0;
constexpr uint32_t kHeaderTextStyle = 8;
constexpr uint32_t kFarSideStyle = 0x8000;
constexpr uint32_t kCountdownStyle = 0x20, kRefusedStyle = 0x88020;
// An adapter lists a few hundred modes; the bound keeps a back end that
// never says "no more" from holding the page.
constexpr uint32_t kMaxAdapterModes = 4096;
// The alert when no mode can be restored: its own text, or the driver
// error's when that is empty in this build's table.
constexpr uint32_t kAlertUnrestorable = 60, kAlertDriverError = 58, kAlertLink = 6;

enum : uint32_t {
    kTextWindowed = 1351, kTextWindowedBorderless = 78864, kTextWindowedFull = 100267, kTextFullScreen = 1352,
    kTextRateNumber = 1354, kTextRateDefault = 1355, kTextRefused = 1356, kTextOk = 23, kTextKeepQuestion = 1373,
    kTextRevert = 30, kTextKeep = 1374,
};

// One multi-sample level. The capability is a bit looked for in the device's kPropCaps; 0 marks a
// level that is offered on any device.
struct MultiSample {
    uint32_t value, capability, text;
};
// Each value equals its position here. SelectMultiSample depends on that when it uses the device's
// level as an index into msIndex_.
constexpr MultiSample kMultiSamples[] = {
    {0, 0, 1360}, {1, 1024, 1361}, {2, 2048, 1362}, {3, 4096, 1363}, {4, 8192, 100268},
};
struct TextSize {
    uint32_t text;
    int32_t  tier;
};
// The list position is not the tier: tier -1 is item 0 and tier 0 is item 1. The tier is therefore
// carried as the item's value.
constexpr TextSize kTextSizes[] = {{1397, -1}, {1396, 0}, {1398, 1}, {1399, 2}};

// What each quality preset sets.
struct Preset {
    // Written by ApplyPreset to the running system and to the preferences alike.
    uint32_t terrain, reflections, shader, filter, shadow, texture, postProcess, playerResolution;
};
// The row number is the quality slider's position. The last two rows share terrain 3, so
// CurrentPreset tells them apart by reflections 3 and shadow 4; a change to those columns has to
// be carried over there.
constexpr Preset kPresets[] = {
    {1, 0, 1, 0, 1, 1, 0, 0},
    {2, 1, 2, 0, 2, 0, 0, 0},
    {3, 2, 3, 0, 3, 0, 1, 0},
    {3, 3, 3, 1, 4, 0, 1, 1},
};
constexpr int32_t kPresetCount = int32_t(std::size(kPresets));

struct Label {
    uint32_t        child, text, style;
    const char16_t* name;
};
constexpr Label kLabels[] = {
    {DLG_OPT_GR_TXT_RESOLUTION, 1350, 0, u"TxtResolution"},
    {DLG_OPT_GR_TXT_REFRESH, 1353, 0, u"TxtRefresh"},
    {DLG_OPT_GR_TXT_MULTI_SAMPLE, 1364, 0, u"TxtMultiSample"},
    {DLG_OPT_GR_TXT_SCALE, 1395, 0, u"TxtScale"},
    {DLG_OPT_GR_TXT_QUALITY, 1357, 0, u"TxtQualityLabel"},
    {DLG_OPT_GR_TXT_QUALITY_LOW, 1358, 0, u"TxtQualityLow"},
    {DLG_OPT_GR_TXT_QUALITY_HIGH, 1359, kFarSideStyle, u"TxtQualityHigh"},
};
struct List {
    uint32_t        child;
    const char16_t* name;
};
constexpr List kLists[] = {
    {DLG_OPT_GR_RESOLUTION, u"DropResolution"}, {DLG_OPT_GR_REFRESH, u"DropRefresh"},
    {DLG_OPT_GR_MULTI_SAMPLE, u"DropMultiSample"}, {DLG_OPT_GR_SCALE, u"DropScale"},
};

bool HasDevice() { return GrDeviceIsCreated() != 0; }
// Gives 0 without a device, so the page can be built and filled before one exists.
uint32_t Prop(uint32_t set, uint32_t prop) { return HasDevice() ? GrDeviceGetProp(nullptr, set, prop) : 0; }
// Windowed stands in when there is no device. Together with Prop's 0 it makes SelectCurrent settle
// on the first windowed entry.
uint32_t ActiveSet() { return HasDevice() ? GrDeviceGetActivePropSet(nullptr) : kSetWindowed; }
uint32_t ActiveProp(uint32_t prop) { return HasDevice() ? GrDeviceGetActiveProp(nullptr, prop) : 0; }
void SetProp(uint32_t set, uint32_t prop, uint32_t value) {
    if (HasDevice()) GrDeviceSetProp(nullptr, set, prop, value);
}
// Used for quality settings, which should stay the same when the player moves between window and
// full screen.
void SetBothSets(uint32_t prop, uint32_t value) {
    SetProp(kSetWindowed, prop, value);
    SetProp(kSetFullScreen, prop, value);
}

// Builds the text of a full-screen entry: 1920 and 1080 give "1920 x 1080".
std::u16string SizeText(uint32_t width, uint32_t height) {
    auto number = [](uint32_t n) {
        std::u16string s;
        // Digits come lowest first and are put in front of the earlier ones. The test at the end
        // lets 0 still produce one digit.
        do {
            s.insert(s.begin(), char16_t(u'0' + n % 10));
            n /= 10;
        } while (n);
        return s;
    };
    return number(width) + u" x " + number(height);
}

// Terrain qualities the page and the map know are 1..3; the stored choice
// allows 0..4, and a hand-edited profile can hold either end.
uint32_t ClampTerrain(uint32_t quality, const char* where) {
    if (quality >= 1 && quality <= 3) return quality;
    const uint32_t clamped = quality < 1 ? 1 : 3;
    LogMsgA(LOG_LEVEL_ERROR, "Options: %s terrain quality %u lies outside 1..3; using %u", where, quality, clamped);
    return clamped;
}

// The page object. A choice in a mode list goes through ApplyChosen to Apply, which changes the
// device and stores the mode if it was taken. Changes that need the player's word open a
// countdown, and RollBack returns to the selections Remember kept in the lists' user data. The
// quality slider takes its own path through ApplyPreset.
class CDlgOptGr : public CCtlDialog {
public:
    // Controls are created first, then filled, then set to the device's state. Remember has to
    // follow SelectCurrent, or a roll-back before the first accepted change would return to
    // entries that were never in use.
    void OnCreate(Ui::CCtlLayout*) override {
        const FrameId header = FrameCreate(frame, 0, DLG_OPT_GR_HEADER, CtlTextProc,
                                           reinterpret_cast<uintptr_t>(TextEncodeId(1349)), u"TxtHeader");
        FrameSetTextStyle(header, kHeaderTextStyle);
        for (const Label& l : kLabels)
            FrameCreate(frame, l.style, l.child, CtlTextProc, reinterpret_cast<uintptr_t>(TextEncodeId(l.text)),
                        l.name);
        for (const List& l : kLists) FrameCreate(frame, 0, l.child, UiCtlDropListSkinProc, 0, l.name);
        const CtlSliderRange range{0, kPresetCount - 1};
        FrameCreate(frame, 0, DLG_OPT_GR_QUALITY, UiCtlSliderProc, reinterpret_cast<uintptr_t>(&range),
                    u"SliderQuality");
        FrameSendMessage(Child(DLG_OPT_GR_QUALITY), CTL_SLIDER_SET_RANGE, reinterpret_cast<uintptr_t>(&range), 0);
        // Done before the advanced panel is created and the slider is set, so both start with a
        // terrain quality within 1..3.
        CheckStoredTerrain();
        FrameCreate(frame, 0, DLG_OPT_GR_ADVANCED, DlgOptGrAdvProc, 0, u"Advanced");
        for (uint32_t msg : {FRAME_MSG_FONT_SET, FRAME_MSG_INPUT_MODE, FRAME_MSG_SCREEN_SIZE})
            FrameRegisterBroadcast(frame, msg);
        FillMultiSample();
        FillTextSize();
        // SelectCurrent indexes modes_, so the modes have to be listed before it runs.
        FillModes();
        SelectCurrent();
        Remember();
        Layout();
    }

    // Message 51, before the layout places the children.
    void OnPlaced() {
        SelectCurrent();
        // While the countdown waits, the current mode is still on trial; remembering it now would
        // leave nothing to go back to.
        if (!FrameGetChild(frame, DLG_OPT_GR_COUNTDOWN)) Remember();
    }

    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t*) {
        switch (rec->msg) {
        case FRAME_MSG_FONT_SET: Relayout(); break;
        case FRAME_MSG_INPUT_MODE:
            // The level selection is taken from the device again on this input mode change.
            if (reinterpret_cast<const FrameInputModeRecord*>(w)->current == 3) SelectMultiSample();
            break;
        // Whether a text size can be chosen depends on the screen size, so the list is rebuilt and
        // shown or hidden anew.
        case FRAME_MSG_SCREEN_SIZE: FillTextSize(); break;
        case FRAME_MSG_TIMER:
            if (reinterpret_cast<const FrameTimerInfo*>(w)->timerId == kRelayoutTimer) {
                FrameKillTimer(frame, kRelayoutTimer);
                Relayout();
            }
            break;
        case FRAME_MSG_NOTIFY: OnNotify(*reinterpret_cast<const FrameNotifyRecord*>(w)); break;
        default: break;
        }
        return false;
    }

private:
    FrameId Child(uint32_t id) const { return FrameGetChild(frame, id); }

    // The list writes its index through the pointer; -1 remains when nothing is selected or the
    // list does not answer. Callers check for it before indexing.
    int32_t Selection(uint32_t list) const {
        int32_t index = -1;
        FrameSendMessage(Child(list), CTL_DROPLIST_MSG_GET_SELECTION, reinterpret_cast<uintptr_t>(&index), 0);
        return index;
    }
    uint32_t ItemValue(uint32_t list, int32_t index) const {
        CtlDropListValue v{index, 0};
        FrameSendMessage(Child(list), CTL_DROPLIST_MSG_GET_VALUE, reinterpret_cast<uintptr_t>(&v), 0);
        return v.value;
    }
    void Select(uint32_t list, int32_t index) { FrameSendMessage(Child(list), CTL_DROPLIST_MSG_SELECT, index, 0); }
    void Add(uint32_t list, const TextWord* text, uint32_t value) {
        const CtlDropListItem item{text, value};
        FrameSendMessage(Child(list), CTL_DROPLIST_MSG_ADD, reinterpret_cast<uintptr_t>(&item), 0);
    }
    void Clear(uint32_t list) { FrameSendMessage(Child(list), CTL_DROPLIST_MSG_CLEAR, 0, 0); }

    // The terrain quality the map runs with and the one stored.
    void CheckStoredTerrain() {
        // The map's running option and the stored choice are two separate values, and each is
        // corrected and written back by itself.
        const uint32_t map = MapGetOption(kMapTerrain);
        const uint32_t good = ClampTerrain(map, "the map's");
        if (good != map) MapSetOption(kMapTerrain, good);
        const int32_t stored = PrGetChoice(PR_CHOICE_TERRAIN_QUALITY);
        // A negative choice is raised to 0 before the cast. Cast directly, -1 would be a huge
        // unsigned number and end as 3, the highest quality, where 1 is the nearest.
        const uint32_t fixed = ClampTerrain(uint32_t(std::max(stored, 0)), "the stored");
        if (int32_t(fixed) != stored) PrSetChoice(PR_CHOICE_TERRAIN_QUALITY, int32_t(fixed));
    }

    // Lists the levels the active set's capabilities allow and notes in msIndex_ where each
    // landed. If only bits 1024 and 4096 are present, levels 0, 1 and 3 get positions 0, 1 and 2.
    void FillMultiSample() {
        Clear(DLG_OPT_GR_MULTI_SAMPLE);
        const uint32_t caps = ActiveProp(kPropCaps);
        int32_t next = 0;
        for (size_t i = 0; i < std::size(kMultiSamples); ++i) {
            const MultiSample& m = kMultiSamples[i];
            // A level that is not offered points at position 0, the entry with value 0, so
            // selecting it never reaches past the list.
            msIndex_[i] = 0;
            if (m.capability && !(caps & m.capability)) continue;
            Add(DLG_OPT_GR_MULTI_SAMPLE, TextEncodeId(m.text), m.value);
            msIndex_[i] = next++;
        }
        SelectMultiSample();
        // Hidden just when full screen is active and that set takes no multi-sampling.
        FrameShow(Child(DLG_OPT_GR_MULTI_SAMPLE), ActiveSet() != kSetFullScreen || Prop(kSetFullScreen, kPropMultiSampleOff) == 0);
    }
    void SelectMultiSample() {
        const uint32_t level = ActiveProp(kPropMultiSample);
        // A level beyond the table also falls back to position 0.
        Select(DLG_OPT_GR_MULTI_SAMPLE, level < std::size(kMultiSamples) ? msIndex_[level] : 0);
    }

    // Offers the text sizes on screens larger than 800 by 600 when the font tier is not automatic.
    // At exactly 800 by 600, or without a device, the list is hidden and rests on its first item.
    void FillTextSize() {
        Clear(DLG_OPT_GR_SCALE);
        for (const TextSize& t : kTextSizes) Add(DLG_OPT_GR_SCALE, TextEncodeId(t.text), uint32_t(t.tier));
        const bool shown = ActiveProp(kPropWidth) > 800 && ActiveProp(kPropHeight) > 600 && !FrameIsFontTierAutomatic();
        int32_t selected = 0;
        if (shown)
            for (size_t i = 0; i < std::size(kTextSizes); ++i)
                if (kTextSizes[i].tier == FrameGetFontSizeTier()) selected = int32_t(i);
        Select(DLG_OPT_GR_SCALE, selected);
        FrameShow(Child(DLG_OPT_GR_SCALE), shown);
    }

    // Asks the adapter for its modes by rising index until it reports no more, and fills the
    // resolution list from the result. List positions and modes_ indices are the same, and the
    // rest of the page relies on it.
    void FillModes() {
        std::vector<DlgOptGrAdapterMode> reported;
        if (HasDevice()) {
            const uint32_t kind = uint32_t(GrDeviceGetBackend(nullptr));
            for (uint32_t i = 0; i < kMaxAdapterModes; ++i) {
                DlgOptGrAdapterMode m{};
                if (!GrAdapterEnum(kind, 0, i, &m.width, &m.height, &m.bits, &m.refresh)) break;
                reported.push_back(m);
            }
        }
        modes_ = DlgOptGrBuildModes(reported);
        Clear(DLG_OPT_GR_RESOLUTION);
        const uint32_t windowedText[] = {kTextWindowed, kTextWindowedBorderless, kTextWindowedFull};
        for (size_t i = 0; i < modes_.size(); ++i) {
            const DlgOptGrMode& m = modes_[i];
            const TextWord* text =
                m.set == kSetWindowed
                    ? TextEncodeId(windowedText[m.windowedKind])
                    : TextEncodeIdArgs(kTextFullScreen, TEXT_PARAM_STR1, SizeText(m.width, m.height).c_str(),
                                       TEXT_PARAM_END);
            Add(DLG_OPT_GR_RESOLUTION, text, uint32_t(i));
        }
    }

    // Lists the rates of one entry of modes_, with 0 shown as the default rate. The old items go
    // first, so an index without a mode, such as -1 from Selection, leaves the list empty.
    void FillRefresh(int32_t entry) {
        Clear(DLG_OPT_GR_REFRESH);
        if (entry < 0 || size_t(entry) >= modes_.size()) return;
        for (uint32_t rate : modes_[size_t(entry)].refresh) {
            const TextWord* text = rate ? TextEncodeIdArgs(kTextRateNumber, TEXT_PARAM_NUM1, rate, TEXT_PARAM_END)
                                        : TextEncodeId(kTextRateDefault);
            Add(DLG_OPT_GR_REFRESH, text, rate);
        }
    }

    // The device's present state into the controls.
    void SelectCurrent() {
        const uint32_t set = ActiveSet();
        // Entry 0 is used when no entry matches, for example a full-screen size the adapter did
        // not report. It always exists, as the windowed entries come first.
        int32_t entry = 0;
        for (size_t i = 0; i < modes_.size(); ++i) {
            const DlgOptGrMode& m = modes_[i];
            if (m.set != set || m.windowedKind != Prop(set, kPropWindowedKind)) continue;
            // Sizes are compared for full screen alone: windowed entries hold 0 by 0 and would
            // never match a real window.
            if (m.set == kSetFullScreen && (m.width != Prop(set, kPropWidth) || m.height != Prop(set, kPropHeight)))
                continue;
            entry = int32_t(i);
            break;
        }
        Select(DLG_OPT_GR_RESOLUTION, entry);
        // The rate list belongs to the chosen mode, so it is filled before a rate can be selected
        // in it.
        FillRefresh(entry);
        SelectRate(entry, ActiveProp(kPropRefresh));
        // A windowed mode has no rate of its own to choose; its list holds just the default and is
        // hidden.
        FrameShow(Child(DLG_OPT_GR_REFRESH), modes_[size_t(entry)].set == kSetFullScreen);
        SelectMultiSample();
        CtlSet71(Child(DLG_OPT_GR_QUALITY), uintptr_t(CurrentPreset()));
    }
    void SelectRate(int32_t entry, uint32_t rate) {
        const std::vector<uint32_t>& rates = modes_[size_t(entry)].refresh;
        // Position 0 is the default rate, and a rate the mode does not list falls back to it.
        int32_t index = 0;
        for (size_t k = 0; k < rates.size(); ++k)
            if (rates[k] == rate) {
                index = int32_t(k);
                break;
            }
        Select(DLG_OPT_GR_REFRESH, index);
    }

    // Estimates the slider position from a few running settings. Terrain 1..3 gives 0..2; running
    // post-processing lifts the result to at least 2; reflections 3 with shadow 4 gives 3. Terrain
    // 1 with post-processing therefore shows 2, whatever the other settings are.
    int32_t CurrentPreset() {
        int32_t preset = int32_t(ClampTerrain(MapGetOption(kMapTerrain), "the map's")) - 1;
        if (preset < 2 && PostProcManagerIsInitialized()) preset = 2;
        if (MapGetOption(kMapReflections) == 3 && AvPrefsGetShadowQuality(0) == 4) preset = 3;
        return preset;
    }

    // The selections a later roll-back returns to.
    void Remember() {
        for (uint32_t list : {DLG_OPT_GR_RESOLUTION, DLG_OPT_GR_REFRESH, DLG_OPT_GR_MULTI_SAMPLE})
            FrameSetUserData(Child(list), uintptr_t(std::max(Selection(list), 0)));
    }

    // The chosen mode, rate and multi-sample level to the device; bits of
    // kResultRefused and kResultConfirm. The display preferences are stored
    // only once the device took the mode.
    uint32_t Apply() {
        if (!HasDevice()) return 0;
        const int32_t index = Selection(DLG_OPT_GR_RESOLUTION);
        // Needs a selected mode; the callers choose one before they come here.
        ASSERT(index >= 0 && size_t(index) < modes_.size());
        const DlgOptGrMode& m = modes_[size_t(index)];
        // Everything is read before the first change: a read outside a frame
        // hands the pending changes to the device, and a half-set mode must
        // not reach it.
        const uint32_t width = Prop(kSetFullScreen, kPropWidth), height = Prop(kSetFullScreen, kPropHeight);
        const uint32_t oldRate = Prop(kSetFullScreen, kPropRefresh);
        const uint32_t oldKind = Prop(kSetWindowed, kPropWindowedKind), active = ActiveSet();
        // The level is compared with that of the set being switched to, not the one running now.
        const uint32_t oldLevel = Prop(m.set, kPropMultiSample);
        const bool fullScreenSamples = Prop(kSetFullScreen, kPropMultiSampleOff) == 0;
        const int32_t r = Selection(DLG_OPT_GR_REFRESH), ms = Selection(DLG_OPT_GR_MULTI_SAMPLE);
        // The rate index is checked against the new mode's rates, and a stale or missing one means
        // 0, the default.
        const uint32_t rate = r >= 0 && size_t(r) < m.refresh.size() ? m.refresh[size_t(r)] : 0;
        const uint32_t level = ms >= 0 ? ItemValue(DLG_OPT_GR_MULTI_SAMPLE, ms) : 0;
        uint32_t result = 0;
        // A new full-screen size or rate may leave the player without a picture, so it asks for
        // confirmation; changes to the window do not.
        if (m.set == kSetFullScreen) {
            if (width != m.width || height != m.height) {
                SetProp(kSetFullScreen, kPropWidth, m.width);
                SetProp(kSetFullScreen, kPropHeight, m.height);
                result |= kResultConfirm;
            }
            if (rate != oldRate) {
                SetProp(kSetFullScreen, kPropRefresh, rate);
                result |= kResultConfirm;
            }
        } else {
            const uint32_t kind = uint32_t(index) < DLG_OPT_GR_WINDOWED_ENTRIES ? m.windowedKind : 0;
            if (kind != oldKind) SetProp(kSetWindowed, kPropWindowedKind, kind);
        }
        // The set is made active after its size and rate are in place. Going to full screen asks
        // for confirmation even when size and rate are unchanged, while going back to a window
        // does not.
        if (m.set != active) {
            GrDeviceSetActivePropSet(nullptr, m.set);
            if (m.set == kSetFullScreen) result |= kResultConfirm;
        }
        if (level != oldLevel) {
            SetProp(kSetWindowed, kPropMultiSample, level);
            // Both sets get the level so that it survives a change between window and full screen,
            // unless full screen takes none.
            if (fullScreenSamples) SetProp(kSetFullScreen, kPropMultiSample, level);
        }
        // A refusal leaves before the preferences are touched, so the stored mode is still the
        // last one the device took.
        if (!GrDeviceValidate(nullptr)) return result | kResultRefused;
        // The device runs the mode: it becomes the stored one.
        PrSetFlag(UI_PR_FLAG_WINDOWED, m.set == kSetWindowed);
        if (m.set == kSetFullScreen) {
            // The rate is read back from the device's property set, as is the multi-sample level
            // below, so the preference holds what the set contains after validation.
            PrSetValue(UI_PR_VALUE_REFRESH, Prop(kSetFullScreen, kPropRefresh));
            PrSetValue(UI_PR_VALUE_SCREEN_SIZE_X, m.width);
            PrSetValue(UI_PR_VALUE_SCREEN_SIZE_Y, m.height);
        } else {
            PrSetValue(UI_PR_VALUE_SCREEN_BORDERLESS, Prop(kSetWindowed, kPropWindowedKind));
        }
        PrSetChoice(UI_PR_CHOICE_MULTI_SAMPLE, int32_t(Prop(m.set, kPropMultiSample)));
        return result;
    }

    // Applies the selections and follows one of three ways: refused rolls back and tells the
    // player, a risky change asks with a countdown, and anything else is remembered as the new
    // state to return to.
    void ApplyChosen() {
        const uint32_t result = Apply();
        if (result & kResultRefused) {
            // False means that the client is already quitting, so no box is opened.
            if (!RollBack()) return;
            // An earlier box under the same child id is removed first; repeated refusals leave one
            // box.
            if (FrameId old = Child(DLG_OPT_GR_REFUSED)) FrameDestroy(old);
            TextWord message[256];
            const TextWord* text = TextEncodeId(kTextRefused);
            size_t n = 0;
            // Copies at most 255 words and leaves room for the terminating 0, so a longer text is
            // cut and does not run past the buffer.
            for (; text[n] && n + 1 < std::size(message); ++n) message[n] = text[n];
            message[n] = 0;
            const FrameId box = DlgMsg(frame, kRefusedStyle, DLG_OPT_GR_REFUSED, message);
            if (!FrameIsValid(box)) return;
            FrameAddHandler(box, UiCtlDlgProc, 0);
            DlgMsgSetTextId(box, DLG_MSG_SET_BUTTON5, kTextOk);
        } else if (result & kResultConfirm) {
            // A second change while one waits keeps the selections from
            // before the first: the new question replaces the old one.
            if (FrameId old = Child(DLG_OPT_GR_COUNTDOWN)) FrameDestroy(old);
            const FrameId box =
                DlgTimeout(frame, kCountdownStyle, DLG_OPT_GR_COUNTDOWN, TextEncodeId(kTextKeepQuestion),
                           DLG_OPT_GR_COUNTDOWN_SECONDS);
            if (!FrameIsValid(box)) return;
            FrameAddHandler(box, UiCtlDlgProc, 0);
            DlgMsgSetTextId(box, DLG_MSG_SET_BUTTON4, kTextRevert);
            DlgMsgSetTextId(box, DLG_MSG_SET_BUTTON6, kTextKeep);
        } else if (!Child(DLG_OPT_GR_COUNTDOWN)) {
            // While a mode waits for its answer the selections from before
            // it stay the ones to return to, whatever else changes meanwhile.
            Remember();
        }
    }

    // The remembered selections back on the device; false when the device
    // refuses them too (the client then quits).
    bool RollBack() {
        const int32_t entry = int32_t(FrameGetUserData(Child(DLG_OPT_GR_RESOLUTION)));
        ASSERT(entry >= 0 && size_t(entry) < modes_.size());
        Select(DLG_OPT_GR_RESOLUTION, entry);
        // The rates of the earlier mode have to be listed before its remembered rate index means
        // anything.
        FillRefresh(entry);
        Select(DLG_OPT_GR_REFRESH, int32_t(FrameGetUserData(Child(DLG_OPT_GR_REFRESH))));
        FrameShow(Child(DLG_OPT_GR_REFRESH), modes_[size_t(entry)].set == kSetFullScreen);
        Select(DLG_OPT_GR_MULTI_SAMPLE, int32_t(FrameGetUserData(Child(DLG_OPT_GR_MULTI_SAMPLE))));
        if (!(Apply() & kResultRefused)) return true;
        LogMsgA(LOG_LEVEL_ERROR, "Options: the earlier display mode could not be restored; the client quits");
        const char* text = ConstTxtEmbGet(kAlertUnrestorable);
        if (!text || !*text) text = ConstTxtEmbGet(kAlertDriverError);
        AlertShowMessage(text, kAlertLink);
        EvtRequestQuit();
        return false;
    }

    // Writes one row of kPresets to the running map, device, shadows and post-processing, and to
    // the preferences beside each. Position 3 sets terrain and reflections to 3, shadow to 4 and
    // turns post-processing on.
    void ApplyPreset(int32_t value) {
        if (value < 0 || value >= kPresetCount) {
            const int32_t clamped = std::clamp(value, 0, kPresetCount - 1);
            LogMsgA(LOG_LEVEL_ERROR, "Options: quality preset %d lies outside 0..3; using %d", value, clamped);
            value = clamped;
            // The slider is moved as well, so it shows the preset that is really applied.
            CtlSet71(Child(DLG_OPT_GR_QUALITY), uintptr_t(value));
        }
        const Preset& p = kPresets[value];
        MapSetOption(kMapTerrain, p.terrain);
        PrSetChoice(PR_CHOICE_TERRAIN_QUALITY, int32_t(p.terrain));
        MapSetOption(kMapReflections, p.reflections);
        PrSetChoice(PR_CHOICE_REFLECTIONS, int32_t(p.reflections));
        SetBothSets(kPropShaderQuality, p.shader);
        PrSetChoice(UI_PR_CHOICE_SHADER_QUALITY, int32_t(p.shader));
        SetBothSets(kPropTexFilter, p.filter);
        PrSetValue(UI_PR_VALUE_TEX_FILTER_MODE, p.filter);
        // Shadow quality is switched only when it differs from the running one, but the preference
        // is written either way, as the stored choice may differ from it.
        if (p.shadow != AvPrefsGetShadowQuality(0)) AvPrefsSetShadowQuality(0, p.shadow);
        PrSetChoice(PR_CHOICE_SHADOW_QUALITY, int32_t(p.shadow));
        SetBothSets(kPropTextureLod, p.texture);
        PrSetValue(PR_VALUE_TEXTURE_LOD, p.texture);
        // Post-processing is started or stopped only on a real change, so the manager is not
        // initialised twice or shut down while it is not running.
        if (p.postProcess && !PostProcManagerIsInitialized()) PostProcManagerInit();
        else if (!p.postProcess && PostProcManagerIsInitialized()) PostProcManagerShutdown();
        PrSetFlag(PR_FLAG_POST_PROCESS, p.postProcess);
        PrSetFlag(kFlagPlayerResolution, p.playerResolution);
        MapGetTerrainDetail();
        // The advanced panel shows the same settings one by one and is told to take them up again.
        FrameSendMessage(Child(DLG_OPT_GR_ADVANCED), DLG_OPT_GR_ADV_REFRESH, 0, 0);
    }

    // Label layout changes are handled first and return; the rest is sorted by the child that sent
    // it.
    void OnNotify(const FrameNotifyRecord& n) {
        const uint32_t id = n.childId, code = n.code;
        // Several labels can report in a row. The first arms a zero timer and the others find
        // relayoutPending_ set, so one layout serves them all.
        if (code == FRAME_NOTIFY_LAYOUT && id <= DLG_OPT_GR_TXT_SCALE) {
            if (!relayoutPending_) {
                relayoutPending_ = true;
                FrameSetTimer(frame, kRelayoutTimer, 0);
            }
            return;
        }
        switch (id) {
        case DLG_OPT_GR_ADVANCED:
            // Settings applied in the advanced panel can move the preset and the device state this
            // page shows, so its controls are read anew.
            if (code == DLG_OPT_GR_ADV_APPLIED) SelectCurrent();
            break;
        case DLG_OPT_GR_COUNTDOWN:
            // Keeping the mode makes the present selections the ones to return to. The other
            // result covers both the revert button and the count running out, and goes back to the
            // earlier ones.
            if (code == DLG_TIMEOUT_RESULT_KEEP) Remember();
            else if (code == DLG_TIMEOUT_RESULT_EXPIRED) RollBack();
            break;
        case DLG_OPT_GR_RESOLUTION:
            if (code == CTL_DROPLIST_CHANGED) {
                // The old rates belonged to the previous mode. They are replaced and the default
                // is selected before ApplyChosen reads the rate list.
                FillRefresh(Selection(DLG_OPT_GR_RESOLUTION));
                Select(DLG_OPT_GR_REFRESH, 0);
                const int32_t entry = Selection(DLG_OPT_GR_RESOLUTION);
                if (entry >= 0)
                    FrameShow(Child(DLG_OPT_GR_REFRESH), modes_[size_t(entry)].set == kSetFullScreen);
                ApplyChosen();
            }
            break;
        case DLG_OPT_GR_REFRESH:
        case DLG_OPT_GR_MULTI_SAMPLE:
            if (code == CTL_DROPLIST_CHANGED) ApplyChosen();
            break;
        case DLG_OPT_GR_QUALITY:
            // Follows each change of the slider, so the presets take effect while it is moved.
            if (code == CTL_SLIDER_CHANGED) ApplyPreset(int32_t(n.wparam));
            break;
        case DLG_OPT_GR_SCALE:
            if (code == CTL_DROPLIST_CHANGED) {
                const int32_t index = Selection(DLG_OPT_GR_SCALE);
                if (index < 0) break;
                // The tier was stored as an unsigned item value: -1 went in as 0xFFFFFFFF and the
                // cast brings -1 back.
                const int32_t tier = int32_t(ItemValue(DLG_OPT_GR_SCALE, index));
                FrameSetFontSizeTier(tier);
                PrSetChoice(PR_CHOICE_UI_SCALE, tier);
            }
            break;
        default: break;
        }
    }

    // Unlike Layout alone, this also has the new layout carried out at once and not at the next
    // pass.
    void Relayout() {
        Layout();
        FrameInvalidateLayout(frame);
        FrameUpdateLayout(frame);
    }

    // Clears the tree and builds it again: pairs of labels above pairs of lists, then the quality
    // slider with its end labels and the advanced panel. The left column is fixed at 300, so each
    // list stays under its label.
    void Layout() {
        layout.Clear();
        Ui::CCtlLayout& l = layout;
        l.BeginColumn(3, 0, false);
        l.AddFrame(DLG_OPT_GR_HEADER, 1, 0, true);
        l.AddGap(3, 0, 0);
        const uint32_t rows[][2] = {{DLG_OPT_GR_TXT_RESOLUTION, DLG_OPT_GR_TXT_REFRESH},
                                    {DLG_OPT_GR_RESOLUTION, DLG_OPT_GR_REFRESH},
                                    {DLG_OPT_GR_TXT_SCALE, DLG_OPT_GR_TXT_MULTI_SAMPLE},
                                    {DLG_OPT_GR_SCALE, DLG_OPT_GR_MULTI_SAMPLE}};
        for (const auto& r : rows) {
            l.BeginRow(3, 0, true);
            l.AddFrame(r[0], 0, 1, true)->SetSize({300, 0}, 2);
            l.AddFrame(r[1], 3, 1, true);
            l.EndGroup();
            l.AddGap(3, 0, 0);
        }
        l.AddFrame(DLG_OPT_GR_TXT_QUALITY, 0, 0, true);
        l.AddGap(1, 0, 0);
        l.BeginRow(3, 0, true);
        l.AddFrame(DLG_OPT_GR_TXT_QUALITY_LOW, 0, 1, true);
        l.AddFrame(DLG_OPT_GR_TXT_QUALITY_HIGH, 2, 1, true);
        l.EndGroup();
        l.AddFrame(DLG_OPT_GR_QUALITY, 3, 0, true);
        l.AddFrame(DLG_OPT_GR_ADVANCED, 3, 0, true);
        l.EndGroup();
        // Cleared here, so a later change of a label's size can arm the timer again.
        relayoutPending_ = false;
        FrameInvalidateLayout(frame);
    }

    // Parallel to the resolution list: item i is modes_[i]. It is never empty after OnCreate,
    // since the windowed entries are always added.
    std::vector<DlgOptGrMode> modes_;
    // Position in the multi-sample list by level, 0 for levels not offered.
    int32_t                   msIndex_[std::size(kMultiSamples)] = {};
    bool                      relayoutPending_ = false;
};

}  // namespace

// Turns the adapter's raw reports into the page's entries: the windowed kinds in front, then one
// entry for each full-screen size with its rates. With an empty report the windowed entries
// remain.
std::vector<DlgOptGrMode> DlgOptGrBuildModes(const std::vector<DlgOptGrAdapterMode>& adapter) {
    std::vector<DlgOptGrMode> modes;
    // Entry index and windowed kind are equal for these, which Apply uses when it compares the
    // index with DLG_OPT_GR_WINDOWED_ENTRIES.
    for (uint32_t kind = 0; kind < DLG_OPT_GR_WINDOWED_ENTRIES; ++kind)
        modes.push_back({kSetWindowed, kind, 0, 0, {0}});
    std::vector<DlgOptGrMode> full;
    for (const DlgOptGrAdapterMode& a : adapter) {
        // Keeps modes of at least 24 bits and 800 by 600. 1024 by 768 at 16 bits is dropped, 800
        // by 600 at 32 bits stays.
        if (a.bits <= 23 || a.width <= 799 || a.height <= 599) continue;
        auto it = std::find_if(full.begin(), full.end(),
                               [&](const DlgOptGrMode& m) { return m.width == a.width && m.height == a.height; });
        if (it == full.end()) {
            full.push_back({kSetFullScreen, 0, a.width, a.height, {0}});
            // Appending can move the vector's storage, so the iterator is taken again before it is
            // used.
            it = full.end() - 1;
        }
        it->refresh.push_back(a.refresh);
    }
    // Sorting starts behind the first element, so the default 0 stays in front: 75 and 60 reported
    // give 0, 60, 75. The element is there from the moment an entry is created.
    for (DlgOptGrMode& m : full) std::sort(m.refresh.begin() + 1, m.refresh.end());
    // By width, then height: 1024 by 768, 1280 by 720, 1280 by 1024.
    std::sort(full.begin(), full.end(), [](const DlgOptGrMode& a, const DlgOptGrMode& b) {
        return a.width != b.width ? a.width < b.width : a.height < b.height;
    });
    modes.insert(modes.end(), full.begin(), full.end());
    return modes;
}

uint32_t DlgOptGrProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    // The page is refreshed before the message goes on to the shared procedure. The user data is
    // tested first because the message can come while no page object is bound to the frame.
    if (rec->msg == FRAME_MSG_CLIENT_RECT && rec->frame && rec->userData && *rec->userData)
        static_cast<CDlgOptGr*>(CtlBindGet(rec))->OnPlaced();
    return CtlInstance<CDlgOptGr>::Proc(rec, wparam, lparam);
}
