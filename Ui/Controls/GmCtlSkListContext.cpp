/*
 * Remembers, for each owner, which skill list groups are open, and broadcasts a notice when one
 * changes. An owner maps to one slot of a fixed array: the controlled agent to slot 0, a hero to 1
 * plus its hero number. A slot holds a hash table of records keyed by list kind, grouping and
 * group key; a group without a record has its default state. Player toggles and attribute rank
 * changes both end in Set, the one place that writes the flag and broadcasts.
 */
#include "Ui/Controls/GmCtlSkListContext.h"

#include <cstddef>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCliAttrib.h"
#include "Client/State/CharCliHero.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/MsCli.h"
#include "Engine/Frame/Frame.h"

namespace {

// Compared and hashed as its twelve bytes.
struct GroupKey {
    uint32_t listKind, grouping, key;
};
// The key is hashed as raw bytes, so padding would let equal keys hash differently and lookups
// miss.
static_assert(sizeof(GroupKey) == 12, "three words");

struct ExpansionRecord {
    GroupKey key;
    HashLink link;
    uint32_t listKind, grouping, value;
    uint32_t expanded;
};

struct OwnerContext {
    Hash                  records;
    // Bit n is set while attribute n was last seen with a nonzero rank.
    std::vector<uint32_t> attributeBits;  // no trailing zero words
};

OwnerContext* Contexts() {
    static OwnerContext* s = [] {
        auto* c = new OwnerContext[GM_SKLIST_CONTEXTS];
        for (uint32_t i = 0; i < GM_SKLIST_CONTEXTS; ++i) HashInit(&c[i].records, offsetof(ExpansionRecord, link), 8);
        return c;
    }();
    return s;
}

GroupKey MakeKey(uint32_t listKind, uint32_t grouping, uint32_t key) {
    ASSERT(listKind < GM_SKLIST_LIST_KINDS);
    ASSERT(grouping < GM_SKLIST_GROUPINGS);
    return GroupKey{listKind, grouping, key};
}

uint32_t DefaultExpanded(const GroupKey& k) {
    // Attribute groups of the attribute lists start closed.
    return k.listKind == 1 && k.grouping == 0 && k.key < GM_SKLIST_ATTRIBUTES ? 0 : 1;
}

ExpansionRecord* Find(OwnerContext& c, const GroupKey& k) {
    return HashFind<ExpansionRecord>(&c.records, HashBytes(&k, sizeof k), [&](const ExpansionRecord* r) {
        return r->key.listKind == k.listKind && r->key.grouping == k.grouping && r->key.key == k.key;
    });
}

ExpansionRecord* Create(OwnerContext& c, const GroupKey& k) {
    auto* r = new ExpansionRecord{k, {}, k.listKind, k.grouping, k.key, DefaultExpanded(k)};
    HashAdd(&c.records, r, HashBytes(&k, sizeof k));
    return r;
}

// Stores the flag and announces the change. Without a record, `skipDefault`
// leaves a wanted default flag unrecorded and unannounced.
void Set(OwnerContext& c, AgentId owner, const GroupKey& k, uint32_t expanded, bool skipDefault) {
    ExpansionRecord* r = Find(c, k);
    if (!r) {
        if (skipDefault && expanded == DefaultExpanded(k)) return;
        r = Create(c, k);
    }
    // A record just created holds the default, so this also drops a request for that default.
    if (r->expanded == expanded) return;
    r->expanded = expanded;
    // The flag is stored before the broadcast, so a listener that queries the memory reads the new
    // state. The notice is a local: a listener must copy what it keeps.
    const GmSkListExpansionNotice n{owner, k.listKind, k.grouping, k.key, expanded};
    FrameBroadcast(GM_SKLIST_NOTIFY_EXPANSION, reinterpret_cast<uintptr_t>(&n), 0);
}

bool TestBit(const OwnerContext& c, uint32_t n) {
    return n / 32 < c.attributeBits.size() && (c.attributeBits[n / 32] >> (n % 32) & 1u);
}

// Bit 40, for example, is bit 8 of word 1. Setting grows the vector as needed; clearing a bit past
// the end does nothing, since absent words read as zero.
void SetBit(OwnerContext& c, uint32_t n, bool on) {
    if (on) {
        if (c.attributeBits.size() < n / 32 + 1) c.attributeBits.resize(n / 32 + 1, 0);
        c.attributeBits[n / 32] |= 1u << (n % 32);
        return;
    }
    if (n / 32 >= c.attributeBits.size()) return;
    c.attributeBits[n / 32] &= ~(1u << (n % 32));
    while (!c.attributeBits.empty() && !c.attributeBits.back()) c.attributeBits.pop_back();
}

OwnerContext& MustContext(AgentId owner) {
    const uint32_t index = SkListMemOwnerIndex(owner);
    ASSERT(index != GM_SKLIST_NO_CONTEXT);
    return Contexts()[index];
}

}  // namespace

