// Glyph records: run-length packed 8-bit coverage of one glyph, a stream of
// 4-bit nibbles (low nibble of each byte first). A range's data is a
// sequence of records for consecutive codes. Also here: the per-range glyph
// table (FntHash), the coverage histogram (FntHist) that derives a font's
// colour levels, the per-glyph band metrics and the pen that spaces glyphs by
// their shapes.
//
// Range data comes from files, so every reader here is bounded by the data
// span and reports damage instead of asserting: a damaged range is refused.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Coverage of the 16 indices of a mode-1 record.
extern const uint8_t kFntLevelTable[16];

enum : uint32_t {
    FNT_MODE_CLEAR_FIRST = 0,   // runs alternate, the first has coverage 0
    FNT_MODE_LEVELS = 1,        // every run starts with a level index
    FNT_MODE_SOLID_FIRST = 15,  // runs alternate, the first has coverage 255
    FNT_GLYPH_MAX_SIDE = 128,
};

// Sequential reader of one record.
struct FntRle {
    const uint8_t* pos = nullptr;
    const uint8_t* end = nullptr;
    uint32_t highNext = 0;   // 1 when the next nibble is the high half of *pos
    uint32_t top = 0, width = 0, height = 0, mode = 0;
    uint32_t left = 0;       // pixels not yet read
    uint32_t runValue = 0;   // coverage of the current run
    uint32_t runLeft = 0;    // pixels of the current run not yet read
    uint32_t alternate = 0;  // modes 0 and 15: coverage of the next run
    bool damaged = false;
};

// Reads the header of the record at data (size bytes available). False when
// the header is damaged (truncated or an unknown mode).
bool FntRleBegin(FntRle* r, const uint8_t* data, size_t size);
// The next run of equal coverage (length >= 1). False at the record's end or
// when the record is damaged (then r->damaged is set): a run that is cut off
// by the data's end or that passes the glyph's last pixel.
inline bool FntRleNextRun(FntRle* r, uint32_t* coverage, uint32_t* length);
// Reads n pixels into out (or skips them when out is null); false when the
// record ends first or is damaged.
bool FntRleRead(FntRle* r, uint8_t* out, uint32_t n);
// Byte just past the record (valid once every pixel was read).
const uint8_t* FntRleEndOf(const FntRle* r);

// Byte length of the record at offset within the range data; 0 when the
// record is damaged or does not end inside the data.
uint32_t FntRleRecordLength(const uint8_t* data, size_t size, uint32_t offset);

// The run decoder, inline: text drawing decodes every covered glyph once per
// band it touches, a nibble at a time.
namespace fnt_rle_detail {

// Next nibble, or -1 past the data.
inline int Nibble(FntRle* r) {
    if (r->pos >= r->end) return -1;
    if (!r->highNext) {
        r->highNext = 1;
        return *r->pos & 0xF;
    }
    r->highNext = 0;
    return *r->pos++ >> 4;
}

// Run length n + 1, extended while the last nibble read is 15; 0 when cut off.
inline uint32_t RunLength(FntRle* r) {
    int n = Nibble(r);
    if (n < 0) return 0;
    uint32_t len = uint32_t(n) + 1;
    while (n == 15) {
        n = Nibble(r);
        if (n < 0) return 0;
        len += uint32_t(n);
        if (len > FNT_GLYPH_MAX_SIDE * FNT_GLYPH_MAX_SIDE + 15) return 0;  // longer than any glyph
    }
    return len;
}

inline bool FetchRun(FntRle* r) {
    uint32_t value, len;
    if (r->mode == FNT_MODE_LEVELS) {
        const int i = Nibble(r);
        if (i < 0) return false;
        value = kFntLevelTable[i];
        len = (i == 0 || i == 15) ? RunLength(r) : 1;
    } else {
        value = r->alternate;
        r->alternate = 255 - r->alternate;
        len = RunLength(r);
    }
    if (len == 0 || len > r->left) return false;
    r->runValue = value;
    r->runLeft = len;
    return true;
}
}  // namespace fnt_rle_detail

inline bool FntRleNextRun(FntRle* r, uint32_t* coverage, uint32_t* length) {
    if (r->damaged) return false;
    if (r->runLeft == 0) {
        if (r->left == 0) return false;
        if (!fnt_rle_detail::FetchRun(r)) {
            r->damaged = true;
            return false;
        }
    }
    *coverage = r->runValue;
    *length = r->runLeft;
    r->left -= r->runLeft;
    r->runLeft = 0;
    return true;
}

// ------------------------------------------------------------ glyph table

struct FntGlyph {
    uint32_t offset;          // record offset in the range data
    uint32_t bandLeft[4];     // smallest ink column per band (0xFFFFFFFF: none)
    uint32_t bandExtent[4];   // ink width per band (0: none)
    uint32_t hasBands;        // 1 for measured letters
    uint32_t range;           // index of the range in its font
    uint16_t code;            // 0 = empty slot
    uint32_t next;            // next entry of the chain, 0 = end
    uint32_t width;           // from the record's header when parsed (0: read it from the record)
};

