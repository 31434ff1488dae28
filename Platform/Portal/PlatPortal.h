// What the portal binding needs of the platform: a private folder of the
// user's for the library file, writing and comparing that file, and loading
// a shared library.
#pragma once
#include <cstddef>
#include <cstdint>

// $XDG_CACHE_HOME/Velmora/portal (created mode 0700). False when it cannot
// be made, is not a folder, is not the user's own or others can reach it.
bool PlatPortalPrivateDir(char* out, size_t n);
// True when the file at path holds exactly these bytes.
bool PlatPortalFileEquals(const char* path, const void* data, size_t size);
// Writes the file (mode 0600) through a temporary file in the same folder,
// never following a link; false with errno on failure.
bool PlatPortalWriteFile(const char* path, const void* data, size_t size);

// The file name suffix of shared libraries here.
constexpr char PLAT_LIB_SUFFIX[] = ".so";

// True when a library file may be loaded as code the whole machine trusts:
// the file (links followed) is a regular file and it and its folder are owned
// by `owner` (root for anything configured machine-wide) and writable by
// nobody else. Otherwise false with the reason in *why.
bool PlatLibFileTrusted(const char* path, uint32_t owner, const char** why);

void*       PlatLibLoad(const char* path);
void*       PlatLibSymbol(void* library, const char* name);
bool        PlatLibFree(void* library);
const char* PlatLibLastError();
