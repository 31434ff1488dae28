// The image bridge: thin calls into the image library with the engine's
// level-count rule, reader and writer dispatch, and the conversion trace.
#include "Engine/Gr/GrImage.h"

#include <cstdarg>
#include <cstdio>

#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Img/ImgBlt.h"
#include "Engine/Img/ImgCalc.h"
#include "Engine/Img/ImgFileUtil.h"
#include "Engine/Img/ImgMip.h"
#include "Engine/Img/ImgPal.h"
#include "Engine/Img/ImgScale.h"

namespace {

// Converts, scales, decodes and encodes images held as level storages. Conversions run through
// GrImageBltLevels or GrImageBltRectLevels, which report how many steps the blitter took, and the
// callers trace those that needed more than one. Decoding picks a reader by content, fills a new
// storage that passes to the caller, and turns palette images into direct colour when the caller
// takes no palette. Encoding picks a writer by extension and fills a byte buffer, which saving
// then writes to disk. Scaling and mip building work in ARGB8888 and convert before and after when
// the image has another format. The trace sink is state shared by all of them.
void (*g_traceSink)(const char*) = nullptr;

bool IsPalette(ImgFormat f) { return (ImgFmtGetFlags(f) & IMG_FMT_FLAG_PALETTE) != 0; }
// Clearing the lowest set bit leaves zero for a power of two: 8 & 7 is 0, but 12 & 11 is 8. Zero
// itself is refused.
bool IsPow2(uint32_t v) { return v && !(v & (v - 1)); }

// Writes at most n - 1 characters and a terminator, so n must be at least 1. Characters outside
// ASCII become '?', and a null text gives an empty string.
void Narrow(char* out, uint32_t n, const char16_t* text) {
    uint32_t i = 0;
    for (; text && text[i] && i + 1 < n; ++i) out[i] = text[i] < 0x80 ? char(text[i]) : '?';
    out[i] = 0;
}

// Level pointers of a storage from level k on: a storage whose level 0 is
// level k of the original (the slot array is only ever indexed).
ImgLevels* From(ImgLevels* s, uint32_t k) { return s + k; }
const ImgLevels* From(const ImgLevels* s, uint32_t k) { return s + k; }

}  // namespace

void GrTraceSetSink(void (*sink)(const char*)) { g_traceSink = sink; }

// Messages are cut to 511 characters. The sink gets a pointer to a local buffer, so it must copy
// the text if it wants to keep it after returning.
void GrTrace(const char* format, ...) {
    if (!g_traceSink) return;
    char    text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    g_traceSink(text);
}

void GrImageTraceConversion(const char* operation, uint32_t steps, ImgFormat source, ImgFormat target,
                            uint32_t flags) {
    if (steps <= 1 || !g_traceSink) return;
    char s[32], t[32];
    // The range test keeps IMG_FMT_NONE and anything above it away from the name lookup.
    Narrow(s, sizeof(s), source < IMG_FMT_COUNT ? ImgFmtGetName(source) : u"none");
    Narrow(t, sizeof(t), target < IMG_FMT_COUNT ? ImgFmtGetName(target) : u"none");
    GrTrace("%s: No direct blitter for conversion from %s to %s%s%s%s", operation, s, t,
            (flags & 1) ? " (blending)" : "", (flags & 4) ? " (preserve rgb)" : "",
            (flags & 2) ? " (preserve alpha)" : "");
}

ImgLevels* GrImageAllocBits(ImgFormat format, const ImgSize& size, uint32_t levelCount, uint32_t** paletteOut) {
    return ImgMemAlloc(format, size, levelCount, paletteOut);
}

// Takes an untyped pointer because it frees both plain storages and the face arrays from
// GrImageDecodeCube.
void GrImageFreeBits(void* storage) { ImgMemFree(storage); }

uint32_t GrImageCalcLevelCount(const ImgSize& size) { return ImgCalcLevelCount(size); }

