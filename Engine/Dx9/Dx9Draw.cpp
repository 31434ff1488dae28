// Draw batch helpers of the Direct3D 9 back end (see the header).
#include "Engine/Dx9/Dx9Draw.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Engine/Dx/DdiFvf.h"
#include "Engine/Dx9/Dx9Bind.h"
#include "Engine/Dx9/Dx9Buffer.h"
#include "Engine/Dx9/Dx9Dev.h"
#include "Engine/Dx9/Dx9GeosetCached.h"
#include "Engine/Dx9/Dx9Handlers.h"
#include "Engine/Dx9/Dx9Tex.h"

namespace {
const char kSrc[] = "Dx9Draw.cpp";

void Multiply(const float a[16], const float b[16], float out[16]) {
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float v = 0;
            for (int k = 0; k < 4; ++k) v += a[i * 4 + k] * b[k * 4 + j];
            r[i * 4 + j] = v;
        }
    memcpy(out, r, sizeof r);
}

// (a x b) transposed, for an affine a (last column 0, 0, 0, 1, as world
// matrices are) given transposed: row j of the result is column j of the
// product, each element summed in the order of the plain product. The rows
// of aT are the columns of a, so a row of the result is three of them
// scaled and summed, and the last element takes b's translation.
void ProductRowsAffine(const float aT[16], const float b[16], float outT[16]) {
#if defined(__SSE2__)
    const __m128 x = _mm_loadu_ps(aT), y = _mm_loadu_ps(aT + 4), z = _mm_loadu_ps(aT + 8);
    for (int j = 0; j < 4; ++j) {
        __m128 r = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, _mm_set1_ps(b[j])), _mm_mul_ps(y, _mm_set1_ps(b[4 + j]))),
                              _mm_mul_ps(z, _mm_set1_ps(b[8 + j])));
        // Adding -0 leaves every value as it is (-0 included): only the
        // last element takes the translation.
        r = _mm_add_ps(r, _mm_setr_ps(-0.0f, -0.0f, -0.0f, b[12 + j]));
        _mm_storeu_ps(outT + 4 * j, r);
    }
#else
    for (int j = 0; j < 4; ++j) {
        float r[4];
        for (int i = 0; i < 4; ++i) r[i] = aT[i] * b[j] + aT[4 + i] * b[4 + j] + aT[8 + i] * b[8 + j];
        r[3] += b[12 + j];
        memcpy(outT + 4 * j, r, sizeof r);
    }
#endif
}

// Whether `rows` registers hold the values already (bit for bit, as the
// device would see them).
inline bool Same(const float* shadow, const float* values, uint32_t rows) {
    for (uint32_t r = 0; r < rows; ++r) {
        uint64_t a[2], b[2];
        memcpy(a, shadow + 4 * r, 16);
        memcpy(b, values + 4 * r, 16);
        if ((a[0] ^ b[0]) | (a[1] ^ b[1])) return false;
    }
    return true;
}

// Determinant of the 3 x 3 minor of m without row r and column c.
double Minor(const float m[16], int r, int c) {
    double a[9];
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        if (i == r) continue;
        for (int j = 0; j < 4; ++j)
            if (j != c) a[n++] = m[i * 4 + j];
    }
    return a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) + a[2] * (a[3] * a[7] - a[4] * a[6]);
}
}  // namespace

namespace {
// The regrouping into `order` (cleared first); the chains are kept lists of
// the caller, so that a batch allocates nothing once they have grown.
void RegroupInto(const std::vector<Dx9DrawItemKey>& items, std::vector<uint32_t>& order, std::vector<uint32_t> (&chain)[4]) {
    order.clear();
    order.reserve(items.size());
    for (auto& c : chain) c.clear();
    uint32_t chainFvf[3] = {};
    uint32_t used = 0;
    auto close = [&] {
        for (auto& c : chain) {
            order.insert(order.end(), c.begin(), c.end());
            c.clear();
        }
        used = 0;
    };
    for (uint32_t i = 0; i < items.size(); ++i) {
        if (i && items[i].stateGroup != items[i - 1].stateGroup) close();
        uint32_t k = 0;
        while (k < used && chainFvf[k] != items[i].fvf) ++k;
        if (k == used) {
            if (used < 3)
                chainFvf[used++] = items[i].fvf;
            else
                k = 3;
        }
        chain[k].push_back(i);
    }
    close();
}
}  // namespace

std::vector<uint32_t> Dx9DrawRegroup(const std::vector<Dx9DrawItemKey>& items) {
    std::vector<uint32_t> order, chain[4];
    RegroupInto(items, order, chain);
    return order;
}

bool Dx9DrawInvert(const float m[16], float out[16]) {
    double cof[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) cof[r * 4 + c] = ((r + c) & 1 ? -1 : 1) * Minor(m, r, c);
    const double det = m[0] * cof[0] + m[1] * cof[1] + m[2] * cof[2] + m[3] * cof[3];
    if (std::fabs(det) <= 1e-8) {
        memset(out, 0, 16 * sizeof(float));
        return false;
    }
    // The inverse is the transposed cofactor matrix over the determinant.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[r * 4 + c] = float(cof[c * 4 + r] / det);
    return true;
}

void Dx9DrawObliqueProjection(const float view[16], const float projection[16], const float plane[4],
                              float out[16]) {
    float p[16], inv[16];
    Multiply(view, projection, p);
    Dx9DrawInvert(p, inv);
    // The plane as a row vector times the transposed inverse: the plane in
    // clip space.
    float c[4];
    for (int j = 0; j < 4; ++j)
        c[j] = plane[0] * inv[j * 4 + 0] + plane[1] * inv[j * 4 + 1] + plane[2] * inv[j * 4 + 2] + plane[3] * inv[j * 4 + 3];
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int r = 0; r < 4; ++r) m[r * 4 + 2] = c[r];
    Multiply(projection, m, out);
}

namespace {
// The shadowed upload, inlined into the per-item path.
inline __attribute__((always_inline)) void UploadVs(Dx9ShaderState* s, uint32_t regWord, const float* values) {
    const uint32_t first = regWord & 0xFFFF, count = regWord >> 16;
    if (!count) return;
    if (first > 52) {
        DX9_CHECK(s->env.d3d->SetVertexShaderConstantF(first, values, count));
        return;
    }
    ASSERT_AT(first + count <= 53, kSrc, 120);
    if (Same(s->vsShadow[first], values, count)) return;
    // Row by row in fixed-size copies: a variable-length copy of a few rows
    // costs more than the compare.
    for (uint32_t r = 0; r < count; ++r) memcpy(s->vsShadow[first + r], values + 4 * r, 4 * sizeof(float));
    DX9_CHECK(s->env.d3d->SetVertexShaderConstantF(first, values, count));
}
// The same for one register (the colours, light words and camera), with
// the count known where it is inlined.
inline __attribute__((always_inline)) void UploadVsRow(Dx9ShaderState* s, uint32_t reg, const float values[4]) {
    UploadVs(s, reg | 1u << 16, values);
}
}  // namespace

void Dx9DrawUploadVertexConstants(Dx9ShaderState* s, uint32_t regWord, const float* values) {
    UploadVs(s, regWord, values);
}

void Dx9DrawUploadPixelConstant(Dx9ShaderState* s, uint32_t reg, const float values[4]) {
    ASSERT_AT(reg < 8, kSrc, 130);
    if (Same(s->psShadow[reg], values, 1)) return;
    memcpy(s->psShadow[reg], values, 4 * sizeof(float));
    DX9_CHECK(s->env.d3d->SetPixelShaderConstantF(reg, values, 1));
}

void Dx9DrawCollectLights(const Dx9LightSlot slots[32], uint32_t mask, bool lit, uint32_t fvf, bool noDirectional,
                          Dx9DrawLights* out) {
    *out = Dx9DrawLights{};
    if (!lit || (fvf & D3DFVF_DIFFUSE)) return;
    while (mask) {
        const int i = 31 - __builtin_clz(mask);
        mask &= ~(1u << i);
        const Dx9LightSlot& l = slots[i];
        if (l.kind == 0) {
            if (out->dirCount < 8 && !noDirectional) out->dir[out->dirCount++] = uint32_t(i);
        } else {
            ASSERT_AT(l.kind == 1, kSrc, 160);
            if (out->ptCount < 8) out->pt[out->ptCount++] = uint32_t(i);
        }
        for (int k = 0; k < 3; ++k) out->ambient[k] += l.b[k];
    }
}

