// The vertex and index buffers of a Direct3D 8 device: one allocator per
// device hands out pieces of shared 1 MiB buffers (or a dedicated buffer for
// a large request), static pieces for geoset data that stays from frame to
// frame and dynamic pieces written anew every frame, discarded once a frame.
//
// The draw batches use it so: DxBufferAllocVertices / DxBufferAllocIndices
// (dynamic or not), DxBufferLock / DxBufferUnlock to fill a piece,
// DxBufferBindVertices and DxBufferBindIndices before a draw, DxBufferRange
// for the draw's first element and count; static pieces go into the
// device's geosetCache / vertexDataCache, dynamic ones are freed at the
// frame end by themselves.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct DxDevice;
class GfxVertexBuffer;
class GfxIndexBuffer;
struct DxBufferAllocation;

constexpr uint32_t kDxBufferLive = 0xBFFBB0F0u;
constexpr uint32_t kDxBufferFreed = 0xDEADBEEFu;
constexpr uint32_t kDxBufferPooledSize = 0x100000;

struct DxBuffer {
    GfxIndexBuffer*  indices;
    GfxVertexBuffer* vertices;
    uint32_t         used;
    uint32_t         live;
    uint32_t         dynamic;
    uint32_t         dedicated;
    uint32_t         lastUse;
    uint32_t         lastLock;
    uint32_t         capacity;
    std::vector<DxBufferAllocation*> ring;  // its allocations
};

struct DxBufferAllocation {
    DxBuffer* buffer;  // null once the buffer was discarded or destroyed (stale)
    uint32_t  format;  // Direct3D vertex format, 0 for indices
    uint32_t  check;   // kDxBufferLive while live
    uint32_t  offset;
    uint32_t  span;
    uint32_t  stride;
    uint32_t  size;
    uint32_t  dynamic;
    uint32_t  onReleaseList;
    size_t    listIndex;  // place in the allocator's list of all allocations
};

struct DxBufferAlloc {
    std::vector<DxBufferAllocation*> all;
    std::vector<DxBuffer*>           buffers;  // least recently used first
    std::vector<DxBuffer*>           pooled[2];     // [0] index buffers, [1] vertex buffers
    std::vector<DxBuffer*>           dedicated[2];
    std::vector<DxBufferAllocation*> releaseList;
    uint32_t                         frame;
    // The stream binding last made (forgotten with the allocator).
    GfxVertexBuffer* boundVertices;
    uint32_t         boundStride;
};

DxBufferAlloc*      DxBufferGetAlloc(DxDevice* device);  // created on first use
DxBufferAllocation* DxBufferAllocVertices(DxBufferAlloc* a, DxDevice* device, uint32_t format, uint32_t stride,
                                          uint32_t count, uint32_t* outFormat, bool dynamic);
DxBufferAllocation* DxBufferAllocIndices(DxBufferAlloc* a, DxDevice* device, uint32_t count, bool dynamic);
uint8_t*            DxBufferLock(DxBufferAlloc* a, DxDevice* device, DxBufferAllocation* allocation);
void                DxBufferUnlock(DxBufferAllocation* allocation);
void                DxBufferFree(DxBufferAlloc* a, DxBufferAllocation* allocation);
void                DxBufferFreeLater(DxBufferAlloc* a, DxBufferAllocation* allocation);
void                DxBufferBindVertices(DxDevice* device, DxBufferAllocation* vertices);
void                DxBufferBindIndices(DxDevice* device, DxBufferAllocation* vertices, DxBufferAllocation* indices);
void                DxBufferRange(const DxBufferAllocation* allocation, uint32_t* first, uint32_t* count);
void                DxBufferEndFrame(DxDevice* device);
void                DxBufferReleaseAll(DxDevice* device);

// Sorts triangles (three 16-bit indices each) farthest first by a key of
// their vertices' depths: flag 0x20000 the smallest, 0x40000 the sum,
// 0x80000 the largest; equal keys by ascending indices.
void DxBufferSortTriangles(uint16_t* indices, uint32_t triangles, const float* depths, uint32_t sortFlag);
