// Dynamic geometry: geometry whose vertices the CPU writes at draw time.
// CIGrGeometry is the abstract class of every kind (dynasets here; cloth,
// clouds, lightning and streaks elsewhere), an id object of kind 2 that the
// back end asks for its format, counts and, per draw, its vertices.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Gr/GrBounds.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/grint.h"

using HGrDynaset = Handle;
struct GrTransMatrix;

class CIGrGeometry : public GrIdObject {
public:
    // One group blending transform t.
    explicit CIGrGeometry(uint32_t transform);
    // Groups from lists (cloth): g groups (0 taken as 1), optional bone counts,
    // a bone list of n entries (optional; zeros without).
    CIGrGeometry(uint32_t groups, const uint32_t* boneCounts, uint32_t n, const uint32_t* bones);
    ~CIGrGeometry() override;

    virtual uint32_t GetOwnerTag() { return 0; }
    virtual Fvf      GetVertexFormat() = 0;
    virtual void     OutputVertices(uint32_t vertexCount, void* dst, Fvf dstFvf, uint32_t indexCount,
                                    uint16_t* dstIndices, const GrTransMatrix* transforms, const void* viewData,
                                    uint32_t* outWorld, uint32_t materialFlags) = 0;
    virtual uint32_t GetIndexCount() { return 0; }
    virtual uint32_t GetVertexCount() = 0;

    GrBounds        bounds{};
    // Counts the writes of bounds (GrGeometrySetBounds, GrGeometryClearBounds,
    // the only writers), so that a reader holding a copy sees it is still
    // current by one compare instead of comparing the bounds.
    uint32_t        boundsVersion = 0;
    Array<uint32_t> boneCounts{4};
    Array<uint32_t> bones{4};
    uint32_t        boneSpan = 1;
    uint32_t        groupCount = 1;
};

// Final: a geometry is a dynaset exactly when its dynamic type is this one.
class CIGrDynaset final : public CIGrGeometry {
public:
    CIGrDynaset(Fvf fvf, uint32_t transform);
    ~CIGrDynaset() override;
    Fvf      GetVertexFormat() override { return fvf; }
    void     OutputVertices(uint32_t vertexCount, void* dst, Fvf dstFvf, uint32_t indexCount, uint16_t* dstIndices,
                            const GrTransMatrix* transforms, const void* viewData, uint32_t* outWorld,
                            uint32_t materialFlags) override;
    uint32_t GetIndexCount() override { return indices.count; }
    uint32_t GetVertexCount() override { return vertexCount; }

    uint32_t        indicesLocked = 0;
    uint32_t        verticesLocked = 0;
    Array<uint16_t> indices{64};
    Array<uint8_t>  vertices{1024};
    uint32_t        vertexCount = 0;
    Fvf             fvf;
    uint32_t        vertexSize;
};

uint32_t   GrDynasetVertexSize(Fvf fvf);
HGrDynaset GrDynasetCreate(Fvf fvf, uint32_t transform);
void*      GrDynasetLockVertices(HGrDynaset dynaset, uint32_t count);
void       GrDynasetUnlock(HGrDynaset dynaset, const float minimum[3], const float maximum[3]);
uint16_t*  GrDynasetLockIndices(HGrDynaset dynaset, uint32_t count);
void       GrDynasetUnlockIndices(HGrDynaset dynaset);
void       GrDynasetSetIndices(HGrDynaset dynaset, uint32_t count, const uint16_t* indices);
// Lock, copy of `count` vertices and unlock with those bounds in one call
// (one look-up of the dynaset instead of two).
void       GrDynasetSetVertices(HGrDynaset dynaset, uint32_t count, const void* vertices, const float minimum[3],
                                const float maximum[3]);
// The copy of GrDynasetSetVertices for a writer whose new vertices have the
// box of its last write: the bounds are left as that write set them.
void       GrDynasetRewriteVertices(HGrDynaset dynaset, uint32_t count, const void* vertices);
// The same for a writer that keeps the dynaset it holds a reference to
// (from GrDynasetFromHandle), so that a write every frame skips the handle
// look-up and the dynaset can be asked for ahead of it.
void       GrDynasetRewriteVertices(CIGrDynaset* dynaset, uint32_t count, const void* vertices);
// Makes room for that many vertices and indices at once, so that a geometry
// growing a little every frame is not moved each time.
void       GrDynasetReserve(HGrDynaset dynaset, uint32_t vertices, uint32_t indices);
CIGrDynaset* GrDynasetFromHandle(HGrDynaset dynaset);

void GrGeometryGetGroups(const CIGrGeometry* g, const uint32_t** boneCounts, const uint32_t** bones);
void GrGeometryGetGroupBounds(const CIGrGeometry* g, GrBounds* out);
void GrGeometrySetBounds(CIGrGeometry* g, const float minimum[3], const float maximum[3]);
void GrGeometryClearBounds(CIGrGeometry* g);

// Device callbacks 10 to 13.
uint32_t DdiDynasetGetFormat(uint32_t geometry);
uint32_t DdiDynasetGetIndexCount(uint32_t geometry);
uint32_t DdiDynasetGetVertexCount(uint32_t geometry);
void     DdiDynasetOutputVertices(uint32_t vertexCount, void* vertices, uint32_t fvf, uint32_t indexCount,
                                  uint16_t* indices, uint32_t geometry, uint32_t view, const GrTransMatrix* transforms,
                                  uint32_t* outWorld, uint32_t materialFlags);