Dx9DrawStates Dx9DrawPassStates(const Dx9DrawPassInput& in) {
    Dx9DrawStates s{};
    s.colorWrite = (in.passFlags & 4) ? 0 : (in.passFlags & 8) ? 8 : 15;
    if (in.programFlags & 0x20000) {
        s.setTextureFactor = true;
        s.textureFactor = in.drawColor;
    } else if (in.programFlags & 0x40000) {
        s.setTextureFactor = true;
        s.textureFactor = 0;
    }
    s.fogEnable = !(in.drawFlags & 0x100) && in.fogOn;
    s.setMultisample = in.multisampling;
    s.multisample = !(in.drawFlags & 0x200);
    if (in.drawFlags & 0x4)
        s.zFunc = D3DCMP_EQUAL;
    else if (in.noDepth)
        s.zFunc = D3DCMP_ALWAYS;
    else if (in.pass == 0 || (in.passFlags & 0x10) || (in.drawFlags & 0x40))
        s.zFunc = D3DCMP_LESSEQUAL;
    else
        s.zFunc = D3DCMP_EQUAL;
    const bool sorted = in.drawFlags & 0xE0000;
    const bool noWrite = in.noDepth || (in.programFlags & 0x3800000) ||
                         ((in.programFlags & 0x4000000) && (!(in.programFlags & 0x400000) || sorted)) ||
                         (in.programFlags & 0x100) || (in.passFlags & 0x40);
    s.zWrite = !noWrite;
    s.zEnable = !((in.programFlags & 0x80) || (in.passFlags & 0x20));
    s.depthBias = (in.pass > 0 && (in.programFlags & 0x40000000)) ? -float(in.pass) / 65535.f : 0.f;
    return s;
}

void Dx9DrawStateCacheReset(Dx9DrawStateCache* c) {
    // The device's defaults after a reset.
    c->colorWrite = 15;
    c->textureFactor = 0xFFFFFFFF;
    c->fogEnable = 0;
    c->multisample = 1;
    c->zFunc = D3DCMP_LESSEQUAL;
    c->zWrite = 1;
    c->zEnable = 1;
    c->depthBias = 0;
}

void Dx9DrawApplyStates(GfxDevice* d, Dx9DrawStateCache* c, const Dx9DrawStates& s) {
    auto set = [d](uint32_t& cached, D3DRENDERSTATETYPE st, uint32_t v) {
        if (cached == v) return;
        cached = v;
        DX9_CHECK(d->SetRenderState(st, v));
    };
    set(c->colorWrite, D3DRS_COLORWRITEENABLE, s.colorWrite);
    if (s.setTextureFactor) set(c->textureFactor, D3DRS_TEXTUREFACTOR, s.textureFactor);
    set(c->fogEnable, D3DRS_FOGENABLE, s.fogEnable);
    if (s.setMultisample) set(c->multisample, D3DRS_MULTISAMPLEANTIALIAS, s.multisample);
    set(c->zFunc, D3DRS_ZFUNC, s.zFunc);
    set(c->zWrite, D3DRS_ZWRITEENABLE, s.zWrite);
    set(c->zEnable, D3DRS_ZENABLE, s.zEnable);
    uint32_t bias;
    memcpy(&bias, &s.depthBias, 4);
    set(c->depthBias, D3DRS_DEPTHBIAS, bias);
}

float Dx9DrawTimeSeconds(uint64_t fileTime) { return float(double(fileTime % 288000000000ull) * 1e-7); }

void Dx9DrawUploadItemConstants(Dx9ShaderState* s, const uint32_t regs[Dx9ConstantCount], const Dx9Device* d,
                                const Dx9DrawLights& lights, bool lit, uint32_t drawColor) {
    auto put = [&](uint32_t id, float x, float y, float z, float w) {
        if (regs[id] == 0xFFFFFFFFu) return;
        const float v[4] = {x, y, z, w};
        UploadVsRow(s, regs[id] & 0xFFFF, v);
    };
    auto word = [](uint32_t w) {
        float f;
        memcpy(&f, &w, 4);
        return f;
    };
    if (lit) {
        put(grLightAmbient, lights.ambient[0], lights.ambient[1], lights.ambient[2], 0);
        for (uint32_t k = 0; k < lights.dirCount; ++k) {
            const Dx9LightSlot& l = d->lights[lights.dir[k]];
            put(grLightDirDir0 + k, word(l.words[0]), word(l.words[1]), word(l.words[2]), 0);
            put(grLightDirDiffuse0 + k, l.a[0], l.a[1], l.a[2], l.a[3]);
        }
        for (uint32_t k = 0; k < lights.ptCount; ++k) {
            const Dx9LightSlot& l = d->lights[lights.pt[k]];
            put(grLightPtPos0 + k, word(l.words[0]), word(l.words[1]), word(l.words[2]), l.range / 32);
            put(grLightPtDiffuse0 + k, l.a[0], l.a[1], l.a[2], l.range);
        }
        if (!lights.dirCount) {
            put(grLightDirDiffuse0, 0, 0, 0, 0);
            put(grLightDirDir0, 0, 0, 0, 0);
        }
    }
    const float k = 1.f / 255;
    put(grModelColor, float(drawColor >> 16 & 0xFF) * k, float(drawColor >> 8 & 0xFF) * k, float(drawColor & 0xFF) * k,
        float(drawColor >> 24) * k);
    put(grHazeColor, d->fog.colorF[0], d->fog.colorF[1], d->fog.colorF[2], d->fog.colorF[3]);
    put(grHazeHeight, d->haze.start, d->haze.invDoubleRange, d->haze.invRange, d->haze.endOverRange);
    put(grHazeParams, d->fog.start, d->fog.end, d->fog.invRange, d->fog.endOverRange);
}

// ------------------------------------------------------------ batch execution

namespace {

// The lights of the item before, for the whole batch: they depend on the
// device's light slots, which no draw changes, and on these inputs only.
struct LightMemo {
    bool valid = false, lit = false, noDir = false, diffuse = false;
    uint32_t mask = 0;
    Dx9DrawLights lights;
};

// What the item before left in place within one pass: its vertex shader
// binding.
struct ItemMemo {
    bool vsValid = false;
    uint32_t fvf = 0xFFFFFFFF, flags = 0, dir = 0, pt = 0, constCount = 0;
    const void* consts = nullptr;
    const void* vs = nullptr;
    // The colour in the bound shader's model colour register.
    bool colorValid = false;
    uint32_t color = 0;
    // The pixel constants of the pass as the item before left them: they
    // depend on its lights, material constants and colour only (and on its
    // model for the diagnostic of a missing value).
    bool pixelValid = false, pixelMissing = false;
    const void* pixelConsts = nullptr;
    uint32_t pixelCount = 0, pixelColor = 0, pixelModel = 0;
};

// One cache line an item: the collection writes them and every pass of the
// walk reads them again, so an item that straddled two lines cost two.
struct alignas(64) Item {
    // Left unset: the collection writes every member (zeroing a new item
    // first costs more than the rest of its collection).
    Item() {}
    const DdiCmdDraw*         draw;
    const DdiCmdDrawProgram*  program;
    const DdiCmdDrawTextures* material;
    // Null vertices: the item cannot be drawn.
    Dx9Geometry               geo;
    // The engine's matrices of the item's part (null without a model): they
    // stay as they are for the whole batch, so they are asked for once, in
    // the collection, where the next item's work waits on nothing.
    const float*              palette;
};
static_assert(sizeof(Item) == 64, "an item is one cache line");

// Shared by all devices; sized for the largest batch seen.
std::vector<Item>     g_items;
std::vector<uint32_t> g_order;
std::vector<Dx9DrawItemKey> g_keys;
std::vector<uint32_t> g_chains[4];
std::vector<uint32_t> g_runEnds;   // where each run of one program ends in the draw order

// The geometry of the batch before stays in its items: an item at the same
// place with the same geoset ids finds it there, when the geoset tables and
// blocks did not change since (same device, same epoch of the buffers, no
// full look-up during that batch's collection). By item: the ids of an item
// whose geometry came from the cached look-up, else kNoGeoKey.
constexpr uint64_t kNoGeoKey = ~0ull;   // no table reaches index 0xFFFFFFFF
// The two ids as one 8-byte load (any order of the words makes a key of
// the pair).
static_assert(offsetof(DdiCmdDraw, vertexDataId) == offsetof(DdiCmdDraw, geometryId) + 4, "the geoset ids");
inline uint64_t GeoKey(const DdiCmdDraw* r) {
    uint64_t k;
    memcpy(&k, &r->geometryId, sizeof k);
    return k;
}
std::vector<uint64_t> g_geoKeys;
const Dx9Device*      g_geoDevice = nullptr;   // the device of the items' geometry (null: none kept)
uint32_t              g_geoEpoch = 0;
size_t                g_geoCount = 0;          // the items of the batch before

// The words of a draw record after its geometry (view, material flags,
// colour, group, light mask, constants): with the same program and
// material records they decide everything an item sends before its
// transforms.
constexpr size_t kStateFrom = offsetof(DdiCmdDraw, viewId);
constexpr size_t kStateBytes = sizeof(DdiCmdDraw) - kStateFrom;
static_assert(kStateFrom == 24 && kStateBytes == 28, "the draw record's state words");
#if defined(__SSE2__)
// The state words of two draw records compared byte by byte: two 16-byte
// compares that overlap by four bytes cover the 28, joined into one mask
// (all ones where equal).
inline __m128i StateBytesEqual(const DdiCmdDraw* a, const DdiCmdDraw* b) {
    static_assert(kStateBytes > 16 && kStateBytes <= 32, "two 16-byte compares");
    const auto* pa = reinterpret_cast<const uint8_t*>(a) + kStateFrom;
    const auto* pb = reinterpret_cast<const uint8_t*>(b) + kStateFrom;
    const __m128i lo = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pa)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb)));
    const __m128i hi = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pa + kStateBytes - 16)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + kStateBytes - 16)));
    return _mm_and_si128(lo, hi);
}
#endif
inline bool SameItemState(const DdiCmdDraw* a, const DdiCmdDraw* b) {
#if defined(__SSE2__)
    return _mm_movemask_epi8(StateBytesEqual(a, b)) == 0xFFFF;
#else
    return memcmp(reinterpret_cast<const uint8_t*>(a) + kStateFrom, reinterpret_cast<const uint8_t*>(b) + kStateFrom,
                  kStateBytes) == 0;
#endif
}
Dx9DrawCounters       g_last;

