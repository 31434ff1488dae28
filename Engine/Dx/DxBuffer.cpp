// The vertex and index buffers of a Direct3D 8 device.
#include "Engine/Dx/DxBuffer.h"

#include <algorithm>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Engine/Dx/DxDevice.h"
#include "Engine/Dx/DxHandlers.h"
#include "Platform/Gfx/GfxD3D8.h"

namespace {

// Hands out pieces of Direct3D vertex and index buffers and tracks which pieces still have memory
// behind them. A piece is allocated, locked, filled, unlocked and then bound; the frame counter in
// DxBufferAlloc decides when a dynamic buffer is discarded and when an idle one is destroyed.
// Destroying or emptying a buffer leaves its pieces alive with a null buffer pointer, so an owner
// must be ready to allocate and upload again. DxBufferEndFrame does the deferred frees and
// recycling, and must run once per frame after the draws that use the pieces.
const char kSrc[] = "DxBuffer";

// The mark is overwritten with kDxBufferFreed just before a piece is deleted, so this check
// catches a null pointer or a piece that was never set up.
void CheckLive(const DxBufferAllocation* a, int line) { ASSERT_AT(a && a->check == kDxBufferLive, kSrc, line); }

void Erase(std::vector<DxBuffer*>& v, DxBuffer* b) {
    auto it = std::find(v.begin(), v.end(), b);
    if (it != v.end()) v.erase(it);
}

// The pieces themselves are not deleted, since owners such as geosetCache still point at them. A
// null buffer tells the owner that the contents are gone.
void Detach(DxBuffer* b) {
    for (DxBufferAllocation* x : b->ring) x->buffer = nullptr;
    b->ring.clear();
}

void DestroyBuffer(DxBufferAlloc* a, DxBuffer* b) {
    if (b->indices) b->indices->Release();
    if (b->vertices) b->vertices->Release();
    Detach(b);
    Erase(a->buffers, b);
    // The caller does not say which kind of buffer this is, so every list is tried; Erase ignores
    // a list that does not hold it.
    for (int k = 0; k < 2; ++k) {
        Erase(a->pooled[k], b);
        Erase(a->dedicated[k], b);
    }
    // A later buffer may be created at the same address. With the old pointer kept,
    // DxBufferBindVertices would take it for the one already bound and skip SetStreamSource.
    if (a->boundVertices && a->boundVertices == b->vertices) a->boundVertices = nullptr;
    delete b;
}

// Creates a buffer of `length` bytes: default pool, then default pool again
// after the managed resources were evicted, then system memory.
DxBuffer* CreateBuffer(DxBufferAlloc* a, DxDevice* d, bool vertex, uint32_t length, bool dynamic) {
    auto* b = new DxBuffer{};
    b->capacity = length;
    b->dynamic = dynamic ? 1 : 0;
    a->buffers.push_back(b);
    // Static buffers get the dynamic usage too, because Direct3D accepts the discard and
    // no-overwrite lock flags only on such buffers, and static ones are locked with both.
    const uint32_t usage = D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC | (d->softwareVertexProcessing ? D3DUSAGE_SOFTWAREPROCESSING : 0);
    const D3DPOOL  pools[3] = {D3DPOOL_DEFAULT, D3DPOOL_DEFAULT, D3DPOOL_SYSTEMMEM};
    HRESULT        r = E_FAIL;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt == 1) d->d3dDevice->ResourceManagerDiscardBytes(0);
        r = vertex ? d->d3dDevice->CreateVertexBuffer(length, usage, 0, pools[attempt], &b->vertices)
                   : d->d3dDevice->CreateIndexBuffer(length, usage, D3DFMT_INDEX16, pools[attempt], &b->indices);
        if (!GfxFailed(r)) return b;
        b->vertices = nullptr;
        b->indices = nullptr;
        // Trying another pool is pointless after an internal driver error. needsReset makes the
        // command loop skip draw batches from here on.
        if (r == D3DERR_DRIVERINTERNALERROR) {
            d->needsReset = 1;
            break;
        }
    }
    if (r == E_OUTOFMEMORY) EdAssertFail("out of memory for a vertex or index buffer", kSrc, 60);
    DestroyBuffer(a, b);
    return nullptr;
}

