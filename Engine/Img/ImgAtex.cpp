// The "ATEX" and "ATTX" texture containers: per level, runs of blocks that
// are transparent, of one alpha or of one solid colour are coded in a bit
// stream; all other block words are stored as they are. Also the step-wise
// rebuilding of the full mip chain of a downloaded texture.
#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Rtl.h"
#include "Engine/Img/ImgBlt.h"
#include "Engine/Img/ImgCalc.h"
#include "Engine/Img/ImgDxt.h"
#include "Engine/Img/ImgDxtPalette.h"
#include "Engine/Img/ImgFile.h"
#include "Engine/Img/ImgFileUtil.h"
#include "Engine/Img/ImgScale.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

using namespace imgfile;

namespace {

constexpr char kName[] = "ATEX";
// The order must follow the format enumeration from IMG_FMT_DXT1 on: ImgAtexTest adds the index to
// that value and ImgAtexEncode subtracts it.
const char kCodes[8][5] = {"DXT1", "DXT2", "DXT3", "DXT4", "DXT5", "DXTA", "DXTL", "DXTN"};

// Bits of the flags word in a level head. The first four are stages coded in the bit stream; the
// mirror bit codes nothing there and only tells the decoder to rebuild the border blocks.
enum : uint32_t {
    kStageTransparent = 0x01,
    kStageExplicit = 0x02,
    kStageInterp = 0x04,
    kStageSolid = 0x08,
    kStageMirror = 0x10,
};

// Rounds of encoding and decoding the solid colour before the stage gives up.
constexpr uint32_t kSolidRounds = 16;

struct Layout {
    uint32_t words;      // per block
    bool first, colour;  // has an alpha or scale part / a colour part
    uint32_t colourAt;   // word index of the colour part
};

Layout LayoutOf(ImgFormat f) {
    if (f == IMG_FMT_DXT1) return {2, false, true, 0};
    if (f == IMG_FMT_DXTA) return {2, true, false, 0};
    return {4, true, true, 2};
}

// Shared by encoder and decoder, so both agree on which stages can occur. The decoder ignores a
// flagged stage that does not fit the format, and reads no bits for it.
bool Applies(uint32_t stage, ImgFormat f, const ImgSize& s) {
    switch (stage) {
    case kStageMirror: return (f == IMG_FMT_DXT2 || f == IMG_FMT_DXT3) && s.width == 256 && s.height == 256;
    case kStageTransparent: return f == IMG_FMT_DXT1;
    case kStageExplicit: return f == IMG_FMT_DXT2 || f == IMG_FMT_DXT3;
    case kStageInterp: return f == IMG_FMT_DXT4 || f == IMG_FMT_DXT5 || f == IMG_FMT_DXTA || f == IMG_FMT_DXTL;
    default: return f != IMG_FMT_DXTA;  // solid colour
    }
}

// Takes a block coordinate and marks a rim two blocks wide around each tile of 32 blocks. A
// 256-pixel side has 64 blocks, so the border coordinates are 0, 1, 30 to 33, 62 and 63.
bool IsBorder(uint32_t v) {
    uint32_t m = v % 32;
    return m == 0 || m == 1 || m == 30 || m == 31;
}

// Bits most significant first from 32-bit little-endian words; zero bits
// past the end.
struct MsbReader {
    const uint8_t* data;
    uint32_t words;
    uint64_t pos = 0;
    uint32_t Bit() {
        uint64_t w = pos / 32;
        uint32_t b = w < words ? (Rd32(data + 4 * w) >> (31 - pos % 32)) & 1 : 0;
        // The position advances past the end too, so DecodeLevel must bound the raw words it
        // derives from it.
        ++pos;
        return b;
    }
    uint32_t Bits(uint32_t n) {
        uint32_t v = 0;
        while (n--) v = v << 1 | Bit();
        return v;
    }
};

// Full words go straight to the end of *out. Nothing else may be appended between the first Bits
// and Flush, or it would land inside the stream.
struct MsbWriter {
    Array<uint8_t>* out;
    uint32_t word = 0, held = 0;
    void Bits(uint32_t n, uint32_t v) {
        while (n--) {
            word = word << 1 | ((v >> n) & 1);
            if (++held == 32) {
                Wr32(ArrayAppend(out, 4), word);
                word = held = 0;
            }
        }
    }
    void Flush() {
        // The leftover bits move to the top of the word, where MsbReader looks first. With no bits
        // held nothing is written, which matches the decoder's rounding of its position up to
        // whole words.
        if (held) Wr32(ArrayAppend(out, 4), word << (32 - held));
        word = held = 0;
    }
};

// The code 1 is a run of 1, 01 is a run of 18, and 00 with four more bits v is 17 - v, which
// covers 2 to 17. A run of 5 is thus 001100.
uint32_t RunLength(MsbReader& r) {
    if (r.Bit()) return 1;
    if (r.Bit()) return 18;
    return 17 - r.Bits(4);
}

// Colour of a colour half whose 16 indices are equal; false when they
// differ or the colour is transparent.
bool SolidColourOf(const uint32_t* half, bool dxt1, uint32_t* colour) {
    uint32_t idx = half[1], i = idx & 3;
    // The multiplication repeats the 2-bit index over all 16 pixels, as 2 gives 0xAAAAAAAA.
    if (idx != i * 0x55555555u) return false;
    uint32_t c0 = half[0] & 0xFFFF, c1 = half[0] >> 16;
    // In the three-colour mode of DXT1 index 3 is transparent and has no colour to code.
    if (dxt1 && c0 <= c1 && i == 3) return false;
    uint32_t pal[4];
    ImgDxtColorPalette(pal, c0, c1);
    *colour = pal[i] & 0xFFFFFF;
    return true;
}

// The colour a solid block settles on: encoded and decoded until it holds.
bool SettleSolid(uint32_t colour, bool dxt1, uint32_t* settled, uint32_t half[2]) {
    // The stream carries the colour, not the block, and the decoder rebuilds the block from it.
    // Repeating until the colour decodes to itself ensures that the rebuilt block shows just the
    // colour that was written. After the last round the function fails, and the encoder drops the
    // solid stage for that level.
    for (uint32_t round = 0; round < kSolidRounds; ++round) {
        ImgDxtSolidColorBlock(half, 0xFF000000u | colour, dxt1);
        uint32_t back;
        if (!SolidColourOf(half, dxt1, &back)) {
            // A solid block whose indices differ: take what pixel 0 shows.
            uint32_t pal[4];
            ImgDxtColorPalette(pal, half[0] & 0xFFFF, half[0] >> 16);
            back = pal[half[1] & 3] & 0xFFFFFF;
        }
        if (back == colour) {
            *settled = colour;
            return true;
        }
        colour = back;
    }
    return false;
}

// Alpha of a first part whose 16 indices (3 bits) are equal.
bool InterpConstant(const uint32_t* part, uint32_t* value) {
    // Compares indices, not endpoints, so a block with differing endpoints still counts when each
    // pixel picks the same palette entry. What is kept is the decoded alpha; the original words
    // may differ from those the decoder writes.
    uint64_t idx = ImgDxtAlphaIndices(reinterpret_cast<const uint8_t*>(part));
    uint64_t i = idx & 7;
    for (int p = 1; p < 16; ++p)
        if (((idx >> (3 * p)) & 7) != i) return false;
    uint32_t pal[8];
    ImgDxtAlphaPalette(pal, part[0] & 0xFF, (part[0] >> 8) & 0xFF, 2);
    *value = pal[i];
    return true;
}

bool ExplicitConstant(const uint32_t* part, uint32_t* value) {
    uint32_t v = part[0] & 15;
    // The multiplication repeats the nibble, so alpha 7 needs both words to be 0x77777777.
    if (part[0] != v * 0x11111111u || part[1] != v * 0x11111111u) return false;
    *value = v;
    return true;
}

// Works on the four-word blocks with explicit alpha: words 0 and 1 hold 16 alpha bits per pixel
// row, and word 3 holds one index byte per row. The endpoints in word 2 are copied as they are,
// since mirroring moves pixels but changes no colours.
void MirrorBlock(uint32_t* dst, const uint32_t* src, bool h, bool v) {
    uint32_t a0 = src[0], a1 = src[1], idx = src[3];
    if (h) {
        // Reverses the four nibbles of a row, so 0x1234 becomes 0x4321.
        auto rev16 = [](uint32_t r) {
            return (r & 0xF) << 12 | (r & 0xF0) << 4 | (r & 0xF00) >> 4 | (r & 0xF000) >> 12;
        };
        a0 = rev16(a0 & 0xFFFF) | rev16(a0 >> 16) << 16;
        a1 = rev16(a1 & 0xFFFF) | rev16(a1 >> 16) << 16;
        uint32_t r = 0;
        for (int b = 0; b < 4; ++b) {
            uint32_t byte = (idx >> (8 * b)) & 0xFF;
            // Reverses the four 2-bit indices of a row, so 0xE4 becomes 0x1B.
            byte = (byte & 3) << 6 | (byte & 0xC) << 2 | (byte & 0x30) >> 2 | (byte & 0xC0) >> 6;
            r |= byte << (8 * b);
        }
        idx = r;
    }
    if (v) {
        // Rows 0 to 3 sit in the low and high halves of a0, then of a1. Swapping the halves as
        // well as the words reverses the order of all four rows.
        uint32_t n0 = a1 >> 16 | a1 << 16, n1 = a0 >> 16 | a0 << 16;
        a0 = n0;
        a1 = n1;
        idx = __builtin_bswap32(idx);
    }
    dst[0] = a0;
    dst[1] = a1;
    dst[2] = src[2];
    dst[3] = idx;
}

// One level of the decoder. `block` is the level block (head included).
void DecodeLevel(const uint8_t* block, uint32_t bytes, ImgFormat f, const ImgSize& s, uint32_t* out) {
    Layout L = LayoutOf(f);
    uint32_t bw = (s.width + 3) / 4, bh = (s.height + 3) / 4, n = bw * bh;
    uint32_t flags = Rd32(block + 4);
    ArrayFixed<uint8_t> maskStore;
    ArrayAdjustSize(&maskStore, n * 2, n * 2);
    // A mark means that this part of the block needs no raw words: it was coded by a stage or will
    // be mirrored. The two parts are marked separately, so one block may have coded alpha and raw
    // colour.
    uint8_t* firstMask = maskStore.data;
    uint8_t* colourMask = maskStore.data + n;
    memset(maskStore.data, 0, n * 2);
    // Blocks that a short stream does not reach stay zero.
    memset(out, 0, size_t(n) * L.words * 4);
    // The head does not tell where the bit stream ends, so the reader may see the whole payload,
    // and the raw words are located from its final position.
    uint32_t streamWords = bytes >= 12 ? (bytes - 8) / 4 : 0;
    MsbReader r{block + 8, streamWords};
    if (flags) {
        // Border blocks are marked before any stage runs, because they take up neither run
        // positions nor raw words.
        if ((flags & kStageMirror) && Applies(kStageMirror, f, s))
            for (uint32_t y = 0; y < bh; ++y)
                for (uint32_t x = 0; x < bw; ++x)
                    if (IsBorder(x) || IsBorder(y)) firstMask[y * bw + x] = colourMask[y * bw + x] = 1;
        // All stages share one bit stream, so this order has to equal the one in ImgAtexEncode.
        for (uint32_t stage : {kStageTransparent, kStageExplicit, kStageInterp, kStageSolid}) {
            if (!(flags & stage) || !Applies(stage, f, s)) continue;
            uint8_t* mask = stage == kStageSolid ? colourMask : firstMask;
            bool twoValued = stage == kStageExplicit || stage == kStageInterp;
            // Each stage but the transparent one starts with its common value: 4 bits of alpha, 8
            // bits of alpha or 24 bits of colour.
            uint32_t value = stage == kStageExplicit ? r.Bits(4) : stage == kStageInterp ? r.Bits(8)
                           : stage == kStageSolid ? r.Bits(24) : 0;
            uint32_t solid[2] = {};
            if (stage == kStageSolid) ImgDxtSolidColorBlock(solid, 0xFF000000u | value, f == IMG_FMT_DXT1);
            uint32_t b = 0;
            while (b < n && mask[b]) ++b;
            while (b < n) {
                uint32_t len = RunLength(r), cls = 0;
                // In a two-valued stage 0 leaves the blocks raw, 10 means alpha zero and 11 the
                // common value. The other stages use a single bit.
                if (twoValued) cls = r.Bit() ? 1 + r.Bit() : 0;
                else cls = r.Bit();
                for (; len; --len) {
                    while (b < n && mask[b]) ++b;
                    // A run that reaches beyond the last block is cut off here, which keeps the
                    // writes inside `out`.
                    if (b >= n) break;
                    uint32_t* w = out + size_t(b) * L.words;
                    if (cls) {
                        if (stage == kStageTransparent) {
                            // The first endpoint, 0xFFFE, is below the second, 0xFFFF, which
                            // selects three-colour mode; with each index at 3 the whole block is
                            // transparent.
                            w[0] = 0xFFFFFFFE;
                            w[1] = 0xFFFFFFFF;
                            firstMask[b] = colourMask[b] = 1;
                        } else if (stage == kStageExplicit) {
                            w[0] = w[1] = cls == 1 ? 0 : value * 0x11111111u;
                            firstMask[b] = 1;
                        } else if (stage == kStageInterp) {
                            // Multiplying by 257 puts the value into both endpoint bytes, as 0x80
                            // gives 0x8080. All index bits are zero, so each pixel takes the first
                            // endpoint.
                            w[0] = cls == 1 ? 0 : value * 257;
                            w[1] = 0;
                            firstMask[b] = 1;
                        } else {
                            w[L.colourAt] = solid[0];
                            w[L.colourAt + 1] = solid[1];
                            colourMask[b] = 1;
                        }
                    }
                    // Marked blocks that follow are skipped before the next run is read. Otherwise
                    // a tail of marked blocks would make the loop read a run that was never
                    // written.
                    ++b;
                }
                while (b < n && mask[b]) ++b;
            }
        }
    }
    // Raw words begin after the last word holding stream bits.
    uint64_t rawStart = 8 + 4 * ((r.pos + 31) / 32);
    // After 33 stream bits two words are used and raw data starts at byte 16; without stages it
    // starts at byte 8, right behind the head. A start beyond the level leaves rawWords at 0, and
    // `next` then yields zeros.
    const uint8_t* raw = block + rawStart;
    uint64_t rawWords = rawStart < bytes ? (bytes - rawStart) / 4 : 0, k = 0;
    auto next = [&]() -> uint32_t { return k < rawWords ? Rd32(raw + 4 * k++) : 0u; };
    if (L.first)
        for (uint32_t b = 0; b < n; ++b)
            if (!firstMask[b]) {
                out[size_t(b) * L.words] = next();
                out[size_t(b) * L.words + 1] = next();
            }
    if (L.colour) {
        // The colour halves are stored split: first the endpoint words of all unmarked blocks,
        // then their index words. Two separate passes are needed to read them.
        for (uint32_t b = 0; b < n; ++b)
            if (!colourMask[b]) out[size_t(b) * L.words + L.colourAt] = next();
        for (uint32_t b = 0; b < n; ++b)
            if (!colourMask[b]) out[size_t(b) * L.words + L.colourAt + 1] = next();
    }
    // Must come last, when the source blocks are complete.
    if ((flags & kStageMirror) && Applies(kStageMirror, f, s))
        for (uint32_t y = 0; y < bh; ++y)
            for (uint32_t x = 0; x < bw; ++x) {
                bool bx = IsBorder(x), by = IsBorder(y);
                if (!bx && !by) continue;
                // Flipping the two low bits reflects across the inner edge of the rim: 0 takes 3,
                // 1 takes 2, 30 takes 29 and 31 takes 28. A source is never itself a border block,
                // so the order of copying does not matter.
                uint32_t sx = bx ? x ^ 3 : x, sy = by ? y ^ 3 : y;
                MirrorBlock(out + size_t(y * bw + x) * 4, out + size_t(sy * bw + sx) * 4, bx, by);
            }
    ArrayDestroy(&maskStore);
}

// Classes of the unmarked blocks for one stage; returns the bit cost and
// the number of coded blocks.
struct Plan {
    uint32_t cost = 0, coded = 0;
};

// Walks the runs of equal class over the unmarked blocks of a stage (marked
// blocks are skipped and do not break a run); a run holds at most 18 blocks.
template <typename OnRun>
void ForEachRun(const uint8_t* mask, const uint8_t* cls, uint32_t n, OnRun onRun) {
    uint32_t b = 0;
    while (b < n) {
        if (mask[b]) { ++b; continue; }
        // The run starts at an unmarked block, so its length is at least 1. Forty equal blocks
        // come out as runs of 18, 18 and 4.
        uint32_t c = cls[b], len = 0;
        while (b < n && len < 18) {
            if (mask[b]) { ++b; continue; }
            if (cls[b] != c) break;
            ++len;
            ++b;
        }
        onRun(c, len);
    }
}

Plan PlanRuns(const uint8_t* mask, const uint8_t* cls, uint32_t n, bool twoValued, uint32_t valueBits) {
    Plan p;
    p.cost = valueBits;
    ForEachRun(mask, cls, n, [&](uint32_t c, uint32_t len) {
        // Has to match the bits WriteRuns emits: 1, 2 or 6 for the length, one for the class, and
        // one more for a nonzero class of a two-valued stage. A run of 5 blocks of class 2 costs 6
        // + 1 + 1 = 8 bits.
        p.cost += (len == 1 ? 1 : len == 18 ? 2 : 6) + 1 + (twoValued && c ? 1 : 0);
        if (c) p.coded += len;
    });
    return p;
}

// The inverse of RunLength and of the class reading in DecodeLevel; a change to one side needs the
// same change to the other.
void WriteRuns(MsbWriter& w, const uint8_t* mask, const uint8_t* cls, uint32_t n, bool twoValued) {
    ForEachRun(mask, cls, n, [&](uint32_t c, uint32_t len) {
        if (len == 1) w.Bits(1, 1);
        else if (len == 18) w.Bits(2, 1);
        else w.Bits(6, 17 - len);
        if (twoValued) w.Bits(c ? 2 : 1, c ? 1 + c : 0);
        else w.Bits(1, c);
    });
}

// Most frequent value among candidates; on a tie the value that first
// reached the highest count in block order.
template <class Get>
bool MostFrequent(uint32_t n, const uint8_t* mask, Get get, uint32_t range, uint32_t* best) {
    // Indexed by the value itself, so `get` must deliver values below `range`. When no block
    // qualifies, *best is left untouched.
    ArrayFixed<uint32_t> counts;
    ArrayAdjustSize(&counts, range, range);
    memset(counts.data, 0, range * 4);
    uint32_t top = 0;
    bool any = false;
    for (uint32_t b = 0; b < n; ++b) {
        uint32_t v;
        if (mask[b] || !get(b, &v)) continue;
        if (++counts.data[v] > top) {
            top = counts.data[v];
            *best = v;
            any = true;
        }
    }
    ArrayDestroy(&counts);
    return any;
}

}  // namespace

