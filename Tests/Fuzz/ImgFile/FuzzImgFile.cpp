// Fuzz target of the reader dispatch and the rebuilding of a downloaded
// texture's mip chain: one input is one file of any kind. The dispatch
// decode is run with and without a palette; whatever it returns must be a
// consistent image. A file of the texture container is then expanded to its
// full chain, and what the expansion writes must read back as that
// container with every level.
#include "Tests/Fuzz/ImgFile/ImgReaderFuzz.h"

namespace {

void CheckDecoded(const ImgLevels* levels, ImgFormat format, const ImgSize& s, uint32_t count, bool palette) {
    if (!levels) return;
    if (format >= IMG_FMT_COUNT || count == 0 || count > ImgCalcLevelCount(s) ||
        !imgfile::SizeOk("dispatch", s.width, s.height))
        imgfuzz::Fail("dispatch", "decoded image with an impossible format, size or level count");
    if (!palette && (ImgFmtGetFlags(format) & IMG_FMT_FLAG_PALETTE))
        imgfuzz::Fail("dispatch", "palette image returned although no palette was asked for");
    if (!ImgMemIsValid(levels, format, s, 0, palette && (ImgFmtGetFlags(format) & IMG_FMT_FLAG_PALETTE)))
        imgfuzz::Fail("dispatch", "decoded storage is not full-chain storage");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    const uint32_t n = uint32_t(size);
    ImgFormat format;
    ImgSize s;
    uint32_t count;
    const ImgReader* reader = ImgFileFindReader(data, n, &format, &s, &count);
    // The decode allocates the full chain of what the test accepted.
    if (!reader || imgfuzz::ChainBytes(format, s, ImgCalcLevelCount(s)) > imgfuzz::kMaxDecodeBytes) return 0;
    for (int withPalette = 0; withPalette < 2; ++withPalette) {
        uint32_t* palette = nullptr;
        ImgLevels* levels = ImgFileDecode(data, n, withPalette ? &palette : nullptr, &format, &s, &count);
        CheckDecoded(levels, format, s, count, withPalette);
        ImgMemFree(levels);
    }
    // The expansion works on an "ARGB 8888" copy of the whole chain.
    if (strcmp(reader->name, "ATEX") != 0 ||
        imgfuzz::ChainBytes(IMG_FMT_ARGB8888, s, ImgCalcLevelCount(s)) > imgfuzz::kMaxDecodeBytes / 4)
        return 0;
    Array<uint8_t> out(0x10000);
    if (ImgAtexExpandStep(n, data, &out, nullptr)) {
        ImgFormat f2;
        ImgSize s2;
        uint32_t levels2 = 0;
        if (!ImgAtexTest(out.data, out.count, &f2, &s2, &levels2) || f2 != format || s2.width != s.width ||
            s2.height != s.height || levels2 != ImgCalcLevelCount(s))
            imgfuzz::Fail("ATEX", "expanded texture does not read back with its full chain");
    }
    ArrayDestroy(&out);
    return 0;
}