// Where the collection stands: the next record, the next item, and the
// format words of the items so far.
struct KeptCursor {
    uint32_t at;
    Item*    next;
    uint32_t fvfAny, fvfAll;
};
// The usual records of the collection: geoset draws of the item before's
// program whose geometry is kept from the batch before (`keys`: the kept
// ids from the next item's on, `keysEnd` where the kept items end). A
// function of its own that makes no call, so that all it works with stays
// in registers (the collection's own loop keeps its values on the stack
// across the calls of its rarer records). Stops at any other record, or one
// that fails a check: the collection takes that one as it is.
__attribute__((noinline)) void CollectKept(KeptCursor& cursor, const uint8_t* base, uint32_t end,
                                           const uint64_t* keys, const uint64_t* keysEnd,
                                           const DdiCmdDrawProgram* program, const DdiCmdDrawTextures* material) {
    const uint8_t* p = base + cursor.at;
    uint32_t left = end - cursor.at;
    Item* next = cursor.next;
    uint32_t fvfAny = cursor.fvfAny, fvfAll = cursor.fvfAll;
    for (; left >= sizeof(DdiCommand) && keys != keysEnd; ++keys) {
        const auto* rec = reinterpret_cast<const DdiCommand*>(p);
        const uint32_t size = rec->size;
        if (rec->opcode != DDI_DRAW_GEOSET) break;
        if (size < sizeof(DdiCmdDraw)) break;
        if (size > left) break;
        const auto* draw = reinterpret_cast<const DdiCmdDraw*>(rec);
        if (*keys != GeoKey(draw)) break;
        if (draw->materialFlags & 0xE0000) break;
        next->draw = draw;
        next->program = program;
        next->material = material;
        fvfAny |= next->geo.fvf;
        fvfAll &= next->geo.fvf;
        ++next;
        p += size;
        left -= size;
    }
    cursor = KeptCursor{uint32_t(p - base), next, fvfAny, fvfAll};
}

// The switches as one word: compared as single bytes, the compiler joins
// them into a wider load of bytes just stored, which stalls.
inline uint32_t Switches(const Dx9DrawPassInput& a) {
    return uint32_t(a.fogOn) | uint32_t(a.noDepth) << 1 | uint32_t(a.multisampling) << 2;
}
bool SameInput(const Dx9DrawPassInput& a, const Dx9DrawPassInput& b) {
    return a.pass == b.pass && a.passFlags == b.passFlags && a.programFlags == b.programFlags &&
           a.drawFlags == b.drawFlags && a.drawColor == b.drawColor && Switches(a) == Switches(b);
}

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void Transpose(const float m[16], float out[16]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out[j * 4 + i] = m[i * 4 + j];
}

// A matrix into the registers of its binding word, transposed (a vertex
// shader reads columns of the row-vector form as its rows).
void UploadMatrix(Dx9ShaderState* s, const uint32_t* regs, uint32_t id, const float m[16]) {
    if (regs[id] == 0xFFFFFFFFu) return;
    uint32_t rows = regs[id] >> 16;
    if (!rows) return;
    if (rows > 4) rows = 4;
    float t[16];
    Transpose(m, t);
    Dx9DrawUploadVertexConstants(s, (regs[id] & 0xFFFF) | rows << 16, t);
}

// The same for a matrix kept transposed already (the cached view and world
// matrices: an item's uploads then copy nothing).
inline __attribute__((always_inline)) void UploadRows(Dx9ShaderState* s, const uint32_t* regs, uint32_t id, const float t[16]) {
    if (regs[id] == 0xFFFFFFFFu) return;
    uint32_t rows = regs[id] >> 16;
    if (!rows) return;
    if (rows > 4) rows = 4;
    UploadVs(s, (regs[id] & 0xFFFF) | rows << 16, t);
}

// The engine's matrix record: twelve floats and a kind word.
constexpr size_t kEngineMatrixWords = 13;

// Number of palette matrices a skinned geoset reads: one past the matrix
// index of its last vertex (the engine orders skinned vertices by matrix).
uint32_t PaletteSize(const DdiCallbackTable* cb, uint32_t vertexDataId) {
    if (!cb->GeosetGetVertices) return 0;
    uint32_t count = 0, fvf = 0;
    const uint8_t* v = nullptr;
    cb->GeosetGetVertices(vertexDataId, &count, &v, &fvf);
    if (!count || !v || !(fvf & FvfMatrixIndex) || !(fvf & FvfPosition)) return 0;
    uint32_t word;
    memcpy(&word, v + size_t(DdiFvfSize(fvf)) * (count - 1) + 12, 4);
    return (word & 0xFF) + 1;
}

void SetView(Dx9Device* d, Dx9DrawCache* c, uint32_t viewId, const uint32_t* regs) {
    Dx9ShaderState* s = d->shader;
    const DdiCallbackTable* cb = Dx9DdiCallbacks();
    c->viewId = viewId;
    Vec3 eye{0, 0, 0};
    if (cb->TransGetView)
        cb->TransGetView(viewId, c->view, c->projection, &eye);
    else {
        memcpy(c->view, kIdentity, sizeof c->view);
        memcpy(c->projection, kIdentity, sizeof c->projection);
    }
    c->eye[0] = eye.x, c->eye[1] = eye.y, c->eye[2] = eye.z, c->eye[3] = 1;
    const bool noProgrammableClip = d->adapter.compatFlags & 0x1;
    if (d->activeClipPlanes && noProgrammableClip) {
        ASSERT_AT(d->activeClipPlanes == 1 && d->clipPlanes.size() == 1, kSrc, 400);
        const DdiPlane& p = d->clipPlanes[0];
        const float plane[4] = {p.a, p.b, p.c, p.d};
        float oblique[16];
        Dx9DrawObliqueProjection(c->view, c->projection, plane, oblique);
        memcpy(c->projection, oblique, sizeof oblique);
    }
    Multiply(c->view, c->projection, c->viewProj);
    if (d->activeClipPlanes && !noProgrammableClip && c->clipViewId != viewId) {
        float inv[16], it[16];
        Dx9DrawInvert(c->viewProj, inv);
        Transpose(inv, it);
        Dx9DeviceClipPlanesForDraw(d, it, d->clipModelId);
        c->clipViewId = viewId;
    }
    Transpose(c->projection, c->projectionT);
    Transpose(c->view, c->viewT);
    Transpose(c->viewProj, c->viewProjT);
    UploadRows(s, regs, grProjection, c->projectionT);
    UploadRows(s, regs, grView, c->viewT);
    UploadRows(s, regs, grViewProj, c->viewProjT);
    if (regs[grCameraPosition] != 0xFFFFFFFFu)
        Dx9DrawUploadVertexConstants(s, (regs[grCameraPosition] & 0xFFFF) | 1u << 16, c->eye);
}

// The stages of a pass whose texture matrix comes from the engine's model
// (pass flag 0x800: a stage naming a transform), one bit per stage (an item
// without a model gets none).
uint32_t StageMatrixMask(const Dx9PassOutputs& out) {
    if (!(out.passFlags & 0x800) || !out.stageIds) return 0;
    const uint32_t n = std::min<uint32_t>(out.stageCount, 7);
    uint32_t mask = 0;
    for (uint32_t k = 0; k < n; ++k)
        if (out.stageIds[k] != -1) mask |= 1u << k;
    return mask;
}

