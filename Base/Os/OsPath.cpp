// Paths of the system: where things are, full forms, splitting and joining,
// relative paths, listing files and directory chains.
//
// Above this layer paths keep the system's form (either separator, '\\' when
// joined); at the system call they become UTF-8 with '/'.
#include "Base/Os/OsPath.h"
#include "Base/Os/OsAnsi.h"
#include "Base/Os/OsStr.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Platform/Os/PlatUser.h"
#include "Platform/Posix/PlatThread.h"

#include <cstring>

namespace {

const char kSource[] = "OsPath";

bool IsSep(char16_t c) {
    return c == u'\\' || c == u'/';
}

char16_t Fold(char16_t c) {
    if (c >= u'A' && c <= u'Z') return char16_t(c + 32);
    if (c == u'/') return u'\\';
    return c;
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

bool IsDirectory(const char16_t* path) {
    uint32_t a = OsGetFileAttributes(path);
    return a != OS_INVALID_FILE_ATTRIBUTES && (a & OS_FILE_ATTRIBUTE_DIRECTORY);
}

void LogFailure(const char* what) {
    LogMsgA(LOG_LEVEL_ERROR, "%s failed %#x", what, PlatGetLastError());
}

// Drive and directory of a path, joined.
void FolderOf(const char16_t* path, char16_t* out, uint32_t n) {
    char16_t drive[OS_PATH_PART_MAX], dir[OS_PATH_PART_MAX];
    OsPathSplit(path, drive, dir, nullptr, nullptr);
    StrCopy(out, drive, n);
    StrAppend(out, dir, n);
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
    char16_t name[OS_PATH_MAX];
    uint32_t len = GetModuleName(module, name, OS_PATH_MAX);
    if (len == 0 || len >= OS_PATH_MAX) {
        LogFailure("GetModuleName()");
        out[0] = 0;
        return;
    }
    uint32_t full = OsGetFullPathName(name, n, out, nullptr);
    if (full == 0 || full >= n) {
        if (full >= n) PlatSetLastError(PLAT_ERROR_FILENAME_EXCED_RANGE);
        LogFailure("GetFullPathName()");
        out[0] = 0;
    }
}

int OsPathFull(char16_t* out, const char16_t* in, uint32_t n) {
    if (!in || !in[0]) {
        if (n) out[0] = 0;
        return 0;
    }
    char16_t copy[OS_PATH_MAX];  // in may be out
    StrCopy(copy, in, OS_PATH_MAX);
    uint32_t r = OsGetFullPathName(copy, n, out, nullptr);
    if (r == 0 || r >= n) {
        if (n) out[0] = 0;
        return 0;
    }
    return 1;
}

int OsPathFullFrom(char16_t* out, const char16_t* path, uint32_t n, const char16_t* baseDir) {
    // The base folder is joined in directly: the process-wide current
    // folder is not switched, so other threads are not disturbed.
    char16_t base[OS_PATH_MAX];
    if (!OsPathFull(base, baseDir, OS_PATH_MAX) || !IsDirectory(base)) {
        if (n) out[0] = 0;
        return 0;
    }
    char16_t joined[2 * OS_PATH_MAX];
    if (PathIsRel(path)) {
        StrCopy(joined, base, 2 * OS_PATH_MAX);
        StrAppend(joined, u"/", 2 * OS_PATH_MAX);
        StrAppend(joined, path, 2 * OS_PATH_MAX);
    } else {
        StrCopy(joined, path, 2 * OS_PATH_MAX);
    }
    return OsPathFull(out, joined, n);
}

void GetDir(char16_t* out, uint32_t n) {
    uint32_t r = OsGetCurrentDirectory(n, out);
    if (r == 0 || r >= n) {
        if (r >= n) PlatSetLastError(PLAT_ERROR_FILENAME_EXCED_RANGE);
        LogFailure("GetDir()");
        if (n) out[0] = 0;
    }
}

uint32_t OsGetTempDir(char16_t* out, uint32_t n) {
    uint32_t r = OsGetTempPath(n, out);
    if (r == 0 || r >= n) {
        StrCopy(out, u"/tmp/", n);
        return 0;
    }
    return r;
}

void GetPersonalDir(char16_t* out, uint32_t n) {
    char16_t folder[OS_PATH_MAX];
    uint32_t r = OsGetPersonalFolder(OS_PATH_MAX, folder);
    if (r == 0 || r + 1 > n) {
        if (r) PlatSetLastError(PLAT_ERROR_FILENAME_EXCED_RANGE);
        LogFailure("GetPersonalDir()");
        if (n) out[0] = 0;
        return;
    }
    StrCopy(out, folder, n);
}

int OsGetUserFolder(OsUserFolder folder, char16_t* out, uint32_t n) {
    char buf[4096];
    if (!PlatUserFolderUtf8(PlatFolder(folder), buf, sizeof buf) ||
        OsStrToWideCp(nullptr, buf, 0, OS_CP_UTF8) + 1 > n) {
        if (n) out[0] = 0;
        return 0;
    }
    OsStrToWideCp(out, buf, n, OS_CP_UTF8);
    return 1;
}

int OsPathSetCurrent(const char16_t* path) {
    return path && OsSetCurrentDirectory(path);
}

void OsSetExeDirCurrent() {
    char16_t exe[OS_PATH_MAX];
    OsGetExePath(exe, OS_PATH_MAX);
    char16_t folder[OS_PATH_MAX];
    FolderOf(exe, folder, OS_PATH_MAX);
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
        FolderOf(from, d, OS_PATH_MAX);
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
    uint32_t a = path ? OsGetFileAttributes(path) : OS_INVALID_FILE_ATTRIBUTES;
    return a != OS_INVALID_FILE_ATTRIBUTES && !(a & OS_FILE_ATTRIBUTE_DIRECTORY);
}

int OsRemoveFile(const char16_t* path) {
    return path && OsDeleteFile(path);
}

uint32_t PathCreateDirectory(const char16_t* path, uint32_t flags) {
    char16_t full[OS_PATH_MAX];
    if (!OsPathFull(full, path, OS_PATH_MAX))
        return (flags & PATH_CREATE_SYSTEM_ERROR) ? PlatGetLastError() : 1u;
    if (flags & PATH_CREATE_DIR_PART)
        FolderOf(full, full, OS_PATH_MAX);
    uint32_t len = StrLen(full);
    while (len > 1 && IsSep(full[len - 1])) full[--len] = 0;
    if (flags & PATH_CREATE_PARENTS) {
        // Every leading part, each ending after a separator; failures of all
        // but the last creation are ignored.
        char16_t part[OS_PATH_MAX];
        uint32_t start = 0;
        while (start < len && IsSep(full[start])) ++start;
        for (uint32_t i = start; i < len; ++i) {
            if (!IsSep(full[i])) continue;
            StrCopy(part, full, i + 2);
            OsCreateDirectory(part, nullptr);
        }
    }
    if (OsCreateDirectory(full, nullptr))
        return 0;
    uint32_t error = PlatGetLastError();
    if (flags & PATH_CREATE_SYSTEM_ERROR) {
        if (error != PLAT_ERROR_ALREADY_EXISTS) return error;
        return IsDirectory(full) && !(flags & PATH_CREATE_EXISTING_FAILS) ? 0u : error;
    }
    if (error == PLAT_ERROR_ACCESS_DENIED) return 2;
    if (error != PLAT_ERROR_ALREADY_EXISTS) return 1;
    uint32_t a = OsGetFileAttributes(full);
    if (a == OS_INVALID_FILE_ATTRIBUTES) return 1;
    if (a & OS_FILE_ATTRIBUTE_DIRECTORY) return (flags & PATH_CREATE_EXISTING_FAILS) ? 4 : 0;
    return 3;
}

void PathRemoveDirectory(const char16_t* path, uint32_t flags) {
    char16_t full[OS_PATH_MAX];
    if (!OsPathFull(full, path, OS_PATH_MAX))
        return;
    if (flags & PATH_REMOVE_DIR_PART)
        FolderOf(full, full, OS_PATH_MAX);
    uint32_t len = StrLen(full);
    while (len > 1 && IsSep(full[len - 1])) full[--len] = 0;
    // A link to a folder is never removed through: rmdir refuses links.
    while (IsDirectory(full) && OsRemoveDirectory(full) && (flags & PATH_REMOVE_PARENTS)) {
        uint32_t cut = len;
        while (cut > 0 && !IsSep(full[cut - 1])) --cut;
        while (cut > 1 && IsSep(full[cut - 1])) --cut;
        if (cut == 0 || cut >= len) return;
        full[cut] = 0;
        len = cut;
    }
}

namespace {

void AddRecord(Array<PathFindRecord>* array, const OsFindData& data, uint32_t kind, const char16_t* folder) {
    PathFindRecord* record = ArrayAppend(array, 1);
    record->kind = kind;
    record->size = (uint64_t(data.sizeHigh) << 32) | data.sizeLow;
    record->lastWriteTime = (uint64_t(data.lastWriteTime.high) << 32) | data.lastWriteTime.low;
    StrCopy(record->path, folder, OS_PATH_MAX);
    StrAppend(record->path, data.fileName, OS_PATH_MAX);
}

bool IsDots(const char16_t* name) {
    return name[0] == u'.' && (name[1] == 0 || (name[1] == u'.' && name[2] == 0));
}

// Kind of an entry under the flags, or 0 when the flags leave it out. A
// symbolic link is never listed nor walked into: what it names may lie
// outside the folder being walked.
uint32_t EntryKind(const OsFindData& data, uint32_t flags) {
    if (data.attributes & OS_FILE_ATTRIBUTE_REPARSE_POINT) return 0;
    bool dir = data.attributes & OS_FILE_ATTRIBUTE_DIRECTORY;
    if (dir ? !(flags & PATH_FIND_DIRS) : !(flags & PATH_FIND_FILES))
        return 0;
    uint32_t kind = dir ? 2 : 1;
    if (data.attributes & OS_FILE_ATTRIBUTE_HIDDEN) {
        if (!(flags & PATH_FIND_HIDDEN)) return 0;
        kind += 4;
    }
    return kind;
}

}  // namespace

int PathFindFiles(Array<PathFindRecord>* array, const char16_t* pattern, uint32_t flags) {
    if (array->step < 64) array->step = 64;
    char16_t folder[OS_PATH_MAX];
    FolderOf(pattern, folder, OS_PATH_MAX);
    OsFindData data;
    if (OsFind* find = OsFindFirstFile(pattern, &data)) {
        do {
            if (IsDots(data.fileName)) continue;
            if (uint32_t kind = EntryKind(data, flags))
                AddRecord(array, data, kind, folder);
        } while (OsFindNextFile(find, &data));
        OsFindClose(find);
    } else {
        uint32_t error = PlatGetLastError();
        if (error != PLAT_ERROR_FILE_NOT_FOUND && error != PLAT_ERROR_PATH_NOT_FOUND) {
            char narrow[4 * OS_PATH_MAX];
            StrToUtf8(narrow, sizeof narrow, pattern);
            LogMsgA(LOG_LEVEL_ERROR, "PathFindFiles(%s) failed %#x", narrow, error);
        }
        PlatSetLastError(error);
    }
    if (!(flags & PATH_FIND_RECURSE) && !StrFind(pattern, u"**"))
        return 0;
    // Into every subdirectory that passes the hidden test.
    const char16_t* end;
    const char16_t* filePart = PathSkipUncPrefix(pattern, &end);
    char16_t all[OS_PATH_MAX];
    StrCopy(all, folder, OS_PATH_MAX);
    StrAppend(all, u"*", OS_PATH_MAX);
    OsFind* sub = OsFindFirstFile(all, &data);
    if (!sub)
        return 0;
    do {
        if (IsDots(data.fileName) || !EntryKind(data, PATH_FIND_DIRS | (flags & PATH_FIND_HIDDEN)))
            continue;
        char16_t subPattern[OS_PATH_MAX];
        StrCopy(subPattern, folder, OS_PATH_MAX);
        StrAppend(subPattern, data.fileName, OS_PATH_MAX);
        StrAppend(subPattern, u"\\", OS_PATH_MAX);
        StrAppend(subPattern, filePart, OS_PATH_MAX);
        PathFindFiles(array, subPattern, flags);
    } while (OsFindNextFile(sub, &data));
    OsFindClose(sub);
    return 1;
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
