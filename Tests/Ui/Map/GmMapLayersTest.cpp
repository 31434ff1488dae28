// The world map's layer geometry: grids of quads that join without gaps
// (with and without the shared border texel), the border ring covering
// exactly the frame between its rectangles plus the inner fade bands, and
// the single quad's texture corners; the models carry what the builders
// made, part by part.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"
#include "Ui/Map/GmMapLayers.h"

namespace {
std::vector<GmMapQuadVertex> PartVertices(HGrModel model, uint32_t part) {
    GrModel*  m = GrModelFromHandle(model);
    GrGeoset* g = m->parts[part]->geoset;
    std::vector<GmMapQuadVertex> v(g->vertexCount);
    memcpy(v.data(), g->vertexData->bytes, v.size() * sizeof(GmMapQuadVertex));
    return v;
}
uint32_t PartCount(HGrModel model) { return uint32_t(GrModelFromHandle(model)->parts.count); }
// A material of one solid texture, as the base layer's fall-back cell.
HGrMaterial Solid() {
    const HGrTexture t = GrTexCreateSolid(0xFF000000);
    const int32_t    op = 7;
    const uint32_t   arg = 410;
    const HGrMaterial m = GrMaterialCreate(1, &t, &op, &arg, nullptr, nullptr, 992, 0);
    HandleClose(t);
    return m;
}
}  // namespace

TEST(GmMapLayers, GridCellsJoinAcrossTheRectangle) {
    // 4 x 8 cells of 512-texel textures over 2048 map units: one unit a
    // texel; with the shared texel a cell is 511 wide and rows step -511.
    const GmMapPlaneRect rect{0, -4096, 2048, 0};
    struct Case {
        bool  shrink;
        float step;
    } cases[] = {{true, 511}, {false, 512}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shrink);
        for (uint32_t r = 0; r < 8; ++r)
            for (uint32_t col = 0; col < 4; ++col) {
                GmMapQuadVertex v[4];
                GmMapGridCell(rect, 4, 512, 512, c.shrink, col, r, v);
                const float x0 = c.step * float(col), y0 = -c.step * float(r);
                EXPECT_EQ(v[0].x, x0);
                EXPECT_EQ(v[0].y, y0);
                EXPECT_EQ(v[1].x, x0);
                EXPECT_EQ(v[1].y, y0 - c.step);
                EXPECT_EQ(v[2].x, x0 + c.step);
                EXPECT_EQ(v[2].y, y0);
                EXPECT_EQ(v[3].x, x0 + c.step);
                EXPECT_EQ(v[3].y, y0 - c.step);
                // Texture corners sit on texel centres either way.
                EXPECT_EQ(v[0].u, 0.5f / 512);
                EXPECT_EQ(v[0].v, 0.5f / 512);
                EXPECT_EQ(v[3].u, 1 - 0.5f / 512);
                EXPECT_EQ(v[3].v, 1 - 0.5f / 512);
                for (const GmMapQuadVertex& p : v) EXPECT_EQ(p.z, 0.0f);
            }
    }
    // A grid of 2 x 1 cells of 256 texels over 1000 units: k = 1000 / 512.
    GmMapQuadVertex v[4];
    GmMapGridCell({100, -600, 1100, 400}, 2, 256, 256, false, 1, 0, v);
    EXPECT_FLOAT_EQ(v[0].x, 600);
    EXPECT_FLOAT_EQ(v[3].x, 1100);
    EXPECT_FLOAT_EQ(v[3].y, 400 - 500);
}

TEST(GmMapLayers, GridModelHasOnePartPerCellRowMajor) {
    HGrMaterial materials[6];
    for (HGrMaterial& m : materials) m = Solid();
    const GmMapPlaneRect rect{0, -1024, 1536, 0};
    const HGrModel       model = GmMapGridModel(rect, 3, 2, 512, 512, true, materials);
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(PartCount(model), 6u);
    for (uint32_t part = 0; part < 6; ++part) {
        SCOPED_TRACE(part);
        GmMapQuadVertex want[4];
        GmMapGridCell(rect, 3, 512, 512, true, part % 3, part / 3, want);
        const std::vector<GmMapQuadVertex> got = PartVertices(model, part);
        ASSERT_EQ(got.size(), 4u);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(got[k].x, want[k].x);
            EXPECT_EQ(got[k].y, want[k].y);
        }
        const GrGeoset* g = GrModelFromHandle(model)->parts[part]->geoset;
        ASSERT_EQ(g->indexCount, 6u);
        const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
        for (int k = 0; k < 6; ++k) EXPECT_EQ(g->indices[k], idx[k]);
    }
    HandleClose(model);
    for (HGrMaterial m : materials) HandleClose(m);
}

