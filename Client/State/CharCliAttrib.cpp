// The attribute store and its server messages. What the server sends is
// checked before it reaches the store: an unknown set, an attribute above 50,
// a rank the cost rule does not know, negative points, or an acknowledgement
// that matches no pending change is logged and refused; the last one also
// drops every pending change, so the store shows the server's own values
// again.
#include "Client/State/CharCliAttrib.h"

#include <algorithm>
#include <cstddef>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/State/ChCliMsg.h"
#include "Client/State/CharCliProfession.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Net/Msg/MsgChannel.h"

using namespace chcli;

namespace {

// The highest rank the store accepts. The cost and refund tables below hold 13 entries for ranks 0
// to 12, so a new limit needs both tables extended as well.
constexpr int32_t kMaxRank = 12;

CharCliAttribStore* Store() { return CharCliGet()->attribs; }

// Payload of notification 0x30. The entry pointer leads into the store itself, so it holds only
// until a set is added or removed.
struct EntryNote {
    AgentId                   agent;
    const CharCliAttribEntry* entry;
};

void NoteFree(const CharCliAttribSet& s) {
    struct { AgentId agent; int32_t points; } payload{s.agent, s.freePoints};
    Broadcast(0x2e, payload);
}

void NoteEntry(const CharCliAttribSet& s, const CharCliAttribEntry& e) { Broadcast(0x30, EntryNote{s.agent, &e}); }

// Two values stand for no profession, and the cost and listing code treats them alike.
bool NoProfession(uint32_t p) { return p == 0 || p == CHARCLI_PROFESSION_NONE; }

// Derives both prices from the current rank, so it has to run after a rank change and again when
// the agent's professions change. At rank 7 the refund is 7 and the next raise costs 9.
void UpdateCosts(const CharCliAttribSet& s, CharCliAttribEntry& e) {
    ASSERT(e.rank >= 0 && e.rank <= kMaxRank);
    e.refund = CharDataAttribRefund((uint32_t)e.rank);
    e.raiseCost = CharDataAttribRaiseCost((uint32_t)e.rank);
    uint32_t p = ConstAttribGetProfession(e.attribute);
    // A price of -1 makes RequestIncrease refuse. It is set for an attribute without a profession,
    // one whose profession the agent lacks, and a primary-only attribute of a profession that is
    // not its primary. The refund stays, so ranks already held can still be lowered.
    if (NoProfession(p) || !CharCliCharacterHasProfession(s.agent, p) ||
        (p != CharCliCharacterGetPrimaryProfession(s.agent) && ConstAttribIsPrimaryOnly(e.attribute)))
        e.raiseCost = -1;
}

// Deltas are trimmed in the change itself, not in a copy, so that RevertChange later takes off
// just what was added here. With 5 free points and a pointsDelta of -9, the change is kept as -5
// and the points end at 0.
void ApplyChange(CharCliAttribSet& s, CharCliAttribChange& c) {
    CharCliAttribEntry& e = s.entries[c.attribute];
    if (c.rankDelta < 0 && e.rank + c.rankDelta < 0) c.rankDelta = -e.rank;
    if (c.pointsDelta < 0 && s.freePoints + c.pointsDelta < 0) c.pointsDelta = -s.freePoints;
    e.rank += c.rankDelta;
    e.effectiveRank += c.rankDelta;
    s.freePoints += c.pointsDelta;
    ASSERT(e.rank >= 0 && s.freePoints >= 0);
    NoteFree(s);
}

// Subtracts the stored deltas: undoing a raise of +1 for -9 points takes one rank off and gives 9
// points back. The floors at 0 matter because a server report may have replaced the values since
// the change was applied. Undoing a decrease adds a rank, so the rank is compared with kMaxRank
// before the tables are used.
void RevertChange(CharCliAttribSet& s, const CharCliAttribChange& c) {
    CharCliAttribEntry& e = s.entries[c.attribute];
    e.rank = std::max(0, e.rank - c.rankDelta);
    e.effectiveRank = std::max(0, e.effectiveRank - c.rankDelta);
    s.freePoints = std::max(0, s.freePoints - c.pointsDelta);
    // The costs follow the rank back; left as they were, an acknowledged
    // raise would keep asking the price of the rank above.
    if (e.rank <= kMaxRank) UpdateCosts(s, e);
    NoteFree(s);
}

// Returns the id of each dropped change to freeIds for reuse. RevertChange announces the free
// points once per change.
void DropPending(CharCliAttribSet& s) {
    for (const CharCliAttribChange& c : s.pending) {
        s.freeIds.push_back(c.id);
        RevertChange(s, c);
    }
    s.pending.clear();
    s.pending.shrink_to_fit();
}

// Replaces the entry with the server's values and lays the pending changes for this attribute on
// top again, oldest first. The costs come last because they depend on the resulting rank.
void SetEntry(CharCliAttribSet& s, uint32_t attribute, int32_t rank, int32_t effective) {
    ASSERT(attribute < CHARCLI_ATTRIB_COUNT && rank >= 0 && rank <= kMaxRank);
    CharCliAttribEntry& e = s.entries[attribute];
    e = CharCliAttribEntry{attribute, rank, effective, 0, 0};
    // Trimming alters the stored change too. If the server reports rank 12 while a +1 is pending,
    // the delta becomes 0, the rank stays 12, and the later acknowledgement takes no rank off.
    for (CharCliAttribChange& c : s.pending) {
        if (c.attribute != attribute) continue;
        if (c.rankDelta < 0 && e.rank + c.rankDelta < 0) c.rankDelta = -e.rank;
        // A raise the server already counted would pass the top rank.
        if (c.rankDelta > 0 && e.rank + c.rankDelta > kMaxRank) c.rankDelta = kMaxRank - e.rank;
        e.rank += c.rankDelta;
        e.effectiveRank += c.rankDelta;
    }
    UpdateCosts(s, e);
}

// Inserting at the upper bound keeps the list ascending, which the binary search in Listed depends
// on.
void InsertListed(CharCliAttribSet& s, uint32_t attribute) {
    s.listed.insert(std::upper_bound(s.listed.begin(), s.listed.end(), attribute), attribute);
}

bool Listed(const CharCliAttribSet& s, uint32_t attribute) {
    return std::binary_search(s.listed.begin(), s.listed.end(), attribute);
}

// Adds a profession's missing attributes at rank 0. The walk ends at the first id not below
// CHARCLI_ATTRIB_COUNT. Attributes already listed must be skipped, since SetEntry would overwrite
// their reported ranks with 0.
void ListProfession(CharCliAttribSet& s, uint32_t profession, bool skipPrimaryOnly) {
    uint32_t cursor = 0;
    for (uint32_t a; (a = ConstProfessionNextAttrib(profession, &cursor)) < CHARCLI_ATTRIB_COUNT;) {
        if (skipPrimaryOnly && ConstAttribIsPrimaryOnly(a)) continue;
        if (Listed(s, a)) continue;
        InsertListed(s, a);
        SetEntry(s, a, 0, 0);
        NoteEntry(s, s.entries[a]);
    }
}

// Brings the list in line with the agent's present professions in two passes: the first drops
// unusable attributes that hold no rank, the second adds what the primary and secondary
// professions lack.
void RefreshListed(CharCliAttribSet& s) {
    uint32_t primary = CharCliCharacterGetPrimaryProfession(s.agent);
    uint32_t secondary = CharCliCharacterGetSecondaryProfession(s.agent);
    CharCliContext* c = CharCliGet();
    // For other agents every chapter below 32 counts as open. Only the controlled character is
    // held to a chapter mask, the PvP one when bit 0 of its profession flag is set.
    uint32_t mask = 0xFFFFFFFF;
    if (c->controlled && c->controlled->agent == s.agent)
        mask = (CharCliCharacterGetProfessionFlag(s.agent) & 1) ? MsCliGetPvpChapterMask() : MsCliGetChapterMask();
    // The bound is tested first because shifting a 32-bit value by 32 or more is undefined. A mask
    // of 5 opens chapters 0 and 2.
    auto open = [&](uint32_t p) {
        uint32_t chapter = ConstCharGetProfessionChapter(p);
        return chapter < 32 && (mask >> chapter & 1);
    };
    // Walks from the back, so erasing at i moves only elements already visited.
    for (size_t i = s.listed.size(); i-- > 0;) {
        uint32_t a = s.listed[i];
        uint32_t p = ConstAttribGetProfession(a);
        bool usable = !NoProfession(p) && CharCliCharacterHasProfession(s.agent, p) &&
                      (p == primary || !ConstAttribIsPrimaryOnly(a)) && open(p);
        CharCliAttribEntry& e = s.entries[a < CHARCLI_ATTRIB_COUNT ? a : 0];
        if (usable || e.rank != 0 || e.effectiveRank != 0) {
            // It stays listed, but whether it can be raised follows the
            // professions as they are now.
            const int32_t before = e.raiseCost;
            UpdateCosts(s, e);
            if (e.raiseCost != before) NoteEntry(s, e);
            continue;
        }
        s.listed.erase(s.listed.begin() + (std::ptrdiff_t)i);
        struct { AgentId agent; uint32_t attribute; } payload{s.agent, a};
        Broadcast(0x2d, payload);
    }
    if (!NoProfession(primary) && open(primary)) ListProfession(s, primary, false);
    if (!NoProfession(secondary) && open(secondary)) ListProfession(s, secondary, true);
}

// For callers that must already have a set; a missing one is a programming error here. Server
// updates use Find instead and deal with the null themselves.
CharCliAttribSet& MustFind(AgentId agent) {
    CharCliAttribSet* s = Store()->Find(agent);
    ASSERT(s != nullptr);
    return *s;
}

// Common path of a raise and a lowering: record the change, show it at once, then tell the server
// under the change's id, which AckChange expects back.
void Request(AgentId agent, CharCliAttribSet& s, uint32_t attribute, int32_t rankDelta, int32_t pointsDelta,
             uint32_t code) {
    uint32_t id;
    // An id enters freeIds only when its change leaves pending, so no two pending changes of a set
    // share one. Fresh ids count up from 0.
    if (!s.freeIds.empty()) {
        id = s.freeIds.back();
        s.freeIds.pop_back();
    } else {
        id = s.nextId++;
    }
    s.pending.push_back(CharCliAttribChange{id, attribute, rankDelta, pointsDelta});
    // The stored element is passed, not a temporary, so that any trimming is remembered for the
    // revert.
    ApplyChange(s, s.pending.back());
    CharCliAttribEntry& e = s.entries[attribute];
    UpdateCosts(s, e);
    NoteEntry(s, e);
    CharCliSend({code, agent, id, attribute});
}

}  // namespace

