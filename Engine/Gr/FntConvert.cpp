/*
 * Turns 8-bit text coverage into coloured pixels of a target format. A colour table holds a
 * finished pixel for every coverage value, once plain and sixteen times over a black shadow, so a
 * converter needs only a layer and an index. FntColorGet builds and caches tables;
 * FntColorTableSweep ages and frees them, which ends the life of pointers handed out earlier.
 * FontConvert picks a converter by pixel size and effects and runs it on each level.
 * FntConvertPlainRows works without that choice, and its streamed stores need FntStoreFence
 * afterwards.
 */
#include "Engine/Gr/FntConvert.h"

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Base/rtl/Assert.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrUpkeepTrace.h"

// ------------------------------------------------------------ colour tables

namespace {

// Owned by the cache from FntColorGet until a sweep deletes it; callers hold a pointer to the
// table inside, not a copy.
struct CachedTable {
    HashLink link;  // first: the hash's key offset is 0
    FntColor table;
};

Hash& ColorCache() {
    static Hash h;
    static bool init = false;
    if (!init) {
        HashInit(&h, 0, 16);
        init = true;
    }
    return h;
}

// A plain sum of the key's bytes, so keys with the same bytes in another order collide. KeyEqual
// tells those apart, which is why a lookup needs both.
uint32_t KeyHash(const FntColorKey& k) {
    uint32_t s = 0;
    for (int i = 0; i < 4; ++i) s += (k.format >> (8 * i)) & 0xFF;
    for (int i = 0; i < 4; ++i) s += (k.color >> (8 * i)) & 0xFF;
    return s + k.alphaStart + k.alphaFull + k.colorFull + k.colorBright;
}

bool KeyEqual(const FntColorKey& a, const FntColorKey& b) {
    return a.format == b.format && a.color == b.color && a.alphaStart == b.alphaStart &&
           a.alphaFull == b.alphaFull && a.colorFull == b.colorFull && a.colorBright == b.colorBright;
}

int32_t Channel(uint32_t c, int i) { return int32_t((c >> (8 * i)) & 0xFF); }

uint32_t Pack(int32_t b, int32_t g, int32_t r, int32_t a) {
    return uint32_t(b) | (uint32_t(g) << 8) | (uint32_t(r) << 16) | (uint32_t(a) << 24);
}

// x + (y - x) * num / den per channel (b, g, r), integer division.
uint32_t Blend(uint32_t x, uint32_t y, int32_t num, int32_t den) {
    // The callers below pass den as the length of an interval that num lies inside, so it is at
    // least 1 and the result stays between x and y.
    ASSERT(den != 0);
    int32_t ch[3];
    for (int i = 0; i < 3; ++i) ch[i] = Channel(x, i) + (Channel(y, i) - Channel(x, i)) * num / den;
    return Pack(ch[0], ch[1], ch[2], 0);
}

// Fills all 17 layers from t->key, which must be set before the call. Alpha and colour are first
// worked out per coverage value in ARGB, then converted to the target format, so that no converter
// has to do colour arithmetic per pixel.
void Build(FntColor* t) {
    const FntColorKey& k = t->key;
    int32_t a0 = k.alphaStart, a1 = k.alphaFull, c0 = k.colorFull, c1 = k.colorBright;
    ASSERT(c0 >= 1);
    int32_t alpha = Channel(k.color, 3);
    int32_t col[3] = {Channel(k.color, 0), Channel(k.color, 1), Channel(k.color, 2)};
    int32_t dk[3], br[3];
    for (int i = 0; i < 3; ++i) {
        // The dark shade is the colour scaled by a1 / c0: with a1 = 100 and c0 = 200 a channel of
        // 200 becomes 100. If a1 reaches c0 the factor is 1 and dark equals the colour itself.
        dk[i] = col[i] * std::min(a1, c0) / c0;
        int32_t u = col[(i + 1) % 3], w = col[(i + 2) % 3];
        // Brightening lets the stronger of the other two channels bleed in: 90 beside 30 and 30
        // gives (450 + 30) / 3 = 160, and a 30 beside that 90 gives 80. Black stays black.
        br[i] = std::min(255, (5 * col[i] + std::max(u, w)) / 3);
    }
    uint32_t colour = Pack(col[0], col[1], col[2], 0);
    uint32_t dark = Pack(dk[0], dk[1], dk[2], 0);
    uint32_t bright = Pack(br[0], br[1], br[2], 0);
    int32_t A[256];
    uint32_t C[256];
    for (int32_t n = 0; n < 256; ++n) {
        // Alpha climbs linearly between a0 and a1: for a0 = 50, a1 = 150 and alpha 255, coverage
        // 100 gives 50 * 255 / 100 = 127. The division is reached only with a0 < n < a1, so it
        // can't be by zero even when a1 <= a0.
        if (n <= a0) A[n] = 0;
        else if (n < a1) A[n] = (n - a0) * alpha / (a1 - a0);
        else A[n] = alpha;
        // Colour runs from dark up to a1, through the plain colour at c0, to bright from c1 on.
        // Each blend is reached only when n lies strictly above its lower bound and not above its
        // upper one, which keeps both denominators positive.
        if (n > c0) C[n] = n < c1 ? Blend(colour, bright, n - c0, c1 - c0) : bright;
        else C[n] = n <= a1 ? dark : Blend(dark, colour, n - a1, c0 - a1);
    }
    ImgFormat f = ImgFormat(k.format);
    for (int32_t n = 0; n < 256; ++n)
        t->layers[0][n] = ImgFmtConvertPixel(f, IMG_FMT_ARGB8888, C[n] | (uint32_t(A[n]) << 24));
    for (int32_t layer = 0; layer < 16; ++layer) {
        // The shadow's own alpha is that of coverage 16 * layer, so it follows the same ramp as
        // the text and is 0 for layer 0.
        int32_t S = A[16 * layer];
        for (int32_t n = 0; n < 256; ++n) {
            // Combined opacity of text over shadow. With S = 127 and A[n] = 127 it is 255 - 128 *
            // 128 / 255 = 191.
            int32_t tt = 255 - (255 - S) * (255 - A[n]) / 255;
            uint32_t c = C[n];
            if (tt != 0) {
                int32_t ch[3];
                // The shadow is black and adds no colour, so the text colour is weighted by its
                // share of the combined alpha: 200 * 127 / 191 = 132. As tt is never below A[n], a
                // channel can't grow past 255 and spill into its neighbour in Pack.
                for (int i = 0; i < 3; ++i) ch[i] = Channel(c, i) * A[n] / tt;
                c = Pack(ch[0], ch[1], ch[2], 0);
            }
            t->layers[1 + layer][n] = ImgFmtConvertPixel(f, IMG_FMT_ARGB8888, c | (uint32_t(tt) << 24));
        }
    }
    // A shadow of alpha 0 must change nothing, so layers 0 and 1 agree. The effect converters lean
    // on this: their weakest shadow step looks the same as none.
    ASSERT(memcmp(t->layers[0], t->layers[1], sizeof(t->layers[0])) == 0);
}

}  // namespace

