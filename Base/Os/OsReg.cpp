// Registry access on the file-backed store of the platform layer.
#include "Base/Os/OsReg.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"
#include "Platform/Os/PlatReg.h"

namespace {

// Turns registry-style calls into calls on the platform store, which is addressed by hive and path
// each time. Create and open join root and subkey into one path, run the store's step, and only on
// success allocate an object that remembers hive, path and access. The two predefined roots are
// bare constants without such an object. Value reads and writes check the remembered access here,
// before the store is called; the functions that delete keys do not look at it. A key got from
// create or open is released with OsRegCloseKey.
const char kSource[] = "OsReg";
// Counts UTF-16 units including the terminator. Key objects and the path buffers on the stack
// share it, so a path that Resolve accepts fits in both.
constexpr uint32_t kPathUnits = 1024;

}  // namespace

// An open key: its hive, its path from the hive's root and the access asked for.
struct OsRegKeyObj {
    PlatRegHive hive;
    uint32_t    access;
    char16_t    path[kPathUnits];
};

namespace {

// The root constants are not addresses of objects, so this must be asked before a field is read
// through a key.
bool IsRoot(OsRegKey key) {
    return key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE;
}

// The hive and full path of root joined with subKey; false when too long.
bool Resolve(OsRegKey root, const char16_t* subKey, PlatRegHive* hive, char16_t* path) {
    path[0] = 0;
    if (IsRoot(root)) {
        *hive = root == HKEY_CURRENT_USER ? PLAT_REG_USER : PLAT_REG_MACHINE;
    } else {
        *hive = root->hive;
        StrCopy(path, root->path, kPathUnits);
    }
    uint32_t used = StrLen(path);
    uint32_t add = StrLen(subKey);
    // The 2 stands for a separator and the terminator, and is counted even when no separator is
    // added. With 1000 units used, a subkey of 22 still passes and one of 23 fails.
    if (used + add + 2 > kPathUnits)
        return false;
    // A separator goes only between two non-empty parts: "A" under a root stays "A", and an empty
    // subKey yields the path of root itself.
    if (used && add)
        path[used++] = u'\\';
    StrCopy(path + used, subKey, kPathUnits - used);
    return true;
}

OsRegKey MakeKey(PlatRegHive hive, const char16_t* path, uint32_t access) {
    auto* key = static_cast<OsRegKeyObj*>(MemAlloc(sizeof(OsRegKeyObj), 0, kSource, 0));
    key->hive = hive;
    key->access = access;
    StrCopy(key->path, path, kPathUnits);
    return key;
}

const char16_t* KeyPath(OsRegKey key, PlatRegHive* hive) {
    if (IsRoot(key)) {
        *hive = key == HKEY_CURRENT_USER ? PLAT_REG_USER : PLAT_REG_MACHINE;
        return u"";
    }
    *hive = key->hive;
    return key->path;
}

uint32_t KeyAccess(OsRegKey key) {
    return IsRoot(key) ? KEY_ALL_ACCESS : key->access;
}

}  // namespace

namespace {

// Opens root joined with subKey when the store's step succeeds for it.
OsRegKey OpenWith(OsRegKey root, const char16_t* subKey, uint32_t access,
                  int32_t (*step)(PlatRegHive, const char16_t*)) {
    if (!root || !subKey)
        EdAssertFail("root && subKey", kSource, 0);
    PlatRegHive hive;
    char16_t path[kPathUnits];
    if (!Resolve(root, subKey, &hive, path) || step(hive, path) != PLAT_REG_OK)
        return nullptr;
    return MakeKey(hive, path, access);
}

}  // namespace

// The access is only recorded in the new key; the store's step gets just the hive and the path.
OsRegKey OsRegCreateKey(OsRegKey root, const char16_t* subKey, uint32_t access) {
    return OpenWith(root, subKey, access, PlatRegKeyCreate);
}

OsRegKey OsRegOpenKey(OsRegKey root, const char16_t* subKey, uint32_t access) {
    return OpenWith(root, subKey, access, PlatRegKeyExists);
}

int32_t OsRegDeleteKey(OsRegKey root, const char16_t* subKey) {
    if (!root)
        return OS_REG_INVALID;
    if (!subKey)
        EdAssertFail("subKey", kSource, 0);
    PlatRegHive hive;
    char16_t path[kPathUnits];
    if (!Resolve(root, subKey, &hive, path))
        return OS_REG_INVALID;
    return PlatRegKeyDelete(hive, path);
}

