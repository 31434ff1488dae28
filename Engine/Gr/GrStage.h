// Stage programs: a material's description turned into the texture-stage
// records of each rendering pass, which the back ends fetch pass by pass.
// Four variants (texture ops, explicit records, shader programs, material
// files), all interned: an equal description returns the existing program.
// GrStageLayout splits an op description into passes that fit the room a
// back end has, each blended onto the frame buffer.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Hash.h"
#include "Engine/Gr/grint.h"

class GrMaterialProgram;
class GrMaterialFileData;

// Program flags the creator gives (the rest are computed).
constexpr uint32_t GR_PROGRAM_CREATOR_BITS = 0x3381B9FEu;
enum : uint32_t {
    GR_PROGRAM_BUMP = 0x4000,
    GR_PROGRAM_CONSTANT = 0x20000,
    GR_PROGRAM_SOURCE_BLEND = 0x40000,
    GR_PROGRAM_DIFFUSE = 0x80000,
    GR_PROGRAM_CAMERA_COORDS = 0x100000,
    GR_PROGRAM_ORDERED_BLEND = 0x400000,
    GR_PROGRAM_TRANSLUCENT = 0x4000000,
    GR_PROGRAM_NO_REPLACE = 0x8000000,
    GR_PROGRAM_SHADER = 0x10000000,
    GR_PROGRAM_VERTEX_SHADER = 0x20000000,
    GR_PROGRAM_SPLIT = 0x40000000,
};

constexpr int32_t GR_STAGE_NONE = 2147483647;

class GrStageProgram : public GrIdObject {
public:
    enum Variant : uint32_t { OPS, STAGES, SHADERS, FILE };
    explicit GrStageProgram(Variant v) : variant(v) {}
    ~GrStageProgram() override;
    // Pass p's records into out (room caps[p]); 0 when it does not fit or
    // the program cannot answer.
    virtual uint32_t GetPassStages(uint32_t p, uint32_t* caps, GrStageRecord* out, uint32_t* isLast) = 0;
    virtual uint32_t GetLevelMask(uint32_t level);
    virtual uint32_t IsFileBased() { return 0; }

    Variant  variant;
    uint32_t flags = 0;
    uint32_t texCoordCount = 0;
    uint32_t transformCount = 0;
    Array<uint8_t> key{64};  // the interning key's bytes
    HashLink link{};
    bool     interned = false;
};

// Interning constructors; each returns the program with one reference for the caller.
GrStageProgram* GrStageProgramOps(uint32_t n, const int32_t* ops, const uint32_t* stageFlags,
                                  const int32_t* texCoords, const int32_t* transforms, uint32_t programFlags);
GrStageProgram* GrStageProgramStages(uint32_t passCount, const int32_t* blendOps, const uint32_t* passStageCounts,
                                     uint32_t stageCount, const int32_t* textures, const int32_t* argBits,
                                     const int32_t* colorOps, const int32_t* alphaOps, const uint32_t* stageFlags,
                                     const int32_t* texCoords, const int32_t* transforms, uint32_t programFlags);
GrStageProgram* GrStageProgramShaders(uint32_t passCount, GrMaterialProgram* const* pixel,
                                      GrMaterialProgram* const* vertex, const uint32_t* textureCounts,
                                      const uint32_t* stageFlags, const int32_t* texCoords,
                                      const int32_t* transforms, const int32_t* blendOps, uint32_t programFlags);
GrStageProgram* GrStageProgramFile(GrMaterialFileData* data, uint32_t transformCount, const int32_t* transforms,
                                   uint32_t programFlags);

// The records of pass `wanted` of an op description: 1 and the pass
// written, or 0 when the description has no such pass or cannot be laid out
// (-1: it broke a rule of the layout; code-made programs treat that as fatal).
int32_t GrStageLayout(uint32_t n, const int32_t* ops, const uint32_t* stageFlags, uint32_t wanted, uint32_t* caps,
                      GrStageRecord* out, uint32_t* isLast);
// Operand fix-up of a computed pass (argument sources from the stage flags).
void GrStagePostProcess(uint32_t count, GrStageRecord* records);

uint32_t GrStageSwapOp(int32_t op);
uint32_t GrStageSourceOp(uint32_t stageFlags);

// Device callbacks 23 and 29.
uint32_t DdiStageProgramGetPass(uint32_t program, uint32_t pass, uint32_t* capacities, GrStageRecord* out,
                                uint32_t* programFlags, uint32_t* isLast);
uint32_t DdiStageProgramIsFileBased(uint32_t program);
