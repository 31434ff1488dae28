#include "Engine/Gr/FntBand.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Base/rtl/Assert.h"

namespace {

constexpr size_t kFntBlitSlack = 16;
typedef uint8_t FntV16 __attribute__((vector_size(16)));

uint32_t Pow2AtLeast(uint32_t v, uint32_t floor) {
    uint32_t p = floor;
    while (p < v) p <<= 1;
    return p;
}

uint32_t Log2(uint32_t v) {
    uint32_t n = 0;
    while ((1u << (n + 1)) <= v) ++n;
    return n;
}

// Float to integer for layout values: held inside a range that no pixel
// count reaches, so that clip rectangles far outside cannot overflow.
int32_t FloorClamped(float v) {
    if (!(v > -1e8f)) return -100000000;
    if (v > 1e8f) return 100000000;
    return int32_t(std::floor(v));
}
int32_t CeilClamped(float v) {
    if (!(v > -1e8f)) return -100000000;
    if (v > 1e8f) return 100000000;
    return int32_t(std::ceil(v));
}

}  // namespace

bool FntBandLayoutInit(FntBandLayout* l, FntPoint2 pos, const FntClip& clip, float size, uint32_t w, uint32_t h,
                       bool clear) {
    l->visible = FntRect{0, 0, 0, 0};
    l->textWidth = w;
    l->textHeight = h;
    l->bandCount = 0;
    l->pageCount = 0;
    l->W = l->H = 0;
    l->levels = 0;
    float e = (w && h && size != 0.0f) ? float(w) * size / float(h) : 0.0f;
    if (!(e != 0.0f) || !std::isfinite(e)) return false;
    FntRect r{0, 0, int32_t(w), int32_t(h)};
    if (clip.x0 > pos.x) r.left = FloorClamped((clip.x0 - pos.x) * float(w) / e);
    if (pos.x + e > clip.x1) r.right = CeilClamped(std::max(0.0f, clip.x1 - pos.x) * float(w) / e);
    if (clip.y0 > pos.y) r.bottom = int32_t(h) - FloorClamped((clip.y0 - pos.y) * float(h) / size);
    if (pos.y + size > clip.y1) r.top = FloorClamped((pos.y + size - clip.y1) * float(h) / size);
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, int32_t(w));
    r.bottom = std::min(r.bottom, int32_t(h));
    if (r.left >= r.right || r.top >= r.bottom) return false;
    l->visible = r;

    l->W = Pow2AtLeast(std::min<uint32_t>(256, uint32_t(r.right - r.left + 2)), 4);
    l->H = Pow2AtLeast(std::min<uint32_t>(256, uint32_t(r.bottom - r.top + 1)), 4);
    l->levels = std::max(Log2(l->W), Log2(l->H)) + 1;
    size_t total = 0;
    for (uint32_t i = 0; i < l->levels; ++i) total += size_t(std::max(1u, l->W >> i)) * std::max(1u, l->H >> i);
    // Slack past the last level: the blit moves whole 16-byte vectors, the
    // lanes past a glyph's right edge written back unchanged.
    if (clear) l->block.assign(total + kFntBlitSlack, 0);
    else l->block.resize(total + kFntBlitSlack);
    l->level.resize(l->levels);
    size_t at = 0;
    for (uint32_t i = 0; i < l->levels; ++i) {
        l->level[i] = l->block.data() + at;
        at += size_t(std::max(1u, l->W >> i)) * std::max(1u, l->H >> i);
    }

    uint32_t wp = uint32_t(r.right - r.left + 2);
    l->bandCount = (wp + 253) / 255;
    l->rowsPerPage = 256 / l->H;
    ASSERT(l->rowsPerPage * l->H == 256);
    uint32_t c = l->rowsPerPage, n = l->bandCount;
    l->pageCount = (c + n - 1) / c;
    FntPageSize last;
    if ((n - 1) % c != 0) {
        last.width = 256;
        last.height = Pow2AtLeast(((n - 1) % c + 1) * l->H, 4);
    } else {
        uint32_t lw = n == 1 ? wp : wp - 255 * (n - 1);
        last.width = Pow2AtLeast(lw, std::max<uint32_t>(4, l->H));
        last.height = l->H;
    }
    while (Log2(last.width) > Log2(last.height) + 3) last.height <<= 1;
    l->lastPage = last;
    return true;
}

