// The post-processing passes drawn through the Direct3D 9 back end and the
// OpenGL execution (headless): each pass's shaders from its built-in file,
// its constants from the manager (or, for the source sizes, as the pass
// draw sets them), over analytic source images. The picture read back is
// compared with the one tools/postfxref.py computes from the same images
// and the pass formulas (data/postfx_<case>.ppm).
#include <cmath>

#include "Engine/Dx/DdiFvf.h"
#include "Engine/Dx9/Dx9Draw.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/PostProc.h"
#include "PostProcGlPicture.h"
#include "Tests/Engine/Dx9/Dx9ShaderTestUtil.h"
#include "Tests/Engine/Dx9/Dx9TestEngine.h"

namespace {

// The source images; tools/postfxref.py draws the same ones.
struct Image {
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> argb;
};
uint8_t Byte(double v) { return uint8_t(std::lround(std::fmin(std::fmax(v, 0.0), 1.0) * 255)); }
uint32_t Rgb(double r, double g, double b) { return 0xFF000000u | Byte(r) << 16 | Byte(g) << 8 | Byte(b); }
// Dark grey with a bright square of a quarter of the side in the middle.
Image Square(uint32_t n) {
    Image im{n, n, {}};
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x) {
            const bool in = x >= 3 * n / 8 && x < 5 * n / 8 && y >= 3 * n / 8 && y < 5 * n / 8;
            im.argb.push_back(in ? Rgb(0.94, 0.94, 0.94) : Rgb(0.125, 0.125, 0.125));
        }
    return im;
}
// Red along x, green along y, blue on a square: smooth, so that the
// distortion's moved samples are compared away from sharp edges too.
Image Gradient(uint32_t n) {
    Image im{n, n, {}};
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x) {
            const bool in = x >= n / 4 && x < 3 * n / 4 && y >= n / 4 && y < 3 * n / 4;
            im.argb.push_back(Rgb((x + 0.5) / n, (y + 0.5) / n, in ? 0.75 : 0.25));
        }
    return im;
}
Image Black(uint32_t n) { return Image{n, n, std::vector<uint32_t>(size_t(n) * n, 0xFF000000u)}; }

struct PassEngine {
    std::map<uint32_t, Image> images;   // by texture id
    std::vector<uint32_t> textures;
    std::vector<uint16_t> indices = {0, 1, 2, 2, 1, 3};
    const float quad[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    static PassEngine*& Current() {
        static PassEngine* e = nullptr;
        return e;
    }
    static void Indices(uint32_t, uint32_t* count, const uint16_t** idx, uint32_t* referenced) {
        *count = 6;
        *idx = Current()->indices.data();
        *referenced = 4;
    }
    static void Vertices(uint32_t, uint32_t* count, const uint8_t** v, uint32_t* f) {
        *count = 4;
        *v = reinterpret_cast<const uint8_t*>(Current()->quad);
        *f = 0x1;
    }
    static void Convert(void* dst, uint32_t dstFvf, const void* src, uint32_t srcFvf, uint32_t count,
                        const GrTransMatrix*) {
        // The back end may ask for more than the position (a normal for
        // its vertex format): the position first, the rest zero.
        ASSERT_EQ(srcFvf, 0x1u);
        const uint32_t stride = DdiFvfSize(dstFvf);
        memset(dst, 0, size_t(count) * stride);
        for (uint32_t i = 0; i < count; ++i)
            memcpy(static_cast<uint8_t*>(dst) + size_t(i) * stride, static_cast<const float*>(src) + 3 * i, 12);
    }
    static const uint32_t* Textures(uint32_t, uint32_t* count) {
        *count = uint32_t(Current()->textures.size());
        return Current()->textures.data();
    }
    static void View(uint32_t, float v[16], float p[16], Vec3* eye) {
        for (int i = 0; i < 16; ++i) v[i] = p[i] = (i % 5 == 0) ? 1.f : 0.f;
        *eye = {0, 0, 0};
    }
    static const GrTransMatrix* Matrices(uint32_t, uint32_t) {
        static const float identity[13] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0};
        return reinterpret_cast<const GrTransMatrix*>(identity);
    }
    static void Blt(uint32_t id, void* pixels, const DdiTextureLevel* l) {
        const Image& im = Current()->images[id];
        for (uint32_t y = 0; y < im.h; ++y)
            memcpy(static_cast<uint8_t*>(pixels) + size_t(y) * l->pitch, &im.argb[size_t(y) * im.w], 4 * im.w);
    }
    static void LevelInfo(uint32_t id, uint32_t size[2], uint32_t* levels, uint32_t* flags) {
        const Image& im = Current()->images[id];
        size[0] = im.w, size[1] = im.h, *levels = 1, *flags = 0;
    }
};