// The model's texture matrices of the stages in `mask` as the bound shader's
// texture transform constants (3-D form for a three-component transform),
// and with pass flag 0x400 the bump matrices of the stages whose reference
// has 0x100 as BUMPENVMAT00-11.
void UploadStageMatrices(Dx9Device* d, const Dx9PassOutputs& out, uint32_t mask, uint32_t modelId,
                         const uint32_t* regs) {
    Dx9ShaderState* s = d->shader;
    const DdiCallbackTable* cb = Dx9DdiCallbacks();
    const uint32_t n = 32 - uint32_t(__builtin_clz(mask));
    if (cb->TransGetStageMatrices) {
        uint32_t flags[7];
        float m[7 * 16];
        for (uint32_t k = 0; k < n; ++k) {
            flags[k] = out.texCoordWords && (out.texCoordWords[k] & 0x10000) ? 1 : 0;
            memcpy(m + 16 * k, kIdentity, sizeof kIdentity);
        }
        cb->TransGetStageMatrices(modelId, n, out.stageIds, flags, m);
        for (uint32_t k = 0; k < n; ++k)
            if (mask & 1u << k) UploadMatrix(s, regs, grTexTrans0 + k, m + 16 * k);
    }
    if (!(out.passFlags & 0x400) || !cb->TransGetBumpMatrices) return;
    int32_t bumpSlots[7];
    bool any = false;
    for (uint32_t k = 0; k < n; ++k) {
        const bool bump = (mask & 1u << k) && (out.stageIds[k] & 0x100);
        bumpSlots[k] = bump ? out.stageIds[k] : -1;
        any |= bump;
    }
    if (!any) return;
    float b[7 * 4] = {};
    cb->TransGetBumpMatrices(modelId, n, bumpSlots, b);
    for (uint32_t k = 0; k < n; ++k) {
        if (bumpSlots[k] == -1) continue;
        for (uint32_t i = 0; i < 4; ++i) {
            const float v = b[4 * k + i];
            ASSERT_AT(v >= -1.0f && v <= 1.0f, kSrc, 380);   // the engine keeps bump matrices in [-1, 1]
            uint32_t bits;
            memcpy(&bits, &v, 4);
            Dx9ShaderSetStageState(s, k, D3DTSS_BUMPENVMAT00 + i, bits);
        }
    }
}

// The world matrix of an item and its place in the batch's table of world
// products.
inline const float* WorldSource(const Item& it) {
    return it.palette && !it.geo.cpuSkinned ? it.palette : kIdentity;
}
// The slot is the source's base (below) plus the view. The base is the
// source's word address: the engine's matrix records are 13 words apart, an
// odd stride, so up to 128 records in a row take 128 different slots.
inline uintptr_t WorldBase(const float* worldOf) { return reinterpret_cast<uintptr_t>(worldOf) / sizeof(float); }
inline size_t WorldSlot(uintptr_t base, uint32_t viewId) { return (base + viewId) & 127; }

// The world matrix uploads of the bound shader, worked out once when it is
// bound: the register words of its world, world-view and world-view-
// projection matrices (rows clipped to four; zero for a matrix it does not
// read).
struct TransformPlan {
    uint32_t world = 0, wv = 0, wvp = 0;
    // How each goes: 4 or 3 rows that lie in the shadowed registers (0-52)
    // in fixed sizes, 0 through the general upload.
    uint8_t  worldRows = 0, wvRows = 0, wvpRows = 0;
    // The products it reads (bit 0 world-view, bit 1 world-view-projection),
    // and whether it reads the time or the bone palette: an item looks at
    // those registers only then.
    uint32_t products = 0;
    bool     timeOrBones = false;
};
// The shadowed upload of `rows` rows known here: compared and copied in
// fixed sizes. (The plan sends only rows that lie in the shadowed
// registers 0-52 here.)
template <uint32_t rows>
inline __attribute__((always_inline)) void UploadFixed(Dx9ShaderState* s, GfxDevice* dev, uint32_t first,
                                                       const float* t) {
    // The first row on its own, ahead of the loop of the others: a matrix
    // that changed differs there as a rule, and the copy follows at once.
    float* const shadow = s->vsShadow[first];
    if (Same(shadow, t, 1) && Same(shadow + 4, t + 4, rows - 1)) return;
    memcpy(shadow, t, rows * 4 * sizeof(float));
    DX9_CHECK(dev->SetVertexShaderConstantF(first, t, rows));
}
inline uint8_t FixedRows(uint32_t word) {
    const uint32_t first = word & 0xFFFF, count = word >> 16;
    return (count == 4 || count == 3) && first + count <= 53 ? uint8_t(count) : 0;
}

// The shadowed upload of a world matrix by its planned word (one to four
// rows): four rows (the world matrix) and three (a product whose last
// column the shader does not read) are the usual cases.
inline __attribute__((always_inline)) void UploadPlanned(Dx9ShaderState* s, GfxDevice* dev, uint32_t rows, uint32_t word,
                                                         const float t[16]) {
    if (rows == 4)
        UploadFixed<4>(s, dev, word & 0xFFFF, t);
    else if (rows == 3)
        UploadFixed<3>(s, dev, word & 0xFFFF, t);
    else
        UploadVs(s, word, t);
}

inline uint32_t MatrixWord(const uint32_t* regs, uint32_t id) {
    if (regs[id] == 0xFFFFFFFFu) return 0;
    const uint32_t rows = std::min<uint32_t>(regs[id] >> 16, 4);
    return rows ? (regs[id] & 0xFFFF) | rows << 16 : 0;
}
TransformPlan MakeTransformPlan(const uint32_t* regs) {
    TransformPlan p;
    p.world = MatrixWord(regs, grWorld);
    p.wv = MatrixWord(regs, grWorldView);
    p.wvp = MatrixWord(regs, grWorldViewProj);
    p.worldRows = FixedRows(p.world);
    p.wvRows = FixedRows(p.wv);
    p.wvpRows = FixedRows(p.wvp);
    p.products = (p.wv ? 1u : 0u) | (p.wvp ? 2u : 0u);
    p.timeOrBones = regs[grTime] != 0xFFFFFFFFu || regs[grBones] != 0xFFFFFFFFu;
    return p;
}

// What an item's transforms are sent with and looked up by, the same for
// every item drawn between two views: the shader state and its device, the
// batch and the view. Taken once by a loop of items, they are not read back
// from the device and the cache after every call out.
struct TransformKeys {
    Dx9ShaderState* s;
    GfxDevice*      dev;
    uint32_t        view;
    uint64_t        batchView;   // the world tags' word of the batch and view
};
inline TransformKeys KeysOf(Dx9Device* d, const Dx9DrawCache* c) {
    return TransformKeys{d->shader, d->shader->env.d3d, c->viewId, uint64_t(c->batch) << 32 | c->viewId};
}

// The shapes of the world matrix uploads a loop of items can be made for:
// per matrix 0 (the shader reads none), 3 or 4 (that many rows in the
// shadowed registers), or kAnyRows (as the plan says, looked at per item).
// The shaders usually bound make two shapes: the world-view-projection
// matrix alone, and the world and world-view matrices in three rows each
// with it.
constexpr uint8_t kAnyRows = 0xFF;
template <uint8_t Rows>
inline __attribute__((always_inline)) void UploadShaped(Dx9ShaderState* s, GfxDevice* dev, uint32_t word,
                                                        uint8_t planRows, const float t[16]) {
    if constexpr (Rows == 3 || Rows == 4)
        UploadFixed<Rows>(s, dev, word & 0xFFFF, t);
    else if constexpr (Rows == kAnyRows) {
        if (word) UploadPlanned(s, dev, planRows, word, t);
    }
}
template <uint8_t W, uint8_t WV, uint8_t WVP>
constexpr bool FitsShape(const TransformPlan& p) {
    auto fits = [](uint8_t rows, uint32_t word, uint8_t planRows) {
        return rows == kAnyRows || (rows == 0 ? word == 0 : planRows == rows);
    };
    return fits(W, p.world, p.worldRows) && fits(WV, p.wv, p.wvRows) && fits(WVP, p.wvp, p.wvpRows);
}

