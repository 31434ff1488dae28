// Reader dispatch, writers by extension, the whole-file decode and encode,
// and the raw writer.
#include "Engine/Img/ImgFile.h"

#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Engine/Img/ImgBlt.h"
#include "Engine/Img/ImgCalc.h"
#include "Engine/Img/ImgFileUtil.h"

#include <cstring>

namespace {

// Picks a reader by letting the table entries inspect the bytes in turn, and a writer by matching
// a file extension. ImgFileDecode finds the reader, allocates storage, decodes into it and, when
// the caller takes no palette, turns indexed pixels into direct colour. ImgFileEncode empties the
// output, looks up the writer and empties the output again if that writer refuses.
const ImgReader kReaders[] = {
    {"ATEX", ImgAtexTest, ImgAtexDecode},
    {"DDS", ImgDdsTestPlain, ImgDdsDecode},
    {"BMP", ImgBmpTest, ImgBmpDecode},
    {"DCX", ImgDcxTest, ImgDcxDecode},
    {"PCX", ImgPcxTest, ImgPcxDecode},
    {"PSD", ImgPsdTest, ImgPsdDecode},
    {"TGA", ImgTgaTest, ImgTgaDecode},
};

// Extensions must be stored in lower case, because ImgFileFindWriterA folds only the caller's
// string.
struct WriterEntry {
    const char* extension;
    ImgWriter writer;
};
const WriterEntry kWriters[] = {
    {"atex", ImgAtexWrite}, {"attx", ImgAttxWrite}, {"bmp", ImgBmpWrite}, {"dcx", ImgDcxWrite},
    {"dds", ImgDdsWrite},   {"jpg", ImgJpegWrite},  {"pcx", ImgPcxWrite}, {"psd", ImgPsdWrite},
    {"raw", ImgRawWrite},   {"rle", ImgBmpWriteRle}, {"tga", ImgTgaWrite},
};

char FoldAZ(uint32_t c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); }

}  // namespace

const ImgReader* ImgFileGetReaders(uint32_t* countOut) {
    *countOut = uint32_t(sizeof(kReaders) / sizeof(kReaders[0]));
    return kReaders;
}

const ImgReader* ImgFileFindReader(const void* data, uint32_t size, ImgFormat* formatOut, ImgSize* sizeOut,
                                   uint32_t* levelCountOut) {
    for (const ImgReader& r : kReaders) {
        ImgFormat format = IMG_FMT_NONE;
        ImgSize s{0, 0};
        uint32_t levels = 0;
        // A failed test may have written to these locals, so they start afresh for each reader and
        // reach the caller only on acceptance.
        if (!r.test(data, size, &format, &s, &levels)) continue;
        // A reader that accepted a size the storage cannot hold has been
        // given a damaged header; no later reader reads it either.
        if (!imgfile::SizeOk(r.name, s.width, s.height) || levels == 0) return nullptr;
        *formatOut = format;
        *sizeOut = s;
        *levelCountOut = levels;
        return &r;
    }
    LogMsgA(LOG_LEVEL_ERROR, "Image file of %u bytes: no reader recognises it", size);
    return nullptr;
}

ImgWriter ImgFileFindWriter(const char16_t* extension) {
    char narrow[8];
    uint32_t n = 0;
    for (; extension[n]; ++n) {
        // Seven characters plus the terminator fit. Anything above 0x7F is refused because the
        // cast would fold it onto ASCII: U+0162 would become 0x62, "b".
        if (n + 1 >= sizeof(narrow) || extension[n] > 0x7F) return nullptr;
        narrow[n] = char(extension[n]);
    }
    narrow[n] = 0;
    return ImgFileFindWriterA(narrow);
}

ImgWriter ImgFileFindWriterA(const char* extension) {
    for (const WriterEntry& w : kWriters) {
        uint32_t i = 0;
        while (w.extension[i] && FoldAZ(uint8_t(extension[i])) == w.extension[i]) ++i;
        // Both strings must end together: "tg" stops at the table's "a", and "tgax" has an "x"
        // left over.
        if (!w.extension[i] && !extension[i]) return w.writer;
    }
    return nullptr;
}