uint32_t ImgAtexTest(const void* data, uint32_t size, ImgFormat* formatOut, ImgSize* sizeOut,
                     uint32_t* levelCountOut) {
    const uint8_t* d = static_cast<const uint8_t*>(data);
    // Data with another magic is turned down without a message, so Refuse is kept for files that
    // claim this format. The least size is the 12-byte file head plus one 8-byte level head.
    if (size < 20 || (memcmp(d, "ATEX", 4) != 0 && memcmp(d, "ATTX", 4) != 0)) return 0;
    ImgFormat format = IMG_FMT_NONE;
    for (uint32_t i = 0; i < 8; ++i)
        if (!memcmp(d + 4, kCodes[i], 4)) format = IMG_FMT_DXT1 + i;
    if (format == IMG_FMT_NONE) return Refuse(kName, "unknown format code");
    uint32_t w = Rd16(d + 8), h = Rd16(d + 10);
    if (!SizeOk(kName, w, h)) return 0;
    uint32_t pos = 12, n = 0;
    // Follows the level sizes, each of which includes its own 8-byte head, until they end exactly
    // at `size` or the chain is complete. A 4 x 4 image stops after three levels, when both sides
    // have shifted to zero.
    while (pos != size) {
        if ((w >> n) == 0 && (h >> n) == 0) break;
        if (size - pos < 8) return Refuse(kName, "level head past the end");
        uint32_t bytes = Rd32(d + pos), flags = Rd32(d + pos + 4);
        // Since `bytes` cannot exceed what remains, pos never passes `size` and the subtraction
        // cannot wrap. Flag bits beyond the five known ones are refused.
        if (bytes < 9 || bytes > size - pos || flags >= 32) return Refuse(kName, "malformed level head");
        pos += bytes;
        ++n;
    }
    if (n == 0) return Refuse(kName, "no levels");
    *formatOut = format;
    *sizeOut = ImgSize{w, h};
    *levelCountOut = n;
    return 1;
}

