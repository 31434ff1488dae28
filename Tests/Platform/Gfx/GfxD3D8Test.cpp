// The Direct3D 8 face where it differs from the core: shader handles with
// declarations and FVF codes, stream strides without offsets, the base
// vertex index of SetIndices, CopyRects read-backs and GetFrontBuffer.
#include "GfxTestUtil.h"

#include <cstring>

class GfxD3D8Test : public GfxTest {};

namespace {
uint32_t Reg(uint32_t type, uint32_t num, uint32_t bits) { return 0x80000000u | type << 28 | bits << 16 | num; }
}  // namespace

// The declaration the emulation shaders are built with: stream 0, v0
// position, v2 blend index (UBYTE4), v3 normal, v5 colour, v7 and v8 two
// texture coordinates.
TEST_F(GfxD3D8Test, VertexShaderHandles) {
    GfxDevice8* dev = Device8();
    const uint32_t decl[] = {D3DVSD_STREAM(0),
                             D3DVSD_REG(0, D3DVSDT_FLOAT3),
                             D3DVSD_REG(2, D3DVSDT_UBYTE4),
                             D3DVSD_REG(3, D3DVSDT_FLOAT3),
                             D3DVSD_REG(5, D3DVSDT_D3DCOLOR),
                             D3DVSD_REG(7, D3DVSDT_FLOAT2),
                             D3DVSD_REG(8, D3DVSDT_FLOAT2),
                             D3DVSD_CONST(74, 1),
                             0x40400000u,   // 3.0f, four times
                             0x40400000u,
                             0x40400000u,
                             0x40400000u,
                             D3DVSD_END};
    const uint32_t tokens[] = {0xFFFE0101, 20, Reg(4, 0, 0xF), Reg(1, 0, 0xE4), Reg(2, 0, 0xE4), 0x0000FFFF};
    uint32_t handle = 0;
    ASSERT_EQ(dev->CreateVertexShader(decl, tokens, &handle, 0), D3D_OK);
    EXPECT_EQ(handle & 1, 1u);
    ASSERT_EQ(dev->SetVertexShader(handle), D3D_OK);
    const GfxState& s = dev->Core()->State();
    ASSERT_NE(s.declaration, nullptr);
    ASSERT_NE(s.vertexShader, nullptr);
    EXPECT_EQ(s.fvf, 0u);
    const auto& e = s.declaration->Elements();
    ASSERT_EQ(e.size(), 6u);
    const int32_t regs[] = {0, 2, 3, 5, 7, 8};
    const uint16_t offsets[] = {0, 12, 16, 28, 32, 40};
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(e[i].reg, regs[i]);
        EXPECT_EQ(e[i].e.Offset, offsets[i]);
    }
    EXPECT_EQ(s.declaration->StreamSize(0), 48u);
    EXPECT_EQ(s.vsConst[74][0], 3.0f);   // the declaration's constants are loaded with the shader
    // An FVF code takes the shader off.
    ASSERT_EQ(dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE), D3D_OK);
    EXPECT_EQ(s.vertexShader, nullptr);
    EXPECT_EQ(s.fvf, uint32_t(D3DFVF_XYZRHW | D3DFVF_DIFFUSE));
    ASSERT_EQ(dev->DeleteVertexShader(handle), D3D_OK);
    EXPECT_EQ(dev->SetVertexShader(handle), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->DeleteVertexShader(handle), D3DERR_INVALIDCALL);
    // A declaration inside the token stream is Direct3D 9's, not Direct3D 8's.
    const uint32_t withDcl[] = {0xFFFE0101, 31, 0x80000000u, Reg(1, 0, 0xF), 20, Reg(4, 0, 0xF), Reg(1, 0, 0xE4),
                                Reg(2, 0, 0xE4), 0x0000FFFF};
    EXPECT_EQ(dev->CreateVertexShader(decl, withDcl, &handle, 0), D3DERR_INVALIDCALL);
    const uint32_t badDecl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, 9), D3DVSD_END};
    EXPECT_EQ(dev->CreateVertexShader(badDecl, tokens, &handle, 0), D3DERR_INVALIDCALL);
    // Pixel shaders by handle, and their eight constants.
    const uint32_t ps[] = {0xFFFF0101, 66, Reg(3, 0, 0xF), 1, Reg(0, 0, 0xF), Reg(3, 0, 0xE4), 0x0000FFFF};
    uint32_t psHandle = 0;
    ASSERT_EQ(dev->CreatePixelShader(ps, &psHandle), D3D_OK);
    ASSERT_EQ(dev->SetPixelShader(psHandle), D3D_OK);
    EXPECT_NE(s.pixelShader, nullptr);
    const float c[4] = {1, 2, 3, 4};
    EXPECT_EQ(dev->SetPixelShaderConstant(7, c, 1), D3D_OK);
    EXPECT_EQ(dev->SetPixelShaderConstant(8, c, 1), D3DERR_INVALIDCALL);
    ASSERT_EQ(dev->DeletePixelShader(psHandle), D3D_OK);
    EXPECT_EQ(s.pixelShader, nullptr);
}

