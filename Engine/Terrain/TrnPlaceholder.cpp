#include "Engine/Terrain/TrnPlaceholder.h"

#include <cmath>

#include "Base/rtl/Mem.h"

namespace {
constexpr uint32_t kTreeBitBytes = 64;
}

void TrnTaskInit(TrnTaskLists* lists) { lists->current = 5; }
void TrnTaskDestroy(TrnTaskLists* lists) { lists->current = 5; }

void TrnUpdateInit(TrnUpdateState* update) { *update = TrnUpdateState{}; }
void TrnUpdateRequestRect(TrnUpdateState* update, uint32_t) { ++update->requests; }
void TrnUpdateFlush(TrnUpdateState* update) { ++update->flushes; }
void TrnUpdateDestroy(TrnUpdateState* update) { TrnUpdateFlush(update); }

void TrnTexInit(TrnTexState* tex, uint32_t quality) {
    *tex = TrnTexState{};
    tex->quality = quality;
    tex->ambient = 0.55f;
    tex->diffuse = 0.7f;
    tex->sunElevation = 0.6981317f;
    tex->sunCos = std::cos(tex->sunElevation);
    tex->sunSin = std::sin(tex->sunElevation);
}
void TrnTexSetQuality(TrnTexState* tex, uint32_t quality) { tex->quality = quality; }
void TrnTexDestroy(TrnTexState*) {}

void ChunkLodTreeInit(ChunkLodTree* tree) {
    if (!tree->bits) tree->bits = static_cast<uint8_t*>(MEM_ALLOCZ(kTreeBitBytes));
    tree->chain = 0;
    tree->bits[0] = 255;
}
void ChunkLodTreeFreeBits(ChunkLodTree* tree) {
    MemFree(tree->bits);
    tree->bits = nullptr;
}
