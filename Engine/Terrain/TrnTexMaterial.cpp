// The last Texture stage: the chunk's light map and textures become device
// textures, and the chunk's material is chosen by the display mode, the
// device's capability word and the texture quality. Program-built materials
// are offered to the device once per kind; a kind the device refused is not
// built again.
#include <algorithm>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrProgram.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnTexData.h"

namespace {

constexpr const char* kSource = "TrnTexMaterial";
constexpr uint32_t kBakedCost[4] = {1300, 900, 90, 50};
constexpr uint32_t kDetailCost = 500;
// Stage operation bits: the stage's result times the lit vertex colour.
constexpr uint32_t kLitStageOps = 0x62;
// Capability word bits (device property 19).
constexpr uint32_t kCapPrograms = 0x200, kCapPixel = 0x8000, kCapVertex2 = 0x400000, kCapVertex = 0x800000;
// Stage ops: the stage's texture alone, and the texture laid over the
// stages before it by its alpha.
constexpr int32_t kOpSelect = 0, kOpBlendAlpha = 7, kOpModulate = 13;
// Lit by the engine with two vertex colours: the lit level (sun and
// ambient) and the shadowed level (ambient alone).
constexpr uint32_t kLitFlags = 0x1000000 | 0x400;
constexpr uint32_t kSortOpaque = 2;
// The high-detail vertices carry the three layers' coordinates in sets 0
// to 2 and the light map's in set 3.
constexpr int32_t kDetailSets[4] = {0, 1, 2, 3};

TrnTexCubeSource g_cubeSource = nullptr;

struct Choice {
    bool       detail;
    HGrTexture base;      // the atlas, or the chunk texture
    HGrTexture lightMap;
    HGrTexture cube;      // a shiny chunk's cube map, or none
};

uint32_t Caps() { return GrDeviceGetDefaultId() == 0xFFFFFFFFu ? 0 : GrDeviceGetActiveProp(nullptr, 19); }

HGrMaterialProgram Program(TrnTexState* tex, uint32_t k) {
    if (!tex->programs[k]) {
        const TrnTexProgramData& p = kTrnTexPrograms[k];
        tex->programs[k] = GrMaterialProgramCreate(p.kind, p.bytes, p.words, kTrnTexConstCount, kTrnTexConstNames);
    }
    return tex->programs[k];
}

HGrMaterial FromFile(const TrnTexState* tex, uint32_t first, const HGrTexture* textures) {
    const TrnTexFileData& f = kTrnTexFiles[first + (tex->option ? 1 : 0)];
    return GrMaterialCreateFromData(f.bytes, f.data, f.textures, textures, 0, nullptr, 0);
}

HGrMaterial FromFileExact(uint32_t file, const HGrTexture* textures) {
    const TrnTexFileData& f = kTrnTexFiles[file];
    return GrMaterialCreateFromData(f.bytes, f.data, f.textures, textures, 0, nullptr, 0);
}

// Offers a program-built material of a kind to the device while the kind
// is on trial; none when the kind is refused now or was refused before.
HGrMaterial Trial(TrnTexState* tex, uint32_t kind, HGrMaterial material) {
    uint8_t& state = tex->trial[kind];
    if (state & kTrnTrialTry) {
        const bool works = material && GrDevicePrepareMaterial(nullptr, material) != 0;
        state = works ? kTrnTrialWorks : 0;
        if (!works) {
            LogMsgA(LOG_LEVEL_NOTICE, "Terrain: the device refused material kind %u; using the next choice", kind);
            if (material) HandleClose(material);
            return nullptr;
        }
        return material;
    }
    if (state & kTrnTrialWorks) return material;
    if (material) HandleClose(material);
    return nullptr;
}

// Whether a kind may still be built (on trial, or known to work).
bool Open(const TrnTexState* tex, uint32_t kind) { return tex->trial[kind] & (kTrnTrialTry | kTrnTrialWorks); }

HGrMaterial Stages(uint32_t n, const HGrTexture* textures, const int32_t* ops, const int32_t* sets) {
    uint32_t stageFlags[4];
    for (uint32_t k = 0; k < n; ++k) stageFlags[k] = TrnTexStageSampling() | kLitStageOps;
    return GrMaterialCreate(n, textures, ops, stageFlags, sets, nullptr, kLitFlags, 0);
}

HGrMaterial AtlasStages(const HGrTexture atlas) {
    const HGrTexture textures[3] = {atlas, atlas, atlas};
    const int32_t    ops[3] = {kOpSelect, kOpBlendAlpha, kOpBlendAlpha};
    const uint32_t   stage = TrnTexStageSampling() | kLitStageOps;
    const uint32_t   flags[3] = {stage, stage, stage};
    return GrMaterialCreate(3, textures, ops, flags, kDetailSets, nullptr, kLitFlags, 0);
}

HGrMaterial Normal(TrnTexState* tex, const Choice& c, uint32_t caps) {
    if (c.detail) {
        const HGrTexture four[4] = {c.base, c.base, c.base, c.lightMap};
        if (!(caps & kCapPrograms)) return FromFile(tex, kTrnFileDetail, four);
        if (Open(tex, kTrnTrialDetail) && (caps & kCapPixel) && (caps & kCapVertex2)) {
            const HGrMaterialProgram pixel = Program(tex, kTrnProgLayers);
            const uint32_t count = 4;
            const int32_t  blend = 0;
            const uint32_t stage = TrnTexStageSampling();
            const uint32_t flags[4] = {stage, stage, stage, stage};
            HGrMaterial m = Trial(tex, kTrnTrialDetail,
                                  GrMaterialCreateFromPrograms(1, &pixel, nullptr, &count, four, flags, kDetailSets, nullptr,
                                                               &blend, kLitFlags, kSortOpaque));
            if (m) return m;
        }
        if (Open(tex, kTrnTrialDetailAlt)) {
            // the layers over each other by their alphas, times the lit
            // vertex colour, then the light map's darkness toward the
            // shadow colour it carries
            const HGrTexture five[5] = {c.base, c.base, c.base, nullptr, c.lightMap};
            const int32_t    blend = 0;
            const uint32_t   count = 5;
            const int32_t    args[5] = {0x3, 0x3, 0x3, 0x10, 0x3};
            const int32_t    colour[5] = {kOpSelect, kOpBlendAlpha, kOpBlendAlpha, kOpModulate, kOpBlendAlpha};
            const int32_t    alpha[5] = {16, 16, 16, 16, 16};
            const uint32_t   stage = TrnTexStageSampling();
            const uint32_t   flags[5] = {stage, stage, stage, stage, stage};
            const int32_t    sets[5] = {0, 1, 2, 0, 3};
            HGrMaterial m = Trial(tex, kTrnTrialDetailAlt,
                                  GrMaterialCreateFromProgramData(1, &blend, &count, 5, args, five, colour, alpha, flags,
                                                                  sets, nullptr, kLitFlags, kSortOpaque));
            if (m) return m;
        }
        return AtlasStages(c.base);
    }
    const HGrTexture two[2] = {c.base, c.lightMap};
    if (!(caps & kCapPrograms)) return FromFile(tex, kTrnFileBaked, two);
    if (Open(tex, kTrnTrialBaked) && (caps & kCapPixel) && (caps & kCapVertex2)) {
        const HGrMaterialProgram pixel = Program(tex, kTrnProgBaked);
        const uint32_t count = 2;
        const int32_t  blend = 0;
        const uint32_t stage = TrnTexStageSampling();
        const uint32_t flags[2] = {stage, stage};
        const int32_t  coords[2] = {0, 0};  // one coordinate set for both
        HGrMaterial m = Trial(tex, kTrnTrialBaked,
                              GrMaterialCreateFromPrograms(1, &pixel, nullptr, &count, two, flags, coords, nullptr,
                                                           &blend, kLitFlags, kSortOpaque));
        if (m) return m;
    }
    const int32_t op = kOpSelect;
    return Stages(1, &c.base, &op, nullptr);
}

// The layers (or the chunk texture) with the overlay or the solid texture
// laid over them by its alpha.
HGrMaterial WithOverlay(const Choice& c, HGrTexture over) {
    if (c.detail) {
        const HGrTexture textures[4] = {c.base, c.base, c.base, over};
        const int32_t    ops[4] = {kOpSelect, kOpBlendAlpha, kOpBlendAlpha, kOpBlendAlpha};
        return Stages(4, textures, ops, kDetailSets);
    }
    const HGrTexture textures[2] = {c.base, over};
    const int32_t    ops[2] = {kOpSelect, kOpBlendAlpha};
    return Stages(2, textures, ops, nullptr);
}

HGrTexture ShinyTexture(TrnTexState* tex, bool detail) {
    if (tex->shinyTexture) return tex->shinyTexture;
    Handle& standIn = tex->shinyStandIn[detail ? 0 : 1];
    // colour words are alpha, red, green, blue
    if (!standIn) standIn = GrTexCreateSolid(detail ? 0xFF0000FFu : 0xFF8080FFu);
    return standIn;
}

// The two-pass shiny materials: the layers (or baked) program, then the
// reflection pass added over it.
HGrMaterial ShinyPrograms(TrnTexState* tex, const Choice& c, bool bumped, HGrTexture normalMap) {
    const HGrMaterialProgram pixel[2] = {Program(tex, c.detail ? kTrnProgLayers : kTrnProgBaked),
                                         Program(tex, bumped ? kTrnProgBumped : kTrnProgReflect)};
    const HGrMaterialProgram vertex[2] = {nullptr, Program(tex, bumped ? kTrnProgBumpedVs : kTrnProgReflectVs)};
    HGrTexture textures[8];
    uint32_t   n = 0;
    if (c.detail) textures[n++] = c.base, textures[n++] = c.base, textures[n++] = c.base;
    else textures[n++] = c.base;
    textures[n++] = c.lightMap;
    const uint32_t first = n;
    if (bumped) {
        // the normal map on stage 0; stages 1 and 2 carry the frame rows and
        // sample nothing; the cube map on stage 3
        textures[n++] = normalMap;
        textures[n++] = c.cube;
        textures[n++] = c.cube;
    }
    textures[n++] = c.cube;
    const uint32_t counts[2] = {first, n - first};
    uint32_t       flags[8];
    int32_t        coords[8];
    for (uint32_t k = 0; k < n; ++k) {
        flags[k] = TrnTexStageSampling();
        coords[k] = k >= first ? int32_t(k - first) : c.detail ? int32_t(k) : 0;
    }
    const int32_t blend[2] = {0, 3};
    return GrMaterialCreateFromPrograms(2, pixel, vertex, counts, textures, flags, coords, nullptr, blend, kLitFlags,
                                        kSortOpaque);
}

HGrMaterial Shiny(TrnTexState* tex, const Choice& c, uint32_t caps) {
    const bool both = (caps & kCapPixel) && (caps & kCapVertex);
    if (tex->quality > 2) {
        if (!both) return Normal(tex, c, caps);
        const HGrTexture shiny = ShinyTexture(tex, c.detail);
        HGrMaterial      m = nullptr;
        if (caps & kCapPrograms) {
            m = ShinyPrograms(tex, c, true, shiny);
        } else if (c.detail) {
            const HGrTexture six[6] = {c.base, c.base, c.base, c.lightMap, c.cube, shiny};
            m = FromFileExact(kTrnFileDetailShiny6, six);
        } else {
            const HGrTexture four[4] = {c.base, c.lightMap, c.cube, shiny};
            m = FromFileExact(kTrnFileBakedShiny4, four);
        }
        if (m) return m;
    }
    if (both) {
        HGrMaterial m = nullptr;
        if (caps & kCapPrograms) {
            m = ShinyPrograms(tex, c, false, nullptr);
        } else if (c.detail) {
            const HGrTexture five[5] = {c.base, c.base, c.base, c.lightMap, c.cube};
            m = FromFileExact(kTrnFileDetailShiny5, five);
        } else {
            const HGrTexture three[3] = {c.base, c.lightMap, c.cube};
            m = FromFileExact(kTrnFileBakedShiny3, three);
        }
        if (m) return m;
    }
    return Normal(tex, c, caps);
}

HGrTexture SolidTexture(TrnTexState* tex) {
    if (!tex->solidTexture) tex->solidTexture = GrTexCreateSolid(0);  // fully transparent black
    return tex->solidTexture;
}

bool IsShiny(const TrnTexState* tex, const TerrainChunk* chunk) {
    return tex->shinyStrength != 0 && !(-chunk->maxHeight > tex->shinyHeight);
}

HGrMaterial Choose(Terrain* t, TerrainChunk* chunk, Choice c) {
    TrnTexState*   tex = &t->tex;
    const uint32_t caps = Caps();
    const bool     shiny = IsShiny(tex, chunk);
    if (shiny && (tex->mode == 0 || tex->mode == 2) && g_cubeSource) {
        const float corner[3] = {chunk->originX, chunk->originY, chunk->maxHeight};
        c.cube = g_cubeSource(corner);
    }
    const bool reflect = shiny && c.cube;
    switch (tex->mode) {
    case 1: return WithOverlay(c, tex->overlay ? tex->overlay : SolidTexture(tex));
    case 2:
        if (reflect) return WithOverlay(c, SolidTexture(tex));
        return Normal(tex, c, caps);
    case 3: return WithOverlay(c, SolidTexture(tex));
    case 4: {
        if (c.detail) {
            const HGrTexture four[4] = {c.base, c.base, c.base, c.lightMap};
            return FromFile(tex, kTrnFileDetailAlt, four);
        }
        const HGrTexture two[2] = {c.base, c.lightMap};
        return FromFile(tex, kTrnFileBakedAlt, two);
    }
    default: return reflect ? Shiny(tex, c, caps) : Normal(tex, c, caps);
    }
}

// The light image becomes the chunk's light map (DXT5, its whole chain).
HGrTexture HandOverLightMap(TrnTexState* tex, TerrainChunk* chunk) {
    TrnTexLightWork& w = tex->light;
    if (!w.image) return nullptr;
    const ImgSize side{256u >> w.level, 256u >> w.level};
    HGrTexture    lightMap = GrTextureCreate(w.image, IMG_FMT_DXT5, side, GrImageCalcLevelCount(side), GR_TEXTURE_ADOPT);
    w.image = nullptr;
    TrnChunkSetLightMap(chunk, lightMap);
    return lightMap;
}

}  // namespace

