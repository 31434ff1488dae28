/*
 * Runs the developer side of the game view: it binds a fixed set of keys, turns each press into a
 * debug action, and answers the broadcasts for the skill log and the examine mode. Key presses go
 * through one switch that needs instance flag 8 and an exact modifier match. Modes that other view
 * code can see live in the view flags word, while toggles that belong to the engine are remembered
 * in a file-level state that the reset undoes. The skill broadcasts are registered just while the
 * log is on, apart from the notes subscribed separately.
 */
#include "Ui/Game/GmViewDev.h"

#include <iterator>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Const/ConstSkill.h"
#include "Client/State/CharCli.h"
#include "Client/State/CommCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Agent/Agent.h"
#include "Engine/AgentView/AvFacade.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Gr/GrCloth.h"
#include "Engine/Gr/PostProc.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapViewApi.h"
#include "Engine/Model/Model.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Ui/Controls/DlgDevSound.h"
#include "Ui/Controls/UiCtlDlg.h"
#include "Ui/Game/Camera/GmCam.h"
#include "Ui/Game/GmContext.h"
#include "Ui/Game/GmView.h"
#include "Ui/Game/GmViewInput.h"
#include "Ui/Game/GmWalk.h"

namespace {
constexpr const char* kSource = "GmView";
// The codes bound by GmViewDevBindKeys. A new case in GmViewDevKey also needs its code here, or
// the view has no developer binding for it.
constexpr uint32_t    kKeys[] = {65, 68, 69, 70, 75, 76, 79, 80, 82, 83, 84, 86, 90,
                                 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 26, 27};
constexpr uint32_t    kNotes[] = {GM_VIEW_NOTE_INSTANCE_FLAGS, GM_VIEW_NOTE_EXAMINE_KEY, GM_VIEW_NOTE_EXAMINE_TOGGLE,
                                  GM_VIEW_NOTE_TARGET};
constexpr uint32_t    kPointList = 1;
constexpr uint32_t    kPresets = 9;
constexpr uint32_t    kTextLiteral = 8;     // a literal text argument
constexpr uint32_t    kTextNoName = 3;      // the name of an agent that is not valid
constexpr uint32_t    kChatLineSystem = 10;
constexpr uint32_t    kSkillTextKind = 5;
constexpr uint32_t    kDevSoundStyle = 32, kDevSoundChrome = 65;

struct Preset {
    float blur, scale, a, b, c, tint;
};
// The row index is also the index given to GmGetColorPreset, so rows can't be reordered alone.
// Strength scales blur, a, tint and the part of scale above 1; b and c are passed on as they are.
constexpr Preset kPresetTable[kPresets] = {
    {0.6f, 1.01f, 0.015f, 3.4f, 2.0f, 0.75f},   {0.8f, 1.02f, 0.04f, 0.7576f, 1.0f, 0.0f},
    {0.6f, 1.01f, 0.01f, 2.5757f, 0.5f, 1.0f},  {0.6f, 1.01f, 0.01f, 1.7575f, 0.5f, 1.0f},
    {0.8f, 1.02f, 0.04f, 1.2f, 2.0f, 1.0f},     {0.9f, 1.04f, 0.04f, 0.7576f, 1.0f, 0.0f},
    {0.7f, 1.04f, 0.02f, 1.6f, 1.0f, 0.75f},    {0.6f, 1.01f, 0.01f, 0.7576f, 0.5f, 1.0f},
    {0.6f, 1.01f, 0.01f, 0.7576f, 0.5f, 1.0f},
};

// The engine switches below are set, not flipped, so their current position is remembered here. A
// preset of -1 means that no screen effect is selected.
struct DevState {
    int32_t listIndex = 0;
    int32_t preset = -1;
    bool    fullDetail = false;
    bool    clothDebug = false;
} s_dev;

bool Has(uint32_t flag) { return (GmViewGetFlags() & flag) != 0; }

// The frame tree itself holds the open or closed state: an existing child with this id is
// destroyed, otherwise one is created. The text dialog's form is applied to the view, not to the
// dialog, and so only after the child exists.
void ToggleDialog(FrameId view, uint32_t childId, bool sound) {
    if (const FrameId open = FrameGetChild(view, childId)) {
        FrameDestroy(open);
        return;
    }
    const FrameId dlg = sound ? GmViewCreateChild(view, kDevSoundStyle, childId, 0, DlgDevSoundProc, 0, nullptr)
                              : GmViewCreateChild(view, 0, childId, 0, DlgDevTextProc, 0, u"DevText");
    if (!dlg) return;
    FrameAddHandler(dlg, UiCtlDlgProc, sound ? kDevSoundChrome : 0);
    if (!sound) FrameApplyForm(view, u"GmView-Dialog");
}

void StepPointList(int32_t step) {
    const int32_t n = int32_t(MapGetPointListCount(kPointList));
    if (n <= 0) return;
    // The second modulo wraps negative results, as % keeps the sign in C++: with 5 points, index 0
    // and step -1 give (-1 + 5) % 5 = 4. It also brings an index left from a longer list back into
    // range.
    s_dev.listIndex = ((s_dev.listIndex + step) % n + n) % n;
    GmWalkDevSendListPoint(uint32_t(s_dev.listIndex));
}

// Cycles -1, 0 .. 8, then back to -1. In the off step the preset argument 0 merely satisfies the
// range check; the zero intensity is what fades the effect out.
void NextPreset() {
    if (s_dev.preset >= int32_t(kPresets) - 1) {
        s_dev.preset = -1;
        GmViewScreenEffect(0, 0.0f);
        return;
    }
    ++s_dev.preset;
    GmViewScreenEffect(uint32_t(s_dev.preset), 1.0f);
}

// Clears every key of the view first, so bindings that no longer apply disappear and none is added
// twice.
void RebindKeys(FrameId view) {
    FrameUnbindAllKeys(view);
    GmViewBindActions(view);
}

// Flips the preference while key 68 is held; GmViewDevKeyUp flips it back. The view flag makes a
// second press before the release do nothing, which would otherwise undo the flip. The key is
// rebound with the hold flags for the duration, and the release restores the normal binding.
void ConciseEngage(FrameId view) {
    if (Has(GM_VIEW_FLAG_CONCISE_TOGGLE)) return;
    LogMsgA(0, "Engaging quick-toggle of concise skill descriptions.");
    PrSetFlag(GM_VIEW_DEV_PREF_CONCISE, PrGetFlag(GM_VIEW_DEV_PREF_CONCISE) ? 0 : 1);
    GmViewSetFlags(GM_VIEW_FLAG_CONCISE_TOGGLE, 0);
    FrameUnbindKey(view, 68, GM_VIEW_DEV_BIND_FLAGS);
    FrameBindKey(view, 68, GM_VIEW_DEV_HOLD_FLAGS);
}

// Registration and flag change together, so skill broadcasts reach the view for the log only while
// it is on. The loop relies on the skill codes being contiguous.
void ToggleSkillLog(FrameId view) {
    const bool on = !Has(GM_VIEW_FLAG_SKILL_LOG);
    for (uint32_t code = GM_VIEW_NOTE_SKILL_CANCELED; code <= GM_VIEW_NOTE_SKILL_WARMING; ++code) {
        if (on) FrameRegisterBroadcast(view, code);
        else FrameUnregisterBroadcast(view, code);
    }
    if (on) GmViewSetFlags(GM_VIEW_FLAG_SKILL_LOG, 0);
    else GmViewSetFlags(0, GM_VIEW_FLAG_SKILL_LOG);
}

// The payload is two words, agent then skill. The verb is picked by the code's distance from the
// first skill code, so the table must keep the order of the codes. A skill without a definition or
// name still gives a line, ending after the verb.
void SkillEvent(uint32_t code, const uint32_t* payload) {
    static const char16_t* const kVerbs[] = {u" canceled ", u" executed ", u" used ", u" was interrupted while using ",
                                             u" is warming up "};
    ASSERT_AT(code >= GM_VIEW_NOTE_SKILL_CANCELED && code <= GM_VIEW_NOTE_SKILL_WARMING, kSource, 5894);
    const uint32_t agent = payload[0], skill = payload[1];
    const TextWord* name = AvIsAgentValid(agent) ? CharCliCharacterGetName(agent) : nullptr;
    if (!name) name = TextEncodeId(kTextNoName);
    const TextWord* verb = TextEncodeIdArgs(kTextLiteral, TEXT_PARAM_STR1, kVerbs[code - GM_VIEW_NOTE_SKILL_CANCELED],
                                            TEXT_PARAM_END);
    const SkillDef* def = ConstSkillGet(skill);
    const TextWord* text = TextConcat(name, verb);
    if (def && def->nameText) text = TextConcatId(text, def->nameText);
    CommCliPostText(kSkillTextKind, text);
}

void Examine() {
    if (!MsCliTestInstanceFlag8()) return;
    const uint32_t agent = AvGetTargetOrCandidate();
    if (!agent) return;
    // Large enough for the longest case: 10 characters of command, 10 digits of a 32-bit id and
    // the terminator make 21.
    char16_t line[32];
    StrPrintf(line, 32, u"/.examine %u", agent);
    CommCliSendChat(line, agent);
}

void ExamineToggle() {
    if (!MsCliTestInstanceFlag8()) return;
    if (Has(GM_VIEW_FLAG_EXAMINE)) GmViewSetFlags(0, GM_VIEW_FLAG_EXAMINE);
    else GmViewSetFlags(GM_VIEW_FLAG_EXAMINE, 0);
    // The flag is read again after the change, so the message names the new mode.
    const char16_t* said = Has(GM_VIEW_FLAG_EXAMINE) ? u"Examine mode enabled." : u"Examine mode disabled.";
    CommCliPostText(kChatLineSystem, TextEncodeIdArgs(kTextLiteral, TEXT_PARAM_STR1, said, TEXT_PARAM_END));
}
}  // namespace

