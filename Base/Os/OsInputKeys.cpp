// Key translation by position: a key message's scan code is mapped through
// the United States layout to a virtual key and looked up in the key table,
// so a key keeps its code whatever layout the user has.
#include <algorithm>
#include <cstring>

#include "Base/Os/OsInput.h"
#include "Base/rtl/AssertAt.h"

namespace {

enum : uint32_t { kExt = 0x80000000u };

struct KeyRow {
    uint32_t vk;
    uint32_t code;
};

// The rows that are not made by rule.
const KeyRow kOtherRows[] = {
    {0x12, 0}, {0x11, 1}, {0x10, 2}, {0xDE, 3}, {0xDC, 4}, {0x14, 5}, {0xBC, 6}, {0xBD, 7},
    {0xBB, 8}, {0x1B, 9}, {0xDB, 10}, {kExt | 0x90, 11}, {0xBE, 12}, {0xDD, 13}, {0xBA, 14},
    {0xBF, 15}, {0xC0, 17}, {0x08, 18}, {kExt | 0x2E, 19}, {0x0D, 20}, {0x20, 21}, {0x09, 22},
    {kExt | 0x23, 23}, {kExt | 0x24, 24}, {kExt | 0x2D, 25}, {kExt | 0x22, 26},
    {kExt | 0x21, 27}, {kExt | 0x28, 28}, {kExt | 0x25, 29}, {kExt | 0x27, 30},
    {kExt | 0x26, 31}, {0x6B, 91}, {0x6E, 92}, {0x2E, 92}, {0x6F, 93}, {kExt | 0xBF, 93},
    {0x6A, 94}, {0x2D, 95}, {0x23, 96}, {0x28, 97}, {0x22, 98}, {0x25, 99}, {0x0C, 100},
    {0x27, 101}, {0x24, 102}, {0x26, 103}, {0x21, 104}, {kExt | 0x0D, 105}, {0x6D, 106},
    {0x15, 112}, {0x19, 113}, {kExt | 0x12, 114}, {kExt | 0x11, 115},
};
static_assert(sizeof kOtherRows / sizeof kOtherRows[0] == 53, "53 rows besides the ruled ones");

struct KeyTables {
    KeyRow byVk[OS_KEY_TABLE_ROWS];
    KeyRow byCode[OS_KEY_TABLE_ROWS];
    KeyTables() {
        uint32_t n = 0;
        for (uint32_t v = 0x41; v <= 0x5A; ++v) byVk[n++] = {v, v};
        for (uint32_t v = 0x30; v <= 0x39; ++v) byVk[n++] = {v, v - 0x30 + 48};
        for (uint32_t v = 0x60; v <= 0x69; ++v) byVk[n++] = {v, v - 0x60 + 95};
        for (uint32_t v = 0x70; v <= 0x7B; ++v) byVk[n++] = {v, v - 0x70 + 32};
        for (const KeyRow& r : kOtherRows) byVk[n++] = r;
        memcpy(byCode, byVk, sizeof byVk);
        std::sort(byVk, byVk + OS_KEY_TABLE_ROWS,
                  [](const KeyRow& a, const KeyRow& b) { return a.vk < b.vk; });
        std::sort(byCode, byCode + OS_KEY_TABLE_ROWS, [](const KeyRow& a, const KeyRow& b) {
            return a.code != b.code ? a.code < b.code : a.vk < b.vk;
        });
    }
};
const KeyTables kTables;

// Scan code (set 1, without the extended bit) to virtual key in the United
// States layout; 0 where the layout has no key.
const uint8_t kUsVkFromScan[0x80] = {
    0x00, 0x1B, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x30, 0xBD, 0xBB, 0x08, 0x09,
    0x51, 0x57, 0x45, 0x52, 0x54, 0x59, 0x55, 0x49, 0x4F, 0x50, 0xDB, 0xDD, 0x0D, 0x11, 0x41, 0x53,
    0x44, 0x46, 0x47, 0x48, 0x4A, 0x4B, 0x4C, 0xBA, 0xDE, 0xC0, 0x10, 0xDC, 0x5A, 0x58, 0x43, 0x56,
    0x42, 0x4E, 0x4D, 0xBC, 0xBE, 0xBF, 0x10, 0x6A, 0x12, 0x20, 0x14, 0x70, 0x71, 0x72, 0x73, 0x74,
    0x75, 0x76, 0x77, 0x78, 0x79, 0x90, 0x91, 0x24, 0x26, 0x21, 0x6D, 0x25, 0x0C, 0x27, 0x6B, 0x23,
    0x28, 0x22, 0x2D, 0x2E, 0x2C, 0x00, 0xE2, 0x7A, 0x7B, 0x0C, 0xEE, 0xF1, 0xEA, 0xF9, 0xF5, 0xF3,
    0x00, 0x00, 0xFB, 0x2F, 0x7C, 0x7D, 0x7E, 0x7F, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0xED,
    0x00, 0xE9, 0x00, 0xC1, 0x00, 0x00, 0x87, 0x00, 0x00, 0x00, 0x00, 0xEB, 0x09, 0x00, 0xC2, 0x00,
};

// The unshifted character of a virtual key in the United States layout.
uint32_t UsCharFromVk(uint32_t vk) {
    if ((vk >= 0x30 && vk <= 0x39) || (vk >= 0x41 && vk <= 0x5A)) return vk;
    switch (vk) {
        case 0xBA: return ';';  case 0xBB: return '=';  case 0xBC: return ',';
        case 0xBD: return '-';  case 0xBE: return '.';  case 0xBF: return '/';
        case 0xC0: return '`';  case 0xDB: return '[';  case 0xDC: return '\\';
        case 0xDD: return ']';  case 0xDE: return '\'';
        case 0x08: return 8;    case 0x09: return 9;    case 0x0D: return 13;
        case 0x1B: return 27;   case 0x20: return ' ';
        case 0x6A: return '*';  case 0x6B: return '+';  case 0x6D: return '-';
        case 0x6E: return '.';  case 0x6F: return '/';
        default: return 0;
    }
}

const KeyRow* FindByVk(uint32_t vk) {
    const KeyRow* r = std::lower_bound(kTables.byVk, kTables.byVk + OS_KEY_TABLE_ROWS, vk,
                                       [](const KeyRow& row, uint32_t v) { return row.vk < v; });
    return r != kTables.byVk + OS_KEY_TABLE_ROWS && r->vk == vk ? r : nullptr;
}

const KeyRow* FindByCode(uint32_t code) {
    const KeyRow* r = std::lower_bound(kTables.byCode, kTables.byCode + OS_KEY_TABLE_ROWS, code,
                                       [](const KeyRow& row, uint32_t c) { return row.code < c; });
    return r != kTables.byCode + OS_KEY_TABLE_ROWS && r->code == code ? r : nullptr;
}

}  // namespace

