#include "Engine/Gr/GrFont.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Engine/Gr/FntBuiltin.h"
#include "Engine/Gr/FntConvert.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Gr/GrUpkeepTrace.h"
#include "Engine/Gr/GrSheet.h"
#include "Engine/Gr/GrTexInternal.h"

namespace {

enum : uint32_t {
    RANGE_LOADED = 0,
    RANGE_FAILED = 1,
    RANGE_NAMED = 2,
    RANGE_DATA = 3,
    RANGE_UNLOADED = 4,
};

constexpr uint32_t kIdleMs = 300000;
constexpr uint32_t kSheetSide = 256;
constexpr uint32_t kMaterialFlags = 0x3E0;
constexpr uint32_t kTextLayer = 6;
constexpr uint32_t kVertexFormat = 0x101;  // position, one texture set

struct Range {
    uint32_t state = RANGE_NAMED;
    std::u16string path;
    uint16_t first = 0;
    uint32_t lastUse = 0;
    uint32_t end = 0;
    std::vector<uint8_t> data;
    FntHash table;
    // A range whose file was damaged: its codes are drawn from the built-in
    // font instead.
    bool damaged = false;
};

struct PageCache {
    std::vector<GrTextureSheetObject*> sheets;
    uint32_t refs = 0;
    // Where the last cells of a few sizes were placed: every sheet before
    // `first` refused that size, which holds while no cell has come back
    // (`returns`), so the search for the next cell of the size starts there.
    struct Hint {
        uint32_t width = 0, height = 0;
        uint64_t returns = 0;
        size_t   first = 0;
    };
    Hint     hints[4];
    uint32_t nextHint = 0;

    size_t FirstCandidate(const ImgSize& cell) const {
        const uint64_t returns = GrTextureSheetReturnCount();
        for (const Hint& h : hints)
            if (h.width == cell.width && h.height == cell.height && h.returns == returns) return h.first;
        return 0;
    }
    void Placed(const ImgSize& cell, size_t sheet) {
        Hint* slot = nullptr;
        for (Hint& h : hints)
            if (h.width == cell.width && h.height == cell.height) slot = &h;
        if (!slot) {
            slot = &hints[nextHint];
            nextHint = (nextHint + 1) % 4;
        }
        *slot = Hint{cell.width, cell.height, GrTextureSheetReturnCount(), sheet};
    }
};

PageCache* g_cache = nullptr;
uint32_t   g_serial = 0;
uint32_t   g_frameStamp = 0;
uint32_t   g_buildCalls = 0;
uint32_t   g_hysteresis = 0;
uint32_t   g_accumulation = 0;
uint32_t   g_loadSerial = 0;  // counts range loads

class GrFont;
std::vector<GrFont*> g_fonts;  // every live font, in creation order

class GrFont : public HandleObject {
public:
    GrFont();
    ~GrFont() override;

