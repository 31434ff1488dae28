#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <list>
#include <random>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/Fifo.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/List.h"
#include "Base/rtl/PriQ.h"
#include "Base/rtl/Str.h"

namespace {

struct Item {
    int      value;
    ListLink link;
};

struct Keyed {
    uint32_t key;
    HashLink link;
};

struct Timed {
    int                 id;
    PriQNode<PriQFloat> node;
};

}  // namespace

TEST(ArrayGrowth, RuleTable) {
    struct Case { uint32_t n, c, step, want, stepAfter; };
    const Case cases[] = {
        {5, 0, 64, 5, 64},       {100, 10, 64, 100, 64}, {12, 10, 64, 20, 64},
        {70, 40, 32, 72, 32},    {2010, 2000, 64, 2128, 128}, {130, 100, 16, 144, 16},
    };
    for (const Case& k : cases) {
        uint32_t step = k.step;
        EXPECT_EQ(ArrayCalcAlloc(k.n, k.c, step), k.want) << k.n << " " << k.c;
        EXPECT_EQ(step, k.stepAfter);
    }
}

TEST(ArrayGrowth, AppendOneAtATime) {
    Array<uint32_t> a(64);
    std::vector<uint32_t> caps;
    for (uint32_t i = 0; i < 1300; ++i) {
        uint32_t before = a.capacity;
        ArrayAdd(&a, i);
        if (a.capacity != before) caps.push_back(a.capacity);
    }
    std::vector<uint32_t> want = {1, 2, 4, 8, 16, 32, 64};
    for (uint32_t c = 128; c <= 1024; c += 64) want.push_back(c);
    want.push_back(1152);
    want.push_back(1280);
    want.push_back(1408);
    EXPECT_EQ(caps, want);
    EXPECT_EQ(a.step, 128u);
    for (uint32_t i = 0; i < 1300; ++i) ASSERT_EQ(a[i], i);
}

TEST(ListBasics, InsertUnlinkEmptyShape) {
    TList<Item, &Item::link> list;
    Item a{1, {}}, b{2, {}}, c{3, {}};
    ListLinkReset(&a.link, list.offset);
    ListLinkReset(&b.link, list.offset);
    ListLinkReset(&c.link, list.offset);
    list.PushBack(&a);
    list.PushBack(&b);
    list.PushFront(&c);
    std::vector<int> seen;
    for (Item* i = list.Head(); i; i = list.Next(i)) seen.push_back(i->value);
    EXPECT_EQ(seen, (std::vector<int>{3, 1, 2}));
    list.Unlink(&c);
    list.Unlink(&a);
    list.Unlink(&b);
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(list.head.prev, &list.head);
    EXPECT_EQ(list.head.next, (reinterpret_cast<uintptr_t>(&list.head) - list.offset) | 1);
}

TEST(HashBasics, AddFindGrow) {
    std::vector<Keyed> items(100);  // outlives the table
    Hash h;
    HashInit(&h, offsetof(Keyed, link), 5);
    EXPECT_EQ(h.buckets.count, 8u);
    for (uint32_t i = 0; i < 100; ++i) {
        items[i].key = i * 7;
        HashAdd(&h, &items[i], HashU32(items[i].key));
    }
    for (uint32_t i = 0; i < 100; ++i) EXPECT_EQ(HashFindKey4(&h, i * 7), &items[i]);
    EXPECT_EQ(HashFindKey4(&h, 3), nullptr);
    EXPECT_GT(h.buckets.count, 8u);
}

TEST(PriQBasics, Order) {
    PriQ<PriQFloat> q(offsetof(Timed, node));
    std::vector<Timed> t(6);
    const float prios[] = {5, 1, 4, 1, 3, 2};
    for (int i = 0; i < 6; ++i) {
        t[i].id = i;
        t[i].node.prio.priority = prios[i];
        PriQAdd(&q, &t[i]);
    }
    std::vector<int> order;
    while (void* e = PriQPop(&q)) order.push_back(static_cast<Timed*>(e)->id);
    EXPECT_EQ(order, (std::vector<int>{1, 3, 5, 4, 2, 0}));
}

TEST(FifoBasics, PushPopDrop) {
    Fifo f;
    for (uint32_t i = 0; i < 10; ++i) FifoPush(&f, i);
    FifoReserve(&f, f.capacity, f.count - 3);
    EXPECT_EQ(FifoPop(&f), 3u);
}

// ---------------------------------------------------------------- arrays

