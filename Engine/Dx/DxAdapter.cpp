// The Direct3D 8 binding, the adapter list and the chip and driver rules.
#include "Engine/Dx/DxAdapter.h"

#include "Engine/Dx/DxHandlers.h"

#include <cstring>

#include "Base/Os/OsStr.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Platform/Gfx/PlatGfx.h"
#include "Platform/Os/PlatVersion.h"

namespace {

// Binds the Direct3D 8 runtime, keeps a list of the adapters it accepts and answers adapter
// queries from that list. Loading the binding enumerates the adapters: the device caps of each are
// read, its PCI ids become a family and a chip, and rule tables keyed by these, the system and the
// driver version give compatibility flags that correct the capability flags. The binding, the list
// and one cached video memory figure are file-wide state. Loading fills the list, so the command
// handlers get the binding before they check an adapter index.
const char kSrc[] = "DxAdapter";

struct Binding {
    GfxDirect3D8* d3d;
    bool          module;  // the runtime's module is loaded
    // Counts DxBindAddRef calls not yet matched by DxBindRelease. DxBindGet hands out the pointer
    // without counting.
    uint32_t      refCount;
};
Binding g_bind{};

// The index in this list is not the Direct3D ordinal: rejected adapters leave no gap. If ordinal 0
// is rejected, ordinal 1 becomes entry 0, so calls to Direct3D take the ordinal stored in the
// entry.
Array<DxAdapter> g_adapters{2};

// A flag of its own, because 0 is a possible answer of the query: a failed query is remembered too
// and not repeated for the next adapter.
bool     g_videoMemoryKnown = false;
uint64_t g_videoMemory = 0;
// The major version is in the low byte and the minor in the high byte, so 5.1 reads 0x0105 and
// 4.10 reads 0x0A04. The keys of kOs have the same layout.
uint16_t g_osVersion = PLAT_WINDOWS_VERSION_WORD;  // GetVersion's low word on this platform

// ------------------------------------------------------------------ tables

struct ChipRow {
    // Both ends of the device range are included; a row for a single device repeats its id.
    uint16_t vendor, low, high;
    // Numbers private to these tables: kRules and kGrades refer to the same chips, kRules and
    // kFamilyNames to the same families. Renumbering here means renumbering there. 0 is kept free,
    // since it means unknown in a result and any in a rule.
    uint8_t  family, chip;
};
// The first fitting row wins, so order decides where ranges overlap. Device 0x5157 of vendor
// 0x1002 gives chip 15 because its row stands before 0x514D-0x516D, which holds it as well. A
// narrow exception belongs ahead of the wider range.
const ChipRow kChips[] = {
    {0x121A, 0x0003, 0x0004, 1, 1}, {0x121A, 0x0005, 0x0005, 1, 2}, {0x121A, 0x0007, 0x0007, 1, 3},
    {0x121A, 0x0009, 0x0009, 1, 4},
    {0x3D3D, 0x0004, 0x0005, 2, 5}, {0x3D3D, 0x1004, 0x1004, 2, 5}, {0x3D3D, 0x0007, 0x0007, 2, 6},
    {0x3D3D, 0x0009, 0x0009, 2, 6}, {0x3D3D, 0x0100, 0x0100, 2, 6}, {0x3D3D, 0x0301, 0x0301, 2, 6},
    {0x3D3D, 0x3D04, 0x3D07, 2, 6}, {0x3D3D, 0x000A, 0x000A, 2, 7},
    {0x1002, 0x4742, 0x4750, 3, 8}, {0x1002, 0x4C47, 0x4C54, 3, 8}, {0x1002, 0x5041, 0x5058, 3, 9},
    {0x1002, 0x5245, 0x534E, 3, 9}, {0x1002, 0x4C46, 0x4C46, 3, 9}, {0x1002, 0x4335, 0x4337, 3, 10},
    {0x1002, 0x4337, 0x4337, 3, 11}, {0x1002, 0x4C59, 0x4C5A, 3, 11}, {0x1002, 0x4C57, 0x4C57, 3, 12},
    {0x1002, 0x4237, 0x4237, 3, 13}, {0x1002, 0x4437, 0x4437, 3, 13}, {0x1002, 0x5159, 0x515A, 3, 13},
    {0x1002, 0xCAB3, 0xCAB3, 3, 13}, {0x1002, 0x5144, 0x5144, 3, 14}, {0x1002, 0x5157, 0x5157, 3, 15},
    {0x1002, 0x4242, 0x4242, 3, 16}, {0x1002, 0x5148, 0x5155, 3, 16}, {0x1002, 0x4966, 0x496F, 3, 17},
    {0x1002, 0x4C64, 0x4C64, 3, 17}, {0x1002, 0x4C66, 0x4C66, 3, 17}, {0x1002, 0x4C67, 0x4C6F, 3, 17},
    {0x1002, 0x514D, 0x516D, 3, 18}, {0x1002, 0x5833, 0x5838, 3, 18}, {0x1002, 0x7834, 0x7834, 3, 18},
    {0x1002, 0x5960, 0x5964, 3, 19}, {0x1002, 0x5940, 0x5942, 3, 19}, {0x1002, 0x5D44, 0x5D44, 3, 19},
    {0x1002, 0x5C41, 0x5C41, 3, 19}, {0x1002, 0x5C43, 0x5C43, 3, 19}, {0x1002, 0x5C61, 0x5C63, 3, 19},
    {0x1002, 0x4150, 0x4152, 3, 20}, {0x1002, 0x4E44, 0x4E45, 3, 21}, {0x1002, 0x4E64, 0x4E65, 3, 21},
    {0x1002, 0x4E50, 0x4E50, 3, 21}, {0x1002, 0x4148, 0x4148, 3, 22}, {0x1002, 0x4168, 0x4168, 3, 22},
    {0x1002, 0x4E48, 0x4E49, 3, 22}, {0x1002, 0x4E4A, 0x4E4B, 3, 22}, {0x1002, 0x4E68, 0x4E6B, 3, 22},
    {0x1002, 0x5B60, 0x5B60, 3, 23}, {0x1002, 0x5B70, 0x5B70, 3, 23}, {0x1002, 0x5B64, 0x5B64, 3, 23},
    {0x1002, 0x5B74, 0x5B74, 3, 23}, {0x1002, 0x3E50, 0x3E50, 3, 24}, {0x1002, 0x3E70, 0x3E70, 3, 24},
    {0x1002, 0x3E54, 0x3E54, 3, 24}, {0x1002, 0x3E74, 0x3E74, 3, 24}, {0x1002, 0x4A48, 0x4A4E, 3, 25},
    {0x1002, 0x4A68, 0x4A6E, 3, 25}, {0x1002, 0x5548, 0x5554, 3, 25}, {0x1002, 0x5568, 0x5568, 3, 25},
    {0x8086, 0x7800, 0x7800, 4, 26}, {0x8086, 0x7120, 0x712A, 4, 27}, {0x8086, 0x1132, 0x1132, 4, 28},
    {0x8086, 0x2562, 0x2562, 4, 29}, {0x8086, 0x2582, 0x2582, 4, 30}, {0x8086, 0x2782, 0x2782, 4, 30},
    {0x8086, 0x2592, 0x2592, 4, 30}, {0x8086, 0x2792, 0x2792, 4, 30}, {0x8086, 0x2772, 0x2772, 4, 31},
    {0x8086, 0x2776, 0x2776, 4, 31}, {0x8086, 0x27A2, 0x27A2, 4, 31}, {0x8086, 0x27A6, 0x27A6, 4, 31},
    {0x8086, 0x2972, 0x2973, 4, 31}, {0x8086, 0x29A2, 0x29A3, 4, 32}, {0x8086, 0x2A02, 0x2A03, 4, 32},
    {0x8086, 0x2992, 0x2993, 4, 32},
    {0x102B, 0x1000, 0x1001, 5, 33}, {0x102B, 0x0520, 0x0521, 5, 34}, {0x102B, 0x0525, 0x0525, 5, 35},
    {0x102B, 0x1525, 0x1525, 5, 36}, {0x102B, 0x1527, 0x1527, 5, 37}, {0x102B, 0x2527, 0x2527, 5, 37},
    {0x12D2, 0x0018, 0x0019, 6, 38},
    {0x10DE, 0x0020, 0x0020, 6, 39}, {0x10DE, 0x0028, 0x002D, 6, 40}, {0x10DE, 0x00A0, 0x00A0, 6, 40},
    {0x10DE, 0x002E, 0x002F, 6, 40}, {0x10DE, 0x0100, 0x010F, 6, 41}, {0x10DE, 0x0110, 0x011F, 6, 42},
    {0x10DE, 0x0150, 0x015F, 6, 42}, {0x10DE, 0x0170, 0x0173, 6, 42}, {0x10DE, 0x0174, 0x017C, 6, 45},
    {0x10DE, 0x0180, 0x018F, 6, 42}, {0x10DE, 0x0200, 0x020F, 6, 43}, {0x10DE, 0x0250, 0x025F, 6, 44},
    {0x10DE, 0x0280, 0x028F, 6, 44}, {0x10DE, 0x0300, 0x030F, 6, 46}, {0x10DE, 0x0310, 0x031F, 6, 46},
    {0x10DE, 0x0321, 0x0324, 6, 47}, {0x10DE, 0x0330, 0x0338, 6, 46}, {0x10DE, 0x0341, 0x0343, 6, 46},
    {0x10DE, 0x031A, 0x031B, 6, 48}, {0x10DE, 0x0324, 0x032C, 6, 48}, {0x10DE, 0x014F, 0x014F, 6, 49},
    {0x10DE, 0x0221, 0x0221, 6, 49}, {0x10DE, 0x00F3, 0x00F3, 6, 49}, {0x10DE, 0x0161, 0x0162, 6, 49},
    {0x10DE, 0x0167, 0x0167, 6, 49}, {0x10DE, 0x0164, 0x0164, 6, 49}, {0x10DE, 0x00F1, 0x00F2, 6, 50},
    {0x10DE, 0x0140, 0x0148, 6, 50}, {0x10DE, 0x0040, 0x004E, 6, 51}, {0x10DE, 0x00F0, 0x00F0, 6, 51},
    {0x10DE, 0x00F9, 0x00F9, 6, 51}, {0x10DE, 0x00C0, 0x00C1, 6, 51}, {0x10DE, 0x00C2, 0x00C2, 6, 51},
    {0x10DE, 0x00C8, 0x00C8, 6, 51}, {0x10DE, 0x00C9, 0x00C9, 6, 51}, {0x10DE, 0x0091, 0x0092, 6, 52},
    {0x10DE, 0x0099, 0x0099, 6, 52},
    {0x5333, 0x8A20, 0x8A21, 7, 53}, {0x5333, 0x8A22, 0x8A23, 7, 54}, {0x5333, 0x8C10, 0x8C12, 7, 54},
    {0x5333, 0x9102, 0x9102, 7, 55},
    {0x1039, 0x6300, 0x6300, 8, 56},
    {0x1023, 0x9880, 0x9800, 9, 57},
};
// Adding or dropping a row stops the build until the count here is changed with it.
static_assert(sizeof(kChips) / sizeof(kChips[0]) == 129, "the chip table has 129 rows");

struct FamilyName {
    uint32_t       family;
    const char16_t* name;
};
// Families without a row, such as 1 or 7, end up with an empty name.
const FamilyName kFamilyNames[] = {
    {2, u"3dlabs"}, {3, u"ati"}, {4, u"intel"}, {5, u"matrox"}, {6, u"nvidia"}, {8, u"sis"},
};

struct OsRow {
    uint16_t version;
    uint8_t  os;
};
const OsRow kOs[] = {{0x0004, 1}, {0x0A04, 2}, {0x5A04, 3}, {0x0005, 4}, {0x0105, 5}};

// Packs a four-part driver version with the most significant part on top, so that plain integer
// comparison orders versions. V(4, 14, 10, 5664) is 0x0004000E000A1620. Each part must fit 16
// bits, or it spills into the one above.
constexpr uint64_t V(uint64_t a, uint64_t b, uint64_t c, uint64_t d) { return a << 48 | b << 32 | c << 16 | d; }
constexpr uint64_t kAnyHi = V(65535, 65535, 65535, 65535);
constexpr uint64_t kNoLimit = 0;  // as an upper bound: none

struct RuleRow {
    // A 0 in any of these three matches everything, so a row with only a family set covers its
    // unknown chips too.
    uint8_t  family, chip, os;
    uint64_t low, high;  // low included, high excluded (kNoLimit: none)
    uint32_t flags;
};
#define ANY 0, kAnyHi
// A one-version range: the upper bound is excluded, so it is the version plus one.
#define ONLY(a, b, c, d) V(a, b, c, d), V(a, b, c, d) + 1
// Rows add up rather than override each other, so their order has no effect and one chip may
// appear in several rows with different flags.
const RuleRow kRules[] = {
    {3, 8, 0, ANY, 0x4000},
    {3, 9, 0, ANY, 0x4000},
    {6, 38, 0, ANY, 0x20},
    {6, 0, 0, 0, V(6, 0, 0, 0), 0x2000},
    {6, 0, 0, ONLY(4, 13, 1, 1240), 0x100},
    {6, 0, 0, ONLY(5, 13, 1, 1240), 0x100},
    {6, 0, 0, 0, V(6, 13, 10, 4072), 0x400000},
    {6, 41, 0, ANY, 0x100000},
    {6, 42, 0, ANY, 0x100000},
    {6, 43, 0, ANY, 0x100000},
    {6, 43, 0, ANY, 0x400},
    {6, 41, 0, ANY, 0x1},
    {6, 42, 0, ANY, 0x1},
    {6, 43, 0, ANY, 0x1},
    {6, 44, 0, ANY, 0x1},
    {6, 0, 0, ANY, 0x800000},
    {3, 13, 0, ANY, 0x10},
    {3, 14, 0, ANY, 0x10},
    {3, 15, 0, ANY, 0x10},
    {6, 46, 0, V(4, 14, 10, 5664), V(4, 14, 10, 5673), 0x8},
    {6, 46, 0, V(6, 14, 10, 5664), V(6, 14, 10, 5673), 0x8},
    {6, 47, 0, V(4, 14, 10, 5664), V(4, 14, 10, 5673), 0x8},
    {6, 47, 0, V(6, 14, 10, 5664), V(6, 14, 10, 5673), 0x8},
    {6, 48, 0, V(4, 14, 10, 5664), V(4, 14, 10, 5673), 0x8},
    {6, 48, 0, V(6, 14, 10, 5664), V(6, 14, 10, 5673), 0x8},
    {4, 0, 0, ANY, 0x80},
    {6, 0, 2, ANY, 0x2},
    {6, 0, 3, ANY, 0x2},
    {3, 13, 0, V(4, 14, 10, 6094), V(4, 14, 10, 6497), 0x40},
    {3, 13, 0, V(6, 14, 10, 6094), V(6, 14, 10, 6497), 0x40},
    {3, 10, 0, V(4, 14, 10, 6094), V(4, 14, 10, 6497), 0x40},
    {3, 10, 0, V(6, 14, 10, 6094), V(6, 14, 10, 6497), 0x40},
    {4, 27, 0, ANY, 0x1000},
    {6, 39, 0, ANY, 0x1000},
    {6, 40, 0, ANY, 0x1000},
    {6, 0, 0, V(4, 14, 10, 5664), V(4, 14, 10, 5673), 0x200},
    {6, 0, 0, V(6, 14, 10, 5664), V(6, 14, 10, 5673), 0x200},
    {3, 16, 0, ANY, 0x10000},
    {3, 17, 0, ANY, 0x10000},
    {3, 18, 0, ANY, 0x10000},
    {3, 19, 0, ANY, 0x10000},
    {4, 30, 0, ANY, 0x2000040},
    {4, 31, 0, ANY, 0x2000040},
    {4, 32, 0, ANY, 0x2000040},
    {4, 26, 0, ANY, 0x4000000},
    {4, 27, 0, ANY, 0x4000000},
    {4, 28, 0, ANY, 0x4000000},
    {4, 29, 0, ANY, 0x4000000},
    {4, 30, 0, ANY, 0x8000000},
    {4, 31, 0, ANY, 0x8000000},
    {4, 32, 0, ANY, 0x8000000},
    {3, 0, 1, V(4, 14, 1, 512), kNoLimit, 0x8800},
    {3, 0, 2, V(4, 14, 1, 512), kNoLimit, 0x8800},
    {3, 0, 3, V(4, 14, 1, 512), kNoLimit, 0x8800},
    {3, 0, 0, V(4, 14, 10, 0), V(4, 14, 10, 9138), 0x200000},
    {3, 0, 0, V(6, 14, 10, 0), V(6, 14, 10, 6476), 0x200000},
    {6, 0, 0, V(4, 14, 10, 0), V(4, 14, 10, 6176), 0x200000},
    {6, 0, 0, V(6, 14, 10, 0), V(6, 14, 10, 6177), 0x200000},
};
#undef ANY
#undef ONLY
static_assert(sizeof(kRules) / sizeof(kRules[0]) == 58, "the rule table has 58 rows");

struct GradeRow {
    uint8_t chip, grade1, grade2;
};
// Chips not listed, 18 for example, keep the grades 1 and 1 that DxCompatIdentify sets beforehand.
// A chip is listed once; with two rows the later would win.
const GradeRow kGrades[] = {
    {13, 1, 0}, {14, 1, 0}, {15, 1, 0}, {16, 1, 1}, {17, 1, 1}, {19, 1, 1}, {20, 1, 1}, {21, 1, 1},
    {22, 1, 1}, {23, 1, 1}, {24, 1, 1}, {25, 2, 2}, {26, 0, 0}, {27, 0, 0}, {28, 0, 0}, {29, 0, 0},
    {30, 1, 1}, {31, 1, 1}, {32, 1, 1}, {38, 0, 0}, {39, 0, 0}, {40, 0, 0}, {41, 0, 0}, {42, 0, 0},
    {43, 1, 1}, {44, 1, 1}, {45, 0, 1}, {46, 1, 1}, {47, 0, 1}, {48, 0, 1}, {49, 1, 1}, {50, 2, 2},
    {51, 2, 2}, {52, 2, 2},
};
static_assert(sizeof(kGrades) / sizeof(kGrades[0]) == 34, "the grade table has 34 rows");

// Reports a failed call with its result code in hex. The line is a number the caller passes in,
// not the place of the call in this source. Callers zero their output structure first, so it holds
// defined values if the report returns.
void CheckOk(HRESULT r, int line) {
    if (GfxFailed(r)) {
        char text[64];
        snprintf(text, sizeof text, "!FAILED(result), result = 0x%x", uint32_t(r));
        EdAssertFail(text, kSrc, line);
    }
}

// The leading unsigned number of a text in C's base rules (0x: 16, 0: 8).
uint64_t LeadingNumber(const char16_t* s) {
    while (*s == u' ' || *s == u'\t') ++s;
    uint32_t base = 10;
    if (s[0] == u'0' && (s[1] == u'x' || s[1] == u'X')) {
        base = 16;
        s += 2;
    } else if (s[0] == u'0') {
        // The 0 itself is not skipped: it is read as the first octal digit, so a lone "0" still
        // parses.
        base = 8;
    }
    uint64_t v = 0;
    for (;; ++s) {
        uint32_t d;
        if (*s >= u'0' && *s <= u'9') d = *s - u'0';
        else if (*s >= u'a' && *s <= u'f') d = *s - u'a' + 10;
        else if (*s >= u'A' && *s <= u'F') d = *s - u'A' + 10;
        else break;
        // Letters a to f count as digits in the scan above; this ends the number at them in base
        // 10 or 8, and at 8 or 9 in base 8.
        if (d >= base) break;
        v = v * base + d;
        // Clamps at the 32-bit maximum. Checking after each digit keeps the value small enough
        // before the next multiplication that 64 bits cannot overflow.
        if (v > 0xFFFFFFFFu) return 0xFFFFFFFFu;
    }
    return v;
}

}  // namespace

