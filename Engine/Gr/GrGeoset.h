// Static triangle meshes: vertices in one vertex format, 16-bit indices three
// per triangle, and matrix slots (runs of vertices sharing one transform).
// Geosets made from file or network data are checked when created: a bad
// format, count, index, slot number or bone table is refused with a logged
// error (the creators return null, the index replacement returns 0) and
// nothing of the caller's data is taken over.
#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Gr/GrBounds.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrPool.h"
#include "Engine/Gr/grint.h"

using HGrGeoset = Handle;

enum : uint32_t {
    GR_GEOSET_ADOPT_INDICES = 1,   // the index array is a heap block the geoset takes over
    GR_GEOSET_ADOPT_VERTICES = 2,  // the same for the vertex bytes
};

class GrGeosetVertexData : public GrIdObject, public GrPooled<GrGeosetVertexData> {
public:
    GrGeosetVertexData();
    ~GrGeosetVertexData() override;
    Fvf fvf = 0;
    uint8_t* bytes = nullptr;
    uint32_t byteCount = 0;
    uint32_t vertexCount = 0;
};

class GrGeoset : public GrIdObject, public GrPooled<GrGeoset> {
public:
    GrGeoset();
    ~GrGeoset() override;
    uint16_t* indices = nullptr;
    uint32_t indexCount = 0;
    uint32_t slotCount = 1;
    uint32_t vertexCount = 0;
    GrGeosetVertexData* vertexData = nullptr;
    uint32_t stride = 0;
    std::vector<uint32_t> slotVertexCounts;
    std::vector<uint32_t> slotBoneCounts;
    std::vector<uint32_t> bones;
    uint32_t boneSpan = 1;
};

HGrGeoset GrGeosetCreate(uint32_t vertexCount, Fvf fvf, const void* vertices, uint32_t indexCount,
                         const uint16_t* indices, uint32_t adopt);
HGrGeoset GrGeosetCreateEx(uint32_t vertexCount, Fvf fvf, const void* vertices, uint32_t indexCount,
                           const uint16_t* indices, uint32_t adopt, uint32_t slotCount,
                           const uint32_t* slotBoneCounts, uint32_t boneListLength, const uint32_t* boneList);
HGrGeoset GrGeosetCreateSubset(HGrGeoset source, uint32_t indexCount, const uint16_t* indices, uint32_t adopt);
int       GrGeosetSetIndices(HGrGeoset geoset, uint32_t indexCount, const uint16_t* indices, uint32_t usedVertices,
                             uint32_t adopt);
GrGeoset* GrGeosetFromHandle(HGrGeoset geoset);

GrGeoset* GrGeosetCreateObject(uint32_t vertexCount, Fvf fvf, const void* vertices, uint32_t indexCount,
                               const uint16_t* indices, uint32_t adopt);
GrGeoset* GrGeosetCreateObjectEx(uint32_t vertexCount, Fvf fvf, const void* vertices, uint32_t indexCount,
                                 const uint16_t* indices, uint32_t adopt, uint32_t slotCount,
                                 const uint32_t* slotBoneCounts, uint32_t boneListLength, const uint32_t* boneList);
GrGeoset* GrGeosetCreateReserved(uint32_t vertexCount, uint32_t texSets, uint32_t indexCount, uint8_t** vertices,
                                 Fvf* fvf, uint16_t** indices);
uint32_t GrGeosetOutput(const GrGeoset* g, void* dstVertices, Fvf dstFvf, uint16_t* dstIndices, uint32_t* vCursor,
                        uint32_t* iCursor, const GrTransMatrix* palette, const GrTransMatrix* texMatrix);
void GrGeosetFillTexSet(const GrGeoset* g, void* dstVertices, Fvf dstFvf, uint32_t dstStride, float u, float v,
                        uint32_t set);
void GrGeosetClearTexSet(const GrGeoset* g, void* dstVertices, Fvf dstFvf, uint32_t dstStride, uint32_t set);
uint32_t GrGeosetSlotBounds(const GrGeoset* g, GrBounds* out);
void GrGeosetGetBones(const GrGeoset* g, const uint32_t** boneCounts, const uint32_t** boneList);
void GrGeosetGetIds(const GrGeoset* g, uint32_t* geosetId, uint32_t* vertexDataId);
uint32_t GrGeosetGetVertexDataId(const GrGeoset* g);

// Device callbacks 16 and 17.
void DdiGeosetGetIndices(uint32_t geosetId, uint32_t* indexCount, const uint16_t** indices, uint32_t* vertexCount);
void DdiGeosetGetVertices(uint32_t vertexDataId, uint32_t* vertexCount, const uint8_t** vertices, Fvf* fvf);

// Intersection tests (distances are depths along the unit direction).
int  GrGeosetConeTest(const GrGeoset* g, const GrTransMatrix* palette, const Vec3& origin, const Vec3& dir,
                      float slope, float* distance);
int  GrGeosetRayTest(const GrGeoset* g, const GrTransMatrix* palette, const GrTransMatrix* override_,
                     const Vec3& origin, const Vec3& dir, float* distance);
int  GrGeosetCylinderTest(const GrGeoset* g, const GrTransMatrix* palette, const GrTransMatrix* override_,
                          const Vec3& origin, const Vec3& dir, float radius, float* distance);
int  GrGeosetIntersectCone(HGrGeoset geoset, const Vec3& origin, const Vec3& dir, float slope, float* distance);
int  GrGeosetIntersectCylinder(HGrGeoset geoset, const Vec3& origin, const Vec3& dir, float radius,
                               float* distance);
void GrGeosetCollectHits(HGrGeoset geoset, const Vec3& origin, const Vec3& dir, float radius,
                         std::vector<Vec3>* points);