uint32_t OsInputUsVkFromScan(uint32_t scan) { return scan < 0x80 ? kUsVkFromScan[scan] : 0; }

uint32_t OsInputUsScanFromVk(uint32_t virtualKey) {
    for (uint32_t s = 1; s < 0x80; ++s)
        if (kUsVkFromScan[s] == virtualKey) return s;
    return 0;
}

uint32_t OsKeyCodeFromMessage(uint32_t wParam, uint32_t lParam) {
    if (wParam == VK_SNAPSHOT) return OS_KEY_PRINT_SCREEN;
    uint32_t vk = OsInputUsVkFromScan((lParam >> 16) & 0xFF);
    if (lParam & (1u << 24)) vk |= kExt;
    const KeyRow* row = FindByVk(vk);
    return row ? row->code : OS_KEY_NONE;
}

// Declared with the platform table in OsInput.cpp.
uint32_t OsInputLayoutVkFromScan(uint32_t scan);

uint32_t OsKeyNameFromCode(uint32_t keyCode) {
    const KeyRow* row = FindByCode(keyCode);
    if (!row) return 0;
    uint32_t scan = OsInputUsScanFromVk(row->vk & ~kExt);
    if (!scan) return 0;
    return UsCharFromVk(OsInputLayoutVkFromScan(scan));
}