// Each price equals the refund one rank higher: raising from 7 costs 9 and lowering from 8 returns
// 9. Keep the two tables shifted by one in this way, or a raise followed by a lowering would gain
// or lose points.
int32_t CharDataAttribRaiseCost(uint32_t rank) {
    static const int8_t kCost[13] = {1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 16, 20, -1};
    ASSERT(rank < 13);
    return kCost[rank];
}

int32_t CharDataAttribRefund(uint32_t rank) {
    static const int8_t kRefund[13] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 16, 20};
    ASSERT(rank < 13);
    return kRefund[rank];
}

// The binary search relies on sets being sorted by agent. The returned pointer leads into the
// vector and must not be kept across AddSet or RemoveSet.
CharCliAttribSet* CharCliAttribStore::Find(AgentId agent) {
    auto it = std::lower_bound(sets.begin(), sets.end(), agent,
                               [](const CharCliAttribSet& s, AgentId id) { return s.agent < id; });
    return it != sets.end() && it->agent == agent ? &*it : nullptr;
}

CharCliAttribEntry* CharCliAttribStore::GetEntry(AgentId agent, uint32_t attribute) {
    ASSERT(attribute < CHARCLI_ATTRIB_COUNT);
    return &MustFind(agent).entries[attribute];
}
int32_t CharCliAttribStore::GetFreePoints(AgentId agent) { return MustFind(agent).freePoints; }
int32_t CharCliAttribStore::GetTotalPoints(AgentId agent) { return MustFind(agent).totalPoints; }

