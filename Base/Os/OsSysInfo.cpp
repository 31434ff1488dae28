// The machine description record: processor facts from CPUID, the clock
// rate of the time-stamp counter measured against the monotonic clock over
// the process's life, the rest from the platform layer.
#include "Base/Os/OsSysInfo.h"

#include "Base/rtl/Str.h"
#include "Platform/Os/PlatSysInfo.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

namespace {

// Process-wide sound values, written by the sound system once its output
// device is open. No lock: a gather racing the store may copy a mixture.
char     s_soundDescription[24];
char     s_soundVendor[16];
uint32_t s_soundCaps;

enum Reg { EAX_, ECX_, EDX_ };
struct FeatureRow {
    uint16_t flag;
    Reg      reg;
    uint32_t bit;
};
// The nine flags copied from leaf 1; 0x0001 (3DNow!) has a rule of its own.
constexpr FeatureRow kFeatures[9] = {
    {OS_CPU_CMOV, EDX_, 15},       {OS_CPU_SPEEDSTEP, ECX_, 7}, {OS_CPU_HYPERTHREADING, EDX_, 28},
    {OS_CPU_MMX, EDX_, 23},        {OS_CPU_SERIAL, EDX_, 18},   {OS_CPU_SSE, EDX_, 25},
    {OS_CPU_SSE2, EDX_, 26},       {OS_CPU_SSE3, ECX_, 0},      {OS_CPU_TSC, EDX_, 4},
};

uint64_t ReadTimeStamp() {
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return 0;
#endif
}

uint64_t MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

// The counter and the clock read together as the process starts: the rate
// is measured from here to the first gather, so a process that has run for
// the window pays nothing and none spins a core for it.
struct ClockAnchor {
    uint64_t stamp;
    uint64_t ns;
};
ClockAnchor s_anchor = {ReadTimeStamp(), MonotonicNs()};

// The shortest span measured: reading the two clocks together strays by
// well under a microsecond, a few parts in 100,000 of this.
constexpr uint64_t kMinWindowNs = 20000000;

uint16_t MeasureSinceStart() {
    ClockAnchor start = s_anchor;
    if (start.ns == 0) start = {ReadTimeStamp(), MonotonicNs()};  // a gather from another file's start-up
    uint64_t now = MonotonicNs();
    // A process younger than the window waits for the rest of it asleep:
    // the counter runs at its fixed rate meanwhile.
    while (now - start.ns < kMinWindowNs) {
        const uint64_t left = kMinWindowNs - (now - start.ns);
        timespec ts{time_t(left / 1000000000ull), long(left % 1000000000ull)};
        while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
        now = MonotonicNs();
    }
    const uint64_t stamp = ReadTimeStamp();
    return OsSysInfoMhzFromCyclesNs(stamp - start.stamp, MonotonicNs() / 2 + now / 2 - start.ns);
}

}  // namespace

void OsSysInfoQueryCpu(OsCpuId* id) {
    *id = OsCpuId{};
#if defined(__x86_64__) || defined(__i386__)
    unsigned a, b, c, d;
#if defined(__i386__)
    // Every x86-64 processor has CPUID; a 32-bit one may not (the ID bit of
    // the flags register does not toggle).
    if (__get_cpuid_max(0, nullptr) == 0)
        return;
#endif
    __cpuid(0, a, b, c, d);
    id->present = true;
    id->maxLeaf = a;
    id->vendor[0] = b;
    id->vendor[1] = d;
    id->vendor[2] = c;
    if (a >= 1) {
        __cpuid(1, a, b, c, d);
        id->leaf1Eax = a;
        id->leaf1Ecx = c;
        id->leaf1Edx = d;
    }
    __cpuid(0x80000000u, a, b, c, d);
    id->maxExtLeaf = a;
    if (a >= 0x80000001u) {
        __cpuid(0x80000001u, a, b, c, d);
        id->ext1Edx = d;
    }
#endif
}