// ----------------------------------------------------------------- binding

uint32_t DxBindLoad() {
    if (!g_bind.module) {
        if (!GfxGetMachine().hasD3D8) return 0;  // "d3d8.dll" is not there
        g_bind.module = true;
    }
    if (!g_bind.d3d) {
        g_bind.d3d = PlatGfxDirect3DCreate8(D3D8_SDK_VERSION);
        if (!g_bind.d3d) return 0;
    }
    // Runs on a repeated load as well, so each successful call rebuilds the list from the present
    // adapters.
    DxEnumAdapters(g_bind.d3d);
    return 1;
}

// Drops the adapter list along with the object it was read from. The reference count is left
// alone; DxBindRelease has already brought it to 0 when it calls this.
void DxBindUnload() {
    g_adapters.count = 0;
    if (g_bind.d3d) g_bind.d3d->Release();
    g_bind.d3d = nullptr;
    g_bind.module = false;
}

// Loads on first use and returns null when that fails. The pointer is borrowed: it takes no count
// and ends with DxBindUnload.
GfxDirect3D8* DxBindGet() {
    if (!g_bind.d3d) DxBindLoad();
    return g_bind.d3d;
}

uint32_t DxBindAddRef() {
    if (!g_bind.d3d) DxBindLoad();
    // Counted even when loading failed and 0 is returned, so one DxBindRelease balances each call
    // whatever its result.
    ++g_bind.refCount;
    return g_bind.d3d ? 1 : 0;
}

