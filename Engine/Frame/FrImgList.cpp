// Image lists: cells on shared texture sheets, one material per sheet.
#include "Engine/Frame/FrImgList.h"

#include <algorithm>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"

namespace {

// Hands out numbered cells, turns each number into a sheet and a pixel position by arithmetic
// alone, and makes textures and materials only when first needed. Writes go through BlitInto,
// which finds the place and has Sheet make the texture; draws go through FrameImageListGetCell,
// which builds the sheet's material from the textures present and keeps it. The two paths meet in
// the kept materials: a texture made later drops the material of its sheet number, and the next
// draw builds it again. A cell must be allocated, or come with the file, before it is written or
// drawn.
constexpr uint32_t kMaxSheet = 512;
constexpr uint32_t kSheetFlags = 0x70;

struct Stage {
    uint32_t                format = 0;
    int32_t                 op = 0;
    uint32_t                arg = 0;   // with 0x180 added
    std::vector<HGrTexture> sheets;    // by sheet number, null = not made yet
};

// Owns one reference to each texture and material in its vectors and closes them on destruction.
// Stages share the cell numbering: sheet n of both stages goes into the one material n.
class ImageList final : public HandleObject {
public:
    ~ImageList() override {
        for (Stage& s : stages)
            for (HGrTexture t : s.sheets)
                if (t) HandleClose(t);
        for (HGrMaterial m : materials)
            if (m) HandleClose(m);
    }
    std::vector<Stage>       stages;
    std::vector<HGrMaterial> materials;   // by sheet number
    uint32_t cellW = 0, cellH = 0, sheetW = 0, sheetH = 0;
    // The lowest number never given out. Cells in use are those below it that are not in
    // freeCells.
    uint32_t next = 0;
    std::vector<uint32_t> freeCells;
    uint32_t materialFlags = 0, sortOrder = 0;
    uint32_t materialBuilds = 0;

    // Whole cells only: a 64 wide sheet with 24 wide cells holds 2 per row and leaves 16 pixels
    // unused. Place divides by these counts, so a sheet must be at least one cell wide and high.
    uint32_t PerRow() const { return sheetW / cellW; }
    uint32_t PerSheet() const { return PerRow() * (sheetH / cellH); }
};

ImageList* Get(HFrameImageList h) {
    auto* l = HandleGetAs<ImageList>(h, 0);
    ASSERT(l != nullptr);
    return l;
}

// The smallest power of two not below v: 48 gives 64, 64 stays 64, and 0 gives 1.
uint32_t Pow2(uint32_t v) {
    uint32_t p = 1;
    while (p < v) p <<= 1;
    return p;
}

// Searches the free list from end to end, so the cost of each check grows with the number of freed
// cells.
bool IsCell(const ImageList* l, uint32_t cell) {
    return cell < l->next && std::find(l->freeCells.begin(), l->freeCells.end(), cell) == l->freeCells.end();
}

// Writing to a cell the list never gave out is the caller's error.
void CheckCell(const ImageList* l, uint32_t cell) { ASSERT(IsCell(l, cell)); }

// Cells that are drawn often come from data (an icon number, a control's
// cell): one past the list's end or freed is logged and drawn as nothing.
bool IsDrawableCell(const ImageList* l, uint32_t cell) {
    if (IsCell(l, cell)) return true;
    LOG_REPORTA(LOG_LEVEL_ERROR, "Frame: image list cell %u is not in use (the list has %u cells); nothing is drawn",
                cell, l->next);
    return false;
}

// Cells run left to right, then down, then on to the next sheet. With 16 x 16 cells on a 64 x 32
// sheet there are 4 per row and 8 per sheet, so cell 13 is number 5 on sheet 1, at x 16, y 16.
// Does not check that the cell is in use.
uint32_t Place(const ImageList* l, uint32_t cell, uint32_t* x, uint32_t* y) {
    const uint32_t per = l->PerSheet(), in = cell % per;
    *x = (in % l->PerRow()) * l->cellW;
    *y = (in / l->PerRow()) * l->cellH;
    return cell / per;
}

// Returns the stage's texture for a sheet number, making it on first use. The reference stays with
// the list, so callers must not close it.
HGrTexture Sheet(ImageList* l, uint32_t stage, uint32_t sheet) {
    Stage& s = l->stages[stage];
    if (s.sheets.size() <= sheet) s.sheets.resize(size_t(sheet) + 1, nullptr);
    if (!s.sheets[sheet]) {
        s.sheets[sheet] = GrTextureCreateEmpty(ImgFormat(s.format), ImgSize{l->sheetW, l->sheetH}, 0, kSheetFlags);
        // The kept material was built without this texture and would go on drawing without it.
        // References already handed out by FrameImageListGetCell stay with their holders and still
        // show the old set of textures.
        if (l->materials.size() > sheet && l->materials[sheet]) {
            HandleClose(l->materials[sheet]);
            l->materials[sheet] = nullptr;
        }
    }
    return s.sheets[sheet];
}

HFrameImageList Make(uint32_t format, int32_t op, uint32_t arg, uint32_t cw, uint32_t ch, uint32_t sw, uint32_t sh) {
    auto* l = new ImageList();
    Stage s;
    s.format = format;
    s.op = op;
    s.arg = arg + 0x180;
    l->stages.push_back(s);
    l->cellW = cw;
    l->cellH = ch;
    l->sheetW = sw;
    l->sheetH = sh;
    return HandleCreate(l, "HFrameImageList", 0);
}

// The common path of all writes. Nothing here clips to the cell: ox and oy plus the size of r must
// stay within the cell size, or neighbouring cells on the sheet are overwritten.
void BlitInto(ImageList* l, uint32_t cell, uint32_t ox, uint32_t oy, HGrTexture source, const ImgRect& r,
              uint32_t mode, uint32_t flags) {
    CheckCell(l, cell);
    ASSERT(source != nullptr);
    const uint32_t stage = (flags & FRAME_IMGLIST_STAGE1) ? 1 : 0;
    ASSERT(stage < l->stages.size());
    uint32_t x, y;
    const uint32_t sheet = Place(l, cell, &x, &y);
    HGrTexture target = Sheet(l, stage, sheet);
    GrTextureBltRect(target, ImgPoint{x + ox, y + oy}, source, r, mode, flags & FRAME_IMGLIST_BLEND);
}

}  // namespace

