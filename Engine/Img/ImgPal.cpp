// Palette lookup tables: nearest opaque palette colour for every "RGB 565"
// code, found through a coarse grid of overlapping cells.
#include "Engine/Img/ImgPal.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Mem.h"

#include <cstring>

namespace {

constexpr uint32_t kCellsPerSide = 15;
constexpr uint32_t kCells = kCellsPerSide * kCellsPerSide * kCellsPerSide;  // 3375
constexpr uint32_t kPoolNodes = 256 * 8 + kCells;
constexpr int16_t kEnd = -1;

struct Node {
    int16_t next;
    uint8_t entry;
};

// Build-time structures, freed before the build returns.
struct Builder {
    int32_t square[256][256];  // (a - b)^2
    int16_t cell[kCells];      // list heads
    Node pool[kPoolNodes];
    uint32_t used;

    void Push(uint32_t c, uint32_t entry) {
        ASSERT(used < kPoolNodes);
        pool[used] = Node{cell[c], uint8_t(entry)};
        cell[c] = int16_t(used++);
    }
};

inline uint32_t Channel(uint32_t colour, uint32_t shift) { return (colour >> shift) & 0xFF; }
inline bool Opaque(uint32_t colour) { return (colour >> 24) >= 128; }

inline uint32_t CellIndex(uint32_t r, uint32_t g, uint32_t b) {
    return (r * kCellsPerSide + g) * kCellsPerSide + b;
}

// The cell whose centre (16k + 16) is nearest to an 8-bit value.
inline uint32_t NearestCell(uint32_t v) {
    return ((v + 8) >> 4) - (v > 7 ? 1 : 0) - (v > 247 ? 1 : 0);
}

}  // namespace

ImgPaletteIndex* ImgPalBuildLookup(const uint32_t* palette) {
    ASSERT(palette);
    auto* table = static_cast<ImgPaletteIndex*>(MemAlloc(sizeof(ImgPaletteIndex), 0, __FILE__, __LINE__));
    auto* b = static_cast<Builder*>(MemAlloc(sizeof(Builder), 0, __FILE__, __LINE__));

    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c)
            b->square[a][c] = (a - c) * (a - c);
    for (uint32_t c = 0; c < kCells; ++c)
        b->cell[c] = kEnd;
    b->used = 0;

    // Byte 65536: the first entry of the lowest alpha.
    uint32_t transparent = 0;
    for (uint32_t i = 1; i < 256; ++i)
        if ((palette[i] >> 24) < (palette[transparent] >> 24))
            transparent = i;

    // Every opaque entry joins the one or two cells per channel that cover it.
    bool anyOpaque = false;
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t p = palette[i];
        if (!Opaque(p))
            continue;
        anyOpaque = true;
        uint32_t cells[3][2];
        uint32_t n[3];
        const uint32_t v[3] = {Channel(p, 16), Channel(p, 8), Channel(p, 0)};
        for (int ch = 0; ch < 3; ++ch) {
            n[ch] = 0;
            if (v[ch] > 15)
                cells[ch][n[ch]++] = v[ch] / 16 - 1;
            if (v[ch] < 240)
                cells[ch][n[ch]++] = v[ch] / 16;
        }
        for (uint32_t r = 0; r < n[0]; ++r)
            for (uint32_t g = 0; g < n[1]; ++g)
                for (uint32_t bl = 0; bl < n[2]; ++bl)
                    b->Push(CellIndex(cells[0][r], cells[1][g], cells[2][bl]), i);
    }

    // An empty cell gets the single entry nearest to its centre (the later
    // entry on a tie). Without any opaque entry every cell stays empty.
    if (anyOpaque) {
        for (uint32_t c = kCells; c-- > 0;) {
            if (b->cell[c] != kEnd)
                continue;
            const uint32_t centre[3] = {16 * (c / (kCellsPerSide * kCellsPerSide)) + 16,
                                        16 * (c / kCellsPerSide % kCellsPerSide) + 16, 16 * (c % kCellsPerSide) + 16};
            int32_t best = INT32_MAX;
            uint32_t bestEntry = 0;
            for (uint32_t i = 0; i < 256; ++i) {
                const uint32_t p = palette[i];
                if (!Opaque(p))
                    continue;
                int32_t d = b->square[Channel(p, 16)][centre[0]] + b->square[Channel(p, 8)][centre[1]] +
                            b->square[Channel(p, 0)][centre[2]];
                if (d <= best) {
                    best = d;
                    bestEntry = i;
                }
            }
            b->Push(c, bestEntry);
        }
    }

    for (uint32_t code = 0; code < 65536; ++code) {
        const uint32_t r5 = code >> 11, g6 = (code >> 5) & 0x3F, b5 = code & 0x1F;
        const uint32_t r = (r5 << 3) | (r5 >> 2), g = (g6 << 2) | (g6 >> 4), bl = (b5 << 3) | (b5 >> 2);
        int16_t node = b->cell[CellIndex(NearestCell(r), NearestCell(g), NearestCell(bl))];
        if (node == kEnd) {
            // A palette without opaque colours: every colour takes the transparent index.
            table->entry[code] = uint8_t(transparent);
            continue;
        }
        int32_t best = INT32_MAX;
        uint32_t bestEntry = 0;
        for (; node != kEnd; node = b->pool[node].next) {
            const uint32_t e = b->pool[node].entry;
            const uint32_t p = palette[e];
            int32_t d = b->square[Channel(p, 16)][r] + b->square[Channel(p, 8)][g] + b->square[Channel(p, 0)][bl];
            if (d <= best) {
                best = d;
                bestEntry = e;
            }
        }
        table->entry[code] = uint8_t(bestEntry);
    }
    table->entry[ImgPaletteIndex::kTransparent] = uint8_t(transparent);

    MemFree(b);
    return table;
}

void ImgPalFreeLookup(ImgPaletteIndex* table) {
    ASSERT(table);
    MemFree(table);
}

uint32_t ImgPaletteHasAlpha(const uint32_t* palette) {
    for (uint32_t i = 0; i < 256; ++i)
        if ((palette[i] >> 24) != 255)
            return 1;
    return 0;
}
