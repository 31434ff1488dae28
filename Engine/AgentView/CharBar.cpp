/*
 * Builds, places and draws the health bars and the selection marker. Fraction and colour row are
 * turned into vertices only when they change, while the placement is worked out anew for each
 * draw. The shared material and marker must exist before a bar is created: a bar made without them
 * has no model, and drawing or colouring it does nothing. One bob phase is shared, so the markers
 * move in step.
 */
#include "Engine/AgentView/CharBar.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"

namespace {

constexpr float kHalfWidth = 13.5f, kHalfHeight = 1.5f;
constexpr float kMarkerHalf = 4.0f;
constexpr float kRaised = 16.0f, kMarkerRaised = 29.0f, kBob = 2.5f;
constexpr float kWideScale = 2.25f, kMarkerScale = 1.5f;
// The selected bit 0x80 is part of 0x190 as well, so a bar drawn with a marker is also drawn wide.
constexpr uint32_t kFlagsSelected = 0x80, kFlagsShownWide = 0x190;  // selected, hovered, candidate

CharBarResources g_res;
float            g_phase = 0.0f;

Fvf VertexFormat() {
    Fvf      fvf{};
    uint32_t size = 0;
    GrFvfCompose(false, 2, 0, &fvf, &size);
    ASSERT(size == sizeof(CharBarVertex));
    return fvf;
}

// 252 of the atlas's 256 pixels across, 28 of the 128 of a 32-pixel row.
float U(float t) { return (252.0f * t + 2.0f) / 256.0f; }
// Row 2 starts at pixel 66 and, with the height of 28, ends at 94, which leaves two pixels of its
// 32 free at either edge, clear of the neighbouring rows.
float RowTop(uint32_t row) { return (32.0f * float(row) + 2.0f) / 128.0f; }
constexpr float kRowHeight = 28.0f / 128.0f;

void WriteGeometry(Handle dynaset, const CharBarVertex* v, uint32_t count, const uint16_t* indices,
                   uint32_t indexCount, const float lo[3], const float hi[3]) {
    void* dst = GrDynasetLockVertices(dynaset, count);
    std::memcpy(dst, v, sizeof(CharBarVertex) * count);
    GrDynasetUnlock(dynaset, lo, hi);
    uint16_t* idx = GrDynasetLockIndices(dynaset, indexCount);
    std::memcpy(idx, indices, sizeof(uint16_t) * indexCount);
    GrDynasetUnlockIndices(dynaset);
}

// Needs a dynaset. Vertices and indices are both written in full each time, from the bar's current
// fraction and row.
void Rebuild(CharBar* bar) {
    CharBarVertex v[CHAR_BAR_VERTICES];
    CharBarBuildVertices(bar->shown, bar->row, v);
    uint16_t idx[6 * CHAR_BAR_QUADS];
    for (uint16_t q = 0; q < CHAR_BAR_QUADS; ++q) {
        const uint16_t b = uint16_t(4 * q);
        // Corners are numbered top-left, top-right, bottom-left, bottom-right. Quad 1 starts at
        // vertex 4 and gives 4, 6, 5 and 5, 6, 7: two triangles that turn the same way.
        const uint16_t quad[6] = {b, uint16_t(b + 2), uint16_t(b + 1), uint16_t(b + 1), uint16_t(b + 2),
                                  uint16_t(b + 3)};
        std::memcpy(idx + 6 * q, quad, sizeof quad);
    }
    const float lo[3] = {0, -kHalfWidth, -kHalfHeight}, hi[3] = {0, kHalfWidth, kHalfHeight};
    WriteGeometry(bar->dynaset, v, CHAR_BAR_VERTICES, idx, 6 * CHAR_BAR_QUADS, lo, hi);
}

HGrMaterial BarMaterial(uint32_t file) {
    char16_t name[4];
    FileNameFromId(file, name);
    HGrTexture      texture = GrTextureCreateFromFile(name, 0);
    const HGrTexture textures[2] = {texture, texture};
    const int32_t   ops[2] = {7, 7};
    const uint32_t  stageFlags[2] = {394, 384};
    const int32_t   texArrays[2] = {0, 1};
    // Two-sided (0x80): the quads turn anticlockwise as the camera sees
    // them, which the back ends' default culling would drop.
    HGrMaterial     m = GrMaterialCreate(2, textures, ops, stageFlags, texArrays, nullptr, 0x80, 0);
    HandleClose(texture);
    ASSERT(m);
    return m;
}

void Place(Handle model, const Vec3& at, float scale) {
    // A turn and a uniform scale: the flags tell the engine so.
    GrTransMatrix m{};
    CharBarPlacement(at, AvGetCameraDirection2d(), scale, m.m);
    m.flags = GR_MATRIX_ROTATED | (scale != 1.0f ? GR_MATRIX_SCALED : 0u);
    // The matrix goes on the model stack first, because the model calls after it are not handed
    // one.
    GrTransLoad(GR_STACK_MODEL, m);
    GrModelSetTransform(model, 0);
    GrModelSetView(model);
}

}  // namespace

