/*
 * Builds simple shapes and solid-colour textures from a few parameters. Boxes, quads, discs and
 * cylinders are computed as vertex and index arrays and handed to GrGeosetCreate; the model
 * variants pass the geoset through ModelOf, which joins it to a material. Colours go through
 * GrBuildColorBlock, whose one compressed block is repeated for the levels of a 4x4 texture or the
 * faces of a cube, and GrBuildColorMaterial wraps such a texture. Handles needed only on the way
 * are closed here. The last function works the other way and measures existing models.
 */
#include "Engine/Gr/GrProc.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Base/rtl/AssertAt.h"
#include "Engine/Gr/GrCube.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Img/ImgDxt.h"

namespace {

constexpr const char* kSrc = "GrProc.cpp";

// Takes over the geoset handle: it is closed once the model is made, so the caller must not use it
// again. The material handle stays the caller's.
HGrModel ModelOf(HGrGeoset geoset, HGrMaterial material) {
    const Handle g = geoset;
    HGrModel m = GrModelCreate(1, &g, &material, nullptr, nullptr);
    HandleClose(geoset);
    return m;
}

// The bottom and top are fans of four triangles around a centre vertex, the four sides two
// triangles each: 16 triangles, 48 indices. The winding is counter-clockwise seen from outside.
const uint16_t kBoxIndices[48] = {0,  2,  1,  0,  3,  2,  0,  4,  3,  0,  1,  4,  5,  6,  7,  5,
                                  7,  8,  5,  8,  9,  5,  9,  6,  10, 11, 12, 12, 11, 13, 14, 15,
                                  16, 16, 15, 17, 18, 19, 20, 20, 19, 21, 22, 23, 24, 24, 23, 25};

}  // namespace

HGrGeoset GrBuildBox(const Vec3& L, const Vec3& H) {
    ASSERT_AT(H.x >= L.x && H.y >= L.y && H.z >= L.z, kSrc, __LINE__);
    const float cx = (L.x + H.x) * 0.5f, cy = (L.y + H.y) * 0.5f;
    // Faces share no vertices because each needs its own normal. The sides wrap u once round the
    // box, so the edge at (L.x, L.y) appears with u = 0 on one face and u = 1 on another; v runs
    // from 0 at the bottom centre through 0.25 and 0.75 to 1 at the top centre.
    const GrBuildVertex v[26] = {
        {cx, cy, L.z, 0, 0, -1, 0, 0},          {L.x, L.y, L.z, 0, 0, -1, 0, 0.25f},
        {H.x, L.y, L.z, 0, 0, -1, 0.25f, 0.25f}, {H.x, H.y, L.z, 0, 0, -1, 0.5f, 0.25f},
        {L.x, H.y, L.z, 0, 0, -1, 0.75f, 0.25f}, {cx, cy, H.z, 0, 0, 1, 0, 1},
        {L.x, L.y, H.z, 0, 0, 1, 0, 0.75f},     {H.x, L.y, H.z, 0, 0, 1, 0.25f, 0.75f},
        {H.x, H.y, H.z, 0, 0, 1, 0.5f, 0.75f},  {L.x, H.y, H.z, 0, 0, 1, 0.75f, 0.75f},
        {L.x, L.y, L.z, 0, -1, 0, 0, 0.25f},    {H.x, L.y, L.z, 0, -1, 0, 0.25f, 0.25f},
        {L.x, L.y, H.z, 0, -1, 0, 0, 0.75f},    {H.x, L.y, H.z, 0, -1, 0, 0.25f, 0.75f},
        {H.x, L.y, L.z, 1, 0, 0, 0.25f, 0.25f}, {H.x, H.y, L.z, 1, 0, 0, 0.5f, 0.25f},
        {H.x, L.y, H.z, 1, 0, 0, 0.25f, 0.75f}, {H.x, H.y, H.z, 1, 0, 0, 0.5f, 0.75f},
        {H.x, H.y, L.z, 0, 1, 0, 0.5f, 0.25f},  {L.x, H.y, L.z, 0, 1, 0, 0.75f, 0.25f},
        {H.x, H.y, H.z, 0, 1, 0, 0.5f, 0.75f},  {L.x, H.y, H.z, 0, 1, 0, 0.75f, 0.75f},
        {L.x, H.y, L.z, -1, 0, 0, 0.75f, 0.25f}, {L.x, L.y, L.z, -1, 0, 0, 1, 0.25f},
        {L.x, H.y, H.z, -1, 0, 0, 0.75f, 0.75f}, {L.x, L.y, H.z, -1, 0, 0, 1, 0.75f},
    };
    return GrGeosetCreate(26, 0x105, v, 48, kBoxIndices, 0);
}

