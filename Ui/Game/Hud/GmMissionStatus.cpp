/*
 * Two frame procedures work as parent and child. The pane turns client notifications into
 * GmStatusLineSetup records, and for each one it destroys the old line with that child id, creates
 * a fresh frame and sends it the setup message. The line procedure keeps its own state per frame,
 * found through GmLive, and after setup runs by itself on a timer. The pane holds no list of
 * lines: which children exist decides both the layout and whether the chart is enabled, so a
 * change to the children has to be followed by EnableChart and a layout invalidation. Lines report
 * button presses by broadcast or by a call to the party client, not through the pane.
 */
#include "Ui/Game/Hud/GmMissionStatus.h"

#include <algorithm>
#include <cmath>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Client/Const/ConstTime.h"
#include "Client/State/CharCli.h"
#include "Client/State/MsCli.h"
#include "Client/State/MsCliClock.h"
#include "Client/State/MsCliStatus.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Client/State/PlaceholderPartyLead.h"
#include "Client/State/PyCli.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrNonclient.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlChrome.h"
#include "Ui/Controls/UiCtlTip.h"
#include "Ui/Controls/UiPlacementContainer.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Game/GmView.h"
#include "Ui/Game/PlaceholderGmHud.h"

namespace {
constexpr const char* kSource = "GmMissionStatus";
constexpr uint32_t    kLineStyle = 0x300;
constexpr uint32_t    kChartStyle = 0x300;
constexpr uint32_t    kButtonStyle = 0x20300;
constexpr uint32_t    kTimeStyle = 0x80300;
constexpr uint32_t    kTextStyle = 0x4300;
constexpr uint32_t    kFontStyle = 8;
constexpr float       kPlainInset[4] = {7, 9, 7, 9};  // left, bottom, right, top
// Extent recognises a button strip by its width being equal to kButtonWidth, so kTextWidest must
// stay a different value.
constexpr float       kTextWidest = 300, kButtonWidth = 100, kGap = 4, kLineGap = 10, kCentreGap = 5;

// Views a notification's payload as 32-bit words. It does no null check, so callers test the
// pointer first.
const uint32_t* Words(uintptr_t w) { return reinterpret_cast<const uint32_t*>(w); }
bool            HasText(const uint16_t* t) { return t && t[0]; }

// ---------------------------------------------------------------- line
struct Line {
    FrameId  frame = 0;
    uint32_t flags = 0, mode = 0, id = 0;
    // Set by the first boxed setup and not cleared by later ones; it keeps the tip handler from
    // being added twice and decides who answers the insets query.
    bool     boxed = false;
    double   time = 0;
    // Starts at -1, a value the time text cannot have, since the time does not go below 0.
    int64_t  shown = -1;  // the whole seconds the time text shows
};

FrameId Child(const Line* l, uint32_t id) { return FrameGetChild(l->frame, id); }

// Creates one button with its encoded label. Flashing is applied only here, so a change of the
// blink flag needs the button to be made again.
void MakeButton(Line* l, uint32_t child, uint32_t label) {
    const FrameId b = FrameCreate(l->frame, kButtonStyle, child, UiCtlBtnProc,
                                  reinterpret_cast<uintptr_t>(TextEncodeId(label)), nullptr);
    if (b && child == GM_STATUS_LINE_BUTTON_A && (l->flags & GM_STATUS_LINE_BLINK)) {
        const float period = GM_STATUS_LINE_BLINK_SECONDS;
        FrameSendMessage(b, CTL_BTN_SET_FLASH, reinterpret_cast<uintptr_t>(&period), 0);
    }
    if (b && child == GM_STATUS_LINE_BUTTON_C) {
        // The broadcast carries the address of this local, and a subscriber may write a nonzero
        // value to hide the button. With no answer it stays 0 and the button is shown.
        uint32_t hide = 0;
        FrameBroadcast(MSCLI_UI_LINE_BUTTON_QUERY, reinterpret_cast<uintptr_t>(&hide), 0);
        if (hide) FrameShow(b, false);
    }
}

// Destroys whichever buttons exist and creates those the flags ask for, so the flags must be up to
// date before the call. It also invalidates the layout, which Setup relies on for its text and
// time changes.
void RebuildButtons(Line* l) {
    for (uint32_t c : {GM_STATUS_LINE_BUTTON_A, GM_STATUS_LINE_BUTTON_B, GM_STATUS_LINE_BUTTON_C})
        if (const FrameId b = Child(l, c)) FrameDestroy(b);
    if (l->flags & GM_STATUS_LINE_HAS_A) MakeButton(l, GM_STATUS_LINE_BUTTON_A, GM_STATUS_LINE_LABEL_A);
    if (l->flags & GM_STATUS_LINE_HAS_B) MakeButton(l, GM_STATUS_LINE_BUTTON_B, GM_STATUS_LINE_LABEL_B);
    if (l->flags & GM_STATUS_LINE_HAS_C) MakeButton(l, GM_STATUS_LINE_BUTTON_C, GM_STATUS_LINE_LABEL_C);
    FrameInvalidateLayout(l->frame);
}

// Advances the time by the elapsed seconds and refreshes the text when the rounded second changes.
// Clock mode ignores the elapsed time and reads the remaining milliseconds afresh, so it does not
// drift from the mission client.
void UpdateTime(Line* l, double elapsed, bool forced) {
    switch (l->mode) {
        case GM_STATUS_MODE_COUNTDOWN: l->time = std::max(l->time - elapsed, 0.0); break;
        case GM_STATUS_MODE_COUNT_UP: l->time += elapsed; break;
        case GM_STATUS_MODE_CLOCK: {
            uint32_t ms = 0;
            MsCliClockGetRemaining(&ms);
            l->time = double(ms) / 1000.0;
            break;
        }
        default: return;
    }
    // Rounds to the nearest second: a countdown at 30.6 shows 31, and a tick of 0.25 later 30.35
    // shows 30. Of the four ticks in a second, most therefore leave the text alone.
    const int64_t whole = std::llround(l->time);
    // A forced call writes the text even when the number is unchanged, which Setup needs because
    // the time frame may be newly made and still empty.
    if (whole != l->shown || forced) {
        l->shown = whole;
        char16_t text[24];
        // Capped before the cast, as a larger value would wrap to a small one in 32 bits.
        ConstTimeFormatHms(uint32_t(std::min<int64_t>(whole, 0xFFFFFFFF)), text, 24);
        if (const FrameId t = Child(l, GM_STATUS_LINE_TIME)) CtlTextSetLiteral(t, text);
        if ((l->flags & GM_STATUS_LINE_HAS_A) && l->mode == GM_STATUS_MODE_COUNTDOWN) {
            const bool soon = whole <= GM_STATUS_LINE_BLINK_FROM;
            // Acts only when the flag disagrees with the time left, so the buttons are rebuilt
            // once at the crossing from 31 to 30 and not on every later second. A flag that
            // arrived set with more than 30 seconds left is cleared the same way.
            if (soon != ((l->flags & GM_STATUS_LINE_BLINK) != 0)) {
                l->flags ^= GM_STATUS_LINE_BLINK;
                RebuildButtons(l);
            }
        }
    }
    // Reached in the three timed modes, including a countdown already at 0; the default case
    // returns earlier and so sets no timer.
    FrameSetTimer(l->frame, 0, GM_STATUS_LINE_TICK_SECONDS);
}

// Returns the existing text child if there is one, so the style argument matters only on creation.
FrameId MakeText(Line* l, uint32_t child, uint32_t style) {
    FrameId t = Child(l, child);
    if (t) return t;
    t = FrameCreate(l->frame, style, child, CtlTextProc, 0, nullptr);
    if (t) {
        FrameSendMessage(t, CTL_TEXT_SET_STYLE, kFontStyle, 0);
        FrameSetMouseMask(t, 0, 0xFFFFFFFFu);
    }
    return t;
}

// Applies a setup to a new or an already set up line. It works on a copy because a clock setting
// that does not fit is replaced by no clock. Flags and mode are stored first, since UpdateTime and
// RebuildButtons read them from the line.
void Setup(Line* l, const GmStatusLineSetup& given) {
    GmStatusLineSetup s = given;
    // The record comes from the server's words: a countdown without
    // seconds, or seconds without a time mode, shows the line without its
    // clock.
    if ((s.seconds && s.mode == GM_STATUS_MODE_NONE) || (s.mode == GM_STATUS_MODE_COUNTDOWN && !s.seconds) ||
        s.mode > GM_STATUS_MODE_CLOCK) {
        LogMsgA(LOG_LEVEL_ERROR, "GmMissionStatus: a status line came with mode %u and %u seconds; shown without a clock",
                s.mode, s.seconds);
        s.mode = GM_STATUS_MODE_NONE;
        s.seconds = 0;
    }
    l->flags = s.flags;
    l->mode = s.mode;
    l->id = s.id;
    if (s.flags & GM_STATUS_LINE_BOXED) {
        if (!l->boxed) FrameAddHandler(l->frame, UiCtlTipProc, 0);
        l->boxed = true;
        // The colour is sent with or without the tint flag, so a second setup without it
        // overwrites the earlier tint with 0.
        const uint32_t tint = (s.flags & GM_STATUS_LINE_TINT) ? uint32_t(GM_STATUS_LINE_TINT_COLOUR) : 0u;
        FrameSendMessage(l->frame, UI_TIP_MSG_SET_BACKGROUND, reinterpret_cast<uintptr_t>(&tint), 0);
    }
    if (l->mode != GM_STATUS_MODE_NONE) {
        MakeText(l, GM_STATUS_LINE_TIME, kTimeStyle);
        // Only a countdown starts from the given seconds. Count-up starts at 0, and clock mode
        // gets its value from the UpdateTime call that follows.
        l->time = l->mode == GM_STATUS_MODE_COUNTDOWN ? double(s.seconds) : 0.0;
        UpdateTime(l, 0, true);
    } else {
        // The time child has to go, because Strips gives room to each text child that exists, and
        // the timer of an earlier timed setup has to stop.
        if (const FrameId t = Child(l, GM_STATUS_LINE_TIME)) FrameDestroy(t);
        FrameKillTimer(l->frame, 0);
    }
    if (HasText(s.text)) CtlTextSetText(MakeText(l, GM_STATUS_LINE_TEXT, kTextStyle), s.text);
    else if (const FrameId t = Child(l, GM_STATUS_LINE_TEXT)) FrameDestroy(t);
    RebuildButtons(l);
}

// The line's children from the bottom up, each with the width it takes.
struct Strip {
    FrameId id;
    // An upper limit for texts, but the exact width for buttons.
    float   width;
    // Space above this strip, since y grows upward; Extent drops it for the topmost strip.
    float   gapAfter;
};
// Fills the array in stacking order and returns the count. The array needs five places: text, time
// and three buttons. Hidden buttons are left out, so they take no space.
uint32_t Strips(const Line* l, Strip out[5]) {
    uint32_t n = 0;
    if (const FrameId t = Child(l, GM_STATUS_LINE_TEXT)) out[n++] = {t, kTextWidest, kGap};
    if (const FrameId t = Child(l, GM_STATUS_LINE_TIME)) out[n++] = {t, kTextWidest, kGap};
    for (uint32_t c : {GM_STATUS_LINE_BUTTON_C, GM_STATUS_LINE_BUTTON_A, GM_STATUS_LINE_BUTTON_B})
        if (const FrameId b = Child(l, c); b && FrameIsShown(b)) out[n++] = {b, kButtonWidth, 0};
    return n;
}

// Stacks the strips and returns their total size, setting rectangles only if place is true. The
// size query and the layout share it so that both reach the same result. In a width of 400, a text
// of 180x20, a time of 60x20 and a button 24 high sit at y 0, 24 and 48, giving 180x72, with the
// text at x (400 - 180) / 2 = 110.
FrameSize Extent(const Line* l, float width, float height, bool place) {
    Strip    s[5];
    const uint32_t n = Strips(l, s);
    float    y = 0, widest = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const float     w = std::min(s[i].width, width);
        const FrameSize m = FrameMeasure(s[i].id, {w, height});
        const float     used = s[i].width == kButtonWidth ? kButtonWidth : std::min(m.width, kTextWidest);
        if (place) FrameSetRect(s[i].id, {(width - used) / 2, y}, {used, m.height});
        widest = std::max(widest, used);
        y += m.height + (i + 1 < n ? s[i].gapAfter : 0);
    }
    return {widest, y};
}