// For a full chain of 9 levels, a count of 0 gives 9, 4 gives 4 and 20 gives 9.
uint32_t GrImageClampLevels(const ImgSize& size, uint32_t levelCount) {
    uint32_t n = ImgCalcLevelCount(size);
    if (levelCount && n >= levelCount) n = levelCount;
    return n;
}

uint32_t GrImageBltLevels(ImgLevels* target, const uint32_t* targetPalette, ImgFormat targetFormat,
                          const uint32_t* targetPitches, const ImgLevels* source, const uint32_t* sourcePalette,
                          ImgFormat sourceFormat, const uint32_t* sourcePitches, const ImgSize& size,
                          uint32_t levelCount, uint32_t flags) {
    uint32_t steps = 0;
    // With the limit of 12, a 14-level image goes in two calls: levels 0 to 11, then 12 and 13. A
    // count of 0 converts nothing and returns 0.
    for (uint32_t k = 0; k < levelCount; k += kImgBltMaxLevels) {
        uint32_t n = levelCount - k < kImgBltMaxLevels ? levelCount - k : kImgBltMaxLevels;
        uint32_t kind = 0;
        // Storage, pitches and size all move on to level k together, because the blitter takes the
        // first level it is given as its level 0. The palettes serve all levels and stay as they
        // are.
        ImgBltLevels(From(target, k), targetPalette, targetFormat, targetPitches ? targetPitches + k : nullptr,
                     From(source, k), sourcePalette, sourceFormat, sourcePitches ? sourcePitches + k : nullptr,
                     ImgCalcLevelSize(size, k), n, flags, &kind);
        // Keeps the worst result, so one multi-step batch is enough to make the caller trace the
        // conversion.
        if (kind > steps) steps = kind;
    }
    return steps;
}

uint32_t GrImageBltRectLevels(ImgLevels* target, const uint32_t* targetPalette, ImgFormat targetFormat,
                              const ImgPoint& targetPoint, const ImgSize& targetSize, const uint32_t* targetPitches,
                              const ImgLevels* source, const uint32_t* sourcePalette, ImgFormat sourceFormat,
                              const ImgRect& sourceRect, const ImgSize& sourceSize, const uint32_t* sourcePitches,
                              uint32_t levelCount, uint32_t flags) {
    const uint32_t n = levelCount < kImgBltMaxLevels ? levelCount : kImgBltMaxLevels;
    uint32_t       kind = 0;
    ImgBltRect(target, targetPalette, targetFormat, targetPoint, targetSize, targetPitches, source, sourcePalette,
               sourceFormat, sourceRect, sourceSize, sourcePitches, n, flags, &kind);
    // Levels past the rectangle blitter's reach (sides of 1 or 2 texels of a
    // texture above 2048) follow from the last level it wrote.
    if (levelCount > n && !targetPitches && ImgMipFindReducer(targetFormat))
        ImgMipGenerate(target, targetFormat, targetSize, nullptr, n, levelCount);
    return kind;
}

void GrImageBlt(ImgLevels* target, const uint32_t* targetPalette, ImgFormat targetFormat, const ImgLevels* source,
                const uint32_t* sourcePalette, ImgFormat sourceFormat, const ImgSize& size, uint32_t levelCount,
                uint32_t flags) {
    ASSERT(!IsPalette(targetFormat) || targetPalette);
    ASSERT(!IsPalette(sourceFormat) || sourcePalette);
    // Both storages must hold this many levels; a caller's count of 0 asks for the whole chain of
    // the size.
    const uint32_t n = GrImageClampLevels(size, levelCount);
    const uint32_t steps = GrImageBltLevels(target, targetPalette, targetFormat, nullptr, source, sourcePalette,
                                            sourceFormat, nullptr, size, n, flags);
    GrImageTraceConversion("GrImageBlt()", steps, sourceFormat, targetFormat, flags);
}

