// The device states a frame's looks draw with: every frame model writes
// colour (not only alpha), takes its part colour (the frame's opacity) as
// the constant colour its stage modulates by, and an outline draws its
// edges in wireframe. Read from the platform's call log of a headless
// Direct3D 8 device while the frame system draws.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "Engine/Frame/FrInternal.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Gr/GrMaterial.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/FrameShot.h"

using namespace frtest;

namespace {

// The render states in force at a draw.
struct DrawStates {
    uint32_t colourWrites, fillMode, textureFactor;
};

// A 4 x 4 uncompressed 32-bit TGA of one opaque colour.
void WriteTga(const std::string& path, uint32_t argb) {
    std::ofstream out(path, std::ios::binary);
    const unsigned char head[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 32, 0x28};
    out.write(reinterpret_cast<const char*>(head), sizeof head);
    for (int i = 0; i < 16; ++i) {
        const unsigned char px[4] = {uint8_t(argb), uint8_t(argb >> 8), uint8_t(argb >> 16), 0xFF};
        out.write(reinterpret_cast<const char*>(px), 4);
    }
}

class FrLookState : public CycleTest {
protected:
    std::unique_ptr<HeadlessDevice> real;
    std::string dir;
    std::u16string image;

    HandleRecord* OpenDevice() override {
        real = std::make_unique<HeadlessDevice>(256, 256);
        GfxLog().Clear();
        GfxLog().SetEnabled(true);
        return real->handle;
    }
    void CloseDevice() override {
        FrameFlushImageCache();
        GfxLog().SetEnabled(false);
        real.reset();
    }
    void SetUp() override {
        char tmp[] = "/tmp/frlook-XXXXXX";
        ASSERT_NE(mkdtemp(tmp), nullptr);
        dir = tmp;
        const std::string path = dir + "/grey.tga";
        WriteTga(path, 0xFF808080u);
        image.assign(path.begin(), path.end());
        CycleTest::SetUp();
    }
    void TearDown() override {
        CycleTest::TearDown();
        std::remove((dir + "/grey.tga").c_str());
        rmdir(dir.c_str());
    }
    // Frames until the image file's texture is in (it loads in the
    // background), then one more; the states of that frame's last draw.
    DrawStates DrawnStates() {
        HGrMaterial probe = FrameModelFileMaterial(image.c_str(), 7, 0);
        int frames = 0;
        for (; frames < 100 && !GrMaterialIsLoaded(probe); ++frames) Tick(20);
        HandleClose(probe);
        EXPECT_LT(frames, 100) << "the image file never loaded";
        Tick(20);
        // Replayed from the device's defaults (the back end sets a state
        // only when it changes, so the whole log counts).
        DrawStates now{15, 3, 0xFFFFFFFFu}, last{0, 0, 0};
        bool drawn = false;
        for (uint32_t i = 0; i < GfxLog().Size(); ++i) {
            const GfxCall& c = GfxLog().At(i);
            if (c.face != 8) continue;
            if (c.method == GfxMethod::SetRenderState) {
                if (c.arg[0] == D3DRS_COLORWRITEENABLE) now.colourWrites = uint32_t(c.arg[1]);
                if (c.arg[0] == D3DRS_FILLMODE) now.fillMode = uint32_t(c.arg[1]);
                if (c.arg[0] == D3DRS_TEXTUREFACTOR) now.textureFactor = uint32_t(c.arg[1]);
            } else if (c.method == GfxMethod::DrawIndexedPrimitive || c.method == GfxMethod::DrawPrimitive) {
                last = now;
                drawn = true;
            }
        }
        EXPECT_TRUE(drawn) << "nothing drawn";
        return last;
    }
};

TEST_F(FrLookState, FrameModelsWriteColourTakeTheFramesOpacityAndOutlinesDrawInWireframe) {
    const uint32_t whole[4] = {0, 0, 4, 4};
    const float borders[4] = {1, 1, 1, 1};
    struct Case {
        const char* what;
        std::function<void(FrameId, FrameContentRecord*)> add;
        float opacity;
        DrawStates want;
    };
    // Each its own opacity: the back end sets the constant colour only when
    // it changes.
    const Case cases[] = {
        {"image file",
         [&](FrameId f, FrameContentRecord* c) {
             FrameAddImageFile(f, {0, 0, c->width, c->height}, image.c_str(), {4, 4}, whole, 7, 0, 0, nullptr);
         },
         0.5f, {15, 3, 0x80FFFFFFu}},
        {"border image",
         [&](FrameId f, FrameContentRecord* c) {
             FrameAddBorderImage(f, {0, 0, c->width, c->height}, borders, image.c_str(), {4, 4}, 7, 0, 0, nullptr);
         },
         0.25f, {15, 3, 0x40FFFFFFu}},
        {"outline",
         [](FrameId f, FrameContentRecord* c) {
             FrameAddOutline(f, {0, 0, c->width, c->height}, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, nullptr);
         },
         0.75f, {15, 2, 0xBFFFFFFFu}},
    };
    for (const Case& k : cases) {
        const FrameId f = Box(k.what, 0, 20, 20, 100, 60);
        On(f, FRAME_MSG_PAINT, [&k](FrameMsgRecord* r, uintptr_t w, uintptr_t) -> uint32_t {
            auto* c = reinterpret_cast<FrameContentRecord*>(w);
            if (c->layers & 1u) k.add(r->frame, c);
            return 0;
        });
        FrameInvalidateLayers(f, 0xFFFFFFFFu);
        FrameSetAlpha(f, k.opacity);
        const DrawStates got = DrawnStates();
        EXPECT_EQ(got.colourWrites, k.want.colourWrites) << k.what;
        EXPECT_EQ(got.fillMode, k.want.fillMode) << k.what;
        EXPECT_EQ(got.textureFactor, k.want.textureFactor) << std::hex << k.what;
        FrameDestroy(f);
    }
}

// The darkening backdrop of a modal frame reaches its alpha of 51 through
// the constant colour too.
TEST_F(FrLookState, AModalBackdropDrawsWithItsRisingAlpha) {
    Box("dialog", 0, 20, 20, 100, 60, FRAME_STYLE_MODAL);
    for (int i = 0; i < 6; ++i) Tick(50);
    const DrawStates got = DrawnStates();
    EXPECT_EQ(got.colourWrites, 15u);
    EXPECT_EQ(got.textureFactor >> 24, 51u);
}

// The stage word a caller gives an image file: the part colour's alpha is
// modulated in unless the caller names the alpha-blend source op, which
// excludes it (adding it then would make a stage the engine refuses).
TEST_F(FrLookState, ACallersStageWordKeepsItsOwnSourceOp) {
    struct Case {
        const char* what;
        uint32_t stageFlags;
        bool readsConstant;
    };
    const Case cases[] = {
        {"none", 0, true},
        {"colour by the constant too", 0x1A, true},
        {"alpha blend", 0x100000, false},
    };
    for (const Case& c : cases) {
        HGrMaterial m = FrameModelFileMaterial(image.c_str(), 7, c.stageFlags);
        ASSERT_NE(m, nullptr) << c.what;
        GrMaterialDrawInfo info{};
        GrMaterialGetDrawInfo(GrMaterialFromHandle(m), &info);
        EXPECT_EQ(info.materialFlags, FRAME_MODEL_MATERIAL_FLAGS) << c.what;
        EXPECT_EQ((info.programFlags & 0x20000) != 0, c.readsConstant) << c.what;
        EXPECT_EQ(info.programFlags & 0x40, 0u) << c.what;  // never alpha-only writes
        HandleClose(m);
    }
}

}  // namespace
