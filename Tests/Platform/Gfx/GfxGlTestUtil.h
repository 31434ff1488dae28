// Shared set-up of the OpenGL executor tests: a headless device (EGL
// surfaceless) whose pictures are read back pixel by pixel. A machine without
// a GL context fails the test at once with the reason.
#pragma once

#include "Base/rtl/Log.h"
#include "Platform/Gfx/GfxD3D8.h"
#include "Platform/Gfx/GfxGl.h"
#include "Tests/Platform/Gfx/GfxTestUtil.h"

#include <cmath>
#include <cstring>
#include <vector>

struct GfxRhwVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};
constexpr uint32_t kRhwFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

class GfxGlTest : public GfxTest {
protected:
    // Errors the executor logs (a program that does not compile, ...) fail the test.
    static void Sink(int32_t level, const char16_t* text) {
        if (level < 2 || !text) return;
        std::string s;
        for (const char16_t* p = text; *p; ++p) s += char(*p < 128 ? *p : '?');
        if (s.rfind("Gfx:", 0) == 0) ADD_FAILURE() << s;
    }
    void SetUp() override {
        GfxTest::SetUp();
        LogAddSink(Sink);
    }
    void TearDown() override {
        GfxTest::TearDown();
        LogRemoveSink(Sink);
    }
    // A headless Direct3D 9 device of w x h with an executor attached.
    GfxDevice* GlDevice9(uint32_t w = 16, uint32_t h = 16, D3DFORMAT depth = D3DFMT_D24S8) {
        GfxDevice* d = Device9(D3DCREATE_HARDWARE_VERTEXPROCESSING, Windowed(w, h, depth));
        std::string why;
        if (!d || !GfxGlAttach(d, GfxExecution::Headless, &why)) {
            ADD_FAILURE() << "no headless OpenGL context: " << why;
            return nullptr;
        }
        return d;
    }
    GfxDevice8* GlDevice8(uint32_t w = 16, uint32_t h = 16, D3DFORMAT depth = D3DFMT_D24S8) {
        GfxDevice8* d = Device8(D3DCREATE_HARDWARE_VERTEXPROCESSING, Windowed(w, h, depth));
        std::string why;
        if (!d || !GfxGlAttach(d->Core(), GfxExecution::Headless, &why)) {
            ADD_FAILURE() << "no headless OpenGL context: " << why;
            return nullptr;
        }
        return d;
    }
    // An n x 1 float render target made current, and the system-memory
    // surface its pixels are copied into for reading.
    static bool FloatRowTarget(GfxDevice* d, uint32_t n, GfxSurface** target, GfxSurface** copy) {
        return d->CreateRenderTarget(n, 1, D3DFMT_A32B32G32R32F, D3DMULTISAMPLE_NONE, 0, 0, target, nullptr) == D3D_OK &&
               d->CreateOffscreenPlainSurface(n, 1, D3DFMT_A32B32G32R32F, D3DPOOL_SYSTEMMEM, copy, nullptr) == D3D_OK &&
               d->SetRenderTarget(0, *target) == D3D_OK;
    }
    // The back buffer as A8R8G8B8 words.
    static std::vector<uint32_t> Pixels(GfxDevice* d) {
        std::vector<uint32_t> px;
        GfxSurface* back = nullptr;
        EXPECT_EQ(d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
        EXPECT_TRUE(GfxReadPixels(d, back, &px));
        back->Release();
        return px;
    }
    // A screen-aligned quad covering pixels [x0, x1) x [y0, y1) with the
    // texture rectangle [u0, u1] x [v0, v1] (Direct3D's -0.5 puts texel
    // centres on pixel centres).
    static void Quad(GfxDevice* d, float x0, float y0, float x1, float y1, D3DCOLOR c, float u0 = 0, float v0 = 0,
                     float u1 = 1, float v1 = 1, float z = 0.5f) {
        const GfxRhwVertex q[4] = {{x0 - 0.5f, y0 - 0.5f, z, 1, c, u0, v0},
                                   {x1 - 0.5f, y0 - 0.5f, z, 1, c, u1, v0},
                                   {x0 - 0.5f, y1 - 0.5f, z, 1, c, u0, v1},
                                   {x1 - 0.5f, y1 - 0.5f, z, 1, c, u1, v1}};
        EXPECT_EQ(d->SetFVF(kRhwFvf), D3D_OK);
        EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(GfxRhwVertex)), D3D_OK);
    }
    // A texture of A8R8G8B8 texels.
    static GfxTexture* Texture(GfxDevice* d, uint32_t w, uint32_t h, const std::vector<uint32_t>& texels) {
        GfxTexture* t = nullptr;
        EXPECT_EQ(d->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
        D3DLOCKED_RECT r;
        EXPECT_EQ(t->LockRect(0, &r, nullptr, 0), D3D_OK);
        for (uint32_t y = 0; y < h; ++y) memcpy(static_cast<uint8_t*>(r.pBits) + y * r.Pitch, &texels[y * w], w * 4);
        EXPECT_EQ(t->UnlockRect(0), D3D_OK);
        return t;
    }
public:
    // Channel-wise comparison within a tolerance (0..255 steps).
    static bool Near(uint32_t a, uint32_t b, int tol = 2, bool alpha = false) {
        for (int s = alpha ? 0 : 8; s < 32; s += 8) {
            if (s == 24 && !alpha) continue;
            if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > tol) return false;
        }
        return true;
    }
    static bool NearRgb(uint32_t a, uint32_t b, int tol = 2) {
        for (int s = 0; s < 24; s += 8)
            if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > tol) return false;
        return true;
    }

protected:
};
