// Vertex and index buffers (placement, locks, frame upkeep, depth sort) and
// textures (format choice, placeholder, upload, budget) of the back end.
#include <gtest/gtest.h>

#include "Engine/Dx/DxBuffer.h"
#include "Engine/Dx/DxTexture.h"
#include "Platform/Gfx/GfxD3D8.h"
#include "Tests/Engine/Dx/DxTestEngine.h"

using namespace dxtest;

namespace {

// Each test gets a fresh device and that device's own buffer allocator. Both are fetched in SetUp,
// so no buffer, frame count or lock carries over from one test to the next.
class DxBuffers : public DxDeviceFixture {
protected:
    void SetUp() override {
        DxDeviceFixture::SetUp();
        d = Ready();
        a = DxBufferGetAlloc(d);
    }
    // Picks the Lock calls out of the graphics log, in call order, and keeps their fourth
    // argument, the lock flags. The log also holds whatever ran earlier, so a test clears it just
    // before the locks it wants to see.
    std::vector<uint64_t> LockFlags() {
        std::vector<uint64_t> f;
        for (uint32_t i = 0; i < GfxLog().Size(); ++i)
            if (GfxLog().At(i).method == GfxMethod::Lock) f.push_back(GfxLog().At(i).arg[3]);
        return f;
    }
    DxDevice*      d = nullptr;
    DxBufferAlloc* a = nullptr;
};

TEST_F(DxBuffers, LargeRequestsGetADedicatedBufferAndSmallOnesShare) {
    // The limit is 0x80000 bytes (512 KiB), inclusive. That size gets a buffer of exactly its own
    // size, while 0x7FFF0, one 16-byte vertex less, goes into a shared buffer of 0x100000 bytes.
    struct Case {
        uint32_t bytes;
        uint32_t capacity;
        bool     dedicated;
    } cases[] = {{600 * 1024, 600 * 1024, true}, {400 * 1024, 0x100000, false}, {0x80000, 0x80000, true},
                 {0x7FFF0, 0x100000, false}};
    for (const Case& c : cases) {
        DxBufferAllocation* x = DxBufferAllocVertices(a, d, D3DFVF_XYZ, 16, c.bytes / 16, nullptr, false);
        ASSERT_NE(x, nullptr);
        ASSERT_NE(x->buffer, nullptr);
        EXPECT_EQ(x->buffer->capacity, c.capacity) << c.bytes;
        EXPECT_EQ(x->buffer->dedicated != 0, c.dedicated) << c.bytes;
        // Counted before the free, because a dedicated buffer is gone afterwards and x may no
        // longer be read.
        const size_t buffers = a->buffers.size();
        DxBufferFree(a, x);
        // A dedicated buffer goes with its allocation.
        EXPECT_EQ(a->buffers.size(), c.dedicated ? buffers - 1 : buffers) << c.bytes;
    }
}

TEST_F(DxBuffers, PlacementAlignsToTheStride) {
    DxBufferAllocation* first = DxBufferAllocIndices(a, d, 50, false);  // 100 bytes
    DxBufferAllocation* v = DxBufferAllocVertices(a, d, D3DFVF_XYZ, 28, 10, nullptr, false);
    // Index and vertex buffers never share.
    EXPECT_NE(first->buffer, v->buffer);
    // The first piece takes 10 * 28 = 280 bytes. 280 is also a multiple of 4, so this one follows
    // without a gap and ends at 380, which is not a multiple of 28.
    DxBufferAllocation* v1 = DxBufferAllocVertices(a, d, D3DFVF_XYZ, 4, 25, nullptr, false);  // 100 bytes at 280
    DxBufferAllocation* v2 = DxBufferAllocVertices(a, d, D3DFVF_XYZ, 28, 1, nullptr, false);
    EXPECT_EQ(v1->offset, 280u);
    EXPECT_EQ(v2->offset, 392u);  // 380 rounded up to a multiple of 28
    // The span counts the 12 bytes skipped between 380 and 392 as well as the vertex itself, so
    // the padding is accounted to the piece that caused it.
    EXPECT_EQ(v2->span, 28u + 12);
    uint32_t firstIndex, count;
    DxBufferRange(v2, &firstIndex, &count);
    // Checks both results at once: offset 392 / 28 gives first vertex 14, with a count of 1. Draws
    // address vertices by index, which is why an offset has to be a whole multiple of the stride.
    EXPECT_EQ(firstIndex * 100 + count, 14u * 100 + 1);
    // Static and dynamic pieces live in different buffers.
    DxBufferAllocation* dyn = DxBufferAllocVertices(a, d, D3DFVF_XYZ, 28, 1, nullptr, true);
    EXPECT_NE(dyn->buffer, v->buffer);
}

TEST_F(DxBuffers, DynamicLocksDiscardOncePerFrameStaticOnesNever) {
    DxBufferAllocation* s = DxBufferAllocVertices(a, d, D3DFVF_XYZ, 12, 4, nullptr, false);
    DxBufferAllocation* y1 = DxBufferAllocVertices(a, d, D3DFVF_XYZ, 12, 4, nullptr, true);
    DxBufferAllocation* y2 = DxBufferAllocVertices(a, d, D3DFVF_XYZ, 12, 4, nullptr, true);
    GfxLog().Clear();
    // The order matters. The static piece comes first and must not discard, y1 is the frame's
    // first dynamic lock and discards, and y2 must then keep the contents, or the data just
    // written for y1 would be lost.
    for (DxBufferAllocation* x : {s, y1, y2}) {
        ASSERT_NE(DxBufferLock(a, d, x), nullptr);
        DxBufferUnlock(x);
    }
    const uint64_t discard = D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK, keep = D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK;
    EXPECT_EQ(LockFlags(), (std::vector<uint64_t>{keep, discard, keep}));
    // Next frame: the dynamic pieces are gone, a new one discards again.
    DxBufferEndFrame(d);
    // y1 and y2 ended with the frame and are not touched again. Offset 0 shows that the dynamic
    // buffer fills from its start once more, which is sound only because the first lock discards
    // the old contents.
    DxBufferAllocation* y3 = DxBufferAllocVertices(a, d, D3DFVF_XYZ, 12, 4, nullptr, true);
    EXPECT_EQ(y3->offset, 0u);
    GfxLog().Clear();
    ASSERT_NE(DxBufferLock(a, d, y3), nullptr);
    DxBufferUnlock(y3);
    EXPECT_EQ(LockFlags(), (std::vector<uint64_t>{discard}));
    // Adapters that need plain locks get no flags.
    d->adapter.compatFlags |= DX_COMPAT_PLAIN_LOCKS;
    GfxLog().Clear();
    ASSERT_NE(DxBufferLock(a, d, s), nullptr);
    DxBufferUnlock(s);
    EXPECT_EQ(LockFlags(), (std::vector<uint64_t>{0}));
}

TEST_F(DxBuffers, IdleBuffersGoAfterSixHundredFrames) {
    DxBufferAllocation* x = DxBufferAllocVertices(a, d, D3DFVF_XYZ, 12, 4, nullptr, false);
    DxBufferBindVertices(d, x);
    // Age is measured from the frame of the last bind, so the counter is read right after binding.
    // The loop leaves it 601 ahead, and the next frame end is the first to see an age above 600.
    const uint32_t bound = a->frame;
    while (a->frame - bound <= 600) DxBufferEndFrame(d);
    EXPECT_NE(x->buffer, nullptr);  // the frame end 600 frames after: still there
    DxBufferEndFrame(d);
    EXPECT_EQ(x->buffer, nullptr);  // 601 frames after: destroyed, the allocation is stale
    // The allocation record outlives its buffer: the owner still has to free it, and freeing must
    // cope with a null buffer.
    DxBufferFree(a, x);
}

TEST_F(DxBuffers, MostlyDeadStaticBuffersAreRecycled) {
    std::vector<DxBufferAllocation*> xs;
    // Eight pieces of 0x1F000 bytes make 1,015,808, which just fits the 1,048,576 of one shared
    // buffer. A ninth would not fit, so the next check can expect them all in the same buffer.
    for (int i = 0; i < 8; ++i) xs.push_back(DxBufferAllocVertices(a, d, D3DFVF_XYZ, 16, 0x1F000 / 16, nullptr, false));
    DxBuffer* b = xs[0]->buffer;
    for (DxBufferAllocation* x : xs) ASSERT_EQ(x->buffer, b);
    for (int i = 1; i < 8; ++i) DxBufferFree(a, xs[size_t(i)]);
    // Binding the survivor makes the buffer count as used in this frame, so the idle rule cannot
    // be what takes it. Only the share of freed space, seven pieces of eight, is left as the
    // cause.
    DxBufferBindVertices(d, xs[0]);
    DxBufferEndFrame(d);
    EXPECT_EQ(xs[0]->buffer, nullptr);  // detached: its owner uploads again
    // Unlike an idle buffer, a recycled one is kept and only its fill level returns to zero, so b
    // can still be read here.
    EXPECT_EQ(b->used, 0u);
    DxBufferFree(a, xs[0]);
}

TEST_F(DxBuffers, ReleasedIdsGoAtTheFrameEndAndFreedRecordsAreCaught) {
    d->geosetCache.resize(4);
    // Puts an index allocation in slot 3 by hand, so that the release command of kind 4 for id 3
    // has something to drop.
    d->geosetCache[3] = {DxBufferAllocIndices(a, d, 30, false), 10};
    DdiCmdReleaseId r = {{sizeof r, DDI_RELEASE_ID}, 4, 3};
    ASSERT_EQ(Cmds().Add(r).Exec(kId), DDI_OK);
    EXPECT_EQ(d->geosetCache[3].indices, nullptr);
    // The command only clears the cache slot and queues the allocation. The record itself is freed
    // at the frame end, which leaves the allocator's list empty because this was its only entry.
    EXPECT_EQ(a->releaseList.size(), 1u);
    DxBufferEndFrame(d);
    EXPECT_TRUE(a->all.empty());
    DxBufferAllocation* x = DxBufferAllocIndices(a, d, 3, false);
    DxBufferFree(a, x);
    // A local record carrying the freed mark stands in for a freed allocation, since reading x
    // after its free would be undefined.
    DxBufferAllocation stale{};
    stale.check = kDxBufferFreed;
    EXPECT_DEATH(DxBufferLock(a, d, &stale), "DxBuffer");
}

TEST(DxBufferSort, TrianglesFarthestFirstWithTiesByIndex) {
    // Depths are looked up by vertex index. Triangle 0,1,2 has depths 1, 5, 3 (min 1, max 5, sum
    // 9) and triangle 3,4,5 has 3, 9, 0 (min 0, max 9, sum 12), so the flag that selects min, max
    // or sum decides which comes first. In the tie case both minima are 1 and first index 2 goes
    // before 3. The order inside a triangle is kept, and with it the winding.
    const float depths[6] = {1, 5, 3, 3, 9, 0};
    struct Case {
        uint32_t              flag;
        std::vector<uint16_t> in, out;
    } cases[] = {
        {0x20000, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}},  // min 1 and 0
        {0x80000, {0, 1, 2, 3, 4, 5}, {3, 4, 5, 0, 1, 2}},  // max 5 and 9
        {0x40000, {0, 1, 2, 3, 4, 5}, {3, 4, 5, 0, 1, 2}},  // sum 9 and 12
        {0x20000, {3, 1, 0, 2, 1, 0}, {2, 1, 0, 3, 1, 0}},  // equal min 1: by first index
        {0x20000, {4, 1, 0}, {4, 1, 0}},                    // one triangle stays
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> idx = c.in;
        DxBufferSortTriangles(idx.data(), uint32_t(idx.size() / 3), depths, c.flag);
        EXPECT_EQ(idx, c.out) << std::hex << c.flag;
    }
}

