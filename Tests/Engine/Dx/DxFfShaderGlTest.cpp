// The emulation shader of a lit key against the device's fixed-function
// pipeline with the same lights, both drawn headless through the OpenGL
// execution and read back pixel by pixel.
#include "Engine/Dx/DxFfShader.h"

#include <gtest/gtest.h>

#include "Engine/Dx/DxLight.h"
#include "Tests/Platform/Gfx/GfxGlTestUtil.h"

namespace {

// The order and the 24 bytes without gaps must match kFvf, position then normal, as the array is
// handed to the device as it stands.
struct LitVertex {
    float x, y, z, nx, ny, nz;
};
constexpr uint32_t kFvf = D3DFVF_XYZ | D3DFVF_NORMAL;
// Both the side of the square target and the number of points, which gives one point per pixel
// column.
constexpr uint32_t N = 16;

class DxFfShaderGl : public GfxGlTest {};

TEST_F(DxFfShaderGl, LitShaderMatchesTheFixedFunctionPipeline) {
    GfxDevice8* d = GlDevice8(N, N);
    ASSERT_NE(d, nullptr);
    DxShadDevice dev;
    dev.d3d = d;
    dev.caps = 0x800000;
    DxShadResetConsts(&dev);
    // A directional and a point light through command 29, ambient zero.
    DdiCmdLight dir{}, point{};
    dir.hdr = point.hdr = {sizeof dir, DDI_LIGHT};
    dir.slot = 0, dir.kind = 0;
    dir.diffuse[0] = 0.2f, dir.diffuse[1] = 0.5f, dir.diffuse[2] = 0.3f;
    dir.position[0] = 0.3f, dir.position[1] = -0.2f, dir.position[2] = 1.f;
    point.slot = 1, point.kind = 1;
    point.diffuse[0] = 0.6f, point.diffuse[1] = 0.3f, point.diffuse[2] = 0.9f;
    point.position[0] = 0.1f, point.position[1] = 0.f, point.position[2] = 0.f;
    point.falloffStart = 1.f;
    point.range = 12.f;  // attenuation 32 / 12 per unit of distance; range 12 ...
    ASSERT_EQ(DxLightSet(&dev, &dir), uint32_t(DDI_OK));
    ASSERT_EQ(DxLightSet(&dev, &point), uint32_t(DDI_OK));
    // The stored light is changed and then sent to the device again, because the shader constants
    // below are read from the same record. Both pipelines must see one range.
    dev.lights[1].Range = 0.8f;  // ... cut to 0.8 so that the outer points are out of reach
    ASSERT_EQ(d->SetLight(1, &dev.lights[1]), D3D_OK);
    LitVertex v[N];
    for (uint32_t i = 0; i < N; ++i) {
        // Tilts the normals by up to half a unit along x, so the points get different diffuse
        // factors while all face towards negative z.
        const float nx = std::sin(float(i)) * 0.5f;
        const float len = std::sqrt(nx * nx + 1.f);
        // Puts point i at the middle of column i: x runs from -0.9375 to 0.9375 in steps of 0.125.
        // The height of -0.0625 is the middle of row 8.
        v[i] = {(2.f * float(i) + 1.f) / N - 1.f, 1.f - 17.f / N, 0.5f, nx / len, 0.f, -1.f / len};
    }
    D3DMATRIX id{};
    for (int i = 0; i < 4; ++i) id.m[i][i] = 1.f;
    // With identity matrices the positions are already clip coordinates, and world space equals
    // model space for the lighting.
    for (D3DTRANSFORMSTATETYPE t : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION}) ASSERT_EQ(d->SetTransform(t, &id), D3D_OK);
    // The texture stage passes the vertex colour through, so a pixel shows the lighting result
    // itself.
    ASSERT_EQ(d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    ASSERT_EQ(d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRS_ZENABLE, 0), D3D_OK);
    const uint32_t ambient = 0x00182030;
    // Returns the 16 pixels of row 8, where all the points lie.
    auto row = [&]() {
        std::vector<uint32_t> px = Pixels(d->Core());
        return std::vector<uint32_t>(px.begin() + 8 * N, px.begin() + 9 * N);
    };

