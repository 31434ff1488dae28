// The Direct3D 8 device of the back end, driven by command records: the
// calls it makes (from the device's call log), loss and reset with what it
// rebuilds, the frame-time limit, read-back and, headless on OpenGL, the
// pixels a clear leaves.
#include <gtest/gtest.h>

#include <string>

#include "Engine/Dx/DxBuffer.h"
#include "Engine/Dx/DxFfShader.h"
#include "Engine/Dx/DxStage.h"
#include "Engine/Dx/DxTexture.h"
#include "Engine/Dx/DxWindow.h"
#include "Platform/Gfx/GfxD3D8.h"
#include "Tests/Engine/Dx/DxTestEngine.h"

using namespace dxtest;

// Sends command records to one device, kId, and checks three things: its record, the call log and
// the properties written back to the test engine. Most records go through the command entry, which
// reports a loss or a needed reset as done. Tests that need the raw code therefore call the DxCmd
// functions directly. Faults are planted before the step that should meet them, and the log is
// often cleared just before the step under test so that counts and positions cover that step
// alone. The first fixture looks at the calls made, the OpenGL one at the resulting pixels.
DxDevice* dxtest::DxDeviceFixture::Dev() { return DxDdiDevice(kId); }

namespace {

// Copies the logged calls of one method in the order they were made, so the result can still be
// read after the log is cleared and back() is the latest call.
std::vector<GfxCall> Calls(GfxMethod m) {
    std::vector<GfxCall> out;
    for (uint32_t i = 0; i < GfxLog().Size(); ++i)
        if (GfxLog().At(i).method == m) out.push_back(GfxLog().At(i));
    return out;
}

// Takes the fixture's execution mode as it is; DxDeviceGl further down overrides it to get real
// pixels.
class DxDevice8 : public DxDeviceFixture {};

TEST_F(DxDevice8, CreationMakesTheWindowAndTheDeviceComesWithTheFirstApply) {
    ASSERT_EQ(Create(), DDI_OK);
    DxDevice* d = Dev();
    ASSERT_NE(d, nullptr);
    EXPECT_NE(d->window, nullptr);
    EXPECT_EQ(d->d3dDevice, nullptr);
    EXPECT_EQ(d->windowMode, 2u);
    // Creating the record must not touch Direct3D yet; the device appears only when the property
    // record below is applied.
    EXPECT_EQ(GfxLog().Count(GfxMethod::CreateDevice), 0u);
    // Without a Direct3D device the frame commands answer 4.
    EXPECT_EQ(Present(), DDI_NO_DEVICE);
    EXPECT_EQ(Clear(1, 0), DDI_NO_DEVICE);

    ASSERT_EQ(Cmds().Add(Word(DDI_APPLY_PROPS, 0x80)).Exec(kId), DDI_OK);
    ASSERT_NE(d->d3dDevice, nullptr);
    const auto created = Calls(GfxMethod::CreateDevice);
    // One entry means the first attempt was accepted. The log keeps refused attempts too, as the
    // fallback test shows with six.
    ASSERT_EQ(created.size(), 1u);
    // A pure hardware device with stencil first.
    EXPECT_EQ(created[0].arg[2], uint64_t(D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE));
    EXPECT_EQ(created[0].arg[3], uint64_t(D3DFMT_D24S8));
    EXPECT_EQ(d->hasStencil, 1u);
    // Width and height are packed into one number so that a single comparison covers both: 320 by
    // 240 becomes 3200240. This stays unambiguous while the height is below 10000.
    EXPECT_EQ(d->backBufferDesc.Width * 10000 + d->backBufferDesc.Height, 320u * 10000 + 240);
    // Properties written back: identity of the chip in every set, caps with stencil.
    for (uint32_t set = 0; set < 3; ++set) {
        EXPECT_EQ(engine.props[set][25], 128u << 20) << set;
        EXPECT_EQ(engine.props[set][18], 0x1234u) << set;
    }
    // Bit 0x200000 tells the engine about the stencil. It is expected here with D24S8 and expected
    // clear in the fallback test, which ends with D16.
    EXPECT_EQ(engine.props[2][19], d->adapter.capFlags | 0x200000);
    EXPECT_EQ(engine.props[2][10] * 10000 + engine.props[2][11], 320u * 10000 + 240);
    // The states the common tail sets.
    int32_t at = GfxLog().Find(GfxMethod::SetMaterial);
    // Find answers a position in the log, or -1 if the method was not called, so zero is a valid
    // hit.
    EXPECT_GE(at, 0);
    EXPECT_GE(GfxLog().Find(GfxMethod::SetRenderState), 0);
}

TEST_F(DxDevice8, AnAdapterBeyondTheListAnswersFourAndNoDevice) {
    EXPECT_EQ(Create(3), DDI_NO_DEVICE);
    EXPECT_EQ(GfxLog().Count(GfxMethod::CreateDevice), 0u);
}

TEST_F(DxDevice8, CreationFallsBackThroughItsAttempts) {
    // Pure and plain hardware refused, and stencil refused: software with D16 at last.
    GfxFaultRefuseBehaviour(D3DCREATE_HARDWARE_VERTEXPROCESSING);
    GfxFaultRefuseDepth(D3DFMT_D24S8);
    // The refusals must be in place before this call, because the device is created inside it.
    DxDevice* d = Ready();
    ASSERT_NE(d->d3dDevice, nullptr);
    const auto created = Calls(GfxMethod::CreateDevice);
    // Six attempts match three kinds of vertex processing with two depth formats each. The checks
    // below look at the last one, the only combination that neither refusal covers.
    ASSERT_EQ(created.size(), 6u);
    EXPECT_EQ(created[5].arg[2], uint64_t(D3DCREATE_SOFTWARE_VERTEXPROCESSING));
    EXPECT_EQ(created[5].arg[3], uint64_t(D3DFMT_D16));
    EXPECT_EQ(d->softwareVertexProcessing, 1u);
    EXPECT_EQ(d->hasStencil, 0u);
    EXPECT_EQ(engine.props[2][19] & 0x200000, 0u);
}

TEST_F(DxDevice8, ClearBeginsTheSceneOnceAndMapsItsFlags) {
    DxDevice* d = Ready();
    struct Case {
        uint32_t flags;
        bool     stencil;
        uint32_t d3d;
    } cases[] = {
        {1, true, D3DCLEAR_TARGET},
        {3, true, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER},
        {7, true, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL},
        {4, false, 0},  // no stencil: nothing to clear, Clear is still called
    };
    for (const Case& c : cases) {
        // Overwrites what creation found, so one device can play both kinds of adapter. Flag 4
        // then has no stencil to map to and gives a Direct3D mask of 0.
        d->hasStencil = c.stencil;
        // Emptied in every round, so after the loop the log holds the calls of the fourth clear
        // only.
        GfxLog().Clear();
        ASSERT_EQ(Clear(c.flags, 0xFF102030), DDI_OK);
        const auto clears = Calls(GfxMethod::Clear);
        ASSERT_EQ(clears.size(), 1u) << c.flags;
        EXPECT_EQ(clears[0].arg[1], c.d3d) << c.flags;
        EXPECT_EQ(clears[0].arg[2], 0xFF102030u);
    }
    EXPECT_EQ(GfxLog().Count(GfxMethod::BeginScene), 0u);  // began with the first clear only
    EXPECT_EQ(d->inScene, 1u);
    GfxLog().Clear();
    ASSERT_EQ(Present(), DDI_OK);
    EXPECT_EQ(GfxLog().Count(GfxMethod::EndScene), 1u);
    EXPECT_EQ(GfxLog().Count(GfxMethod::Present), 1u);
    EXPECT_EQ(d->frameNumber, 2u);
    // Word 0 ends the frame without presenting.
    GfxLog().Clear();
    ASSERT_EQ(Present(1), DDI_OK);
    EXPECT_EQ(GfxLog().Count(GfxMethod::Present), 0u);
}

TEST_F(DxDevice8, ClearOfDepthWithoutADepthBufferIsAnInternalError) {
    DxDevice* d = Ready();
    // Set by hand to reach the check quickly; a render target command with depth 0 sets the same
    // field, as the depth buffer test shows.
    d->noDepth = 1;
    EXPECT_DEATH(Clear(2, 0), "noDepth");
}

TEST_F(DxDevice8, LossAtPresentResetsAtTheNextClearAndRebuildsWhatWasLost) {
    DxDevice* d = Ready();
    // A render-target texture (default pool) and a managed texture.
    engine.textures[5] = Texture{64, 64, 1, 0x10000, 0, {{IMG_FMT_ARGB8888, 32}}};
    engine.textures[6] = Texture{8, 8, 1, 0, 0, {{IMG_FMT_ARGB8888, 32}}};
    // Making texture 5 the target is also what creates its Direct3D texture: the request further
    // down names only texture 6.
    DdiCmdRenderTarget rt = {{sizeof rt, DDI_RENDER_TARGET}, 5, 1};
    ASSERT_EQ(Cmds().Add(rt).Exec(kId), DDI_OK);
    DdiCmdRenderTarget back = {{sizeof back, DDI_RENDER_TARGET}, 0xFFFFFFFFu, 1};
    ASSERT_EQ(Cmds().Add(back).Exec(kId), DDI_OK);
    // The second word is a bit set of texture ids, so 1 << 6 asks for texture 6.
    ASSERT_EQ(Cmds().Words(DDI_TEXTURE_REQUESTS, {1, 1u << 6}).Exec(kId), DDI_OK);
    ASSERT_TRUE(d->textures[5] && d->textures[5]->texture);
    // Kept to compare identity after the reset: a managed texture must still be the same object,
    // not an equal new one.
    GfxBaseTexture* managed = d->textures[6]->texture;
    DxBufferAlloc*  alloc = DxBufferGetAlloc(d);
    // Ten vertices of 12 bytes (three floats each) bring a buffer allocator into being, so that
    // the null check after the reset proves it was dropped.
    ASSERT_NE(DxBufferAllocVertices(alloc, d, D3DFVF_XYZ, 12, 10, nullptr, false), nullptr);
    ASSERT_EQ(Clear(1, 0), DDI_OK);

    GfxFaultLoseAt(GfxMethod::Present);
    // The entry turns the loss into DDI_OK, so only the device's lost field shows what happened.
    ASSERT_EQ(Present(), DDI_OK);
    EXPECT_EQ(d->lost, 1u);
    // While lost: the commands that need the device answer 2 (0 from the entry).
    EXPECT_EQ(DxCmdSetRenderTarget(d, &rt.hdr), DDI_LOST);
    // A command refused because of the loss does not attempt recovery itself; the reset waits for
    // the next clear.
    EXPECT_EQ(engine.resets, 0u);

    // From here on, positions in the log count from the start of the recovery.
    GfxLog().Clear();
    ASSERT_EQ(Clear(1, 0xFF00FF00), DDI_OK);
    EXPECT_EQ(d->lost, 0u);
    EXPECT_EQ(engine.resets, 1u);
    const int32_t reset = GfxLog().Find(GfxMethod::Reset);
    ASSERT_GE(reset, 0);
    EXPECT_EQ(GfxLog().At(uint32_t(reset)).result, D3D_OK);
    EXPECT_EQ(GfxLog().Find(GfxMethod::CreateDevice), -1);  // never recreated, only reset
    // The render target came back after the reset; the managed texture kept its object.
    const int32_t again = GfxLog().Find(GfxMethod::CreateTexture, uint32_t(reset));
    ASSERT_GE(again, 0);
    // The usage sits in the low 32 bits of this argument; the mask drops whatever is packed above
    // it.
    EXPECT_EQ(GfxLog().At(uint32_t(again)).arg[1] & 0xFFFFFFFF, uint64_t(D3DUSAGE_RENDERTARGET));
    ASSERT_TRUE(d->textures[5] && d->textures[5]->texture);
    EXPECT_EQ(d->textures[6]->texture, managed);
    // The buffers went with the reset and come back on demand.
    EXPECT_EQ(d->bufferAlloc, nullptr);
    // The clear that recovers the device also opens a scene and does its own work, so that frame
    // is not lost to the caller.
    EXPECT_GE(GfxLog().Find(GfxMethod::BeginScene, uint32_t(reset)), 0);
    EXPECT_EQ(Calls(GfxMethod::Clear).back().arg[2], 0xFF00FF00u);
}

TEST_F(DxDevice8, ADriverInternalErrorSkipsBatchesUntilThePresent) {
    DxDevice* d = Ready();
    engine.textures[5] = Texture{64, 64, 1, 0x10000, 0, {{IMG_FMT_ARGB8888, 32}}};
    GfxFaultFail(GfxMethod::SetRenderTarget, D3DERR_DRIVERINTERNALERROR);
    DdiCmdRenderTarget rt = {{sizeof rt, DDI_RENDER_TARGET}, 5, 1};
    // Called directly because the entry would fold DDI_NEEDS_RESET into DDI_OK. The skipping of
    // batches while needsReset is set is covered by the tests of the entry.
    EXPECT_EQ(DxCmdSetRenderTarget(d, &rt.hdr), DDI_NEEDS_RESET);
    EXPECT_EQ(d->needsReset, 1u);
    ASSERT_EQ(Present(), DDI_OK);
    EXPECT_EQ(d->needsReset, 0u);
}

TEST_F(DxDevice8, ReadBackReportsFailureWithNullPixels) {
    DxDevice* d = Ready();
    ASSERT_EQ(Clear(1, 0xFF204060), DDI_OK);
    // Static because the callback is passed as a plain function pointer and cannot capture. The
    // starting values 1 and 99 differ from the null and 0 expected on failure, so a callback that
    // never ran cannot pass for one that reported a failure.
    static struct Seen {
        int         calls = 0;
        const void* src = reinterpret_cast<const void*>(1);
        uint32_t    format = 99, pitch = 99, w = 0, h = 0;
    } seen;
    auto callback = [](void*, uint32_t, const uint32_t*, const void* src, uint32_t format, const uint32_t* size,
                       uint32_t pitch) {
        ++seen.calls;
        seen.src = src;
        seen.format = format;
        seen.pitch = pitch;
        seen.w = size[0];
        seen.h = size[1];
    };
    uint32_t pixels[4];
    auto     readBack = [&]() {
        // Cleared before each run, so calls counts one read-back and not the sum.
        seen = Seen{};
        Cmds run;
        // A record holds 32-bit words, not pointers, so the callback and the buffer are registered
        // with this run, and the same run has to execute the record.
        DdiCmdReadBack c = {{sizeof c, DDI_READ_BACK}, run.Addr(reinterpret_cast<void*>(+callback)), IMG_FMT_ARGB8888,
                            2, 2, run.Addr(pixels)};
        return run.Add(c).Exec(kId);
    };
    ASSERT_EQ(readBack(), DDI_OK);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_NE(seen.src, nullptr);
    EXPECT_EQ(seen.format, uint32_t(IMG_FMT_ARGB8888));
    // The callback is given the size of the whole back buffer, whatever the 2 and 2 in the record
    // say.
    EXPECT_EQ(seen.w * 10000 + seen.h, 320u * 10000 + 240);
    // The pitch is in bytes and may exceed 320 * 4 = 1280 when rows are padded, so readers must
    // step by it and not by the width.
    EXPECT_GE(seen.pitch, 320u * 4);
    // A refused copy: the surface holds the older picture, so no pixels.
    struct Case {
        HRESULT  code;
        uint32_t result;
    } cases[] = {{D3DERR_NOTAVAILABLE, DDI_NOT_AVAILABLE}, {D3DERR_INVALIDCALL, DDI_REFUSED}};
    // The callback still runs exactly once on failure, with null pixels and pitch 0, so a caller
    // waiting for it gets an answer. The two error codes keep separate results.
    for (const Case& c : cases) {
        GfxFaultFail(GfxMethod::CopyRects, c.code);
        EXPECT_EQ(readBack(), c.result);
        EXPECT_EQ(seen.calls, 1);
        EXPECT_EQ(seen.src, nullptr);
        EXPECT_EQ(seen.pitch, 0u);
    }
    // A lost device: answered as done by the entry, and the caller learns nothing was read.
    d->lost = 1;
    EXPECT_EQ(readBack(), DDI_OK);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.src, nullptr);
    d->lost = 0;
}