// Used for both subscribing and unsubscribing, so the two stay matched.
constexpr uint32_t kLineNotes[] = {MSCLI_UI_LINE_BUTTON_SHOWN};

// ---------------------------------------------------------------- pane
struct Pane {
    FrameId frame = 0;
};

FrameId PaneChild(const Pane* p, uint32_t id) { return FrameGetChild(p->frame, id); }

// Works from the children that exist at the moment of the call, so it must run after a line is
// made or destroyed. The clock line does not count and can stand below an enabled chart.
void EnableChart(const Pane* p) {
    if (const FrameId chart = PaneChild(p, GM_MISSION_STATUS_CHART))
        FrameEnable(chart, !PaneChild(p, GM_MISSION_STATUS_PARTY) && !PaneChild(p, GM_MISSION_STATUS_MISSION));
}

// Also fine when no such line exists; the chart and layout are then just brought up to date again.
void RemoveLine(Pane* p, uint32_t id) {
    if (const FrameId line = PaneChild(p, id)) FrameDestroy(line);
    EnableChart(p);
    FrameInvalidateLayout(p->frame);
}

// Replaces the line instead of updating it, so no box, tint, time or blink state carries over. The
// id here is the child id that picks the line's place; the value its buttons broadcast is
// setup.id.
void MakeLine(Pane* p, uint32_t id, const GmStatusLineSetup& setup) {
    if (const FrameId old = PaneChild(p, id)) FrameDestroy(old);
    const FrameId line = FrameCreate(p->frame, kLineStyle, id, GmMissionStatusLineProc, 0, nullptr);
    if (line) FrameSendMessage(line, GM_STATUS_LINE_MSG_SETUP, reinterpret_cast<uintptr_t>(&setup), 0);
    EnableChart(p);
    FrameInvalidateLayout(p->frame);
}

