// The loopback test server: an accept thread and one thread per connection,
// all with poll-bounded waits, so a script never blocks past its time.
#include "Tools/Servers/TestServer/TestServer.h"
#include "Base/Crypt/GcRandom.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

namespace ts {

const char* KindName(Kind kind) {
    switch (kind) {
    case Kind::Login: return "login";
    case Kind::Game: return "game";
    case Kind::File: return "file";
    default: return "unknown";
    }
}

// ---------------------------------------------------------------- scripts

namespace {

bool ParseHex(std::istringstream& in, std::vector<uint8_t>* out) {
    std::string all, w;
    while (in >> w) all += w;
    if (all.size() % 2) return false;
    for (size_t i = 0; i < all.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = all.substr(i, 2);
        unsigned long v = std::strtoul(pair.c_str(), &end, 16);
        if (*end) return false;
        out->push_back(uint8_t(v));
    }
    return true;
}

}  // namespace

bool ParseScript(const std::string& text, Script* out, std::string* error) {
    *out = Script{};
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream in(line);
        std::string op;
        if (!(in >> op)) continue;
        Step s{};
        bool ok = true;
        auto number32 = [&](uint32_t* v) {
            long long n = -1;
            ok = bool(in >> n) && n >= 0 && n <= 600000;
            *v = uint32_t(n);
        };
        if (op == "handshake" || op == "handshake-trickle") {
            s.op = op == "handshake" ? Step::Handshake : Step::HandshakeTrickle;
            ok = ParseHex(in, &s.bytes) && (s.bytes.empty() || s.bytes.size() == 20);
        } else if (op == "read-public") {
            s.op = Step::ReadPublic;
        } else if (op == "expect") {
            s.op = Step::Expect;
            ok = ParseHex(in, &s.bytes) && !s.bytes.empty();
        } else if (op == "skip") {
            s.op = Step::Skip;
            number32(&s.count);
        } else if (op == "send" || op == "send-raw" || op == "trickle") {
            s.op = op == "send" ? Step::Send : op == "send-raw" ? Step::SendRaw : Step::Trickle;
            ok = ParseHex(in, &s.bytes) && !s.bytes.empty();
        } else if (op == "close") {
            s.op = Step::Close;
        } else if (op == "expect-close") {
            s.op = Step::ExpectClose;
        } else if (op == "stall") {
            s.op = Step::Stall;
        } else if (op == "pause") {
            s.op = Step::Pause;
            number32(&s.count);
        } else if (op == "step-timeout" || op == "total-timeout") {
            uint32_t v = 0;
            number32(&v);
            if (ok && v) (op == "step-timeout" ? out->stepTimeoutMs : out->totalTimeoutMs) = v;
            else ok = false;
            if (ok) continue;
        } else {
            ok = false;
        }
        if (!ok) {
            if (error) *error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
            return false;
        }
        out->steps.push_back(std::move(s));
        if (out->steps.size() > TS_MAX_STEPS) {
            if (error) *error = "more than " + std::to_string(TS_MAX_STEPS) + " steps";
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- connections

struct Conn::State {
    int                     fd = -1;
    Kind                    kind = Kind::Unknown;
    std::atomic<bool>*      stopping = nullptr;
    std::mutex*             lock = nullptr;  // guards record
    ConnRecord*             record = nullptr;
    std::condition_variable* changed = nullptr;
    bool                    ciphered = false;
    MsgCipher               in{}, out{};
    uint32_t                messageTimeoutMs = 5000;
};

namespace {

using Clock = std::chrono::steady_clock;

int Remaining(Clock::time_point end) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return ms < 0 ? 0 : int(ms);
}

// Appends to a recorded stream up to its cap.
void Keep(std::vector<uint8_t>& v, const uint8_t* p, size_t n) {
    if (v.size() < TS_RECORD_MAX) v.insert(v.end(), p, p + std::min(n, size_t(TS_RECORD_MAX) - v.size()));
}

// The bytes from the client (caller holds the lock); deciphers them in place.
void KeepIn(Conn::State* s, uint8_t* p, size_t n);

}  // namespace

Kind Conn::Type() const { return s_->kind; }
bool Conn::Stopping() const { return s_->stopping->load(); }
int Conn::Socket() const { return s_->fd; }

bool Conn::Read(uint8_t* out, size_t n, uint32_t ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    size_t got = 0;
    // Bytes already there are taken at once; the socket is polled only when
    // it has none.
    bool empty = false;
    while (got < n) {
        if (s_->stopping->load()) return false;
        if (empty) {
            pollfd p{s_->fd, POLLIN, 0};
            const int wait = Remaining(end);
            if (poll(&p, 1, wait < 50 ? wait : 50) < 0) return false;
            if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) {
                if (!wait) return false;
                continue;
            }
        }
        ssize_t r = recv(s_->fd, out + got, n - got, empty ? 0 : MSG_DONTWAIT);
        if (r < 0 && !empty && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            empty = true;
            continue;
        }
        empty = false;
        if (r <= 0) return false;
        {
            std::lock_guard<std::mutex> g(*s_->lock);
            KeepIn(s_, out + got, size_t(r));
        }
        got += size_t(r);
    }
    return true;
}

int Conn::ReadSome(uint8_t* out, size_t n, uint32_t ms) {
    // Bytes already there are taken at once; the socket is polled only when
    // it has none.
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (s_->stopping->load()) return -1;
        ssize_t r;
        do r = recv(s_->fd, out, n, MSG_DONTWAIT);
        while (r < 0 && errno == EINTR);
        if (r > 0) {
            std::lock_guard<std::mutex> g(*s_->lock);
            KeepIn(s_, out, size_t(r));
            return int(r);
        }
        if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return -1;
        pollfd p{s_->fd, POLLIN, 0};
        const int wait = Remaining(end);
        if (poll(&p, 1, wait < 50 ? wait : 50) < 0) return -1;
        if (!(p.revents & (POLLIN | POLLHUP | POLLERR)) && !wait) return 0;
    }
}

