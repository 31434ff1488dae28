#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/Fifo.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/List.h"
#include "Base/rtl/PriQ.h"

namespace {

struct Item {
    int      value;
    ListLink link;
};

struct Keyed {
    HashLink link;
    uint32_t key;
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
