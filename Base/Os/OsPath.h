// Operating-system side of path handling: where the executable, the current,
// temporary and documents folders are; full paths; splitting and joining;
// relative paths; listing files; creating and removing directory chains.
// Both '\\' and '/' separate path parts when a path is read; joined paths are
// written with '\\' and the platform layer converts at the system call.
// Capacities count UTF-16 units including the terminator.
#pragma once
#include <cstdint>

template <class T> struct Array;

enum : uint32_t {
    OS_PATH_MAX = 260,       // whole paths
    OS_PATH_PART_MAX = 256,  // one part of a split path, terminator included
};

void OsGetExePath(char16_t* out, uint32_t n);
void OsGetInstancePath(char16_t* out, uint32_t n);
// module 0 is the executable.
void OsGetModulePath(const void* module, char16_t* out, uint32_t n);
int  OsPathFull(char16_t* out, const char16_t* in, uint32_t n);
int  OsPathFullFrom(char16_t* out, const char16_t* path, uint32_t n, const char16_t* baseDir);
// Each output (any may be null) holds OS_PATH_PART_MAX units.
void OsPathSplit(const char16_t* path, char16_t* drive, char16_t* dir, char16_t* name, char16_t* ext);
void OsPathMake(char16_t* out, uint32_t n, const char16_t* drive, const char16_t* dir,
                const char16_t* name, const char16_t* ext);
int  PathMakeRelative(char16_t* out, uint32_t fromIsDir, const char16_t* from, uint32_t toIsDir,
                      const char16_t* to, uint32_t n);
int  PathCommonPrefixLen(const char16_t* a, const char16_t* b);
int  PathIsRel(const char16_t* path);
// Returns where the file-name part starts; *end receives the end of the path.
const char16_t* PathSkipUncPrefix(const char16_t* path, const char16_t** end);
const char16_t* PathFindExt(const char16_t* path);
void     GetDir(char16_t* out, uint32_t n);
uint32_t OsGetTempDir(char16_t* out, uint32_t n);
void     GetPersonalDir(char16_t* out, uint32_t n);
int      OsPathSetCurrent(const char16_t* path);
void     OsSetExeDirCurrent();

// PathCreateDirectory flags and results.
enum : uint32_t {
    PATH_CREATE_PARENTS = 1,
    PATH_CREATE_EXISTING_FAILS = 2,
    PATH_CREATE_SYSTEM_ERROR = 4,
    PATH_CREATE_DIR_PART = 8,
    PATH_REMOVE_PARENTS = 1,
    PATH_REMOVE_DIR_PART = 8,
};
uint32_t PathCreateDirectory(const char16_t* path, uint32_t flags);
void     PathRemoveDirectory(const char16_t* path, uint32_t flags);
int      OsFileExists(const char16_t* path);
int      OsRemoveFile(const char16_t* path);

// PathFindFiles: flags and the record appended per entry.
enum : uint32_t {
    PATH_FIND_FILES = 1,
    PATH_FIND_DIRS = 2,
    PATH_FIND_HIDDEN = 4,
    PATH_FIND_SYSTEM = 8,
    PATH_FIND_RECURSE = 16,
};
struct PathFindRecord {
    uint32_t kind;           // 1 file, 2 directory, + 4 hidden, + 8 system
    uint64_t size;
    uint64_t lastWriteTime;  // 100-ns units since 1601
    char16_t path[OS_PATH_MAX];
};
// Appends one record per matching entry; "**" in the pattern also recurses.
int PathFindFiles(Array<PathFindRecord>* array, const char16_t* pattern, uint32_t flags);

// Folders of the user (XDG base and user directories).
enum OsUserFolder : uint32_t {
    OS_FOLDER_DOCUMENTS = 0,  // XDG_DOCUMENTS_DIR, else ~/Documents
    OS_FOLDER_DATA = 1,       // XDG_DATA_HOME, else ~/.local/share
    OS_FOLDER_CONFIG = 2,     // XDG_CONFIG_HOME, else ~/.config
    OS_FOLDER_RUNTIME = 3,    // XDG_RUNTIME_DIR, else a private folder under /tmp
    OS_FOLDER_DESKTOP = 4,    // XDG_DESKTOP_DIR, else ~/Desktop
    OS_FOLDER_CACHE = 5,      // XDG_CACHE_HOME, else ~/.cache
};
// 1 with the folder (without a trailing separator), 0 with an empty output.
int OsGetUserFolder(OsUserFolder folder, char16_t* out, uint32_t n);

// The user's locale as three small classes.
int32_t OsGetCodePageClass();
int32_t OsGetUserLanguage();
int32_t OsGetUserCountryClass();
// The steps behind them: the system's locale id for an ISO language and
// territory (0 when unknown), the game language of a locale id, and the
// country class of a telephone country code.
uint32_t OsLcidFromLocale(const char* language, const char* territory);
int32_t  OsLanguageFromLcid(uint32_t lcid);
int32_t  OsCountryClassFromCode(uint32_t countryCode);
