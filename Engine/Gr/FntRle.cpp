/*
 * Reads run-length coded glyph records and derives from them what text layout and colouring need.
 * FntRleBegin decodes a record's header and must come before any read; the reader then hands out
 * pixels in runs. Records lie back to back, so FntRangeParse finds each glyph by decoding the one
 * before it and files it in a hash by character code. Histograms over the same records feed
 * FntLevelsCompute, which sets the coverage thresholds and returns an ink level; FntGlyphMeasure
 * takes such a level to find a letter's extent in four height bands.
 */
#include "Engine/Gr/FntRle.h"

#include <algorithm>
#include <cstring>

#include "Base/rtl/Assert.h"

const uint8_t kFntLevelTable[16] = {0, 102, 121, 141, 151, 165, 175, 189, 198, 206, 214, 222, 231, 239, 247, 255};

namespace {

using fnt_rle_detail::Nibble;
using fnt_rle_detail::FetchRun;

// One nibble holds 0 to 7; a nibble of 8 or more gives its low three bits and a second nibble the
// bits above, up to 127. Nibbles 13 and 2 make 5 + 16 = 21.
int SmallNumber(FntRle* r) {
    int n = Nibble(r);
    if (n < 8) return n;  // also -1
    int h = Nibble(r);
    if (h < 0) return -1;
    return (n & 7) | (h << 3);
}

}  // namespace

bool FntRleBegin(FntRle* r, const uint8_t* data, size_t size) {
    *r = FntRle{};
    r->pos = data;
    r->end = data + size;
    int top = SmallNumber(r);
    int w = SmallNumber(r);
    int h = SmallNumber(r);
    int mode = Nibble(r);
    if (top < 0 || w < 0 || h < 0 || mode < 0 ||
        (mode != FNT_MODE_CLEAR_FIRST && mode != FNT_MODE_LEVELS && mode != FNT_MODE_SOLID_FIRST)) {
        r->damaged = true;
        return false;
    }
    r->top = uint32_t(top);
    // Width and height are stored less one, so both lie between 1 and 128 and a valid record is
    // never empty.
    r->width = uint32_t(w) + 1;
    r->height = uint32_t(h) + 1;
    r->mode = uint32_t(mode);
    r->left = r->width * r->height;
    r->alternate = mode == FNT_MODE_SOLID_FIRST ? 255 : 0;
    return true;
}

// Can be called repeatedly, for instance once per row, because an unfinished run is kept in
// runLeft. A null out skips pixels. On false, part of the output may already be written.
bool FntRleRead(FntRle* r, uint8_t* out, uint32_t n) {
    while (n) {
        if (r->damaged) return false;
        if (r->runLeft == 0) {
            if (r->left == 0) return false;
            if (!FetchRun(r)) {
                r->damaged = true;
                return false;
            }
        }
        uint32_t k = std::min(n, r->runLeft);
        if (out) {
            memset(out, int(r->runValue), k);
            out += k;
        }
        r->runLeft -= k;
        r->left -= k;
        n -= k;
    }
    return true;
}

// A record ends on a whole byte: if its last nibble left half a byte over, that half is skipped.
const uint8_t* FntRleEndOf(const FntRle* r) { return r->pos + (r->highNext ? 1 : 0); }

uint32_t FntRleRecordLength(const uint8_t* data, size_t size, uint32_t offset) {
    if (offset >= size) return 0;
    FntRle r;
    if (!FntRleBegin(&r, data + offset, size - offset)) return 0;
    uint32_t c, n;
    // The runs are decoded just to reach the end, since the header gives no byte length. A valid
    // record takes at least two bytes, so 0 can stand for failure.
    while (FntRleNextRun(&r, &c, &n)) {
    }
    if (r.damaged || r.left) return 0;
    return uint32_t(FntRleEndOf(&r) - (data + offset));
}

// ------------------------------------------------------------ glyph table

uint32_t FntHashMaskFor(uint32_t n) {
    // The smallest power of two holding n, less one: 95 gives 128 slots and mask 127. For 0 and 1
    // there is a single slot.
    if (n <= 1) return 0;
    uint32_t p = 1;
    while (p < n) p <<= 1;
    return p - 1;
}

// Only the mask is set here; the slots are allocated by the first insert.
void FntHashInit(FntHash* h, uint32_t codeCount) {
    h->entries.clear();
    h->mask = FntHashMaskFor(codeCount);
}

void FntHashClear(FntHash* h) {
    h->entries.clear();
    h->entries.shrink_to_fit();
}

