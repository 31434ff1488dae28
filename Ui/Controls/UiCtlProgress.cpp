#include "Ui/Controls/UiCtlProgress.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"

namespace {
constexpr uint32_t kFillRenderLayer = 6, kSolidMaterialFlags = 992;
constexpr uint32_t kPlainFilled = 0xFFFF00FFu, kPlainEmpty = 0xFF800080u;
constexpr float    kGlideSeconds = 0.5f;

struct Vertex {
    float x, y, z, u, v;
};
}  // namespace

float UiProgressSmoothStep(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * (3 - 2 * x);
}

namespace {
// Inlined into the edge of every new value, which runs for each bar a frame.
inline float Fraction(float value, float maximum) {
    if (!(maximum != 0) || !std::isfinite(maximum)) return 0;
    const float f = value / maximum;
    return std::isfinite(f) && f > 0 ? f : 0;
}
}  // namespace

float UiProgressFraction(float value, float maximum) { return Fraction(value, maximum); }

namespace {
float EdgeWidth(const UiProgressColor& c) { return float(int32_t(c.end) - int32_t(c.start)); }
// Where the leading edge's first column lands, in whole pixels: the strips
// of a fill over x0..x1 follow from it alone.
float EdgeAt(const UiProgressColor& c, float value, float maximum, float x0, float x1) {
    const float f = Fraction(value, maximum);
    return MathRoundHalfAway(x0 + f * (x1 - x0 - EdgeWidth(c)));
}
}  // namespace

namespace {
// The strips of a fill whose leading edge's first column lands at `at`.
uint32_t StripsAt(const UiProgressColor& c, float at, float x0, float x1, UiProgressStrip out[3]) {
    ASSERT(x0 <= x1);
    const float edge = EdgeWidth(c);
    float a = at;
    float b = a + edge;
    if (b < a) std::swap(a, b);
    const float L = a - float(c.start);
    const float R = b + (float(c.cellWidth) - float(c.end));
    uint32_t n = 0;
    // The first column stretched from the left end to the strip.
    if (L > x0) out[n++] = {x0, std::min(L, x1), c.u0, c.u0};
    const float s0 = std::max(L, x0), s1 = std::min(R, x1);
    if (s1 > s0) {
        const auto u = [&](float x) { return c.u0 + (c.u1 - c.u0) * (x - L) / (R - L); };
        out[n++] = {s0, s1, u(s0), u(s1)};
    }
    // The last column stretched from the strip to the right end.
    if (R < x1) out[n++] = {std::max(R, x0), x1, c.u1, c.u1};
    return n;
}
}  // namespace

uint32_t UiProgressFillStrips(const UiProgressColor& c, float value, float maximum, float x0, float x1,
                              UiProgressStrip out[3]) {
    ASSERT(x0 <= x1);
    return StripsAt(c, EdgeAt(c, value, maximum, x0, x1), x0, x1, out);
}

FrameRect UiProgressTurnBack(const FrameRect& r) { return {-r.top, r.left, -r.bottom, r.right}; }

namespace {
constexpr Fvf kFillFvf = 0x101;

// The vertices and indices of a textured fill (four and six per strip);
// returns the strip count.
// `at` is where the leading edge lands (EdgeAt over the rectangle).
uint32_t FillGeometryAt(const UiProgressColor& c, float at, const FrameRect& rect, bool vertical, Vertex v[12],
                        uint16_t idx[18]) {
    UiProgressStrip strips[3];
    const uint32_t  n = StripsAt(c, at, rect.left, rect.right, strips);
    for (uint32_t k = 0; k < n; ++k) {
        const UiProgressStrip& s = strips[k];
        v[4 * k + 0] = {s.x0, rect.top, 0, s.u0, c.v0};
        v[4 * k + 1] = {s.x0, rect.bottom, 0, s.u0, c.v1};
        v[4 * k + 2] = {s.x1, rect.top, 0, s.u1, c.v0};
        v[4 * k + 3] = {s.x1, rect.bottom, 0, s.u1, c.v1};
        const uint16_t b = uint16_t(4 * k);
        const uint16_t q[6] = {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 1), uint16_t(b + 3)};
        std::copy(q, q + 6, idx + 6 * k);
    }
    if (vertical)
        for (uint32_t i = 0; i < 4 * n; ++i) v[i] = {-v[i].y, v[i].x, v[i].z, v[i].u, v[i].v};
    return n;
}
uint32_t FillGeometry(const UiProgressColor& c, float value, float maximum, const FrameRect& rect, bool vertical,
                      Vertex v[12], uint16_t idx[18]) {
    return FillGeometryAt(c, EdgeAt(c, value, maximum, rect.left, rect.right), rect, vertical, v, idx);
}