uint32_t SkListMemOwnerIndex(AgentId agent) {
    if (!agent) return GM_SKLIST_NO_CONTEXT;
    if (agent == CharCliGetControlledAgent()) return 0;
    const CharCliHeroRecord* hero = CharCliHeroFindByAgent(agent);
    if (!hero) return GM_SKLIST_NO_CONTEXT;
    // The hero word comes from the server: one beyond the contexts has none.
    if (hero->hero >= GM_SKLIST_CONTEXTS - 1) {
        LogMsgA(LOG_LEVEL_ERROR,
                "SkListMem: hero %u of agent %u is beyond the %u hero contexts; its groups are not remembered",
                hero->hero, agent, GM_SKLIST_CONTEXTS - 1);
        return GM_SKLIST_NO_CONTEXT;
    }
    return 1 + hero->hero;
}

// No owner, or a list of no kind, reads as open. Any other owner must have a context, or
// MustContext asserts.
uint32_t SkListMemIsExpanded(AgentId owner, uint32_t listKind, uint32_t grouping, uint32_t key) {
    if (!owner || listKind == GM_SKLIST_LIST_KIND_NONE) return 1;
    const GroupKey k = MakeKey(listKind, grouping, key);
    OwnerContext&  c = MustContext(owner);
    const ExpansionRecord* r = Find(c, k);
    return r ? r->expanded : DefaultExpanded(k);
}

// Without a record the default counts as the current state: a closed attribute group of list kind
// 1 gets a record with 0, which Set then turns to 1 and announces.
void SkListMemToggle(AgentId owner, uint32_t listKind, uint32_t grouping, uint32_t key) {
    OwnerContext&  c = MustContext(owner);
    const GroupKey k = MakeKey(listKind, grouping, key);
    const ExpansionRecord* r = Find(c, k);
    const uint32_t current = r ? r->expanded : DefaultExpanded(k);
    Set(c, owner, k, current ? 0 : 1, false);
}

void SkListMemAttributeChanged(AgentId agent, uint32_t attribute) {
    ASSERT(attribute < GM_SKLIST_ATTRIBUTES);
    const uint32_t index = SkListMemOwnerIndex(agent);
    if (index == GM_SKLIST_NO_CONTEXT) return;
    OwnerContext& c = Contexts()[index];
    // An owner whose attributes the server has not sent yet has none raised.
    const CharCliAttribSet* set = CharCliGet()->attribs ? CharCliGet()->attribs->Find(agent) : nullptr;
    const bool raised = set && CharCliAttribGet(agent, attribute)->rank != 0;
    // Only a crossing between zero and nonzero rank goes on. Rank 0 to 3 opens the group; 3 to 5
    // stops here, so a group the player closed in between stays closed.
    if (TestBit(c, attribute) == raised) return;
    SetBit(c, attribute, raised);
    Set(c, agent, MakeKey(1, 0, attribute), raised ? 1 : 0, true);
}

void SkListMemRefreshAgent(AgentId agent) {
    ASSERT(SkListMemOwnerIndex(agent) != GM_SKLIST_NO_CONTEXT);
    // The test reads the counter before decrementing, so the unsigned index ends with a pass for
    // 0.
    for (uint32_t a = GM_SKLIST_ATTRIBUTES; a-- > 0;) SkListMemAttributeChanged(agent, a);
}

void SkListMemRefreshAll() {
    if (const AgentId self = CharCliGetControlledAgent()) SkListMemRefreshAgent(self);
    uint32_t cursor = 0;
    while (const CharCliHeroRecord* hero = CharCliHeroEnumActive(&cursor)) {
        // Heroes beyond the contexts keep no memory (logged by the index).
        if (SkListMemOwnerIndex(hero->agent) != GM_SKLIST_NO_CONTEXT) SkListMemRefreshAgent(hero->agent);
    }
}

void SkListMemOnHeroNotice(const SkListMemHeroNotice& notice) {
    // Heroes of other players are ignored.
    if (!notice.record || notice.record->player != MsCliGetPlayerNumber()) return;
    if (SkListMemOwnerIndex(notice.record->agent) != GM_SKLIST_NO_CONTEXT) SkListMemRefreshAgent(notice.record->agent);
}

void SkListMemReset() {
    OwnerContext* c = Contexts();
    for (uint32_t i = 0; i < GM_SKLIST_CONTEXTS; ++i) {
        HashDeleteAll<ExpansionRecord>(&c[i].records);
        // Cleared together with the records: a bit left set would make the next refresh see no
        // change and leave the raised attribute's group at its closed default. Nothing is
        // broadcast here.
        c[i].attributeBits.clear();
    }
}

uint32_t SkListMemRecordCount(uint32_t ownerIndex) {
    ASSERT(ownerIndex < GM_SKLIST_CONTEXTS);
    return HashCount(&Contexts()[ownerIndex].records);
}
