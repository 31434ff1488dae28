// Opening web addresses through the desktop's opener.
#include "Platform/Os/PlatShell.h"

#include "Base/rtl/Log.h"
#include "Platform/Os/PlatProcess.h"

#include <mutex>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex s_lock;
std::string s_opener;

const char* const kOpeners[] = {"/usr/bin/xdg-open", "/usr/local/bin/xdg-open", "/bin/xdg-open"};

}  // namespace

bool PlatIsWebAddress(const char* address) {
    if (!address)
        return false;
    size_t skip;
    if (strncasecmp(address, "http://", 7) == 0) skip = 7;
    else if (strncasecmp(address, "https://", 8) == 0) skip = 8;
    else return false;
    if (!address[skip] || address[skip] == '/')
        return false;  // no host
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(address); *p; ++p)
        if (*p <= 0x20 || *p == 0x7F)
            return false;
    return true;
}

void PlatSetWebOpener(const char* path) {
    std::lock_guard<std::mutex> g(s_lock);
    s_opener = path ? path : "";
}

namespace {

bool StartOpener(const char* argument) {
    std::string opener;
    {
        std::lock_guard<std::mutex> g(s_lock);
        opener = s_opener;
    }
    if (opener.empty())
        for (const char* candidate : kOpeners)
            if (PlatIsExecutable(candidate)) {
                opener = candidate;
                break;
            }
    if (opener.empty()) {
        LogMsgA(LOG_LEVEL_ERROR, "Url: no xdg-open on this system; cannot open %s", argument);
        return false;
    }
    const char* argv[] = {opener.c_str(), argument, nullptr};
    PlatSpawnOptions o;
    o.detach = true;
    int pid = PlatSpawn(opener.c_str(), argv, &o);
    if (pid < 0) {
        LogMsgA(LOG_LEVEL_ERROR, "Url: could not start %s", opener.c_str());
        return false;
    }
    PlatReapInBackground(pid);
    return true;
}

}  // namespace

bool PlatOpenWebAddress(const char* address) {
    if (!PlatIsWebAddress(address)) {
        LogMsgA(LOG_LEVEL_ERROR, "Url: refused to open an address that is not an http or https web address");
        return false;
    }
    return StartOpener(address);
}

bool PlatOpenLocalFile(const char* path) {
    struct stat st;
    if (!path || path[0] != '/' || lstat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
        LogMsgA(LOG_LEVEL_ERROR, "Url: refused to open a file that is not one of this user's own files");
        return false;
    }
    return StartOpener(path);
}
