// The pieces every run of the login layer against a loopback login server
// starts with: a private home and data archive, the portal library in that
// archive, a main context whose network step runs each frame, and a child
// process per case whose events come back through a file.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Base/Exe/ExeIo.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Str.h"
#include "Client/Net/GcApi.h"
#include "Client/Net/GcPortal.h"
#include "Shell/Evt.h"

namespace loginloop {

// Cache and preferences below `dir`, then the I/O layer and the data archive
// `dir`/Vy.dat as the default archive; null when the archive cannot be made.
inline HArchive OpenHome(const std::string& dir) {
    setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    ExeIoStart();
    char16_t path[1024];
    StrFromUtf8(path, 1024, (dir + "/Vy.dat").c_str());
    uint32_t error = 0;
    HArchive a = FileOpenArchive(path, FILE_FLAG_READ | FILE_FLAG_WRITE, &error, nullptr);
    if (a) FileSetDefaultArchive(a);
    return a;
}

// A whole file's bytes; empty when it cannot be read.
inline std::vector<char> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The portal library's bytes (the file at `libPath`) into the archive's
// portal stream; false when the library cannot be read or stored.
inline bool StorePortal(HArchive a, const char* libPath) {
    const std::vector<char> lib = ReadBytes(libPath);
    uint32_t                error = 0;
    HFile                   f = FileOpenStream(a, GC_PORTAL_FILE_ID, 0, FILE_FLAG_READ | FILE_FLAG_WRITE, &error);
    if (!f) return false;
    if (lib.empty()) {
        HandleClose(f);
        return false;
    }
    FileWrite(f, lib.data(), uint32_t(lib.size()));
    HandleClose(f);
    return true;
}

// The private home of a run against the portal: `accounts` as the portal's
// account list, the home below `dir` and the portal library `libPath` in its
// archive. 0, or the child's exit code for what failed (10: no archive,
// 11: the library not stored).
inline int OpenPortalHome(const std::string& dir, const std::string& accounts, const char* libPath) {
    setenv("VELMORA_PORTAL_ACCOUNTS", accounts.c_str(), 1);
    HArchive a = OpenHome(dir);
    if (!a) return 10;
    if (!StorePortal(a, libPath)) return 11;
    return 0;
}

// An application message as the handler of EVT_APP_MSG gets it: its code,
// the body's size and bytes, and the body's leading result word (0 when the
// body is shorter).
struct AppMsg {
    uint32_t       code = 0;
    uint32_t       size = 0;
    const uint8_t* data = nullptr;
    uint32_t       result = 0;
};
// False when the header claims a body longer than the event carries.
inline bool ReadAppMsg(const EvtDispatchInfo* info, const void* payload, AppMsg* m) {
    EvtAppMsgHeader h;
    std::memcpy(&h, payload, sizeof h);
    if (h.size > info->size - sizeof h) return false;
    m->code = h.code;
    m->size = h.size;
    m->data = static_cast<const uint8_t*>(payload) + sizeof h;
    m->result = 0;
    if (h.size >= 4) std::memcpy(&m->result, m->data, 4);
    return true;
}

// The events, a line each, into the events file `out`, which stays open for
// what the run adds after them.
inline std::ofstream WriteEvents(const std::string& out, const std::vector<std::string>& events) {
    std::ofstream o(out);
    for (const std::string& e : events) o << e << "\n";
    return o;
}

// On the main context: the application-message and frame handlers, 60
// frames a second, and the login server at 127.0.0.1:`port`.
inline void StartMainContext(EvtHandler ui, EvtHandler frame, uint16_t port) {
    EvtAddHandler(EVT_APP_MSG, ui, 0);
    EvtAddHandler(EVT_TIME, frame, 0);
    EvtSetFrameRate(60);
    const std::string    addr = "127.0.0.1:" + std::to_string(port);
    const std::u16string wide(addr.begin(), addr.end());
    GcSetAuthServer(wide.c_str());
}

// Starts `server` (a loopback test server), then the main context with
// `init` once `*port` holds the server's port, and waits until that context
// quits; the server keeps running for the caller to inspect and stop. 0, or
// the child's exit code for what failed (12: the server, 13: the context).
template <class Server>
int RunMainContext(Server& server, EvtHandler init, uint16_t* port) {
    if (!server.Start()) return 12;
    *port = server.Port();
    if (!EvtCreateMainContext(init, 0, nullptr, nullptr)) return 13;
    ExeWaitForExit();
    return 0;
}

struct ChildRun {
    int                      status = 0;  // as waitpid gives it
    std::vector<std::string> lines;       // of the child's events file
    std::string              dir;         // the child's home, when kept
};

// `child`(dir, events file) in a forked child with a fresh home made from
// `tmpl` (a mkdtemp pattern); the home is removed afterwards unless `keep`.
inline ChildRun RunInChild(const char* tmpl, const std::function<int(const std::string&, const std::string&)>& child,
                           bool keep = false) {
    std::string       pattern = tmpl;
    const std::string dir = mkdtemp(pattern.data());
    const std::string out = dir + "/events";
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) _exit(child(dir, out));
    ChildRun run;
    waitpid(pid, &run.status, 0);
    std::ifstream in(out);
    for (std::string l; std::getline(in, l);) run.lines.push_back(l);
    if (keep) run.dir = dir;
    else std::system(("rm -rf " + dir).c_str());
    return run;
}

}  // namespace loginloop
