// The machine description sent to the servers: one fixed 92-byte record
// (version 3), gathered best effort. Nothing here fails: what cannot be
// measured stays zero, or sets the "not available" machine flag.
#pragma once
#include <cstdint>

#include "Platform/Os/PlatVersion.h"

// The Windows version the record reports (the platform's one constant).
constexpr uint32_t OS_EMULATED_VERSION_MAJOR = PLAT_WINDOWS_VERSION_MAJOR;
constexpr uint32_t OS_EMULATED_VERSION_MINOR = PLAT_WINDOWS_VERSION_MINOR;

struct __attribute__((packed)) SysInfoRecord {
    uint8_t  version;        // 3
    uint8_t  zero1;
    uint16_t size;           // 92
    uint8_t  processors;     // low 8 bits of the count
    uint8_t  zero5;
    uint16_t cpuFeatures;    // OS_CPU_* flags
    uint16_t cpuMhz;         // 0 without a time-stamp counter
    uint16_t cpuSignature;   // leaf 1 EAX bits 0-11
    char     cpuVendor[12];  // not terminated
    uint8_t  osMajor;
    uint8_t  osMinor;
    uint16_t physicalMb;     // rounded to the nearest MB
    uint32_t machineFlags;   // OS_MACHINE_* flags
    uint32_t adapterDevice;
    uint32_t driverBuild;
    uint32_t adapterVendor;
    uint16_t videoMb;
    uint16_t dxLevel;
    char     soundDescription[24];
    char     soundVendor[16];
    uint32_t soundCaps;      // bits 0-3 EAX level, 4-15 2D channels, 16-31 3D channels
};
static_assert(sizeof(SysInfoRecord) == 92, "SysInfoRecord is 92 bytes on the wire");
static_assert(__builtin_offsetof(SysInfoRecord, cpuFeatures) == 6);
static_assert(__builtin_offsetof(SysInfoRecord, cpuVendor) == 12);
static_assert(__builtin_offsetof(SysInfoRecord, osMajor) == 24);
static_assert(__builtin_offsetof(SysInfoRecord, physicalMb) == 26);
static_assert(__builtin_offsetof(SysInfoRecord, machineFlags) == 28);
static_assert(__builtin_offsetof(SysInfoRecord, adapterDevice) == 32);
static_assert(__builtin_offsetof(SysInfoRecord, driverBuild) == 36);
static_assert(__builtin_offsetof(SysInfoRecord, adapterVendor) == 40);
static_assert(__builtin_offsetof(SysInfoRecord, videoMb) == 44);
static_assert(__builtin_offsetof(SysInfoRecord, dxLevel) == 46);
static_assert(__builtin_offsetof(SysInfoRecord, soundDescription) == 48);
static_assert(__builtin_offsetof(SysInfoRecord, soundVendor) == 72);
static_assert(__builtin_offsetof(SysInfoRecord, soundCaps) == 88);

enum : uint16_t {
    OS_CPU_3DNOW = 0x0001,
    OS_CPU_CMOV = 0x0002,
    OS_CPU_SPEEDSTEP = 0x0004,
    OS_CPU_HYPERTHREADING = 0x0008,
    OS_CPU_MMX = 0x0010,
    OS_CPU_SERIAL = 0x0020,
    OS_CPU_SSE = 0x0040,
    OS_CPU_SSE2 = 0x0080,
    OS_CPU_SSE3 = 0x0100,
    OS_CPU_TSC = 0x0200,
};

enum : uint32_t {
    OS_MACHINE_MODEM = 0x1,
    OS_MACHINE_NO_CONNECTION_STATE = 0x2,
    OS_MACHINE_DVD = 0x4,
    OS_MACHINE_NO_DRIVE_KIND = 0x8,
};

// The DirectX level of the graphics device layer: the Direct3D 9 face.
constexpr uint16_t OS_DX_LEVEL_9 = 0x9020;

// The raw CPUID answers the record is made from.
struct OsCpuId {
    bool     present;      // the processor has CPUID
    uint32_t maxLeaf;      // leaf 0 EAX
    uint32_t vendor[3];    // leaf 0 EBX, EDX, ECX
    uint32_t leaf1Eax, leaf1Ecx, leaf1Edx;
    uint32_t maxExtLeaf;   // leaf 0x80000000 EAX
    uint32_t ext1Edx;      // leaf 0x80000001 EDX
};
struct OsCpuSummary {
    uint16_t features;
    uint16_t signature;
    char     vendor[12];
};

void OsSysInfoGather(SysInfoRecord* record);
void OsSysInfoSetSound(const char* description, const char* vendor, uint32_t channels2d, uint32_t channels3d,
                       uint32_t eaxLevel);
void OsGetCpuVendor(char vendor12[12], uint16_t* signature);

// Steps of the gather, each on its own for tests.
void     OsSysInfoQueryCpu(OsCpuId* id);  // runs CPUID on this processor
void     OsSysInfoReadCpu(const OsCpuId* id, OsCpuSummary* out);
// The time-stamp counter's rate in MHz, measured once a process over its
// life up to the first call (at least 20 ms, which a younger process waits
// for asleep).
uint16_t OsSysInfoMeasureCpuMhz();
// (cycles + 100 ms) / (1000 ms) and the same over a span in nanoseconds.
uint16_t OsSysInfoMhzFromCycles(uint64_t cycles, uint32_t ms);
uint16_t OsSysInfoMhzFromCyclesNs(uint64_t cycles, uint64_t ns);
uint16_t OsSysInfoRoundMb(uint64_t bytes);
