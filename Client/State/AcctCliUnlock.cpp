// The account's unlocks: the unlock and skill-unlock bit sets and the PvP
// upgrade data, committed and staged, with their UI notifications.
#include <algorithm>
#include <cstring>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/State/AcctCli.h"
#include "Client/State/ItemCli.h"
#include "Client/State/PlaceholderItemSvc.h"
#include "Engine/Frame/Frame.h"

namespace {

// The frame system receives the address of the caller's local payload, so the pointer is good only
// until the calling method returns.
template <class P>
void Broadcast(uint32_t code, const P& payload) {
    FrameBroadcast(code, reinterpret_cast<uintptr_t>(&payload), 0);
}

// Grows the set with zero words until the id's word exists. Id 70 needs word 2 and bit 6, so a set
// of one word becomes three words long.
void SetBit(std::vector<uint32_t>* set, uint32_t id) {
    if (set->size() < id / 32 + 1) set->resize(id / 32 + 1, 0);
    (*set)[id / 32] |= 1u << (id % 32);
}

// Clearing a bit that leaves the last word zero drops every trailing zero word.
void ClearBit(std::vector<uint32_t>* set, uint32_t id) {
    // A bit past the end already reads as clear, so there is nothing to change and the set must
    // not grow for it.
    if (id / 32 >= set->size()) return;
    (*set)[id / 32] &= ~(1u << (id % 32));
    if (set->back() == 0)
        while (!set->empty() && set->back() == 0) set->pop_back();
}

// Ids past the last word read as clear, which is what lets ClearBit cut trailing zero words
// without changing any answer.
bool TestBit(const std::vector<uint32_t>& set, uint32_t id) {
    return id / 32 < set.size() && ((set[id / 32] >> (id % 32)) & 1);
}

// Needs the index sorted by ascending id. The result is the first position whose id is not below
// the wanted one, so it serves both as a search result and as an insert position: with ids 3, 7,
// 9, id 7 gives 1, id 8 gives 2 and id 10 gives 3, the size. Callers must check the bound and the
// id before they treat it as a hit.
uint32_t LowerBound(const std::vector<AcctCliUpgradeIndex>& index, uint32_t id) {
    return (uint32_t)(std::lower_bound(index.begin(), index.end(), id,
                                       [](const AcctCliUpgradeIndex& e, uint32_t k) { return e.id < k; }) -
                      index.begin());
}

}  // namespace

// The notice goes out even when the bit was already clear.
void AcctCliUnlockStore::ClearUnlock(uint32_t id) {
    ClearBit(&unlocks_, id);
    const uint32_t p[1] = {id};
    Broadcast(ACCTCLI_NOTE_UNLOCK_CLEARED, p);
}

// The three values are not stored; they only travel in the notice, so a quiet call does not read
// them.
void AcctCliUnlockStore::SetUnlock(uint32_t id, const uint32_t values[3], uint32_t quiet) {
    SetBit(&unlocks_, id);
    if (quiet) return;
    const uint32_t p[4] = {id, values[0], values[1], values[2]};
    Broadcast(ACCTCLI_NOTE_UNLOCK_SET, p);
}

// Replaces the whole set rather than merging into it. The notice has no payload, so receivers have
// to read the set again.
void AcctCliUnlockStore::ReplaceUnlocks(const uint32_t* words, uint32_t count) {
    unlocks_.assign(words, words + count);
    FrameBroadcast(ACCTCLI_NOTE_UNLOCKS_REPLACED, 0, 0);
}

// The pointer refers into the index vector and is good only until an upgrade is inserted or
// dropped or a commit replaces the index.
const AcctCliUpgradeIndex* AcctCliUnlockStore::FindCommitted(uint32_t id) const {
    uint32_t i = LowerBound(committed_.index, id);
    return i < committed_.index.size() && committed_.index[i].id == id ? &committed_.index[i] : nullptr;
}

