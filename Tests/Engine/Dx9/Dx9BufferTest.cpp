// The vertex and index buffer allocator on a device of the back end: page
// sharing and dedicated buffers, stride alignment, lock flags, per-frame
// blocks, recycling and retirement, and refusal of geometry that 16-bit
// indices cannot reach.
#include "Tests/Engine/Dx9/Dx9TestEngine.h"

#include "Engine/Dx9/Dx9Buffer.h"
#include "Engine/Dx9/Dx9Fvf.h"

namespace {

// Each test starts with a device already created. A fatal assertion in SetUp keeps the test body
// from running, so the bodies use dev without checking it.
class Dx9BufferTest : public Dx9DeviceTest {
protected:
    void SetUp() override {
        Dx9DeviceTest::SetUp();
        ASSERT_EQ(Create(), 0u);
    }
    // Walks the call log backwards to the newest Lock and returns its flags argument. The index is
    // signed so that the loop can end below zero, and an empty log starts it at -1. With no Lock
    // logged the result is 0xFFFFFFFF, which can't be confused with the valid flag value 0 that
    // one case expects.
    uint32_t LastLockFlags() {
        const int32_t i = int32_t(GfxLog().Size()) - 1;
        for (int32_t k = i; k >= 0; --k)
            if (GfxLog().At(uint32_t(k)).method == GfxMethod::Lock) return uint32_t(GfxLog().At(uint32_t(k)).arg[3]);
        return 0xFFFFFFFFu;
    }
};

TEST_F(Dx9BufferTest, SharedPagesBelowTheDedicatedSizeAndOwnBuffersFromIt) {
    // With a stride of 1 the vertex count is also the size in bytes, so this request is one byte
    // short of the dedicated size.
    Dx9Block* a = Dx9BufferAllocVertex(dev, D3DFVF_XYZ, 1, DX9_DEDICATED_BYTES - 1, false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Dx9BufferPageCount(dev), 1u);
    Dx9Block* small = Dx9BufferAllocVertex(dev, D3DFVF_XYZ, 1, 100, false);
    EXPECT_EQ(Dx9BufferOf(small), Dx9BufferOf(a));
    Dx9Block* big = Dx9BufferAllocVertex(dev, D3DFVF_XYZ, 1, DX9_DEDICATED_BYTES, false);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(Dx9BufferPageCount(dev), 2u);
    EXPECT_EQ(big->offset, 0u);
    D3DVERTEXBUFFER_DESC desc{};
    static_cast<GfxVertexBuffer*>(Dx9BufferOf(big))->GetDesc(&desc);
    // The dedicated buffer is exactly as large as the request, with no rounding up to a page size.
    EXPECT_EQ(desc.Size, DX9_DEDICATED_BYTES);
    EXPECT_EQ(desc.Usage, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY);
    Dx9BufferFree(dev, big);  // a dedicated buffer goes with its block
    EXPECT_EQ(Dx9BufferPageCount(dev), 1u);
    EXPECT_EQ(big->check, DX9_BLOCK_DEAD);
    Dx9BufferFree(dev, a);
    Dx9BufferFree(dev, small);
    // The death test frees the block again in a child process, so this process's allocator state
    // is untouched.
    EXPECT_DEATH(Dx9BufferFree(dev, small), "");
}

TEST_F(Dx9BufferTest, BlocksStartAtAMultipleOfTheirStride) {
    Dx9Block* a = Dx9BufferAllocVertex(dev, D3DFVF_XYZ, 20, 3, false);  // 60 bytes
    Dx9Block* b = Dx9BufferAllocVertex(dev, D3DFVF_XYZ, 24, 2, false);
    ASSERT_TRUE(a && b);
    // The first block ends at byte 60, and the next multiple of 24 is 72. The 12 bytes skipped are
    // charged to the new block, so taken is 48 + 12 = 60.
    EXPECT_EQ(b->offset, 72u);
    EXPECT_EQ(b->taken, 48u + 12u);
    uint32_t first = 0, count = 0;
    Dx9BufferBind(dev, b, &first, &count);
    // Bind reports the position in vertices, not bytes: 72 / 24 = 3. This division is exact only
    // because the offset is a multiple of the stride.
    EXPECT_EQ(first, 3u);
    EXPECT_EQ(count, 2u);
    Dx9Block* i = Dx9BufferAllocIndex(dev, 5, false);
    ASSERT_NE(i, nullptr);
    EXPECT_NE(Dx9BufferOf(i), Dx9BufferOf(a));  // index data in index pages
    for (Dx9Block* x : {a, b, i}) Dx9BufferFree(dev, x);
}

TEST_F(Dx9BufferTest, PerFramePagesDiscardOnceAFrameThenAppend) {
    struct Case {
        uint32_t compat;
        uint32_t first, second;
    };
    const Case cases[] = {{0, D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK, D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK},
                          {0x100, 0, 0}};
    for (const Case& c : cases) {
        // Replaces only bit 0x100 and keeps the adapter's other flags. With the bit set, every
        // lock in this test is expected to carry no flags.
        dev->adapter.compatFlags = (dev->adapter.compatFlags & ~0x100u) | c.compat;
        Dx9Block* a = Dx9BufferAllocVertex(dev, D3DFVF_XYZ, 12, 10, true);
        Dx9Block* b = Dx9BufferAllocVertex(dev, D3DFVF_XYZ, 12, 10, true);
        ASSERT_NE(Dx9BufferLock(dev, a), nullptr);
        Dx9BufferUnlock(dev, a);
        EXPECT_EQ(LastLockFlags(), c.first) << c.compat;
        ASSERT_NE(Dx9BufferLock(dev, b), nullptr);
        Dx9BufferUnlock(dev, b);
        EXPECT_EQ(LastLockFlags(), c.second) << c.compat;
        Dx9Block* p = Dx9BufferAllocVertex(dev, D3DFVF_XYZ, 12, 10, false);
        ASSERT_NE(Dx9BufferLock(dev, p), nullptr);  // persistent pages append
        Dx9BufferUnlock(dev, p);
        EXPECT_EQ(LastLockFlags(), c.compat ? 0u : uint32_t(D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK));
        // The test never frees a and b itself, since the end of the frame does that. The
        // persistent block p survives Present and needs its own free below.
        Present();  // per-frame blocks are freed at the end of the frame
        EXPECT_EQ(a->check, DX9_BLOCK_DEAD);
        Dx9BufferFree(dev, p);
    }
}

TEST_F(Dx9BufferTest, MostlyDeadPagesAreRecycledAndUnusedOnesRetired) {
    // Fill past 3/4 of a page, then free all but a small block.
    std::vector<Dx9Block*> blocks;
    // Each block is 4 * 256 = 1024 bytes, so the 200 blocks take 204800 bytes and only the last
    // 1024 stay live.
    for (int i = 0; i < 200; ++i) blocks.push_back(Dx9BufferAllocVertex(dev, D3DFVF_XYZ, 4, 256, false));
    Dx9Block* keep = blocks.back();
    blocks.pop_back();
    for (Dx9Block* b : blocks) Dx9BufferFree(dev, b);
    uint32_t first, count;
    Dx9BufferBind(dev, keep, &first, &count);
    Present();
    EXPECT_EQ(keep->page, nullptr);  // recycled: rebuilt at its next use
    // The page is still counted although keep no longer points to it. It goes only after
    // DX9_RETIRE_FRAMES further frames, and keep can be freed while it has no page.
    EXPECT_EQ(Dx9BufferPageCount(dev), 1u);
    Dx9BufferFree(dev, keep);
    for (uint32_t f = 0; f < DX9_RETIRE_FRAMES; ++f) Present(1);
    EXPECT_EQ(Dx9BufferPageCount(dev), 0u);
}

TEST_F(Dx9BufferTest, DynamicGeometryBeyondSixteenBitIndicesIsRefused) {
    struct Case {
        uint32_t vertices, indices;
        bool     drawn;
    };
    // 65536 vertices still fit because the highest index is 65535, while one more would need index
    // 65536. Without indices the limit does not apply, so 70000 vertices are accepted.
    const Case cases[] = {{3, 3, true}, {65536, 3, true}, {65537, 3, false}, {70000, 0, true}};
    for (const Case& c : cases) {
        engine.dynFvf = 0x1 | 0x8;
        engine.dynVertices = c.vertices;
        engine.dynIndices = c.indices;
        DdiCmdDraw draw{};
        draw.geometryId = 4;
        Dx9Geometry g{};
        EXPECT_EQ(Dx9BufferGetDynamic(dev, &draw, &g), c.drawn) << c.vertices;
        if (c.drawn) {
            EXPECT_EQ(g.vertexCount, c.vertices);
            EXPECT_EQ(g.fvf, uint32_t(D3DFVF_XYZ | D3DFVF_DIFFUSE));
        }
        // Ends the frame before the next case reuses geometry id 4 with different counts.
        Present(1);
    }
}

// A dynamic draw's geometry counts the whole triangles of its indices.
TEST_F(Dx9BufferTest, DynamicGeometryCountsTheWholeTrianglesOfItsIndices) {
    // Each row is an index count and the triangles expected from it. Leftover indices are dropped,
    // so 7 and 8 both give 2. With 0 indices the draw still succeeds, but with a null index
    // pointer and no triangles, even though it has 3 vertices.
    const uint32_t cases[][2] = {{3, 1}, {6, 2}, {7, 2}, {8, 2}, {9, 3}, {0, 0}};
    for (const auto& c : cases) {
        engine.dynFvf = 0x1 | 0x8;
        engine.dynVertices = 3;
        engine.dynIndices = c[0];
        DdiCmdDraw draw{};
        draw.geometryId = 4;
        Dx9Geometry g{};
        ASSERT_TRUE(Dx9BufferGetDynamic(dev, &draw, &g)) << c[0];
        EXPECT_EQ(g.triangles, c[1]) << c[0] << " indices";
        EXPECT_EQ(g.indices != nullptr, c[0] != 0) << c[0] << " indices";
        Present(1);
    }
}

TEST(Dx9Sort, TrianglesBackToFrontWithTiesByIndex) {
    const float depth[6] = {1, 5, 3, 3, 0, 9};
    struct Case {
        uint32_t kind;
        std::vector<uint16_t> want;
    };
    // Triangles {0,1,2} (1,5,3), {3,4,5} (3,0,9), {2,3,0} (3,3,1).
    const Case cases[] = {
        {0x20000, {0, 1, 2, 2, 3, 0, 3, 4, 5}},  // smallest: 1, 0, 1 -> tie by first index
        {0x40000, {3, 4, 5, 0, 1, 2, 2, 3, 0}},  // sums: 9, 12, 7
        {0x80000, {3, 4, 5, 0, 1, 2, 2, 3, 0}},  // largest: 5, 9, 3
    };
    for (const Case& c : cases) {
        // Rebuilt for each case because the sort works in place. Triangles move as whole groups of
        // three, and the order of the indices within each one is kept.
        std::vector<uint16_t> idx = {0, 1, 2, 3, 4, 5, 2, 3, 0};
        // The count is in triangles, not indices. Depths are looked up by vertex index, so six
        // values serve all nine indices.
        Dx9SortTriangles(idx.data(), 3, depth, c.kind);
        EXPECT_EQ(idx, c.want) << std::hex << c.kind;
    }
}

}  // namespace
