// Mirroring image levels in place. Uncompressed pixels move as whole units;
// block formats move whole blocks and rearrange the fields inside them
// without decoding wherever the level size allows, and go through
// "ARGB 8888" only where it does not.
#include "Engine/Img/ImgFlip.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/Mem.h"
#include "Engine/Img/ImgBlt.h"
#include "Engine/Img/ImgCalc.h"

#include <cstring>
#include <utility>

namespace {

// Mirrors image levels horizontally, vertically or both ways, with a flipper chosen by pixel size
// or block kind and by direction. Flipper objects enter themselves in g_flippers when constructed,
// so ImgFlipFind finds them only after this unit's static objects exist. ImgFlipLevels works from
// level 0 downwards in up to three stages: the flipper, SmallBlock for levels within one block,
// and a detour through 32-bit pixels for the rest. Level index and size carry over between stages,
// so no level is flipped twice.
constexpr uint32_t kCodes = 8;  // size codes 0..3 (block kinds), then 8, 16, 24, 32 bits
// The second index comes from FlagIndex: 0 horizontal, 1 vertical, 2 both. Static storage starts
// as null, so an unregistered pair reads as null.
const ImgFlipper* g_flippers[kCodes][3];

// An unknown code yields kCodes, one past the table, which callers must check before indexing.
uint32_t CodeIndex(uint32_t sizeCode) {
    switch (sizeCode) {
    case 0: case 1: case 2: case 3: return sizeCode;
    case 8: return 4;
    case 16: return 5;
    case 24: return 6;
    case 32: return 7;
    default: return kCodes;
    }
}

// With neither flag set this would answer 1, vertical, so callers rule that case out first.
uint32_t FlagIndex(uint32_t h, uint32_t v) { return h && v ? 2 : h ? 0 : 1; }

// Block fields: colour half (indices, 2 bits per pixel), explicit alpha
// (4 bits per pixel, 16-bit rows), interpolated alpha (3 bits, 12-bit rows).
uint32_t ColourMirrorH(uint32_t idx) {
    uint32_t r = 0;
    for (int b = 0; b < 4; ++b) {
        uint32_t byte = (idx >> (8 * b)) & 0xFF;
        // One byte is one row with its leftmost pixel in the low bits. Reversing the four pairs
        // turns 0x1B (3, 2, 1, 0 from the left) into 0xE4 (0, 1, 2, 3).
        byte = (byte & 3) << 6 | (byte & 0xC) << 2 | (byte & 0x30) >> 2 | (byte & 0xC0) >> 6;
        r |= byte << (8 * b);
    }
    return r;
}
// Reverses the four nibbles in each 16-bit row: 0x4321 becomes 0x1234.
uint64_t ExplicitMirrorH(uint64_t a) {
    uint64_t r = 0;
    for (int row = 0; row < 4; ++row)
        for (int x = 0; x < 4; ++x) r |= ((a >> (16 * row + 4 * x)) & 15) << (16 * row + 4 * (3 - x));
    return r;
}
// Row 0 moves from bits 0-15 to bits 48-63, and row 1 trades places with row 2.
uint64_t ExplicitMirrorV(uint64_t a) {
    uint64_t r = 0;
    for (int row = 0; row < 4; ++row) r |= ((a >> (16 * row)) & 0xFFFF) << (16 * (3 - row));
    return r;
}
// Reverses the four 3-bit codes in each 12-bit row: octal 4321 becomes octal 1234. Bits above 47
// come out as zero.
uint64_t InterpMirrorH(uint64_t a) {
    uint64_t r = 0;
    for (int row = 0; row < 4; ++row)
        for (int x = 0; x < 4; ++x) r |= ((a >> (12 * row + 3 * x)) & 7) << (12 * row + 3 * (3 - x));
    return r;
}
// Row 0 moves from bits 0-11 to bits 36-47; rows are not byte-aligned, so a byte swap cannot do
// this.
uint64_t InterpMirrorV(uint64_t a) {
    uint64_t r = 0;
    for (int row = 0; row < 4; ++row) r |= ((a >> (12 * row)) & 0xFFF) << (12 * (3 - row));
    return r;
}

// Mirrors (or turns) the fields inside one block of the given kind.
void BlockInside(uint8_t* b, uint32_t kind, bool h, bool v) {
    // Only per-pixel fields move. The colour endpoints and the two alpha endpoints serve the whole
    // block and stay as they are.
    uint8_t* colour = nullptr;
    if (kind == 0) colour = b;
    else if (kind == 1 || kind == 2) colour = b + 8;
    if (kind == 1) {
        uint64_t a;
        memcpy(&a, b, 8);
        if (h) a = ExplicitMirrorH(a);
        if (v) a = ExplicitMirrorV(a);
        memcpy(b, &a, 8);
    } else if (kind == 2 || kind == 3) {
        // Cleared first because only six of the eight bytes are loaded, those after the two
        // endpoint bytes.
        uint64_t a = 0;
        memcpy(&a, b + 2, 6);
        if (h) a = InterpMirrorH(a);
        if (v) a = InterpMirrorV(a);
        memcpy(b + 2, &a, 6);
    }
    if (colour) {
        uint32_t idx;
        memcpy(&idx, colour + 4, 4);
        if (h) idx = ColourMirrorH(idx);
        // Each index row is exactly one byte, so reversing the bytes reverses the rows.
        if (v) idx = __builtin_bswap32(idx);
        memcpy(colour + 4, &idx, 4);
    }
}

uint32_t KindBytes(uint32_t kind) { return kind == 0 || kind == 3 ? 8 : 16; }

// Takes at most 16 bytes, the size of the largest block. The two ranges must not overlap, since
// memcpy is used.
void SwapBytes(uint8_t* a, uint8_t* b, uint32_t n) {
    uint8_t t[16];
    memcpy(t, a, n);
    memcpy(a, b, n);
    memcpy(b, t, n);
}

class PixelFlipper final : public ImgFlipper {
public:
    PixelFlipper(uint32_t bits, uint32_t h, uint32_t v) : ImgFlipper(bits, h, v), m_bytes(bits / 8), m_h(h), m_v(v) {}
    void Flip(void* data, const ImgSize& s, uint32_t pitch) const override {
        uint8_t* d = static_cast<uint8_t*>(data);
        uint32_t w = s.width, hgt = s.height, n = m_bytes;
        // The offsets are widened to size_t before multiplying, so they do not wrap at 32 bits.
        auto px = [&](uint32_t x, uint32_t y) { return d + size_t(y) * pitch + size_t(x) * n; };
        auto mirrorRow = [&](uint32_t y) {
            // Stops at half the width, so each pair is swapped once and the middle pixel of an odd
            // row stays put.
            for (uint32_t x = 0; x < w / 2; ++x) SwapBytes(px(x, y), px(w - 1 - x, y), n);
        };
        if (m_h && !m_v) {
            for (uint32_t y = 0; y < hgt; ++y) mirrorRow(y);
        } else if (m_v && !m_h) {
            for (uint32_t y = 0; y < hgt / 2; ++y)
                for (uint32_t x = 0; x < w; ++x) SwapBytes(px(x, y), px(x, hgt - 1 - y), n);
        } else {
            // A half turn swaps each pixel with the one opposite through the centre. With 5 rows,
            // rows 0 and 1 trade with 4 and 3.
            for (uint32_t y = 0; y < hgt / 2; ++y)
                for (uint32_t x = 0; x < w; ++x) SwapBytes(px(x, y), px(w - 1 - x, hgt - 1 - y), n);
            // The middle row of an odd height is its own partner, so it only needs mirroring.
            if (hgt & 1) mirrorRow(hgt / 2);
        }
    }

private:
    uint32_t m_bytes, m_h, m_v;
};

class BlockFlipper final : public ImgFlipper {
public:
    BlockFlipper(uint32_t kind, uint32_t h, uint32_t v) : ImgFlipper(kind, h, v), m_kind(kind), m_h(h), m_v(v) {}
    void Flip(void* data, const ImgSize& s, uint32_t pitch) const override {
        uint8_t* d = static_cast<uint8_t*>(data);
        uint32_t n = KindBytes(m_kind), bw = (s.width + 3) / 4, bh = (s.height + 3) / 4;
        auto blk = [&](uint32_t x, uint32_t y) { return d + size_t(y) * pitch + size_t(x) * n; };
        // Padding rows in a partial last block would be moved into the picture, so the height must
        // fill whole blocks.
        if (m_v) ASSERT(s.height % 4 == 0);
        if (m_h && m_v) ASSERT(s.width % 4 == 0);
        // Swaps two blocks, then mirrors inside both. A block paired with itself skips the swap
        // and is mirrored once; a second pass would undo the first.
        auto pair = [&](uint8_t* a, uint8_t* b) {
            if (a != b) SwapBytes(a, b, n);
            BlockInside(a, m_kind, m_h, m_v);
            if (a != b) BlockInside(b, m_kind, m_h, m_v);
        };
        if (m_h && !m_v) {
            // Rounded up so that the middle column of an odd count is visited and mirrored inside:
            // 5 blocks give x = 0 to 2, with 2 paired to itself.
            for (uint32_t y = 0; y < bh; ++y)
                for (uint32_t x = 0; x < (bw + 1) / 2; ++x) pair(blk(x, y), blk(bw - 1 - x, y));
        } else if (m_v && !m_h) {
            for (uint32_t y = 0; y < (bh + 1) / 2; ++y)
                for (uint32_t x = 0; x < bw; ++x) pair(blk(x, y), blk(x, bh - 1 - y));
        } else {
            for (uint32_t y = 0; y < bh / 2; ++y)
                for (uint32_t x = 0; x < bw; ++x) pair(blk(x, y), blk(bw - 1 - x, bh - 1 - y));
            // The middle row pairs with itself, so only its first half, rounded up, is walked;
            // otherwise each pair would be swapped back.
            if (bh & 1)
                for (uint32_t x = 0; x < (bw + 1) / 2; ++x) pair(blk(x, bh / 2), blk(bw - 1 - x, bh / 2));
        }
    }

private:
    uint32_t m_kind, m_h, m_v;
};

// In-block rule for levels no larger than one block.
void SmallBlock(uint8_t* b, uint32_t kind, const ImgSize& s, bool h, bool v) {
    uint32_t w = s.width, hgt = s.height;
    // Nothing moves along a side of one pixel, so the block is left untouched.
    if ((!h || w == 1) && (!v || hgt == 1)) return;
    uint8_t* colour = kind == 0 ? b : kind == 3 ? nullptr : b + 8;
    uint32_t idx = 0, nidx = 0;
    uint64_t a = 0, na = 0;
    // The copy starts out equal to the source, so fields outside the w x h area keep their values.
    if (colour) memcpy(&idx, colour + 4, 4), nidx = idx;
    if (kind == 1) memcpy(&a, b, 8), na = a;
    if (kind == 2 || kind == 3) memcpy(&a, b + 2, 6), na = a;
    for (uint32_t y = 0; y < hgt; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // Mirrors within the level's real size, not the block's: at width 2, columns 0 and 1
            // trade and columns 2 and 3 stay.
            uint32_t tx = h ? w - 1 - x : x, ty = v ? hgt - 1 - y : y;
            uint32_t sp = y * 4 + x, tp = ty * 4 + tx;
            // Clears the target field, then inserts the source field. Reading from the unmodified
            // idx lets both halves of a swap see the old values.
            if (colour) nidx = (nidx & ~(3u << (2 * tp))) | ((idx >> (2 * sp)) & 3) << (2 * tp);
            if (kind == 1) na = (na & ~(15ull << (4 * tp))) | ((a >> (4 * sp)) & 15) << (4 * tp);
            if (kind == 2 || kind == 3) na = (na & ~(7ull << (3 * tp))) | ((a >> (3 * sp)) & 7) << (3 * tp);
        }
    if (colour) memcpy(colour + 4, &nidx, 4);
    if (kind == 1) memcpy(b, &na, 8);
    if (kind == 2 || kind == 3) memcpy(b + 2, &na, 6);
}

// Defines three static objects per code, for horizontal, vertical and both; constructing them is
// what registers them.
#define IMG_FLIPPERS(Class, code) \
    const Class k##Class##code##H(code, 1, 0), k##Class##code##V(code, 0, 1), k##Class##code##B(code, 1, 1);
IMG_FLIPPERS(BlockFlipper, 0)
IMG_FLIPPERS(BlockFlipper, 1)
IMG_FLIPPERS(BlockFlipper, 2)
IMG_FLIPPERS(BlockFlipper, 3)
IMG_FLIPPERS(PixelFlipper, 8)
IMG_FLIPPERS(PixelFlipper, 16)
IMG_FLIPPERS(PixelFlipper, 24)
IMG_FLIPPERS(PixelFlipper, 32)
#undef IMG_FLIPPERS

uint32_t BlockKind(ImgFormat f) {
    switch (f) {
    case IMG_FMT_DXT1: return 0;
    case IMG_FMT_DXT2: case IMG_FMT_DXT3: return 1;
    case IMG_FMT_DXT4: case IMG_FMT_DXT5: case IMG_FMT_DXTL: return 2;
    case IMG_FMT_DXTA: return 3;
    default: return 4;
    }
}

}  // namespace

