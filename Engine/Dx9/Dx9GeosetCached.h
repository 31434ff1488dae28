// The usual geoset look-up: both blocks of a draw that sorts no triangles
// cached and live. Inlined into the draw batch's walk and the full look-up.
#pragma once
#include "Base/rtl/AssertAt.h"
#include "Engine/Dx9/Dx9Buffer.h"
#include "Engine/Dx9/Dx9Device.h"

// False sends the draw to the full look-up (Dx9BufferGetGeoset).
inline bool Dx9BufferCachedGeoset(const Dx9Device* d, const DdiCmdDraw* draw, Dx9Geometry* out) {
    const uint32_t ixId = draw->geometryId, vxId = draw->vertexDataId;
    if ((draw->materialFlags & 0xE0000) || ixId >= d->indexTable.size() || vxId >= d->vertexTable.size()) return false;
    const Dx9VertexEntry& ve = d->vertexTable[vxId];
    const Dx9IndexEntry&  ie = d->indexTable[ixId];
    if (!ve.block || !ve.block->page || !ie.block || !ie.block->page) return false;
    ASSERT_AT(ve.block->vertex && !ie.block->vertex, "Dx9Buffer", 327);
    out->vertices = ve.block;
    out->fvf = ve.fvf;
    out->cpuSkinned = ve.cpuSkinned;
    out->indices = ie.block;
    out->indexCount = ie.count;
    out->vertexCount = ve.block->count;
    return true;
}