const uint32_t* GmViewDevKeyCodes(uint32_t* count) {
    *count = uint32_t(std::size(kKeys));
    return kKeys;
}

void GmViewDevBindKeys(FrameId view) {
    for (uint32_t code : kKeys) FrameBindKey(view, code, GM_VIEW_DEV_BIND_FLAGS);
}

// Returns 1 when the key was consumed and 0 to leave it to others. Callers must have checked
// instance flag 8 beforehand.
uint32_t GmViewDevKey(FrameId view, uint32_t code, uint32_t modifiers) {
    ASSERT_AT(MsCliTestInstanceFlag8(), kSource, 2379);
    if (modifiers != GM_VIEW_DEV_MODIFIERS) return 0;
    switch (code) {
    case 26: StepPointList(-1); return 1;
    case 27: StepPointList(1); return 1;
    case 33: MapToggleDebugView(); return 1;
    case 34:
        s_dev.fullDetail = !s_dev.fullDetail;
        ModelForceFullDetail(s_dev.fullDetail ? 1 : 0);
        ModelSuppressImpostors(s_dev.fullDetail ? 1 : 0);
        return 1;
    case 35: ModelToggleAnimDebug(); return 1;
    case 36: ToggleDialog(view, GM_VIEW_DEV_CHILD_SOUND, true); return 1;
    case 37: ToggleDialog(view, GM_VIEW_DEV_CHILD_TEXT, false); return 1;
    case 38: NextPreset(); return 1;
    case 39: MapDevStep(); return 1;
    case 40:
        s_dev.clothDebug = !s_dev.clothDebug;
        GrClothSetDebug(s_dev.clothDebug ? 1 : 0);
        return 1;
    case 41: CommCliSendChat(u"/.write", 0); return 1;
    case 68: ConciseEngage(view); return 1;
    case 69: return 1;
    case 70:
        // The request changes before the rebuild, so GmViewBindActions already runs under the new
        // camera mode.
        GmCamSetRequest(GM_CAM_REQUEST_FREE_FLY, GmCamGetRequest(GM_CAM_REQUEST_FREE_FLY) ? 0 : 1);
        RebindKeys(view);
        return 1;
    case 75: MapToggleDevFlag(); return 1;
    case 76: ToggleSkillLog(view); return 1;
    case 79: MapDevAction(); return 1;
    case 80: {
        const uint8_t colour[4] = {0, 0, 255, 96};
        MapDevColor(colour);
        return 1;
    }
    case 83: AgTrackReset(); return 1;
    case 84:
        if (const GmViewState* st = GmViewGetState()) GmWalkDevSendPoint(Vec2{st->pointer[0], st->pointer[1]});
        return 1;
    case 86:
        // Any value other than 1 becomes 1; only 1 goes to 0.
        MapSetOption(0, MapGetOption(0) == 1 ? 0 : 1);
        MapReportOcclusion();
        return 1;
    case 90: CommCliSendChat(u"/.hotkey 1 4", 0); return 1;
    default: return 0;  // 82 is bound but falls through; 42 and 65 need services the tree lacks
    }
}

