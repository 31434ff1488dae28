// Single-instance check: a lock file in the user's runtime folder, private
// to the user, held by the running copy for the life of its process. The
// lock is released by the system when that copy ends, however it ends.
#include "Base/Os/OsInstance.h"
#include "Base/Os/OsPath.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr uint32_t kWaitMs = 60000;
constexpr uint32_t kStepMs = 250;

OsInstanceFinder s_finder;
int s_heldFd = -1;

// The lock name as a file name: characters other than letters, digits,
// '.', '-' and '_' of the title become '_'.
std::string LockName(const char16_t* title) {
    std::string name = "CV-Mutex-Window-";
    for (const char16_t* p = title; *p && name.size() < 255; ++p) {
        char16_t c = *p;
        bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                     c == u'.' || c == u'-' || c == u'_';
        name.push_back(plain ? char(c) : '_');
    }
    return name;
}

void SleepMs(uint32_t ms) {
    timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
}

}  // namespace

OsInstanceFinder OsSingleInstanceSetFinder(OsInstanceFinder finder) {
    OsInstanceFinder previous = s_finder;
    s_finder = finder;
    return previous;
}

int OsSingleInstanceLock(const char16_t* title, int* notFound) {
    *notFound = 0;
    char16_t folder[OS_PATH_MAX];
    char runtime[4 * OS_PATH_MAX] = "";
    if (OsGetUserFolder(OS_FOLDER_RUNTIME, folder, OS_PATH_MAX))
        StrToUtf8(runtime, sizeof runtime, folder);
    std::string path = std::string(runtime) + "/" + LockName(title) + ".lock";
    int fd = runtime[0] ? open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600) : -1;
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || st.st_uid != getuid() || !S_ISREG(st.st_mode))) {
        close(fd);
        fd = -1;
        errno = EACCES;
    }
    if (fd < 0) {
        LogMsgA(LOG_LEVEL_ERROR, "CreateMutexA() failed with GetLastError() %x", unsigned(errno));
        // An existing lock of another copy may still be readable.
        fd = runtime[0] ? open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW) : -1;
        if (fd < 0 || fstat(fd, &st) != 0 || st.st_uid != getuid()) {
            LogMsgA(LOG_LEVEL_ERROR, "OpenMutexA() failed with GetLastError() %x", unsigned(fd < 0 ? errno : EACCES));
            if (fd >= 0) close(fd);
            *notFound = 1;
            return 1;
        }
    } else {
        fchmod(fd, 0600);
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        s_heldFd = fd;  // kept for the life of the process
        return 0;
    }
    // Another copy runs: bring its window forward, or take over the lock
    // when that copy ends while this one waits.
    for (uint32_t waited = 0; waited < kWaitMs; waited += kStepMs) {
        if (s_finder && s_finder(title)) {
            close(fd);
            return 1;
        }
        for (uint32_t slice = 0; slice < kStepMs; slice += 10) {
            if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
                s_heldFd = fd;
                return 0;
            }
            SleepMs(10);
        }
    }
    close(fd);
    *notFound = 1;
    return 1;
}