TEST(ArrayOps, AdjustAssignMoveRemove) {
    Array<uint32_t> a(16);
    ArrayAdjustSize(&a, 10, 4);
    EXPECT_EQ(a.capacity, 10u);
    EXPECT_EQ(a.count, 4u);
    for (uint32_t i = 0; i < 4; ++i) a[i] = i + 1;
    ArrayAdjustSize(&a, 3, 3);  // the count drops first, the kept elements travel
    EXPECT_EQ(a.capacity, 3u);
    EXPECT_EQ(a[2], 3u);
    ArrayAdjustSizeChunked(&a, 5, 5);
    EXPECT_EQ(a.capacity, 6u);  // below the step: twice the capacity
    ArrayAdjustSizeChunked(&a, 4, 4);
    EXPECT_EQ(a.capacity, 6u);  // never shrinks
    a[3] = 4;
    ArrayMove(&a, 1, 0, 3);  // overlapping move
    EXPECT_EQ(a[1], 1u);
    EXPECT_EQ(a[3], 3u);
    ArrayRemoveAt(&a, 0);
    EXPECT_EQ(a.count, 3u);
    EXPECT_EQ(a[0], 1u);
    EXPECT_EQ(ArrayPopBack(&a), 3u);

    Array<uint32_t> big(64);
    ArrayAdjustSize(&big, 50, 0);
    Array<uint32_t> small(21);
    ArrayAdd(&small, 9u);
    ArrayAssign(&big, small);  // capacity: the larger of the source count and the own
    EXPECT_EQ(big.capacity, 50u);
    EXPECT_EQ(big.step, 21u);
    EXPECT_EQ(big.count, 1u);
    ArrayAssign(&big, big);
    EXPECT_EQ(big[0], 9u);
    Array<uint32_t> copy(small);
    EXPECT_EQ(copy.count, 1u);
    EXPECT_EQ(copy.step, 21u);
    ArrayCopy(&big, small);
    EXPECT_EQ(big.capacity, 1u);

    Array<uint32_t> g(64);
    ArrayAdd(&g, 5u);
    ArrayGrowTo4(&g, 6, true);
    EXPECT_EQ(g.count, 6u);
    EXPECT_EQ(g[0], 5u);
    EXPECT_EQ(g[5], 0u);
    ArrayGrowTo4(&g, 2, true);
    EXPECT_EQ(g.count, 6u);
    ArrayAdd(&g, g[0]);  // the value lives inside the buffer that moves
    EXPECT_EQ(g[6], 5u);
    ArrayDestroy(&g);
    EXPECT_EQ(g.data, nullptr);
    EXPECT_EQ(g.capacity, 0u);

    void* raw = nullptr;
    ArrayReallocRaw(&raw, 32);
    EXPECT_NE(raw, nullptr);
    ArrayReallocRaw(&raw, 0);
    EXPECT_EQ(raw, nullptr);
}

TEST(ArrayOps, ObjectElementsCopyOrRestart) {
    // Nested arrays are deep-copied when the outer array moves.
    Array<Array<uint32_t>> outer(16);
    ArrayAdjustSize(&outer, 1, 1);
    EXPECT_EQ(outer[0].step, 64u);  // new nested arrays start empty with step 64
    ArrayAdd(&outer[0], 42u);
    ArrayAdjustSize(&outer, 8, 3);
    EXPECT_EQ(outer[0].count, 1u);
    EXPECT_EQ(outer[0][0], 42u);
    EXPECT_EQ(outer[2].count, 0u);

    // List heads start empty when their array reallocates: contents never
    // travel, and the old heads' elements are unlinked.
    ArrayFixed<List> heads;
    ArrayAdjustSize(&heads, 1, 1);
    ListSetLinkOffset(&heads[0], offsetof(Item, link));
    Item it{5, {}};
    ListInsert(&heads[0], &it, LIST_BEFORE, nullptr);
    ArrayAdjustSize(&heads, 4, 4);
    EXPECT_TRUE(ListIsEmpty(&heads[0]));
    EXPECT_EQ(heads[0].offset, LIST_OFFSET_UNSET);
    EXPECT_FALSE(ListLinkIsLinked(&it.link));
}

TEST(ArrayDeath, ContractViolations) {
    Array<uint32_t> a(16);
    ArrayAdd(&a, 1u);
    EXPECT_DEATH(ArrayAt(&a, 1), "Assertion: i < a->count");
    EXPECT_DEATH(ArrayTruncate(&a, 2), "Assertion: n <= a->count");
    EXPECT_DEATH(ArrayMove(&a, 0, 1, 1), "Assertion: src \\+ n <= a->count");
    Array<uint32_t> e(16);
    EXPECT_DEATH(ArrayPopBack(&e), "Assertion: a->count != 0");
    EXPECT_DEATH(Array<uint32_t>(0), "Assertion: growStep >= 1");
}

