// Kept storage of the frequently made scene objects.
#include "Engine/Gr/GrPool.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct Block : GrPooled<Block> {
    explicit Block(int v) : value(v) {}
    virtual ~Block() = default;
    int  value;
    char pad[52];
};
struct Bigger : Block {
    Bigger() : Block(7) {}
    char more[64];
};

// A closed object's block is taken by the next object of the class, the
// last kept first; objects are still constructed as usual.
TEST(GrPool, ClosedBlocksAreTakenAgainLastFirst) {
    const size_t kept = Block::PoolCount();
    Block* a = new Block(1);
    Block* b = new Block(2);
    void* at[2] = {a, b};
    delete a;
    delete b;
    EXPECT_EQ(Block::PoolCount(), kept + 2);
    Block* c = new Block(3);
    Block* d = new Block(4);
    EXPECT_EQ(static_cast<void*>(c), at[1]);
    EXPECT_EQ(static_cast<void*>(d), at[0]);
    EXPECT_EQ(c->value, 3);
    EXPECT_EQ(d->value, 4);
    EXPECT_EQ(Block::PoolCount(), kept);
    delete c;
    delete d;
}

// A derived class of another size takes the heap both ways; the list keeps
// at most kGrPoolKept blocks and gives the rest back to the heap.
TEST(GrPool, OtherSizesAndBlocksPastTheLimitGoToTheHeap) {
    const size_t kept = Block::PoolCount();
    Block* big = new Bigger();
    delete big;
    EXPECT_EQ(Block::PoolCount(), kept);
    std::vector<Block*> many;
    for (size_t i = 0; i < kGrPoolKept + 8; ++i) many.push_back(new Block(int(i)));
    for (Block* b : many) delete b;
    EXPECT_EQ(Block::PoolCount(), kGrPoolKept);
}

// Each thread keeps its own blocks: one freed elsewhere joins that thread's
// list, and a thread's list is emptied when it ends (ASan reports a block
// lost on the way).
TEST(GrPool, EachThreadKeepsItsOwnBlocks) {
    Block* mine = new Block(1);  // from this thread's list when it holds any
    const size_t kept = Block::PoolCount();
    size_t there = 0, after = 0;
    std::thread t([&] {
        delete mine;
        there = Block::PoolCount();
        Block* again = new Block(2);
        after = Block::PoolCount();
        delete again;
    });
    t.join();
    EXPECT_EQ(there, 1u);
    EXPECT_EQ(after, 0u);
    EXPECT_EQ(Block::PoolCount(), kept);
}

}  // namespace
