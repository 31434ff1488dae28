// Loopback throughput through the socket layer (owner callbacks on the
// "W9xSock" thread, send queueing) against a plain blocking socket pair, in
// both directions, 127.0.0.1 only.
#include "Base/Exe/ExeAddr.h"
#include "Base/Exe/ExeSocket.h"

#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kTransfer = 8u << 20;  // bytes per iteration
constexpr size_t kChunk = 16384;

int Listen(uint16_t* port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    listen(fd, 4);
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    *port = ntohs(sa.sin_port);
    return fd;
}

void ReadAll(int fd, size_t n) {
    static thread_local std::vector<char> buf(1 << 16);
    while (n) {
        ssize_t got = recv(fd, buf.data(), std::min(buf.size(), n), 0);
        if (got <= 0) return;
        n -= static_cast<size_t>(got);
    }
}

void WriteAll(int fd, const char* data, size_t n) {
    while (n) {
        ssize_t put = send(fd, data, n, MSG_NOSIGNAL);
        if (put <= 0) return;
        data += put;
        n -= static_cast<size_t>(put);
    }
}

// The layer's client end.
struct LayerClient {
    std::mutex m;
    std::condition_variable cv;
    SocketRecord* record = nullptr;
    bool closed = false;
    std::atomic<size_t> received{0};
};

LayerClient* s_client;

uint32_t Owner(SocketRecord* record, uint32_t event, void* er, uintptr_t*) {
    LayerClient* c = s_client;
    if (event == SOCKET_EVENT_DATA) {
        auto* d = static_cast<SocketDataRecord*>(er);
        d->consumed = d->count;
        c->received += d->count;
        return 1;
    }
    std::lock_guard<std::mutex> g(c->m);
    if (event == SOCKET_EVENT_CONNECTED) c->record = record;
    if (event == SOCKET_EVENT_CLOSED || event == SOCKET_EVENT_CONNECT_FAILED) c->closed = true;
    c->cv.notify_all();
    return 1;
}

// A connected pair: the layer's socket and the accepted plain socket.
struct LayerPair {
    LayerClient client;
    int peer = -1;

    LayerPair() {
        s_client = &client;
        uint16_t port;
        int listener = Listen(&port);
        SockAddr addr{};
        addr.family = SOCK_ADDR_FAMILY_INET;
        addr.port = htons(port);
        addr.addr = htonl(INADDR_LOOPBACK);
        uint32_t id;
        ExeSocketConnect(&id, &addr, Owner, 0, 0, nullptr, 0, 0, 0, 0, 0);
        peer = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        close(listener);
        std::unique_lock<std::mutex> g(client.m);
        client.cv.wait(g, [this] { return client.record != nullptr || client.closed; });
    }
    ~LayerPair() {
        if (client.record) {
            ExeSocketShutdown(client.record, 1);
            std::unique_lock<std::mutex> g(client.m);
            client.cv.wait(g, [this] { return client.closed; });
            g.unlock();
            ExeSocketClose(client.record);
        }
        close(peer);
    }
};

struct PlainPair {
    int a = -1, b = -1;
    PlainPair() {
        uint16_t port;
        int listener = Listen(&port);
        a = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(a, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        b = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        close(listener);
    }
    ~PlainPair() {
        close(a);
        close(b);
    }
};

const std::vector<char>& Payload() {
    static std::vector<char> data(kTransfer, 'v');
    return data;
}

void BM_LayerSend(benchmark::State& state) {
    LayerPair pair;
    const char* data = Payload().data();
    for (auto _ : state) {
        std::thread reader([&] { ReadAll(pair.peer, kTransfer); });
        for (size_t i = 0; i < kTransfer; i += kChunk) ExeSocketSend(pair.client.record, data + i, kChunk);
        reader.join();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTransfer));
}

void BM_PlainSend(benchmark::State& state) {
    PlainPair pair;
    const char* data = Payload().data();
    for (auto _ : state) {
        std::thread reader([&] { ReadAll(pair.b, kTransfer); });
        for (size_t i = 0; i < kTransfer; i += kChunk) WriteAll(pair.a, data + i, kChunk);
        reader.join();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTransfer));
}

void BM_LayerReceive(benchmark::State& state) {
    LayerPair pair;
    const char* data = Payload().data();
    for (auto _ : state) {
        size_t target = pair.client.received + kTransfer;
        WriteAll(pair.peer, data, kTransfer);
        while (pair.client.received < target) std::this_thread::yield();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTransfer));
}

void BM_PlainReceive(benchmark::State& state) {
    PlainPair pair;
    const char* data = Payload().data();
    for (auto _ : state) {
        // The reader takes at most the layer's 2920 bytes per call, as the
        // layer's receive buffer does.
        std::thread reader([&] {
            std::vector<char> buf(2920);
            size_t n = kTransfer;
            while (n) {
                ssize_t got = recv(pair.a, buf.data(), std::min(buf.size(), n), 0);
                if (got <= 0) return;
                n -= static_cast<size_t>(got);
            }
        });
        WriteAll(pair.b, data, kTransfer);
        reader.join();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTransfer));
}

}  // namespace

BENCHMARK(BM_LayerSend)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSend)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerReceive)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReceive)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
