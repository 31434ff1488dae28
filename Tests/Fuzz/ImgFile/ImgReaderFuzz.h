// Shared body of the image reader fuzz targets. One input is one file.
//
// What every reader must hold to, whatever the bytes:
// - its test and decode stay within the bytes (AddressSanitizer watches the
//   input, which libFuzzer hands over in a block of exactly its size);
// - an accepted file decodes into storage of exactly the level count the
//   test gave, and the decode writes every byte of every level (and all 256
//   palette entries): the same file decoded over storage filled with 0x00
//   and over storage filled with 0xFF comes out the same. A byte left alone
//   would show whatever the heap held before;
// - what the reader's own writer makes of the decoded image, the reader
//   accepts again with the same format and size and decodes to the same
//   pixels (for the formats the writer takes; ATEX within a small colour
//   drift, see CheckRoundTrip).
// A broken rule ends the process with a message, which libFuzzer reports.
// Included by the one source file of each target.
#pragma once
#include "Base/rtl/Array.h"
#include "Engine/Img/ImgBlt.h"
#include "Engine/Img/ImgCalc.h"
#include "Engine/Img/ImgFile.h"
#include "Engine/Img/ImgFileUtil.h"
#include "Engine/Img/ImgMem.h"
#include "Tests/Engine/Img/ImgFileTestUtil.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace imgfuzz {

[[noreturn]] inline void Fail(const char* reader, const char* what) {
    std::fprintf(stderr, "%s: %s\n", reader, what);
    std::abort();
}

// Decoded images above this many bytes (whole chain) are tested but not
// decoded: the readers' own limit allows 64M pixels, which only slows the
// search down without reaching any other code.
constexpr uint64_t kMaxDecodeBytes = uint64_t(1) << 22;

// Largest change of a colour channel a pixel round trip allows (kPixels).
constexpr int kSolidColourDrift = 8;

inline uint64_t ChainBytes(ImgFormat format, const ImgSize& s, uint32_t levels) {
    uint64_t total = 0;
    for (uint32_t i = 0; i < levels; ++i) total += ImgCalcLevelBytes(format, s, i);
    return total;
}

// How a round trip through the writer is compared.
enum class RoundTrip {
    kNone,    // no writer
    kBytes,   // the stored level bytes and the palette are equal
    kPixels,  // the pixels as "ARGB 8888" are equal but for a small colour drift (ATEX solid runs)
};

struct Reader {
    const char* name;
    ImgReaderTest test;
    ImgReaderDecode decode;
    ImgWriter writer;
    RoundTrip roundTrip;
    ImgWriter otherWriter = nullptr;  // a second writer of the same files, if any
};

// A decoded image in storage of exactly its level count.
struct Decoded : ImgDecoded {
    void Alloc(ImgFormat f, const ImgSize& s, uint32_t n, uint8_t fill) {
        ImgDecoded::Alloc(f, s, n);
        for (uint32_t i = 0; i < n; ++i) memset(levels[i], fill, LevelBytes(i));
        if (palette) memset(palette, fill, 256 * 4);
    }
    bool SameBytes(const Decoded& o) const {
        if (format != o.format || size.width != o.size.width || size.height != o.size.height || count != o.count)
            return false;
        for (uint32_t i = 0; i < count; ++i)
            if (memcmp(levels[i], o.levels[i], LevelBytes(i))) return false;
        return !palette || !memcmp(palette, o.palette, 256 * 4);
    }
};

// Runs the reader's test; on acceptance checks what the dispatch relies on
// and returns the level count to decode (0: not decoded).
inline uint32_t Accept(const Reader& r, const uint8_t* data, uint32_t size, ImgFormat* format, ImgSize* s) {
    uint32_t levels = 0;
    *format = IMG_FMT_NONE;
    *s = ImgSize{0, 0};
    if (!r.test(data, size, format, s, &levels)) return 0;
    if (*format >= IMG_FMT_COUNT) Fail(r.name, "test accepted with no valid format");
    // The dispatch drops sizes beyond the storage limits and a level count of
    // 0, and lowers a count above the full chain; the decode sees the same.
    if (!imgfile::SizeOk(r.name, s->width, s->height) || levels == 0) return 0;
    uint32_t full = ImgCalcLevelCount(*s);
    if (levels > full) levels = full;
    if (ChainBytes(*format, *s, levels) > kMaxDecodeBytes) return 0;
    return levels;
}

