// The loopback test server: login, game and file connections on one port of
// 127.0.0.1 (or another loopback address), told apart by their first bytes.
// Each connection runs a script (expect, send, wait, close, with bounded
// steps and time) or a handler for the protocols scripts do not cover; the
// server side of the key agreement and the cipher use the shared deployment
// values (Net/Msg/MsgDeploy). Every byte in both directions is recorded.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Net/Msg/MsgConn.h"

namespace ts {

enum class Kind : uint8_t { Login, Game, File, Unknown };
const char* KindName(Kind kind);

struct Step {
    enum Op : uint8_t {
        Handshake,        // server side of the key agreement; bytes: the seed (20) or empty for random
        HandshakeTrickle, // the same, control message 1 one byte per write
        ReadPublic,       // read the client's control message 0 and answer nothing
        Expect,           // the next bytes from the client equal these
        Skip,             // count bytes from the client, any value
        Send,             // bytes to the client (through the cipher once it runs)
        SendRaw,          // bytes to the client, never through the cipher
        Trickle,          // like Send, one byte per write
        Close,            // close the connection
        ExpectClose,      // the client closes within the step time
        Stall,            // read nothing more until the client closes or time runs out (reading again once the pipe stays full)
        Pause,            // wait count ms
    } op;
    std::vector<uint8_t> bytes;
    uint32_t count = 0;
};

struct Script {
    std::vector<Step> steps;
    uint32_t stepTimeoutMs = 5000;
    uint32_t totalTimeoutMs = 30000;
    uint32_t trickleGapMs = 1;
};
enum : uint32_t { TS_MAX_STEPS = 1000, TS_KEPT_RECORDS = 256, TS_FLOOD_BLOCK_MAX = 1460 };

// Text form, one step per line ("#" starts a comment):
//   handshake [seed hex] | handshake-trickle [seed hex] | read-public | expect <hex> |
//   skip <n> | send <hex> | send-raw <hex> | trickle <hex> | close |
//   expect-close | stall | pause <ms> | step-timeout <ms> | total-timeout <ms>
// Hex may be split by spaces. False with a message naming the line.
bool ParseScript(const std::string& text, Script* out, std::string* error);

// What one connection recorded. Each byte stream keeps its first
// TS_RECORD_MAX bytes; what passed that is only counted, so a client that
// sends without end cannot grow the server without end.
enum : size_t { TS_RECORD_MAX = 1u << 20 };
struct ConnRecord {
    Kind                 kind = Kind::Unknown;
    std::vector<uint8_t> preamble;  // the classified first bytes
    std::vector<uint8_t> wireIn;    // every byte from the client, as it arrived
    std::vector<uint8_t> wireOut;   // every byte to the client, as sent
    std::vector<uint8_t> plainIn;   // bytes from the client after the cipher
    std::vector<uint8_t> plainOut;  // bytes to the client before the cipher
    std::vector<uint8_t> control0;  // the client's control message 0
    std::vector<uint8_t> control1;  // the server's control message 1
    uint64_t             bytesIn = 0;       // from the client, recorded or not
    uint64_t             bytesOut = 0;      // to the client, recorded or not
    bool                 done = false;
    bool                 released = false;  // finished long ago: only done and result are left
    std::string          result;    // "ok" or what failed
};

class Server;

// One accepted connection, as a handler sees it.
class Conn {
public:
    Kind Type() const;
    // Reads exactly n bytes (deciphered once the cipher runs) within ms.
    bool Read(uint8_t* out, size_t n, uint32_t ms);
    // Reads what arrives within ms (at most n bytes): the count, 0 when
    // nothing came, -1 when the client closed.
    int  ReadSome(uint8_t* out, size_t n, uint32_t ms);
    bool Write(const uint8_t* data, size_t n, bool raw = false, uint32_t trickleGapMs = 0);
    // Sends `block` (whole messages, at most TS_FLOOD_BLOCK_MAX bytes: one
    // segment) through the cipher again and again until at least `total`
    // bytes went out or the client stopped reading: the pipe stayed full
    // for stallMs. Returns the bytes sent, always whole blocks, so that a
    // message sent next is read as one.
    uint64_t Flood(const std::vector<uint8_t>& block, uint64_t total, uint32_t stallMs, bool* stalled);
    // The longest a message may take to arrive whole (TestServer::SetMessageTimeout).
    uint32_t MessageTimeoutMs() const;
    // The classified first bytes of the connection.
    std::vector<uint8_t> Preamble() const;
    // The server side of the key agreement; seed null draws a random one.
    bool Handshake(const uint8_t* seed, bool trickle, uint32_t ms, std::string* why);
    // Only the first half: the client's control message 0.
    bool ReadPublic(std::vector<uint8_t>* pub, uint32_t ms, std::string* why);
    // True when the client closed within ms (bytes that arrive are recorded).
    bool WaitClosed(uint32_t ms, bool read);
    void Close();
    bool Stopping() const;
    // The connection's socket, for a handler that waits on it together with
    // descriptors of its own (reading goes through Read).
    int  Socket() const;

    struct State;  // the server's side of the connection

private:
    friend class Server;
    explicit Conn(State* s) : s_(s) {}
    State* s_;
};

// Runs a connection that scripts do not describe; returns "" on success or
// the failure.
using Handler = std::function<std::string(Conn&)>;

class TestServer {
public:
    TestServer();
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // Listens on address (host order, loopback only: 127.x.y.z) and port (0:
    // the kernel chooses, Port() tells). False when it cannot listen.
    bool     Start(uint16_t port = 0, uint32_t address = 0x7F000001);
    uint16_t Port() const;
    void     Stop();

    // The next connection of that kind runs this script; with none queued a
    // connection runs the kind's handler, or is closed.
    void QueueScript(Kind kind, Script script);
    void SetHandler(Kind kind, Handler handler);

    // A connection whose preamble or (in the login and game handlers) any
    // later message does not arrive whole within this time is dropped; 5000
    // ms unless set. A slow client may not hold a connection for ever.
    void     SetMessageTimeout(uint32_t ms);
    uint32_t MessageTimeout() const;

    // Connections accepted since the start (live and finished).
    size_t     ConnectionCount();
    bool       WaitConnections(size_t n, uint32_t ms);
    bool       WaitDone(size_t index, uint32_t ms);
    // A finished connection's thread is joined and its socket closed at
    // once; of the finished records only the last TS_KEPT_RECORDS keep their
    // bytes (an older one is left with done, released and result).
    ConnRecord Record(size_t index);
    // Connections whose thread still runs or has not been joined yet.
    size_t     LiveConnections();
    bool       WaitLive(size_t atMost, uint32_t ms);

private:
    std::unique_ptr<Server> impl_;
};

// The server's half of the key agreement: the low 20 bytes of the shared
// secret for the client's public value (least significant byte first).
bool ServerSecret(const uint8_t* clientPublic, uint32_t length, uint8_t secret[20]);

}  // namespace ts
