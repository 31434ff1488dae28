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
void      HashDestroy(Hash* h);
void*     HashFirst(const Hash* h);
void*     HashNext(const Hash* h, const void* element);
uint32_t  HashCount(const Hash* h);
HashLink* HashLinkOf(const Hash* h, const void* element);
// First element of the bucket of `hashValue`, then the next one in the same
// bucket (null at the end); callers compare hash values and keys themselves.
void*     HashBucketFirst(const Hash* h, uint32_t hashValue);
void*     HashBucketNext(const Hash* h, const void* element);

void*     HashFindKey4(const Hash* h, uint32_t key);
void*     HashFindKey8(const Hash* h, uint64_t key);
void*     HashFindString(const Hash* h, const char16_t* key);

uint32_t  HashBytes(const void* data, uint32_t length);
uint32_t  HashU32(uint32_t key);
int       HashKey4Equal(const void* a, const void* b);

// Generic lookup: the first element with that hash value for which
// pred(element) holds.
template <class T, class Pred>
T* HashFind(const Hash* h, uint32_t hashValue, Pred pred) {
    for (void* e = HashBucketFirst(h, hashValue); e; e = HashBucketNext(h, e)) {
        if (HashLinkOf(h, e)->hash == hashValue && pred(static_cast<T*>(e))) return static_cast<T*>(e);
    }
    return nullptr;
}
