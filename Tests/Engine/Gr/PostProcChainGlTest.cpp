// Post-processing driven as the game view drives it, on a headless Direct3D
// 9 device executed on OpenGL: the manager initialised on the device, its
// values set and faded, a scene rendered through PostProcManagerRender (the
// scene into the full-size target, the downsample and blurs through the
// quarter-size targets, the final pass onto the back buffer) and the frame
// read back. tools/postfxref.py evaluates the same chain with numpy
// (data/postfx_chain_<case>.ppm).
#include <gtest/gtest.h>

#include <vector>

#include "Base/rtl/Handle.h"
#include "Engine/Dx9/Dx9Bind.h"
#include "Engine/Dx9/Dx9Dev.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Gr/PostProc.h"
#include "Engine/Img/ImgFmt.h"
#include "Engine/Img/ImgMem.h"
#include "Platform/Gfx/GfxGl.h"
#include "Platform/Gfx/GfxLog.h"
#include "Platform/Gfx/GfxMachine.h"
#include "PostProcGlPicture.h"

namespace {

// The scene of tools/postfxref.py (BACKGROUND, SCENE_COLOUR,
// SECOND_COLOUR): rectangles in the screen-space view, whose y runs up.
constexpr uint32_t kSize = 64;
constexpr uint32_t kBackground = 0xFF182030;
constexpr uint32_t kSceneColour = 0xFFB08050;
constexpr uint32_t kSecondColour = 0xFF3060C0;
const float kSceneRect[4] = {0.125f, 0.25f, 0.5f, 0.5f};
const float kSecondRect[4] = {0.625f, 0.625f, 0.875f, 0.75f};

// An opaque rectangle of one colour (an uncompressed texture, so that the
// colour reaches the frame exactly).
HGrModel Rectangle(const float rect[4], uint32_t colour) {
    const ImgSize size{4, 4};
    ImgLevels* img = ImgMemAlloc(IMG_FMT_ARGB8888, size, 1, nullptr);
    for (uint32_t i = 0; i < 16; ++i) reinterpret_cast<uint32_t*>(img[0])[i] = colour;
    HGrTexture texture = GrTextureCreate(img, IMG_FMT_ARGB8888, size, 1, GR_TEXTURE_ADOPT);
    const int32_t op = 0;
    const uint32_t stageFlags = 0;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &stageFlags, nullptr, nullptr, 0, 0);
    HGrModel model = GrBuildQuadModel(rect, 0, 0, material);
    GrModelSetView(model);
    GrModelSetTransform(model, 0);
    HandleClose(material);
    HandleClose(texture);
    return model;
}

class PostProcChainGl : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        GfxMachine machine = GfxMachineUsual();
        machine.adapters[0].caps.PixelShaderVersion = pixelShaders;
        machine.adapters[0].caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
        GfxSetMachine(machine);
        GfxSetExecution(GfxExecution::Headless);
        GfxLog().SetEnabled(false);
        Dx9WindowSetMonitor(&monitor, &monitor);
        device = GrDeviceCreate(DDI_BACKEND_DX9, 0, nullptr);
        ASSERT_NE(device, nullptr);
        GrDeviceSetActivePropSet(device, 2);
        GrDeviceSetProp(device, 2, 10, kSize);
        GrDeviceSetProp(device, 2, 11, kSize);
        GrDeviceSetProp(device, 2, 9, 3);  // shader quality: high
        ASSERT_NE(GrDeviceValidate(device), 0u);

        PostProcManagerShutdown();
        PostProcManagerInit();
        if (pixelShaders >= D3DPS_VERSION(2, 0)) {
            ASSERT_EQ(PostProcManagerGetState().enabledMask, 0xFFFFFFFFu) << "the device cannot post-process";
        }
        // The screen-space view the scene is drawn in.
        GrTransIdentity(GR_STACK_MODEL);
        GrTransIdentity(GR_STACK_PROJECTION);
        GrTransIdentity(GR_STACK_VIEW);
        GrTransOrtho(GR_STACK_PROJECTION, GrRect{0, 0, 1, 1}, 1.0f);
        scene = Rectangle(kSceneRect, kSceneColour);
        second = Rectangle(kSecondRect, kSecondColour);
    }
    void TearDown() override {
        PostProcManagerShutdown();
        PostProcManagerFadeOut(0);
        PostProcManagerUpdate(0);
        if (scene) HandleClose(scene);
        if (second) HandleClose(second);
        if (device) HandleClose(device);
        Dx9WindowSetMonitor(nullptr, nullptr);
        Dx9BindShutdown();
        GrSelectBackendForget();
        GfxClearExecutionSetting();
        GfxSetMachine(GfxMachineUsual());
    }
    // One frame of the game view: the scene (and the second list) through
    // the manager, the picture read back before the frame ends.
    std::vector<uint32_t> Frame(bool withSecond) {
        PostProcManagerRender(1, &scene, withSecond ? 1 : 0, withSecond ? &second : nullptr, 1, kBackground);
        std::vector<uint32_t> argb(size_t(kSize) * kSize);
        const uint32_t size[2] = {kSize, kSize};
        EXPECT_EQ(GrDeviceReadPixels(device, IMG_FMT_ARGB8888, size, argb.data()), 1u);
        GrDeviceEndFrame(device);
        return argb;
    }
    void Compare(const char* name, const std::vector<uint32_t>& frame) {
        int largest = 0;
        postfx::ComparePicture(name, kSize, kSize, frame, 3, &largest);
        RecordProperty(std::string(name) + ".largestDifference", largest);
    }

    uint32_t pixelShaders = D3DPS_VERSION(2, 0);
    GfxRect monitor{0, 0, 1024, 768};
    HGrDevice device = nullptr;
    HGrModel scene = nullptr, second = nullptr;
};

