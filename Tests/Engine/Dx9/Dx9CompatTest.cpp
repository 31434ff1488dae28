// Driver compatibility: the back end's tables and evaluation against the
// answers of an independent evaluation (tools/compat_eval.py, which expands
// the tables from their written form on its own) over a fixed list of
// adapters, and the adapter records built from configured machines.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "Engine/Dx9/Dx9Bind.h"
#include "Engine/Dx9/Dx9Compat.h"
#include "Platform/Os/PlatVersion.h"
#include "Platform/Gfx/PlatGfx.h"

namespace {

std::string Narrow(const char16_t* s) {
    std::string out;
    for (; *s; ++s) out += char(*s);
    return out.empty() ? "-" : out;
}

TEST(Dx9Compat, MatchesTheIndependentEvaluation) {
    std::ifstream in(VY_SOURCE_DIR "/Tests/Engine/Dx9/data/compat_cases.txt");
    ASSERT_TRUE(in.good()) << "compat_cases.txt missing";
    std::string line;
    uint32_t cases = 0, mismatches = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        unsigned vendor, device, os, flags, vcode, chip, ta, tb;
        unsigned long long version;
        char name[16];
        ASSERT_EQ(sscanf(line.c_str(), "%x %x %llx %u %x %u %u %u %u %15s", &vendor, &device, &version, &os, &flags,
                         &vcode, &chip, &ta, &tb, name),
                  10)
            << line;
        const Dx9CompatResult r = Dx9CompatEvaluate(vendor, device, version, os);
        char buf[128];
        snprintf(buf, sizeof buf, "%08x %u %u %u %u %s", r.flags, r.vendorCode, r.chipCode, r.tierA, r.tierB,
                 Narrow(r.vendorName).c_str());
        char want[128];
        snprintf(want, sizeof want, "%08x %u %u %u %u %s", flags, vcode, chip, ta, tb, line.substr(line.rfind(' ') + 1).c_str());
        if (std::string(buf) != want && ++mismatches <= 10) ADD_FAILURE() << line << "\n  got " << buf;
        ++cases;
    }
    EXPECT_GT(cases, 4000u);
    EXPECT_EQ(mismatches, 0u);
}

TEST(Dx9Compat, TablesHaveTheirRowsAndTheSystemCodes) {
    struct Case {
        uint32_t version, os;
    };
    const Case os[] = {{0x0004, 1}, {0x0A04, 2}, {0x5A04, 3}, {0x0005, 4}, {0x0105, 5},
                       {0x0006, 6}, {0x0106, 0}, {0x0206, 0}, {0x000A, 0}, {0x80000A04, 2}};
    for (const Case& c : os) EXPECT_EQ(Dx9CompatOsCode(c.version), c.os) << std::hex << c.version;
    // The platform reports Windows 6.1 (Platform/Os/PlatVersion.h), which no rule names.
    EXPECT_EQ(Dx9CompatPlatformOsCode(), 0u);
    EXPECT_EQ(sizeof Dx9ChipTable / sizeof Dx9ChipTable[0], 129u);
    EXPECT_EQ(sizeof Dx9CompatRules / sizeof Dx9CompatRules[0], 62u);
}

TEST(Dx9Compat, EdgesOfTheRules) {
    // The earlier 0x0310-0x031F row wins over 0x031A-0x031B.
    EXPECT_EQ(Dx9CompatEvaluate(0x10DE, 0x031A, 0, 0).chipCode, 46u);
    const Dx9CompatResult ati = Dx9CompatEvaluate(0x1002, 0x0001, Dx9DriverVersion(6, 14, 10, 7000), 0);
    EXPECT_EQ(ati.vendorCode, 3u);
    EXPECT_EQ(ati.chipCode, 0u);
    EXPECT_EQ(Dx9CompatEvaluate(0x1023, 0x9880, 0, 0).vendorCode, 9u);
    EXPECT_EQ(Dx9CompatEvaluate(0x1023, 0x9880, 0, 0).chipCode, 0u);
    EXPECT_EQ(Dx9CompatEvaluate(0x8086, 0x2582, 0, 2).flags & 0x10800u, 0x10800u);
    EXPECT_TRUE(Dx9CompatEvaluate(0x10DE, 0x0300, Dx9DriverVersion(5, 13, 1, 1240), 0).flags & 0x100);
    EXPECT_FALSE(Dx9CompatEvaluate(0x10DE, 0x0300, Dx9DriverVersion(5, 13, 1, 1241), 0).flags & 0x100);
}

class Dx9Adapters : public ::testing::Test {
protected:
    void TearDown() override {
        Dx9BindShutdown();
        GfxSetMachine(GfxMachineUsual());
    }
    void Use(const GfxMachine& m) {
        Dx9BindShutdown();
        GfxSetMachine(m);
        ASSERT_NE(Dx9GetDirect3D(), nullptr);
    }
};

