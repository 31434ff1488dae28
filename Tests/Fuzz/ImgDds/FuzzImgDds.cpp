// Fuzz target of the DDS reader: one input is one file, offered to the
// reader's test and decode directly. Plain files follow the rules of
// Tests/Fuzz/ImgFile/ImgReaderFuzz.h; a cube map is also decoded into six-
// face storage of exactly its level count, which must be refused whole or
// written in full (every byte of every face).
#include "Tests/Fuzz/ImgFile/ImgReaderFuzz.h"

namespace {

void FuzzCube(const uint8_t* data, uint32_t size, ImgFormat format, const ImgSize& s, uint32_t levels) {
    ImgLevels** cube[2];
    for (int k = 0; k < 2; ++k) {
        cube[k] = ImgMemAllocCube(format, s, levels);
        for (uint32_t f = 0; f < 6; ++f)
            for (uint32_t i = 0; i < levels; ++i)
                memset(cube[k][f][i], k ? 0xFF : 0x00, ImgCalcLevelBytes(format, s, i));
    }
    uint32_t a = ImgDdsDecodeCube(data, size, format, s, levels, cube[0]);
    uint32_t b = ImgDdsDecodeCube(data, size, format, s, levels, cube[1]);
    if (a != b) imgfuzz::Fail("DDS", "two cube decodes of one file disagree on the result");
    for (uint32_t f = 0; a && f < 6; ++f)
        for (uint32_t i = 0; i < levels; ++i)
            if (memcmp(cube[0][f][i], cube[1][f][i], ImgCalcLevelBytes(format, s, i)))
                imgfuzz::Fail("DDS", "cube decode leaves bytes of a face unwritten");
    ImgMemFree(cube[0]);
    ImgMemFree(cube[1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const imgfuzz::Reader kReader{"DDS", ImgDdsTestPlain, ImgDdsDecode, ImgDdsWrite,
                                         imgfuzz::RoundTrip::kBytes};
    imgfuzz::FuzzReader(kReader, data, size);
    if (size > 0xFFFFFFFFu) return 0;
    ImgFormat format;
    ImgSize s;
    uint32_t levels = 0, kind = 0;
    if (!ImgDdsTest(data, uint32_t(size), &format, &s, &levels, &kind) || kind != 2) return 0;
    // Cube storage holds no palette; the test never gives a palette format.
    if (ImgFmtGetFlags(format) & IMG_FMT_FLAG_PALETTE) imgfuzz::Fail("DDS", "cube map of a palette format");
    if (!imgfile::SizeOk("DDS", s.width, s.height) || levels == 0 || levels > ImgCalcLevelCount(s)) return 0;
    if (6 * imgfuzz::ChainBytes(format, s, levels) > imgfuzz::kMaxDecodeBytes) return 0;
    FuzzCube(data, uint32_t(size), format, s, levels);
    return 0;
}