void OsSysInfoReadCpu(const OsCpuId* id, OsCpuSummary* out) {
    std::memset(out, 0, sizeof *out);
    if (!id->present)
        return;
    std::memcpy(out->vendor, id->vendor, 12);
    const uint32_t regs[3] = {id->leaf1Eax, id->leaf1Ecx, id->leaf1Edx};
    for (const FeatureRow& row : kFeatures)
        if (regs[row.reg] >> row.bit & 1)
            out->features |= row.flag;
    out->signature = uint16_t(id->leaf1Eax & 0xFFF);
    if (std::memcmp(out->vendor, "AuthenticAMD", 12) == 0 && (id->ext1Edx >> 31 & 1))
        out->features |= OS_CPU_3DNOW;
}

uint16_t OsSysInfoMhzFromCycles(uint64_t cycles, uint32_t ms) { return OsSysInfoMhzFromCyclesNs(cycles, 1000000ull * ms); }

uint16_t OsSysInfoMhzFromCyclesNs(uint64_t cycles, uint64_t ns) {
    if (!ns)
        return 0;
    // Cycles per microsecond plus a tenth, rounded down, as one division.
    using Wide = unsigned __int128;
    return uint16_t((Wide(cycles) * 1000u + ns / 10) / ns);
}

uint16_t OsSysInfoMeasureCpuMhz() {
    // Measured once a process; thread-safe as a function-local static.
    static const uint16_t mhz = MeasureSinceStart();
    return mhz;
}

uint16_t OsSysInfoRoundMb(uint64_t bytes) { return uint16_t((bytes + 0x80000) >> 20); }

void OsSysInfoGather(SysInfoRecord* record) {
    std::memset(record, 0, sizeof *record);
    record->version = 3;
    record->size = sizeof *record;

    PlatMachineFacts facts;
    PlatGetMachineFacts(&facts, nullptr);
    record->processors = uint8_t(facts.processors);

    OsCpuId id;
    OsSysInfoQueryCpu(&id);
    OsCpuSummary cpu;
    OsSysInfoReadCpu(&id, &cpu);
    record->cpuFeatures = cpu.features;
    record->cpuSignature = cpu.signature;
    std::memcpy(record->cpuVendor, cpu.vendor, 12);
    if (cpu.features & OS_CPU_TSC)
        record->cpuMhz = OsSysInfoMeasureCpuMhz();

    record->osMajor = uint8_t(OS_EMULATED_VERSION_MAJOR);
    record->osMinor = uint8_t(OS_EMULATED_VERSION_MINOR);
    record->physicalMb = OsSysInfoRoundMb(facts.physicalBytes);

    if (!facts.connectionKnown)
        record->machineFlags |= OS_MACHINE_NO_CONNECTION_STATE;
    else if (facts.modem)
        record->machineFlags |= OS_MACHINE_MODEM;
    if (!facts.driveKindKnown)
        record->machineFlags |= OS_MACHINE_NO_DRIVE_KIND;
    else if (facts.dvd)
        record->machineFlags |= OS_MACHINE_DVD;

    // No driver version is published for DRM devices: the build stays 0.
    record->adapterVendor = facts.adapterVendor;
    record->adapterDevice = facts.adapterDevice;
    record->videoMb = OsSysInfoRoundMb(facts.videoBytes);
    record->dxLevel = OS_DX_LEVEL_9;

    std::memcpy(record->soundDescription, s_soundDescription, sizeof s_soundDescription);
    std::memcpy(record->soundVendor, s_soundVendor, sizeof s_soundVendor);
    record->soundCaps = s_soundCaps;
}

void OsSysInfoSetSound(const char* description, const char* vendor, uint32_t channels2d, uint32_t channels3d,
                       uint32_t eaxLevel) {
    std::memset(s_soundDescription, 0, sizeof s_soundDescription);
    std::memset(s_soundVendor, 0, sizeof s_soundVendor);
    StrCopyA(s_soundDescription, description ? description : "", sizeof s_soundDescription);
    StrCopyA(s_soundVendor, vendor ? vendor : "", sizeof s_soundVendor);
    // Not masked: large counts run into the neighbouring bits, as stored.
    s_soundCaps = eaxLevel | ((channels2d | channels3d << 12) << 4);
}

void OsGetCpuVendor(char vendor12[12], uint16_t* signature) {
    OsCpuId id;
    OsSysInfoQueryCpu(&id);
    OsCpuSummary cpu;
    OsSysInfoReadCpu(&id, &cpu);
    std::memcpy(vendor12, cpu.vendor, 12);
    *signature = cpu.signature;
}
