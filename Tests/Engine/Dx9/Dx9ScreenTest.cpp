// Screen state through the OpenGL execution, read back pixel by pixel:
// clears, viewport fractions, render-to-texture with and without depth, the
// read-back of a known pattern and of a failed lock; and the fog, haze,
// gamma, clip plane and light parameters.
#include "Tests/Engine/Dx9/Dx9TestEngine.h"

#include <cmath>

#include "Engine/Dx9/Dx9Tex.h"

namespace {

// Sends command records to a small headless device and checks what comes back, either as pixels or
// as device fields and logged driver calls. The pixel path runs from Exec through the read-back
// command to a callback, which copies the current target into one global picture that the
// assertions then read. That picture is shared and replaced whole by each callback, so a test must
// look at it before the next read-back. Read-back follows whichever render target is set, so the
// order of target, clear and read-back commands decides whose pixels are compared.
struct Picture {
    bool                  called = false;
    bool                  pixels = false;
    // 99 is not a format the tests expect, so an untouched picture cannot pass for format 0.
    uint32_t              format = 99, width = 0, height = 0, pitch = 0;
    std::vector<uint32_t> argb;  // 32-bit formats
};
Picture g_pic;

// A null src is how a failed read-back arrives: size and pitch are still recorded, but argb stays
// empty.
void OnReadBack(void*, uint32_t, const uint32_t*, const void* src, uint32_t srcFormat, const uint32_t* srcSize,
                uint32_t pitch) {
    g_pic = Picture{};
    g_pic.called = true;
    g_pic.pixels = src != nullptr;
    g_pic.format = srcFormat;
    g_pic.width = srcSize[0];
    g_pic.height = srcSize[1];
    g_pic.pitch = pitch;
    // Pixels are unpacked for format 0 alone; with another format argb stays empty even though
    // pixels is true.
    if (src && srcFormat == 0)
        for (uint32_t y = 0; y < srcSize[1]; ++y)
            for (uint32_t x = 0; x < srcSize[0]; ++x) {
                // Rows are stepped by pitch, which may be larger than width * 4, and memcpy avoids
                // assuming that src is aligned for 32-bit reads.
                uint32_t v;
                memcpy(&v, static_cast<const uint8_t*>(src) + size_t(y) * pitch + 4 * x, 4);
                // The top byte is dropped, so a clear to 0xFF102030 is compared as 0x102030.
                g_pic.argb.push_back(v & 0x00FFFFFF);
            }
}

class Dx9ScreenTest : public Dx9DeviceTest {
protected:
    // The execution and the size settings must be in place before Create builds the device. The
    // values 32 and 16 come back as the width and height of the back buffer in the tests below.
    void SetUp() override {
        Dx9DeviceTest::SetUp();
        GfxSetExecution(GfxExecution::Headless);
        engine.Set(2, 10, 32);
        engine.Set(2, 11, 16);
        ASSERT_EQ(Create(), 0u);
        ASSERT_TRUE(GfxGlAttached(dev->d3dDevice)) << "no headless GL context";
    }
    // Returns the command's own result, which can be 0 although no pixels arrived. Check
    // g_pic.pixels as well before reading colours.
    uint32_t ReadBack() {
        return Exec(Dx9Rec(DDI_READ_BACK, {Addr(reinterpret_cast<void*>(&OnReadBack)), 0, 0, 0, 0}));
    }
    uint32_t Viewport(float x0, float y0, float x1, float y1) {
        return Exec(Dx9Rec(DDI_VIEWPORT, {Dx9F(x0), Dx9F(y0), Dx9F(x1), Dx9F(y1), 1}));
    }
    // There is no bounds check, so assert that pixels arrived first. On a picture 32 wide, At(24,
    // 8) reads element 8 * 32 + 24 = 280.
    uint32_t At(uint32_t x, uint32_t y) const { return g_pic.argb[size_t(y) * g_pic.width + x]; }
};

TEST_F(Dx9ScreenTest, ClearsAndViewportFractionsReadBack) {
    ASSERT_EQ(Clear(1, 0xFF102030), 0u);
    ASSERT_EQ(ReadBack(), 0u);
    ASSERT_TRUE(g_pic.pixels);
    EXPECT_EQ(g_pic.format, 0u);  // ARGB 8888 from X8R8G8B8
    ASSERT_EQ(g_pic.width, 32u);
    ASSERT_EQ(g_pic.height, 16u);
    for (uint32_t v : g_pic.argb) ASSERT_EQ(v, 0x102030u);
    // (0, 0.5, 1, 1): the upper half, y measured from the bottom.
    ASSERT_EQ(Viewport(0, 0.5f, 1, 1), 0u);
    ASSERT_EQ(Clear(1, 0xFFFF0000), 0u);
    // In pixels this is x from 0.75 * 32 = 24 to 31 and rows 8 to 15, because read-back rows count
    // from the top while viewport fractions count from the bottom.
    ASSERT_EQ(Viewport(0.75f, 0, 1, 0.5f), 0u);  // the right quarter of the lower half
    ASSERT_EQ(Clear(1, 0xFF00FF00), 0u);
    ASSERT_EQ(ReadBack(), 0u);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            // The first clear's colour must survive in the left part of the lower half, which
            // shows that a clear stays inside the viewport.
            const uint32_t want = y < 8 ? 0xFF0000u : x >= 24 ? 0x00FF00u : 0x102030u;
            ASSERT_EQ(At(x, y), want) << x << "," << y;
        }
}

