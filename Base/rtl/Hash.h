// Intrusive hash table. Each element carries a HashLink: its 32-bit hash
// value, its link in the list of all elements (insertion order) and its link
// in its bucket. The bucket count is a power of two; a bucket that already
// holds four elements doubles the table, up to maxBuckets.
//
// The keyed lookups expect the key in the element's first word: a 32-bit
// value (HashFindKey4, hashed with HashBytes), a 64-bit value (HashFindKey8)
// or a pointer to a wide string (HashFindString, hashed with StrHashI and
// compared case-insensitively). Other keys use HashFind with a predicate.
#pragma once
#include <cstdint>
#include <cstring>

#include "Base/rtl/Array.h"
#include "Base/rtl/List.h"

struct HashLink {
    uint32_t hash;
    ListLink elementLink;
    ListLink bucketLink;
};

constexpr uint32_t HASH_DEFAULT_MAX_BUCKETS = 1024;

struct Hash {
    List             elements;     // link offset = keyOffset + offsetof(HashLink, elementLink)
    uint32_t         keyOffset  = 0;
    ArrayFixed<List> buckets;      // link offset = keyOffset + offsetof(HashLink, bucketLink)
    uint32_t         mask       = 0;
    uint32_t         maxBuckets = HASH_DEFAULT_MAX_BUCKETS;

    Hash() = default;
    Hash(const Hash&) = delete;
    Hash& operator=(const Hash&) = delete;
    ~Hash();
};

void      HashInitEmpty(Hash* h);
void      HashInit(Hash* h, uint32_t keyOffset, uint32_t initialBuckets);
void      HashAdd(Hash* h, void* element, uint32_t hashValue);
int       HashGrowIfCrowded(Hash* h, uint32_t bucket);
void      HashSetBucketCount(Hash* h, uint32_t n);
void      HashRemove(Hash* h, void* element);
// Gives an element of the table a new hash value (its key has changed): it
// keeps its place in the list of elements and goes to the end of its new
// bucket, as a removal and a new add would put it, without the two steps in
// the element list.
void      HashRekey(Hash* h, void* element, uint32_t hashValue);
void      HashDestroy(Hash* h);
void*     HashFirst(const Hash* h);
void*     HashNext(const Hash* h, const void* element);
uint32_t  HashCount(const Hash* h);

inline HashLink* HashLinkOf(const Hash* h, const void* element) {
    return reinterpret_cast<HashLink*>(reinterpret_cast<uintptr_t>(element) + h->keyOffset);
}

// First element of the bucket of `hashValue`, then the next one in the same
// bucket (null at the end); callers compare hash values and keys themselves.
inline void* HashBucketFirst(const Hash* h, uint32_t hashValue) {
    if (!h->buckets.count) return nullptr;
    return ListHead(ArrayAtConst(&h->buckets, hashValue & h->mask));
}
inline void* HashBucketNext(const Hash* h, const void* element) {
    return ListNext(ArrayAtConst(&h->buckets, HashLinkOf(h, element)->hash & h->mask), element);
}

// ------------------------------------------------------------ table hash
// h starts at 0x325D1EAE and takes each byte b in turn:
//     h += T[h >> 24] ^ T[b] ^ (h >> 6)
// The values are stored and compared across the program (seeds, keys kept
// in files), so they never change. The first step depends on the byte only
// (h is the fixed start), so it comes from a table of its own and the chain
// of dependent table reads is one step shorter.
namespace hashdetail {
constexpr uint32_t kSeed = 0x325D1EAE;

// The first eight words are the system's; the rest are fixed well-mixed
// words (a splitmix64 stream from a fixed seed, upper halves) so that the
// table is identical on every build.
struct Table {
    uint32_t t[256];
    constexpr Table() : t{} {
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
inline constexpr Table kTable;

// The hash of each one-byte input.
struct FirstStep {
    uint32_t t[256];
    constexpr FirstStep() : t{} {
        for (int b = 0; b < 256; ++b) t[b] = kSeed + (kTable.t[kSeed >> 24] ^ kTable.t[b] ^ (kSeed >> 6));
    }
};
inline constexpr FirstStep kFirst;

inline uint32_t Step(uint32_t h, uint8_t b) { return h + (kTable.t[h >> 24] ^ kTable.t[b] ^ (h >> 6)); }
}  // namespace hashdetail

inline uint32_t HashBytes(const void* data, uint32_t length) {
    if (!length) return hashdetail::kSeed;
    auto*    p = static_cast<const uint8_t*>(data);
    uint32_t h = hashdetail::kFirst.t[p[0]];
    for (uint32_t i = 1; i < length; ++i) h = hashdetail::Step(h, p[i]);
    return h;
}

// HashBytes of the key's four bytes in memory order.
inline uint32_t HashU32(uint32_t key) {
    uint8_t b[4];
    memcpy(b, &key, 4);
    uint32_t h = hashdetail::kFirst.t[b[0]];
    h = hashdetail::Step(h, b[1]);
    h = hashdetail::Step(h, b[2]);
    return hashdetail::Step(h, b[3]);
}

inline int HashKey4Equal(const void* a, const void* b) {
    return *static_cast<const uint32_t*>(a) == *static_cast<const uint32_t*>(b);
}

// Generic lookup: the first element with that hash value for which
// pred(element) holds.
template <class T, class Pred>
T* HashFind(const Hash* h, uint32_t hashValue, Pred pred) {
    if (!h->buckets.count) return nullptr;
    // Every element of a bucket belongs to it, so the walk stays in the one list.
    const List* bucket = ArrayAtConst(&h->buckets, hashValue & h->mask);
    for (void* e = ListHead(bucket); e; e = ListNext(bucket, e)) {
        if (HashLinkOf(h, e)->hash == hashValue && pred(static_cast<T*>(e))) return static_cast<T*>(e);
    }
    return nullptr;
}

inline void* HashFindKey4(const Hash* h, uint32_t key) {
    return HashFind<void>(h, HashU32(key), [&](void* e) { return HashKey4Equal(e, &key); });
}
inline void* HashFindKey8(const Hash* h, uint64_t key) {
    return HashFind<void>(h, HashBytes(&key, 8), [&](void* e) { return memcmp(e, &key, 8) == 0; });
}
void* HashFindString(const Hash* h, const char16_t* key);

// Deletes every element (as a T, whose destructor releases what it owns) and
// leaves the table empty. The keyed lookups need the key in the first word,
// so elements carry no virtual table: the caller names their type.
template <class T>
void HashDeleteAll(Hash* h) {
    while (void* e = HashFirst(h)) {
        HashRemove(h, e);
        delete static_cast<T*>(e);
    }
}
