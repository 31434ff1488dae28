// Image storage: a whole mip chain (and for "P 8" its palette) in one heap
// block whose head is the slot array of level pointers.
//
// Layout of a block of `count` levels: slots = max(count + 5, 12) pointer-
// sized slots (slot i points at level i, the rest are null); the palette
// (256 "ARGB 8888" words) when one was asked for a palette format; then the
// levels from the smallest to the largest, each starting at a multiple of 4
// from the block start. Cube storage is six face pointers followed by six
// equal face blocks of that layout (never with a palette), each face block
// padded to a multiple of the pointer size so that its slots stay aligned.
#pragma once
#include "Engine/Img/ImgFmt.h"

#include <cstdint>

// One slot of the slot array; an ImgLevels* is the head of a storage block.
using ImgLevels = uint8_t*;

ImgLevels* ImgMemAlloc(ImgFormat format, const ImgSize& size, uint32_t levels, uint32_t** paletteOut);
ImgLevels** ImgMemAllocCube(ImgFormat format, const ImgSize& size, uint32_t levels);
// Frees storage of either allocator (null is allowed).
void ImgMemFree(void* block);
// New level count for existing storage; `size` is the level-0 size of the
// result. Returns the same block or a new one (the old one then freed).
ImgLevels* ImgMemSetLevelCount(ImgLevels* levels, ImgFormat format, const ImgSize& size, uint32_t count);
// 1 when the block has exactly the layout ImgMemAlloc gives (with at most
// 4096 bytes of slack), else 0.
uint32_t ImgMemIsValid(const ImgLevels* levels, ImgFormat format, const ImgSize& size, uint32_t count,
                       uint32_t paletteFlag);
uint32_t ImgMemIsValidCube(const ImgLevels* const* block, ImgFormat format, const ImgSize& size, uint32_t count);

// Names under which the graphics engine knows the same operations.
inline uint32_t ImgMemIsOwnLayout(const ImgLevels* levels, ImgFormat format, const ImgSize& size, uint32_t count,
                                  uint32_t paletteFlag) {
    return ImgMemIsValid(levels, format, size, count, paletteFlag);
}
inline uint32_t ImgMemIsOwnLayoutCube(const ImgLevels* const* block, ImgFormat format, const ImgSize& size,
                                      uint32_t count) {
    return ImgMemIsValidCube(block, format, size, count);
}
inline ImgLevels* ImgMemRelevel(ImgLevels* levels, ImgFormat format, const ImgSize& size, uint32_t count) {
    return ImgMemSetLevelCount(levels, format, size, count);
}
