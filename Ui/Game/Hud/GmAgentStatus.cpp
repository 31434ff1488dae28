/*
 * Runs a widget that shows one agent, or one player's agent, as a name, health and energy bars,
 * status dots, a menu and a ready mark, and sends clicks on it out as broadcasts. A heap Status in
 * the frame's user data holds the binding and the state bits; the style given at creation decides
 * which children are made, and later code finds them by id. A new agent or player goes through
 * Rebind, which rebuilds the state bits and refreshes the children. Between rebinds, broadcasts
 * change single bits, while the bars are read afresh whenever time advances.
 * GmAgentStatusBarValues turns a record into bar numbers without touching a frame.
 */
#include "Ui/Game/Hud/GmAgentStatus.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AgentView.h"
#include "Engine/AgentView/AvChar.h"
#include "Engine/AgentView/AvFacade.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/Controls/CtlProgress.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrNonclient.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlProgress.h"
#include "Ui/Game/Chat/GmChat.h"
#include "Ui/Game/Commanders/GmNameProfLabel.h"
#include "Ui/Game/GmCoreAction.h"
#include "Ui/Game/GmView.h"
#include "Ui/Game/Hud/GmAgentStatusDot.h"

namespace {
constexpr const char* kSource = "GmAgentStatus";

// The widget listens to the first five of these and sends the last two. kNoteMember is registered
// only while a ready mark is wanted, the four before it from creation on.
constexpr uint32_t kNoteViewMade = 0x10000007u;   // {agent}
constexpr uint32_t kNoteViewGone = 0x10000008u;   // {agent}
constexpr uint32_t kNoteState = 0x10000009u;      // {agent, flags, changed mask}
constexpr uint32_t kNoteSelection = 0x10000020u;  // word 4: the target
constexpr uint32_t kNoteMember = 0x10000126u;     // {party id, member record: player, ...}
constexpr uint32_t kAgentClick = 0x100000B0u;     // {kind, agent}
constexpr uint32_t kPlayerClick = 0x100000B1u;    // {kind, player}

// Tested in the agent's state flags and in the words of kNoteState; GmAgentStatusBarValues tests
// the same bit written out as 0x10, so the places must agree.
constexpr uint32_t kStateDeadFlag = 0x10;
constexpr uint32_t kMouseTaken = 17;
constexpr uint32_t kTextNumber = 4;

// Looks (fill kinds and tints of the meter).
constexpr uint32_t kTintOwn = 8, kTintNone = 7;
constexpr uint32_t kKindDisabled = 2, kKindEnergy = 3, kKindEmpty = 8, kKindNone = 9;
// The same number as HealthKind's default result, so a team bar differs from a plain health bar by
// the tint sent with it, not by its kind.
constexpr uint32_t kKindTeam = 5;

// Name colours by precedence.
constexpr uint32_t kColourDisabled = 0xFF808080u, kColourDead = 0xFFA0A0A0u, kColourGone = 0xFFC0C0C0u,
                   kColourSelected = 0xFFFFEB46u, kColourPlain = 0xFFFFFFFFu;

// Layout.
constexpr float kEnergyStrip = 12, kCut = 3, kCutRight = 4, kNameCut = 2;
// kBothExtra equals kEnergyStrip: Size adds the height that Layout hands to the energy bar, so the
// health bar loses nothing. Change the two together.
constexpr float kPlainHeight = 22, kBothExtra = 12, kThickness = 0.08f, kThinnest = 4;

// Owned by its frame: Create allocates it and FRAME_MSG_DESTROY deletes it. player is 0 when the
// widget was bound by agent, and Click uses that to choose its broadcast. Of the bits in state
// only GM_STATUS_DISABLED outlives a rebind.
struct Status {
    FrameId  frame = 0;
    uint32_t style = 0;
    uint32_t agent = 0;
    uint32_t player = 0;
    uint32_t state = 0;
    // Mirrors whether kNoteMember is registered for the frame, so that rebuilding the ready mark
    // neither registers it twice nor unregisters it when it was not registered.
    bool     readySubscribed = false;
};

// The live widgets, for the inspection of tests.
std::vector<Status*>& Live() {
    // Holds borrowed pointers. An entry has to leave before its Status is deleted, or
    // GmAgentStatusGetInfo would read freed memory.
    static std::vector<Status*> live;
    return live;
}

Status* Get(const FrameMsgRecord* rec) { return reinterpret_cast<Status*>(*rec->userData); }
// With several bits given, one of them is enough. Create relies on this when it tests for health
// or energy in one call.
bool    Has(const Status* s, uint32_t bit) { return (s->style & bit) != 0; }
// Asked anew at each call and not stored, so a widget follows a change of instance type without
// being told.
bool    Outpost() { return MsCliGetInstanceType() == 0; }

FrameId Child(const Status* s, uint32_t id) { return FrameGetChild(s->frame, id); }

// The validity test comes first so that the view type is asked only for a valid agent.
bool IsCharacter(uint32_t agent) { return AvIsAgentValid(agent) && AvGetAgentViewType(agent) == AV_TYPE_CHAR; }

// ---------------------------------------------------------------- ready mark
HFrameImageList s_ready = nullptr;

// Frame procedure of the ready mark. One image list serves all marks: it is loaded at the
// procedure's first use and closed when the last frame using it is gone, so a single mark must not
// close it.
uint32_t ReadyProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_PROC_FIRST_USE: {
        ASSERT_AT(!s_ready, kSource, 120);
        char16_t name[4];
        FileNameFromId(GM_STATUS_READY_FILE, name);
        s_ready = FrameImageListCreateNamed(2, 7, 18, 32, 32, 128, 32, name, 3);
        break;
    }
    case FRAME_MSG_LAST_FRAME_GONE:
        if (s_ready) HandleClose(s_ready);
        s_ready = nullptr;
        break;
    case FRAME_MSG_PAINT:
        if (const auto* c = reinterpret_cast<const FrameContentRecord*>(w); c && s_ready && (c->layers & 1))
            FrameAddImageListCell(rec->frame, {c->client[0], c->client[1], c->client[2], c->client[3]}, s_ready, 1, 0,
                                  nullptr);
        break;
    case FRAME_MSG_SIZE_QUERY:
        if (const auto* q = reinterpret_cast<const FrameSizeQuery*>(w)) {
            q->answer[0] = 24;
            q->answer[1] = 24;
        }
        // Returns without FrameCallNext, so that the fixed 24 x 24 answer stands.
        return 0;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

// ---------------------------------------------------------------- bars
void SendShown(FrameId bar, const GmStatusBarShown& v, uint32_t kind, uint32_t tint) {
    FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_VALUE, v.value, 0);
    const TextWord* label =
        v.hasLabel ? TextEncodeIdArgs(kTextNumber, TEXT_PARAM_NUM1, v.labelNumber, TEXT_PARAM_END) : nullptr;
    FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_LABEL, reinterpret_cast<uintptr_t>(label), 0);
    FrameSendMessage(bar, UI_METER_MSG_SECOND_VALUE, v.capMark, 0);
    FrameSendMessage(bar, UI_METER_MSG_ARROWS, uint32_t(v.pips), 0);
    FrameSendMessage(bar, UI_METER_MSG_TEAM, tint, 0);
    FrameSendMessage(bar, UI_METER_MSG_COLOR_TYPE, kind, 0);
}