// Expects data, format, size and level count as accepted and reported by ImgAtexTest; malformed
// heads are asserted here, not refused.
uint32_t ImgAtexDecode(const void* data, uint32_t size, ImgFormat format, const ImgSize& imageSize,
                       uint32_t levelCount, ImgLevels* levels, uint32_t* palette) {
    ASSERT(!palette);
    const uint8_t* d = static_cast<const uint8_t*>(data);
    uint32_t pos = 12;
    for (uint32_t i = 0; i < levelCount; ++i) {
        ASSERT(size - pos >= 8);
        uint32_t bytes = Rd32(d + pos);
        ASSERT(bytes >= 9 && bytes <= size - pos);
        ImgSize s = ImgCalcLevelSize(imageSize, i);
        // Levels are 4-byte aligned in the library's storage.
        DecodeLevel(d + pos, bytes, format, s, reinterpret_cast<uint32_t*>(levels[i]));
        pos += bytes;
    }
    return 1;
}

// Writes per level a head, the bit stream and the raw words, each in the order DecodeLevel reads
// them. `magic` also decides whether border blocks may be left to mirroring. Coded blocks are kept
// by what they show, not word for word.
uint32_t ImgAtexEncode(const ImgLevels* levels, ImgFormat format, const ImgSize& imageSize, uint32_t levelCount,
                       uint32_t magic, Array<uint8_t>* output) {
    // The file head stores each side in 16 bits, which sets the limit on width and height. A
    // refusal leaves *output as it was.
    if (format >= IMG_FMT_COUNT || !(ImgFmtGetFlags(format) & IMG_FMT_FLAG_BLOCKS) || imageSize.width >= 65536 ||
        imageSize.height >= 65536 || levelCount == 0)
        return 0;
    Layout L = LayoutOf(format);
    ArrayTruncate(output, 0);
    uint8_t* head = ArrayAppend(output, 12);
    Wr32(head, magic);
    memcpy(head + 4, kCodes[format - IMG_FMT_DXT1], 4);
    Wr16(head + 8, imageSize.width);
    Wr16(head + 10, imageSize.height);
    ArrayFixed<uint8_t> store;
    for (uint32_t i = 0; i < levelCount; ++i) {
        ImgSize s = ImgCalcLevelSize(imageSize, i);
        uint32_t bw = (s.width + 3) / 4, bh = (s.height + 3) / 4, n = bw * bh;
        const uint32_t* words = reinterpret_cast<const uint32_t*>(levels[i]);
        // One allocation holds three arrays of a byte per block: the two masks and the classes of
        // the current stage.
        ArrayAdjustSize(&store, n * 3, n * 3);
        uint8_t* firstMask = store.data;
        uint8_t* colourMask = store.data + n;
        uint8_t* cls = store.data + 2 * n;
        memset(store.data, 0, n * 3);
        // The head is reserved as zeros and filled in through this offset once the size and flags
        // of the level are known.
        uint32_t levelStart = output->count;
        uint8_t* lh = ArrayAppend(output, 8);
        memset(lh, 0, 8);
        uint32_t flags = 0;
        MsbWriter w{output};
        // The border blocks are not compared with their mirror images. Their own contents are
        // dropped, so the result matches the source only where the border really mirrors its
        // neighbours.
        if (magic == kImgAttxMagic && i == 0 && Applies(kStageMirror, format, s)) {
            flags |= kStageMirror;
            for (uint32_t y = 0; y < bh; ++y)
                for (uint32_t x = 0; x < bw; ++x)
                    if (IsBorder(x) || IsBorder(y)) firstMask[y * bw + x] = colourMask[y * bw + x] = 1;
        }
        auto block = [&](uint32_t b) { return words + size_t(b) * L.words; };
        for (uint32_t stage : {kStageTransparent, kStageExplicit, kStageInterp, kStageSolid}) {
            if (!Applies(stage, format, s)) continue;
            uint8_t* mask = stage == kStageSolid ? colourMask : firstMask;
            bool twoValued = stage == kStageExplicit || stage == kStageInterp;
            uint32_t value = 0, valueBits = 0;
            uint32_t solidHalf[2] = {};
            memset(cls, 0, n);
            if (stage == kStageTransparent) {
                for (uint32_t b = 0; b < n; ++b) {
                    const uint32_t* p = block(b);
                    // The three-colour order of the endpoints and index 3 in all pixels together
                    // make the block fully transparent.
                    cls[b] = p[1] == 0xFFFFFFFF && (p[0] >> 16) >= (p[0] & 0xFFFF);
                }
            } else if (twoValued) {
                valueBits = stage == kStageExplicit ? 4 : 8;
                auto constant = [&](uint32_t b, uint32_t* v) {
                    return stage == kStageExplicit ? ExplicitConstant(block(b), v) : InterpConstant(block(b), v);
                };
                // Zero has a class of its own, so it is kept out of the vote for the common value.
                auto nonZero = [&](uint32_t b, uint32_t* v) { return constant(b, v) && *v != 0; };
                if (!MostFrequent(n, mask, nonZero, 256, &value)) value = 0;
                for (uint32_t b = 0; b < n; ++b) {
                    uint32_t v;
                    // Class 0 covers alpha that varies or is constant at some other value; those
                    // blocks stay raw.
                    if (!mask[b] && constant(b, &v)) cls[b] = v == 0 ? 1 : v == value ? 2 : 0;
                }
            } else {
                valueBits = 24;
                bool dxt1 = format == IMG_FMT_DXT1;
                // The most frequent candidate colour; on a tie the smallest.
                Array<uint32_t> colours(256);
                for (uint32_t b = 0; b < n; ++b) {
                    uint32_t c;
                    if (!mask[b] && SolidColourOf(block(b) + L.colourAt, dxt1, &c)) ArrayAdd(&colours, c);
                }
                bool any = colours.count != 0;
                if (any) {
                    // Sorting groups equal colours, so each group is counted in one walk. The
                    // strict comparison below keeps the first and so smallest colour on a tie.
                    std::sort(colours.data, colours.data + colours.count);
                    uint32_t best = colours.data[0], bestCount = 0;
                    for (uint32_t a = 0; a < colours.count;) {
                        uint32_t e = a;
                        while (e < colours.count && colours.data[e] == colours.data[a]) ++e;
                        if (e - a > bestCount) bestCount = e - a, best = colours.data[a];
                        a = e;
                    }
                    value = best;
                }
                ArrayDestroy(&colours);
                uint32_t settled = 0;
                // Nothing has been written for the stage yet, so leaving here does not disturb the
                // bit stream.
                if (!any || !SettleSolid(value, dxt1, &settled, solidHalf)) continue;
                for (uint32_t b = 0; b < n; ++b) {
                    uint32_t c;
                    // Compared with the colour as found in the blocks. Only afterwards is `value`
                    // replaced by the settled colour, which is what the stream carries and what
                    // these blocks will show.
                    cls[b] = !mask[b] && SolidColourOf(block(b) + L.colourAt, dxt1, &c) && c == value;
                }
                value = settled;
            }
            Plan plan = PlanRuns(mask, cls, n, twoValued, valueBits);
            // Each coded block saves two raw words, 64 bits, and the stage is used only if it
            // costs less. Forty blocks with explicit alpha 15 cost 4 + 4 + 4 + 8 = 20 bits against
            // 2560. With no coded block the test always skips the stage.
            if (plan.cost >= uint64_t(plan.coded) * 64) continue;
            flags |= stage;
            if (valueBits) w.Bits(valueBits, value);
            WriteRuns(w, mask, cls, n, twoValued);
            for (uint32_t b = 0; b < n; ++b) {
                if (mask[b] || !cls[b]) continue;
                // A transparent block is finished as a whole. The other stages settle one part, so
                // the colour half of a block with coded alpha can still join the solid stage.
                if (stage == kStageTransparent) firstMask[b] = colourMask[b] = 1;
                else mask[b] = 1;
            }
        }
        // The raw words must start on a word boundary behind the last stream bit.
        w.Flush();
        if (L.first)
            for (uint32_t b = 0; b < n; ++b)
                if (!firstMask[b]) {
                    uint8_t* o = ArrayAppend(output, 8);
                    Wr32(o, block(b)[0]);
                    Wr32(o + 4, block(b)[1]);
                }
        if (L.colour) {
            for (uint32_t b = 0; b < n; ++b)
                if (!colourMask[b]) Wr32(ArrayAppend(output, 4), block(b)[L.colourAt]);
            for (uint32_t b = 0; b < n; ++b)
                if (!colourMask[b]) Wr32(ArrayAppend(output, 4), block(b)[L.colourAt + 1]);
        }
        uint32_t bytes = output->count - levelStart;
        // Holds because the stages taken cost fewer bits in total than the raw words they replace,
        // so even padding the stream to a whole word cannot make the payload larger than the plain
        // level.
        ASSERT(bytes <= ImgCalcLevelBytes(format, imageSize, i) + 8);
        Wr32(output->data + levelStart, bytes);
        Wr32(output->data + levelStart + 4, flags);
    }
    ArrayDestroy(&store);
    return 1;
}

