/*
 * Turns a graphics adapter's vendor id, device id, driver version and an OS code into a set of
 * compatibility flags, two tier numbers and a vendor name. Evaluation runs in two stages: the chip
 * table first maps the raw ids to a small vendor code and chip code, then the rule table is
 * matched against those codes, the driver version and the OS code. The tiers and the name follow
 * from the codes alone. Both tables are constant and the evaluation keeps no state, so equal
 * arguments give equal results.
 */
#include "Engine/Dx9/Dx9Compat.h"

#include "Platform/Os/PlatVersion.h"

namespace {
// Used as the upper bound of rules without a version limit. The upper bound is exclusive, so a
// driver version of exactly this value would match no rule at all.
constexpr uint64_t kAny = 0xFFFFFFFFFFFFFFFFull;
// Keeps the version bounds in the rule table short enough to read as four-part driver versions.
constexpr uint64_t V(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return Dx9DriverVersion(a, b, c, d); }
}  // namespace

// Each row gives a vendor id, an inclusive device id range, then the vendor code and chip code it
// maps to. Row order matters because the search stops at the first range that holds: device 0x0324
// of vendor 0x10DE lies in both 0x0321..0x0324 and 0x0324..0x032C and gets chip code 47 from the
// earlier row. The rows of one vendor id share one vendor code, which the fallback for unlisted
// devices relies on. Two vendor ids, 0x12D2 and 0x10DE, share code 6.
const Dx9ChipRow Dx9ChipTable[DX9_CHIP_ROWS] = {
    {0x121A, 0x0003, 0x0004, 1, 1},
    {0x121A, 0x0005, 0x0005, 1, 2},
    {0x121A, 0x0007, 0x0007, 1, 3},
    {0x121A, 0x0009, 0x0009, 1, 4},
    {0x3D3D, 0x0004, 0x0005, 2, 5},
    {0x3D3D, 0x1004, 0x1004, 2, 5},
    {0x3D3D, 0x0007, 0x0007, 2, 6},
    {0x3D3D, 0x0009, 0x0009, 2, 6},
    {0x3D3D, 0x0100, 0x0100, 2, 6},
    {0x3D3D, 0x0301, 0x0301, 2, 6},
    {0x3D3D, 0x3D04, 0x3D07, 2, 6},
    {0x3D3D, 0x000A, 0x000A, 2, 7},
    {0x1002, 0x4742, 0x4750, 3, 8},
    {0x1002, 0x4C47, 0x4C54, 3, 8},
    {0x1002, 0x5041, 0x5058, 3, 9},
    {0x1002, 0x5245, 0x534E, 3, 9},
    {0x1002, 0x4C46, 0x4C46, 3, 9},
    {0x1002, 0x4335, 0x4337, 3, 10},
    {0x1002, 0x4337, 0x4337, 3, 11},
    {0x1002, 0x4C59, 0x4C5A, 3, 11},
    {0x1002, 0x4C57, 0x4C57, 3, 12},
    {0x1002, 0x4237, 0x4237, 3, 13},
    {0x1002, 0x4437, 0x4437, 3, 13},
    {0x1002, 0x5159, 0x515A, 3, 13},
    {0x1002, 0xCAB3, 0xCAB3, 3, 13},
    {0x1002, 0x5144, 0x5144, 3, 14},
    {0x1002, 0x5157, 0x5157, 3, 15},
    {0x1002, 0x4242, 0x4242, 3, 16},
    {0x1002, 0x5148, 0x5155, 3, 16},
    {0x1002, 0x4966, 0x496F, 3, 17},
    {0x1002, 0x4C64, 0x4C64, 3, 17},
    {0x1002, 0x4C66, 0x4C66, 3, 17},
    {0x1002, 0x4C67, 0x4C6F, 3, 17},
    {0x1002, 0x514D, 0x516D, 3, 18},
    {0x1002, 0x5833, 0x5838, 3, 18},
    {0x1002, 0x7834, 0x7834, 3, 18},
    {0x1002, 0x5960, 0x5964, 3, 19},
    {0x1002, 0x5940, 0x5942, 3, 19},
    {0x1002, 0x5D44, 0x5D44, 3, 19},
    {0x1002, 0x5C41, 0x5C41, 3, 19},
    {0x1002, 0x5C43, 0x5C43, 3, 19},
    {0x1002, 0x5C61, 0x5C63, 3, 19},
    {0x1002, 0x4150, 0x4152, 3, 20},
    {0x1002, 0x4E44, 0x4E45, 3, 21},
    {0x1002, 0x4E64, 0x4E65, 3, 21},
    {0x1002, 0x4E50, 0x4E50, 3, 21},
    {0x1002, 0x4148, 0x4148, 3, 22},
    {0x1002, 0x4168, 0x4168, 3, 22},
    {0x1002, 0x4E48, 0x4E49, 3, 22},
    {0x1002, 0x4E4A, 0x4E4B, 3, 22},
    {0x1002, 0x4E68, 0x4E6B, 3, 22},
    {0x1002, 0x5B60, 0x5B60, 3, 23},
    {0x1002, 0x5B70, 0x5B70, 3, 23},
    {0x1002, 0x5B64, 0x5B64, 3, 23},
    {0x1002, 0x5B74, 0x5B74, 3, 23},
    {0x1002, 0x3E50, 0x3E50, 3, 24},
    {0x1002, 0x3E70, 0x3E70, 3, 24},
    {0x1002, 0x3E54, 0x3E54, 3, 24},
    {0x1002, 0x3E74, 0x3E74, 3, 24},
    {0x1002, 0x4A48, 0x4A4E, 3, 25},
    {0x1002, 0x4A68, 0x4A6E, 3, 25},
    {0x1002, 0x5548, 0x5554, 3, 25},
    {0x1002, 0x5568, 0x5568, 3, 25},
    {0x8086, 0x7800, 0x7800, 4, 26},
    {0x8086, 0x7120, 0x712A, 4, 27},
    {0x8086, 0x1132, 0x1132, 4, 28},
    {0x8086, 0x2562, 0x2562, 4, 29},
    {0x8086, 0x2582, 0x2582, 4, 30},
    {0x8086, 0x2782, 0x2782, 4, 30},
    {0x8086, 0x2592, 0x2592, 4, 30},
    {0x8086, 0x2792, 0x2792, 4, 30},
    {0x8086, 0x2772, 0x2772, 4, 31},
    {0x8086, 0x2776, 0x2776, 4, 31},
    {0x8086, 0x27A2, 0x27A2, 4, 31},
    {0x8086, 0x27A6, 0x27A6, 4, 31},
    {0x8086, 0x2972, 0x2973, 4, 31},
    {0x8086, 0x29A2, 0x29A3, 4, 32},
    {0x8086, 0x2A02, 0x2A03, 4, 32},
    {0x8086, 0x2992, 0x2993, 4, 32},
    {0x102B, 0x1000, 0x1001, 5, 33},
    {0x102B, 0x0520, 0x0521, 5, 34},
    {0x102B, 0x0525, 0x0525, 5, 35},
    {0x102B, 0x1525, 0x1525, 5, 36},
    {0x102B, 0x1527, 0x1527, 5, 37},
    {0x102B, 0x2527, 0x2527, 5, 37},
    {0x12D2, 0x0018, 0x0019, 6, 38},
    {0x10DE, 0x0020, 0x0020, 6, 39},
    {0x10DE, 0x0028, 0x002D, 6, 40},
    {0x10DE, 0x00A0, 0x00A0, 6, 40},
    {0x10DE, 0x002E, 0x002F, 6, 40},
    {0x10DE, 0x0100, 0x010F, 6, 41},
    {0x10DE, 0x0110, 0x011F, 6, 42},
    {0x10DE, 0x0150, 0x015F, 6, 42},
    {0x10DE, 0x0170, 0x0173, 6, 42},
    {0x10DE, 0x0174, 0x017C, 6, 45},
    {0x10DE, 0x0180, 0x018F, 6, 42},
    {0x10DE, 0x0200, 0x020F, 6, 43},
    {0x10DE, 0x0250, 0x025F, 6, 44},
    {0x10DE, 0x0280, 0x028F, 6, 44},
    {0x10DE, 0x0300, 0x030F, 6, 46},
    {0x10DE, 0x0310, 0x031F, 6, 46},
    {0x10DE, 0x0321, 0x0324, 6, 47},
    {0x10DE, 0x0330, 0x0338, 6, 46},
    {0x10DE, 0x0341, 0x0343, 6, 46},
    {0x10DE, 0x031A, 0x031B, 6, 48},
    {0x10DE, 0x0324, 0x032C, 6, 48},
    {0x10DE, 0x014F, 0x014F, 6, 49},
    {0x10DE, 0x0221, 0x0221, 6, 49},
    {0x10DE, 0x00F3, 0x00F3, 6, 49},
    {0x10DE, 0x0161, 0x0162, 6, 49},
    {0x10DE, 0x0167, 0x0167, 6, 49},
    {0x10DE, 0x0164, 0x0164, 6, 49},
    {0x10DE, 0x00F1, 0x00F2, 6, 50},
    {0x10DE, 0x0140, 0x0148, 6, 50},
    {0x10DE, 0x0040, 0x004E, 6, 51},
    {0x10DE, 0x00F0, 0x00F0, 6, 51},
    {0x10DE, 0x00F9, 0x00F9, 6, 51},
    {0x10DE, 0x00C0, 0x00C1, 6, 51},
    {0x10DE, 0x00C2, 0x00C2, 6, 51},
    {0x10DE, 0x00C8, 0x00C8, 6, 51},
    {0x10DE, 0x00C9, 0x00C9, 6, 51},
    {0x10DE, 0x0091, 0x0092, 6, 52},
    {0x10DE, 0x0099, 0x0099, 6, 52},
    {0x5333, 0x8A20, 0x8A21, 7, 53},
    {0x5333, 0x8A22, 0x8A23, 7, 54},
    {0x5333, 0x8C10, 0x8C12, 7, 54},
    {0x5333, 0x9102, 0x9102, 7, 55},
    {0x1039, 0x6300, 0x6300, 8, 56},
    {0x1023, 0x9880, 0x9800, 9, 57},
};

