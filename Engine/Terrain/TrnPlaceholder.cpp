#include "Engine/Terrain/TrnPlaceholder.h"

#include <cmath>

#include "Base/rtl/Mem.h"

void TrnTaskInit(TrnTaskLists* lists) { lists->current = 5; }
void TrnTaskDestroy(TrnTaskLists* lists) { lists->current = 5; }

void TrnUpdateInit(TrnUpdateState* update) { *update = TrnUpdateState{}; }
void TrnUpdateSetViewDistance(TrnUpdateState* update, float distance) { update->viewDistance = distance; }
void TrnUpdateRefreshRect(TrnUpdateState* update, uint32_t flags) {
    if (flags == 2) ++update->relights;
}
void TrnUpdateRequestRect(TrnUpdateState* update, uint32_t) { ++update->requests; }
void TrnUpdateFlush(TrnUpdateState* update) { ++update->flushes; }
void TrnUpdateDestroy(TrnUpdateState* update) { TrnUpdateFlush(update); }

void TrnTexInit(TrnTexState* tex, uint32_t quality) {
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
    tex->sunCos = std::cos(tex->sunElevation);
    tex->sunSin = std::sin(tex->sunElevation);
}
void TrnTexSetQuality(TrnTexState* tex, uint32_t quality) { tex->quality = quality; }
void TrnTexDestroy(TrnTexState* tex) {
    ArrayDestroy(&tex->shinyName);
    ArrayDestroy(&tex->textureFiles);
    tex->textureFileCount = 0;
}

void TrnTexSetShiny(TrnTexState* tex, const char16_t* name, float strength, float scale, float normalScale,
                    float height) {
    if (name) {
        uint32_t n = 0;
        while (name[n]) ++n;
        ArrayAdjustSize(&tex->shinyName, n + 1, n + 1);
        for (uint32_t k = 0; k <= n; ++k) tex->shinyName[k] = name[k];
    }
    tex->shinyStrength = strength;
    tex->shinyScale = scale;
    tex->normalScale = normalScale;
    tex->shinyHeight = height;
}

void TrnTexSetTextureFiles(TrnTexState* tex, const char16_t* names, uint32_t units, uint32_t count) {
    ArrayAdjustSize(&tex->textureFiles, units, units);
    for (uint32_t k = 0; k < units; ++k) tex->textureFiles[k] = names[k];
    tex->textureFileCount = count;
}