    uint32_t levelsDirty = 1;
    uint32_t serial = 0;
    // Moves whenever the glyphs a code finds or their records and metrics may
    // change (ranges added, loaded, unloaded; levels computed).
    uint32_t version = 0;
    Range*   recent[2] = {nullptr, nullptr};
    GrFontSize size{};
    FntLevels levels{};
    uint32_t spacing = 0;
    uint32_t spaceAdvance = 0;
    uint32_t ink = 0;
    std::vector<std::unique_ptr<Range>> ranges;
    Range*   fallback = nullptr;  // built-in glyphs for damaged ranges (not matched by code)
    // Two of the caller's ranges share codes: which one answers then depends
    // on the order of earlier lookups.
    bool     overlap = false;
};

GrFont::GrFont() {
    serial = ++g_serial;
    g_fonts.push_back(this);
    if (!g_cache) g_cache = new PageCache();
    ++g_cache->refs;
}

GrFont::~GrFont() {
    FntColorTableSweep(1);
    if (--g_cache->refs == 0) {
        for (GrTextureSheetObject* s : g_cache->sheets) GrTextureSheetRelease(s);
        delete g_cache;
        g_cache = nullptr;
    }
    g_fonts.erase(std::find(g_fonts.begin(), g_fonts.end(), this));
}

GrFont* FontOf(HGrFont h) { return HandleGetAs<GrFont>(h, GR_KEY_FONT); }

HGrFont MakeHandle(GrFont* f) { return HandleCreate(f, "HGrFont", GR_KEY_FONT); }

// Enters the records of a range's data. False for damaged data (the table
// is then empty).
bool ParseRange(GrFont* f, Range* r, uint32_t index) {
    FntHashInit(&r->table, r->end - r->first + 1);
    uint32_t n = 0;
    ++f->version;
    if (!FntRangeParse(r->data.data(), r->data.size(), r->first, r->end, index, &r->table, &n)) return false;
    if (r->state == RANGE_DATA) r->end = r->first + n;
    f->levelsDirty = 1;
    return true;
}

uint32_t IndexOf(GrFont* f, Range* r) {
    for (uint32_t i = 0; i < f->ranges.size(); ++i)
        if (f->ranges[i].get() == r) return i;
    return 0;
}

Range* Fallback(GrFont* f) {
    if (f->fallback) return f->fallback;
    auto r = std::make_unique<Range>();
    r->state = RANGE_DATA;
    r->first = uint16_t(FNT_BUILTIN_FIRST);
    r->end = 0x10000;
    r->data.assign(kFntBuiltinData, kFntBuiltinData + kFntBuiltinDataSize);
    f->fallback = r.get();
    f->ranges.push_back(std::move(r));
    const bool parsed = ParseRange(f, f->fallback, uint32_t(f->ranges.size() - 1));
    ASSERT(parsed);  // our own generated records
    return f->fallback;
}

void LoadRange(GrFont* f, Range* r) {
    if (r->state == RANGE_FAILED) return;
    ++g_loadSerial;
    ++f->version;
    uint32_t error = 0;
    HFile file = FileOpen(r->path.c_str(), 1, &error);
    if (!file) {
        LogMsgA(LOG_LEVEL_ERROR, "Failed to load font range 0x%x - 0x%x\n", r->first, r->end);
        r->state = RANGE_FAILED;
        return;
    }
    uint32_t bytes = 0;
    void* all = FileReadAll(file, &bytes);
    if (all) r->data.assign(static_cast<uint8_t*>(all), static_cast<uint8_t*>(all) + bytes);
    else r->data.clear();
    FileFreeData(file, all);
    HandleClose(file);
    if (!all || !ParseRange(f, r, IndexOf(f, r))) {
        // Range files are outside data: a damaged one is refused as a whole.
        LogMsgA(LOG_LEVEL_ERROR, "Damaged font range 0x%x - 0x%x (%u bytes): using the built-in glyphs\n", r->first,
                r->end, bytes);
        r->data.clear();
        r->data.shrink_to_fit();
        FntHashClear(&r->table);
        r->state = RANGE_FAILED;
        r->damaged = true;
        Fallback(f);
        return;
    }
    r->state = RANGE_LOADED;
}

void ComputeLevels(GrFont* f) {
    ++f->version;
    std::vector<FntHist> hists(f->ranges.size());
    std::vector<const FntHist*> ptrs(f->ranges.size());
    for (size_t i = 0; i < f->ranges.size(); ++i) {
        memset(&hists[i], 0, sizeof(FntHist));
        const Range* r = f->ranges[i].get();
        if (!r->data.empty()) FntHistBuild(&hists[i], r->data.data(), r->data.size());
        ptrs[i] = &hists[i];
    }
    f->ink = FntLevelsCompute(&f->levels, ptrs.data(), uint32_t(ptrs.size()));
    for (auto& r : f->ranges) {
        uint32_t at = 0;
        for (FntGlyph* g = FntHashNext(&r->table, &at); g; g = FntHashNext(&r->table, &at))
            FntGlyphMeasure(g, r->data.data(), r->data.size(), f->size.height, f->ink, FntIsLetter(g->code));
    }
    if (f->levels.flags & 0x10) f->spacing = (f->size.height + 23) / 24;
    if (f->levels.flags & 0x20) f->spaceAdvance = (f->size.height + 3) / 4;
    f->levelsDirty = 0;
}

bool Matches(const Range* r, uint32_t code) { return r && r->first <= code && code < r->end; }

// The glyph of a code; *loaded tells whether a range was loaded for it.
const FntGlyph* Lookup(GrFont* f, uint32_t code, bool* loaded) {
    *loaded = false;
    if (code == 32) return nullptr;
    Range* r = nullptr;
    if (Matches(f->recent[0], code)) {
        r = f->recent[0];
    } else if (Matches(f->recent[1], code)) {
        r = f->recent[1];
        std::swap(f->recent[0], f->recent[1]);
    } else {
        for (auto& each : f->ranges) {
            if (each.get() == f->fallback || !Matches(each.get(), code)) continue;
            r = each.get();
            f->recent[1] = f->recent[0];
            f->recent[0] = r;
            break;
        }
    }
    if (!r) return nullptr;
    if (r->state == RANGE_NAMED || r->state == RANGE_UNLOADED) {
        LoadRange(f, r);
        *loaded = true;
    }
    r->lastUse = g_frameStamp;
    if (r->damaged) r = Fallback(f);
    return FntHashLookup(&r->table, uint16_t(code));
}

const Range* RangeOf(const GrFont* f, const FntGlyph* g) { return f->ranges[g->range].get(); }

// ------------------------------------------------------------ placing

struct Walk {
    uint32_t i = 0;
    FntPen   pen{};
    uint32_t prev = 1;
    bool     mnemonic = false;   // the next character is the mnemonic
    bool     afterSkip = false;  // the previous code unit was a skipped "_"
};

enum StepKind { STEP_END, STEP_SKIP, STEP_GLYPH, STEP_BLANK };

struct Step {
    uint32_t        at = 0;
    const FntGlyph* g = nullptr;
    uint32_t        origin = 0;
    uint32_t        width = 0;
    uint32_t        result = 0;
    bool            mnemonic = false;
};

// The glyphs a build's measuring found, by code unit, for its band walks.
struct Found {
    const FntGlyph* g;
    uint32_t        width;
};

StepKind Next(GrFont* f, const char16_t* text, uint32_t end, uint32_t flags, Walk* w, Step* s,
              const Found* found = nullptr) {
    if (w->i >= end || text[w->i] == 0) return STEP_END;
    s->at = w->i;
    const char16_t c = text[w->i++];
    if ((flags & GR_TEXT_MNEMONIC) && c == u'_' && !w->afterSkip) {
        w->afterSkip = true;
        w->mnemonic = true;
        return STEP_SKIP;
    }
    // A "_" right after a skipped one is an ordinary character.
    s->mnemonic = w->mnemonic && c != u'_';
    w->mnemonic = false;
    w->afterSkip = false;
    const uint32_t sp = (flags & GR_TEXT_HEAVY) ? f->spacing + 1 : f->spacing;
    const uint32_t extra = (flags & GR_TEXT_HEAVY) ? 1 : 0;
    if (found) {
        s->g = found[s->at].g;
        s->width = found[s->at].width;
    } else {
        bool loaded;
        s->g = Lookup(f, c, &loaded);
        if (loaded && f->levelsDirty) ComputeLevels(f);
        if (s->g) {
            const Range* r = RangeOf(f, s->g);
            s->width = FntGlyphWidth(s->g, r->data.data(), r->data.size());
        }
    }
    if (s->g) {
        s->origin = FntPenPlace(&w->pen, s->g, s->g->hasBands && !w->prev ? sp : 0, w->prev);
        s->result = FntPenAdvance(&w->pen, s->g, s->width, s->g->hasBands ? sp : extra);
        w->prev = s->g->hasBands;
        return STEP_GLYPH;
    }
    s->result = FntPenBlank(&w->pen, f->spaceAdvance) + f->spaceAdvance;
    w->prev = 1;
    return STEP_BLANK;
}

// A measure walk kept for the build's band walks: its glyph steps in order
// and the glyph found for each code unit. `valid` only when the band walks
// would find the same glyphs with the same metrics: no range was loaded on
// the way (a load recomputes the metrics of every glyph) and no two ranges
// share codes.
struct Record {
    bool               valid = false;
    std::vector<Step>  glyphs;
    std::vector<Found> found;
};

uint32_t Measure(GrFont* f, const char16_t* text, uint32_t end, uint32_t limit, uint32_t flags, uint32_t* count,
                 Record* record = nullptr) {
    if (f->levelsDirty) ComputeLevels(f);
    Walk w;
    FntPenStart(&w.pen, 0);
    uint32_t width = 0, used = 0;
    Step s;
    if (record) {
        record->glyphs.clear();
        record->found.clear();
    }
    const uint32_t serial = g_loadSerial;
    for (StepKind k; (k = Next(f, text, end, flags, &w, &s)) != STEP_END;) {
        if (record) {
            record->found.resize(w.i, Found{nullptr, 0});
            if (k == STEP_GLYPH) {
                record->found[s.at] = Found{s.g, s.width};
                record->glyphs.push_back(s);
            }
        }
        if (k != STEP_SKIP) {
            if (s.result > limit) break;
            width = s.result;
        }
        used = w.i;
    }
    if (count) *count = used;
    if (record) record->valid = serial == g_loadSerial && !f->overlap;
    return width;
}

// ------------------------------------------------------------ building

struct BandState {
    Walk     start;        // where the next band begins
    uint32_t top = 256, bottom = 0;
};

// record: the build's measure walk when valid. The first band begins as the
// measuring did and takes its glyph steps as they are; later bands walk again
// from their own start with the glyphs the measuring found.
void RasteriseBand(GrFont* f, const char16_t* text, uint32_t end, uint32_t flags, FntBandLayout* l,
                   const FntRect& band, BandState* st, const Record* record, bool firstBand) {
    // The buffer is kept from build to build uncleared: each band clears it.
    FntBandClear(l);
    const uint32_t bandWidth = uint32_t(std::min(band.right, l->visible.right) - band.left);
    Walk w = st->start;
    // The last glyph that starts inside the band: the next band begins there.
    bool     restart = false;
    uint32_t restartAt = 0, restartOrigin = 0;
    bool     marked = false;
    uint32_t markStart = 0, markWidth = 0;
    const bool   replay = record && record->valid && firstBand;
    const Found* found = record && record->valid ? record->found.data() : nullptr;
    size_t       replayed = 0;
    Step         s;
    for (StepKind k;;) {
        if (replay) {
            if (replayed == record->glyphs.size()) break;
            s = record->glyphs[replayed++];
            k = STEP_GLYPH;
        } else if ((k = Next(f, text, end, flags, &w, &s, found)) == STEP_END) {
            break;
        }
        if (k != STEP_GLYPH) continue;
        const int32_t origin = int32_t(s.origin);
        if (origin >= band.right) break;
        if (origin + int32_t(f->size.width) > band.left) {
            const Range* r = RangeOf(f, s.g);
            FntBandBlit(l, origin - band.left, band.top, band.bottom, bandWidth, r->data.data(), r->data.size(),
                        s.g->offset);
            if (s.mnemonic && !marked) {
                marked = true;
                markStart = s.origin;
                markWidth = s.width;
            }
        }
        if (origin <= band.right - 1) {
            restart = true;
            restartAt = s.at;
            restartOrigin = s.origin;
        }
    }
    if (restart) {
        st->start = Walk{};
        st->start.i = restartAt;
        FntPenStart(&st->start.pen, restartOrigin);
        st->start.prev = 1;
    }
    const uint32_t rows = uint32_t(band.bottom - band.top);
    auto fill = [&](uint32_t row, int32_t from, int32_t to) {
        if (row >= l->H || rows == 0) return;
        from = std::max(from, 0);
        to = std::min<int32_t>(to, int32_t(bandWidth));
        for (int32_t x = from; x < to; ++x) l->level[0][size_t(row) * l->W + size_t(x)] = 255;
    };
    if (rows) {
        if (flags & GR_TEXT_UNDERLINE) fill(rows - 1, 0, int32_t(bandWidth));
        else if (marked) {
            const int32_t x = int32_t(markStart) - band.left;
            fill(rows - 1, x, x + int32_t(markWidth));
        }
        if (flags & GR_TEXT_STRIKE) fill(rows / 2, 0, int32_t(bandWidth));
    }
    st->top = std::min<uint32_t>(st->top, uint32_t(band.top));
    st->bottom = std::max<uint32_t>(st->bottom, uint32_t(band.bottom));
}

// A cell of the page cache: the first sheet in creation order that takes
// it, else a new sheet.
template <class Alloc>
CIGrTextureRef* Place(const ImgSize& cell, Alloc alloc) {
    std::vector<GrTextureSheetObject*>& sheets = g_cache->sheets;
    for (size_t i = g_cache->FirstCandidate(cell); i < sheets.size(); ++i)
        if (CIGrTextureRef* ref = alloc(sheets[i])) {
            g_cache->Placed(cell, i);
            return ref;
        }
    sheets.push_back(
        GrTextureSheetCreateInternal(ImgSize{kSheetSide, kSheetSide}, IMG_FMT_ARGB4444, GR_TEXTURE_SINGLE_LEVEL));
    CIGrTextureRef* ref = alloc(sheets.back());
    ASSERT(ref);
    g_cache->Placed(cell, sheets.size() - 1);
    return ref;
}

CIGrTextureRef* PlaceCell(const ImgSize& cell, uint8_t* pixels, const ImgSize& pixelSize, uint32_t rect[4]) {
    ImgLevels levels[1] = {pixels};
    return Place(cell, [&](GrTextureSheetObject* s) {
        return GrTextureSheetAllocPixels(s, cell, levels, IMG_FMT_ARGB4444, pixelSize, 1, rect);
    });
}

// The same for a cell whose pixels are written in place (every one of them:
// the cell holds what was there before), with the cell's tags.
CIGrTextureRef* PlaceCellInPlace(const ImgSize& cell, uint8_t** pixels, uint32_t* pitch, uint32_t rect[4],
                                 GrSheetTags** tags) {
    return Place(cell,
                 [&](GrTextureSheetObject* s) { return GrTextureSheetAllocInPlace(s, cell, pixels, pitch, rect, tags); });
}

// A 64-bit fingerprint of what decides a cell's pixels: eight lanes of
// multiply and rotate over 8-byte words (independent, so they run side by
// side; one multiply a word), folded and mixed at the end. The lanes start
// from a value made once per process, so that no text can be made to match
// another's on purpose.
class Fingerprint {
public:
    Fingerprint() {
        static const uint64_t seed = [] {
            uint64_t v = uint64_t(TimeGetMs()) * kK0;
            v ^= uint64_t(reinterpret_cast<uintptr_t>(&v));
            return v | 1;
        }();
        for (int i = 0; i < 8; ++i) m_lane[i] = seed * uint64_t(2 * i + 1) + kK1;
    }
    void Word(uint64_t w) { Step(m_lane[m_next++ & 7], w); }
    // w bytes of each of `rows` rows `pitch` apart. Word k of a row goes to
    // lane k % 8 and the row's last partial word (its length in the top
    // byte) after its full words; the lanes stay in registers meanwhile (a
    // lane picked by a running count is kept in memory, and each word then
    // waits on the store before it).
    void Rows(const uint8_t* p, size_t pitch, uint32_t w, uint32_t rows) {
        Word(uint64_t(w) << 32 | rows);
        uint64_t l0 = m_lane[0], l1 = m_lane[1], l2 = m_lane[2], l3 = m_lane[3], l4 = m_lane[4], l5 = m_lane[5],
                 l6 = m_lane[6], l7 = m_lane[7];
        const uint32_t blocks = w / 64, rest = w % 64 / 8, tail = w % 8;
        for (uint32_t y = 0; y < rows; ++y, p += pitch) {
            const uint8_t* q = p;
            for (uint32_t b = 0; b < blocks; ++b, q += 64) {
                Step(l0, Load(q)), Step(l1, Load(q + 8)), Step(l2, Load(q + 16)), Step(l3, Load(q + 24));
                Step(l4, Load(q + 32)), Step(l5, Load(q + 40)), Step(l6, Load(q + 48)), Step(l7, Load(q + 56));
            }
            uint64_t last = 0;
            if (tail) {
                memcpy(&last, q + 8 * rest, tail);
                last ^= uint64_t(tail) << 56;
            }
            // The full words left, then the partial one in the lane after them.
            switch (rest) {
            case 7: Step(l6, Load(q + 48)); [[fallthrough]];
            case 6: Step(l5, Load(q + 40)); [[fallthrough]];
            case 5: Step(l4, Load(q + 32)); [[fallthrough]];
            case 4: Step(l3, Load(q + 24)); [[fallthrough]];
            case 3: Step(l2, Load(q + 16)); [[fallthrough]];
            case 2: Step(l1, Load(q + 8)); [[fallthrough]];
            case 1: Step(l0, Load(q)); [[fallthrough]];
            default: break;
            }
            if (tail) {
                switch (rest) {
                case 0: Step(l0, last); break;
                case 1: Step(l1, last); break;
                case 2: Step(l2, last); break;
                case 3: Step(l3, last); break;
                case 4: Step(l4, last); break;
                case 5: Step(l5, last); break;
                case 6: Step(l6, last); break;
                default: Step(l7, last); break;
                }
            }
        }
        m_lane[0] = l0, m_lane[1] = l1, m_lane[2] = l2, m_lane[3] = l3, m_lane[4] = l4, m_lane[5] = l5,
        m_lane[6] = l6, m_lane[7] = l7;
        m_next += uint64_t(rows) * (w / 8 + (tail ? 1 : 0));
    }
    uint64_t Value() const {
        uint64_t h = m_next;
        for (int i = 0; i < 8; ++i) h = Rotl(h ^ Mix(m_lane[i]), 23) * kK0;
        return Mix(h);
    }

private:
    static constexpr uint64_t kK0 = 0x9E3779B97F4A7C15ull, kK1 = 0xC2B2AE3D27D4EB4Full;
    static uint64_t Rotl(uint64_t v, int r) { return v << r | v >> (64 - r); }
    static void Step(uint64_t& l, uint64_t w) { l = Rotl((l ^ w) * kK1, 29); }
    static uint64_t Load(const uint8_t* p) {
        uint64_t v;
        memcpy(&v, p, 8);
        return v;
    }
    static uint64_t Mix(uint64_t h) {
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ull;
        return h ^ (h >> 33);
    }
    uint64_t m_lane[8];
    uint64_t m_next = 0;
};

// A page's material: the cell blended over what lies below by its alpha
// (op 7; the colour tables hold straight, not premultiplied, colour), read
// through the quads' own texture coordinates (set 0).
GrMaterial* CellMaterial(CIGrTextureRef* cell) {
    const int32_t  ops[1] = {7};
    const uint32_t stageFlags[1] = {0};
    const int32_t  sources[1] = {0};
    return GrMaterialCreateInternal(1, &cell, ops, stageFlags, sources, nullptr, kMaterialFlags, 0);
}

HGrModel FinishModel(uint32_t n, GrIdObject* const* geosets, GrMaterial* const* materials, const int32_t* visible) {
    GrModel* m = GrModelCreateObject(n, geosets, materials, visible, nullptr);
    for (uint32_t i = 0; i < n; ++i) {
        HandleObjectRelease(geosets[i]);
        HandleObjectRelease(materials[i]);
    }
    m->layer = kTextLayer;
    GrModelResetBoneTransform(m, 0);
    HGrModel h = HandleCreate(m, "HGrModel", GR_KEY_MODEL);
    HandleObjectRelease(m);
    return h;
}

// A text with nothing visible: one hidden part on a blank 4 x 4 cell.
HGrModel EmptyModel() {
    std::vector<uint8_t> blank(4 * 4 * 2, 0);
    uint32_t rect[4];
    CIGrTextureRef* cell = PlaceCell(ImgSize{4, 4}, blank.data(), ImgSize{4, 4}, rect);
    GrMaterial* material = CellMaterial(cell);
    HandleObjectRelease(cell);
    GrIdObject* geoset = GrGeosetCreateObject(0, kVertexFormat, nullptr, 0, nullptr, 0);
    const int32_t hidden[1] = {0};
    return FinishModel(1, &geoset, &material, hidden);
}

}  // namespace

