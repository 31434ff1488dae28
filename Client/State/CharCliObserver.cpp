// The observer store: side scores around the focus agent or marker.
#include "Client/State/CharCliObserver.h"
#include "Client/State/CharCliViewHooks.h"

#include <algorithm>

#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuest.h"
#include "Client/State/ChCliMsg.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Agent/Agent.h"
#include "Net/Msg/MsgChannel.h"

using namespace chcli;

namespace {

// Ranks the sides by a weighted count of characters around one focus, which is either an agent or
// a marker. Messages 173 and 174 set the focus through the two setters; each clears the other kind
// and runs an update at once. A completed update broadcasts the ranking and schedules the next
// through the store's timer, whose Fire calls the update again. When the focus can't be resolved,
// the update returns early and schedules nothing.
CharCliObserverStore& Store() { return *CharCliGet()->observer; }

bool ByAllegiance(const CharCliSideScore& a, const CharCliSideScore& b) { return a.allegiance < b.allegiance; }

// Busiest first; equal scores in allegiance order, so that two sides that
// tie keep their places from one update to the next.
bool ByScore(const CharCliSideScore& a, const CharCliSideScore& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.allegiance < b.allegiance;
}

bool IsPlayerCharacter(uint32_t characterId) { return (characterId & 0xF0000000) == CHARCLI_PLAYER_ID_BASE; }

}  // namespace

// Cancels the timer so that it can't call into a destroyed store.
CharCliObserverStore::~CharCliObserverStore() { AgTimerCancel(this); }

void CharCliObserverStore::Fire(uint32_t due) {
    // A focus change between ticks moves updateDue, so a tick for an earlier due time is ignored.
    // The bit is cleared first because the update sets it again only if it runs to its end.
    if ((timerFlags & 1) && due == updateDue) {
        timerFlags &= ~1u;
        CharCliObserverUpdate();
    }
}

void CharCliObserverSetFocusAgent(uint32_t agent) {
    CharCliObserverStore& s = Store();
    s.focusAgent = agent;
    s.focusMarker = 0;
    CharCliViews().AvCharRebuildEquipment(agent);
    CharCliObserverUpdate();
}

void CharCliObserverSetFocusMarker(uint32_t marker) {
    CharCliObserverStore& s = Store();
    s.focusAgent = 0;
    s.focusMarker = marker;
    CharCliViews().AvSetFocusMarker(marker);
    CharCliObserverUpdate();
}

void CharCliObserverUpdate() {
    CharCliContext* c = CharCliGet();
    CharCliObserverStore& s = Store();
    // 1. Every side that has a player present.
    for (uint32_t i = 0; i < c->players.items.count; ++i) {
        uint32_t agent = c->players.items[i].agent;
        if (!agent || !AgIsAgentValid(agent)) continue;
        uint32_t tag = AgGetAgentAllegiance(agent);
        if (!tag) continue;
        CharCliSideScore e{0, tag};
        // The search needs the list in allegiance order, and inserting at the found place keeps it
        // so. Sides stay listed after their players leave, until the store is cleared.
        auto it = std::lower_bound(s.sides.begin(), s.sides.end(), e, ByAllegiance);
        if (it == s.sides.end() || it->allegiance != tag) s.sides.insert(it, e);
    }
    // 2. The focus point.
    float fx, fy;
    if (s.focusAgent && AgIsAgentValid(s.focusAgent)) {
        AgGetAgentPosition2d(s.focusAgent, &fx, &fy);
    } else if (s.focusMarker) {
        const auto& m = c->quests->markers;
        // A marker's id is also its index; a slot holding another id counts as no marker.
        if (s.focusMarker >= m.size() || m[s.focusMarker].id != s.focusMarker) return;
        fx = m[s.focusMarker].x;
        fy = m[s.focusMarker].y;
    } else {
        return;
    }
    // 3, 4. Score the characters near it.
    for (CharCliSideScore& e : s.sides) e.score = 0;
    uint32_t target = AvGetTargetAgent();
    for (CharCliAgentState* r = c->records; r; r = r->next) {
        // Characters without a player id count only when role bit 3, 4 or 6 is set.
        if (!IsPlayerCharacter(r->characterId) && !(r->roleFlags & (1u << 3 | 1u << 4 | 1u << 6))) continue;
        if (!AgIsAgentValid(r->agent)) continue;
        CharCliSideScore key{0, AgGetAgentAllegiance(r->agent)};
        auto it = std::lower_bound(s.sides.begin(), s.sides.end(), key, ByAllegiance);
        // Only players add sides, so a character whose side has none listed is skipped.
        if (it == s.sides.end() || it->allegiance != key.allegiance) continue;
        float x, y;
        AgGetAgentPosition2d(r->agent, &x, &y);
        // Distances stay squared to avoid a root; the limits are 2000 and 1250 units. At 1500, d2
        // is 2,250,000 and the character adds 0.5; at exactly 1250 it adds 1.
        float dx = x - fx, dy = y - fy, d2 = dx * dx + dy * dy;
        // The focus agent and the current target weigh as much as 100 nearby characters, which
        // normally puts their side first.
        if (r->agent == s.focusAgent || (target && r->agent == target)) it->score += 100;
        else if (d2 > 4000000.0f) it->score += 0.25f;
        else if (d2 > 1562500.0f) it->score += 0.5f;
        else it->score += 1;
    }
    // 5, 6. Broadcast busiest first, then back in allegiance order.
    std::sort(s.sides.begin(), s.sides.end(), ByScore);
    std::vector<uint32_t> tags;
    for (const CharCliSideScore& e : s.sides) tags.push_back(e.allegiance);
    // The payload points into the local vector, so the tags are valid only during the broadcast.
    struct { uint32_t count; const uint32_t* tags; } p{(uint32_t)tags.size(), tags.data()};
    Broadcast(0x10B, p);
    // The next update's binary searches rely on this order.
    std::sort(s.sides.begin(), s.sides.end(), ByAllegiance);
    // 7. Again in five seconds.
    s.timerFlags |= 1;
    s.updateDue = AgGetServerTime() + CHARCLI_OBSERVER_PERIOD;
    AgTimerScheduleServer(&s, s.updateDue);
}

void CharCliObserverClear() {
    CharCliObserverStore& s = Store();
    AgTimerCancel(&s);
    s.sides.clear();
    s.sides.shrink_to_fit();
    s.timerFlags = s.updateDue = s.focusAgent = s.focusMarker = 0;
}

namespace {

Why Msg173(Rd& r) {
    uint32_t agent = r.U(), flag = (uint32_t)r.S8();
    if (agent > CHARCLI_MAX_AGENT) return "agent id above the table bound";
    // The target is set before the focus because the update started by the setter reads it back.
    if (flag) AvSetTargetAgent(agent);
    CharCliObserverSetFocusAgent(agent);
    return nullptr;
}

Why Msg174(Rd& r) {
    uint32_t marker = r.U();
    // The byte is read only to consume the field; its value isn't used.
    r.S8();
    AvSetTargetAgent(0);
    CharCliObserverSetFocusMarker(marker);
    return nullptr;
}

const uint32_t k173[] = {173, I32, I8};
const uint32_t k174[] = {174, I32, I8};
const MsgRecvEntry kRecv[] = {CHCLI_ENTRY(173, Msg173), CHCLI_ENTRY(174, Msg174)};

}  // namespace

void CharCliObserverMsgRegister(uint32_t channel) {
    MsgChannelRegister(channel, 0, nullptr, 0, kRecv, (uint32_t)(sizeof(kRecv) / sizeof(kRecv[0])));
}
