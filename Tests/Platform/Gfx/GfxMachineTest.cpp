// The machine the device answers for: loaders, adapters, modes, format
// checks, capabilities, video memory figures and device creation rules.
#include "GfxTestUtil.h"

#include <algorithm>
#include <string>

// Checks the answers a program gets before and while it makes a device: loaders, adapter queries,
// memory figures and CreateDevice. Most tests pass a machine description to UseMachine first and
// then call a loader or Device9, because the answers depend on the machine in force at that
// moment. Creation rules run from a table of parameters and expected codes, while the last test
// arms faults by hand and repeats one call with small changes. Objects obtained from a loader
// directly are released by the test itself; those made by Device9 sit in the fixture's m_dev9 and
// m_d3d9.
class GfxMachineTest : public GfxTest {};

TEST_F(GfxMachineTest, LoadersAnswerAsTheMachineSays) {
    GfxDirect3D8* d8 = PlatGfxDirect3DCreate8(D3D8_SDK_VERSION);
    ASSERT_NE(d8, nullptr);
    d8->Release();
    // The SDK version numbers are crossed on purpose: each loader gets the other interface's
    // number and has to answer null, although the machine has both interfaces.
    EXPECT_EQ(PlatGfxDirect3DCreate8(D3D9_SDK_VERSION), nullptr);
    EXPECT_EQ(PlatGfxDirect3DCreate9(D3D8_SDK_VERSION), nullptr);
    // Starts from a copy of the usual machine and switches off three parts, so the refusals below
    // come from those flags alone. Direct3D 9 is left on and must still load.
    GfxMachine m = GfxMachineUsual();
    m.hasD3D8 = false;
    m.hasDirectDraw = false;
    m.hasDxDiag = false;
    UseMachine(m);
    EXPECT_EQ(PlatGfxDirect3DCreate8(D3D8_SDK_VERSION), nullptr);
    GfxDirect3D* d9 = PlatGfxDirect3DCreate9(D3D9_SDK_VERSION);
    ASSERT_NE(d9, nullptr);
    d9->Release();
    EXPECT_FALSE(PlatGfxDirectDrawAvailable());
    uint32_t total = 1;
    EXPECT_EQ(PlatGfxDirectDrawGetAvailableVidMem(DDSCAPS_LOCALVIDMEM | DDSCAPS_3DDEVICE, &total, nullptr), E_FAIL);
    char16_t text[16];
    EXPECT_EQ(PlatGfxDxDiagDisplayMemory(text, 16), E_FAIL);
    // Record 0 is the oldest one held, so this expects the log to begin with the refused call made
    // after UseMachine, not with the successful Direct3DCreate8 at the top. The loader returns
    // only a null pointer; the log is where its E_FAIL shows.
    EXPECT_EQ(GfxLog().At(0).method, GfxMethod::Direct3DCreate8);
    EXPECT_EQ(GfxLog().At(0).result, E_FAIL);
}

// The usual adapter: HAL, shaders 1.1, 8 stages, DXT1 to DXT5, and a PCI id
// outside every chip table the back ends carry.
TEST_F(GfxMachineTest, UsualAdapter) {
    GfxDirect3D* d3d = PlatGfxDirect3DCreate9(D3D9_SDK_VERSION);
    ASSERT_EQ(d3d->GetAdapterCount(), 1u);
    D3DCAPS9 caps{};
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    // The high word tells the shader kind, 0xFFFE for vertex and 0xFFFF for pixel, and the low
    // word holds major and minor version, so 0x0101 is 1.1. A version check has to compare against
    // the whole word.
    EXPECT_EQ(caps.VertexShaderVersion, 0xFFFE0101u);
    EXPECT_EQ(caps.PixelShaderVersion, 0xFFFF0101u);
    EXPECT_EQ(caps.MaxTextureBlendStages, 8u);
    EXPECT_EQ(caps.MaxSimultaneousTextures, 8u);
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWRASTERIZATION);
    // Two different refusals: a device type the adapter lacks is D3DERR_NOTAVAILABLE, while
    // adapter 1 on a machine with one adapter is a bad argument and gives D3DERR_INVALIDCALL.
    EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps), D3DERR_INVALIDCALL);
    D3DADAPTER_IDENTIFIER9 id{};
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, D3DENUM_NO_WHQL_LEVEL, &id), D3D_OK);
    for (uint32_t v : {0x121Au, 0x3D3Du, 0x1002u, 0x8086u, 0x102Bu, 0x12D2u, 0x10DEu, 0x5333u, 0x1039u, 0x1023u})
        EXPECT_NE(id.VendorId, v);
    for (D3DFORMAT f : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5, D3DFMT_DXT1,
                        D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5})
        EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, f), D3D_OK) << f;
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_R8G8B8),
              D3DERR_NOTAVAILABLE);
    // DXT1 passed in the loop above as a plain texture. With the render target usage the same
    // format is refused, so the answer belongs to the format and usage together.
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE,
                                     D3DFMT_DXT1),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_D24S8), D3D_OK);
    // Receives the number of quality levels. The three calls share it, and only the value left by
    // the last one is checked: 2 levels, so qualities 0 and 1 may be asked for.
    uint32_t q = 0;
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DMULTISAMPLE_4_SAMPLES, &q), D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DMULTISAMPLE_8_SAMPLES, &q),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DMULTISAMPLE_NONMASKABLE, &q), D3D_OK);
    EXPECT_EQ(q, 2u);
    d3d->Release();
}

