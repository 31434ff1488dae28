// POSIX binding of TCP client sockets. One "W9xSock" thread polls every live
// socket and an eventfd that carries the requests other threads post to it
// (settle a connect, deliver send notices, run a close, stop). All owner
// callbacks run on that thread.
#include "Platform/Posix/PosixSocket.h"

#include "Base/Exe/ExeIo.h"
#include "Base/Exe/ExeThread.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Mem.h"
#include "Platform/Posix/PosixThread.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

enum : uint32_t { FLAG_CONNECTED = 1, FLAG_CLOSED = 2 };
enum : uint32_t { NOTICE_PENDING_CONNECT = 0, NOTICE_SEND = 1 };
// While the receive buffer is full the socket is not read; the held bytes are
// offered to the owner again at this interval until it consumes some.
constexpr int kReofferMs = 50;
// The kernel is read in pieces of up to this size into a per-socket staging
// area, from which the receive buffer is fed: one system call takes in what
// would otherwise need many reads of the receive buffer's size.
constexpr uint32_t kStageSize = 65536;
// A send the owner makes from one of its callbacks answers bytes it was just
// given (an acknowledgement, a reply), so the peer's next bytes are due at
// once on a near peer. Before it blocks in poll() the socket thread then
// polls without waiting for up to this long: the wake-up of a blocking poll
// costs more than the reply takes on a loopback or LAN peer. Only such a
// send starts it, so an idle connection never spins.
constexpr int64_t kReplySpinNs = 50000;

int64_t MonotonicNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// True on the socket thread only.
thread_local bool t_socketThread = false;
// The socket thread's last send from an owner callback (monotonic ns; 0:
// none since its last poll).
thread_local int64_t t_replyDueSince = 0;
// Polls without waiting made while a reply was due (for tests).
std::atomic<uint64_t> g_spinPolls{0};

struct SocketNotice {
    SocketNotice* next;
    uint32_t      kind;
    uint32_t      context;
    const void*   value;   // send notice: the data; pending connect: unused
    uint32_t      length;  // pending connect: the first byte of the initial data
};

}  // namespace

struct SocketRecord {
    std::mutex      lock;  // send buffer and notice list
    SocketNotice*   noticeHead = nullptr;
    SocketNotice*   noticeTail = nullptr;
    uint8_t*        sendData = nullptr;
    uint32_t        sendCapacity = 0;
    uint32_t        sendCount = 0;
    uint32_t        message = 0;  // 0x8000 to 0xBFFF
    SocketOwnerProc owner = nullptr;
    uint32_t        id = 0;
    int             fd = -1;
    std::atomic<uint32_t> flags{0};
    uint8_t         recv[SOCKET_RECV_BUFFER_SIZE];
    uint32_t        held = 0;
    // Bytes read from the kernel but not yet offered: stage[stagePos,
    // stageEnd). Allocated at the first read; socket thread only.
    uint8_t*        stage = nullptr;
    uint32_t        stagePos = 0;
    uint32_t        stageEnd = 0;
    uintptr_t       userWord = 0;
    uint32_t        createError = 0;  // the socket could not be created / connected
    uint32_t        lastOfferMs = 0;
    // Set under the socket lock when the owner destroys the record. From then
    // on the socket thread calls no owner for it, and only the free command
    // queued by the destroy releases it.
    bool            destroyed = false;
};