// Used when there are no figures to show. It overwrites each thing SendShown can set, with the cap
// mark at the full maximum, so that nothing of the previous agent's figures stays on the bar.
void SendEmpty(FrameId bar, uint32_t kind) {
    FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_VALUE, 0, 0);
    FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_LABEL, 0, 0);
    FrameSendMessage(bar, UI_METER_MSG_SECOND_VALUE, GM_STATUS_BAR_MAXIMUM, 0);
    FrameSendMessage(bar, UI_METER_MSG_ARROWS, 0, 0);
    FrameSendMessage(bar, UI_METER_MSG_COLOR_TYPE, kind, 0);
    FrameSendMessage(bar, UI_METER_MSG_TEAM, kTintOwn, 0);
}

void Show(const Status* s, FrameId bar, const CharDataMeterInfo& record, const GmStatusBarLook& look, uint32_t kind,
          uint32_t tint) {
    SendShown(bar, GmAgentStatusBarValues(record, look, Has(s, GM_STATUS_STYLE_NUMERIC)), kind, tint);
}

// The disabled test comes before the agent test, so a disabled widget looks disabled even without
// an agent. The look {0.33, 0, 0} means 0.33 per arrow, no lowest label and no factor: a maximum
// of 30 at a rate of 0.033 gives 0.99 / 0.33 = 3 arrows.
void RefreshEnergy(const Status* s) {
    if (!Has(s, GM_STATUS_STYLE_ENERGY)) return;
    const FrameId bar = Child(s, GM_STATUS_CHILD_ENERGY);
    // The style bit promises the child: Create makes the bar from the same bit before the first
    // refresh runs.
    ASSERT_AT(bar, kSource, 410);
    if (s->state & GM_STATUS_DISABLED) return SendEmpty(bar, kKindDisabled);
    if (!s->agent || !AvCharExists(s->agent)) return SendEmpty(bar, kKindEmpty);
    CharDataMeterInfo record{};
    AvCharGetEnergy(s->agent, &record);
    Show(s, bar, record, {0.33f, 0, 0}, kKindEnergy, kTintOwn);
}

