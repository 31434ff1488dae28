// Paths of the system: where things are, full forms, splitting and joining,
// relative paths, listing files and directory chains.
//
// Above this layer paths keep the system's form (either separator, '\\' when
// joined); at the system call they become UTF-8 with '/'.
#include "Base/Os/OsPath.h"
#include "Base/Os/OsStr.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Platform/Os/PlatUser.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fnmatch.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char kSource[] = "OsPath";
// Seconds from 1601 to 1970 in 100-ns units.
constexpr uint64_t kFileTimeUnixEpoch = 116444736000000000ull;
// Where temporary files go when the environment names no folder.
const char16_t kDefaultTempDir[] = u"/tmp/";

// The system's error numbers for errno values.
enum : uint32_t {
    kErrorFileNotFound = 2,
    kErrorPathNotFound = 3,
    kErrorAccessDenied = 5,
    kErrorAlreadyExists = 183,
    kErrorFilenameTooLong = 206,
    kErrorDiskFull = 112,
    kErrorGenFailure = 31,
};

uint32_t ErrorFromErrno(int e) {
    switch (e) {
    case EEXIST: return kErrorAlreadyExists;
    case EACCES: case EPERM: case EROFS: return kErrorAccessDenied;
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case ENAMETOOLONG: return kErrorFilenameTooLong;
    case ENOSPC: return kErrorDiskFull;
    default: return kErrorGenFailure;
    }
}

bool IsSep(char16_t c) {
    return c == u'\\' || c == u'/';
}

char16_t Fold(char16_t c) {
    if (c >= u'A' && c <= u'Z') return char16_t(c + 32);
    if (c == u'/') return u'\\';
    return c;
}

// UTF-8 with '/' for the system call.
std::string Native(const char16_t* path) {
    char buf[4 * OS_PATH_MAX];
    StrToUtf8(buf, sizeof buf, path);
    for (char* p = buf; *p; ++p)
        if (*p == '\\') *p = '/';
    return buf;
}

// UTF-16 from a system answer; false when it does not fit.
bool FromNative(const char* path, char16_t* out, uint32_t n) {
    if (!n) return false;
    uint32_t need = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path); *p; ++p)
        if ((*p & 0xC0) != 0x80) ++need;
    if (need + 1 > n) {
        out[0] = 0;
        return false;
    }
    StrFromUtf8(out, n, path);
    return true;
}

void CopyPart(char16_t* out, const char16_t* from, const char16_t* to) {
    if (!out) return;
    uint32_t n = 0;
    for (const char16_t* p = from; p < to && n < OS_PATH_PART_MAX - 1; ++p)
        out[n++] = *p;
    out[n] = 0;
}

// Length of the drive part: a letter and a colon, or a UNC prefix.
uint32_t DriveLength(const char16_t* path) {
    if (IsSep(path[0]) && IsSep(path[1])) {
        const char16_t* p = path + 2;
        while (*p && !IsSep(*p)) ++p;  // server
        if (*p) {
            ++p;
            while (*p && !IsSep(*p)) ++p;  // share
        }
        return uint32_t(p - path);
    }
    if (path[0] && path[1] == u':')
        return 2;
    return 0;
}

// Normalises an absolute native path: no ".", "..", or repeated separators.
std::string Normalise(const std::string& path) {
    std::string out;
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path[i] == '/') ++i;
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string part = path.substr(i, j - i);
        i = j;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            size_t cut = out.rfind('/');
            out.erase(cut == std::string::npos ? 0 : cut);
            continue;
        }
        out += "/" + part;
    }
    if (out.empty()) out = "/";
    if (!path.empty() && path.back() == '/' && out.back() != '/') out += "/";
    return out;
}

bool Cwd(std::string* out) {
    char buf[4096];
    if (!getcwd(buf, sizeof buf)) return false;
    *out = buf;
    return true;
}