ImgLevels* ImgFileDecode(const void* data, uint32_t size, uint32_t** paletteOut, ImgFormat* formatOut,
                         ImgSize* sizeOut, uint32_t* levelCountOut) {
    ImgFormat format;
    ImgSize s;
    uint32_t count;
    const ImgReader* reader = ImgFileFindReader(data, size, &format, &s, &count);
    if (!reader) return nullptr;
    uint32_t* palette = nullptr;
    ImgLevels* levels = ImgMemAlloc(format, s, 0, &palette);
    uint32_t full = ImgCalcLevelCount(s);
    // A header may claim more levels than the size allows; the storage holds only the full chain,
    // so the count is cut before the decode.
    if (count > full) count = full;
    if (!reader->decode(data, size, format, s, count, levels, palette)) {
        LogMsgA(LOG_LEVEL_ERROR, "%s: image file refused", reader->name);
        ImgMemFree(levels);
        return nullptr;
    }
    if (format == IMG_FMT_P8 && !paletteOut) {
        bool translucent = false;
        // All 256 entries count, even those no pixel uses, so one unused translucent entry is
        // enough to select ARGB.
        for (uint32_t i = 0; i < 256; ++i) translucent |= (palette[i] >> 24) != 0xFF;
        ImgFormat target = translucent ? IMG_FMT_ARGB8888 : IMG_FMT_RGB888;
        ImgLevels* converted = ImgMemAlloc(target, s, 0, nullptr);
        // Only the decoded levels are converted. The indexed storage is freed afterwards because
        // it is the source here.
        ImgBltLevels(converted, nullptr, target, nullptr, levels, palette, format, nullptr, s, count, 0, nullptr);
        ImgMemFree(levels);
        levels = converted;
        format = target;
    } else if (paletteOut) {
        *paletteOut = palette;
    }
    *formatOut = format;
    *sizeOut = s;
    *levelCountOut = count;
    return levels;
}

uint32_t ImgFileEncode(Array<uint8_t>* output, const char16_t* extension, const ImgLevels* levels,
                       const uint32_t* palette, ImgFormat format, const ImgSize& size, uint32_t levelCount) {
    ASSERT(output);
    ASSERT(!(ImgFmtGetFlags(format) & IMG_FMT_FLAG_PALETTE) || palette);
    uint32_t full = ImgCalcLevelCount(size);
    if (levelCount == 0 || levelCount > full) levelCount = full;
    output->step = 0x10000;
    // Emptied before the lookup, so an unknown extension also leaves an empty array.
    ArrayTruncate(output, 0);
    ImgWriter writer = ImgFileFindWriter(extension);
    if (!writer) return 0;
    if (writer(levels, palette, format, size, levelCount, output)) return 1;
    // Drops whatever the writer appended before it refused.
    ArrayTruncate(output, 0);
    return 0;
}

uint32_t ImgRawWrite(const ImgLevels* levels, const uint32_t*, ImgFormat format, const ImgSize& imageSize,
                     uint32_t levelCount, Array<uint8_t>* output) {
    // The output has no room for a palette or a level table. ImgFileEncode turns a count of 0 into
    // the full chain, so a larger image needs an explicit count of 1.
    if (levelCount != 1 || (ImgFmtGetFlags(format) & IMG_FMT_FLAG_PALETTE)) return 0;
    // Multiplied in 64 bits before dividing: 64 x 32 pixels at 32 bits give 8192 bytes.
    uint64_t bytes = uint64_t(imageSize.width) * imageSize.height * ImgFmtGetBitsPerPixel(format) / 8;
    uint8_t* out = imgfile::OutReset(output, uint32_t(bytes));
    if (bytes) memcpy(out, levels[0], size_t(bytes));
    return 1;
}