TEST_F(GfxD3D8Test, StreamsAndBaseVertex) {
    GfxDevice8* dev = Device8();
    GfxVertexBuffer* vb = nullptr;
    GfxIndexBuffer* ib = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(20 * 100, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb), D3D_OK);
    ASSERT_EQ(dev->CreateIndexBuffer(2 * 30, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
    uint8_t* bytes = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &bytes, 0), D3D_OK);   // the Direct3D 8 form
    bytes[0] = 1;
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    ASSERT_EQ(dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR), D3D_OK);
    ASSERT_EQ(dev->SetStreamSource(0, vb, 20), D3D_OK);
    ASSERT_EQ(dev->SetIndices(ib, 90), D3D_OK);
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 10, 0, 10), D3D_OK);
    EXPECT_EQ(dev->Core()->LastDraw().baseVertex, 90);
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 11, 0, 10), D3DERR_INVALIDCALL);
    ASSERT_EQ(dev->EndScene(), D3D_OK);
    vb->Release();
    ib->Release();
}

// The Direct3D 8 read-back path: CopyRects from the back buffer into an
// image surface; refused on a lost device and for formats that differ.
TEST_F(GfxD3D8Test, CopyRectsAndFrontBuffer) {
    GfxDevice8* dev = Device8();
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF208040, 1.0f, 0), D3D_OK);
    GfxSurface* back = nullptr;
    GfxSurface* image = nullptr;
    GfxSurface* wrong = nullptr;
    ASSERT_EQ(dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    ASSERT_EQ(dev->CreateImageSurface(640, 480, D3DFMT_X8R8G8B8, &image), D3D_OK);
    ASSERT_EQ(dev->CreateImageSurface(640, 480, D3DFMT_R5G6B5, &wrong), D3D_OK);
    ASSERT_EQ(dev->CopyRects(back, nullptr, 0, image, nullptr), D3D_OK);
    uint32_t px;
    memcpy(&px, image->Bits() + 100 * image->Pitch() + 100 * 4, 4);
    EXPECT_EQ(px, 0xFF208040u);
    EXPECT_EQ(dev->CopyRects(back, nullptr, 0, wrong, nullptr), D3DERR_INVALIDCALL);
    // One rectangle to a point.
    memset(image->Bits(), 0, image->Bytes());
    const GfxRect r = {10, 10, 20, 15};
    const GfxPoint at = {0, 0};
    ASSERT_EQ(dev->CopyRects(back, &r, 1, image, &at), D3D_OK);
    memcpy(&px, image->Bits() + 4 * image->Pitch() + 9 * 4, 4);
    EXPECT_EQ(px, 0xFF208040u);
    memcpy(&px, image->Bits() + 5 * image->Pitch(), 4);
    EXPECT_EQ(px, 0u);
    // The front buffer after a present.
    GfxSurface* front = nullptr;
    ASSERT_EQ(dev->CreateImageSurface(1024, 768, D3DFMT_A8R8G8B8, &front), D3D_OK);
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    GfxLog().Clear();
    ASSERT_EQ(dev->GetFrontBuffer(front), D3D_OK);
    EXPECT_EQ(GfxLog().Size(), 1u);
    EXPECT_EQ(GfxLog().Last().method, GfxMethod::GetFrontBuffer);
    memcpy(&px, front->Bits() + 479 * front->Pitch() + 639 * 4, 4);
    EXPECT_EQ(px, 0xFF208040u);
    memcpy(&px, front->Bits() + 480 * front->Pitch(), 4);
    EXPECT_EQ(px, 0u);   // beyond the window
    // Lost: the real code for both reads.
    dev->Core()->Lose();
    EXPECT_EQ(dev->CopyRects(back, nullptr, 0, image, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->GetFrontBuffer(front), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    back->Release();
    D3DPRESENT_PARAMETERS p = Windowed();
    EXPECT_EQ(dev->Reset(&p), D3D_OK);   // image surfaces are system memory: they stay
    EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
    image->Release();
    wrong->Release();
    front->Release();
}
