/*
 * Carves vertex and index blocks out of larger Direct3D 9 buffers and fills them with engine
 * geometry for drawing. A draw gets its blocks from Dx9BufferGetGeoset, which keeps reusable ones
 * in the device's index and vertex tables, or from Dx9BufferGetDynamic, whose blocks last one
 * frame. Each block is allocated, locked, filled and unlocked, then bound through its page.
 * Dx9BufferEndFrame must run once a frame: it frees the frame's blocks, retires idle pages and
 * recycles worn ones. A block whose page was taken away stays in its table with a null page, and
 * the next request for it fills a new one.
 */
#include "Engine/Dx9/Dx9Buffer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Engine/Dx9/Dx9Device.h"
#include "Engine/Dx9/Dx9Fvf.h"
#include "Engine/Dx9/Dx9GeosetCached.h"
#include "Engine/Dx9/Dx9Handlers.h"
#include "Engine/Dx9/Dx9Sort.h"

namespace {
constexpr const char* kSrc = "Dx9Buffer";
}

// One Direct3D buffer, with exactly one of ib and vb set once created. `used` is the end of the
// space handed out and does not shrink when a block is freed, while `live` counts the bytes still
// held. `ring` lists the blocks on the page so that they can be detached from it.
struct Dx9Page {
    IDirect3DIndexBuffer9*  ib;
    IDirect3DVertexBuffer9* vb;
    uint32_t                used, live;
    uint32_t                perFrame;
    uint32_t                dedicated;
    uint32_t                lastLock, lastUse;
    uint32_t                capacity;
    uint64_t                useStamp;   // the allocator's use clock at its last creation or bind
    std::vector<Dx9Block*>  ring;
};

struct Dx9BufferAlloc {
    // Most recently used first once ordered: a bind only stamps its page
    // (draws bind twice each), the list is put in order where it is walked.
    std::vector<Dx9Page*>  all;
    uint64_t               useClock = 0;
    bool                   allOrdered = true;
    // Shared pages only, newest first. A page here is also in `all`, whereas a dedicated page is
    // in `all` alone.
    std::vector<Dx9Page*>  small[2];    // index 0, vertex 1
    // Each block here stores its own position in frameIndex, which allows removal without a
    // search.
    std::vector<Dx9Block*> frameBlocks;
    // Dead block records kept for reuse, and deleted only in Dx9BufferReleaseAll.
    std::vector<Dx9Block*> pool;
    // Starts at 1 and skips 0 when it wraps, because 0 in lastUse means the page has not been used
    // yet.
    uint32_t               frame = 1;
    // What was last set on the device, so that BindBlock can leave out repeated calls.
    void*                  boundIndices = nullptr;
    void*                  boundVertices = nullptr;
    uint32_t               boundStride = 0;
};