namespace {
float Area(const GmMapQuadVertex& a, const GmMapQuadVertex& b, const GmMapQuadVertex& c) {
    return std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
}
}  // namespace

TEST(GmMapLayers, BorderRingCoversTheFrameAndFadesInsideTheInnerRectangle) {
    struct Case {
        const char*    what;
        GmMapPlaneRect inner, outer;
        float          band;
    } cases[] = {
        {"a frame around the continent", {100, -900, 1900, -100}, {0, -1000, 2000, 0}, 85},
        {"outer equal to inner: zero-area outer quads", {100, -900, 1900, -100}, {100, -900, 1900, -100}, 16},
    };
    const float d = 0.5f / 32, g = 31.5f / 32;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GmMapQuadVertex v[GM_MAP_BORDER_VERTICES];
        uint16_t        idx[GM_MAP_BORDER_INDICES];
        GmMapBorderRing(c.inner, c.outer, c.band, v, idx);
        const float W = c.inner.right - c.inner.left, H = c.inner.top - c.inner.bottom;
        const float frame = (c.outer.right - c.outer.left) * (c.outer.top - c.outer.bottom) - W * H;
        float       bands = 0, outer = 0;
        for (int t = 0; t < 16; ++t) {
            const float a = Area(v[idx[3 * t]], v[idx[3 * t + 1]], v[idx[3 * t + 2]]);
            (t < 8 ? bands : outer) += a;
            // The frame outside the inner rectangle keeps the ramp's first
            // row: all its vertices sample it.
            if (t >= 8)
                for (int k = 0; k < 3; ++k) {
                    EXPECT_EQ(v[idx[3 * t + k]].u, d) << t;
                    EXPECT_EQ(v[idx[3 * t + k]].v, d) << t;
                }
        }
        EXPECT_FLOAT_EQ(outer, frame);
        EXPECT_FLOAT_EQ(bands, 2 * c.band * (W + H));
        // The inner edges of the bands reach the ramp's last row.
        EXPECT_EQ(v[1].x, c.inner.left + c.band);
        EXPECT_EQ(v[1].u, g);
        EXPECT_EQ(v[8].y, c.inner.top - c.band);
        EXPECT_EQ(v[8].v, g);
    }
    // The model holds the ring; reshaping swaps part 0's geometry.
    const HGrModel model = GmMapBorderModel(cases[0].inner, cases[0].outer, 85);
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(PartCount(model), 1u);
    EXPECT_EQ(PartVertices(model, 0)[12].x, 0.0f);
    GmMapBorderReshape(model, cases[0].inner, {-50, -1000, 2000, 0}, 16);
    EXPECT_EQ(PartVertices(model, 0)[12].x, -50.0f);
    EXPECT_EQ(PartVertices(model, 0)[1].x, 116.0f);
    HandleClose(model);
}

TEST(GmMapLayers, QuadSpansTheTextureFromItsTopLeft) {
    const HGrMaterial material = Solid();
    const HGrModel    model = GmMapTileViewQuadModel({0, -2048, 4096, 0}, 1, 0.5f, material);
    HandleClose(material);
    ASSERT_NE(model, nullptr);
    const std::vector<GmMapQuadVertex> v = PartVertices(model, 0);
    const GmMapQuadVertex want[4] = {{0, -2048, 0, 0, 0.5f}, {0, 0, 0, 0, 0}, {4096, -2048, 0, 1, 0.5f},
                                     {4096, 0, 0, 1, 0}};
    ASSERT_EQ(v.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(v[k].x, want[k].x);
        EXPECT_EQ(v[k].y, want[k].y);
        EXPECT_EQ(v[k].u, want[k].u);
        EXPECT_EQ(v[k].v, want[k].v);
    }
    HandleClose(model);
}
