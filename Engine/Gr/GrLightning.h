// Lightning: short-lived bolts between points attached to a model. Emitters
// fire at a fixed period towards a randomly chosen source; each bolt is a
// polyline jagged by midpoint displacement, drawn as a camera-facing ribbon
// tapering to a point at both ends, coloured by its age.
#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrProcRand.h"

using HGrLightning = Handle;

enum : uint32_t { GR_END_RING = 0, GR_END_HEMISPHERE = 1, GR_END_BALL = 2 };

class CIGrLightning : public CIGrGeometry {
public:
    struct Emitter {
        Vec3 position;
        uint32_t endType;
        GrRange endRange;
        float timer;
        float period;
        uint32_t sourceMask;
    };
    struct Source {
        Vec3 position;
        uint32_t endType;
        GrRange endRange;
    };
    struct Bolt {
        Vec3 start, end;
        float age, lifetime;
        // Holds one offset for each polyline point, the N interior points plus the two ends, so
        // its size has to agree with the object's interior value.
        std::vector<Vec2> offsets;  // N + 2
        float phase;
        // Kept as numbers and not as pointers, because emitters and sources live in std::vector,
        // where growth moves the elements and would leave a pointer dangling.
        uint32_t emitter, source;
    };

    // Takes only the transform; every other field keeps its default until the creating code fills
    // it in.
    explicit CIGrLightning(uint32_t transform) : CIGrGeometry(transform) {}
    Fvf      GetVertexFormat() override { return 0x109; }
    // Each interior point gives two vertices and each pointed end gives one, 2N + 2 in total. With
    // interior = 3 a bolt takes 8 vertices, so 16-bit indices, which reach 65536 vertices, cover
    // 8192 bolts.
    uint32_t GetVertexCount() override { return DrawnBolts() * 2 * (interior + 1); }
    // The ribbon has a triangle at each end and N - 1 quads between, which makes 2N triangles.
    // With interior = 3 that is 6 triangles, or 18 indices. Both counts go through DrawnBolts so
    // that they describe the same set of bolts.
    uint32_t GetIndexCount() override { return DrawnBolts() * 6 * interior; }
    void     OutputVertices(uint32_t vertexCount, void* dst, Fvf dstFvf, uint32_t indexCount, uint16_t* dstIndices,
                            const GrTransMatrix* transforms, const void* viewData, uint32_t* outWorld,
                            uint32_t materialFlags) override;
    // Bolts drawn: all of them, or as many as 16-bit indices can reach.
    uint32_t DrawnBolts() const;

    std::vector<Bolt> bolts;
    // Starts with one entry, so there is a colour to use before any keys are set.
    std::vector<uint32_t> colors{0xFFFFFFFFu};
    uint32_t sourceBits = 0;
    float rejagCountdown = 0;
    std::vector<std::vector<Vec2>> freeOffsets;
    GrRange lifetime{};
    float lifetimeMax = 0;
    uint32_t phaseFlag = 0;
    float rejagRate = 0;
    // With 0 here GetIndexCount would return 0 and no bolt would show.
    uint32_t interior = 1;  // N
    float scrollRate = 0;
    float textureLength = 0;
    float halfWidth = 0;
    float jag = 0;
    float colorRate = 0;
    std::vector<Emitter> emitters;
    std::vector<Source> sources;
    float textureOffset = 0;
};

HGrLightning GrLightningCreate(uint32_t transform, float lifetimeMin, float lifetimeMax, float rejagRate,
                               uint32_t interiorPoints, float scrollRate, float textureLength, float halfWidth,
                               float jagAmplitude, uint32_t phaseFlag);
uint32_t GrLightningAddEmitter(HGrLightning h, uint32_t endType, float period, float rangeMin, float rangeMax,
                               const Vec3& position, uint32_t sourceMask);
void GrLightningAddSource(HGrLightning h, uint32_t endType, float rangeMin, float rangeMax, const Vec3& position);
void GrLightningSetEmitter(HGrLightning h, uint32_t index, uint32_t endType, float period, float rangeMin,
                           float rangeMax, const Vec3& position, uint32_t sourceMask);
void GrLightningSetSource(HGrLightning h, uint32_t index, uint32_t endType, float rangeMin, float rangeMax,
                          const Vec3& position);
void GrLightningSetColorKeys(HGrLightning h, uint32_t count, const float* times, const uint32_t* colors);
bool GrLightningUpdate(HGrLightning h, uint32_t emitterMask, float dt, uint32_t sourceMask);
CIGrLightning* GrLightningFromHandle(HGrLightning h);
