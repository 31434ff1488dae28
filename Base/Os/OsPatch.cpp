// Self-patching of the executable: see OsPatch.h.
#include "Base/Os/OsPatch.h"

#include "Base/Os/OsAnsi.h"
#include "Base/Os/OsPath.h"
#include "Base/Os/OsTime.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"
#include "Platform/Os/PlatProcess.h"
#include "Platform/Posix/PosixText.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kSideNames = 1000;      // ".000" to ".999"
constexpr uint32_t kPiece = 65536;         // bytes per write
constexpr mode_t kImageMode = 0700;        // owner only, executable

int s_lockFd = -1;

std::string Native(const char16_t* path) {
    std::string p = PlatPathToNative(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

bool IsRegular(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Gives an existing file a second name, the first side name that can be
// freed: a running program keeps its file, and the cleanup removes the side
// name later. The file keeps its own name until the new one replaces it.
// False when no side name could take it.
bool LinkAside(const char16_t* path) {
    const std::string from = Native(path);
    for (uint32_t n = 0; n < kSideNames; ++n) {
        char16_t side[OS_PATH_MAX];
        OsPatchSideName(side, OS_PATH_MAX, path, n);
        const std::string to = Native(side);
        if (IsRegular(to))
            unlink(to.c_str());
        if (link(from.c_str(), to.c_str()) == 0)
            return true;
    }
    return false;
}

// The name a new image is written under before it takes the target's name.
std::string NewName(const char16_t* path) {
    char16_t name[OS_PATH_MAX];
    PathSetExt(name, path, u".new", OS_PATH_MAX);
    return Native(name);
}

void SyncFolder(const std::string& file) {
    const size_t slash = file.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

bool ReadWholeFile(const char16_t* path, Array<uint8_t>* buffer) {
    const std::string p = Native(path);
    int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < 0x7FFFFFFF;
    if (ok) {
        ArrayAdjustSizeChunked(buffer, uint32_t(st.st_size), uint32_t(st.st_size));
        size_t done = 0;
        while (done < size_t(st.st_size)) {
            ssize_t got = read(fd, buffer->data + done, size_t(st.st_size) - done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += size_t(got);
        }
        ok = done == size_t(st.st_size);
    }
    close(fd);
    return ok;
}

}  // namespace

void OsPatchSideName(char16_t* out, uint32_t n, const char16_t* path, uint32_t index) {
    ASSERT(index < kSideNames);
    char16_t ext[8];
    StrPrintf(ext, 8, u".%03u", index);
    PathSetExt(out, path, ext, n);
}

void OsPatchLock() {
    if (s_lockFd >= 0)
        return;
    char16_t folder[OS_PATH_MAX];
    ASSERT(OsGetUserFolder(OS_FOLDER_RUNTIME, folder, OS_PATH_MAX));
    const std::string path = Native(folder) + "/CV-Mutex-OsPatch.lock";
    // Not inherited by the programs we start: they wait for it themselves.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    ASSERT(fd >= 0);
    while (flock(fd, LOCK_EX) != 0)
        ASSERT(errno == EINTR);
    s_lockFd = fd;
}

void OsPatchUnlock() {
    if (s_lockFd < 0)
        return;
    ASSERT(flock(s_lockFd, LOCK_UN) == 0);
    close(s_lockFd);
    s_lockFd = -1;
}

int OsPatch(const char16_t* path, const void* bytes, uint32_t size, uint32_t) {
    const std::string p = Native(path);
    // Only a regular file at the name is replaced; anything else fails.
    if (Exists(p) && !IsRegular(p))
        return 0;
    // The new image is written whole under a name of its own beside the
    // target and then takes the target's name in one rename: at every moment
    // the name holds the old file or the complete new one, never a part.
    const std::string fresh = NewName(path);
    if (IsRegular(fresh))
        unlink(fresh.c_str());  // left by a write that did not finish
    int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kImageMode);
    if (fd < 0)
        return 0;
    // Owner only: no other user can replace what we run later.
    bool ok = fchmod(fd, kImageMode) == 0;
    const uint8_t* at = static_cast<const uint8_t*>(bytes);
    uint32_t left = size;
    while (ok && left) {
        const uint32_t piece = left < kPiece ? left : kPiece;
        ssize_t wrote = write(fd, at, piece);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote != ssize_t(piece)) {
            LogMsgA(LOG_LEVEL_ERROR, "OsPatch: write failed [%u]", unsigned(wrote < 0 ? errno : ENOSPC));
            ok = false;
            break;
        }
        at += piece;
        left -= piece;
    }
    if (ok && fdatasync(fd) != 0)
        ok = false;
    if (close(fd) != 0) {
        LogMsgA(LOG_LEVEL_ERROR, "OsPatch: close failed [%u]", unsigned(errno));
        ok = false;
    }
    if (ok && Exists(p) && !LinkAside(path))
        ok = false;
    if (ok && rename(fresh.c_str(), p.c_str()) != 0)
        ok = false;
    if (!ok) {
        unlink(fresh.c_str());
        return 0;
    }
    SyncFolder(p);
    return 1;
}

int OsPatchRun(const char16_t* path, const char16_t* asImage) {
    const std::string program = Native(path);
    // This process's own arguments, each passed on as it was received: no
    // command line is joined and split again.
    std::vector<const char*> argv{program.c_str()};
    const char* const* own = PlatGetArgv();
    if (own[0])
        for (const char* const* a = own + 1; *a; ++a) argv.push_back(*a);
    if (asImage)
        argv.push_back("-image");
    argv.push_back(nullptr);
    int pid = PlatSpawn(program.c_str(), argv.data(), nullptr);
    if (pid < 0) {
        LogMsgA(LOG_LEVEL_ERROR, "OsPatchRun: could not start %s [%u]", program.c_str(), unsigned(errno));
        return 0;
    }
    PlatReapInBackground(pid);
    return 1;
}

void OsPatchApply(const void* image, uint32_t size, const char16_t* targetPath, const char16_t* asImage) {
    OsPatchLock();
    char16_t target[OS_PATH_MAX];
    if (targetPath && targetPath[0] && OsFileExists(targetPath))
        StrCopy(target, targetPath, OS_PATH_MAX);
    else
        OsGetExePath(target, OS_PATH_MAX);
    char16_t path[OS_PATH_MAX];
    StrCopy(path, target, OS_PATH_MAX);
    if (size) {
        PathSetExt(path, target, u".tmp", OS_PATH_MAX);
        for (uint32_t n = 0;; ++n) {
            if (OsPatch(path, image, size, 0))
                break;
            // A name is given up only while a file of that name exists.
            if (!Exists(Native(path)) || n == kSideNames)
                FATAL("Unable to write patch file '%s'", Native(path).c_str());
            OsPatchSideName(path, OS_PATH_MAX, target, n);
        }
    }
    if (!OsPatchRun(path, asImage))
        FATAL("Unable to execute patch file '%s'", Native(path).c_str());
}

int OsPatchCleanup() {
    OsPatchLock();
    char16_t self[OS_PATH_MAX];
    OsGetExePath(self, OS_PATH_MAX);
    char16_t ext[OS_PATH_PART_MAX];
    OsPathSplit(self, nullptr, nullptr, nullptr, ext);
    if (StrCompareNI(ext, PathExeExtension, OS_PATH_PART_MAX) == 0) {
        char16_t tmp[OS_PATH_MAX];
        PathSetExt(tmp, self, u".tmp", OS_PATH_MAX);
        OsPatch(tmp, nullptr, 0, 0);
        const std::string fresh = NewName(self);
        if (IsRegular(fresh))
            unlink(fresh.c_str());
        // Every side name the patcher can have made, not only the first run
        // of them: a gap must not leave later ones behind.
        for (uint32_t n = 0; n < kSideNames; ++n) {
            char16_t side[OS_PATH_MAX];
            OsPatchSideName(side, OS_PATH_MAX, self, n);
            const std::string s = Native(side);
            if (IsRegular(s))
                unlink(s.c_str());
        }
        OsPatchUnlock();
        return 1;
    }
    char16_t real[OS_PATH_MAX];
    PathSetExt(real, self, PathExeExtension, OS_PATH_MAX);
    Array<uint8_t> image(256);
    if (ReadWholeFile(self, &image) && OsPatch(real, image.data, image.count, 2000) && OsPatchRun(real, nullptr))
        return 0;
    OsPatchUnlock();
    return 1;
}
