// Starting what the installer asks the shell to open. There is no shell
// verb table here: "open" is served for a web address, a script or program
// of the program's own, or a file of this user; "runas" is refused, since
// this platform gives the client no way to raise its own rights.
#include "Shell/InInstall.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Platform/Os/PlatProcess.h"
#include "Platform/Os/PlatShell.h"
#include "Platform/Posix/PosixText.h"

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Native(const char16_t* path) {
    std::string p = PlatPathToNative(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

bool EndsWith(const std::string& s, const char* tail) {
    const std::string t(tail);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

}  // namespace

uint32_t InShellExecuteEx(InShellExecuteInfo* info) {
    ASSERT(info && info->verb);
    ASSERT(info->mask & IN_SEE_MASK_UNICODE);
    info->process = -1;
    if (StrCompareNI(info->verb, u"runas", 6) == 0) {
        LogMsgA(LOG_LEVEL_ERROR, "InAnsi: restarting with administrator rights is not supported on this system; "
                   "run the client as the user who owns its installation");
        return 0;
    }
    if (StrCompareNI(info->verb, u"open", 5) != 0 || !info->file || !info->file[0]) {
        LogMsgA(LOG_LEVEL_ERROR, "InAnsi: shell request refused (only \"open\" of a file or web address is served)");
        return 0;
    }
    const std::string file = Native(info->file);
    if (PlatIsWebAddress(file.c_str()))
        return PlatOpenWebAddress(file.c_str()) ? 1 : 0;
    if (info->parameters && info->parameters[0]) {
        // A parameter text would have to be split into arguments: refused
        // rather than guessed at.
        LogMsgA(LOG_LEVEL_ERROR, "InAnsi: refused to start %s with a parameter text", file.c_str());
        return 0;
    }
    struct stat st;
    if (file[0] != '/' || lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & (S_IWGRP | S_IWOTH))) {
        LogMsgA(LOG_LEVEL_ERROR, "InAnsi: refused to open %s: not a file of this user that only this user may change",
                file.c_str());
        return 0;
    }
    PlatSpawnOptions o;
    std::string dir = info->directory && info->directory[0] ? Native(info->directory) : std::string();
    o.workDir = dir.empty() ? nullptr : dir.c_str();
    o.detach = true;
    int pid;
    if (EndsWith(file, ".sh")) {
        const char* argv[] = {"/bin/sh", file.c_str(), nullptr};
        pid = PlatSpawn("/bin/sh", argv, &o);
    } else if (st.st_mode & S_IXUSR) {
        const char* argv[] = {file.c_str(), nullptr};
        pid = PlatSpawn(file.c_str(), argv, &o);
    } else {
        return PlatOpenLocalFile(file.c_str()) ? 1 : 0;
    }
    if (pid < 0) {
        LogMsgA(LOG_LEVEL_ERROR, "InAnsi: could not start %s", file.c_str());
        return 0;
    }
    if (info->mask & IN_SEE_MASK_NOCLOSEPROCESS)
        info->process = pid;
    else
        PlatReapInBackground(pid);
    return 1;
}
