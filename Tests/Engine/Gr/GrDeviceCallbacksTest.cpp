// The callback table a back end receives answers the geometry slots with the
// engine's own vertex, geoset and view functions.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Engine/Dx/DxHandlers.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrView.h"
#include "Tests/Engine/Gr/GrTestBackend.h"

namespace {

// The device member is built before SetUp and destroyed after TearDown, so both transform resets
// run while a device exists.
class GrDeviceCallbacks : public ::testing::Test {
protected:
    void SetUp() override { GrTransResetAll(); }
    void TearDown() override {
        GrTransResetAll();
        GrViewDevicesGone();
    }
    grtest::TestDevice device;
    // The copy the back end took at the create-device command.
    const DdiCallbackTable* table() const { return DxDdiCallbacks(); }
};

TEST_F(GrDeviceCallbacks, GeometrySlotsHoldTheEngineFunctions) {
    const DdiCallbackTable* t = table();
    ASSERT_NE(t, nullptr);
    // Comparing addresses ties each slot to one exact function, so two slots swapped in the table
    // would fail here even if their signatures matched.
    EXPECT_EQ(t->FvfProjectPositions, &DdiFvfProjectPositions);
    EXPECT_EQ(t->ConvertFvf, &DdiConvertFvf);
    EXPECT_EQ(t->GeosetGetIndices, &DdiGeosetGetIndices);
    EXPECT_EQ(t->GeosetGetVertices, &DdiGeosetGetVertices);
    EXPECT_EQ(t->TransGetView, &DdiTransGetView);
}

// The members must follow the order and sizes of position, normal and texture set in the vertex
// format. With floats alone there is no padding: 32 bytes a vertex here, 20 in the struct without
// the normal.
struct PosNormUv {
    float p[3], n[3], uv[2];
};
struct PosUv {
    float p[3], uv[2];
};

TEST_F(GrDeviceCallbacks, VerticesConvertAndProjectThroughTheTable) {
    const DdiCallbackTable* t = table();
    const PosNormUv src[3] = {{{1, 2, 3}, {0, 0, 1}, {0.5f, 0.25f}},
                              {{-4, 5, -6}, {0, 1, 0}, {1, 0}},
                              {{7, -8, 9}, {1, 0, 0}, {0, 1}}};
    // One spare vertex past the end shows nothing is written beyond `count`.
    PosUv dst[4];
    // The fill pattern makes any stray write into the fourth vertex visible in the comparison
    // below.
    std::memset(dst, 0xAB, sizeof dst);
    // Destination and its format come first, then the source. Dropping the normal moves the
    // texture coordinates from byte 24 to byte 12, so a plain copy would not pass.
    t->ConvertFvf(dst, FvfPosition | FvfTexSet, src, FvfPosition | FvfNormal | FvfTexSet, 3, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(0, std::memcmp(dst[i].p, src[i].p, 12)) << i;
        EXPECT_EQ(0, std::memcmp(dst[i].uv, src[i].uv, 8)) << i;
    }
    PosUv untouched;
    std::memset(&untouched, 0xAB, sizeof untouched);
    EXPECT_EQ(0, std::memcmp(&dst[3], &untouched, sizeof untouched));

    const Plane plane = {0, 0, 1, -2};  // z - 2
    float depth[3] = {};
    // One distance per vertex: 3 - 2 = 1, -6 - 2 = -8 and 9 - 2 = 7. These small whole numbers are
    // exact in float, so plain equality is enough.
    t->FvfProjectPositions(depth, src, FvfPosition | FvfNormal | FvfTexSet, 3, &plane);
    EXPECT_EQ(std::vector<float>(depth, depth + 3), (std::vector<float>{1, -8, 7}));
}

TEST_F(GrDeviceCallbacks, GeosetAndViewDataComeFromTheirIds) {
    const DdiCallbackTable* t = table();
    const float pos[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    HGrGeoset h = GrGeosetCreate(4, FvfPosition, pos, 6, idx, 0);
    ASSERT_NE(h, nullptr);
    uint32_t geosetId = 0, dataId = 0;
    // Two ids come back: the first is used to ask for indices, the second for vertex data.
    GrGeosetGetIds(GrGeosetFromHandle(h), &geosetId, &dataId);

    uint32_t count = 0, vertexCount = 0, fvf = 0;
    const uint16_t* indices = nullptr;
    const uint8_t* vertices = nullptr;
    t->GeosetGetIndices(geosetId, &count, &indices, &vertexCount);
    // Fatal on a mismatch, because the comparison below reads six indices through the returned
    // pointer.
    ASSERT_EQ(count, 6u);
    EXPECT_EQ(vertexCount, 4u);
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 6), std::vector<uint16_t>(idx, idx + 6));
    t->GeosetGetVertices(dataId, &vertexCount, &vertices, &fvf);
    EXPECT_EQ(vertexCount, 4u);
    EXPECT_EQ(fvf, uint32_t(FvfPosition));
    // A position-only format is tightly packed, so the stored vertices can be compared byte for
    // byte with the 48 source bytes.
    EXPECT_EQ(0, std::memcmp(vertices, pos, sizeof pos));
    HandleClose(h);
    // The ids die with the geoset: a back end asking for them is stopped.
    EXPECT_DEATH(t->GeosetGetIndices(geosetId, &count, &indices, &vertexCount), "");

    GrTransFrustum(GR_STACK_PROJECTION, {-1, -1, 1, 1}, 10.0f);
    GrTransTranslate(GR_STACK_VIEW, {3, -2, 5});
    // Fetched after both the projection and the view were changed, so that the id stands for the
    // pair.
    GrView* v = GrTransGetView();
    // Each call fills two blocks of 16 floats, the second starting at element 16. The arrays start
    // uninitialised, so the comparison relies on all 32 being written.
    float viaTable[32], direct[32];
    Vec3 eyeTable{}, eyeDirect{};
    t->TransGetView(v->id, viaTable, viaTable + 16, &eyeTable);
    DdiTransGetView(v->id, direct, direct + 16, &eyeDirect);
    EXPECT_EQ(0, std::memcmp(viaTable, direct, sizeof direct));
    EXPECT_EQ(0, std::memcmp(&eyeTable, &eyeDirect, sizeof eyeDirect));
    // Both eyes start at zero and would compare equal even if neither call wrote them; a nonzero x
    // rules that out.
    EXPECT_NE(eyeTable.x, 0.0f);  // the translated view moved the eye
}

}  // namespace
