/*
 * Shows the player's own agent and the player's heroes as doll child frames and keeps one selected
 * agent common to the live rosters. The window procedure looks up the Roster record of its frame
 * and hands party notes to Rebuild, AddPortrait and HeroLeft; Refill then tops the row up with
 * empty dolls, and the child id alone tells the two kinds apart. Clicks, the select message and
 * the shared note all end in Select, which stores the agent and broadcasts when the shared value
 * differs. The first roster created seeds the shared selection, and the last one destroyed clears
 * it.
 */
#include "Ui/Game/Commanders/GmPosseRoster.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderPartyHeroes.h"
#include "Client/State/PyCli.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Game/GmAgentDoll.h"

namespace {
constexpr const char* kSource = "GmPosseRoster";
constexpr uint32_t    kNoteParty = 0x10000111u;      // the own party changed
constexpr uint32_t    kNoteHeroJoined = 0x1000011Bu;  // {party, hero entry*}
constexpr uint32_t    kNoteHeroLeft = 0x1000011Cu;    // {party, agent, owner}
constexpr uint32_t    kNoteSelection = 0x100001AFu;   // the shared selection changed
constexpr uint32_t    kAgentMax = 0xFFFFFF;

struct Shared {
    uint32_t selected = 0;
    uint32_t rosters = 0;
} s_shared;

// Each roster keeps its own copy of the selection, so when the shared note arrives it still knows
// which portrait to dim and whether there is anything to do.
struct Roster {
    FrameId  frame = 0;
    uint32_t selected = 0;
};

uint32_t OwnAgent() { return CharCliPlayerGetAgent(MsCliGetPlayerNumber()); }
// Portrait ids run from 0x1000000 to 0x1FFFFFF: agent 5 has child id 0x1000005. The empty dolls'
// ids lie far below that range.
bool     IsPortraitId(uint32_t id) { return id >= GM_POSSE_PORTRAIT && id < 2 * GM_POSSE_PORTRAIT; }
// Gives 0 for agent 0 and for an id above kAgentMax, whose child id would leave the portrait
// range. Callers read 0 as "no portrait".
FrameId  Portrait(const Roster* r, uint32_t agent) {
    return agent && agent <= kAgentMax ? FrameGetChild(r->frame, GM_POSSE_PORTRAIT + agent) : 0;
}

// The first call only counts, the second fills the buffer. The result is a copy of the list, so
// Rebuild can destroy children while walking it.
std::vector<FrameId> Children(FrameId f) {
    std::vector<FrameId> all(FrameGetChildren(f, nullptr, 0));
    if (!all.empty()) all.resize(FrameGetChildren(f, all.data(), uint32_t(all.size())));
    return all;
}

void Look(FrameId doll, bool selected) {
    const uint32_t colour[2] = {selected ? uint32_t(GM_POSSE_SELECTED) : uint32_t(GM_POSSE_UNSELECTED), 0};
    FrameSendMessage(doll, GM_AGENT_DOLL_MSG_COLOUR, reinterpret_cast<uintptr_t>(colour), 0);
    FrameSendMessage(doll, GM_AGENT_DOLL_MSG_SELECTED, selected ? 1 : 0, 0);
}

// The agents come from the party client's lists: an id no portrait can
// carry, or one shown already, is refused with a log line.
void AddPortrait(Roster* r, uint32_t agent) {
    if (!agent || agent > kAgentMax) {
        LogMsgA(LOG_LEVEL_ERROR, "GmPosseRoster: agent %u cannot have a portrait (1..16777215); refused", agent);
        return;
    }
    // Portraits are found again by child id alone, so two dolls for one agent could not be told
    // apart.
    if (Portrait(r, agent)) {
        LogMsgA(LOG_LEVEL_ERROR, "GmPosseRoster: agent %u has a portrait already; refused", agent);
        return;
    }
    const FrameId doll = FrameCreate(r->frame, 0x7300, GM_POSSE_PORTRAIT + agent, GmAgentDollProc, 0, nullptr);
    FrameSendMessage(doll, GM_AGENT_DOLL_MSG_AGENT, agent, 0);
    const uint32_t camera[3] = {0, 0, 14}, pose[2] = {3, 1}, colour[2] = {GM_POSSE_UNSELECTED, 1};
    FrameSendMessage(doll, GM_AGENT_DOLL_MSG_CAMERA, reinterpret_cast<uintptr_t>(camera), 0);
    FrameSendMessage(doll, GM_AGENT_DOLL_MSG_POSE, reinterpret_cast<uintptr_t>(pose), 0);
    FrameSendMessage(doll, GM_AGENT_DOLL_MSG_COLOUR, reinterpret_cast<uintptr_t>(colour), 0);
    // A new doll starts in the unselected colour, so a rebuild has to put the highlight back on
    // the selected agent.
    if (agent == r->selected) Look(doll, true);
}

void Refill(Roster* r) {
    uint32_t portraits = 0;
    for (FrameId c : Children(r->frame)) portraits += IsPortraitId(FrameGetChildId(c)) ? 1 : 0;
    // The comparison keeps the unsigned subtraction from wrapping when there are more than eight
    // portraits. With 3 portraits empty is 5: ids 0..4 are kept or created and 5..7 destroyed.
    uint32_t empty = portraits >= GM_POSSE_SLOTS ? 0 : GM_POSSE_SLOTS - portraits;
    for (uint32_t id = 0; id < GM_POSSE_SLOTS; ++id) {
        FrameId doll = FrameGetChild(r->frame, id);
        if (!empty) {
            if (doll) FrameDestroy(doll);
            continue;
        }
        if (!doll) {
            doll = FrameCreate(r->frame, 0x3300, id, GmAgentDollProc, 0, nullptr);
            const uint32_t camera[3] = {0, 0, 14}, colour[2] = {GM_POSSE_EMPTY, 1};
            FrameSendMessage(doll, GM_AGENT_DOLL_MSG_CAMERA, reinterpret_cast<uintptr_t>(camera), 0);
            FrameSendMessage(doll, GM_AGENT_DOLL_MSG_COLOUR, reinterpret_cast<uintptr_t>(colour), 0);
        }
        // Runs for kept dolls as well as new ones: portraits may have been added after them, and
        // Layout places the slots in child order.
        FrameReorder(doll, 1, 0);
        --empty;
    }
    // Layout divides the width by the number of children, so a changed count moves and resizes the
    // whole row.
    FrameInvalidateLayout(r->frame);
}

void Select(Roster* r, uint32_t agent) {
    if (agent == r->selected) return;
    if (const FrameId old = Portrait(r, r->selected)) {
        // This goes out before r->selected changes: the new agent is in the wparam, while
        // GM_POSSE_MSG_GET would still answer the old one.
        FrameNotifyParent(r->frame, GM_POSSE_NOTIFY_SELECTED, agent, 0);
        Look(old, false);
    }
    // Must be stored before the broadcast. This roster is subscribed to the note too, and the
    // early return at the top then ends the round.
    r->selected = agent;
    if (const FrameId now = Portrait(r, agent)) Look(now, true);
    if (s_shared.selected != agent) {
        s_shared.selected = agent;
        FrameBroadcast(kNoteSelection, 0, 0);
    }
}

void Rebuild(Roster* r) {
    for (FrameId c : Children(r->frame))
        if (IsPortraitId(FrameGetChildId(c))) FrameDestroy(c);
    const uint32_t own = OwnAgent();
    AddPortrait(r, own);
    const uint32_t player = MsCliGetPlayerNumber();
    // The list ends at the first null entry. Heroes that belong to other players are passed over.
    for (uint32_t i = 0; const PyCliHeroEntry* h = PyCliGetHero(0, i); ++i)
        if (h->owner == player) AddPortrait(r, h->agent);
    // When the selected agent has no portrait after the rebuild, the selection falls back to the
    // player's own agent.
    if (!Portrait(r, r->selected)) Select(r, own);
    Refill(r);
}

void HeroLeft(Roster* r, const uint32_t* w) {
    if (w[0] != 0 || w[2] != MsCliGetPlayerNumber()) return;
    const FrameId doll = Portrait(r, w[1]);
    if (!doll) {
        LogMsgA(LOG_LEVEL_ERROR, "GmPosseRoster: hero agent %u left the party without a portrait; ignored", w[1]);
        return;
    }
    // Done while the doll still exists, because Select notifies the parent only if it finds the
    // old portrait.
    if (r->selected == w[1]) Select(r, OwnAgent());
    FrameDestroy(doll);
    Refill(r);
}

void Layout(const Roster* r, float w) {
    const std::vector<FrameId> slots = Children(r->frame);
    if (slots.empty()) return;
    // With 8 slots a width of 240 gives 30 by 45 each; a width of 400 would give 50, is capped at
    // 45 and leaves 40 unused.
    const float sw = std::min(std::max(w, 0.0f) / float(slots.size()), GM_POSSE_SLOT_MAX);
    float x = 0;
    for (FrameId s : slots) {
        FrameSetRect(s, {x, 0}, {sw, 1.5f * sw});
        x += sw;
    }
}

constexpr uint32_t kNotes[] = {kNoteParty, kNoteHeroJoined, kNoteHeroLeft, kNoteSelection};
}  // namespace