// The fill kind of a health bar by the agent's state flags.
uint32_t HealthKind(uint32_t flags) {
    // The order of the tests is the precedence: flags 0x41 give 7, not 0, and 0x401 gives 0, not
    // 1.
    if (flags & 0x40) return 7;
    if (flags & 0x01) return 0;
    if (flags & 0x400) return 1;
    return 5;
}

// Picks the first case that fits: disabled, no agent data, team tint, then colour by state flags.
// The look's 1 is the lowest label number, so a sliver of health reads 1 and not 0.
void RefreshHealth(const Status* s) {
    if (!Has(s, GM_STATUS_STYLE_HEALTH)) return;
    const FrameId bar = Child(s, GM_STATUS_CHILD_HEALTH);
    ASSERT_AT(bar, kSource, 440);
    if (s->state & GM_STATUS_DISABLED) return SendEmpty(bar, kKindDisabled);
    if (!s->agent || !AvCharExists(s->agent)) {
        if (!Has(s, GM_STATUS_STYLE_FULL_WITHOUT_DATA)) return SendEmpty(bar, kKindEmpty);
        // Without data this style shows a full bar in the team kind instead of an empty one.
        return Show(s, bar, {1.0f, 1, 0, 1.0f, 0}, {2.0f, 1, 0}, kKindTeam, kTintOwn);
    }
    CharDataMeterInfo record{};
    AvCharGetHealth(s->agent, &record);
    if (Has(s, GM_STATUS_STYLE_TEAM_TINT)) {
        // The team index comes from the server: one past the meter's teams
        // is shown as none.
        const uint32_t tint = IsCharacter(s->agent) ? UiProgressClampTeam(AvCharGetTeamIndex(s->agent)) : kTintNone;
        return Show(s, bar, record, {2.0f, 1, 0}, kKindTeam, tint);
    }
    // With flag 0x20 the bar is squeezed into its first 80 percent: half health fills 0.4 of the
    // bar and the cap mark stands at 0.8.
    const float factor = (record.stateFlags & 0x20) ? 0.8f : 0.0f;
    Show(s, bar, record, {2.0f, 1, factor}, HealthKind(record.stateFlags), kTintOwn);
}

void RefreshBars(const Status* s) {
    RefreshEnergy(s);
    RefreshHealth(s);
}

// Both bars are sent on and off alike, so a cleared bit also takes its highlight away. A missing
// bar is skipped, as a widget may have only one.
void RefreshHighlights(const Status* s) {
    if (!Has(s, GM_STATUS_STYLE_HIGHLIGHTS)) return;
    for (uint32_t id : {GM_STATUS_CHILD_HEALTH, GM_STATUS_CHILD_ENERGY})
        if (const FrameId bar = Child(s, id)) {
            FrameSendMessage(bar, UI_METER_MSG_HIGHLIGHT, (s->state & GM_STATUS_HOVERED) ? 1 : 0, 0);
            FrameSendMessage(bar, UI_METER_MSG_HIGHLIGHT2, (s->state & GM_STATUS_SELECTED) ? 1 : 0, 0);
        }
}

// The first match wins, so a dead agent that is also selected gets the dead colour. Selection
// colours the name only in widgets with the highlight style.
uint32_t NameColour(const Status* s) {
    if (s->state & GM_STATUS_DISABLED) return kColourDisabled;
    if (s->state & GM_STATUS_DEAD) return kColourDead;
    if (s->state & GM_STATUS_GONE) return kColourGone;
    if ((s->state & GM_STATUS_SELECTED) && Has(s, GM_STATUS_STYLE_HIGHLIGHTS)) return kColourSelected;
    return kColourPlain;
}

void RefreshNameColour(const Status* s) {
    if (const FrameId name = Child(s, GM_STATUS_CHILD_NAME)) {
        const uint32_t colour = NameColour(s);
        // Passes the address of a local, so the label must read the colour during the call and not
        // keep the pointer.
        FrameSendMessage(name, GM_NAME_PROF_SET_COLOUR, reinterpret_cast<uintptr_t>(&colour), 0);
    }
}

void RefreshLooks(const Status* s) {
    RefreshHighlights(s);
    RefreshNameColour(s);
}

void SetBit(Status* s, uint32_t bit, bool on) { s->state = on ? (s->state | bit) : (s->state & ~bit); }