// The cursor is a position in the list and starts at 0. A refresh between two calls can shift
// positions, so finish a walk before changing the set.
CharCliAttribEntry* CharCliAttribStore::NextListed(AgentId agent, uint32_t* cursor) {
    CharCliAttribSet& s = MustFind(agent);
    if (*cursor >= s.listed.size()) return nullptr;
    uint32_t a = s.listed[(*cursor)++];
    return &s.entries[a];
}

void CharCliAttribStore::RequestIncrease(AgentId agent, uint32_t attribute) {
    CharCliAttribSet& s = MustFind(agent);
    ASSERT(attribute < CHARCLI_ATTRIB_COUNT);
    int32_t cost = s.entries[attribute].raiseCost;
    // A cost of 0 belongs to an entry that was never filled in. At rank 7 with 9 free points the
    // cost of 9 is just met, and the change of +1 and -9 leaves rank 8 and no points.
    if (cost == 0 || cost == -1 || (uint32_t)s.freePoints < (uint32_t)cost) return;
    Request(agent, s, attribute, +1, -cost, 15);
}

void CharCliAttribStore::RequestDecrease(AgentId agent, uint32_t attribute) {
    CharCliAttribSet& s = MustFind(agent);
    ASSERT(attribute < CHARCLI_ATTRIB_COUNT);
    const CharCliAttribEntry& e = s.entries[attribute];
    if (e.rank == 0) return;
    // The refund is copied into the call before Request changes the entry. Lowering from rank 8
    // records -1 rank and +9 points.
    Request(agent, s, attribute, -1, e.refund, 14);
}