struct FntHash {
    std::vector<FntGlyph> entries;
    uint32_t mask = 0;
};

// Mask for a range of n codes: n - 1 for a power of two, else the next power
// of two above n minus 1.
uint32_t FntHashMaskFor(uint32_t n);
void     FntHashInit(FntHash* h, uint32_t codeCount);
void     FntHashClear(FntHash* h);
// code != 0 (asserted). The entry's code is set from `code`.
FntGlyph* FntHashInsert(FntHash* h, uint16_t code, const FntGlyph& glyph);
FntGlyph* FntHashLookup(FntHash* h, uint16_t code);
const FntGlyph* FntHashLookup(const FntHash* h, uint16_t code);
// Iteration over the occupied entries: start with index 0; null at the end.
FntGlyph* FntHashNext(FntHash* h, uint32_t* index);

// Enters the records of a range's data into h under consecutive codes from
// `first`: at most end - first records, which must end exactly at the end of
// the data. False (h cleared) for damaged data; *count gets the number of
// records entered.
bool FntRangeParse(const uint8_t* data, size_t size, uint16_t first, uint32_t end, uint32_t rangeIndex,
                   FntHash* h, uint32_t* count);

// ------------------------------------------------------------ histogram

struct FntHist {
    uint32_t counts[256];
};

// Counts every run of every record of the data; false when a record is
// damaged or does not end inside the span (the counts then cover only the
// records before it).
bool     FntHistBuild(FntHist* hist, const uint8_t* data, size_t size);
uint32_t FntHistPeak(const FntHist* hist, uint32_t low, uint32_t high);
uint32_t FntHistPercentile(const FntHist* hist, uint32_t low, uint32_t high, uint32_t percent);

// Effect description of a font: effect-level flags and the four levels.
struct FntLevels {
    uint32_t flags;
    uint8_t alphaStart, alphaFull, colorFull, colorBright;
};

// Computes the levels from the histograms of a font's ranges (one per
// range, empty for a range without data) and returns the ink threshold.
uint32_t FntLevelsCompute(FntLevels* levels, const FntHist* const* hists, uint32_t count);

// Letters get measured bands: 65-90, 97-122, 192-383.
bool FntIsLetter(uint32_t code);
// Fills the band fields of g from its record (data span of its range).
// False for a damaged record (the fields then hold a plain box of width 1).
bool FntGlyphMeasure(FntGlyph* g, const uint8_t* data, size_t size, uint32_t lineHeight, uint32_t ink,
                     bool letter);
// Width of the glyph (0 when its record is damaged); the width kept when the
// range was parsed, if any.
uint32_t FntGlyphWidth(const FntGlyph* g, const uint8_t* data, size_t size);

// ------------------------------------------------------------ pen

struct FntPen {
    uint32_t p;
    uint32_t b[4];
};

// Inline: every glyph of every walk goes through these.
inline uint32_t FntMax(uint32_t a, uint32_t b) { return a > b ? a : b; }

inline void FntPenStart(FntPen* pen, uint32_t at) {
    pen->p = at;
    for (uint32_t& b : pen->b) b = at;
}

// Returns where the blank starts.
inline uint32_t FntPenBlank(FntPen* pen, uint32_t advance) {
    uint32_t m = pen->p;
    for (uint32_t b : pen->b) m = FntMax(m, b);
    pen->p = m + advance;
    for (uint32_t& b : pen->b) b = pen->p;
    return m;
}

// Moves the pen to the glyph's origin and returns it.
inline uint32_t FntPenPlace(FntPen* pen, const FntGlyph* g, uint32_t spacing, uint32_t previousFlag) {
    if (g->hasBands || previousFlag) {
        uint32_t reach = 0;
        for (int k = 0; k < 4; ++k) {
            if (!g->bandExtent[k]) continue;
            uint32_t left = g->bandLeft[k];
            uint32_t candidate = left <= pen->b[k] ? pen->b[k] - left : pen->b[k];
            pen->p = FntMax(pen->p, candidate);
            reach = FntMax(reach, left + g->bandExtent[k]);
        }
        pen->p += spacing;
        for (int k = 0; k < 4; ++k)
            if (pen->b[k] >= reach / 3) pen->p = FntMax(pen->p, pen->b[k] - reach / 3);
    } else {
        pen->p = spacing + FntMax(pen->p, pen->b[0]);
    }
    return pen->p;
}

// Returns the right end reached. `width` is the glyph's width (plain boxes).
inline uint32_t FntPenAdvance(FntPen* pen, const FntGlyph* g, uint32_t width, uint32_t advance) {
    pen->p += advance;
    uint32_t result;
    if (g->hasBands) {
        result = pen->p;
        for (int k = 0; k < 4; ++k) {
            uint32_t e = (g->bandExtent[k] ? g->bandLeft[k] + g->bandExtent[k] : 0) + pen->p;
            pen->b[k] = FntMax(e, advance + pen->b[k]);
            result = FntMax(result, pen->b[k]);
        }
    } else {
        result = FntMax(pen->p + width, advance + pen->b[0]);
        for (uint32_t& b : pen->b) b = result;
    }
    return result;
}