// The new target: the bound agent's row is selected when it is the target;
// in an outpost a row stays selected when another agent becomes the
// target. In an outpost the targeted row tells its parent every time.
void ApplyTarget(Status* s, uint32_t target) {
    // Agent 0 never counts as the target; otherwise an unbound row would become selected whenever
    // the target is 0.
    const bool selected = s->agent != 0 && s->agent == target;
    // For an outpost row that is not the target the bit is left alone, so there it is cleared by
    // GM_STATUS_MSG_SET_SELECTED with 0 or by a rebind.
    if (selected || !Outpost()) {
        const uint32_t before = s->state;
        SetBit(s, GM_STATUS_SELECTED, selected);
        if (before != s->state) RefreshLooks(s);
    }
    if (selected && Outpost()) FrameNotifyParent(s->frame, GM_STATUS_NOTIFY_TARGETED, 1, 0);
}

// Keeps no record of who asked: binding, enabling and visibility all come here, and the last call
// wins.
void TakeMouse(const Status* s, bool take) {
    if (take) FrameSetMouseMask(s->frame, kMouseTaken, 0);
    else FrameSetMouseMask(s->frame, 0, 0xFFFFFFFFu);
}

void DropReadySubscription(Status* s) {
    if (s->readySubscribed) FrameUnregisterBroadcast(s->frame, kNoteMember);
    s->readySubscribed = false;
}

void RefreshReady(const Status* s) {
    if (const FrameId mark = Child(s, GM_STATUS_CHILD_READY)) {
        FrameEnable(mark, PyCliIsMemberReady(0, s->player) != 0);
        FrameInvalidate(s->frame);
        FrameInvalidateLayout(s->frame);
    }
}

// The ready mark of another member of the own party in an outpost.
void RebuildReady(Status* s) {
    // The old mark has to go first, because the new one is created under the same child id.
    if (const FrameId old = Child(s, GM_STATUS_CHILD_READY)) FrameDestroy(old);
    const bool wanted = s->player && PyCliIsOwnPartyPlayer(s->player) && s->player != MsCliGetPlayerNumber() &&
                        Outpost() && !MsCliIsObserving();
    if (!wanted) return DropReadySubscription(s);
    if (const FrameId mark = FrameCreate(s->frame, 0, GM_STATUS_CHILD_READY, ReadyProc, 0, nullptr)) {
        FrameSetLayer(mark, 1);
        FrameSetMouseMask(mark, 0, 0xFFFFFFFFu);
    }
    // The registration is kept when the widget moves from one party member to another, since the
    // handler compares the note with the current player.
    if (!s->readySubscribed) FrameRegisterBroadcast(s->frame, kNoteMember);
    s->readySubscribed = true;
    // The broadcast tells only of later news, so the present ready state is fetched here once.
    RefreshReady(s);
}

// The one way to change the binding. The new agent, player and state must be stored before the
// refresh calls below, as those read them from s. byPlayer says whether the name label is given
// the player or the agent.
void Rebind(Status* s, uint32_t agent, uint32_t player, bool byPlayer) {
    if (agent != s->agent) {
        // Takes the previous agent's tint and kind off the bars before RefreshBars sends the new
        // ones. Binding the same agent again skips this.
        for (uint32_t id : {GM_STATUS_CHILD_HEALTH, GM_STATUS_CHILD_ENERGY})
            if (const FrameId bar = Child(s, id)) {
                FrameSendMessage(bar, UI_METER_MSG_TEAM, kTintOwn, 0);
                FrameSendMessage(bar, UI_METER_MSG_COLOR_TYPE, kKindNone, 0);
            }
    }
    s->agent = agent;
    s->player = player;
    // Only the disabled bit is carried over and the rest is worked out for the new agent. A
    // disabled, dead and selected widget bound to a living agent that is not the target, with the
    // mouse elsewhere, ends up just disabled.
    uint32_t state = s->state & GM_STATUS_DISABLED;
    if (agent && AvCharExists(agent) && (AvCharGetStateFlags(agent) & kStateDeadFlag)) state |= GM_STATUS_DEAD;
    if (agent && agent == AvGetTargetAgent()) state |= GM_STATUS_SELECTED;
    if (FrameIsMouseOver(s->frame)) state |= GM_STATUS_HOVERED;
    if (Has(s, GM_STATUS_STYLE_TRACK) && !AvIsAgentValid(agent)) state |= GM_STATUS_GONE;
    s->state = state;
    RefreshLooks(s);
    if (const FrameId menu = Child(s, GM_STATUS_CHILD_MENU)) FrameSendMessage(menu, GM_CORE_MENU_MSG_AGENT, agent, 0);
    if (const FrameId name = Child(s, GM_STATUS_CHILD_NAME)) {
        if (byPlayer) FrameSendMessage(name, GM_NAME_PROF_SET_PLAYER, player, 0);
        else FrameSendMessage(name, GM_NAME_PROF_SET_AGENT, agent, 0);
    }
    if (const FrameId dots = Child(s, GM_STATUS_CHILD_DOTS)) {
        FrameSendMessage(dots, GM_STATUS_DOT_SET_AGENT, agent, 0);
        FrameEnable(dots, !(s->state & GM_STATUS_DISABLED));
    }
    if (byPlayer) RebuildReady(s);
    TakeMouse(s, true);
    // The selected bit was already set above, so this call is here for the notification it sends
    // to the parent in an outpost.
    ApplyTarget(s, AvGetTargetAgent());
    RefreshBars(s);
    FrameInvalidateLayout(s->frame);
}

