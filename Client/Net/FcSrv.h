// The file-server connection: a plain TCP stream of messages, each with a
// 4-byte header {u8 sequence byte, u8 type, u16 size including the header}.
// The client sends request batches; the server answers one file at a time as
// a header message and data messages, paced by the client's
// acknowledgements and announced receive window. Round trips are measured
// by the one-byte sequence numbers, and the window of the active transfer
// mode doubles or halves after four rounds in a row that were fast or slow.
//
// All state is guarded by the server lock (re-entrant). Calls up to the
// request side are made with the lock released.
#pragma once
#include <cstdint>
#include <mutex>

#include "Base/rtl/Array.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/List.h"

constexpr uint32_t FCSRV_PREAMBLE_SIZE = 21;
constexpr uint32_t FCSRV_MAX_MESSAGE = 32772;
constexpr uint32_t FCSRV_IN_PLACE = 1460;  // larger messages are assembled in the connection's buffer
constexpr uint32_t FCSRV_MAX_FILE = 0x3F00000;
constexpr uint32_t FCSRV_WINDOW_MIN = 512;
constexpr uint32_t FCSRV_WINDOW_MAX = 32768;
constexpr uint32_t FCSRV_MAX_BATCH = 16;

enum : uint8_t {
    FCSRV_MSG_HELLO = 0,
    FCSRV_MSG_ANNOUNCE = 2,
    FCSRV_MSG_REQUEST = 3,
    FCSRV_MSG_HEADER = 5,
    FCSRV_MSG_DATA = 6,
    FCSRV_MSG_ACK = 7,
    FCSRV_MSG_KEEPALIVE = 8,
    FCSRV_MSG_CANCEL = 15,  // client to server; from the server: flush
    FCSRV_MSG_OPTION = 16,
};

enum : uint32_t {
    FCSRV_READY = 1,
    FCSRV_CONNECT_FAILED = 4,
    FCSRV_SHUT_BY_CLIENT = 8,  // the client shut the connection down itself
};

struct SocketRecord;
struct PropBlock;

struct FcServer {
    uint8_t  address[24];    // IPv4 socket address record
    HashLink link;           // server table by address
    ListLink allLink;
    ListLink groupLink;
    uint32_t group;
    uint32_t flags;
    uint32_t pendingSocket;
    uint32_t latency;
    uint32_t lastAttempt;
    uint32_t connection;     // socket id once connected, 0 for none
    SocketRecord* socket;    // the socket layer's record until its close event
    uint32_t sinceAck;
    uint32_t lastReceive;
    uint32_t lastActivity;
    uint32_t exeFileId;
    uint32_t depFileId;
    uint8_t  clientSeq;
    uint8_t  peerSeq;
    uint32_t fastRounds;
    uint32_t slowRounds;
    uint32_t roundStart;
    uint32_t lastWindow;
    uint32_t window[2];
    uint8_t* big;            // large-message buffer
    uint32_t bigPos;
    uint32_t bigEnd;
    uint32_t rateStart;      // start of the current rate window (ms tick)
    uint32_t rateBytes;      // bytes taken from the connection since then
    char     refusal[96];    // why its data were refused, told when the connection goes
};

struct FcTransferInfo {
    uint32_t received;
    uint32_t packedSize;
    uint64_t total;
};

// What the connection calls out to; every call is made without the server lock.
struct FcSrvCalls {
    // The last byte of a file arrived: the buffer (MemAlloc) is the callee's.
    // 0 when nobody asked for that file.
    int  (*fileReceived)(uint32_t fileId, uint32_t checksum, uint32_t size, uint32_t packedSize, void* data);
    void (*flushed)(uint32_t fileId);
    // An announcement made the server ready.
    void (*ready)(FcServer* server);
    // Bytes to send on the server's connection; 0 when they could not be queued.
    int  (*send)(FcServer* server, const void* data, uint32_t size);
    uint32_t (*now)();
};

// The socket layer's send for a server's connection (the default send).
int  FcSrvDefaultSend(FcServer* server, const void* data, uint32_t size);

std::recursive_mutex& FcSrvLock();
// The module's millisecond clock (FcSrvCalls::now).
uint32_t FcSrvNow();
void FcSrvSetCalls(const FcSrvCalls& calls);
FcSrvCalls FcSrvGetCalls();

// The 21 bytes queued first on every connection.
const uint8_t* FcSrvPreamble();
// A new connection of the server: sequence bytes 0xF1, windows 16384 and
// 512, counters 0.
void FcSrvConnected(FcServer* server, uint32_t connection);
// The connection is gone: the server is no longer ready or current, the
// transfer of a current server is discarded with its buffer.
void FcSrvConnLost(FcServer* server);
void FcSrvSetCurrent(FcServer* server);
FcServer* FcSrvGetCurrent();

// A data event: consumes whole messages from data and reports how many bytes
// it took. False on a protocol error (logged): the connection must go. With
// `alive`, the server record is first checked under the lock (a socket's
// record may outlive the server's).
bool FcSrvReceive(FcServer* server, const uint8_t* data, uint32_t size, uint32_t* consumed,
                  bool (*alive)(FcServer*) = nullptr);

