// The socket layer against the kernel: loopback pairs on 127.0.0.1 only.
#include "Base/Exe/ExeAddr.h"
#include "Base/Exe/ExeSocket.h"
#include "ExeTestSupport.h"
#include "Platform/Posix/PosixSocket.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <string>
#include <dirent.h>
#include <random>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Open socket descriptors of this process.
size_t SocketDescriptors() {
    size_t n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d)) {
            char link[64];
            std::string path = std::string("/proc/self/fd/") + e->d_name;
            ssize_t len = readlink(path.c_str(), link, sizeof link - 1);
            if (len > 0 && std::string(link, size_t(len)).rfind("socket:", 0) == 0) ++n;
        }
        closedir(d);
    }
    return n;
}

// A plain blocking listener on 127.0.0.1, port chosen by the kernel.
class Listener {
public:
    explicit Listener(int backlog = 8, int recvBuffer = 0) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (recvBuffer) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &recvBuffer, sizeof recvBuffer);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        listen(fd_, backlog);
        socklen_t len = sizeof sa;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
        port_ = ntohs(sa.sin_port);
    }
    ~Listener() {
        if (fd_ >= 0) close(fd_);
    }
    uint16_t Port() const { return port_; }
    SockAddr Addr() const {
        SockAddr a{};
        a.family = SOCK_ADDR_FAMILY_INET;
        a.port = htons(port_);
        a.addr = htonl(INADDR_LOOPBACK);
        return a;
    }
    // Accepts one connection within 5 s; -1 otherwise.
    int Accept() {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 5000) != 1) return -1;
        return accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    }
    void Close() {
        close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
    uint16_t port_ = 0;
};

// Reads exactly n bytes within 10 s.
std::string ReadExactly(int fd, size_t n) {
    std::string out;
    char buf[65536];
    while (out.size() < n) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10000) != 1) break;
        ssize_t got = recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
        if (got <= 0) break;
        out.append(buf, static_cast<size_t>(got));
    }
    return out;
}

void WriteAll(int fd, const std::string& s) {
    size_t put = 0;
    while (put < s.size()) {
        ssize_t n = send(fd, s.data() + put, s.size() - put, MSG_NOSIGNAL);
        if (n <= 0) return;
        put += static_cast<size_t>(n);
    }
}

std::string Pattern(size_t n) {
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('A' + (i * 7 + i / 251) % 26);
    return s;
}

// One client socket's view of its owner callbacks.
struct Client {
    std::mutex m;
    std::condition_variable cv;
    std::vector<uint32_t> events;
    std::string received;
    std::vector<std::string> deliveries;  // held bytes at each data event
    std::vector<uint32_t> notices;
    SocketRecord* record = nullptr;
    SockAddr peer{};
    uint32_t firstByte = 0;
    uint32_t keepOnConnect = 1;
    bool shutdownOnConnect = false;      // shut down while the connect is reported
    uint32_t consumeLimit = 0xFFFFFFFF;  // bytes consumed per data event
    int holdUntilFullOffers = 0;         // consume nothing until this many full offers
    bool endOnFull = false;              // answer a full buffer with 0
    std::string answer;                  // sent from each data callback while set
    int fullOffers = 0;
    std::thread::id callbackThread;
    bool mixedThreads = false;

    bool WaitEvent(uint32_t ev, int ms = 5000) {
        std::unique_lock<std::mutex> g(m);
        return cv.wait_for(g, std::chrono::milliseconds(ms), [&] {
            for (uint32_t e : events)
                if (e == ev) return true;
            return false;
        });
    }
    bool WaitReceived(size_t n, int ms = 10000) {
        std::unique_lock<std::mutex> g(m);
        return cv.wait_for(g, std::chrono::milliseconds(ms), [&] { return received.size() >= n; });
    }
    std::vector<uint32_t> Events() {
        std::lock_guard<std::mutex> g(m);
        return events;
    }
};

Client* s_clients[8];