HFrameImageList FrameImageListCreate(uint32_t format, int32_t op, uint32_t arg, uint32_t cellWidth,
                                     uint32_t cellHeight) {
    ASSERT(cellWidth != 0 && cellHeight != 0);
    if (cellWidth > kMaxSheet || cellHeight > kMaxSheet) {
        // A sheet is at most 512 square and would hold no cell.
        LogMsg(LOG_LEVEL_ERROR,
               u"Frame: image list cells of %u x %u are larger than a %u x %u sheet; the list is not made.", cellWidth,
               cellHeight, kMaxSheet, kMaxSheet);
        return nullptr;
    }
    // Cells are at most 512 here, so the rounded size also stays within kMaxSheet.
    return Make(format, op, arg, cellWidth, cellHeight, Pow2(cellWidth), Pow2(cellHeight));
}

HFrameImageList FrameImageListCreateNamed(uint32_t format, int32_t op, uint32_t arg, uint32_t cellWidth,
                                          uint32_t cellHeight, uint32_t sheetWidth, uint32_t sheetHeight,
                                          const char16_t* imageFile, uint32_t cellsInFile) {
    ASSERT(imageFile != nullptr && cellWidth != 0 && cellHeight != 0);
    ASSERT(sheetWidth >= cellWidth && sheetHeight >= cellHeight);
    HFrameImageList h = Make(format, op, arg, cellWidth, cellHeight, sheetWidth, sheetHeight);
    ImageList* l = Get(h);
    // The file becomes sheet 0 of stage 0. Texture coordinates are worked out from the sheet size
    // passed in, not from the texture, so that size has to match the image.
    l->stages[0].sheets.push_back(GrTextureCreateFromFile(imageFile, kSheetFlags));
    // The file's cells count as in use from the start; with 10 of them the first allocation
    // returns 10.
    l->next = cellsInFile;
    return h;
}

// No material needs dropping here: the new stage has no textures yet, and Sheet drops the material
// when it makes one. The limit of two matches the fixed arrays in FrameImageListGetCell.
void FrameImageListAddStage(HFrameImageList list, uint32_t format, int32_t op, uint32_t arg) {
    ImageList* l = Get(list);
    ASSERT(l->stages.size() < 2);
    Stage s;
    s.format = format;
    s.op = op;
    s.arg = arg + 0x180;
    l->stages.push_back(s);
}