// The returned pointer stays valid until a sweep frees the table, so a user that keeps it must
// look the key up again now and then to reset the age.
const FntColor* FntColorGet(const FntColorKey& key) {
    Hash& h = ColorCache();
    uint32_t hv = KeyHash(key);
    CachedTable* e = HashFind<CachedTable>(&h, hv, [&](CachedTable* c) { return KeyEqual(c->table.key, key); });
    if (!e) {
        e = new CachedTable{};
        e->table.key = key;
        Build(&e->table);
        HashAdd(&h, e, hv);
    }
    e->table.age = 0;
    return &e->table;
}

void FntColorTableSweep(uint32_t freeAll) {
    GrUpkeepNote(freeAll ? "FntColorTableSweep(all)" : "FntColorTableSweep");
    Hash& h = ColorCache();
    for (void* p = HashFirst(&h); p;) {
        // The successor is fetched before the entry may be deleted, since the walk can't continue
        // from a freed link.
        void* next = HashNext(&h, p);
        CachedTable* e = static_cast<CachedTable*>(p);
        // A table goes on the 6001st sweep after its last lookup, because the age is raised before
        // it is compared.
        if (freeAll || ++e->table.age > 6000) {
            HashRemove(&h, e);
            delete e;
        }
        p = next;
    }
}

uint32_t FntColorCachedCount() { return HashCount(&ColorCache()); }

// ------------------------------------------------------------ converters

