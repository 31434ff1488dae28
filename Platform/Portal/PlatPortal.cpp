/*
 * Keeps a file in a per-user cache folder and loads shared libraries for the portal binding. The
 * folder comes from PlatUserFolderUtf8, with two levels below it that are created or narrowed to
 * the user's own access. File contents are compared in full, and replaced by writing a temporary
 * file and renaming it over the old one. Loading and freeing record the loader's message in a
 * per-thread text that PlatLibLastError returns.
 */
#include "Platform/Portal/PlatPortal.h"
#include "Platform/Os/PlatUser.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Makes the folder or takes over an existing one. Type and owner are checked before chmod because
// chmod follows links. A folder of the user's with mode 0755 is narrowed to 0700 instead of being
// refused.
bool PrivateFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
    if (st.st_mode & 077) return chmod(path.c_str(), 0700) == 0;
    return true;
}

// Set only when a load or free fails, and not cleared by a later success. The pointer
// PlatLibLastError hands out holds until the same thread records another failure.
thread_local std::string s_error;

}  // namespace

bool PlatPortalPrivateDir(char* out, size_t n) {
    char cache[4096];
    if (n) out[0] = 0;
    if (!PlatUserFolderUtf8(PLAT_FOLDER_CACHE, cache, sizeof cache)) return false;
    std::string base = cache;
    // The cache folder may not exist yet. A failure here needs no test of its own, since creating
    // the product folder below it would then fail too.
    mkdir(base.c_str(), 0700);
    const std::string product = base + "/Velmora";
    const std::string dir = product + "/portal";
    // mkdir makes one level at a time, so product has to be handled before dir.
    if (!PrivateFolder(product) || !PrivateFolder(dir) || dir.size() + 1 > n) return false;
    std::memcpy(out, dir.c_str(), dir.size() + 1);
    return true;
}

bool PlatPortalFileEquals(const char* path, const void* data, size_t size) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st;
    // A different size settles the answer without reading; buf then stays empty and the loop is
    // skipped.
    bool same = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) == size;
    std::vector<uint8_t> buf(same ? size : 0);
    size_t got = 0;
    // read may deliver less than asked, so the pieces are collected until size is reached. A
    // result of 0 means the file ended early, which counts as different.
    while (same && got < size) {
        const ssize_t r = read(fd, buf.data() + got, size - got);
        if (r <= 0) same = false;
        else got += size_t(r);
    }
    close(fd);
    return same && std::memcmp(buf.data(), data, size) == 0;
}

bool PlatPortalWriteFile(const char* path, const void* data, size_t size) {
    // The temporary file sits beside the target because rename works only within one file system.
    // mkostemp overwrites the X characters in place, so it needs a writable, terminated copy of
    // the name.
    std::string tmp = std::string(path) + ".XXXXXX";
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back(0);
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    fchmod(fd, 0600);
    const auto* p = static_cast<const uint8_t*>(data);
    size_t put = 0;
    while (put < size) {
        const ssize_t w = write(fd, p + put, size - put);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            // close and unlink may change errno, so the cause of the failed write is saved and put
            // back for the caller.
            const int e = errno;
            close(fd);
            unlink(name.data());
            errno = e;
            return false;
        }
        put += size_t(w);
    }
    // The data is flushed before the rename, so the final name does not come to stand for contents
    // still unwritten. rename replaces a link at path itself, not the file it leads to.
    if (fsync(fd) != 0 || close(fd) != 0 || rename(name.data(), path) != 0) {
        const int e = errno;
        unlink(name.data());
        errno = e;
        return false;
    }
    return true;
}

// The library stays mapped after it is freed (what it or its own
// dependencies set up for the process stays valid until exit).
bool PlatLibFileTrusted(const char* path, uint32_t owner, const char** why) {
    const char* reason = nullptr;
    char        real[PATH_MAX];
    struct stat st;
    // Links are resolved first, so the owner, mode and folder examined below are those of the real
    // file.
    if (!realpath(path, real) || stat(real, &st) != 0) {
        reason = "it does not exist";
    } else if (!S_ISREG(st.st_mode)) {
        reason = "it is not a regular file";
    } else if (st.st_uid != owner || (st.st_mode & 022)) {
        reason = "the file may be changed by another user";
    } else {
        std::string dir(real);
        // "/usr/lib/libx.so" gives "/usr/lib". For "/libx.so" the only slash is at 0, and one
        // character is kept to give "/" instead of an empty path. The folder matters because
        // whoever can write to it can replace the file.
        dir.resize(dir.rfind('/') == 0 ? 1 : dir.rfind('/'));
        struct stat ds;
        if (stat(dir.c_str(), &ds) != 0 || ds.st_uid != owner || (ds.st_mode & 022))
            reason = "its folder may be changed by another user";
    }
    if (why) *why = reason;
    return reason == nullptr;
}

void* PlatLibLoad(const char* path) {
    // RTLD_NOW makes an unresolved function fail here, where it can be reported, rather than at
    // its first call. RTLD_LOCAL keeps the library's symbols out of the lookups of libraries
    // loaded later.
    void* h = dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!h) s_error = dlerror();
    return h;
}

void* PlatLibSymbol(void* library, const char* name) { return dlsym(library, name); }

bool PlatLibFree(void* library) {
    if (dlclose(library) == 0) return true;
    s_error = dlerror();
    return false;
}

const char* PlatLibLastError() { return s_error.c_str(); }
