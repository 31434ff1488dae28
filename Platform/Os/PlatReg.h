// File-backed registry store: two hives of keys holding typed values. The
// current-user hive lives in "$XDG_CONFIG_HOME/Velmora/registry" (private to
// the user), the machine hive in "/etc/Velmora/registry", which only root may
// write and which is ignored unless root owns it and nobody else can write
// it. Key and value names compare without regard to case; value types and
// bytes are kept exactly. A damaged hive file is refused with a logged error
// and set aside (never overwritten), and the hive starts empty.
//
// Results are the system's error numbers: 0 success, 2 not found, 5 access
// denied (also: a key that still has subkeys), 87 invalid name or data,
// 234 buffer too small (the size needed is returned).
#pragma once
#include <cstdint>

enum PlatRegHive : uint32_t {
    PLAT_REG_USER = 0,
    PLAT_REG_MACHINE = 1,
};

enum : int32_t {
    PLAT_REG_OK = 0,
    PLAT_REG_NOT_FOUND = 2,
    PLAT_REG_ACCESS_DENIED = 5,
    PLAT_REG_INVALID = 87,
    PLAT_REG_MORE_DATA = 234,
};

enum : uint32_t {
    PLAT_REG_MAX_KEY_NAME = 255,      // units of one key name
    PLAT_REG_MAX_VALUE_NAME = 16383,  // units of one value name
    PLAT_REG_MAX_DATA = 1 << 20,      // bytes of one value
};

// path: key names separated by '\\' below the hive's root; "" is the root.
int32_t PlatRegKeyCreate(PlatRegHive hive, const char16_t* path);
int32_t PlatRegKeyExists(PlatRegHive hive, const char16_t* path);
int32_t PlatRegKeyDelete(PlatRegHive hive, const char16_t* path);
// Deletes a key only when it holds neither values nor subkeys (5 otherwise).
int32_t PlatRegKeyDeleteIfEmpty(PlatRegHive hive, const char16_t* path);
// *size: capacity of data in bytes on entry, the value's size on return.
int32_t PlatRegValueGet(PlatRegHive hive, const char16_t* path, const char16_t* name, uint32_t* type,
                        void* data, uint32_t* size);
int32_t PlatRegValueSet(PlatRegHive hive, const char16_t* path, const char16_t* name, uint32_t type,
                        const void* data, uint32_t size);
int32_t PlatRegValueDelete(PlatRegHive hive, const char16_t* path, const char16_t* name);

// Places a hive in another file (tests and installers); requireRootOwner
// keeps the machine hive's ownership check. Null restores the default.
void PlatRegSetHiveFile(PlatRegHive hive, const char* path, bool requireRootOwner);
