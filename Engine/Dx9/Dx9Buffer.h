// The vertex and index buffer allocator of the Direct3D 9 back end
// (IDx9::DxBufferAlloc): geometry lives in 256 KiB pages that are
// sub-allocated by bumping, large requests get buffers of their own, and
// per-frame blocks are discarded at the first lock of each frame and
// appended to without overwrite afterwards.
#pragma once
#include <cstdint>

#include "Base/rtl/RtlMath.h"

struct Dx9Device;
struct Dx9Page;
struct DdiCmdDraw;

constexpr uint32_t DX9_PAGE_BYTES = 0x40000;
constexpr uint32_t DX9_DEDICATED_BYTES = 2 * DX9_PAGE_BYTES / 3;  // 174762
constexpr uint32_t DX9_RETIRE_FRAMES = 601;
constexpr uint32_t DX9_BLOCK_LIVE = 0xBFFBB0F0u;
constexpr uint32_t DX9_BLOCK_DEAD = 0xDEADBEEFu;
// 16-bit indices reach 65,535 vertices at most.
constexpr uint32_t DX9_MAX_INDEXED_VERTICES = 0x10000;

struct Dx9Block {
    Dx9Page* page;        // null once the page was recycled or destroyed
    uint32_t vertex;      // 1 vertex block, 0 index block
    uint32_t check;       // DX9_BLOCK_LIVE while live
    uint32_t offset;      // bytes into the page
    uint32_t taken;       // bytes including alignment padding
    uint32_t elemSize;    // vertex stride, 2 for indices
    uint32_t bytes;       // data bytes
    uint32_t perFrame;
    uint32_t fvf;         // back-end format word of a vertex block
    uint32_t ringIndex;   // position in its page's ring
    uint32_t frameIndex;  // position in the per-frame list
    uint32_t first;       // offset / elemSize: the first element for a draw
    uint32_t count;       // bytes / elemSize
};

Dx9Block* Dx9BufferAllocVertex(Dx9Device* device, uint32_t fvfWord, uint32_t stride, uint32_t count, bool perFrame);
Dx9Block* Dx9BufferAllocIndex(Dx9Device* device, uint32_t count, bool perFrame);
void*     Dx9BufferLock(Dx9Device* device, Dx9Block* block);
void      Dx9BufferUnlock(Dx9Device* device, Dx9Block* block);
void      Dx9BufferFree(Dx9Device* device, Dx9Block* block);

// Binds a block for a draw (SetIndices or SetStreamSource only when the
// buffer or stride changes) and answers its element range.
void Dx9BufferBind(Dx9Device* device, Dx9Block* block, uint32_t* first, uint32_t* count);
// The same for the blocks of one draw, vertices then indices (null: none),
// answering their first elements.
void Dx9BufferBindDraw(Dx9Device* device, Dx9Block* vertices, Dx9Block* indices, uint32_t* firstVertex,
                       uint32_t* firstIndex);
// Forgets the bound buffers (the draw state was reset).
void Dx9BufferForgetBindings(Dx9Device* device);

struct Dx9Geometry {
    Dx9Block* vertices;
    uint32_t  fvf;          // back-end format word
    uint32_t  cpuSkinned;
    Dx9Block* indices;
    uint32_t  triangles;    // whole triangles of the indices (their count / 3)
    uint32_t  vertexCount;
};
// The geometry of a geoset draw (cached per index and vertex data id).
// `depthRows` (one per transform of the part, indexed by a skinned vertex's
// matrix index) orders the triangles of sorted draws (flags 0x20000,
// 0x40000, 0x80000), null when the draw sorts none. False when the geometry
// cannot be drawn (no buffer, or more vertices than 16-bit indices reach).
bool Dx9BufferGetGeoset(Dx9Device* device, uint32_t deviceDrawFlags, const DdiCmdDraw* draw, const Plane* depthRows,
                        Dx9Geometry* out);
// The per-frame geometry of a dynamic-geometry draw.
bool Dx9BufferGetDynamic(Dx9Device* device, const DdiCmdDraw* draw, Dx9Geometry* out);
// A count that moves on whenever what the cached geoset look-up reads may
// have changed, on any device: a geoset table entry, a block freed, a page
// destroyed or recycled. While it stands still, a draw of the same ids looks
// up the same geometry as before.
uint32_t Dx9BufferGeosetEpoch();

// Orders triangles back to front by a key of their vertex depths: kind
// 0x20000 the smallest, 0x40000 the sum, 0x80000 the largest depth; larger
// keys first, ties by the three indices ascending.
void Dx9SortTriangles(uint16_t* indices, uint32_t triangles, const float* depths, uint32_t kind);

void     Dx9BufferEndFrame(Dx9Device* device);
void     Dx9BufferReleaseAll(Dx9Device* device);
uint32_t Dx9BufferPageCount(const Dx9Device* device);
// The page's Direct3D buffer (vertex or index) of a block, or null.
void*    Dx9BufferOf(const Dx9Block* block);