HGrFont GrFontCreate(uint32_t autoLevels, const GrFontSize& size) {
    ASSERT(size.width && size.height);
    auto* f = new GrFont();
    f->size = size;
    if (autoLevels) f->levels = FntLevels{0xFFFFFFFFu, 0, 255, 255, 255};
    else f->levels = FntLevels{0x30, 0, 255, 255, 255};
    return MakeHandle(f);
}

HGrFont GrFontCreateDefault() {
    auto* f = new GrFont();
    f->size = GrFontSize{FNT_BUILTIN_WIDTH, FNT_BUILTIN_HEIGHT};
    f->levels = FntLevels{0x30, 0, 255, 255, 255};
    auto r = std::make_unique<Range>();
    r->state = RANGE_DATA;
    r->first = uint16_t(FNT_BUILTIN_FIRST);
    r->end = 0x10000;
    r->data.assign(kFntBuiltinData, kFntBuiltinData + kFntBuiltinDataSize);
    Range* range = r.get();
    f->ranges.push_back(std::move(r));
    // Built from our own generated records: damage here is a build fault.
    const bool parsed = ParseRange(f, range, 0);
    ASSERT(parsed);
    return MakeHandle(f);
}

void GrFontAddRange(HGrFont font, uint16_t first, uint32_t end, const char16_t* path) {
    GrFont* f = FontOf(font);
    ASSERT(f && path && first < end && end <= 0x10000);
    auto r = std::make_unique<Range>();
    r->state = RANGE_NAMED;
    r->path = path;
    r->first = first;
    r->end = end;
    for (auto& each : f->ranges)
        if (each.get() != f->fallback && each->first < end && first < each->end) f->overlap = true;
    FntHashInit(&r->table, end - first + 1);
    f->ranges.push_back(std::move(r));
    f->recent[0] = f->recent[1] = nullptr;
    ++f->version;
}