// Expects a fraction from 0 to 1. Three quads draw the filled part as left cap, middle and right
// cap from frame row 2, and the fourth draws the rest from row 3. At 0.5 the caps are 1/63 wide,
// so the quads meet at about 0.016, 0.484 and 0.5. Empty parts collapse to zero width, which keeps
// the vertex count fixed.
void CharBarBuildVertices(float f, uint32_t row, CharBarVertex out[CHAR_BAR_VERTICES]) {
    // A full cap is 1/63 of the bar, 4 of the 252 texture pixels. Below 2/63 two of them no longer
    // fit, so each takes half the fraction: 0.02 gives two caps of 0.01 and an empty middle.
    const float c = f >= 2.0f / 63.0f ? 1.0f / 63.0f : f / 2.0f;
    struct Quad {
        float    a0, a1;  // span across the bar, as fractions
        float    b0, b1;  // frame-stage texture position
        uint32_t frameRow;
    };
    const Quad quads[CHAR_BAR_QUADS] = {
        {0, c, 0, c, 2}, {c, f - c, c, f - c, 2}, {f - c, f, 1 - c, 1, 2}, {f, 1, f, 1, 3}};
    const float colourTop = RowTop(row);
    for (uint32_t q = 0; q < CHAR_BAR_QUADS; ++q) {
        const Quad& k = quads[q];
        const float frameTop = RowTop(k.frameRow);
        for (uint32_t corner = 0; corner < 4; ++corner) {
            const bool  right = corner & 1, bottom = corner & 2;
            const float a = right ? k.a1 : k.a0, b = right ? k.b1 : k.b0;
            CharBarVertex& v = out[4 * q + corner];
            v.x = 0.0f;
            v.y = -kHalfWidth + 2.0f * kHalfWidth * a;
            v.z = bottom ? -kHalfHeight : kHalfHeight;
            v.u1 = U(b);
            v.v1 = frameTop + (bottom ? kRowHeight : 0.0f);
            // The colour stage follows the position on the bar, while the frame stage above jumps
            // to the texture's right end for the right cap.
            v.u2 = U(a);
            v.v2 = colourTop + (bottom ? kRowHeight : 0.0f);
        }
    }
}

// The axes become the matrix columns and the point the fourth. For a camera direction of (0, 1)
// the across axis is (1, 0, 0), so the bar's end at y 13.5 lands 13.5 times the scale along world
// x. The direction should have length 1, or the bar is stretched across but not in height.
void CharBarPlacement(const Vec3& at, Vec2 d, float scale, float rows[3][4]) {
    // Up is -z. The across axis points to the camera's right: up x forward
    // for the views' left-handed cameras.
    const Vec3 forward{d.x, d.y, 0.0f}, across{d.y, -d.x, 0.0f}, up{0.0f, 0.0f, -1.0f};
    const Vec3 axes[3] = {forward, across, up};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) rows[r][c] = scale * (&axes[c].x)[r];
        rows[r][3] = (&at.x)[r];
    }
}