TEST(BitSetOps, FieldsSearchAndTrailingWords) {
    BitSet s(16);
    ArraySetBitField(&s, 70, 1, 1);
    EXPECT_EQ(s.count, 3u);
    EXPECT_TRUE(ArrayTestBit(&s, 70));
    ArraySetBitField(&s, 30, 4, 0xF);  // spans words 0 and 1
    EXPECT_EQ(s[0], 0xC0000000u);
    EXPECT_EQ(s[1], 0x3u);
    EXPECT_EQ(ArrayGetBitField(&s, 30, 4), 0xFu);
    ArraySetBitField(&s, 70, 1, 0);
    EXPECT_EQ(s.count, 2u);  // the trailing zero word is dropped
    EXPECT_EQ(ArrayFindSetBit(&s, 0, 0xFFFFFFFFu), 30);
    EXPECT_EQ(ArrayFindSetBit(&s, 0, 0x3FFFFFFFu), 31 + 1);  // the mask hides bits 30, 31 of word 0
    EXPECT_EQ(ArrayFindSetBit(&s, 2, 0xFFFFFFFFu), -1);
    EXPECT_EQ(ArrayFindClearBit(&s, 0, 0xFFFFFFFFu), 0);
    EXPECT_EQ(ArrayFindClearBit(&s, 1, 0xFFFFFFFCu), 34);
    EXPECT_EQ(ArrayFindClearBit(&s, 5, 0xFFFFFFFFu), 160);  // beyond the count all bits are clear

    const uint8_t bytes[6] = {0x01, 0, 0, 0x80, 0, 0};
    ArraySetBits(&s, bytes, sizeof bytes);
    EXPECT_EQ(s.count, 1u);  // the second word is zero and dropped
    EXPECT_EQ(s[0], 0x80000001u);
    BitSet other(16);
    ArraySetBitField(&other, 40, 1, 1);
    ArrayBitsOr(&s, other);
    EXPECT_EQ(s.count, 2u);
    EXPECT_EQ(s[1], 0x100u);
    EXPECT_DEATH(ArraySetBitField(&s, 0, 3, 8), "Assertion: nBits == 32 \\|\\| \\(value >> nBits\\) == 0");
}

// ---------------------------------------------------------------- lists

namespace {
std::vector<int> Values(const TList<Item, &Item::link>& l) {
    std::vector<int> v;
    for (Item* i = l.Head(); i; i = l.Next(i)) v.push_back(i->value);
    return v;
}
}  // namespace

TEST(ListOps, ModesSpliceAndUnlinkAll) {
    TList<Item, &Item::link> a, b;
    std::vector<Item> items(6);
    for (int i = 0; i < 6; ++i) items[i].value = i;
    for (int i = 0; i < 3; ++i) a.PushBack(&items[i]);
    for (int i = 3; i < 6; ++i) b.PushBack(&items[i]);
    ListInsert(&a, &items[0], LIST_AFTER, &items[2]);  // moves 0 behind 2
    EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 0}));
    ListInsert(&a, &items[0], LIST_BEFORE, &items[1]);
    EXPECT_EQ(Values(a), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(a.Tail(), &items[2]);
    EXPECT_EQ(a.Prev(&items[0]), nullptr);
    // ListLinkNextLink finds the next link from the links alone.
    EXPECT_EQ(ListLinkNextLink(&items[0].link, a.offset), &items[1].link);

    ListSplice(&a, &b, nullptr, nullptr, LIST_AFTER, &items[0]);
    EXPECT_EQ(Values(a), (std::vector<int>{0, 3, 4, 5, 1, 2}));
    EXPECT_TRUE(b.Empty());
    // A bounded run: the elements after `first` and before `end`.
    ListSplice(&b, &a, &items[3], &items[2], LIST_BEFORE, nullptr);
    EXPECT_EQ(Values(a), (std::vector<int>{0, 3, 2}));
    EXPECT_EQ(Values(b), (std::vector<int>{4, 5, 1}));
    ListSplice(&b, &a, &items[3], &items[2], LIST_BEFORE, nullptr);  // an empty run changes nothing
    EXPECT_EQ(Values(a), (std::vector<int>{0, 3, 2}));
    EXPECT_EQ(ListCount(&b), 3u);

    ListUnlinkAll(&b);
    EXPECT_TRUE(b.Empty());
    EXPECT_FALSE(ListLinkIsLinked(&items[4].link));
    // An element unlinked by ListUnlinkAll can join a list again.
    a.PushFront(&items[4]);
    EXPECT_EQ(Values(a), (std::vector<int>{4, 0, 3, 2}));
    ListUnlinkAll(&a);
}

// Moving an element to where it already stands leaves the list as it was:
// the first element to the front, and an element after the one it follows.
TEST(ListOps, InsertingAnElementWhereItStandsKeepsTheList) {
    std::vector<Item> items(3);  // outlives the list, which unlinks them at its end
    TList<Item, &Item::link> a;
    for (int i = 0; i < 3; ++i) {
        items[i].value = i;
        a.PushBack(&items[i]);
    }
    a.PushFront(&items[0]);
    EXPECT_EQ(Values(a), (std::vector<int>{0, 1, 2}));
    ListInsert(&a, &items[2], LIST_AFTER, &items[1]);
    ListInsert(&a, &items[0], LIST_BEFORE, &items[1]);
    EXPECT_EQ(Values(a), (std::vector<int>{0, 1, 2}));
    std::vector<int> back;
    for (Item* i = a.Tail(); i; i = a.Prev(i)) back.insert(back.begin(), i->value);
    EXPECT_EQ(back, (std::vector<int>{0, 1, 2}));
}