// The waiting-for-the-leader line (message 70 and 0x10000115).
void PartyRequest(Pane* p, bool show) {
    // For the leader nothing happens at all, not even the removal asked for by show == false.
    if (PyCliIsLeader()) return;
    if (!show) {
        RemoveLine(p, GM_MISSION_STATUS_PARTY);
        return;
    }
    const uint32_t       leader = PyCliGetPlayer(0, 0);
    // The name is looked up only with a nonzero player and a present character client slot;
    // otherwise the text uses the no-name string.
    const CharCliText16* name = leader && PropGetSlot(CHARCLI_SLOT) ? CharCliPlayerGetNameText(leader) : nullptr;
    if (!leader) LogMsgA(LOG_LEVEL_ERROR, "GmMissionStatus: the own party has no first player; the leader is not named");
    const uint16_t* text = TextEncodeIdArgs(GM_MISSION_STATUS_WAITING, TEXT_PARAM_SEG1,
                                            HasText(name) ? name : TextEncodeId(GM_MISSION_STATUS_NO_NAME), TEXT_PARAM_END);
    MakeLine(p, GM_MISSION_STATUS_PARTY, {0, 0, GM_STATUS_LINE_BOXED, text, GM_STATUS_MODE_NONE, 0});
}

// The range check comes before the table lookup; a map id out of range counts as not type 4.
bool MapTypeIs4() {
    const uint32_t map = MsCliGetMapId();
    return map < MISSION_MAP_COUNT && ConstMissionGet(map)->mapType == 4;
}

