// Intrusive hash table.
#include "Base/rtl/Hash.h"

#include <cstddef>
#include <cstring>

#include "Base/rtl/Str.h"

namespace {

constexpr uint32_t kElementLink = offsetof(HashLink, elementLink);
constexpr uint32_t kBucketLink = offsetof(HashLink, bucketLink);

inline const void* KeyOf(const void* e) { return e; }

// The mask is the bucket count less one, so the AND keeps the low bits: with 8 buckets, hash 0x2B
// goes to bucket 3.
List* BucketOf(Hash* h, uint32_t hash) { return ArrayAt(&h->buckets, hash & h->mask); }

}  // namespace

Hash::~Hash() { HashDestroy(this); }

void HashInitEmpty(Hash* h) {
    ListInit(&h->elements);
    h->keyOffset = 0;
    h->mask = 0;
    h->maxBuckets = HASH_DEFAULT_MAX_BUCKETS;
}

// Rebuilds the buckets from the hash values stored in the links, so no key is read. Walking the
// element list in insertion order gives each new bucket that order too.
void HashSetBucketCount(Hash* h, uint32_t n) {
    ASSERT_AT((n & (n - 1)) == 0, "Hash", 459);
    ASSERT_AT(n >= 2, "Hash", 460);
    if (n == h->buckets.count) return;
    h->mask = n - 1;
    // The bucket links point at heads inside the array, so they are reset before its storage goes
    // away.
    for (List& b : h->buckets) ListUnlinkAll(&b);
    ArrayDestroy(&h->buckets);
    ArrayAdjustSize(&h->buckets, n, n);
    for (List& b : h->buckets) ListSetLinkOffset(&b, h->keyOffset + kBucketLink);
    for (void* e = ListHead(&h->elements); e; e = ListNext(&h->elements, e)) {
        HashLink* link = HashLinkOf(h, e);
        ListLinkReset(&link->bucketLink, h->keyOffset + kBucketLink);
        ListInsert(BucketOf(h, link->hash), e, LIST_BEFORE, nullptr);
    }
}

void HashInit(Hash* h, uint32_t keyOffset, uint32_t initialBuckets) {
    ASSERT_AT(ListIsEmpty(&h->elements), "Hash", 445);
    ASSERT_AT(h->buckets.count == 0, "Hash", 446);
    ASSERT_AT(h->mask == 0, "Hash", 447);
    h->keyOffset = keyOffset;
    ListSetLinkOffset(&h->elements, keyOffset + kElementLink);
    uint32_t b = initialBuckets;
    // Rounds up to a power of two: 20 has 27 leading zeros, giving 1 << 5 = 32. Zero skips this
    // step, since clz of 0 is undefined, and becomes 8 below. maxBuckets is not consulted here; it
    // limits growth only.
    if (b & (b - 1)) b = 1u << (32 - __builtin_clz(b));
    if (b < 8) b = 8;
    HashSetBucketCount(h, b);
}

int HashGrowIfCrowded(Hash* h, uint32_t bucket) {
    // At the default limit, 512 buckets may still double to 1024, but 1024 may not double again.
    if (2 * (h->mask + 1) > h->maxBuckets) return 0;
    List* list = ArrayAt(&h->buckets, bucket & h->mask);
    uint32_t n = 0;
    // Counting stops at four, so a long bucket costs no more than a crowded one.
    for (void* e = ListHead(list); e && n < 4; e = ListNext(list, e)) ++n;
    if (n < 4) return 0;
    HashSetBucketCount(h, 2 * (h->mask + 1));
    return 1;
}

void HashAdd(Hash* h, void* element, uint32_t hashValue) {
    ASSERT_AT(element != nullptr, "Hash", 390);
    HashLink* link = HashLinkOf(h, element);
    link->hash = hashValue;
    // Growth comes before either insert, so a rebuild does not meet the new element. The bucket is
    // looked up afterwards, because growth changes the mask and replaces the heads.
    HashGrowIfCrowded(h, hashValue);
    ListInsert(&h->elements, element, LIST_BEFORE, nullptr);
    ListInsert(BucketOf(h, hashValue), element, LIST_BEFORE, nullptr);
}

void HashRekey(Hash* h, void* element, uint32_t hashValue) {
    HashLink* link = HashLinkOf(h, element);
    ASSERT_AT(ListLinkIsLinked(&link->elementLink), "Hash", 400);
    // Out of its old bucket first, so that the crowding of the new one is
    // counted without it, as for an add; a growth rebuilds the buckets from
    // the new value, and the insert then takes it to its bucket's end.
    ListUnlink(BucketOf(h, link->hash), element);
    link->hash = hashValue;
    HashGrowIfCrowded(h, hashValue);
    ListInsert(BucketOf(h, hashValue), element, LIST_BEFORE, nullptr);
}

void HashRemove(Hash* h, void* element) {
    HashLink* link = HashLinkOf(h, element);
    HashNodeUnlink(&link->elementLink, &link->bucketLink);
    ListLinkReset(&link->elementLink, h->keyOffset + kElementLink);
    ListLinkReset(&link->bucketLink, h->keyOffset + kBucketLink);
}

void HashDestroy(Hash* h) {
    for (List& b : h->buckets) ListUnlinkAll(&b);
    ArrayDestroy(&h->buckets);
    ListDestroy(&h->elements);
    h->mask = 0;
}

void* HashFirst(const Hash* h) { return ListHead(&h->elements); }
void* HashNext(const Hash* h, const void* element) { return ListNext(&h->elements, element); }
// Walks the whole element list; no count is stored.
uint32_t HashCount(const Hash* h) { return ListCount(&h->elements); }

void* HashFindString(const Hash* h, const char16_t* key) {
    // The add must have used StrHashI too, because HashFind compares the stored hash value before
    // it looks at the string.
    uint32_t hv = StrHashI(key);
    return HashFind<void>(h, hv, [&](void* e) {
        return StrCompareNI(*static_cast<const char16_t* const*>(KeyOf(e)), key, 0xFFFFFFFFu) == 0;
    });
}
