/*
 * Shows the skills agents use as items in a tree of frames: a monitor, one frame per agent below
 * it, and below that one progress item per activation or instant use. The monitor hears a start or
 * instant note, makes the agent's frame if there is none and hands it the note; that frame then
 * subscribes for itself and filters later notes by its own agent. Frames of agents not watched
 * keep updating at alpha 0, so a change of target only fades one frame out and another in. State
 * is tied to each frame through GmLive from create to destroy.
 */
#include "Ui/Game/Skills/GmSkMonitor.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Client/State/CharCliRequest.h"
#include "Engine/AgentView/AvChar.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/Frame/FrNonclient.h"
#include "Shell/Text.h"
#include "Ui/Controls/GmCtlSkProgress.h"
#include "Ui/Game/Chat/GmChat.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Game/GmView.h"
#include "Ui/Game/PlaceholderGmHelpGuideNoteSkill.h"

namespace {
// From the agent views: 0x10000027 {agent, skill, float activation
// seconds, ...} an activation started; 0x10000025 {agent, skill} an instant
// use; 0x10000024 and 0x10000026 the activation completed or stopped
// (agent and skill by value); 0x10000008 an agent's view went (agent by
// value); 0x10000020 the selection changed (six words, the target fifth).
constexpr uint32_t kNoteGone = AV_MSG_CHAR_VIEW_GONE;
constexpr uint32_t kNoteSelection = UiMsgAgentView;
constexpr uint32_t kNoteCompleted = 0x10000024u;
constexpr uint32_t kNoteInstant = 0x10000025u;
constexpr uint32_t kNoteStopped = 0x10000026u;
constexpr uint32_t kNoteStarted = 0x10000027u;
constexpr uint32_t kAgentLimit = 0x1000000;  // agent ids are below it

const uint32_t* Words(uintptr_t w) { return reinterpret_cast<const uint32_t*>(w); }

// ---------------------------------------------------------------- agent frame
struct AgentFrame {
    FrameId  frame = 0;
    uint32_t agent = 0;
    // Id of the current activation's bar or, while no child has that id, the id the next start
    // will use.
    uint32_t bar = GM_SK_MONITOR_BAR_FIRST;
    // Id the next instant item will take; unlike bar it is advanced right after use, since an
    // instant use has no end to wait for.
    uint32_t instant = GM_SK_MONITOR_INSTANT_FIRST;
    // Only grows, so a newer item lies in front of the older ones.
    int32_t  layer = 0;
};

// Wraps within first..last: after 0x2FFFFFE a bar id starts again at 0x2000000.
uint32_t Next(uint32_t id, uint32_t first, uint32_t last) { return id >= last ? first : id + 1; }

// Passes the skill to the help guide only for the agent the player is looking at: the target or,
// with no target at all, the agent AvGetTargetOrCandidate gives.
void NoteSeen(const AgentFrame* a, uint32_t skill) {
    const uint32_t target = AvGetTargetAgent();
    if ((target && a->agent == target) || (!target && a->agent == AvGetTargetOrCandidate())) GmHelpGuideNoteSkill(skill);
}

// Null or zero seconds make an instant item, anything else a bar that runs for that time. The
// duration travels as a pointer to the caller's local, so it is good only during the send.
FrameId Item(AgentFrame* a, uint32_t childId, uint32_t skill, const float* seconds, float linger) {
    const FrameId item = FrameCreate(a->frame, 0x100, childId, GmCtlSkProgressProc, 0, nullptr);
    FrameSendMessage(item, GM_SK_PROGRESS_MSG_SET, skill, 0);
    if (seconds && *seconds != 0) FrameSendMessage(item, GM_SK_PROGRESS_MSG_DURATION, reinterpret_cast<uintptr_t>(seconds), 0);
    else FrameSendMessage(item, GM_SK_PROGRESS_MSG_INSTANT, 0, 0);
    FrameFade(item, 0.0f, 1.0f, GM_SK_MONITOR_FADE_SECONDS, 4);
    // The timer belongs to the agent frame and uses the child id as its timer id, which is how the
    // timer message finds the item again. It counts from creation: a 2 second activation gets 2 +
    // 5 = 7 seconds.
    FrameSetTimer(a->frame, childId, linger);
    FrameSetLayer(item, a->layer++);
    FrameInvalidateLayout(a->frame);
    return item;
}

void Started(AgentFrame* a, const uint32_t* w) {
    if (!w[1]) return;
    // A child still under the current id means the last activation had no end note. The id moves
    // on first, so that two bars never share one; after a normal end, Ended has already moved it.
    if (FrameGetChild(a->frame, a->bar)) a->bar = Next(a->bar, GM_SK_MONITOR_BAR_FIRST, GM_SK_MONITOR_BAR_LAST);
    float seconds = 0;
    // The third word holds the bits of a float, and memcpy reads them without breaking the
    // aliasing rules. The negated test below also catches NaN, which fails both comparisons; a
    // NaN, negative or huge time becomes 0, and Item then shows an instant use.
    std::memcpy(&seconds, &w[2], sizeof seconds);
    // A time from the views that is no time is no activation time.
    if (!(seconds >= 0 && seconds < 1e6f)) seconds = 0;
    Item(a, a->bar, w[1], &seconds, seconds + GM_SK_MONITOR_LINGER);
    NoteSeen(a, w[1]);
}

void Instant(AgentFrame* a, const uint32_t* w) {
    if (!w[1]) return;
    Item(a, a->instant, w[1], nullptr, GM_SK_MONITOR_LINGER);
    a->instant = Next(a->instant, GM_SK_MONITOR_INSTANT_FIRST, GM_SK_MONITOR_INSTANT_LAST);
    NoteSeen(a, w[1]);
}

// Ends the current bar and moves the id on, so a repeated end note finds no child under the new
// id. With no bar running the id stays, but the skill is still noted as seen.
void Ended(AgentFrame* a, uint32_t skill, uint32_t msg) {
    if (!skill) return;
    if (const FrameId bar = FrameGetChild(a->frame, a->bar)) {
        FrameSendMessage(bar, msg, 0, 0);
        a->bar = Next(a->bar, GM_SK_MONITOR_BAR_FIRST, GM_SK_MONITOR_BAR_LAST);
    }
    NoteSeen(a, skill);
}

bool IsItemId(uint32_t id) {
    return (id >= GM_SK_MONITOR_BAR_FIRST && id <= GM_SK_MONITOR_BAR_LAST) ||
           (id >= GM_SK_MONITOR_INSTANT_FIRST && id <= GM_SK_MONITOR_INSTANT_LAST);
}

void AgentLayout(const AgentFrame* a, float w, float h) {
    FrameId kids[64];
    // The count is capped at the array's size in case the call reports more children than it
    // stored.
    const uint32_t n = std::min<uint32_t>(FrameGetChildren(a->frame, kids, 64), 64);
    // Instant items are moved by half the shorter side so that they do not cover a bar exactly: in
    // a 200 by 40 frame they go 20 along x and -20 along y, at full size.
    const float    shift = std::min(w, h) / 2;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t id = FrameGetChildId(kids[i]);
        if (id >= GM_SK_MONITOR_BAR_FIRST && id <= GM_SK_MONITOR_BAR_LAST) FrameSetRect(kids[i], {0, 0}, {w, h});
        else if (id >= GM_SK_MONITOR_INSTANT_FIRST && id <= GM_SK_MONITOR_INSTANT_LAST)
            FrameSetRect(kids[i], {shift, -shift}, {w, h});
    }
}