TEST_F(Dx9ScreenTest, RenderIntoTexturesWithAndWithoutDepth) {
    engine.textures[8] = Dx9FakeTexture{16, 8, 1, DX9_TEX_RENDER_TARGET};
    engine.textures[8].formats = {0};
    engine.textures[9] = Dx9FakeTexture{64, 64, 1, DX9_TEX_RENDER_TARGET};
    engine.textures[9].formats = {0};
    // Smaller than the back buffer: the main depth surface.
    ASSERT_EQ(Exec(Dx9Rec(DDI_RENDER_TARGET, {8, 1})), 0u);
    EXPECT_EQ(dev->rtDepth, nullptr);
    ASSERT_EQ(Clear(3, 0xFF0000FF), 0u);
    ASSERT_EQ(ReadBack(), 0u);
    ASSERT_TRUE(g_pic.pixels);
    ASSERT_EQ(g_pic.width, 16u);
    ASSERT_EQ(g_pic.height, 8u);
    for (uint32_t v : g_pic.argb) ASSERT_EQ(v, 0x0000FFu);
    // Larger: a depth surface of its own, kept for later targets.
    ASSERT_EQ(Exec(Dx9Rec(DDI_RENDER_TARGET, {9, 1})), 0u);
    // 64x64 does not fit the depth surface of the 32x16 back buffer, so this target cannot borrow
    // it as the 16x8 one did.
    ASSERT_NE(dev->rtDepth, nullptr);
    EXPECT_EQ(dev->rtDepthWidth, 64u);
    ASSERT_EQ(Clear(3, 0xFF00FF00), 0u);
    // Without depth: no depth surface is set.
    ASSERT_EQ(Exec(Dx9Rec(DDI_RENDER_TARGET, {9, 0})), 0u);
    EXPECT_TRUE(dev->rtWithoutDepth);
    GfxSurface* ds = nullptr;
    // Having no depth surface may show as a failed call or as a null result, and both are
    // accepted. A surface that is returned carries a reference, hence the Release.
    EXPECT_TRUE(GfxFailed(dev->d3dDevice->GetDepthStencilSurface(&ds)) || ds == nullptr);
    if (ds) ds->Release();
    // An id of all ones selects the back buffer instead of a texture.
    ASSERT_EQ(Exec(Dx9Rec(DDI_RENDER_TARGET, {0xFFFFFFFFu, 0})), 0u);
    ASSERT_EQ(ReadBack(), 0u);
    EXPECT_EQ(g_pic.width, 32u);  // the back buffer again
    // Not a render target: refused.
    engine.textures[10] = Dx9FakeTexture{8, 8, 1, 0};
    EXPECT_EQ(Exec(Dx9Rec(DDI_RENDER_TARGET, {10, 0})), uint32_t(DDI_NOT_AVAILABLE));
}