bool FullNative(const char16_t* in, const std::string& base, std::string* out) {
    if (!in || !in[0]) return false;
    std::string path = Native(in);
    if (path[0] != '/') {
        if (base.empty()) return false;
        path = base + "/" + path;
    }
    *out = Normalise(path);
    return true;
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void LogFailure(const char* what, uint32_t error) {
    LogMsgA(2, "%s failed %#x", what, error);
}

}  // namespace

// ------------------------------------------------------------ locations
void OsGetExePath(char16_t* out, uint32_t n) {
    OsGetModulePath(nullptr, out, n);
}

void OsGetInstancePath(char16_t* out, uint32_t n) {
    OsGetModulePath(nullptr, out, n);
}

void OsGetModulePath(const void* module, char16_t* out, uint32_t n) {
    if (!out || n == 0)
        EdAssertFail("out && n", kSource, 0);
    out[0] = 0;
    char buf[4096];
    if (!module) {
        ssize_t len = readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (len <= 0) {
            LogFailure("GetModuleName()", ErrorFromErrno(errno));
            return;
        }
        buf[len] = 0;
    } else {
        Dl_info info;
        if (!dladdr(module, &info) || !info.dli_fname) {
            LogFailure("GetModuleName()", kErrorFileNotFound);
            return;
        }
        StrCopyA(buf, info.dli_fname, sizeof buf);
    }
    std::string cwd;
    std::string full;
    Cwd(&cwd);
    if (buf[0] == '/') full = Normalise(buf);
    else if (!cwd.empty()) full = Normalise(cwd + "/" + buf);
    if (full.empty() || !FromNative(full.c_str(), out, n)) {
        out[0] = 0;
        LogFailure("GetFullPathName()", kErrorFilenameTooLong);
    }
}

int OsPathFull(char16_t* out, const char16_t* in, uint32_t n) {
    std::string cwd, full;
    Cwd(&cwd);
    bool ok = FullNative(in, cwd, &full);
    if (!ok || !FromNative(full.c_str(), out, n)) {
        if (n) out[0] = 0;
        return 0;
    }
    return 1;
}

int OsPathFullFrom(char16_t* out, const char16_t* path, uint32_t n, const char16_t* baseDir) {
    // The base folder is joined in directly: the process-wide current
    // folder is not switched, so other threads are not disturbed.
    std::string cwd, base, full;
    Cwd(&cwd);
    if (!FullNative(baseDir, cwd, &base) || !IsDirectory(base) || !FullNative(path, base, &full) ||
        !FromNative(full.c_str(), out, n)) {
        if (n) out[0] = 0;
        return 0;
    }
    return 1;
}

void GetDir(char16_t* out, uint32_t n) {
    std::string cwd;
    if (!Cwd(&cwd)) {
        LogFailure("GetDir()", ErrorFromErrno(errno));
        if (n) out[0] = 0;
        return;
    }
    if (!FromNative(cwd.c_str(), out, n))
        LogFailure("GetDir()", kErrorFilenameTooLong);
}

uint32_t OsGetTempDir(char16_t* out, uint32_t n) {
    const char* env = getenv("TMPDIR");
    if (env && env[0] == '/' && IsDirectory(env)) {
        std::string dir = env;
        if (dir.back() != '/') dir += '/';
        if (FromNative(dir.c_str(), out, n))
            return StrLen(out);
    }
    StrCopy(out, kDefaultTempDir, n);
    return 0;
}

void GetPersonalDir(char16_t* out, uint32_t n) {
    char buf[4096];
    if (!PlatUserFolderUtf8(PLAT_FOLDER_DOCUMENTS, buf, sizeof buf) || !FromNative(buf, out, n)) {
        LogFailure("GetPersonalDir()", kErrorPathNotFound);
        if (n) out[0] = 0;
    }
}

int OsGetUserFolder(OsUserFolder folder, char16_t* out, uint32_t n) {
    char buf[4096];
    if (!PlatUserFolderUtf8(PlatFolder(folder), buf, sizeof buf) || !FromNative(buf, out, n)) {
        if (n) out[0] = 0;
        return 0;
    }
    return 1;
}