namespace {

struct SocketEntry {
    uint32_t        id;
    int             fd;
    uint32_t        message;
    SocketRecord*   record;
    SocketOwnerProc owner;
};

enum class Cmd : uint32_t { ConnectStep, Notices, Close, Free, Stop };

struct Command {
    Cmd           kind;
    uint32_t      id;       // ConnectStep, Notices
    uint32_t      message;  // Close: message number and socket handle must both match
    int           fd;
    SocketRecord* record = nullptr;  // Free: a record its owner destroyed
};

struct SocketState {
    std::mutex               lock;  // table, thread, command queue
    std::vector<SocketEntry> table;
    std::vector<Command>     commands;
    ExeThreadHandle          thread = 0;
    int                      wake = -1;  // eventfd
    bool                     running = false;
    uint32_t                 idCounter = 0;
    uint32_t                 messageCounter = 0;
};

SocketState& State() {
    static auto* state = new SocketState;
    return *state;
}

void Wake(SocketState& s) {
    uint64_t one = 1;
    if (s.wake >= 0) (void)!write(s.wake, &one, sizeof one);
}

void Post(const Command& c) {
    SocketState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.running) return;
    s.commands.push_back(c);
    Wake(s);
}

SocketRecord* FindById(uint32_t id) {
    SocketState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    for (const SocketEntry& e : s.table)
        if (e.id == id) return e.record;
    return nullptr;
}

// Socket lock held.
void RemoveEntry(SocketState& s, SocketRecord* r) {
    for (size_t i = 0; i < s.table.size(); ++i) {
        if (s.table[i].record == r) {
            s.table[i] = s.table.back();
            s.table.pop_back();
            return;
        }
    }
}

void RemoveFromTable(SocketRecord* r) {
    SocketState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    RemoveEntry(s, r);
}

void FreeRecord(SocketRecord* r) {
    if (r->fd >= 0) close(r->fd);
    r->fd = -1;
    while (SocketNotice* n = r->noticeHead) {
        r->noticeHead = n->next;
        MemFree(n);
    }
    MemFree(r->sendData);
    MemFree(r->stage);
    delete r;
}

void AppendNotice(SocketRecord* r, SocketNotice* n) {
    n->next = nullptr;
    if (r->noticeTail) r->noticeTail->next = n;
    else r->noticeHead = n;
    r->noticeTail = n;
}

SocketNotice* PopNotice(SocketRecord* r) {
    SocketNotice* n = r->noticeHead;
    if (n) {
        r->noticeHead = n->next;
        if (!r->noticeHead) r->noticeTail = nullptr;
    }
    return n;
}

