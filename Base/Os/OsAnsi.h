// The text-taking system calls, under the names callers use. Text goes in
// and out as UTF-16; at the call the path becomes UTF-8 with '\\' turned
// into '/'. A path too long for the system is refused (never cut, which
// would name another file). Failures set the thread's last error
// (PlatGetLastError) to the Windows number of the cause.
#pragma once
#include <cstdint>

enum : uint32_t {
    OS_FILE_ATTRIBUTE_READONLY  = 0x01,
    OS_FILE_ATTRIBUTE_HIDDEN    = 0x02,
    OS_FILE_ATTRIBUTE_DIRECTORY = 0x10,
    OS_FILE_ATTRIBUTE_NORMAL    = 0x80,
    // A symbolic link, as a folder listing reports it (never what it names).
    OS_FILE_ATTRIBUTE_REPARSE_POINT = 0x400,
    OS_INVALID_FILE_ATTRIBUTES  = 0xFFFFFFFFu,

    OS_GENERIC_READ  = 0x80000000u,
    OS_GENERIC_WRITE = 0x40000000u,

    OS_CREATE_NEW        = 1,
    OS_CREATE_ALWAYS     = 2,
    OS_OPEN_EXISTING     = 3,
    OS_OPEN_ALWAYS       = 4,
    OS_TRUNCATE_EXISTING = 5,
};

// Times count 100 ns since 1601-01-01 (UTC), split into two 32-bit halves.
struct OsFileTime {
    uint32_t low;
    uint32_t high;
};

struct OsFindData {
    uint32_t   attributes;
    OsFileTime creationTime;
    OsFileTime lastAccessTime;
    OsFileTime lastWriteTime;
    uint32_t   sizeHigh;
    uint32_t   sizeLow;
    uint32_t   reserved0;
    uint32_t   reserved1;
    char16_t   fileName[260];
    char16_t   alternateFileName[14];
};

struct OsFind;  // an open search; null means none
using OsFileHandle = intptr_t;
constexpr OsFileHandle OS_INVALID_FILE = -1;

// The file of a module (null = the executable, otherwise any address inside
// the module). Returns the length; n when the path was cut (still
// terminated); 0 on failure.
uint32_t GetModuleName(const void* module, char16_t* out, uint32_t n);
// Lexical full path (no links resolved). Returns the length, or the size
// needed (terminator included) when out is too small. filePart, when given,
// receives the start of the last component.
uint32_t OsGetFullPathName(const char16_t* path, uint32_t n, char16_t* out, char16_t** filePart);
// Folder for temporary files, ending with '/'. Length or size needed.
uint32_t OsGetTempPath(uint32_t n, char16_t* out);
// The user's documents folder, created when missing; n must be at least 260.
// Returns the length; an empty path and 0 on failure.
uint32_t OsGetPersonalFolder(uint32_t n, char16_t* out);
uint32_t OsGetCurrentDirectory(uint32_t n, char16_t* out);
bool     OsSetCurrentDirectory(const char16_t* path);
// Wildcards '*' and '?' in the last component, matched case-insensitively.
OsFind*  OsFindFirstFile(const char16_t* pattern, OsFindData* data);
bool     OsFindNextFile(OsFind* find, OsFindData* data);
void     OsFindClose(OsFind* find);
bool     OsCreateDirectory(const char16_t* path, const void* security);
bool     OsRemoveDirectory(const char16_t* path);
uint32_t OsGetFileAttributes(const char16_t* path);
// Why the path cannot be used as a plain file of its own, in words for the
// user ("is a symbolic link", "is a folder", ...), or null when it can be
// (a regular file with one name) or does not exist.
const char* OsFilePlainRefusal(const char16_t* path);
bool     OsSetFileAttributes(const char16_t* path, uint32_t attributes);
// Opens a file descriptor; share, security, flags and template are accepted
// for the callers' sake and do not change the open.
OsFileHandle OsCreateFile(const char16_t* path, uint32_t access, uint32_t share, const void* security,
                          uint32_t disposition, uint32_t flags, OsFileHandle templateFile);
void     OsCloseFile(OsFileHandle file);
// Writes all `size` bytes; false (last error set) when the system took fewer.
bool     OsWriteFile(OsFileHandle file, const void* data, uint32_t size);
bool     OsDeleteFile(const char16_t* path);
// Fails when the target exists, as the system's move does.
bool     OsMoveFile(const char16_t* from, const char16_t* to);
// The system's message for an error number (of PlatGetLastError); line
// breaks become spaces. Returns the length; n must not be 0.
uint32_t OsFormatError(uint32_t code, uint32_t n, char16_t* out);
// Free bytes of the volume holding a directory: the smaller of what the
// caller may use and what is free; 0 when unknown.
uint64_t OsGetDiskFreeSpace(const char16_t* directory);
