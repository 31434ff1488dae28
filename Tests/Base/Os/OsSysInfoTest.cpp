// System-information record: the CPUID rules on fixtures, the kernel-file
// parsers on a fixture tree, and the gathered record against what lscpu,
// free and /sys/class/drm say about this machine.
#include "Base/Os/OsSysInfo.h"
#include "Platform/Os/PlatSysInfo.h"

#include <gtest/gtest.h>

#include "Tests/Support/TestScratch.h"

#include <algorithm>
#include <array>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <ctime>
#include <unistd.h>
#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace fs = std::filesystem;

namespace {

// Returns all the standard output of a shell command. A failed popen gives an empty string and the
// exit status is dropped, so callers have to check that the text holds what they need.
std::string RunCommand(const char* command) {
    std::string out;
    if (FILE* p = popen(command, "r")) {
        char buf[4096];
        size_t got;
        while ((got = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, got);
        pclose(p);
    }
    return out;
}

// "Key:   value" lines of lscpu.
std::map<std::string, std::string> Lscpu() {
    std::map<std::string, std::string> rows;
    // The C locale keeps the labels in English; the rows are looked up by those labels.
    std::istringstream in(RunCommand("LC_ALL=C lscpu"));
    std::string line;
    while (std::getline(in, line)) {
        // Cuts at the first colon only, so a value may contain colons itself. Lines without one
        // are dropped, and a label with nothing after it is stored with an empty value.
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        size_t v = line.find_first_not_of(" \t", colon + 1);
        rows[line.substr(0, colon)] = v == std::string::npos ? "" : line.substr(v);
    }
    return rows;
}

// Compares whole words: a plain substring search for "sse" would also succeed on "sse2".
bool HasFlag(const std::string& flags, const char* flag) {
    std::istringstream in(flags);
    std::string f;
    while (in >> f)
        if (f == flag) return true;
    return false;
}

// Builds a CPUID result with just the leaves these rules read. The vendor must have at least 12
// characters; exactly 12 are copied, with no terminator.
OsCpuId Fixture(const char* vendor, uint32_t ecx, uint32_t edx, uint32_t ext) {
    OsCpuId id{};
    id.present = true;
    id.maxLeaf = 1;
    std::memcpy(id.vendor, vendor, 12);
    id.leaf1Eax = 0xA0F11;  // extended family bits above bit 11 must not show
    id.leaf1Ecx = ecx;
    id.leaf1Edx = edx;
    id.maxExtLeaf = 0x80000001u;
    id.ext1Edx = ext;
    return id;
}

// Creates missing parent directories and replaces any earlier text. The stream is a temporary,
// closed at the end of the statement, so the content can be read back as soon as this returns.
void WriteFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

}  // namespace

TEST(OsSysInfo, FeatureTableAndVendorRule) {
    struct Case {
        const char* vendor;
        uint32_t    ecx, edx, ext;
        uint16_t    features;
    };
    // The first nine rows set one bit each and the result is compared as a whole, so a flag tied
    // to the wrong bit or an extra flag fails. "AuthenticAMX" differs from the AMD string in its
    // last letter only, which shows that the full 12 bytes decide.
    const Case cases[] = {
        {"GenuineIntel", 0, 1u << 15, 0, OS_CPU_CMOV},
        {"GenuineIntel", 1u << 7, 0, 0, OS_CPU_SPEEDSTEP},
        {"GenuineIntel", 0, 1u << 28, 0, OS_CPU_HYPERTHREADING},
        {"GenuineIntel", 0, 1u << 23, 0, OS_CPU_MMX},
        {"GenuineIntel", 0, 1u << 18, 0, OS_CPU_SERIAL},
        {"GenuineIntel", 0, 1u << 25, 0, OS_CPU_SSE},
        {"GenuineIntel", 0, 1u << 26, 0, OS_CPU_SSE2},
        {"GenuineIntel", 1u << 0, 0, 0, OS_CPU_SSE3},
        {"GenuineIntel", 0, 1u << 4, 0, OS_CPU_TSC},
        // Extended bit 31 counts only for the AMD vendor string.
        {"GenuineIntel", 0, 0, 1u << 31, 0},
        {"AuthenticAMD", 0, 0, 1u << 31, OS_CPU_3DNOW},
        {"AuthenticAMX", 0, 0, 1u << 31, 0},
        // Bits outside the table change nothing.
        {"AuthenticAMD", ~(1u << 7 | 1u), ~(1u << 15 | 1u << 28 | 1u << 23 | 1u << 18 | 1u << 25 | 1u << 26 | 1u << 4),
         0x7FFFFFFF, 0},
    };
    for (const Case& c : cases) {
        OsCpuId id = Fixture(c.vendor, c.ecx, c.edx, c.ext);
        OsCpuSummary out;
        OsSysInfoReadCpu(&id, &out);
        EXPECT_EQ(out.features, c.features) << c.vendor << " ecx " << c.ecx << " edx " << c.edx;
        // The low 12 bits of 0xA0F11.
        EXPECT_EQ(out.signature, 0xF11);
        EXPECT_EQ(std::memcmp(out.vendor, c.vendor, 12), 0);
    }
    // Value initialisation leaves present false, and that alone has to blank the features, the
    // signature and the vendor.
    OsCpuId none{};
    none.leaf1Edx = ~0u;  // left-over values without CPUID are ignored
    std::memcpy(none.vendor, "AuthenticAMD", 12);
    OsCpuSummary out;
    OsSysInfoReadCpu(&none, &out);
    EXPECT_EQ(out.features, 0);
    EXPECT_EQ(out.signature, 0);
    EXPECT_EQ(std::string(out.vendor, 12), std::string(12, '\0'));
}

TEST(OsSysInfo, RoundingAndClockFormula) {
    // Rounds to the nearest MB with halves going up: 1572864 is exactly 1.5 MB and gives 2, one
    // byte less gives 1.
    EXPECT_EQ(OsSysInfoRoundMb(1572863), 1);
    EXPECT_EQ(OsSysInfoRoundMb(1572864), 2);
    EXPECT_EQ(OsSysInfoRoundMb(0), 0);
    // (cycles + 100 ms) / (1000 ms), integer division, kept as 16 bits.
    EXPECT_EQ(OsSysInfoMhzFromCycles(299990000ull, 100), 3000);
    // For 100 ms the formula adds 10000 and divides by 100000: 299990000 reaches 300000000 and
    // gives 3000, one cycle less stays at 2999.
    EXPECT_EQ(OsSysInfoMhzFromCycles(299989999ull, 100), 2999);
    // 70000 does not fit in 16 bits and comes back as 70000 - 65536 = 4464.
    EXPECT_EQ(OsSysInfoMhzFromCycles(70000ull * 1000 * 100, 100), uint16_t(70000));
    // An empty time span gives 0 instead of a division by zero.
    EXPECT_EQ(OsSysInfoMhzFromCycles(123, 0), 0);
    // The same rounding over nanoseconds, without overflow for long spans.
    struct Case {
        // The rounding adds a tenth of a MHz before cutting: 2899900 cycles in 1000000 ns are
        // 2899.9 MHz and give 2900, one cycle less gives 2899. In the row for a year, cycles times
        // 1000 would no longer fit in 64 bits.
        uint64_t cycles, ns;
        uint16_t mhz;
    } cases[] = {
        {299990000ull, 100000000ull, 3000},
        {299989999ull, 100000000ull, 2999},
        {2899900ull, 1000000ull, 2900},
        {2899899ull, 1000000ull, 2899},
        {3000000000ull * 31536000, 31536000ull * 1000000000ull, 3000},  // a year at 3 GHz
        {5, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(OsSysInfoMhzFromCyclesNs(c.cycles, c.ns), c.mhz) << c.cycles << " / " << c.ns;
}

#if defined(__x86_64__)
// The clock rate costs a gather no busy window: measured once a process,
// it agrees with the counter timed here over a window of our own.
TEST(OsSysInfo, ClockRateIsMeasuredOnceWithoutSpinning) {
    // CPU time of this thread only, so sleeping does not count but a busy loop does.
    auto threadCpuNs = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
    };
    const uint64_t cpu0 = threadCpuNs();
    SysInfoRecord a, b;
    OsSysInfoGather(&a);
    OsSysInfoGather(&b);
    EXPECT_LT(threadCpuNs() - cpu0, 20000000ull);  // a 100 ms spin per gather would take far more
    // The skip leaves the test here, so the CPU time limit above is checked even without a
    // counter.
    if (!(a.cpuFeatures & OS_CPU_TSC)) GTEST_SKIP() << "no time-stamp counter";
    EXPECT_EQ(a.cpuMhz, b.cpuMhz);
    EXPECT_EQ(a.cpuMhz, OsSysInfoMeasureCpuMhz());

    timespec t0{}, t1{};
    clock_gettime(CLOCK_MONOTONIC, &t0);
    // Both counter reads lie inside the two clock reads. The sleep may run long or end early
    // without harm, because the elapsed time is measured and not assumed.
    const uint64_t c0 = __rdtsc();
    timespec nap{0, 50000000};
    nanosleep(&nap, nullptr);
    const uint64_t c1 = __rdtsc();
    clock_gettime(CLOCK_MONOTONIC, &t1);
    const double ns = double(t1.tv_sec - t0.tv_sec) * 1e9 + double(t1.tv_nsec - t0.tv_nsec);
    // Cycles per nanosecond times 1000 is MHz: 150000000 cycles in 50000000 ns give 3000.
    const double mhz = double(c1 - c0) * 1000.0 / ns;
    // One percent plus one: at 3000 MHz the two may differ by 31.
    EXPECT_NEAR(a.cpuMhz, mhz, mhz * 0.01 + 1);
}
#endif

TEST(OsSysInfo, SoundValuesAreCutAndPackedUnmasked) {
    // The sound values are kept outside the record and picked up by the next gather, so they have
    // to be set first.
    OsSysInfoSetSound("123456789012345678901234567890", "VendorNameTooLongForIt", 32, 8, 2);
    SysInfoRecord r;
    OsSysInfoGather(&r);
    // The strings are built with an explicit length, so the comparison covers the whole field: 23
    // characters and a zero here, 15 and a zero for the vendor.
    EXPECT_EQ(std::string(r.soundDescription, 24), std::string("12345678901234567890123") + '\0');
    EXPECT_EQ(std::string(r.soundVendor, 16), std::string("VendorNameTooLo") + '\0');
    // The last argument sits in the lowest bits, the third starts at bit 4 and the fourth at bit
    // 16: 2, 32 and 8 make 0x80202.
    EXPECT_EQ(r.soundCaps, 2u | (32u | 8u << 12) << 4);
    // A short text leaves zeros behind it, also after a longer one.
    OsSysInfoSetSound("Out", "V", 4096, 0, 16);
    OsSysInfoGather(&r);
    EXPECT_EQ(std::string(r.soundDescription, 24), std::string("Out") + std::string(21, '\0'));
    EXPECT_EQ(std::string(r.soundVendor, 16), std::string("V") + std::string(15, '\0'));
    // 4096 shifted by 4 is bit 16, where the fourth argument starts, and 16 is bit 4, where the
    // third one starts. The sum is 0x10010.
    EXPECT_EQ(r.soundCaps, 16u | 4096u << 4);  // runs into the 2D and 3D bits
    // The values outlive this test, so they are cleared for whatever gathers next in the same
    // process.
    OsSysInfoSetSound("", "", 0, 0, 0);
}

TEST(OsSysInfo, KernelFilesOfAFixtureTree) {
    const fs::path root = TestScratchMake("sysinfo");
    // With an empty root the paths below would become relative and land in the working directory.
    ASSERT_FALSE(root.empty());
    // A connector entry, not a card. Its vendor id differs from that of card0, so reading it by
    // mistake would show.
    WriteFile(root / "sys/class/drm/card0-HDMI-A-1/device/vendor", "0x9999\n");
    WriteFile(root / "sys/class/drm/card0/device/vendor", "0x10de\n");
    WriteFile(root / "sys/class/drm/card0/device/device", "0x1b80\n");
    WriteFile(root / "sys/class/drm/card0/device/mem_info_vram_total", "8589934592\n");
    WriteFile(root / "sys/class/net/lo/type", "772\n");
    WriteFile(root / "sys/class/net/ppp0/type", "512\n");
    WriteFile(root / "sys/class/net/ppp0/flags", "0x1091\n");
    // One column per drive: sr1 cannot read DVDs and sr0 can, and one capable drive is enough for
    // dvd to be true.
    WriteFile(root / "proc/sys/dev/cdrom/info",
              "CD-ROM information, Id: cdrom.c 3.20 2003/12/17\n\ndrive name:\t\tsr1\tsr0\n"
              "drive speed:\t\t24\t24\nCan read DVD:\t\t0\t1\n");
    PlatMachineFacts f;
    // The root is put in front of the kernel paths, which lets the parsers run on the scratch
    // tree.
    PlatGetMachineFacts(&f, root.c_str());
    EXPECT_EQ(f.adapterVendor, 0x10deu);
    EXPECT_EQ(f.adapterDevice, 0x1b80u);
    EXPECT_EQ(f.videoBytes, 8589934592ull);
    EXPECT_TRUE(f.connectionKnown);
    EXPECT_TRUE(f.modem);
    EXPECT_TRUE(f.driveKindKnown);
    EXPECT_TRUE(f.dvd);

    // A link that is down is no modem; a CD-only drive is no DVD; a broken
    // id file skips the card.
    WriteFile(root / "sys/class/net/ppp0/flags", "0x1090\n");
    WriteFile(root / "proc/sys/dev/cdrom/info", "drive name:\t\tsr0\nCan read DVD:\t\t0\n");
    // The vendor file is still readable. Both ids must come out as zero all the same, because a
    // card counts only when the two can be read together.
    WriteFile(root / "sys/class/drm/card0/device/device", "nvidia\n");
    // The struct is reused on purpose: modem, dvd and the ids still hold the first results and
    // have to be overwritten.
    PlatGetMachineFacts(&f, root.c_str());
    EXPECT_FALSE(f.modem);
    EXPECT_TRUE(f.driveKindKnown);
    EXPECT_FALSE(f.dvd);
    EXPECT_EQ(f.adapterVendor, 0u);
    EXPECT_EQ(f.adapterDevice, 0u);

    // Nothing there: nothing known.
    fs::remove_all(root);
    // The root itself exists again but is empty, so the files are what is absent here.
    fs::create_directories(root);
    PlatGetMachineFacts(&f, root.c_str());
    EXPECT_FALSE(f.connectionKnown);
    EXPECT_FALSE(f.driveKindKnown);
    EXPECT_EQ(f.adapterVendor, 0u);
    fs::remove_all(root);
}

TEST(OsSysInfo, HexIdAndCdromParsers) {
    struct Case {
        const char* text;
        bool        ok;
        uint32_t    value;
    };
    // The prefix is required in either case, at least one digit must follow, and the value must
    // fit in 32 bits. A closing newline is accepted, any other trailing character is not.
    const Case hex[] = {{"0x10de\n", true, 0x10de}, {"0X1B80", true, 0x1b80}, {"0xffffffff\n", true, 0xffffffffu},
                        {"0x100000000", false, 0}, {"0x", false, 0},        {"10de", false, 0},
                        {"0x10dez", false, 0},     {"", false, 0}};
    for (const Case& c : hex) {
        uint32_t v = 0;
        EXPECT_EQ(PlatParseHexId(c.text, std::strlen(c.text), &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    // Starts as true to show that a failed parse clears it.
    bool dvd = true;
    EXPECT_FALSE(PlatParseCdromInfo("drive name:\n", 12, &dvd));
    EXPECT_FALSE(dvd);
    const char* oneDvdNoName = "Can read DVD:\t1\n";
    // The DVD row says 1, but without a drive name row there is no drive it could belong to.
    EXPECT_FALSE(PlatParseCdromInfo(oneDvdNoName, std::strlen(oneDvdNoName), &dvd));
    EXPECT_FALSE(dvd);
}

TEST(OsSysInfo, GatheredRecordMatchesThisMachine) {
    // Sound values stay set between gathers; clearing them makes the record independent of the
    // tests that ran before.
    OsSysInfoSetSound("", "", 0, 0, 0);
    SysInfoRecord r;
    // The fill pattern exposes any byte the gather leaves unwritten, most of all in the checks for
    // zero below.
    std::memset(&r, 0xAB, sizeof r);
    OsSysInfoGather(&r);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&r);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[1], 0);
    // A 16-bit value with the low byte first; 92 is also where the loop over the zero tail ends.
    EXPECT_EQ(bytes[2] | bytes[3] << 8, 92);
    EXPECT_EQ(bytes[5], 0);
    EXPECT_EQ(r.osMajor, OS_EMULATED_VERSION_MAJOR);
    EXPECT_EQ(r.osMinor, OS_EMULATED_VERSION_MINOR);
    EXPECT_GE(r.osMajor * 100 + r.osMinor, 501);
    EXPECT_EQ(r.cpuFeatures & 0xFC00, 0);
    // A modem and an unknown connection state exclude each other: with both bits set the left side
    // holds both, the right side only the modem bit.
    EXPECT_EQ(r.machineFlags & (OS_MACHINE_MODEM | OS_MACHINE_NO_CONNECTION_STATE),
              r.machineFlags & OS_MACHINE_MODEM ? OS_MACHINE_MODEM : r.machineFlags & OS_MACHINE_NO_CONNECTION_STATE);
    EXPECT_NE(r.machineFlags & (OS_MACHINE_DVD | OS_MACHINE_NO_DRIVE_KIND), OS_MACHINE_DVD | OS_MACHINE_NO_DRIVE_KIND);
    EXPECT_EQ(r.dxLevel, OS_DX_LEVEL_9);
    for (int i = 48; i < 92; ++i) EXPECT_EQ(bytes[i], 0) << i;

    auto cpu = Lscpu();
    ASSERT_FALSE(cpu["CPU(s)"].empty()) << "lscpu gave no processor count";
    // The record has 8 bits for the count, so lscpu's number is cut the same way; 256 processors
    // would read as 0.
    EXPECT_EQ(r.processors, uint8_t(std::stoul(cpu["CPU(s)"])));
    EXPECT_EQ(std::string(r.cpuVendor, 12), cpu["Vendor ID"]);
    const unsigned family = std::stoul(cpu["CPU family"]), model = std::stoul(cpu["Model"]),
                   stepping = std::stoul(cpu["Stepping"]);
    // lscpu prints family and model with their extended parts added, while the signature holds
    // only the 4-bit base fields. Family 25 therefore appears as 15, and model 33 (0x21) as 1.
    EXPECT_EQ(r.cpuSignature & 0xF, stepping);
    EXPECT_EQ(r.cpuSignature >> 4 & 0xF, model & 0xF);
    EXPECT_EQ(r.cpuSignature >> 8 & 0xF, family < 15 ? family : 15u);
    const std::string& flags = cpu["Flags"];
    // The left column uses the kernel's spellings, in which SSE3 is "pni".
    const std::pair<const char*, uint16_t> names[] = {
        {"cmov", OS_CPU_CMOV}, {"est", OS_CPU_SPEEDSTEP}, {"ht", OS_CPU_HYPERTHREADING}, {"mmx", OS_CPU_MMX},
        {"pn", OS_CPU_SERIAL}, {"sse", OS_CPU_SSE},        {"sse2", OS_CPU_SSE2},           {"pni", OS_CPU_SSE3},
        {"tsc", OS_CPU_TSC}};
    // Checked in both directions: a flag that is set but not listed fails just like one that is
    // listed but not set.
    for (auto& [name, flag] : names) EXPECT_EQ(HasFlag(flags, name), (r.cpuFeatures & flag) != 0) << name;
    EXPECT_EQ(HasFlag(flags, "3dnow") && cpu["Vendor ID"] == "AuthenticAMD", (r.cpuFeatures & OS_CPU_3DNOW) != 0);

    // free -b: "Mem:  total used ...".
    std::istringstream mem(RunCommand("LC_ALL=C free -b"));
    std::string line, label;
    uint64_t total = 0;
    // The first word after the label is the total; the other columns are not read.
    while (std::getline(mem, line))
        if (line.rfind("Mem:", 0) == 0) std::istringstream(line) >> label >> total;
    ASSERT_NE(total, 0u);
    // Half a MB is added before the shift, as in OsSysInfoRoundMb, and the result is cut to 16
    // bits: 65536 MB would read as 0.
    EXPECT_EQ(r.physicalMb, uint16_t((total + 0x80000) >> 20));

    // The clock against the kernel's own figure, when it gives one.
    if (r.cpuFeatures & OS_CPU_TSC) {
        std::istringstream info(RunCommand("grep -m1 '^cpu MHz' /proc/cpuinfo | cut -d: -f2"));
        double mhz = 0;
        // Without a "cpu MHz" line the stream is empty and the comparison is left out. The wide
        // margin is needed because the kernel's figure can move with the load.
        if (info >> mhz && mhz > 0) {
            EXPECT_GT(r.cpuMhz, mhz * 0.75);
            EXPECT_LT(r.cpuMhz, mhz * 1.25);
        }
    }

    // The first DRM card's PCI ids, or zeros without one.
    uint32_t vendor = 0, device = 0;
    // With an error code a missing directory yields an empty loop instead of an exception, and
    // both ids stay zero.
    std::error_code ec;
    std::vector<fs::path> cards;
    for (auto& e : fs::directory_iterator("/sys/class/drm", ec)) {
        std::string n = e.path().filename();
        if (n.rfind("card", 0) == 0 && n.find('-') == std::string::npos) cards.push_back(e.path());
    }
    // Directory order is unspecified, so the list is sorted before the first usable card is taken.
    std::sort(cards.begin(), cards.end());
    for (auto& card : cards) {
        std::ifstream v(card / "device/vendor"), d(card / "device/device");
        if (v >> std::hex >> vendor && d >> std::hex >> device) break;
        // A vendor id may already have been read when the device id fails; clearing both keeps
        // half a pair from being compared.
        vendor = device = 0;
    }
    EXPECT_EQ(r.adapterVendor, vendor);
    EXPECT_EQ(r.adapterDevice, device);
    EXPECT_EQ(r.driverBuild, 0u);
}
