// Intrusive hash table and the table hash.
#include "Base/rtl/Hash.h"

#include <cstddef>
#include <cstring>

#include "Base/rtl/Str.h"

namespace {

constexpr uint32_t kElementLink = offsetof(HashLink, elementLink);
constexpr uint32_t kBucketLink = offsetof(HashLink, bucketLink);

// The table of the table hash: the first eight words are the system's; the
// rest are fixed well-mixed words (a splitmix64 stream from a fixed seed,
// upper halves) so that the table is identical on every build.
struct HashTable {
    uint32_t t[256];
    constexpr HashTable() : t{} {
        const uint32_t head[8] = {0x2EB3C21D, 0xA6F1D482, 0xBE24628F, 0x35699E30,
                                  0xC87EE224, 0x04BA0097, 0x791F0EAF, 0xA162D466};
        for (int i = 0; i < 8; ++i) t[i] = head[i];
        uint64_t x = 0x5EED5EED12345678ull;
        for (int i = 8; i < 256; ++i) {
            x += 0x9E3779B97F4A7C15ull;
            uint64_t z = x;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            z ^= z >> 31;
            t[i] = uint32_t(z >> 32);
        }
    }
};
constexpr HashTable kTable;

inline uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }
inline const void* KeyOf(const void* e) { return e; }

List* BucketOf(Hash* h, uint32_t hash) { return ArrayAt(&h->buckets, hash & h->mask); }
const List* BucketOfConst(const Hash* h, uint32_t hash) { return ArrayAtConst(&h->buckets, hash & h->mask); }

}  // namespace

Hash::~Hash() { HashDestroy(this); }

uint32_t HashBytes(const void* data, uint32_t length) {
    auto* p = static_cast<const uint8_t*>(data);
    uint32_t h = 0x325D1EAE;
    for (uint32_t i = 0; i < length; ++i) h += kTable.t[h >> 24] ^ kTable.t[p[i]] ^ (h >> 6);
    return h;
}

uint32_t HashU32(uint32_t key) { return HashBytes(&key, 4); }

int HashKey4Equal(const void* a, const void* b) {
    return *static_cast<const uint32_t*>(a) == *static_cast<const uint32_t*>(b);
}

HashLink* HashLinkOf(const Hash* h, const void* element) {
    return reinterpret_cast<HashLink*>(Addr(element) + h->keyOffset);
}

void HashInitEmpty(Hash* h) {
    ListInit(&h->elements);
    h->keyOffset = 0;
    h->mask = 0;
    h->maxBuckets = HASH_DEFAULT_MAX_BUCKETS;
}

void HashSetBucketCount(Hash* h, uint32_t n) {
    ASSERT_AT((n & (n - 1)) == 0, "Hash", 459);
    ASSERT_AT(n >= 2, "Hash", 460);
    if (n == h->buckets.count) return;
    h->mask = n - 1;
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
    if (b & (b - 1)) b = 1u << (32 - __builtin_clz(b));
    if (b < 8) b = 8;
    HashSetBucketCount(h, b);
}

int HashGrowIfCrowded(Hash* h, uint32_t bucket) {
    if (2 * (h->mask + 1) > h->maxBuckets) return 0;
    List* list = ArrayAt(&h->buckets, bucket & h->mask);
    uint32_t n = 0;
    for (void* e = ListHead(list); e && n < 4; e = ListNext(list, e)) ++n;
    if (n < 4) return 0;
    HashSetBucketCount(h, 2 * (h->mask + 1));
    return 1;
}

void HashAdd(Hash* h, void* element, uint32_t hashValue) {
    ASSERT_AT(element != nullptr, "Hash", 390);
    HashLink* link = HashLinkOf(h, element);
    link->hash = hashValue;
    HashGrowIfCrowded(h, hashValue);
    ListInsert(&h->elements, element, LIST_BEFORE, nullptr);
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
uint32_t HashCount(const Hash* h) { return ListCount(&h->elements); }

void* HashBucketFirst(const Hash* h, uint32_t hashValue) {
    if (!h->buckets.count) return nullptr;
    return ListHead(BucketOfConst(h, hashValue));
}

void* HashBucketNext(const Hash* h, const void* element) {
    const List* bucket = BucketOfConst(h, HashLinkOf(h, element)->hash);
    return ListNext(bucket, element);
}

void* HashFindKey4(const Hash* h, uint32_t key) {
    uint32_t hv = HashBytes(&key, 4);
    return HashFind<void>(h, hv, [&](void* e) { return HashKey4Equal(KeyOf(e), &key); });
}

void* HashFindKey8(const Hash* h, uint64_t key) {
    uint32_t hv = HashBytes(&key, 8);
    return HashFind<void>(h, hv, [&](void* e) { return memcmp(KeyOf(e), &key, 8) == 0; });
}

void* HashFindString(const Hash* h, const char16_t* key) {
    uint32_t hv = StrHashI(key);
    return HashFind<void>(h, hv, [&](void* e) {
        return StrCompareNI(*static_cast<const char16_t* const*>(KeyOf(e)), key, 0xFFFFFFFFu) == 0;
    });
}