// Decodes over 0x00 and over 0xFF storage; false when the decode refused.
inline bool DecodeTwice(const Reader& r, const uint8_t* data, uint32_t size, ImgFormat format, const ImgSize& s,
                        uint32_t levels, Decoded* out) {
    Decoded high;
    out->Alloc(format, s, levels, 0x00);
    high.Alloc(format, s, levels, 0xFF);
    uint32_t a = r.decode(data, size, format, s, levels, out->levels, out->palette);
    uint32_t b = r.decode(data, size, format, s, levels, high.levels, high.palette);
    if (a != b) Fail(r.name, "two decodes of one file disagree on the result");
    if (a && !out->SameBytes(high)) Fail(r.name, "decode leaves bytes of the image or palette unwritten");
    return a != 0;
}

inline void CheckRoundTrip(const Reader& r, ImgWriter writer, const Decoded& first) {
    if (r.roundTrip == RoundTrip::kNone || !writer) return;
    Array<uint8_t> file(0x10000);
    if (!writer(first.levels, first.palette, first.format, first.size, first.count, &file)) {
        ArrayDestroy(&file);
        return;
    }
    std::vector<uint8_t> bytes(file.data, file.data + file.count);
    ArrayDestroy(&file);
    ImgFormat format;
    ImgSize s;
    uint32_t levels = 0;
    if (!r.test(bytes.data(), uint32_t(bytes.size()), &format, &s, &levels))
        Fail(r.name, "the reader refuses what its own writer wrote");
    if (format != first.format || s.width != first.size.width || s.height != first.size.height ||
        levels != first.count)
        Fail(r.name, "written file reads back with another format, size or level count");
    Decoded again;
    again.Alloc(format, s, levels, 0x5A);
    if (!r.decode(bytes.data(), uint32_t(bytes.size()), format, s, levels, again.levels, again.palette))
        Fail(r.name, "the decode refuses what its own writer wrote");
    if (r.roundTrip == RoundTrip::kBytes) {
        if (!again.SameBytes(first)) Fail(r.name, "written file reads back with other pixels");
        return;
    }
    // A solid-colour run is written as the colour the solid-block encoder
    // settles on, which may lie a step or two from the block's own colour:
    // colour may move that little, alpha not at all. A run of transparent
    // blocks is written as one fixed block, so the colour under alpha 0 may
    // change freely.
    auto near = [](uint32_t a, uint32_t b) {
        if ((a >> 24) != (b >> 24)) return false;
        if ((a >> 24) == 0) return true;
        for (int sh = 0; sh < 24; sh += 8)
            if (std::abs(int((a >> sh) & 0xFF) - int((b >> sh) & 0xFF)) > kSolidColourDrift) return false;
        return true;
    };
    for (uint32_t i = 0; i < levels; ++i) {
        std::vector<uint32_t> a = first.Argb(i), b = again.Argb(i);
        for (size_t k = 0; k < a.size(); ++k)
            if (!near(a[k], b[k])) {
                std::fprintf(stderr, "level %u pixel %zu: %08x read, %08x after writing\n", i, k, a[k], b[k]);
                Fail(r.name, "written file reads back with other pixels");
            }
    }
}

inline void FuzzReader(const Reader& r, const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return;
    ImgFormat format;
    ImgSize s;
    uint32_t levels = Accept(r, data, uint32_t(size), &format, &s);
    if (!levels) return;
    Decoded first;
    if (!DecodeTwice(r, data, uint32_t(size), format, s, levels, &first)) return;
    CheckRoundTrip(r, r.writer, first);
    CheckRoundTrip(r, r.otherWriter, first);
}

}  // namespace imgfuzz
