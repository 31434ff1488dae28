// Rectangle blitter: converts a source rectangle into a target at a point
// and carries the change down the target's mip chain, converting from the
// matching source level while the halved rectangles of both still line up
// on whole pixels and blocks, and regenerating from the level above where
// they do not.
#include "Engine/Img/ImgBltRect.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/Mem.h"
#include "Engine/Img/ImgBlt.h"
#include "Engine/Img/ImgCalc.h"
#include "Engine/Img/ImgConverter.h"
#include "Engine/Img/ImgMip.h"
#include "Engine/Img/ImgPal.h"

#include <cstddef>

namespace {

// Copies a clipped rectangle into level 0 of a target and keeps the lower target levels consistent
// with it. ImgBltRect works in block units: "outer" is every block the change touches, rounded
// outward at each halving, and the inner area is what can be converted whole from the matching
// source level, rounded inward. The strips between the two go through ImgBltMipFill, which
// rebuilds them from the target level above, so levels must be finished in ascending order. Once
// target and source no longer line up, the remaining levels are rebuilt that way entirely.
bool IsPow2OrZero(uint32_t v) { return !(v & (v - 1)); }

// A start coordinate in blocks plus an exact fraction n / d of a block.
struct Start {
    // The start is c + n / d blocks with n < d; n is 0 while the start lies exactly on a block
    // border.
    uint64_t c, n, d;
    uint64_t Rounded() const { return c + (n ? 1 : 0); }
    // Distance from the exact start to the rounded one, as a numerator over d.
    uint64_t Distance() const { return n ? d - n : 0; }
    // Halves the exact start without losing the remainder: an odd c contributes half a block to
    // the fraction. From c = 5, n = 0, d = 1 it goes to 2 + 1/2, then to 1 + 1/4.
    void Halve() {
        if (c & 1) {
            n += d;
            d *= 2;
        } else if (n) {
            d *= 2;
        }
        c >>= 1;
    }
};

// Rounded starts of target and source along one direction, with the side of
// the smaller blocks advanced so that both name the same pixel. False when
// the advance is not a whole number of blocks.
bool AlignStarts(const Start& t, uint32_t tb, const Start& s, uint32_t sb, uint64_t* rt, uint64_t* rs) {
    *rt = t.Rounded();
    *rs = s.Rounded();
    if (tb == sb) return true;
    const Start& big = tb > sb ? t : s;
    const Start& small = tb > sb ? s : t;
    // Rounding up moves the side with larger blocks by more pixels, and the other side has to
    // follow. With 4-pixel target blocks at 2 1/2 and 1-pixel source blocks at 10, the target
    // rounds to block 3, pixel 12; a = 1 x 1 x 4, den = 2, so the source advances by 2 to pixel 12
    // as well.
    uint64_t ratio = tb > sb ? tb / sb : sb / tb;
    // advance = distBig * ratio - distSmall, over big.d * small.d
    uint64_t den = big.d * small.d;
    uint64_t a = big.Distance() * small.d * ratio, b = small.Distance() * big.d;
    // The first test must come before the subtraction, which is unsigned: a < b means the
    // small-block side has already rounded past the other one.
    if (a < b || (a - b) % den) return false;
    (tb > sb ? *rs : *rt) += (a - b) / den;
    return true;
}

// Whether the two starts have the same fraction of a unit `unit` pixels
// wide (both expressed in pixels).
bool SamePhase(const Start& t, uint32_t tb, const Start& s, uint32_t sb, uint32_t unit) {
    // Whole blocks are whole units, so comparing the n / d parts is enough. Cross-multiplying by
    // both denominators keeps it exact: half of a 4-pixel block is 2 whole pixels, phase 0, while
    // half of a 1-pixel block is phase 1/2.
    uint64_t den = t.d * s.d;
    uint64_t xt = t.n * (tb / unit) * s.d % den, xs = s.n * (sb / unit) * t.d % den;
    return xt == xs;
}

struct Rect64 {
    uint64_t l, t, r, b;
};

}  // namespace

