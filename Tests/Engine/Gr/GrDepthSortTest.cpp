// Translucent geosets sorted back to front by their depth rows.
//
// The depth rows callback against an independent evaluation (Eigen, from the
// frustum and look-at formulas and the bone matrices the test sets), and a
// picture drawn by the whole stack through both back ends on headless
// OpenGL: two overlapping translucent quads of one geoset, listed nearest
// first, must be blended farthest first. The quads are placed once by their
// own coordinates (a static geoset) and once by two bones of a skinned
// geoset whose vertices all lie at one depth, so that only the row of each
// vertex's own bone orders them.
//
// The picture: a 128 x 96 target; an orthographic projection of x -16..16
// and y -12..12 (4 pixels a unit) and depth 100; a red quad over x -10..4 at
// depth 10 and a blue quad over x -4..10 at depth 30, both over y -6..6,
// each half transparent (alpha 128), blended with source alpha and one minus
// source alpha over the clear colour. The regions' colours follow from that
// alone.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "Base/rtl/Handle.h"
#include "Engine/Dx/DdiFvf.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrRender.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Img/ImgFmt.h"
#include "Engine/Img/ImgMem.h"
#include "Tests/Engine/Gr/GrBackEndScene.h"
#include "Tests/Engine/Gr/GrSceneTestUtil.h"

namespace {

using Mat4 = Eigen::Matrix4d;

Mat4 Affine(const GrTransMatrix& m) {
    Mat4 a = Mat4::Identity();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) a(r, c) = m.m[r][c];
    return a;
}

// A skinned geoset of two slots of one bone each, one triangle per slot.
struct SV {
    float    x, y, z;
    uint32_t slot;
};

class GrDepthRows : public ::testing::Test {
protected:
    void TearDown() override {
        for (auto it = handles.rbegin(); it != handles.rend(); ++it) HandleClose(*it);
        GrTransResetAll();
        GrViewDevicesGone();
    }
    Handle Keep(Handle h) {
        EXPECT_NE(h, nullptr);
        handles.push_back(h);
        return h;
    }
    grtest::TestDevice  device;  // view snapshots need a device
    std::vector<Handle> handles;
};