std::vector<uint8_t> Conn::Preamble() const {
    std::lock_guard<std::mutex> g(*s_->lock);
    return s_->record->preamble;
}

bool Conn::Write(const uint8_t* data, size_t n, bool raw, uint32_t trickleGapMs) {
    // Only bytes that go through the cipher need a copy; the others are
    // sent from where the caller has them.
    std::vector<uint8_t> enciphered;
    const uint8_t* wire = data;
    {
        std::lock_guard<std::mutex> g(*s_->lock);
        if (!raw) Keep(s_->record->plainOut, data, n);
        if (s_->ciphered && !raw) {
            enciphered.assign(data, data + n);
            MsgCipherApply(&s_->out, uint32_t(n), enciphered.data(), enciphered.data());
            wire = enciphered.data();
        }
    }
    const size_t piece = trickleGapMs ? 1 : n;
    size_t put = 0;
    const auto end = Clock::now() + std::chrono::seconds(10);
    // The socket is tried first; only when it has no room does the write
    // wait for it to become writable.
    bool full = false;
    while (put < n) {
        if (s_->stopping->load()) return false;
        if (full) {
            pollfd p{s_->fd, POLLOUT, 0};
            if (poll(&p, 1, 50) < 0) return false;
            if (!(p.revents & POLLOUT)) {
                if (p.revents & (POLLHUP | POLLERR) || !Remaining(end)) return false;
                continue;
            }
        }
        const size_t len = std::min(piece, n - put);
        ssize_t w = send(s_->fd, wire + put, len, MSG_NOSIGNAL | (full ? 0 : MSG_DONTWAIT));
        if (w < 0 && !full && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            full = true;
            continue;
        }
        full = false;
        if (w <= 0) return false;
        {
            std::lock_guard<std::mutex> g(*s_->lock);
            Keep(s_->record->wireOut, wire + put, size_t(w));
            s_->record->bytesOut += uint64_t(w);
        }
        put += size_t(w);
        if (trickleGapMs && put < n) {
            // A slow peer: the next byte after a pause, so the client sees
            // every byte in a piece of its own.
            pollfd none{-1, 0, 0};
            poll(&none, 0, int(trickleGapMs));
        }
    }
    return true;
}