// The gone note is left to the monitor, which destroys the agent frame as a whole.
constexpr uint32_t kAgentNotes[] = {kNoteCompleted, kNoteInstant, kNoteStopped, kNoteStarted};

// ---------------------------------------------------------------- monitor
struct Monitor {
    FrameId  frame = 0;
    uint32_t watched = 0;
    int32_t  layer = 0;
};

// Agent 5 has child id 0x1000005. Agent 0 and ids from the limit up give no frame, which keeps
// every id below the bar range that starts at 0x2000000.
FrameId AgentFrameOf(const Monitor* m, uint32_t agent) {
    return agent && agent < kAgentLimit ? FrameGetChild(m->frame, GM_SK_MONITOR_AGENT_BASE + agent) : 0;
}

// An agent's first use makes its frame, which takes this notification
// itself (it subscribes only now, after the broadcast began).
void FirstUse(Monitor* m, uint32_t msg, uintptr_t w) {
    const uint32_t agent = w ? Words(w)[0] : 0;
    // An agent that already has a frame is skipped: that frame is subscribed and gets the note
    // itself, so passing it on would show the use twice.
    if (!agent || agent >= kAgentLimit || AgentFrameOf(m, agent)) return;
    const FrameId f = FrameCreate(m->frame, FRAME_STYLE_COVER_PARENT, GM_SK_MONITOR_AGENT_BASE + agent,
                                  GmSkMonitorAgentProc, agent, nullptr);
    FrameSendMessage(f, msg, w, 0);
    if (agent == m->watched) FrameSetLayer(f, ++m->layer);
    else FrameSetAlpha(f, 0.0f);
}

void Watch(Monitor* m, uint32_t target) {
    if (const FrameId old = AgentFrameOf(m, m->watched)) FrameFade(old, 1.0f, 0.0f, GM_SK_MONITOR_FADE_SECONDS, 4);
    // Stored even when the target has no frame yet, because FirstUse compares against it to decide
    // whether a new frame starts visible.
    m->watched = target;
    if (const FrameId now = AgentFrameOf(m, target)) {
        FrameFade(now, 0.0f, 1.0f, GM_SK_MONITOR_FADE_SECONDS, 4);
        FrameSetLayer(now, ++m->layer);
    }
}

// Completed and stopped are not needed here: they matter only to an agent frame that already
// exists.
constexpr uint32_t kMonitorNotes[] = {kNoteGone, kNoteSelection, kNoteInstant, kNoteStarted};
}  // namespace