namespace {

// One level of a conversion. Coverage rows are packed without padding, so w is also the source
// stride, while the target has its own pitch counted in pixels, not bytes.
struct Surface {
    const uint8_t* src;
    uint32_t w, h;
    uint8_t* dst;
    uint32_t pitch;  // target pixels per row
    const FntColor* t;
    uint32_t c(int32_t j, int32_t i) const { return src[size_t(i) * w + j]; }
};

template <uint32_t N>
void Put(uint8_t* p, uint32_t v) {
    if constexpr (N == 1) *p = uint8_t(v);
    else if constexpr (N == 2) {
        // Copying bytes puts no alignment demand on the target address.
        uint16_t x = uint16_t(v);
        memcpy(p, &x, 2);
    } else memcpy(p, &v, 4);
}

template <uint32_t N, class F>
void Each(const Surface& s, F pixel) {
    // Runs the pixel function over the coverage rectangle only; target pixels to the right of w in
    // a row are left as they were.
    for (uint32_t i = 0; i < s.h; ++i) {
        uint8_t* row = s.dst + size_t(i) * s.pitch * N;
        for (uint32_t j = 0; j < s.w; ++j) Put<N>(row + size_t(j) * N, pixel(int32_t(j), int32_t(i)));
    }
}

// The plain converter is the one every text uses: a straight table lookup
// per pixel, written without the neighbourhood machinery.
typedef uint16_t FntV8 __attribute__((vector_size(16)));

template <uint32_t N>
void ConvPlain(const Surface& s) {
    const uint32_t* t = s.t->layers[0];
    for (uint32_t i = 0; i < s.h; ++i) {
        const uint8_t* src = s.src + size_t(i) * s.w;
        uint8_t* row = s.dst + size_t(i) * s.pitch * N;
        if constexpr (N == 2) {
            // Most of a text's pixels are empty: eight at a time, stored as
            // one vector, while the coverage is 0.
            const FntV8 empty = FntV8{} + uint16_t(t[0]);
            uint32_t j = 0;
            for (; j + 8 <= s.w; j += 8) {
                uint64_t eight;
                memcpy(&eight, src + j, 8);
                uint8_t* d = row + size_t(j) * 2;
                if (eight == 0) {
                    memcpy(d, &empty, 16);
                } else {
                    // The table entries are 32 bits wide but hold a converted pixel, so for a
                    // 2-byte format the low half is the whole value.
                    FntV8 out;
#pragma GCC unroll 8
                    for (uint32_t k = 0; k < 8; ++k) out[k] = uint16_t(t[src[j + k]]);
                    memcpy(d, &out, 16);
                }
            }
            // The last s.w % 8 pixels go one by one, so neither the read nor the write runs past
            // the row.
            for (; j < s.w; ++j) Put<2>(row + size_t(j) * 2, t[src[j]]);
        } else if constexpr (N == 4) {
            uint32_t* d = reinterpret_cast<uint32_t*>(row);
            for (uint32_t j = 0; j < s.w; ++j) d[j] = t[src[j]];
        } else {
            for (uint32_t j = 0; j < s.w; ++j) row[j] = uint8_t(t[src[j]]);
        }
    }
}
template <uint32_t N>
void ConvHeavy(const Surface& s) {
    Each<N>(s, [&](int32_t j, int32_t i) {
        uint32_t c = s.c(j, i);
        // Takes the larger of a pixel and its left neighbour, which widens strokes by one column
        // to the right. Coverage in the last column has nowhere to spread, as the rectangle
        // doesn't grow.
        if (j > 0 && s.c(j - 1, i) != 0) c = std::max(c, s.c(j - 1, i));
        return s.t->layers[0][c];
    });
}
template <uint32_t N>
void ConvInverse(const Surface& s) {
    Each<N>(s, [&](int32_t j, int32_t i) { return s.t->layers[0][255 - s.c(j, i)]; });
}
// Adds the coverage of the square of radius r around (j, i), cut off at the edges of the
// rectangle, so border pixels sum fewer neighbours.
uint32_t Sum(const Surface& s, int32_t j, int32_t i, int32_t r) {
    uint32_t sum = 0;
    for (int32_t y = std::max(0, i - r); y <= std::min<int32_t>(int32_t(s.h) - 1, i + r); ++y)
        for (int32_t x = std::max(0, j - r); x <= std::min<int32_t>(int32_t(s.w) - 1, j + r); ++x) sum += s.c(x, y);
    return sum;
}
template <uint32_t N>
void ConvGlow3(const Surface& s) {
    Each<N>(s, [&](int32_t j, int32_t i) {
        uint32_t sum = Sum(s, j, i, 1);
        // The sum of nine pixels picks the shadow: 100 gives 100 / 32 + 1 = 4, and 511 gives 16.
        // From 512 on the layer is held at 16, the last one in the table.
        uint32_t layer = sum >= 512 ? 16 : sum > 1 ? sum / 32 + 1 : 0;
        return s.t->layers[layer][s.c(j, i)];
    });
}
template <uint32_t N>
void ConvShadowUpLeft(const Surface& s) {
    Each<N>(s, [&](int32_t j, int32_t i) {
        // The shadow at a pixel comes from the coverage one column and one row before it. d / 16 +
        // 1 is at most 16: 100 gives layer 7, 255 gives layer 16.
        uint32_t d = (j > 0 && i > 0) ? s.c(j - 1, i - 1) : 0;
        return s.t->layers[d ? d / 16 + 1 : 0][s.c(j, i)];
    });
}
template <uint32_t N>
void ConvShadowDownRight(const Surface& s) {
    Each<N>(s, [&](int32_t j, int32_t i) {
        // The mirrored case reads one column and one row ahead; the bounds tests keep the last row
        // and column from reading outside the coverage.
        uint32_t d = (uint32_t(j) + 1 < s.w && uint32_t(i) + 1 < s.h) ? s.c(j + 1, i + 1) : 0;
        return s.t->layers[d ? d / 16 + 1 : 0][s.c(j, i)];
    });
}
template <uint32_t N>
void ConvGlow5(const Surface& s) {
    Each<N>(s, [&](int32_t j, int32_t i) {
        uint32_t sum = Sum(s, j, i, 2);
        // With 25 pixels the steps are 192 wide: a sum of 600 gives 600 / 192 + 1 = 4. From 3072
        // on the layer is held at 16.
        uint32_t layer = sum / 12 >= 256 ? 16 : sum / 12 != 0 ? sum / 192 + 1 : 0;
        return s.t->layers[layer][s.c(j, i)];
    });
}

// Sixteen bytes to an aligned address, bypassing the cache (SSE2 is part of
// every x86-64; elsewhere an ordinary store).
inline void Stream16(uint8_t* d, FntV8 v) {
#if defined(__SSE2__)
    __m128i x;
    memcpy(&x, &v, 16);
    _mm_stream_si128(reinterpret_cast<__m128i*>(d), x);
#else
    memcpy(d, &v, 16);
#endif
}

// Pixels [from, to) of a row: all `value`, or the colours of src when given.
void StreamSpan(uint8_t* row, const uint8_t* src, uint32_t from, uint32_t to, uint16_t value, const uint32_t* t) {
    auto one = [&](uint32_t j) {
        const uint16_t v = src ? uint16_t(t[src[j]]) : value;
        memcpy(row + size_t(j) * 2, &v, 2);
    };
    uint32_t j = from;
    // Stream16 needs a 16-byte aligned address, so single pixels are written until one is reached:
    // a row address ending in hex A takes three. If the address is odd it never comes, and this
    // loop writes the whole span.
    for (; j < to && (reinterpret_cast<uintptr_t>(row + size_t(j) * 2) & 15) != 0; ++j) one(j);
    const uint16_t fillValue = src ? uint16_t(t[0]) : value;
    const FntV8 same = FntV8{} + fillValue;
    for (; j + 8 <= to; j += 8) {
        // Stays 0 without a source, so a plain fill takes the vector path for every block and
        // never touches t.
        uint64_t eight = 0;
        if (src) memcpy(&eight, src + j, 8);
        if (eight == 0) {
            Stream16(row + size_t(j) * 2, same);
        } else {
            FntV8 out;
#pragma GCC unroll 8
            for (uint32_t k = 0; k < 8; ++k) out[k] = uint16_t(t[src[j + k]]);
            Stream16(row + size_t(j) * 2, out);
        }
    }
    for (; j < to; ++j) one(j);
}

struct Converter {
    HashLink link;
    uint32_t key;  // pixel size << 8 | effects
    void (*convert)(const Surface&);
};

uint32_t ConvKey(uint32_t pixelSize, uint32_t effects) { return pixelSize << 8 | effects; }

// Combined effects have no entry and end in FontConvert's fallback. Repeated keys name the same
// function, so it makes no difference which of them a lookup finds. The entries are static because
// the registry links them in place.
Converter kConverters[] = {
    {{}, ConvKey(1, 0), ConvPlain<1>},           {{}, ConvKey(2, 0), ConvPlain<2>},
    {{}, ConvKey(4, 0), ConvPlain<4>},           {{}, ConvKey(4, 0), ConvPlain<4>},
    {{}, ConvKey(2, 0x1), ConvHeavy<2>},         {{}, ConvKey(1, 0x4), ConvInverse<1>},
    {{}, ConvKey(2, 0x4), ConvInverse<2>},       {{}, ConvKey(4, 0x4), ConvInverse<4>},
    {{}, ConvKey(4, 0x4), ConvInverse<4>},       {{}, ConvKey(2, 0x8), ConvGlow3<2>},
    {{}, ConvKey(1, 0x10), ConvShadowUpLeft<1>}, {{}, ConvKey(2, 0x10), ConvShadowUpLeft<2>},
    {{}, ConvKey(4, 0x10), ConvShadowUpLeft<4>}, {{}, ConvKey(4, 0x10), ConvShadowUpLeft<4>},
    {{}, ConvKey(2, 0x20), ConvShadowDownRight<2>}, {{}, ConvKey(2, 0x40), ConvGlow5<2>},
};

// Registered once, the first time a converter is looked up.
Hash& Registry() {
    static Hash h;
    static bool init = [] {
        HashInit(&h, 0, 16);
        return true;
    }();
    (void)init;
    return h;
}

}  // namespace