struct Frame {
    std::vector<uint32_t> argb;
    uint32_t width = 0, height = 0;
};
Frame g_frame;
void OnReadBack(void*, uint32_t, const uint32_t*, const void* src, uint32_t format, const uint32_t* size,
                uint32_t pitch) {
    g_frame = Frame{};
    if (!src || format != 0) return;
    g_frame.width = size[0], g_frame.height = size[1];
    for (uint32_t y = 0; y < size[1]; ++y)
        for (uint32_t x = 0; x < size[0]; ++x) {
            uint32_t v;
            memcpy(&v, static_cast<const uint8_t*>(src) + size_t(y) * pitch + 4 * x, 4);
            g_frame.argb.push_back(v);
        }
}

// The constants in the order post-processing registers them.
const char* const kNames[] = {"BloomAmount", "BlurParams", "DistortAFT", "MotionBlur", "Levels",
                              "PostProcSaturation", "ScreenDimsInv", "PostProcTintColor", "PostProcTintColorComp",
                              "TransferAmount"};

class PostProcGl : public Dx9DeviceTest {
protected:
    void SetUp() override {
        Dx9DeviceTest::SetUp();
        PostProcManagerShutdown();
        PostProcManagerResetBase();
        GfxMachine machine = GfxMachineUsual();
        machine.adapters[0].caps.PixelShaderVersion = D3DPS_VERSION(2, 0);
        machine.adapters[0].caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
        UseMachine(machine);
        GfxSetExecution(GfxExecution::Headless);
        FakeEngine::Current() = &programs;
        PassEngine::Current() = &pass;
        for (const char* n : kNames) FakeEngine::MatConst(n, 1);
        programs.globals.assign(4 * std::size(kNames), 0.0f);
        programs.ids = {1, 2, 3, 4, 5, 6};
        FakeEngine::InstallPrograms(&table);
        table.GeosetGetIndices = PassEngine::Indices;
        table.GeosetGetVertices = PassEngine::Vertices;
        table.ConvertFvf = PassEngine::Convert;
        table.MaterialGetTextures = PassEngine::Textures;
        table.TransGetView = PassEngine::View;
        table.TransGetPartMatrices = PassEngine::Matrices;
        table.TextureBlt = PassEngine::Blt;
        table.TextureGetLevelInfo = PassEngine::LevelInfo;
        engine.Set(2, 9, 3);   // shader quality: high
    }
    void TearDown() override {
        Dx9DeviceTest::TearDown();
        PostProcManagerResetBase();
        FakeEngine::Current() = nullptr;
        PassEngine::Current() = nullptr;
    }
    void Constant(const char* name, const float v[4]) {
        for (size_t i = 0; i < std::size(kNames); ++i)
            if (!strcmp(kNames[i], name)) memcpy(&programs.globals[4 * i], v, 16);
    }
    // The manager's value of a constant, handed to the device.
    void FromManager(const char* name) {
        float v[4];
        ASSERT_TRUE(PostProcManagerConstant(name, v)) << name;
        Constant(name, v);
    }
    // Draws `which` with the given source images over a back buffer of
    // `size` cleared to `clear`, and reads the picture back.
    void Draw(uint32_t which, uint32_t size, const std::vector<Image>& sources, uint32_t clear = 0xFFFF0000) {
        engine.Set(2, 10, size);
        engine.Set(2, 11, size);
        uint32_t fileSize = 0;
        const uint8_t* file = PostProcPassFile(which, &fileSize);
        const uint8_t* chunk = GrMaterialFileFindChunk(fileSize, file, GR_AMAT_DX9S);
        ASSERT_NE(chunk, nullptr);
        programs.chunks[5].assign(chunk, file + fileSize);
        programs.programFlags[5] = 0x80000;
        pass.textures.clear();
        for (size_t i = 0; i < sources.size(); ++i) {
            const uint32_t id = 7 + uint32_t(i);
            pass.images[id] = sources[i];
            engine.textures[id] = Dx9FakeTexture{};
            engine.textures[id].width = sources[i].w;
            engine.textures[id].height = sources[i].h;
            pass.textures.push_back(id);
        }
        ASSERT_EQ(Create(0x2B8D | 0x1000), 0u);
        ASSERT_TRUE(GfxGlAttached(dev->d3dDevice)) << "no headless GL context";
        Dx9Words w = {16, DDI_DRAW_BATCH, 0xFF000000, 0};
        auto put = [&](const Dx9Words& r) { w.insert(w.end(), r.begin(), r.end()); };
        put(Dx9Rec(DDI_DRAW_PROGRAM, {5, 0x80000}));
        put(Dx9Rec(DDI_DRAW_TEXTURES, {40, Dx9F(1)}));
        put(Dx9Rec(DDI_DRAW_GEOSET, {1, 0, 10, 10, 1, 0, 0xFFFFFFFF, 1, 1, 0, 0}));
        w[3] = uint32_t(4 * w.size());
        ASSERT_EQ(Exec(Dx9Rec(DDI_CLEAR, {3, clear})), 0u);
        ASSERT_EQ(Exec(w), 0u);
        ASSERT_EQ(Dx9DrawLastBatch().draws, 1u);
        Present();
        ASSERT_EQ(Exec(Dx9Rec(DDI_READ_BACK, {Addr(reinterpret_cast<void*>(&OnReadBack)), 0, 0, 0, 0})), 0u);
        ASSERT_EQ(g_frame.width, size);
        ASSERT_EQ(g_frame.height, size);
    }
    // The picture against data/postfx_<name>.ppm, within `tolerance` / 255.
    void Compare(const char* name, int tolerance) {
        postfx::ComparePicture(name, g_frame.width, g_frame.height, g_frame.argb, tolerance);
    }