int32_t OsRegDeleteKeyIfEmpty(OsRegKey root, const char16_t* subKey) {
    if (!root)
        return OS_REG_INVALID;
    if (!subKey)
        EdAssertFail("subKey", kSource, 0);
    PlatRegHive hive;
    char16_t path[kPathUnits];
    if (!Resolve(root, subKey, &hive, path))
        return OS_REG_INVALID;
    return PlatRegKeyDeleteIfEmpty(hive, path);
}

void OsRegCloseKey(OsRegKey key) {
    // Roots were never allocated, so closing one does nothing, and neither does closing null.
    if (key && !IsRoot(key))
        MemFree(key);
}

void OsRegReadString(OsRegKey key, const char16_t* valueName, uint32_t n, char16_t* out) {
    if (!valueName || !out || n == 0)
        EdAssertFail("valueName && out && n", kSource, 0);
    out[0] = 0;
    if (!key || !(KeyAccess(key) & KEY_QUERY_VALUE))
        return;
    PlatRegHive hive;
    const char16_t* path = KeyPath(key, &hive);
    uint32_t type = 0;
    // Passed in as the room in bytes; afterwards it is read as the length of the stored value.
    uint32_t size = n * 2;
    // The type is known only after the call, when out may already hold data of another type, so it
    // is emptied again.
    if (PlatRegValueGet(hive, path, valueName, &type, out, &size) != PLAT_REG_OK || type != REG_SZ) {
        out[0] = 0;
        return;
    }
    uint32_t units = size / 2;
    // Terminates the text whether or not the stored data did. With n = 8, 10 bytes give 5 units
    // and a zero at out[5]; 16 bytes give 8 units, and the zero replaces the last one at out[7].
    out[units < n ? units : n - 1] = 0;
}

// Without a key *out keeps the caller's value; later failures leave it 0. Only the result tells a
// stored 0 from a failed read.
int OsRegReadDword(OsRegKey key, const char16_t* valueName, uint32_t* out) {
    if (!valueName || !out)
        EdAssertFail("valueName && out", kSource, 0);
    if (!key)
        return 0;
    *out = 0;
    if (!(KeyAccess(key) & KEY_QUERY_VALUE))
        return 0;
    PlatRegHive hive;
    const char16_t* path = KeyPath(key, &hive);
    uint32_t type = 0, value = 0, size = sizeof value;
    if (PlatRegValueGet(hive, path, valueName, &type, &value, &size) != PLAT_REG_OK || type != REG_DWORD ||
        size != sizeof value)
        return 0;
    *out = value;
    return 1;
}

namespace {

// The path of a key that may change values; null for no key or one opened
// without the right to set values.
const char16_t* WritablePath(OsRegKey key, const char16_t* valueName, PlatRegHive* hive) {
    if (!valueName)
        EdAssertFail("valueName", kSource, 0);
    if (!key || !(KeyAccess(key) & KEY_SET_VALUE))
        return nullptr;
    return KeyPath(key, hive);
}

}  // namespace

void OsRegWriteString(OsRegKey key, const char16_t* valueName, const char16_t* text) {
    if (!text)
        EdAssertFail("text", kSource, 0);
    PlatRegHive hive;
    if (const char16_t* path = WritablePath(key, valueName, &hive))
        PlatRegValueSet(hive, path, valueName, REG_SZ, text, StrBytes(text));
}

void OsRegWriteDword(OsRegKey key, const char16_t* valueName, uint32_t value) {
    PlatRegHive hive;
    if (const char16_t* path = WritablePath(key, valueName, &hive))
        PlatRegValueSet(hive, path, valueName, REG_DWORD, &value, sizeof value);
}

void OsRegDeleteValue(OsRegKey key, const char16_t* valueName) {
    PlatRegHive hive;
    if (const char16_t* path = WritablePath(key, valueName, &hive))
        PlatRegValueDelete(hive, path, valueName);
}

void OsRegReadPath(const char16_t* subKey, const char16_t* valueName, char16_t* out, uint32_t n) {
    if (!subKey || !valueName || !out || n == 0)
        EdAssertFail("subKey && valueName && out && n", kSource, 0);
    out[0] = 0;
    char16_t path[kPathUnits];
    StrCopy(path, u"Software\\", kPathUnits);
    StrAppend(path, subKey, kPathUnits);
    OsRegKey key = OsRegOpenKey(HKEY_LOCAL_MACHINE, path, KEY_READ);
    // The fallback depends on the key, not the value: a machine key that lacks the value gives
    // empty text, and the user hive is not asked.
    if (!key)
        key = OsRegOpenKey(HKEY_CURRENT_USER, path, KEY_READ);
    if (!key)
        return;
    OsRegReadString(key, valueName, n, out);
    OsRegCloseKey(key);
}