// Only sends; the store keeps its values and no pending change is recorded. The count is written
// before each of the two arrays, so two attributes make 3 + 2 + 1 + 2 = 8 words.
void CharCliAttribStore::RequestSetAll(AgentId agent, uint32_t count, const uint32_t* ids, const uint32_t* ranks) {
    MustFind(agent);
    ASSERT(count <= 16);
    std::vector<uint32_t> w{16, agent, count};
    w.insert(w.end(), ids, ids + count);
    w.push_back(count);
    w.insert(w.end(), ranks, ranks + count);
    CharCliSendArray(w.data(), (uint32_t)w.size());
}

// Acknowledgements have to come in the order of the requests, as only the oldest pending change is
// compared. An agent without a set is passed over without a reason.
const char* CharCliAttribStore::AckChange(AgentId agent, uint32_t changeId) {
    CharCliAttribSet* s = Find(agent);
    if (!s) return nullptr;
    if (s->pending.empty() || s->pending.front().id != changeId) {
        DropPending(*s);
        return "acknowledgement matches no pending attribute change; pending changes dropped";
    }
    // The change comes off because the server's own values now stand for it. With rank 4 reported
    // and a +1 pending the store shows 5; a report of 5 shows 6 until this step brings it back to
    // 5.
    CharCliAttribChange c = s->pending.front();
    RevertChange(*s, c);
    s->pending.erase(s->pending.begin());
    s->freeIds.push_back(c.id);
    return nullptr;
}

const char* CharCliAttribStore::AddSet(AgentId agent, int32_t freePoints, int32_t totalPoints) {
    if (Find(agent)) return "the agent has an attribute set already";
    if (freePoints < 0) return "negative free attribute points";
    // Inserting at the lower bound keeps sets sorted for Find. The insertion may move other sets,
    // so earlier pointers into the store end here.
    auto it = std::lower_bound(sets.begin(), sets.end(), agent,
                               [](const CharCliAttribSet& s, AgentId id) { return s.agent < id; });
    // Zeroed entries have a raiseCost of 0, which blocks raises until SetEntry fills them in.
    CharCliAttribSet s{};
    s.agent = agent;
    s.freePoints = freePoints;
    s.totalPoints = totalPoints;
    sets.insert(it, std::move(s));
    return nullptr;
}

