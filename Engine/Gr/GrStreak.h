// Streaks: fading trails behind pairs of moving points of a model. Each
// strip records where its two points were at a fixed interval of time (or of
// distance travelled), on a smooth curve through their recent positions, and
// draws the ribbon between the two paths.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "Engine/Gr/GrDyn.h"

using HGrStreak = Handle;

enum : uint32_t {
    GR_STREAK_CONSTANT_ALPHA = 0x1,
    GR_STREAK_TEXTURE_FIXED = 0x2,
    GR_STREAK_BY_DISTANCE = 0x4,
};

struct GrStreakRecord {
    Vec3 a, b, va, vb;
    float fade;
    float time;
};

struct GrStreakStrip {
    uint32_t color = 0xFFFFFFFFu;
    float accumulator = 0;
    float interval = 0;
    uint32_t firstUpdate = 1;
    uint32_t flags = 0;
    Vec3 a2{}, b2{}, a1{}, b1{};  // two updates back, last update
    float lifetime = 0;
    Vec3 boxMax{-INFINITY, -INFINITY, -INFINITY}, boxMin{INFINITY, INFINITY, INFINITY};  // empty
    std::vector<GrStreakRecord> ring;  // capacity ceil(lifetime / interval) + 3
    uint32_t count = 0;
    uint32_t oldest = 0;
    float textureRate = 0;
    float runningTime = 0;

    GrStreakRecord& At(uint32_t i) { return ring[(oldest + i) % ring.size()]; }
    const GrStreakRecord& At(uint32_t i) const { return ring[(oldest + i) % ring.size()]; }
};

class CIGrStreak : public CIGrGeometry {
public:
    explicit CIGrStreak(uint32_t transform) : CIGrGeometry(transform) {}
    Fvf      GetVertexFormat() override { return 0x109; }
    uint32_t GetVertexCount() override;
    uint32_t GetIndexCount() override;
    void     OutputVertices(uint32_t vertexCount, void* dst, Fvf dstFvf, uint32_t indexCount, uint16_t* dstIndices,
                            const GrTransMatrix* transforms, const void* viewData, uint32_t* outWorld,
                            uint32_t materialFlags) override;
    // Records of strip i that are drawn: all of them, or the newest ones that
    // keep the streak within the reach of 16-bit indices.
    uint32_t DrawnRecords(uint32_t strip) const;

    std::vector<GrStreakStrip> strips;
    uint32_t recordTotal = 0;
};

HGrStreak GrStreakCreate(uint32_t transform);
int32_t   GrStreakAddStrip(HGrStreak h, uint32_t flags, float lifetime, float interval, float textureRate);
void      GrStreakUpdateStrip(HGrStreak h, uint32_t strip, float dt, const Vec3& a, const Vec3& va, const Vec3& b,
                              const Vec3& vb);
void      GrStreakSetStripColor(HGrStreak h, uint32_t strip, uint32_t color);
void      GrStreakUpdateBounds(HGrStreak h);
CIGrStreak* GrStreakFromHandle(HGrStreak h);