namespace {
void KeepIn(Conn::State* s, uint8_t* p, size_t n) {
    Keep(s->record->wireIn, p, n);
    s->record->bytesIn += n;
    if (s->ciphered) MsgCipherApply(&s->in, uint32_t(n), p, p);
    Keep(s->record->plainIn, p, n);
}
}  // namespace

uint64_t Conn::Flood(const std::vector<uint8_t>& block, uint64_t total, uint32_t stallMs, bool* stalled) {
    *stalled = false;
    uint64_t sent = 0;
    if (block.empty() || block.size() > TS_FLOOD_BLOCK_MAX) return 0;
    while (sent < total && !s_->stopping->load()) {
        // Room for one segment is there whenever the socket polls writable,
        // so a block never waits on a full pipe half-sent, and the stream
        // always ends after a whole block.
        pollfd p{s_->fd, POLLOUT, 0};
        const int rc = poll(&p, 1, int(stallMs));
        if (rc == 0) {
            *stalled = true;
            break;
        }
        if (rc < 0 || (p.revents & (POLLHUP | POLLERR))) break;
        if (!Write(block.data(), block.size())) break;
        sent += block.size();
    }
    return sent;
}

uint32_t Conn::MessageTimeoutMs() const { return s_->messageTimeoutMs; }

bool Conn::ReadPublic(std::vector<uint8_t>* pub, uint32_t ms, std::string* why) {
    uint8_t head[2];
    if (!Read(head, 2, ms)) return *why = "no control message 0", false;
    if (head[0] != 0 || head[1] < 2) return *why = "bad control message 0 header", false;
    pub->assign(head[1] - 2u, 0);
    if (!pub->empty() && !Read(pub->data(), pub->size(), ms)) return *why = "control message 0 cut short", false;
    std::lock_guard<std::mutex> g(*s_->lock);
    s_->record->control0.assign(head, head + 2);
    s_->record->control0.insert(s_->record->control0.end(), pub->begin(), pub->end());
    return true;
}

bool Conn::Handshake(const uint8_t* seed, bool trickle, uint32_t ms, std::string* why) {
    std::vector<uint8_t> pub;
    if (!ReadPublic(&pub, ms, why)) return false;
    uint8_t secret[20];
    if (!ServerSecret(pub.data(), uint32_t(pub.size()), secret))
        return *why = "key agreement refused: the client's public value is outside 2 .. p - 2", false;
    uint8_t s[20];
    if (seed) std::memcpy(s, seed, 20);
    else GcRandomPoolMix(20, s);
    uint8_t msg[22] = {1, 22};
    std::memcpy(msg + 2, s, 20);
    {
        std::lock_guard<std::mutex> g(*s_->lock);
        s_->record->control1.assign(msg, msg + 22);
    }
    if (!Write(msg, 22, true, trickle ? 1 : 0)) return *why = "cannot send control message 1", false;
    uint8_t key[20];
    for (int i = 0; i < 20; ++i) key[i] = s[i] ^ secret[i];
    std::lock_guard<std::mutex> g(*s_->lock);
    MsgCipherInit(&s_->in, 20, key);
    s_->out = s_->in;
    s_->ciphered = true;
    return true;
}