// Sends what the kernel takes now; returns bytes sent, or -1 on an error
// other than would-block.
ssize_t SendSome(int fd, const uint8_t* data, uint32_t length) {
    ssize_t n;
    do n = send(fd, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    if (n >= 0) return n;
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
}

// Appends to the send buffer, growing it in steps of 256 bytes. Record lock held.
void AppendPending(SocketRecord* r, const uint8_t* data, uint32_t length) {
    if (r->sendCount + length > r->sendCapacity) {
        uint32_t capacity = (r->sendCount + length + 255) & ~255u;
        r->sendData = static_cast<uint8_t*>(MemRealloc(r->sendData, capacity, 0, __FILE__, __LINE__));
        r->sendCapacity = capacity;
    }
    std::memcpy(r->sendData + r->sendCount, data, length);
    r->sendCount += length;
}

// Hands the send buffer to the kernel as far as it takes it now; false on a
// send error. Record lock not held.
bool SendPending(SocketRecord* r) {
    std::lock_guard<std::mutex> g(r->lock);
    if (r->sendCount == 0) return true;
    ssize_t n = SendSome(r->fd, r->sendData, r->sendCount);
    if (n < 0) return false;
    uint32_t sent = static_cast<uint32_t>(n);
    if (sent == r->sendCount) {
        MemFree(r->sendData);
        r->sendData = nullptr;
        r->sendCapacity = r->sendCount = 0;
    } else if (sent > 0) {
        std::memmove(r->sendData, r->sendData + sent, r->sendCount - sent);
        r->sendCount -= sent;
    }
    return true;
}

uint32_t SendStep(SocketRecord* r, const void* data, uint32_t length) {
    if (r->flags & FLAG_CLOSED) return 0;
    if (t_socketThread) t_replyDueSince = MonotonicNs();
    bool nudge = false;
    {
        std::lock_guard<std::mutex> g(r->lock);
        auto* p = static_cast<const uint8_t*>(data);
        uint32_t sent = 0;
        if ((r->flags & FLAG_CONNECTED) && r->sendCount == 0 && r->fd >= 0) {
            ssize_t n = SendSome(r->fd, p, length);
            if (n > 0) sent = static_cast<uint32_t>(n);
        }
        if (sent < length) {
            nudge = r->sendCount == 0;
            AppendPending(r, p + sent, length - sent);
        }
    }
    // The socket thread now has to watch for the socket becoming writable.
    if (nudge) {
        SocketState& s = State();
        std::lock_guard<std::mutex> g(s.lock);
        Wake(s);
    }
    return 1;
}

void CloseStep(SocketRecord* r);

void ShutdownAndClose(SocketRecord* r) {
    if (r->fd >= 0) shutdown(r->fd, SHUT_RDWR);
    CloseStep(r);
}

void ShutdownQuietly(SocketRecord* r) {
    if (r->fd >= 0) shutdown(r->fd, SHUT_RDWR);
}

void ConnectStep(SocketRecord* r) {
    if (r->flags & FLAG_CONNECTED) return;
    SocketNotice* notice;
    {
        std::lock_guard<std::mutex> g(r->lock);
        notice = r->noticeHead && r->noticeHead->kind == NOTICE_PENDING_CONNECT ? PopNotice(r) : nullptr;
    }
    if (!notice) return;
    uint32_t error = r->createError;
    SocketConnectRecord cr;
    std::memset(&cr, 0, sizeof cr);
    cr.context = notice->context;
    cr.firstByte = notice->length;
    if (!error) {
        int soError = 0;
        socklen_t len = sizeof soError;
        if (getsockopt(r->fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0) soError = errno;
        error = PlatSocketError(soError);
        sockaddr_in peer;
        socklen_t plen = sizeof peer;
        if (getpeername(r->fd, reinterpret_cast<sockaddr*>(&peer), &plen) == 0 && peer.sin_family == AF_INET) {
            cr.peer.family = SOCK_ADDR_FAMILY_INET;
            cr.peer.port = peer.sin_port;
            cr.peer.addr = peer.sin_addr.s_addr;
        } else if (errno == ENOTCONN && !error) {
            error = PLAT_WSAENOTCONN;
        }
    }
    MemFree(notice);
    // The owner may destroy a record whose connect is pending from any thread;
    // such a record is left alone (the free command its destroy queued
    // releases it). The check and the change of state share the socket lock
    // with the destroy.
    SocketState& s = State();
    if (error) {
        {
            std::lock_guard<std::mutex> g(s.lock);
            if (r->destroyed) return;
            RemoveEntry(s, r);
        }
        r->owner(nullptr, SOCKET_EVENT_CONNECT_FAILED, &cr, &r->userWord);
        bool destroyed;
        {
            // A destroy that came in while the owner was being called owns
            // the record now.
            std::lock_guard<std::mutex> g(s.lock);
            destroyed = r->destroyed;
        }
        if (!destroyed) FreeRecord(r);
        return;
    }
    // Connected before the owner hears of it: the owner may send, or another
    // thread may act on the socket, as soon as the event is delivered.
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (r->destroyed) return;
        r->flags |= FLAG_CONNECTED;
    }
    // The initial data goes out with the connect, before the owner hears of
    // it: an owner that refuses the connection, or a thread that shuts it
    // down as soon as it is told, would otherwise cut off the bytes the
    // connect carried (the shutdown drops what the kernel does not hold
    // yet). What the kernel does not take now waits for the socket to be
    // writable; a send error shows at the next poll and closes the socket.
    SendPending(r);
    uint32_t keep = r->owner(r, SOCKET_EVENT_CONNECTED, &cr, &r->userWord);
    if (!keep) ShutdownAndClose(r);
}

void DeliverNotices(SocketRecord* r) {
    while ((r->flags & FLAG_CONNECTED) && !(r->flags & FLAG_CLOSED)) {
        SocketNotice* n;
        {
            std::lock_guard<std::mutex> g(r->lock);
            n = PopNotice(r);
        }
        if (!n) return;
        ASSERT(n->kind == NOTICE_SEND);
        SocketNoticeRecord nr{n->context, 0, n->value, n->length, 0};
        uint32_t keep = r->owner(r, SOCKET_EVENT_SEND_NOTICE, &nr, &r->userWord);
        MemFree(n);
        if (!keep) ShutdownQuietly(r);
    }
}

void CloseStep(SocketRecord* r) {
    if (!(r->flags & FLAG_CONNECTED)) {
        ConnectStep(r);
        return;
    }
    if (r->flags & FLAG_CLOSED) return;
    DeliverNotices(r);
    RemoveFromTable(r);
    r->flags |= FLAG_CLOSED;
    r->owner(r, SOCKET_EVENT_CLOSED, nullptr, &r->userWord);  // the owner may destroy r now
}

// Offers `count` bytes at `data` to the owner: the receive buffer's held
// bytes, or (while none are held) staged bytes where they lie. What the
// owner leaves is held in the receive buffer for the next offer; false when
// the owner asked for the connection to end.
bool Deliver(SocketRecord* r, const uint8_t* data, uint32_t count) {
    SocketDataRecord dr{0, 0, data, count, 0};
    uint32_t keep = r->owner(r, SOCKET_EVENT_DATA, &dr, &r->userWord);
    const uint32_t left = dr.consumed >= count ? 0 : count - dr.consumed;
    if (left && data != r->recv)
        std::memcpy(r->recv, data + dr.consumed, left);
    else if (left && dr.consumed)
        std::memmove(r->recv, r->recv + dr.consumed, left);
    r->held = left;
    if (!keep) {
        // The owner is done with the connection: what it left is dropped,
        // staged bytes with it, so that the read reaches the end of the
        // stream and the close event.
        r->held = 0;
        r->stagePos = r->stageEnd = 0;
        ShutdownQuietly(r);
    }
    return keep != 0;
}

// Reads until the kernel has nothing more, feeding the receive buffer from
// the staging area and the staging area from the kernel only once it is
// empty. A full receive buffer is back-pressure, not a close: nothing moves
// (nor is read) until the owner consumes bytes; with reoffer the held bytes
// are offered once more without reading. The peer's close is seen only once
// every staged byte went to the owner.
// A read that returns less than it asked for emptied the stream socket, so
// the next read waits for poll() instead of being tried for a sure EAGAIN:
// bytes or a close that come in meanwhile make the socket readable again.
void ReadStep(SocketRecord* r, bool reoffer) {
    bool drained = false;
    for (;;) {
        uint32_t space = SOCKET_RECV_BUFFER_SIZE - r->held;
        if (space == 0) {
            if (!reoffer) return;
            reoffer = false;
            r->lastOfferMs = ExeTimeGetMs();
        } else {
            if (r->stagePos == r->stageEnd) {
                if (drained) return;
                if (!r->stage) r->stage = static_cast<uint8_t*>(MemAlloc(kStageSize, 0, __FILE__, __LINE__));
                ssize_t n;
                do n = recv(r->fd, r->stage, kStageSize, MSG_DONTWAIT);
                while (n < 0 && errno == EINTR);
                if (n < 0) {
                    if (errno == EAGAIN || errno == EWOULDBLOCK) return;
                    ShutdownAndClose(r);
                    return;
                }
                if (n == 0) {  // orderly close by the peer
                    ShutdownAndClose(r);
                    return;
                }
                r->stagePos = 0;
                r->stageEnd = static_cast<uint32_t>(n);
                drained = r->stageEnd < kStageSize;
            }
            uint32_t n = r->stageEnd - r->stagePos;
            if (n > space) n = space;
            const uint8_t* staged = r->stage + r->stagePos;
            r->stagePos += n;
            if (r->stagePos == r->stageEnd) r->stagePos = r->stageEnd = 0;
            if (r->held + n == SOCKET_RECV_BUFFER_SIZE) r->lastOfferMs = ExeTimeGetMs();
            if (r->held == 0) {
                // Nothing held: the staged bytes are offered where they
                // lie, and only what the owner leaves is copied.
                if (!Deliver(r, staged, n)) return;
                continue;
            }
            std::memcpy(r->recv + r->held, staged, n);
            r->held += n;
        }
        if (!Deliver(r, r->recv, r->held)) return;
    }
}

void FlushStep(SocketRecord* r) {
    if (!(r->flags & FLAG_CONNECTED) || (r->flags & FLAG_CLOSED)) return;
    if (!SendPending(r)) ShutdownAndClose(r);
}

void RunCommand(const Command& c) {
    switch (c.kind) {
    case Cmd::ConnectStep:
        if (SocketRecord* r = FindById(c.id)) ConnectStep(r);
        break;
    case Cmd::Notices:
        if (SocketRecord* r = FindById(c.id)) DeliverNotices(r);
        break;
    case Cmd::Close: {
        SocketRecord* r = nullptr;
        {
            SocketState& s = State();
            std::lock_guard<std::mutex> g(s.lock);
            for (const SocketEntry& e : s.table)
                if (e.message == c.message && e.fd == c.fd) r = e.record;
        }
        if (r) {
            ASSERT(!(r->flags & FLAG_CLOSED));
            CloseStep(r);
        }
        break;
    }
    case Cmd::Free:
        FreeRecord(c.record);
        break;
    case Cmd::Stop:
        break;
    }
}

struct Watch {
    uint32_t id;
    int      fd;
    bool     reoffer;
};

// poll() that, while a reply is due, first polls without waiting until
// something is ready or the spin time since the send has passed.
int PollSockets(std::vector<pollfd>& fds, int timeoutMs) {
    const int64_t since = t_replyDueSince;
    t_replyDueSince = 0;
    if (since) {
        const int64_t end = since + kReplySpinNs;
        do {
            g_spinPolls.fetch_add(1, std::memory_order_relaxed);
            int rc = poll(fds.data(), fds.size(), 0);
            if (rc != 0) return rc;
        } while (MonotonicNs() < end);
    }
    return poll(fds.data(), fds.size(), timeoutMs);
}

uint32_t SocketThreadMain(ThreadRecord*) {
    t_socketThread = true;
    SocketState& s = State();
    std::vector<pollfd> fds;
    std::vector<Watch> watches;
    std::vector<Command> commands;
    for (;;) {
        fds.clear();
        watches.clear();
        bool anyPaused = false;
        uint32_t now = ExeTimeGetMs();
        {
            std::lock_guard<std::mutex> g(s.lock);
            fds.push_back({s.wake, POLLIN, 0});
            for (const SocketEntry& e : s.table) {
                SocketRecord* r = e.record;
                if (r->fd < 0 || r->createError) continue;
                short events = 0;
                bool reoffer = false;
                if (!(r->flags & FLAG_CONNECTED)) {
                    events = POLLOUT;
                } else {
                    if (r->held < SOCKET_RECV_BUFFER_SIZE) events |= POLLIN;
                    else {
                        anyPaused = true;
                        reoffer = static_cast<int32_t>(now - r->lastOfferMs) >= kReofferMs;
                    }
                    std::lock_guard<std::mutex> rg(r->lock);
                    if (r->sendCount) events |= POLLOUT;
                }
                if (events == 0 && !reoffer) continue;
                // A paused socket with nothing to send is left out: its
                // hang-up would otherwise wake the poll at once.
                fds.push_back({events ? e.fd : -1, events, 0});
                watches.push_back({e.id, e.fd, reoffer});
            }
        }
        int rc = PollSockets(fds, anyPaused ? kReofferMs : -1);
        if (rc < 0 && errno != EINTR) LogMsgA(LOG_LEVEL_ERROR, "poll() failed %#x", PlatSocketError(errno));
        if (fds[0].revents & POLLIN) {
            uint64_t count;
            (void)!read(s.wake, &count, sizeof count);
        }
        {
            std::lock_guard<std::mutex> g(s.lock);
            commands.swap(s.commands);
        }
        bool stop = false;
        for (const Command& c : commands) {
            if (c.kind == Cmd::Stop) stop = true;
            else RunCommand(c);
        }
        commands.clear();
        if (stop) break;
        for (size_t i = 0; i < watches.size(); ++i) {
            short re = fds[i + 1].revents;
            if (!re && !watches[i].reoffer) continue;
            SocketRecord* r = FindById(watches[i].id);
            if (!r || r->fd != watches[i].fd || (r->flags & FLAG_CLOSED)) continue;
            if (!(r->flags & FLAG_CONNECTED)) {
                if (re) ConnectStep(r);
                continue;
            }
            if (watches[i].reoffer || (re & (POLLIN | POLLHUP | POLLERR))) {
                ReadStep(r, watches[i].reoffer);
                r = FindById(watches[i].id);
                if (!r) continue;
            }
            if (re & POLLOUT) FlushStep(r);
        }
    }
    return 0;
}

void EnsureThread(SocketState& s) {
    // Caller holds the socket lock.
    if (s.running) return;
    if (s.wake < 0) s.wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (s.wake < 0) ExeFatal("eventfd %#x", PlatSocketError(errno));
    s.running = true;
    s.thread = ExeThreadCreate(SocketThreadMain, 0, u"W9xSock");
}

}  // namespace