void GrImageBltRect(ImgLevels* target, const uint32_t* targetPalette, ImgFormat targetFormat,
                    const ImgPoint& targetPoint, const ImgSize& targetSize, const ImgLevels* source,
                    const uint32_t* sourcePalette, ImgFormat sourceFormat, const ImgRect& sourceRect,
                    const ImgSize& sourceSize, uint32_t levelCount, uint32_t flags) {
    // Block formats can be addressed only in whole 4 by 4 blocks. The step comes from the target
    // format and is applied to the source rectangle and size as well.
    const uint32_t b = (ImgFmtGetFlags(targetFormat) & IMG_FMT_FLAG_BLOCKS) ? 4 : 1;
    ASSERT(!IsPalette(targetFormat) || targetPalette);
    ASSERT(!IsPalette(sourceFormat) || sourcePalette);
    ASSERT(targetPoint.x % b == 0 && targetSize.width % b == 0);
    ASSERT(targetPoint.y % b == 0 && targetSize.height % b == 0);
    ASSERT(sourceRect.left % b == 0 && sourceRect.right % b == 0 && sourceSize.width % b == 0);
    ASSERT(sourceRect.top % b == 0 && sourceRect.bottom % b == 0 && sourceSize.height % b == 0);
    ASSERT(IsPow2(targetSize.width) && IsPow2(targetSize.height));
    ASSERT(IsPow2(sourceSize.width) && IsPow2(sourceSize.height));
    // The count is the shortest of both chains and the caller's limit: a target with 9 levels and
    // a source with 7 give 7, or 3 if the caller asks for 3.
    uint32_t n = GrImageClampLevels(targetSize, 0);
    const uint32_t ns = GrImageClampLevels(sourceSize, 0);
    if (ns < n) n = ns;
    if (levelCount && levelCount < n) n = levelCount;
    const uint32_t steps =
        GrImageBltRectLevels(target, targetPalette, targetFormat, targetPoint, targetSize, nullptr, source,
                             sourcePalette, sourceFormat, sourceRect, sourceSize, nullptr, n, flags);
    GrImageTraceConversion("GrImageBlt()", steps, sourceFormat, targetFormat, flags);
}

// Despite its name this also does work: when the data starts with the tag it runs one expansion
// step and returns that step's result. Otherwise it returns 0 and leaves output and state
// untouched. The length test keeps the four-byte compare inside the data.
uint32_t GrImageIsAtex(uint32_t bytes, const void* data, Array<uint8_t>* output, ImgAtexExpandState** state) {
    if (bytes > 3 && data && memcmp(data, "ATEX", 4) == 0) return ImgAtexExpandStep(bytes, data, output, state);
    return 0;
}

void GrImageBuildMips(ImgLevels* storage, const uint32_t* palette, const GrImageBuildInfo& info) {
    // Level 0 can't be rebuilt, because each level is made from the one before it.
    ASSERT(info.format <= 22 && info.firstLevel != 0);
    const ImgSize  size{info.width, info.height};
    const uint32_t count = GrImageClampLevels(size, info.levelCount);
    const uint32_t f = info.firstLevel;
    if (f >= count) return;
    ImgLevels* work = storage;
    // The scaler works on 32-bit pixels, so other formats go through a temporary ARGB8888 copy.
    // Only levels 0 to f - 1 are converted into it; the loop below fills the rest.
    if (info.format != IMG_FMT_ARGB8888) {
        work = ImgMemAlloc(IMG_FMT_ARGB8888, size, count, nullptr);
        GrImageBltLevels(work, nullptr, IMG_FMT_ARGB8888, nullptr, storage, palette, info.format, nullptr, size, f,
                         0);
    }
    // Must run upwards, since level i reads level i - 1, which for i above f was written by the
    // previous pass.
    for (uint32_t i = f; i < count; ++i) {
        ImgScaleImage(reinterpret_cast<uint32_t*>(work[i]), ImgCalcLevelSize(size, i),
                      reinterpret_cast<const uint32_t*>(work[i - 1]), ImgCalcLevelSize(size, i - 1), info.filter);
    }
    if (work != storage) {
        // Converts back only the rebuilt levels. With f of 2 and a count of 9 that is 7 levels,
        // starting at the size of level 2; levels 0 and 1 of the caller's image keep their exact
        // contents.
        GrImageBltLevels(From(storage, f), palette, info.format, nullptr, From(work, f), nullptr, IMG_FMT_ARGB8888,
                         nullptr, ImgCalcLevelSize(size, f), count - f, 0);
        ImgMemFree(work);
    }
}

