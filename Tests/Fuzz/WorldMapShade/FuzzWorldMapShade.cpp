// Fuzz target of the world map's explored-area shading over masks as the
// server sends them. Byte 0 picks the world row (also past the table),
// bytes 1 and 2 the mask's width (multiples of 32, now and then not) and
// height (multiples of 16), byte 3 the tiles shaded; the rest is the band
// stream. The character client decodes it; the shading then takes the mask
// only when it fits the row (else the row shows unexplored, logged) and must
// never read past it. Seeds in corpus/: streams of
// Tests/Client/State/fixtures/explored_map.py sized for rows 1, 3 and 5.
#include <cstdint>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Prop.h"
#include "Client/Const/ConstWorld.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliMap.h"
#include "Ui/Map/GmMapShade.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    PropBlock* block = PropCreate(PROP_FLAG_INTERACTIVE);
    ExeSetContext(block);
    CharCliGet();
    const WorldDef& w = *ConstWorldGet(data[0] % 12);
    const uint32_t  width = data[1] == 255 ? 40 : (data[1] % 40) * 32;
    const uint32_t  height = (data[2] % 40) * 16;
    CharCliExploredMapDecode(data + 4, uint32_t(size - 4), width, height);

    const uint32_t  s = w.detailColumns * 64 / w.overviewColumns;
    const GmMapMask mask = GmMapCurrentMask(w.detailColumns, w.detailRows, s, w.overviewColumns);
    if (mask.wordCount) {
        ASSERT(mask.width == w.detailColumns * 16 && mask.height == w.detailRows * 16);
        ASSERT(mask.wordCount >= size_t(mask.width / 32) * mask.height);
    }
    // Two detail tiles, the last one among them now and then.
    std::vector<GmMapShadeVertex> v(GM_MAP_TILE_VERTICES);
    std::vector<uint16_t>         idx(GM_MAP_TILE_INDICES);
    for (uint32_t k = 0; k < 2; ++k) {
        const uint32_t tx = (data[3] >> (4 * k) & 15) % w.detailColumns, ty = (data[3] >> (2 * k)) % w.detailRows;
        GmMapTileBuildVertices(512.f * float(tx), 512.f * float(ty), mask, 16 * tx, 16 * ty, v.data(), idx.data());
        for (const GmMapShadeVertex& x : v) ASSERT(x.c0 >= 0 && x.c0 <= 1);
    }
    // The whole overview's coverage, tile by tile, as the view shades it.
    const uint32_t       tw = s * w.overviewColumns, th = s * w.overviewRows;
    std::vector<uint8_t> blocks;
    for (uint32_t i = 0; i < w.overviewRows; ++i)
        for (uint32_t j = 0; j < w.overviewColumns; ++j) {
            GmMapBlockImage b;
            if (!GmMapOverviewBlockImage(i, j, s, tw, th, {0, 0, tw, th}, &b)) continue;
            ASSERT(b.left + b.width <= tw && b.top + b.height <= th);
            blocks.assign(size_t(b.width / 4) * (b.height / 4) * GM_MAP_DXT3_BLOCK_BYTES, 0);
            GmMapEncodeCoverageBlocks(mask, b.left, b.top, b.width, b.height, blocks.data());
        }
    ExeSetContext(nullptr);
    PropDestroy(block);
    return 0;
}