    FakeEngine programs;
    PassEngine pass;
};

// A bright square blooming: the scene with a bright square, and its
// quarter-size image, which the bloom pass spreads (bilinear) and adds.
TEST_F(PostProcGl, BloomAddsTheQuarterSizeImageOverTheScene) {
    PostProcManagerSetBase(0, 0.5f);
    PostProcManagerUpdate(0.1f);
    FromManager("BloomAmount");
    Draw(POSTPROC_PASS_BLOOM, 64, {Square(64), Square(16)});
    Compare("bloom", 3);
}

// The blur's two directions over a square: the five taps along x only,
// then along y only.
TEST_F(PostProcGl, BlurSpreadsAlongItsDirectionOnly) {
    const float params[4] = {1.0f / 16, 1.0f / 16, 0, 1};
    Constant("BlurParams", params);
    Draw(POSTPROC_PASS_BLUR_1, 16, {Square(16)});
    Compare("blur1", 3);
    Exec(Dx9Rec(DDI_DESTROY_DEVICE));
    created = false;
    Draw(POSTPROC_PASS_BLUR_2, 16, {Square(16)});
    Compare("blur2", 3);
}

// The downsample: each quarter-size pixel the mean of its 4 x 4 block.
TEST_F(PostProcGl, DownsampleTakesTheMeanOfEachBlock) {
    const float dims[4] = {1.0f / 64, 1.0f / 64, 0, 0};
    Constant("ScreenDimsInv", dims);
    // The source is 64 wide, the picture 16: a 4 x 4 block a pixel.
    Draw(POSTPROC_PASS_DOWNSAMPLE, 16, {Gradient(64)});
    Compare("downsample", 3);
}

// A tint with saturation, from the manager's base values.
TEST_F(PostProcGl, TintAndSaturationFromTheBaseValues) {
    PostProcManagerSetBaseTint(0xFF4080C0, 0.5f, 0.6f);
    PostProcManagerUpdate(0.1f);
    for (const char* n : {"BloomAmount", "PostProcSaturation", "PostProcTintColor", "PostProcTintColorComp"})
        FromManager(n);
    Draw(POSTPROC_PASS_BLOOM_TINT, 64, {Gradient(64), Black(64)});
    Compare("tint", 3);
}

// A known distortion: the manager faded in with amplitude 0.03, frequency 2
// and no phase motion; the sample moves by A sin(F pi v), A sin(F pi u).
TEST_F(PostProcGl, DistortionMovesTheSamplesByTheWave) {
    PostProcManagerFadeIn(0.05f);
    PostProcManagerSetBlurVector(0.03f, 2.0f, 0.0f);
    for (int i = 0; i < 400; ++i) PostProcManagerUpdate(0.05f);
    float v[4];
    ASSERT_TRUE(PostProcManagerConstant("DistortAFT", v));
    ASSERT_NEAR(v[0], 0.03f, 1e-5);
    ASSERT_NEAR(v[1], 2.0f * 3.1415927f, 1e-5);
    ASSERT_EQ(v[2], 0.0f);
    for (const char* n : {"BloomAmount", "PostProcSaturation", "PostProcTintColorComp", "DistortAFT"})
        FromManager(n);
    Draw(POSTPROC_PASS_BLOOM_TINT_DISTORT, 64, {Gradient(64), Black(64)});
    Compare("distort", 4);
}

// Motion blur: the previous frame, zoomed about the centre, blended over
// the frame at the blur's strength (the frame here: the clear colour).
TEST_F(PostProcGl, MotionBlurBlendsTheZoomedPreviousFrame) {
    PostProcManagerFadeIn(0.05f);
    PostProcManagerSetBlur(0.5f, 1.2f);
    for (int i = 0; i < 400; ++i) PostProcManagerUpdate(0.05f);
    float v[4];
    ASSERT_TRUE(PostProcManagerConstant("MotionBlur", v));
    ASSERT_NEAR(v[0], 0.1f, 1e-5);
    ASSERT_NEAR(v[1], 0.8f, 1e-5);
    ASSERT_NEAR(v[3], 0.5f, 1e-5);
    FromManager("MotionBlur");
    Draw(POSTPROC_PASS_MOTION_BLUR, 64, {Gradient(64)}, 0xFF800000);
    Compare("motionblur", 3);
}

}  // namespace