// Does nothing when the state already matches, so repeated calls cost no messages. The bars are
// refreshed at once, because both refresh functions replace the figures of a disabled widget with
// an empty bar.
void SetEnabled(Status* s, bool enabled) {
    const uint32_t before = s->state;
    SetBit(s, GM_STATUS_DISABLED, !enabled);
    if (before == s->state) return;
    if (const FrameId dots = Child(s, GM_STATUS_CHILD_DOTS)) FrameEnable(dots, enabled);
    if (const FrameId name = Child(s, GM_STATUS_CHILD_NAME))
        FrameSendMessage(name, GM_NAME_PROF_SET_UPDATES, enabled ? 1 : 0, 0);
    // In an outpost a disabled row still takes the mouse, and Click does not test the disabled
    // bit, so such a row can be clicked.
    TakeMouse(s, enabled || Outpost());
    RefreshBars(s);
    RefreshNameColour(s);
}

void Click(Status* s, const FrameMouseRecord* m) {
    if (!m || m->button != FRAME_BUTTON_LEFT) return;
    // A double click gives 3 and a single one 6. The numeric style then adds bit 4, which turns 3
    // into 7 but leaves 6 as it is, because 6 already contains it.
    uint32_t kind = m->doubleClick ? 3 : 6;
    if (Has(s, GM_STATUS_STYLE_NUMERIC)) {
        kind |= 4;
        const bool health = Child(s, GM_STATUS_CHILD_HEALTH) != 0, energy = Child(s, GM_STATUS_CHILD_ENERGY) != 0;
        // Calling a bar out does not replace the click: the broadcast below is sent as well. A
        // dead agent gets one ping of kind 0, a living one a ping for each bar the widget has.
        if (GmChatIsCallKeyDown() && (health || energy) && s->agent && AvCharExists(s->agent)) {
            if (s->state & GM_STATUS_DEAD) {
                CharCliSendTeamPing(0, s->agent);
            } else {
                if (health) CharCliSendTeamPing(5, s->agent);
                if (energy) CharCliSendTeamPing(1, s->agent);
            }
        }
    }
    // Copied because s may already be deleted when the broadcast returns; after it only this copy
    // may be used.
    const FrameId frame = s->frame;
    if (s->player) {
        const uint32_t words[2] = {kind, s->player};
        FrameBroadcast(kPlayerClick, reinterpret_cast<uintptr_t>(words), 0);
    } else {
        const uint32_t words[2] = {kind, s->agent};
        FrameBroadcast(kAgentClick, reinterpret_cast<uintptr_t>(words), 0);
    }
    // The click may have closed the widget's owner.
    if (FrameIsValid(frame) && Outpost()) FrameNotifyParent(frame, GM_STATUS_NOTIFY_TARGETED, 1, 0);
}