void PosixSocketInit() {
    // A peer that went away must give a send error, not end the process.
    signal(SIGPIPE, SIG_IGN);
}

uint32_t PosixSocketConnect(uint32_t* outId, const SockAddr* addr, SocketOwnerProc owner, uint32_t connectContext,
                            const void* initialData, uint32_t initialLength, uint32_t sendBufferSize,
                            uint32_t recvBufferSize) {
    SocketState& s = State();
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    uint32_t createError = fd < 0 ? PlatSocketError(errno) : 0;
    if (fd >= 0) {
        int v;
        if (sendBufferSize) {
            v = static_cast<int>(sendBufferSize);
            setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &v, sizeof v);
        }
        if (recvBufferSize) {
            v = static_cast<int>(recvBufferSize);
            setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &v, sizeof v);
        }
    }
    auto* r = new SocketRecord;
    r->owner = owner;
    r->fd = fd;
    auto* notice = static_cast<SocketNotice*>(MemAlloc(sizeof(SocketNotice), MEM_FLAG_ZERO, __FILE__, __LINE__));
    notice->kind = NOTICE_PENDING_CONNECT;
    notice->context = connectContext;
    notice->length = initialLength ? static_cast<const uint8_t*>(initialData)[0] : 0;
    AppendNotice(r, notice);
    if (initialLength) SendStep(r, initialData, initialLength);  // not connected: all of it waits

    uint32_t result = createError;
    if (fd >= 0) {
        sockaddr_in sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sin_family = AF_INET;
        sa.sin_port = addr->port;
        sa.sin_addr.s_addr = addr->addr;
        int rc;
        do rc = connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        while (rc < 0 && errno == EINTR);
        result = rc == 0 ? 0 : PlatSocketError(errno);
        if (result && result != PLAT_WSAEWOULDBLOCK) createError = result;
    }
    if (createError) {
        LogMsgA(LOG_LEVEL_ERROR, "Socket connect failed %#x", createError);
        r->createError = createError;
    }
    std::lock_guard<std::mutex> g(s.lock);
    EnsureThread(s);
    if (++s.idCounter == 0) s.idCounter = 1;
    r->id = *outId = s.idCounter;
    r->message = 0x8000u | (s.messageCounter++ & 0x3FFFu);
    s.table.push_back({r->id, r->fd, r->message, r, owner});
    // A socket that could not be created or connected still reports to its
    // owner, as event 0 on the socket thread.
    if (createError) s.commands.push_back({Cmd::ConnectStep, r->id, 0, -1});
    Wake(s);
    return result;
}

