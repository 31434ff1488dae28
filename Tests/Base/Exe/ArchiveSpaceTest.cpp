/*
 * Checks how file space is handed out in blocks, how freed space becomes usable again, and how the
 * free list is rebuilt from stored entries. The tests go through a small wrapper with 512-byte
 * blocks and often set the end by hand, so that the range below it counts as in use without being
 * allocated. A freed range takes three steps: the free puts it in the open batch, closing the
 * batch makes it wait, and the release puts it among the regions an allocation may take.
 */
#include "Base/Exe/ExeArchiveSpace.h"
#include "ExeTestSupport.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

struct Space {
    ArchiveSpace s;
    explicit Space(uint32_t block = 512) {
        ArchiveSpaceInit(&s);
        s.blockSize = block;
    }
    ~Space() { ArchiveSpaceDestroy(&s); }
    // Frees now: deferred free, batch closed, commit done.
    void FreeNow(uint64_t offset, uint32_t size) {
        ArchiveSpaceFree(&s, offset, size);
        ArchiveSpaceCloseBatch(&s);
        ArchiveSpaceReleaseWaiting(&s);
    }
    // The tree walk yields the highest offset first, so each region goes in at the front and the
    // list comes out in rising order, as the tests write it.
    std::vector<std::pair<uint64_t, uint32_t>> Regions() {
        std::vector<std::pair<uint64_t, uint32_t>> out;
        BTreeWalk w{};
        for (void* r = BTreeWalkFirst(&w, &s.byOffset); r; r = BTreeWalkNext(&w)) {
            auto* f = static_cast<FreeRegion*>(r);
            out.insert(out.begin(), {f->offset, f->size});
        }
        return out;
    }
};

using Regions = std::vector<std::pair<uint64_t, uint32_t>>;

}  // namespace

TEST(ArchiveSpace, AllocationsRoundToBlocksAndTakeTheBestFit) {
    Space a;
    EXPECT_EQ(ArchiveSpaceAllocate(&a.s, 1), 0u);
    EXPECT_EQ(ArchiveSpaceAllocate(&a.s, 513), 512u);
    // One byte takes block 0 and 513 bytes take two blocks, so the end is 512 + 1024 = 1536.
    EXPECT_EQ(ArchiveSpaceEnd(&a.s), 1536u);

    // Equal fits: the lower offset wins and the remainder stays free.
    Space b;
    b.s.end = 16384;
    b.FreeNow(8192, 1024);
    b.FreeNow(4096, 1024);
    EXPECT_EQ(ArchiveSpaceAllocate(&b.s, 400), 4096u);
    EXPECT_EQ(b.Regions(), Regions({{4608, 512}, {8192, 1024}}));

    // Smallest that fits, not the larger region.
    Space c;
    c.s.end = 16384;
    c.FreeNow(1024, 2048);
    c.FreeNow(8192, 1024);
    // 1000 bytes round up to 1024, an exact fit at 8192, so the larger region stays whole.
    EXPECT_EQ(ArchiveSpaceAllocate(&c.s, 1000), 8192u);
    EXPECT_EQ(ArchiveSpaceAllocate(&c.s, 5000), 16384u);  // nothing fits: the file grows
    EXPECT_EQ(ArchiveSpaceEnd(&c.s), 16384u + 5120u);
}

TEST(ArchiveSpace, FreedSpaceIsReusedOnlyAfterTheCommit) {
    Space a;
    a.s.end = 4096;
    ArchiveSpaceFree(&a.s, 1024, 512);
    EXPECT_NE(ArchiveSpaceAllocate(&a.s, 512), 1024u);  // batch open
    ArchiveSpaceCloseBatch(&a.s);
    ArchiveSpaceFree(&a.s, 2048, 512);  // freed while the commit runs: next batch
    EXPECT_NE(ArchiveSpaceAllocate(&a.s, 512), 1024u);
    ArchiveSpaceReleaseWaiting(&a.s);
    EXPECT_EQ(a.Regions(), Regions({{1024, 512}}));
    // Taking 1024 again empties the free list, so the last check sees the second batch alone.
    EXPECT_EQ(ArchiveSpaceAllocate(&a.s, 512), 1024u);
    ArchiveSpaceCloseBatch(&a.s);
    ArchiveSpaceReleaseWaiting(&a.s);
    EXPECT_EQ(a.Regions(), Regions({{2048, 512}}));
}