void TrnTexSetCubeMapSource(TrnTexCubeSource source) { g_cubeSource = source; }

Handle TrnTexEndDetail(Terrain* t, TerrainChunk* chunk) {
    ASSERT_AT(chunk && chunk->textureLevel == 0, kSource, __LINE__);
    if (!TrnUpdateCharge(t, kDetailCost)) return nullptr;
    TrnTexState* tex = &t->tex;
    HGrTexture   lightMap = HandOverLightMap(tex, chunk);
    HGrMaterial  material = Choose(t, chunk, {true, TrnTexAtlasTexture(tex), lightMap ? lightMap : SolidTexture(tex), nullptr});
    if (lightMap) HandleClose(lightMap);
    ++tex->materialsBuilt;
    return material;
}

Handle TrnTexEndBaked(Terrain* t, TerrainChunk* chunk) {
    ASSERT_AT(chunk && chunk->textureLevel >= 0 && chunk->textureLevel <= 3, kSource, __LINE__);
    const uint32_t cost = kBakedCost[chunk->textureLevel];
    if (t->update.budget < int32_t(std::min(cost, 1000u))) return nullptr;
    t->update.budget -= int32_t(cost);  // may go below zero, which ends the run
    TrnTexState* tex = &t->tex;
    ASSERT_AT(tex->bakeImage, kSource, __LINE__);
    const ImgSize side{1024u >> tex->bakeLevel, 1024u >> tex->bakeLevel};
    HGrTexture    texture = GrTextureCreate(tex->bakeImage, IMG_FMT_DXT1, side, GrImageCalcLevelCount(side), 17);
    tex->bakeImage = nullptr;
    HGrTexture  lightMap = HandOverLightMap(tex, chunk);
    HGrMaterial material = Choose(t, chunk, {false, texture, lightMap ? lightMap : SolidTexture(tex), nullptr});
    if (lightMap) HandleClose(lightMap);
    HandleClose(texture);
    ++tex->materialsBuilt;
    return material;
}