// Places the lines and the chart, with y measured from the bottom. The chart is measured even
// while disabled, as its shape picks the layout: wider than high puts the lines side by side,
// anything else stacks them. With no chart both sizes are 0, which also stacks.
void Arrange(const Pane* p, float w, float h) {
    const FrameId chart = PaneChild(p, GM_MISSION_STATUS_CHART);
    const bool    chartOn = chart && FrameIsEnabled(chart);
    const FrameSize c = chart ? FrameMeasure(chart, {w, h}) : FrameSize{0, 0};
    const FrameId lines[3] = {PaneChild(p, GM_MISSION_STATUS_PARTY), PaneChild(p, GM_MISSION_STATUS_MISSION),
                              PaneChild(p, GM_MISSION_STATUS_CLOCK)};
    FrameSize size[3] = {};
    for (int i = 0; i < 3; ++i)
        if (lines[i]) size[i] = FrameMeasure(lines[i], {w, h});
    float top = 0;
    const float cx = w / 2;
    if (c.width > c.height) {
        // Side by side along the bottom edge.
        const int count = (lines[0] ? 1 : 0) + (lines[1] ? 1 : 0) + (lines[2] ? 1 : 0);
        float     tallest = 0;
        for (int i = 0; i < 3; ++i)
            if (lines[i]) tallest = std::max(tallest, size[i].height);
        for (int i = 0; i < 3; ++i) {
            if (!lines[i]) continue;
            float x;
            if (count == 1) x = cx - size[i].width / 2;
            else {
                const bool left = i == 0 || (i == 1 && !lines[0]);
                x = left ? cx - kCentreGap - size[i].width : cx + kCentreGap;
            }
            FrameSetRect(lines[i], {x, 0}, size[i]);
        }
        // The chart starts above the tallest line, or at the bottom edge when there are no lines.
        top = count ? tallest + kLineGap : 0;
    } else {
        // Stacked from the bottom: party, clock, mission.
        for (int i : {0, 2, 1}) {
            if (!lines[i]) continue;
            FrameSetRect(lines[i], {cx - size[i].width / 2, top}, size[i]);
            top += size[i].height + kLineGap;
        }
    }
    // A disabled chart is given no new rectangle.
    if (chart && chartOn) FrameSetRect(chart, {cx - c.width / 2, top}, c);
}

