// Materials: how model parts are textured and blended, and in which render
// queue they draw. A material joins three interned pieces (a texture set, a
// stage program and its own flags and sort order) and may come from an
// "AMAT" material file, on disk or in memory. Interactive thread only.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Hash.h"
#include "Engine/Gr/GrPool.h"
#include "Engine/Gr/grint.h"

class GrStageProgram;
class GrMaterialProgram;
class CIGrTextureRef;
struct GrMaterialFileEntry;

using HGrMaterialProgram = Handle;

// The textures of a material (id kind 0), shared by every material with the same list.
class GrMaterialTextureSet : public GrIdObject, public GrPooled<GrMaterialTextureSet> {
public:
    ~GrMaterialTextureSet() override;
    Array<CIGrTextureRef*> textures{4};  // the textures' handle objects, one reference each
    Array<uint32_t>    ids{4};
    int32_t  counter = 0;
    uint32_t cubeMask = 0;
    uint32_t loaded = 0;
    HashLink link{};
    bool     interned = false;
};

class GrMaterial : public HandleObject, public GrPooled<GrMaterial> {
public:
    ~GrMaterial() override;
    GrMaterialTextureSet* set = nullptr;
    uint32_t flags = 0;
    uint32_t loaded = 1;
    GrStageProgram* program = nullptr;
    int32_t  sortOrder = 2;
    uint32_t drawable = 1;
    uint32_t hashKey = 0;
    HashLink link{};
    uint32_t table = 0;  // 1 sort order in the key, 2 file materials, 0 not interned
};

struct GrMaterialDrawInfo {
    uint32_t programId;
    uint32_t programFlags;
    uint32_t textureSetId;
    uint32_t materialFlags;
    uint32_t sortOrder;
};

HGrMaterial GrMaterialCreate(uint32_t n, const HGrTexture* textures, const int32_t* ops, const uint32_t* stageFlags,
                             const int32_t* texArrays, const int32_t* transforms, uint32_t flags, uint32_t sortOrder);
HGrMaterial GrMaterialCreateFromProgramData(uint32_t passCount, const int32_t* blendOps,
                                            const uint32_t* passStageCounts, uint32_t n, const int32_t* argBits,
                                            const HGrTexture* textures, const int32_t* colorOps,
                                            const int32_t* alphaOps, const uint32_t* stageFlags,
                                            const int32_t* texArrays, const int32_t* transforms, uint32_t flags,
                                            uint32_t sortOrder);
HGrMaterial GrMaterialCreateFromPrograms(uint32_t passCount, const HGrMaterialProgram* pixel,
                                         const HGrMaterialProgram* vertex, const uint32_t* textureCounts,
                                         const HGrTexture* textures, const uint32_t* stageFlags,
                                         const int32_t* texArrays, const int32_t* transforms,
                                         const int32_t* blendOps, uint32_t flags, uint32_t sortOrder);
HGrMaterial GrMaterialCreateFromData(uint32_t byteCount, const void* bytes, uint32_t textureCount,
                                     const HGrTexture* textures, uint32_t transformCount, const int32_t* transforms,
                                     uint32_t flags);
HGrMaterial GrMaterialCreateFromFile(const char16_t* path, uint32_t textureCount, const HGrTexture* textures,
                                     uint32_t transformCount, const int32_t* transforms, uint32_t flags);
uint32_t    GrMaterialIsLoaded(HGrMaterial material);
GrMaterial* GrMaterialFromHandle(HGrMaterial material);
// The stage program id of a drawable material, 0 when it cannot be drawn.
uint32_t    GrMaterialGetDrawProgram(HGrMaterial material);

// Engine-internal operations.
GrMaterial* GrMaterialCreateInternal(uint32_t n, CIGrTextureRef* const* textures, const int32_t* ops,
                                     const uint32_t* stageFlags, const int32_t* texArrays, const int32_t* transforms,
                                     uint32_t flags, uint32_t sortOrder);
