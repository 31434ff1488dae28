// The device of the back end on the configured machine: creation over the
// depth formats, the device update and property sets, reset, loss and
// recovery, present with the frame limiter and the frame counter, and the
// queries that need no device. Calls are checked in the device's call log.
#include "Tests/Engine/Dx9/Dx9TestEngine.h"

#include "Engine/Dx9/Dx9Tex.h"

namespace {

// Passing the log size taken before an action as `from` counts only the calls made since, so the
// log need not be cleared and whole-log counts elsewhere in the same test stay valid.
uint32_t CountSince(GfxMethod m, uint32_t from) {
    uint32_t n = 0;
    for (uint32_t i = from; i < GfxLog().Size(); ++i) n += GfxLog().At(i).method == m;
    return n;
}

// Creation has two stages: the create command makes only the record, with a null d3dDevice, and
// the first property update makes the Direct3D device. The test sends both commands itself,
// because Create() would hide the state between them.
TEST_F(Dx9DeviceTest, CreationMakesTheDeviceAtTheFirstUpdateAndReportsTheAdapter) {
    ASSERT_EQ(Exec(Dx9Rec(DDI_CREATE_DEVICE, {0, Addr(&table)})), 0u);
    created = true;
    dev = Record();
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(dev->d3dDevice, nullptr);
    EXPECT_EQ(dev->frame, 1u);
    EXPECT_EQ(dev->renderTarget, -1);
    EXPECT_EQ(GfxLog().Count(GfxMethod::CreateDevice), 0u);
    const uint32_t mark = GfxLog().Size();
    ASSERT_EQ(Exec(Dx9Rec(DDI_APPLY_PROPS, {0x2B8D})), 0u);
    ASSERT_NE(dev->d3dDevice, nullptr);
    // Hardware processing on a pure device at the first try, D24S8.
    const int32_t at = GfxLog().Find(GfxMethod::CreateDevice, mark);
    // Find gives a signed index, so it must be checked before the cast below: a negative result
    // turned into uint32_t would index far outside the log.
    ASSERT_GE(at, 0);
    EXPECT_EQ(GfxLog().At(uint32_t(at)).arg[2], uint64_t(D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE));
    EXPECT_EQ(CountSince(GfxMethod::CreateDevice, mark), 1u);
    EXPECT_EQ(dev->depthFormat, D3DFMT_D24S8);
    EXPECT_TRUE(dev->stencil);
    const D3DPRESENT_PARAMETERS& pp = dev->d3dDevice->Params();
    EXPECT_EQ(pp.BackBufferWidth, 64u);
    EXPECT_EQ(pp.BackBufferHeight, 48u);
    EXPECT_EQ(pp.Windowed, 1);
    EXPECT_EQ(pp.SwapEffect, D3DSWAPEFFECT_DISCARD);
    // The adapter's figures are expected in all three property sets, not just in the active one.
    // The first value is 128 x 1048576 = 134217728.
    for (uint32_t set = 0; set < 3; ++set) {
        EXPECT_EQ(engine.props[set][25], 128u << 20) << set;
        EXPECT_EQ(engine.props[set][18], 0x1234u) << set;
        EXPECT_EQ(engine.props[set][17], 0x1111u) << set;
    }
    EXPECT_EQ(engine.props[2][19] & GR_CAPS_STENCIL, uint32_t(GR_CAPS_STENCIL));
    EXPECT_EQ(engine.props[2][10], 64u);
    EXPECT_EQ(engine.props[2][11], 48u);
    EXPECT_EQ(engine.resets, 0u);  // a creation is not a reset
    // Render states of a new device.
    uint32_t v = 9;
    // v starts at 9, so the 0 expected below can only have been written by the query.
    dev->d3dDevice->GetRenderState(D3DRS_LOCALVIEWER, &v);
    EXPECT_EQ(v, 0u);
    Dx9WindowInfo info{};
    ASSERT_TRUE(Dx9WindowGetInfo(Dx9DeviceWindow(dev), &info));
    EXPECT_TRUE(info.visible);
    EXPECT_FALSE(info.topmost);
}

// Refusing one depth format costs a full round of behaviours before the next format is tried: 3
// refused calls with D24S8 and 1 accepted with D16 make the 4 creations. The stencil flag and the
// published stencil capability must both follow the format that was finally taken.
TEST_F(Dx9DeviceTest, DepthFormatsAreTriedD24S8ThenD16AtCreationAndReset) {
    GfxFaultRefuseDepth(D3DFMT_D24S8);
    ASSERT_EQ(Create(), 0u);
    EXPECT_EQ(dev->depthFormat, D3DFMT_D16);
    EXPECT_FALSE(dev->stencil);
    EXPECT_EQ(engine.props[2][19] & GR_CAPS_STENCIL, 0u);
    // Three behaviours with D24S8, then the first with D16.
    EXPECT_EQ(GfxLog().Count(GfxMethod::CreateDevice), 4u);
    const uint32_t mark = GfxLog().Size();
    ASSERT_EQ(Exec(Dx9Rec(DDI_RESET)), 0u);
    // The reset starts again from D24S8 instead of staying with the D16 that creation settled on:
    // one refused Reset, then one that succeeds. The engine is still told of a single reset.
    EXPECT_EQ(CountSince(GfxMethod::Reset, mark), 2u);
    EXPECT_EQ(engine.resets, 1u);
    EXPECT_FALSE(dev->lost);
}

TEST_F(Dx9DeviceTest, AllCreationsFailingLeaveTheDeviceLostAndTheUpdateUnapplied) {
    // An all-ones mask refuses every behaviour, so changing the depth format cannot help. The
    // failed update leaves a record with no Direct3D device but marked lost, and the error reaches
    // the caller as the result of the property command.
    GfxFaultRefuseBehaviour(0xFFFFFFFFu);
    EXPECT_EQ(Create(), uint32_t(DDI_PROPS_FAILED));
    EXPECT_EQ(dev->d3dDevice, nullptr);
    EXPECT_TRUE(dev->lost);
}

TEST_F(Dx9DeviceTest, CreationRefusals) {
    struct Case {
        const char* what;
        uint32_t    adapter;
        bool        noRuntime, noWindow;
        uint32_t    result;
    };
    const Case cases[] = {
        {"no Direct3D 9", 0, true, false, DDI_NO_RUNTIME},
        {"adapter outside the list", 5, false, false, DDI_NO_DEVICE},
        {"no window", 0, false, true, DDI_NO_DEVICE},
    };
    // Each case starts from a fresh machine description and sends the destroy command even though
    // creation was refused. The zero table length and zero binding count then show that a refusal
    // at any of these three stages leaves nothing behind for the next case.
    for (const Case& c : cases) {
        GfxMachine m = GfxMachineUsual();
        m.hasD3D9 = !c.noRuntime;
        UseMachine(m);
        Dx9WindowFailCreation(c.noWindow);
        EXPECT_EQ(Exec(Dx9Rec(DDI_CREATE_DEVICE, {c.adapter, Addr(&table)})), c.result) << c.what;
        Exec(Dx9Rec(DDI_DESTROY_DEVICE));
        EXPECT_EQ(Dx9DdiTableLength(), 0u) << c.what;
        EXPECT_EQ(Dx9BindRefCount(), 0u) << c.what;
        // The last case turns window failure on, and no later iteration would turn it off again,
        // so it is switched off here.
        Dx9WindowFailCreation(false);
    }
}

TEST_F(Dx9DeviceTest, FullScreenTakesTheDepthPropertyAndTheDesktopSize) {
    // The active set and its properties must be in place before Create(), because the device is
    // made from them. Set 0 is the full-screen one; the other tests here run windowed from set 2.
    engine.activeSet = 0;
    engine.Set(0, 0, 24);
    engine.Set(0, 8, 75);
    ASSERT_EQ(Create(), 0u);
    const D3DPRESENT_PARAMETERS& pp = dev->d3dDevice->Params();
    EXPECT_EQ(pp.Windowed, 0);
    EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(pp.FullScreen_RefreshRateInHz, 75u);
    // The property is an output too: the update replaces the requested 24 with the depth really
    // used.
    EXPECT_EQ(engine.props[0][0], 32u);  // 24 is 32-bit, written back as 32
    Dx9WindowInfo info{};
    ASSERT_TRUE(Dx9WindowGetInfo(Dx9DeviceWindow(dev), &info));
    EXPECT_TRUE(info.topmost);
    EXPECT_EQ(info.style & 0x80000000u, 0x80000000u);
}

TEST_F(Dx9DeviceTest, PropertySetsSwitchBetweenWindowedHiddenAndFullScreen) {
    ASSERT_EQ(Create(), 0u);
    struct Step {
        uint32_t set;
        bool     windowed, visible;
    };
    // Set 2 is entered twice, once from the hidden window of set 1 and once from full screen, so
    // the way back to a visible window is tested from both.
    const Step steps[] = {{1, true, false}, {2, true, true}, {0, false, true}, {2, true, true}};
    for (const Step& s : steps) {
        // The engine's choice of set comes first and the command then applies it; dev->activeSet
        // must match afterwards. Params() is read anew at each step because the reset may have
        // changed it.
        engine.activeSet = s.set;
        ASSERT_EQ(Exec(Dx9Rec(DDI_APPLY_PROPS, {0x80})), 0u) << s.set;
        EXPECT_EQ(dev->activeSet, s.set);
        EXPECT_EQ(dev->d3dDevice->Params().Windowed, s.windowed ? 1 : 0) << s.set;
        Dx9WindowInfo info{};
        ASSERT_TRUE(Dx9WindowGetInfo(Dx9DeviceWindow(dev), &info));
        EXPECT_EQ(info.visible, s.visible) << s.set;
    }
    // One reset for each of the four steps; the creation before them adds none.
    EXPECT_EQ(engine.resets, 4u);
}

// A render target cannot survive a Direct3D 9 reset, while a managed texture can. The test holds
// one of each to show that recovery makes the first again and leaves the second alone.
TEST_F(Dx9DeviceTest, LossAtPresentIsRecoveredAtTheNextBeginScene) {
    ASSERT_EQ(Create(), 0u);
    engine.textures[3] = Dx9FakeTexture{8, 8, 4, 0};
    engine.textures[4] = Dx9FakeTexture{16, 16, 1, DX9_TEX_RENDER_TARGET};
    Dx9TexRecord* managed = Dx9TexGet(dev, 3);
    // The pointer is kept from before the loss, so comparing it later proves that the same texture
    // object is still in use, not an equal one made anew.
    GfxBaseTexture* kept = managed->texture;
    ASSERT_NE(Dx9TexGet(dev, 4)->texture, nullptr);
    ASSERT_EQ(Clear(1, 0xFF000000), 0u);
    // The fault is set after the clear has opened a scene, so the loss strikes at the end of a
    // running frame. Present still answers 0, and only dev->lost tells of the loss.
    GfxFaultLoseAt(GfxMethod::Present);
    ASSERT_EQ(Present(), 0u);
    EXPECT_TRUE(dev->lost);
    // While lost the clear answers lost (turned into 0 by the entry) until a
    // begin scene recovers the device.
    const uint32_t mark = GfxLog().Size();
    EXPECT_EQ(Clear(1, 0xFF0000FF), 0u);
    EXPECT_FALSE(dev->lost);
    // The number of Reset calls may exceed one, since each depth format tried costs a call, but
    // the engine must hear of exactly one reset.
    EXPECT_GE(CountSince(GfxMethod::Reset, mark), 1u);
    EXPECT_EQ(engine.resets, 1u);
    EXPECT_TRUE(dev->inScene);
    EXPECT_EQ(Dx9TexFind(dev, 3)->texture, kept);  // managed textures survive
    ASSERT_NE(Dx9TexFind(dev, 4), nullptr);
    EXPECT_NE(Dx9TexFind(dev, 4)->texture, nullptr);  // the render target is made again
}

TEST_F(Dx9DeviceTest, LossInjectedAtEveryCallOfAFrameEndsInARecoveredFrame) {
    ASSERT_EQ(Create(), 0u);
    engine.textures[1] = Dx9FakeTexture{8, 8, 2, 0};
    engine.textures[2] = Dx9FakeTexture{16, 16, 1, DX9_TEX_RENDER_TARGET};
    // One frame loads textures 1 and 2 (mask 0x6 has bits 1 and 2), draws into texture 2, returns
    // to the back buffer with id 0xFFFFFFFF and presents. The command results are ignored, because
    // they may differ when a loss strikes in the middle.
    auto frame = [&] {
        Exec(Dx9Rec(DDI_TEXTURE_REQUESTS, {1, 0x6}));
        Exec(Dx9Rec(DDI_RENDER_TARGET, {2, 1}));
        Clear(3, 0xFF202020);
        Exec(Dx9Rec(DDI_RENDER_TARGET, {0xFFFFFFFFu, 0}));
        Clear(7, 0xFF404040);
        Present();
    };
    // The first frame also creates the textures. Measuring the second one gives the number of
    // calls in a settled frame, which bounds the loop below.
    frame();
    const uint64_t first = GfxCallSeq();
    frame();
    const uint64_t calls = GfxCallSeq() - first;
    // Guards against a loop that would pass by testing next to nothing.
    ASSERT_GT(calls, 5u);
    for (uint64_t k = 1; k <= calls; ++k) {
        GfxFaultsClear();
        // The fault takes an absolute sequence number, so k is added to the current one: k = 1
        // hits the first device call of the coming frame, k = calls the last.
        GfxFaultLoseAtSeq(GfxCallSeq() + k);
        frame();
        // A frame cut short by a loss may never reach the chosen call. Clearing the faults keeps a
        // pending one from striking the recovery frame.
        GfxFaultsClear();
        frame();  // the frame after the loss is whole again
        EXPECT_FALSE(dev->lost) << k;
        ASSERT_NE(Dx9TexFind(dev, 2), nullptr);
        EXPECT_NE(Dx9TexFind(dev, 2)->texture, nullptr) << k;
        EXPECT_NE(Dx9TexFind(dev, 1)->texture, nullptr) << k;
    }
}

TEST_F(Dx9DeviceTest, ResetCommandHonoursTheNoResetRule) {
    ASSERT_EQ(Create(), 0u);
    // The clear opens a scene, so the first case also shows that the reset command closes it.
    Clear(1, 0);
    struct Case {
        uint32_t compat;
        uint32_t resets;
    };
    for (const Case& c : {Case{0, 1}, Case{0x2000, 0}}) {
        // The bit is cleared before the case's value is put in, which keeps the adapter's other
        // flags and makes the cases independent of their order. With 0x2000 set the command still
        // answers 0 but makes no Reset call.
        dev->adapter.compatFlags = (dev->adapter.compatFlags & ~0x2000u) | c.compat;
        const uint32_t mark = GfxLog().Size();
        ASSERT_EQ(Exec(Dx9Rec(DDI_RESET)), 0u);
        EXPECT_EQ(CountSince(GfxMethod::Reset, mark), c.resets) << c.compat;
        EXPECT_FALSE(dev->inScene);
    }
}

// Time and sleeps live at namespace scope so that the clock and sleep lambdas can reach them
// without captures. The clock counts 10000 units to the millisecond.
uint64_t g_clock = 0;
std::vector<uint32_t> g_sleeps;

TEST_F(Dx9DeviceTest, PresentLimitsTheFrameRateAndCountsFrames) {
    engine.Set(2, 3, 60);
    // 0x2B8D lacks the bit 0x10, which makes the update take in the frame limit. For 60 frames a
    // second the limit is 1000 / 60 = 16 ms, rounded down.
    ASSERT_EQ(Create(0x2B8D | 0x10), 0u);
    EXPECT_EQ(dev->minFrameMs, 16u);
    g_clock = 1000 * 10000ull;
    g_sleeps.clear();
    // The sleep only records its length and does not move g_clock, so each wait depends solely on
    // the steps added below: 16 - 5 = 11 ms for the second present and nothing once 20 ms have
    // gone by.
    Dx9DeviceSetClock([] { return g_clock; }, [](uint32_t ms) { g_sleeps.push_back(ms); });
    Present();  // first frame: long since the last
    g_clock += 5 * 10000;
    Present();  // 5 ms later: sleeps 11
    g_clock += 20 * 10000;
    Present();  // 20 ms later: no sleep
    EXPECT_EQ(g_sleeps, std::vector<uint32_t>{11});
    // A skipped present ends the frame without Present or limiter.
    const uint32_t mark = GfxLog().Size();
    const uint32_t frame = dev->frame;
    // Only 1 ms passes, which would make the limiter sleep if it ran. The unchanged list of sleeps
    // shows that the skipped present goes round it, while the frame counter still advances.
    g_clock += 1 * 10000;
    Present(1);
    EXPECT_EQ(CountSince(GfxMethod::Present, mark), 0u);
    EXPECT_EQ(g_sleeps.size(), 1u);
    EXPECT_EQ(dev->frame, frame + 1);
    // The counter goes from its largest value to 1 and passes over 0; a new record starts at 1 as
    // well.
    dev->frame = 0xFFFFFFFFu;
    Present();
    EXPECT_EQ(dev->frame, 1u);
    // No limit without property 3.
    engine.Set(2, 3, 0);
    Exec(Dx9Rec(DDI_APPLY_PROPS, {0x10}));
    EXPECT_EQ(dev->minFrameMs, 0u);
}

TEST_F(Dx9DeviceTest, PresentCountsUploadsAndTheSurfaceEstimate) {
    ASSERT_EQ(Create(), 0u);
    engine.textures[7] = Dx9FakeTexture{16, 16, 1, 0};
    Exec(Dx9Rec(DDI_TEXTURE_REQUESTS, {1, 1u << 7}));
    EXPECT_EQ(dev->uploadedThisFrame, 0u);  // made in this frame
    Present();
    // Both counters are cleared after the first present, so the values read below come from the
    // second one.
    engine.counters[16] = engine.counters[17] = 0;
    Exec(Dx9Rec(DDI_TEXTURE_REQUESTS, {1, 1u << 7}));
    Exec(Dx9Rec(DDI_TEXTURE_REQUESTS, {1, 1u << 7}));  // counted once a frame
    EXPECT_EQ(dev->uploadedThisFrame, 16u * 16 * 4);
    Present();
    // The texture takes 16 x 16 x 4 = 1024 bytes. The surface estimate adds the display's 4 x 1024
    // x 768 = 3145728 to it, 3146752 in all.
    EXPECT_EQ(engine.counters[16], 16u * 16 * 4);
    // The estimate: the 1024 x 768 32-bit display.
    EXPECT_EQ(engine.counters[17], 16u * 16 * 4 + 4u * 1024 * 768);
    // The present hands the count over and starts the next frame at zero.
    EXPECT_EQ(dev->uploadedThisFrame, 0u);
}

TEST_F(Dx9DeviceTest, CapabilityRemovalAndDriverQuery) {
    ASSERT_EQ(Create(), 0u);
    // The capability has to be there first, or its absence after the command would prove nothing.
    ASSERT_TRUE(dev->adapter.caps & GR_CAPS_VS11);
    Exec(Dx9Rec(DDI_DISABLE_CAPS, {GR_CAPS_VS11}));
    // Removing the shader version also takes away the usable flag that depends on it, both in the
    // record and, for the capability itself, in the published property.
    EXPECT_EQ(dev->adapter.caps & (GR_CAPS_VS11 | GR_CAPS_VS_USABLE), 0u);
    EXPECT_EQ(engine.props[2][19] & GR_CAPS_VS11, 0u);
    // Both outputs start with non-zero contents, so the zeros expected below must have been
    // written by the query.
    uint32_t current = 7;
    char16_t name[8] = {u'x'};
    dev->adapter.compatFlags |= 0x400000;
    Exec(Dx9Rec(DDI_DRIVER_INFO, {Addr(&current), 8, Addr(name)}));
    EXPECT_EQ(current, 0u);
    EXPECT_EQ(name[0], 0);  // no family name for this vendor
    EXPECT_DEATH(Exec(Dx9Rec(DDI_DISABLE_CAPS, {0x1})), "");
}

TEST_F(Dx9DeviceTest, AdapterQueriesNeedNoDevice) {
    UseMachine(GfxMachineHugeMemory());
    char16_t name[64] = {};
    // The memory figure comes back in 32 bits. 6 GiB cut to 32 bits would read as 2 GiB, well
    // below the 4095 MiB that the check asks for.
    uint32_t caps = 0, memory = 0;
    ASSERT_EQ(Exec(Dx9Rec(DDI_ADAPTER_INFO, {0, 64, Addr(name), Addr(&caps), Addr(&memory)})), 0u);
    EXPECT_EQ(std::u16string(name), u"Velmora Virtual Graphics Adapter");
    EXPECT_TRUE(caps & GR_CAPS_HAL);
    // 6 GiB: the word never wraps to a small figure.
    EXPECT_GE(memory, 4095u << 20);
    EXPECT_EQ(Exec(Dx9Rec(DDI_ADAPTER_INFO, {3, 0, 0, 0, 0})), uint32_t(DDI_NO_DEVICE));
    uint32_t w = 0, h = 0, bits = 0, hz = 0;
    ASSERT_EQ(Exec(Dx9Rec(DDI_ADAPTER_MODE, {0, 0, Addr(&w), Addr(&h), Addr(&bits), Addr(&hz)})), 0u);
    EXPECT_GT(w, 0u);
    EXPECT_EQ(bits, 24u);
    // Adapter 0 exists but has no mode of this index, which gives a different error from a wrong
    // adapter. The output addresses are 0, so a refused query has nowhere to write.
    EXPECT_EQ(Exec(Dx9Rec(DDI_ADAPTER_MODE, {0, 100000, 0, 0, 0, 0})), uint32_t(DDI_NO_MODE));
    GfxMachine none = GfxMachineUsual();
    none.hasD3D9 = false;
    UseMachine(none);
    EXPECT_EQ(Exec(Dx9Rec(DDI_ADAPTER_INFO, {0, 0, 0, 0, 0})), uint32_t(DDI_NO_RUNTIME));
    EXPECT_EQ(Exec(Dx9Rec(DDI_ADAPTER_MODE, {0, 0, 0, 0, 0, 0})), uint32_t(DDI_NO_RUNTIME));
}

TEST_F(Dx9DeviceTest, DestroyReleasesEverythingAndTheBinding) {
    ASSERT_EQ(Create(), 0u);
    engine.textures[1] = Dx9FakeTexture{8, 8, 1, 0};
    // Mask 0x2 loads texture 1, so the record owns a live texture when it is destroyed.
    Exec(Dx9Rec(DDI_TEXTURE_REQUESTS, {1, 0x2}));
    EXPECT_EQ(Dx9BindRefCount(), 1u);
    EXPECT_EQ(Exec(Dx9Rec(DDI_DESTROY_DEVICE)), 0u);
    // The test destroyed the device itself, so it also has to clear the flag that it set through
    // Create().
    created = false;
    EXPECT_EQ(Dx9BindRefCount(), 0u);
    EXPECT_EQ(Dx9DdiTableLength(), 0u);
}

}  // namespace

