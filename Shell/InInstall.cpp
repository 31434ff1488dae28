// Installation settings in the registry, the user-files folder, shell
// folders and the start-up checks.
#include "Shell/InInstall.h"

#include "Base/Exe/ExeWorker.h"
#include "Base/Os/OsMessage.h"
#include "Base/Os/OsPath.h"
#include "Base/Os/OsReg.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"
#include "Platform/Os/PlatVersion.h"
#include "Platform/Posix/PosixText.h"

#include <string>
#include <sys/stat.h>

namespace {

bool s_restartElevated;

OsRegKey RootOf(uint32_t scope) { return scope == IN_SCOPE_MACHINE ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

// A value of the install key: current user first, then the machine.
void ReadInstallString(const char16_t* name, uint32_t n, char16_t* out, uint32_t* scope) {
    out[0] = 0;
    if (scope) *scope = IN_SCOPE_NONE;
    const uint32_t order[2] = {IN_SCOPE_USER, IN_SCOPE_MACHINE};
    for (uint32_t s : order) {
        OsRegKey key = OsRegOpenKey(RootOf(s), InGetInstallKey(), KEY_READ);
        if (!key) continue;
        OsRegReadString(key, name, n, out);
        OsRegCloseKey(key);
        if (out[0]) {
            if (scope) *scope = s;
            return;
        }
    }
}

bool IsDir(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

uint32_t FolderOut(const std::string& path, uint32_t n, char16_t* out) {
    if (n) out[0] = 0;
    if (!IsDir(path)) return 0;
    if (StrFromUtf8(out, n, path.c_str()) + 1 > n && n) {
        out[0] = 0;
        return 0;
    }
    return 1;
}

std::string UserFolder(OsUserFolder folder) {
    char16_t path[OS_PATH_MAX];
    if (!OsGetUserFolder(folder, path, OS_PATH_MAX)) return std::string();
    return PlatPathToNative(path);
}

// Writes one value under the install key of the recorded installation's
// scope through a registry action, done at once and never undone.
void WriteInstallValue(const char16_t* name, const char16_t* text, const uint32_t* dword) {
    char16_t path[OS_PATH_MAX];
    uint32_t scope;
    InGetInstallPathScope(OS_PATH_MAX, path, &scope);
    if (!path[0]) return;
    const uint32_t flags = scope == IN_SCOPE_MACHINE ? IN_ACTION_MACHINE : IN_ACTION_USER;
    InAction* action = dword ? InNewRegDwordAction(flags, RootOf(scope), InGetInstallKey(), name, *dword)
                             : InNewRegStringAction(flags, RootOf(scope), InGetInstallKey(), name, text);
    action->Do();
    delete action;
}

}  // namespace

void InGetInstallPathScope(uint32_t n, char16_t* out, uint32_t* scope) {
    ASSERT(out && n);
    char16_t value[OS_PATH_MAX];
    ReadInstallString(u"Path", OS_PATH_MAX, value, scope);
    out[0] = 0;
    if (!value[0] || !OsPathFull(out, value, n)) {
        out[0] = 0;
        if (scope) *scope = IN_SCOPE_NONE;
    }
}

void InGetInstallPath(uint32_t n, char16_t* out) { InGetInstallPathScope(n, out, nullptr); }

void InGetCdPath(char16_t* out, uint32_t n) {
    ASSERT(out && n);
    ReadInstallString(u"CD", n, out, nullptr);
}

void InSetChapterInstalled(int32_t chapter) {
    char16_t name[32];
    StrPrintf(name, 32, u"%s %d", u"Chapter", chapter);
    WriteInstallValue(name, u"1", nullptr);
}

int32_t InGetTerritory() {
    const uint32_t order[2] = {IN_SCOPE_USER, IN_SCOPE_MACHINE};
    for (uint32_t s : order) {
        OsRegKey key = OsRegOpenKey(RootOf(s), InGetInstallKey(), KEY_READ);
        if (!key) continue;
        uint32_t value = 0;
        OsRegReadDword(key, u"Territory", &value);  // clears value when not a number
        OsRegCloseKey(key);
        return int32_t(value);
    }
    return -1;
}

void InSetTerritory(int32_t territory) {
    const uint32_t value = uint32_t(territory);
    WriteInstallValue(u"Territory", nullptr, &value);
}

void InDeleteProductKeys() {
    OsRegDeleteKey(HKEY_LOCAL_MACHINE, InGetInstallKey());
    OsRegDeleteKey(HKEY_CURRENT_USER, InGetInstallKey());
}

void InGetUserDir(char16_t* out, uint32_t n) {
    ASSERT(out && n);
    out[0] = 0;
    if (PLAT_WINDOWS_VERSION_MAJOR < 6) {
        PathGetExeDir(out, n);
        return;
    }
    char16_t documents[OS_PATH_MAX];
    GetPersonalDir(documents, OS_PATH_MAX);
    if (!documents[0]) return;
    PathJoin(out, n, documents, InGetProductDirName());
}

uint32_t InGetSpecialFolder(uint32_t csidl, uint32_t n, char16_t* out) {
    // Folders of the user only: the folders Windows shares between all
    // users have no place a user's installation could write to here.
    switch (csidl & ~uint32_t(IN_CSIDL_FLAG_CREATE)) {
    case IN_CSIDL_PROGRAMS: {
        // The applications folder of the user's data folder; the installer's
        // directory action makes it (and records it) when it is missing.
        const std::string data = UserFolder(OS_FOLDER_DATA);
        if (data.empty()) break;
        const std::string apps = data + "/applications";
        if (StrFromUtf8(out, n, apps.c_str()) + 1 > n) break;
        return 1;
    }
    case IN_CSIDL_DESKTOPDIRECTORY:
        // Only a desktop the user already has.
        return FolderOut(UserFolder(OS_FOLDER_DESKTOP), n, out);
    default:
        break;
    }
    if (n) out[0] = 0;
    return 0;
}

InElevation InDecideElevation(bool admin, uint32_t installScope, bool uacOn, uint32_t major, uint32_t minor,
                              bool runningAsExe) {
    if (admin) return IN_ELEVATION_GO_ON;
    // A per-user installation belongs to the user: no other rights needed.
    if (installScope == IN_SCOPE_USER) return IN_ELEVATION_GO_ON;
    if ((uacOn || major < 6 || (major > 5 && minor > 1)) && runningAsExe) return IN_ELEVATION_RESTART;
    return IN_ELEVATION_ERROR;
}

uint32_t InCheckElevation() {
    char16_t path[OS_PATH_MAX];
    uint32_t scope;
    InGetInstallPathScope(OS_PATH_MAX, path, &scope);
    char16_t exe[OS_PATH_MAX], ext[OS_PATH_PART_MAX];
    OsGetExePath(exe, OS_PATH_MAX);
    OsPathSplit(exe, nullptr, nullptr, nullptr, ext);
    const bool asExe = StrCompareNI(ext, PathExeExtension, OS_PATH_PART_MAX) == 0;
    switch (InDecideElevation(OsIsAdmin() != 0, scope, OsIsUacEnabled() != 0, PLAT_WINDOWS_VERSION_MAJOR,
                              PLAT_WINDOWS_VERSION_MINOR, asExe)) {
    case IN_ELEVATION_GO_ON:
        return 1;
    case IN_ELEVATION_RESTART:
        s_restartElevated = true;
        return 0;
    case IN_ELEVATION_ERROR:
        OsMessageBoxA(0, InGetString(5), InGetString(0), OS_MB_ICONERROR);
        return 0;
    }
    return 0;
}

void InRelaunchElevated() {
    if (!s_restartElevated) return;
    char16_t exe[OS_PATH_MAX];
    OsGetExePath(exe, OS_PATH_MAX);
    if (!exe[0]) return;
    InShellExecuteInfo info{};
    info.mask = IN_SEE_MASK_UNICODE;
    info.verb = u"runas";
    info.file = exe;
    info.show = IN_SW_SHOWNORMAL;
    if (!InShellExecuteEx(&info)) {
        // The refusal is the answer: say so where the user sees it.
        OsMessageBoxA(0, "This program cannot restart itself with administrator rights. Run it as the user who "
                         "installed it.", InGetString(0), OS_MB_ICONERROR);
    }
}

uint32_t InVerifyGameAccess() {
    // No parental controls of a game registry exist here: the access flag
    // keeps its starting value.
    return 1;
}

void OsRunMediaCenterShell() {
    // There is no Media Center shell to return to.
}