// The outputs are written only when a reader matches, and each of them may be null. On failure
// they keep their old values, so GrImageDecode clears its own outputs before calling.
ImgReaderDecode GrImageFindReader(const void* data, uint32_t bytes, ImgFormat* formatOut, ImgSize* sizeOut,
                                  uint32_t* levelCountOut) {
    ImgFormat format = IMG_FMT_NONE;
    ImgSize   size{0, 0};
    uint32_t  levels = 0;
    const ImgReader* reader = ImgFileFindReader(data, bytes, &format, &size, &levels);
    if (!reader) return nullptr;
    if (formatOut) *formatOut = format;
    if (sizeOut) *sizeOut = size;
    if (levelCountOut) *levelCountOut = levels;
    return reader->decode;
}

// Replaces the caller's storage pointer and frees the old storage, so other copies of that pointer
// become invalid. Only levelCount levels are converted.
void Depalettize(ImgLevels** storage, const uint32_t* palette, ImgFormat targetFormat, const ImgSize& size,
                 uint32_t levelCount) {
    ImgLevels*     converted = ImgMemAlloc(targetFormat, size, 0, nullptr);
    const uint32_t steps = GrImageBltLevels(converted, nullptr, targetFormat, nullptr, *storage, palette,
                                            IMG_FMT_P8, nullptr, size, levelCount, 0);
    GrImageTraceConversion("Depalettize()", steps, IMG_FMT_P8, targetFormat, 0);
    ImgMemFree(*storage);
    *storage = converted;
}

uint32_t GrImageDecode(uint32_t bytes, const void* data, ImgLevels** storageOut, uint32_t** paletteOut,
                       ImgFormat* formatOut, ImgSize* sizeOut, uint32_t* levelCountOut) {
    // A palette can be asked for only along with the storage, because no separate release exists
    // for it.
    ASSERT(storageOut || !paletteOut);
    // All outputs are reset first, so each failure return below leaves null pointers, no format
    // and zero sizes.
    if (storageOut) *storageOut = nullptr;
    if (paletteOut) *paletteOut = nullptr;
    if (formatOut) *formatOut = IMG_FMT_NONE;
    if (sizeOut) *sizeOut = ImgSize{0, 0};
    if (levelCountOut) *levelCountOut = 0;
    if (!bytes || !data) return 0;
    ImgFormat       format;
    ImgSize         size;
    uint32_t        levels;
    ImgReaderDecode decode = GrImageFindReader(data, bytes, &format, &size, &levels);
    if (!decode) return 0;
    const uint32_t full = ImgCalcLevelCount(size);
    // The count comes from the file's reader; capping it at the chain of the size keeps later
    // loops inside the levels that exist.
    if (levels > full) levels = full;
    const bool palette = IsPalette(format);
    ImgLevels* storage = nullptr;
    uint32_t*  pal = nullptr;
    // Without storageOut the reader's header results are enough, except for a palette image whose
    // format is wanted: the reported format depends on the palette's alpha, so the image must be
    // decoded to learn it.
    if (storageOut || (formatOut && palette)) {
        storage = ImgMemAlloc(format, size, 0, palette ? &pal : nullptr);
        if (!decode(data, bytes, format, size, levels, storage, pal)) {
            // The reader's test passed but its decode found the data unusable.
            LogMsgA(LOG_LEVEL_ERROR, "Image file of %u bytes refused by its reader", bytes);
            ImgMemFree(storage);
            return 0;
        }
    }
    // A caller that takes no palette can't use indexed pixels, so the format becomes ARGB8888 if
    // the palette has alpha and RGB888 if not. When only the format is wanted, the choice is made
    // but the pixels aren't converted.
    if (palette && !paletteOut && storage) {
        format = ImgPaletteHasAlpha(pal) ? IMG_FMT_ARGB8888 : IMG_FMT_RGB888;
        if (storageOut) Depalettize(&storage, pal, format, size, levels);
        // Dropped because Depalettize has freed the storage the palette was allocated with.
        pal = nullptr;
    }
    if (storageOut) {
        *storageOut = storage;
    } else {
        ImgMemFree(storage);
    }
    if (paletteOut) *paletteOut = pal;
    if (formatOut) *formatOut = format;
    if (sizeOut) *sizeOut = size;
    if (levelCountOut) *levelCountOut = levels;
    return 1;
}