uint32_t Owner(SocketRecord* record, uint32_t event, void* er, uintptr_t* user) {
    Client* c;
    if (event == SOCKET_EVENT_CONNECT_FAILED || event == SOCKET_EVENT_CONNECTED) {
        auto* cr = static_cast<SocketConnectRecord*>(er);
        c = s_clients[cr->context];
        *user = reinterpret_cast<uintptr_t>(c);
        c->peer = cr->peer;
        c->firstByte = cr->firstByte;
        if (event == SOCKET_EVENT_CONNECT_FAILED && record) c->mixedThreads = true;  // must be null
    } else {
        c = reinterpret_cast<Client*>(*user);
    }
    uint32_t result = 1;
    std::lock_guard<std::mutex> g(c->m);
    if (c->callbackThread == std::thread::id()) c->callbackThread = std::this_thread::get_id();
    else if (c->callbackThread != std::this_thread::get_id()) c->mixedThreads = true;
    c->events.push_back(event);
    if (event == SOCKET_EVENT_CONNECTED) {
        c->record = record;
        result = c->keepOnConnect;
        if (c->shutdownOnConnect) ExeSocketShutdown(record, 1);
    } else if (event == SOCKET_EVENT_DATA) {
        auto* d = static_cast<SocketDataRecord*>(er);
        c->deliveries.emplace_back(reinterpret_cast<const char*>(d->data), d->count);
        if (d->count == SOCKET_RECV_BUFFER_SIZE) ++c->fullOffers;
        uint32_t take = std::min(d->count, c->consumeLimit);
        if (c->fullOffers < c->holdUntilFullOffers) take = 0;
        c->received.append(reinterpret_cast<const char*>(d->data), take);
        d->consumed = take;
        if (!c->answer.empty()) ExeSocketSend(record, c->answer.data(), static_cast<uint32_t>(c->answer.size()));
        if (c->endOnFull && d->count == SOCKET_RECV_BUFFER_SIZE) {
            d->consumed = 0;
            result = 0;
        }
    } else if (event == SOCKET_EVENT_SEND_NOTICE) {
        auto* n = static_cast<SocketNoticeRecord*>(er);
        c->notices.push_back(n->context);
        c->notices.push_back(n->length);
    }
    c->cv.notify_all();
    return result;
}

class ExeSocketTest : public testing::Test {
protected:
    void TearDown() override {
        for (auto& c : clients_) {
            if (c->record && c->WaitEvent(SOCKET_EVENT_CLOSED, 5000)) ExeSocketClose(c->record);
        }
        for (auto& p : s_clients) p = nullptr;
    }
    // Starts a connect; returns the client and its id.
    Client* Connect(const SockAddr& addr, const std::string& initial = "", uint32_t sendBuffer = 0,
                    uint32_t* result = nullptr, uint32_t keepOnConnect = 1, bool shutdownOnConnect = false) {
        clients_.push_back(std::make_unique<Client>());
        Client* c = clients_.back().get();
        c->keepOnConnect = keepOnConnect;
        c->shutdownOnConnect = shutdownOnConnect;
        uint32_t index = static_cast<uint32_t>(clients_.size() - 1);
        s_clients[index] = c;
        uint32_t id = 0;
        uint32_t r = ExeSocketConnect(&id, &addr, Owner, 0, index, initial.empty() ? nullptr : initial.data(),
                                      static_cast<uint32_t>(initial.size()), 0, 0, sendBuffer, 0);
        EXPECT_NE(id, 0u);
        if (result) *result = r;
        return c;
    }
    std::vector<std::unique_ptr<Client>> clients_;
};

}  // namespace

TEST_F(ExeSocketTest, InitialDataGoesOutFirstAndTheWholeLifeIsReportedOnTheSocketThread) {
    Listener server;
    const std::string initial = Pattern(21);
    Client* c = Connect(server.Addr(), initial);
    int peer = server.Accept();
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(c->WaitEvent(SOCKET_EVENT_CONNECTED));
    EXPECT_EQ(c->firstByte, static_cast<uint8_t>(initial[0]));
    EXPECT_EQ(ExeAddrGetPort(&c->peer), server.Port());
    EXPECT_EQ(ntohl(c->peer.addr), INADDR_LOOPBACK);
    EXPECT_EQ(ExeSocketSend(c->record, "later", 5), 1u);
    EXPECT_EQ(ReadExactly(peer, 26), initial + "later");

    WriteAll(peer, "hello");
    ASSERT_TRUE(c->WaitReceived(5));
    close(peer);  // orderly close by the peer
    ASSERT_TRUE(c->WaitEvent(SOCKET_EVENT_CLOSED));
    EXPECT_EQ(c->received, "hello");
    auto ev = c->Events();
    EXPECT_EQ(ev.front(), SOCKET_EVENT_CONNECTED);
    EXPECT_EQ(ev.back(), SOCKET_EVENT_CLOSED);
    EXPECT_FALSE(c->mixedThreads);
    EXPECT_NE(c->callbackThread, std::this_thread::get_id());
    EXPECT_EQ(ExeSocketSend(c->record, "x", 1), 0u);  // closed
}