uint32_t ImgAtexWrite(const ImgLevels* levels, const uint32_t*, ImgFormat format, const ImgSize& imageSize,
                      uint32_t levelCount, Array<uint8_t>* output) {
    return ImgAtexEncode(levels, format, imageSize, levelCount, kImgAtexMagic, output);
}

uint32_t ImgAttxWrite(const ImgLevels* levels, const uint32_t*, ImgFormat format, const ImgSize& imageSize,
                      uint32_t levelCount, Array<uint8_t>* output) {
    return ImgAtexEncode(levels, format, imageSize, levelCount, kImgAttxMagic, output);
}

// Expansion of a downloaded texture, one step per call.
struct ImgAtexExpandState {
    ImgLevels* levels = nullptr;  // the decoded image, full-chain storage
    ImgFormat format = IMG_FMT_NONE;
    ImgSize size{0, 0};
    // `decoded` counts the levels that came with the file, `full` those of the complete chain.
    uint32_t decoded = 0, full = 0;
    // The next level to scale down in `work`, and the next to convert back into `levels`.
    uint32_t nextBuild = 0, nextConvert = 0;
    // Equals `levels` when the image already has this format.
    ImgLevels* work = nullptr;  // "ARGB 8888" working image
    // Set once the working image has been dealt with, even if no conversion was needed.
    bool converted = false;
};