// Writes a fill whose leading edge lands at `at` into the kept model's
// vertices; returns the strip count. A new value reaches here only when
// its edge lands on another pixel than the last write's, which moves a
// strip edge, so the vertices are written without comparing them first.
uint32_t WriteKeptAt(UiProgressKeptFill& kept, float at) {
    // The vertex block is asked for while the vertices are worked out.
    __builtin_prefetch(kept.dynaset->vertices.data);
    Vertex         v[12];
    uint16_t       idx[18];
    const uint32_t n = FillGeometryAt(kept.colour, at, kept.rect, kept.vertical, v, idx);
    kept.edgeAt = at;
    const bool rewrite = kept.written;
    kept.written = true;
    float box[6] = {0, 0, 0, 0, 0, 0};  // low corner, then high
    if (n) {
        // Kept in registers: the first vertex starts the box.
        float lx = v[0].x, ly = v[0].y, lz = v[0].z, hx = lx, hy = ly, hz = lz;
        for (uint32_t i = 1; i < 4 * n; ++i) {
            lx = std::min(lx, v[i].x), ly = std::min(ly, v[i].y), lz = std::min(lz, v[i].z);
            hx = std::max(hx, v[i].x), hy = std::max(hy, v[i].y), hz = std::max(hz, v[i].z);
        }
        box[0] = lx, box[1] = ly, box[2] = lz, box[3] = hx, box[4] = hy, box[5] = hz;
    }
    // The strips of a fill always span its whole rectangle, so a new value
    // mostly leaves the box, and with it the geometry's bounds, as they were.
    static_assert(sizeof box == sizeof kept.box);
    if (rewrite && std::memcmp(box, kept.box, sizeof box) == 0) {
        GrDynasetRewriteVertices(kept.dynaset, 4 * n, v);
    } else {
        std::memcpy(kept.box, box, sizeof box);
        GrDynasetSetVertices(kept.geometry, 4 * n, v, box, box + 3);
    }
    // The indices of n strips are the first 6n of the same pattern: they
    // change only with the strip count.
    if (n != kept.strips) GrDynasetSetIndices(kept.geometry, 6 * n, idx);
    kept.strips = n;
    return n;
}
}  // namespace

void UiProgressTexturedFill(FrameId frame, const UiProgressColor& c, float value, float maximum,
                            const FrameRect& rect, uint32_t layer, HandleRecord** model, bool vertical) {
    if (model) *model = nullptr;
    Vertex         v[12];
    uint16_t       idx[18];
    const uint32_t n = FillGeometry(c, value, maximum, rect, vertical, v, idx);
    if (!n) return;
    HGrGeoset g = GrGeosetCreate(4 * n, kFillFvf, v, 6 * n, idx, 0);
    ASSERT(g != nullptr);
    HGrMaterial m = c.material;
    HGrModel    fill = GrModelCreate(1, &g, &m, nullptr, nullptr);
    ASSERT(fill != nullptr);
    HandleClose(g);
    GrModelSetLayer(fill, kFillRenderLayer);
    FrameAddModels(frame, 1, &fill, layer);
    if (model) *model = fill;
    else HandleClose(fill);  // the layer holds its own reference
}

HandleRecord* UiProgressKeptFillPaint(FrameId frame, UiProgressKeptFill& kept, const UiProgressColor& c,
                                      float value, float maximum, const FrameRect& rect, uint32_t layer,
                                      bool vertical) {
    if (kept.model && kept.colour.material != c.material) UiProgressKeptFillRelease(kept);
    // Painted again as last written (the same colour record, rectangle and
    // edge pixel), the geometry already holds the fill.
    const bool same = kept.model && kept.written && std::memcmp(&kept.colour, &c, sizeof c) == 0 &&
                      std::memcmp(&kept.rect, &rect, sizeof rect) == 0 && kept.vertical == vertical;
    kept.colour = c;
    kept.rect = rect;
    kept.vertical = vertical;
    if (!kept.model) {
        kept.geometry = GrDynasetCreate(kFillFvf, 0);
        ASSERT(kept.geometry != nullptr);
        kept.dynaset = GrDynasetFromHandle(kept.geometry);
        Handle      g = kept.geometry;
        HGrMaterial m = c.material;
        kept.model = GrModelCreate(1, &g, &m, nullptr, nullptr);
        ASSERT(kept.model != nullptr);
        GrModelSetLayer(kept.model, kFillRenderLayer);
    }
    const float at = EdgeAt(c, value, maximum, rect.left, rect.right);
    kept.shown = (same && at == kept.edgeAt ? kept.strips : WriteKeptAt(kept, at)) != 0;
    if (!kept.shown) return nullptr;
    FrameAddModels(frame, 1, &kept.model, layer);
    return kept.model;
}

