// Registry access: a tree of keys holding typed values, with a current-user
// and a machine-wide hive. Key and value names are UTF-16 and compared without
// regard to case. Failures are reported by results or empty outputs.
#pragma once
#include <cstdint>

struct OsRegKeyObj;
using OsRegKey = OsRegKeyObj*;

// Predefined roots.
#define HKEY_CURRENT_USER  (reinterpret_cast<OsRegKey>(uintptr_t(0x80000001)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<OsRegKey>(uintptr_t(0x80000002)))

enum : uint32_t {
    // Access rights.
    KEY_QUERY_VALUE = 0x0001,
    KEY_SET_VALUE = 0x0002,
    KEY_CREATE_SUB_KEY = 0x0004,
    KEY_ENUMERATE_SUB_KEYS = 0x0008,
    KEY_READ = 0x20019,
    KEY_WRITE = 0x20006,
    KEY_ALL_ACCESS = 0xF003F,
    // Value types, stored exactly.
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_MULTI_SZ = 7,
    REG_QWORD = 11,
};

// Status codes of OsRegDeleteKey (the system's error numbers).
enum : int32_t {
    OS_REG_OK = 0,
    OS_REG_NOT_FOUND = 2,
    OS_REG_ACCESS_DENIED = 5,
    OS_REG_INVALID = 87,
    OS_REG_HAS_SUBKEYS = 5,  // a key with subkeys cannot be deleted
};

OsRegKey OsRegCreateKey(OsRegKey root, const char16_t* subKey, uint32_t access);
OsRegKey OsRegOpenKey(OsRegKey root, const char16_t* subKey, uint32_t access);
int32_t  OsRegDeleteKey(OsRegKey root, const char16_t* subKey);
// Deletes the key only when it holds no value and no subkey.
int32_t  OsRegDeleteKeyIfEmpty(OsRegKey root, const char16_t* subKey);
void     OsRegCloseKey(OsRegKey key);
void     OsRegReadString(OsRegKey key, const char16_t* valueName, uint32_t n, char16_t* out);
int      OsRegReadDword(OsRegKey key, const char16_t* valueName, uint32_t* out);
void     OsRegWriteString(OsRegKey key, const char16_t* valueName, const char16_t* text);
void     OsRegWriteDword(OsRegKey key, const char16_t* valueName, uint32_t value);
void     OsRegDeleteValue(OsRegKey key, const char16_t* valueName);
// Reads "Software\<subKey>" value valueName, machine hive first, then user.
void     OsRegReadPath(const char16_t* subKey, const char16_t* valueName, char16_t* out, uint32_t n);