uint32_t GmSkMonitorAgentProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    AgentFrame* a = GmLive<AgentFrame>::Find(rec->frame);
    switch (rec->msg) {
        case FRAME_MSG_CREATE:
            a = GmLive<AgentFrame>::Add(new AgentFrame);
            a->frame = rec->frame;
            a->agent = uint32_t(w);
            FrameSetMouseMask(rec->frame, 0, 0xFFFFFFFFu);
            GmSubscribe(rec->frame, kAgentNotes, true);
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_DESTROY:
            if (a) {
                GmSubscribe(rec->frame, kAgentNotes, false);
                GmLive<AgentFrame>::Remove(a);
            }
            return FrameCallNext(rec, w, l);
        case kNoteStarted:
            if (a && w && Words(w)[0] == a->agent) Started(a, Words(w));
            return 0;
        case kNoteInstant:
            if (a && w && Words(w)[0] == a->agent) Instant(a, Words(w));
            return 0;
        case kNoteCompleted:
        case kNoteStopped:
            // These two notes carry agent and skill by value in w and l, while started and instant
            // pass a pointer to words in w.
            if (a && uint32_t(w) == a->agent)
                Ended(a, uint32_t(l), rec->msg == kNoteCompleted ? GM_SK_PROGRESS_MSG_DONE : GM_SK_PROGRESS_MSG_STOPPED);
            return 0;
        case FRAME_MSG_TIMER: {
            const auto* t = reinterpret_cast<const FrameTimerInfo*>(w);
            // If the item has gone before its timer fires, no child is found and nothing happens.
            if (a && t && IsItemId(t->timerId))
                if (const FrameId item = FrameGetChild(rec->frame, t->timerId)) FrameFade(item, 1.0f, 0.0f, 1.0f, 1);
            return 0;
        }
        case FRAME_MSG_CLIENT_RECT:
            if (a && w) {
                const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
                AgentLayout(a, info->width, info->height);
            }
            return 0;
        case FRAME_MSG_NOTIFY: {
            // A click on an item's icon, with the call key held, pings the
            // skill to the team.
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (!a || !n || n->code != 7 || !IsItemId(n->childId)) return 0;
            if (n->wparam && *reinterpret_cast<const uint32_t*>(n->wparam) != 0) return 0;
            if (!GmChatIsCallKeyDown()) return 0;
            // Starts at 0 so that nothing is sent when the item does not fill in a skill.
            uint32_t skill = 0;
            FrameSendMessage(n->frame, GM_SK_PROGRESS_MSG_GET, reinterpret_cast<uintptr_t>(&skill), 0);
            if (skill) CharCliSendMsg42(a->agent, skill);
            return 0;
        }
        default: return FrameCallNext(rec, w, l);
    }
}

uint32_t GmSkMonitorProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    Monitor* m = GmLive<Monitor>::Find(rec->frame);
    switch (rec->msg) {
        case FRAME_MSG_CREATE:
            // Selection notes tell only of changes, so the target at creation has to be fetched
            // here.
            m = GmLive<Monitor>::Add(new Monitor{rec->frame, AvGetTargetAgent(), 0});
            FrameSetMouseMask(rec->frame, 0, 0xFFFFFFFFu);
            GmSubscribe(rec->frame, kMonitorNotes, true);
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_DESTROY:
            if (m) {
                GmSubscribe(rec->frame, kMonitorNotes, false);
                GmLive<Monitor>::Remove(m);
            }
            return FrameCallNext(rec, w, l);
        case kNoteStarted:
        case kNoteInstant:
            if (m) FirstUse(m, rec->msg, w);
            return 0;
        case kNoteSelection:
            if (m && w) Watch(m, Words(w)[4]);
            return 0;
        case kNoteGone:
            // The watched agent is left as it is: if that agent's view comes back and it uses a
            // skill, its new frame is visible at once.
            if (m)
                if (const FrameId f = AgentFrameOf(m, uint32_t(w))) FrameDestroy(f);
            return 0;
        default: return FrameCallNext(rec, w, l);
    }
}

uint32_t GmSkMonitorWatched(FrameId monitor) {
    const Monitor* m = GmLive<Monitor>::Find(monitor);
    return m ? m->watched : 0;
}

// The outputs are written only when the result is true. The bar id may be one that has no child
// yet.
bool GmSkMonitorAgentIds(FrameId agentFrame, uint32_t* bar, uint32_t* instant) {
    const AgentFrame* a = GmLive<AgentFrame>::Find(agentFrame);
    if (!a) return false;
    *bar = a->bar;
    *instant = a->instant;
    return true;
}

void GmViewCreateSkillMonitor(FrameId view) {
    if (const FrameId m = GmViewCreateChild(view, 0, GM_SK_MONITOR_CHILD_ID, 1, GmSkMonitorProc, 0, u"SkillMonitor"))
        FrameSetTitle(m, TextEncodeId(GM_SK_MONITOR_TITLE));
}