bool FntBandRect(const FntBandLayout* l, uint32_t k, FntRect* out) {
    if (k >= l->bandCount) return false;
    int32_t start = l->visible.left + int32_t(k * (l->W - 1)) - 1;
    if (start >= l->visible.right) return false;
    int32_t end = start + int32_t(l->W);
    if (k + 1 == l->bandCount) end = start + int32_t(Pow2AtLeast(uint32_t(l->visible.right + 1 - start), 4));
    *out = FntRect{start, l->visible.top, end, l->visible.bottom};
    return true;
}

uint32_t FntBandPage(const FntBandLayout* l, uint32_t k, uint32_t* rowOffset) {
    if (rowOffset) *rowOffset = l->H * (k % l->rowsPerPage);
    return k / l->rowsPerPage;
}

FntPageSize FntBandPageSize(const FntBandLayout* l, uint32_t page) {
    if (page + 1 == l->pageCount) return l->lastPage;
    return FntPageSize{256, 256};
}

uint32_t FntBandPageFirst(const FntBandLayout* l, uint32_t page) { return page * l->rowsPerPage; }

void FntBandClear(FntBandLayout* l) {
    if (l->levels) memset(l->level[0], 0, size_t(l->W) * l->H);
}

namespace {

// Decoded glyph coverage, cached by the record's own bytes: a text touches
// the same few glyphs again and again (once per band and per string), and
// decoding a record nibble by nibble costs several times the blend. The
// key is the record's content, never its address, so ranges that are freed
// and loaded again elsewhere cannot show stale pictures. One cache per
// thread: text may be built on any thread.
struct DecodedGlyph {
    std::vector<uint8_t> record;  // the record's bytes (the key)
    std::vector<uint8_t> pixels;  // width x height coverage, then kFntBlitSlack zeros
    uint32_t top = 0, width = 0, height = 0;
};
constexpr uint32_t kDecodedSlots = 1024, kDecodedWays = 4;  // looked up in groups of four

// Slot group of the record at p: a hash of its first bytes (a record's
// header and first runs; for a short record some bytes of the next, which
// only costs a second copy). The slot's bytes are compared in full anyway.
uint32_t RecordHint(const uint8_t* p, size_t n) {
    if (n >= 8) {
        uint64_t v;
        memcpy(&v, p, 8);
        return uint32_t((v * 0x9E3779B97F4A7C15ull) >> 40);
    }
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

// Coverage of the record at data (size bytes), decoded once; null when the
// record is damaged.
const DecodedGlyph* Decode(const uint8_t* data, size_t size) {
    thread_local std::vector<DecodedGlyph> cache(kDecodedSlots);
    // The record's length is only known once decoded; the cached candidate
    // of a slot is checked against the bytes it was decoded from.
    const uint32_t hint = RecordHint(data, size);
    DecodedGlyph* group = &cache[(hint % (kDecodedSlots / kDecodedWays)) * kDecodedWays];
    for (uint32_t w = 0; w < kDecodedWays; ++w) {
        const size_t n = group[w].record.size();
        if (n != 0 && n <= size && memcmp(group[w].record.data(), data, n) == 0) return &group[w];
    }
    FntRle r;
    if (!FntRleBegin(&r, data, size)) return nullptr;
    std::vector<uint8_t> pixels(size_t(r.width) * r.height + kFntBlitSlack, 0);
    if (!FntRleRead(&r, pixels.data(), r.width * r.height) || r.left != 0) return nullptr;
    // A miss takes the group's first slot, the others moving down one.
    std::rotate(group, group + kDecodedWays - 1, group + kDecodedWays);
    DecodedGlyph& slot = group[0];
    slot.record.assign(data, FntRleEndOf(&r));
    slot.pixels = std::move(pixels);
    slot.top = r.top;
    slot.width = r.width;
    slot.height = r.height;
    return &slot;
}

}  // namespace

bool FntBandBlit(FntBandLayout* l, int32_t originX, int32_t bandTop, int32_t bandBottom, uint32_t bandWidth,
                 const uint8_t* data, size_t size, uint32_t offset) {
    if (offset >= size) return false;
    const DecodedGlyph* g = Decode(data + offset, size - offset);
    if (!g) return false;
    bandWidth = std::min(bandWidth, l->W);
    const int32_t rows = std::min<int32_t>(bandBottom - bandTop, int32_t(l->H));
    const int32_t j0 = std::max(0, -originX);
    const int32_t j1 = std::min<int32_t>(int32_t(g->width), int32_t(bandWidth) - originX);
    const int32_t y0 = std::max<int32_t>(0, int32_t(g->top) - bandTop);
    const int32_t y1 = std::min<int32_t>(rows, int32_t(g->top + g->height) - bandTop);
    // Sixteen columns at a time: the lanes past the glyph's right edge (or
    // the band's) keep the buffer's bytes. Both buffers have the slack that
    // the last row's vector reaches into.
    static const FntV16 kLane = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int32_t y = y0; y < y1; ++y) {
        const uint8_t* src = g->pixels.data() + size_t(y + bandTop - int32_t(g->top)) * g->width;
        uint8_t* dst = l->level[0] + size_t(y) * l->W + originX;
        for (int32_t j = j0; j < j1; j += 16) {
            FntV16 a, b;
            memcpy(&a, dst + j, 16);
            memcpy(&b, src + j, 16);
            FntV16 m = a > b ? a : b;
            if (j1 - j < 16) m = kLane < uint8_t(j1 - j) ? m : a;
            memcpy(dst + j, &m, 16);
        }
    }
    return true;
}