namespace {

Dx9BufferAlloc* Alloc(Dx9Device* d) {
    if (!d->buffers) d->buffers = new Dx9BufferAlloc;
    return d->buffers;
}

// Tries the default pool, then the default pool again after evicting managed resources, then
// system memory. Running out of memory on the last attempt is fatal, and other failures go back to
// the caller.
HRESULT MakeBuffer(Dx9Device* d, bool vertex, uint32_t bytes, Dx9Page* page) {
    IDirect3DDevice9* dev = d->d3dDevice;
    const uint32_t usage =
        D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY | (d->softwareVp ? D3DUSAGE_SOFTWAREPROCESSING : 0);
    const D3DPOOL pools[3] = {D3DPOOL_DEFAULT, D3DPOOL_DEFAULT, D3DPOOL_SYSTEMMEM};
    HRESULT r = E_FAIL;
    for (int i = 0; i < 3; ++i) {
        if (i == 1) dev->EvictManagedResources();
        r = vertex ? dev->CreateVertexBuffer(bytes, usage, 0, pools[i], &page->vb, nullptr)
                   : dev->CreateIndexBuffer(bytes, usage, D3DFMT_INDEX16, pools[i], &page->ib, nullptr);
        if (!GfxFailed(r)) return r;
        // Further pools are not tried after this error: the device is marked for a reset and the
        // caller gets the failure.
        if (r == D3DERR_DRIVERINTERNALERROR) {
            d->needsReset = 1;
            return r;
        }
    }
    if (r == E_OUTOFMEMORY) EdFatal(kSrc, 66, "Out of memory creating a %s buffer of %u bytes", vertex ? "vertex" : "index", bytes);
    return r;
}

void OrderPages(Dx9BufferAlloc* a) {
    // Binds only raise stamps and clear the flag, so the sort is paid for once, where the list is
    // walked.
    if (a->allOrdered) return;
    std::stable_sort(a->all.begin(), a->all.end(), [](const Dx9Page* x, const Dx9Page* y) { return x->useStamp > y->useStamp; });
    a->allOrdered = true;
}

// A new page goes first: it is the most recently used.
// See Dx9BufferGeosetEpoch. (Atomic: devices may change their buffers on
// threads of their own; the count is only compared for equality.)
std::atomic<uint32_t> g_geosetEpoch{0};

void AddPage(Dx9BufferAlloc* a, Dx9Page* p) {
    // Appended at the back, but given the highest stamp so far, which puts it first at the next
    // OrderPages.
    p->useStamp = ++a->useClock;
    a->all.push_back(p);
    a->allOrdered = false;
}

void DestroyPage(Dx9BufferAlloc* a, Dx9Page* p) {
    g_geosetEpoch.fetch_add(1, std::memory_order_relaxed);
    // The blocks are not freed, only detached. Their owners still hold them and recognise the loss
    // by the null page.
    for (Dx9Block* b : p->ring) b->page = nullptr;
    auto drop = [p](std::vector<Dx9Page*>& v) {
        auto it = std::find(v.begin(), v.end(), p);
        if (it != v.end()) v.erase(it);
    };
    drop(a->all);
    drop(a->small[0]);
    drop(a->small[1]);
    if (p->vb) p->vb->Release();
    if (p->ib) p->ib->Release();
    delete p;
}

void RingRemove(Dx9Block* b) {
    Dx9Page* p = b->page;
    if (!p) return;
    // The last block takes the vacated slot, so removal costs the same at any position but the
    // order of the ring is not kept. It also works when b is itself the last.
    Dx9Block* last = p->ring.back();
    p->ring[b->ringIndex] = last;
    last->ringIndex = b->ringIndex;
    p->ring.pop_back();
}

Dx9Block* Allocate(Dx9Device* d, bool vertex, uint32_t elem, uint32_t count, bool perFrame) {
    ASSERT_AT(d->d3dDevice && elem, kSrc, 95);
    Dx9BufferAlloc* a = Alloc(d);
    // Multiplied in 64 bits, so a product such as 0x10000 * 0x10000 is refused instead of wrapping
    // to 0. A count of zero also returns null.
    const uint64_t n64 = uint64_t(elem) * count;
    if (!count || n64 > 0x7FFFFFFF) return nullptr;
    const uint32_t n = uint32_t(n64);
    Dx9Block* b;
    if (a->pool.empty()) {
        b = new Dx9Block{};
    } else {
        b = a->pool.back();
        a->pool.pop_back();
    }
    *b = Dx9Block{};
    b->vertex = vertex;
    b->check = DX9_BLOCK_LIVE;
    b->elemSize = elem;
    b->bytes = n;
    b->perFrame = perFrame;
    Dx9Page* page = nullptr;
    uint32_t offset = 0, taken = n;
    // Large requests get a buffer of their own, and smaller ones take the first shared page with
    // room. The record returns to the pool if the buffer cannot be made.
    if (n >= DX9_DEDICATED_BYTES) {
        page = new Dx9Page{};
        page->capacity = n;
        page->dedicated = 1;
        page->perFrame = perFrame;
        if (GfxFailed(MakeBuffer(d, vertex, n, page))) {
            delete page;
            b->check = DX9_BLOCK_DEAD;
            a->pool.push_back(b);
            return nullptr;
        }
        page->used = page->live = n;
        AddPage(a, page);
    } else {
        for (Dx9Page* p : a->small[vertex]) {
            // Per-frame and lasting blocks never share a page, since a per-frame page is reset as
            // a whole every frame.
            if (p->perFrame != uint32_t(perFrame)) continue;
            // Padding brings the offset to a whole number of elements. With elem = 32 and used =
            // 100 the pad is 28, the offset 128 and `first` 4.
            const uint32_t pad = (elem - p->used % elem) % elem;
            if (p->capacity - p->used >= n + pad) {
                page = p;
                offset = p->used + pad;
                // The padding is counted as taken, so that FreeBlock later subtracts exactly what
                // was added to `live`.
                taken = n + pad;
                p->used += taken;
                p->live += taken;
                break;
            }
        }
        if (!page) {
            page = new Dx9Page{};
            page->capacity = DX9_PAGE_BYTES;
            page->perFrame = perFrame;
            if (GfxFailed(MakeBuffer(d, vertex, DX9_PAGE_BYTES, page))) {
                delete page;
                b->check = DX9_BLOCK_DEAD;
                a->pool.push_back(b);
                return nullptr;
            }
            page->used = page->live = n;
            // Stamped at once, or the page could be retired at the end of the frame before its
            // first bind.
            page->lastUse = a->frame;
            AddPage(a, page);
            // Placed in front so that the next small request tries the emptiest page first.
            a->small[vertex].insert(a->small[vertex].begin(), page);
        }
    }
    // Gives a new dedicated page its first frame number.
    if (!page->lastUse) page->lastUse = a->frame;
    b->page = page;
    b->offset = offset;
    ASSERT_AT(offset % elem == 0, kSrc, 250);
    b->first = offset / elem;
    b->count = count;
    b->taken = taken;
    b->ringIndex = uint32_t(page->ring.size());
    page->ring.push_back(b);
    if (perFrame) {
        b->frameIndex = uint32_t(a->frameBlocks.size());
        a->frameBlocks.push_back(b);
    }
    return b;
}

// fromFrameList is true when the caller has already popped the block from frameBlocks, so the
// removal below must be skipped. The record goes to the pool and the pointer must not be used
// afterwards.
void FreeBlock(Dx9BufferAlloc* a, Dx9Block* b, bool fromFrameList) {
    ASSERT_AT(b->check == DX9_BLOCK_LIVE, kSrc, 170);
    g_geosetEpoch.fetch_add(1, std::memory_order_relaxed);
    if (Dx9Page* p = b->page) {
        // A dedicated page holds just this block and goes with it. The block leaves the ring first
        // so that DestroyPage does not visit it.
        if (p->dedicated) {
            RingRemove(b);
            b->page = nullptr;
            DestroyPage(a, p);
        } else {
            // Only `live` drops. The space becomes available again when Dx9BufferEndFrame resets
            // the page.
            p->live -= b->taken;
            RingRemove(b);
        }
    }
    if (b->perFrame && !fromFrameList) {
        // Filling the gap with the last block means that block's frameIndex has to be updated too.
        Dx9Block* last = a->frameBlocks.back();
        a->frameBlocks[b->frameIndex] = last;
        last->frameIndex = b->frameIndex;
        a->frameBlocks.pop_back();
    }
    b->page = nullptr;
    b->check = DX9_BLOCK_DEAD;
    a->pool.push_back(b);
}

// A persistent block taken out of its cache entry while items of the draw
// batch being collected may still hold it: it joins the per-frame blocks and
// is freed with them at the end of the frame, after those items are drawn.
// Its page keeps counting it live until then; the end of the frame frees the
// per-frame blocks before it looks at the pages, so no page is kept or
// recycled differently.
void FreeAtEndOfFrame(Dx9BufferAlloc* a, Dx9Block* b) {
    ASSERT_AT(b->check == DX9_BLOCK_LIVE && !b->perFrame, kSrc, 195);
    b->perFrame = 1;
    b->frameIndex = uint32_t(a->frameBlocks.size());
    a->frameBlocks.push_back(b);
}

void LogFillException(bool dynamic, bool vertices, const Dx9Block* b) {
    // Reported once per process, so a failure that recurs every frame does not flood the log.
    static bool logged = false;
    if (logged) return;
    logged = true;
    LogMsgA(LOG_LEVEL_ERROR, "Exception while outputting %s %s %s to 0x%08x size %u.\n", dynamic ? "dynamic" : "static",
            dynamic ? "dynaset" : "geoset", vertices ? "vertices" : "indices", uint32_t(uintptr_t(b)), b->bytes);
}

}  // namespace