// The first mask + 1 entries are slots and collisions are appended behind them. The returned
// pointer holds only until the next insert, which may move the vector.
FntGlyph* FntHashInsert(FntHash* h, uint16_t code, const FntGlyph& glyph) {
    ASSERT(code != 0);
    if (h->entries.empty()) h->entries.assign(size_t(h->mask) + 1, FntGlyph{});
    uint32_t slot = code & h->mask;
    uint32_t next = 0;
    if (h->entries[slot].code != 0) {
        // The slot's present entry moves to the end and the new glyph takes its place, so a
        // repeated code finds the newest. With mask 127, codes 33 and 161 share slot 33. A next of
        // 0 can mean the end of a chain because index 0 is always a slot, never an appended entry.
        h->entries.push_back(h->entries[slot]);
        next = uint32_t(h->entries.size() - 1);
    }
    FntGlyph& e = h->entries[slot];
    e = glyph;
    e.code = code;
    e.next = next;
    return &e;
}

const FntGlyph* FntHashLookup(const FntHash* h, uint16_t code) {
    // Code 0 marks a free slot, so it can't be looked up.
    if (code == 0 || h->entries.empty()) return nullptr;
    uint32_t i = code & h->mask;
    for (;;) {
        const FntGlyph& e = h->entries[i];
        if (e.code == code) return &e;
        if (e.next == 0) return nullptr;
        i = e.next;
    }
}

FntGlyph* FntHashLookup(FntHash* h, uint16_t code) {
    return const_cast<FntGlyph*>(FntHashLookup(static_cast<const FntHash*>(h), code));
}

// Start with *index at 0. Inserting during the walk can show a glyph twice, as its entry may be
// moved to the end.
FntGlyph* FntHashNext(FntHash* h, uint32_t* index) {
    while (*index < h->entries.size()) {
        FntGlyph* e = &h->entries[(*index)++];
        if (e->code) return e;
    }
    return nullptr;
}

bool FntRangeParse(const uint8_t* data, size_t size, uint16_t first, uint32_t end, uint32_t rangeIndex,
                   FntHash* h, uint32_t* count) {
    *count = 0;
    FntHashInit(h, end > first ? end - first + 1 : 1);
    uint32_t offset = 0;
    uint32_t code = first;
    while (offset < size) {
        uint32_t len = FntRleRecordLength(data, size, offset);
        // More records than codes in [first, end) is an error that discards the whole table, while
        // fewer are accepted. The code is kept in 32 bits so that it can't wrap round to 0.
        if (len == 0 || code >= end || code > 0xFFFF || code == 0) {
            FntHashClear(h);
            *count = 0;
            return false;
        }
        FntGlyph g{};
        g.offset = offset;
        g.range = rangeIndex;
        // The width is still 0 here, which makes FntGlyphWidth read it from the header.
        g.width = FntGlyphWidth(&g, data, size);
        FntHashInsert(h, uint16_t(code), g);
        ++code;
        ++*count;
        offset += len;
    }
    return true;
}

// ------------------------------------------------------------ histogram

bool FntHistBuild(FntHist* hist, const uint8_t* data, size_t size) {
    // On failure the counts keep what was added up to the damaged record.
    memset(hist->counts, 0, sizeof(hist->counts));
    size_t offset = 0;
    while (offset < size) {
        FntRle r;
        if (!FntRleBegin(&r, data + offset, size - offset)) return false;
        uint32_t c, n;
        while (FntRleNextRun(&r, &c, &n)) hist->counts[c] += n;
        if (r.damaged || r.left) return false;
        offset = size_t(FntRleEndOf(&r) - data);
    }
    return true;
}

uint32_t FntHistPeak(const FntHist* hist, uint32_t low, uint32_t high) {
    ASSERT(low <= high && high < 256);
    uint32_t best = low;
    // The strict comparison lets the lowest value win a tie.
    for (uint32_t v = low + 1; v <= high; ++v)
        if (hist->counts[v] > hist->counts[best]) best = v;
    return best;
}

uint32_t FntHistPercentile(const FntHist* hist, uint32_t low, uint32_t high, uint32_t percent) {
    ASSERT(low <= high && high < 256);
    uint32_t t = 0;
    for (uint32_t v = low; v <= high; ++v) t += hist->counts[v];
    if (t == 0) return low;
    // From 42949672 on, t * 100 could pass 32 bits, so it divides first and gives up a little
    // precision.
    uint32_t limit = t >= 42949672u ? percent * (t / 100) : percent * t / 100;
    for (uint32_t v = low; v <= high; ++v) {
        // Counts of 10, 30 and 60 at values 1, 2 and 3 with percent 50 start at limit 50, which
        // drops to 40 and 10; 60 exceeds 10, so the answer is 3.
        if (hist->counts[v] > limit) return v;
        limit -= hist->counts[v];
    }
    return high;
}