// Each rule holds a vendor code, chip code and OS code, a version range and the flags it adds. A
// zero code matches anything, and the version range includes its lower bound but not its upper
// one. Since matching rules are combined with OR, their order does not affect the result, and one
// chip may appear in several rules. Chip codes here must agree with the last column of the chip
// table, so renumbering one means renumbering the other, along with the tier switch.
const Dx9CompatRule Dx9CompatRules[DX9_COMPAT_RULES] = {
    {3, 8, 0, 0, kAny, 0x8000},                                       // 0
    {3, 9, 0, 0, kAny, 0x8000},                                       // 1
    {6, 38, 0, 0, kAny, 0x20},                                        // 2
    {6, 0, 0, 0, V(6, 0, 0, 0), 0x4000},                              // 3
    {6, 0, 0, V(4, 13, 1, 1240), V(4, 13, 1, 1241), 0x100},           // 4
    {6, 0, 0, V(5, 13, 1, 1240), V(5, 13, 1, 1241), 0x100},           // 5
    {6, 0, 0, 0, V(6, 13, 10, 4072), 0x800000},                       // 6
    {6, 41, 0, 0, kAny, 0x200000},                                    // 7
    {6, 42, 0, 0, kAny, 0x200000},                                    // 8
    {6, 43, 0, 0, kAny, 0x200000},                                    // 9
    {6, 43, 0, 0, kAny, 0x400},                                       // 10
    {6, 41, 0, 0, kAny, 0x1},                                         // 11
    {6, 42, 0, 0, kAny, 0x1},                                         // 12
    {6, 43, 0, 0, kAny, 0x1},                                         // 13
    {6, 44, 0, 0, kAny, 0x1},                                         // 14
    {6, 0, 0, 0, kAny, 0x1000000},                                    // 15
    {3, 13, 0, 0, kAny, 0x10},                                        // 16
    {3, 14, 0, 0, kAny, 0x10},                                        // 17
    {3, 15, 0, 0, kAny, 0x10},                                        // 18
    {6, 46, 0, V(4, 14, 10, 5664), V(4, 14, 10, 5673), 0x8},          // 19
    {6, 46, 0, V(6, 14, 10, 5664), V(6, 14, 10, 5673), 0x8},          // 20
    {6, 47, 0, V(4, 14, 10, 5664), V(4, 14, 10, 5673), 0x8},          // 21
    {6, 47, 0, V(6, 14, 10, 5664), V(6, 14, 10, 5673), 0x8},          // 22
    {6, 48, 0, V(4, 14, 10, 5664), V(4, 14, 10, 5673), 0x8},          // 23
    {6, 48, 0, V(6, 14, 10, 5664), V(6, 14, 10, 5673), 0x8},          // 24
    {4, 0, 0, 0, kAny, 0x80},                                         // 25
    {6, 0, 2, 0, kAny, 0x2},                                          // 26
    {6, 0, 3, 0, kAny, 0x2},                                          // 27
    {3, 13, 0, V(4, 14, 10, 6094), V(4, 14, 10, 6497), 0x40},         // 28
    {3, 13, 0, V(6, 14, 10, 6094), V(6, 14, 10, 6497), 0x40},         // 29
    {3, 10, 0, V(4, 14, 10, 6094), V(4, 14, 10, 6497), 0x40},         // 30
    {3, 10, 0, V(6, 14, 10, 6094), V(6, 14, 10, 6497), 0x40},         // 31
    {4, 27, 0, 0, kAny, 0x1000},                                      // 32
    {6, 39, 0, 0, kAny, 0x1000},                                      // 33
    {6, 40, 0, 0, kAny, 0x1000},                                      // 34
    {6, 0, 0, V(4, 14, 10, 5664), V(4, 14, 10, 5673), 0x200},         // 35
    {6, 0, 0, V(6, 14, 10, 5664), V(6, 14, 10, 5673), 0x200},         // 36
    {3, 16, 0, 0, kAny, 0x20000},                                     // 37
    {3, 17, 0, 0, kAny, 0x20000},                                     // 38
    {3, 18, 0, 0, kAny, 0x20000},                                     // 39
    {3, 19, 0, 0, kAny, 0x20000},                                     // 40
    {4, 30, 0, 0, kAny, 0x4000040},                                   // 41
    {4, 31, 0, 0, kAny, 0x4000040},                                   // 42
    {4, 32, 0, 0, kAny, 0x4000040},                                   // 43
    {4, 26, 0, 0, kAny, 0x8000000},                                   // 44
    {4, 27, 0, 0, kAny, 0x8000000},                                   // 45
    {4, 28, 0, 0, kAny, 0x8000000},                                   // 46
    {4, 29, 0, 0, kAny, 0x8000000},                                   // 47
    {4, 30, 0, 0, kAny, 0x10000000},                                  // 48
    {4, 31, 0, 0, kAny, 0x10000000},                                  // 49
    {4, 32, 0, 0, kAny, 0x10000000},                                  // 50
    {3, 0, 1, V(4, 14, 1, 512), kAny, 0x10800},                       // 51
    {3, 0, 2, V(4, 14, 1, 512), kAny, 0x10800},                       // 52
    {3, 0, 3, V(4, 14, 1, 512), kAny, 0x10800},                       // 53
    {0, 0, 1, 0, kAny, 0x10800},                                      // 54
    {0, 0, 2, 0, kAny, 0x10800},                                      // 55
    {0, 0, 3, 0, kAny, 0x10800},                                      // 56
    {6, 0, 6, 0, kAny, 0x2000},                                       // 57
    {3, 0, 0, V(4, 14, 10, 0), V(4, 14, 10, 9138), 0x400000},         // 58
    {3, 0, 0, V(6, 14, 10, 0), V(6, 14, 10, 6476), 0x400000},         // 59
    {6, 0, 0, V(4, 14, 10, 0), V(4, 14, 10, 6176), 0x400000},         // 60
    {6, 0, 0, V(6, 14, 10, 0), V(6, 14, 10, 6177), 0x400000},         // 61
};