Dx9Block* Dx9BufferAllocVertex(Dx9Device* d, uint32_t fvfWord, uint32_t stride, uint32_t count, bool perFrame) {
    Dx9Block* b = Allocate(d, true, stride, count, perFrame);
    if (b) b->fvf = fvfWord;
    return b;
}

// Indices are 16-bit, hence the element size of 2.
Dx9Block* Dx9BufferAllocIndex(Dx9Device* d, uint32_t count, bool perFrame) { return Allocate(d, false, 2, count, perFrame); }

void* Dx9BufferLock(Dx9Device* d, Dx9Block* b) {
    ASSERT_AT(b && b->check == DX9_BLOCK_LIVE && b->page, kSrc, 205);
    Dx9BufferAlloc* a = Alloc(d);
    Dx9Page* p = b->page;
    // The first lock of a per-frame page in a frame discards it, so the driver can supply fresh
    // memory while earlier draws still read the old. Later locks promise not to touch data in use,
    // which holds because blocks do not overlap. A discard on a lasting page would lose its other
    // blocks.
    uint32_t flags = (p->perFrame && p->lastLock != a->frame) ? (D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK)
                                                               : (D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK);
    // This compatibility bit asks for plain locks without hints.
    if (d->adapter.compatFlags & 0x100) flags = 0;
    void* data = nullptr;
    const HRESULT r = p->vb ? p->vb->Lock(b->offset, b->bytes, &data, flags) : p->ib->Lock(b->offset, b->bytes, &data, flags);
    if (r == D3DERR_DRIVERINTERNALERROR) {
        d->needsReset = 1;
        return nullptr;
    }
    if (GfxFailed(r)) return nullptr;
    // Recorded only after success, so a failed first lock is followed by another discarding one.
    p->lastLock = a->frame;
    return data;
}