// Returns 0 only for an id out of range. An upgrade without data counts as dropped already and
// gives 1 without a notice.
int AcctCliUnlockStore::DropUpgrade(uint32_t id) {
    if (id >= ACCTCLI_UPGRADE_COUNT) return 0;
    if (!TestBit(committed_.hasData, id)) return 1;
    ClearBit(&committed_.hasData, id);
    uint32_t i = LowerBound(committed_.index, id);
    // The bit set and the index must agree: a set bit means there is exactly one index entry for
    // the id. SetUpgrade and Commit change both together for this reason.
    ASSERT(i < committed_.index.size() && committed_.index[i].id == id);
    // Only the index entry goes. Its words stay in the pool, unreferenced, until a compaction in
    // SetUpgrade or the next Commit.
    committed_.index.erase(committed_.index.begin() + i);
    const uint32_t p[1] = {id};
    Broadcast(ACCTCLI_NOTE_UPGRADE_DROPPED, p);
    return 1;
}

// Writes straight to the committed data, past the staging area. The words must not point into the
// committed pool, because appending to it can move its storage.
int AcctCliUnlockStore::SetUpgrade(uint32_t id, uint32_t quiet, const uint32_t* words, uint32_t count) {
    if (id >= ACCTCLI_UPGRADE_COUNT) return 0;
    SetBit(&committed_.hasData, id);
    std::vector<uint32_t>& pool = committed_.pool;
    uint32_t i = LowerBound(committed_.index, id);
    if (i < committed_.index.size() && committed_.index[i].id == id) {
        AcctCliUpgradeIndex& e = committed_.index[i];
        if (e.count == count) {
            // With the same word count the old place is reused, so the offset stays and the pool
            // does not grow.
            std::copy(words, words + count, pool.begin() + e.offset);
        } else {
            // Another word count: appended. The pool is compacted when the words no
            // longer referenced outnumber the live ones, so repeated changes
            // cannot grow it without bound before the next commit.
            e.offset = (uint32_t)pool.size();
            e.count = count;
            pool.insert(pool.end(), words, words + count);
            size_t live = 0;
            for (const AcctCliUpgradeIndex& x : committed_.index) live += x.count;
            // With 40 live words the pool may hold up to 144 before it is packed. The extra 64
            // keeps small pools from being repacked at nearly every change.
            if (pool.size() > 2 * live + 64) {
                std::vector<uint32_t> packed;
                packed.reserve(live);
                for (AcctCliUpgradeIndex& x : committed_.index) {
                    uint32_t at = (uint32_t)packed.size();
                    packed.insert(packed.end(), pool.begin() + x.offset, pool.begin() + x.offset + x.count);
                    // The old offset is needed for the copy above, so it is replaced only after
                    // the words have been taken over.
                    x.offset = at;
                }
                pool.swap(packed);
            }
        }
    } else {
        // Inserting at the lower bound keeps the index sorted. The offset is the pool size before
        // the append, which is where the new words will start.
        committed_.index.insert(committed_.index.begin() + i, AcctCliUpgradeIndex{id, (uint32_t)pool.size(), count});
        pool.insert(pool.end(), words, words + count);
    }
    if (quiet) return 1;
    const uint16_t *description = nullptr, *name = nullptr;
    AcctCliUnlockGetUpgradeData(id, 1, &description, &name);
    // Looked up afresh, because the insert can have moved the entries and a compaction can have
    // changed the offset. The word pointer sent below leads into the pool and lasts only until the
    // pool next changes.
    const AcctCliUpgradeIndex* e = FindCommitted(id);
    struct {
        uint32_t        id, count;
        const uint32_t* words;
        uint32_t        first;
    } p{id, e->count, committed_.pool.data() + e->offset, ConstItemPvpGetUpgrade(id).first};
    Broadcast(ACCTCLI_NOTE_UPGRADE_SET, p);
    return 1;
}

// Entries are appended in arrival order, unsorted and possibly with duplicate ids; Commit puts
// that right. The committed data and the windows notice nothing until then.
int AcctCliUnlockStore::StageUpgrade(uint32_t id, const uint32_t* words, uint32_t count) {
    if (id >= ACCTCLI_UPGRADE_COUNT) return 0;
    SetBit(&staging_.hasData, id);
    staging_.index.push_back(AcctCliUpgradeIndex{id, (uint32_t)staging_.pool.size(), count});
    staging_.pool.insert(staging_.pool.end(), words, words + count);
    return 1;
}

