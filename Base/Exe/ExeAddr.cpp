// Socket addresses as text, and host-name look-ups resolved on the
// "ExeLookup" thread, which also calls the requesters back.
#include "Base/Exe/ExeAddr.h"

#include "Base/Exe/ExeIo.h"
#include "Base/Exe/ExeThread.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Mem.h"
#include "Platform/Posix/PosixLookup.h"
#include "Platform/Posix/PlatThread.h"

#include <arpa/inet.h>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace {

// 9 to 13 are tab, line feed, vertical tab, form feed and carriage return.
inline bool IsSpace(char16_t c) { return c == u' ' || (c >= 9 && c <= 13); }
inline bool IsEnd(char16_t c) { return c == 0 || c == u':' || IsSpace(c); }

// Reads an unsigned number in C notation ("0x" hexadecimal, leading 0
// octal, else decimal); saturates far above any valid value.
uint64_t ReadNumber(const char16_t*& p) {
    // Leaves p on the first character that isn't a digit of the base. No digits at all give 0, so
    // callers that need a digit check for one first.
    unsigned base = 10;
    if (p[0] == u'0' && (p[1] == u'x' || p[1] == u'X')) {
        base = 16;
        p += 2;
    } else if (p[0] == u'0') {
        // The leading 0 stays in the input as a digit: "010" gives 8, while "08" gives 0 and stops
        // at the 8.
        base = 8;
    }
    uint64_t v = 0;
    for (;; ++p) {
        unsigned d;
        char16_t c = *p;
        if (c >= u'0' && c <= u'9') d = c - u'0';
        else if (c >= u'a' && c <= u'f') d = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F') d = c - u'A' + 10;
        else break;
        if (d >= base) break;
        // Past 2^40 further digits are read but no longer added. The value therefore can't
        // overflow and wrap back into a valid range.
        if (v < (1ull << 40)) v = v * base + d;
    }
    return v;
}

}  // namespace

// Returns 1 on success. On failure it returns 0 and leaves out all zero, because the fields are
// filled only after every check has passed.
int ExeAddrParse(SockAddr* out, const char16_t* text, uint32_t defaultPort) {
    ASSERT(out && text);
    std::memset(out, 0, sizeof *out);
    const char16_t* p = text;
    while (IsSpace(*p)) ++p;
    uint32_t addr = 0;
    for (int i = 0; i < 4; ++i) {
        if (*p < u'0' || *p > u'9') return 0;
        uint64_t part = ReadNumber(p);
        if (part >= 256) return 0;
        addr |= static_cast<uint32_t>(part) << (24 - 8 * i);
        // Fewer than four parts are accepted, and the missing ones stay 0 at the end: "10.1" gives
        // 10.1.0.0.
        if (IsEnd(*p)) break;
        // The fourth part must be followed by an end character, so "1.2.3.4.5" is refused.
        if (i == 3 || *p != u'.') return 0;
        ++p;
    }
    if (addr == 0) return 0;
    uint64_t port = defaultPort;
    if (*p == u':') {
        ++p;
        port = ReadNumber(p);
    }
    if (port == 0 || port > 65535) return 0;
    out->family = SOCK_ADDR_FAMILY_INET;
    out->port = htons(static_cast<uint16_t>(port));
    out->addr = htonl(addr);
    return 1;
}

// Form 0 writes the address alone, form 1 adds the port. The text is cut to size - 1 characters
// and zero-terminated; a size of 0 writes nothing.
void ExeAddrFormat(const SockAddr* addr, char16_t* out, uint32_t size, uint32_t form) {
    ASSERT(addr && out && form <= 1);
    if (size == 0) return;
    char text[32];
    char dotted[INET_ADDRSTRLEN];
    in_addr a;
    a.s_addr = addr->addr;
    inet_ntop(AF_INET, &a, dotted, sizeof dotted);
    if (form == 0) std::snprintf(text, sizeof text, "%s", dotted);
    else std::snprintf(text, sizeof text, "%s:%u", dotted, ntohs(addr->port));
    uint32_t i = 0;
    for (; text[i] && i + 1 < size; ++i) out[i] = static_cast<char16_t>(text[i]);
    out[i] = 0;
}

// Compares the stored network-order values. That gives a consistent order for sorting, but on a
// little-endian machine not the numeric order of the addresses. The family is not compared.
int ExeAddrCompare(const SockAddr* a, const SockAddr* b) {
    ASSERT(a && b);
    if (a->addr != b->addr) return a->addr < b->addr ? -1 : 1;
    return static_cast<int>(a->port) - static_cast<int>(b->port);
}

int ExeAddrEqualIp(const SockAddr* a, const SockAddr* b) {
    ASSERT(a && b);
    return a->addr == b->addr;
}

uint32_t ExeAddrGetPort(const SockAddr* addr) {
    ASSERT(addr);
    return ntohs(addr->port);
}

// Only the low 16 bits are kept, so 65536 becomes 0.
void ExeAddrSetPort(SockAddr* addr, uint32_t port) {
    ASSERT(addr);
    addr->port = htons(static_cast<uint16_t>(port));
}