void Dx9BufferUnlock(Dx9Device*, Dx9Block* b) {
    ASSERT_AT(b && b->check == DX9_BLOCK_LIVE && b->page, kSrc, 222);
    if (b->page->vb)
        b->page->vb->Unlock();
    else
        b->page->ib->Unlock();
}

void Dx9BufferFree(Dx9Device* d, Dx9Block* b) { FreeBlock(Alloc(d), b, false); }

namespace {
inline void BindBlock(Dx9Device* d, Dx9BufferAlloc* a, Dx9Block* b) {
    ASSERT_AT(b && b->check == DX9_BLOCK_LIVE && b->page, kSrc, 232);
    Dx9Page* p = b->page;
    p->lastUse = a->frame;
    // Skipped when the page is already the most recent, so drawing repeatedly from one page does
    // not disturb the order.
    if (p->useStamp != a->useClock) {
        p->useStamp = ++a->useClock;
        a->allOrdered = false;
    }
    if (b->vertex) {
        // The stride is compared as well, because blocks of different vertex sizes can share one
        // buffer.
        if (a->boundVertices != p->vb || a->boundStride != b->elemSize) {
            // The stream offset stays 0: the block's place is passed to the draw as `first`,
            // counted in elements, which is why Allocate aligns offsets to the element size.
            DX9_CHECK(d->d3dDevice->SetStreamSource(0, p->vb, 0, b->elemSize));
            a->boundVertices = p->vb;
            a->boundStride = b->elemSize;
        }
    } else if (a->boundIndices != p->ib) {
        DX9_CHECK(d->d3dDevice->SetIndices(p->ib));
        a->boundIndices = p->ib;
    }
}
}  // namespace

void Dx9BufferBind(Dx9Device* d, Dx9Block* b, uint32_t* first, uint32_t* count) {
    BindBlock(d, Alloc(d), b);
    *first = b->first;
    *count = b->count;
}

// Without an index block firstIndex is left unwritten and the index buffer bound on the device
// stays as it is.
void Dx9BufferBindDraw(Dx9Device* d, Dx9Block* vertices, Dx9Block* indices, uint32_t* firstVertex,
                       uint32_t* firstIndex) {
    Dx9BufferAlloc* a = Alloc(d);
    BindBlock(d, a, vertices);
    *firstVertex = vertices->first;
    if (indices) {
        BindBlock(d, a, indices);
        *firstIndex = indices->first;
    }
}

