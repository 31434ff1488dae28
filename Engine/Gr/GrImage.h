// The graphics engine's door to the image library: storage, conversion of
// whole images and rectangles, decoding of image files (reader chosen by
// content) and cube maps, encoding (writer chosen by file extension), mip
// generation and scaling. Images are level storages of the image library
// with an optional 256-entry palette for "P 8"; IMG_FMT_NONE (23) stands for
// no format in every output.
#pragma once
#include <cstdint>

#include "Engine/Img/ImgBltRect.h"
#include "Engine/Img/ImgFile.h"
#include "Engine/Img/ImgFmt.h"
#include "Engine/Img/ImgMem.h"

template <class T> struct Array;
struct ImgAtexExpandState;

// Mip regeneration parameters: levels first..count-1 of an image of that
// format and size are rebuilt from the level above with the scaler's filter.
struct GrImageBuildInfo {
    ImgFormat format;
    uint32_t  width;
    uint32_t  height;
    uint32_t  firstLevel;
    uint32_t  levelCount;
    float     filter;
};

ImgLevels* GrImageAllocBits(ImgFormat format, const ImgSize& size, uint32_t levelCount, uint32_t** paletteOut);
void       GrImageFreeBits(void* storage);
uint32_t   GrImageCalcLevelCount(const ImgSize& size);
// The level count an operation works on: the full chain of `size`, or the
// caller's count when that is non-zero and not above the chain.
uint32_t   GrImageClampLevels(const ImgSize& size, uint32_t levelCount);

void GrImageBlt(ImgLevels* target, const uint32_t* targetPalette, ImgFormat targetFormat, const ImgLevels* source,
                const uint32_t* sourcePalette, ImgFormat sourceFormat, const ImgSize& size, uint32_t levelCount,
                uint32_t flags);
void GrImageBltRect(ImgLevels* target, const uint32_t* targetPalette, ImgFormat targetFormat,
                    const ImgPoint& targetPoint, const ImgSize& targetSize, const ImgLevels* source,
                    const uint32_t* sourcePalette, ImgFormat sourceFormat, const ImgRect& sourceRect,
                    const ImgSize& sourceSize, uint32_t levelCount, uint32_t flags);

uint32_t GrImageIsAtex(uint32_t bytes, const void* data, Array<uint8_t>* output, ImgAtexExpandState** state);
void     GrImageBuildMips(ImgLevels* storage, const uint32_t* palette, const GrImageBuildInfo& info);

uint32_t GrImageLoadFile(const char16_t* path, ImgLevels** storageOut, uint32_t** paletteOut, ImgFormat* formatOut,
                         ImgSize* sizeOut, uint32_t* levelCountOut);
uint32_t GrImageDecode(uint32_t bytes, const void* data, ImgLevels** storageOut, uint32_t** paletteOut,
                       ImgFormat* formatOut, ImgSize* sizeOut, uint32_t* levelCountOut);
void     Depalettize(ImgLevels** storage, const uint32_t* palette, ImgFormat targetFormat, const ImgSize& size,
                     uint32_t levelCount);
ImgReaderDecode GrImageFindReader(const void* data, uint32_t bytes, ImgFormat* formatOut, ImgSize* sizeOut,
                                  uint32_t* levelCountOut);
uint32_t GrImageDecodeCube(uint32_t bytes, const void* data, ImgLevels*** cubeOut, ImgFormat* formatOut,
                           ImgSize* sizeOut, uint32_t* levelCountOut);

uint32_t GrImageSave(const char16_t* path, const ImgLevels* storage, const uint32_t* palette, ImgFormat format,
                     const ImgSize& size, uint32_t levelCount);
uint32_t GrImageEncode(Array<uint8_t>* buffer, const char16_t* pathOrExtension, const ImgLevels* storage,
                       const uint32_t* palette, ImgFormat format, const ImgSize& size, uint32_t levelCount);
uint32_t GrImageFindWriter(const char16_t* pathOrExtension, const ImgLevels* storage, const uint32_t* palette,
                           ImgFormat format, const ImgSize& size, uint32_t levelCount, Array<uint8_t>* buffer);
const char16_t* GrImageGetExtension(const char16_t* path);

void GrImageScale(ImgLevels* target, const uint32_t* targetPalette, ImgFormat targetFormat, const ImgSize& targetSize,
                  const ImgLevels* source, const uint32_t* sourcePalette, ImgFormat sourceFormat,
                  const ImgSize& sourceSize, float filter);

// Whole-level conversion of any number of levels (the image library converts
// at most 12 per call); returns the largest step count of the calls.
uint32_t GrImageBltLevels(ImgLevels* target, const uint32_t* targetPalette, ImgFormat targetFormat,
                          const uint32_t* targetPitches, const ImgLevels* source, const uint32_t* sourcePalette,
                          ImgFormat sourceFormat, const uint32_t* sourcePitches, const ImgSize& size,
                          uint32_t levelCount, uint32_t flags);
// Rectangle conversion through up to 12 levels; the levels below are
// regenerated from the last converted one. Returns the step count.
uint32_t GrImageBltRectLevels(ImgLevels* target, const uint32_t* targetPalette, ImgFormat targetFormat,
                              const ImgPoint& targetPoint, const ImgSize& targetSize, const uint32_t* targetPitches,
                              const ImgLevels* source, const uint32_t* sourcePalette, ImgFormat sourceFormat,
                              const ImgRect& sourceRect, const ImgSize& sourceSize, const uint32_t* sourcePitches,
                              uint32_t levelCount, uint32_t flags);

// The conversion trace: "<operation>: No direct blitter for conversion from
// <source> to <target>" with the flag suffixes, when more than one step was
// needed. Debug traces go to the trace sink (none by default: discarded).
void GrImageTraceConversion(const char* operation, uint32_t steps, ImgFormat source, ImgFormat target,
                            uint32_t flags);
void GrTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Installs a sink that receives every debug trace of the engine's image and
// texture code (tests); null discards them again.
void GrTraceSetSink(void (*sink)(const char* text));
