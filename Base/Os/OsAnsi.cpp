// The text-taking system calls on POSIX: UTF-16 in and out, UTF-8 paths at
// the call.
#include "Base/Os/OsAnsi.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#include "Base/Os/OsStr.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Str.h"
#include "Platform/Os/PlatUser.h"
#include "Platform/Posix/PlatThread.h"

namespace {

// A system path: UTF-8, '\\' as '/'. False (last error set) when it does not fit.
bool SysPath(const char16_t* path, std::string* out) {
    if (!path) {
        PlatSetLastError(PLAT_ERROR_INVALID_PARAMETER);
        return false;
    }
    // A first pass without a buffer only measures. The length leaves out the terminator while
    // PATH_MAX counts it, so a length equal to PATH_MAX is already too long.
    uint32_t len = OsStrToNarrowCp(nullptr, path, 0, OS_CP_UTF8);
    if (len >= PATH_MAX) {
        PlatSetLastError(PLAT_ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    // The extra byte is room for the converter's terminator; the second resize drops it again so
    // that size() is the path's length.
    out->resize(len + 1);
    OsStrToNarrowCp(out->data(), path, len + 1, OS_CP_UTF8);
    out->resize(len);
    for (char& c : *out)
        if (c == '\\') c = '/';
    return true;
}

// Returns the length, or the size needed (terminator included) when out is
// too small; out is then left empty when it has room for that.
uint32_t ToWide(const std::string& s, char16_t* out, uint32_t n) {
    // A result of n or more tells the caller that the text did not fit. "/tmp/" has 5 units: with
    // n = 6 it is copied and 5 comes back, with n = 5 the answer is 6.
    uint32_t len = OsStrToWideCp(nullptr, s.c_str(), 0, OS_CP_UTF8);
    if (len + 1 > n) {
        if (n) out[0] = 0;
        return len + 1;
    }
    return OsStrToWideCp(out, s.c_str(), n, OS_CP_UTF8);
}

// Call it straight after the failed system call, before anything else can change errno. The 0 also
// serves as false in the functions that return bool.
uint32_t FailErrno() {
    PlatSetLastErrorFromErrno();
    return 0;
}

// The documents folder: the same answer the user-folder query gives, so that
// a value from the environment is checked in one place.
std::string XdgDocuments() {
    char buf[4096];
    return PlatUserFolderUtf8(PLAT_FOLDER_DOCUMENTS, buf, sizeof buf) ? std::string(buf) : std::string();
}

// Creates every missing level from the top: "/a/b" makes "/a", then "/a/b". Starting at 1 keeps
// the leading slash from giving an empty first part. New folders are open to their owner only.
bool MakeDirs(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string part = path.substr(0, i);
            // EEXIST also comes back when the name belongs to a file, which is why the finished
            // path is checked to be a folder below.
            if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        }
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Counts 100 ns steps from the year 1601, low half first; 11644473600 is the number of seconds
// from then to 1970. One second and 500 ns after 1970 becomes 11644473601 * 10000000 + 5.
OsFileTime FileTime(const timespec& ts) {
    uint64_t t = (uint64_t(ts.tv_sec) + 11644473600ull) * 10000000ull + uint64_t(ts.tv_nsec) / 100;
    return {uint32_t(t), uint32_t(t >> 32)};
}

// Builds the flags from the mode bits and the bare file name. A writable folder ".cfg" gets
// DIRECTORY and HIDDEN; NORMAL appears only when no other flag applies. A link skips the read-only
// test because its own mode bits do not govern access, and it shows up as a link only if st came
// from lstat.
uint32_t Attributes(const struct stat& st, const char* name) {
    uint32_t a = 0;
    if (S_ISDIR(st.st_mode)) a |= OS_FILE_ATTRIBUTE_DIRECTORY;
    if (S_ISLNK(st.st_mode)) a |= OS_FILE_ATTRIBUTE_REPARSE_POINT;
    else if (!(st.st_mode & S_IWUSR)) a |= OS_FILE_ATTRIBUTE_READONLY;
    if (name && name[0] == '.' && strcmp(name, ".") != 0 && strcmp(name, "..") != 0) a |= OS_FILE_ATTRIBUTE_HIDDEN;
    return a ? a : OS_FILE_ATTRIBUTE_NORMAL;
}

// Folds only the letters A to Z; any other character must match exactly.
inline char16_t Fold(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

// Matches the whole name without recursion, remembering only the latest star. On a mismatch that
// star swallows one more character and matching resumes behind it. For "*.txt" and "a.b.txt" the
// first dot matches, "t" fails against "b", and the star grows until it covers "a.b".
bool WildMatch(const char16_t* p, const char16_t* s) {
    const char16_t* star = nullptr;
    const char16_t* resume = nullptr;
    while (*s) {
        if (*p == u'?' || (*p && *p != u'*' && Fold(*p) == Fold(*s))) {
            ++p;
            ++s;
        } else if (*p == u'*') {
            star = p++;
            resume = s;
        } else if (star) {
            p = star + 1;
            s = ++resume;
        } else {
            return false;
        }
    }
    while (*p == u'*') ++p;
    // The name is used up here, so whatever is left of the pattern may only have been stars.
    return *p == 0;
}

}  // namespace

// One listing in progress. It owns the open directory until OsFindClose; the folder is kept
// because readdir yields bare names, which need it in front before they can be examined.
struct OsFind {
    DIR*           dir;
    std::string    folder;
    std::u16string pattern;
};

namespace {
// Advances to the next entry whose name matches and fills data from it; shared by the first and
// the following find calls. The position lives in the directory stream, so entries already passed
// do not come back.
bool FindNext(OsFind* f, OsFindData* data) {
    while (dirent* e = readdir(f->dir)) {
        char16_t wide[260];
        OsStrToWideCp(wide, e->d_name, 260, OS_CP_UTF8);
        if (!WildMatch(f->pattern.c_str(), wide)) continue;
        // The entry itself: a link is listed as a link, not as what it
        // names, so a walk over the listing never leaves the folder.
        struct stat st;
        std::string full = f->folder + "/" + e->d_name;
        // An entry that was deleted after readdir returned it is passed over and does not end the
        // listing.
        if (lstat(full.c_str(), &st) != 0) continue;
        memset(data, 0, sizeof *data);
        data->attributes = Attributes(st, e->d_name);
        data->creationTime = FileTime(st.st_ctim);
        data->lastAccessTime = FileTime(st.st_atim);
        data->lastWriteTime = FileTime(st.st_mtim);
        // Folders and links report size 0, whatever the file system stores for them.
        uint64_t size = S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode) ? 0 : uint64_t(st.st_size);
        data->sizeHigh = uint32_t(size >> 32);
        data->sizeLow = uint32_t(size);
        StrCopy(data->fileName, wide, 260);
        return true;
    }
    PlatSetLastError(18);  // no more files
    return false;
}
}  // namespace

// Treats module as an address and asks the loader which loaded object contains it. Null, an
// unknown address or a name without a slash falls back to the path of the running executable.
uint32_t GetModuleName(const void* module, char16_t* out, uint32_t n) {
    std::string path;
    Dl_info info{};
    if (module && dladdr(module, &info) && info.dli_fname && strchr(info.dli_fname, '/')) {
        char resolved[PATH_MAX];
        path = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
    } else {
        char buf[PATH_MAX];
        // readlink writes no terminator, so the path is built from the returned length.
        ssize_t len = readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (len <= 0) return FailErrno();
        path.assign(buf, size_t(len));
    }
    if (n == 0) return 0;
    uint32_t len = OsStrToWideCp(nullptr, path.c_str(), 0, OS_CP_UTF8);
    // Unlike ToWide, this converts before checking the fit, and a buffer that is too small yields
    // n with the last error set, not the size needed.
    OsStrToWideCp(out, path.c_str(), n, OS_CP_UTF8);
    if (len + 1 > n) {
        PlatSetLastError(122);  // insufficient buffer
        return n;
    }
    return len;
}

// Works on the text alone: the path need not exist and links are not resolved. "/a/./b/../c/"
// collects "a" and "b", drops "b" at "..", adds "c" and comes out as "/a/c/".
uint32_t OsGetFullPathName(const char16_t* path, uint32_t n, char16_t* out, char16_t** filePart) {
    std::string p;
    if (!SysPath(path, &p)) return 0;
    // A relative path is put behind the current directory; an empty one therefore gives that
    // directory with a slash at the end.
    if (p.empty() || p[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) return FailErrno();
        p = std::string(cwd) + "/" + p;
    }
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        std::string part = p.substr(i, j - i);
        if (part == "..") {
            // At the root there is nothing left to drop, so "/.." stays "/".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string full;
    for (const std::string& part : parts) full += "/" + part;
    // A closing slash was lost in the split and is put back. A path that shrank to nothing becomes
    // "/".
    bool trailing = p.size() > 1 && p.back() == '/';
    if (full.empty() || trailing) full += "/";
    uint32_t r = ToWide(full, out, n);
    // Set only when the text fitted, since it points into out; otherwise the caller's pointer is
    // left as it was. A result ending in a slash has no file part and gives null.
    if (filePart && r < n) {
        char16_t* last = StrFindLastChar(out, u'/');
        *filePart = (last && last[1]) ? last + 1 : nullptr;
    }
    return r;
}

// TMPDIR counts only when it is an absolute path. The result ends in a slash, so a file name can
// be appended directly; whether the folder exists is not checked.
uint32_t OsGetTempPath(uint32_t n, char16_t* out) {
    const char* tmp = getenv("TMPDIR");
    std::string dir = (tmp && *tmp == '/') ? tmp : "/tmp";
    if (dir.back() != '/') dir += '/';
    return ToWide(dir, out, n);
}

// Creates the documents folder if needed. Out is emptied first so that a failure leaves an empty
// string behind.
uint32_t OsGetPersonalFolder(uint32_t n, char16_t* out) {
    ASSERT_AT(n >= 260, "OsAnsi", 120);
    out[0] = 0;
    std::string dir = XdgDocuments();
    if (dir.empty()) {
        PlatSetLastError(PLAT_ERROR_PATH_NOT_FOUND);
        return 0;
    }
    if (!MakeDirs(dir)) return FailErrno();
    uint32_t r = ToWide(dir, out, n);
    // ToWide would report the size needed here; this function's callers get 0 for failure instead.
    if (r >= n) {
        out[0] = 0;
        return 0;
    }
    return r;
}

uint32_t OsGetCurrentDirectory(uint32_t n, char16_t* out) {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return FailErrno();
    return ToWide(cwd, out, n);
}

bool OsSetCurrentDirectory(const char16_t* path) {
    ASSERT_AT(path != nullptr, "OsAnsi", 140);
    std::string p;
    if (!SysPath(path, &p)) return false;
    if (chdir(p.c_str()) != 0) return FailErrno();
    return true;
}

OsFind* OsFindFirstFile(const char16_t* pattern, OsFindData* data) {
    std::string p;
    if (!SysPath(pattern, &p)) return nullptr;
    size_t slash = p.rfind('/');
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
    std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        FailErrno();
        return nullptr;
    }
    auto* f = new OsFind{dir, folder, {}};
    char16_t wide[PATH_MAX];
    OsStrToWideCp(wide, name.c_str(), PATH_MAX, OS_CP_UTF8);
    f->pattern = wide;
    if (!FindNext(f, data)) {
        // The find object owns the directory from its creation on, so closing it releases both.
        // The error is set afterwards and replaces the "no more files" that FindNext left.
        OsFindClose(f);
        PlatSetLastError(PLAT_ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return f;
}

bool OsFindNextFile(OsFind* find, OsFindData* data) { return find && FindNext(find, data); }

void OsFindClose(OsFind* find) {
    if (!find) return;
    closedir(find->dir);
    delete find;
}

// Makes a single level, so the parent must exist. The last error says "already exists" whether a
// folder or a file holds the name.
bool OsCreateDirectory(const char16_t* path, const void*) {
    std::string p;
    if (!SysPath(path, &p)) return false;
    if (mkdir(p.c_str(), 0755) != 0) {
        if (errno == EEXIST) PlatSetLastError(PLAT_ERROR_ALREADY_EXISTS);
        else PlatSetLastErrorFromErrno();
        return false;
    }
    return true;
}

bool OsRemoveDirectory(const char16_t* path) {
    std::string p;
    if (!SysPath(path, &p)) return false;
    if (rmdir(p.c_str()) != 0) return FailErrno();
    return true;
}

uint32_t OsGetFileAttributes(const char16_t* path) {
    std::string p;
    if (!SysPath(path, &p)) return OS_INVALID_FILE_ATTRIBUTES;
    struct stat st;
    // Follows links, unlike the find calls: the answer describes the target, and a link to nothing
    // fails.
    if (stat(p.c_str(), &st) != 0) {
        PlatSetLastErrorFromErrno();
        return OS_INVALID_FILE_ATTRIBUTES;
    }
    size_t slash = p.rfind('/');
    return Attributes(st, p.c_str() + (slash == std::string::npos ? 0 : slash + 1));
}

// Returns null for a regular file with a single name and for a path where nothing exists;
// otherwise the reason, worded to follow the file's name in a message.
const char* OsFilePlainRefusal(const char16_t* path) {
    std::string p;
    if (!SysPath(path, &p)) return "cannot be named on this system";
    struct stat st;
    // lstat looks at the last component itself; stat would follow a link and the link test below
    // could never succeed.
    if (lstat(p.c_str(), &st) != 0) return errno == ENOENT ? nullptr : "cannot be examined";
    if (S_ISLNK(st.st_mode)) return "is a symbolic link";
    if (S_ISDIR(st.st_mode)) return "is a folder";
    if (S_ISFIFO(st.st_mode)) return "is a FIFO";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "is a device";
    if (!S_ISREG(st.st_mode)) return "is not a regular file";
    // Data written through this path would also change the file under its other names.
    if (st.st_nlink != 1) return "has other hard links";
    return nullptr;
}

// Of the attributes only READONLY has an effect. Setting it removes write permission for everyone,
// clearing it gives it back to the owner alone: 0664 becomes 0444, then 0644.
bool OsSetFileAttributes(const char16_t* path, uint32_t attributes) {
    std::string p;
    if (!SysPath(path, &p)) return false;
    struct stat st;
    if (stat(p.c_str(), &st) != 0) return FailErrno();
    mode_t mode = st.st_mode & 07777;
    if (attributes & OS_FILE_ATTRIBUTE_READONLY) mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    else mode |= S_IWUSR;
    if (chmod(p.c_str(), mode) != 0) return FailErrno();
    return true;
}

OsFileHandle OsCreateFile(const char16_t* path, uint32_t access, uint32_t, const void*, uint32_t disposition,
                          uint32_t, OsFileHandle) {
    std::string p;
    if (!SysPath(path, &p)) return OS_INVALID_FILE;
    // With neither access bit set the file is opened for reading.
    bool r = access & OS_GENERIC_READ, w = access & OS_GENERIC_WRITE;
    int flags = O_CLOEXEC | (r && w ? O_RDWR : (w ? O_WRONLY : O_RDONLY));
    switch (disposition) {
        // O_EXCL makes the existence check and the creation one step, so two callers cannot both
        // create the file.
        case OS_CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
        case OS_CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
        case OS_OPEN_EXISTING: break;
        case OS_OPEN_ALWAYS: flags |= O_CREAT; break;
        case OS_TRUNCATE_EXISTING: flags |= O_TRUNC; break;
        default: PlatSetLastError(PLAT_ERROR_INVALID_PARAMETER); return OS_INVALID_FILE;
    }
    int fd = open(p.c_str(), flags, 0644);
    if (fd < 0) {
        PlatSetLastErrorFromErrno();
        return OS_INVALID_FILE;
    }
    return fd;
}

void OsCloseFile(OsFileHandle file) {
    if (file != OS_INVALID_FILE) close(int(file));
}

// Repeats until everything is written, as write may take only part of the data. On failure an
// earlier part may already be in the file; size 0 succeeds without a call.
bool OsWriteFile(OsFileHandle file, const void* data, uint32_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (size) {
        const ssize_t n = write(int(file), p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so one is supplied; otherwise a stale value would
            // be reported.
            if (n == 0) errno = EIO;
            PlatSetLastErrorFromErrno();
            return false;
        }
        p += n;
        size -= uint32_t(n);
    }
    return true;
}

bool OsDeleteFile(const char16_t* path) {
    std::string p;
    if (!SysPath(path, &p)) return false;
    if (unlink(p.c_str()) != 0) return FailErrno();
    return true;
}

// Renames without ever replacing an existing destination. Nothing is copied, so a move to another
// file system fails.
bool OsMoveFile(const char16_t* from, const char16_t* to) {
    std::string a, b;
    if (!SysPath(from, &a) || !SysPath(to, &b)) return false;
    if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) {
        PlatSetLastError(PLAT_ERROR_ALREADY_EXISTS);
        return false;
    }
    // Only these two errors mean that the no-replace rename is unsupported; any other is a real
    // failure.
    if (errno != EINVAL && errno != ENOSYS) return FailErrno();
    // File systems without the no-replace rename: link, then drop the old name.
    if (link(a.c_str(), b.c_str()) != 0) {
        // link refuses an existing name too, so the fallback keeps the no-replace rule that a
        // plain rename would break.
        if (errno == EEXIST) PlatSetLastError(PLAT_ERROR_ALREADY_EXISTS);
        else PlatSetLastErrorFromErrno();
        return false;
    }
    unlink(a.c_str());
    return true;
}

uint32_t OsFormatError(uint32_t code, uint32_t n, char16_t* out) {
    ASSERT_AT(n != 0, "OsAnsi", 300);
    // The Windows numbers of the last error, back to the system's causes.
    struct Map { uint32_t code; int err; };
    // Several codes may share one cause: file not found and path not found both give the text of
    // ENOENT.
    static const Map kMap[] = {
        {PLAT_ERROR_FILE_NOT_FOUND, ENOENT}, {PLAT_ERROR_PATH_NOT_FOUND, ENOENT},
        {PLAT_ERROR_TOO_MANY_FILES, EMFILE}, {PLAT_ERROR_ACCESS_DENIED, EACCES},
        {PLAT_ERROR_INVALID_HANDLE, EBADF}, {PLAT_ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
        {PLAT_ERROR_SHARING_VIOLATION, EBUSY}, {PLAT_ERROR_FILE_EXISTS, EEXIST},
        {PLAT_ERROR_ALREADY_EXISTS, EEXIST}, {PLAT_ERROR_INVALID_PARAMETER, EINVAL},
        {PLAT_ERROR_INVALID_NAME, EINVAL}, {PLAT_ERROR_DISK_FULL, ENOSPC},
        {PLAT_ERROR_DIR_NOT_EMPTY, ENOTEMPTY}, {PLAT_ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
        {PLAT_ERROR_NETWORK_UNREACHABLE, ENETUNREACH}, {PLAT_ERROR_HOST_UNREACHABLE, EHOSTUNREACH},
        {PLAT_WSAEINTR, EINTR}, {PLAT_WSAEBADF, EBADF}, {PLAT_WSAEACCES, EACCES},
        {PLAT_WSAEFAULT, EFAULT}, {PLAT_WSAEINVAL, EINVAL}, {PLAT_WSAEMFILE, EMFILE},
        {PLAT_WSAEWOULDBLOCK, EWOULDBLOCK}, {PLAT_WSAEINPROGRESS, EINPROGRESS},
        {PLAT_WSAEALREADY, EALREADY}, {PLAT_WSAENOTSOCK, ENOTSOCK}, {PLAT_WSAEMSGSIZE, EMSGSIZE},
        {PLAT_WSAEAFNOSUPPORT, EAFNOSUPPORT}, {PLAT_WSAEADDRINUSE, EADDRINUSE},
        {PLAT_WSAEADDRNOTAVAIL, EADDRNOTAVAIL}, {PLAT_WSAENETDOWN, ENETDOWN},
        {PLAT_WSAENETUNREACH, ENETUNREACH}, {PLAT_WSAENETRESET, ENETRESET},
        {PLAT_WSAECONNABORTED, ECONNABORTED}, {PLAT_WSAECONNRESET, ECONNRESET},
        {PLAT_WSAENOBUFS, ENOBUFS}, {PLAT_WSAEISCONN, EISCONN}, {PLAT_WSAENOTCONN, ENOTCONN},
        {PLAT_WSAESHUTDOWN, ESHUTDOWN}, {PLAT_WSAETIMEDOUT, ETIMEDOUT},
        {PLAT_WSAECONNREFUSED, ECONNREFUSED}, {PLAT_WSAEHOSTUNREACH, EHOSTUNREACH},
    };
    // Stays -1 when nothing matches. Codes whose top three bits are 001 carry an errno in the
    // lower 29 bits, so 0x20000005 means errno 5; other nonzero codes go through the table.
    int err = -1;
    if (code == 0) err = 0;
    else if ((code & 0xE0000000u) == 0x20000000u) err = int(code & 0x1FFFFFFFu);
    else for (const Map& m : kMap) if (m.code == code) err = m.err;
    out[0] = 0;
    if (err < 0) return 0;  // no message for that number, as the system answers
    char buf[256];
    // This form of strerror_r may return a fixed string and leave buf untouched, so only the
    // returned pointer is used.
    const char* text = strerror_r(err, buf, sizeof buf);
    std::string msg = text;
    for (char& c : msg)
        if (c == '\r' || c == '\n') c = ' ';
    uint32_t r = OsStrToWideCp(out, msg.c_str(), n, OS_CP_UTF8);
    return r;
}

// Returns bytes, the smaller of what ordinary users may use and what is free in total. 0 means a
// full disk or a failure; an empty path asks about the current directory.
uint64_t OsGetDiskFreeSpace(const char16_t* directory) {
    std::string p;
    if (!SysPath(directory, &p)) return 0;
    if (p.empty()) p = ".";
    struct statvfs vs;
    if (statvfs(p.c_str(), &vs) != 0) {
        PlatSetLastErrorFromErrno();
        return 0;
    }
    // Widened before multiplying so that the product cannot overflow a 32-bit block count; 1000
    // blocks of 4096 give 4096000.
    uint64_t avail = uint64_t(vs.f_bavail) * vs.f_frsize;
    uint64_t free = uint64_t(vs.f_bfree) * vs.f_frsize;
    return avail < free ? avail : free;
}