// After this the next bind sets both buffers again, as is needed once the device's own bindings no
// longer match the remembered ones.
void Dx9BufferForgetBindings(Dx9Device* d) {
    if (!d->buffers) return;
    d->buffers->boundIndices = d->buffers->boundVertices = nullptr;
    d->buffers->boundStride = 0;
}

// Rewrites the index list in place so that triangles with the largest depth key come first. Fewer
// than two triangles need no sorting.
void Dx9SortTriangles(uint16_t* idx, uint32_t triangles, const float* depths, uint32_t kind) {
    if (triangles < 2) return;
    struct Tri {
        float    key;
        uint16_t i[3];
    };
    // One scratch list for every sort of the thread, grown to the largest.
    thread_local std::vector<Tri> t;
    // The scratch list never shrinks and may hold older entries past `triangles`, so the sort and
    // the copy back go by the count, not by the vector's size.
    if (t.size() < triangles) t.resize(triangles);
    for (uint32_t k = 0; k < triangles; ++k) {
        const float a = depths[idx[3 * k]], b = depths[idx[3 * k + 1]], c = depths[idx[3 * k + 2]];
        // For corner depths 1, 5 and 3 the key is 1 with kind 0x20000, 9 with 0x40000 and 5
        // otherwise. The sum orders triangles just as the average would, without the division.
        float key = kind == 0x20000 ? std::min({a, b, c}) : kind == 0x40000 ? a + b + c : std::max({a, b, c});
        t[k] = Tri{key, {idx[3 * k], idx[3 * k + 1], idx[3 * k + 2]}};
    }
    auto before = [](const Tri& x, const Tri& y) {
        // Equal depths are settled by the indices, so the result does not depend on how the sort
        // treats ties and stays the same from frame to frame.
        if (x.key != y.key) return x.key > y.key;
        if (x.i[0] != y.i[0]) return x.i[0] < y.i[0];
        if (x.i[1] != y.i[1]) return x.i[1] < y.i[1];
        return x.i[2] < y.i[2];
    };
    Dx9QuickSort(t.data(), triangles, before);
    for (uint32_t k = 0; k < triangles; ++k)
        for (int m = 0; m < 3; ++m) idx[3 * k + m] = t[k].i[m];
}