void PosixSocketDisconnect(SocketOwnerProc owner, uint32_t id) {
    SocketState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.running) return;
    for (const SocketEntry& e : s.table)
        if (id ? e.id == id : e.owner == owner) s.commands.push_back({Cmd::ConnectStep, e.id, 0, -1});
    Wake(s);
}

uint32_t PosixSocketSend(SocketRecord* record, const void* data, uint32_t length) {
    return SendStep(record, data, length);
}

uint32_t PosixSocketSendNotify(SocketRecord* record, const void* data, uint32_t length, uint32_t context) {
    if (!SendStep(record, data, length)) return 0;
    ASSERT(!(record->flags & FLAG_CLOSED));
    auto* n = static_cast<SocketNotice*>(MemAlloc(sizeof(SocketNotice), MEM_FLAG_ZERO, __FILE__, __LINE__));
    n->kind = NOTICE_SEND;
    n->context = context;
    n->value = data;
    n->length = length;
    {
        std::lock_guard<std::mutex> g(record->lock);
        AppendNotice(record, n);
    }
    Post({Cmd::Notices, record->id, 0, -1});
    return 1;
}

void PosixSocketShutdown(SocketRecord* record, uint32_t notify) {
    if (record->fd < 0) return;
    shutdown(record->fd, SHUT_RDWR);
    if (notify) Post({Cmd::Close, 0, record->message, record->fd});
}