void DxBindRelease() {
    ASSERT_AT(g_bind.refCount != 0, kSrc, 120);
    // The comparison sees the count before the decrement, so 1 means the last holder is leaving
    // and the binding goes with it.
    if (g_bind.refCount-- == 1) DxBindUnload();
}

uint32_t DxBindRefCount() { return g_bind.refCount; }

// ---------------------------------------------------------------- adapters

uint32_t DxAdapterCount() { return g_adapters.count; }

// Hands out a copy, which stays as it was when the list is rebuilt. An index past the end returns
// 0 and leaves the output untouched.
uint32_t DxAdapterGet(uint32_t index, DxAdapter* out) {
    if (index >= g_adapters.count) return 0;
    *out = g_adapters.data[index];
    return 1;
}

void DxEnumAdapters(GfxDirect3D8* d3d) {
    ASSERT_AT(d3d, kSrc, 140);
    // Empties the list first, as DxEnumAddAdapter only appends; without this a second enumeration
    // would list the adapters twice.
    g_adapters.count = 0;
    const uint32_t n = d3d->GetAdapterCount();
    for (uint32_t ordinal = 0; ordinal < n; ++ordinal) DxEnumAddAdapter(d3d, ordinal, D3DDEVTYPE_HAL);
}

// Appends one adapter, or nothing when its caps cannot be read or a HAL device lacks hardware
// rasterization. Caps are copied first, then the compatibility flags are found, and only then are
// capability flags built, because many of them depend on both.
void DxEnumAddAdapter(GfxDirect3D8* d3d, uint32_t ordinal, uint32_t deviceType) {
    D3DCAPS8 caps{};
    if (GfxFailed(d3d->GetDeviceCaps(ordinal, D3DDEVTYPE(deviceType), &caps))) return;
    if (deviceType == D3DDEVTYPE_HAL && !(caps.DevCaps & D3DDEVCAPS_HWRASTERIZATION)) return;

    DxAdapter a{};
    a.ordinal = ordinal;
    a.deviceType = deviceType;
    a.maxUserClipPlanes = caps.MaxUserClipPlanes;
    a.pixelShaderVersion = caps.PixelShaderVersion;
    // A texture stage needs both a blend stage and a texture, so the smaller limit counts: 8 blend
    // stages with 4 textures give 4.
    a.stageCount = caps.MaxTextureBlendStages < caps.MaxSimultaneousTextures ? caps.MaxTextureBlendStages
                                                                             : caps.MaxSimultaneousTextures;
    DxCompatIdentify(d3d, &a);
    // Has to follow DxCompatIdentify, which overwrites the compatibility flags.
    if (a.maxUserClipPlanes == 0) a.compatFlags |= DX_COMPAT_NO_CLIP_PLANES;

    // The figure is settled by the first adapter added and reused for later ones until
    // DxVideoMemoryForget. A compatibility flag replaces the query with a fixed 16 or 64
    // megabytes, the 16 taking precedence.
    if (!g_videoMemoryKnown) {
        g_videoMemoryKnown = true;
        if (a.compatFlags & DX_COMPAT_VIDMEM_16) g_videoMemory = uint64_t(16) << 20;
        else if (a.compatFlags & DX_COMPAT_VIDMEM_64) g_videoMemory = uint64_t(64) << 20;
        else g_videoMemory = DxVideoMemoryQuery();
    }
    a.videoMemory = g_videoMemory;

    const uint32_t compat = a.compatFlags;
    uint32_t       f = 0;
    if (deviceType == D3DDEVTYPE_HAL) {
        f |= DX_CAP_HAL;
        if (caps.DevCaps & D3DDEVCAPS_HWRASTERIZATION) f |= DX_CAP_HW_RASTER;
        if (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) f |= DX_CAP_HW_TNL;
    }
    if ((caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED) && !(compat & DX_COMPAT_NO_WINDOWED)) f |= DX_CAP_WINDOWED;
    if (caps.Caps2 & D3DCAPS2_FULLSCREENGAMMA) f |= DX_CAP_GAMMA;
    if ((caps.TextureFilterCaps & D3DPTFILTERCAPS_MINFANISOTROPIC) && !(compat & DX_COMPAT_NO_ANISO)) {
        // The levels accumulate: a maximum of 8 sets the flags for 4 and 8, but not 16.
        if (caps.MaxAnisotropy >= 4) f |= DX_CAP_ANISO_4;
        if (caps.MaxAnisotropy >= 8) f |= DX_CAP_ANISO_8;
        if (caps.MaxAnisotropy >= 16) f |= DX_CAP_ANISO_16;
    }
    if (caps.TextureFilterCaps & D3DPTFILTERCAPS_MIPFLINEAR) f |= DX_CAP_MIP_LINEAR;
    if (caps.CubeTextureFilterCaps & D3DPTFILTERCAPS_MIPFPOINT) f |= DX_CAP_MIP_CUBE;
    if (caps.PixelShaderVersion >= D3DPS_VERSION(1, 1)) f |= DX_CAP_PIXEL_SHADERS;
    if (caps.VertexShaderVersion >= D3DVS_VERSION(1, 1) || (compat & DX_COMPAT_FORCE_VS)) f |= DX_CAP_VERTEX_SHADERS;
    // Sizes other than powers of two count as supported even when the driver allows them only
    // conditionally.
    if ((caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) || !(caps.TextureCaps & D3DPTEXTURECAPS_POW2))
        f |= DX_CAP_ANY_SIZE;
    // This cap bit is a negative one, set when the vertex format is missing, hence the inversion.
    if (!(caps.VertexProcessingCaps & D3DVTXPCAPS_NO_VSDT_UBYTE4)) f |= DX_CAP_UBYTE4;
    if (compat & DX_COMPAT_FORCE_VS) {
        // Only valid with software vertex processing.
        ASSERT_AT(compat & DX_COMPAT_SOFTWARE_VP, kSrc, 190);
        f |= DX_CAP_VERTEX_SHADERS | DX_CAP_HW_TNL;
    }
    // The order of these three lines matters. A device without pixel shaders of its own loses
    // vertex shaders, even forced ones. A pixel shader ban by rule comes afterwards, so it removes
    // pixel shaders and leaves vertex shaders in place.
    if (!(f & DX_CAP_PIXEL_SHADERS)) f &= ~DX_CAP_VERTEX_SHADERS;
    if (compat & DX_COMPAT_NO_PIXEL_SHADERS) f &= ~DX_CAP_PIXEL_SHADERS;
    if (compat & DX_COMPAT_NO_VERTEX_SHADERS) f &= ~DX_CAP_VERTEX_SHADERS;
    // Comes after the last removal, so the second flag and the tag are set only where vertex
    // shaders have survived.
    if (f & DX_CAP_VERTEX_SHADERS) {
        f |= DX_CAP_VERTEX_SHADERS_2;
        a.vertexShaderTag = 128;
    }
    f |= DX_CAP_ALWAYS;
    if (!(compat & DX_COMPAT_NO_MSAA)) {
        const struct {
            D3DMULTISAMPLE_TYPE type;
            uint32_t            bit;
        } probes[] = {{D3DMULTISAMPLE_2_SAMPLES, DX_CAP_MSAA_2},
                      {D3DMULTISAMPLE_3_SAMPLES, DX_CAP_MSAA_3},
                      {D3DMULTISAMPLE_4_SAMPLES, DX_CAP_MSAA_4},
                      {D3DMULTISAMPLE_8_SAMPLES, DX_CAP_MSAA_8}};
        // Each sample count is asked for by itself, in full-screen mode (the 0 argument) on a
        // 32-bit target, so 4 samples may be reported where 3 are not.
        for (const auto& p : probes)
            if (!GfxFailed(d3d->CheckDeviceMultiSampleType(ordinal, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, p.type)))
                f |= p.bit;
    }
    a.capFlags = f;
    ArrayAdd(&g_adapters, a);
}