TEST_F(DxDevice8, FrameTimeLimitSleepsTheRestOfTheFrameOnTheMonotonicClock) {
    static uint64_t              now = 0;
    static std::vector<uint32_t> slept;
    slept.clear();
    // The clock counts 10000 units per millisecond, so this start is 500 ms.
    now = 5000000;
    // The fake sleep only records its argument and does not move the clock, so time passes only
    // where the test adds to now.
    DxDeviceSetClock([] { return now; }, [](uint32_t ms) { slept.push_back(ms); });
    struct Case {
        uint32_t fps;
        uint64_t frameMs;
        std::vector<uint32_t> expected;
    } cases[] = {{30, 10, {23}}, {30, 40, {}}, {0, 10, {}}, {100, 3, {7}}};
    DxDevice* d = Ready();
    for (const Case& c : cases) {
        engine.Set(2, 3, c.fps);
        ASSERT_EQ(Cmds().Add(Word(DDI_APPLY_PROPS, 0x10)).Exec(kId), DDI_OK);
        EXPECT_EQ(d->minFrameMs, c.fps ? 1000 / c.fps : 0);
        // This present only marks the start of the measured frame. Its own sleep depends on the
        // previous case and is discarded by the clear below.
        Present();
        slept.clear();
        now += c.frameMs * 10000;
        Present();
        EXPECT_EQ(slept, c.expected) << c.fps << " " << c.frameMs;
    }
}

