// Placeholder answers of the network sessions and content delivery, until
// that subsystem is built; its own code replaces this file. Without it the
// client has no downloader: every step reports success so
// that the start-up order runs on. The data archive beside the executable is
// opened (or created, or repaired) for real, as the downloader's start-up does.
#include "Shell/PlaceholderNet.h"

#include "Base/Exe/ExeFile.h"
#include "Base/Exe/ExeIo.h"
#include "Base/Os/OsAnsi.h"
#include "Base/Os/OsPath.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"

#include <cstring>

namespace {
HArchive s_archive;
}

uint32_t FcGetServerPort() { return 6112; }

// Weak: the downloader's own switch (Client/Net/DnApi.cpp) takes its place
// in a program that links the downloader.
__attribute__((weak)) void DnSetEnabled(uint32_t) {}

uint32_t DnStartup() {
    char16_t dir[OS_PATH_MAX], name[32], path[OS_PATH_MAX];
    PathGetExeDir(dir, OS_PATH_MAX);
    StrPrintf(name, 32, u"%s.dat", GetProductShortName());
    PathJoin(path, OS_PATH_MAX, dir, name);
    char narrow[4 * OS_PATH_MAX];
    StrToUtf8(narrow, sizeof narrow, path);
    if (!dir[0]) {
        ExeReportFailure("The data archive cannot be named: the program's folder is unknown");
        return 0;
    }
    uint32_t error = 0;
    s_archive = FileOpenArchive(path, 3, &error, nullptr);
    if (!s_archive) {
        // Say why in the user's words: what the name is, or who holds it.
        const char* why = OsFilePlainRefusal(path);
        if (!why) why = error == FILE_ERROR_SHARING ? "is in use by another running copy of the client"
                        : error == FILE_ERROR_ARCHIVE ? "is damaged and could not be rebuilt"
                                                       : "cannot be opened for writing";
        ExeReportFailure("The data archive '%s' %s (error %u)", narrow, why, error);
        return 0;
    }
    FileSetDefaultArchive(s_archive);
    return 1;
}

uint32_t DnStartUpdate(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return 1; }

uint32_t DnRunInstallPrompt(const char16_t*, uint32_t, const char16_t*) {
    return 1;  // run this copy
}

void DnReleaseSplash() {}

void DnShutdown() {
    if (!s_archive) return;
    FileArchiveSetMode(s_archive, 1);  // writes what is pending
    HandleClose(s_archive);            // also clears the default archive
    s_archive = nullptr;
}