// A link unlinked on its own (no list at hand) must look unlinked: the next
// insert of its element would otherwise unlink it a second time and write the
// old neighbours back over whatever was linked between them since.
TEST(ListOps, UnlinkedLinkDoesNotReachItsOldNeighbours) {
    TList<Item, &Item::link> a, b;
    std::vector<Item> items(4);
    for (int i = 0; i < 4; ++i) items[i].value = i;
    for (int i = 0; i < 3; ++i) a.PushBack(&items[i]);
    struct Case { const char* name; Item* unlinked; };
    const Case cases[] = {{"first", &items[0]}, {"middle", &items[1]}, {"last", &items[2]}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ListLinkUnlink(&k.unlinked->link);
        EXPECT_FALSE(ListLinkIsLinked(&k.unlinked->link));
        EXPECT_EQ(k.unlinked->link.next, reinterpret_cast<uintptr_t>(k.unlinked) | 1);
        // Something new takes the gap, then the unlinked element moves on.
        a.PushBack(&items[3]);
        std::vector<int> before = Values(a);
        b.PushBack(k.unlinked);
        EXPECT_EQ(Values(a), before);
        EXPECT_EQ(Values(b), (std::vector<int>{k.unlinked->value}));
        // Walking backwards sees the same list.
        std::vector<int> back;
        for (Item* i = a.Tail(); i; i = a.Prev(i)) back.insert(back.begin(), i->value);
        EXPECT_EQ(back, before);
        // Back to three in order for the next case.
        ListUnlinkAll(&a);
        ListUnlinkAll(&b);
        for (int i = 0; i < 3; ++i) a.PushBack(&items[i]);
    }
    // The head of an empty list keeps its shape.
    ListLinkUnlink(&b.head);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.head.next, (reinterpret_cast<uintptr_t>(&b.head) - b.offset) | 1);
    ListUnlinkAll(&a);
}

// Random inserts before and after any element (or the ends) and unlinks of
// any element, in a list whose links sit at a non-zero offset, checked after
// each step against a model by walks in both directions.
TEST(ListOps, RandomInsertsAndUnlinksAgreeWithAModel) {
    struct Elem {
        uint64_t pad[3];
        ListLink link;
        int      id;
    };
    std::vector<Elem> pool(40);
    for (int i = 0; i < 40; ++i) pool[i].id = i;
    List list(offsetof(Elem, link));
    std::list<int> model;
    std::mt19937   rng(7);
    auto position = [&](int id) {
        auto it = model.begin();
        while (it != model.end() && *it != id) ++it;
        return it;
    };
    for (int step = 0; step < 4000; ++step) {
        Elem& e = pool[rng() % pool.size()];
        const bool linked = ListLinkIsLinked(&e.link);
        if (linked && rng() % 2) {
            ListUnlink(&list, &e);
            model.erase(position(e.id));
            EXPECT_FALSE(ListLinkIsLinked(&e.link));
        } else {
            // A reference other than the element, or none (the head).
            Elem* ref = nullptr;
            if (!model.empty() && rng() % 4) {
                auto it = model.begin();
                std::advance(it, rng() % model.size());
                if (*it != e.id) ref = &pool[*it];
            }
            const int mode = (rng() % 2) ? LIST_AFTER : LIST_BEFORE;
            ListInsert(&list, &e, mode, ref);
            if (linked) model.erase(position(e.id));
            auto at = ref ? position(ref->id) : model.end();
            if (mode == LIST_AFTER) at = ref ? std::next(at) : model.begin();
            model.insert(at, e.id);
        }
        std::vector<int> forward, backward;
        for (void* p = ListHead(&list); p; p = ListNext(&list, p)) forward.push_back(static_cast<Elem*>(p)->id);
        for (void* p = ListTail(&list); p; p = ListPrev(&list, p)) backward.insert(backward.begin(), static_cast<Elem*>(p)->id);
        const std::vector<int> want(model.begin(), model.end());
        ASSERT_EQ(forward, want) << "step " << step;
        ASSERT_EQ(backward, want) << "step " << step;
    }
    ListUnlinkAll(&list);
}

TEST(ListDeath, ContractViolations) {
    List unset;
    Item it{};
    EXPECT_DEATH(ListInsert(&unset, &it, LIST_BEFORE, nullptr), "Assertion: list->offset != LIST_OFFSET_UNSET");
    TList<Item, &Item::link> l;
    EXPECT_DEATH(ListInsert(&l, &it, LIST_AFTER, &it), "Assertion: element != reference");
    EXPECT_DEATH(ListInsert(&l, &it, 3, nullptr), "Assertion: mode == LIST_AFTER \\|\\| mode == LIST_BEFORE");
    EXPECT_DEATH(ListNext(&l, nullptr), "Assertion: element != nullptr");
    TList<Item, &Item::link> other;
    EXPECT_DEATH(ListSplice(&l, &l, nullptr, nullptr, LIST_AFTER, nullptr), "Assertion: other != list");
    List otherOffset(4);
    EXPECT_DEATH(ListSplice(&l, &otherOffset, nullptr, nullptr, LIST_AFTER, nullptr), "Assertion: other->offset == list->offset");
    l.PushBack(&it);
    EXPECT_DEATH(ListSetLinkOffset(&l, 0), "Assertion: ListIsEmpty\\(list\\)");
    l.Unlink(&it);
}