TEST_F(DxDevice8, TextureTargetsLargerThanTheBackBufferGetTheirOwnDepthBuffer) {
    engine.Set(2, 10, 800);
    engine.Set(2, 11, 600);
    DxDevice* d = Ready();
    engine.textures[7] = Texture{1024, 1024, 1, 0x10000, 0, {{IMG_FMT_ARGB8888, 32}}};
    engine.textures[8] = Texture{512, 2048, 1, 0x10000, 0, {{IMG_FMT_ARGB8888, 32}}};
    engine.textures[9] = Texture{256, 256, 1, 0x10000, 0, {{IMG_FMT_ARGB8888, 32}}};
    // The third word of the record, depth, says whether the target is to be used with a depth
    // buffer.
    auto target = [&](uint32_t id, uint32_t depth) {
        DdiCmdRenderTarget rt = {{sizeof rt, DDI_RENDER_TARGET}, id, depth};
        return Cmds().Add(rt).Exec(kId);
    };
    ASSERT_EQ(target(7, 1), DDI_OK);
    EXPECT_EQ(d->targetDepthWidth * 10000 + d->targetDepthHeight, 1024u * 10000 + 1024);
    ASSERT_EQ(target(8, 1), DDI_OK);
    // The buffer grows in each direction separately: 1024 x 1024 followed by 512 x 2048 gives 1024
    // x 2048, which is large enough for both targets.
    EXPECT_EQ(d->targetDepthWidth * 10000 + d->targetDepthHeight, 1024u * 10000 + 2048);
    GfxLog().Clear();
    ASSERT_EQ(target(9, 1), DDI_OK);  // fits the back buffer: its depth buffer serves
    EXPECT_EQ(GfxLog().Count(GfxMethod::CreateDepthStencilSurface), 0u);
    EXPECT_EQ(d->noDepth, 0u);
    ASSERT_EQ(target(9, 0), DDI_OK);
    EXPECT_EQ(d->noDepth, 1u);
    // Out of video memory for the depth buffer: 8, no depth.
    GfxFaultOutOfVideoMemory(true);
    // Without dropping the 1024 x 2048 buffer, target 7 would fit in it and nothing would be
    // allocated. The stored size has to go with the pointer, since it describes a buffer that no
    // longer exists.
    d->targetDepth->Release();
    d->targetDepth = nullptr;
    d->targetDepthWidth = d->targetDepthHeight = 0;
    DdiCmdRenderTarget big = {{sizeof big, DDI_RENDER_TARGET}, 7, 1};
    EXPECT_EQ(DxCmdSetRenderTarget(d, &big.hdr), DDI_OUT_OF_VIDEO_MEMORY);
    GfxFaultOutOfVideoMemory(false);
}

