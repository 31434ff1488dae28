// Per-draw states of the draw batches: the depth rule, colour writes, the
// view with a clip plane folded into the projection, stage textures.
#include <gtest/gtest.h>

#include <cmath>

#include "Engine/Dx/DxDrawState.h"
#include "Platform/Gfx/GfxD3D8.h"
#include "Tests/Engine/Dx/DxTestEngine.h"

using namespace dxtest;

namespace {

// Every row pairs the inputs with the three states they must give. The last row shows how the
// flags combine: draw flag 0x4 makes the test equal even though noDepth alone gives ALWAYS,
// noDepth still turns writes off, and 0x80 turns depth off. In the 0x4400000 rows, 0x400000 gives
// back the writes that 0x4000000 takes away, and draw flag 0x20000 takes them away again.
TEST(DxDrawDepth, RuleFollowsPassAndFlags) {
    struct Case {
        bool     noDepth;
        uint32_t programFlags, drawFlags, pass;
        bool     stageEqual;
        uint32_t func, write, enable;
    } cases[] = {
        {true, 0, 0, 0, false, D3DCMP_ALWAYS, 0, 1},
        {false, 0, 0, 0, false, D3DCMP_LESSEQUAL, 1, 1},
        {false, 0, 0, 1, false, D3DCMP_EQUAL, 1, 1},             // later passes test equal
        {false, 0, 0x40, 1, false, D3DCMP_LESSEQUAL, 1, 1},      // unless the draw keeps less-equal
        {false, 0x40000000, 0, 1, false, D3DCMP_LESSEQUAL, 1, 1},
        {false, 0x800000, 0, 0, false, D3DCMP_LESSEQUAL, 0, 1},
        {false, 0x2000000, 0, 0, false, D3DCMP_LESSEQUAL, 0, 1},
        {false, 0x4000000, 0, 1, false, D3DCMP_LESSEQUAL, 0, 1},
        {false, 0x4400000, 0, 0, false, D3DCMP_LESSEQUAL, 1, 1},
        {false, 0x4400000, 0x20000, 0, false, D3DCMP_LESSEQUAL, 0, 1},
        {false, 0x4000000, 0, 0, true, D3DCMP_EQUAL, 0, 1},      // stage states ask for equal
        {false, 0, 0, 0, true, D3DCMP_LESSEQUAL, 1, 1},          // ...only with 0x4000000
        {false, 0x100, 0, 0, false, D3DCMP_LESSEQUAL, 0, 1},
        {false, 0x80, 0, 0, false, D3DCMP_LESSEQUAL, 1, 0},
        {false, 0, 0x4, 0, false, D3DCMP_EQUAL, 1, 1},
        {true, 0x80, 0x4, 0, false, D3DCMP_EQUAL, 0, 0},
    };
    for (const Case& c : cases) {
        const DxDepthStates s = DxDrawDepthRule(c.noDepth, c.programFlags, c.drawFlags, c.pass, c.stageEqual);
        EXPECT_EQ(s.func, c.func) << std::hex << c.programFlags << " " << c.drawFlags << " " << c.pass;
        EXPECT_EQ(s.write, c.write) << std::hex << c.programFlags << " " << c.drawFlags << " " << c.pass;
        EXPECT_EQ(s.enable, c.enable) << std::hex << c.programFlags << " " << c.drawFlags << " " << c.pass;
    }
}

TEST(DxDrawDepth, ColourWrites) {
    // The value is a Direct3D channel mask: 15 is red, green, blue and alpha, 8 is alpha alone. In
    // the last pair 0x800000 wins over 0x40, so not even alpha is written.
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 15},         {0x40, 8},    {0x20, 0},
                                                   {0x1000000, 0},  {0x800000, 0}, {0x800040, 0}};
    for (const auto& [flags, writes] : cases) EXPECT_EQ(DxDrawColourWrites(flags), writes) << std::hex << flags;
}