TEST(PoolOps, GrowthAndReuse) {
    Pool p;
    std::vector<void*> got;
    std::vector<uint32_t> counts;
    for (int i = 0; i < 3000; ++i) {
        uint32_t before = p.nextCount;
        got.push_back(PoolAlloc(&p, 24, __FILE__));
        if (p.nextCount != before) counts.push_back(p.nextCount);
    }
    EXPECT_EQ(counts, (std::vector<uint32_t>{10, 20, 40, 80, 160, 320, 640, 1280, 1365}));
    // The block's last element is handed out first.
    Pool q;
    auto* first = static_cast<uint8_t*>(PoolAlloc(&q, 32, __FILE__));
    auto* second = static_cast<uint8_t*>(PoolAlloc(&q, 32, __FILE__));
    EXPECT_EQ(first - second, 32);
    PoolFree(&q, second);
    EXPECT_EQ(PoolAlloc(&q, 32, __FILE__), second);
    PoolDestroy(&q);
    PoolDestroy(&p);
    EXPECT_EQ(p.nextCount, 0u);
    PoolAlloc(&p, 24, __FILE__);
    EXPECT_EQ(p.nextCount, 10u);
    PoolDestroy(&p);
    Pool large;
    PoolAlloc(&large, 4000, __FILE__);
    EXPECT_EQ(large.nextCount, 1u);
    PoolDestroy(&large);
}

// Element sizes that are not a multiple of a pointer (the terrain's
// 5460-byte work stacks) still hand out pointer-aligned elements: the free
// list keeps a pointer in each free element's first word, and the callers
// keep pointers and floats in them.
TEST(PoolOps, EveryElementIsPointerAlignedWhateverItsSize) {
    for (uint32_t size : {8u, 12u, 20u, 2048u, 5460u, 16376u}) {
        SCOPED_TRACE(size);
        Pool p;
        std::vector<uint8_t*> got;
        for (int i = 0; i < 40; ++i) {
            auto* e = static_cast<uint8_t*>(PoolAlloc(&p, size, __FILE__));
            EXPECT_EQ(reinterpret_cast<uintptr_t>(e) % alignof(void*), 0u) << i;
            std::memset(e, 0xA5, size);  // the whole element is the caller's
            got.push_back(e);
        }
        std::sort(got.begin(), got.end());
        for (size_t i = 1; i < got.size(); ++i) EXPECT_GE(size_t(got[i] - got[i - 1]), size_t(size)) << i;
        for (uint8_t* e : got) PoolFree(&p, e);
        PoolDestroy(&p);
    }
}

// ---------------------------------------------------------------- hash

TEST(HashOps, GrowthRuleAndBucketOrder) {
    std::vector<Keyed> items(64);
    Hash h;
    HashInit(&h, offsetof(Keyed, link), 8);
    h.maxBuckets = 16;
    // Four elements with hash values that share bucket 3 of 8.
    for (uint32_t i = 0; i < 4; ++i) HashAdd(&h, &items[i], 3 + 8 * i);
    EXPECT_EQ(h.buckets.count, 8u);
    HashAdd(&h, &items[4], 3 + 8 * 4);  // a fifth in a bucket of four doubles the table
    EXPECT_EQ(h.buckets.count, 16u);
    // Buckets keep insertion order after the rebuild.
    std::vector<void*> bucket3;
    for (void* e = HashBucketFirst(&h, 3); e; e = HashBucketNext(&h, e)) bucket3.push_back(e);
    EXPECT_EQ(bucket3, (std::vector<void*>{&items[0], &items[2], &items[4]}));
    // At the maximum a crowded bucket just grows longer.
    for (uint32_t i = 5; i < 12; ++i) HashAdd(&h, &items[i], 3 + 16 * i);
    EXPECT_EQ(h.buckets.count, 16u);
    EXPECT_EQ(HashCount(&h), 12u);
    // Removal unlinks both links.
    HashRemove(&h, &items[0]);
    EXPECT_EQ(HashCount(&h), 11u);
    EXPECT_EQ(HashBucketFirst(&h, 3), &items[2]);
    EXPECT_EQ(HashFirst(&h), &items[1]);
}