TEST_F(DxDevice8, ViewportFractionsMeasureYUpwardsFromTheBottom) {
    engine.Set(2, 10, 800);
    engine.Set(2, 11, 600);
    DxDevice*       d = Ready();
    // The fractions are left, bottom, right and top. On 800 x 600 the left edge is 0.25 * 800 =
    // 200 and the width 0.5 * 800 = 400. The top fraction 1.0 becomes Y 0 and the height is 0.5 *
    // 600 = 300.
    DdiCmdViewport  v = {{sizeof v, DDI_VIEWPORT}, 0.25f, 0.5f, 0.75f, 1.0f, 1};
    ASSERT_EQ(Cmds().Add(v).Exec(kId), DDI_OK);
    D3DVIEWPORT8 got{};
    d->d3dDevice->GetViewport(&got);
    EXPECT_EQ(got.X, 200u);
    EXPECT_EQ(got.Y, 0u);
    EXPECT_EQ(got.Width, 400u);
    EXPECT_EQ(got.Height, 300u);
    // Without apply-now only the fractions are stored.
    DdiCmdViewport later = {{sizeof later, DDI_VIEWPORT}, 0, 0, 1, 1, 0};
    GfxLog().Clear();
    ASSERT_EQ(Cmds().Add(later).Exec(kId), DDI_OK);
    EXPECT_EQ(GfxLog().Count(GfxMethod::SetViewport), 0u);
    // The third fraction was 0.75 before, so 1 shows that the new values were stored although no
    // viewport was set.
    EXPECT_EQ(d->viewport[2], 1.0f);
}