// Places the children one after another in the same rectangle r, which the trims narrow on the
// way, so the order of the steps decides who gets which space. An empty client area is left alone.
void Layout(const Status* s, const FrameClientInfo* info) {
    if (info->width <= 0 || info->height <= 0) return;
    FrameRect r{0, 0, info->width, info->height};
    if (const FrameId menu = Child(s, GM_STATUS_CHILD_MENU)) {
        FramePlace(menu, 0x86, &r, nullptr);
        FrameRectTrim(0x4, &r, kCut);
    }
    const FrameId energy = Child(s, GM_STATUS_CHILD_ENERGY), health = Child(s, GM_STATUS_CHILD_HEALTH);
    if (energy) {
        // Beside a health bar the energy bar gets a strip of 12; alone it is placed the way the
        // health bar is.
        if (health) {
            FramePlaceRequest strip{0x8, 0, kEnergyStrip, 0, 0, 0, 0};
            FramePlace(energy, 0x121, &r, &strip);
        } else {
            FramePlace(energy, 0x60, &r, nullptr);
        }
    }
    if (health) FramePlace(health, 0x60, &r, nullptr);
    FrameRectTrim(0x4, &r, kCut);
    FrameRectTrim(0x8, &r, kCutRight);
    if (const FrameId mark = Child(s, GM_STATUS_CHILD_READY)) FramePlace(mark, 0x86, &r, nullptr);
    // Disabled dots take no room, so the name can use their space.
    if (const FrameId dots = Child(s, GM_STATUS_CHILD_DOTS); dots && FrameIsEnabled(dots)) {
        FramePlace(dots, 0x8a, &r, nullptr);
        FrameRectTrim(0x8, &r, kCutRight);
    }
    if (const FrameId name = Child(s, GM_STATUS_CHILD_NAME)) {
        if (Has(s, GM_STATUS_STYLE_FULL_WITHOUT_DATA) || IsCharacter(s->agent)) {
            FrameRectTrim(0x4, &r, kNameCut);
            FramePlace(name, 0x6, &r, nullptr);
        } else {
            FramePlace(name, 0x2, &r, nullptr);
        }
    }
}

// Height follows from width alone. A sized widget is 0.08 of the width but at least 4: width 200
// gives 16, width 30 would give 2.4 and becomes 4. Other widgets are 22 high, or 34 with both
// bars.
void Size(const Status* s, const FrameSizeQuery* q) {
    float height = kPlainHeight;
    if (Has(s, GM_STATUS_STYLE_SIZED)) height = std::max(kThinnest, kThickness * q->availWidth);
    if (Child(s, GM_STATUS_CHILD_HEALTH) && Child(s, GM_STATUS_CHILD_ENERGY)) height += kBothExtra;
    q->answer[0] = q->availWidth;
    q->answer[1] = height;
}

FrameId MakeBar(const Status* s, uint32_t id) {
    uint32_t style = Has(s, GM_STATUS_STYLE_SIZED) ? 0x18100u : 0x8100u;
    if (Has(s, GM_STATUS_STYLE_DIM)) style |= UI_METER_STYLE_DIM;
    const FrameId bar = FrameCreate(s->frame, style, id, UiCtlMeterProc, 0, nullptr);
    if (!bar) return 0;
    // GmAgentStatusBarValues scales to this maximum, so it is set here, before Rebind sends the
    // first value.
    FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_MAXIMUM, GM_STATUS_BAR_MAXIMUM, 0);
    FrameSetLayer(bar, -1);
    FrameSetMouseMask(bar, 0, 0xFFFFFFFFu);
    return bar;
}

// Stores the state first, then makes the children, registers the broadcasts and binds last. Rebind
// has to come at the end because it sends to the children and asserts that the bars exist.
void Create(FrameMsgRecord* rec, uintptr_t param) {
    ASSERT(*rec->userData == 0);
    auto* s = new Status{rec->frame, rec->style};
    *rec->userData = reinterpret_cast<uintptr_t>(s);
    Live().push_back(s);
    if (Has(s, GM_STATUS_STYLE_MENU)) FrameCreate(s->frame, GM_CORE_MENU_STYLE, GM_STATUS_CHILD_MENU, GmCoreActionMenuProc, 0, nullptr);
    if (!Has(s, GM_STATUS_STYLE_NUMERIC)) {
        uint32_t style = Has(s, GM_STATUS_STYLE_NO_DOTS) ? 0x1100u : 0x100u;
        if (Has(s, GM_STATUS_STYLE_DIM)) style |= GM_NAME_PROF_STYLE_HALF;
        if (Has(s, GM_STATUS_STYLE_FULL_WITHOUT_DATA)) style |= GM_NAME_PROF_STYLE_CHARACTER;
        if (const FrameId name = FrameCreate(s->frame, style, GM_STATUS_CHILD_NAME, GmNameProfLabelProc, 0, nullptr)) {
            FrameSendMessage(name, GM_NAME_PROF_SET_FLAGS, 16, 0);
            FrameSetMouseMask(name, 0, 0xFFFFFFFFu);
        }
    }
    if (Has(s, GM_STATUS_STYLE_HEALTH)) MakeBar(s, GM_STATUS_CHILD_HEALTH);
    if (Has(s, GM_STATUS_STYLE_ENERGY)) MakeBar(s, GM_STATUS_CHILD_ENERGY);
    if (!Has(s, GM_STATUS_STYLE_NUMERIC) && !Has(s, GM_STATUS_STYLE_NO_DOTS))
        FrameCreate(s->frame, 0x100, GM_STATUS_CHILD_DOTS, GmAgentStatusDotProc, 0, nullptr);
    for (uint32_t msg : {kNoteViewMade, kNoteViewGone, kNoteState, kNoteSelection}) FrameRegisterBroadcast(s->frame, msg);
    // Only a widget with a bar listens to the clock; the handler asserts that a bar is there.
    if (Has(s, GM_STATUS_STYLE_HEALTH | GM_STATUS_STYLE_ENERGY)) FrameRegisterBroadcast(s->frame, FRAME_MSG_TIME_ADVANCED);
    // The creation parameter, when given, points at words of which the
    // first is the agent.
    const auto* words = reinterpret_cast<const uint32_t*>(param);
    Rebind(s, words ? words[0] : 0, 0, false);
}