namespace {
const Converter* FindConverter(uint32_t pixelSize, uint32_t effects) {
    // The initialiser of a function-local static runs once, so the entries can't be linked into
    // the hash a second time.
    static bool registered = [] {
        Hash& h = Registry();
        for (Converter& c : kConverters) HashAdd(&h, &c, c.key * 2654435761u);
        return true;
    }();
    (void)registered;
    uint32_t key = ConvKey(pixelSize, effects);
    // The hash must be formed with the same multiplier as at registration, or nothing would be
    // found.
    return HashFind<Converter>(&Registry(), key * 2654435761u, [&](Converter* c) { return c->key == key; });
}
}  // namespace

void FntConvertPlainRows(uint8_t* dst, size_t dstPitch, const uint8_t* src, size_t srcPitch, uint32_t w,
                         uint32_t rows, uint32_t fill, const FntColor* table) {
    ASSERT(fill >= w && (table || w == 0));
    const uint32_t* t = table ? table->layers[0] : nullptr;
    // Coverage 0 isn't necessarily a zero pixel: the table may keep colour bits under alpha 0. The
    // padding after w, in contrast, is true zero.
    const uint16_t empty = t ? uint16_t(t[0]) : 0;
    for (uint32_t i = 0; i < rows; ++i) {
        uint8_t* row = dst + size_t(i) * dstPitch;
        StreamSpan(row, src ? src + size_t(i) * srcPitch : nullptr, 0, w, empty, t);
        StreamSpan(row, nullptr, w, fill, 0, t);
    }
}

