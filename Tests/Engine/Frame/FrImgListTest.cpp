// Image lists: cell allocation, geometry on the sheets, sheets and materials
// made on first use, the refused oversize cells, and cell quads.
#include "Base/rtl/Log.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Gr/GrTexInternal.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Img/ImgMem.h"
#include "Tests/Engine/Gr/GrTexTestUtil.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"

using namespace frtest;

namespace {

// Image lists are driven through their handles: cells are allocated and freed, located on sheets,
// filled from a solid texture and drawn in a frame's paint handler. Solid makes the source texture
// and Texel reads single pixels back, so blits are checked by content. Build and sheet counters
// show when materials and sheets are really made. Sink collects level 2 log text in the static
// list behind Errors, which outlives a test; tests that read it clear it and add the sink
// themselves, then remove the sink.
class FrImgList : public CycleTest {};

// An "ARGB 8888" texture of one colour.
HGrTexture Solid(uint32_t w, uint32_t h, uint32_t colour) {
    const ImgSize size{w, h};
    ImgLevels*    img = ImgMemAlloc(IMG_FMT_ARGB8888, size, 1, nullptr);
    for (uint32_t i = 0; i < w * h; ++i) reinterpret_cast<uint32_t*>(img[0])[i] = colour;
    // The image is handed over with GR_TEXTURE_ADOPT, so it is not freed here.
    return GrTextureCreate(img, IMG_FMT_ARGB8888, size, 1, GR_TEXTURE_ADOPT);
}
uint32_t Texel(HGrTexture t, uint32_t x, uint32_t y) {
    auto* o = static_cast<CIGrTexture2dData*>(GrTextureFromHandle(t));
    // The stored format is converted to ARGB before indexing row by row. There is no bounds check:
    // x and y must lie inside the texture.
    return grtex::ToArgb(o->storage[0], o->format, ImgSize{o->width, o->height})[y * o->width + x];
}

std::vector<std::u16string>& Errors() {
    static std::vector<std::u16string> e;
    return e;
}
void Sink(int32_t level, const char16_t* text) {
    if (level == 2) Errors().push_back(text);
}

TEST_F(FrImgList, FreedCellsAreReusedFirst) {
    HFrameImageList l = FrameImageListCreate(IMG_FMT_ARGB8888, 0, 0, 32, 32);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(FrameImageListAllocCell(l), 0u);
    EXPECT_EQ(FrameImageListAllocCell(l), 1u);
    EXPECT_EQ(FrameImageListAllocCell(l), 2u);
    FrameImageListFreeCell(l, 1);
    EXPECT_EQ(FrameImageListAllocCell(l), 1u);
    // Once the freed cell 1 is used up, numbering goes on from the end of the list.
    EXPECT_EQ(FrameImageListAllocCell(l), 3u);
    HandleClose(l);
}

TEST_F(FrImgList, CellsLieOnSheetsRowByRow) {
    struct Case {
        uint32_t cw, ch, sw, sh, cell, sheet, x, y;
    };
    // A 256 x 256 sheet holds 4 x 4 cells of 64, so cell 17 is 16 + 1: sheet 1, second column,
    // first row. Cell 15 is the last on sheet 0, at 3 * 64 = 192 both ways.
    const Case cases[] = {
        {64, 64, 256, 256, 17, 1, 64, 0},
        {64, 64, 256, 256, 5, 0, 64, 64},
        {64, 64, 256, 256, 15, 0, 192, 192},
        {40, 24, 128, 64, 7, 1, 40, 0},   // 3 per row, 2 rows: 6 per sheet
    };
    for (const Case& c : cases) {
        // The file does not exist, yet the list is made and its geometry answers. The last
        // argument reserves cells 0 to 31 for the file.
        HFrameImageList l = FrameImageListCreateNamed(IMG_FMT_ARGB8888, 0, 0, c.cw, c.ch, c.sw, c.sh,
                                                      u"/nonexistent/icons.tga", 32);
        uint32_t x, y;
        EXPECT_EQ(FrameImageListCellSheet(l, c.cell, &x, &y), c.sheet) << c.cell;
        EXPECT_EQ(x, c.x) << c.cell;
        EXPECT_EQ(y, c.y) << c.cell;
        EXPECT_EQ(FrameImageListAllocCell(l), 32u);  // after the cells of the file
        HandleClose(l);
    }
    // FrameImageListCreate: one cell per power-of-two sheet.
    HFrameImageList l = FrameImageListCreate(IMG_FMT_ARGB8888, 0, 0, 40, 20);
    uint32_t x, y;
    EXPECT_EQ(FrameImageListCellSheet(l, 3, &x, &y), 3u);
    EXPECT_EQ(x, 0u);
    HandleClose(l);
}

TEST_F(FrImgList, CellsWiderOrTallerThanASheetAreRefused) {
    Errors().clear();
    LogAddSink(Sink);
    EXPECT_EQ(FrameImageListCreate(IMG_FMT_ARGB8888, 0, 0, 513, 16), nullptr);
    EXPECT_EQ(FrameImageListCreate(IMG_FMT_ARGB8888, 0, 0, 16, 600), nullptr);
    // Exactly 512 is still accepted; the limit applies to each dimension separately.
    HFrameImageList ok = FrameImageListCreate(IMG_FMT_ARGB8888, 0, 0, 512, 512);
    // Removed before the first ASSERT, which would leave the test early with the sink still in
    // place.
    LogRemoveSink(Sink);
    ASSERT_EQ(Errors().size(), 2u);
    EXPECT_EQ(Errors()[0],
              u"Frame: image list cells of 513 x 16 are larger than a 512 x 512 sheet; the list is not made.");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(FrameImageListAllocCell(ok), 0u);
    HandleClose(ok);
}

TEST_F(FrImgList, SheetsAndMaterialsAreMadeOnFirstUse) {
    HFrameImageList l = FrameImageListCreateNamed(IMG_FMT_ARGB8888, 0, 0, 64, 64, 256, 256, u"/nonexistent/i.tga", 0);
    FrameImageListAddStage(l, IMG_FMT_ARGB8888, 1, 0);
    // With 16 cells per sheet, 20 cells reach onto sheet 1, where cell 17 lies.
    for (int i = 0; i < 20; ++i) FrameImageListAllocCell(l);
    HGrTexture src = Solid(64, 64, 0xFF336699);
    FrameCellCoords c;
    Handle m = FrameImageListGetCell(l, 5, &c);
    EXPECT_EQ(FrameImageListMaterialBuilds(l), 1u);
    // Half a texel. The coordinates are pulled in by this much on every side, so the 64-texel cell
    // spans 63 / 256 of the sheet.
    const float h = 0.5f / 256;
    EXPECT_FLOAT_EQ(c.origin.x, 64.0f / 256 + h);
    EXPECT_FLOAT_EQ(c.origin.y, 64.0f / 256 + h);
    EXPECT_FLOAT_EQ(c.extent.x, 0.25f - 2 * h);
    // The list keeps its own material: closing this handle does not cause a rebuild for cell 6.
    HandleClose(m);
    HandleClose(FrameImageListGetCell(l, 6, &c));  // same sheet: the cached material
    EXPECT_EQ(FrameImageListMaterialBuilds(l), 1u);
    // Cell 17 is on sheet 1, which does not exist yet in either stage.
    EXPECT_EQ(FrameImageListSheetCount(l, 1), 0u);
    FrameImageListBlit(l, 17, src, 0, 0, 0, FRAME_IMGLIST_STAGE1 | FRAME_IMGLIST_BLEND);
    EXPECT_EQ(FrameImageListSheetCount(l, 1), 1u);
    HGrTexture sheet1 = FrameImageListSheet(l, 1, 1);
    EXPECT_EQ(Texel(sheet1, 64, 0), 0xFF336699u);     // cell 17 is at (64, 0)
    EXPECT_EQ(Texel(sheet1, 127, 63), 0xFF336699u);
    // The first texels to the right of the cell and below it stay zero, so the blit did not spill
    // into its neighbours.
    EXPECT_EQ(Texel(sheet1, 128, 0), 0u);
    EXPECT_EQ(Texel(sheet1, 64, 64), 0u);
    HandleClose(FrameImageListGetCell(l, 17, &c));
    EXPECT_EQ(FrameImageListMaterialBuilds(l), 2u);
    // A stage 1 sheet for sheet 0 drops its cached material.
    FrameImageListBlit(l, 5, src, 0, 0, 0, FRAME_IMGLIST_STAGE1);
    EXPECT_EQ(Texel(FrameImageListSheet(l, 1, 0), 64, 64), 0xFF336699u);
    HandleClose(FrameImageListGetCell(l, 6, &c));
    EXPECT_EQ(FrameImageListMaterialBuilds(l), 3u);
    // The cell on a texture of its own.
    HGrTexture own = FrameImageListGetCellCoords(l, 5, &c);
    ASSERT_NE(own, nullptr);
    // The same half-texel inset, now measured on a 64 x 64 texture that holds just this cell.
    EXPECT_FLOAT_EQ(c.origin.x, 0.5f / 64);
    EXPECT_FLOAT_EQ(c.extent.x, 63.0f / 64);
    EXPECT_EQ(Texel(own, 0, 0), 0xFF336699u);  // stage 1 over the empty stage 0
    HandleClose(own);
    // A quad of the cell in a frame's content layer.
    const FrameId f = Box("f", 0, 0, 0, 100, 100);
    HandleRecord* model = nullptr;
    On(f, FRAME_MSG_PAINT, [&](FrameMsgRecord* r, uintptr_t w, uintptr_t lp) -> uint32_t {
        FrameCallNext(r, w, lp);
        // Adds the quad once even if the frame paints again; a second call would overwrite the
        // handle that is closed below.
        if (!model) FrameAddImageListCell(r->frame, {0, 0, 64, 64}, l, 5, 2, &model);
        return 0;
    });
    Tick();
    EXPECT_NE(model, nullptr);
    if (model) HandleClose(model);
    // The paint handler refers to locals of this test, so the frame goes before the list is
    // closed.
    FrameDestroy(f);
    HandleClose(src);
    HandleClose(l);
}

// Cells that come from data may be past the list's end or freed: reading
// one answers "nothing" and logs it, and a quad of one is not added.
TEST_F(FrImgList, CellsNotInUseGiveNothingToDraw) {
    HFrameImageList l = FrameImageListCreate(IMG_FMT_ARGB8888, 0, 0, 32, 32);
    for (int i = 0; i < 3; ++i) FrameImageListAllocCell(l);
    FrameImageListFreeCell(l, 1);
    Errors().clear();
    LogAddSink(Sink);
    // A freed cell, the first one past the end, and the largest index, for which a check using
    // cell + 1 would wrap to 0.
    for (uint32_t cell : {1u, 3u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(cell);
        // Filled with ones, so the zeros expected below must have been written by the call.
        FrameCellCoords c{{1, 1}, {1, 1}};
        EXPECT_EQ(FrameImageListGetCell(l, cell, &c), nullptr);
        EXPECT_EQ(c.origin.x, 0.0f);
        EXPECT_EQ(c.extent.y, 0.0f);
        c = FrameCellCoords{{1, 1}, {1, 1}};
        EXPECT_EQ(FrameImageListGetCellCoords(l, cell, &c), nullptr);
        EXPECT_EQ(c.origin.y, 0.0f);
        EXPECT_EQ(c.extent.x, 0.0f);
    }
    // A refused read must not create a material or a sheet as a side effect.
    EXPECT_EQ(FrameImageListMaterialBuilds(l), 0u);
    EXPECT_EQ(FrameImageListSheetCount(l, 0), 0u);
    const FrameId f = Box("f", 0, 0, 0, 100, 100);
    HandleRecord* model = nullptr;
    bool painted = false;
    On(f, FRAME_MSG_PAINT, [&](FrameMsgRecord* r, uintptr_t w, uintptr_t lp) -> uint32_t {
        FrameCallNext(r, w, lp);
        FrameAddImageListCell(r->frame, {0, 0, 32, 32}, l, 7, 2, &model);
        // Without this flag a handler that never ran would leave model null as well, and the test
        // would pass for nothing.
        painted = true;
        return 0;
    });
    Tick();
    LogRemoveSink(Sink);
    EXPECT_TRUE(painted);
    EXPECT_EQ(model, nullptr);
    ASSERT_FALSE(Errors().empty());
    // The first message comes from cell 1. The 3 in it counts the freed cell too, so it is the
    // list's length and not the number of cells in use.
    EXPECT_EQ(Errors()[0], u"Frame: image list cell 1 is not in use (the list has 3 cells); nothing is drawn");
    // The cells in use still draw.
    FrameCellCoords c;
    Handle m = FrameImageListGetCell(l, 2, &c);
    EXPECT_NE(m, nullptr);
    if (m) HandleClose(m);
    FrameDestroy(f);
    HandleClose(l);
}

}  // namespace