// Look-ups -----------------------------------------------------------------

namespace {

struct LookupRequest {
    LookupRequest*    next;
    LookupRequest*    prev;
    uint32_t          key;
    uint32_t          handle;  // 0 once completed or cancelled
    PlatLookup*       job;     // the resolution in flight, or null
    ExeAddrLookupProc callback;
    uint32_t          port;  // host byte order
    uint32_t          wantName;
    uintptr_t         userData;
    // Such a request is still queued, so its failure reaches the requester on the look-up thread
    // like any other.
    bool              badPort;
    char16_t          host[128];
    char              name[128];
};

// A completion for the request whose handle matches (0: one cancelled request).
struct Completion {
    uint32_t handle;
};

struct LookupState {
    std::mutex              lock;  // pending list, keys, handles, messages, thread start
    std::condition_variable wake;
    LookupRequest*          head = nullptr;
    LookupRequest*          tail = nullptr;
    std::deque<Completion>  messages;
    bool                    stop = false;
    bool                    running = false;
    ExeThreadHandle         thread = 0;
    // Starts odd and grows by 2, so a key is never 0, even after wrapping. ExeAddrCancel takes key
    // 0 to mean every request of the callback.
    uint32_t                keyCounter = 1;
    uint32_t                handleCounter = 0;
};

// The state is never destroyed, so a look-up thread still running during process exit keeps a
// valid lock and list.
LookupState& Lookups() {
    static auto* state = new LookupState;
    return *state;
}

void Unlink(LookupState& s, LookupRequest* r) {
    if (r->prev) r->prev->next = r->next;
    else s.head = r->next;
    if (r->next) r->next->prev = r->prev;
    else s.tail = r->prev;
    r->next = r->prev = nullptr;
}

// Takes the request whose handle equals handle off the list (lock held).
LookupRequest* TakeByHandle(LookupState& s, uint32_t handle) {
    // Handle 0 finds the oldest cancelled request. Each cancellation queues one message with
    // handle 0, so requests and messages balance whichever request a message takes.
    for (LookupRequest* r = s.head; r; r = r->next) {
        if (r->handle == handle) {
            r->handle = 0;
            Unlink(s, r);
            return r;
        }
    }
    return nullptr;
}

// Calls the requester (lock released) and frees the request.
void Finish(std::unique_lock<std::mutex>& g, LookupRequest* r, uint32_t count, const uint32_t* addrs) {
    // The request must already be off the list, so no other thread can reach it. The callback runs
    // without the lock and may start or cancel look-ups itself; the list can therefore change
    // here, and callers must not continue an earlier walk.
    PlatLookup* job = r->job;
    r->job = nullptr;
    g.unlock();
    PlatLookupFree(job);
    SockAddr list[PLAT_LOOKUP_MAX_ADDRS];
    for (uint32_t i = 0; i < count; ++i) {
        std::memset(&list[i], 0, sizeof list[i]);
        list[i].family = SOCK_ADDR_FAMILY_INET;
        list[i].port = htons(static_cast<uint16_t>(r->port));
        list[i].addr = addrs[i];
    }
    // The address list and host text are valid only during the callback. The host is the text as
    // requested, including any ":port", cut to 127 characters.
    r->callback(r->userData, r->host, count, count ? list : nullptr);
    MemFree(r);
    ExeIoCounterAdd(EXE_IO_COUNTER_LOOKUPS_ACTIVE, -1);
    g.lock();
}

// While resolutions are in flight the thread looks at its messages at
// least this often.
constexpr uint32_t kPollMs = 20;

// Each round handles one message, or else walks the list until one request completes, then starts
// over. Messages come first, so cancelled requests are finished ahead of new results.
uint32_t LookupThreadMain(ThreadRecord*) {
    LookupState& s = Lookups();
    std::unique_lock<std::mutex> g(s.lock);
    std::vector<PlatLookup*> inFlight;
    while (!s.stop) {
        if (!s.messages.empty()) {
            Completion c = s.messages.front();
            s.messages.pop_front();
            if (LookupRequest* r = TakeByHandle(s, c.handle)) Finish(g, r, 0, nullptr);
            continue;
        }
        // Start new requests and complete finished ones.
        bool progressed = false;
        inFlight.clear();
        for (LookupRequest* r = s.head; r && !progressed; r = r->next) {
            if (!r->handle) continue;  // cancelled: its message completes it
            if (!r->job) {
                r->job = r->badPort ? nullptr : PlatLookupStart(r->name);
                if (!r->job) {
                    // The handle is copied because TakeByHandle clears it. The walk ends after
                    // Finish because r has been freed.
                    uint32_t handle = r->handle;
                    Finish(g, TakeByHandle(s, handle), 0, nullptr);
                    progressed = true;
                    break;
                }
            }
            uint32_t addrs[PLAT_LOOKUP_MAX_ADDRS];
            uint32_t count = 0, error = 0;
            if (PlatLookupPoll(r->job, &error, addrs, PLAT_LOOKUP_MAX_ADDRS, &count)) {
                uint32_t handle = r->handle;
                Finish(g, TakeByHandle(s, handle), error ? 0 : count, addrs);
                progressed = true;
                break;
            }
            inFlight.push_back(r->job);
        }
        if (progressed) continue;
        if (inFlight.empty()) {
            // Can't miss a wake-up: the lock has been held since stop and the messages were
            // checked, and whoever changes them or adds a request does so under that lock.
            s.wake.wait(g);
            continue;
        }
        // Waiting without the lock lets others queue and cancel requests. The jobs stay valid
        // meanwhile, because only this thread frees them.
        g.unlock();
        PlatLookupWait(inFlight.data(), static_cast<uint32_t>(inFlight.size()), kPollMs);
        g.lock();
    }
    // Every request still pending ends with an error; resolutions still
    // running are left to the resolver, so the exit does not wait for them.
    while (LookupRequest* r = s.head) {
        r->handle = 0;
        Unlink(s, r);
        Finish(g, r, 0, nullptr);
    }
    // Their requests were all finished above, so a thread started later must not find these
    // messages.
    s.messages.clear();
    return 0;
}

}  // namespace