int OsPathSetCurrent(const char16_t* path) {
    return path && chdir(Native(path).c_str()) == 0;
}

void OsSetExeDirCurrent() {
    char16_t exe[OS_PATH_MAX];
    OsGetExePath(exe, OS_PATH_MAX);
    char16_t drive[OS_PATH_PART_MAX], dir[OS_PATH_PART_MAX];
    OsPathSplit(exe, drive, dir, nullptr, nullptr);
    char16_t folder[OS_PATH_MAX];
    StrCopy(folder, drive, OS_PATH_MAX);
    StrAppend(folder, dir, OS_PATH_MAX);
    OsPathSetCurrent(folder);
}

// ------------------------------------------------------------ split and join
void OsPathSplit(const char16_t* path, char16_t* drive, char16_t* dir, char16_t* name, char16_t* ext) {
    if ((drive && drive == path) || (dir && dir == path) || (name && name == path) || (ext && ext == path))
        EdAssertFail("output != path", kSource, 0);
    uint32_t d = DriveLength(path);
    CopyPart(drive, path, path + d);
    const char16_t* rest = path + d;
    const char16_t* lastSep = nullptr;
    const char16_t* lastDot = nullptr;
    const char16_t* end = rest;
    for (; *end; ++end) {
        if (IsSep(*end)) lastSep = end;
        else if (*end == u'.') lastDot = end;
    }
    const char16_t* file = lastSep ? lastSep + 1 : rest;
    CopyPart(dir, rest, file);
    if (lastDot && lastDot >= file) {
        CopyPart(name, file, lastDot);
        CopyPart(ext, lastDot, end);
    } else {
        CopyPart(name, file, end);
        CopyPart(ext, end, end);
    }
}

void OsPathMake(char16_t* out, uint32_t n, const char16_t* drive, const char16_t* dir, const char16_t* name,
                const char16_t* ext) {
    if (!out || n == 0)
        EdAssertFail("out && n", kSource, 0);
    uint32_t used = 0;
    auto put = [&](char16_t c) {
        if (used + 1 < n) out[used++] = c == u'/' ? u'\\' : c;
    };
    if (drive && drive[0]) {
        uint32_t len = StrLen(drive);
        if (IsSep(drive[len - 1]))
            EdAssertFail("drive does not end with a separator", kSource, 0);
        for (uint32_t i = 0; i < len; ++i) put(drive[i]);
    }
    if (dir && dir[0]) {
        uint32_t len = StrLen(dir);
        for (uint32_t i = 0; i < len; ++i) put(dir[i]);
        if (!IsSep(dir[len - 1])) put(u'\\');
    }
    if (name && name[0]) {
        const char16_t* p = IsSep(name[0]) ? name + 1 : name;
        for (; *p; ++p) put(*p);
    }
    if (ext && ext[0]) {
        if (ext[0] != u'.') put(u'.');
        for (const char16_t* p = ext; *p; ++p) put(*p);
    }
    out[used] = 0;
}

int PathCommonPrefixLen(const char16_t* a, const char16_t* b) {
    // Each component is taken together with the separator that follows it.
    auto next = [](const char16_t* p) {
        while (*p && !IsSep(*p)) ++p;
        return *p ? p + 1 : p;
    };
    const char16_t* pa = a;
    const char16_t* pb = b;
    int result = 0;
    bool first = true;
    while (*pa && *pb) {
        const char16_t* ea = next(pa);
        const char16_t* eb = next(pb);
        bool same = (ea - pa) == (eb - pb);
        for (const char16_t *x = pa, *y = pb; same && x < ea; ++x, ++y)
            same = Fold(*x) == Fold(*y);
        if (!same) {
            if (first) return 0;
            break;
        }
        first = false;
        result = int(ea - a);
        pa = ea;
        pb = eb;
    }
    if (result == 2 && a[1] == u':')
        result = 3;
    return result;
}