// A rekeyed element is found under its new key only, keeps its place in
// the element order and goes to the end of its new bucket, also when its
// new bucket is crowded enough to double the table.
TEST(HashOps, RekeyMovesBucketKeepsOrder) {
    std::vector<Keyed> items(8);
    Hash h;
    HashInit(&h, offsetof(Keyed, link), 8);
    h.maxBuckets = 16;
    for (uint32_t i = 0; i < 5; ++i) {
        items[i].key = i;
        HashAdd(&h, &items[i], HashU32(i));
    }
    items[1].key = 40;
    HashRekey(&h, &items[1], HashU32(40));
    EXPECT_EQ(HashFindKey4(&h, 40), &items[1]);
    EXPECT_EQ(HashFindKey4(&h, 1), nullptr);
    EXPECT_EQ(HashFindKey4(&h, 2), &items[2]);
    std::vector<void*> order;
    for (void* e = HashFirst(&h); e; e = HashNext(&h, e)) order.push_back(e);
    EXPECT_EQ(order, (std::vector<void*>{&items[0], &items[1], &items[2], &items[3], &items[4]}));
    EXPECT_EQ(HashCount(&h), 5u);

    // Raw values sharing bucket 3 of 8: the rekeyed one joins at the end,
    // and a fifth arrival doubles the table as an add would.
    Hash g;
    HashInit(&g, offsetof(Keyed, link), 8);
    g.maxBuckets = 16;
    for (uint32_t i = 0; i < 4; ++i) HashAdd(&g, &items[i], 3 + 8 * i);
    HashAdd(&g, &items[4], 5);
    HashRekey(&g, &items[0], 3 + 8 * 4);  // still four in the bucket without it
    EXPECT_EQ(g.buckets.count, 8u);
    std::vector<void*> bucket3;
    for (void* e = HashBucketFirst(&g, 3); e; e = HashBucketNext(&g, e)) bucket3.push_back(e);
    EXPECT_EQ(bucket3, (std::vector<void*>{&items[1], &items[2], &items[3], &items[0]}));
    HashRekey(&g, &items[4], 3 + 8 * 5);  // a fifth: 16 buckets
    EXPECT_EQ(g.buckets.count, 16u);
    std::vector<void*> bucket11;
    for (void* e = HashBucketFirst(&g, 11); e; e = HashBucketNext(&g, e)) bucket11.push_back(e);
    EXPECT_EQ(bucket11, (std::vector<void*>{&items[1], &items[3], &items[4]}));
    EXPECT_EQ(HashFirst(&g), &items[0]);
    EXPECT_EQ(HashCount(&g), 5u);
}

TEST(HashOps, KeyedLookups) {
    struct Named {
        const char16_t* name;
        HashLink        link;
    };
    struct Wide {
        uint64_t key;
        HashLink link;
    };
    Named n[3] = {{u"Alpha", {}}, {u"beta", {}}, {u"GAMMA", {}}};
    Hash hs;
    HashInit(&hs, offsetof(Named, link), 4);
    for (Named& e : n) HashAdd(&hs, &e, StrHashI(e.name));
    EXPECT_EQ(HashFindString(&hs, u"ALPHA"), &n[0]);
    EXPECT_EQ(HashFindString(&hs, u"Gamma"), &n[2]);
    EXPECT_EQ(HashFindString(&hs, u"delta"), nullptr);

    Wide w[2] = {{0x1122334455667788ull, {}}, {5, {}}};
    Hash h8;
    HashInit(&h8, offsetof(Wide, link), 2);
    for (Wide& e : w) HashAdd(&h8, &e, HashBytes(&e.key, 8));
    EXPECT_EQ(HashFindKey8(&h8, 0x1122334455667788ull), &w[0]);
    EXPECT_EQ(HashFindKey8(&h8, 6), nullptr);
    EXPECT_EQ(HashU32(7), HashBytes("\x07\0\0\0", 4));
    EXPECT_NE(HashU32(7), HashU32(8));
}

// Deleting all elements runs each one's destructor once and leaves a table
// that takes new elements.
TEST(HashOps, DeleteAllRunsEachDestructorAndEmptiesTheTable) {
    struct Counted {
        uint32_t key;
        HashLink link{};
        int*     deleted;
        ~Counted() { ++*deleted; }
    };
    int deleted = 0;
    Hash h;
    HashInit(&h, offsetof(Counted, link), 2);
    for (uint32_t k = 0; k < 20; ++k) HashAdd(&h, new Counted{k, {}, &deleted}, HashU32(k));
    HashDeleteAll<Counted>(&h);
    EXPECT_EQ(deleted, 20);
    EXPECT_EQ(HashCount(&h), 0u);
    EXPECT_EQ(HashFindKey4(&h, 3), nullptr);
    auto* again = new Counted{3, {}, &deleted};
    HashAdd(&h, again, HashU32(3));
    EXPECT_EQ(HashFindKey4(&h, 3), again);
    HashDeleteAll<Counted>(&h);
    EXPECT_EQ(deleted, 21);
}

// Table hash values are kept in files and compared across the program: they
// were taken from the first implementation and must never change.
TEST(HashOps, TableHashValuesStayTheSame) {
    struct Case { const char* bytes; uint32_t length; uint32_t want; };
    const Case cases[] = {
        {"", 0, 0x325D1EAE},
        {"a", 1, 0x79FD6198},
        {"\x07\0\0\0", 4, 0x4ADC0AB4},
        {"Velmora", 7, 0x72611846},
        {"0123456789abcdef", 16, 0x22C43C9F},
        {"\xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8\xf7", 9, 0x032647E5},
    };
    for (const Case& c : cases) EXPECT_EQ(HashBytes(c.bytes, c.length), c.want) << c.bytes;
    struct Word { uint32_t key, want; };
    const Word words[] = {{0, 0x92EE68C2}, {1, 0x4D31AB5C}, {7, 0x4ADC0AB4}, {54, 0x0A6013BC},
                          {0xFFFFFFFF, 0x5CCA1E3D}, {0x80000000, 0x3CA2F9CA}, {123456789, 0x1586F06F}};
    for (const Word& w : words) EXPECT_EQ(HashU32(w.key), w.want) << w.key;
    const uint64_t wide = 0x1122334455667788ull;
    EXPECT_EQ(HashBytes(&wide, 8), 0x02BC21FFu);
    uint8_t long300[300];
    for (int i = 0; i < 300; ++i) long300[i] = uint8_t(i * 37 + 11);
    EXPECT_EQ(HashBytes(long300, 300), 0x4FDA822Du);
}