// An unknown vendor gives family 0 and chip 0. A known vendor with an unlisted device keeps its
// family with chip 0: vendor 0x10DE with device 0xFFFF gives 6 and 0, so family-wide rules still
// apply but none made for one chip.
void DxCompatChip(uint32_t vendor, uint32_t device, uint32_t* family, uint32_t* chip) {
    *family = 0;
    *chip = 0;
    for (const ChipRow& r : kChips) {
        if (r.vendor != vendor) continue;
        *family = r.family;  // the last row of the vendor when none matches
        if (device >= r.low && device <= r.high) {
            *chip = r.chip;
            return;
        }
    }
}

// Collects the flags of the rows that fit. Family 6, chip 46, system 5 and driver 4.14.10.5664 fit
// six rows, 0x2000, 0x400000, 0x800000, 0x8, 0x200 and 0x200000, which gives 0xE02208.
uint32_t DxCompatRules(uint32_t family, uint32_t chip, uint32_t os, uint64_t driver) {
    uint32_t flags = 0;
    for (const RuleRow& r : kRules) {
        if (r.family && r.family != family) continue;
        if (r.chip && r.chip != chip) continue;
        if (r.os && r.os != os) continue;
        if (driver < r.low) continue;
        // The bound 0 must be tested first; compared as a version it would exclude every driver.
        if (r.high != kNoLimit && driver >= r.high) continue;
        flags |= r.flags;
    }
    return flags;
}