int PathMakeRelative(char16_t* out, uint32_t fromIsDir, const char16_t* from, uint32_t /*toIsDir*/,
                     const char16_t* to, uint32_t n) {
    if (!out || n == 0)
        EdAssertFail("out && n", kSource, 0);
    out[0] = 0;
    int c = PathCommonPrefixLen(from, to);
    if (c == 0)
        return 0;
    char16_t d[OS_PATH_MAX];
    if (fromIsDir & 2) {
        StrCopy(d, from, OS_PATH_MAX);
    } else {
        char16_t drive[OS_PATH_PART_MAX], dir[OS_PATH_PART_MAX];
        OsPathSplit(from, drive, dir, nullptr, nullptr);
        StrCopy(d, drive, OS_PATH_MAX);
        StrAppend(d, dir, OS_PATH_MAX);
    }
    const char16_t* behind = StrLen(d) > uint32_t(c) ? d + c : u"";
    if (!*behind) {
        StrAppend(out, u".", n);
    } else {
        if (IsSep(*behind)) ++behind;
        // One ".." per remaining component.
        bool firstUp = true;
        for (const char16_t* p = behind; *p;) {
            const char16_t* e = p;
            while (*e && !IsSep(*e)) ++e;
            if (e > p) {
                StrAppend(out, firstUp ? u".." : u"\\..", n);
                firstUp = false;
            }
            p = *e ? e + 1 : e;
        }
        if (firstUp) StrAppend(out, u".", n);
    }
    if (to[c] == 0)
        return 1;
    int k = IsSep(to[c]) ? c : c - 1;
    if (!IsSep(to[k]))
        EdAssertFail("to[k] is a separator", kSource, 0);
    StrAppend(out, to + k, n);
    return 1;
}

int PathIsRel(const char16_t* path) {
    if (!path[0]) return 1;
    if (IsSep(path[0])) return 0;
    return path[1] == u':' ? 0 : 1;
}

const char16_t* PathSkipUncPrefix(const char16_t* path, const char16_t** end) {
    const char16_t* p = path;
    if (IsSep(p[0]) && IsSep(p[1])) p += DriveLength(p);
    const char16_t* file = p;
    for (; *p; ++p)
        if (IsSep(*p) || *p == u':') file = p + 1;
    if (end) *end = p;
    return file;
}

const char16_t* PathFindExt(const char16_t* path) {
    const char16_t* end;
    const char16_t* file = PathSkipUncPrefix(path, &end);
    const char16_t* dot = nullptr;
    for (const char16_t* p = file; p < end; ++p)
        if (*p == u'.') dot = p;
    return dot ? dot : end;
}