// Read only when a material is built, so set these before the first draw; materials already kept
// are not changed.
void FrameImageListSetMaterialFlags(HFrameImageList list, uint32_t materialFlags, uint32_t sortOrder) {
    ImageList* l = Get(list);
    l->materialFlags = materialFlags;
    l->sortOrder = sortOrder;
}

FrameSize FrameImageListGetCellSize(HFrameImageList list) {
    const ImageList* l = Get(list);
    return {float(l->cellW), float(l->cellH)};
}

// Reuses the most recently freed cell first. No pixels are cleared, so a reused cell holds its
// former image until it is written.
uint32_t FrameImageListAllocCell(HFrameImageList list) {
    ImageList* l = Get(list);
    if (!l->freeCells.empty()) {
        const uint32_t c = l->freeCells.back();
        l->freeCells.pop_back();
        return c;
    }
    return l->next++;
}

// A cell freed twice fails the check, which keeps each number in freeCells at most once.
void FrameImageListFreeCell(HFrameImageList list, uint32_t cell) {
    ImageList* l = Get(list);
    CheckCell(l, cell);
    l->freeCells.push_back(cell);
}

void FrameImageListBlit(HFrameImageList list, uint32_t cell, Handle source, uint32_t sourceX, uint32_t sourceY,
                        uint32_t blitMode, uint32_t flags) {
    ImageList* l = Get(list);
    BlitInto(l, cell, 0, 0, source, ImgRect{sourceX, sourceY, sourceX + l->cellW, sourceY + l->cellH}, blitMode,
             flags);
}

void FrameImageListBlitRect(HFrameImageList list, uint32_t cell, uint32_t offsetX, uint32_t offsetY, Handle source,
                            uint32_t left, uint32_t top, uint32_t right, uint32_t bottom, uint32_t blitMode,
                            uint32_t flags) {
    BlitInto(Get(list), cell, offsetX, offsetY, source, ImgRect{left, top, right, bottom}, blitMode, flags);
}

void FrameImageListCopyCell(HFrameImageList list, uint32_t cell, HFrameImageList other, uint32_t otherCell,
                            uint32_t flags) {
    ImageList* l = Get(list);
    ImageList* o = Get(other);
    ASSERT(l->cellW == o->cellW && l->cellH == o->cellH);
    CheckCell(o, otherCell);
    uint32_t x, y;
    const uint32_t sheet = Place(o, otherCell, &x, &y);
    // Reads only stage 0 of the other list; the stage flag chooses the stage written to. If that
    // sheet was never made, an empty one is made now.
    HGrTexture source = Sheet(o, 0, sheet);
    BlitInto(l, cell, 0, 0, source, ImgRect{x, y, x + o->cellW, y + o->cellH}, 0, flags);
}

Handle FrameImageListGetCell(HFrameImageList list, uint32_t cell, FrameCellCoords* coords) {
    ImageList* l = Get(list);
    ASSERT(coords != nullptr);
    if (!IsDrawableCell(l, cell)) {
        *coords = FrameCellCoords{};
        return nullptr;
    }
    uint32_t x, y;
    const uint32_t sheet = Place(l, cell, &x, &y);
    // Half a texel is taken off at each edge so that filtering does not pick up neighbouring
    // cells. For a 16 wide cell at x 16 on a 64 wide sheet, origin is 16.5/64 and extent 15/64,
    // ending at 31.5/64, the centre of the last texel.
    const float hx = 0.5f / float(l->sheetW), hy = 0.5f / float(l->sheetH);
    coords->extent = {float(l->cellW) / float(l->sheetW) - 2 * hx, float(l->cellH) / float(l->sheetH) - 2 * hy};
    coords->origin = {float(x) / float(l->sheetW) + hx, float(y) / float(l->sheetH) + hy};
    if (l->materials.size() <= sheet) l->materials.resize(size_t(sheet) + 1, nullptr);
    if (!l->materials[sheet]) {
        HGrTexture textures[2];
        int32_t ops[2];
        uint32_t args[2];
        uint32_t n = 0;
        // A cell may be drawn before anything was written to it; this gives the material at least
        // one texture.
        if (l->stages[0].sheets.size() <= sheet || !l->stages[0].sheets[sheet]) Sheet(l, 0, sheet);
        for (const Stage& s : l->stages) {
            // Stage 1 joins only if its sheet was made, so n is 1 or 2.
            if (s.sheets.size() <= sheet || !s.sheets[sheet]) continue;
            textures[n] = s.sheets[sheet];
            ops[n] = s.op;
            args[n] = s.arg;
            ++n;
        }
        l->materials[sheet] =
            GrMaterialCreate(n, textures, ops, args, nullptr, nullptr, l->materialFlags + 0x3E0, l->sortOrder);
        ++l->materialBuilds;
    }
    // The list keeps its own reference and the caller closes this one.
    return HandleDuplicate(l->materials[sheet]);
}