namespace {

// The device calls of scripted sequences, step by step (the format probes of
// the mask rebuild are left out: one pair per format).
std::vector<std::string> Steps(uint32_t from) {
    std::vector<std::string> out;
    for (uint32_t i = from; i < GfxLog().Size(); ++i) {
        const GfxCall& c = GfxLog().At(i);
        if (c.method == GfxMethod::CheckDeviceFormat || c.method == GfxMethod::CheckDepthStencilMatch) continue;
        out.push_back(GfxMethodName(c.method));
    }
    return out;
}

TEST_F(Dx9DeviceTest, ScriptedSequencesMakeTheDeviceCallsInOrder) {
    ASSERT_EQ(Create(), 0u);
    // A resize: the size properties change and the update resets.
    engine.Set(2, 10, 80);
    uint32_t mark = GfxLog().Size();
    ASSERT_EQ(Exec(Dx9Rec(DDI_APPLY_PROPS, {0x1})), 0u);
    // The full list holds the dialog-box call, and the windowed expectation is made from it by
    // removing that entry. The removal goes by index 3, so an entry added earlier in the list must
    // move that index too.
    const std::vector<std::string> resize = {
        "GetAdapterDisplayMode",                          // set 2: the desktop mode
        "TestCooperativeLevel", "Reset", "SetDialogBoxMode", "GetDisplayMode",
        "SetRenderState", "SetRenderState", "SetRenderState", "SetMaterial",
        "GetDepthStencilSurface", "GetDesc", "GetDisplayMode",  // format masks
        "GetBackBuffer", "GetDesc",                       // the new size
    };
    std::vector<std::string> got = Steps(mark);
    // Windowed: no dialog-box mode.
    std::vector<std::string> want = resize;
    want.erase(want.begin() + 3);
    EXPECT_EQ(got, want);
    EXPECT_EQ(dev->d3dDevice->Params().BackBufferWidth, 80u);
    // A frame: the lazy begin scene at the first clear, then the present.
    mark = GfxLog().Size();
    // Two clears but a single BeginScene: the first opens the scene and the second finds it open.
    Clear(1, 0xFF000000);
    Clear(1, 0xFF000000);
    Present();
    EXPECT_EQ(Steps(mark), (std::vector<std::string>{"BeginScene", "Clear", "Clear", "EndScene", "Present"}));
    // A texture load and update.
    engine.textures[3] = Dx9FakeTexture{8, 8, 2, 0};
    mark = GfxLog().Size();
    Exec(Dx9Rec(DDI_TEXTURE_REQUESTS, {1, 1u << 3}));
    // The texture has two levels, so one lock and unlock pair is expected for each.
    EXPECT_EQ(Steps(mark), (std::vector<std::string>{"CreateTexture", "LockRect", "UnlockRect", "LockRect",
                                                     "UnlockRect"}));
    mark = GfxLog().Size();
    Exec(Dx9Rec(DDI_TEXTURE_RECT, {3, 0, 0, 4, 4}));
    // Here both locks are held at once, and the dirty rectangle is added only after both have been
    // released.
    EXPECT_EQ(Steps(mark), (std::vector<std::string>{"LockRect", "LockRect", "UnlockRect", "UnlockRect",
                                                     "AddDirtyRect"}));
    // A render target and the way back.
    engine.textures[4] = Dx9FakeTexture{16, 16, 1, DX9_TEX_RENDER_TARGET};
    // The render target is made before the mark, so that its creation calls stay out of the list
    // below.
    Dx9TexGet(dev, 4);
    mark = GfxLog().Size();
    Exec(Dx9Rec(DDI_RENDER_TARGET, {4, 1}));
    Exec(Dx9Rec(DDI_RENDER_TARGET, {0xFFFFFFFFu, 0}));
    // No Get call follows the first SetRenderTarget: the way back uses the surfaces fetched on the
    // way in and only has to set them and the viewport.
    EXPECT_EQ(Steps(mark), (std::vector<std::string>{"GetBackBuffer", "GetDesc", "GetDepthStencilSurface",
                                                     "GetSurfaceLevel", "SetRenderTarget", "SetDepthStencilSurface",
                                                     "SetRenderTarget", "SetDepthStencilSurface", "SetViewport"}));
    // A loss at the present, recovered by the next clear's begin scene.
    GfxFaultLoseAt(GfxMethod::Present);
    Present();
    mark = GfxLog().Size();
    Clear(1, 0xFF000000);
    got = Steps(mark);
    // The size check makes the indexing from both ends valid. The calls between the reset and the
    // begin scene are left open here.
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got[0], "GetAdapterDisplayMode");
    EXPECT_EQ(got[1], "TestCooperativeLevel");
    EXPECT_EQ(got[2], "Reset");
    EXPECT_EQ(got[got.size() - 2], "BeginScene");
    EXPECT_EQ(got.back(), "Clear");
}

}  // namespace