TEST_F(DxDevice8, FogAndHazeConstantsAndTheirSwitches) {
    DxDevice* d = Ready();
    struct Case {
        float    start, end;
        uint32_t on;
    } cases[] = {{10, 110, 1}, {10, 0, 0}, {50, 40, 0}, {20, 20, 1}};
    for (const Case& c : cases) {
        DdiCmdFog f = {{sizeof f, DDI_FOG}, 0xFF336699, c.start, c.end, 1};
        ASSERT_EQ(Cmds().Add(f).Exec(kId), DDI_OK);
        EXPECT_EQ(d->fogOn, c.on) << c.start << " " << c.end;
    }
    DdiCmdHaze h = {{sizeof h, DDI_HAZE}, 100, 300, 1};
    DdiCmdFog  f = {{sizeof f, DDI_FOG}, 0xFF336699, 10, 110, 1};
    ASSERT_EQ(Cmds().Add(h).Add(f).Exec(kId), DDI_OK);
    EXPECT_EQ(d->hazeOn, 1u);
    const float* fog = DxShadShadow(d->shad, DX_CONST_FOG);
    // With start 10 and end 110 the span is 100, giving 0.01 and 1.1. Then fog[3] - distance *
    // fog[2] is 1 at distance 10 and 0 at distance 110.
    EXPECT_FLOAT_EQ(fog[0], 10);
    EXPECT_FLOAT_EQ(fog[1], 110);
    EXPECT_FLOAT_EQ(fog[2], 1.0f / 100);
    EXPECT_FLOAT_EQ(fog[3], 110.0f / 100);
    const float* colour = DxShadShadow(d->shad, DX_CONST_FOG_COLOUR);
    // The colour word 0xFF336699 is split into red, green, blue and alpha, each divided by 255, so
    // 0x33 gives 0.2 and the alpha 0xFF gives 1.
    EXPECT_FLOAT_EQ(colour[0], 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(colour[2], 0x99 / 255.0f);
    EXPECT_FLOAT_EQ(colour[3], 1);
    const float* haze = DxShadShadow(d->shad, DX_CONST_HAZE);
    EXPECT_FLOAT_EQ(haze[0], 100);
    EXPECT_FLOAT_EQ(haze[1], 1.0f / 400);
    // As with fog, this is the end over the span: 300 / (300 - 100) = 1.5. The factor in haze[1],
    // 1 / 400, is half of 1 / 200.
    EXPECT_FLOAT_EQ(haze[3], 300.0f / 200);
    // The same values again cost no call.
    GfxLog().Clear();
    // Cleared by hand so that the next call starts with no change pending.
    d->fogDirty = 0;
    DxDeviceApplyFog(d);
    EXPECT_EQ(GfxLog().Count(GfxMethod::SetVertexShaderConstant), 0u);
    // Haze is off without vertex shaders, and ignored on adapters that cannot show it.
    d->adapter.capFlags &= ~DX_CAP_VERTEX_SHADERS;
    // The record is still answered with DDI_OK when the adapter cannot do haze; only hazeOn tells
    // that it had no effect.
    ASSERT_EQ(Cmds().Add(h).Exec(kId), DDI_OK);
    EXPECT_EQ(d->hazeOn, 0u);
}

// One textured stage: texture times diffuse, no mip-filter flag of its own.
uint32_t OneStagePass(uint32_t, uint32_t, uint32_t* caps, GrStageRecord* out, uint32_t* flags, uint32_t* isLast) {
    // As this stage asks for no mip filter of its own, the filter compiled for it follows the
    // device's trilinear setting, which is what the recompile test measures.
    out[0] = {0x1 | 0x2 | 0x400 | 0x800, 13, 13, 0, 0, 0, -1, -1, -1};
    out[1] = {0, 0, 24, 0, -1, -1, -1, -1, -1};
    caps[0] = 2;
    *flags = 0;
    *isLast = 1;
    return 1;
}

// The mip filter stage 0 of program `id`'s first pass was compiled with.
uint32_t CompiledMipFilter(DxDevice* d, uint32_t id) {
    // The first word of the block is a mask of the stage states present. Their values follow from
    // the highest bit down, so the position of a value depends on which higher bits are set.
    const uint32_t* block = DxProgramStageBlock(d->shad, id, 0, 0);
    // This is the number of D3DTSS_MIPFILTER in Direct3D 8.
    const uint32_t kMipFilter = 18;
    if (!(block[0] & (1u << kMipFilter))) return 0;
    uint32_t at = 1;
    // Counts the states stored ahead of this one. If bits 24, 20 and 18 are set, two lie above 18
    // and the value is block[3].
    for (uint32_t s = 31; s > kMipFilter; --s) at += (block[0] >> s) & 1;
    return block[at];
}

TEST_F(DxDevice8, ATrilinearChangeCompilesStageProgramsAgain) {
    // Set before Ready(), since the device takes over the callback table when it is created.
    callbacks.StageProgramGetPass = OneStagePass;
    DxDevice* d = Ready();
    ASSERT_TRUE(d->adapter.capFlags & DX_CAP_MIP_LINEAR);
    const DdiCmdPrepareProgram prepare = {{sizeof prepare, DDI_PREPARE_PROGRAM}, 3};
    ASSERT_EQ(Cmds().Add(prepare).Exec(kId), DDI_OK);
    EXPECT_EQ(CompiledMipFilter(d, 3), 1u);  // point: trilinear filtering is off
    struct Step {
        uint32_t trilinear, mipFilter;
    } steps[] = {{1, 2}, {1, 2}, {0, 1}};
    for (const Step& s : steps) {
        engine.Set(2, 14, s.trilinear);
        ASSERT_EQ(Cmds().Add(Word(DDI_APPLY_PROPS, 0x20000)).Exec(kId), DDI_OK);
        EXPECT_EQ(d->trilinear, s.trilinear);
        // The program is prepared again before its block is read, so the check sees the stage as
        // compiled under the new setting.
        ASSERT_EQ(Cmds().Add(prepare).Exec(kId), DDI_OK);
        EXPECT_EQ(CompiledMipFilter(d, 3), s.mipFilter) << "trilinear " << s.trilinear;
    }
}

TEST_F(DxDevice8, ClipPlanesAreSetTransformedAndEnabled) {
    DxDevice* d = Ready();
    Cmds       run;
    // The size is in bytes: 8 for the header, 8 for the two words after it and 32 for two planes
    // of four floats. That makes 48, the same as the 12 words passed to the entry.
    const uint32_t words[] = {8 + 8 + 32, DDI_CLIP_PLANES, 1, 2};
    std::vector<uint32_t> rec(words, words + 4);
    const float planes[8] = {1, 0, 0, -1, 0, 1, 0, 2};
    for (float p : planes) {
        uint32_t u;
        // Copies the bits of the float unchanged; a conversion to an integer would turn the
        // coordinate into a different word.
        memcpy(&u, &p, 4);
        rec.push_back(u);
    }
    GfxLog().Clear();
    ASSERT_EQ(DxDdiExecute(kId, uint32_t(4 * rec.size()), rec.data()), DDI_OK);
    EXPECT_EQ(GfxLog().Count(GfxMethod::SetClipPlane), 2u);
    const auto enable = Calls(GfxMethod::SetRenderState);
    ASSERT_FALSE(enable.empty());
    EXPECT_EQ(enable.back().arg[0], uint64_t(D3DRS_CLIPPLANEENABLE));
    // One bit for each plane: planes 0 and 1 give 1 | 2 = 3.
    EXPECT_EQ(enable.back().arg[1], 3u);
    EXPECT_EQ(d->clipPlaneTransform, -1);
    // A translation by (0, 0, 5) in row-vector form moves d by the plane's normal.
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1};
    EXPECT_EQ(DxDeviceSetClipPlaneTransform(d, m, 42), DDI_OK);
    // The number passed with the matrix is kept as the mark of the transform in force; -1 above
    // means none.
    EXPECT_EQ(d->clipPlaneTransform, 42);
    // No clip planes on this adapter: nothing is set.
    d->adapter.compatFlags |= DX_COMPAT_NO_CLIP_PLANES;
    GfxLog().Clear();
    EXPECT_EQ(DxDeviceApplyClipPlanes(d, nullptr), DDI_OK);
    EXPECT_EQ(GfxLog().Count(GfxMethod::SetClipPlane), 0u);
}