bool Conn::WaitClosed(uint32_t ms, bool read) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    // A peer that does not read sees the client's close only once the
    // bytes queued ahead of the FIN are gone: when the pipe is full, the FIN
    // cannot arrive. So a stalled connection starts reading again once the
    // waiting bytes have stopped growing for a while (the client is blocked
    // on the full pipe, or done), and then waits for the close as usual.
    int queued = -1;
    auto steadySince = Clock::now();
    for (;;) {
        if (s_->stopping->load()) return false;
        pollfd p{s_->fd, short(read ? POLLIN : POLLRDHUP), 0};
        const int wait = Remaining(end);
        if (poll(&p, 1, wait < 50 ? wait : 50) < 0) return false;
        if (p.revents & (POLLHUP | POLLERR | POLLRDHUP) && !read) return true;
        if (!read) {
            int now = 0;
            if (ioctl(s_->fd, FIONREAD, &now) < 0) return false;
            if (now != queued) {
                queued = now;
                steadySince = Clock::now();
            } else if (now > 0 && Clock::now() - steadySince > std::chrono::milliseconds(200)) {
                read = true;
            }
        }
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            uint8_t buf[4096];
            ssize_t r = recv(s_->fd, buf, sizeof buf, 0);
            if (r <= 0) return true;
            std::lock_guard<std::mutex> g(*s_->lock);
            KeepIn(s_, buf, size_t(r));
            continue;
        }
        if (!wait) return false;
    }
}

void Conn::Close() {
    if (s_->fd >= 0) shutdown(s_->fd, SHUT_RDWR);
}

// ---------------------------------------------------------------- server

class Server {
public:
    std::mutex                          lock;
    std::condition_variable             changed;
    std::atomic<bool>                   stopping{false};
    std::atomic<uint32_t>               messageTimeout{5000};
    int                                 listener = -1;
    uint16_t                            port = 0;
    std::thread                         acceptor;
    // Per connection index: its thread until joined, its socket until the
    // connection ends, its record until released.
    size_t                              accepted = 0;
    std::map<size_t, std::thread>       workers;
    std::vector<size_t>                 finishedThreads;  // to be joined
    std::map<size_t, std::unique_ptr<ConnRecord>> records;
    std::deque<size_t>                  finishedRecords;  // oldest first
    std::map<size_t, int>               fds;
    std::map<Kind, std::deque<Script>>  scripts;
    std::map<Kind, Handler>             handlers;

    // Joins the threads of connections that ended.
    void Reap() {
        std::vector<std::thread> done;
        {
            std::lock_guard<std::mutex> g(lock);
            for (size_t index : finishedThreads) {
                auto it = workers.find(index);
                if (it == workers.end()) continue;
                done.push_back(std::move(it->second));
                workers.erase(it);
            }
            finishedThreads.clear();
        }
        if (done.empty()) return;
        for (auto& t : done) t.join();
        std::lock_guard<std::mutex> g(lock);
        changed.notify_all();
    }