void FntGeoBuild(FntPoint3 pos, const FntClip& clip, float size, const FntBandLayout* l,
                 std::vector<FntVertex>* vertices, std::vector<uint16_t>* indices,
                 std::vector<uint32_t>* pageStart) {
    vertices->clear();
    indices->clear();
    pageStart->clear();
    if (l->bandCount == 0 || l->textHeight == 0) return;
    float s = size / float(l->textHeight);
    float xl = std::max(pos.x, clip.x0);
    float y0 = std::max(pos.y, clip.y0);
    FntRect band;
    for (uint32_t k = 0; FntBandRect(l, k, &band); ++k) {
        uint32_t yo;
        uint32_t page = FntBandPage(l, k, &yo);
        if (k == FntBandPageFirst(l, page)) pageStart->push_back(uint32_t(vertices->size()));
        FntPageSize ps = FntBandPageSize(l, page);
        float bw = float(band.right - band.left);
        float bh = float(band.bottom - band.top);
        float xr = xl + s * (bw - 1.0f);
        float yt = y0 + s * bh;
        float PW = float(ps.width), PH = float(ps.height);
        vertices->push_back(FntVertex{xl, yt, pos.z, 0.0f, float(yo) / PH});
        vertices->push_back(FntVertex{xr, yt, pos.z, bw / PW, float(yo) / PH});
        vertices->push_back(FntVertex{xl, y0, pos.z, 0.0f, (float(yo) + bh) / PH});
        vertices->push_back(FntVertex{xr, y0, pos.z, bw / PW, (float(yo) + bh) / PH});
        uint16_t q = uint16_t(4 * (k - FntBandPageFirst(l, page)));
        for (uint16_t d : {0, 1, 2, 2, 1, 3}) indices->push_back(uint16_t(q + d));
        xl = xr;
    }
}