// The shortened chain (first step from its own table) against the plain
// byte loop from the start value, over random inputs of every short length.
TEST(HashOps, FastTableHashEqualsThePlainByteLoop) {
    auto plain = [](const uint8_t* p, uint32_t n) {
        uint32_t h = 0x325D1EAE;
        for (uint32_t i = 0; i < n; ++i) h += hashdetail::kTable.t[h >> 24] ^ hashdetail::kTable.t[p[i]] ^ (h >> 6);
        return h;
    };
    std::mt19937 rng(44);
    uint8_t      buf[64];
    for (int round = 0; round < 2000; ++round) {
        const uint32_t n = round % 65;
        for (uint8_t& b : buf) b = uint8_t(rng());
        ASSERT_EQ(HashBytes(buf, n), plain(buf, n)) << "length " << n;
        uint32_t key;
        memcpy(&key, buf, 4);
        ASSERT_EQ(HashU32(key), plain(buf, 4)) << key;
    }
    for (uint32_t b = 0; b < 256; ++b) {
        const uint8_t one = uint8_t(b);
        ASSERT_EQ(HashBytes(&one, 1), plain(&one, 1)) << b;
    }
}

TEST(HashDeath, ContractViolations) {
    Hash h;
    HashInit(&h, 0, 8);
    EXPECT_DEATH(HashInit(&h, 0, 8), "Assertion: h->buckets\\.count == 0");
    EXPECT_DEATH(HashSetBucketCount(&h, 12), "Assertion: \\(n & \\(n - 1\\)\\) == 0");
    EXPECT_DEATH(HashSetBucketCount(&h, 1), "Assertion: n >= 2");
    EXPECT_DEATH(HashAdd(&h, nullptr, 1), "Assertion: element != nullptr");
}

// ---------------------------------------------------------------- priority queue

TEST(PriQOps, RemoveAtKeepsHeapAndNodes) {
    PriQ<PriQFloat> q(offsetof(Timed, node));
    std::vector<Timed> t(40);
    for (int i = 0; i < 40; ++i) {
        t[i].id = i;
        t[i].node.prio.priority = float((i * 17) % 23);
        PriQAdd(&q, &t[i]);
    }
    // Every node names its queue and heap position.
    for (uint32_t i = 0; i < q.items.count; ++i) {
        auto* e = static_cast<Timed*>(PriQAt(&q, i));
        EXPECT_EQ(e->node.index, i);
        EXPECT_EQ(e->node.queue, &q);
    }
    // Remove from the middle, then re-prioritise one found by its node.
    PriQRemoveAt(&q, 7);
    PriQUpdate(&q, &t[39], PriQFloat{-1.0f});
    EXPECT_EQ(PriQTop(&q), &t[39]);
    float last = -1e9f;
    int popped = 0;
    while (void* e = PriQPop(&q)) {
        auto* el = static_cast<Timed*>(e);
        EXPECT_GE(el->node.prio.priority, last);
        last = el->node.prio.priority;
        EXPECT_EQ(el->node.queue, nullptr);
        EXPECT_EQ(el->node.index, 0u);
        ++popped;
    }
    EXPECT_EQ(popped, 39);
}

// Random adds, removals at any position and re-prioritisations: after every
// step the heap order holds and every queued node names its own position.
TEST(PriQOps, RandomOperationsKeepHeapOrderAndNodes) {
    PriQ<PriQFloat> q(offsetof(Timed, node));
    std::vector<Timed> t(300);
    for (int i = 0; i < 300; ++i) t[i].id = i;
    uint32_t seed = 12345;
    auto next = [&seed] { seed = seed * 1103515245u + 12345u; return (seed >> 8) & 0xFFFF; };
    auto check = [&q] {
        for (uint32_t i = 0; i < q.items.count; ++i) {
            auto* e = static_cast<Timed*>(PriQAt(&q, i));
            ASSERT_EQ(e->node.index, i);
            ASSERT_EQ(e->node.queue, &q);
            if (i > 0) {
                auto* parent = static_cast<Timed*>(PriQAt(&q, (i - 1) / 2));
                ASSERT_LE(parent->node.prio.priority, e->node.prio.priority) << "at " << i;
            }
        }
    };
    for (int step = 0; step < 5000; ++step) {
        Timed& e = t[next() % t.size()];
        switch (next() % 4) {
            case 0:
            case 1:
                if (!e.node.queue) {
                    e.node.prio.priority = float(next() % 50);  // many ties
                    PriQAdd(&q, &e);
                }
                break;
            case 2:
                if (q.items.count) PriQRemoveAt(&q, next() % q.items.count);
                break;
            case 3: PriQUpdate(&q, &e, PriQFloat{float(next() % 50)}); break;
        }
        check();
        if (HasFatalFailure()) return;
    }
    float last = -1e9f;
    while (void* e = PriQPop(&q)) {
        const float p = static_cast<Timed*>(e)->node.prio.priority;
        ASSERT_GE(p, last);
        last = p;
        check();
    }
}

