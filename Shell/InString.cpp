// The installer's texts, handed over once by the start-up.
#include "Shell/InInstall.h"

#include "Base/Os/OsPath.h"
#include "Base/Os/OsStr.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"

namespace {

// Holds the caller's own pointers, not copies, so the texts given to InInit must stay alive and
// unchanged for as long as InGetString may be called.
const char* s_strings[IN_STRING_COUNT];
char16_t    s_productDir[OS_PATH_MAX];
char16_t    s_installKey[OS_PATH_MAX];
uint8_t     s_guid[16];
bool        s_initialised;

// The program's own Game Explorer instance GUID.
constexpr uint8_t kGuid[16] = {0x4B, 0x2E, 0x8C, 0x71, 0x3D, 0x90, 0x4F, 0x6A,
                               0x9E, 0x15, 0x62, 0xC8, 0x07, 0xB3, 0xD4, 0x5A};

}  // namespace

// Runs once, before any getter here, since they assert s_initialised. A null entry becomes an
// empty text, so InGetString never returns null. Slot 0 also supplies the product folder name, so
// the table is filled first.
void InInit(const char* const strings[IN_STRING_COUNT], const uint8_t* guid) {
    ASSERT(!s_initialised);
    ASSERT(strings);
    for (uint32_t i = 0; i < IN_STRING_COUNT; ++i) s_strings[i] = strings[i] ? strings[i] : "";
    OsStrToWide(s_productDir, s_strings[0], OS_PATH_MAX);
    for (uint32_t i = 0; i < 16; ++i) s_guid[i] = guid ? guid[i] : kGuid[i];
    StrPrintf(s_installKey, OS_PATH_MAX, u"Software\\Corvane\\%s", GetProductName());
    s_initialised = true;
}

const char* InGetString(uint32_t index) {
    ASSERT(s_initialised);
    ASSERT(index < IN_STRING_COUNT);
    return s_strings[index];
}

void InGetStringW(uint32_t index, uint32_t n, char16_t* out) { OsStrToWide(out, InGetString(index), n); }

const char16_t* InGetProductDirName() {
    ASSERT(s_initialised);
    return s_productDir;
}

const char16_t* InGetInstallKey() {
    ASSERT(s_initialised);
    return s_installKey;
}

const uint8_t* InGetGuid() {
    ASSERT(s_initialised);
    return s_guid;
}

// The result is 38 characters plus the terminator, hence 39. kGuid starts 4B 2E 8C 71 3D 90 4F 6A
// and gives {718C2E4B-903D-6A4F-9E15-62C807B3D45A}. g[3] is widened to unsigned before its shift
// by 24, because a top byte of 0x80 or more would not fit a signed int.
void InGuidToText(const uint8_t g[16], char16_t out[39]) {
    // Data1..Data3 are little-endian numbers, the last eight bytes in order.
    StrPrintf(out, 39, u"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
              uint32_t(g[0] | g[1] << 8 | g[2] << 16) | uint32_t(g[3]) << 24, uint32_t(g[4] | g[5] << 8),
              uint32_t(g[6] | g[7] << 8), g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
}
