// Cloth: a mesh of particles hanging from a skinned model. Pinned particles
// follow the model's transforms; the others move by position (Verlet)
// integration at 30 steps a second, are pulled back to their rest distances
// by relaxation passes and pushed out of collision shapes on the model's
// bones. Drawing interpolates between the last two steps.
#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrMatrix.h"

using HGrCloth = Handle;
using HGrModel = Handle;

enum : uint32_t {
    GR_CLOTH_TWO_SIDED = 0x1,
    GR_CLOTH_NORMALIZE = 0x2,
    GR_CLOTH_BLEND = 0x4,
};
enum : uint32_t { GR_COLLIDE_CYLINDER = 0, GR_COLLIDE_PLANE = 1, GR_COLLIDE_SPHERE = 2 };

class CIGrCloth : public CIGrGeometry {
public:
    struct Constraint {
        uint32_t a, b;
        float rest;
    };
    struct Particles {
        std::vector<Vec3> current, previous;
        uint32_t count = 0;
        std::vector<Constraint> constraints;
        std::vector<Vec3> pinnedRest, pinnedTarget;
    };
    struct Collider {
        uint32_t type, bone;
        Vec3 centre, axis;
        float radius;
    };
    struct Expansion {
        float w[3];
        uint16_t i[3];
    };

    CIGrCloth(uint32_t groups, const uint32_t* boneCounts, uint32_t n, const uint32_t* bones)
        : CIGrGeometry(groups, boneCounts, n, bones) {}
    uint32_t GetOwnerTag() override { return ownerTag; }
    Fvf      GetVertexFormat() override { return format; }
    uint32_t GetIndexCount() override;
    uint32_t GetVertexCount() override;
    void     OutputVertices(uint32_t vertexCount, void* dst, Fvf dstFvf, uint32_t indexCount, uint16_t* dstIndices,
                            const GrTransMatrix* transforms, const void* viewData, uint32_t* outWorld,
                            uint32_t materialFlags) override;

    Particles levels[2];
    uint32_t ownerTag = 0;
    uint32_t twoSided = 0;
    uint32_t resetPending = 1;
    uint32_t flags = 0;
    Fvf format = 0;
    std::vector<uint16_t> indices[2];
    GrTransMatrix refCurrent{}, refPrevious{};
    float refScale = 1;
    uint32_t active = 0;
    float countdown = 0;
    std::vector<Vec3> normalsCurrent, normalsPrevious;
    uint32_t pinned = 0;
    uint32_t levelCount = 1;
    std::vector<Collider> colliders;
    uint32_t vertexSize = 0;
    std::vector<float> uv;  // 2u floats per level-0 particle
    uint32_t texSets = 1;
    std::vector<Expansion> expansion;
    uint32_t particleCounts[2] = {0, 0};
    std::vector<uint32_t> boneIndices;
    std::vector<Vec3> rest;
    std::vector<float> blendWeights;
};

// vertices: n records of a position and u texture pairs (12 + 8u bytes).
HGrCloth GrClothCreate(uint32_t u, uint32_t n, const void* vertices, uint32_t indexCount, const uint16_t* indices,
                       uint32_t pinned, const uint32_t* boneIndices, uint32_t groups, const uint32_t* boneCounts,
                       uint32_t boneListLength, const uint32_t* boneList, uint32_t flags);
void GrClothSetConstraints(HGrCloth h, uint32_t level, uint32_t count, const uint16_t (*pairs)[2], const float* rests);
void GrClothAddLevel(HGrCloth h, uint32_t m, uint32_t indexCount, const uint16_t* indices, const float (*weights)[3],
                     const uint16_t (*triples)[3]);
void GrClothAddCollider(HGrCloth h, uint32_t type, uint32_t bone, const Vec3& centre, const Vec3& axis, float radius);
void GrClothSetBlendWeights(HGrCloth h, uint32_t count, const float* weights);
void GrClothSetLevel(HGrCloth h, uint32_t level);
void GrClothUpdate(HGrCloth h, uint32_t iterations, float dt, HGrModel model, uint32_t part, const Vec3& acceleration,
                   float dragDivisor);
void GrClothEnable(bool on);
// The cloth debug drawing switch (a developer key), and its state.
void GrClothSetDebug(int on);
int  GrClothGetDebug();
CIGrCloth* GrClothFromHandle(HGrCloth h);

// The step itself on a part's transforms (the model supplies them through
// GrClothUpdate): T are the part's transforms (count entries), bones the
// model's bone matrices for the colliders.
void GrClothStep(CIGrCloth* c, uint32_t iterations, float dt, uint32_t ownerTag, const GrTransMatrix* T,
                 uint32_t count, const GrTransMatrix* (*bone)(void* ctx, uint32_t index), void* ctx,
                 Vec3 acceleration, float dragDivisor);
