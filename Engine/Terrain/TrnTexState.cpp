// Creation and destruction of the texturing state, and the work it drops.
#include "Engine/Terrain/TrnTex.h"

#include <cmath>

#include "Base/rtl/Mem.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnDxt.h"
#include "Engine/Terrain/TrnTexFile.h"


// The state has to be empty or have gone through TrnTexDestroy: handles, images and programs are
// overwritten here without being closed.
void TrnTexInit(TrnTexState* tex, uint32_t quality) {
    tex->light = TrnTexLightWork{};
    tex->atlas = TrnTexAtlas{};
    tex->overlay = nullptr;
    tex->shinyTexture = nullptr;
    tex->shinyStandIn[0] = tex->shinyStandIn[1] = nullptr;
    // the solid texture exists only on the interactive context
    tex->solidTexture = PropIsInteractive() ? GrTexCreateSolid(0) : nullptr;
    for (uint8_t& t : tex->trial) t = kTrnTrialTry;
    for (Handle& p : tex->programs) p = nullptr;
    tex->solid = nullptr;
    // A column of -1 means that no corner orders are cached; the signed comparison in
    // TrnTexForgetChunk keeps it from matching a rectangle.
    tex->orderColumn = tex->orderRow = -1;
    tex->bakeImage = nullptr;
    tex->bakeLevel = 0;
    tex->fourKeyCells = tex->missingLayers = tex->bakeMissing = 0;
    TrnDxtInitTables();
    TrnTexSetFiles(tex, 0, nullptr);
    ArrayDestroy(&tex->shinyName);
    ArrayDestroy(&tex->textureFiles);
    tex->option = 0;
    tex->mode = 0;
    tex->shadowColor = 0;
    tex->shinyStrength = tex->shinyScale = tex->shinyHeight = 0;
    tex->normalScale = 1.0f;
    tex->textureFileCount = 0;
    TrnTexSetQuality(tex, quality);
    tex->ambient = 0.55f;
    tex->diffuse = 0.7f;
    tex->sunElevation = 0.6981317f;
    // Cosine and sine are derived from the elevation in radians and have to be set again with it.
    tex->sunCos = std::cos(tex->sunElevation);
    tex->sunSin = std::sin(tex->sunElevation);
}
void TrnTexDestroy(TrnTexState* tex) {
    TrnTexLightWorkFree(&tex->light);
    TrnTexAtlasFree(&tex->atlas);
    if (tex->overlay) HandleClose(tex->overlay);
    tex->overlay = nullptr;
    if (tex->shinyTexture) HandleClose(tex->shinyTexture);
    tex->shinyTexture = nullptr;
    if (tex->solidTexture) HandleClose(tex->solidTexture);
    tex->solidTexture = nullptr;
    for (Handle& h : tex->shinyStandIn) {
        if (h) HandleClose(h);
        h = nullptr;
    }
    for (Handle& p : tex->programs) {
        if (p) HandleClose(p);
        p = nullptr;
    }
    TrnTexDropWork(tex);
    for (TrnTexFile* t : tex->loaded) delete t;
    delete tex->solid;
    tex->solid = nullptr;
    ArrayDestroy(&tex->loaded);
    ArrayDestroy(&tex->layers);
    ArrayDestroy(&tex->layerColours);
    ArrayDestroy(&tex->shinyName);
    ArrayDestroy(&tex->textureFiles);
    tex->textureFileCount = 0;
}


// `names` holds `count` strings back to back, each ended by a zero, in `units` characters. For
// "a", "bc" that is 5 units: the first starts at 0, the scan stops on the zero at 1 and steps past
// it, so the second starts at 2. `count` must not exceed the strings present.
void TrnTexSetTextureFiles(TrnTexState* tex, const char16_t* names, uint32_t units, uint32_t count) {
    ArrayAdjustSize(&tex->textureFiles, units, units);
    for (uint32_t k = 0; k < units; ++k) tex->textureFiles[k] = names[k];
    tex->textureFileCount = count;
    Array<const char16_t*> list;
    for (uint32_t k = 0, at = 0; k < count; ++k) {
        // The pointers lead into textureFiles, so that array must have its final size before the
        // list is built.
        ArrayAdd(&list, static_cast<const char16_t*>(tex->textureFiles.data + at));
        while (at < units && tex->textureFiles[at]) ++at;
        ++at;
    }
    TrnTexSetFiles(tex, count, list.data);
    ArrayDestroy(&list);
}

// Released chunks in [c0, c1) x [r0, r1) lose the cached corner orders.
void TrnTexForgetChunk(TrnTexState* tex, uint32_t c0, uint32_t r0, uint32_t c1, uint32_t r1) {
    if (tex->orderColumn >= int32_t(c0) && tex->orderColumn < int32_t(c1) && tex->orderRow >= int32_t(r0) &&
        tex->orderRow < int32_t(r1))
        tex->orderColumn = tex->orderRow = -1;
}
// Gives up the images of a texture task that will not finish. Clearing bakeImage matters beyond
// the memory: the last texture stage picks the baked ending by it, so a leftover image would send
// the next high-detail chunk down the wrong path.
void TrnTexDropWork(TrnTexState* tex) {
    if (tex->light.image) GrImageFreeBits(tex->light.image);
    tex->light.image = nullptr;
    if (tex->bakeImage) GrImageFreeBits(tex->bakeImage);
    tex->bakeImage = nullptr;
}