const char* CharCliAttribStore::SetFreePoints(AgentId agent, int32_t value) {
    CharCliAttribSet* s = Find(agent);
    if (!s) return "no attribute set for the agent";
    if (value < 0) return "negative free attribute points";
    s->freePoints = value;
    // Pending costs are taken off the new value again. With a value of 5 and a pending -9 the
    // delta is trimmed to -5, so the store shows 0 and a revert gives back 5.
    for (CharCliAttribChange& c : s->pending) {
        if (c.pointsDelta < 0 && s->freePoints + c.pointsDelta < 0) c.pointsDelta = -s->freePoints;
        s->freePoints += c.pointsDelta;
    }
    ASSERT(s->freePoints >= 0);
    struct { AgentId agent; int32_t points; } payload{agent, value};
    Broadcast(0x2e, payload);
    return nullptr;
}

const char* CharCliAttribStore::SetTotalPoints(AgentId agent, int32_t value) {
    CharCliAttribSet* s = Find(agent);
    if (!s) return "no attribute set for the agent";
    s->totalPoints = value;
    struct { AgentId agent; int32_t points; } payload{agent, value};
    Broadcast(0x2f, payload);
    return nullptr;
}

const char* CharCliAttribStore::SetAll(AgentId agent, uint32_t count, const uint32_t* ids, const uint32_t* ranks,
                                       const uint32_t* effective) {
    CharCliAttribSet* s = Find(agent);
    if (!s) return "no attribute set for the agent";
    // The whole list is checked before anything changes, so a refused message leaves the set as it
    // was.
    for (uint32_t i = 0; i < count; ++i)
        if (ids[i] >= CHARCLI_ATTRIB_COUNT || ranks[i] > (uint32_t)kMaxRank) return "attribute id or rank out of range";
    // This comes before the entries are cleared, because it also gives the pending points back and
    // frees the ids. SetEntry then finds nothing to lay on top.
    DropPending(*s);
    for (CharCliAttribEntry& e : s->entries) e = CharCliAttribEntry{};
    s->listed.clear();
    for (uint32_t i = 0; i < count; ++i) {
        InsertListed(*s, ids[i]);
        SetEntry(*s, ids[i], (int32_t)ranks[i], (int32_t)effective[i]);
        NoteEntry(*s, s->entries[ids[i]]);
    }
    RefreshListed(*s);
    return nullptr;
}

const char* CharCliAttribStore::SetOne(AgentId agent, uint32_t attribute, int32_t rank, int32_t effective) {
    CharCliAttribSet* s = Find(agent);
    if (!s) return "no attribute set for the agent";
    if (attribute >= CHARCLI_ATTRIB_COUNT || rank < 0 || rank > kMaxRank) return "attribute id or rank out of range";
    if (!Listed(*s, attribute)) InsertListed(*s, attribute);
    SetEntry(*s, attribute, rank, effective);
    NoteEntry(*s, s->entries[attribute]);
    // May take the attribute off the list again, when both its ranks are 0 and the agent cannot
    // use it.
    RefreshListed(*s);
    return nullptr;
}

const char* CharCliAttribStore::Refresh(AgentId agent) {
    CharCliAttribSet* s = Find(agent);
    if (!s) return "no attribute set for the agent";
    RefreshListed(*s);
    return nullptr;
}

void CharCliAttribStore::RemoveSet(AgentId agent) {
    auto it = std::lower_bound(sets.begin(), sets.end(), agent,
                               [](const CharCliAttribSet& s, AgentId id) { return s.agent < id; });
    if (it != sets.end() && it->agent == agent) sets.erase(it);
}

