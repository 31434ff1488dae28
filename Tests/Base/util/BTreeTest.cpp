/*
 * Checks a B-tree of fixed-size records through its node layout, its search and walk functions and
 * a long random run against a standard multimap. CheckTree verifies the structure and returns the
 * keys in order, so a test can compare content and shape in one step. Records that compare equal
 * are allowed and keep their insertion order.
 */
#include "Base/util/BTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace {

// The tag takes no part in the comparison; it tells records with equal keys apart.
struct Rec {
    int32_t key;
    int32_t tag;
};

int CompareKey(const void* a, const void* b) {
    int32_t x = static_cast<const Rec*>(a)->key, y = static_cast<const Rec*>(b)->key;
    // Comparing instead of subtracting avoids signed overflow for keys far apart.
    return x < y ? -1 : x > y ? 1 : 0;
}

struct Tree {
    BTree t;
    Tree() { BTreeInit(&t, CompareKey, sizeof(Rec)); }
    ~Tree() { BTreeDestroy(&t); }
    void Insert(int k, int tag = 0) {
        // The record lives on the stack only for this call, so the tests depend on the tree
        // keeping its own copy of sizeof(Rec) bytes.
        Rec r{k, tag};
        BTreeInsert(&t, &r);
    }
    void Remove(int k) {
        // The tag does not matter here, since CompareKey looks at the key alone.
        Rec r{k, 0};
        BTreeRemove(&t, &r);
    }
};

std::vector<int> Keys(const BTreeNode* n) {
    std::vector<int> v;
    // Records are numbered from 1 to count, while children are numbered from 0 to count.
    for (uint32_t i = 1; i <= n->count; ++i) v.push_back(static_cast<const Rec*>(n->records[i])->key);
    return v;
}

// Checks ordering, fill and uniform leaf depth; returns the in-order keys.
void Check(const BTreeNode* n, bool root, int depth, int* leafDepth, std::vector<int>* out) {
    // A node holds 8 to 16 records; only the root may go down to 1. A failed ASSERT returns from
    // this call alone, so the callers further up still continue.
    ASSERT_GE(n->count, root ? 1u : 8u);
    ASSERT_LE(n->count, 16u);
    bool leaf = n->children[0] == nullptr;
    if (leaf) {
        // The first leaf reached sets the depth that the other leaves must share.
        if (*leafDepth < 0) *leafDepth = depth;
        ASSERT_EQ(*leafDepth, depth);
    }
    // Child i holds the keys before record i + 1. A node with one record therefore yields child 0,
    // record 1, child 1, which gives the keys in order.
    for (uint32_t i = 0; i <= n->count; ++i) {
        ASSERT_EQ(leaf, n->children[i] == nullptr);
        if (n->children[i]) Check(n->children[i], false, depth + 1, leafDepth, out);
        if (i < n->count) out->push_back(static_cast<const Rec*>(n->records[i + 1])->key);
    }
}

std::vector<int> CheckTree(const BTree& t) {
    std::vector<int> out;
    // -1 means that no leaf has been seen yet.
    int leafDepth = -1;
    if (t.root) Check(t.root, true, 0, &leafDepth, &out);
    return out;
}

}  // namespace