uint32_t FntLevelsCompute(FntLevels* lv, const FntHist* const* hists, uint32_t count) {
    uint32_t f = lv->flags;
    uint32_t a0 = lv->alphaStart, a1 = lv->alphaFull, c0 = lv->colorFull, c1 = lv->colorBright;
    if (f & 0xF) {
        // Each flag bit asks for one threshold to be computed. A minimum starts at 255 and a
        // maximum at 0; thresholds without their bit keep the caller's value.
        if (f & 4) c0 = 255;
        if (f & 2) a1 = 0;
        if (f & 8) c1 = 0;
        static const FntHist kEmpty{};
        for (uint32_t i = 0; i < count; ++i) {
            const FntHist* h = hists[i] ? hists[i] : &kEmpty;
            // An empty histogram yields its low bound, so a null entry brings c0 down to 1.
            if (f & 4) c0 = std::min(c0, FntHistPeak(h, FntHistPercentile(h, 1, 254, 50), 254));
            uint32_t lo = c0 <= 1 ? c0 : c0 - 1;
            uint32_t hi = c0 == 255 ? c0 : c0 + 1;
            if (f & 1) a0 = 0;
            if (f & 2) a1 = std::max(a1, FntHistPercentile(h, 1, lo, 90));
            if (f & 8) c1 = std::max(c1, FntHistPercentile(h, hi, 255, 95));
        }
    }
    // Taken before a1 is raised to a0: with a0 = 100 and a1 = 40 the ink level is 70, not 100.
    uint32_t ink = (a1 + a0) / 2;
    a1 = std::max(a0, a1);
    c1 = std::max(c0, c1);
    lv->alphaStart = uint8_t(a0);
    lv->alphaFull = uint8_t(a1);
    lv->colorFull = uint8_t(c0);
    lv->colorBright = uint8_t(c1);
    return ink;
}

// ------------------------------------------------------------ band metrics

bool FntIsLetter(uint32_t code) {
    return (code >= 65 && code <= 90) || (code >= 97 && code <= 122) || (code >= 192 && code <= 383);
}

uint32_t FntGlyphWidth(const FntGlyph* g, const uint8_t* data, size_t size) {
    // A real width is at least 1, so 0 means not yet known.
    if (g->width) return g->width;
    FntRle r;
    if (g->offset >= size || !FntRleBegin(&r, data + g->offset, size - g->offset)) return 0;
    return r.width;
}

bool FntGlyphMeasure(FntGlyph* g, const uint8_t* data, size_t size, uint32_t lineHeight, uint32_t ink,
                     bool letter) {
    FntRle r;
    bool ok = g->offset < size && FntRleBegin(&r, data + g->offset, size - g->offset);
    if (!ok || !letter || lineHeight == 0) {
        // Anything but a readable letter gets one extent for all four bands: its full width, or 1
        // if the header can't be read.
        uint32_t w = ok ? r.width : 1;
        for (int k = 0; k < 4; ++k) {
            g->bandLeft[k] = 0;
            g->bandExtent[k] = w;
        }
        g->hasBands = 0;
        return ok;
    }
    uint32_t lo[4], hi[4];
    for (int k = 0; k < 4; ++k) {
        lo[k] = 0xFFFFFFFFu;
        hi[k] = 0;
    }
    uint32_t pixel = 0;
    uint32_t c, n;
    while (FntRleNextRun(&r, &c, &n)) {
        if (c >= ink) {
            for (uint32_t i = pixel; i < pixel + n; ++i) {
                uint32_t row = i / r.width, col = i % r.width;
                // Bands are quarters of the line height: with height 21, top 5 and row 6 it is 11
                // * 4 / 21 = 2. Rows below the line count to the last band.
                uint32_t band = std::min<uint32_t>(3, (r.top + row) * 4 / lineHeight);
                lo[band] = std::min(lo[band], col);
                hi[band] = std::max(hi[band], col);
            }
        }
        pixel += n;
    }
    if (r.damaged || r.left) {
        for (int k = 0; k < 4; ++k) {
            g->bandLeft[k] = 0;
            g->bandExtent[k] = 1;
        }
        g->hasBands = 0;
        return false;
    }
    for (int k = 0; k < 4; ++k) {
        g->bandLeft[k] = lo[k];
        // A band without ink keeps 0xFFFFFFFF as its left edge and has extent 0, so test the
        // extent before using the edge.
        g->bandExtent[k] = lo[k] == 0xFFFFFFFFu ? 0 : hi[k] - lo[k] + 1;
    }
    g->hasBands = 1;
    return true;
}

// ------------------------------------------------------------ pen