// Direct3D 9 counts modes per format, Direct3D 8 counts them all.
TEST_F(GfxMachineTest, ModesPerFace) {
    UseMachine(GfxMachineTwoAdapters());
    GfxDirect3D* d9 = PlatGfxDirect3DCreate9(D3D9_SDK_VERSION);
    GfxDirect3D8* d8 = PlatGfxDirect3DCreate8(D3D8_SDK_VERSION);
    ASSERT_EQ(d9->GetAdapterCount(), 2u);
    const uint32_t x8 = d9->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), r5 = d9->GetAdapterModeCount(0, D3DFMT_R5G6B5);
    EXPECT_EQ(x8, 10u);
    // The Direct3D 8 list has no format argument and runs through the 32-bit modes first, then the
    // 16-bit ones. Its index x8 (10 here) is therefore the first R5G6B5 mode, which the
    // enumeration further down relies on.
    EXPECT_EQ(d8->GetAdapterModeCount(0), x8 + r5);
    D3DDISPLAYMODE m{};
    ASSERT_EQ(d9->EnumAdapterModes(0, D3DFMT_R5G6B5, 0, &m), D3D_OK);
    EXPECT_EQ(m.Format, D3DFMT_R5G6B5);
    // Valid indices run from 0 to r5 - 1, so the count itself is the first index refused.
    EXPECT_EQ(d9->EnumAdapterModes(0, D3DFMT_R5G6B5, r5, &m), D3DERR_INVALIDCALL);
    ASSERT_EQ(d8->EnumAdapterModes(0, x8, &m), D3D_OK);
    EXPECT_EQ(m.Format, D3DFMT_R5G6B5);
    D3DDISPLAYMODE desk{};
    ASSERT_EQ(d9->GetAdapterDisplayMode(1, &desk), D3D_OK);
    EXPECT_EQ(desk.Format, D3DFMT_R5G6B5);
    D3DCAPS8 caps{};
    // Adapter 1 is a weaker card than adapter 0: no vertex shaders, two blend stages and no user
    // clip planes. Code that reads caps from the wrong adapter would see different figures.
    ASSERT_EQ(d8->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.VertexShaderVersion, 0u);
    EXPECT_EQ(caps.MaxTextureBlendStages, 2u);
    EXPECT_EQ(caps.MaxUserClipPlanes, 0u);
    d9->Release();
    d8->Release();
}