HGrGeoset GrBuildQuad(const float r[4], uint32_t mode, float z) {
    // Mode 1 covers the texture once with v reversed, so the r[1] edge gets v = 1; other modes
    // give coordinates from -1 to 1.
    static const float kMode1[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    static const float kOther[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    const float (*uv)[2] = mode == 1 ? kMode1 : kOther;
    const float pos[4][2] = {{r[0], r[1]}, {r[0], r[3]}, {r[2], r[1]}, {r[2], r[3]}};
    GrBuildVertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = {pos[i][0], pos[i][1], z, 0, 0, -1, uv[i][0], uv[i][1]};
    static const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    return GrGeosetCreate(4, 0x105, v, 6, idx, 0);
}

HGrModel GrBuildQuadModel(const float rect[4], uint32_t mode, float z, HGrMaterial material) {
    return ModelOf(GrBuildQuad(rect, mode, z), material);
}

HGrModel GrBuildModelFromVertices(uint32_t n, const GrBuildVertex* v, uint32_t k, const uint16_t* idx,
                                  HGrMaterial material) {
    // Checked before the geoset is created, so a bad material stops here with no new handle made.
    ASSERT_AT(GrMaterialFromHandle(material), kSrc, __LINE__);
    return ModelOf(GrGeosetCreate(n, 0x105, v, k, idx, 0), material);
}

HGrModel GrBuildDiscModel(const Vec3& c, uint32_t n, float radius, uint32_t mode, HGrMaterial material) {
    ASSERT_AT(n >= 3, kSrc, __LINE__);
    std::vector<GrBuildVertex> v(n + 1);
    v[0] = {c.x, c.y, c.z, 0, 0, -1, mode == 1 ? 0.5f : 0.0f, mode == 1 ? 0.5f : 0.0f};
    const float step = 6.2831855f / float(n);
    float theta = 0;
    for (uint32_t i = 0; i < n; ++i, theta += step) {
        const float cs = std::cos(theta), sn = std::sin(theta);
        v[i + 1] = {c.x + radius * cs, c.y + radius * sn, c.z, 0, 0, -1, mode == 1 ? 0.5f + 0.5f * cs : cs,
                    mode == 1 ? 0.5f - 0.5f * sn : sn};
    }
    std::vector<uint16_t> idx;
    for (uint32_t i = 0; i < n; ++i) {
        idx.push_back(0);
        // The next rim point comes before the current one so that the disc faces -z, matching its
        // normals. The modulo closes the fan: with n = 3 the last triangle is 0, 1, 3.
        idx.push_back(uint16_t((i + 1) % n + 1));
        idx.push_back(uint16_t(i + 1));
    }
    return GrBuildModelFromVertices(n + 1, v.data(), uint32_t(idx.size()), idx.data(), material);
}

// zp.x is the bottom height and zp.y the top; the cap normals and the winding depend on that
// order.
HGrGeoset GrBuildCylinder(const Vec2& c, const Vec2& zp, float radius, uint32_t n) {
    ASSERT_AT(n >= 3, kSrc, __LINE__);
    const float s = 6.2831855f / float(n);
    std::vector<float> theta(n + 1);
    float t = 0;
    // The ring has n + 1 points because the seam needs both u = 0 and u = 1. The last angle is set
    // to exactly 0 so that rounding in the summed steps can't leave a gap there.
    for (uint32_t i = 0; i <= n; ++i, t += s) theta[i] = i == n ? 0.0f : t;
    // The rim's elevation angle seen from the cylinder's centre, divided by pi. Half height 1 and
    // radius 1 give 45 degrees, so a = 0.25 and the rims lie at v = 0.75 and 0.25.
    const float a = std::atan2(std::fabs(zp.y - zp.x) * 0.5f, radius) * 0.31830987f;
    std::vector<GrBuildVertex> v;
    v.reserve(4 * n + 6);
    auto ring = [&](uint32_t i, float z) { return Vec3{c.x + radius * std::cos(theta[i]), c.y + radius * std::sin(theta[i]), z}; };
    v.push_back({c.x, c.y, zp.y, 0, 0, 1, 0.5f, 1});
    for (uint32_t i = 0; i <= n; ++i) {
        const Vec3 p = ring(i, zp.y);
        v.push_back({p.x, p.y, p.z, 0, 0, 1, float(i) / float(n), 0.5f + a});
    }
    v.push_back({c.x, c.y, zp.x, 0, 0, -1, 0.5f, 0});
    for (uint32_t i = 0; i <= n; ++i) {
        const Vec3 p = ring(i, zp.x);
        v.push_back({p.x, p.y, p.z, 0, 0, -1, float(i) / float(n), 0.5f - a});
    }
    for (uint32_t i = 0; i <= n; ++i) {
        const float cs = std::cos(theta[i]), sn = std::sin(theta[i]), u = float(i) / float(n);
        const Vec3 top = ring(i, zp.y), bottom = ring(i, zp.x);
        v.push_back({top.x, top.y, top.z, cs, sn, 0, u, 0.5f + a});
        v.push_back({bottom.x, bottom.y, bottom.z, cs, sn, 0, u, 0.5f - a});
    }
    std::vector<uint16_t> idx;
    auto tri = [&](uint32_t p, uint32_t q, uint32_t r) {
        idx.push_back(uint16_t(p));
        idx.push_back(uint16_t(q));
        idx.push_back(uint16_t(r));
    };
    for (uint32_t i = 0; i < n; ++i) {
        tri(0, i + 1, i + 2);
        tri(n + 2, n + 4 + i, n + 3 + i);
        // The side vertices follow two centres and two rings of n + 1, as top and bottom pairs.
        // For n = 3 they start at 10, and the last triangle ends at 17, the last of the 4n + 6 =
        // 18 vertices.
        const uint32_t D = 2 * n + 4 + 2 * i;
        tri(D, D + 1, D + 2);
        tri(D + 2, D + 1, D + 3);
    }
    return GrGeosetCreate(uint32_t(v.size()), 0x105, v.data(), uint32_t(idx.size()), idx.data(), 0);
}

HGrModel GrBuildCylinderModel(const Vec2& c, const Vec2& zp, float radius, uint32_t n, HGrMaterial material) {
    return ModelOf(GrBuildCylinder(c, zp, radius, n), material);
}

// Returns the bytes used, 8 or 16; in the 8-byte cases the rest of block is left unwritten.
uint32_t GrBuildColorBlock(uint32_t color, ImgFormat* format, uint8_t block[16]) {
    const uint32_t A = color >> 24, rgb = color & 0xFFFFFF;
    if (A == 0) {
        *format = IMG_FMT_DXT1;
        // Equal endpoints select DXT1's three-colour mode, in which index 3 is transparent black,
        // so the colour's rgb is lost.
        memset(block, 0xFF, 8);
        return 8;
    }
    if (A == 255) {
        *format = IMG_FMT_DXT1;
        ImgDxtSolidColorBlock(block, rgb, 0);  // four-colour order: never transparent
        return 8;
    }
    *format = IMG_FMT_DXT5;
    // A DXT5 block holds its 8 alpha bytes first and its 8 colour bytes after them.
    ImgDxtSolidAlphaBlock(block, A);
    ImgDxtSolidColorBlock(block + 8, rgb, 0);
    return 16;
}

HGrTexture GrBuildColorTexture(uint32_t color, uint32_t flags) {
    ImgFormat f;
    uint8_t block[16];
    GrBuildColorBlock(color, &f, block);
    // The 4x4, 2x2 and 1x1 levels each take one whole block, so the same block serves for all
    // three.
    ImgLevels levels[3] = {block, block, block};
    return GrTextureCreate(levels, f, ImgSize{4, 4}, 3, flags);
}

HGrTexture GrTexCreateSolid(uint32_t color) { return GrBuildColorTexture(color, 0); }

HGrTextureCube GrBuildColorCubeTexture(uint32_t color, uint32_t flags) {
    ImgFormat f;
    uint8_t block[16];
    GrBuildColorBlock(color, &f, block);
    ImgLevels levels[3] = {block, block, block};
    ImgLevels* faces[6] = {levels, levels, levels, levels, levels, levels};
    return GrTextureCubeCreate(faces, f, ImgSize{4, 4}, 3, flags);
}

HGrMaterial GrBuildColorMaterial(uint32_t color, uint32_t materialFlags, uint32_t textureFlags) {
    HGrTexture t = GrBuildColorTexture(color, textureFlags);
    // Only alpha 255 selects 0; a colour with alpha 254 already takes 7.
    const int32_t op = (color >> 24) == 255 ? 0 : 7;
    HGrMaterial m = GrMaterialCreate(1, &t, &op, nullptr, nullptr, nullptr, materialFlags, 0);
    HandleClose(t);
    return m;
}

HGrMaterial GrBuildColorMaterialDefault(uint32_t color) { return GrBuildColorMaterial(color, 0, 0); }

// Grows a cylinder around the fixed axis through c until it holds the models' slot spheres. A
// sphere at (3, 4, 10) with radius 2 and c at the origin gives a radius of about 5 + 2 = 7 and
// heights 8 to 12.
void GrBoundModelsCylinder(uint32_t count, const HGrModel* models, const Vec2& c, float* radius, float zRange[2]) {
    *radius = 0;
    // When no sphere counts, the range stays inverted (zRange[0] above zRange[1]) and the radius
    // 0, which a caller can test for.
    zRange[0] = INFINITY;
    zRange[1] = -INFINITY;
    for (uint32_t i = 0; i < count; ++i) {
        auto* m = GrIdFromHandle<GrModel>(GR_ID_MODEL, models[i]);
        uint32_t n = 0;
        const GrSphere* s = GrModelGetSlotSpheres(m, &n);
        for (uint32_t k = 0; k < n; ++k) {
            // A slot with a zero radius is left out, so its centre can't stretch the result.
            if (s[k].r == 0.0f) continue;
            const float dx = s[k].x - c.x, dy = s[k].y - c.y;
            *radius = std::max(*radius, MathFastSqrtOf(dx * dx + dy * dy) + s[k].r);
            zRange[0] = std::min(zRange[0], s[k].z - s[k].r);
            zRange[1] = std::max(zRange[1], s[k].z + s[k].r);
        }
    }
}
