// A lit, textured, fogged, alpha-blended scene drawn through the Direct3D 8
// face, saved as a TGA screenshot through the image library and compared
// with the picture tools/sceneref.py computes from the fixed-function
// formulas (data/scene_ref.ppm, and data/scene_mask.pgm for the pixels away
// from polygon edges); headless, and in a window on an X display (run under
// Xvfb by CTest).
#include "Tests/Platform/Gfx/GfxGlTestUtil.h"

#include "Base/rtl/Array.h"
#include "Engine/Img/ImgFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <fstream>
#include <iterator>

namespace {

constexpr uint32_t kW = 64, kH = 48;

struct LitVertex {
    float x, y, z, nx, ny, nz, u, v;
};

D3DMATRIX Identity() {
    D3DMATRIX m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
    return m;
}

// Perspective projection of Direct3D's row-vector form (left-handed).
D3DMATRIX Perspective(float fovY, float aspect, float zn, float zf) {
    D3DMATRIX m{};
    const float ys = 1.f / std::tan(fovY / 2), xs = ys / aspect;
    m.m[0][0] = xs;
    m.m[1][1] = ys;
    m.m[2][2] = zf / (zf - zn);
    m.m[2][3] = 1;
    m.m[3][2] = -zn * zf / (zf - zn);
    return m;
}

uint32_t FloatBits(float f) {
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

// Draws the scene: a checkered floor going into the fog, lit by a
// directional and a point light, with a half-transparent quad in front.
// tools/sceneref.py holds the same numbers.
void DrawScene(GfxDevice8* d) {
    GfxTexture* tex = nullptr;
    ASSERT_EQ(d->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
    D3DLOCKED_RECT r;
    ASSERT_EQ(tex->LockRect(0, &r, nullptr, 0), D3D_OK);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(r.pBits) + y * r.Pitch)[x] =
                ((x ^ y) & 1) ? 0xFFE0C080 : 0xFF406080;
    ASSERT_EQ(tex->UnlockRect(0), D3D_OK);

    const D3DMATRIX id = Identity(), proj = Perspective(1.0f, float(kW) / kH, 0.5f, 50.f);
    ASSERT_EQ(d->SetTransform(D3DTS_WORLD, &id), D3D_OK);
    ASSERT_EQ(d->SetTransform(D3DTS_VIEW, &id), D3D_OK);
    ASSERT_EQ(d->SetTransform(D3DTS_PROJECTION, &proj), D3D_OK);
    D3DMATERIAL8 mat{};
    mat.Diffuse = {1, 1, 1, 1};
    mat.Ambient = {0.3f, 0.3f, 0.3f, 1};
    mat.Specular = {0.5f, 0.5f, 0.5f, 1};
    mat.Power = 8;
    ASSERT_EQ(d->SetMaterial(&mat), D3D_OK);
    D3DLIGHT8 sun{};
    sun.Type = D3DLIGHT_DIRECTIONAL;
    sun.Diffuse = {0.8f, 0.8f, 0.7f, 1};
    sun.Direction = {0.3f, -1.f, 0.5f};
    D3DLIGHT8 lamp{};
    lamp.Type = D3DLIGHT_POINT;
    lamp.Diffuse = {0.2f, 0.6f, 1.0f, 1};
    lamp.Specular = {1, 1, 1, 1};
    lamp.Position = {1.5f, 0.f, 4.f};
    lamp.Range = 10;
    lamp.Attenuation0 = 0.2f;
    lamp.Attenuation1 = 0.2f;
    ASSERT_EQ(d->SetLight(0, &sun), D3D_OK);
    ASSERT_EQ(d->SetLight(1, &lamp), D3D_OK);
    ASSERT_EQ(d->LightEnable(0, 1), D3D_OK);
    ASSERT_EQ(d->LightEnable(1, 1), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRS_LIGHTING, 1), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRS_SPECULARENABLE, 1), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRS_AMBIENT, 0xFF202020), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRS_FOGENABLE, 1), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRS_FOGCOLOR, 0xFF8090A0), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRS_FOGSTART, FloatBits(3.f)), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRS_FOGEND, FloatBits(14.f)), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    ASSERT_EQ(d->SetTexture(0, tex), D3D_OK);
    ASSERT_EQ(d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR), D3D_OK);
    ASSERT_EQ(d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR), D3D_OK);

    ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF8090A0, 1, 0), D3D_OK);
    ASSERT_EQ(d->BeginScene(), D3D_OK);
    const uint32_t fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
    ASSERT_EQ(d->SetVertexShader(fvf), D3D_OK);
    const LitVertex floor[4] = {{-4, -1, 1, 0, 1, 0, 0, 0}, {4, -1, 1, 0, 1, 0, 4, 0},
                                {-4, -1, 16, 0, 1, 0, 0, 8}, {4, -1, 16, 0, 1, 0, 4, 8}};
    ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, floor, sizeof(LitVertex)), D3D_OK);
    // The half-transparent pane: diffuse alpha from the material.
    mat.Diffuse = {1, 0.4f, 0.2f, 0.5f};
    ASSERT_EQ(d->SetMaterial(&mat), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRS_SRCBLEND, 5), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRS_DESTBLEND, 6), D3D_OK);
    ASSERT_EQ(d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2), D3D_OK);
    ASSERT_EQ(d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE), D3D_OK);
    const LitVertex pane[4] = {{-1.5f, -0.8f, 3, 0, 0, -1, 0, 0}, {0.5f, -0.8f, 3, 0, 0, -1, 1, 0},
                               {-1.5f, 1.2f, 3, 0, 0, -1, 0, 1}, {0.5f, 1.2f, 3, 0, 0, -1, 1, 1}};
    ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, pane, sizeof(LitVertex)), D3D_OK);
    ASSERT_EQ(d->EndScene(), D3D_OK);
    ASSERT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_EQ(d->SetTexture(0, nullptr), D3D_OK);
    tex->Release();
}