// Memory figures of a card with 4 GiB or more saturate; none wraps to a
// small number in 32 bits.
TEST_F(GfxMachineTest, VideoMemoryOfFourGigabytesAndMore) {
    // Sizes chosen for what a plain cut to 32 bits would make of them: 4 and 16 GiB become 0, 6
    // GiB becomes 2 GiB, and 4 GiB + 64 MiB becomes 64 MiB. The uint64_t casts come before the
    // shifts because the shifts would overflow an int.
    for (uint64_t bytes : {uint64_t(4) << 30, uint64_t(6) << 30, (uint64_t(4) << 30) + (uint64_t(64) << 20),
                           uint64_t(16) << 30}) {
        UseMachine(GfxMachineHugeMemory(bytes));
        uint32_t total = 0, free = 0;
        ASSERT_EQ(PlatGfxDirectDrawGetAvailableVidMem(DDSCAPS_LOCALVIDMEM | DDSCAPS_3DDEVICE, &total, &free), D3D_OK);
        EXPECT_EQ(total, 0xFFFFFFFFu);
        EXPECT_EQ(free, 0xFFFFFFFFu);
        char16_t text[16];
        ASSERT_EQ(PlatGfxDxDiagDisplayMemory(text, 16), D3D_OK);
        EXPECT_EQ(std::u16string(text), u"4095 MB");
        GfxDevice* dev = Device9();
        // What is left after the swap chain, in whole megabytes, at most 4095.
        const uint64_t left = bytes - dev->VideoBytesUsed();
        // Adding 0x80000, half a megabyte, before the shift rounds to the nearest megabyte. With 4
        // GiB and a 2457600 byte swap chain, 4093.66 MB are left, which gives 4094 MB or
        // 0xFFE00000, the lower bound tested below. The cap of 4095 matters because 4096 << 20 no
        // longer fits in 32 bits.
        const uint64_t mb = std::min<uint64_t>((left + 0x80000) >> 20, 4095);
        EXPECT_EQ(dev->GetAvailableTextureMem(), uint32_t(mb << 20)) << bytes;
        EXPECT_GE(dev->GetAvailableTextureMem(), 0xFFE00000u) << bytes;
        // The device goes before the Direct3D object that made it, and both fixture pointers are
        // cleared. Otherwise the fixture would keep pointers to released objects when the next
        // round calls Device9 for another memory size.
        dev->Release();
        m_dev9 = nullptr;
        m_d3d9->Release();
        m_d3d9 = nullptr;
    }
    // Below the limit the figures are exact (megabytes for the device).
    UseMachine(GfxMachineUsual());
    char16_t text[16];
    ASSERT_EQ(PlatGfxDxDiagDisplayMemory(text, 16), D3D_OK);
    EXPECT_EQ(std::u16string(text), u"128 MB");
    uint32_t total = 0;
    ASSERT_EQ(PlatGfxDirectDrawGetAvailableVidMem(DDSCAPS_LOCALVIDMEM, &total, nullptr), D3D_OK);
    EXPECT_EQ(total, 128u << 20);
    GfxDevice* dev = Device9();
    // One 640 x 480 back buffer of 4 bytes a pixel and a D24S8 depth buffer.
    const uint64_t swap = 640 * 480 * 4 + 640 * 480 * 4;
    EXPECT_EQ(dev->VideoBytesUsed(), swap);
    // 128 MB less 2457600 bytes is 125.66 MB, which rounds up to 126 MB. The figure can thus be
    // slightly more than what is really left.
    EXPECT_EQ(dev->GetAvailableTextureMem(), uint32_t((((128u << 20) - swap) + 0x80000) >> 20 << 20));
}

struct CreateCase {
    const char* what;
    // A function, not a finished machine, so the loop builds the description anew for its row.
    GfxMachine (*machine)();
    uint32_t behaviour;
    D3DPRESENT_PARAMETERS params;
    HRESULT expect;
};

// Windowed stays 0 from the value initialisation, and that is what makes these parameters full
// screen. A rate of 0 names no particular refresh rate, so such a row can fail only on its size or
// format.
D3DPRESENT_PARAMETERS FullScreen(uint32_t w, uint32_t h, D3DFORMAT f, uint32_t hz) {
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = w, p.BackBufferHeight = h, p.BackBufferFormat = f, p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.FullScreen_RefreshRateInHz = hz, p.EnableAutoDepthStencil = 1, p.AutoDepthStencilFormat = D3DFMT_D16;
    return p;
}