CharCliAttribEntry* CharCliAttribGet(AgentId agent, uint32_t attribute) {
    ASSERT(attribute < CHARCLI_ATTRIB_COUNT);
    return Store()->GetEntry(agent, attribute);
}
int32_t CharCliAttribGetFreePoints(AgentId agent) { return Store()->GetFreePoints(agent); }
int32_t CharCliAttribGetTotalPoints(AgentId agent) { return Store()->GetTotalPoints(agent); }
CharCliAttribEntry* CharCliAttribNextListed(AgentId agent, uint32_t* cursor) { return Store()->NextListed(agent, cursor); }
void CharCliAttribRequestIncrease(AgentId agent, uint32_t attribute) { Store()->RequestIncrease(agent, attribute); }
void CharCliAttribRequestDecrease(AgentId agent, uint32_t attribute) { Store()->RequestDecrease(agent, attribute); }
void CharCliAttribRequestSetAll(AgentId agent, uint32_t count, const uint32_t* ids, const uint32_t* ranks) {
    Store()->RequestSetAll(agent, count, ids, ranks);
}
void CharCliAttribRefresh(AgentId agent) { Store()->Refresh(agent); }

// Pending changes go with their sets, and pointers handed out earlier become invalid.
void CharCliAttribStoreClear() {
    Store()->sets.clear();
    Store()->sets.shrink_to_fit();
}

namespace {

Why Msg55(Rd& r) {
    AgentId agent = r.U();
    return Store()->AckChange(agent, r.U());
}
Why Msg56(Rd& r) {
    AgentId agent = r.U();
    // Only the low byte of each word is kept, giving 0 to 255, so the negative check in AddSet
    // cannot trip from here.
    int32_t freePoints = (int32_t)(r.U() & 0xFF), total = (int32_t)(r.U() & 0xFF);
    if (agent > CHARCLI_MAX_AGENT) return "agent id above the table bound";
    return Store()->AddSet(agent, freePoints, total);
}
Why Msg57(Rd& r) {
    AgentId agent = r.U();
    return Store()->SetFreePoints(agent, (int32_t)(r.U() & 0xFF));
}
Why Msg58(Rd& r) {
    AgentId agent = r.U();
    return Store()->SetTotalPoints(agent, (int32_t)(r.U() & 0xFF));
}
Why Msg59(Rd& r) {
    AgentId agent = r.U();
    // The list holds ids, then ranks, then effective ranks. With six words, n is 2 and the thirds
    // start at words 0, 2 and 4. An empty list passes and clears the ranks.
    std::vector<uint32_t> w = r.L(48);
    if (w.size() % 3) return "attribute list is not three equal thirds";
    uint32_t n = (uint32_t)w.size() / 3;
    return Store()->SetAll(agent, n, w.data(), w.data() + n, w.data() + 2 * n);
}
Why Msg60(Rd& r) {
    AgentId agent = r.U();
    uint32_t attribute = r.U() & 0xFF;
    int32_t rank = (int32_t)(r.U() & 0xFF), effective = (int32_t)(r.U() & 0xFF);
    return Store()->SetOne(agent, attribute, rank, effective);
}

// Each table gives the message number and then its fields in the order the handler reads them;
// change table and handler together.
const uint32_t k55[] = {55, I32, I32};
const uint32_t k56[] = {56, I32, I8, I8};
const uint32_t k57[] = {57, I32, I8};
const uint32_t k58[] = {58, I32, I8};
const uint32_t k59[] = {59, I32, CHCLI_LIST(48)};
const uint32_t k60[] = {60, I32, I8, I8, I8};
const MsgRecvEntry kRecv[] = {CHCLI_ENTRY(55, Msg55), CHCLI_ENTRY(56, Msg56), CHCLI_ENTRY(57, Msg57),
                              CHCLI_ENTRY(58, Msg58), CHCLI_ENTRY(59, Msg59), CHCLI_ENTRY(60, Msg60)};

}  // namespace

void CharCliAttribMsgRegister(uint32_t channel) {
    MsgChannelRegister(channel, 0, nullptr, 0, kRecv, (uint32_t)(sizeof(kRecv) / sizeof(kRecv[0])));
}