// Row j is the third row of projection x view x bone j, so that its dot
// product with a model point is the point's W; a perspective view from an
// arbitrary eye, and bones that rotate, scale and move.
TEST_F(GrDepthRows, EachBonesRowIsTheThirdRowOfProjectionViewAndBone) {
    const float x0 = -3, y0 = -2, x1 = 5, y1 = 4, d = 200;
    const Eigen::Vector3d eye(4, -7, 2), target(-1, 3, 6), up(0, 0, 1);
    GrTransIdentity(GR_STACK_PROJECTION);
    GrTransFrustum(GR_STACK_PROJECTION, {x0, y0, x1, y1}, d);
    GrTransIdentity(GR_STACK_VIEW);
    GrTransLookAt(GR_STACK_VIEW, {float(eye.x()), float(eye.y()), float(eye.z())},
                  {float(target.x()), float(target.y()), float(target.z())}, {0, 0, 1});

    HGrTexture  tex = Keep(GrTextureCreateEmpty(IMG_FMT_ARGB8888, ImgSize{4, 4}, 0, 0));
    HGrMaterial mat = Keep(grtest::OneStage(tex, 7, 4, 0x40000));
    const SV    v[6] = {{-1, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {-1, 0, 1, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}};
    const uint16_t idx[6] = {0, 1, 2, 3, 4, 5};
    const uint32_t slotBones[2] = {1, 1}, boneList[2] = {0, 1};
    Handle geo = Keep(GrGeosetCreateEx(6, FvfPosition | FvfMatrixIndex, v, 6, idx, 0, 2, slotBones, 2, boneList));
    Handle model = Keep(GrModelCreate(1, &geo, &mat, nullptr, nullptr));
    GrModelSetView(model);
    const float c = std::cos(0.7f), s = std::sin(0.7f);
    const GrTransMatrix bones[2] = {{{{c, 0, s, 1.5f}, {0, 1, 0, -2}, {-s, 0, c, 9}}, GR_MATRIX_ROTATED},
                                    {{{2, 0, 0, -4}, {0, 2, 0, 3}, {0, 0, 2, 20}}, GR_MATRIX_SCALED}};
    for (uint32_t i = 0; i < 2; ++i) {
        GrTransLoad(GR_STACK_MODEL, bones[i]);
        GrModelSetTransform(model, i);
    }

    // The frustum and look-at of their definitions, in double precision.
    Mat4 P = Mat4::Zero();
    P(0, 0) = 2 / (x1 - x0);
    P(0, 2) = -(x1 + x0) / ((x1 - x0) * d);
    P(1, 1) = 2 / (y1 - y0);
    P(1, 2) = -(y1 + y0) / ((y1 - y0) * d);
    P(2, 2) = 1 / d;
    P(3, 3) = 1;
    const Eigen::Vector3d F = (target - eye).normalized(), S = up.cross(F).normalized(), U = F.cross(S).normalized();
    Mat4 V = Mat4::Identity();
    V.block<1, 3>(0, 0) = S.transpose();
    V.block<1, 3>(1, 0) = U.transpose();
    V.block<1, 3>(2, 0) = F.transpose();
    V(0, 3) = -S.dot(eye);
    V(1, 3) = -U.dot(eye);
    V(2, 3) = -F.dot(eye);

    GrModel*     m = GrModelFromHandle(model);
    const float* rows = DdiTransGetDepthRows(GrTransGetView()->id, m->id, 0);
    ASSERT_NE(rows, nullptr);
    for (uint32_t j = 0; j < 2; ++j) {
        const Eigen::RowVector4d want = (P * V * Affine(bones[j])).row(2);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(rows[4 * j + k], want(k), 1e-6 + 1e-5 * std::abs(want(k))) << "bone " << j << " entry " << k;
        // The row measures W: a model point's depth over the far distance.
        const Eigen::Vector4d p(0.5, -1.25, 2, 1);
        const Eigen::Vector4d viewPoint = V * Affine(bones[j]) * p;
        const double w = rows[4 * j] * p(0) + rows[4 * j + 1] * p(1) + rows[4 * j + 2] * p(2) + rows[4 * j + 3];
        EXPECT_NEAR(w, viewPoint(2) / d, 1e-5) << "bone " << j;
    }
}

// ---------------------------------------------------------------- picture

constexpr uint32_t kW = 128, kH = 96;
constexpr uint32_t kClear = 0xFF102030, kRed = 0x80FF0000, kBlue = 0x800000FF;
constexpr float    kX0 = -16, kX1 = 16, kY0 = -12, kY1 = 12;

using V = grtest::LitVertex;
using VS = grtest::SkinnedLitVertex;

struct SortCase {
    const char* name;
    bool        skinned;  // placed by two bones instead of by their coordinates
};
const SortCase kCases[] = {{"static", false}, {"skinned", true}};

class GrDepthSort : public grtest::BackEndScene {
protected:
    // The two quads through one back end, read back after a few frames
    // (ARGB, rows from the top).
    std::vector<uint32_t> Draw(int32_t backend, const SortCase& c) {
        std::vector<uint32_t> pixels;
        HGrDevice device = OpenTarget(backend, kW, kH);
        if (!device) return {};

        GrTransResetAll();
        GrTransOrtho(GR_STACK_PROJECTION, GrRect{kX0, kY0, kX1, kY1}, 100);
        // A white light along the view axis: the quads (normal -z) show their
        // texture's colour.
        const uint8_t white[3] = {255, 255, 255};
        Handle        sun = Keep(GrLightCreate(0, white, 1.0f));
        GrLightSetDirection(sun, {0, 0, 1}, 0);

        // The texture's left half red, its right half blue; each quad
        // samples between the texel centres of its half.
        const ImgSize size{4, 4};
        ImgLevels*    img = ImgMemAlloc(IMG_FMT_ARGB8888, size, 1, nullptr);
        for (uint32_t i = 0; i < 16; ++i) reinterpret_cast<uint32_t*>(img[0])[i] = (i % 4) < 2 ? kRed : kBlue;
        HGrTexture tex = Keep(GrTextureCreate(img, IMG_FMT_ARGB8888, size, 1, GR_TEXTURE_ADOPT));
        // Texture x diffuse, alpha from the texture, blended by op 7
        // (source alpha, one minus source alpha); triangles sorted by the
        // sum of their vertices' depths.
        const int32_t  blendOps[1] = {7}, argBits[1] = {0x1 | 0x2 | 0x400}, colorOps[1] = {13}, alphaOps[1] = {0};
        const uint32_t counts[1] = {1}, sf[1] = {0};
        HGrMaterial    mat = Keep(GrMaterialCreateFromProgramData(1, blendOps, counts, 1, argBits, &tex, colorOps,
                                                                  alphaOps, sf, nullptr, nullptr, 0x40000, 4));

        // The red quad (nearer) first in the index list, the blue one after.
        struct Quad {
            float x0, x1, z, u0, u1;
        };
        const Quad     quads[2] = {{-10, 4, 10, 0.125f, 0.375f}, {-4, 10, 30, 0.625f, 0.875f}};
        const uint16_t idx[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
        Handle         geo;
        if (!c.skinned) {
            std::vector<V> v;
            for (const Quad& q : quads)
                for (const auto& [x, y, u, t] : {std::array<float, 4>{q.x0, -6, q.u0, 0.125f}, {q.x0, 6, q.u0, 0.875f},
                                                 {q.x1, -6, q.u1, 0.125f}, {q.x1, 6, q.u1, 0.875f}})
                    v.push_back({x, y, q.z, 0, 0, -1, u, t});
            geo = Keep(GrGeosetCreate(8, FvfPosition | FvfNormal | FvfTexSet, v.data(), 12, idx, 0));
        } else {
            // Every vertex at depth 0: bone j moves quad j to its depth.
            std::vector<VS> v;
            for (uint32_t j = 0; j < 2; ++j) {
                const Quad& q = quads[j];
                for (const auto& [x, y, u, t] : {std::array<float, 4>{q.x0, -6, q.u0, 0.125f}, {q.x0, 6, q.u0, 0.875f},
                                                 {q.x1, -6, q.u1, 0.125f}, {q.x1, 6, q.u1, 0.875f}})
                    v.push_back({x, y, 0, j, 0, 0, -1, u, t});
            }
            const uint32_t slotBones[2] = {1, 1}, boneList[2] = {0, 1};
            geo = Keep(GrGeosetCreateEx(8, FvfPosition | FvfMatrixIndex | FvfNormal | FvfTexSet, v.data(), 12, idx, 0,
                                        2, slotBones, 2, boneList));
        }
        Handle model = Keep(GrModelCreate(1, &geo, &mat, nullptr, nullptr));
        GrModelSetView(model);
        for (uint32_t j = 0; j < (c.skinned ? 2u : 1u); ++j) {
            const float         z = c.skinned ? quads[j].z : 0;
            const GrTransMatrix place = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, z}}, 0};
            GrTransLoad(GR_STACK_MODEL, place);
            GrModelSetTransform(model, j);
        }

        EXPECT_EQ(grtest::RenderThreeFrames(device, 1, &model, kClear, kW, kH, pixels), 1u);
        Close();
        return pixels;
    }
};