GrFontSize GrFontGetSize(HGrFont font) {
    GrFont* f = FontOf(font);
    ASSERT(f);
    return f->size;
}

bool GrFontMeasure(HGrFont font, const char16_t* text, uint32_t length, float limit, float size, uint32_t flags,
                   uint32_t* count, float* width) {
    GrFont* f = FontOf(font);
    if (!f || !text || !(size > 0.0f) || (!count && !width)) {
        EdAssertFail("GrFontMeasure: invalid arguments", __FILE__, __LINE__);
        return false;
    }
    const double px = std::floor((double(f->size.height) * double(limit) + double(size) / 2) / double(size));
    const uint32_t pixels = !(px < 4294967296.0) ? 0xFFFFFFFFu : px < 0 ? 0 : uint32_t(px);
    const uint32_t w = Measure(f, text, length, pixels, flags, count);
    if (width) *width = size * float(w) / float(f->size.height);
    return true;
}

HGrModel GrFontBuildModel(HGrFont font, const char16_t* text, uint32_t length, float size, const FntPoint3& pos,
                          const FntClip& clip, const uint8_t colour[4], uint32_t flags) {
    GrFont* f = FontOf(font);
    if (!f || !text || !(size > 0.0f) || !colour) {
        EdAssertFail("GrFontBuildModel: invalid arguments", __FILE__, __LINE__);
        return nullptr;
    }
    ++g_buildCalls;
    thread_local Record record;
    const uint32_t w = Measure(f, text, length, 0xFFFFFFFFu, flags, nullptr, &record);
    const uint32_t h = f->size.height;

    // The band buffer is kept from one build to the next (fonts are used on
    // one thread).
    thread_local FntBandLayout l;
    if (!FntBandLayoutInit(&l, FntPoint2{pos.x, pos.y}, clip, size, w, h, false)) return EmptyModel();

    // Each page is a cell of the page cache, written in place: a whole page,
    // or for a single band the text's rows rounded up. The bands' pixels are
    // converted into it and the rest is cleared; written[] is the width
    // written on each row of the page.
    FntRect band;
    const uint32_t rows = FntBandRect(&l, 0, &band) ? uint32_t(band.bottom - band.top) : 0;
    // Per-build arrays, kept from one build to the next like the band buffer.
    thread_local std::vector<CIGrTextureRef*> cells;
    thread_local std::vector<uint8_t*> cellPixels;
    // A cell keeps the fingerprints of what was written into it: tag 0 for
    // its band rows and cleared rows (the layout), tag 1 + j for the pixels
    // of its band j. A cell placed again where the same pixels were left
    // (the usual case for a text built again every frame) skips those writes.
    thread_local std::vector<GrSheetTags*> cellTags;
    thread_local std::vector<GrSheetTags> heldTags;   // as the cells came
    thread_local std::vector<Fingerprint> layoutPrint;
    thread_local std::vector<uint32_t> cellBands;
    thread_local std::vector<uint32_t> cellLeft, cellTop, cellRows, cellWidth;
    for (auto* v : {&cellLeft, &cellTop, &cellRows, &cellWidth}) v->assign(l.pageCount, 0);
    cells.assign(l.pageCount, nullptr);
    cellPixels.assign(l.pageCount, nullptr);
    cellTags.assign(l.pageCount, nullptr);
    heldTags.resize(l.pageCount);
    layoutPrint.assign(l.pageCount, Fingerprint());
    cellBands.assign(l.pageCount, 0);
    thread_local std::vector<uint16_t> written;
    written.assign(size_t(l.pageCount) * 256, 0);
    uint32_t pitch = 0;
    for (uint32_t p = 0; p < l.pageCount; ++p) {
        const FntPageSize ps = FntBandPageSize(&l, p);
        ImgSize cell{ps.width, ps.height};
        if (l.bandCount < 2) cell.height = std::clamp<uint32_t>((rows + 4) & ~3u, 4, ps.height);
        uint32_t rect[4];
        cells[p] = PlaceCellInPlace(cell, &cellPixels[p], &pitch, rect, &cellTags[p]);
        heldTags[p] = *cellTags[p];
        cellTags[p]->count = 0;   // nothing said of the cell until it is written
        layoutPrint[p].Word(uint64_t(cell.width) << 32 | cell.height);
        cellLeft[p] = rect[0];
        cellTop[p] = rect[1];
        cellRows[p] = cell.height;
        cellWidth[p] = cell.width;
    }

    const FntColorKey key{IMG_FMT_ARGB4444,
                          uint32_t(colour[0]) | uint32_t(colour[1]) << 8 | uint32_t(colour[2]) << 16 |
                              uint32_t(colour[3]) << 24,
                          f->levels.alphaStart, f->levels.alphaFull, f->levels.colorFull, f->levels.colorBright};
    const FntColor* table = FntColorGet(key);

    // A band's pixels follow from its place, its coverage (the rows the
    // conversion reads) and the colour table's key. The coverage follows in
    // turn from the text, the flags, the layout and the font's glyphs: when
    // the band walks take the glyphs the measuring found (a valid record),
    // those inputs stand for the coverage, and a band whose inputs are what
    // its cell holds is neither rasterised nor read. Otherwise the coverage
    // itself is fingerprinted after rasterising.
    const uint32_t effects = flags & FNT_EFFECT_MASK;
    auto placeWords = [&](Fingerprint* print, uint32_t yo, uint32_t ch, uint32_t cw, uint32_t inked, uint32_t p) {
        print->Word(uint64_t(yo) << 32 | ch);
        print->Word(uint64_t(cw) << 32 | inked);
        print->Word(uint64_t(cellWidth[p]) << 32 | effects);
        print->Word(uint64_t(key.format) << 32 | key.color);
        print->Word(uint64_t(key.alphaStart) << 48 | uint64_t(key.alphaFull) << 32 | uint64_t(key.colorFull) << 16 |
                    key.colorBright);
    };
    auto bits = [](float v) {
        uint32_t b;
        memcpy(&b, &v, 4);
        return uint64_t(b);
    };
    // Where band k (rectangle b) lands in its cell: the page, first row, width, rows and
    // inked rows. Rows past a single band's cell hold no coverage (a band's
    // rows end above it), so the cell takes only its own rows.
    struct BandCell {
        uint32_t page, y, width, height, inked;
    };
    auto cellOf = [&](uint32_t k, const FntRect& b) {
        BandCell c;
        c.page = FntBandPage(&l, k, &c.y);
        const FntPageSize ps = FntBandPageSize(&l, c.page);
        c.width = std::min<uint32_t>(uint32_t(b.right - b.left), std::min(ps.width, l.W));
        c.height = std::min({l.H, ps.height - c.y, cellRows[c.page] - std::min(cellRows[c.page], c.y)});
        c.inked = std::min<uint32_t>(c.height, uint32_t(b.bottom - b.top));
        return c;
    };
    const bool byInputs = record.valid;
    uint64_t inputs = 0;
    if (byInputs) {
        Fingerprint in;
        in.Word(0x494E505554530000ull);  // apart from any coverage fingerprint
        in.Word(uint64_t(f->serial) << 32 | f->version);
        in.Word(bits(pos.x) << 32 | bits(pos.y));
        in.Word(bits(clip.x0) << 32 | bits(clip.y0));
        in.Word(bits(clip.x1) << 32 | bits(clip.y1));
        in.Word(bits(size) << 32 | flags);
        in.Word(uint64_t(w) << 32 | h);
        // The code units the measuring read (up to the length or a 0).
        in.Rows(reinterpret_cast<const uint8_t*>(text), 0, uint32_t(record.found.size() * sizeof(char16_t)), 1);
        inputs = in.Value();
    }
    // Per band (in order): its key when taken from the inputs, and whether
    // every band's cell already holds what it keys.
    thread_local std::vector<uint64_t> inputKeys;
    inputKeys.assign(l.bandCount, 0);
    bool allHeld = byInputs;
    if (byInputs) {
        for (uint32_t p = 0; p < l.pageCount; ++p) cellBands[p] = 0;
        for (uint32_t k = 0; FntBandRect(&l, k, &band); ++k) {
            const BandCell c = cellOf(k, band);
            const uint32_t p = c.page, yo = c.y, cw = c.width, ch = c.height, inked = c.inked;
            if (ch == 0) continue;
            Fingerprint print;
            placeWords(&print, yo, ch, cw, inked, p);
            print.Word(uint64_t(k) << 32 | uint32_t(band.left));
            print.Word(inputs);
            inputKeys[k] = print.Value();
            const uint32_t j = cellBands[p]++;
            if (!(1 + j < heldTags[p].count && heldTags[p].key[1 + j] == inputKeys[k])) allHeld = false;
        }
        for (uint32_t p = 0; p < l.pageCount; ++p) cellBands[p] = 0;
    }

    BandState st;
    FntPenStart(&st.start.pen, 0);
    thread_local std::vector<uint8_t> compact;
    for (uint32_t k = 0; FntBandRect(&l, k, &band); ++k) {
        if (!allHeld) RasteriseBand(f, text, length, flags, &l, band, &st, &record, k == 0);
        const BandCell c = cellOf(k, band);
        const uint32_t p = c.page, yo = c.y, cw = c.width, ch = c.height, inked = c.inked;
        if (ch == 0) continue;
        uint64_t bandPrint = inputKeys[k];
        if (!byInputs) {
            Fingerprint print;
            placeWords(&print, yo, ch, cw, inked, p);
            print.Rows(l.level[0], l.W, cw, effects ? ch : inked);
            bandPrint = print.Value();
        }
        const uint32_t j = cellBands[p]++;
        layoutPrint[p].Word(uint64_t(yo) << 32 | ch);
        layoutPrint[p].Word(effects ? cw : cellWidth[p]);
        if (1 + j < kGrSheetTagCount) cellTags[p]->key[1 + j] = bandPrint;
        if (1 + j < heldTags[p].count && heldTags[p].key[1 + j] == bandPrint) {
            for (uint32_t y = 0; y < ch; ++y)
                written[size_t(p) * 256 + yo + y] = uint16_t(effects ? cw : cellWidth[p]);
            continue;
        }
        if (effects == 0) {
            // Plain text: each row of the band converted and the rest of the
            // cell's row cleared in one pass. The buffer's rows under the
            // text hold no coverage: coloured as empty without reading them.
            uint8_t* at = cellPixels[p] + size_t(yo) * pitch;
            FntConvertPlainRows(at, pitch, l.level[0], l.W, cw, inked, cellWidth[p], table);
            FntConvertPlainRows(at + size_t(inked) * pitch, pitch, nullptr, 0, cw, ch - inked, cellWidth[p], table);
            for (uint32_t y = 0; y < ch; ++y) written[size_t(p) * 256 + yo + y] = uint16_t(cellWidth[p]);
            continue;
        }
        // A band as wide as the buffer is already laid out as the converter
        // reads it; a narrower one is packed first.
        const uint8_t* source[1] = {l.level[0]};
        if (cw != l.W) {
            compact.resize(size_t(cw) * ch);
            for (uint32_t y = 0; y < ch; ++y) memcpy(&compact[size_t(y) * cw], l.level[0] + size_t(y) * l.W, cw);
            source[0] = compact.data();
        }
        uint8_t* target[1] = {cellPixels[p]};
        FontConvert(target, 0, yo, pitch / 2, source, cw, ch, 1, flags & FNT_EFFECT_MASK, table, 2);
        for (uint32_t y = 0; y < ch; ++y) written[size_t(p) * 256 + yo + y] = uint16_t(cw);
    }
    for (uint32_t p = 0; p < l.pageCount; ++p) {
        // The rows and row ends no band wrote are cleared; they stand as
        // they were left when the layout is the one the cell kept.
        const uint64_t layout = layoutPrint[p].Value();
        if (heldTags[p].count == 0 || heldTags[p].key[0] != layout) {
            for (uint32_t y = 0; y < cellRows[p]; ++y) {
                const uint32_t from = written[size_t(p) * 256 + y];
                if (from < cellWidth[p])
                    FntConvertPlainRows(cellPixels[p] + size_t(y) * pitch + size_t(from) * 2, pitch, nullptr, 0, 0,
                                        1, cellWidth[p] - from, nullptr);
            }
        }
        if (1 + cellBands[p] <= kGrSheetTagCount) {
            cellTags[p]->key[0] = layout;
            cellTags[p]->count = 1 + cellBands[p];
        }
    }
    FntStoreFence();

    thread_local std::vector<FntVertex> vertices;
    thread_local std::vector<uint16_t> indices;
    thread_local std::vector<uint32_t> pageStart;
    FntGeoBuild(pos, clip, size, &l, &vertices, &indices, &pageStart);
    constexpr float kHalf = 1.0f / 512.0f;
    for (size_t i = 0; i < vertices.size(); ++i) {
        const uint32_t k = uint32_t(i / 4);
        const uint32_t p = FntBandPage(&l, k, nullptr);
        const FntPageSize ps = FntBandPageSize(&l, p);
        FntVertex& v = vertices[i];
        const bool left = (i % 4) == 0 || (i % 4) == 2;
        v.u = (v.u * float(ps.width) + float(cellLeft[p])) / 256.0f + (left ? kHalf : -kHalf);
        v.v = (v.v * float(ps.height) + float(cellTop[p])) / 256.0f + kHalf;
    }

    thread_local std::vector<GrIdObject*> geosets;
    thread_local std::vector<GrMaterial*> materials;
    geosets.assign(l.pageCount, nullptr);
    materials.assign(l.pageCount, nullptr);
    for (uint32_t p = 0; p < l.pageCount; ++p) {
        const uint32_t v0 = pageStart[p];
        const uint32_t v1 = p + 1 < l.pageCount ? pageStart[p + 1] : uint32_t(vertices.size());
        const uint32_t i0 = v0 / 4 * 6, i1 = v1 / 4 * 6;
        materials[p] = CellMaterial(cells[p]);
        HandleObjectRelease(cells[p]);  // the material's texture set holds the cell now
        geosets[p] = GrGeosetCreateObject(v1 - v0, kVertexFormat, vertices.data() + v0, i1 - i0,
                                          indices.data() + i0, 0);
        ASSERT(geosets[p]);
    }
    return FinishModel(l.pageCount, geosets.data(), materials.data(), nullptr);
}

