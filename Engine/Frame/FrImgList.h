// Image lists: many small images of one size (cells) packed into a few
// texture sheets, so that a window shows hundreds of icons with one material
// per sheet. A list has one or two stages, each with its own sheets; a
// cell's stage 1 image is drawn over its stage 0 image. Lists are
// reference-counted handles ("HFrameImageList"): HandleDuplicate and
// HandleClose. Main event context thread only.
#pragma once
#include <cstdint>

#include "Base/rtl/Handle.h"
#include "Engine/Frame/Frame.h"

using HFrameImageList = Handle;

// Blit flags: bit 0 blends instead of copying, bit 1 selects stage 1.
enum FrameImageListBlitFlag : uint32_t {
    FRAME_IMGLIST_BLEND  = 0x1,
    FRAME_IMGLIST_STAGE1 = 0x2,
};

struct FrameCellCoords {
    FramePoint origin, extent;
};

// Sheets are the cell size rounded up to powers of two, at most 512 (a cell
// larger than 512 in either dimension is refused: null and a log line).
HFrameImageList FrameImageListCreate(uint32_t format, int32_t op, uint32_t arg, uint32_t cellWidth,
                                     uint32_t cellHeight);
HFrameImageList FrameImageListCreateNamed(uint32_t format, int32_t op, uint32_t arg, uint32_t cellWidth,
                                          uint32_t cellHeight, uint32_t sheetWidth, uint32_t sheetHeight,
                                          const char16_t* imageFile, uint32_t cellsInFile);
void      FrameImageListAddStage(HFrameImageList list, uint32_t format, int32_t op, uint32_t arg);
void      FrameImageListSetMaterialFlags(HFrameImageList list, uint32_t materialFlags, uint32_t sortOrder);
FrameSize FrameImageListGetCellSize(HFrameImageList list);
uint32_t  FrameImageListAllocCell(HFrameImageList list);
void      FrameImageListFreeCell(HFrameImageList list, uint32_t cell);
void      FrameImageListBlit(HFrameImageList list, uint32_t cell, Handle source, uint32_t sourceX, uint32_t sourceY,
                             uint32_t blitMode, uint32_t flags);
void      FrameImageListBlitRect(HFrameImageList list, uint32_t cell, uint32_t offsetX, uint32_t offsetY,
                                 Handle source, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom,
                                 uint32_t blitMode, uint32_t flags);
void      FrameImageListCopyCell(HFrameImageList list, uint32_t cell, HFrameImageList other, uint32_t otherCell,
                                 uint32_t flags);
// The sheet's material (a new reference) and the cell's texture coordinates.
// A cell that is not in use (past the list's end or freed) gives null and
// zero coordinates, with a log line; so does the next operation.
Handle    FrameImageListGetCell(HFrameImageList list, uint32_t cell, FrameCellCoords* coords);
// A new texture holding just the cell (all stages composited), with its
// half texel in origin and its extent.
Handle    FrameImageListGetCellCoords(HFrameImageList list, uint32_t cell, FrameCellCoords* coords);
// Inspection: the sheet number and pixel position of a cell, and the
// textures and materials made so far.
uint32_t  FrameImageListCellSheet(HFrameImageList list, uint32_t cell, uint32_t* x, uint32_t* y);
uint32_t  FrameImageListSheetCount(HFrameImageList list, uint32_t stage);
uint32_t  FrameImageListMaterialBuilds(HFrameImageList list);
Handle    FrameImageListSheet(HFrameImageList list, uint32_t stage, uint32_t sheet);  // no new reference

// Content: a quad showing the cell (its sheet's material and coordinates);
// nothing for a cell that is not in use.
void FrameAddImageListCell(FrameId frame, const FrameRect& rect, HFrameImageList list, uint32_t cell,
                           uint32_t layer, HandleRecord** model);
