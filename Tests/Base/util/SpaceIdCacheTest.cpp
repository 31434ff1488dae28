/*
 * Checks three small helpers: a scratch allocator that keeps a freed buffer for the next request,
 * a hash set of ids, and iterators over zero-terminated strings packed in a buffer. The allocator
 * tests compare addresses to see reuse, so the order of allocations and frees in them matters.
 */
#include "Base/util/IdCache.h"
#include "Base/util/Space.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>

TEST(Space, ReusesTheLargestFreeBuffer) {
    void* a = SpaceAlloc(100, 0);
    SpaceFree(a);
    void* b = SpaceAlloc(50, 0);
    EXPECT_EQ(a, b);  // the cached buffer is reused unchanged

    // Only 50 bytes were requested, but this is still the buffer allocated with 100, so filling
    // 100 stays inside it.
    std::memset(b, 0xAB, 100);
    SpaceFree(b);
    auto* z = static_cast<uint8_t*>(SpaceAlloc(10, 1));
    ASSERT_EQ(static_cast<void*>(z), a);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(z[i], 0);
    EXPECT_EQ(z[10], 0xAB);  // only the requested bytes are zeroed
    SpaceFree(z);

    // A larger request grows the one cached block instead of adding one.
    auto* big = static_cast<uint8_t*>(SpaceAlloc(4000, 1));
    for (int i = 0; i < 4000; ++i) ASSERT_EQ(big[i], 0);
    SpaceFree(big);
    // The request for 3000 fits in the block already grown to 4000, so the address stays the same.
    void* again = SpaceAlloc(3000, 0);
    EXPECT_EQ(again, big);
    SpaceFree(again);
}

TEST(Space, LargeBuffersAreNotKept) {
    void* a = SpaceAlloc(0x10001, 0);
    SpaceFree(a);
    void* b = SpaceAlloc(0x10001, 0);
    void* c = SpaceAlloc(0x10001, 0);  // never from the cache, even with one free
    EXPECT_NE(b, c);
    SpaceFree(b);
    SpaceFree(c);
}

TEST(SpaceDeathTest, FreeingAForeignPointerIsFatal) {
    int x;
    EXPECT_EXIT(SpaceFree(&x), ::testing::ExitedWithCode(1), "Assertion: b");
    EXPECT_EXIT(SpaceAlloc(0, 0), ::testing::ExitedWithCode(1), "Assertion: size != 0");
}

TEST(IdCache, GrowsByRebuildingAtTwoThirdsLoad) {
    IdCache set;
    IdCacheInit(&set, 3);
    EXPECT_EQ(set.slots.count, 8u);
    // All three leave the remainder 5 when divided by the 8 slots.
    const uint32_t first[] = {5, 13, 21};  // one start slot: found by probing
    IdCacheAdd(&set, 3, first);
    EXPECT_EQ(set.used, 3u);
    EXPECT_EQ(set.slots.count, 8u);
    const uint32_t one[] = {7};
    IdCacheAdd(&set, 1, one);
    EXPECT_EQ(set.slots.count, 8u);
    const uint32_t more[] = {100, 200, 300};
    // With these there are 7 ids, more than two thirds of 8 slots (5.33) but well below two thirds
    // of 16 (10.67).
    IdCacheAdd(&set, 3, more);
    EXPECT_EQ(set.slots.count, 16u);  // rebuilt for 7 ids
    EXPECT_EQ(set.used, 7u);
    for (uint32_t id : {5u, 13u, 21u, 7u, 100u, 200u, 300u}) EXPECT_EQ(IdCacheContains(&set, id), 1) << id;
    EXPECT_EQ(IdCacheContains(&set, 29), 0);

    EXPECT_EQ(IdCacheInsert(&set, 400), 1);
    // The result is 1 for a new id and 0 for one already present.
    EXPECT_EQ(IdCacheInsert(&set, 400), 0);
    const uint32_t dup[] = {9, 9};
    // A rebuild replaces the content: the eight ids from before are gone and only 9 remains.
    IdCacheRebuild(&set, 2, dup);
    EXPECT_EQ(set.used, 1u);  // duplicates count once
    IdCacheClear(&set);
    EXPECT_EQ(IdCacheContains(&set, 9), 0);
    EXPECT_EQ(set.slots.count, 4u);
}

TEST(StrList, YieldsCompleteStringsOnly) {
    const char16_t wide[] = {u'a', u'b', 0, u'c', 0, u'd', u'e'};
    const char16_t* cursor = wide;
    // The end is one past the last unit. "de" has no terminator before it, so it is not returned
    // and the cursor stays at its start.
    const void* end = wide + 7;
    EXPECT_EQ(StrListNext(&cursor, end), wide);
    EXPECT_EQ(StrListNext(&cursor, end), wide + 3);
    EXPECT_EQ(StrListNext(&cursor, end), nullptr);
    EXPECT_EQ(cursor, wide + 5);
    // An odd byte at the end is not a whole unit.
    const char16_t odd[] = {u'x', 0, u'y'};
    cursor = odd;
    // Five bytes are two whole units and half of the third.
    const void* oddEnd = reinterpret_cast<const char*>(odd) + 5;
    EXPECT_EQ(StrListNext(&cursor, oddEnd), odd);
    EXPECT_EQ(StrListNext(&cursor, oddEnd), nullptr);

    const char narrow[] = {'h', 'i', 0, 'x'};
    const char* c = narrow;
    EXPECT_EQ(StrListNextA(&c, narrow + 4), narrow);
    EXPECT_EQ(StrListNextA(&c, narrow + 4), nullptr);
}
