/*
 * Keeps the texturing settings and gives each chunk a single-colour material. TrnTexInit sets
 * defaults, the setters copy in names and numbers, and the prepare, blend and encode steps do no
 * work. An image left in `tex.light` is either turned into the chunk's light map by
 * TrnTexBuildMaterial or released by TrnTexDropWork; both clear the pointer, so it is used up only
 * once.
 */
#include "Engine/Terrain/TrnPlaceholder.h"

#include <cmath>

#include "Base/rtl/Mem.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Terrain/Trn.h"


void TrnTexInit(TrnTexState* tex, uint32_t quality) {
    // This overwrites the light work without releasing it, so a state that still holds some must
    // go through TrnTexDestroy first.
    tex->light = TrnTexLightWork{};
    ArrayDestroy(&tex->shinyName);
    ArrayDestroy(&tex->textureFiles);
    tex->option = 0;
    tex->mode = 0;
    tex->shadowColor = 0;
    tex->shinyStrength = tex->shinyScale = tex->normalScale = tex->shinyHeight = 0;
    tex->textureFileCount = 0;
    tex->quality = quality;
    tex->ambient = 0.55f;
    tex->diffuse = 0.7f;
    tex->sunElevation = 0.6981317f;
    // The cosine and sine are cached from sunElevation, 40 degrees in radians, and must be renewed
    // whenever it changes.
    tex->sunCos = std::cos(tex->sunElevation);
    tex->sunSin = std::sin(tex->sunElevation);
}
void TrnTexSetQuality(TrnTexState* tex, uint32_t quality) { tex->quality = quality; }
void TrnTexDestroy(TrnTexState* tex) {
    TrnTexLightWorkFree(&tex->light);
    ArrayDestroy(&tex->shinyName);
    ArrayDestroy(&tex->textureFiles);
    tex->textureFileCount = 0;
}

void TrnTexSetShiny(TrnTexState* tex, const char16_t* name, float strength, float scale, float normalScale,
                    float height) {
    if (name) {
        uint32_t n = 0;
        while (name[n]) ++n;
        // The count includes the terminator, so "ab" takes 3 units and an empty name 1.
        ArrayAdjustSize(&tex->shinyName, n + 1, n + 1);
        for (uint32_t k = 0; k <= n; ++k) tex->shinyName[k] = name[k];
    }
    tex->shinyStrength = strength;
    tex->shinyScale = scale;
    tex->normalScale = normalScale;
    tex->shinyHeight = height;
}

// `units` counts characters with every terminator, `count` the names: "a" and "bc" make 5 units
// and 2 names. The two are not checked against each other.
void TrnTexSetTextureFiles(TrnTexState* tex, const char16_t* names, uint32_t units, uint32_t count) {
    ArrayAdjustSize(&tex->textureFiles, units, units);
    for (uint32_t k = 0; k < units; ++k) tex->textureFiles[k] = names[k];
    tex->textureFileCount = count;
}

// The texturing steps finish at once and the chunk's material is one plain
// colour: the shader path for high-detail chunks and the baked texture for
// the others come with the texturing module.
void TrnTexPrepareChunk(TrnTexState*, Terrain*, uint32_t, uint32_t) {}
void TrnTexBlendCell(TrnTexState*, uint32_t, uint32_t, const uint8_t*, uint8_t, TrnHighVertex*) {}
bool TrnTexBlendStep(Terrain*, TerrainChunk*, uint32_t*) { return true; }
bool TrnTexEncodeStep(Terrain*, TerrainChunk*, uint32_t*) { return true; }
void TrnTexForgetChunk(TrnTexState*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void TrnTexDropWork(TrnTexState* tex) {
    if (tex->light.image) GrImageFreeBits(tex->light.image);
    tex->light.image = nullptr;
}

// The light image becomes the chunk's light map (DXT5, its whole chain).
Handle TrnTexBuildMaterial(Terrain* terrain, TerrainChunk* chunk) {
    if (TrnTexLightWork& w = terrain->tex.light; w.image) {
        // Each level halves the side: level 0 gives 256, level 2 gives 64.
        const ImgSize side{256u >> w.level, 256u >> w.level};
        HGrTexture    lightMap = GrTextureCreate(w.image, IMG_FMT_DXT5, side, GrImageCalcLevelCount(side), 1);
        // Cleared so that TrnTexDropWork cannot free bits already handed to the texture.
        w.image = nullptr;
        TrnChunkSetLightMap(chunk, lightMap);
        HandleClose(lightMap);
    }
    const uint32_t colour = (chunk->flags & kTrnChunkHighDetail) ? 0xFF608040u : 0xFF406030u;
    HGrTexture     texture = GrBuildColorTexture(colour, 0);
    const int32_t  op = 0;
    HGrMaterial    material = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, 0, 0);
    HandleClose(texture);
    ++terrain->tex.materialsBuilt;
    return material;
}