// Vertices and indices are looked up and rebuilt separately, so either half can come from its
// table while the other is made anew. False means that the geoset cannot be drawn.
bool Dx9BufferGetGeoset(Dx9Device* d, uint32_t devFlags, const DdiCmdDraw* draw, const Plane* depthRows,
                        Dx9Geometry* out) {
    const uint32_t ixId = draw->geometryId, vxId = draw->vertexDataId;
    const uint32_t sortKind = draw->materialFlags & 0xE0000;
    // The quick path comes before the epoch is advanced, so a hit does not signal a change.
    if (Dx9BufferCachedGeoset(d, draw, out)) return true;
    g_geosetEpoch.fetch_add(1, std::memory_order_relaxed);   // the tables and entries change below
    const DdiCallbackTable* cb = Dx9DdiCallbacks();
    if (d->indexTable.size() <= ixId) d->indexTable.resize(ixId + 1);
    if (d->vertexTable.size() <= vxId) d->vertexTable.resize(vxId + 1);
    // These references are taken after both tables have grown, since a later resize would leave
    // them dangling.
    Dx9VertexEntry& ve = d->vertexTable[vxId];
    Dx9IndexEntry& ie = d->indexTable[ixId];
    *out = Dx9Geometry{};
    // A null page means that the page was retired or recycled and the contents are gone. The
    // record is freed and the entry emptied, so the vertices are built again below.
    if (ve.block && !ve.block->page) {
        Dx9BufferFree(d, ve.block);
        ve = Dx9VertexEntry{};
    }
    if (ie.block && !ie.block->page) {
        Dx9BufferFree(d, ie.block);
        ie = Dx9IndexEntry{};
    } else if (ie.block && sortKind) {
        // Sorted indices are never cached: the entry is cleared now, but an
        // earlier item of this batch may draw with the block, so it is freed
        // only at the end of the frame.
        FreeAtEndOfFrame(Alloc(d), ie.block);
        ie = Dx9IndexEntry{};
    }
    if (ve.block) {
        ASSERT_AT(ve.block->vertex, kSrc, 329);
        out->vertices = ve.block;
        out->fvf = ve.fvf;
        out->cpuSkinned = ve.cpuSkinned;
        out->vertexCount = ve.block->count;
    }
    if (ie.block) {
        ASSERT_AT(!ie.block->vertex, kSrc, 335);
        out->indices = ie.block;
        out->triangles = ie.count / 3;
    }
    if (out->vertices && out->indices) return true;

    uint32_t indexCount = 0, referenced = 0;
    const uint16_t* indices = nullptr;
    cb->GeosetGetIndices(ixId, &indexCount, &indices, &referenced);
    uint32_t vcount = 0, srcFvf = 0;
    const uint8_t* src = nullptr;
    cb->GeosetGetVertices(vxId, &vcount, &src, &srcFvf);
    // Checked before anything is allocated, so an oversized geoset leaves the tables without a new
    // entry.
    if (vcount > DX9_MAX_INDEXED_VERTICES || referenced > DX9_MAX_INDEXED_VERTICES) {
        LogMsgA(LOG_LEVEL_ERROR, "Geoset %u has %u vertices; 16-bit indices reach %u: not drawn", vxId, vcount,
                DX9_MAX_INDEXED_VERTICES);
        return false;
    }
    if (!out->vertices) {
        uint32_t outFvf = srcFvf;
        // The device flags adjust the output format step by step, and the last step also sees a
        // 0x4 added by the earlier ones. With devFlags 0x280000 and srcFvf 0x1 the format becomes
        // 0x5, then 0x41.
        if ((devFlags & 0x80000) && !(srcFvf & 0x8)) outFvf |= 0x4;
        if (devFlags & 0x100000) outFvf |= 0x4;
        if ((devFlags & 0x200000) && (!(srcFvf & 0x40) || (srcFvf & 0x34) == 0x34))
            if (outFvf & 0x34) outFvf = (outFvf & ~0x34u) | 0x40;
        bool perFrame = false;
        uint32_t count = vcount;
        if (srcFvf & 0x2) {
            // The bone word follows the position of the last vertex.
            uint32_t bones = 0;
            if (vcount) {
                const uint8_t* last = src + size_t(Dx9FvfVertexSize(srcFvf)) * (vcount - 1);
                memcpy(&bones, last + 12, 4);
            }
            // Without the compatibility bit, a budget of 20 keeps bone word 19 in the vertex
            // format, while 20 drops it and has the conversion callback produce unboned vertices.
            // Those go into a per-frame block that is rebuilt on each request, and only the
            // referenced vertices are converted.
            if ((d->adapter.compatFlags & 0x20000) || bones >= d->boneBudget) {
                outFvf &= ~0x2u;
                perFrame = true;
                count = referenced;
            }
        }
        const uint32_t word = Dx9FvfConvert(outFvf);
        Dx9Block* b = Dx9BufferAllocVertex(d, word, Dx9FvfVertexSize(outFvf), count, perFrame);
        if (!b) return false;
        if (void* mem = Dx9BufferLock(d, b)) {
            cb->ConvertFvf(mem, outFvf, src, srcFvf, count, nullptr);
            Dx9BufferUnlock(d, b);
        } else {
            LogFillException(false, true, b);
        }
        out->vertices = b;
        out->fvf = word;
        out->cpuSkinned = (srcFvf & 0x2) && !(outFvf & 0x2);
        // Only a lasting block enters the table. A per-frame one would be freed at the end of the
        // frame and leave the entry pointing at a dead record.
        if (!perFrame) {
            ve = Dx9VertexEntry{b, word, out->cpuSkinned};
            cb->IdSetLoaded(d->deviceId, 5, vxId);
        }
        if (cb->PerfAddCounter) cb->PerfAddCounter(out->cpuSkinned ? 15 : 14, count);
        out->vertexCount = count;
    }
    if (!out->indices) {
        // A depth order is valid for one view only, so sorted indices live for the frame and are
        // not entered in the table.
        const bool perFrame = sortKind != 0;
        Dx9Block* b = Dx9BufferAllocIndex(d, indexCount, perFrame);
        if (!b) return false;
        if (auto* mem = static_cast<uint16_t*>(Dx9BufferLock(d, b))) {
            memcpy(mem, indices, size_t(indexCount) * 2);
            // Without depth rows or the projection callback the indices keep the engine's order.
            if (sortKind && depthRows && cb->FvfProjectPositions) {
                // The depths in one scratch array of the thread, grown to
                // the largest geoset: sorted draws come every frame.
                thread_local std::vector<float> depth;
                if (depth.size() < vcount) depth.resize(vcount);
                cb->FvfProjectPositions(depth.data(), src, srcFvf, vcount, depthRows);
                Dx9SortTriangles(mem, indexCount / 3, depth.data(), sortKind);
            }
            Dx9BufferUnlock(d, b);
        } else {
            LogFillException(false, false, b);
        }
        out->indices = b;
        out->triangles = indexCount / 3;
        if (!perFrame) {
            ie = Dx9IndexEntry{b, indexCount};
            cb->IdSetLoaded(d->deviceId, 4, ixId);
        }
    }
    return true;
}