TEST_F(ExeSocketTest, OnlyAnAnswerFromADataCallbackMakesTheSocketThreadPollForTheReply) {
    Listener server;
    Client* c = Connect(server.Addr());
    int peer = server.Accept();
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(c->WaitEvent(SOCKET_EVENT_CONNECTED));
    const uint64_t start = PosixSocketSpinPolls();
    // Bytes taken without an answer, and a send from another thread: no
    // reply is due on the socket thread, which only ever blocks.
    WriteAll(peer, "news");
    ASSERT_TRUE(c->WaitReceived(4));
    EXPECT_EQ(ExeSocketSend(c->record, "hi", 2), 1u);
    EXPECT_EQ(ReadExactly(peer, 2), "hi");
    WriteAll(peer, "more");
    ASSERT_TRUE(c->WaitReceived(8));
    EXPECT_EQ(PosixSocketSpinPolls(), start);

    // An answer sent from the data callback: the thread polls for the reply
    // without waiting before it blocks again.
    {
        std::lock_guard<std::mutex> g(c->m);
        c->answer = "ack";
    }
    WriteAll(peer, "ping");
    EXPECT_EQ(ReadExactly(peer, 3), "ack");
    {
        std::lock_guard<std::mutex> g(c->m);
        c->answer.clear();
    }
    WriteAll(peer, "pong");
    ASSERT_TRUE(c->WaitReceived(16));
    // The reply may be read before the thread next polls (it reads on until
    // the socket is empty), so the spin comes at that poll.
    ASSERT_TRUE(WaitFor([&] { return PosixSocketSpinPolls() > start; }));

    // Bytes that arrive end a spin still running; after them no reply is
    // due, and bytes taken without an answer start no spin.
    WriteAll(peer, "calm");
    ASSERT_TRUE(c->WaitReceived(20));
    const uint64_t settled = PosixSocketSpinPolls();
    WriteAll(peer, "idle");
    ASSERT_TRUE(c->WaitReceived(24));
    EXPECT_EQ(PosixSocketSpinPolls(), settled);
    EXPECT_EQ(c->received, "newsmorepingpongcalmidle");
    close(peer);
}

TEST_F(ExeSocketTest, RefusedConnectIsEventZeroWithoutARecord) {
    Listener server;
    SockAddr addr = server.Addr();
    server.Close();  // nothing listens on that port now
    uint32_t result = 0;
    Client* c = Connect(addr, "", 0, &result);
    ASSERT_TRUE(c->WaitEvent(SOCKET_EVENT_CONNECT_FAILED));
    EXPECT_TRUE(result == 10035u || result == 10061u) << result;
    EXPECT_EQ(c->Events(), std::vector<uint32_t>{SOCKET_EVENT_CONNECT_FAILED});
    EXPECT_EQ(c->record, nullptr);
    EXPECT_FALSE(c->mixedThreads);
}