void ImgBltMipFill(ImgLevels* targetLevels, ImgFormat targetFormat, const ImgSize& targetSize,
                   const uint32_t* targetPitches, const ImgSize& blockSize, uint32_t bytesPerBlock,
                   const ImgRect& rect, uint32_t level) {
    ASSERT(IsPow2OrZero(targetSize.width) && IsPow2OrZero(targetSize.height));
    ASSERT(rect.right > rect.left && rect.bottom > rect.top);
    ASSERT(level >= 1 && level < kImgBltMaxLevels);
    uint32_t defaults[kImgBltMaxLevels + 1];
    if (!targetPitches) {
        // Entries up to index "level" are read below, hence level + 1 of them.
        ImgBltLevelPitches(targetFormat, targetSize.width, level + 1, defaults);
        targetPitches = defaults;
    }
    ImgSize parentLevel = ImgCalcLevelSize(targetSize, level - 1);
    // The area is measured in pixels of the parent level, twice the rectangle. It is capped
    // because a parent can be as small as one block: one 4-pixel block asks for 8 pixels of a
    // 4-pixel parent and gets 4.
    uint32_t pw = 2 * (rect.right - rect.left) * blockSize.width;
    uint32_t ph = 2 * (rect.bottom - rect.top) * blockSize.height;
    if (pw > parentLevel.width) pw = parentLevel.width;
    if (ph > parentLevel.height) ph = parentLevel.height;
    // pair[0] is the parent and pair[1] the level being filled. A block position doubles on the
    // parent, so block (3, 1) starts at (6, 2) there; doubling the whole byte offset does both
    // axes at once.
    ImgLevels pair[2] = {
        targetLevels[level - 1] + 2 * (size_t(rect.left) * bytesPerBlock + size_t(rect.top) * targetPitches[level - 1]),
        targetLevels[level] + size_t(rect.left) * bytesPerBlock + size_t(rect.top) * targetPitches[level],
    };
    uint32_t pitches[2] = {targetPitches[level - 1], targetPitches[level]};
    ImgMipGenerate(pair, targetFormat, ImgSize{pw ? pw : 1, ph ? ph : 1}, pitches, 1, 2);
}