// Makes the record first and looks for memory second, so a failure can be undone by the ordinary
// DxBufferFree. Returns null when no buffer could be created.
DxBufferAllocation* Allocate(DxBufferAlloc* a, DxDevice* d, bool vertex, uint32_t stride, uint32_t count, bool dynamic) {
    ASSERT_AT(stride && d->d3dDevice, kSrc, 66);
    auto* x = new DxBufferAllocation{};
    x->check = kDxBufferLive;
    x->stride = stride;
    x->size = stride * count;
    x->dynamic = dynamic ? 1 : 0;
    x->listIndex = a->all.size();
    a->all.push_back(x);
    // A dynamic piece goes on the release list at birth and so lives until the next
    // DxBufferEndFrame without its owner freeing it.
    if (dynamic) {
        a->releaseList.push_back(x);
        x->onReleaseList = 1;
    }
    const int kind = vertex ? 1 : 0;
    DxBuffer* b = nullptr;
    // Half of the 1 MiB size is the limit: 16384 vertices of 32 bytes make 524288 bytes and get a
    // dedicated buffer, while 16383 share a pooled one.
    if (x->size >= kDxBufferPooledSize / 2) {
        b = CreateBuffer(a, d, vertex, x->size, dynamic);
        if (b) {
            b->dedicated = 1;
            a->dedicated[kind].push_back(b);
            x->offset = 0;
            x->span = x->size;
            b->used = b->live = x->size;
        }
    } else {
        for (DxBuffer* p : a->pooled[kind]) {
            if (p->dynamic != x->dynamic) continue;
            // Rounds the start up to a multiple of the stride, since binding turns the offset into
            // a whole element number. With used 100 and stride 24 the remainder is 4, the gap 20
            // and the offset 120, which is element 5.
            const uint32_t gap = (stride - p->used % stride) % stride;
            if (p->capacity - p->used >= x->size + gap) {
                b = p;
                x->offset = p->used + gap;
                // The gap counts as part of the piece, so that freeing it takes the same number of
                // bytes from live as were added here.
                x->span = x->size + gap;
                p->used += x->span;
                p->live += x->span;
                break;
            }
        }
        if (!b) {
            b = CreateBuffer(a, d, vertex, kDxBufferPooledSize, dynamic);
            if (b) {
                // The newest buffer goes to the front because it has the most room, so the next
                // search tends to end at once.
                a->pooled[kind].insert(a->pooled[kind].begin(), b);
                x->offset = 0;
                x->span = x->size;
                b->used = b->live = x->size;
            }
        }
    }
    if (!b) {
        x->buffer = nullptr;
        DxBufferFree(a, x);
        return nullptr;
    }
    x->buffer = b;
    b->ring.push_back(x);
    return x;
}

}  // namespace

DxBufferAlloc* DxBufferGetAlloc(DxDevice* d) {
    if (!d->bufferAlloc) {
        d->bufferAlloc = new DxBufferAlloc{};
        d->bufferAlloc->frame = 1;
    }
    return d->bufferAlloc;
}

// outFormat is written even when the allocation fails, so the returned pointer is what tells
// success.
DxBufferAllocation* DxBufferAllocVertices(DxBufferAlloc* a, DxDevice* d, uint32_t format, uint32_t stride,
                                          uint32_t count, uint32_t* outFormat, bool dynamic) {
    DxBufferAllocation* x = Allocate(a, d, true, stride, count, dynamic);
    if (x) x->format = format;
    if (outFormat) *outFormat = format;
    return x;
}

DxBufferAllocation* DxBufferAllocIndices(DxBufferAlloc* a, DxDevice* d, uint32_t count, bool dynamic) {
    // The stride of 2 matches the D3DFMT_INDEX16 format the index buffers are created with.
    return Allocate(a, d, false, 2, count, dynamic);
}

uint8_t* DxBufferLock(DxBufferAlloc* a, DxDevice* d, DxBufferAllocation* x) {
    CheckLive(x, 150);
    DxBuffer* b = x->buffer;
    if (!b) return nullptr;
    // The first lock of a dynamic buffer in a frame discards it, giving fresh memory while the
    // device may still read last frame's data. Later locks in that frame promise to leave earlier
    // pieces alone. Static buffers take the second form every time.
    uint32_t flags = (b->dynamic && b->lastLock != a->frame) ? (D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK)
                                                             : (D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK);
    if (d->adapter.compatFlags & DX_COMPAT_PLAIN_LOCKS) flags = 0;
    uint8_t*      p = nullptr;
    const HRESULT r = b->vertices ? b->vertices->Lock(x->offset, x->size, &p, flags)
                                  : b->indices->Lock(x->offset, x->size, &p, flags);
    if (r == D3DERR_DRIVERINTERNALERROR) {
        d->needsReset = 1;
        return nullptr;
    }
    if (GfxFailed(r)) return nullptr;
    // Set after a successful lock only, so a failed first lock leaves the discard to the next
    // attempt.
    b->lastLock = a->frame;
    return p;
}