void PosixSocketDestroy(SocketRecord* record) {
    SocketState& s = State();
    {
        std::lock_guard<std::mutex> g(s.lock);
        // A connected socket is destroyed only after its close event.
        ASSERT(!((record->flags & FLAG_CONNECTED) && !(record->flags & FLAG_CLOSED)));
        RemoveEntry(s, record);
        record->destroyed = true;
        // While the socket thread runs it may be working on this record (a
        // pending connect), so it is the one that frees it.
        if (s.running) {
            s.commands.push_back({Cmd::Free, 0, 0, -1, record});
            Wake(s);
            return;
        }
    }
    FreeRecord(record);
}

void PosixSocketSetNotifyProc() { EdAssertFail("SocketSetNotifyProc", __FILE__, __LINE__); }

void PosixSocketSetNagle(SocketRecord* record, uint32_t on) {
    int noDelay = on ? 0 : 1;
    if (record->fd >= 0) setsockopt(record->fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
}

void PosixSocketStop() {
    SocketState& s = State();
    std::unique_lock<std::mutex> g(s.lock);
    if (s.running) {
        s.commands.push_back({Cmd::Stop, 0, 0, -1});
        Wake(s);
    }
    ExeThreadHandle thread = s.thread;
    s.thread = 0;
    g.unlock();
    if (thread) {
        ExeWaitThreadHandle(thread);
    }
    g.lock();
    s.running = false;
    // Records destroyed after the thread took its last commands.
    for (const Command& c : s.commands)
        if (c.kind == Cmd::Free) FreeRecord(c.record);
    s.commands.clear();
    if (s.wake >= 0) {
        close(s.wake);
        s.wake = -1;
    }
}

SocketRecord* PosixSocketFind(uint32_t id) { return FindById(id); }

uint64_t PosixSocketSpinPolls() { return g_spinPolls.load(std::memory_order_relaxed); }

uint32_t ExeSocketGetId(const SocketRecord* record) { return record->id; }