void GrFontFrameUpdate() { GrFontFrameUpdateAt(TimeGetMs()); }

void GrFontFrameUpdateAt(uint32_t now) {
    GrUpkeepNote("GrFontFrameUpdate");
    const uint32_t sheets = g_cache ? uint32_t(g_cache->sheets.size()) : 0;
    GrPerfCounters[3] += sheets;  // the page sheets, every frame
    uint32_t n = g_buildCalls;
    if (n > 50) {
        if (g_hysteresis == 0) n = 0;
        ++g_hysteresis;
    } else if (g_hysteresis) {
        --g_hysteresis;
    }
    g_buildCalls = 0;
    g_accumulation += n;
    if (g_accumulation < 800) {
        if (g_frameStamp && now - g_frameStamp > 100) g_accumulation = 0;
        else if (g_accumulation) --g_accumulation;
    } else {
        // The trace sink discards debug traces; the figure stays in the counter.
        g_accumulation = 0;
    }
    g_frameStamp = now;
}

void GrFontUnloadIdle() {
    for (GrFont* f : g_fonts) {
        for (auto& r : f->ranges) {
            if (r->state != RANGE_LOADED || int32_t(g_frameStamp - r->lastUse) <= int32_t(kIdleMs)) continue;
            FntHashClear(&r->table);
            FntHashInit(&r->table, r->end - r->first + 1);
            std::vector<uint8_t>().swap(r->data);
            r->state = RANGE_UNLOADED;
            ++f->version;
        }
    }
}

uint32_t GrFontSheetCount() { return g_cache ? uint32_t(g_cache->sheets.size()) : 0; }

uint64_t GrFontSheetFreeArea(uint32_t sheet) {
    if (!g_cache || sheet >= g_cache->sheets.size()) return 0;
    return GrTextureSheetFreeArea(g_cache->sheets[sheet]);
}

uint32_t GrFontRangeState(HGrFont font, uint32_t range) {
    GrFont* f = FontOf(font);
    if (!f) return 0xFFFFFFFFu;
    for (auto& r : f->ranges) {
        if (r.get() == f->fallback) continue;  // not one of the caller's ranges
        if (range-- == 0) return r->state;
    }
    return 0xFFFFFFFFu;
}