TEST_F(Dx9Adapters, RecordsCarryCapabilitiesCompatibilityAndOneMeasuredMemory) {
    GfxMachine m = GfxMachineTwoAdapters();
    m.adapters[0].identifier.VendorId = 0x10DE;  // a known chip: nvidia 0x0300 (46)
    m.adapters[0].identifier.DeviceId = 0x0300;
    m.adapters[1].identifier.VendorId = 0x8086;
    m.adapters[1].identifier.DeviceId = 0x2582;   // intel 30: memory taken as 64 MiB
    Use(m);
    ASSERT_EQ(Dx9AdapterCount(), 2u);
    Dx9AdapterRecord a{}, b{};
    ASSERT_EQ(Dx9AdapterGet(0, &a), 1u);
    ASSERT_EQ(Dx9AdapterGet(1, &b), 1u);
    EXPECT_EQ(Dx9AdapterGet(2, &b), 0u);
    EXPECT_EQ(a.pciVendor, 0x10DEu);
    EXPECT_EQ(std::u16string(a.vendorName), u"nvidia");
    EXPECT_EQ(a.tierA, 1u);
    EXPECT_EQ(a.tierB, 1u);
    EXPECT_TRUE(a.compatFlags & 0x1);
    EXPECT_EQ(a.caps & (GR_CAPS_ALWAYS | GR_CAPS_HAL | GR_CAPS_HW_RASTER | GR_CAPS_HW_TNL),
              uint32_t(GR_CAPS_ALWAYS | GR_CAPS_HAL | GR_CAPS_HW_RASTER | GR_CAPS_HW_TNL));
    EXPECT_EQ(a.caps & (GR_CAPS_ANISO4 | GR_CAPS_ANISO8 | GR_CAPS_ANISO16), uint32_t(GR_CAPS_ANISO4 | GR_CAPS_ANISO8));
    EXPECT_TRUE(a.caps & GR_CAPS_VS11);
    EXPECT_TRUE(a.caps & GR_CAPS_VS_USABLE);
    EXPECT_EQ(a.vsConstBudget, 96u);
    // 2 and 4 samples on this machine: levels 1 and 3.
    EXPECT_EQ(a.caps & (GR_CAPS_AA1 | GR_CAPS_AA2 | GR_CAPS_AA3 | GR_CAPS_AA4), uint32_t(GR_CAPS_AA1 | GR_CAPS_AA3));
    EXPECT_EQ(a.videoMemory, uint64_t(128) << 20);
    EXPECT_EQ(b.videoMemory, uint64_t(64) << 20);
    EXPECT_EQ(Dx9MeasuredVideoMemory(), uint64_t(128) << 20);
    // The old card has no shaders: no vertex shader budget.
    EXPECT_FALSE(b.caps & GR_CAPS_VS11);
    EXPECT_EQ(b.vsConstBudget, 0u);
}

TEST_F(Dx9Adapters, AdaptersAreJudgedUnderTheWindowsVersionThePlatformReports) {
    // Windows 6.1 (OS code 0): the rules for every system apply; the
    // Windows 9x rows and the Vista row do not.
    struct Case {
        uint32_t vendor, device;
        uint64_t driver;
        uint32_t present, absent;
    } cases[] = {
        // nvidia 46, old driver: below 6.0.0.0 (0x4000), light work-around (0x1000000), outdated
        // (0x400000); not the Vista row's no-reset (0x2000) nor the 98 and Me cursor rows (0x2).
        {0x10DE, 0x0300, Dx9DriverVersion(4, 14, 10, 5000), 0x4000 | 0x1000000 | 0x400000, 0x2000 | 0x2},
        // ati 16 with a driver the Windows 9x rows name: only its chip's row.
        {0x1002, 0x4242, Dx9DriverVersion(4, 14, 1, 600), 0x20000, 0x10800},
    };
    for (const Case& c : cases) {
        GfxMachine m = GfxMachineUsual();
        m.adapters[0].identifier.VendorId = c.vendor;
        m.adapters[0].identifier.DeviceId = c.device;
        m.adapters[0].identifier.DriverVersion = c.driver;
        Use(m);
        Dx9AdapterRecord a{};
        ASSERT_EQ(Dx9AdapterGet(0, &a), 1u);
        EXPECT_EQ(a.compatFlags & c.present, c.present) << std::hex << c.vendor << " " << a.compatFlags;
        EXPECT_EQ(a.compatFlags & c.absent, 0u) << std::hex << c.vendor << " " << a.compatFlags;
        // The same as the rules give for the platform's version word.
        EXPECT_EQ(a.compatFlags & ~0x1u,
                  Dx9CompatEvaluate(c.vendor, c.device, c.driver, Dx9CompatOsCode(PLAT_WINDOWS_VERSION_WORD)).flags &
                      ~0x1u);
    }
}

TEST_F(Dx9Adapters, MemoryFromDirectDrawWhenTheProviderIsAbsent) {
    GfxMachine m = GfxMachineUsual();
    m.hasDxDiag = false;
    m.adapters[0].videoMemory = uint64_t(96) << 20;
    Use(m);
    Dx9AdapterRecord a{};
    ASSERT_EQ(Dx9AdapterGet(0, &a), 1u);
    EXPECT_EQ(a.videoMemory, uint64_t(96) << 20);
}

TEST_F(Dx9Adapters, NoRuntimeNoBinding) {
    GfxMachine m = GfxMachineUsual();
    m.hasD3D9 = false;
    Dx9BindShutdown();
    GfxSetMachine(m);
    EXPECT_EQ(Dx9GetDirect3D(), nullptr);
    EXPECT_EQ(Dx9BindAcquire(), 0u);
    EXPECT_EQ(Dx9BindRefCount(), 1u);
    Dx9BindRelease();
    EXPECT_EQ(Dx9AdapterCount(), 0u);
}

TEST(Dx9Bind, FailResultNamesTheCode) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(Dx9FailResult(D3DERR_INVALIDCALL, "Dx9Test", 1), "!FAILED\\(result\\), result = 0x8876086c");
}

}  // namespace