ImgFlipper::ImgFlipper(uint32_t sizeCode, uint32_t horizontal, uint32_t vertical) {
    uint32_t c = CodeIndex(sizeCode);
    ASSERT(c < kCodes && (horizontal || vertical));
    // Only the address is stored, since the derived part is not yet constructed here. A later
    // object with the same code and direction replaces the entry.
    g_flippers[c][FlagIndex(horizontal, vertical)] = this;
}

// Returns null for an unknown code, when no direction is asked for, or when nothing was
// registered.
const ImgFlipper* ImgFlipFind(uint32_t sizeCode, uint32_t horizontal, uint32_t vertical) {
    uint32_t c = CodeIndex(sizeCode);
    if (c >= kCodes || !(horizontal || vertical)) return nullptr;
    return g_flippers[c][FlagIndex(horizontal, vertical)];
}

void ImgFlipLevels(ImgLevels* levels, ImgFormat format, ImgFlipRequest request) {
    bool h = request.horizontal, v = request.vertical;
    if (!h && !v) return;
    ImgSize block = ImgFmtGetBlockSize(format);
    uint32_t bits = ImgFmtGetBitsPerPixel(format);
    bool blocks = ImgFmtGetFlags(format) & IMG_FMT_FLAG_BLOCKS;
    uint32_t code = bits;
    if (blocks) {
        code = BlockKind(format);
        ASSERT(code < 4);  // "DXTN" has no block kind
    }
    const ImgFlipper* flipper = ImgFlipFind(code, h, v);
    ASSERT(flipper);
    ImgSize s{request.width, request.height};
    uint32_t i = 0;
    for (; i < request.levelCount; ++i) {
        // A flipper moves whole blocks, so a partial block along a mirrored axis ends this stage.
        // Only mirrored axes matter: a 2 x 8 level can still be flipped vertically.
        if (h && s.width % block.width) break;
        if (v && s.height % block.height) break;
        // Bytes per row of blocks: a DXT1 level 8 wide gives 8 * 4 * 4 / 8 = 16, two blocks of 8.
        uint32_t pitch = (s.width + block.width - 1) / block.width * block.width * bits * block.height / 8;
        flipper->Flip(levels[i], s, pitch);
        s = ImgSize{s.width > 1 ? s.width / 2 : 1, s.height > 1 ? s.height / 2 : 1};
    }
    // A 16 x 16 chain reaches this stage at 2 x 2. A 6 x 6 level is larger than one block and
    // skips it.
    if (blocks)
        for (; i < request.levelCount && s.width <= 4 && s.height <= 4; ++i) {
            SmallBlock(levels[i], code, s, h, v);
            s = ImgSize{s.width > 1 ? s.width / 2 : 1, s.height > 1 ? s.height / 2 : 1};
        }
    if (i >= request.levelCount) return;
    // The rest goes through "ARGB 8888": decoded, flipped, encoded again.
    const ImgFlipper* argb = ImgFlipFind(32, h, v);
    // Sized for the first remaining level; later ones are never larger, so one buffer serves them
    // all.
    uint32_t* buffer = static_cast<uint32_t*>(MemAlloc(size_t(s.width) * s.height * 4, 0, __FILE__, __LINE__));
    for (; i < request.levelCount; ++i) {
        ImgLevels one[1] = {levels[i]};
        ImgLevels buf[1] = {reinterpret_cast<uint8_t*>(buffer)};
        ImgBltLevels(buf, nullptr, IMG_FMT_ARGB8888, nullptr, one, nullptr, format, nullptr, s, 1, 0, nullptr);
        argb->Flip(buffer, s, s.width * 4);
        // Encoding to a block format again is lossy, which is why this path comes last.
        ImgBltLevels(one, nullptr, format, nullptr, buf, nullptr, IMG_FMT_ARGB8888, nullptr, s, 1, 0, nullptr);
        s = ImgSize{s.width > 1 ? s.width / 2 : 1, s.height > 1 ? s.height / 2 : 1};
    }
    MemFree(buffer);
}