// Ends the hold begun by ConciseEngage. The modifiers are not looked at, so letting go of them
// before the key doesn't prevent the restore.
uint32_t GmViewDevKeyUp(FrameId view, uint32_t code, uint32_t) {
    ASSERT_AT(MsCliTestInstanceFlag8(), kSource, 2608);
    if (code != 68 || !Has(GM_VIEW_FLAG_CONCISE_TOGGLE)) return 0;
    LogMsgA(0, "Disengaging quick-toggle of concise skill descriptions.");
    PrSetFlag(GM_VIEW_DEV_PREF_CONCISE, PrGetFlag(GM_VIEW_DEV_PREF_CONCISE) ? 0 : 1);
    GmViewSetFlags(0, GM_VIEW_FLAG_CONCISE_TOGGLE);
    FrameUnbindKey(view, 68, GM_VIEW_DEV_HOLD_FLAGS);
    FrameBindKey(view, 68, GM_VIEW_DEV_BIND_FLAGS);
    return 1;
}

// The preset must be 0..8 even when fading out, as the check comes first. Without an initialised
// post-processing manager the call does nothing.
void GmViewScreenEffect(uint32_t preset, float intensity) {
    ASSERT_AT(preset < kPresets, kSource, __LINE__);
    if (!PostProcManagerIsInitialized()) return;
    if (intensity == 0) {
        PostProcManagerFadeOut(1.0f);
        return;
    }
    const Preset& p = kPresetTable[preset];
    // Preset 0 responds linearly, the others by the square: intensity 0.5 gives k = 0.25, so
    // preset 2 gets blur 0.15, scale 1.0025 and tint 0.25.
    const float k = preset == 0 ? intensity : intensity * intensity;
    const GmColorPreset& c = GmGetColorPreset(preset);
    const uint32_t colour = 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
    PostProcManagerSetBlur(p.blur * k, (p.scale - 1.0f) * k + 1.0f);
    PostProcManagerSetTint(colour, p.tint * k, 1.0f);
    PostProcManagerSetBlurVector(p.a * k, p.b, p.c);
    PostProcManagerFadeIn(1.0f);
}