// The presented picture, read back through the Direct3D 8 front buffer call.
std::vector<uint32_t> FrontPixels(GfxDevice8* d) {
    D3DDISPLAYMODE mode;
    EXPECT_EQ(d->GetDisplayMode(&mode), D3D_OK);
    GfxSurface* s = nullptr;
    EXPECT_EQ(d->CreateImageSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8, &s), D3D_OK);
    EXPECT_EQ(d->GetFrontBuffer(s), D3D_OK);
    std::vector<uint32_t> px(kW * kH);
    for (uint32_t y = 0; y < kH; ++y) memcpy(&px[y * kW], s->Bits() + y * s->Pitch(), kW * 4);
    s->Release();
    return px;
}

// The screenshot as the image library writes it (TGA, "ARGB 8888"; the
// library's levels run bottom row first, the surface's top row first).
std::vector<uint8_t> Screenshot(const std::vector<uint32_t>& px) {
    const ImgSize size{kW, kH};
    ImgLevels* levels = ImgMemAlloc(IMG_FMT_ARGB8888, size, 1, nullptr);
    for (uint32_t y = 0; y < kH; ++y) memcpy(levels[0] + (kH - 1 - y) * kW * 4, &px[y * kW], kW * 4);
    Array<uint8_t> file;
    EXPECT_TRUE(ImgFileEncode(&file, u"tga", levels, nullptr, IMG_FMT_ARGB8888, size, 1));
    std::vector<uint8_t> out(file.data, file.data + file.count);
    ImgMemFree(levels);
    return out;
}