// Request side.
struct FcRequestEntry {
    uint32_t fileId;
    uint32_t offeredRef;
};
void FcSrvSendRequests(uint32_t count, const FcRequestEntry* entries);
void FcSrvSendCancel();
void FcSrvSetOutstanding(bool outstanding);
void FcSrvSetTransferMode(uint32_t mode);
void FcSrvGetTransfer(FcTransferInfo* info);

// Every 300 ms for the current server: a keep-alive after 300 s of quiet;
// true when it has been silent too long and must be dropped (logged, with
// what it went silent in).
bool FcSrvCheckIdle(FcServer* server);
// Every 300 ms for a connected server that is not ready: true (logged) when
// it has sent nothing for 30 s (since the connect, or its last bytes), so
// that a server that accepts and then says nothing does not hold its
// connection for ever.
bool FcSrvCheckAnnouncement(FcServer* server);
// The log line (also on standard error) of a server dropped for silence.
void FcSrvReportDrop(const FcServer* server, uint32_t silentMs);
// A server that keeps sending, but too little to be of use, holds the
// download as a silent one would: while files are awaited in transfer mode
// 0, a current server must deliver at least the minimum rate averaged over
// each window, or it is dropped (logged like a silent one). Mode 1 paces
// itself down on purpose and is not measured. A slow real line (a few KiB/s)
// passes easily; a peer dripping a byte now and then does not. Tests
// shorten the window.
constexpr uint32_t FCSRV_RATE_WINDOW_MS = 30000;
constexpr uint32_t FCSRV_MIN_RATE = 1024;  // bytes per second
void FcSrvSetMinRate(uint32_t windowMs, uint32_t bytesPerSecond);
// A connection the server ended, or whose data were refused: the log,
// standard error and the status text say so, with the cause.
void FcSrvReportClosed(const FcServer* server);

// What the player is told of the file client's troubles: the line goes to
// the log and to standard error ("Vy: " in front), and is kept as the status
// text that the update window shows.
void     FcSrvTell(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The last text told (cut to size) and its number; 0 while nothing was told.
uint32_t FcSrvGetNotice(char* out, uint32_t size);

// ---- Discovery and selection -------------------------------------------------
// Twelve numbered host names ("File1".."File12") in three groups; every
// address becomes a server of its slot's group; a few connections at a time;
// the ready server with the lowest latency becomes current.

struct SockAddr;

// How the module reaches the network; the defaults use the socket and
// look-up layers. Tests put their own in.
struct FcSrvNet {
    void (*lookup)(uint32_t slot, const char16_t* host, uint32_t defaultPort);
    // Opens a connection sending the preamble first; returns the socket id.
    uint32_t (*connect)(FcServer* server, const SockAddr* addr, uint32_t context);
    void (*shutdown)(FcServer* server);
    // The request side learns of the current server (zeros: none).
    void (*setServer)(uint32_t exeFileId, uint32_t depFileId);
    // The port the file client's profile names (0: none) and saving it.
    uint32_t (*loadPort)();
    void (*savePort)(uint32_t port);
};

constexpr uint32_t FCSRV_SLOTS = 12;
constexpr uint32_t FCSRV_DEFAULT_PORT = 6112;

void     FcSrvSetNet(const FcSrvNet& net);
FcSrvNet FcSrvGetNet();
// The socket and look-up layers, and the profile in archive file 1.
FcSrvNet FcSrvDefaultNet();
// With a slot block, the 300 ms timer is created under it (first run after
// 300 ms); without, the caller drives FcSrvTick.
void     FcSrvStartup(bool fullyQualified, PropBlock* timerContext = nullptr);
void     FcSrvShutdown();
// 2 a current server; 1 known servers; 0 look-ups pending; 4 nothing at all.
uint32_t FcSrvGetState();
void     FcSrvDropServer();
uint32_t FcGetPort();
// The 300 ms tick; returns the delay to the next.
uint32_t FcSrvTick();
// Look-up result of a slot (addrs: count 24-byte socket addresses).
void     FcSrvOnLookup(uint32_t slot, uint32_t count, const SockAddr* addrs);
// Socket events of a server's connection.
void     FcSrvOnConnectFailed(uint32_t context);
bool     FcSrvOnConnected(uint32_t context, uint32_t socketId, FcServer** server, SocketRecord* socket = nullptr);
// The connection's close event (socket: the record it was for; null when
// the network side has none).
void     FcSrvOnClosed(FcServer* server, SocketRecord* socket = nullptr);
void     FcSrvSelect();
uint32_t FcSrvServerCount();
// Connection attempts that failed (refused, unreachable, or closed before
// the server announced itself) since the program started: the start-up
// update reports each while it waits.
uint32_t FcSrvFailedConnects();
FcServer* FcSrvFindServer(const SockAddr* addr);