TEST_F(Dx9ScreenTest, DepthClearOfATargetWhoseDepthSurfaceFailedIsSkippedNotFatal) {
    engine.textures[9] = Dx9FakeTexture{64, 64, 1, DX9_TEX_RENDER_TARGET};
    Dx9TexGet(dev, 9);
    // The fault is armed after texture 9 has been fetched, so what fails is the depth surface the
    // next command asks for.
    GfxFaultFail(GfxMethod::CreateDepthStencilSurface, D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(Exec(Dx9Rec(DDI_RENDER_TARGET, {9, 1})), uint32_t(DDI_OUT_OF_VIDEO_MEMORY));
    EXPECT_TRUE(dev->rtWithoutDepth);
    // Remembering the log size lets Find skip calls made before this clear.
    const uint32_t mark = GfxLog().Size();
    ASSERT_EQ(Clear(7, 0xFF00FFFF), 0u);  // colour, depth and stencil asked
    const int32_t at = GfxLog().Find(GfxMethod::Clear, mark);
    ASSERT_GE(at, 0);
    // Of the requested 7 (target 1, depth 2, stencil 4) just the target bit may reach the driver.
    // Direct3D 9 fails a clear that names depth or stencil with no such surface set, and the
    // colour would be lost with it.
    EXPECT_EQ(GfxLog().At(uint32_t(at)).arg[1], uint64_t(D3DCLEAR_TARGET));
    ASSERT_EQ(ReadBack(), 0u);
    for (uint32_t v : g_pic.argb) ASSERT_EQ(v, 0x00FFFFu);
}

TEST_F(Dx9ScreenTest, ReadBackFailuresReachTheCallbackWithoutPixels) {
    Clear(1, 0xFF808080);
    // A failed lock leaves the command's result at 0 and shows only in the missing pixels and zero
    // pitch, whereas the failed GetRenderTargetData further down is also the command's result.
    GfxFaultFail(GfxMethod::LockRect, D3DERR_INVALIDCALL);
    ASSERT_EQ(ReadBack(), 0u);
    EXPECT_TRUE(g_pic.called);
    EXPECT_FALSE(g_pic.pixels);
    EXPECT_EQ(g_pic.pitch, 0u);
    GfxFaultsClear();
    GfxFaultFail(GfxMethod::GetRenderTargetData, D3DERR_NOTAVAILABLE);
    EXPECT_EQ(ReadBack(), uint32_t(DDI_NOT_AVAILABLE));
    EXPECT_TRUE(g_pic.called);
    EXPECT_FALSE(g_pic.pixels);
    GfxFaultsClear();
    // With the faults gone the clear from the start of the test is still readable, so a failed
    // read-back leaves the target's contents alone.
    ASSERT_EQ(ReadBack(), 0u);
    EXPECT_TRUE(g_pic.pixels);
    EXPECT_EQ(At(0, 0), 0x808080u);
}

TEST_F(Dx9ScreenTest, CopyOfTheBackBufferIntoATextureOfItsSize) {
    engine.textures[4] = Dx9FakeTexture{32, 16, 1, DX9_TEX_RENDER_TARGET};
    // The height matches the back buffer but the width is half of it, which is enough for the copy
    // to be refused.
    engine.textures[5] = Dx9FakeTexture{16, 16, 1, DX9_TEX_RENDER_TARGET};
    Clear(1, 0xFF336699);
    EXPECT_EQ(Exec(Dx9Rec(DDI_COPY_TO_TEXTURE, {4})), 0u);
    EXPECT_EQ(Exec(Dx9Rec(DDI_COPY_TO_TEXTURE, {5})), uint32_t(DDI_NOT_AVAILABLE));
    // Read-back works on the current target, so the copy is inspected by making texture 4 the
    // target.
    ASSERT_EQ(Exec(Dx9Rec(DDI_RENDER_TARGET, {4, 0})), 0u);
    ASSERT_EQ(ReadBack(), 0u);
    ASSERT_TRUE(g_pic.pixels);
    for (uint32_t v : g_pic.argb) ASSERT_EQ(v, 0x336699u);
}

TEST_F(Dx9ScreenTest, FogNeedsARangeAndHazeFollowsItsRule) {
    struct Case {
        float start, end;
        bool  on;
    };
    // Fog is on only when end is greater than start. Equal values such as 10 and 10 would divide
    // by zero in the inverse range, while a negative start is fine: -5 to 5 gives 1 / 10.
    const Case fog[] = {{0, 0, false}, {10, 0, false}, {10, 5, false}, {10, 10, false}, {10, 30, true}, {-5, 5, true}};
    for (const Case& c : fog) {
        ASSERT_EQ(Exec(Dx9Rec(DDI_FOG, {0x00FF8000, Dx9F(c.start), Dx9F(c.end), 0})), 0u);
        EXPECT_EQ(dev->fog.enabled != 0, c.on) << c.start << " " << c.end;
        if (c.on) {
            EXPECT_FLOAT_EQ(dev->fog.invRange, 1.0f / (c.end - c.start));
            EXPECT_TRUE(std::isfinite(dev->fog.endOverRange));
        }
    }
    // The colour word 0x00FF8000 splits into red 0xFF, which is 1.0, and green 0x80, which is 128
    // / 255.
    EXPECT_FLOAT_EQ(dev->fog.colorF[0], 1.0f);
    EXPECT_FLOAT_EQ(dev->fog.colorF[1], 128.0f / 255);
    ASSERT_EQ(Exec(Dx9Rec(DDI_HAZE, {Dx9F(2), Dx9F(6), 0})), 0u);
    EXPECT_TRUE(dev->haze.enabled);
    // One over twice the range: 1 / (2 * (6 - 2)) = 0.125.
    EXPECT_FLOAT_EQ(dev->haze.invDoubleRange, 0.125f);
    // With this bit set, a reversed pair such as 6 and 2 changes nothing, so the haze from the
    // command before stays on.
    dev->adapter.compatFlags |= 0x8;
    ASSERT_EQ(Exec(Dx9Rec(DDI_HAZE, {Dx9F(6), Dx9F(2), 0})), 0u);
    EXPECT_TRUE(dev->haze.enabled);  // ignored entirely
}

TEST_F(Dx9ScreenTest, GammaReachesTheDriverEvenWhenUnchanged) {
    // The setting is 16.16 fixed point, so 2 * 65536 means a gamma of 2.0.
    engine.Set(2, 4, 2 * 65536);
    Exec(Dx9Rec(DDI_APPLY_PROPS, {0x20}));
    const D3DGAMMARAMP first = dev->d3dDevice->GammaRamp();
    EXPECT_EQ(first.red[0], 0u);
    // The ramp's exponent is the inverse of the gamma, here 0.5. Entry 64 is the floor of sqrt(64
    // / 255) * 65535, which is 32831.
    EXPECT_EQ(first.red[64], uint16_t(std::floor(std::pow(64 / 255.0, 0.5) * 65535.0)));
    const uint32_t mark = GfxLog().Size();
    Exec(Dx9Rec(DDI_APPLY_PROPS, {0x20}));
    EXPECT_GE(GfxLog().Find(GfxMethod::SetGammaRamp, mark), 0);
    // Applying the same gamma again flips the lowest bit of the last red entry, 65535 to 65534, so
    // the ramp sent differs from the one before by an amount too small to see.
    EXPECT_EQ(dev->d3dDevice->GammaRamp().red[255], first.red[255] ^ 1);
}

TEST_F(Dx9ScreenTest, ClipPlanesAreCountedButNotProgrammedOnHalAdapters) {
    ASSERT_TRUE(dev->adapter.compatFlags & 0x1);
    const float p[8] = {0, 1, 0, -1, 1, 0, 0, 2};
    // The first word is the record's length in bytes: four header words (16) and two planes of
    // four floats (32). The last header word is the plane count.
    Dx9Words w = {16 + 32, DDI_CLIP_PLANES, 1, 2};
    for (float f : p) w.push_back(Dx9F(f));
    const uint32_t mark = GfxLog().Size();
    ASSERT_EQ(Exec(w), 0u);
    EXPECT_EQ(dev->activeClipPlanes, 2u);
    EXPECT_EQ(GfxLog().Find(GfxMethod::SetClipPlane, mark), -1);
    // Once the bit is cleared, the stored planes are transformed and programmed when a draw asks
    // for them.
    dev->adapter.compatFlags &= ~0x1u;
    const float m[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    EXPECT_EQ(Dx9DeviceClipPlanesForDraw(dev, m, 7), 0u);
    // The matrix scales x, y and z by 2 and leaves w alone, so plane 0's y of 1 becomes 2 while
    // plane 1's w stays 2.
    EXPECT_EQ(dev->d3dDevice->State().clip[0][1], 2.0f);
    EXPECT_EQ(dev->d3dDevice->State().clip[1][3], 2.0f);
    uint32_t enabled = 0;
    dev->d3dDevice->GetRenderState(D3DRS_CLIPPLANEENABLE, &enabled);
    // The render state is a bit mask with one bit per plane, so two planes give binary 11.
    EXPECT_EQ(enabled, 3u);
}

TEST_F(Dx9ScreenTest, LightsStoreTheirVectorsReversed) {
    // 60 bytes are 15 words: 4 of header, 6 floats for two vectors, 4 plain words and the range.
    // The light goes to slot 3 with kind 1.
    Dx9Words w = {60, DDI_LIGHT, 3, 1};
    for (float f : {1.f, 2.f, 3.f, 4.f, 5.f, 6.f}) w.push_back(Dx9F(f));
    for (uint32_t v : {7u, 8u, 9u, 10u}) w.push_back(v);
    w.push_back(Dx9F(64));
    ASSERT_EQ(Exec(w), 0u);
    const Dx9LightSlot& s = dev->lights[3];
    EXPECT_EQ(s.kind, 1u);
    // Only the three components are reversed; the fourth is filled with 0. The plain words below
    // keep their order, so index 2 of 7, 8, 9, 10 is 9.
    EXPECT_EQ((std::vector<float>(s.a, s.a + 4)), (std::vector<float>{3, 2, 1, 0}));
    EXPECT_EQ((std::vector<float>(s.b, s.b + 4)), (std::vector<float>{6, 5, 4, 0}));
    EXPECT_EQ(s.words[2], 9u);
    // Stored as 32 / range, here 32 / 64.
    EXPECT_FLOAT_EQ(s.invRange32, 0.5f);
}

TEST_F(Dx9ScreenTest, CursorNeedsAHalDeviceAndDropsLowAlpha) {
    engine.textures[2] = Dx9FakeTexture{32, 32, 1, 0};
    engine.textures[2].color = 0x40FFFFFF;  // alpha below 0x80 everywhere
    ASSERT_EQ(Exec(Dx9Rec(DDI_CURSOR, {2, 1, 1})), 0u);
    ASSERT_NE(dev->cursor, nullptr);
    // The headless cursor handle is read as an image: 32 * 32 colour words, followed by one 32-bit
    // mask word per row.
    const uint32_t* image = static_cast<const uint32_t*>(dev->cursor);
    for (uint32_t i = 0; i < 32 * 32; ++i) ASSERT_EQ(image[i], 0u);
    // A set mask bit with a zero colour leaves the screen as it is, so this cursor is fully
    // transparent.
    for (uint32_t y = 0; y < 32; ++y) ASSERT_EQ(image[32 * 32 + y], 0xFFFFFFFFu);
    dev->adapter.caps &= ~GR_CAPS_HAL;
    EXPECT_EQ(Exec(Dx9Rec(DDI_CURSOR, {2, 1, 1})), uint32_t(DDI_NOT_AVAILABLE));
}

}  // namespace

namespace {

// A windowed and a hidden device side by side: property-set switches, a loss
// in the middle of a frame, textures under a small budget, render-to-texture
// and read-back, every frame compared with the colours it was cleared with.
TEST_F(Dx9ScreenTest, WindowedAndHiddenDevicesThroughLossAndBudget) {
    Dx9FakeEngine hidden;
    hidden.activeSet = 1;
    hidden.Set(1, 10, 8);
    hidden.Set(1, 11, 8);
    // The engine is registered under id 2 before the create command runs. It is a local object, so
    // device 2 has to be destroyed before the test returns.
    g_dx9DeviceEngines[2] = &hidden;
    deviceId = 2;
    ASSERT_EQ(Exec(Dx9Rec(DDI_CREATE_DEVICE, {0, Addr(&table)})), 0u);
    ASSERT_EQ(Exec(Dx9Rec(DDI_APPLY_PROPS, {0x2B8D})), 0u);
    Dx9Device* second = Record();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->d3dDevice, nullptr);
    EXPECT_EQ(second->activeSet, 1u);
    Dx9WindowInfo info{};
    ASSERT_TRUE(Dx9WindowGetInfo(Dx9DeviceWindow(second), &info));
    EXPECT_FALSE(info.visible);
    // deviceId picks the device that Exec, Clear and Present act on, so it is switched back after
    // every use of the hidden one. dev keeps pointing at the first device.
    deviceId = 1;

    // Nine levels take 256 down to 1, which gives the budget something to drop.
    for (uint32_t id = 20; id < 40; ++id) engine.textures[id] = Dx9FakeTexture{256, 256, 9, 0};
    engine.textures[50] = Dx9FakeTexture{16, 8, 1, DX9_TEX_RENDER_TARGET};
    uint32_t minDrop = 0;
    for (uint32_t frame = 0; frame < 12; ++frame) {
        // 5 MiB: above the 3 MiB of surfaces, far below the textures (a
        // reset takes the adapter's figure again).
        dev->videoBudget = 5u << 20;
        // Each frame gets its own grey, so stale pixels from an earlier frame fail the comparison.
        // Frame 11 gives 0xE7E7E7, still without a carry between channels.
        const uint32_t colour = 0xFF000000u | (frame * 0x151515u & 0xFFFFFF);
        // Armed here, the loss strikes at the next Clear, after the frame's textures have been
        // bound.
        if (frame == 4) GfxFaultLoseAt(GfxMethod::Clear);  // lost in the middle of the frame
        if (frame == 8) {  // hidden, then windowed again
            engine.activeSet = 1;
            ASSERT_EQ(Exec(Dx9Rec(DDI_APPLY_PROPS, {0x80})), 0u);
            engine.activeSet = 2;
            ASSERT_EQ(Exec(Dx9Rec(DDI_APPLY_PROPS, {0x80})), 0u);
        }
        std::vector<uint32_t> ids;
        for (int32_t id = 20; id < 40; ++id) ids.push_back(uint32_t(id));
        for (uint32_t id : ids) {
            const int32_t one[1] = {int32_t(id)};
            Dx9TexBind(dev, 1, one, float(id));
        }
        Clear(7, colour);  // a lost device is recovered here
        const bool whole = frame != 4;
        ASSERT_EQ(Exec(Dx9Rec(DDI_RENDER_TARGET, {50, 1})), 0u);
        // The inverse colour differs from the back buffer's in every bit, so reading the wrong
        // target cannot pass.
        Clear(3, ~colour | 0xFF000000u);
        ASSERT_EQ(ReadBack(), 0u);
        if (whole) {
            ASSERT_FALSE(dev->lost) << frame;
            ASSERT_TRUE(g_pic.pixels) << frame;
            ASSERT_EQ(g_pic.width, 16u);
            for (uint32_t v : g_pic.argb) ASSERT_EQ(v, (~colour) & 0xFFFFFFu) << frame;
        }
        ASSERT_EQ(Exec(Dx9Rec(DDI_RENDER_TARGET, {0xFFFFFFFFu, 0})), 0u);
        // The back buffer must still hold the colour cleared before the texture pass, which shows
        // that the pass drew elsewhere.
        ASSERT_EQ(ReadBack(), 0u);
        if (whole) {
            ASSERT_TRUE(g_pic.pixels) << frame;
            ASSERT_EQ(g_pic.width, 32u);
            for (uint32_t v : g_pic.argb) ASSERT_EQ(v, colour & 0xFFFFFFu) << frame;
        } else {
            EXPECT_FALSE(g_pic.pixels);  // the lost frame reads nothing
        }
        ASSERT_EQ(Present(), 0u);
        // The hidden device keeps its own frames.
        deviceId = 2;
        // This also runs in frame 4, so the loss of the first device must not disturb the second.
        ASSERT_EQ(Clear(1, 0xFF123456), 0u);
        ASSERT_EQ(Present(), 0u);
        deviceId = 1;
        uint32_t drop = 0;
        // lod counts the top levels a texture has given up. The lookup is dereferenced directly,
        // which relies on all twenty textures having been bound above.
        for (uint32_t id = 20; id < 40; ++id) drop += Dx9TexFind(dev, id)->lod;
        EXPECT_GE(drop, minDrop) << frame;  // no level comes back this soon
        minDrop = drop;
    }
    EXPECT_GT(minDrop, 0u);       // the budget took levels
    // The bound is 44, not the 48 that four levels in each of the twelve frames would allow.
    EXPECT_LE(minDrop, 4u * 11);  // at most four a frame
    EXPECT_GE(engine.resets, 3u); // the loss and the two switches
    deviceId = 2;
    EXPECT_EQ(Exec(Dx9Rec(DDI_DESTROY_DEVICE)), 0u);
    deviceId = 1;
}

}  // namespace