TEST(BTree, SeventeenAscendingSplitTheRootAtNine) {
    Tree t;
    // Sixteen records fill the root. The seventeenth splits it: 9 moves up and leaves 8 records on
    // each side, the minimum fill.
    for (int i = 1; i <= 17; ++i) t.Insert(i);
    ASSERT_NE(t.t.root, nullptr);
    EXPECT_EQ(Keys(t.t.root), std::vector<int>({9}));
    EXPECT_EQ(Keys(t.t.root->children[0]), std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(Keys(t.t.root->children[1]), std::vector<int>({10, 11, 12, 13, 14, 15, 16, 17}));
}

TEST(BTree, RemovalEdgeCases) {
    Tree t;
    t.Remove(5);  // empty tree: nothing happens
    EXPECT_EQ(t.t.root, nullptr);
    t.Insert(5);
    t.Remove(6);  // absent key
    EXPECT_EQ(CheckTree(t.t), std::vector<int>({5}));
    t.Remove(5);
    EXPECT_EQ(t.t.root, nullptr);

    // Leaves {1..8} {10..17}: removing 1 leaves 7, the sibling holds only 8,
    // so the two merge with 9 and the empty root gives way to its child.
    for (int i = 1; i <= 17; ++i) t.Insert(i);
    t.Remove(1);
    ASSERT_NE(t.t.root, nullptr);
    EXPECT_EQ(t.t.root->children[0], nullptr);
    EXPECT_EQ(Keys(t.t.root), std::vector<int>({2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}));

    // With a sibling of 9, the left leaf borrows through the parent.
    Tree b;
    for (int i = 1; i <= 18; ++i) b.Insert(i);  // root {9}, leaves {1..8} {10..18}
    // The left leaf drops to 7 records. The 9 comes down from the root to refill it, and 10 goes
    // up from the right leaf, which keeps 8.
    b.Remove(2);
    EXPECT_EQ(Keys(b.t.root), std::vector<int>({10}));
    EXPECT_EQ(Keys(b.t.root->children[0]), std::vector<int>({1, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(Keys(b.t.root->children[1]), std::vector<int>({11, 12, 13, 14, 15, 16, 17, 18}));
}

TEST(BTree, WalkDescendsAndEnds) {
    Tree t;
    for (int i = 1; i <= 20; ++i) t.Insert(i);
    BTreeWalk w{};
    std::vector<int> seen;
    // The walk runs from the largest key to the smallest. Reaching the end closes it, so
    // activeWalks is back at 0 without a call to BTreeWalkEnd.
    for (void* r = BTreeWalkFirst(&w, &t.t); r; r = BTreeWalkNext(&w)) seen.push_back(static_cast<Rec*>(r)->key);
    std::vector<int> want;
    for (int i = 20; i >= 1; --i) want.push_back(i);
    EXPECT_EQ(seen, want);
    EXPECT_EQ(t.t.activeWalks, 0u);
    EXPECT_EQ(BTreeWalkNext(&w), nullptr);
    BTreeWalkEnd(&w);  // harmless on an ended walk
    Tree empty;
    EXPECT_EQ(BTreeWalkFirst(&w, &empty.t), nullptr);
    EXPECT_EQ(empty.t.activeWalks, 0u);
}

namespace {
struct Floor {
    int32_t value;
    const Rec* best;
};
// Never returns 0, so the search runs down to a leaf and returns null; the result is left in best.
// A record that is large enough is noted and the search turns to smaller keys, otherwise to larger
// ones. For 15, record 20 is a candidate and record 10 sends the search right, so best ends as 20.
int NotBelow(const void* key, const void* record, void* user) {
    auto* f = static_cast<Floor*>(user);
    auto* r = static_cast<const Rec*>(record);
    (void)key;
    if (r->key >= f->value) {
        if (!f->best || r->key < f->best->key) f->best = r;
        return -1;
    }
    return 1;
}
int Exact(const void* key, const void* record, void*) { return CompareKey(key, record); }
}  // namespace

TEST(BTree, SearchFindsSmallestNotBelowWhileReturningNull) {
    Tree t;
    // Two levels hold at most 16 + 17 * 16 = 288 records, so 300 force a third.
    for (int i = 0; i < 300; ++i) t.Insert(i * 10);
    for (int value : {-5, 0, 1, 9, 10, 15, 1234, 2990, 2991}) {
        Floor f{value, nullptr};
        EXPECT_EQ(BTreeSearch(&t.t, nullptr, NotBelow, &f), nullptr);
        if (value > 2990) {
            EXPECT_EQ(f.best, nullptr);
        } else {
            ASSERT_NE(f.best, nullptr) << value;
            // Rounds up to the next multiple of 10: 1234 gives 1243 / 10 * 10 = 1240.
            EXPECT_EQ(f.best->key, std::max(0, (value + 9) / 10 * 10)) << value;
        }
    }
    Rec k{1230, 0};
    auto* r = static_cast<Rec*>(BTreeSearch(&t.t, &k, Exact, nullptr));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->key, 1230);
    k.key = 1231;
    EXPECT_EQ(BTreeSearch(&t.t, &k, Exact, nullptr), nullptr);
}

TEST(BTree, RandomOperationsMatchAMultiset) {
    // The fixed seed makes a failure repeatable at the same step.
    std::mt19937 rng(1234);
    Tree t;
    std::multimap<int, int> model;
    for (int step = 0; step < 20000; ++step) {
        int k = int(rng() % 500);
        // About two steps in three insert, so the tree grows while removals, including those of
        // absent keys, are mixed in.
        if (rng() % 3) {
            t.Insert(k, step);
            model.emplace(k, step);
        } else {
            t.Remove(k);
            auto it = model.find(k);
            if (it != model.end()) model.erase(it);
        }
        if (step % 997 == 0 || step == 19999) {
            std::vector<int> want;
            // Only keys are compared: the tree and the model may remove different records among
            // equal ones.
            for (auto& [key, tag] : model) want.push_back(key);
            ASSERT_EQ(CheckTree(t.t), want) << step;
        }
    }
    // Equal records keep insertion order: the walk sees the newest first.
    Tree d;
    for (int tag = 0; tag < 40; ++tag) d.Insert(7, tag);
    BTreeWalk w{};
    int expect = 39;
    for (void* r = BTreeWalkFirst(&w, &d.t); r; r = BTreeWalkNext(&w)) EXPECT_EQ(static_cast<Rec*>(r)->tag, expect--);
    // Ending at -1 shows that the walk returned all 40 records.
    EXPECT_EQ(expect, -1);
    BTreeClear(&t.t);
    EXPECT_EQ(t.t.root, nullptr);
    EXPECT_EQ(t.t.pool.blocks, nullptr);
}

TEST(BTreeDeathTest, ChangingTheTreeDuringAWalkIsFatal) {
    Tree t;
    for (int i = 0; i < 5; ++i) t.Insert(i);
    BTreeWalk w{};
    // The walk stays open, which keeps activeWalks above zero for both death tests below.
    BTreeWalkFirst(&w, &t.t);
    EXPECT_EXIT(t.Insert(9), ::testing::ExitedWithCode(1), "Assertion: tree->activeWalks == 0");
    EXPECT_EXIT(t.Remove(1), ::testing::ExitedWithCode(1), "Assertion: tree->activeWalks == 0");
    BTreeWalkEnd(&w);
}