// A bright rectangle blooms at full and at half strength. The second frame
// reuses the targets and the cached pass models and must look the same.
TEST_F(PostProcChainGl, ABrightRectangleBloomsAtFullAndHalfStrength) {
    const struct {
        const char* picture;
        uint32_t half;
    } cases[] = {{"chain_bloom", 0}, {"chain_bloomhalf", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        PostProcManagerSetBase(c.half, 0.5f);
        PostProcManagerUpdate(0.1f);
        ASSERT_EQ(PostProcManagerGetState().passesNeeded, uint32_t(POSTPROC_BLOOM));
        for (int frame = 0; frame < 2; ++frame) Compare(c.picture, Frame(false));
    }
}

// A tint faded in over a low bloom: the tint and saturation the manager's
// springs settle on, drawn by the bloom-and-tint pass.
TEST_F(PostProcChainGl, AFadedInTintColoursTheFrame) {
    PostProcManagerSetBase(0, 0.25f);
    PostProcManagerFadeIn(0.05f);
    PostProcManagerSetTint(0xFF4080C0, 0.5f, 0.6f);
    for (int i = 0; i < 400; ++i) PostProcManagerUpdate(0.05f);
    const PostProcManagerState& s = PostProcManagerGetState();
    ASSERT_EQ(s.passesNeeded, uint32_t(POSTPROC_BLOOM | POSTPROC_TINT));
    ASSERT_NEAR(s.tintOut[0], 0.5f, 1e-5);
    ASSERT_NEAR(s.tintOut[1], 0.6f, 1e-5);
    ASSERT_NEAR(s.bloomOut, 0.25f, 1e-6);
    Compare("chain_tint", Frame(false));
}

// Motion blur after a bloom frame: the bloom frame leaves the scene in the
// full-size target, the first blurred frame blends it (zoomed) over the
// scene on the back buffer, and each blurred frame is copied into the
// target for the next one.
TEST_F(PostProcChainGl, MotionBlurBlendsThePreviousFrameOverTheScene) {
    PostProcManagerSetBase(0, 0.5f);
    PostProcManagerUpdate(0.1f);
    Frame(false);
    PostProcManagerSetBase(0, 0);
    PostProcManagerFadeIn(0.05f);
    PostProcManagerSetBlur(0.5f, 1.2f);
    for (int i = 0; i < 400; ++i) PostProcManagerUpdate(0.05f);
    ASSERT_EQ(PostProcManagerGetState().passesNeeded, uint32_t(POSTPROC_MOTION_BLUR));
    float v[4];
    ASSERT_TRUE(PostProcManagerConstant("MotionBlur", v));
    ASSERT_NEAR(v[0], 0.1f, 1e-5);
    ASSERT_NEAR(v[3], 0.5f, 1e-5);
    Compare("chain_motionblur1", Frame(false));
    Compare("chain_motionblur2", Frame(false));
}

// Without an effect but with a second list (the distortion group's
// trigger), the scene goes through its target and the copy pass, and the
// second list is drawn over it on the back buffer.
TEST_F(PostProcChainGl, ASecondListCopiesTheSceneAndDrawsOverIt) {
    PostProcManagerUpdate(0.1f);
    ASSERT_EQ(PostProcManagerGetState().passesNeeded, 0u);
    Compare("chain_copy", Frame(true));
}

// A device with render-target textures but pixel shaders 1.1 runs none of
// the passes (each is a pixel shader 2.0 program): it renders plainly, the
// scene's clear colour brightened by the overlay (modulate 2x by 143 of the
// half flag's bloom base 0.5), where the pass chain left the frame black.
class PostProcChainGlShaders11 : public PostProcChainGl {
public:
    PostProcChainGlShaders11() { pixelShaders = D3DPS_VERSION(1, 1); }
};

TEST_F(PostProcChainGlShaders11, AnEmptySceneShowsTheBrightenedClearColour) {
    EXPECT_EQ(PostProcManagerGetState().enabledMask, 0u);
    PostProcManagerSetBase(1, 0.5f);
    PostProcManagerUpdate(0.1f);
    for (int frame = 0; frame < 2; ++frame) {
        PostProcManagerRender(0, nullptr, 0, nullptr, 1, 0xFF231511u);
        std::vector<uint32_t> argb(size_t(kSize) * kSize);
        const uint32_t size[2] = {kSize, kSize};
        ASSERT_EQ(GrDeviceReadPixels(device, IMG_FMT_ARGB8888, size, argb.data()), 1u);
        GrDeviceEndFrame(device);
        const int want[3] = {0x23 * 2 * 143 / 255, 0x15 * 2 * 143 / 255, 0x11 * 2 * 143 / 255};
        for (size_t i : {size_t(0), argb.size() / 2 + kSize / 2, argb.size() - 1})
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(int(argb[i] >> (16 - 8 * c) & 0xFF), want[c], 1) << "pixel " << i << " channel " << c;
    }
}

}  // namespace