void ImgBltRect(ImgLevels* targetLevels, const uint32_t* targetPalette, ImgFormat targetFormat,
                const ImgPoint& targetPoint, const ImgSize& targetSize, const uint32_t* targetPitches,
                const ImgLevels* sourceLevels, const uint32_t* sourcePalette, ImgFormat sourceFormat,
                const ImgRect& sourceRect, const ImgSize& sourceSize, const uint32_t* sourcePitches,
                uint32_t levelCount, uint32_t flags, uint32_t* kindOut) {
    uint32_t tflags = ImgFmtGetFlags(targetFormat), sflags = ImgFmtGetFlags(sourceFormat);
    if (tflags & IMG_FMT_FLAG_PALETTE) ASSERT(targetPalette);
    else targetPalette = nullptr;
    if (sflags & IMG_FMT_FLAG_PALETTE) ASSERT(sourcePalette);
    else sourcePalette = nullptr;
    // Power-of-two sizes halve exactly until they reach 1, which the block arithmetic below relies
    // on.
    ASSERT(IsPow2OrZero(targetSize.width) && IsPow2OrZero(targetSize.height));
    ASSERT(IsPow2OrZero(sourceSize.width) && IsPow2OrZero(sourceSize.height));
    ASSERT(targetPoint.x <= targetSize.width && targetPoint.y <= targetSize.height);
    ASSERT(sourceRect.left <= sourceSize.width && sourceRect.top <= sourceSize.height);
    ASSERT(sourceRect.right >= sourceRect.left && sourceRect.bottom >= sourceRect.top);
    ASSERT((flags & 6) != 6);
    if (flags & ImgBltKeepColor) ASSERT(tflags & IMG_FMT_FLAG_COLOR);
    if (flags & ImgBltKeepAlpha) ASSERT(tflags & IMG_FMT_FLAG_ALPHA);

    ImgSize tb = ImgFmtGetBlockSize(targetFormat), sb = ImgFmtGetBlockSize(sourceFormat);
    uint32_t tBytes = ImgFmtGetBitsPerPixel(targetFormat) * tb.width * tb.height / 8;
    uint32_t sBytes = ImgFmtGetBitsPerPixel(sourceFormat) * sb.width * sb.height / 8;
    ASSERT(targetSize.width % tb.width == 0 && targetSize.height % tb.height == 0);
    ASSERT(sourceSize.width % sb.width == 0 && sourceSize.height % sb.height == 0);

    uint32_t sw = sourceRect.right - sourceRect.left, sh = sourceRect.bottom - sourceRect.top;
    // The point was checked against the target size above, so these differences cannot wrap. The
    // copy is clipped to them: a 100-pixel source at x = 200 of a 256-pixel target covers 200 to
    // 256.
    uint32_t tw = targetSize.width - targetPoint.x, th = targetSize.height - targetPoint.y;
    Rect64 outer{targetPoint.x, targetPoint.y, targetPoint.x + uint64_t(sw < tw ? sw : tw),
                 targetPoint.y + uint64_t(sh < th ? sh : th)};
    ASSERT(levelCount != 0);
    ASSERT(outer.l % tb.width == 0 && outer.r % tb.width == 0 && outer.t % tb.height == 0 &&
           outer.b % tb.height == 0);
    ASSERT(sourceRect.left % sb.width == 0 && sourceRect.right % sb.width == 0 &&
           sourceRect.top % sb.height == 0 && sourceRect.bottom % sb.height == 0);

    const ImgConverterStages stages =
        ImgBltFindConverters(targetFormat, sourceFormat, flags, targetPalette == sourcePalette);
    uint32_t* buffer = nullptr;
    if (stages.second) {
        uint64_t bytes = (outer.r - outer.l) * (outer.b - outer.t) * 4;
        if (bytes) buffer = static_cast<uint32_t*>(MemAlloc(uint32_t(bytes), 0, __FILE__, __LINE__));
    }
    ASSERT(levelCount <= kImgBltMaxLevels);
    uint32_t defT[kImgBltMaxLevels + 1], defS[kImgBltMaxLevels + 1];
    if (!targetPitches) {
        ImgBltLevelPitches(targetFormat, targetSize.width, levelCount, defT);
        targetPitches = defT;
    }
    if (!sourcePitches) {
        ImgBltLevelPitches(sourceFormat, sourceSize.width, levelCount, defS);
        sourcePitches = defS;
    }
    ImgPaletteIndex* index = targetPalette ? ImgPalBuildLookup(targetPalette) : nullptr;

    outer.l /= tb.width;
    outer.r /= tb.width;
    outer.t /= tb.height;
    outer.b /= tb.height;
    // Right and bottom of the inner area round down when halved, while those of "outer" round up.
    // Blocks 3 to 9 become outer 1 to 5 and, with the left start rounded from 1 1/2 to 2, inner 2
    // to 4.
    uint64_t innerR = outer.r, innerB = outer.b;
    Start tl{outer.l, 0, 1}, tt{outer.t, 0, 1};
    Start sl{sourceRect.left / sb.width, 0, 1}, st{sourceRect.top / sb.height, 0, 1};

    auto fill = [&](uint64_t l, uint64_t t, uint64_t r, uint64_t b, uint32_t level) {
        // Empty strips are skipped here because ImgBltMipFill asserts a non-empty rectangle and a
        // level of at least 1.
        if (r > l && b > t)
            ImgBltMipFill(targetLevels, targetFormat, targetSize, targetPitches, tb, tBytes,
                          ImgRect{uint32_t(l), uint32_t(t), uint32_t(r), uint32_t(b)}, level);
    };

    uint32_t level = 0;
    for (;;) {
        uint64_t rtl, rsl, rtt, rst;
        // When the horizontal test fails, rtt and rst stay unset; the condition below checks
        // "aligned" first and so does not read them.
        bool aligned = AlignStarts(tl, tb.width, sl, sb.width, &rtl, &rsl) &&
                       AlignStarts(tt, tb.height, st, sb.height, &rtt, &rst);
        if (!aligned || rtl >= innerR || rtt >= innerB) {
            ASSERT(level != 0);  // the clipped rectangle is empty or narrower than one block
            break;
        }
        ASSERT(targetLevels[level] && sourceLevels[level]);
        uint8_t* t = targetLevels[level] + rtl * tBytes + rtt * targetPitches[level];
        const uint8_t* s = sourceLevels[level] + rsl * sBytes + rst * sourcePitches[level];
        ImgSize area{uint32_t((innerR - rtl) * tb.width), uint32_t((innerB - rtt) * tb.height)};
        if (!stages.second) {
            stages.first->ImgSpanConvert(t, targetPalette, index, int32_t(targetPitches[level]), s, sourcePalette,
                                         int32_t(sourcePitches[level]), &area);
        } else {
            int32_t bp = int32_t(area.width * 4);
            stages.first->ImgSpanConvert(buffer, nullptr, nullptr, bp, s, sourcePalette,
                                         int32_t(sourcePitches[level]), &area);
            stages.second->ImgSpanConvert(t, targetPalette, index, int32_t(targetPitches[level]), buffer, nullptr,
                                          bp, &area);
        }
        // Top and bottom strips take the full width, left and right just the rows between, so no
        // block is filled twice. At level 0 nothing has been rounded, inner equals outer, and all
        // four are empty.
        fill(outer.l, outer.t, outer.r, rtt, level);
        fill(outer.l, innerB, outer.r, outer.b, level);
        fill(outer.l, rtt, rtl, innerB, level);
        fill(innerR, rtt, outer.r, innerB, level);
        // Leaving here with level equal to levelCount also skips the mip phase. The later exits
        // happen after "outer" has been halved, so it already describes the level the mip phase
        // starts with.
        if (++level == levelCount) break;
        tl.Halve();
        tt.Halve();
        sl.Halve();
        st.Halve();
        outer.l = tl.c;
        outer.t = tt.c;
        outer.r = (outer.r + 1) >> 1;
        outer.b = (outer.b + 1) >> 1;
        innerR >>= 1;
        innerB >>= 1;
        if (innerR <= outer.l || innerB <= outer.t) break;
        uint32_t mx = tb.width < sb.width ? tb.width : sb.width, my = tb.height < sb.height ? tb.height : sb.height;
        // Matching levels correspond only if both halvings paired up the same pixels. With 1-pixel
        // blocks, a target start of 2 becomes 1 but a source start of 3 becomes 1 1/2, so the
        // source level can no longer be used.
        if (!SamePhase(tl, tb.width, sl, sb.width, 1) || !SamePhase(tt, tb.height, st, sb.height, 1)) break;
        // Block formats must also agree on the position inside the smaller block. With 4-pixel
        // blocks on both sides, starts at blocks 1 and 2 halve to 1/2 and 1: whole pixels, but 2
        // pixels apart within a block.
        if ((tb.width > 1 || sb.width > 1) && !SamePhase(tl, tb.width, sl, sb.width, mx)) break;
        if ((tb.height > 1 || sb.height > 1) && !SamePhase(tt, tb.height, st, sb.height, my)) break;
    }
    // Mip phase: the rest of the chain regenerated from the level above.
    for (; level < levelCount; ++level) {
        // Level 0 has no level above it to be rebuilt from.
        if (level == 0) continue;
        fill(outer.l, outer.t, outer.r, outer.b, level);
        outer.l >>= 1;
        outer.t >>= 1;
        outer.r = (outer.r + 1) >> 1;
        outer.b = (outer.b + 1) >> 1;
    }
    if (index) ImgPalFreeLookup(index);
    if (kindOut) *kindOut = stages.second ? IMG_BLT_TWO_STAGES : IMG_BLT_DIRECT;
    MemFree(buffer);
}
