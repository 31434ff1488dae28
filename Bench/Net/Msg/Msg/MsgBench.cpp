// The message codec, the key agreement and an encrypted connection, each
// next to its peer in the same run:
// - decoding mixed traffic fed in random-sized pieces, against memcpy of the
//   same pieces (the bound) and protobuf's parse of an equivalent schema;
//   heap allocations per message after warm-up are counted by the memory
//   front and reported (they must be 0);
// - one connection's key agreement (two 512-bit modular exponentiations and
//   the exponent draw) against two OpenSSL BN_mod_exp calls;
// - encrypted bytes through a TCP pair on 127.0.0.1 (encode, cipher, send;
//   receive, decipher, decode) against the same bytes sent plain, the two
//   taking turns.
#include <benchmark/benchmark.h>
#include <openssl/bn.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "Base/rtl/Mem.h"
#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgConn.h"
#include "Net/Msg/MsgDeploy.h"
#include "Net/Msg/MsgDesc.h"
#ifdef VY_BENCH_PROTOBUF
#include "MsgBench.pb.h"
#endif

namespace {

// The id under which Register files the tables and by which the codec and connection benchmarks
// find them.
constexpr uint32_t kChannel = 0x90;

// A description is the message code followed by one word per field. The lengths given in Register
// (2, 4, 3, 3, 5) count the code too, so adding a field here means raising the number there in
// both tables.
const uint32_t kPing[] = {1, MsgField(MSG_FIELD_U32, 0)};
const uint32_t kMove[] = {2, MsgField(MSG_FIELD_U32, 0), MsgField(MSG_FIELD_BYTES12, 0), MsgField(MSG_FIELD_SMALL, 2)};
const uint32_t kChat[] = {3, MsgField(MSG_FIELD_STRING, 64, 1), MsgField(MSG_FIELD_U32, 0)};
// The count says how many bytes are in use, up to 1024. The record in memory still has room for
// all 1024, as Mixed builds it.
const uint32_t kBlob[] = {4, MsgField(MSG_FIELD_COUNT, 1024), MsgField(MSG_FIELD_VAR, 0)};
// The two fields after the group word describe one item, a slot and an id. Up to 16 items are in
// use, and the record in memory holds all 16.
const uint32_t kInv[] = {5, MsgField(MSG_FIELD_U32, 0), MsgField(MSG_FIELD_GROUP, 16), MsgField(MSG_FIELD_SMALL, 1),
                         MsgField(MSG_FIELD_U32, 0)};

// Messages handed to Count since the last reset. CodecDecode clears it before each round and
// compares it with the number encoded.
uint64_t g_decoded;
int Count(const void*, void*) {
    ++g_decoded;
    return 1;
}

// The function-local static runs the registration once however often this is called. Each user
// calls it, directly or through Mixed, so a run filtered down to one benchmark still finds the
// channel.
void Register() {
    static bool done = [] {
        const MsgSendEntry send[] = {{kPing, 2}, {kMove, 4}, {kChat, 3}, {kBlob, 3}, {kInv, 5}};
        const MsgRecvEntry recv[] = {{kPing, 2, Count}, {kMove, 4, Count}, {kChat, 3, Count}, {kBlob, 3, Count},
                                     {kInv, 5, Count}};
        MsgChannelRegister(kChannel, 0, send, 5, recv, 5);
        return true;
    }();
    (void)done;
}

// The output callback for the encoder. The user pointer is the vector to grow, so it has to
// outlive the MsgOut that carries it.
void Append(void* user, const void* data, uint32_t n) {
    auto* v = static_cast<std::vector<uint8_t>*>(user);
    v->insert(v->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n);
}

// A stream of mixed messages, the same content in both codecs.
struct Traffic {
    // At least 1 MiB of encoded messages. It goes over by part of the last message, since messages
    // are added whole.
    std::vector<uint8_t>  wire;
    std::vector<uint32_t> pieces;  // random piece lengths covering the wire
    // What a full decode or parse of the traffic must count.
    uint64_t              messages = 0;
    std::vector<uint8_t>  pbWire;  // length-prefixed protobuf envelopes
};

// Builds the traffic once, from a fixed seed, so every benchmark in a run, and every run, sees the
// same messages and the same cuts. Each round draws a message, lays it out as the in-memory record
// the encoder reads, encodes it onto the wire, and stores the same values as a protobuf envelope.
const Traffic& Mixed() {
    static Traffic t = [] {
        Register();
        Traffic t;
        std::mt19937 rng(7);
        MsgChannel* ch = MsgChannelAcquire(kChannel, 0, nullptr);
        const MsgOut out{&t.wire, Append};
        while (t.wire.size() < (1u << 20)) {
            // Out of ten: 0 to 3 ping, 4 to 6 move, 7 chat, 8 blob, 9 inventory, so small messages
            // make up about 70 percent of the count.
            const uint32_t kind = rng() % 10;
            std::vector<uint8_t> rec;
            // Appends one word to the record. The parameter is a copy, which gives even a constant
            // an address to read the bytes from.
            auto u32 = [&](uint32_t v) { rec.insert(rec.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4); };
#ifdef VY_BENCH_PROTOBUF
            vybench::Envelope env;
#endif
            if (kind < 4) {
                const uint32_t v = rng();
                u32(1), u32(v);
#ifdef VY_BENCH_PROTOBUF
                env.mutable_ping()->set_value(v);
#endif
            } else if (kind < 7) {
                // The three words x, y and z fill the 12-byte field, and the flags are cut to 16
                // bits to fit the two-byte field. The declarators are evaluated left to right, so
                // the order of draws is fixed.
                const uint32_t a = rng(), x = rng(), y = rng(), z = rng(), f = rng() & 0xFFFF;
                u32(2), u32(a), u32(x), u32(y), u32(z), u32(f);
#ifdef VY_BENCH_PROTOBUF
                auto* m = env.mutable_move();
                m->set_agent(a), m->set_x(x), m->set_y(y), m->set_z(z), m->set_flags(f);
#endif
            } else if (kind < 8) {
                // 8 to 55 characters in a field of 64, so at least nine zero units follow the
                // text.
                const uint32_t len = 8 + rng() % 48;
                std::string text;
                u32(3);
                for (uint32_t i = 0; i < 64; ++i) {
                    // A record holds all 64 two-byte units, low byte first, with zeros after the
                    // text. Random numbers are drawn for the text alone, so changing this
                    // condition shifts all later traffic.
                    const char16_t c = i < len ? char16_t('a' + rng() % 26) : 0;
                    if (i < len) text += char(c);
                    rec.push_back(uint8_t(c)), rec.push_back(0);
                }
                const uint32_t channel = rng() % 8;
                u32(channel);
#ifdef VY_BENCH_PROTOBUF
                env.mutable_chat()->set_text(text);
                env.mutable_chat()->set_channel(channel);
#endif
            } else if (kind < 9) {
                // 64 to 963 bytes in use, below the field's limit of 1024.
                const uint32_t n = 64 + rng() % 900;
                u32(4), u32(n);
                std::string data;
                // All 1024 bytes are drawn and stored, because the record has a fixed layout. The
                // protobuf copy takes the first n, the ones that count says are in use.
                for (uint32_t i = 0; i < 1024; ++i) {
                    const uint8_t b = uint8_t(rng());
                    rec.push_back(b);
                    if (i < n) data += char(b);
                }
#ifdef VY_BENCH_PROTOBUF
                env.mutable_blob()->set_data(data);
#endif
            } else {
                // 1 to 16 items in use.
                const uint32_t owner = rng(), n = 1 + rng() % 16;
                u32(5), u32(owner), u32(n);
#ifdef VY_BENCH_PROTOBUF
                env.mutable_inventory()->set_owner(owner);
#endif
                // All 16 items are written to keep the record at its full size, and the protobuf
                // copy gets the first n. Slots stay below 200, so they fit the one-byte field.
                for (uint32_t i = 0; i < 16; ++i) {
                    const uint32_t slot = rng() % 200, id = rng();
                    u32(slot), u32(id);
#ifdef VY_BENCH_PROTOBUF
                    if (i < n) {
                        auto* item = env.mutable_inventory()->add_items();
                        item->set_slot(slot), item->set_id(id);
                    }
#endif
                }
            }
            uint32_t code;
            // Every branch wrote its code as the first word, so it is read back here to find the
            // matching send entry.
            std::memcpy(&code, rec.data(), 4);
            MsgEncodeRecord(MsgChannelSendEntry(ch, code), uint32_t(rec.size()), rec.data(), &out);
            ++t.messages;
#ifdef VY_BENCH_PROTOBUF
            const std::string s = env.SerializeAsString();
            uint32_t len = uint32_t(s.size());
            // The length goes out seven bits at a time, low bits first, with the top bit set on
            // each byte but the last: 300 becomes 0xAC, 0x02.
            while (len >= 0x80) {
                t.pbWire.push_back(uint8_t(len | 0x80));
                len >>= 7;
            }
            t.pbWire.push_back(uint8_t(len));
            t.pbWire.insert(t.pbWire.end(), s.begin(), s.end());
#endif
        }
        MsgChannelRelease(ch);
        size_t at = 0;
        while (at < t.wire.size()) {
            // 1 to 1460 bytes, cut to what is left, so the lengths add up to exactly the wire
            // size. Cuts ignore message borders, and the decoder meets messages split anywhere.
            const uint32_t n = std::min<uint32_t>(1 + rng() % 1460, uint32_t(t.wire.size() - at));
            t.pieces.push_back(n);
            at += n;
        }
        return t;
    }();
    return t;
}

// Items per second is the figure main builds its codec ratios from, so all codec benchmarks must
// report the same message count per iteration.
void Report(benchmark::State& state, uint64_t messages, uint64_t bytes) {
    state.SetItemsProcessed(int64_t(messages));
    state.SetBytesProcessed(int64_t(bytes));
}

// Each iteration decodes the whole wire, piece by piece, through one decoder. The counting handler
// does next to nothing, so the time is that of decoding and dispatch.
void CodecDecode(benchmark::State& state) {
    const Traffic& t = Mixed();
    uint32_t largest = 0;
    // The acquire call fills in largest, which then sizes the decoder's buffer, so it has to come
    // before the vector.
    MsgChannel* ch = MsgChannelAcquire(kChannel, 0, &largest);
    std::vector<uint8_t> buffer(largest);
    MsgDecoder d;
    uint64_t allocsBefore = 0, rounds = 0;
    for (auto _ : state) {
        // The first round may still allocate, so the count is taken as the second begins.
        if (rounds == 1) allocsBefore = MemGetAllocCount();  // after one warm-up round
        // Starts every round with a fresh decoder state, so nothing carries over from the end of
        // the last pass.
        MsgDecoderInit(&d, ch, buffer.data(), largest);
        g_decoded = 0;
        const uint8_t* p = t.wire.data();
        uint32_t why;
        for (uint32_t n : t.pieces) {
            // The reader is pointed at one piece at a time. Whatever a piece leaves unfinished has
            // to survive in the decoder and its buffer until the next, so neither is touched
            // between pieces.
            d.reader.cursor = p;
            d.reader.end = p + n;
            MsgDecoderRun(&d, nullptr, &why);
            p += n;
        }
        // A decoder that stops early would look fast, so a wrong count voids the result.
        if (g_decoded != t.messages) state.SkipWithError("decoded count differs");
        ++rounds;
    }
    const uint64_t allocs = rounds > 1 ? MemGetAllocCount() - allocsBefore : 0;
    // The warm-up round is left out of the divisor too: with 5 rounds the allocations are spread
    // over 4 times the message count. A single round reports 0, as nothing was measured.
    state.counters["allocs_per_msg"] = rounds > 1 ? double(allocs) / double((rounds - 1) * t.messages) : 0.0;
    MsgChannelRelease(ch);
    Report(state, state.iterations() * t.messages, state.iterations() * t.wire.size());
}

void CodecMemcpy(benchmark::State& state) {
    const Traffic& t = Mixed();
    // Larger than the longest piece, 1460 bytes, since every piece is copied to the front of it.
    std::vector<uint8_t> out(2048);
    for (auto _ : state) {
        const uint8_t* p = t.wire.data();
        for (uint32_t n : t.pieces) {
            std::memcpy(out.data(), p, n);
            // Makes the compiler treat the copied bytes as read, or it could drop copies that the
            // next piece overwrites.
            benchmark::ClobberMemory();
            p += n;
        }
    }
    Report(state, state.iterations() * t.messages, state.iterations() * t.wire.size());
}

#ifdef VY_BENCH_PROTOBUF
void CodecProtobuf(benchmark::State& state) {
    const Traffic& t = Mixed();
    // One envelope serves all messages, so the parser can reuse storage it already holds, as the
    // warmed-up decoder does.
    vybench::Envelope env;
    uint64_t allocsBefore = 0, rounds = 0;
    for (auto _ : state) {
        if (rounds == 1) allocsBefore = MemGetAllocCount();
        const uint8_t* p = t.pbWire.data();
        const uint8_t* end = p + t.pbWire.size();
        uint64_t n = 0;
        while (p < end) {
            // Undoes the length prefix written in Mixed: 0xAC, 0x02 gives 0x2C + (2 << 7) = 300.
            // The last byte has its top bit clear and is added after the loop.
            uint32_t len = 0, shift = 0;
            while (*p & 0x80) len |= uint32_t(*p++ & 0x7F) << shift, shift += 7;
            len |= uint32_t(*p++) << shift;
            env.ParseFromArray(p, int(len));
            benchmark::DoNotOptimize(env);
            p += len;
            ++n;
        }
        if (n != t.messages) state.SkipWithError("parsed count differs");
        ++rounds;
    }
    state.counters["allocs_per_msg"] =
        rounds > 1 ? double(MemGetAllocCount() - allocsBefore) / double((rounds - 1) * t.messages) : 0.0;
    // Bytes of our wire form, so that MB/s compares the same content.
    Report(state, state.iterations() * t.messages, state.iterations() * t.wire.size());
    // The peer's own encoded size, reported separately because the byte rate above is based on our
    // wire.
    state.counters["pb_bytes"] = double(t.pbWire.size());
}
#endif

void ConnectOurs(benchmark::State& state) {
    Register();
    uint32_t size;
    const void* params = MsgGetDhParams(&size);
    uint8_t key[20];
    uint32_t k = 0;
    for (auto _ : state) {
        // Changes the key on every round: k = 0 gives 1 to 20, k = 1 gives 32 to 51. The pattern
        // repeats after 256 rounds, as the bytes wrap.
        for (int i = 0; i < 20; ++i) key[i] = uint8_t(k * 31 + i + 1);
        ++k;
        MsgConn* c = MsgConnCreate(nullptr, kChannel, nullptr, size, params, 20, key);
        benchmark::DoNotOptimize(c);
        // Destroying the connection is part of the timed work.
        MsgConnDestroy(c, 0, 0);
    }
}

void ConnectOpenSsl(benchmark::State& state) {
    uint8_t block[MSG_DH_PARAMS_SIZE];
    MsgDeployDefaultDhParams(block);
    MsgDhParams p;
    // Copied into the struct instead of cast, which avoids reading a byte array through another
    // type.
    std::memcpy(&p, block, sizeof p);
    // BN_bin2bn takes the most significant byte first, while the parameters are stored least
    // significant first, so the bytes are reversed. The scratch array limits n to 64.
    auto le = [](const uint8_t* b, int n) {
        uint8_t be[64];
        for (int i = 0; i < n; ++i) be[i] = b[n - 1 - i];
        return BN_bin2bn(be, n, nullptr);
    };
    BIGNUM* m = le(p.prime, 64);
    BIGNUM* s = le(p.serverPublic, 64);
    BIGNUM* g = BN_new();
    BN_set_word(g, p.generator);
    BIGNUM* x = BN_new();
    BIGNUM* r = BN_new();
    BN_CTX* ctx = BN_CTX_new();
    // Drawn once, before the loop, so the peer's time holds no random draw.
    BN_rand(x, 512, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
    for (auto _ : state) {
        // The two powers of a Diffie-Hellman client: the server's public value gives the shared
        // secret, the generator gives the client's own public value.
        BN_mod_exp(r, s, x, m, ctx);
        BN_mod_exp(r, g, x, m, ctx);
        benchmark::DoNotOptimize(r);
    }
    BN_free(m), BN_free(s), BN_free(g), BN_free(x), BN_free(r);
    BN_CTX_free(ctx);
}

// Sender: messages of 1 KB through a connection whose bytes go to one end
// of a socket pair; receiver thread: deciphers and decodes them.
constexpr size_t kStreamBytes = 8u << 20;

// A connected TCP pair on 127.0.0.1, as a client and its server have.
struct Pair {
    // fd[0] is the connecting end, which the streams write to, and fd[1] the accepted end, which
    // the reader thread reads.
    int fd[2];
    Pair() {
        int l = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        // The port is left at zero, so the system picks a free one. getsockname then reads it back
        // into sa, which must happen before the connect below uses it.
        bind(l, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        listen(l, 1);
        getsockname(l, reinterpret_cast<sockaddr*>(&sa), &len);
        fd[0] = socket(AF_INET, SOCK_STREAM, 0);
        // One thread can do both halves: the connection completes in the listener's queue, so
        // connect returns before accept is called.
        connect(fd[0], reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        fd[1] = accept(l, nullptr, nullptr);
        // The accepted socket lives on without its listener.
        close(l);
    }
    ~Pair() {
        close(fd[0]);
        close(fd[1]);
    }
};

// Counts the calling thread's CPU time, so both readings of a difference must be taken on the
// thread being measured.
double ThreadCpuMs() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The monotonic clock does not jump when the system time is set.
double NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Sorts its own copy, so the caller's samples keep their order. An even count averages the middle
// two: 1, 2, 4, 8 gives 3. An empty list gives 0.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// One stream's figures: wall time, and the CPU time of the sending and of
// the receiving thread.
struct StreamRun {
    double wallMs, sendCpuMs, recvCpuMs;
};

// The raw output callback of the encrypted side, also called directly by the plain one. The user
// pointer is the descriptor. A write may take part of the data, so it loops until all is gone, and
// a failed write ends the call.
void WriteAll(void* user, const void* data, uint32_t n) {
    const int fd = *static_cast<int*>(user);
    const auto* p = static_cast<const uint8_t*>(data);
    while (n) {
        ssize_t w = write(fd, p, n);
        if (w <= 0) return;
        p += w;
        n -= uint32_t(w);
    }
}

// kStreamBytes of 1 KB messages through a connection: the sending side on
// the calling thread, the receiving side (its own connection set up there
// too) on a thread of its own.
StreamRun EncryptedStream(const std::vector<uint8_t>& rec) {
    uint32_t size;
    const void* params = MsgGetDhParams(&size);
    const uint8_t key[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    // Both ends under one key: the receiver's input cipher is the sender's
    // output cipher, since both start from the same state.
    uint8_t ctrl[22] = {1, 22};
    StreamRun run{};
    // Taken before the sockets exist, so the wall time also covers connecting them, starting the
    // thread and both key agreements.
    const double t0 = NowMs();
    Pair pair;
    // The thread captures by reference, so pair, run and key must stay alive until the join below.
    std::thread reader([&] {
        const double cpu0 = ThreadCpuMs();
        MsgConn* receiver = MsgConnCreate(nullptr, kChannel, nullptr, size, params, 20, key);
        // The control bytes must go in before the first stream byte, here and on the sender.
        MsgConnFeed(receiver, ctrl, 22, nullptr);
        uint8_t buf[65536];
        size_t got = 0;
        while (got < kStreamBytes) {
            ssize_t r = read(pair.fd[1], buf, sizeof buf);
            // A read of 0 comes after the sender's shutdown. It ends the loop even when the stream
            // turns out shorter than kStreamBytes.
            if (r <= 0) break;
            MsgConnFeed(receiver, buf, uint32_t(r), nullptr);
            got += size_t(r);
        }
        MsgConnDestroy(receiver, 0, 0);
        // Each thread writes its own field of run, and this one is read after the join, so no lock
        // is needed.
        run.recvCpuMs = ThreadCpuMs() - cpu0;
    });
    const double cpu0 = ThreadCpuMs();
    MsgConn* sender = MsgConnCreate(nullptr, kChannel, nullptr, size, params, 20, key);
    MsgConnFeed(sender, ctrl, 22, nullptr);
    MsgConnSetRawOutput(sender, WriteAll, &pair.fd[0]);
    // The step of 1026 sets the number of messages, 8177: after 8176 of them sent is 8388576,
    // still below 8388608.
    for (size_t sent = 0; sent < kStreamBytes; sent += 1026) MsgConnSend(sender, uint32_t(rec.size()), rec.data());
    // Pushes out what is still held in the send buffer. It must precede the shutdown, after which
    // the socket takes no more writes.
    MsgConnFlush(sender);
    // Closes the writing direction alone, so the reader sees the end of the stream. The descriptor
    // itself is closed by Pair.
    shutdown(pair.fd[0], SHUT_WR);
    MsgConnDestroy(sender, 0, 0);
    run.sendCpuMs = ThreadCpuMs() - cpu0;
    // The wall time is read after this, so it includes receiving and decoding the last bytes.
    reader.join();
    run.wallMs = NowMs() - t0;
    return run;
}

// The same bytes sent plain, in writes of a full send buffer.
StreamRun PlainStream() {
    std::vector<uint8_t> chunk(MSG_SEND_BUFFER_SIZE, 0x5A);
    StreamRun run{};
    // Starts before the sockets are made, as in EncryptedStream, so both wall times carry the same
    // setup.
    const double t0 = NowMs();
    Pair pair;
    std::thread reader([&] {
        const double cpu0 = ThreadCpuMs();
        uint8_t buf[65536];
        size_t got = 0;
        while (got < kStreamBytes) {
            ssize_t r = read(pair.fd[1], buf, sizeof buf);
            if (r <= 0) break;
            got += size_t(r);
        }
        run.recvCpuMs = ThreadCpuMs() - cpu0;
    });
    const double cpu0 = ThreadCpuMs();
    for (size_t sent = 0; sent < kStreamBytes; sent += chunk.size()) {
        int fd = pair.fd[0];
        WriteAll(&fd, chunk.data(), uint32_t(chunk.size()));
    }
    shutdown(pair.fd[0], SHUT_WR);
    run.sendCpuMs = ThreadCpuMs() - cpu0;
    reader.join();
    run.wallMs = NowMs() - t0;
    return run;
}

// The encrypted and the plain stream take turns (the one going first
// alternates), and each pair of runs gives its own ratios, so that a load
// changing over the run falls on both sides alike. Reported, as medians:
// bytes per second of each side by wall time, the wall-time ratio, and the
// CPU time each side's sending and receiving thread took. The sending
// thread carries the loopback's receive processing as well, so it is the
// busier one on both sides.
void LoopbackPair(benchmark::State& state) {
    // The connections are created on kChannel, so its tables have to be registered first.
    Register();
    // Code, count and the full 1024-byte field, though 1020 bytes of it are in use: the record
    // keeps its fixed layout.
    std::vector<uint8_t> rec(4 + 4 + 1024);
    const uint32_t code = 4, count = 1020;
    std::memcpy(rec.data(), &code, 4);
    std::memcpy(rec.data() + 4, &count, 4);
    std::vector<double> enc, plain, ratio, sendCpuRatio, encSend, encRecv, plainSend, plainRecv;
    const double mb = double(kStreamBytes) / 1e6;
    int round = 0;
    for (auto _ : state) {
        StreamRun e, p;
        // Even rounds run the encrypted stream first, odd ones the plain. Of 15 rounds, 8 start
        // encrypted and 7 plain.
        if (round++ % 2) {
            p = PlainStream();
            e = EncryptedStream(rec);
        } else {
            e = EncryptedStream(rec);
            p = PlainStream();
        }
        // Decimal megabytes per second: 8.388608 MB in 10 ms is about 839.
        enc.push_back(mb / e.wallMs * 1e3);
        plain.push_back(mb / p.wallMs * 1e3);
        // The wall times are inverted, so this is encrypted speed over plain speed: 10 ms against
        // 8 ms gives 0.8.
        ratio.push_back(p.wallMs / e.wallMs);
        sendCpuRatio.push_back(p.sendCpuMs / e.sendCpuMs);
        encSend.push_back(e.sendCpuMs);
        encRecv.push_back(e.recvCpuMs);
        plainSend.push_back(p.sendCpuMs);
        plainRecv.push_back(p.recvCpuMs);
    }
    state.counters["enc_MB_s"] = Median(enc);
    state.counters["plain_MB_s"] = Median(plain);
    // The median of the per-round ratios, which can differ from the ratio of the two medians
    // above.
    state.counters["ratio"] = Median(ratio);
    state.counters["send_cpu_ratio"] = Median(sendCpuRatio);
    state.counters["enc_send_ms"] = Median(encSend);
    state.counters["enc_recv_ms"] = Median(encRecv);
    state.counters["plain_send_ms"] = Median(plainSend);
    state.counters["plain_recv_ms"] = Median(plainRecv);
}

}  // namespace

BENCHMARK(CodecDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(CodecMemcpy)->Unit(benchmark::kMillisecond);
#ifdef VY_BENCH_PROTOBUF
BENCHMARK(CodecProtobuf)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(ConnectOurs)->Unit(benchmark::kMicrosecond);
BENCHMARK(ConnectOpenSsl)->Unit(benchmark::kMicrosecond);
// A fixed, odd number of rounds makes each median a measured value. Real time is used because much
// of the work happens on the reader thread, outside the main thread's CPU time.
BENCHMARK(LoopbackPair)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();

// The ratios the goals are stated in, from the same run.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Prints the usual table through its base class and keeps the figures by benchmark name for
    // the ratios printed afterwards.
    struct Ratios : benchmark::ConsoleReporter {
        std::map<std::string, double> perSecond, time, loop;
        void ReportRuns(const std::vector<Run>& runs) override {
            ConsoleReporter::ReportRuns(runs);
            for (const Run& r : runs) {
                // Prefers messages per second, falls back to bytes per second, and stores 0 when a
                // benchmark reports neither, as the connection ones do.
                auto it = r.counters.find("items_per_second");
                auto bt = r.counters.find("bytes_per_second");
                perSecond[r.benchmark_name()] = it != r.counters.end() ? double(it->second)
                                               : bt != r.counters.end() ? double(bt->second) : 0.0;
                // In the unit each benchmark was registered with. Both connection benchmarks use
                // microseconds, so the unit cancels in their ratio.
                time[r.benchmark_name()] = r.GetAdjustedRealTime();
                // Compared by prefix because the full name also carries the iteration and
                // real-time suffixes.
                if (r.benchmark_name().rfind("LoopbackPair", 0) == 0)
                    for (const auto& [name, counter] : r.counters) loop[name] = counter.value;
            }
        }
    } reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& ps = reporter.perSecond;
    auto& t = reporter.time;
    // Each ratio needs both of its benchmarks, and a filter may have left one out. The check uses
    // count because indexing a missing name would insert a 0.
    if (ps.count("CodecDecode") && ps.count("CodecMemcpy"))
        std::printf("codec / memcpy (messages per second): %.3f\n", ps["CodecDecode"] / ps["CodecMemcpy"]);
    // Stays silent in a build without protobuf, where CodecProtobuf is not registered.
    if (ps.count("CodecDecode") && ps.count("CodecProtobuf"))
        std::printf("codec / protobuf (messages per second): %.3f (goal >= 1)\n", ps["CodecDecode"] / ps["CodecProtobuf"]);
    if (t.count("ConnectOurs") && t.count("ConnectOpenSsl"))
        std::printf("key agreement / 2 x BN_mod_exp (time): %.3f (goal <= 3)\n", t["ConnectOurs"] / t["ConnectOpenSsl"]);
    auto& lp = reporter.loop;
    if (lp.count("ratio"))
        std::printf("encrypted / plain loopback (bytes per second, wall time; median of alternating runs): %.3f "
                    "(goal >= 0.5); %.0f vs %.0f MB/s; sending thread CPU ratio %.3f (%.1f vs %.1f ms), "
                    "receiving thread %.1f vs %.1f ms\n",
                    lp["ratio"], lp["enc_MB_s"], lp["plain_MB_s"], lp["send_cpu_ratio"], lp["enc_send_ms"],
                    lp["plain_send_ms"], lp["enc_recv_ms"], lp["plain_recv_ms"]);
    benchmark::Shutdown();
    return 0;
}
