// Placeholder of the operating-system path operations the client start-up
// needs, until the platform path module lands; that module's definitions
// replace these weak ones, and this file goes.
#include "Base/Os/OsPath.h"

#include "Base/rtl/Str.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Splits, joins and queries paths for the start-up on Linux. Paths travel as UTF-16 with either
// separator: splitting accepts both, joining writes backslashes, and Native turns them into UTF-8
// with forward slashes just before a system call. The definitions are weak, so a normal definition
// of the same name wins at link time.
#define VY_PLACEHOLDER __attribute__((weak))

namespace {

std::string Native(const char16_t* path) {
    char buf[1024];
    StrToUtf8(buf, sizeof buf, path);
    std::string s = buf;
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// A null out means the caller does not want this part; a part that is too long is cut to leave
// room for the terminator.
void CopyPart(char16_t* out, const char16_t* from, const char16_t* to) {
    if (!out) return;
    uint32_t n = 0;
    for (; from < to && n + 1 < OS_PATH_PART_MAX; ++from) out[n++] = *from;
    out[n] = 0;
}

}  // namespace

VY_PLACEHOLDER void OsGetExePath(char16_t* out, uint32_t n) {
    char buf[1024];
    // readlink adds no terminator, hence the byte held back; a failure (-1) gives an empty path.
    ssize_t got = readlink("/proc/self/exe", buf, sizeof buf - 1);
    buf[got > 0 ? got : 0] = 0;
    StrFromUtf8(out, n, buf);
}

VY_PLACEHOLDER void OsPathSplit(const char16_t* path, char16_t* drive, char16_t* dir, char16_t* name,
                                char16_t* ext) {
    const char16_t* rest = path;
    // "\\server\share\dir\a.txt" gives the drive "\\server\share" and leaves "\dir\a.txt" to
    // split.
    if (IsSeparator(path[0]) && IsSeparator(path[1])) {
        rest = path + 2;
        int separators = 0;
        while (*rest && !(IsSeparator(*rest) && ++separators == 2)) ++rest;
    } else if (path[0] && path[1] == u':') {
        rest = path + 2;
    }
    CopyPart(drive, path, rest);
    const char16_t* end = rest + StrLen(rest);
    const char16_t* lastSep = nullptr;
    const char16_t* lastDot = nullptr;
    for (const char16_t* c = rest; c < end; ++c) {
        if (IsSeparator(*c)) lastSep = c;
        if (*c == u'.') lastDot = c;
    }
    // The directory part keeps its trailing separator.
    const char16_t* file = lastSep ? lastSep + 1 : rest;
    CopyPart(dir, rest, file);
    // A dot inside a directory name does not count: "/a.b/c" has no extension, while "a.tar.gz"
    // splits into "a.tar" and ".gz".
    const char16_t* dot = lastDot && lastDot >= file ? lastDot : end;
    CopyPart(name, file, dot);
    CopyPart(ext, dot, end);
}

VY_PLACEHOLDER void OsPathMake(char16_t* out, uint32_t n, const char16_t* drive, const char16_t* dir,
                               const char16_t* name, const char16_t* ext) {
    uint32_t o = 0;
    auto put = [&](char16_t c) {
        // Units beyond n - 1 are dropped.
        if (o + 1 < n) out[o++] = c == u'/' ? u'\\' : c;
    };
    for (const char16_t* c = drive; c && *c; ++c) put(*c);
    if (dir && dir[0]) {
        for (const char16_t* c = dir; *c; ++c) put(*c);
        if (o && out[o - 1] != u'\\') put(u'\\');
    }
    const char16_t* nm = name;
    // One leading separator is skipped, so it does not double the one after the directory.
    if (nm && IsSeparator(*nm)) ++nm;
    for (const char16_t* c = nm; c && *c; ++c) put(*c);
    if (ext && ext[0]) {
        if (ext[0] != u'.') put(u'.');
        for (const char16_t* c = ext; *c; ++c) put(*c);
    }
    if (n) out[o] = 0;
}

VY_PLACEHOLDER int OsFileExists(const char16_t* path) {
    struct stat st;
    // A directory counts as not existing.
    return stat(Native(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

VY_PLACEHOLDER void GetPersonalDir(char16_t* out, uint32_t n) {
    std::string dir;
    if (const char* d = getenv("XDG_DOCUMENTS_DIR"); d && *d) dir = d;
    else if (const char* h = getenv("HOME"); h && *h) dir = std::string(h) + "/Documents";
    // With neither variable set the result is empty.
    StrFromUtf8(out, n, dir.c_str());
}

VY_PLACEHOLDER void OsSetExeDirCurrent() {
    char16_t exe[OS_PATH_MAX], dir[OS_PATH_PART_MAX], drive[OS_PATH_PART_MAX];
    OsGetExePath(exe, OS_PATH_MAX);
    OsPathSplit(exe, drive, dir, nullptr, nullptr);
    // The directory is empty when the program's path could not be read; the current directory then
    // stays.
    if (dir[0]) chdir(Native(dir).c_str());
}

VY_PLACEHOLDER int32_t OsGetUserLanguage() { return 0; }