void FntStoreFence() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

bool FntConverterExists(uint32_t pixelSize, uint32_t effects) { return FindConverter(pixelSize, effects) != nullptr; }

void FontConvert(uint8_t* const* target, uint32_t pointX, uint32_t pointY, uint32_t targetWidth,
                 const uint8_t* const* coverage, uint32_t coverageWidth, uint32_t coverageHeight,
                 uint32_t levelCount, uint32_t effects, const FntColor* table, uint32_t pixelSize) {
    ASSERT(targetWidth >= coverageWidth);
    effects &= FNT_EFFECT_MASK;
    const Converter* conv = FindConverter(pixelSize, effects);
    if (!conv) {
        LogMsgA(LOG_LEVEL_ERROR, "FontConvert(): No converter available for effects 0x%x", effects);
        // An effect without a converter is drawn plain instead of dropped. Sizes 1, 2 and 4 have a
        // plain converter; another pixel size stops at the assertion.
        conv = FindConverter(pixelSize, 0);
        ASSERT(conv);
    }
    for (uint32_t i = 0; i < levelCount; ++i) {
        // Sizes halve per level but never fall below 1, so a coverage 100 wide has 12 columns at
        // level 3.
        uint32_t pitch = std::max(1u, targetWidth >> i);
        Surface s;
        // The place is halved along with the level and rounds down, so the row offset has to use
        // this level's pitch, not targetWidth.
        s.dst = target[i] + size_t(pixelSize) * ((pointY >> i) * size_t(pitch) + (pointX >> i));
        s.pitch = pitch;
        s.src = coverage[i];
        s.w = std::max(1u, coverageWidth >> i);
        s.h = std::max(1u, coverageHeight >> i);
        s.t = table;
        conv->convert(s);
    }
}