class DxTextures : public DxDeviceFixture {
protected:
    void SetUp() override {
        DxDeviceFixture::SetUp();
        d = Ready();
    }
    // The create call gets only an id and asks the engine for the rest, so the description must be
    // stored under that id first.
    DxTexture* Make(uint32_t id, Texture t) {
        engine.textures[id] = t;
        return DxTextureCreate(d, id);
    }
    DxDevice* d = nullptr;
};

TEST_F(DxTextures, TheFirstCandidateTheDeviceHoldsIsChosen) {
    struct Case {
        uint32_t                                   flags;
        std::vector<std::pair<uint32_t, uint32_t>> formats;
        // DXT1 is passed over in the case where this compatibility flag meets texture flag 0x80,
        // and kept in the case where the compatibility flag stands alone.
        uint32_t                                   compat;
        uint32_t                                   chosen;
    } cases[] = {
        {0, {{IMG_FMT_ARGB8888, 32}}, 0, IMG_FMT_ARGB8888},
        {0, {{IMG_FMT_P8, 8}, {IMG_FMT_RGB565, 16}}, 0, IMG_FMT_RGB565},  // no surface for P 8
        {0, {{IMG_FMT_RGB888, 24}, {IMG_FMT_ARGB4444, 16}}, 0, IMG_FMT_ARGB4444},  // the device lacks R8G8B8
        {0x80, {{IMG_FMT_DXT1, 4}, {IMG_FMT_ARGB1555, 16}}, DX_COMPAT_NO_DXT1_FALLBACK, IMG_FMT_ARGB1555},
        {0, {{IMG_FMT_DXT1, 4}}, DX_COMPAT_NO_DXT1_FALLBACK, IMG_FMT_DXT1},
        // A render target without alpha takes the back buffer's format.
        {0x10000, {{IMG_FMT_RGB565, 16}, {IMG_FMT_XRGB8888, 32}}, 0, IMG_FMT_XRGB8888},
        {0x10000, {{IMG_FMT_ARGB8888, 32}}, 0, IMG_FMT_ARGB8888},
    };
    uint32_t id = 20;
    for (const Case& c : cases) {
        d->adapter.compatFlags = c.compat;
        DxTexture* t = Make(++id, Texture{8, 8, 1, c.flags, 0, c.formats});
        EXPECT_EQ(t->format, c.chosen) << id;
        EXPECT_NE(t->texture, nullptr) << id;
        // Pool 0 is the default pool, which Direct3D requires for render targets (flag 0x10000);
        // the other textures go to the managed pool, 1.
        EXPECT_EQ(t->pool, c.flags & 0x10000 ? 0u : 1u) << id;
    }
}