// Affects later identifications only; adapters already listed keep their flags until they are
// enumerated again.
void     DxCompatSetOsVersion(uint16_t version) { g_osVersion = version; }
uint16_t DxCompatOsVersion() { return g_osVersion; }
uint32_t DxCompatOs() {
    for (const OsRow& r : kOs)
        if (r.version == g_osVersion) return r.os;
    // An unlisted version gives 0, which matches no rule that names a system.
    return 0;
}

// Fills in the ids, family, chip, flags, grades and family name. A device other than HAL leaves
// early with no flags and grades of 1, since the adapter's driver rules do not concern it.
void DxCompatIdentify(GfxDirect3D8* d3d, DxAdapter* a) {
    a->compatFlags = 0;
    a->chipGrade1 = a->chipGrade2 = 1;
    if (a->deviceType != D3DDEVTYPE_HAL) return;
    D3DADAPTER_IDENTIFIER8 id{};
    // The no-WHQL flag skips looking up the driver's certification date, which can be slow.
    CheckOk(d3d->GetAdapterIdentifier(a->ordinal, D3DENUM_NO_WHQL_LEVEL, &id), 250);
    a->pciDeviceId = id.DeviceId;
    a->pciVendorId = id.VendorId;
    DxCompatChip(id.VendorId, id.DeviceId, &a->family, &a->chip);
    a->compatFlags = DxCompatRules(a->family, a->chip, DxCompatOs(), id.DriverVersion);
    for (const GradeRow& g : kGrades)
        if (g.chip == a->chip) {
            a->chipGrade1 = g.grade1;
            a->chipGrade2 = g.grade2;
        }
    a->familyName[0] = 0;
    for (const FamilyName& n : kFamilyNames)
        if (n.family == a->family) {
            uint32_t i = 0;
            // Copies at most 31 characters, which leaves room for the terminator in 32.
            for (; n.name[i] && i < 31; ++i) a->familyName[i] = n.name[i];
            a->familyName[i] = 0;
        }
}

