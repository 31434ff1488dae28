// The usual geoset look-up: both blocks of a draw that sorts no triangles
// cached and live. Inlined into the draw batch's walk and the full look-up.
#pragma once
#include <cstddef>

#include "Base/rtl/AssertAt.h"
#include "Engine/Dx9/Dx9Buffer.h"
#include "Engine/Dx9/Dx9Device.h"

// The device's geoset tables as the look-up reads them. A loop of look-ups
// takes them once and again only after a full look-up, the one thing that
// grows them: the calls out between two look-ups then make it read nothing
// again.
struct Dx9GeosetTables {
    const Dx9VertexEntry* vertices;
    size_t                vertexCount;
    const Dx9IndexEntry*  indices;
    size_t                indexCount;
};
inline Dx9GeosetTables Dx9GeosetTablesOf(const Dx9Device* d) {
    return Dx9GeosetTables{d->vertexTable.data(), d->vertexTable.size(), d->indexTable.data(), d->indexTable.size()};
}

// False sends the draw to the full look-up (Dx9BufferGetGeoset).
inline bool Dx9BufferCachedGeoset(const Dx9GeosetTables& t, const DdiCmdDraw* draw, Dx9Geometry* out) {
    const uint32_t ixId = draw->geometryId, vxId = draw->vertexDataId;
    if ((draw->materialFlags & 0xE0000) || ixId >= t.indexCount || vxId >= t.vertexCount) return false;
    const Dx9VertexEntry& ve = t.vertices[vxId];
    const Dx9IndexEntry&  ie = t.indices[ixId];
    if (!ve.block || !ve.block->page || !ie.block || !ie.block->page) return false;
    ASSERT_AT(ve.block->vertex && !ie.block->vertex, "Dx9Buffer", 327);
    out->vertices = ve.block;
    out->fvf = ve.fvf;
    out->cpuSkinned = ve.cpuSkinned;
    out->indices = ie.block;
    out->triangles = ie.count / 3;
    out->vertexCount = ve.block->count;
    return true;
}
inline bool Dx9BufferCachedGeoset(const Dx9Device* d, const DdiCmdDraw* draw, Dx9Geometry* out) {
    return Dx9BufferCachedGeoset(Dx9GeosetTablesOf(d), draw, out);
}