TEST_F(GfxMachineTest, CreationRules) {
    const uint32_t hw = D3DCREATE_HARDWARE_VERTEXPROCESSING, sw = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    D3DPRESENT_PARAMETERS ms = Windowed();
    ms.MultiSampleType = D3DMULTISAMPLE_4_SAMPLES;
    // Copied from the accepted four-sample parameters, so the lockable flag is the one difference
    // between a row that passes and a row that fails.
    D3DPRESENT_PARAMETERS msLockable = ms;
    msLockable.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    D3DPRESENT_PARAMETERS eight = Windowed();
    eight.MultiSampleType = D3DMULTISAMPLE_8_SAMPLES;
    // Rows work in groups where one accepted row isolates the cause of its neighbours' refusal.
    // The old card takes software processing with D16, so its other two rows fail for the hardware
    // flag and for D24S8 alone; likewise 1024 x 768 passes at 75 Hz and fails at 85 Hz.
    const CreateCase cases[] = {
        {"pure hardware", GfxMachineUsual, hw | D3DCREATE_PUREDEVICE, Windowed(), D3D_OK},
        {"pure without hardware processing", GfxMachineUsual, sw | D3DCREATE_PUREDEVICE, Windowed(), D3DERR_INVALIDCALL},
        {"no processing flag", GfxMachineUsual, 0, Windowed(), D3DERR_INVALIDCALL},
        {"two processing flags", GfxMachineUsual, hw | sw, Windowed(), D3DERR_INVALIDCALL},
        {"old card, hardware", GfxMachineOldCard, hw, Windowed(640, 480, D3DFMT_D16), D3DERR_INVALIDCALL},
        {"old card, software", GfxMachineOldCard, sw, Windowed(640, 480, D3DFMT_D16), D3D_OK},
        {"old card, D24S8", GfxMachineOldCard, sw, Windowed(640, 480, D3DFMT_D24S8), D3DERR_INVALIDCALL},
        {"full screen mode", GfxMachineUsual, hw, FullScreen(1024, 768, D3DFMT_X8R8G8B8, 75), D3D_OK},
        {"full screen, no such mode", GfxMachineUsual, hw, FullScreen(1000, 700, D3DFMT_X8R8G8B8, 0), D3DERR_INVALIDCALL},
        {"full screen, no such rate", GfxMachineUsual, hw, FullScreen(1024, 768, D3DFMT_X8R8G8B8, 85), D3DERR_INVALIDCALL},
        {"four samples", GfxMachineUsual, hw, ms, D3D_OK},
        {"eight samples", GfxMachineUsual, hw, eight, D3DERR_INVALIDCALL},
        {"lockable multisampled back buffer", GfxMachineUsual, hw, msLockable, D3DERR_INVALIDCALL},
    };
    for (const CreateCase& c : cases) {
        UseMachine(c.machine());
        GfxDirect3D* d3d = PlatGfxDirect3DCreate9(D3D9_SDK_VERSION);
        // CreateDevice takes the parameters by non-const pointer and may fill them in, so it works
        // on a copy and the const table stays as written.
        D3DPRESENT_PARAMETERS p = c.params;
        // A non-null start value: a refused creation has to write null itself for the check below
        // to hold.
        GfxDevice* dev = reinterpret_cast<GfxDevice*>(1);
        EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, c.behaviour, &p, &dev), c.expect) << c.what;
        EXPECT_EQ(dev != nullptr, c.expect == D3D_OK) << c.what;
        if (dev)
            dev->Release();
        d3d->Release();
    }
}

// The retries the back ends make at creation: a refused depth format, then
// refused behaviour flags, each answered so that the next try succeeds.
TEST_F(GfxMachineTest, InjectedCreationFailures) {
    GfxDirect3D* d3d = PlatGfxDirect3DCreate9(D3D9_SDK_VERSION);
    // Both refusals are armed before the first try. The second try drops the pure device flag and
    // still fails, now on D24S8 alone; only the switch to D16 gets through.
    GfxFaultRefuseDepth(D3DFMT_D24S8);
    GfxFaultRefuseBehaviour(D3DCREATE_PUREDEVICE);
    D3DPRESENT_PARAMETERS p = Windowed();
    GfxDevice* dev = nullptr;
    const uint32_t hw = D3DCREATE_HARDWARE_VERTEXPROCESSING;
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, hw | D3DCREATE_PUREDEVICE, &p, &dev), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, hw, &p, &dev), D3DERR_NOTAVAILABLE);
    p.AutoDepthStencilFormat = D3DFMT_D16;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, hw, &p, &dev), D3D_OK);
    dev->Release();
    // A chosen call failing with a chosen code, once.
    GfxFaultFail(GfxMethod::CreateDevice, E_OUTOFMEMORY);
    // The arguments are those that have just succeeded, so the failure is the injected one. dev
    // still holds the address of the released device here, and the failing call must overwrite it
    // with null. The same call then succeeds, which shows the fault is used up.
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, hw, &p, &dev), E_OUTOFMEMORY);
    EXPECT_EQ(dev, nullptr);
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, hw, &p, &dev), D3D_OK);
    dev->Release();
    // Out of video memory for the swap chain.
    GfxFaultOutOfVideoMemory(true);
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, hw, &p, &dev), D3DERR_OUTOFVIDEOMEMORY);
    d3d->Release();
}