// Lean: the shader reads neither the time nor the bone palette, and the pass
// takes no texture matrix from the model (known for a whole loop of items).
template <uint8_t W = kAnyRows, uint8_t WV = kAnyRows, uint8_t WVP = kAnyRows, bool Lean = false>
inline __attribute__((always_inline)) void UploadItemTransforms(const TransformKeys& keys, const DdiCallbackTable* cb,
                                                                Dx9DrawCache* c, const Item& it, const uint32_t* regs,
                                                                const TransformPlan& plan, bool bound,
                                                                uint32_t stageMatrices) {
    Dx9ShaderState* const s = keys.s;
    GfxDevice* const dev = keys.dev;
    const DdiCmdDraw* r = it.draw;
    const float* palette = it.palette;
    // The engine's matrices stay as they are for the whole batch: a model
    // met again under the same view has its products already.
    // (A small table by source and view: later passes and parts of one
    // model find their products made.)
    const float* const worldOf = WorldSource(it);
    const size_t slot = WorldSlot(WorldBase(worldOf), keys.view);
    Dx9DrawCache::WorldTag& tag = c->worldTags[slot];
    Dx9DrawCache::World& w = c->worlds[slot];
    if (__builtin_expect(tag.batchView != keys.batchView || tag.source != worldOf, 0)) {
        tag.batchView = keys.batchView;
        tag.source = worldOf;
        tag.products = 0;
        // The device form of the engine's 3 x 4 matrix, transposed, is its
        // three rows as they are over the row 0, 0, 0, 1.
        if (worldOf != kIdentity) {
            memcpy(w.worldT, palette, 12 * sizeof(float));
            memcpy(w.worldT + 12, kIdentity + 12, 4 * sizeof(float));
        } else {
            memcpy(w.worldT, kIdentity, sizeof w.worldT);
        }
    }
    // The products the shader reads: known here for a fixed shape. They
    // are made before any upload, so that only the item's matrices stay
    // live across the device calls.
    constexpr bool anyShape = W == kAnyRows || WV == kAnyRows || WVP == kAnyRows;
    const uint32_t products = anyShape ? plan.products : (WV ? 1u : 0u) | (WVP ? 2u : 0u);
    if (const uint32_t missing = products & ~tag.products) {
        // The products the shader needs that are not made yet, made from
        // the transposed world matrix into their transposed form.
        if (missing & 1) {
            ProductRowsAffine(w.worldT, c->view, w.wvT);
            tag.products |= 1;
        }
        if (missing & 2) {
            ProductRowsAffine(w.worldT, c->viewProj, w.wvpT);
            tag.products |= 2;
        }
    }
    UploadShaped<W>(s, dev, plan.world, plan.worldRows, w.worldT);
    UploadShaped<WV>(s, dev, plan.wv, plan.wvRows, w.wvT);
    UploadShaped<WVP>(s, dev, plan.wvp, plan.wvpRows, w.wvpT);
    if (bound) {
        // Per view and shader: the camera, and the identity as the texture
        // transform of every stage whose matrix the model does not give.
        if (regs[grCameraPosition] != 0xFFFFFFFFu)
            UploadVsRow(s, regs[grCameraPosition] & 0xFFFF, c->eye);
        for (uint32_t k = 0; k < 8; ++k)
            // (The identity is its own transpose: it goes as it is.)
            if (!(stageMatrices & 1u << k)) UploadRows(s, regs, grTexTrans0 + k, kIdentity);
    }
    if (Lean || !plan.timeOrBones) return;
    if (regs[grTime] != 0xFFFFFFFFu) {
        const float t = Dx9DrawTimeSeconds(ExeTimeGetFileTime());
        const float v[4] = {t, t, t, t};
        Dx9DrawUploadVertexConstants(s, (regs[grTime] & 0xFFFF) | 1u << 16, v);
    }
    if (regs[grBones] != 0xFFFFFFFFu && palette && r->hdr.opcode == DDI_DRAW_GEOSET) {
        // Three registers per matrix: the rows of the engine's form.
        const uint32_t room = (regs[grBones] >> 16) / 3;
        const uint32_t n = std::min(room, PaletteSize(cb, r->vertexDataId));
        float rows[12];
        for (uint32_t b = 0; b < n; ++b) {
            memcpy(rows, palette + b * kEngineMatrixWords, sizeof rows);
            DX9_CHECK(s->env.d3d->SetVertexShaderConstantF((regs[grBones] & 0xFFFF) + 3 * b, rows, 3));
        }
    }
}

// What the draws of a pass share: the device, the bound shader's register
// table and transform plan, the pass, and the vertex and index pages of the
// last indexed draw (bound by it; no other binding is made during the walk).
struct PassDraw {
    Dx9Device*              d;
    const DdiCallbackTable* cb;
    Dx9DrawCache*           c;
    GfxDevice*              dev;
    const uint32_t*         regs;
    const TransformPlan*    plan;
    const Dx9PassOutputs*   out = nullptr;
    uint32_t                passStageMatrices = 0;
    const Dx9Page*          drawPages[2] = {nullptr, nullptr};
    uint32_t                drawStride = 0;
};

// Whether an item has the program, material, format and state words of the
// item before: then steps a to e of that item hold for it too.
inline bool SameSteps(const Item& a, const Item& b) {
#if defined(__SSE2__)
    // The program and material pointers side by side in one compare, joined
    // with the state words' two.
    static_assert(offsetof(Item, material) == offsetof(Item, program) + 8, "program and material side by side");
    const __m128i pm = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&a.program)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(&b.program)));
    return a.geo.fvf == b.geo.fvf && _mm_movemask_epi8(_mm_and_si128(StateBytesEqual(a.draw, b.draw), pm)) == 0xFFFF;
#else
    return a.program == b.program && a.material == b.material && a.geo.fvf == b.geo.fvf &&
           SameItemState(a.draw, b.draw);
#endif
}

// Steps f and g of an item: its transforms, its buffers and the draw (the
// caller counts it). Returns whether it bound buffers or its draw failed:
// besides a failed transform upload, only those can raise a reset notice
// in a lean loop.
template <uint8_t W = kAnyRows, uint8_t WV = kAnyRows, uint8_t WVP = kAnyRows, bool Lean = false>
inline __attribute__((always_inline)) bool DrawTransformed(PassDraw& p, const TransformKeys& keys, const Item& it,
                                                           bool bound) {
    const DdiCmdDraw* r = it.draw;
    // Most passes take no texture matrix from the model: the item's model
    // is then not looked at.
    uint32_t stageMatrices = 0;
    if (!Lean && __builtin_expect(p.passStageMatrices != 0, 0) && r->modelId - 1u < 0xFFFFFFFEu)
        stageMatrices = p.passStageMatrices;
    UploadItemTransforms<W, WV, WVP, Lean>(keys, p.cb, p.c, it, p.regs, *p.plan, bound, stageMatrices);
    if (!Lean && stageMatrices) UploadStageMatrices(p.d, *p.out, stageMatrices, r->modelId, p.regs);
    // The pages and stride of the draw before bound again change nothing:
    // their buffers are in place and they stay the two most recently used
    // pages.
    uint32_t firstVertex, firstIndex;
    bool rare = false;
    const Dx9Block* vb = it.geo.vertices;
    const Dx9Block* ib = it.geo.indices;
    if (ib && vb->page == p.drawPages[0] && ib->page == p.drawPages[1] && vb->elemSize == p.drawStride) {
        firstVertex = vb->first;
        firstIndex = ib->first;
    } else {
        // Their own words for the binding to write: the usual path keeps
        // the two in registers.
        uint32_t boundVertex = 0, boundIndex = 0;
        Dx9BufferBindDraw(p.d, it.geo.vertices, it.geo.indices, &boundVertex, &boundIndex);
        firstVertex = boundVertex;
        firstIndex = boundIndex;
        p.drawPages[0] = vb->page;
        p.drawPages[1] = ib ? ib->page : nullptr;
        p.drawStride = vb->elemSize;
        rare = true;
    }
    HRESULT hr;
    if (it.geo.indices) {
        hr = p.dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, int32_t(firstVertex), 0, it.geo.vertexCount, firstIndex,
                                         it.geo.triangles);
    } else {
        hr = p.dev->DrawPrimitive(D3DPT_TRIANGLELIST, firstVertex, it.geo.vertexCount / 3);
    }
    // One test on the usual path: a draw that went through.
    if (__builtin_expect(hr != D3D_OK, 0)) {
        rare = true;
        if (hr == D3DERR_DRIVERINTERNALERROR) {
            LogMsgA(LOG_LEVEL_ERROR, "Dx9: the driver refused a draw (internal error); the device is reset.\n");
            Dx9DeviceRaiseNotice(p.d);
        } else if (hr != D3DERR_DEVICELOST) {
            DX9_CHECK(hr);
        }
    }
    return rare;
}

