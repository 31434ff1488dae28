// Texture sheets: one backing texture cut into rectangular cells on demand,
// each cell an ordinary HGrTexture on the backing texture; closing a cell's
// handle gives its rectangle back. The cells are placed by
// CIGrRectangleSheet, a partition tree in which every split makes two
// children and free halves merge again.
#pragma once
#include <cstdint>

#include "Base/rtl/List.h"
#include "Engine/Gr/GrTexture.h"

using HGrTextureSheet = Handle;

class CIGrRectangleSheet {
public:
    struct Node {
        uint32_t signature;
        Node*    parent;
        Node*    first;
        Node*    second;
        uint32_t inUse;
        uint32_t left, top, right, bottom;  // right and bottom exclusive
        // The widest, the tallest and the largest free leaf below (or the leaf
        // itself when free): a search skips subtrees where no leaf could hold the cell,
        // which never changes where a cell lands (a search that fails splits
        // nothing).
        uint32_t maxFreeWidth, maxFreeHeight;
        uint64_t maxFreeArea;
    };
    static constexpr uint32_t kSignature = 0xC4EE1C4E;

    CIGrRectangleSheet(uint32_t width, uint32_t height);
    ~CIGrRectangleSheet();
    CIGrRectangleSheet(const CIGrRectangleSheet&) = delete;
    CIGrRectangleSheet& operator=(const CIGrRectangleSheet&) = delete;

    // A leaf of exactly w x h now in use, or null when none fits.
    Node*    Alloc(uint32_t w, uint32_t h);
    uint32_t CanAlloc(uint32_t w, uint32_t h);
    void     Free(Node* node);

    uint64_t    TotalArea() const { return m_total; }
    uint64_t    FreeArea() const { return m_free; }
    const Node* Root() const { return m_root; }

private:
    Node* NewNode(Node* parent, uint32_t l, uint32_t t, uint32_t r, uint32_t b);
    void  FreeNode(Node* node);
    Node* Search(Node* node, uint32_t w, uint32_t h, bool trial);
    static void Refresh(Node* node);
    bool        KnownToFail(uint32_t w, uint32_t h) const;
    void        NoteFailure(uint32_t w, uint32_t h);

    uint64_t m_total;
    uint64_t m_free;
    Node*    m_root;
    struct Pool* m_pool;
    // Smallest sizes refused since the last cell was given back: a request
    // at least as wide and as tall fails too (allocations only take space).
    static constexpr uint32_t kRefusedKept = 16;
    uint32_t m_refused[kRefusedKept][2] = {};
    uint32_t m_refusedCount = 0;
};

// A sheet of "ARGB 8888" render-target cells.
HGrTextureSheet GrTextureSheetCreate(const ImgSize& size);
// A cell's handle and its rectangle {left, top, right, bottom}, or null when
// it does not fit.
HGrTexture      GrTextureSheetAlloc(HGrTextureSheet sheet, const ImgSize& size, uint32_t rect[4]);
uint32_t        GrTextureSheetCanAlloc(HGrTextureSheet sheet, const ImgSize& size);
uint32_t        GrTextureSheetIsFull(HGrTextureSheet sheet);
HGrTexture      GrTextureSheetGetTexture(HGrTextureSheet sheet);

// Engine-internal sheets with pixels copied into their cells (glyph fonts).
class GrTextureSheetObject;
GrTextureSheetObject* GrTextureSheetCreateInternal(const ImgSize& size, ImgFormat format, uint32_t flags);
void                  GrTextureSheetRelease(GrTextureSheetObject* sheet);
// The new cell's handle object holding one reference for the caller, or null.
CIGrTextureRef*       GrTextureSheetAllocPixels(GrTextureSheetObject* sheet, const ImgSize& size,
                                                const ImgLevels* pixels, ImgFormat format, const ImgSize& pixelSize,
                                                uint32_t levelCount, uint32_t rect[4]);
// The same for a single-level sheet whose caller writes the cell's pixels in
// place: the cell is marked for upload, *pixels points at its first pixel in
// the backing storage and *pitch is the storage's row length in bytes. The
// cell holds what was there before: the caller writes every pixel of it
// before the next upload.
CIGrTextureRef*       GrTextureSheetAllocInPlace(GrTextureSheetObject* sheet, const ImgSize& size, uint8_t** pixels,
                                                 uint32_t* pitch, uint32_t rect[4]);
// What the writer of an in-place cell says its pixels hold, as keys of the
// writer's own (count 0: nothing said). A cell given back keeps its tags with
// its rectangle; the next in-place cell of exactly that rectangle starts with
// them while no pixel of the rectangle was written since (no other cell
// overlapping it placed, no edit of the backing texture), else with none. A
// writer that finds the keys of what it is about to write may leave those
// pixels as they are.
constexpr uint32_t kGrSheetTagCount = 16;
struct GrSheetTags {
    uint32_t count = 0;
    uint64_t key[kGrSheetTagCount];
};
// AllocInPlace with the cell's tags (*tags stays the cell's until it is
// given back; the caller sets them after writing).
CIGrTextureRef*       GrTextureSheetAllocInPlace(GrTextureSheetObject* sheet, const ImgSize& size, uint8_t** pixels,
                                                 uint32_t* pitch, uint32_t rect[4], GrSheetTags** tags);
// Gives a cell back (the close callback of a cell's handle object).
void                  GrTextureSheetCellRelease(CIGrTextureRef* ref, void* cell);
// Cells given back to any sheet so far. Sheets only lose space otherwise, so
// a sheet that refused a size refuses it again until this count moves.
uint64_t              GrTextureSheetReturnCount();
// Texels not covered by a cell.
uint64_t              GrTextureSheetFreeArea(GrTextureSheetObject* sheet);