TEST_F(DxTextures, NoUsableFormatGivesAnEmptyPlaceholder) {
    DxTexture* t = Make(30, Texture{64, 64, 1, 0, 0, {{IMG_FMT_P8, 8}, {IMG_FMT_AL8, 8}}});
    ASSERT_NE(t->texture, nullptr);
    EXPECT_EQ(t->format, uint32_t(IMG_FMT_NONE));
    EXPECT_EQ(t->bytes, 0u);
    // With no format to fill, the engine is never asked for pixels. The 4 by 4 placeholder still
    // gives draws a texture to bind.
    EXPECT_EQ(engine.textures[30].blts, 0u);
    EXPECT_EQ(t->texture->Width(), 4u);
    EXPECT_EQ(t->texture->Format(), D3DFMT_A4R4G4B4);
}

TEST_F(DxTextures, UploadFillsEveryLevelAndReportsTheIdLoaded) {
    DxTexture* t = Make(31, Texture{16, 16, 5, 0, 0, {{IMG_FMT_ARGB8888, 32}}, 0xFF112233});
    EXPECT_EQ(engine.textures[31].blts, 5u);
    EXPECT_EQ(engine.loaded.back(), (std::pair<uint32_t, uint32_t>{11, 31}));
    // The size is an estimate: 1024 bytes for the top level times 4/3 gives 1365 in integer
    // arithmetic, while the five levels really add up to 1364.
    EXPECT_EQ(t->bytes, 16u * 16 * 4 * 4 / 3);
    D3DLOCKED_RECT lr;
    // Level 4 of a 16 by 16 texture is a single texel, so reading one value checks the whole level
    // and proves the upload reached the end of the chain.
    ASSERT_EQ(static_cast<GfxTexture*>(t->texture)->LockRect(4, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(*static_cast<uint32_t*>(lr.pBits), 0xFF112233u);
    static_cast<GfxTexture*>(t->texture)->UnlockRect(4);
    // A cube texture on a device without mip-mapped cubes has one level.
    d->adapter.capFlags &= ~DX_CAP_MIP_CUBE;
    DxTexture* cube = Make(32, Texture{8, 8, 4, 0, 2, {{IMG_FMT_ARGB8888, 32}}});
    EXPECT_EQ(cube->levels, 1u);
    EXPECT_EQ(engine.textures[32].blts, 0u);  // cube faces go through the cube callback
}

TEST_F(DxTextures, BudgetManagerLowersAtMostFourAndRestoresOneAfterSixHundredFrames) {
    std::vector<DxTexture*> ts;
    for (uint32_t i = 0; i < 6; ++i) ts.push_back(Make(40 + i, Texture{256, 256, 9, 0, 0, {{IMG_FMT_ARGB8888, 32}}}));
    const uint32_t full = ts[0]->bytes;
    ++d->frameNumber;
    // The id serves as the priority value, so ts[5] has the largest and must be the first to lose
    // a level.
    for (DxTexture* t : ts) DxTextureBind(t, 0, float(t->id));
    d->textureBudget = 6ull * full - 1;
    DxTextureManageBudget(d, 0);
    // The largest priority values go first; one reduction was enough.
    uint32_t lowered = 0;
    for (DxTexture* t : ts) lowered += t->lod;
    EXPECT_EQ(lowered, 1u);
    EXPECT_EQ(ts[5]->lod, 1u);
    EXPECT_EQ(d->lodRaisedCount, 1u);
    // Far over: four at most.
    d->frameBytes = 0;
    for (DxTexture* t : ts) DxTextureTouch(t);
    // Five textures are still at full size, and dropping a top level frees about three quarters of
    // one. Four reductions therefore cannot reach this budget, so it is the limit per call that
    // stops the manager.
    d->textureBudget = full;
    d->frameBytes = 0;
    ++d->frameNumber;
    for (DxTexture* t : ts) DxTextureBind(t, 0, 1);
    const uint32_t before = d->lodRaisedCount;
    DxTextureManageBudget(d, 0);
    EXPECT_EQ(d->lodRaisedCount - before, 4u);
    // Own surfaces taking 7/8 of the budget: nothing happens.
    const uint32_t raised = d->lodRaisedCount;
    DxTextureManageBudget(d, d->textureBudget * 7 / 8);
    EXPECT_EQ(d->lodRaisedCount, raised);
    // Plenty of room: nothing back before 600 frames, then one level per frame.
    d->textureBudget = 100ull << 20;
    // The last reduction happened in this same frame, so the wait counts from here: 600 frames
    // later nothing changes, at 601 one level comes back.
    const uint32_t reduced = d->frameNumber;
    d->frameNumber = reduced + 600;
    for (DxTexture* t : ts) DxTextureBind(t, 0, 1);
    DxTextureManageBudget(d, 0);
    EXPECT_EQ(d->lodRaisedCount, raised);
    ++d->frameNumber;
    for (DxTexture* t : ts) DxTextureBind(t, 0, 1);
    DxTextureManageBudget(d, 0);
    EXPECT_EQ(d->lodRaisedCount, raised - 1);
}

TEST_F(DxTextures, BudgetOfFourGibibytesOrMoreDoesNotWrap) {
    DxTexture* t = Make(50, Texture{256, 256, 1, 0, 0, {{IMG_FMT_ARGB8888, 32}}});
    ++d->frameNumber;
    DxTextureBind(t, 0, 1);
    // 4 GiB: in 32 bits this budget would be 0 and 7/8 of it wrap; nothing is over it.
    d->textureBudget = 4ull << 30;
    DxTextureManageBudget(d, 1u << 20);
    EXPECT_EQ(t->lod, 0u);
    // The frame number was advanced before the bind, so a reduction would have left a value other
    // than 0 here.
    EXPECT_EQ(d->lastReductionFrame, 0u);
}

TEST_F(DxTextures, SmallOrPinnedTexturesKeepTheirLevels) {
    struct Case {
        uint32_t w, flags;
        uint32_t changed;
    } cases[] = {{256, 0, 1}, {4, 0, 0}, {256, 0x10, 0}, {256, 0x10000, 0}};
    uint32_t id = 60;
    for (const Case& c : cases) {
        // Every case has three levels, so a refusal comes from the size or the flag and not from a
        // lack of levels to drop.
        DxTexture* t = Make(++id, Texture{c.w, c.w, 3, c.flags, 0, {{IMG_FMT_ARGB8888, 32}}});
        EXPECT_EQ(DxTextureSetLod(t, 1), c.changed) << c.w << " " << c.flags;
    }
}

TEST_F(DxTextures, LoadRequestsGrowTheArrayAndCreateEveryListedId) {
    engine.textures[33] = Texture{};
    engine.textures[2] = Texture{};
    // The first word counts the 32-bit masks that follow. Three empty masks create nothing but
    // grow the array to 97 entries, so the lookups of ids 2 and 33 below stay in range.
    ASSERT_EQ(Cmds().Words(DDI_TEXTURE_REQUESTS, {3, 0, 0, 0}).Exec(kId), DDI_OK);
    EXPECT_EQ(d->textures.size(), 3u * 32 + 1);
    // Bit b of mask w stands for id 32 * w + b: bit 2 of the first mask is id 2, bit 1 of the
    // second is id 33.
    ASSERT_EQ(Cmds().Words(DDI_TEXTURE_REQUESTS, {2, 1u << 2, 1u << 1}).Exec(kId), DDI_OK);
    ASSERT_NE(d->textures[2], nullptr);
    ASSERT_NE(d->textures[33], nullptr);
    // Release of kind 11 destroys it.
    DdiCmdReleaseId r = {{sizeof r, DDI_RELEASE_ID}, 11, 33};
    ASSERT_EQ(Cmds().Add(r).Exec(kId), DDI_OK);
    EXPECT_EQ(d->textures[33], nullptr);
}

}  // namespace