// A notification's words for the bound agent, null for another.
const uint32_t* ForAgent(const Status* s, uintptr_t w) {
    const auto* words = reinterpret_cast<const uint32_t*>(w);
    // An unbound widget matches nothing, not even a note that carries agent 0.
    return words && s->agent && words[0] == s->agent ? words : nullptr;
}
}  // namespace

// Works out what a bar shows from a record and a look. The label and the arrows are filled only
// for numeric widgets; otherwise they stay zero.
GmStatusBarShown GmAgentStatusBarValues(const CharDataMeterInfo& record, const GmStatusBarLook& look, bool numeric) {
    GmStatusBarShown out{};
    // valueA caps the fraction: 0.9 with a valueA of 0.7 counts as 0.7.
    const float g = std::min(record.fraction, record.valueA);
    if (numeric) {
        out.hasLabel = true;
        // The 0.001 makes up for float error: 239.9995 would floor to 239 and now gives 240.
        // look.minimum lifts the number of a living agent, so 0.4 health with a minimum of 1 reads
        // 1, while the dead flag gives 0 regardless.
        out.labelNumber =
            (record.stateFlags & 0x10) ? 0u
                                       : uint32_t(std::floor(std::max(float(record.maximum) * g, look.minimum) + 0.001f));
        // The rate is a fraction of the maximum: 480 at 0.0125 is 6, and divided by 2 gives 3
        // arrows. A falling value has a negative rate and so negative arrows.
        out.pips = int32_t(std::lround(float(record.maximum) * record.rate / look.divisor));
    }
    const float scale = float(GM_STATUS_BAR_MAXIMUM);
    // With a factor the whole bar shrinks and the mark stands at the factor; without one the mark
    // stands at valueA.
    if (look.factor > 0) {
        out.value = uint32_t(std::lround(look.factor * g * scale));
        out.capMark = uint32_t(std::lround(look.factor * scale));
    } else {
        out.value = uint32_t(std::lround(g * scale));
        out.capMark = uint32_t(std::lround(record.valueA * scale));
    }
    // Matters in the factor case, where a fraction above 1 would pass the mark. In the other case
    // g is never above valueA.
    out.value = std::min(out.value, out.capMark);
    return out;
}

// Returns false and leaves out untouched when the frame is not a live widget of this kind.
bool GmAgentStatusGetInfo(FrameId frame, GmAgentStatusInfo* out) {
    for (const Status* s : Live())
        if (s->frame == frame) {
            *out = {s->agent, s->player, s->state};
            return true;
        }
    return false;
}

