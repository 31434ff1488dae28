// The level blitter.
#include "Engine/Img/ImgBlt.h"
#include "Engine/Img/ImgConverter.h"
#include "Engine/Img/ImgPal.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Mem.h"

// Converts a mip chain level by level, either straight from source to target or through one shared
// buffer of 32-bit pixels when the format pair needs two converters. ImgBltLevels settles
// palettes, pitches, converter stages, buffer and palette lookup once, then runs the stages on
// each level while halving the size. ImgBltLevelPitches supplies the pitches a caller leaves null.
// A pitch spans one row of blocks: 10 pixels of a 4 x 4 block format at 4 bits round up to 12 and
// give 12 x 4 x 4 / 8 = 24 bytes.
void ImgBltLevelPitches(ImgFormat format, uint32_t width, uint32_t levelCount, uint32_t* pitches) {
    const ImgSize block = ImgFmtGetBlockSize(format);
    ASSERT(block.width && !(block.width & (block.width - 1)));
    const uint32_t bpp = ImgFmtGetBitsPerPixel(format);
    uint32_t w = width;
    for (uint32_t i = 0; i < levelCount; ++i) {
        const uint32_t rounded = (w + block.width - 1) & ~(block.width - 1);
        pitches[i] = uint32_t(uint64_t(rounded) * block.height * bpp / 8);
        w = w > 1 ? w >> 1 : 1;
    }
}

void ImgBltLevels(ImgLevels* targetLevels, const uint32_t* targetPalette, ImgFormat targetFormat,
                  const uint32_t* targetPitches, const ImgLevels* sourceLevels, const uint32_t* sourcePalette,
                  ImgFormat sourceFormat, const uint32_t* sourcePitches, const ImgSize& size, uint32_t levelCount,
                  uint32_t flags, uint32_t* kindOut) {
    // A palette passed with a format that has none is dropped, so for two such formats the
    // comparison handed to ImgBltFindConverters is null against null and reports equal palettes.
    if (ImgFmtGetFlags(targetFormat) & IMG_FMT_FLAG_PALETTE)
        ASSERT(targetPalette);
    else
        targetPalette = nullptr;
    if (ImgFmtGetFlags(sourceFormat) & IMG_FMT_FLAG_PALETTE)
        ASSERT(sourcePalette);
    else
        sourcePalette = nullptr;
    ASSERT(levelCount <= kImgBltMaxLevels);

    uint32_t defaultTarget[kImgBltMaxLevels + 1];
    uint32_t defaultSource[kImgBltMaxLevels + 1];
    if (!targetPitches) {
        ImgBltLevelPitches(targetFormat, size.width, levelCount, defaultTarget);
        targetPitches = defaultTarget;
    }
    if (!sourcePitches) {
        ImgBltLevelPitches(sourceFormat, size.width, levelCount, defaultSource);
        sourcePitches = defaultSource;
    }

    const ImgConverterStages stages =
        ImgBltFindConverters(targetFormat, sourceFormat, flags, targetPalette == sourcePalette);

    uint32_t* buffer = nullptr;
    if (stages.second) {
        // Sized for level 0 and reused for the whole chain, since lower levels are no larger. A 0
        // x 8 image with two levels gets 1 x 8 x 4 = 32 bytes, enough for its 1 x 4 second level.
        uint64_t bytes = uint64_t(size.width) * size.height * 4;
        // An empty level 0 still has levels of at least 1 x 1 below it.
        if (!bytes && levelCount > 1)
            bytes = uint64_t(size.width ? size.width : 1) * (size.height ? size.height : 1) * 4;
        ASSERT(bytes < 0x7FFFFFFF);
        if (bytes)
            buffer = static_cast<uint32_t*>(MemAlloc(uint32_t(bytes), 0, __FILE__, __LINE__));
    }
    // One lookup serves the whole chain, because the target palette stays the same; it is released
    // after the loop.
    ImgPaletteIndex* index = targetPalette ? ImgPalBuildLookup(targetPalette) : nullptr;

    ImgSize level = size;
    for (uint32_t i = 0; i < levelCount; ++i) {
        ASSERT(targetLevels[i] && sourceLevels[i]);
        if (!stages.second) {
            stages.first->ImgSpanConvert(targetLevels[i], targetPalette, index, int32_t(targetPitches[i]),
                                         sourceLevels[i], sourcePalette, int32_t(sourcePitches[i]), &level);
        } else {
            const int32_t bufferPitch = int32_t(level.width * 4);
            stages.first->ImgSpanConvert(buffer, nullptr, nullptr, bufferPitch, sourceLevels[i], sourcePalette,
                                         int32_t(sourcePitches[i]), &level);
            // The buffer already holds colours, so this stage gets no source palette. Its source
            // pitch must equal the pitch the first stage wrote with.
            stages.second->ImgSpanConvert(targetLevels[i], targetPalette, index, int32_t(targetPitches[i]), buffer,
                                          nullptr, bufferPitch, &level);
        }
        level.width = level.width > 1 ? level.width >> 1 : 1;
        level.height = level.height > 1 ? level.height >> 1 : 1;
    }

    if (index)
        ImgPalFreeLookup(index);
    if (kindOut)
        *kindOut = stages.second ? IMG_BLT_TWO_STAGES : IMG_BLT_DIRECT;
    MemFree(buffer);
}