std::vector<uint32_t> DecodeTga(const std::vector<uint8_t>& bytes) {
    ImgFormat f;
    ImgSize size;
    uint32_t count;
    ImgLevels* levels = ImgFileDecode(bytes.data(), uint32_t(bytes.size()), nullptr, &f, &size, &count);
    EXPECT_NE(levels, nullptr);
    std::vector<uint32_t> px;
    if (!levels) return px;
    EXPECT_EQ(size.width, kW);
    EXPECT_EQ(size.height, kH);
    px.resize(size_t(size.width) * size.height);
    if (f == IMG_FMT_ARGB8888 || f == IMG_FMT_XRGB8888)
        for (uint32_t y = 0; y < size.height; ++y)
            memcpy(&px[y * size.width], levels[0] + (size.height - 1 - y) * size.width * 4, size.width * 4);
    ImgMemFree(levels);
    return px;
}

const std::string kData = VY_SOURCE_DIR "/Tests/Platform/Gfx/data/";

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The pixels of a binary Netpbm file ("P6" colour or "P5" grey, maximum 255).
bool ReadNetpbm(const std::vector<uint8_t>& file, const char* magic, uint32_t* w, uint32_t* h, const uint8_t** pixels) {
    const std::string head(file.begin(), file.begin() + std::min<size_t>(file.size(), 32));
    unsigned width = 0, height = 0, max = 0;
    int used = 0;
    if (head.compare(0, 2, magic) != 0 || sscanf(head.c_str() + 2, " %u %u %u%n", &width, &height, &max, &used) != 3 ||
        max != 255)
        return false;
    const size_t at = 2 + size_t(used) + 1, channels = magic[1] == '6' ? 3 : 1;
    if (file.size() != at + size_t(width) * height * channels) return false;
    *w = width;
    *h = height;
    *pixels = file.data() + at;
    return true;
}

// Compares the screenshot, read back through the image library, with the
// computed picture: every pixel away from the edges within 3 steps.
void CompareWithReference(const std::vector<uint32_t>& px) {
    const std::vector<uint8_t> shot = Screenshot(px);
    ASSERT_FALSE(shot.empty());
    const std::vector<uint32_t> got = DecodeTga(shot);
    ASSERT_EQ(got.size(), size_t(kW) * kH);
    const std::vector<uint8_t> ref = ReadAll(kData + "scene_ref.ppm"), mask = ReadAll(kData + "scene_mask.pgm");
    uint32_t w = 0, h = 0, mw = 0, mh = 0;
    const uint8_t *rgb = nullptr, *m = nullptr;
    ASSERT_TRUE(ReadNetpbm(ref, "P6", &w, &h, &rgb));
    ASSERT_TRUE(ReadNetpbm(mask, "P5", &mw, &mh, &m));
    ASSERT_TRUE(w == kW && h == kH && mw == kW && mh == kH);
    uint32_t compared = 0, bad = 0;
    for (uint32_t i = 0; i < kW * kH; ++i) {
        if (!m[i]) continue;
        ++compared;
        const uint32_t want = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
        if (!GfxGlTest::NearRgb(got[i], want, 3) && bad++ < 8)
            ADD_FAILURE() << "pixel " << i % kW << "," << i / kW << ": " << std::hex << (got[i] & 0xFFFFFF)
                          << " against " << want;
    }
    EXPECT_GT(compared, kW * kH / 2);
    EXPECT_EQ(bad, 0u) << "of " << compared << " pixels";
}

TEST_F(GfxGlTest, SceneThroughDirect3D8MatchesReference) {
    GfxDevice8* d = GlDevice8(kW, kH);
    ASSERT_NE(d, nullptr);
    DrawScene(d);
    CompareWithReference(FrontPixels(d));
}

// The same scene in a window (CTest runs this under Xvfb); the picture that
// reaches the front buffer is compared with the same reference.
TEST_F(GfxGlTest, CTEST_SceneInWindow) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "no X display: run under xvfb-run";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    GfxDevice8* d = Device8(D3DCREATE_HARDWARE_VERTEXPROCESSING, Windowed(kW, kH));
    ASSERT_NE(d, nullptr);
    std::string why;
    ASSERT_TRUE(GfxGlAttach(d->Core(), GfxExecution::Window, &why)) << why;
    DrawScene(d);
    CompareWithReference(FrontPixels(d));
}

}  // namespace