// Cases that return 0 end the message here; those that break let the next procedure see it too.
// Creation and destruction are handled in a switch of their own, because the second one needs an
// existing Status.
uint32_t GmAgentStatusProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    Status* s = rec->msg == FRAME_MSG_CREATE || !rec->userData ? nullptr : Get(rec);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: Create(rec, w); return 0;
    case FRAME_MSG_DESTROY:
        // Taken off the list before the delete, so that the list never holds a dead pointer.
        if (s) Live().erase(std::find(Live().begin(), Live().end(), s));
        delete s;
        *rec->userData = 0;
        return 0;
    default: break;
    }
    if (!s) return FrameCallNext(rec, w, l);
    switch (rec->msg) {
    case GM_STATUS_MSG_SET_AGENT: Rebind(s, uint32_t(w), 0, false); return 0;
    case GM_STATUS_MSG_SET_ENABLED: SetEnabled(s, w != 0); return 0;
    case GM_STATUS_MSG_SET_PLAYER: Rebind(s, CharCliPlayerGetAgent(uint32_t(w)), uint32_t(w), true); return 0;
    case GM_STATUS_MSG_SET_SELECTED: {
        const uint32_t before = s->state;
        SetBit(s, GM_STATUS_SELECTED, w != 0);
        if (before != s->state) RefreshLooks(s);
        return 0;
    }
    case GM_STATUS_MSG_NAME_75:
    case GM_STATUS_MSG_NAME_76:
        // Passed on under the next higher number, so the label's two message numbers must each
        // stay one above the widget's.
        if (const FrameId name = Child(s, GM_STATUS_CHILD_NAME)) FrameSendMessage(name, rec->msg + 1, w, l);
        return 0;
    case kNoteViewMade:
    case kNoteViewGone:
        // Gone is followed only with the track style, the same condition under which Rebind sets
        // it.
        if (Has(s, GM_STATUS_STYLE_TRACK) && ForAgent(s, w)) {
            SetBit(s, GM_STATUS_GONE, rec->msg == kNoteViewGone);
            RefreshNameColour(s);
        }
        return 0;
    case kNoteState:
        // Word 2 tells which flags changed, word 1 their new values. Changed 0x10 with flags 0x10
        // marks the agent dead, changed 0x10 with flags 0 alive, and changed 0x40 is ignored here.
        if (const uint32_t* words = ForAgent(s, w); words && (words[2] & kStateDeadFlag)) {
            SetBit(s, GM_STATUS_DEAD, (words[1] & kStateDeadFlag) != 0);
            RefreshNameColour(s);
        }
        return 0;
    case kNoteSelection:
        if (w) ApplyTarget(s, reinterpret_cast<const uint32_t*>(w)[4]);
        return 0;
    case kNoteMember:
        // Party id 0 is also what RefreshReady asks with, so notes with another id are skipped.
        if (const auto* words = reinterpret_cast<const uint32_t*>(w); words && words[0] == 0 && s->player &&
                                                                      words[1] == s->player)
            RefreshReady(s);
        return 0;
    case FRAME_MSG_TIME_ADVANCED:
        ASSERT_AT(Child(s, GM_STATUS_CHILD_HEALTH) || Child(s, GM_STATUS_CHILD_ENERGY), kSource, 600);
        RefreshBars(s);
        break;
    case FRAME_MSG_VISIBILITY: TakeMouse(s, w != 0); break;
    case FRAME_MSG_MOUSE_DOWN: Click(s, reinterpret_cast<const FrameMouseRecord*>(w)); return 0;
    case FRAME_MSG_HOVER:
        SetBit(s, GM_STATUS_HOVERED, w != 0);
        // Hovering does not enter NameColour, so refreshing the bars' highlights is enough.
        RefreshHighlights(s);
        break;
    case FRAME_MSG_CLIENT_RECT:
        if (w) Layout(s, reinterpret_cast<const FrameClientInfo*>(w));
        return 0;
    case FRAME_MSG_SIZE_QUERY:
        if (w) Size(s, reinterpret_cast<const FrameSizeQuery*>(w));
        return 0;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

// Makes the two numeric bars, one for energy and one for health, and then binds them to the
// controlled agent. Binding comes last since it finds the bars by child id.
void GmViewCreateStatusBars(FrameId view) {
    const struct {
        uint32_t style, childId, title;
        const char16_t* name;
    } bars[] = {
        {GM_STATUS_STYLE_NUMERIC | GM_STATUS_STYLE_ENERGY | GM_STATUS_STYLE_SIZED, GM_VIEW_CHILD_STAT_ENERGY,
         GM_STATUS_ENERGY_TITLE, u"StatEnergy"},
        {GM_STATUS_STYLE_NUMERIC | GM_STATUS_STYLE_HEALTH | GM_STATUS_STYLE_SIZED, GM_VIEW_CHILD_STAT_HEALTH,
         GM_STATUS_HEALTH_TITLE, u"StatHealth"},
    };
    for (const auto& b : bars)
        if (const FrameId bar = GmViewCreateChild(view, b.style, b.childId, 1, GmAgentStatusProc, 0, b.name))
            FrameSetTitle(bar, TextEncodeId(b.title));
    GmViewBindStatusBars(view, CharCliGetControlledAgent());
}

// Can be called again to move both bars to another agent. A bar that is not there is skipped, and
// binding by agent sets the widget's player to 0.
void GmViewBindStatusBars(FrameId view, uint32_t agent) {
    for (uint32_t id : {GM_VIEW_CHILD_STAT_ENERGY, GM_VIEW_CHILD_STAT_HEALTH})
        if (const FrameId bar = FrameGetChild(view, id)) FrameSendMessage(bar, GM_STATUS_MSG_SET_AGENT, agent, 0);
}