constexpr uint32_t kPaneNotes[] = {MSCLI_UI_PARTY_WAITING, MSCLI_UI_PARTY_LINE, MSCLI_UI_PARTY_CHANGED,
                                   MSCLI_UI_MISSION_LINE,  MSCLI_UI_CLOCK_LINE, MSCLI_UI_CLOCK_LINE_GONE};
}  // namespace

// Runs one status line. Its state exists from the create message to the destroy message, so the
// other cases check for it before use.
uint32_t GmMissionStatusLineProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    Line* line = GmLive<Line>::Find(rec->frame);
    switch (rec->msg) {
        case FRAME_MSG_CREATE:
            ASSERT_AT(!line, kSource, __LINE__);
            line = GmLive<Line>::Add(new Line);
            line->frame = rec->frame;
            GmSubscribe(rec->frame, kLineNotes, true);
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_DESTROY:
            if (line) {
                GmSubscribe(rec->frame, kLineNotes, false);
                GmLive<Line>::Remove(line);
            }
            return FrameCallNext(rec, w, l);
        case GM_STATUS_LINE_MSG_SETUP:
            if (line && w) Setup(line, *reinterpret_cast<const GmStatusLineSetup*>(w));
            return 0;
        case FRAME_MSG_TIMER: {
            const auto* t = reinterpret_cast<const FrameTimerInfo*>(w);
            // Only timer 0 drives the clock, and the seconds in the record are the elapsed time
            // that UpdateTime adds or subtracts.
            if (line && t && t->timerId == 0) UpdateTime(line, double(t->seconds), false);
            return 0;
        }
        case FRAME_MSG_INSETS_QUERY:
            // A plain line sets its own insets; a boxed one passes the query on along the handler
            // chain, where the tip handler was added.
            if (line && !line->boxed && w) {
                uichrome::SetInsets(w, kPlainInset[0], kPlainInset[1], kPlainInset[2], kPlainInset[3]);
                return 0;
            }
            return FrameCallNext(rec, w, l);
        case MSCLI_UI_LINE_BUTTON_SHOWN:
            if (const FrameId b = line && w ? Child(line, GM_STATUS_LINE_BUTTON_C) : 0) {
                // Zero shows the button and nonzero hides it, the same sense as the answer to the
                // query in MakeButton. The layout must follow because hidden buttons take no
                // space.
                FrameShow(b, Words(w)[0] == 0);
                FrameInvalidateLayout(rec->frame);
            }
            return 0;
        case FRAME_MSG_NOTIFY: {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (!line || !n || n->code != FRAME_NOTIFY_FIRST_USER) return 0;
            const uint32_t id[1] = {line->id};
            if (n->childId == GM_STATUS_LINE_BUTTON_A)
                FrameBroadcast(MSCLI_UI_LINE_ACCEPT, reinterpret_cast<uintptr_t>(id), sizeof id);
            else if (n->childId == GM_STATUS_LINE_BUTTON_B) {
                // Hidden before the request is made, so it cannot be pressed again while it stays
                // hidden. Unlike the other two buttons, it calls the party client directly and
                // does not send the line's id.
                FrameShow(n->frame, false);
                PyCliRequestStart();
            } else if (n->childId == GM_STATUS_LINE_BUTTON_C)
                FrameBroadcast(MSCLI_UI_LINE_BUTTON_PRESSED, reinterpret_cast<uintptr_t>(id), sizeof id);
            return 0;
        }
        case FRAME_MSG_CLIENT_RECT: {
            const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
            if (line && info) Extent(line, info->width, info->height, true);
            return 0;
        }
        case FRAME_MSG_SIZE_QUERY: {
            const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
            if (!line || !q) return 0;
            const FrameSize s = Extent(line, q->availWidth, q->availHeight, false);
            q->answer[0] = s.width;
            q->answer[1] = s.height;
            return 0;
        }
        default: return FrameCallNext(rec, w, l);
    }
}