TEST(PriQOps, TickOrderingsWrap) {
    EXPECT_TRUE(PriQTick::Before({int32_t(0x7FFFFFF0)}, {int32_t(0x80000010)}));  // across the wrap
    EXPECT_TRUE(PriQTickSeq::Before({5, 0xFFFFFFFFu}, {5, 1}));  // sequences by signed difference too
    EXPECT_FALSE(PriQTickSeq::Before({5, 1}, {5, 0xFFFFFFFFu}));
    EXPECT_TRUE(PriQTickSeq::Before({-5, 9}, {5, 0}));
    EXPECT_TRUE(PriQTickTie::Before({5, 1}, {5, 0xFFFFFFFFu}));
    struct Ev {
        PriQNode<PriQTick> node;
        int id;
    };
    PriQ<PriQTick> q(offsetof(Ev, node));
    Ev a{{}, 1}, b{{}, 2}, c{{}, 3};
    a.node.prio.due = 10;
    b.node.prio.due = 10;
    c.node.prio.due = 5;
    PriQAdd(&q, &a);
    PriQAdd(&q, &b);
    EXPECT_EQ(PriQTop(&q), &a);  // an equal priority stops the sift: the earlier stays on top
    PriQAdd(&q, &c);
    EXPECT_EQ(PriQPop(&q), &c);
    void* x = PriQPop(&q);
    void* y = PriQPop(&q);
    EXPECT_TRUE((x == &a && y == &b) || (x == &b && y == &a));
}

TEST(PriQDeath, ContractViolations) {
    PriQ<PriQFloat> q(offsetof(Timed, node));
    Timed t{};
    PriQAdd(&q, &t);
    EXPECT_DEATH(PriQAdd(&q, &t), "Assertion: n->queue == nullptr");
    PriQ<PriQFloat> unset;
    EXPECT_DEATH(PriQAdd(&unset, &t), "Assertion: q->offset != PRIQ_OFFSET_UNSET");
    EXPECT_DEATH(PriQSetNodeOffset(&q, 0), "Assertion: q->offset == PRIQ_OFFSET_UNSET");
    PriQClear(&q);
    EXPECT_EQ(t.node.queue, nullptr);
    PriQ<PriQFloat> one(offsetof(Timed, node));
    PriQAdd(&one, &t);
    PriQRemoveAt(&one, 0);
    EXPECT_EQ(PriQCount(&one), 0u);
    EXPECT_EQ(t.node.queue, nullptr);
}

// ---------------------------------------------------------------- fifo

TEST(FifoOps, GrowthRuleAndWrap) {
    Fifo f;
    std::vector<uint32_t> caps;
    for (uint32_t i = 0; i < 300; ++i) {
        uint32_t before = f.capacity;
        FifoPush(&f, i);
        if (f.capacity != before) caps.push_back(f.capacity);
    }
    EXPECT_EQ(caps, (std::vector<uint32_t>{1, 2, 4, 8, 16, 32, 64, 128, 192, 256, 320}));
    EXPECT_EQ(f.step, 64u);
    for (uint32_t i = 0; i < 300; ++i) ASSERT_EQ(FifoAt(&f, i), i);
    // Wrap the ring, then grow it: the values stay in order.
    for (uint32_t i = 0; i < 250; ++i) EXPECT_EQ(FifoPop(&f), i);
    for (uint32_t i = 300; i < 700; ++i) FifoPush(&f, i);
    for (uint32_t i = 250; i < 700; ++i) ASSERT_EQ(FifoPop(&f), i);
    EXPECT_DEATH(FifoPop(&f), "Assertion: f->count != 0");
}

TEST(FifoOps, ReserveDropsOldestOrAppendsSlots) {
    Fifo f;
    for (uint32_t i = 0; i < 8; ++i) FifoPush(&f, i);
    for (int i = 0; i < 5; ++i) FifoPop(&f);
    for (uint32_t i = 8; i < 12; ++i) FifoPush(&f, i);  // wrapped: 5..11
    FifoReserve(&f, f.capacity, f.count - 3);
    EXPECT_EQ(f.count, 4u);
    EXPECT_EQ(FifoAt(&f, 0), 8u);
    FifoReserve(&f, 40, 6);  // two slots at the back
    EXPECT_GE(f.capacity, 40u);
    EXPECT_EQ(f.count, 6u);
    EXPECT_EQ(FifoAt(&f, 3), 11u);
    FifoPush(&f, 99);
    EXPECT_EQ(FifoAt(&f, 6), 99u);
}

TEST(ArrayOps, ElementsWithoutDefaultConstructor) {
    struct Named {
        explicit Named(int v) : value(v) {}
        Named(const Named& o) : value(o.value) {}
        Named& operator=(const Named&) = default;
        ~Named() {}
        int value;
    };
    Array<Named> a(16);
    for (int i = 0; i < 40; ++i) ArrayAdd(&a, Named(i));
    EXPECT_EQ(a.count, 40u);
    EXPECT_EQ(a[39].value, 39);
    ArrayRemoveAt(&a, 0);
    EXPECT_EQ(a[0].value, 1);
}