uint32_t GrImageLoadFile(const char16_t* path, ImgLevels** storageOut, uint32_t** paletteOut, ImgFormat* formatOut,
                         ImgSize* sizeOut, uint32_t* levelCountOut) {
    HFile file = FileOpen(path, FILE_FLAG_READ | FILE_FLAG_READ_ONLY, nullptr);  // shared with other readers
    // Decoding zero bytes resets the outputs and returns 0, so a file that can't be opened looks
    // to the caller like one that can't be decoded.
    if (!file) return GrImageDecode(0, nullptr, storageOut, paletteOut, formatOut, sizeOut, levelCountOut);
    uint32_t bytes = 0;
    void*    data = FileReadAll(file, &bytes);
    uint32_t r = GrImageDecode(bytes, data, storageOut, paletteOut, formatOut, sizeOut, levelCountOut);
    // The data can go now because decoding wrote into its own storage. It is released through the
    // file handle, so this must come before the close.
    FileFreeData(file, data);
    HandleClose(file);
    return r;
}

uint32_t GrImageDecodeCube(uint32_t bytes, const void* data, ImgLevels*** cubeOut, ImgFormat* formatOut,
                           ImgSize* sizeOut, uint32_t* levelCountOut) {
    if (cubeOut) *cubeOut = nullptr;
    if (formatOut) *formatOut = IMG_FMT_NONE;
    if (sizeOut) *sizeOut = ImgSize{0, 0};
    if (levelCountOut) *levelCountOut = 0;
    if (!bytes || !data) return 0;
    ImgFormat format;
    ImgSize   size;
    uint32_t  levels = 0, kind = 0;
    // Only a DDS file that the test reports as kind 2 goes on as a cube; other DDS files return 0
    // with the outputs already reset.
    if (!ImgDdsTest(data, bytes, &format, &size, &levels, &kind) || kind != 2) return 0;
    // The plain readers refuse sizes the storage cannot hold; the cube path
    // applies the same limits before allocating six faces.
    if (!imgfile::SizeOk("DDS cube", size.width, size.height) || levels == 0 || IsPalette(format)) return 0;
    const uint32_t full = ImgCalcLevelCount(size);
    if (levels > full) levels = full;
    // With a null cubeOut the call reports format, size and level count without allocating or
    // decoding the faces.
    if (cubeOut) {
        ImgLevels** cube = ImgMemAllocCube(format, size, 0);
        if (!ImgDdsDecodeCube(data, bytes, format, size, levels, cube)) {
            LogMsgA(LOG_LEVEL_ERROR, "DDS cube map of %u bytes refused by its reader", bytes);
            ImgMemFree(cube);
            return 0;
        }
        *cubeOut = cube;
    }
    if (formatOut) *formatOut = format;
    if (sizeOut) *sizeOut = size;
    if (levelCountOut) *levelCountOut = levels;
    return 1;
}

// Returns a pointer into the given string, not a copy. "dir.x/pic.tga" gives "tga", and both
// ".dds" and "dds" give "dds". A name without a dot, or ending in one, gives the whole string.
const char16_t* GrImageGetExtension(const char16_t* path) {
    const char16_t* name = path;
    // Finds the last path separator first, so that a dot in a folder name isn't taken for the
    // start of an extension.
    for (const char16_t* p = path; *p; ++p)
        if (*p == u'/' || *p == u'\\' || *p == u':') name = p + 1;
    const char16_t* ext = nullptr;
    for (const char16_t* p = name; *p; ++p)
        if (*p == u'.') ext = p;
    if (!ext || !ext[1]) ext = path;  // no extension: the whole string
    if (*ext == u'.') ++ext;
    return ext;
}

