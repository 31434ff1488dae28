// Band layout of a text line: the visible pixel rectangle of a text cut into
// strips of at most 256 columns that share one column with their neighbour,
// the 8-bit coverage buffer a band is rasterised into, the pages the bands
// are stacked on, and the quad geometry of a text model (one quad per band).
#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Gr/FntRle.h"

struct FntRect {
    int32_t left, top, right, bottom;  // right and bottom exclusive
};

struct FntPageSize {
    uint32_t width, height;
};

struct FntBandLayout {
    FntRect visible{};       // empty: left >= right
    uint32_t textWidth = 0;  // font pixels of the whole text
    uint32_t textHeight = 0;
    uint32_t W = 0, H = 0;   // band buffer size (powers of two, 4..256)
    uint32_t levels = 0;     // levels of the band buffer's chain
    std::vector<uint8_t> block;     // every level of the chain
    std::vector<uint8_t*> level;    // pointer table into block
    uint32_t bandCount = 0;
    uint32_t rowsPerPage = 0;       // bands per page (256 / H)
    uint32_t pageCount = 0;
    FntPageSize lastPage{};
};

struct FntPoint2 {
    float x, y;
};
struct FntPoint3 {
    float x, y, z;
};
struct FntClip {
    float x0, y0, x1, y1;
};

// Lays out a text of w x h font pixels at pos (y up: the first row lies at
// pos.y + size) against the clip rectangle. False when nothing is visible.
// The band buffer is cleared unless `clear` is false (a caller that clears
// level 0 before each band it rasterises).
bool FntBandLayoutInit(FntBandLayout* l, FntPoint2 pos, const FntClip& clip, float size, uint32_t w, uint32_t h,
                       bool clear = true);
// Columns [left, right) and rows [top, bottom) of band k in text pixels;
// false when there is no band k.
bool FntBandRect(const FntBandLayout* l, uint32_t k, FntRect* out);
// Page of band k and its row offset in the page.
uint32_t    FntBandPage(const FntBandLayout* l, uint32_t k, uint32_t* rowOffset);
FntPageSize FntBandPageSize(const FntBandLayout* l, uint32_t page);
// Index of the first band of a page.
uint32_t    FntBandPageFirst(const FntBandLayout* l, uint32_t page);

// Clears level 0 of the band buffer.
void FntBandClear(FntBandLayout* l);
// Combines a glyph's coverage into the band buffer by maximum. originX is the
// glyph origin in band columns (may be negative), the clip is the band's
// (leftSkip, top row, right limit, bottom row) in glyph space:
// rows [bandTop, bandBottom) of the text, columns [0, bandWidth) of the
// band. False when the record is damaged.
bool FntBandBlit(FntBandLayout* l, int32_t originX, int32_t bandTop, int32_t bandBottom, uint32_t bandWidth,
                 const uint8_t* data, size_t size, uint32_t offset);

// Vertices of a text quad: position and page-relative texture coordinates.
struct FntVertex {
    float x, y, z;
    float u, v;
};
static_assert(sizeof(FntVertex) == 20, "position and one texture set");

// One quad per band: 4 vertices and 6 indices each, indices restarting at 0
// on every page; pageStart[p] = first vertex index of page p's quads.
void FntGeoBuild(FntPoint3 pos, const FntClip& clip, float size, const FntBandLayout* l,
                 std::vector<FntVertex>* vertices, std::vector<uint16_t>* indices,
                 std::vector<uint32_t>* pageStart);