TEST_F(DxDevice8, DisableCapsAndDriverInfo) {
    DxDevice* d = Ready();
    ASSERT_EQ(Cmds().Add(Word(DDI_DISABLE_CAPS, DX_CAP_VERTEX_SHADERS)).Exec(kId), DDI_OK);
    // Taking away vertex shaders takes the second level with it, both in the adapter record and in
    // the property the engine reads.
    EXPECT_EQ(d->adapter.capFlags & (DX_CAP_VERTEX_SHADERS | DX_CAP_VERTEX_SHADERS_2), 0u);
    EXPECT_EQ(engine.props[2][19] & DX_CAP_VERTEX_SHADERS_2, 0u);
    EXPECT_DEATH(Cmds().Add(Word(DDI_DISABLE_CAPS, 0x1)).Exec(kId), "DxDevice");

    d->adapter.compatFlags |= DX_COMPAT_OUTDATED_DRIVER;
    // 14 bytes are six UTF-16 characters and the terminating zero.
    memcpy(d->adapter.familyName, u"nvidia", 14);
    uint32_t current = 7;
    // Filled with ones so that a missing terminator would show. With room for 4 characters, three
    // of the name and the zero fit.
    char16_t name[4] = {1, 1, 1, 1};
    Cmds      run;
    DdiCmdDriverInfo c = {{sizeof c, DDI_DRIVER_INFO}, run.Addr(&current), 4, run.Addr(name)};
    ASSERT_EQ(run.Add(c).Exec(kId), DDI_OK);
    EXPECT_EQ(current, 0u);
    EXPECT_EQ(std::u16string(name), u"nvi");  // cut and terminated
}