// Makes a new texture on every call and keeps nothing, so the caller owns the result. Unlike
// FrameImageListGetCell it makes no missing sheets; stages without one are skipped.
Handle FrameImageListGetCellCoords(HFrameImageList list, uint32_t cell, FrameCellCoords* coords) {
    ImageList* l = Get(list);
    ASSERT(coords != nullptr);
    if (!IsDrawableCell(l, cell)) {
        *coords = FrameCellCoords{};
        return nullptr;
    }
    const uint32_t B = Pow2(l->cellW), A = Pow2(l->cellH);
    HGrTexture result = GrTextureCreateEmpty(IMG_FMT_ARGB8888, ImgSize{B, A}, 0, kSheetFlags);
    uint32_t x, y;
    const uint32_t sheet = Place(l, cell, &x, &y);
    for (size_t i = 0; i < l->stages.size(); ++i) {
        const Stage& s = l->stages[i];
        if (s.sheets.size() <= sheet || !s.sheets[sheet]) continue;
        // Each stage is first copied out in its own format, then put onto the ARGB result, the
        // first stage with mode 0 and the later one with 1.
        HGrTexture temp = GrTextureCreateEmpty(ImgFormat(s.format), ImgSize{B, A}, 0, kSheetFlags);
        GrTextureBltRect(temp, ImgPoint{0, 0}, s.sheets[sheet], ImgRect{x, y, x + l->cellW, y + l->cellH}, 0, 0);
        GrTextureBlt(result, ImgPoint{0, 0}, temp, i == 0 ? 0 : 1);
        HandleClose(temp);
    }
    coords->origin = {0.5f / float(B), 0.5f / float(A)};
    // From the centre of the first texel to that of the last: a 48 wide cell in a 64 wide texture
    // gives 47/64.
    coords->extent = {float(l->cellW - 1) / float(B), float(l->cellH - 1) / float(A)};
    return result;
}

uint32_t FrameImageListCellSheet(HFrameImageList list, uint32_t cell, uint32_t* x, uint32_t* y) {
    return Place(Get(list), cell, x, y);
}

uint32_t FrameImageListSheetCount(HFrameImageList list, uint32_t stage) {
    const ImageList* l = Get(list);
    if (stage >= l->stages.size()) return 0;
    uint32_t n = 0;
    // Sheets can be made out of order, leaving null slots that must not be counted.
    for (HGrTexture t : l->stages[stage].sheets) n += t != nullptr;
    return n;
}

// Counts rebuilds too, so it can exceed the number of sheets.
uint32_t FrameImageListMaterialBuilds(HFrameImageList list) { return Get(list)->materialBuilds; }

Handle FrameImageListSheet(HFrameImageList list, uint32_t stage, uint32_t sheet) {
    const ImageList* l = Get(list);
    if (stage >= l->stages.size() || sheet >= l->stages[stage].sheets.size()) return nullptr;
    return l->stages[stage].sheets[sheet];
}

void FrameAddImageListCell(FrameId frame, const FrameRect& rect, HFrameImageList list, uint32_t cell,
                           uint32_t layer, HandleRecord** model) {
    FrameCellCoords c;
    Handle material = FrameImageListGetCell(list, cell, &c);
    // The model pointer is left untouched in this case.
    if (!material) return;
    FrameAddImage(frame, rect, material, c.extent, c.origin, layer, model);
    HandleClose(material);
}