// The items after `prev` (drawn with all its steps) that find steps a to e
// in place: the same program, material, format and state words as the item
// drawn before them, whose steps left its shader, view, textures and pixel
// constants bound. Only their transforms and draws are made, in a loop of
// its own that keeps what they share in registers. Items without vertices
// are passed over. Returns where it stopped: the end of the run, a reset
// pending, or an item that takes every step.
template <bool Ordered, uint8_t W, uint8_t WV, uint8_t WVP, bool Lean>
__attribute__((noinline)) size_t DrawInPlace(PassDraw& p, Item* items, const uint32_t* order, size_t k, size_t runEnd,
                                             const Item* prev) {
    PassDraw q = p;
    const TransformPlan plan = *p.plan;
    q.plan = &plan;
    Dx9Device* const d = q.d;
    // No view is set in the loop: the keys stay.
    const TransformKeys keys = KeysOf(d, q.c);
    // Walked by pointer (by order entry, with an order list): one induction
    // value fewer to keep.
    const auto at = [&](const auto* c) -> const Item& {
        if constexpr (Ordered)
            return items[*c];
        else
            return *c;
    };
    using Cursor = std::conditional_t<Ordered, const uint32_t*, const Item*>;
    Cursor c, end;
    if constexpr (Ordered)
        c = order + k, end = order + runEnd;
    else
        c = items + k, end = items + runEnd;
    // Counted here and added once: the global is not read back after every
    // device call.
    uint32_t draws = 0;
    // A lean item's transform uploads raise no notice (a failed one stops
    // at its assertion), so the reset flag is looked at again only after
    // the item's binding or a failed draw; other items may set it anywhere.
    if (!d->needsReset) {
        for (; c != end; ++c) {
            const Item& it = at(c);
            if (!it.geo.vertices) continue;
            if (!SameSteps(*prev, it)) break;
            const bool rare = DrawTransformed<W, WV, WVP, Lean>(q, keys, it, false);
            ++draws;
            prev = &it;
            if ((!Lean || __builtin_expect(rare, 0)) && d->needsReset) {
                ++c;
                break;
            }
        }
    }
    g_last.draws += draws;
    p.drawPages[0] = q.drawPages[0];
    p.drawPages[1] = q.drawPages[1];
    p.drawStride = q.drawStride;
    if constexpr (Ordered)
        return size_t(c - order);
    else
        return size_t(c - items);
}

// DrawInPlace made for the shape of the bound shader's world matrix
// uploads, chosen once for the loop: its items then test no plan field.
template <bool Ordered>
size_t DrawInPlaceShaped(PassDraw& p, Item* items, const uint32_t* order, size_t k, size_t runEnd, const Item* prev) {
    const TransformPlan& plan = *p.plan;
    // The shaped loops are lean as well: they look at no time, bones or
    // texture matrices of the model.
    if (!plan.timeOrBones && !p.passStageMatrices) {
        if (FitsShape<0, 0, 4>(plan)) return DrawInPlace<Ordered, 0, 0, 4, true>(p, items, order, k, runEnd, prev);
        if (FitsShape<3, 3, 4>(plan)) return DrawInPlace<Ordered, 3, 3, 4, true>(p, items, order, k, runEnd, prev);
    }
    return DrawInPlace<Ordered, kAnyRows, kAnyRows, kAnyRows, false>(p, items, order, k, runEnd, prev);
}

}  // namespace

Dx9DrawCache* Dx9DrawCacheOf(Dx9Device* d) {
    if (!d->drawCache) {
        d->drawCache = new Dx9DrawCache;
        Dx9DrawStateCacheReset(&d->drawCache->states);
    }
    return d->drawCache;
}

void Dx9DrawDeviceReset(Dx9Device* d) {
    Dx9DrawCache* c = Dx9DrawCacheOf(d);
    std::vector<uint64_t> logged;
    logged.swap(c->missingLogged);
    *c = Dx9DrawCache{};
    c->missingLogged.swap(logged);
    Dx9DrawStateCacheReset(&c->states);
}

void Dx9DrawDeviceDestroy(Dx9Device* d) {
    delete d->drawCache;
    d->drawCache = nullptr;
}

const Dx9DrawCounters& Dx9DrawLastBatch() { return g_last; }

bool Dx9DrawUploadPixelBindings(Dx9Device* d, const std::vector<Dx9ConstantBinding>& bindings,
                                const Dx9MaterialConstant* consts, uint32_t constCount, const float* globals,
                                uint32_t globalCount, uint32_t modelId, const Dx9DrawLights& lights, uint32_t drawColor) {
    Dx9ShaderState* s = d->shader;
    const DdiCallbackTable* cb = Dx9DdiCallbacks();
    bool missing = false;
    for (const Dx9ConstantBinding& b : bindings) {
        float v[4] = {0, 0, 0, 0};
        if (b.id >= Dx9ConstantCount) {
            const uint32_t m = b.id - Dx9ConstantCount;
            const float* src = nullptr;
            for (uint32_t i = 0; i < constCount && !src; ++i)
                if (consts[i].index == m) src = consts[i].value;
            if (!src && globals && m < globalCount) src = globals + size_t(m) * 4;
            if (src) {
                memcpy(v, src, sizeof v);
            } else {
                missing = true;
                const uint64_t key = uint64_t(modelId) << 32 | b.id;
                auto& seen = Dx9DrawCacheOf(d)->missingLogged;
                if (std::find(seen.begin(), seen.end(), key) == seen.end()) {
                    seen.push_back(key);
                    const char* name = cb->MatConstGetName ? cb->MatConstGetName(m) : nullptr;
                    LogMsgA(LOG_LEVEL_NOTICE, "Dx9: model %u has no value for shader constant %s; zero is used.\n",
                            modelId, name ? name : "?");
                }
            }
        } else if (b.id == grLightAmbient) {
            memcpy(v, lights.ambient, sizeof lights.ambient);
        } else if (b.id == grLightDirDiffuse0 || b.id == grLightDirDir0) {
            if (lights.dirCount) {
                const Dx9LightSlot& l = d->lights[lights.dir[0]];
                if (b.id == grLightDirDiffuse0)
                    memcpy(v, l.a, sizeof v);
                else
                    memcpy(v, l.words, 12);
            }
        } else if (b.id == grModelColor) {
            const float k = 1.f / 255;
            v[0] = float(drawColor >> 16 & 0xFF) * k, v[1] = float(drawColor >> 8 & 0xFF) * k;
            v[2] = float(drawColor & 0xFF) * k, v[3] = float(drawColor >> 24) * k;
        } else if (b.id == grHazeColor) {
            memcpy(v, d->fog.colorF, sizeof v);
        } else {
            continue;
        }
        const uint32_t reg = b.word & 0xFFFF;
        // A material file names the register: only the device's eight.
        if (reg < 8) Dx9DrawUploadPixelConstant(s, reg, v);
    }
    return missing;
}