namespace {

// The expansion's debug trace is discarded.
void Trace(const char*) { NullProcB(); }

void FreeState(ImgAtexExpandState* s) {
    // The two pointers may name the same image, which must be freed once.
    if (s->work && s->work != s->levels) ImgMemFree(s->work);
    ImgMemFree(s->levels);
    delete s;
}

// Runs the next step; 1 when more follow, else the final result with *done.
uint32_t ExpandOne(ImgAtexExpandState*& s, uint32_t size, const void* data, Array<uint8_t>* output, bool* done) {
    *done = false;
    if (!s) {
        // The first step decodes the file; `data` and `size` are not used by later steps.
        s = new ImgAtexExpandState;
        s->levels = ImgFileDecode(data, size, nullptr, &s->format, &s->size, &s->decoded);
        if (!s->levels) {
            Trace("DnBloat: load failed");
            FreeState(s);
            s = nullptr;
            *done = true;
            return 0;
        }
        // A downloaded texture normally carries level 0 only; one that
        // carries more keeps them and only the missing levels are built.
        s->full = ImgCalcLevelCount(s->size);
        // Conversion back also starts behind the decoded levels, so those keep their original
        // blocks and do not go through the encoder again.
        s->nextBuild = s->nextConvert = s->decoded;
        return 1;
    }
    if (!s->converted) {
        s->converted = true;
        if (s->format == IMG_FMT_ARGB8888) {
            s->work = s->levels;
        } else {
            s->work = ImgMemAlloc(IMG_FMT_ARGB8888, s->size, 0, nullptr);
            ImgBltLevels(s->work, nullptr, IMG_FMT_ARGB8888, nullptr, s->levels, nullptr, s->format, nullptr,
                         s->size, s->decoded, 0, nullptr);
        }
        return 1;
    }
    if (s->nextBuild < s->full) {
        // Each level is scaled from the one before it, so they have to be built in ascending
        // order. All are built in `work` before any is converted back, which keeps compression
        // losses out of the scaling.
        uint32_t n = s->nextBuild++;
        ImgScaleImage(reinterpret_cast<uint32_t*>(s->work[n]), ImgCalcLevelSize(s->size, n),
                      reinterpret_cast<const uint32_t*>(s->work[n - 1]), ImgCalcLevelSize(s->size, n - 1), 1.0f);
        return 1;
    }
    if (s->format != IMG_FMT_ARGB8888 && s->nextConvert < s->full) {
        uint32_t n = s->nextConvert++;
        // One-element arrays present level n as an image of its own, with a single level and that
        // level's size.
        ImgLevels target[1] = {s->levels[n]};
        ImgLevels source[1] = {s->work[n]};
        ImgBltLevels(target, nullptr, s->format, nullptr, source, nullptr, IMG_FMT_ARGB8888, nullptr,
                     ImgCalcLevelSize(s->size, n), 1, 0, nullptr);
        return 1;
    }
    uint32_t ok = ImgFileEncode(output, u"atex", s->levels, nullptr, s->format, s->size, s->full);
    if (!ok) Trace("DnBloat: save failed");
    FreeState(s);
    s = nullptr;
    *done = true;
    return ok;
}

}  // namespace

// With `state`, *state must be null on the first call, and each call runs one step. A return of 1
// can mean either more work or success, so the caller knows the end by *state being null again.
// For a compressed image with one of 9 levels present that takes 1 + 1 + 8 + 8 + 1 = 19 calls.
// Without `state` all steps run in this one call.
uint32_t ImgAtexExpandStep(uint32_t size, const void* data, Array<uint8_t>* output, ImgAtexExpandState** state) {
    if (state) {
        bool done;
        return ExpandOne(*state, size, data, output, &done);
    }
    ImgAtexExpandState* local = nullptr;
    for (;;) {
        bool done;
        uint32_t r = ExpandOne(local, size, data, output, &done);
        if (done) return r;
    }
}
