// Driver compatibility of the Direct3D 9 back end: the chip table that names
// a vendor and chip for a PCI id, the rules that give the compatibility word
// for a vendor, chip, operating system and driver version, and the tiers and
// vendor family name of a chip.
#pragma once
#include <cstdint>

struct Dx9ChipRow {
    uint16_t vendorId, deviceMin, deviceMax;
    uint8_t  vendorCode, chipCode;
};
struct Dx9CompatRule {
    uint8_t  vendorCode, chipCode, osCode;  // 0 = any
    uint64_t versionMin, versionMax;        // [min, max)
    uint32_t flags;
};

constexpr uint32_t DX9_CHIP_ROWS = 129;
constexpr uint32_t DX9_COMPAT_RULES = 62;
extern const Dx9ChipRow    Dx9ChipTable[DX9_CHIP_ROWS];
extern const Dx9CompatRule Dx9CompatRules[DX9_COMPAT_RULES];

// A driver version from its four parts, most significant first.
constexpr uint64_t Dx9DriverVersion(uint32_t product, uint32_t version, uint32_t sub, uint32_t build) {
    return uint64_t(product) << 48 | uint64_t(version) << 32 | uint64_t(sub) << 16 | build;
}

// The OS code of the low 16 bits of a GetVersion value (major in the low
// byte, minor in the high byte): 1 to 6 for 4.0, 4.10, 4.90, 5.0, 5.1, 6.0,
// else 0.
uint32_t Dx9CompatOsCode(uint32_t versionLow16);
// The OS code of the Windows version this platform reports.
uint32_t Dx9CompatPlatformOsCode();

struct Dx9CompatResult {
    uint32_t       flags;
    uint32_t       vendorCode, chipCode;
    uint32_t       tierA, tierB;
    const char16_t* vendorName;  // "" for vendors without a family name
};
Dx9CompatResult Dx9CompatEvaluate(uint32_t vendorId, uint32_t deviceId, uint64_t driverVersion, uint32_t osCode);