// Reduces a version word to the small code that the rules compare with. An unlisted version gives
// 0, which matches only the rules whose OS code is 0, so OS-specific flags are left out.
uint32_t Dx9CompatOsCode(uint32_t v) {
    switch (v & 0xFFFF) {
        // Only the low 16 bits take part, so 0x00010A04 gives 2 just as 0x0A04 does.
        case 0x0004: return 1;
        case 0x0A04: return 2;
        case 0x5A04: return 3;
        case 0x0005: return 4;
        case 0x0105: return 5;
        case 0x0006: return 6;
        default: return 0;
    }
}

// Supplies the OS code of the platform in the form Dx9CompatEvaluate expects. The evaluation never
// asks for it itself, so a caller can pass another code to see the result for a different system.
uint32_t Dx9CompatPlatformOsCode() {
    return Dx9CompatOsCode(PLAT_WINDOWS_VERSION_WORD);
}

// Works through chip look-up, rule matching, tiers and name in that order, since each later step
// reads the codes found by the first. For vendor 0x10DE and device 0x0200 the codes are 6 and 43;
// rules 9, 10, 13 and 15 then give flags 0x1200401 for any driver version below kAny, other rules
// may add more by version or OS, and both tiers become 1.
Dx9CompatResult Dx9CompatEvaluate(uint32_t vendorId, uint32_t deviceId, uint64_t driverVersion, uint32_t osCode) {
    // These values stand for an adapter that no row or case recognises: codes 0, no flags yet, and
    // 2 for both tiers.
    Dx9CompatResult r{0, 0, 0, 2, 2, u""};
    bool found = false;
    for (const Dx9ChipRow& row : Dx9ChipTable) {
        if (row.vendorId != vendorId) continue;
        // Both ends belong to the range, so a row for a single device repeats its id.
        if (deviceId >= row.deviceMin && deviceId <= row.deviceMax) {
            r.vendorCode = row.vendorCode;
            r.chipCode = row.chipCode;
            found = true;
            break;
        }
        // Keeps the vendor known even when the device is not listed, so that vendor-wide rules and
        // the vendor name still apply. Device 0x0400 of vendor 0x10DE, for example, ends with
        // vendor code 6 and chip code 0.
        r.vendorCode = row.vendorCode;  // the last row of the vendor when no range holds
    }
    if (!found) r.chipCode = 0;
    // There is no early exit: every matching rule contributes. With vendor code 4 and chip code
    // 30, rules 25, 41 and 48 together give 0x140000C0 when the OS code is 0.
    for (const Dx9CompatRule& rule : Dx9CompatRules) {
        // An unknown vendor has code 0 and so passes only rules 54 to 56, which name no vendor and
        // depend on the OS code.
        if (rule.vendorCode && rule.vendorCode != r.vendorCode) continue;
        // With chip code 0, only rules that name no chip can pass.
        if (rule.chipCode && rule.chipCode != r.chipCode) continue;
        if (rule.osCode && rule.osCode != osCode) continue;
        // A driver version of 0 still satisfies rules whose lower bound is 0. For vendor code 6
        // that includes rules 3 and 6, but not rules 60 and 61, whose lower bounds are above it.
        if (driverVersion < rule.versionMin || driverVersion >= rule.versionMax) continue;
        r.flags |= rule.flags;
    }
    // Sets this bit for every adapter, even one that matched no rule.
    r.flags |= 0x1;
    // Chip codes without a case, including 0 for an unlisted device, keep the initial tiers of 2
    // and 2. A new chip code in the table therefore gets those values unless it is added here.
    switch (r.chipCode) {
        case 13: case 14: case 15: r.tierA = 1, r.tierB = 0; break;
        case 16: case 17: case 19: case 20: case 21: case 22: case 23: case 24:
        case 30: case 31: case 32: case 43: case 44: case 46: case 49: r.tierA = 1, r.tierB = 1; break;
        case 25: case 50: case 51: case 52: r.tierA = 2, r.tierB = 2; break;
        case 26: case 27: case 28: case 29: case 38: case 39: case 40: case 41: case 42: r.tierA = 0, r.tierB = 0; break;
        case 45: case 47: case 48: r.tierA = 0, r.tierB = 1; break;
        default: break;
    }
    // Reads the vendor code rather than the chip code, so an unlisted device of a listed vendor
    // still gets its name. Codes without a case, such as 0, 1, 7 and 9, keep the initial name.
    switch (r.vendorCode) {
        case 2: r.vendorName = u"3dlabs"; break;
        case 3: r.vendorName = u"ati"; break;
        case 4: r.vendorName = u"intel"; break;
        case 5: r.vendorName = u"matrox"; break;
        case 6: r.vendorName = u"nvidia"; break;
        case 8: r.vendorName = u"sis"; break;
        default: break;
    }
    return r;
}
