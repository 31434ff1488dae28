// Clouds: the engine's particle system. Emitters attached to a model's bones
// emit particles at a fixed interval along the smoothed path the emitter
// travelled during the frame; particles move under force, gravity and drag,
// may hit collision planes, and take their colour and size from tables keyed
// by age. Drawn as camera-facing quads or triangles, or flat quads.
#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrProcRand.h"

using HGrCloud = Handle;
using HGrModel = Handle;
class GrModel;

// These two are bits and can be combined in one flags word, unlike the two lists below, whose
// members are plain numbers to compare for equality. GR_EMIT_RECTANGLE, for example, is 3, the
// same value as GR_EMIT_LINE and GR_EMIT_SURFACE or-ed together.
enum : uint32_t {
    GR_CLOUD_QUADS = 0x1,
    GR_CLOUD_FLAT = 0x2,
};
enum : uint32_t {
    GR_EMIT_DISC = 0, GR_EMIT_LINE = 1, GR_EMIT_SURFACE = 2, GR_EMIT_RECTANGLE = 3, GR_EMIT_BALL = 4,
};
enum : uint32_t { GR_PLANE_BOUNCE = 0, GR_PLANE_SLOW = 1, GR_PLANE_STOP = 2, GR_PLANE_KILL = 3 };

class CIGrCloud : public CIGrGeometry {
public:
    struct Emitter {
        uint32_t type;
        float accumulator;
        float interval;
        // Each of these corresponds to one Min and Max pair of GrCloudAddEmitter, in the same
        // order apart from the base velocity.
        GrRange shape, inherit, radial, random, mass;
        Vec3 baseVelocity;
        Vec3 previousPosition, previousVelocity;
        // A raw pointer: copying an Emitter, as the vector below may do when it grows, copies the
        // address and takes no reference.
        GrModel* model;
        std::vector<uint32_t> parts;
        GrTransMatrix transform;
    };
    struct Particle {
        Vec3 position, velocity, acceleration;
        float reciprocalMass, age, lifetime;
        uint32_t variant;
    };
    struct CollisionPlane {
        Vec3 normal;
        float d;
        uint32_t type;
        float coefficient;
    };
    struct Frames {
        uint32_t columns, rows, first, count;
        float rate;
        // Eight floats a frame, so 16 frames need 128.
        std::vector<float> corners;  // count x 8
    };

    // Only the transform is passed on. The other settings start at the defaults below and must be
    // stored after construction.
    explicit CIGrCloud(uint32_t transform) : CIGrGeometry(transform) {}
    ~CIGrCloud() override;
    Fvf      GetVertexFormat() override { return 0x109; }
    // Quads are drawn for at most 16,384 particles, the reach of 16-bit indices.
    uint32_t GetVertexCount() override;
    uint32_t GetIndexCount() override;
    // Indices are 16-bit here: 16,384 quads of four corners make 65,536 vertices, so the highest
    // index is 65,535, the largest a uint16_t holds.
    void     OutputVertices(uint32_t vertexCount, void* dst, Fvf dstFvf, uint32_t indexCount, uint16_t* dstIndices,
                            const GrTransMatrix* transforms, const void* viewData, uint32_t* outWorld,
                            uint32_t materialFlags) override;

    uint32_t updated = 0;
    Vec3 force{}, gravity{};
    float drag = 0;
    GrRange lifetime{};
    float lifetimeMax = 0;
    float dynasetFraction = 0;
    HandleObject* dynaset = nullptr;
    uint32_t flags = 0;
    // Null until frames are set, so readers must allow for a cloud without them.
    Frames* frames = nullptr;
    // Growth can move the elements, so keep an emitter's index, as the functions below take it,
    // and not a pointer to it.
    std::vector<Emitter> emitters;
    std::vector<Particle> particles;
    std::vector<CollisionPlane> planes;
    // Starts with one entry of full colour and alpha, so the table is not empty before any colour
    // keys are set.
    std::vector<uint32_t> colors{0xFFFFFFFFu};
    // Starts empty, unlike the colours, so it must be checked before it is indexed.
    std::vector<float> sizes;
    float particleSize = 0;
    float tableRate = 0;
};

HGrCloud GrCloudCreate(uint32_t transform, const Vec3& force, float particleSize, const Vec3& gravity, float drag,
                       float lifetimeMin, float lifetimeMax, float dynasetFraction, HGrDynaset dynaset, uint32_t flags);
int32_t  GrCloudAddEmitter(HGrCloud h, uint32_t type, float interval, float shapeMin, float shapeMax,
                           const Vec3& baseVelocity, float inheritMin, float inheritMax, float radialMin,
                           float radialMax, float randomMin, float randomMax, float massMin, float massMax);
void     GrCloudSetColorKeys(HGrCloud h, uint32_t count, const float* times, const uint32_t* colors);
void     GrCloudSetSizeKeys(HGrCloud h, uint32_t count, const float* times, const float* sizes);
void     GrCloudSetTextureFrames(HGrCloud h, uint32_t columns, uint32_t rows, uint32_t first, uint32_t count,
                                 float rate);
// The three arrays run in parallel with count entries each. A plane's four floats match the normal
// and d of CollisionPlane.
void     GrCloudSetPlanes(HGrCloud h, uint32_t count, const float (*planes)[4], const uint32_t* types,
                          const float* coefficients);
void     GrCloudSetEmitterTransform(HGrCloud h, uint32_t emitter);
void     GrCloudSetEmitterModel(HGrCloud h, uint32_t emitter, HGrModel model, uint32_t count, const uint32_t* parts);
bool     GrCloudUpdate(HGrCloud h, const Vec3& unused, float dt, uint32_t count, const uint32_t* enable);
float    GrCloudStop(HGrCloud h);
CIGrCloud* GrCloudFromHandle(HGrCloud h);
