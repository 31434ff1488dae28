/*
 * Stores each distinct key once in an entry reachable two ways: by key through a chained hash
 * table, and by id through a table of pointers. Acquire finds or inserts the entry and counts the
 * holder; the other calls go by id, and the last release unlinks the entry from both tables and
 * deletes it. All of it shares one registry, built on first use, with no locking.
 */
#include "Ui/Controls/UiTabard.h"

#include <cstring>
#include <memory>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Hash.h"

namespace {

constexpr uint32_t kFirstBuckets = 8, kMaxBuckets = 1024, kMaxChain = 4;

// Allocated singly and linked by pointer, so an entry keeps its address when either table grows.
// The key must not change while chained, since its hash picks the bucket again on removal.
struct Entry {
    UiTabardKey   key;
    Entry*        next = nullptr;  // the hash chain
    uint32_t      count = 0;
    HandleRecord* material = nullptr;
    uint32_t      id = 0;
};

struct Registry {
    std::vector<Entry*>   buckets = std::vector<Entry*>(kFirstBuckets, nullptr);
    std::vector<Entry*>   ids = std::vector<Entry*>(1, nullptr);  // slot 0 reserved
    std::vector<uint32_t> freeIds;                               // the most recently freed last
    uint32_t              live = 0;

    static uint32_t Hash(const UiTabardKey& k) { return HashBytes(k.words, sizeof k.words); }
    uint32_t        Chain(uint32_t b) const {
        uint32_t n = 0;
        for (Entry* e = buckets[b]; e; e = e->next) ++n;
        return n;
    }
    void Rehash(uint32_t size) {
        std::vector<Entry*> old;
        old.swap(buckets);
        buckets.assign(size, nullptr);
        for (Entry* head : old) {
            while (head) {
                // Saved first, because relinking the entry overwrites its next pointer. Entries
                // are moved, not copied, so ids and counts are untouched.
                Entry* next = head->next;
                Entry*& slot = buckets[Hash(head->key) % size];
                head->next = slot;
                slot = head;
                head = next;
            }
        }
    }
    Entry* Find(const UiTabardKey& k) const {
        for (Entry* e = buckets[Hash(k) % buckets.size()]; e; e = e->next)
            if (std::memcmp(e->key.words, k.words, sizeof k.words) == 0) return e;
        return nullptr;
    }
    // Expects a key that Find has just missed; it does not look for duplicates. The count starts
    // at 0 and Acquire raises it.
    Entry* Insert(const UiTabardKey& k) {
        const uint32_t grown = uint32_t(buckets.size()) * 2 + 2;
        // Grows when the key's bucket would get a fifth entry, one step per insert: 8, 18, 38, 78,
        // 158, 318, 638. The next size, 1278, exceeds the limit, so chains simply lengthen from
        // there.
        if (Chain(Hash(k) % uint32_t(buckets.size())) + 1 > kMaxChain && grown <= kMaxBuckets) Rehash(grown);
        Entry* e = new Entry;
        e->key = k;
        // Taken after the possible Rehash, which replaces the bucket array and changes the key's
        // index.
        Entry*& slot = buckets[Hash(k) % buckets.size()];
        e->next = slot;
        slot = e;
        if (freeIds.empty()) {
            e->id = uint32_t(ids.size());
            ids.push_back(e);
        } else {
            e->id = freeIds.back();
            freeIds.pop_back();
            ids[e->id] = e;
        }
        ++live;
        return e;
    }
    void Remove(Entry* e) {
        Entry** p = &buckets[Hash(e->key) % buckets.size()];
        while (*p != e) p = &(*p)->next;
        *p = e->next;
        // The empty slot makes Held reject the id until it is reused. After releasing ids 1 and
        // then 2, the next new key gets 2.
        ids[e->id] = nullptr;
        freeIds.push_back(e->id);
        if (e->material) HandleClose(e->material);
        delete e;
        --live;
    }
    Entry* Held(uint32_t id) const {
        ASSERT(id != 0 && id < ids.size() && ids[id] != nullptr);
        return ids[id];
    }
};

Registry& R() {
    static Registry r;
    return r;
}

}  // namespace

uint32_t UiTabardAcquire(const UiTabardKey& key) {
    Entry* e = R().Find(key);
    if (!e) e = R().Insert(key);
    ++e->count;
    return e->id;
}

void UiTabardRelease(uint32_t id) {
    Entry* e = R().Held(id);
    ASSERT(e->count > 0);
    if (--e->count == 0) R().Remove(e);
}

// The reference points into the entry, so it is valid only while the id is held.
const UiTabardKey& UiTabardGetKey(uint32_t id) { return R().Held(id)->key; }

HandleRecord* UiTabardGetMaterial(uint32_t id) {
    Entry* e = R().Held(id);
    return e->material ? HandleDuplicate(e->material) : nullptr;
}

void UiTabardSetMaterial(uint32_t id, HandleRecord* material) {
    ASSERT(material != nullptr);
    Entry*        e = R().Held(id);
    // Duplicated before the old one is closed, so setting the material already kept cannot drop
    // its last reference in between.
    HandleRecord* kept = HandleDuplicate(material);
    if (e->material) HandleClose(e->material);
    e->material = kept;
}

// Answers 0 for an unknown or free id, where the calls through Held would assert.
uint32_t UiTabardCount(uint32_t id) {
    const Registry& r = R();
    return id < r.ids.size() && r.ids[id] ? r.ids[id]->count : 0;
}
uint32_t UiTabardBucketCount() { return uint32_t(R().buckets.size()); }
uint32_t UiTabardLiveCount() { return R().live; }
void UiTabardIdState(std::vector<uint32_t>* freeIds, uint32_t* tableSize) {
    *freeIds = R().freeIds;
    *tableSize = uint32_t(R().ids.size());
}