// Nothing is looked up or kept: each call allocates per-frame blocks and has the engine write
// straight into them.
bool Dx9BufferGetDynamic(Dx9Device* d, const DdiCmdDraw* draw, Dx9Geometry* out) {
    const DdiCallbackTable* cb = Dx9DdiCallbacks();
    *out = Dx9Geometry{};
    const uint32_t fvf = cb->DynasetGetFormat(draw->geometryId);
    const uint32_t vcount = cb->DynasetGetVertexCount(draw->geometryId);
    const uint32_t icount = cb->DynasetGetIndexCount(draw->geometryId);
    if (icount && vcount > DX9_MAX_INDEXED_VERTICES) {
        // Indices are 16-bit: more vertices would be drawn with wrapped indices.
        LogMsgA(LOG_LEVEL_ERROR, "Dynamic geometry %u has %u vertices; 16-bit indices reach %u: not drawn",
                draw->geometryId, vcount, DX9_MAX_INDEXED_VERTICES);
        return false;
    }
    const uint32_t word = Dx9FvfConvert(fvf);
    Dx9Block* vb = Dx9BufferAllocVertex(d, word, Dx9FvfVertexSize(fvf), vcount, true);
    if (!vb) return false;
    Dx9Block* ib = icount ? Dx9BufferAllocIndex(d, icount, true) : nullptr;
    // The vertex block needs no freeing here, because it is already among the frame's blocks.
    if (icount && !ib) return false;
    void* vmem = Dx9BufferLock(d, vb);
    void* imem = ib ? Dx9BufferLock(d, ib) : nullptr;
    // One callback writes vertices and indices together, so it runs only when every block that is
    // needed could be locked.
    if (vmem && (imem || !ib)) {
        uint32_t world = 0;
        cb->DynasetOutputVertices(vcount, vmem, fvf, icount, static_cast<uint16_t*>(imem), draw->geometryId,
                                  draw->viewId, nullptr, &world, draw->materialFlags);
    } else {
        LogFillException(true, vmem == nullptr, vmem ? ib : vb);
    }
    if (vmem) Dx9BufferUnlock(d, vb);
    if (imem) Dx9BufferUnlock(d, ib);
    *out = Dx9Geometry{vb, word, 0, ib, icount / 3, vcount};
    return true;
}