struct Rgb {
    double r, g, b;
};
Rgb Of(uint32_t argb) { return {double(argb >> 16 & 255), double(argb >> 8 & 255), double(argb & 255)}; }
// Source alpha, one minus source alpha: `over` blended onto `under`.
Rgb Over(uint32_t over, Rgb under) {
    const double a = double(over >> 24) / 255, k = 1 - a;
    const Rgb    s = Of(over);
    return {s.r * a + under.r * k, s.g * a + under.g * k, s.b * a + under.b * k};
}

// A rectangle of pixels (columns x0..x1, rows y0..y1, ends excluded) and the
// colour all of it must have.
struct Region {
    const char* what;
    uint32_t    x0, x1, y0, y1;
    Rgb         want;
};

TEST_F(GrDepthSort, TranslucentTrianglesAreBlendedFarthestFirstOnBothBackEnds) {
    // Red covers columns 24..80, blue 48..104, both rows 24..72.
    const Rgb    clear = Of(kClear), red = Over(kRed, clear), blue = Over(kBlue, clear);
    const Region regions[] = {{"clear colour", 2, 20, 4, 92, clear},
                              {"red alone", 27, 45, 27, 69, red},
                              {"red over blue", 51, 77, 27, 69, Over(kRed, blue)},
                              {"blue alone", 83, 101, 27, 69, blue},
                              {"clear above the quads", 30, 100, 4, 20, clear}};
    for (const SortCase& c : kCases)
        for (int32_t backend : {DDI_BACKEND_DX8, DDI_BACKEND_DX9}) {
            const std::string name = std::string(c.name) + (backend == DDI_BACKEND_DX8 ? ", Direct3D 8" : ", Direct3D 9");
            SCOPED_TRACE(name);
            const std::vector<uint32_t> pixels = Draw(backend, c);
            ASSERT_EQ(pixels.size(), size_t(kW * kH));
            for (const Region& r : regions)
                grtest::ExpectRegion(pixels, kW, r.x0, r.x1, r.y0, r.y1, r.want.r, r.want.g, r.want.b, r.what);
        }
}

}  // namespace
