/*
 * Turns plane rectangles into engine models for the map's flat layers. Each builder computes its
 * vertices, makes geosets from them, hands these with materials to a new model and closes the
 * handles it created itself, so the caller gets the model's handle and still owns any material it
 * passed in. The border can also be reshaped: building and reshaping share one ring geometry, and
 * reshaping swaps the geoset alone.
 */
#include "Ui/Map/GmMapLayers.h"

#include <vector>

#include "Base/rtl/Assert.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"

namespace {
// Two triangles share the edge 1-2, so the four vertices must be ordered with 0 and 3 on opposite
// corners.
constexpr uint16_t kQuadIndices[6] = {0, 1, 2, 2, 1, 3};

HGrGeoset Geoset(uint32_t n, const GmMapQuadVertex* v, uint32_t k, const uint16_t* idx) {
    return GrGeosetCreate(n, GM_MAP_QUAD_FVF, v, k, idx, 0);
}

HGrModel Placed(HGrModel model) {
    if (!model) return model;
    GrTransIdentity(GR_STACK_MODEL);
    GrModelSetTransform(model, 0);
    return model;
}

HGrGeoset RingGeoset(const GmMapPlaneRect& inner, const GmMapPlaneRect& outer, float band) {
    GmMapQuadVertex v[GM_MAP_BORDER_VERTICES];
    uint16_t        idx[GM_MAP_BORDER_INDICES];
    GmMapBorderRing(inner, outer, band, v, idx);
    return Geoset(GM_MAP_BORDER_VERTICES, v, GM_MAP_BORDER_INDICES, idx);
}
}  // namespace

void GmMapGridCell(const GmMapPlaneRect& rect, uint32_t columns, uint32_t w, uint32_t h, bool shrink,
                   uint32_t column, uint32_t row, GmMapQuadVertex out[4]) {
    // k is plane units per texel, taken from the width and used for the height too, so rect.bottom
    // has no influence. Four columns of 256 texels over a width of 2048 give e = 1024, k = 2 and
    // cells 512 wide; with shrink a cell steps 255 texels, 510 units, and the grid ends at 2040.
    const float e = float(columns) * float(w), k = (rect.right - rect.left) / e, f = shrink ? 1.0f : 0.0f;
    const float cw = (float(w) - f) * k, sh = -(float(h) - f) * k;
    // Half a texel in from each edge puts the corners on texel centres, so filtering does not
    // reach past the picture.
    const float u0 = 0.5f / float(w), u1 = 1 - 0.5f / float(w), v0 = 0.5f / float(h), v1 = 1 - 0.5f / float(h);
    const float x0 = rect.left + float(column) * cw, x1 = rect.left + float(column + 1) * cw;
    const float y0 = rect.top + float(row) * sh, y1 = rect.top + float(row + 1) * sh;
    out[0] = {x0, y0, 0, u0, v0};
    out[1] = {x0, y1, 0, u0, v1};
    out[2] = {x1, y0, 0, u1, v0};
    out[3] = {x1, y1, 0, u1, v1};
}

HGrModel GmMapGridModel(const GmMapPlaneRect& rect, uint32_t columns, uint32_t rows, uint32_t w, uint32_t h,
                        bool shrink, const HGrMaterial* materials) {
    ASSERT(columns && rows && w && h);
    std::vector<HGrGeoset> geosets;
    geosets.reserve(size_t(columns) * rows);
    // Part r * columns + c takes the material of the same index, so the array needs columns * rows
    // entries.
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c) {
            GmMapQuadVertex v[4];
            GmMapGridCell(rect, columns, w, h, shrink, c, r, v);
            geosets.push_back(Geoset(4, v, 6, kQuadIndices));
        }
    const HGrModel model = GrModelCreate(uint32_t(geosets.size()), geosets.data(), materials, nullptr, nullptr);
    for (HGrGeoset g : geosets) HandleClose(g);
    return Placed(model);
}