void DxBufferUnlock(DxBufferAllocation* x) {
    CheckLive(x, 172);
    if (!x->buffer) return;
    if (x->buffer->vertices) x->buffer->vertices->Unlock();
    else x->buffer->indices->Unlock();
}

void DxBufferFree(DxBufferAlloc* a, DxBufferAllocation* x) {
    CheckLive(x, 179);
    if (DxBuffer* b = x->buffer) {
        auto it = std::find(b->ring.begin(), b->ring.end(), x);
        if (it != b->ring.end()) b->ring.erase(it);
        // A dedicated buffer goes with its single piece. In a pooled buffer live falls but used
        // does not: the hole is not handed out again until the whole buffer is emptied at a frame
        // end.
        if (x->span == b->capacity && b->dedicated) DestroyBuffer(a, b);
        else b->live -= x->span;
    }
    x->check = kDxBufferFreed;
    if (x->onReleaseList) {
        auto it = std::find(a->releaseList.begin(), a->releaseList.end(), x);
        if (it != a->releaseList.end()) a->releaseList.erase(it);
    }
    // Swap-remove from the list of all allocations.
    DxBufferAllocation* last = a->all.back();
    // When x is itself the last entry, these steps write it onto itself and the pop still removes
    // it.
    a->all[x->listIndex] = last;
    last->listIndex = x->listIndex;
    a->all.pop_back();
    delete x;
}

// For pieces that draws of the current frame may still use. The onReleaseList flag keeps a second
// call from queueing the piece twice, which would free it twice.
void DxBufferFreeLater(DxBufferAlloc* a, DxBufferAllocation* x) {
    CheckLive(x, 200);
    if (x->onReleaseList) return;
    x->onReleaseList = 1;
    a->releaseList.push_back(x);
}

void DxBufferBindVertices(DxDevice* d, DxBufferAllocation* x) {
    CheckLive(x, 207);
    ASSERT_AT(d->bufferAlloc && x->buffer && x->buffer->vertices, kSrc, 208);
    DxBufferAlloc* a = d->bufferAlloc;
    // Must come before the early return, or a buffer that stays bound for many frames would look
    // idle and be destroyed.
    x->buffer->lastUse = a->frame;
    // The stride is compared as well because pieces with different strides share one pooled
    // buffer.
    if (a->boundVertices == x->buffer->vertices && a->boundStride == x->stride) return;
    d->d3dDevice->SetStreamSource(0, x->buffer->vertices, x->stride);
    a->boundVertices = x->buffer->vertices;
    a->boundStride = x->stride;
}

void DxBufferBindIndices(DxDevice* d, DxBufferAllocation* v, DxBufferAllocation* x) {
    CheckLive(v, 218);
    CheckLive(x, 219);
    ASSERT_AT(d->bufferAlloc && v->buffer && x->buffer, kSrc, 220);
    ASSERT_AT(v->offset % v->stride == 0, kSrc, 221);
    x->buffer->lastUse = d->bufferAlloc->frame;
    // The second argument is added by Direct3D to each index, so indices count from 0 within the
    // vertex piece. An offset of 120 with stride 24 gives base 5.
    d->d3dDevice->SetIndices(x->buffer->indices, v->offset / v->stride);
}

void DxBufferRange(const DxBufferAllocation* x, uint32_t* first, uint32_t* count) {
    CheckLive(x, 227);
    ASSERT_AT(x->offset % x->stride == 0 && x->size % x->stride == 0, kSrc, 228);
    *first = x->offset / x->stride;
    *count = x->size / x->stride;
}