    void Accept() {
        while (!stopping.load()) {
            Reap();
            pollfd p{listener, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            std::lock_guard<std::mutex> g(lock);
            const size_t index = accepted++;
            records[index] = std::make_unique<ConnRecord>();
            fds[index] = fd;
            workers.emplace(index, std::thread([this, fd, index] { Run(fd, index); }));
            changed.notify_all();
        }
    }

    void Finish(size_t index, const std::string& result) {
        std::lock_guard<std::mutex> g(lock);
        records[index]->done = true;
        records[index]->result = result.empty() ? "ok" : result;
        finishedRecords.push_back(index);
        while (finishedRecords.size() > TS_KEPT_RECORDS) {
            records.erase(finishedRecords.front());
            finishedRecords.pop_front();
        }
        finishedThreads.push_back(index);
        changed.notify_all();
    }

    void Run(int fd, size_t index) {
        Conn::State st;
        st.fd = fd;
        st.stopping = &stopping;
        st.lock = &lock;
        st.messageTimeoutMs = messageTimeout.load();
        {
            std::lock_guard<std::mutex> g(lock);
            st.record = records[index].get();
        }
        st.changed = &changed;
        Conn conn(&st);
        const uint32_t wait = st.messageTimeoutMs;
        // The first bytes tell the kind: 00 04 login (16-byte preamble),
        // 00 05 game (64 bytes), 01 file (21 bytes); the preamble must arrive
        // whole within the message time.
        const auto end = Clock::now() + std::chrono::milliseconds(wait);
        uint8_t first[2];
        std::vector<uint8_t> pre;
        std::string result;
        if (!conn.Read(first, 1, wait)) {
            result = "no preamble";
        } else if (first[0] == 1) {
            st.kind = Kind::File;
            pre.assign(21, 0);
            pre[0] = 1;
            if (!conn.Read(pre.data() + 1, 20, uint32_t(Remaining(end)))) result = "file preamble cut short";
        } else if (first[0] == 0 && conn.Read(first + 1, 1, uint32_t(Remaining(end))) &&
                   (first[1] == 4 || first[1] == 5)) {
            st.kind = first[1] == 4 ? Kind::Login : Kind::Game;
            pre.assign(first[1] == 4 ? 16 : 64, 0);
            pre[0] = 0;
            pre[1] = first[1];
            if (!conn.Read(pre.data() + 2, pre.size() - 2, uint32_t(Remaining(end)))) result = "preamble cut short";
        } else {
            result = "unknown preamble";
        }
        Script script;
        bool haveScript = false;
        Handler handler;
        {
            std::lock_guard<std::mutex> g(lock);
            st.record->kind = st.kind;
            st.record->preamble = pre;
            auto& q = scripts[st.kind];
            if (!q.empty()) {
                script = std::move(q.front());
                q.pop_front();
                haveScript = true;
            } else if (handlers.count(st.kind)) {
                handler = handlers[st.kind];
            }
        }
        if (result.empty()) {
            if (haveScript) result = RunScript(conn, script);
            else if (handler) result = handler(conn);
            else result = std::string("nothing to run for a ") + KindName(st.kind) + " connection";
        }
        {
            std::lock_guard<std::mutex> g(lock);
            shutdown(fd, SHUT_RDWR);
            close(fd);
            fds.erase(index);
        }
        Finish(index, result);
    }

    std::string RunScript(Conn& conn, const Script& script) {
        const auto end = Clock::now() + std::chrono::milliseconds(script.totalTimeoutMs);
        int n = 0;
        for (const Step& s : script.steps) {
            ++n;
            const uint32_t ms = std::min<uint32_t>(script.stepTimeoutMs, uint32_t(Remaining(end)));
            const std::string at = "step " + std::to_string(n) + ": ";
            std::string why;
            switch (s.op) {
            case Step::Handshake:
            case Step::HandshakeTrickle:
                if (!conn.Handshake(s.bytes.empty() ? nullptr : s.bytes.data(), s.op == Step::HandshakeTrickle, ms,
                                    &why))
                    return at + why;
                break;
            case Step::ReadPublic: {
                std::vector<uint8_t> pub;
                if (!conn.ReadPublic(&pub, ms, &why)) return at + why;
                break;
            }
            case Step::Expect: {
                std::vector<uint8_t> got(s.bytes.size());
                if (!conn.Read(got.data(), got.size(), ms)) return at + "expected bytes did not arrive";
                if (got != s.bytes) return at + "unexpected bytes";
                break;
            }
            case Step::Skip: {
                std::vector<uint8_t> got(s.count);
                if (!conn.Read(got.data(), got.size(), ms)) return at + "bytes did not arrive";
                break;
            }
            case Step::Send:
            case Step::SendRaw:
            case Step::Trickle:
                if (!conn.Write(s.bytes.data(), s.bytes.size(), s.op == Step::SendRaw,
                                s.op == Step::Trickle ? script.trickleGapMs : 0))
                    return at + "cannot send";
                break;
            case Step::Close: conn.Close(); return "";
            case Step::ExpectClose:
                if (!conn.WaitClosed(ms, true)) return at + "the client did not close";
                break;
            case Step::Stall:
                if (!conn.WaitClosed(uint32_t(Remaining(end)), false)) return at + "the client did not close";
                break;
            case Step::Pause: {
                pollfd none{-1, 0, 0};
                poll(&none, 0, int(std::min<uint32_t>(s.count, uint32_t(Remaining(end)))));
                break;
            }
            }
            if (!Remaining(end)) return at + "out of time";
        }
        return "";
    }
};

TestServer::TestServer() : impl_(new Server) {}
TestServer::~TestServer() { Stop(); }

bool TestServer::Start(uint16_t port, uint32_t address) {
    if ((address >> 24) != 127) return false;  // loopback only
    Server& s = *impl_;
    s.listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s.listener < 0) return false;
    int one = 1;
    setsockopt(s.listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(address);
    socklen_t len = sizeof sa;
    if (bind(s.listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(s.listener, 16) != 0 ||
        getsockname(s.listener, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
        close(s.listener);
        s.listener = -1;
        return false;
    }
    s.port = ntohs(sa.sin_port);
    s.acceptor = std::thread([&s] { s.Accept(); });
    return true;
}

uint16_t TestServer::Port() const { return impl_->port; }

void TestServer::Stop() {
    Server& s = *impl_;
    if (s.listener < 0) return;
    s.stopping = true;
    if (s.acceptor.joinable()) s.acceptor.join();
    std::map<size_t, std::thread> workers;
    {
        std::lock_guard<std::mutex> g(s.lock);
        workers.swap(s.workers);
        s.finishedThreads.clear();
        for (const auto& f : s.fds) shutdown(f.second, SHUT_RDWR);
    }
    for (auto& t : workers) t.second.join();  // each closes its own socket
    close(s.listener);
    s.listener = -1;
}

void TestServer::QueueScript(Kind kind, Script script) {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->scripts[kind].push_back(std::move(script));
}

void TestServer::SetHandler(Kind kind, Handler handler) {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->handlers[kind] = std::move(handler);
}

void TestServer::SetMessageTimeout(uint32_t ms) { impl_->messageTimeout = ms; }
uint32_t TestServer::MessageTimeout() const { return impl_->messageTimeout.load(); }

size_t TestServer::ConnectionCount() {
    std::lock_guard<std::mutex> g(impl_->lock);
    return impl_->accepted;
}

bool TestServer::WaitConnections(size_t n, uint32_t ms) {
    std::unique_lock<std::mutex> g(impl_->lock);
    return impl_->changed.wait_for(g, std::chrono::milliseconds(ms), [&] { return impl_->accepted >= n; });
}

bool TestServer::WaitDone(size_t index, uint32_t ms) {
    Server& s = *impl_;
    std::unique_lock<std::mutex> g(s.lock);
    return s.changed.wait_for(g, std::chrono::milliseconds(ms), [&] {
        if (index >= s.accepted) return false;
        auto it = s.records.find(index);
        return it == s.records.end() || it->second->done;
    });
}

ConnRecord TestServer::Record(size_t index) {
    Server& s = *impl_;
    std::lock_guard<std::mutex> g(s.lock);
    if (index >= s.accepted) return ConnRecord{};
    auto it = s.records.find(index);
    if (it != s.records.end()) return *it->second;
    ConnRecord gone;
    gone.done = gone.released = true;
    gone.result = "released";
    return gone;
}

size_t TestServer::LiveConnections() {
    std::lock_guard<std::mutex> g(impl_->lock);
    return impl_->workers.size();
}

bool TestServer::WaitLive(size_t atMost, uint32_t ms) {
    std::unique_lock<std::mutex> g(impl_->lock);
    return impl_->changed.wait_for(g, std::chrono::milliseconds(ms), [&] { return impl_->workers.size() <= atMost; });
}

}  // namespace ts