uint32_t Dx9CmdDrawBatch(Dx9Device* d, const DdiCommand* cmd) {
    ASSERT_AT(d, kSrc, 500);
    if (!d || !d->d3dDevice || !d->shader) return DDI_NO_DEVICE;
    ASSERT_AT(cmd->size >= sizeof(DdiCmdDrawBatch), kSrc, 502);
    const auto* batch = reinterpret_cast<const DdiCmdDrawBatch*>(cmd);
    g_last = Dx9DrawCounters{};

    // 1. Scene and ambient colour.
    if (Dx9DeviceBeginScene(d) != DDI_OK) return DDI_LOST;
    Dx9DrawCache* c = Dx9DrawCacheOf(d);
    Dx9ShaderState* s = d->shader;
    GfxDevice* dev = d->d3dDevice;
    // The shader side reads fog and haze from its own copy.
    s->env.fogOn = d->fog.enabled != 0;
    s->env.hazeOn = d->haze.enabled != 0;
    s->env.fogColor = d->fog.color;
    if (!c->ambientSent || c->ambient != batch->ambient) {
        c->ambientSent = true;
        c->ambient = batch->ambient;
        if (Dx9ShaderRenderManaged(D3DRS_AMBIENT))
            Dx9ShaderSetRenderState(s, D3DRS_AMBIENT, batch->ambient);
        else
            DX9_CHECK(dev->SetRenderState(D3DRS_AMBIENT, batch->ambient));
    }

    // 2. Collect the items with their geometry.
    const auto* base = reinterpret_cast<const uint8_t*>(batch);
    const uint32_t end = batch->length;
    ASSERT_AT(end >= sizeof *batch, kSrc, 520);
    uint32_t at = sizeof *batch;
    // Room for as many items as the batch has room for draw records (each
    // is at least one draw record long): the collection then writes them
    // through a plain cursor, without a size check or a reload of the list
    // after every call out. (An item's constructor sets nothing: sizing the
    // list writes nothing.)
    // (The list only grows: the items keep the geometry of the batch
    // before, see g_geoKeys.)
    const size_t room = std::max<size_t>(256, (end - at) / sizeof(DdiCmdDraw));
    if (g_items.size() < room) {
        g_items.resize(room);
        g_geoKeys.resize(room, kNoGeoKey);
    }
    // A run ends at most at every item but the first, and the last at the
    // end.
    if (g_runEnds.size() < room + 1) g_runEnds.resize(room + 1);
    Item* const firstItem = g_items.data();
    Item* nextItem = firstItem;
    const uint32_t geoEpoch = Dx9BufferGeosetEpoch();
    // (Once a full look-up ran in this collection, the tables may differ
    // from the batch before's: the items after it look up again.)
    size_t keptGeo = g_geoDevice == d && g_geoEpoch == geoEpoch ? g_geoCount : 0;
    uint64_t* const geoKeys = g_geoKeys.data();
    const DdiCmdDrawProgram* program = nullptr;
    const DdiCmdDrawTextures* material = nullptr;
    // The program of the item before; before the first item a record that
    // no batch holds, so that the first item's program is always tested.
    static const DdiCmdDrawProgram kNoItem{};
    const DdiCmdDrawProgram* itemProgram = &kNoItem;
    const DdiCallbackTable* cb = Dx9DdiCallbacks();
    // Items of one vertex format throughout keep their order: the
    // regrouping is then the identity and is not run.
    // (All the words are one when the bits any has are the bits all have.)
    uint32_t fvfAny = 0, fvfAll = 0xFFFFFFFFu;
    // Written through a cursor, as the items are (the list has room for a
    // run end at every item).
    uint32_t* const firstRunEnd = g_runEnds.data();
    uint32_t* nextRunEnd = firstRunEnd;
    // Taken once: the calls out between two items change neither (only a
    // full geoset look-up grows the tables; they are taken again after one).
    const auto partMatrices = cb->TransGetPartMatrices;
    Dx9GeosetTables tables = Dx9GeosetTablesOf(d);
    for (;;) {
        // The usual records first, in a loop of their own (see CollectKept).
        if (itemProgram == program && size_t(nextItem - firstItem) < keptGeo) {
            KeptCursor k{at, nextItem, fvfAny, fvfAll};
            CollectKept(k, base, end, geoKeys + (nextItem - firstItem), geoKeys + keptGeo, program, material);
            at = k.at;
            nextItem = k.next;
            fvfAny = k.fvfAny;
            fvfAll = k.fvfAll;
        }
        if (at >= end) break;
        const auto* rec = reinterpret_cast<const DdiCommand*>(base + at);
        ASSERT_AT(end - at >= sizeof(DdiCommand) && rec->size >= sizeof(DdiCommand) && rec->size <= end - at, kSrc, 527);
        const uint32_t next = at + rec->size;
        // Draw records are the most, by far.
        switch (__builtin_expect(rec->opcode, uint32_t(DDI_DRAW_GEOSET))) {
        case DDI_DRAW_PROGRAM:
            ASSERT_AT(rec->size >= sizeof(DdiCmdDrawProgram) && next < end, kSrc, 531);
            program = reinterpret_cast<const DdiCmdDrawProgram*>(rec);
            break;
        case DDI_DRAW_TEXTURES:
            ASSERT_AT(rec->size >= sizeof(DdiCmdDrawTextures) && next < end, kSrc, 535);
            material = reinterpret_cast<const DdiCmdDrawTextures*>(rec);
            break;
        case DDI_DRAW_GEOSET:
        case DDI_DRAW_DYNAMIC: {
            if (rec->size < sizeof(DdiCmdDraw)) ASSERT_AT(rec->size >= sizeof(DdiCmdDraw) && program, kSrc, 540);
            // Built in place: the geometry is written through a pointer and
            // a copy of the whole item right after stalls on it.
            // A run ends where the program id changes: the same program
            // record as the item before has the same id.
            // (The program is tested where it changes: once set, it stays
            // set.)
            if (itemProgram != program) {
                if (!program) ASSERT_AT(rec->size >= sizeof(DdiCmdDraw) && program, kSrc, 540);
                if (itemProgram != &kNoItem && itemProgram->programId != program->programId)
                    *nextRunEnd++ = uint32_t(nextItem - firstItem);
                itemProgram = program;
            }
            Item& it = *nextItem++;
            it.draw = reinterpret_cast<const DdiCmdDraw*>(rec);
            it.program = program;
            it.material = material;
            const size_t index = size_t(&it - firstItem);
            if (rec->opcode == DDI_DRAW_GEOSET) {
                const uint64_t key = GeoKey(it.draw);
                if (index < keptGeo && geoKeys[index] == key && !(it.draw->materialFlags & 0xE0000)) {
                    // The geometry of the batch before, as the cached
                    // look-up would give it again.
                } else if (Dx9BufferCachedGeoset(tables, it.draw, &it.geo)) {
                    geoKeys[index] = key;
                } else {
                    geoKeys[index] = kNoGeoKey;
                    // One depth row per transform of the part: a skinned
                    // vertex is measured with the row of its own matrix index.
                    const Plane* depthRows = nullptr;
                    if ((it.draw->materialFlags & 0xE0000) && cb->TransGetDepthRows)
                        depthRows = reinterpret_cast<const Plane*>(
                            cb->TransGetDepthRows(it.draw->viewId, it.draw->modelId, it.draw->part));
                    if (!Dx9BufferGetGeoset(d, program->programFlags, it.draw, depthRows, &it.geo))
                        it.geo.vertices = nullptr;
                    tables = Dx9GeosetTablesOf(d);
                    keptGeo = 0;
                }
            } else {
                geoKeys[index] = kNoGeoKey;
                if (!Dx9BufferGetDynamic(d, it.draw, &it.geo)) it.geo.vertices = nullptr;
                tables = Dx9GeosetTablesOf(d);
                keptGeo = 0;
            }
            fvfAny |= it.geo.fvf;
            fvfAll &= it.geo.fvf;
            break;
        }
        default: ASSERT_AT(false, kSrc, 566);  // not a record of a batch
        }
        at = next;
    }
    const size_t itemCount = size_t(nextItem - firstItem);
    g_last.items = uint32_t(itemCount);
    // The part matrices in a loop of their own: the record walk then makes
    // no call on its usual path and keeps its values in registers, and this
    // loop keeps only the item and the callback across the calls.
    if (partMatrices) {
        for (Item* it = firstItem; it != nextItem; ++it) {
            const DdiCmdDraw* r = it->draw;
            const bool model = r->modelId - 1u < 0xFFFFFFFEu;   // neither 0 nor 0xFFFFFFFF
            it->palette = model ? reinterpret_cast<const float*>(partMatrices(r->modelId, r->part)) : nullptr;
        }
    } else {
        for (Item* it = firstItem; it != nextItem; ++it) it->palette = nullptr;
    }
    // Kept for the next batch only when no full look-up changed the tables
    // during this collection.
    g_geoDevice = Dx9BufferGeosetEpoch() == geoEpoch ? d : nullptr;
    g_geoEpoch = geoEpoch;
    g_geoCount = itemCount;

    // 3. Nothing to draw, or a notice already pending.
    if (!itemCount) return DDI_OK;
    if (d->needsReset) return DDI_NEEDS_RESET;
    const bool mixedFvf = fvfAny != fvfAll;
    if (mixedFvf) {
        g_keys.clear();
        g_keys.reserve(itemCount);
        for (size_t k = 0; k < itemCount; ++k) g_keys.push_back({g_items[k].geo.fvf, g_items[k].draw->groupKey});
        RegroupInto(g_keys, g_order, g_chains);
        // The regrouping moved items: the runs are found again.
        nextRunEnd = firstRunEnd;
        for (uint32_t k = 1; k < g_order.size(); ++k)
            if (g_items[g_order[k]].program->programId != g_items[g_order[k - 1]].program->programId)
                *nextRunEnd++ = k;
    }
    *nextRunEnd = uint32_t(itemCount);
    d->inDrawBatch = 1;

    // 4. Runs of one material program, pass by pass.
    uint32_t regs[Dx9ConstantCount];
    TransformPlan plan;
    Dx9PassOutputs po;
    ItemMemo memo;
    LightMemo lightMemo;
    // World products of an earlier batch are not reused: the engine's
    // matrices change between batches.
    if (++c->batch == 0) {
        for (Dx9DrawCache::WorldTag& w : c->worldTags) w.batchView &= 0xFFFFFFFFu;
        c->batch = 1;
    }
    const bool multisampling = d->msType != D3DMULTISAMPLE_NONE;
    // Plain pointers: the lists do not change during the walk, and the
    // compiler reloads a global vector's bounds after every outside call.
    // Items of one format are drawn in their order: they are read in place,
    // without an order list.
    Item* const items = g_items.data();
    const uint32_t* const order = mixedFvf ? g_order.data() : nullptr;
    const uint32_t* runEnds = firstRunEnd;
    PassDraw pd{d, cb, c, dev, regs, &plan};
    // The inputs of the last states applied, for the whole batch: only the
    // walk changes the state cache, and the same inputs applied again to
    // the cache they left send nothing. (Passes of one kind usually follow
    // each other with the same inputs.)
    bool statesValid = false;
    Dx9DrawPassInput lastIn{};
    for (size_t runStart = 0; runStart < itemCount && !d->needsReset; ++runEnds) {
        const uint32_t programId = items[order ? order[runStart] : runStart].program->programId;
        const size_t runEnd = *runEnds;
        for (uint32_t pass = 0; !d->needsReset; ++pass) {
            const Dx9PassOutputs* out = Dx9ShaderApplyProgramPass(s, programId, pass, &po);
            if (!out) break;
            // A new pass may map the material's textures to other samplers.
            bool passChanged = true;
            memo = ItemMemo{};
            pd.out = out;
            pd.passStageMatrices = StageMatrixMask(*out);
            // The engine's global constants, asked for once per pass.
            bool globalsFetched = false;
            const float* globals = nullptr;
            uint32_t globalCount = 0;
            // Whether what the steps a to e of the item just drawn left in
            // place still is: its vertex shader bound with its format, its
            // view, its textures, no pixel constant missing. Only those
            // steps change any of it, so it is worked out once, when they
            // are taken; the items after it that find them in place are
            // drawn by DrawInPlace.
            bool stepsInPlace = false;
            // Nothing is asked for ahead (items, their records, their world
            // products): the walk is bound by its instructions, and the
            // prefetches cost more than the loads they spared.
            for (size_t k = runStart; k < runEnd && !d->needsReset; ++k) {
                Item& it = items[order ? order[k] : k];
                if (!it.geo.vertices) continue;
                const DdiCmdDraw* r = it.draw;
                const DdiCmdDrawProgram* prog = it.program;   // its flags
                bool bound = false;
                {
                // a. Textures of the material through the pass's map.
                if (it.material && (passChanged || c->material != it.material)) {
                    c->material = it.material;
                    passChanged = false;
                    uint32_t count = 0;
                    const uint32_t* list =
                        cb->MaterialGetTextures ? cb->MaterialGetTextures(it.material->textureSetId, &count) : nullptr;
                    int32_t ids[7];
                    const uint32_t n = std::min<uint32_t>(out->samplerCount, 7);
                    for (uint32_t i = 0; i < n; ++i) {
                        const int32_t m = out->samplerTextures ? out->samplerTextures[i] : -1;
                        ids[i] = (m >= 0 && list && uint32_t(m) < count) ? int32_t(list[m]) : -1;
                    }
                    Dx9TexBind(d, n, ids, it.material->priority);
                    s->boundStages = d->trackedStages;
                    for (uint32_t i = 0; i < 7; ++i) s->boundTexture[i] = i < d->trackedStages ? d->boundTexture[i] : -1;
                    ++g_last.textureSwitches;
                    if (pass == 0) ++g_last.textureSwitchesPass0;
                }
                // b. Lights.
                const bool lit = prog->programFlags & 0x80000;
                const bool noDir = r->materialFlags & 0x1000;
                const bool diffuse = it.geo.fvf & D3DFVF_DIFFUSE;
                bool lightsChanged = false;
                if (!lightMemo.valid || lightMemo.mask != r->lightMask || lightMemo.lit != lit ||
                    lightMemo.noDir != noDir || lightMemo.diffuse != diffuse) {
                    Dx9DrawCollectLights(d->lights, r->lightMask, lit, it.geo.fvf, noDir, &lightMemo.lights);
                    lightsChanged = true;
                    lightMemo.valid = true;
                    lightMemo.mask = r->lightMask;
                    lightMemo.lit = lit;
                    lightMemo.noDir = noDir;
                    lightMemo.diffuse = diffuse;
                }
                const Dx9DrawLights& lights = lightMemo.lights;
                const bool withLights = lit && !(it.geo.fvf & D3DFVF_DIFFUSE);
                // c. Vertex shader and its named constants: the same key as
                // the item before, with its shader still bound, binds nothing.
                const auto* consts = DdiAddrAs<const Dx9MaterialConstant>(r->constants);
                const uint32_t constCount = consts ? r->constantCount : 0;
                if (!memo.vsValid || memo.flags != r->materialFlags || memo.fvf != it.geo.fvf ||
                    memo.dir != lights.dirCount || memo.pt != lights.ptCount || memo.consts != consts ||
                    memo.constCount != constCount || !memo.vs || s->currentVs != memo.vs ||
                    s->currentFvf != it.geo.fvf) {
                    memo.vsValid = false;
                    if (!Dx9ShaderBindVertexShader(s, programId, r->materialFlags, pass, it.geo.fvf, lights.dirCount,
                                                   lights.ptCount, consts, constCount, regs))
                        continue;
                    memo.vsValid = true;
                    bound = true;
                    plan = MakeTransformPlan(regs);
                    memo.flags = r->materialFlags;
                    memo.dir = lights.dirCount;
                    memo.pt = lights.ptCount;
                    memo.consts = consts;
                    memo.constCount = constCount;
                    memo.vs = s->currentVs;
                }
                memo.fvf = it.geo.fvf;
                // The lights, fog and haze values stay in the registers of
                // a shader that stays bound; the colour is per item.
                if (bound || lightsChanged) {
                    Dx9DrawUploadItemConstants(s, regs, d, lights, withLights, r->color);
                    memo.colorValid = true;
                    memo.color = r->color;
                } else if (regs[grModelColor] != 0xFFFFFFFFu && (!memo.colorValid || memo.color != r->color)) {
                    const float k = 1.f / 255;
                    const uint32_t col = r->color;
                    const float v[4] = {float(col >> 16 & 0xFF) * k, float(col >> 8 & 0xFF) * k, float(col & 0xFF) * k,
                                        float(col >> 24) * k};
                    UploadVsRow(s, regs[grModelColor] & 0xFFFF, v);
                    memo.colorValid = true;
                    memo.color = col;
                }
                if (out->pixelBindings &&
                    (!memo.pixelValid || lightsChanged || memo.pixelConsts != consts || memo.pixelCount != constCount ||
                     memo.pixelColor != r->color || (memo.pixelMissing && memo.pixelModel != r->modelId))) {
                    if (!globalsFetched) {
                        globalsFetched = true;
                        globals = cb->DeviceGetShaderConstants ? cb->DeviceGetShaderConstants(d->deviceId, &globalCount)
                                                               : nullptr;
                    }
                    memo.pixelMissing = Dx9DrawUploadPixelBindings(d, *out->pixelBindings, consts, constCount, globals,
                                                                   globalCount, r->modelId, lights, r->color);
                    memo.pixelValid = true;
                    memo.pixelConsts = consts;
                    memo.pixelCount = constCount;
                    memo.pixelColor = r->color;
                    memo.pixelModel = r->modelId;
                }
                // d. Depth and colour states.
                Dx9DrawPassInput in{pass,
                                    out->passFlags,
                                    prog->programFlags,
                                    r->materialFlags,
                                    r->color,
                                    d->fog.enabled != 0,
                                    d->renderTarget != -1 && d->rtWithoutDepth != 0,
                                    multisampling};
                // The states depend on these inputs only, and only this
                // loop changes the cache: the same inputs as the item before
                // (of this pass or an earlier one) send nothing.
                if (!statesValid || !SameInput(in, lastIn)) {
                    Dx9DrawApplyStates(dev, &c->states, Dx9DrawPassStates(in));
                    lastIn = in;
                    statesValid = true;
                }
                // e, f. Time, view and item transforms.
                if (c->viewId != r->viewId) SetView(d, c, r->viewId, regs);
                else if (bound) {
                    // A new shader may read the view's constants from other
                    // registers: the shadowed upload keeps this cheap.
                    UploadRows(s, regs, grProjection, c->projectionT);
                    UploadRows(s, regs, grView, c->viewT);
                    UploadRows(s, regs, grViewProj, c->viewProjT);
                }
                stepsInPlace = memo.vsValid && s->currentVs == memo.vs && s->currentFvf == it.geo.fvf &&
                               !memo.pixelMissing && c->viewId == r->viewId &&
                               (!it.material || (!passChanged && c->material == it.material));
                }
                DrawTransformed(pd, KeysOf(d, c), it, bound);
                ++g_last.draws;
                // An item whose program, material and state words are the
                // item's before finds steps a to e in place: nothing of them
                // is looked at again. (A missing pixel constant is reported
                // per model: such items take every step.)
                if (stepsInPlace)
                    k = (order ? DrawInPlaceShaped<true>(pd, items, order, k + 1, runEnd, &it)
                               : DrawInPlaceShaped<false>(pd, items, order, k + 1, runEnd, &it)) - 1;
            }
            if (out->last) break;
        }
        runStart = runEnd;
    }

    // 5. Unbind and forget.
    DX9_CHECK(dev->SetStreamSource(0, nullptr, 0, 0));
    DX9_CHECK(dev->SetIndices(nullptr));
    d->inDrawBatch = 0;
    Dx9ShaderUnbindTextures(s);
    for (uint32_t i = 0; i < 7; ++i) d->boundTexture[i] = -1;
    d->trackedStages = 0;
    DX9_CHECK(dev->SetPixelShader(nullptr));
    DX9_CHECK(dev->SetVertexShader(nullptr));
    s->currentPs = nullptr;
    s->currentVs = nullptr;
    ++s->epoch;
    c->material = nullptr;
    c->viewId = 0xFFFFFFFF;
    Dx9BufferForgetBindings(d);
    if (cb->PerfAddCounter) {
        cb->PerfAddCounter(2, g_last.draws);
        cb->PerfAddCounter(6, g_last.textureSwitchesPass0);
        cb->PerfAddCounter(7, g_last.textureSwitches);
    }
    // 6.
    return d->needsReset ? DDI_NEEDS_RESET : DDI_OK;
}
