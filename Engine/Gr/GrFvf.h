// Vertex format codes: one bit per component, components stored in
// ascending bit order without gaps. Sizes come from three small tables;
// ConvertFvf moves vertices between formats through a table of fixed-layout
// fast paths or, for other pairs, a generic component walk with the same
// results.
#pragma once
#include <cstdint>

#include "Base/rtl/Hash.h"
#include "Engine/Dx/DdiFvf.h"
#include "Engine/Gr/GrMatrix.h"

uint32_t GrFvfGetSize(Fvf fvf);
// Texture sets counted as (highest texture bit) - 7; 0 without texture bits.
uint32_t GrFvfTexSetCount(Fvf fvf);
void     GrFvfCompose(bool hasNormal, uint32_t texSets, uint32_t matrices, Fvf* fvf, uint32_t* size);
// One unit vector packed into 0x00RRGGBB by the float-bias trick.
uint32_t GrFvfPackUnit(const Vec3& v);

void ConvertFvf(void* dst, uint32_t dstIndex, Fvf dstFvf, const void* src, Fvf srcFvf, uint32_t count,
                const GrTransMatrix* palette, bool transform);
// The generic component walk alone, whatever fast path exists (tests and
// benchmarks compare the two).
void ConvertFvfGeneric(void* dst, uint32_t dstIndex, Fvf dstFvf, const void* src, Fvf srcFvf, uint32_t count,
                       const GrTransMatrix* palette, bool transform);
void DdiConvertFvf(void* dst, Fvf dstFvf, const void* src, Fvf srcFvf, uint32_t count,
                   const GrTransMatrix* palette);
void DdiFvfProjectPositions(float* out, const void* vertices, Fvf fvf, uint32_t count, const Plane* planes);
void GrFvfTransformTexCoords(void* vertices, uint32_t firstIndex, Fvf fvf, uint32_t set, uint32_t count,
                             const GrTransMatrix& m);

struct FvfConvKey {
    uint32_t target, source, transform;
};
uint32_t FvfConvKeyHash(const FvfConvKey& key);

class FvfFastPath {
public:
    FvfFastPath(Fvf target, Fvf source, uint32_t transform);
    FvfFastPath(const FvfFastPath&) = delete;
    FvfFastPath& operator=(const FvfFastPath&) = delete;
    virtual ~FvfFastPath();
    virtual void Convert(uint8_t* dst, uint8_t* dstEnd, const uint8_t* src, uint32_t count,
                         const GrTransMatrix* palette) const = 0;

    // The table entry: its links first, as the hash table expects.
    struct Entry {
        HashLink link;
        FvfConvKey key;
        FvfFastPath* path;
    } entry;
};

// The registered path for a key, or null.
const FvfFastPath* FvfFastPathFind(const FvfConvKey& key);
uint32_t FvfFastPathCount();
// Walks all registered keys (tests).
void FvfFastPathForEach(void (*fn)(const FvfConvKey& key, void* ctx), void* ctx);