// ------------------------------------------------------------ video memory

uint64_t DxDiagVideoMemory() {
    char16_t text[64];
    if (GfxFailed(PlatGfxDxDiagDisplayMemory(text, 64))) return 0;
    // Megabytes times 2^20 in 64 bits: a large card does not wrap to a small one.
    return LeadingNumber(text) << 20;
}

// Asks the diagnostic source first and DirectDraw only when that yields 0. The result is 0 when
// neither can answer. The DirectDraw total is a 32-bit byte count, unlike the first source.
uint64_t DxVideoMemoryQuery() {
    uint64_t bytes = DxDiagVideoMemory();
    if (bytes) return bytes;
    if (!PlatGfxDirectDrawAvailable()) return 0;
    uint32_t total = 0, free = 0;
    if (GfxFailed(PlatGfxDirectDrawGetAvailableVidMem(DDSCAPS_LOCALVIDMEM | DDSCAPS_3DDEVICE, &total, &free))) return 0;
    return total;
}

// Makes the next adapter added settle the figure afresh; entries already in the list keep theirs.
void DxVideoMemoryForget() {
    g_videoMemoryKnown = false;
    g_videoMemory = 0;
}

// ---------------------------------------------------------------- commands

uint32_t DxCmdAdapterInfo(DxDevice*, const DdiCommand* cmd) {
    auto*         c = reinterpret_cast<const DdiCmdAdapterInfo*>(cmd);
    GfxDirect3D8* d3d = DxBindGet();
    if (!d3d) return DDI_NO_RUNTIME;
    // Valid only after DxBindGet, which may just have filled the list.
    if (c->adapter >= g_adapters.count) return DDI_NO_DEVICE;
    const DxAdapter&       a = g_adapters.data[c->adapter];
    D3DADAPTER_IDENTIFIER8 id{};
    CheckOk(d3d->GetAdapterIdentifier(a.ordinal, D3DENUM_NO_WHQL_LEVEL, &id), 300);
    auto* buffer = DdiAddrAs<char16_t>(c->buffer);
    // Each output is optional here: a null address, or a length of 0 for the text, skips it. The
    // description is read from the driver each time, as the list does not store it.
    if (buffer && c->chars) OsStrToWide(buffer, id.Description, c->chars);
    if (auto* caps = DdiAddrAs<uint32_t>(c->outCaps)) *caps = a.capFlags;
    // The list holds 64 bits but the caller's slot has 32, so the amount passes through DxBytes32.
    if (auto* mem = DdiAddrAs<uint32_t>(c->outVideoMemory)) *mem = DxBytes32(a.videoMemory);
    return DDI_OK;
}