void GmMapBorderRing(const GmMapPlaneRect& inner, const GmMapPlaneRect& outer, float band,
                     GmMapQuadVertex v[GM_MAP_BORDER_VERTICES], uint16_t indices[GM_MAP_BORDER_INDICES]) {
    // d and g are the centres of the ramp's first and last rows, 0.015625 and 0.984375, where it
    // holds 255 and 0.
    const float d = 0.5f / float(GM_MAP_BORDER_RAMP), g = 31.5f / float(GM_MAP_BORDER_RAMP);
    const float L = inner.left, B = inner.bottom, R = inner.right, T = inner.top, w = band;
    const float Lo = outer.left, Bo = outer.bottom, Ro = outer.right, To = outer.top;
    // Vertices 0 to 3 carry the left band, 4 to 7 the right, 8 to 11 the inner edges of the top
    // and bottom bands, 12 to 15 the outer corners. The ramp's rows are uniform, so only the
    // second texture coordinate matters.
    const GmMapQuadVertex ring[GM_MAP_BORDER_VERTICES] = {
        {L, T, 0, d, d},      {L + w, T, 0, g, g}, {L, B, 0, d, d},      {L + w, B, 0, g, g},
        {R - w, T, 0, g, g},  {R, T, 0, d, d},     {R - w, B, 0, g, g},  {R, B, 0, d, d},
        {L, T - w, 0, g, g},  {R, T - w, 0, g, g}, {L, B + w, 0, g, g},  {R, B + w, 0, g, g},
        {Lo, To, 0, d, d},    {Ro, To, 0, d, d},   {Lo, Bo, 0, d, d},    {Ro, Bo, 0, d, d},
    };
    // The first 24 indices draw the four fading bands, which overlap in the corners; the last 24
    // fill the area between the inner and outer rectangles.
    static constexpr uint16_t kRing[GM_MAP_BORDER_INDICES] = {
        0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6, 0, 5, 9, 0, 9, 8, 10, 11, 7, 10, 7, 2,
        12, 0, 2, 12, 2, 14, 13, 15, 5, 5, 15, 7, 12, 13, 5, 12, 5, 0, 14, 2, 15, 2, 7, 15,
    };
    for (uint32_t i = 0; i < GM_MAP_BORDER_VERTICES; ++i) v[i] = ring[i];
    for (uint32_t i = 0; i < GM_MAP_BORDER_INDICES; ++i) indices[i] = kRing[i];
}

HGrModel GmMapBorderModel(const GmMapPlaneRect& inner, const GmMapPlaneRect& outer, float band) {
    // Ramp: row i of every texel 255 - floor(255 i / 31), opaque outside.
    std::vector<uint8_t> ramp(GM_MAP_BORDER_RAMP * GM_MAP_BORDER_RAMP);
    // 31 is the last row and has to change together with GM_MAP_BORDER_RAMP, as does 31.5 in
    // GmMapBorderRing. Row 16 gives 255 - 131 = 124.
    for (uint32_t i = 0; i < GM_MAP_BORDER_RAMP; ++i)
        for (uint32_t x = 0; x < GM_MAP_BORDER_RAMP; ++x)
            ramp[i * GM_MAP_BORDER_RAMP + x] = uint8_t(255 - i * 255 / 31);
    ImgLevels        levels[1] = {ramp.data()};
    const HGrTexture texture = GrTextureCreate(levels, IMG_FMT_L8, ImgSize{GM_MAP_BORDER_RAMP, GM_MAP_BORDER_RAMP}, 1, 32);
    const int32_t    op = 15;
    const uint32_t   arg = 154;
    const HGrMaterial material = GrMaterialCreate(1, &texture, &op, &arg, nullptr, nullptr, 992, 15);
    const HGrGeoset   geoset = RingGeoset(inner, outer, band);
    const HGrModel    model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    HandleClose(geoset);
    HandleClose(material);
    if (texture) HandleClose(texture);
    return Placed(model);
}

// The border has a single part, 0, so replacing its geoset changes the whole shape while the ramp
// texture and material stay.
void GmMapBorderReshape(HGrModel border, const GmMapPlaneRect& inner, const GmMapPlaneRect& outer, float band) {
    const HGrGeoset geoset = RingGeoset(inner, outer, band);
    GrModelSetGeoset(border, 0, geoset);
    HandleClose(geoset);
}

HGrModel GmMapTileViewQuadModel(const GmMapPlaneRect& rect, float u, float v, HGrMaterial material) {
    const GmMapQuadVertex quad[4] = {{rect.left, rect.bottom, 0, 0, v},
                                     {rect.left, rect.top, 0, 0, 0},
                                     {rect.right, rect.bottom, 0, u, v},
                                     {rect.right, rect.top, 0, u, 0}};
    const HGrGeoset       geoset = Geoset(4, quad, 6, kQuadIndices);
    const HGrModel        model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    HandleClose(geoset);
    return Placed(model);
}