void DxBufferEndFrame(DxDevice* d) {
    DxBufferAlloc* a = d->bufferAlloc;
    if (!a) return;
    while (!a->releaseList.empty()) DxBufferFree(a, a->releaseList.back());
    // Walks a copy, because DestroyBuffer removes entries from the allocator's own list.
    const std::vector<DxBuffer*> buffers = a->buffers;
    for (DxBuffer* b : buffers) {
        // At frame 700 a buffer last bound in frame 99 is destroyed (601), one bound in frame 100
        // stays (600).
        if (a->frame - b->lastUse > 600) {
            DestroyBuffer(a, b);
        } else if (b->dynamic) {
            // The pieces were all freed from the release list above, so the space can restart at
            // 0; the first lock of the next frame discards the old contents.
            b->used = b->live = 0;
        } else if (b->used > (b->capacity * 3 >> 2) && b->live < (b->capacity >> 2)) {
            // Mostly dead: its owners upload again on next use.
            Detach(b);
            b->used = b->live = 0;
            uint8_t* p = nullptr;
            HRESULT  r = b->vertices ? b->vertices->Lock(0, 0, &p, D3DLOCK_DISCARD) : b->indices->Lock(0, 0, &p, D3DLOCK_DISCARD);
            if (!GfxFailed(r)) {
                if (b->vertices) b->vertices->Unlock();
                else b->indices->Unlock();
            }
        }
    }
    // The count skips 0 when it wraps, since 0 is the lastLock of a buffer that was never locked.
    a->frame = a->frame == 0xFFFFFFFFu ? 1 : a->frame + 1;
}

// The caches are cleared first because they point at pieces deleted below. Once every buffer is
// destroyed the pieces are all detached, so they can be deleted directly without DxBufferFree.
void DxBufferReleaseAll(DxDevice* d) {
    ASSERT_AT(!d->batchActive, kSrc, 262);
    DxBufferAlloc* a = d->bufferAlloc;
    d->geosetCache.clear();
    d->vertexDataCache.clear();
    if (!a) return;
    while (!a->buffers.empty()) DestroyBuffer(a, a->buffers.back());
    for (DxBufferAllocation* x : a->all) delete x;
    delete a;
    d->bufferAlloc = nullptr;
    if (d->d3dDevice) d->d3dDevice->SetStreamSource(0, nullptr, 0);
}

void DxBufferReleaseGeoset(DxDevice* d, uint32_t id) {
    if (!d || id >= d->geosetCache.size() || !d->geosetCache[id].indices) return;
    DxBufferFreeLater(d->bufferAlloc, d->geosetCache[id].indices);
    // Clearing the entry makes a repeated release of the same id do nothing.
    d->geosetCache[id] = {};
}

void DxBufferReleaseVertexData(DxDevice* d, uint32_t id) {
    if (!d || id >= d->vertexDataCache.size() || !d->vertexDataCache[id].vertices) return;
    DxBufferFreeLater(d->bufferAlloc, d->vertexDataCache[id].vertices);
    d->vertexDataCache[id] = {};
}

void DxBufferSortTriangles(uint16_t* idx, uint32_t triangles, const float* depth, uint32_t flag) {
    if (triangles < 2) return;
    struct Tri {
        float    key;
        uint16_t i[3];
    };
    std::vector<Tri> t(triangles);
    for (uint32_t n = 0; n < triangles; ++n) {
        const float a = depth[idx[3 * n]], b = depth[idx[3 * n + 1]], c = depth[idx[3 * n + 2]];
        float       k;
        // For depths 1, 5 and 3 the key is 1 with flag 0x20000, 9 with 0x40000 and 5 otherwise. If
        // both flags are set, 0x20000 wins.
        if (flag & 0x20000) k = std::min(a, std::min(b, c));
        else if (flag & 0x40000) k = a + b + c;
        else k = std::max(a, std::max(b, c));
        t[n] = {k, {idx[3 * n], idx[3 * n + 1], idx[3 * n + 2]}};
    }
    std::sort(t.begin(), t.end(), [](const Tri& x, const Tri& y) {
        // std::sort does not keep the order of equal elements, so the index comparisons make the
        // result the same for the same set of triangles.
        if (x.key != y.key) return x.key > y.key;
        if (x.i[0] != y.i[0]) return x.i[0] < y.i[0];
        if (x.i[1] != y.i[1]) return x.i[1] < y.i[1];
        return x.i[2] < y.i[2];
    });
    for (uint32_t n = 0; n < triangles; ++n)
        for (int j = 0; j < 3; ++j) idx[3 * n + j] = t[n].i[j];
}