uint32_t GmMissionStatusPaneProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    Pane* p = GmLive<Pane>::Find(rec->frame);
    switch (rec->msg) {
        case FRAME_MSG_CREATE:
            ASSERT_AT(!p, kSource, __LINE__);
            p = GmLive<Pane>::Add(new Pane{rec->frame});
            // The chart is created once with the pane; later code only enables or disables it.
            FrameCreate(rec->frame, kChartStyle, GM_MISSION_STATUS_CHART, ScoreHistoryProc, 0, nullptr);
            GmSubscribe(rec->frame, kPaneNotes, true);
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_DESTROY:
            if (p) {
                GmSubscribe(rec->frame, kPaneNotes, false);
                GmLive<Pane>::Remove(p);
            }
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_FIRST_USER:
            // Here wparam is the show flag itself, while the waiting notification below passes a
            // pointer to a word holding it, and a null pointer there means hide.
            if (p) PartyRequest(p, w != 0);
            return 0;
        case MSCLI_UI_PARTY_WAITING:
            if (p) PartyRequest(p, w && Words(w)[0] != 0);
            return 0;
        case MSCLI_UI_PARTY_LINE: {
            const auto* m = reinterpret_cast<const MsCliPartyLine*>(w);
            if (!p || !m) return 0;
            // An empty text is the signal to remove the line. Otherwise the seconds choose the
            // mode: 45 gives a countdown, 0 gives no clock, so Setup's check on mode and seconds
            // is satisfied.
            if (!HasText(m->text)) RemoveLine(p, GM_MISSION_STATUS_PARTY);
            else
                MakeLine(p, GM_MISSION_STATUS_PARTY,
                         {m->seconds, 0, GM_STATUS_LINE_BOXED | (m->flags ? uint32_t(GM_STATUS_LINE_HAS_B) : 0u), m->text,
                          m->seconds ? uint32_t(GM_STATUS_MODE_COUNTDOWN) : uint32_t(GM_STATUS_MODE_NONE), 0});
            return 0;
        }
        case MSCLI_UI_PARTY_CHANGED:
            // Only a first word of 0 is acted on; other values leave the party line as it is.
            if (!p || !w || Words(w)[0] != 0) return 0;
            RemoveLine(p, GM_MISSION_STATUS_PARTY);
            // The old line is already gone here, so a leader, for whom PartyRequest returns at
            // once, ends up without a party line.
            if (PyCliTestFlag40()) PartyRequest(p, true);
            return 0;
        case MSCLI_UI_MISSION_LINE: {
            const auto* m = reinterpret_cast<const MsCliMissionLine*>(w);
            if (!p || !m) return 0;
            if (!HasText(m->text)) {
                RemoveLine(p, GM_MISSION_STATUS_MISSION);
                return 0;
            }
            uint32_t flags = GM_STATUS_LINE_BOXED;
            // The client's bits are not the line's bits and are translated one by one; bit 0x1
            // sets both tint and button A. Client flags of 0x5 become 0x10 | 0x1 | 0x2 | 0x40 =
            // 0x53.
            if (m->flags & 0x1) flags |= GM_STATUS_LINE_TINT | GM_STATUS_LINE_HAS_A;
            if (m->flags & 0x2) flags |= GM_STATUS_LINE_HAS_B;
            if (m->flags & 0x4) flags |= GM_STATUS_LINE_HAS_C;
            MakeLine(p, GM_MISSION_STATUS_MISSION,
                     {m->seconds, 0, flags, m->text,
                      m->seconds ? uint32_t(GM_STATUS_MODE_COUNTDOWN) : uint32_t(GM_STATUS_MODE_NONE), m->id});
            return 0;
        }
        case MSCLI_UI_CLOCK_LINE: {
            const auto* m = reinterpret_cast<const MsCliClockLine*>(w);
            if (!p || !m) return 0;
            uint32_t flags = m->boxed ? uint32_t(GM_STATUS_LINE_BOXED) : 0u;
            // Button B needs all four conditions at the moment the line is made; they are not
            // checked again until the next clock notification.
            if (MsCliGetInstanceType() == 0 && !MapTypeIs4() && PyCliHasPendingRequest() && PyCliIsLeader())
                flags |= GM_STATUS_LINE_HAS_B;
            // Unlike the other two lines, an empty text does not remove this one, as it can show
            // the clock alone. It goes on its own notification.
            MakeLine(p, GM_MISSION_STATUS_CLOCK,
                     {0, 0, flags, m->text, m->noClock ? uint32_t(GM_STATUS_MODE_NONE) : uint32_t(GM_STATUS_MODE_CLOCK), 0});
            return 0;
        }
        case MSCLI_UI_CLOCK_LINE_GONE:
            if (p) RemoveLine(p, GM_MISSION_STATUS_CLOCK);
            return 0;
        case FRAME_MSG_CLIENT_RECT: {
            const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
            if (p && info) Arrange(p, info->width, info->height);
            return 0;
        }
        case FRAME_MSG_SIZE_QUERY: {
            const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
            if (q) {
                // The pane asks for all the space it is offered, which gives Arrange the full area
                // to centre in.
                q->answer[0] = q->availWidth;
                q->answer[1] = q->availHeight;
            }
            return 0;
        }
        default: return FrameCallNext(rec, w, l);
    }
}

// Returns false and leaves the output untouched when the frame has no line state.
bool GmMissionStatusLineGet(FrameId frame, GmStatusLineState* out) {
    const Line* l = GmLive<Line>::Find(frame);
    if (!l) return false;
    *out = GmStatusLineState{l->flags, l->mode, l->id, l->time};
    return true;
}

// Creates the container first and then the pane inside it; without a container nothing more is
// done.
void GmViewCreateMissionStatus(FrameId view) {
    const FrameId box =
        GmViewCreateChild(view, 0, GM_MISSION_STATUS_CHILD_ID, GM_MISSION_STATUS_LAYER, UiPlacementContainerProc, 0,
                          u"MissionStatus");
    if (!box) return;
    FrameSetTitle(box, TextEncodeId(GM_MISSION_STATUS_TITLE));
    UiPlacementContainerAddChild(box, 0, 0, GmMissionStatusPaneProc, 0);
}