uint32_t GmPosseRosterProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    Roster* r = GmLive<Roster>::Find(rec->frame);
    switch (rec->msg) {
        case FRAME_MSG_CREATE:
            ASSERT_AT(!r, kSource, __LINE__);
            if (s_shared.rosters++ == 0) {
                s_shared.selected = CharCliGetControlledAgent();
                ASSERT_AT(s_shared.selected != 0, kSource, __LINE__);
            }
            r = GmLive<Roster>::Add(new Roster{rec->frame, s_shared.selected});
            Rebuild(r);
            GmSubscribe(rec->frame, kNotes, true);
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_DESTROY:
            if (r) {
                GmSubscribe(rec->frame, kNotes, false);
                GmLive<Roster>::Remove(r);
                ASSERT_AT(s_shared.rosters > 0, kSource, __LINE__);
                if (--s_shared.rosters == 0) s_shared.selected = 0;
            }
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_NOTIFY: {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            // Notifications from empty dolls stop here, since their ids are no portrait ids.
            if (!r || !n || !IsPortraitId(n->childId)) return 0;
            // A click selects only when the first word behind its wparam is 0. Subtracting
            // GM_POSSE_PORTRAIT from the child id gives the agent back.
            if (n->code == GM_AGENT_DOLL_NOTIFY_CLICK && n->wparam && *reinterpret_cast<const uint32_t*>(n->wparam) == 0)
                Select(r, n->childId - GM_POSSE_PORTRAIT);
            else if (n->code == GM_AGENT_DOLL_NOTIFY_ASK)
                FrameSendMessage(n->frame, GM_AGENT_DOLL_MSG_FORWARD, n->wparam, 0);
            return 0;
        }
        case FRAME_MSG_CLIENT_RECT:
            if (r && w) Layout(r, reinterpret_cast<const FrameClientInfo*>(w)->width);
            return 0;
        case FRAME_MSG_SIZE_QUERY:
            if (r && w) {
                auto*       q = reinterpret_cast<FrameSizeQuery*>(w);
                const float n = float(Children(rec->frame).size());
                // The same sum as in Layout, so the size asked for matches the row drawn: 8
                // children in 240 answer 240 by 45. The test on n avoids dividing by zero.
                const float sw = n > 0 ? std::min(std::max(q->availWidth, 0.0f) / n, GM_POSSE_SLOT_MAX) : 0.0f;
                q->answer[0] = n * sw;
                q->answer[1] = 1.5f * sw;
            }
            return 0;
        case GM_POSSE_MSG_GET:
            if (r && w) *reinterpret_cast<uint32_t*>(w) = r->selected;
            return 0;
        case GM_POSSE_MSG_SELECT:
            if (r) Select(r, uint32_t(w));
            return 0;
        case kNoteParty:
            if (r) Rebuild(r);
            return 0;
        case kNoteHeroJoined: {
            struct Joined {
                uint32_t              party;
                const PyCliHeroEntry* hero;
            };
            const auto* j = reinterpret_cast<const Joined*>(w);
            if (r && j && j->party == 0 && j->hero && j->hero->owner == MsCliGetPlayerNumber()) {
                AddPortrait(r, j->hero->agent);
                Refill(r);
            }
            return 0;
        }
        case kNoteHeroLeft:
            if (r && w) HeroLeft(r, reinterpret_cast<const uint32_t*>(w));
            return 0;
        case kNoteSelection:
            // The note carries no agent, so the value is read from the shared state.
            if (r) Select(r, s_shared.selected);
            return 0;
        default: return FrameCallNext(rec, w, l);
    }
}

uint32_t GmPosseRosterSelection() { return s_shared.selected; }
uint32_t GmPosseRosterCount() { return s_shared.rosters; }