TEST_F(ExeSocketTest, PeerResetAndHalfCloseBothEndInTheCloseEvent) {
    Listener server;
    Client* reset = Connect(server.Addr());
    Client* half = Connect(server.Addr());
    int a = server.Accept();
    int b = server.Accept();
    ASSERT_TRUE(a >= 0 && b >= 0);
    ASSERT_TRUE(reset->WaitEvent(SOCKET_EVENT_CONNECTED));
    ASSERT_TRUE(half->WaitEvent(SOCKET_EVENT_CONNECTED));
    // Accept order may differ from connect order; either way one client is
    // reset and the other half-closed.
    linger lg{1, 0};
    setsockopt(a, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    WriteAll(b, "tail");
    shutdown(b, SHUT_WR);  // half-close: data, then end of stream
    close(a);              // reset
    ASSERT_TRUE(reset->WaitEvent(SOCKET_EVENT_CLOSED));
    ASSERT_TRUE(half->WaitEvent(SOCKET_EVENT_CLOSED));
    // The half-closed one saw the data before its close.
    EXPECT_EQ(reset->received + half->received, "tail");
    close(b);
}

TEST_F(ExeSocketTest, UnconsumedBytesStayAndTheNextReadAppendsBehindThem) {
    Listener server;
    Client* c = Connect(server.Addr());
    c->consumeLimit = 2;
    int peer = server.Accept();
    ASSERT_TRUE(c->WaitEvent(SOCKET_EVENT_CONNECTED));
    WriteAll(peer, "abcd");
    ASSERT_TRUE(c->WaitReceived(2));
    WriteAll(peer, "efgh");
    ASSERT_TRUE(c->WaitReceived(4));
    {
        std::lock_guard<std::mutex> g(c->m);
        ASSERT_GE(c->deliveries.size(), 2u);
        EXPECT_EQ(c->deliveries[0], "abcd");
        EXPECT_EQ(c->deliveries[1], "cdefgh");
        EXPECT_EQ(c->received, "abcd");
    }
    ExeSocketShutdown(c->record, 1);
    ASSERT_TRUE(c->WaitEvent(SOCKET_EVENT_CLOSED));
    close(peer);
}

TEST_F(ExeSocketTest, APeerThatDoesNotReadGetsEverythingInOrderLater) {
    Listener server(8, 16384);
    Client* c = Connect(server.Addr(), "", 16384);
    int peer = server.Accept();
    ASSERT_TRUE(c->WaitEvent(SOCKET_EVENT_CONNECTED));
    const std::string data = Pattern(3 << 20);
    for (size_t i = 0; i < data.size(); i += 65536)
        ASSERT_EQ(ExeSocketSend(c->record, data.data() + i, 65536), 1u);  // queued, never blocks
    // The peer's receive buffer fills while it does not read; the rest of
    // the 3 MB waits in the socket layer.
    ASSERT_TRUE(WaitFor([&] {
        int unread = 0;
        return ioctl(peer, FIONREAD, &unread) == 0 && unread >= 8192;
    }));
    static const char tailNote[] = "notice";
    ASSERT_EQ(ExeSocketSendNotify(c->record, tailNote, 6, 77), 1u);
    std::string got = ReadExactly(peer, data.size() + 6);
    ASSERT_EQ(got.size(), data.size() + 6);
    EXPECT_TRUE(got.compare(0, data.size(), data) == 0);
    EXPECT_EQ(got.substr(data.size()), "notice");
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> g(c->m);
        return c->notices.size() == 2;
    }));
    EXPECT_EQ(c->notices, (std::vector<uint32_t>{77, 6}));
    ExeSocketShutdown(c->record, 1);
    ASSERT_TRUE(c->WaitEvent(SOCKET_EVENT_CLOSED));
    close(peer);
}

TEST_F(ExeSocketTest, AFullReceiveBufferIsBackPressureNotAClose) {
    Listener server;
    Client* c = Connect(server.Addr());
    c->holdUntilFullOffers = 3;  // consume nothing while the buffer is full, for a while
    int peer = server.Accept();
    ASSERT_TRUE(c->WaitEvent(SOCKET_EVENT_CONNECTED));
    const std::string data = Pattern(100000);
    std::thread writer([&] { WriteAll(peer, data); });
    ASSERT_TRUE(c->WaitReceived(data.size()));
    writer.join();
    EXPECT_EQ(c->received, data);
    {
        std::lock_guard<std::mutex> g(c->m);
        EXPECT_GE(c->fullOffers, 3);
        for (uint32_t e : c->events) EXPECT_NE(e, SOCKET_EVENT_CLOSED);
    }
    close(peer);
    ASSERT_TRUE(c->WaitEvent(SOCKET_EVENT_CLOSED));
}

TEST_F(ExeSocketTest, AnOwnerThatEndsOnAFullBufferStillGetsTheCloseEvent) {
    Listener server;
    Client* c = Connect(server.Addr());
    c->holdUntilFullOffers = 1 << 30;
    c->endOnFull = true;
    int peer = server.Accept();
    ASSERT_TRUE(c->WaitEvent(SOCKET_EVENT_CONNECTED));
    WriteAll(peer, Pattern(SOCKET_RECV_BUFFER_SIZE + 100));
    ASSERT_TRUE(c->WaitEvent(SOCKET_EVENT_CLOSED));
    close(peer);
}