void CharBarResourcesCreate() {
    ASSERT(!g_res.material);
    g_phase = 0.0f;
    // Without the data archive (tools, tests of other parts) no bar is
    // drawn, rather than a texture asked of a file nobody can open.
    if (!FileHasDefaultArchive()) return;
    g_res.material = BarMaterial(CHAR_BAR_ATLAS_FILE);
    HGrMaterial markerMaterial = BarMaterial(CHAR_BAR_MARKER_FILE);
    g_res.markerDynaset = GrDynasetCreate(VertexFormat(), 0);
    // Corners top-left, bottom-left, top-right, bottom-right: the same
    // turning as the bar's triangles.
    const CharBarVertex v[4] = {{0, -kMarkerHalf, kMarkerHalf, 0, 0, 0, 0},
                                {0, -kMarkerHalf, -kMarkerHalf, 0, 1, 0, 1},
                                {0, kMarkerHalf, kMarkerHalf, 1, 0, 1, 0},
                                {0, kMarkerHalf, -kMarkerHalf, 1, 1, 1, 1}};
    const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    const float lo[3] = {0, -kMarkerHalf, -kMarkerHalf}, hi[3] = {0, kMarkerHalf, kMarkerHalf};
    WriteGeometry(g_res.markerDynaset, v, 4, idx, 6, lo, hi);
    g_res.marker = GrModelCreate(1, &g_res.markerDynaset, &markerMaterial, nullptr, nullptr);
    HandleClose(markerMaterial);
}

void CharBarResourcesFree() {
    // Handles are cleared as they are closed, so a second call does nothing and the resources can
    // be created again.
    for (Handle* h : {&g_res.marker, &g_res.markerDynaset, &g_res.material})
        if (*h) HandleClose(*h), *h = nullptr;
}

const CharBarResources& CharBarResourcesGet() { return g_res; }

void CharBarCreate(CharBar* bar) {
    ASSERT(!bar->dynaset);
    bar->shown = 1.0f;
    bar->row = 0;
    if (!g_res.material) return;
    bar->dynaset = GrDynasetCreate(VertexFormat(), 0);
    Rebuild(bar);
    bar->model = GrModelCreate(1, &bar->dynaset, &g_res.material, nullptr, nullptr);
    // Each bar needs its own clone, since colour and transform are set on the marker model itself.
    bar->marker = GrModelClone(g_res.marker);
}

void CharBarDestroy(CharBar* bar) {
    for (Handle* h : {&bar->marker, &bar->model, &bar->dynaset})
        if (*h) HandleClose(*h), *h = nullptr;
}

void CharBarSetFraction(CharBar* bar, float f) {
    f = std::isnan(f) ? 0.0f : std::fmin(1.0f, std::fmax(0.0f, f));
    // The comparison is with the fraction last built, not the last one passed in, so slow changes
    // add up: from 0.500, a call with 0.497 is ignored and one with 0.494 rebuilds. The second
    // test lets a last step such as 0.003 to 0 through, so that no sliver remains.
    if (std::fabs(f - bar->shown) >= 0.005f || (f == 0.0f && bar->shown != 0.0f)) {
        bar->shown = f;
        if (bar->dynaset) Rebuild(bar);
    }
}

void CharBarSetColour(CharBar* bar, uint32_t argb) {
    if (bar->model) GrModelSetPartColor(bar->model, 0, &argb);
    if (bar->marker) GrModelSetColor(bar->marker, &argb);
}

void CharBarDraw(CharBar* bar, const Vec3& anchor, uint32_t baseFlags, Array<HandleRecord*>* models) {
    if (!bar->model) return;
    const bool     wide = (baseFlags & kFlagsShownWide) != 0;
    const uint32_t row = wide ? 1 : 0;
    if (row != bar->row) {
        bar->row = row;
        Rebuild(bar);
    }
    // Up is -z: raising subtracts.
    Place(bar->model, {anchor.x, anchor.y, anchor.z - kRaised}, wide ? kWideScale : 1.0f);
    ArrayAdd(models, bar->model);
    if (baseFlags & kFlagsSelected) {
        // The marker floats between 26.5 and 31.5 above the anchor as the sine runs from 1 to -1.
        Place(bar->marker, {anchor.x, anchor.y, anchor.z - (kMarkerRaised - kBob * std::sin(g_phase))}, kMarkerScale);
        ArrayAdd(models, bar->marker);
    }
}

void CharBarAdvancePhase(float elapsed) {
    constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
    // At 8 radians a second a full bob takes about 0.79 seconds. A phase of 6.0 after 0.1 seconds
    // becomes 6.8 and wraps to about 0.52.
    g_phase = std::fmod(g_phase + 8.0f * elapsed, kTwoPi);
    if (g_phase < 0.0f) g_phase += kTwoPi;
    // A phase that is not finite would stay so through each later addition, so it starts over at
    // 0.
    if (!std::isfinite(g_phase)) g_phase = 0.0f;
}

float CharBarPhase() { return g_phase; }