TEST_F(DxDevice8, CopyToTextureNeedsAMatchingSize) {
    DxDevice* d = Ready();
    engine.textures[3] = Texture{320, 240, 1, 0x10000, 0, {{IMG_FMT_XRGB8888, 32}}};
    engine.textures[4] = Texture{64, 64, 1, 0x10000, 0, {{IMG_FMT_XRGB8888, 32}}};
    ASSERT_EQ(Clear(1, 0xFF0000FF), DDI_OK);
    DdiCmdTexture ok = {{sizeof ok, DDI_COPY_TO_TEXTURE}, 3};
    DdiCmdTexture small = {{sizeof small, DDI_COPY_TO_TEXTURE}, 4};
    EXPECT_EQ(DxCmdCopyToTexture(d, &ok.hdr), DDI_OK);
    // The copy ends an open scene, so later drawing has to begin one again.
    EXPECT_EQ(d->inScene, 0u);
    EXPECT_EQ(DxCmdCopyToTexture(d, &small.hdr), DDI_NOT_AVAILABLE);
    GfxFaultFail(GfxMethod::CopyRects, D3DERR_DEVICELOST);
    // A loss met during the copy is recorded in the device as well as returned, so the next clear
    // can reset it.
    EXPECT_EQ(DxCmdCopyToTexture(d, &ok.hdr), DDI_LOST);
    EXPECT_EQ(d->lost, 1u);
}

// Headless OpenGL execution: what a clear leaves is what the read-back gives.
class DxDeviceGl : public DxDeviceFixture {
protected:
    GfxExecution Execution() override { return GfxExecution::Headless; }

    // The back buffer through the read-back command, as A8R8G8B8 words, and
    // the size the read-back reported.
    struct Read {
        std::vector<uint32_t> pixels;
        uint32_t              size[2] = {0, 0};
    };
    Read ReadBack() {
        // Static so that the captureless callback can reach it. The caller gets a copy, which a
        // later read-back does not overwrite.
        static Read got;
        got = Read{};
        auto callback = [](void*, uint32_t, const uint32_t*, const void* src, uint32_t format, const uint32_t* size,
                           uint32_t pitch) {
            got.size[0] = size[0];
            got.size[1] = size[1];
            // With no pixels or another format the vector stays empty, and the size check in the
            // calling test fails instead of comparing wrong data.
            if (!src || format != IMG_FMT_ARGB8888) return;
            for (uint32_t y = 0; y < size[1]; ++y)
                for (uint32_t x = 0; x < size[0]; ++x)
                    got.pixels.push_back(static_cast<const uint32_t*>(src)[y * pitch / 4 + x]);
        };
        uint32_t       sink[1];
        Cmds           run;
        DdiCmdReadBack c = {{sizeof c, DDI_READ_BACK}, run.Addr(reinterpret_cast<void*>(+callback)),
                            IMG_FMT_ARGB8888, 1, 1, run.Addr(sink)};
        EXPECT_EQ(run.Add(c).Exec(kId), DDI_OK);
        return got;
    }
};