// The kernel is read in pieces larger than the receive buffer; the owner
// still sees the stream through the buffer: no delivery holds more than it
// does, each starts with what the one before left unconsumed, and the bytes
// arrive whole and in order, the peer's close only after the last of them,
// also when the buffer sat full for a while with read bytes waiting behind it.
TEST_F(ExeSocketTest, LargeWritesReachTheOwnerThroughTheReceiveBufferInOrder) {
    struct Case {
        const char* name;
        size_t      bytes;
        uint32_t    consumeLimit;  // per delivery
        int         holdFullOffers;
    };
    const Case cases[] = {
        {"one large write, consumed whole", 200000, 0xFFFFFFFF, 0},
        {"consumed a little at a time", 30000, 1000, 0},
        {"buffer full while read bytes wait", 150000, 0xFFFFFFFF, 3},
        {"buffer full, then consumed in odd pieces", 60000, 701, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Listener server;
        Client* c = Connect(server.Addr());
        c->consumeLimit = k.consumeLimit;
        c->holdUntilFullOffers = k.holdFullOffers;
        int peer = server.Accept();
        ASSERT_GE(peer, 0);
        ASSERT_TRUE(c->WaitEvent(SOCKET_EVENT_CONNECTED));
        const std::string data = Pattern(k.bytes);
        WriteAll(peer, data);
        close(peer);  // the end of the stream is in the kernel right behind the data
        ASSERT_TRUE(c->WaitEvent(SOCKET_EVENT_CLOSED, 10000));
        std::lock_guard<std::mutex> g(c->m);
        EXPECT_EQ(c->events.back(), SOCKET_EVENT_CLOSED);
        EXPECT_GE(c->fullOffers, k.holdFullOffers);
        ASSERT_FALSE(c->deliveries.empty());
        int fullSeen = 0;
        std::string left;  // what the last delivery left unconsumed
        for (size_t i = 0; i < c->deliveries.size(); ++i) {
            const std::string& d = c->deliveries[i];
            ASSERT_LE(d.size(), SOCKET_RECV_BUFFER_SIZE) << "delivery " << i;
            // Something new, unless the full buffer is offered again.
            ASSERT_TRUE(d.size() > left.size() || d.size() == SOCKET_RECV_BUFFER_SIZE) << "delivery " << i;
            ASSERT_EQ(d.compare(0, left.size(), left), 0) << "delivery " << i;
            if (d.size() == SOCKET_RECV_BUFFER_SIZE) ++fullSeen;
            size_t take = std::min<size_t>(d.size(), k.consumeLimit);
            if (fullSeen < k.holdFullOffers) take = 0;
            left = d.substr(take);
        }
        // At the end of the stream what the owner left in the buffer goes
        // with the connection; every byte before it was consumed, in order.
        EXPECT_EQ(c->received.size() + left.size(), data.size());
        EXPECT_TRUE(c->received + left == data);
    }
}

// The socket thread reads the kernel in pieces of 64 KiB and goes back to
// poll() after a read that returned less. Bytes that come in after such a
// read, a read that fills the piece exactly, and a close right behind the
// last bytes must all still be seen: every byte in order, then the close.
TEST_F(ExeSocketTest, EveryPieceOfTheStreamAndTheCloseBehindItAreRead) {
    struct Case {
        const char*         name;
        std::vector<size_t> pieces;  // written one after another
        bool                waitEach;  // each piece received before the next is written
    };
    const Case cases[] = {
        {"pieces of exactly the read size, each received first", {65536, 65536, 1}, true},
        {"one byte either side of the read size", {65535, 65537, 1, 65536}, true},
        {"small pieces received one by one", {1, 2, 3, 4000, 1}, true},
        {"many small pieces written while the thread reads", std::vector<size_t>(400, 173), false},
        {"pieces of the read size written while the thread reads", {65536, 65536, 65536, 7}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Listener server;
        Client* c = Connect(server.Addr());
        int peer = server.Accept();
        ASSERT_GE(peer, 0);
        ASSERT_TRUE(c->WaitEvent(SOCKET_EVENT_CONNECTED));
        size_t total = 0;
        for (size_t n : k.pieces) total += n;
        const std::string data = Pattern(total);
        size_t at = 0;
        for (size_t n : k.pieces) {
            WriteAll(peer, data.substr(at, n));
            at += n;
            if (k.waitEach) {
                ASSERT_TRUE(c->WaitReceived(at));
            }
        }
        close(peer);  // right behind the last piece
        ASSERT_TRUE(c->WaitEvent(SOCKET_EVENT_CLOSED, 10000));
        std::lock_guard<std::mutex> g(c->m);
        EXPECT_EQ(c->events.back(), SOCKET_EVENT_CLOSED);
        EXPECT_EQ(c->received.size(), data.size());
        EXPECT_TRUE(c->received == data);
    }
}

TEST_F(ExeSocketTest, RefusingTheConnectionClosesAtOnceBeforeAnyData) {
    Listener server;
    Client* c = Connect(server.Addr(), "", 0, nullptr, 0);
    int peer = server.Accept();
    WriteAll(peer, "early");
    ASSERT_TRUE(c->WaitEvent(SOCKET_EVENT_CLOSED));
    EXPECT_EQ(c->Events(), (std::vector<uint32_t>{SOCKET_EVENT_CONNECTED, SOCKET_EVENT_CLOSED}));
    close(peer);
}

// The bytes a connect carries are on their way before the owner hears of
// the connect: ending the connection at once, by refusing it or by a
// shutdown from a thread that was just told (here the owner itself, the
// earliest such a thread can act), must not cut them off.
TEST_F(ExeSocketTest, TheInitialDataGoesOutEvenWhenTheConnectionEndsAsSoonAsItIsReported) {
    struct Case {
        const char* how;
        uint32_t keepOnConnect;
        bool shutdownOnConnect;
    };
    for (const Case& k : {Case{"refused", 0, false}, Case{"shut down", 1, true}}) {
        SCOPED_TRACE(k.how);
        Listener server;
        const std::string initial = Pattern(64);
        Client* c = Connect(server.Addr(), initial, 0, nullptr, k.keepOnConnect, k.shutdownOnConnect);
        int peer = server.Accept();
        ASSERT_GE(peer, 0);
        // All of it, then the end of the stream.
        EXPECT_EQ(ReadExactly(peer, initial.size() + 1), initial);
        ASSERT_TRUE(c->WaitEvent(SOCKET_EVENT_CLOSED));
        EXPECT_EQ(c->Events(), (std::vector<uint32_t>{SOCKET_EVENT_CONNECTED, SOCKET_EVENT_CLOSED}));
        close(peer);
    }
}

// Runs in a process of its own: in a process that ran other tests first, a
// descriptor those tests left to other threads could be closed between
// taking the last free one and creating the socket, and the socket would
// then be made.
TEST_F(ExeSocketTest, ASocketThatCannotBeCreatedStillReportsToItsOwner) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto scenario = [&]() -> std::string {
        Listener server;
        SockAddr addr = server.Addr();
        server.Close();
        const size_t sockets = SocketDescriptors();
        Client* warm = Connect(addr);  // the socket thread and its eventfd exist now
        if (!warm->WaitEvent(SOCKET_EVENT_CONNECT_FAILED)) return "the first connect did not fail";
        // Its descriptor is closed after the event.
        if (!WaitFor([&] { return SocketDescriptors() <= sockets; })) return "the first socket stayed open";
        rlimit old;
        getrlimit(RLIMIT_NOFILE, &old);
        int lowest = dup(0);
        close(lowest);
        rlimit tight = old;
        tight.rlim_cur = static_cast<rlim_t>(lowest);  // every descriptor below is taken
        if (setrlimit(RLIMIT_NOFILE, &tight) != 0) return "setrlimit failed";
        std::vector<int> fillers;
        for (int f; (f = dup(0)) >= 0;) fillers.push_back(f);
        uint32_t result = 0;
        Client* c = Connect(addr, "", 0, &result);
        for (int f : fillers) close(f);
        setrlimit(RLIMIT_NOFILE, &old);
        if (result != 10024u) return "connect gave " + std::to_string(result) + ", not 10024 (too many open sockets)";
        if (!c->WaitEvent(SOCKET_EVENT_CONNECT_FAILED)) return "no connect-failed event";
        if (c->Events() != std::vector<uint32_t>{SOCKET_EVENT_CONNECT_FAILED}) return "events other than connect-failed";
        return "";
    };
    EXPECT_EXIT(
        {
            const std::string fault = scenario();
            std::fprintf(stderr, "%s\n", fault.empty() ? "socket refused as expected" : fault.c_str());
            std::fflush(stderr);
            _exit(fault.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "socket refused as expected");
    GTEST_FLAG_SET(death_test_style, style);
}

namespace {

// A listener whose accept queue is full: connects to it stay pending.
class FullListener {
public:
    FullListener() : listener_(0) {
        for (int i = 0; i < 3; ++i) {
            int f = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_port = htons(listener_.Port());
            sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            connect(f, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
            fillers_.push_back(f);
        }
        // Waits for the handshakes the backlog takes: those connects finish.
        for (int f : fillers_) {
            pollfd p{f, POLLOUT, 0};
            poll(&p, 1, 100);
        }
    }
    ~FullListener() {
        for (int f : fillers_) close(f);
    }
    SockAddr Addr() const { return listener_.Addr(); }

private:
    Listener listener_;
    std::vector<int> fillers_;
};

}  // namespace

TEST_F(ExeSocketTest, DisconnectAbortsPendingConnectsOfTheOwnerOnly) {
    FullListener full;
    Listener open;
    Client* live = Connect(open.Addr());
    int peer = open.Accept();
    ASSERT_TRUE(live->WaitEvent(SOCKET_EVENT_CONNECTED));
    Client* pending = Connect(full.Addr());
    if (pending->WaitEvent(SOCKET_EVENT_CONNECTED, 200)) {
        close(peer);
        ExeSocketShutdown(live->record, 1);
        ExeSocketShutdown(pending->record, 1);
        GTEST_SKIP() << "the kernel completed the handshake at once";
    }
    ExeSocketDisconnect(Owner, 0);
    ASSERT_TRUE(pending->WaitEvent(SOCKET_EVENT_CONNECT_FAILED));
    // The socket thread handles commands in order: had the disconnect touched
    // the live socket, its event would come before the close asked for now.
    ExeSocketShutdown(live->record, 1);
    ASSERT_TRUE(live->WaitEvent(SOCKET_EVENT_CLOSED));
    EXPECT_EQ(live->Events(), (std::vector<uint32_t>{SOCKET_EVENT_CONNECTED, SOCKET_EVENT_CLOSED}));
    close(peer);
}

TEST_F(ExeSocketTest, DestroyingAConnectedSocketBeforeItsCloseIsFatal) {
    EXE_DEATH_TEST_RERUNS();
    Listener server;
    EXPECT_EXIT(
        {
            Client* c = Connect(server.Addr());
            c->WaitEvent(SOCKET_EVENT_CONNECTED);
            ExeSocketClose(c->record);
        },
        testing::ExitedWithCode(1), "Assertion: !\\(\\(record->flags & FLAG_CONNECTED\\) && !\\(record->flags & FLAG_CLOSED\\)\\)");
}

namespace {

// What the owner of one racing socket heard.
struct RaceSlot {
    std::mutex m;
    int failed = 0;  // event 0
    int other = 0;   // any other event
    bool destroyed = false;
};

std::vector<RaceSlot>* s_race;
std::atomic<int> s_raceStray{0};  // events other than 0 and 1

uint32_t RaceOwner(SocketRecord*, uint32_t event, void* er, uintptr_t* user) {
    if (event != SOCKET_EVENT_CONNECT_FAILED && event != SOCKET_EVENT_CONNECTED) {
        ++s_raceStray;
        return 0;
    }
    RaceSlot& slot = (*s_race)[static_cast<SocketConnectRecord*>(er)->context];
    *user = reinterpret_cast<uintptr_t>(&slot);  // the user word lives in the socket record
    std::lock_guard<std::mutex> g(slot.m);
    if (event == SOCKET_EVENT_CONNECT_FAILED) ++slot.failed;
    else ++slot.other;
    return 0;
}

size_t OpenDescriptors() {
    size_t n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}


void SpinFor(std::chrono::nanoseconds d) {
    auto end = std::chrono::steady_clock::now() + d;
    while (std::chrono::steady_clock::now() < end) {
    }
}

}  // namespace

// An owner may destroy a socket whose connect is still pending, from any
// thread, while the socket thread is settling that very connect: a
// handshake that cannot finish (full accept queue) aborted by a disconnect,
// and a refused port. Every socket ends exactly once, either destroyed by its
// owner or reported as event 0 and ended by the layer, and nothing is left
// behind: no table entry, no descriptor.
TEST(ExeSocketRace, PendingConnectsDestroyedWhileTheSocketThreadSettlesThem) {
    FullListener full;
    Listener gone;
    const SockAddr refused = gone.Addr();
    gone.Close();
    const SockAddr pending = full.Addr();

    constexpr uint32_t kRounds = 1000;
    std::vector<RaceSlot> slots(2 * kRounds + 1);
    s_race = &slots;
    // Warm up: the socket thread runs and its eventfd is open before the count.
    uint32_t warmId = 0;
    const size_t sockets = SocketDescriptors();
    ExeSocketConnect(&warmId, &refused, RaceOwner, 0, 2 * kRounds, nullptr, 0, 0, 0, 0, 0);
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> g(slots[2 * kRounds].m);
        return slots[2 * kRounds].failed == 1;
    }));
    ASSERT_TRUE(WaitFor([&] { return PosixSocketFind(warmId) == nullptr; }));
    // Its descriptor is closed after the event.
    ASSERT_TRUE(WaitFor([&] { return SocketDescriptors() <= sockets; }));  // earlier tests of the process may close theirs meanwhile
    const size_t baseline = OpenDescriptors();

    // The destroying thread picks up each round's records at once and
    // destroys them after a random short delay, so that its destroy lands at
    // every point of the socket thread's work on them. The slot lock keeps it
    // from destroying a socket whose failure the owner has already heard of:
    // the layer ends those itself.
    std::atomic<int> handoff{0};  // 0 idle, 1 records ready, 2 stop
    SocketRecord* records[2] = {};
    uint32_t round = 0;
    std::thread destroyer([&] {
        std::minstd_rand rng(12345);
        for (;;) {
            int h;
            while ((h = handoff.load(std::memory_order_acquire)) == 0) {
            }
            if (h == 2) return;
            SpinFor(std::chrono::nanoseconds(rng() % 40000));
            for (uint32_t k = 0; k < 2; ++k) {
                if (!records[k]) continue;
                RaceSlot& slot = slots[2 * round + k];
                std::lock_guard<std::mutex> g(slot.m);
                if (slot.failed) continue;
                ExeSocketClose(records[k]);
                slot.destroyed = true;
            }
            handoff.store(0, std::memory_order_release);
        }
    });

    std::vector<uint32_t> ids;
    for (round = 0; round < kRounds; ++round) {
        uint32_t idPending = 0, idRefused = 0;
        ExeSocketConnect(&idPending, &pending, RaceOwner, 0, 2 * round, nullptr, 0, 0, 0, 0, 0);
        ExeSocketConnect(&idRefused, &refused, RaceOwner, 0, 2 * round + 1, nullptr, 0, 0, 0, 0, 0);
        ids.push_back(idPending);
        ids.push_back(idRefused);
        records[0] = PosixSocketFind(idPending);
        records[1] = PosixSocketFind(idRefused);
        handoff.store(1, std::memory_order_release);
        ExeSocketDisconnect(RaceOwner, idPending);
        while (handoff.load(std::memory_order_acquire) != 0) {
        }
    }
    handoff.store(2, std::memory_order_release);
    destroyer.join();

    // A socket that was not destroyed is settled by the layer as event 0.
    ASSERT_TRUE(WaitFor([&] {
        for (RaceSlot& slot : slots) {
            std::lock_guard<std::mutex> g(slot.m);
            if (!slot.destroyed && slot.failed == 0) return false;
        }
        return true;
    }));
    uint32_t destroyed = 0;
    for (size_t i = 0; i < slots.size(); ++i) {
        std::lock_guard<std::mutex> g(slots[i].m);
        EXPECT_LE(slots[i].failed, 1) << "socket " << i;
        EXPECT_EQ(slots[i].other, 0) << "socket " << i;
        destroyed += slots[i].destroyed;
    }
    EXPECT_EQ(s_raceStray.load(), 0);
    EXPECT_GT(destroyed, 0u);
    for (uint32_t id : ids) EXPECT_EQ(PosixSocketFind(id), nullptr) << "id " << id;
    EXPECT_TRUE(WaitFor([&] { return OpenDescriptors() == baseline; })) << OpenDescriptors() << " vs " << baseline;
    s_race = nullptr;
}

// Destroying pending sockets around a stop of the socket thread: one just
// before the stop, one after it. Both are released, with their descriptors,
// by the time each call returns, and neither owner hears anything.
TEST(ExeSocketRace, SocketsDestroyedAroundAStopLeaveNothingBehind) {
    FullListener full;
    const SockAddr addr = full.Addr();
    PosixSocketStop();  // a known state: no socket thread, no eventfd
    const size_t baseline = OpenDescriptors();
    s_raceStray = 0;
    std::vector<RaceSlot> slots(2);
    s_race = &slots;
    uint32_t ids[2] = {};
    for (uint32_t k = 0; k < 2; ++k) ExeSocketConnect(&ids[k], &addr, RaceOwner, 0, k, nullptr, 0, 0, 0, 0, 0);
    SocketRecord* before = PosixSocketFind(ids[0]);
    SocketRecord* after = PosixSocketFind(ids[1]);
    ASSERT_TRUE(before && after);
    ExeSocketClose(before);
    PosixSocketStop();
    EXPECT_EQ(OpenDescriptors(), baseline + 1);  // only the other socket is left
    EXPECT_EQ(PosixSocketFind(ids[0]), nullptr);
    ExeSocketClose(after);
    EXPECT_EQ(OpenDescriptors(), baseline);
    EXPECT_EQ(PosixSocketFind(ids[1]), nullptr);
    for (RaceSlot& slot : slots) EXPECT_EQ(slot.failed + slot.other, 0);
    EXPECT_EQ(s_raceStray.load(), 0);
    s_race = nullptr;
}