TEST(DxDrawMatrix, InverseByCofactorsOrZero) {
    // The upper 3x3 has determinant 2 * (0 * 0 - 3 * -1) = 6, and the last row adds a translation,
    // so both parts of the inverse are exercised.
    const float m[16] = {2, 0, 0, 0, 0, 0, 3, 0, 0, -1, 0, 0, 4, 5, 6, 1};  // positive determinant
    float       inv[16], p[16];
    DxMatrixInverse(m, inv);
    DxMatrixMultiply(m, inv, p);
    // Indices 0, 5, 10 and 15 are the diagonal of a 4x4 matrix.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(p[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-6f) << i;
    const float mirrored[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // determinant -1
    DxMatrixInverse(mirrored, inv);
    // inv still holds the first inverse, so the zeros must have been written by the second call. A
    // mirror is invertible in theory, yet it counts as having no inverse.
    for (float v : inv) EXPECT_EQ(v, 0.0f);
}

// The view of each id: view = translation by -eye z, projection = a plain
// scale (sign of x by the id).
void GetView(uint32_t id, float view[16], float proj[16], Vec3* eye) {
    const float v[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
    // Id 2 turns the determinant of view x projection from 4 to -4; every other id keeps it
    // positive.
    const float s = id == 2 ? -1.0f : 1.0f;
    const float p[16] = {s * 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 1, 0, 0, -1, 0};
    // The sizes come from the local arrays, because view and proj are plain pointers inside the
    // function.
    std::memcpy(view, v, sizeof v);
    std::memcpy(proj, p, sizeof p);
    *eye = {0, 0, 5};
}
const uint32_t kTextureIds[3] = {100, 101, 102};
const uint32_t* GetTextures(uint32_t, uint32_t* count) {
    *count = 3;
    return kTextureIds;
}

class DxDrawStates : public DxDeviceFixture {
protected:
    void SetUp() override {
        DxDeviceFixture::SetUp();
        callbacks.TransGetView = GetView;
        callbacks.MaterialGetTextures = GetTextures;
        d = Ready();
        // Cleared last, so that the counts in the tests start at zero whatever the setup has
        // called.
        GfxLog().Clear();
    }
    uint32_t Count(GfxMethod m) {
        uint32_t n = 0;
        for (uint32_t i = 0; i < GfxLog().Size(); ++i) n += GfxLog().At(i).method == m;
        return n;
    }
    DxDevice* d = nullptr;
};

TEST_F(DxDrawStates, ViewIsSetOncePerViewId) {
    DxDrawSetView(d, 1);
    // One call for the view and one for the projection.
    EXPECT_EQ(Count(GfxMethod::SetTransform), 2u);
    EXPECT_EQ(d->stateCache.eye[2], 5.0f);
    EXPECT_EQ(d->stateCache.eye[3], 1.0f);
    DxDrawSetView(d, 1);
    EXPECT_EQ(Count(GfxMethod::SetTransform), 2u);
    // GetView returns the same matrices for 3 as for 1, yet both are set again: the id is
    // compared, not the contents.
    DxDrawSetView(d, 3);
    EXPECT_EQ(Count(GfxMethod::SetTransform), 4u);
    EXPECT_EQ(d->stateCache.projection[0], 2.0f);
}

TEST_F(DxDrawStates, OneClipPlaneIsFoldedIntoTheProjectionWithoutUserClipPlanes) {
    d->adapter.compatFlags |= DX_COMPAT_NO_CLIP_PLANES;
    d->activeClipPlanes = 1;
    // The plane is a, b, c, d with distance a x + b y + c z + d, here y - 2.
    d->clipPlanes = {0, 1, 0, -2};  // y = 2
    DxDrawSetView(d, 1);
    // Clip-space z of a world point is now its distance to the plane.
    float vp[16];
    DxMatrixMultiply(d->stateCache.view, d->stateCache.projection, vp);
    const float points[][4] = {{0, 2, 1, 1}, {3, 5, -4, 1}, {1, -1, 0, 1}};
    for (const auto& w : points) {
        float z = 0;
        // Points are row vectors, so clip z is the dot product with the third column, elements 2,
        // 6, 10 and 14. The point (3, 5, -4) gives 5 - 2 = 3, and (1, -1, 0) gives -3, which lies
        // on the clipped side.
        for (int k = 0; k < 4; ++k) z += w[k] * vp[4 * k + 2];
        EXPECT_NEAR(z, w[1] - 2, 1e-5f) << w[0] << "," << w[1] << "," << w[2];
    }
    // A view x projection with a negative determinant has no inverse here:
    // the third column becomes zero.
    DxDrawSetView(d, 2);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d->stateCache.projection[4 * i + 2], 0.0f) << i;
    // With user clip planes the projection stays as the view gives it.
    d->adapter.compatFlags &= ~uint32_t(DX_COMPAT_NO_CLIP_PLANES);
    // Id 1 is fetched anew only because id 2 was set in between; repeating the current id would
    // keep the folded matrix.
    DxDrawSetView(d, 1);
    EXPECT_EQ(d->stateCache.projection[11], 1.0f);
    // Element 14 lies in the third column, the one that folding replaces, so -1 shows the
    // projection is untouched.
    EXPECT_EQ(d->stateCache.projection[14], -1.0f);
}

TEST_F(DxDrawStates, DepthStatesChangeOnlyWhatDiffers) {
    DxDrawApplyDepth(d, {D3DCMP_LESSEQUAL, 1, 1});  // the defaults
    EXPECT_EQ(Count(GfxMethod::SetRenderState), 0u);
    // The log is not cleared between steps, so the counts add up: function and write differ here,
    // making 2, and then enable alone makes 3.
    DxDrawApplyDepth(d, {D3DCMP_EQUAL, 0, 1});
    EXPECT_EQ(Count(GfxMethod::SetRenderState), 2u);
    DxDrawApplyDepth(d, {D3DCMP_EQUAL, 0, 0});
    EXPECT_EQ(Count(GfxMethod::SetRenderState), 3u);
    EXPECT_EQ(d->stateCache.zEnable, 0u);
}

TEST_F(DxDrawStates, StageTexturesComeFromTheListByTheMap) {
    engine.textures[100] = Texture{};
    engine.textures[102] = Texture{};
    DdiCmdDrawTextures t = {{sizeof t, DDI_DRAW_TEXTURES}, 7, 1.0f};
    // Each entry is an index into the list from GetTextures: 2 picks id 102, 0 picks id 100, and
    // -1 leaves the stage without a texture. Id 101 is never picked, so it needs no entry in the
    // engine.
    const int32_t      map[3] = {2, -1, 0};
    // The count is one more than the stages mapped: 4 for the three entries here, 2 for the single
    // entry below.
    DxDrawSetTextures(d, &t, 4, map);
    EXPECT_EQ(d->boundTextures[0], 102);
    EXPECT_EQ(d->boundTextures[1], -1);
    EXPECT_EQ(d->boundTextures[2], 100);
    // The list holds three ids, so 3 is the first index past its end.
    const int32_t beyond[1] = {3};
    EXPECT_DEATH(DxDrawSetTextures(d, &t, 2, beyond), "");
    // A count of 1 would leave no stage to map, and the call dies. Death tests run their statement
    // in a child process, so the bindings of d stay as they were here.
    EXPECT_DEATH(DxDrawSetTextures(d, &t, 1, map), "");
}

}  // namespace
