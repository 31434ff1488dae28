// The adapter list of the Direct3D 8 back end: chip and driver rules,
// capability flags from the machine's caps, the video memory figure (also at
// 4 GiB and more) and the adapter commands.
#include <gtest/gtest.h>

#include "Engine/Dx/DxAdapter.h"
#include "Engine/Dx/DxHandlers.h"
#include "Platform/Gfx/GfxD3D8.h"
#include "Platform/Gfx/PlatGfx.h"
#include "Platform/Os/PlatVersion.h"

namespace {

constexpr uint64_t V(uint64_t a, uint64_t b, uint64_t c, uint64_t d) { return a << 48 | b << 32 | c << 16 | d; }

class DxAdapterTest : public ::testing::Test {
protected:
    void SetUp() override { Use(GfxMachineUsual()); }
    void TearDown() override {
        DxBindUnload();
        DxVideoMemoryForget();
        DxCompatSetOsVersion(PLAT_WINDOWS_VERSION_WORD);
        GfxSetMachine(GfxMachineUsual());
    }
    // A fresh binding on this machine: the list and the memory are worked out anew.
    void Use(const GfxMachine& m) {
        DxBindUnload();
        DxVideoMemoryForget();
        GfxSetMachine(m);
    }
    static GfxMachine Chip(uint32_t vendor, uint32_t device, uint64_t driver) {
        GfxMachine m = GfxMachineUsual();
        m.adapters[0].identifier.VendorId = vendor;
        m.adapters[0].identifier.DeviceId = device;
        m.adapters[0].identifier.DriverVersion = driver;
        return m;
    }
    DxAdapter First() {
        EXPECT_NE(DxBindGet(), nullptr);
        DxAdapter a{};
        EXPECT_EQ(DxAdapterGet(0, &a), 1u);
        return a;
    }
};

TEST_F(DxAdapterTest, ChipTableFirstMatchWinsAndUnknownDevicesKeepTheVendorsFamily) {
    struct Case {
        uint32_t vendor, device, family, chip;
    } cases[] = {
        {0x1002, 0x4337, 3, 10},  // also in chip 11's range: the first row wins
        {0x10DE, 0x031A, 6, 46}, {0x10DE, 0x0324, 6, 47}, {0x10DE, 0x0174, 6, 45},
        {0x8086, 0x2A03, 4, 32}, {0x121A, 0x0004, 1, 1},  {0x1039, 0x6300, 8, 56},
        {0x1023, 0x9880, 9, 0},   // the empty range of chip 57 matches nothing
        {0x1023, 0x9800, 9, 0},   {0x10DE, 0x7777, 6, 0},  {0x1234, 0x1111, 0, 0},
    };
    for (const Case& c : cases) {
        uint32_t family = 99, chip = 99;
        DxCompatChip(c.vendor, c.device, &family, &chip);
        EXPECT_EQ(family * 100 + chip, c.family * 100 + c.chip) << std::hex << c.vendor << " " << c.device;
    }
}

TEST_F(DxAdapterTest, RuleTableRangesIncludeTheLowEndAndExcludeTheHighEnd) {
    struct Case {
        uint32_t family, chip, os;
        uint64_t driver;
        uint32_t flags;
    } cases[] = {
        // Every NVIDIA adapter gets 0x800000; old drivers add 0x2000 and 0x400000.
        {6, 0, 0, V(5, 0, 0, 0), 0x800000 | 0x2000 | 0x400000},
        {6, 0, 0, V(6, 13, 10, 4071), 0x800000 | 0x400000},
        {6, 0, 0, V(6, 13, 10, 4072), 0x800000},
        {6, 0, 0, V(4, 13, 1, 1240), 0x800000 | 0x2000 | 0x400000 | 0x100},
        {6, 0, 0, V(4, 13, 1, 1241), 0x800000 | 0x2000 | 0x400000},
        {6, 0, 2, V(6, 14, 10, 7000), 0x800000 | 0x2},
        {6, 46, 0, V(6, 14, 10, 5664), 0x800000 | 0x8 | 0x200 | 0x200000},
        {6, 46, 0, V(6, 14, 10, 5673), 0x800000 | 0x200000},
        // ATI: outdated below 4.14.10.9138, not at it.
        {3, 0, 0, V(4, 14, 10, 9137), 0x200000},
        {3, 0, 0, V(4, 14, 10, 9138), 0},
        // ATI on systems 1 to 3 from 4.14.1.512 loses both shader kinds.
        {3, 0, 1, V(4, 14, 1, 512), 0x8800},
        {3, 0, 3, V(9, 0, 0, 0), 0x8800},
        {3, 0, 4, V(9, 0, 0, 0), 0},
        {3, 0, 1, V(4, 14, 1, 511), 0},
        {3, 13, 0, V(6, 14, 10, 6094), 0x10 | 0x40 | 0x200000},
        // Intel: no frame sync everywhere; chips 30 to 32 software vertex processing and 64 MiB.
        {4, 30, 0, V(6, 14, 10, 1), 0x80 | 0x2000040 | 0x8000000},
        {4, 27, 0, V(6, 14, 10, 1), 0x80 | 0x1000 | 0x4000000},
        {0, 0, 0, V(6, 14, 10, 1), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DxCompatRules(c.family, c.chip, c.os, c.driver), c.flags)
            << c.family << "/" << c.chip << "/" << c.os << " " << std::hex << c.driver;
}

TEST_F(DxAdapterTest, OperatingSystemWordMapsThroughItsTable) {
    const std::pair<uint16_t, uint32_t> cases[] = {{0x0004, 1}, {0x0A04, 2}, {0x5A04, 3}, {0x0005, 4},
                                                   {0x0105, 5}, {0x0006, 0}, {0, 0}};
    for (auto [version, os] : cases) {
        DxCompatSetOsVersion(version);
        EXPECT_EQ(DxCompatOs(), os) << std::hex << version;
    }
}

TEST_F(DxAdapterTest, AdaptersAreJudgedUnderTheWindowsVersionThePlatformReports) {
    // Windows 6.1: no row of the table names it, so the rules for every
    // system apply and the Windows 9x rows do not.
    EXPECT_EQ(DxCompatOsVersion(), PLAT_WINDOWS_VERSION_WORD);
    EXPECT_EQ(DxCompatOs(), 0u);
    struct Case {
        uint32_t vendor, device;
        uint64_t driver;
        uint32_t present, absent;
    } cases[] = {
        // nvidia 46 with an old driver: below 6.0.0.0 (0x2000), light work-around (0x800000), outdated
        // (0x200000); not the cursor rows of Windows 98 and Me (0x2).
        {0x10DE, 0x0300, V(4, 14, 10, 5000), 0x2000 | 0x800000 | 0x200000, 0x2},
        // ati 16 with a driver the Windows 9x rows name (no pixel or vertex shaders there).
        {0x1002, 0x4242, V(4, 14, 1, 600), 0x10000, 0x8800},
    };
    for (const Case& c : cases) {
        Use(Chip(c.vendor, c.device, c.driver));
        const uint32_t flags = First().compatFlags;
        EXPECT_EQ(flags & c.present, c.present) << std::hex << c.vendor << " " << flags;
        EXPECT_EQ(flags & c.absent, 0u) << std::hex << c.vendor << " " << flags;
    }
    // The rows are live: on Windows 98 the ati rows apply.
    DxCompatSetOsVersion(0x0A04);
    Use(Chip(0x1002, 0x4242, V(4, 14, 1, 600)));
    EXPECT_EQ(First().compatFlags & 0x8800u, 0x8800u);
}

TEST_F(DxAdapterTest, CapabilityFlagsOfTheUsualAndOldAdapters) {
    DxAdapter a = First();
    // HAL, raster, T&L, windowed, gamma, aniso 4 and 8, mip linear, mip cube,
    // both shader kinds, UBYTE4 and the always-set bit.
    const uint32_t expected = 0x40 | 0x80 | 0x100 | 0x2000000 | 0x20 | 0x2 | 0x4 | 0x10 | 0x1 | 0x8000 | 0x800000 |
                              0x400000 | 0x1000000 | 0x200 | 0x4000;
    EXPECT_EQ(a.capFlags & ~0x3C00u, expected) << std::hex << a.capFlags;
    EXPECT_EQ(a.vertexShaderTag, 128u);
    EXPECT_EQ(a.stageCount, 8u);
    EXPECT_EQ(a.compatFlags, 0u);
    EXPECT_EQ(a.familyName[0], 0);
    EXPECT_EQ(a.chipGrade1 * 10 + a.chipGrade2, 11u);

    Use(GfxMachineOldCard());
    a = First();
    EXPECT_EQ(a.capFlags & (0x8000 | 0x800000 | 0x400000 | 0x100 | 0x4000), 0u) << std::hex << a.capFlags;
    EXPECT_EQ(a.vertexShaderTag, 0u);
    EXPECT_EQ(a.stageCount, 2u);
}

TEST_F(DxAdapterTest, VertexShadersWithoutPixelShadersAreDroppedBeforeTheTag) {
    GfxMachine m = GfxMachineUsual();
    m.adapters[0].caps.PixelShaderVersion = 0;
    Use(m);
    const DxAdapter a = First();
    EXPECT_EQ(a.capFlags & (0x8000 | 0x800000 | 0x400000), 0u);
    EXPECT_EQ(a.vertexShaderTag, 0u);
}

TEST_F(DxAdapterTest, ChipRulesReachTheAdapterRecord) {
    // NVIDIA chip 41 with an old driver: family name, grades, several rules.
    Use(Chip(0x10DE, 0x0101, V(5, 13, 1, 1240)));
    DxAdapter a = First();
    EXPECT_EQ(std::u16string(a.familyName), u"nvidia");
    EXPECT_EQ(a.chipGrade1 * 10 + a.chipGrade2, 0u);
    EXPECT_EQ(a.compatFlags, 0x800000u | 0x2000 | 0x400000 | 0x100 | 0x100000 | 0x1);
    EXPECT_EQ(a.pciVendorId * 0x10000 + a.pciDeviceId, 0x10DE0101u);

    // Intel chip 31: forced vertex shaders (with T&L) and 64 MiB without asking DxDiag.
    Use(Chip(0x8086, 0x2772, V(6, 14, 10, 1)));
    a = First();
    EXPECT_EQ(a.compatFlags & 0x2000040, 0x2000040u);
    EXPECT_EQ(a.capFlags & 0x800100, 0x800100u);
    EXPECT_EQ(a.videoMemory, uint64_t(64) << 20);
}

TEST_F(DxAdapterTest, NoClipPlanesAndNoHardwareRasterisation) {
    GfxMachine m = GfxMachineTwoAdapters();
    m.adapters[0].caps.MaxUserClipPlanes = 0;
    m.adapters[1].caps.DevCaps &= ~D3DDEVCAPS_HWRASTERIZATION;
    Use(m);
    const DxAdapter a = First();
    EXPECT_EQ(a.compatFlags & 0x1, 0x1u);
    // The second adapter is left out: the list index skips it.
    EXPECT_EQ(DxAdapterCount(), 1u);
    DxAdapter b{};
    EXPECT_EQ(DxAdapterGet(1, &b), 0u);
}

TEST_F(DxAdapterTest, VideoMemoryFromDxDiagThenDirectDrawWithoutWrapping) {
    struct Case {
        uint64_t bytes;
        bool     dxdiag, ddraw;
        uint64_t expected;
        uint32_t reported;  // command 26, saturated to 32 bits
    } cases[] = {
        {uint64_t(128) << 20, true, true, uint64_t(128) << 20, 128u << 20},
        {uint64_t(6) << 30, true, true, uint64_t(4095) << 20, 4095u << 20},
        {uint64_t(6) << 30, false, true, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {uint64_t(256) << 20, false, true, uint64_t(256) << 20, 256u << 20},
        {uint64_t(256) << 20, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        GfxMachine m = GfxMachineHugeMemory(c.bytes);
        m.hasDxDiag = c.dxdiag;
        m.hasDirectDraw = c.ddraw;
        Use(m);
        const DxAdapter a = First();
        EXPECT_EQ(a.videoMemory, c.expected) << c.bytes;
        EXPECT_GT(a.videoMemory + 1, 0u);
        DdiAddrTable addrs;
        uint32_t     caps = 0, memory = 7;
        char16_t     text[64];
        DdiCmdAdapterInfo cmd = {{sizeof cmd, DDI_ADAPTER_INFO}, 0, 64, DdiAddrPut(&addrs, text),
                                 DdiAddrPut(&addrs, &caps), DdiAddrPut(&addrs, &memory)};
        DdiAddrSetCurrent(&addrs);
        EXPECT_EQ(DxDdiExecute(0, sizeof cmd, &cmd), DDI_OK);
        DdiAddrSetCurrent(nullptr);
        EXPECT_EQ(memory, c.reported) << c.bytes;
        EXPECT_EQ(caps, a.capFlags);
        EXPECT_EQ(std::u16string(text), u"Velmora Virtual Graphics Adapter");
    }
}

TEST_F(DxAdapterTest, AdapterCommandsAnswerTheirResults) {
    DdiAddrTable addrs;
    uint32_t     w = 0, h = 0, bits = 0, hz = 0;
    auto mode = [&](uint32_t adapter, uint32_t index) {
        DdiCmdAdapterMode c = {{sizeof c, DDI_ADAPTER_MODE}, adapter, index, DdiAddrPut(&addrs, &w),
                               DdiAddrPut(&addrs, &h), DdiAddrPut(&addrs, &bits), DdiAddrPut(&addrs, &hz)};
        DdiAddrSetCurrent(&addrs);
        const uint32_t r = DxCmdAdapterMode(nullptr, &c.hdr);
        DdiAddrSetCurrent(nullptr);
        return r;
    };
    EXPECT_EQ(mode(0, 0), DDI_OK);
    EXPECT_EQ(w * 10000 + h, 640u * 10000 + 480);
    EXPECT_EQ(bits, 24u);  // X8R8G8B8
    GfxDirect3D8* d3d = DxBindGet();
    const uint32_t count = d3d->GetAdapterModeCount(0);
    EXPECT_EQ(mode(0, count - 1), DDI_OK);
    EXPECT_EQ(bits, 16u);  // the R5G6B5 modes come last
    EXPECT_EQ(mode(0, count), DDI_NO_MODE);
    EXPECT_EQ(mode(1, 0), DDI_NO_DEVICE);
    GfxMachine none = GfxMachineUsual();
    none.hasD3D8 = false;
    Use(none);
    EXPECT_EQ(mode(0, 0), DDI_NO_RUNTIME);
    EXPECT_EQ(DxBindGet(), nullptr);
}

TEST_F(DxAdapterTest, BindingUnloadsWithItsLastReference) {
    EXPECT_EQ(DxBindAddRef(), 1u);
    EXPECT_EQ(DxBindAddRef(), 1u);
    DxBindRelease();
    EXPECT_EQ(DxAdapterCount(), 1u);
    DxBindRelease();
    EXPECT_EQ(DxAdapterCount(), 0u);
    EXPECT_EQ(DxBindRefCount(), 0u);
    // A reference is counted even when the runtime is missing.
    GfxMachine none = GfxMachineUsual();
    none.hasD3D8 = false;
    Use(none);
    EXPECT_EQ(DxBindAddRef(), 0u);
    EXPECT_EQ(DxBindRefCount(), 1u);
    DxBindRelease();
    EXPECT_DEATH(DxBindRelease(), "refCount");
}

}  // namespace