int32_t GmViewDevPreset() { return s_dev.preset; }

// Undoes just the engine switches turned on from here. This must precede the clearing of the
// state, which is the sole record of them.
void GmViewDevReset() {
    if (s_dev.fullDetail) {
        ModelForceFullDetail(0);
        ModelSuppressImpostors(0);
    }
    if (s_dev.clothDebug) GrClothSetDebug(0);
    s_dev = DevState{};
}

void GmViewDevSubscribe(FrameId view, bool on) {
    for (uint32_t code : kNotes) {
        if (on) FrameRegisterBroadcast(view, code);
        else FrameUnregisterBroadcast(view, code);
    }
}

// Returns true when the message is consumed; the result word is 0 either way. Skill codes are
// consumed even with the log off or a null payload.
bool GmViewDevMessage(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
    *result = 0;
    const uint32_t code = rec->msg;
    if (code >= GM_VIEW_NOTE_SKILL_CANCELED && code <= GM_VIEW_NOTE_SKILL_WARMING) {
        if (w && Has(GM_VIEW_FLAG_SKILL_LOG)) SkillEvent(code, reinterpret_cast<const uint32_t*>(w));
        return true;
    }
    switch (code) {
    case GM_VIEW_NOTE_INSTANCE_FLAGS:
        // The developer bindings follow instance flag 8; without it the
        // examine mode ends.
        if (!MsCliTestInstanceFlag8()) GmViewSetFlags(0, GM_VIEW_FLAG_EXAMINE);
        RebindKeys(rec->frame);
        return false;  // others rebuild what is theirs
    case GM_VIEW_NOTE_EXAMINE_TOGGLE: ExamineToggle(); return true;
    case GM_VIEW_NOTE_EXAMINE_KEY: Examine(); return true;
    case GM_VIEW_NOTE_TARGET:
        // Examine would also accept a mere candidate, so the target is tested first: clearing the
        // target sends no command.
        if (Has(GM_VIEW_FLAG_EXAMINE) && AvGetTargetAgent()) Examine();
        return false;
    default: return false;
    }
}