TEST(ArchiveSpace, ReleasingMergesNeighboursAndShrinksTheEnd) {
    Space a;
    a.s.end = 8192;
    a.FreeNow(1024, 512);
    a.FreeNow(2048, 512);
    a.FreeNow(1536, 512);  // between two free neighbours
    EXPECT_EQ(a.Regions(), Regions({{1024, 1536}}));

    a.FreeNow(6144, 1024);
    a.FreeNow(7168, 1024);  // the last region: the end moves down over the one before
    EXPECT_EQ(ArchiveSpaceEnd(&a.s), 6144u);
    a.FreeNow(4096, 2048);
    EXPECT_EQ(ArchiveSpaceEnd(&a.s), 4096u);
    EXPECT_EQ(a.Regions(), Regions({{1024, 1536}}));  // the region elsewhere is untouched
}

TEST(ArchiveSpace, RebuildFromEntries) {
    // The rebuild gets pointers to the first offset and size plus a stride, so both fields can sit
    // inside a larger record.
    struct E {
        uint64_t offset;
        uint32_t size;
        uint32_t pad;
    };
    Space a;
    E ok[] = {{0, 32, 0}, {1024, 100, 0}};
    ASSERT_EQ(ArchiveSpaceRebuild(&a.s, 512, 2, &ok[0].offset, &ok[0].size, sizeof(E), 2000), 1);
    EXPECT_EQ(ArchiveSpaceEnd(&a.s), 1536u);
    EXPECT_EQ(a.Regions(), Regions({{512, 512}}));

    E overlap[] = {{0, 600, 0}, {512, 100, 0}};
    EXPECT_EQ(ArchiveSpaceRebuild(&a.s, 512, 2, &overlap[0].offset, &overlap[0].size, sizeof(E), 2000), 0);
    E pastEnd[] = {{0, 32, 0}, {1024, 1000, 0}};
    EXPECT_EQ(ArchiveSpaceRebuild(&a.s, 512, 2, &pastEnd[0].offset, &pastEnd[0].size, sizeof(E), 2000), 0);
    // Offset plus size wraps around to 89, so comparing that sum with 2000 would not reject it.
    E hugeOffset[] = {{~uint64_t(0) - 10, 100, 0}};
    EXPECT_EQ(ArchiveSpaceRebuild(&a.s, 512, 1, &hugeOffset[0].offset, &hugeOffset[0].size, sizeof(E), 2000), 0);
    E empty[] = {{0, 0, 0}, {4096, 0, 0}};  // size-0 entries are skipped
    ASSERT_EQ(ArchiveSpaceRebuild(&a.s, 512, 2, &empty[0].offset, &empty[0].size, sizeof(E), 2000), 1);
    EXPECT_EQ(ArchiveSpaceEnd(&a.s), 0u);
    EXPECT_TRUE(a.Regions().empty());
}

TEST(ArchiveSpaceDeathTest, CallerErrorsAreFatal) {
    EXE_DEATH_TEST_RERUNS();
    Space a;
    // Each fatal call runs in a child process, so the parent can go on using the same object.
    EXPECT_EXIT(ArchiveSpaceAllocate(&a.s, 0), ::testing::ExitedWithCode(1), "Assertion: size != 0");
    a.s.end = 4096;
    a.FreeNow(1024, 1024);
    EXPECT_EXIT(a.FreeNow(1536, 512), ::testing::ExitedWithCode(1), "Assertion: !BTreeSearch\\(&space->byOffset, &region, OverlapCompare, nullptr\\)");  // overlaps a free region
}