uint32_t DxCmdAdapterMode(DxDevice*, const DdiCommand* cmd) {
    auto*         c = reinterpret_cast<const DdiCmdAdapterMode*>(cmd);
    GfxDirect3D8* d3d = DxBindGet();
    if (!d3d) return DDI_NO_RUNTIME;
    if (c->adapter >= g_adapters.count) return DDI_NO_DEVICE;
    const uint32_t ordinal = g_adapters.data[c->adapter].ordinal;
    // Modes are numbered from 0, so an index equal to the count is already past the end. A caller
    // can step upwards until DDI_NO_MODE.
    if (c->mode >= d3d->GetAdapterModeCount(ordinal)) return DDI_NO_MODE;
    D3DDISPLAYMODE m{};
    CheckOk(d3d->EnumAdapterModes(ordinal, c->mode, &m), 320);
    auto* w = DdiAddrAs<uint32_t>(c->outWidth);
    auto* h = DdiAddrAs<uint32_t>(c->outHeight);
    auto* b = DdiAddrAs<uint32_t>(c->outBits);
    auto* r = DdiAddrAs<uint32_t>(c->outRefresh);
    // Unlike in DxCmdAdapterInfo, the four outputs are required. Depth is reported as 24 for the
    // three formats with 8 bits per colour, whether or not they carry a fourth byte, and as 16 for
    // any other format.
    ASSERT_AT(w && h && b && r, kSrc, 326);
    *w = m.Width;
    *h = m.Height;
    *b = (m.Format == D3DFMT_R8G8B8 || m.Format == D3DFMT_A8R8G8B8 || m.Format == D3DFMT_X8R8G8B8) ? 24 : 16;
    *r = m.RefreshRate;
    return DDI_OK;
}