    // Fixed function.
    D3DMATERIAL9 mat{};
    // A white material leaves the light colours and the ambient unscaled, as the constants for the
    // shader below carry no material either.
    mat.Diffuse = {1, 1, 1, 1};
    mat.Ambient = {1, 1, 1, 1};
    ASSERT_EQ(d->SetMaterial(&mat), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRS_LIGHTING, 1), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRS_AMBIENT, ambient), D3D_OK);
    ASSERT_EQ(d->LightEnable(0, 1), D3D_OK);
    ASSERT_EQ(d->LightEnable(1, 1), D3D_OK);
    ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0), D3D_OK);
    ASSERT_EQ(d->BeginScene(), D3D_OK);
    ASSERT_EQ(d->SetVertexShader(kFvf), D3D_OK);
    ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_POINTLIST, N, v, sizeof(LitVertex)), D3D_OK);
    ASSERT_EQ(d->EndScene(), D3D_OK);
    const std::vector<uint32_t> fixed = row();

    // The emulation shader, its constants from the stored lights.
    float idRows[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    DxShadSetConstRows4(&dev, DX_C_WVP, idRows);
    DxShadSetConstRows3(&dev, DX_C_WORLD, idRows);
    // The same ambient colour as the render state, with its bytes scaled to 0 to 1.
    const float amb[4] = {0x18 / 255.f, 0x20 / 255.f, 0x30 / 255.f, 1};
    DxShadSetConst(&dev, DX_C_AMBIENT, amb);
    const D3DLIGHT8& l0 = dev.lights[0];
    const D3DLIGHT8& l1 = dev.lights[1];
    const float dirV[4] = {l0.Direction.x, l0.Direction.y, l0.Direction.z, 0};
    const float dirLen = std::sqrt(dirV[0] * dirV[0] + dirV[1] * dirV[1] + dirV[2] * dirV[2]);
    // The shader gets a direction of length 1, while the device was given the stored one as it is.
    const float dirN[4] = {dirV[0] / dirLen, dirV[1] / dirLen, dirV[2] / dirLen, 0};
    const float dirC[4] = {l0.Diffuse.r, l0.Diffuse.g, l0.Diffuse.b, 0};
    // The fourth component carries the reciprocal of the linear attenuation; for the light's
    // colour below it is the range.
    const float ptP[4] = {l1.Position.x, l1.Position.y, l1.Position.z, 1 / l1.Attenuation1};
    const float ptC[4] = {l1.Diffuse.r, l1.Diffuse.g, l1.Diffuse.b, l1.Range};
    DxShadSetConst(&dev, DX_C_LIGHTDIR, dirN);
    DxShadSetConst(&dev, DX_C_LIGHTDIRDIFFUSE, dirC);
    DxShadSetConst(&dev, DX_C_POINTPOS, ptP);
    DxShadSetConst(&dev, DX_C_POINTDIFFUSE, ptC);
    // The device's own lighting goes off before the second pass, so the colours come from the
    // shader.
    ASSERT_EQ(d->SetRenderState(D3DRS_LIGHTING, 0), D3D_OK);
    const DxShadKeyInputs in{kFvf, 0, true, -1, 1, 1, 0, nullptr, nullptr};
    uint32_t usage = 0;
    ASSERT_TRUE(DxShadGetVertexShader(&dev, &dev.draw, in, &usage));
    // An unskinned lit vertex needs the combined matrix for its position and the world matrix for
    // its lighting.
    EXPECT_EQ(usage, uint32_t(DX_USE_WVP | DX_USE_WORLD));
    DxShadUploadVertexConsts(&dev, &dev.draw, nullptr, 0);
    ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0), D3D_OK);
    ASSERT_EQ(d->BeginScene(), D3D_OK);
    ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_POINTLIST, N, v, sizeof(LitVertex)), D3D_OK);
    ASSERT_EQ(d->EndScene(), D3D_OK);
    const std::vector<uint32_t> shaded = row();

    int lit = 0, reached = 0;
    for (uint32_t i = 0; i < N; ++i) {
        // A difference of up to 3 per channel is allowed, since the two paths round differently.
        EXPECT_TRUE(NearRgb(shaded[i], fixed[i], 3)) << "point " << i << std::hex << ": shader 0x" << shaded[i]
                                                     << ", fixed function 0x" << fixed[i];
        lit += (fixed[i] & 0xFFFFFF) != (ambient & 0xFFFFFF);
        const float dx = v[i].x - 0.1f;
        // 0.25 is the squared distance of 0.5 along z between the points and the light; the small
        // offset in y is left out. Points 4 to 13 pass, ten of the 16.
        reached += std::sqrt(dx * dx + 0.25f) < 0.8f;
    }
    // These bounds keep the comparison meaningful: enough points must differ from plain ambient,
    // and there must be points on both sides of the range limit.
    EXPECT_GT(lit, int(N) / 2);
    EXPECT_GT(reached, 2);
    EXPECT_LT(reached, int(N));  // some points lie beyond the point light's range
    DxShadReleaseAll(&dev);
}

}  // namespace
