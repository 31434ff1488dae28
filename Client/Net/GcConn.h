// Server addresses and connections of the login layer: the login server's
// addresses, TCP connections to the login server and to game servers with
// their clear preamble, connect retries, and every socket event turned into
// an application message (event 35) for the main event context.
#pragma once
#include <cstdint>
#include "Base/Exe/ExeAddr.h"

struct GcConnRecord;
struct SocketRecord;

enum : uint32_t {
    GC_KIND_GAME = 0,
    GC_KIND_AUTH = 3,
};

// Application-message codes of the login layer's socket events.
enum : uint32_t {
    GC_MSG_CONNECT_FAILED = 4,
    GC_MSG_CONNECTED      = 5,
    GC_MSG_CLOSED         = 6,
    GC_MSG_DESTROY        = 7,
    GC_MSG_DATA           = 8,
    GC_MSG_LOOKUP_DONE    = 9,
};

// Received bytes that the main context has not handled yet, per connection:
// past GC_CONN_PENDING_PAUSE they wait in a held buffer; once it holds
// GC_CONN_HELD_SIZE, a full socket buffer waits in the socket, which then
// stops reading. Bytes that cannot wait there (a socket buffer that is not
// full) are held up to GC_CONN_HELD_MAX, past which the connection is
// refused: a peer that drips small pieces while the client is far behind.
enum : uint32_t {
    GC_CONN_PENDING_PAUSE = 1u << 20,
    GC_CONN_HELD_SIZE     = 32u << 10,
    GC_CONN_HELD_MAX      = 4u << 20,
};

enum : uint32_t {
    GC_AUTH_DEFAULT_PORT  = 6112,
    GC_AUTH_PREAMBLE_SIZE = 16,
    GC_GAME_PREAMBLE_SIZE = 64,
};

// Data of GC_MSG_CONNECTED. The event may be written to an event record, so
// it carries no key material: the receiver takes the key from the
// connection record (GcConnTakeConnected) and the key field stays zero here.
struct GcConnected {
    uint32_t socketId;  // the socket's id
    uint32_t record;    // the connection record, named by its serial
    SockAddr addr;
    uint32_t kind;
    uint32_t serial;
    uint8_t  key[20];
};
static_assert(sizeof(GcConnected) == 60, "connected record layout");

// The clear bytes a login socket starts with.
struct GcAuthPreamble {
    uint8_t  zero;
    uint8_t  four;
    uint16_t twelve;
    uint32_t buildId;
    uint32_t one;
    uint32_t four32;
};
static_assert(sizeof(GcAuthPreamble) == GC_AUTH_PREAMBLE_SIZE, "login preamble layout");

void     GcConnInit(uint32_t serverPort);
void     GcConnSetAuthServer(const char16_t* text);
// Fully qualified host names for the login server's look-up (the "fqdn" option).
void     GcConnSetFqdn(uint32_t fqdn);
uint32_t GcConnStartAuth(uint32_t generation, const SockAddr* rememberedGood);
void     GcConnStartGame(uint32_t kind, const SockAddr* addr, const void* preamble, uint32_t preambleSize);
// -1 while a look-up runs or a login attempt is current, 58 when addresses
// are known but no attempt is current, 26 when none are known.
int32_t  GcConnGetAuthStatus();
void     GcConnCancelKind(uint32_t kind);
// Closes the connection of that serial (its close event follows), if any.
void     GcConnCancel(uint32_t serial);
void     GcConnRelease(GcConnRecord* record);
// Main context: the bytes of one code-8 event of that record were handled;
// held bytes are posted once the unhandled ones are few enough.
void     GcConnDataHandled(GcConnRecord* record, uint32_t bytes);
void     GcConnShutdown();
void     GcConnWaitIdle();

// Main context, for GC_MSG_CONNECTED: the record of that serial with a
// reference taken for the caller, its socket and its key material (wiped in
// the record). Null when no such record exists (any more) or the layer is
// shutting down.
GcConnRecord* GcConnTakeConnected(uint32_t serial, SocketRecord** socket, uint8_t key[20]);
// The address generation a connection record was made in: false when no
// record of that serial exists.
bool     GcConnGetGeneration(uint32_t serial, uint32_t* generation);
// The current login generation.
uint32_t GcConnCurrentGeneration();
// The good address remembered for the next login attempt.
void     GcConnGetRememberedGood(SockAddr* out);