void     GrMaterialGetDrawInfo(GrMaterial* m, GrMaterialDrawInfo* out);
uint32_t GrMaterialGetTexArrayCount(GrMaterial* m);
uint32_t GrMaterialGetTransformCount(GrMaterial* m);
uint32_t GrMaterialIsDrawable(GrMaterial* m);
uint32_t GrMaterialIsReady(GrMaterial* m);
void     GrMaterialEnsureLoaded(GrMaterial* m);
void     GrMaterialRequestTextures(GrMaterial* m, uint32_t device, uint32_t level, float distance);
void     GrMaterialPollFiles();
uint32_t GrMaterialMapFlags(uint32_t flags, uint32_t sortOrder);
uint32_t GrMaterialMapFileFlags(uint32_t flags);

// Interning of the pieces (each returns its object with one reference for the caller).
GrMaterialTextureSet* GrMaterialTextureSetGet(uint32_t n, CIGrTextureRef* const* textures);
// The texture object behind a handle, null when it does not resolve.
CIGrTextureRef*       GrMaterialResolveTexture(HGrTexture texture);
const uint32_t*       GrMaterialTextureSetGetIds(GrMaterialTextureSet* set, uint32_t* count);
GrMaterial* GrMaterialIntern(GrMaterialTextureSet* set, GrStageProgram* program, uint32_t flags, uint32_t sortOrder);
GrMaterial* GrMaterialInternFile(GrMaterialTextureSet* set, GrStageProgram* program, uint32_t flags);

// Device callback 0.
const uint32_t* DdiMaterialGetTextures(uint32_t textureSet, uint32_t* count);

// ------------------------------------------------------ material files

enum : uint32_t {
    GR_AMAT_MAGIC = 0x54414D41u,  // "AMAT"
    GR_AMAT_VERSION = 4,
    GR_AMAT_GRMT = 0x544D5247u,   // "GRMT"
    GR_AMAT_GRSN = 0x4E535247u,   // "GRSN"
    GR_AMAT_DX9S = 0x53395844u,   // "DX9S"
};

// The bytes of one material file, shared by every material that uses it.
class GrMaterialFileData : public HandleObject {
public:
    ~GrMaterialFileData() override;
    Array<uint8_t>       bytes{256};
    uint32_t             levelMasks[4] = {};
    GrMaterialFileEntry* entry = nullptr;
    HashLink             link{};
    bool                 interned = false;
};

// The chunk header (tag word) of the first chunk with that tag, null when
// there is none or the chunks are damaged.
const uint8_t* GrMaterialFileFindChunk(uint32_t size, const uint8_t* data, uint32_t tag);
// Checks a material file's header and chunk sizes: null when sound, else the reason.
const char*    GrMaterialFileCheck(uint32_t size, const uint8_t* data);
GrMaterialFileEntry* GrMaterialFileFind(const char16_t* path);
uint32_t       GrMaterialLoadFile(GrMaterialFileEntry* entry, uint32_t force);
void           GrMaterialApplyFile(GrMaterial* m);
// The most stages the reader takes from a file's stage list; a longer list
// is refused like a missing one.
constexpr uint32_t GR_MATERIAL_FILE_MAX_STAGES = 32;
// The file's stage list, mapped (ops, flags, texArray, transforms, texture
// indices); 0 when missing, damaged or longer than the reader takes.
struct GrMaterialStages {
    uint32_t n;
    int32_t  ops[GR_MATERIAL_FILE_MAX_STAGES];
    uint32_t flags[GR_MATERIAL_FILE_MAX_STAGES];
    int32_t  texArray[GR_MATERIAL_FILE_MAX_STAGES];
    int32_t  transforms[GR_MATERIAL_FILE_MAX_STAGES];
    int32_t  textures[GR_MATERIAL_FILE_MAX_STAGES];
};
uint32_t GrMaterialFileReadStages(const GrMaterialFileData* data, GrMaterialStages* out);
// The material file data of a file-based stage program.
const GrMaterialFileData* GrStageProgramFileData(const GrStageProgram* program);
int32_t  GrMaterialMapFileOp(uint32_t op);
uint32_t GrMaterialMapFileStageFlags(uint32_t f);
uint32_t GrMaterialSortFromCode(uint32_t code);
// Forgets every cached file entry (tests).
void     GrMaterialFileCacheReset();

// Device callback 26.
const void* DdiStageProgramGetFileChunk(uint32_t program, uint32_t tag, uint32_t* programFlags,
                                        uint32_t* transformCount, const int32_t** transforms);