// ------------------------------------------------------------ files and folders
int OsFileExists(const char16_t* path) {
    struct stat st;
    return path && stat(Native(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

int OsRemoveFile(const char16_t* path) {
    return path && unlink(Native(path).c_str()) == 0;
}

uint32_t PathCreateDirectory(const char16_t* path, uint32_t flags) {
    char16_t full[OS_PATH_MAX];
    if (!OsPathFull(full, path, OS_PATH_MAX))
        return (flags & PATH_CREATE_SYSTEM_ERROR) ? uint32_t(kErrorPathNotFound) : 1u;
    std::string native = Native(full);
    if (flags & PATH_CREATE_DIR_PART) {
        size_t cut = native.rfind('/');
        native.erase(cut + 1);
    }
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    if (flags & PATH_CREATE_PARENTS) {
        size_t start = 1;  // after the leading separator
        for (size_t p = native.find('/', start); p != std::string::npos; p = native.find('/', p + 1))
            mkdir(native.substr(0, p).c_str(), 0755);
    }
    if (mkdir(native.c_str(), 0755) == 0)
        return 0;
    int e = errno;
    if (flags & PATH_CREATE_SYSTEM_ERROR) {
        if (e != EEXIST) return ErrorFromErrno(e);
        return IsDirectory(native) && !(flags & PATH_CREATE_EXISTING_FAILS) ? 0u : uint32_t(kErrorAlreadyExists);
    }
    if (e == EACCES || e == EPERM || e == EROFS) return 2;
    if (e != EEXIST) return 1;
    struct stat st;
    if (stat(native.c_str(), &st) != 0) return 1;
    if (S_ISDIR(st.st_mode)) return (flags & PATH_CREATE_EXISTING_FAILS) ? 4 : 0;
    return 3;
}

void PathRemoveDirectory(const char16_t* path, uint32_t flags) {
    char16_t full[OS_PATH_MAX];
    if (!OsPathFull(full, path, OS_PATH_MAX))
        return;
    std::string native = Native(full);
    if (flags & PATH_REMOVE_DIR_PART)
        native.erase(native.rfind('/') + 1);
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    for (;;) {
        struct stat st;
        // Links are never followed.
        if (lstat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || rmdir(native.c_str()) != 0 ||
            !(flags & PATH_REMOVE_PARENTS))
            return;
        size_t cut = native.rfind('/');
        if (cut == std::string::npos || cut == 0) return;
        std::string parent = native.substr(0, cut);
        while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
        if (parent.size() >= native.size()) return;
        native = parent;
    }
}

int PathFindFiles(Array<PathFindRecord>* array, const char16_t* pattern, uint32_t flags) {
    if (array->step < 64) array->step = 64;
    char16_t drive[OS_PATH_PART_MAX], dir[OS_PATH_PART_MAX], name[OS_PATH_PART_MAX], ext[OS_PATH_PART_MAX];
    OsPathSplit(pattern, drive, dir, name, ext);
    char16_t folder[OS_PATH_MAX];
    StrCopy(folder, drive, OS_PATH_MAX);
    StrAppend(folder, dir, OS_PATH_MAX);
    char16_t filePart[OS_PATH_MAX];
    StrCopy(filePart, name, OS_PATH_MAX);
    StrAppend(filePart, ext, OS_PATH_MAX);
    std::string nativeDir = folder[0] ? Native(folder) : std::string(".");
    std::string match = Native(filePart);

    bool recurse = (flags & PATH_FIND_RECURSE) || StrFind(pattern, u"**");
    DIR* d = opendir(nativeDir.c_str());
    if (!d) {
        int e = errno;
        if (e != ENOENT && e != ENOTDIR) {
            char narrow[4 * OS_PATH_MAX];
            StrToUtf8(narrow, sizeof narrow, pattern);
            LogMsgA(2, "PathFindFiles(%s) failed %#x", narrow, ErrorFromErrno(e));
        }
        return 0;
    }
    int started = 0;
    std::vector<std::string> subdirs;
    while (dirent* entry = readdir(d)) {
        const char* entryName = entry->d_name;
        bool dots = !std::strcmp(entryName, ".") || !std::strcmp(entryName, "..");
        std::string entryPath = nativeDir + "/" + entryName;
        struct stat st;
        if (dots || lstat(entryPath.c_str(), &st) != 0)
            continue;
        if (S_ISLNK(st.st_mode) && stat(entryPath.c_str(), &st) != 0)
            continue;
        bool isDir = S_ISDIR(st.st_mode);
        bool hidden = entryName[0] == '.';
        if (hidden && !(flags & PATH_FIND_HIDDEN))
            continue;
        if (isDir && recurse && !S_ISLNK(st.st_mode))
            subdirs.push_back(entryName);
        if (fnmatch(match.c_str(), entryName, FNM_CASEFOLD) != 0)
            continue;
        if (isDir ? !(flags & PATH_FIND_DIRS) : !(flags & PATH_FIND_FILES))
            continue;
        PathFindRecord* record = ArrayAppend(array, 1);
        record->kind = (isDir ? 2u : 1u) + (hidden ? 4u : 0u);
        record->size = isDir ? 0 : uint64_t(st.st_size);
        record->lastWriteTime = uint64_t(st.st_mtim.tv_sec) * 10000000u + uint64_t(st.st_mtim.tv_nsec) / 100u +
                                kFileTimeUnixEpoch;
        char16_t wideName[OS_PATH_MAX];
        FromNative(entryName, wideName, OS_PATH_MAX);
        StrCopy(record->path, folder, OS_PATH_MAX);
        StrAppend(record->path, wideName, OS_PATH_MAX);
    }
    closedir(d);
    if (recurse) {
        started = 1;
        for (const std::string& sub : subdirs) {
            char16_t wideSub[OS_PATH_MAX];
            FromNative(sub.c_str(), wideSub, OS_PATH_MAX);
            char16_t subPattern[OS_PATH_MAX];
            StrCopy(subPattern, folder, OS_PATH_MAX);
            StrAppend(subPattern, wideSub, OS_PATH_MAX);
            StrAppend(subPattern, u"\\", OS_PATH_MAX);
            StrAppend(subPattern, filePart, OS_PATH_MAX);
            PathFindFiles(array, subPattern, flags);
        }
    }
    return started;
}

// ------------------------------------------------------------ locale
int32_t OsGetCodePageClass() {
    switch (OsStrAnsiCodePage()) {
    case 932: return 5;
    case 936: return 4;
    case 949: return 2;
    case 950: return 3;
    case 1250: return 6;
    case 1251: return 7;
    case 1252: return 1;
    default: return 0;
    }
}

uint32_t OsLcidFromLocale(const char* language, const char* territory) {
    static const struct { const char* code; uint32_t primary; } kLanguages[] = {
        {"ca", 3}, {"zh", 4}, {"de", 7}, {"en", 9}, {"es", 10}, {"fr", 12}, {"it", 16}, {"ja", 17},
        {"ko", 18}, {"pl", 21}, {"ru", 25}, {"eu", 45}, {"gl", 86},
    };
    uint32_t primary = 0;
    for (const auto& l : kLanguages)
        if (!std::strcmp(language, l.code)) primary = l.primary;
    if (!primary)
        return 0;
    uint32_t sub = 1;
    if (primary == 4) {
        static const struct { const char* territory; uint32_t sub; } kChinese[] = {
            {"TW", 1}, {"CN", 2}, {"HK", 3}, {"SG", 4}, {"MO", 5},
        };
        sub = 0;
        for (const auto& c : kChinese)
            if (!std::strcmp(territory, c.territory)) sub = c.sub;
    }
    return (sub << 10) | primary;
}

int32_t OsLanguageFromLcid(uint32_t lcid) {
    uint32_t primary = lcid & 0x3FF;
    uint32_t sub = (lcid >> 10) & 0x3F;
    switch (primary) {
    case 3: case 10: case 45: case 86: return 5;
    case 4: return (sub == 2 || sub == 4) ? 7 : (sub == 1 || sub == 3 || sub == 5) ? 6 : 0;
    case 7: return 3;
    case 12: return 2;
    case 16: return 4;
    case 17: return 8;
    case 18: return 1;
    case 21: return 9;
    case 25: return 10;
    default: return 0;
    }
}

int32_t OsCountryClassFromCode(uint32_t countryCode) {
    if (countryCode == 1 || countryCode == 2) return 0;
    if (countryCode == 82) return 1;
    return -1;
}

int32_t OsGetUserLanguage() {
    PlatLocale locale;
    PlatGetLocale(&locale);
    return OsLanguageFromLcid(OsLcidFromLocale(locale.language, locale.territory));
}

int32_t OsGetUserCountryClass() {
    // The territory's telephone country code, as the system reports it.
    static const struct { const char* territory; uint32_t code; } kCountries[] = {
        {"US", 1}, {"CA", 2}, {"KR", 82}, {"JP", 81}, {"CN", 86}, {"TW", 886}, {"HK", 852}, {"DE", 49},
        {"FR", 33}, {"GB", 44}, {"IT", 39}, {"ES", 34}, {"PL", 48}, {"RU", 7}, {"AU", 61}, {"BR", 55},
    };
    PlatLocale locale;
    PlatGetLocale(&locale);
    uint32_t code = 0;
    for (const auto& c : kCountries)
        if (!std::strcmp(locale.territory, c.territory)) code = c.code;
    return OsCountryClassFromCode(code);
}