bool UiProgressKeptFillSetValue(UiProgressKeptFill& kept, float value, float maximum) {
    if (!kept.model || !kept.shown) return false;
    // The colour and rectangle are those of the last write: when the edge
    // lands on the same pixel, every vertex stays as written.
    const float at = EdgeAt(kept.colour, value, maximum, kept.rect.left, kept.rect.right);
    if (kept.written && at == kept.edgeAt) return true;
    WriteKeptAt(kept, at);
    return true;
}

void UiProgressKeptFillRelease(UiProgressKeptFill& kept) {
    if (kept.model) HandleClose(kept.model);
    if (kept.geometry) HandleClose(kept.geometry);
    kept = UiProgressKeptFill{};
}

void UiProgressPlainFill(FrameId frame, float value, float maximum, const FrameRect& rect, uint32_t layer,
                         HandleRecord** models, bool vertical) {
    const float split = rect.left + UiProgressFraction(value, maximum) * (rect.right - rect.left);
    const float xs[3] = {rect.left, std::min(split, rect.right), rect.right};
    const uint32_t colours[2] = {kPlainFilled, kPlainEmpty};
    for (uint32_t k = 0; k < 2; ++k) {
        HGrMaterial m = GrBuildColorMaterial(colours[k], kSolidMaterialFlags, 0);
        const FrameRect part{xs[k], rect.bottom, xs[k + 1], rect.top};
        FrameAddImage(frame, vertical ? UiProgressTurnBack(part) : part, m, {1, 1}, {0, 0}, layer,
                      models ? &models[k] : nullptr);
        HandleClose(m);
    }
}

uint32_t UiProgressArrowLefts(float x0, float x1, int32_t count, float w, float spacing, float* lefts,
                              uint32_t capacity) {
    ASSERT(count != 0 && w > 0 && spacing >= 0);
    const float    g = spacing > 0 ? spacing + 2 * w : 3 * w;
    const float    c = (x0 + x1) / 2;
    const uint32_t n = count > 0 ? uint32_t(count) : uint32_t(-int64_t(count));
    float          left = count > 0 ? std::min(c + g / 2, x1 - float(n + 1) * w)
                                    : std::max(c - g / 2, x0 + float(n + 1) * w) - w;
    const float    step = count > 0 ? w : -w;
    uint32_t       placed = 0;
    for (uint32_t k = 0; k < n && placed < capacity; ++k, left += step) {
        if (left < x0 || left + w > x1) break;
        lefts[placed++] = left;
    }
    return placed;
}

uint32_t UiProgressMeterCell(uint32_t colorType, uint32_t team) {
    ASSERT(colorType < UI_PROGRESS_COLOR_TYPES && team < UI_PROGRESS_TEAMS);
    if (team == UI_PROGRESS_TEAM_NONE) {
        if (colorType <= 6) return colorType;
        if (colorType == 7) return 8;
        if (colorType == 8) return 9;
        return UI_PROGRESS_CELL_PLAIN;
    }
    return colorType == 5 ? 10 + team : UI_PROGRESS_CELL_PLAIN;
}

uint32_t UiProgressClampColorType(uint32_t colorType) {
    if (colorType < UI_PROGRESS_COLOR_TYPES) return colorType;
    LogMsgA(LOG_LEVEL_ERROR, "Meter: colour type %u is out of range; shown as none", colorType);
    return UI_PROGRESS_COLOR_NONE;
}

uint32_t UiProgressClampTeam(uint32_t team) {
    if (team < UI_PROGRESS_TEAMS) return team;
    LogMsgA(LOG_LEVEL_ERROR, "Meter: team %u is out of range; shown as none", team);
    return UI_PROGRESS_TEAM_NONE;
}

uint32_t UiProgressGlideColor(const UiProgressGlide& g) {
    if (g.timeLeft <= 0) return g.to;
    if (g.timeLeft >= kGlideSeconds) return g.from;
    const float s = UiProgressSmoothStep(1 - g.timeLeft / kGlideSeconds);
    uint32_t    out = 0;
    for (uint32_t shift = 0; shift < 32; shift += 8) {
        const float from = float((g.from >> shift) & 0xFF), to = float((g.to >> shift) & 0xFF);
        const float ch = std::floor(from + (to - from) * s);
        out |= uint32_t(std::clamp(ch, 0.0f, 255.0f)) << shift;
    }
    return out;
}

void UiProgressGlideStart(UiProgressGlide& g, uint32_t colour) {
    g.from = UiProgressGlideColor(g);
    g.to = colour;
    g.timeLeft = kGlideSeconds;
}