TEST_F(DxDeviceGl, ClearedPixelsComeBackThroughTheReadBack) {
    engine.Set(2, 10, 16);
    engine.Set(2, 11, 8);
    DxDevice* d = Ready();
    ASSERT_NE(d->d3dDevice, nullptr);
    ASSERT_TRUE(GfxGlAttached(d->d3dDevice->Core())) << "no headless OpenGL";
    for (uint32_t colour : {0xFF204080u, 0xFFFF0000u}) {
        ASSERT_EQ(Clear(3, colour), DDI_OK);
        const Read got = ReadBack();
        ASSERT_EQ(got.pixels.size(), 16u * 8);
        // Only the 24 colour bits are compared; the top byte need not come back as it was cleared.
        for (uint32_t p : got.pixels) ASSERT_EQ(p & 0xFFFFFF, colour & 0xFFFFFF);
        ASSERT_EQ(Present(), DDI_OK);
    }
    // A loss in the middle: the next frame resets and draws again.
    GfxFaultLoseAt(GfxMethod::Present);
    ASSERT_EQ(Clear(1, 0xFF00FF00), DDI_OK);
    ASSERT_EQ(Present(), DDI_OK);
    ASSERT_EQ(d->lost, 1u);
    // One call does both: it resets the lost device and then clears to blue. Green at the end
    // would mean the older picture survived.
    ASSERT_EQ(Clear(1, 0xFF0000FF), DDI_OK);
    ASSERT_EQ(d->lost, 0u);
    const Read got = ReadBack();
    ASSERT_EQ(got.pixels.size(), 16u * 8);
    EXPECT_EQ(got.pixels[0] & 0xFFFFFF, 0x0000FFu);
}

// A change of the windowed size (properties 10 and 11, change bit 0x2000)
// resets the device with a back buffer of the new size, cut to the work
// area (the adapter's 1024 x 768 desktop); the size is reported back and a
// read-back gives that many pixels, all of them drawn by the next clear.
TEST_F(DxDeviceGl, ASizeChangeResetsToANewBackBufferThatTheReadBackCovers) {
    engine.Set(2, 10, 16);
    engine.Set(2, 11, 8);
    DxDevice* d = Ready();
    ASSERT_NE(d->d3dDevice, nullptr);
    ASSERT_TRUE(GfxGlAttached(d->d3dDevice->Core())) << "no headless OpenGL";
    ASSERT_EQ(Clear(3, 0xFF204080u), DDI_OK);
    ASSERT_EQ(Present(), DDI_OK);
    struct Case {
        uint32_t askW, askH, w, h;
        uint32_t colour;
    } cases[] = {
        {40, 24, 40, 24, 0xFFFF0000u},      // grows
        {8, 4, 8, 4, 0xFF00FF00u},          // shrinks
        {1280, 30, 1024, 30, 0xFF0000FFu},  // wider than the work area: cut to it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.askW) + " x " + std::to_string(c.askH));
        // Emptied for each case, so exactly one reset can be demanded every time.
        GfxLog().Clear();
        engine.Set(2, 10, c.askW);
        engine.Set(2, 11, c.askH);
        ASSERT_EQ(Cmds().Add(Word(DDI_APPLY_PROPS, 0x2000)).Exec(kId), DDI_OK);
        // Reset in place, never a new device.
        const auto resets = Calls(GfxMethod::Reset);
        ASSERT_EQ(resets.size(), 1u);
        EXPECT_EQ(Calls(GfxMethod::CreateDevice).size(), 0u);
        EXPECT_EQ(resets[0].arg[0] * 10000 + resets[0].arg[1], uint64_t(c.w) * 10000 + c.h);
        EXPECT_EQ(d->backBufferDesc.Width * 10000 + d->backBufferDesc.Height, c.w * 10000 + c.h);
        // The device writes the size it really got over the one asked for: after asking for 1280 x
        // 30 the engine reads 1024 x 30.
        EXPECT_EQ(engine.props[2][10] * 10000 + engine.props[2][11], c.w * 10000 + c.h);
        ASSERT_EQ(Clear(3, c.colour), DDI_OK);
        const Read got = ReadBack();
        EXPECT_EQ(got.size[0] * 10000 + got.size[1], c.w * 10000 + c.h);
        ASSERT_EQ(got.pixels.size(), size_t(c.w) * c.h);
        // Differing pixels are counted and checked once, so a bad clear gives one failure with a
        // number instead of one for each pixel.
        size_t other = 0;
        for (uint32_t p : got.pixels) other += (p & 0xFFFFFF) != (c.colour & 0xFFFFFF);
        EXPECT_EQ(other, 0u);
        ASSERT_EQ(Present(), DDI_OK);
    }
}

}  // namespace