void AcctCliUnlockStore::Commit() {
    // The committed index is searched by bisection: sort the staged entries
    // by id, and keep only the last one sent for an id.
    std::vector<AcctCliUpgradeIndex>& index = staging_.index;
    // The sort has to be stable, so that entries with the same id keep their arrival order. Ids
    // sent as 5, 3, 5 become 3, 5, 5, and the loop below lets the second 5 replace the first.
    std::stable_sort(index.begin(), index.end(),
                     [](const AcctCliUpgradeIndex& a, const AcctCliUpgradeIndex& b) { return a.id < b.id; });
    std::vector<AcctCliUpgradeIndex> unique;
    for (const AcctCliUpgradeIndex& e : index) {
        if (!unique.empty() && unique.back().id == e.id)
            unique.back() = e;
        else
            unique.push_back(e);
    }
    // The offsets count from the start of the staged pool, so index, pool and bit set must move
    // over together. Committing with nothing staged leaves no upgrade data at all.
    committed_.index = std::move(unique);
    committed_.pool = std::move(staging_.pool);
    committed_.hasData = std::move(staging_.hasData);
    // Brings the moved-from vectors back to a known empty state, so the next staged entry starts
    // at offset 0.
    staging_ = AcctCliUpgradeData{};
    // Bit 0 is the one AcctCliUnlockIsLoaded reports; it is set even by an empty commit.
    loaded_ |= 1;
    FrameBroadcast(ACCTCLI_NOTE_UPGRADES_COMMITTED, 0, 0);
}

void AcctCliUnlockStore::ClearSkill(uint32_t id) {
    ClearBit(&skills_, id);
    const uint32_t p[1] = {id};
    Broadcast(ACCTCLI_NOTE_SKILL_CLEARED, p);
}

// The second payload word is 0 for every skill.
void AcctCliUnlockStore::SetSkill(uint32_t id, uint32_t quiet) {
    SetBit(&skills_, id);
    if (quiet) return;
    const uint32_t p[2] = {id, 0};
    Broadcast(ACCTCLI_NOTE_SKILL_SET, p);
}

void AcctCliUnlockStore::ReplaceSkills(const uint32_t* words, uint32_t count) {
    skills_.assign(words, words + count);
    FrameBroadcast(ACCTCLI_NOTE_SKILLS_REPLACED, 0, 0);
}

// Discards what has been staged since the last commit and leaves the committed upgrades as they
// are.
void AcctCliUnlockStore::ResetStaging() { staging_ = AcctCliUpgradeData{}; }

const std::vector<uint32_t>& AcctCliUnlockGetSkillBits() { return AcctCliGet()->unlocks.SkillBits(); }
const std::vector<uint32_t>& AcctCliUnlockGetUpgradeDataBits() { return AcctCliGet()->unlocks.Committed().hasData; }
uint32_t AcctCliUnlockIsLoaded() { return AcctCliGet()->unlocks.Loaded() & 1; }

// Both results are null for an id out of range. An upgrade the account has no data for is
// described with the constant default words instead of the committed ones.
void AcctCliUnlockGetUpgradeData(uint32_t id, uint32_t flags, const uint16_t** description, const uint16_t** name) {
    *description = nullptr;
    *name = nullptr;
    if (id >= ACCTCLI_UPGRADE_COUNT) return;
    const AcctCliUnlockStore& u = AcctCliGet()->unlocks;
    const uint32_t* words;
    uint32_t count;
    if (!TestBit(u.Committed().hasData, id)) {
        const ConstPvpUpgrade& d = ConstItemPvpGetUpgrade(id);
        words = d.defaults.data();
        count = (uint32_t)d.defaults.size();
    } else {
        const AcctCliUpgradeIndex* e = u.FindCommitted(id);
        ASSERT(e != nullptr);
        words = u.Committed().pool.data() + e->offset;
        count = e->count;
    }
    ItemCliPvpUpgradeGetTexts(id, flags, count, words, description, name);
}