void ExeAddrLookupAsync(uint32_t* outKey, ExeAddrLookupProc callback, const char16_t* text, uint32_t defaultPort,
                        uintptr_t userData) {
    ASSERT(callback && text);
    ExeIoStart();
    ExeIoCounterAdd(EXE_IO_COUNTER_LOOKUPS_ACTIVE, 1);
    ExeIoCounterAdd(EXE_IO_COUNTER_LOOKUPS_STARTED, 1);
    // The zero fill terminates host and name, which take at most 127 characters, and leaves job
    // and the links null.
    auto* r = static_cast<LookupRequest*>(MemAlloc(sizeof(LookupRequest), MEM_FLAG_ZERO, __FILE__, __LINE__));
    r->callback = callback;
    r->userData = userData;
    r->port = defaultPort;
    size_t n = 0;
    for (; text[n] && n < 127; ++n) {
        r->host[n] = text[n];
        r->name[n] = text[n] < 0x80 ? static_cast<char>(text[n]) : '?';
    }
    // Splits off the port: "relay:6112" gives the name "relay" and port 6112. A missing or zero
    // port keeps defaultPort.
    if (char* colon = std::strchr(r->name, ':')) {
        char16_t digits[128];
        size_t i = 0;
        for (const char* c = colon + 1; *c && i < 127; ++c) digits[i++] = static_cast<char16_t>(*c);
        digits[i] = 0;
        const char16_t* p = digits;
        uint64_t port = ReadNumber(p);
        if (port > 65535) {
            LogMsgA(LOG_LEVEL_ERROR, "Host name with a bad port: %s", r->name);
            r->badPort = true;
        } else if (port != 0) {
            r->port = static_cast<uint32_t>(port);
        }
        *colon = 0;
    }
    LookupState& s = Lookups();
    std::lock_guard<std::mutex> g(s.lock);
    // The thread is started by the first look-up. It needs the lock held here, so it sees the list
    // only once this request is linked.
    if (!s.running) {
        s.running = true;
        s.stop = false;
        s.thread = ExeThreadCreate(LookupThreadMain, 0, u"ExeLookup");
    }
    r->prev = s.tail;
    if (s.tail) s.tail->next = r;
    else s.head = r;
    s.tail = r;
    ASSERT(s.keyCounter & 1);
    s.keyCounter += 2;
    // The key is written before the lock is released, so the caller's variable is set before the
    // callback can run.
    r->key = *outKey = s.keyCounter;
    if (++s.handleCounter == 0) s.handleCounter = 1;
    r->handle = s.handleCounter;
    s.wake.notify_one();
}

// Only marks the requests and returns. Their callbacks still come later on the look-up thread,
// with no addresses, so userData must stay valid until then. A request already being finished is
// off the list and still delivers its result.
void ExeAddrCancel(ExeAddrLookupProc callback, uint32_t key) {
    LookupState& s = Lookups();
    std::lock_guard<std::mutex> g(s.lock);
    for (LookupRequest* r = s.head; r; r = r->next) {
        // Skipping requests with handle 0 keeps a second cancel from queuing another message for
        // the same request.
        if (r->callback != callback || (key && r->key != key) || !r->handle) continue;
        r->handle = 0;
        s.messages.push_back({0});
    }
    s.wake.notify_one();
}

void ExeAddrShutdown(uint32_t timeoutMs) {
    LookupState& s = Lookups();
    ExeThreadHandle thread;
    {
        std::lock_guard<std::mutex> g(s.lock);
        thread = s.thread;
        if (!thread) return;
        s.stop = true;
        s.wake.notify_one();
    }
    // Waits without the lock, which the thread needs to finish the pending requests.
    ExeThreadWait(thread, timeoutMs);
    ExeThreadClose(thread);
    std::lock_guard<std::mutex> g(s.lock);
    // Clearing both fields lets the next look-up start a new thread.
    s.thread = 0;
    s.running = false;
}
