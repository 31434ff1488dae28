// The diagnostic's worker: six tests in order, each a section of the log.
#include "Shell/Diag.h"

#include "Base/Exe/ExeAddr.h"
#include "Base/Exe/ExeSocket.h"
#include "Base/Exe/ExeThread.h"
#include "Base/Os/OsSysInfo.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"
#include "Platform/Os/PlatVersion.h"
#include "Shell/DnsName.h"
#include "Platform/Posix/PosixText.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <atomic>
#include <unistd.h>

namespace {

const char* const kLabels[6] = {"Gathering adapter settings", "Detecting network connections",
                                "Discovering external address", "Checking server connectivity",
                                "Tracing network paths",        "Running DirectX diagnostic"};

// Candidate lists are tried front to back and must end with nullptr.
const char* const kIp[] = {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip", nullptr};
const char* const kSs[] = {"/usr/bin/ss", "/bin/ss", "/usr/sbin/ss", "/sbin/ss", nullptr};
const char* const kGetent[] = {"/usr/bin/getent", "/bin/getent", nullptr};
const char* const kTraceroute[] = {"/usr/sbin/traceroute", "/usr/bin/traceroute", "/bin/traceroute", nullptr};
const char* const kTracepath[] = {"/usr/bin/tracepath", "/usr/sbin/tracepath", "/bin/tracepath", nullptr};

constexpr uint32_t kWaitMs = 10000;
constexpr size_t   kWebLimit = 65536;

// Widens the prefix byte by byte, which is right for plain ASCII prefixes such as those
// DiagDefaultHosts passes.
std::string HostFor(const char* prefix) {
    char16_t name[128];
    std::u16string p(prefix, prefix + std::strlen(prefix));
    DnsBuildHostName(0, p.c_str(), 1, 1, 128, name, 0);
    return PlatToUtf8(name);
}

std::string AddrText(const SockAddr& a, uint32_t form) {
    char16_t text[32];
    ExeAddrFormat(&a, text, 32, form);
    return PlatToUtf8(text);
}

bool IsExecutableAny(const char* const* candidates);

}  // namespace

// State of one run, created by DiagStart and freed by DiagFinish. The worker performs one
// asynchronous step at a time: it clears done, starts the step and waits, while callbacks on the
// socket side fill the result fields under lock and set done. Where both mutexes are needed,
// s_runLock is taken before lock; the reverse order could deadlock.
struct DiagRun {
    std::u16string   logPath;
    DiagHosts        hosts;
    DiagProgressProc progress;
    void*            user;
    // An eventfd that DiagCancel makes readable, so a running tool is ended early; -1 if it could
    // not be created.
    int              cancelFd = -1;
    std::atomic<bool> canceled{false};
    ExeThreadHandle  worker = 0;
    std::string      log;

    // The one asynchronous wait at a time: lookups, connects, the web request.
    std::mutex              lock;
    std::condition_variable changed;
    bool                    done = false;
    std::vector<SockAddr>   addrs;
    int                     pendingConnects = 0;
    std::string             web;
    bool                    webConnected = false, webFailed = false;
    SocketRecord*           webRecord = nullptr;