// An unknown extension returns 0 before the buffer is touched. Otherwise the old contents are
// dropped and the writer's result is returned. The level count goes to the writer as given;
// GrImageEncode is the entry that clamps it.
uint32_t GrImageFindWriter(const char16_t* pathOrExtension, const ImgLevels* storage, const uint32_t* palette,
                           ImgFormat format, const ImgSize& size, uint32_t levelCount, Array<uint8_t>* buffer) {
    ImgWriter writer = ImgFileFindWriter(GrImageGetExtension(pathOrExtension));
    if (!writer) return 0;
    buffer->step = 65536;
    ArrayTruncate(buffer, 0);
    return writer(storage, palette, format, size, levelCount, buffer);
}

uint32_t GrImageEncode(Array<uint8_t>* buffer, const char16_t* pathOrExtension, const ImgLevels* storage,
                       const uint32_t* palette, ImgFormat format, const ImgSize& size, uint32_t levelCount) {
    ASSERT(buffer);
    ASSERT(!IsPalette(format) || palette);
    const uint32_t n = GrImageClampLevels(size, levelCount);
    return GrImageFindWriter(pathOrExtension, storage, palette, format, size, n, buffer);
}

uint32_t GrImageSave(const char16_t* path, const ImgLevels* storage, const uint32_t* palette, ImgFormat format,
                     const ImgSize& size, uint32_t levelCount) {
    ASSERT(!IsPalette(format) || palette);
    const uint32_t n = GrImageClampLevels(size, levelCount);
    Array<uint8_t> buffer(256);
    // Encoding finishes before the file is opened for writing, so an unknown extension or a writer
    // that fails leaves a file already at that path alone.
    if (!GrImageEncode(&buffer, path, storage, palette, format, size, n)) return 0;
    HFile file = FileOpen(path, FILE_FLAG_WRITE, nullptr);
    if (!file) return 0;
    FileWrite(file, buffer.data, buffer.count);
    HandleClose(file);
    return 1;
}

// Scales level 0 only, in up to three steps: source to ARGB8888, the scaling itself, then ARGB8888
// to the target format. Each conversion is left out when that side is ARGB8888 already.
void GrImageScale(ImgLevels* target, const uint32_t* targetPalette, ImgFormat targetFormat, const ImgSize& targetSize,
                  const ImgLevels* source, const uint32_t* sourcePalette, ImgFormat sourceFormat,
                  const ImgSize& sourceSize, float filter) {
    ASSERT(targetFormat <= 22 && sourceFormat <= 22);
    ASSERT(targetSize.width && targetSize.height && sourceSize.width && sourceSize.height);
    ImgLevels* src = nullptr;
    if (sourceFormat != IMG_FMT_ARGB8888) {
        src = ImgMemAlloc(IMG_FMT_ARGB8888, sourceSize, 1, nullptr);
        GrImageBltLevels(src, nullptr, IMG_FMT_ARGB8888, nullptr, source, sourcePalette, sourceFormat, nullptr,
                         sourceSize, 1, 0);
    }
    // An ARGB8888 target is scaled into directly; dst then equals target, which the test at the
    // end uses to skip the conversion and the free.
    ImgLevels* dst = targetFormat != IMG_FMT_ARGB8888 ? ImgMemAlloc(IMG_FMT_ARGB8888, targetSize, 1, nullptr) : target;
    ImgScaleImage(reinterpret_cast<uint32_t*>(dst[0]), targetSize,
                  reinterpret_cast<const uint32_t*>((src ? src : source)[0]), sourceSize, filter);
    // Frees only the temporary copy; src stays null when the caller's source was used directly.
    ImgMemFree(src);
    if (dst != target) {
        GrImageBltLevels(target, targetPalette, targetFormat, nullptr, dst, nullptr, IMG_FMT_ARGB8888, nullptr,
                         targetSize, 1, 0);
        ImgMemFree(dst);
    }
}