void Dx9BufferEndFrame(Dx9Device* d) {
    if (!d->buffers) return;
    Dx9BufferAlloc* a = d->buffers;
    // Comes before the page loop, so that the live counts examined there no longer include this
    // frame's blocks.
    while (!a->frameBlocks.empty()) {
        Dx9Block* b = a->frameBlocks.back();
        a->frameBlocks.pop_back();
        FreeBlock(a, b, true);
    }
    OrderPages(a);
    // A copy is walked because DestroyPage erases from the list itself.
    std::vector<Dx9Page*> pages = a->all;
    for (Dx9Page* p : pages) {
        // The unsigned difference gives the frames since the last use.
        if (a->frame - p->lastUse >= DX9_RETIRE_FRAMES) {
            // A new buffer could be created at the same address and would then be taken for
            // already bound.
            if (a->boundVertices == p->vb) a->boundVertices = nullptr;
            if (a->boundIndices == p->ib) a->boundIndices = nullptr;
            DestroyPage(a, p);
        } else if (p->perFrame) {
            // All blocks of the page were freed above, so it starts again from offset 0, and its
            // first lock in the next frame discards the old contents.
            p->used = p->live = 0;
        } else if (!p->dedicated && p->used > p->capacity / 4 * 3 && p->live < p->capacity / 4) {
            g_geosetEpoch.fetch_add(1, std::memory_order_relaxed);
            for (Dx9Block* b : p->ring) b->page = nullptr;
            p->ring.clear();
            p->used = p->live = 0;
            void* data = nullptr;
            // Size 0 locks the whole buffer. The discard detaches it from draws still in progress,
            // so later locks that promise not to overwrite can start again from offset 0.
            const HRESULT r = p->vb ? p->vb->Lock(0, 0, &data, D3DLOCK_DISCARD) : p->ib->Lock(0, 0, &data, D3DLOCK_DISCARD);
            if (!GfxFailed(r)) {
                if (p->vb)
                    p->vb->Unlock();
                else
                    p->ib->Unlock();
            }
        }
    }
    if (++a->frame == 0) a->frame = 1;
}

void Dx9BufferReleaseAll(Dx9Device* d) {
    // Items of a batch being collected may still hold blocks, so the batch must be finished first.
    ASSERT_AT(!d->inDrawBatch, kSrc, 478);
    Dx9BufferAlloc* a = d->buffers;
    g_geosetEpoch.fetch_add(1, std::memory_order_relaxed);
    if (!a) return;
    // Table blocks and frame blocks are freed first, which moves every record into the pool. Pages
    // follow, then the pooled records, and the allocator last. Dx9BufferPageCount then answers 0,
    // and a later allocation starts afresh.
    for (Dx9IndexEntry& e : d->indexTable)
        if (e.block) FreeBlock(a, e.block, false);
    for (Dx9VertexEntry& e : d->vertexTable)
        if (e.block) FreeBlock(a, e.block, false);
    d->indexTable.clear();
    d->vertexTable.clear();
    while (!a->frameBlocks.empty()) {
        Dx9Block* b = a->frameBlocks.back();
        a->frameBlocks.pop_back();
        FreeBlock(a, b, true);
    }
    OrderPages(a);
    while (!a->all.empty()) DestroyPage(a, a->all.front());
    for (Dx9Block* b : a->pool) delete b;
    delete a;
    d->buffers = nullptr;
}

uint32_t Dx9BufferGeosetEpoch() { return g_geosetEpoch.load(std::memory_order_relaxed); }
// Counts vertex and index pages together, shared and dedicated.
uint32_t Dx9BufferPageCount(const Dx9Device* d) { return d->buffers ? uint32_t(d->buffers->all.size()) : 0; }
void*    Dx9BufferOf(const Dx9Block* b) {
    // A block that lost its page has no buffer to name.
    if (!b->page) return nullptr;
    return b->page->vb ? static_cast<void*>(b->page->vb) : static_cast<void*>(b->page->ib);
}

// An id beyond the table was never cached and is ignored. The block is freed at once, not at the
// end of the frame, so no collected draw may still refer to it.
void Dx9BufferReleaseGeoset(Dx9Device* d, uint32_t id) {
    if (!d || id >= d->indexTable.size()) return;
    g_geosetEpoch.fetch_add(1, std::memory_order_relaxed);
    Dx9IndexEntry& e = d->indexTable[id];
    if (e.block) Dx9BufferFree(d, e.block);
    e = Dx9IndexEntry{};
}

// The vertex counterpart, with the same rule. The index entry of a geoset is separate and stays
// cached.
void Dx9BufferReleaseVertexData(Dx9Device* d, uint32_t id) {
    if (!d || id >= d->vertexTable.size()) return;
    g_geosetEpoch.fetch_add(1, std::memory_order_relaxed);
    Dx9VertexEntry& e = d->vertexTable[id];
    if (e.block) Dx9BufferFree(d, e.block);
    e = Dx9VertexEntry{};
}