    // False means the time ran out or the run was canceled before the answer came. The predicate
    // also covers an answer that arrived before the wait began.
    bool WaitDone(uint32_t ms) {
        std::unique_lock<std::mutex> g(lock);
        changed.wait_for(g, std::chrono::milliseconds(ms), [&] { return done || canceled; });
        return done;
    }
    void SetDone() {
        std::lock_guard<std::mutex> g(lock);
        done = true;
        changed.notify_all();
    }
};

namespace {

std::mutex s_runLock;  // one run at a time: the socket and lookup callbacks find it here
// Null while no run exists; callbacks that arrive then return without touching anything.
DiagRun*   s_run;

void OnLookup(uintptr_t, const char16_t*, uint32_t count, const SockAddr* addrs) {
    std::lock_guard<std::mutex> g(s_runLock);
    if (!s_run) return;
    {
        // The inner block releases the lock before SetDone takes it again; the mutex is not
        // recursive.
        std::lock_guard<std::mutex> h(s_run->lock);
        s_run->addrs.assign(addrs, addrs + count);
    }
    s_run->SetDone();
}

// Waits as designed: up to 10 s, then cancels and waits for the answer.
template <class CancelPending>
void WaitWithCancel(DiagRun* run, CancelPending cancelPending) {
    if (run->WaitDone(kWaitMs)) return;
    for (;;) {
        cancelPending();
        std::unique_lock<std::mutex> g(run->lock);
        if (run->changed.wait_for(g, std::chrono::milliseconds(1000), [&] { return run->done; })) return;
    }
}

std::vector<SockAddr> Lookup(DiagRun* run, const std::string& host, uint32_t port) {
    {
        std::lock_guard<std::mutex> g(run->lock);
        // Reset before the request starts; afterwards it could wipe out an answer that had already
        // come.
        run->done = false;
        run->addrs.clear();
    }
    std::u16string wide(host.begin(), host.end());
    uint32_t key = 0;
    ExeAddrLookupAsync(&key, OnLookup, wide.c_str(), port, 0);
    WaitWithCancel(run, [&] { ExeAddrCancel(OnLookup, key); });
    std::lock_guard<std::mutex> g(run->lock);
    if (run->addrs.empty()) run->log += host + " - address lookup failed\n";
    return run->addrs;
}

// Connect results of the connectivity test; the connect context indexes
// the address table of the test.
std::vector<SockAddr> s_connectAddrs;

uint32_t ConnectOwner(SocketRecord* record, uint32_t event, void* er, uintptr_t*) {
    // Handled before the run is looked up, so a record is released even when its run is already
    // gone.
    if (event == SOCKET_EVENT_CLOSED) {
        ExeSocketClose(record);  // the record of a connection that answered
        return 0;
    }
    if (event != SOCKET_EVENT_CONNECTED && event != SOCKET_EVENT_CONNECT_FAILED) return 0;
    std::lock_guard<std::mutex> g(s_runLock);
    if (!s_run) return 0;
    // The context is the index TestConnects passed, so results can arrive in any order and still
    // name the right address.
    const uint32_t index = static_cast<SocketConnectRecord*>(er)->context;
    std::lock_guard<std::mutex> h(s_run->lock);
    if (index < s_connectAddrs.size()) {
        char line[96];
        std::snprintf(line, sizeof line, "%20s - connect %s\n", AddrText(s_connectAddrs[index], 1).c_str(),
                      event == SOCKET_EVENT_CONNECTED ? "succeeded" : "failed");
        s_run->log += line;
    }
    // The last answer ends the step. The fields are set directly because SetDone would lock the
    // mutex already held here.
    if (--s_run->pendingConnects == 0) {
        s_run->log += "\n";
        s_run->done = true;
        s_run->changed.notify_all();
    }
    return 0;  // the connection has answered: close it at once
}

// Carries the web request from connect to close: a connection sends the request, data is
// collected, and the close ends the step. A server that keeps the connection open is shut down by
// TestWeb's wait after 10 seconds, and what has arrived by then is used.
uint32_t WebOwner(SocketRecord* record, uint32_t event, void* er, uintptr_t*) {
    std::lock_guard<std::mutex> g(s_runLock);
    if (!s_run) return 0;
    DiagRun* run = s_run;
    std::lock_guard<std::mutex> h(run->lock);
    switch (event) {
    case SOCKET_EVENT_CONNECT_FAILED:
        run->webFailed = true;
        run->done = true;
        run->changed.notify_all();
        return 0;
    case SOCKET_EVENT_CONNECTED: {
        run->webConnected = true;
        run->webRecord = record;
        const std::string request = "GET /index.html HTTP/1.1\r\nHost: " + run->hosts.externalAddress + "\r\n\r\n";
        ExeSocketSend(record, request.data(), uint32_t(request.size()));
        return 1;
    }
    case SOCKET_EVENT_DATA: {
        auto* d = static_cast<SocketDataRecord*>(er);
        // Caps the stored answer: with 65000 bytes held and 1000 arriving, 536 are appended. The
        // rest is dropped but still reported as consumed below.
        const size_t room = kWebLimit - std::min(kWebLimit, run->web.size());
        run->web.append(reinterpret_cast<const char*>(d->data), std::min<size_t>(room, d->count));
        d->consumed = d->count;
        return 1;
    }
    case SOCKET_EVENT_CLOSED:
        // Cleared under the lock before the record is closed, so TestWeb's cancel cannot use a
        // record that is gone.
        run->webRecord = nullptr;
        ExeSocketClose(record);
        run->done = true;
        run->changed.notify_all();
        return 0;
    default:
        return 1;
    }
}

void TestCommands(DiagRun* run, uint32_t test) {
    std::string out;
    if (test == 0) {
        DiagRunCommand(kIp, {"addr"}, &out, run->cancelFd);
        // The cancel may have come during the first command, so it is checked before the second
        // starts.
        if (!run->canceled) DiagRunCommand(kIp, {"route"}, &out, run->cancelFd);
    } else {
        DiagRunCommand(kSs, {"-tan"}, &out, run->cancelFd);
    }
    run->log += out;
}

void TestWeb(DiagRun* run) {
    const std::vector<SockAddr> addrs = Lookup(run, run->hosts.externalAddress, run->hosts.webPort);
    // Nothing to log here: Lookup has already noted an empty result.
    if (addrs.empty() || run->canceled) return;
    {
        std::lock_guard<std::mutex> g(run->lock);
        run->done = false;
        run->web.clear();
        run->webConnected = run->webFailed = false;
    }
    uint32_t id = 0;
    // Just the first address is tried.
    ExeSocketConnect(&id, &addrs[0], WebOwner, 0, 0, nullptr, 0, 0, 0, 0, 0);
    WaitWithCancel(run, [&] {
        std::lock_guard<std::mutex> g(run->lock);
        // Before the connection is up there is no record to shut down, so the pending connect is
        // dropped through its owner function instead.
        if (run->webRecord) ExeSocketShutdown(run->webRecord, 1);
        else ExeSocketDisconnect(WebOwner, 0);
    });
    std::lock_guard<std::mutex> g(run->lock);
    std::string body;
    // An empty or cut-off answer lacks one of the body tags and ends in the last case.
    if (run->webFailed) run->log += "Connect failed\n";
    else if (DiagExtractBody(run->web.data(), run->web.size(), &body)) run->log += body + "\n\n";
    else run->log += "Invalid http response\n";
}

void TestConnects(DiagRun* run, const std::string& host) {
    run->log += host + "\n";
    std::string out;
    DiagRunCommand(kGetent, {"hosts", host}, &out, run->cancelFd);
    run->log += out;
    if (run->canceled) return;
    // The port matters little here, since every address gets its real port below; 80 fills in when
    // the port list is empty.
    const std::vector<SockAddr> addrs = Lookup(run, host, run->hosts.ports.empty() ? 80 : run->hosts.ports[0]);
    if (addrs.empty() || run->canceled) return;
    {
        std::lock_guard<std::mutex> g(run->lock);
        run->done = false;
        // Starts at 1 as the worker's own share, so early answers cannot bring the count to zero
        // while connects are still being started. With two ports and three addresses the six
        // connects and this share add up to 7, and the step ends when all have been taken off.
        run->pendingConnects = 1;
        s_connectAddrs.clear();
        for (uint16_t port : run->hosts.ports)
            for (SockAddr a : addrs) {
                ExeAddrSetPort(&a, port);
                s_connectAddrs.push_back(a);
            }
    }
    const size_t total = s_connectAddrs.size();
    for (size_t i = 0; i < total; ++i) {
        SockAddr a;
        {
            std::lock_guard<std::mutex> g(run->lock);
            // Counted before the connect starts, because its callback may run before
            // ExeSocketConnect returns.
            ++run->pendingConnects;
            a = s_connectAddrs[i];
        }
        uint32_t id = 0;
        ExeSocketConnect(&id, &a, ConnectOwner, 0, uint32_t(i), nullptr, 0, 0, 0, 0, 0);
    }
    {
        std::lock_guard<std::mutex> g(run->lock);
        // Gives back the worker's share. If all connects have answered, or there were none, the
        // step ends here; no notify is needed because the only waiter is this thread, which checks
        // done next.
        if (--run->pendingConnects == 0) {
            run->log += "\n";
            run->done = true;
        }
    }
    WaitWithCancel(run, [&] { ExeSocketDisconnect(ConnectOwner, 0); });
}

void TestTrace(DiagRun* run) {
    const std::vector<SockAddr> addrs = Lookup(run, run->hosts.traceHost, 80);
    const bool traceroute = IsExecutableAny(kTraceroute);
    // Checked once up front, so a machine without either tool gets one line instead of one for
    // each address.
    if (!traceroute && !IsExecutableAny(kTracepath)) {
        run->log += "traceroute and tracepath are not installed: no route trace\n";
        return;
    }
    for (const SockAddr& a : addrs) {
        if (run->canceled) return;
        // The address is our own dotted form of four bytes: no name or other
        // text from the network reaches the command.
        const std::string dotted = AddrText(a, 0);
        std::string out;
        // Numeric output, one probe per hop, a one-second wait and 20 hops at most: silent hops
        // cost about 20 seconds per address.
        if (traceroute) DiagRunCommand(kTraceroute, {"-n", "-q", "1", "-w", "1", "-m", "20", dotted}, &out, run->cancelFd);
        else DiagRunCommand(kTracepath, {"-n", "-m", "20", dotted}, &out, run->cancelFd);
        run->log += out;
    }
}

void TestMachine(DiagRun* run) {
    // No DirectX diagnostic exists here: the machine description the client
    // sends to its servers stands in its place.
    SysInfoRecord r;
    OsSysInfoGather(&r);
    char text[512];
    // The vendor is cut at 12 characters, so it prints correctly even if the field has no
    // terminating NUL; an empty one prints as unknown.
    std::snprintf(text, sizeof text,
                  "Processors: %u\nProcessor vendor: %.12s\nProcessor signature: 0x%03x\nProcessor clock: %u MHz\n"
                  "Physical memory: %u MB\nDisplay adapter: vendor 0x%04x, device 0x%04x\nVideo memory: %u MB\n"
                  "DirectX level: 0x%04x\n",
                  r.processors, r.cpuVendor[0] ? r.cpuVendor : "unknown", r.cpuSignature, r.cpuMhz, r.physicalMb,
                  r.adapterVendor, r.adapterDevice, r.videoMb, r.dxLevel);
    run->log += text;
}

void AppendHeader(std::string* log, const char* label) {
    *log += "\n" + std::string(78, '=') + "\n= " + label + "\n" + std::string(78, '=') + "\n";
}

void WriteLog(DiagRun* run) {
    std::string text;
    text.reserve(run->log.size() + run->log.size() / 16);
    for (char c : run->log) {
        // Existing carriage returns go first, so a line end never gets two: "a\r\nb\n" becomes
        // "a\r\nb\r\n".
        if (c == '\0' || c == '\r') continue;
        if (c == '\n') text.push_back('\r');
        text.push_back(c);
    }
    const std::string path = PlatPathToNative(run->logPath.c_str());
    // Replaces an earlier log, but fails if the last part of the path is a symbolic link.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        LogMsgA(LOG_LEVEL_ERROR, "Diag: cannot write %s", path.c_str());
        return;
    }
    // The mode passed to open counts just for a new file; this gives an existing one owner-only
    // access too.
    fchmod(fd, 0600);
    size_t at = 0;
    // write may take fewer bytes than asked, so the loop continues from where it stopped.
    while (at < text.size()) {
        ssize_t wrote = write(fd, text.data() + at, text.size() - at);
        if (wrote <= 0) break;
        at += size_t(wrote);
    }
    close(fd);
}

// The worker thread's body. The log is built in memory and written once at the end, after a cancel
// as well, so a canceled run still leaves the sections it got through.
void Work(DiagRun* run) {
    char head[512];
    std::snprintf(head, sizeof head, "Corvane diagnostic utility [%u]\n\n", GetBuildId());
    run->log += head;
    struct utsname u {};
    uname(&u);
    std::snprintf(head, sizeof head, "Windows version: %u.%u\nBuild %u\n%s %s %s\n\n", PLAT_WINDOWS_VERSION_MAJOR,
                  PLAT_WINDOWS_VERSION_MINOR, 0u, u.sysname, u.release, u.machine);
    run->log += head;
    // A cancel during a test makes that test return early; its time is still logged and it is
    // still reported done, so progress alone does not show that a run completed.
    for (uint32_t t = 0; t < 6 && !run->canceled; ++t) {
        if (run->progress) run->progress(run->user, t, false);
        AppendHeader(&run->log, kLabels[t]);
        const auto start = std::chrono::steady_clock::now();
        switch (t) {
        case 0:
        case 1: TestCommands(run, t); break;
        case 2: TestWeb(run); break;
        case 3:
            for (const std::string& host : run->hosts.servers) {
                if (run->canceled) break;
                TestConnects(run, host);
            }
            break;
        case 4: TestTrace(run); break;
        case 5: TestMachine(run); break;
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        char done[64];
        // Milliseconds to seconds: 1534 ms prints as 1.53.
        std::snprintf(done, sizeof done, "Completed in %3.2f seconds\n\n", ms * 0.001);
        run->log += done;
        if (run->progress) run->progress(run->user, t, true);
    }
    AppendHeader(&run->log, "Result");
    run->log += std::string("Test ") + (run->canceled ? "canceled" : "complete") + "\n<EOF>\n";
    WriteLog(run);
}

bool IsExecutableAny(const char* const* candidates) {
    for (const char* const* c = candidates; *c; ++c)
        if (access(*c, X_OK) == 0) return true;
    return false;
}

}  // namespace

const char16_t* DiagGetLogName() { return u"NetworkDiag.log"; }

// An index past the last test gives an empty string rather than null, so callers can print it
// directly.
const char* DiagTestLabel(uint32_t test) { return test < 6 ? kLabels[test] : ""; }

DiagHosts DiagDefaultHosts() {
    DiagHosts h;
    h.externalAddress = "checkip.velmora.example";
    h.servers = {HostFor("Diag"), HostFor("File"), HostFor("Auth"), "gateway.publisher.example"};
    h.traceHost = HostFor("Trace");
    return h;
}

DiagRun* DiagStart(const char16_t* logPath, const DiagHosts& hosts, DiagProgressProc progress, void* user) {
    // The run is filled in completely before s_run makes it visible to callbacks, and the thread
    // starts after that, since its first lookup needs s_run set.
    s_runLock.lock();
    DiagRun* run = new DiagRun;
    run->logPath = logPath;
    run->hosts = hosts;
    run->progress = progress;
    run->user = user;
    run->cancelFd = eventfd(0, EFD_CLOEXEC);
    s_run = run;
    s_runLock.unlock();
    run->worker = ExeThreadCreate(
        [](ThreadRecord* record) -> uint32_t {
            Work(reinterpret_cast<DiagRun*>(record->param));
            return 0;
        },
        reinterpret_cast<uintptr_t>(run), u"Diag");
    return run;
}

// Returns without waiting; DiagFinish must still be called. The flag stops the worker between
// steps, the eventfd ends a running tool, and the notify wakes WaitDone.
void DiagCancel(DiagRun* run) {
    run->canceled = true;
    uint64_t one = 1;
    if (run->cancelFd >= 0 && write(run->cancelFd, &one, sizeof one) < 0) {}
    // The flag is set before this lock is taken, so a waiter either sees it in its predicate or is
    // already asleep and gets the notify.
    std::lock_guard<std::mutex> g(run->lock);
    run->changed.notify_all();
}

// Call once per run, and do not use the pointer afterwards. The worker is waited for first because
// it uses the run until its log is written.
bool DiagFinish(DiagRun* run) {
    ExeWaitThreadHandle(run->worker);
    const bool complete = !run->canceled;
    {
        // Callbacks hold s_runLock for as long as they use the run, so once this is cleared none
        // is inside it and the delete cannot pull it away.
        std::lock_guard<std::mutex> g(s_runLock);
        s_run = nullptr;
    }
    if (run->cancelFd >= 0) close(run->cancelFd);
    delete run;
    return complete;
}

bool DiagExtractBody(const char* response, size_t size, std::string* body) {
    // Copied by size, so a NUL inside the answer does not cut the search short.
    const std::string text(response, size);
    const size_t open = text.find("<body>");
    // The match is exact: a tag in capitals or with attributes is not found. On both failures body
    // keeps its old content.
    if (open == std::string::npos) return false;
    // Skips the six characters of the opening tag; "<body>ok\r</body>" yields "ok".
    const size_t start = open + 6;
    const size_t close = text.find("</body>", start);
    if (close == std::string::npos) return false;
    body->clear();
    for (size_t i = start; i < close; ++i) {
        // As unsigned, bytes from 0x80 up pass the test below, so UTF-8 text survives; a signed
        // char would be negative and be dropped.
        const unsigned char c = (unsigned char)text[i];
        if (c >= 0x20 || c == '\n' || c == '\t') body->push_back(char(c));
    }
    return true;
}
