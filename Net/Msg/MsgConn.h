// Message connections: one connected TCP socket turned into an encrypted
// stream of descriptor-coded messages on one channel. A Diffie-Hellman
// exchange (control messages 0 to 2, sent in clear) sets up the key; then
// everything is RC4-encrypted, outgoing messages are buffered in one
// 1460-byte buffer and partial buffers wait on a shared flush list.
#pragma once
#include <cstdint>
#include "Base/Crypt/CptRc4.h"
#include "Net/Msg/MsgDesc.h"

struct SocketRecord;
struct MsgConn;
struct MsgFlushList;

enum : uint32_t {
    MSG_CONN_KEY_PENDING = 1,
    MSG_CONN_ESTABLISHED = 2,
    MSG_SEND_BUFFER_SIZE = 1460,
    MSG_KEY_SIZE         = 20,
    MSG_RATE_RING        = 32,   // most flush times a limiter keeps
    MSG_PUBLIC_MAX       = 64,
};

// Called with status 0 when the key agreement completes (0 back stops the
// connection) and with the server's code when it refuses.
typedef int (*MsgOwnerProc)(void* owner, uint32_t status);

// The RC4 state {i, j, permutation} of the cryptography service.
using MsgCipher = CptRc4State;
void MsgCipherInit(MsgCipher* cipher, uint32_t keyLength, const uint8_t* key);
void MsgCipherApply(MsgCipher* cipher, uint32_t length, const void* input, void* output);
// The premixing round the key passes before the RC4 key schedule.
void MsgCipherPremix(const uint8_t key[MSG_KEY_SIZE], uint8_t out[MSG_KEY_SIZE]);

struct MsgRateLimit {
    uint32_t window;   // ms, 0 = no limit
    uint32_t maximum;  // flushes per window
    uint32_t first;    // ring start
    uint32_t count;    // times held
    uint32_t times[MSG_RATE_RING];
};
void MsgRateLimitRecord(MsgRateLimit* limit, uint32_t now);
int  MsgRateLimitAtMax(MsgRateLimit* limit, uint32_t now);

// Null when channel (id, side 0) is not registered, or when the parameter
// block is not a valid version-1 block of 136 bytes (logged): a connection
// never runs under a key anyone could compute.
MsgConn* MsgConnCreate(SocketRecord* socket, uint32_t channelId, MsgOwnerProc owner, uint32_t paramSize,
                       const void* params, uint32_t keySize, const void* key);
// 1 when every byte was taken, 0 when the connection refuses more input; a
// refusal is final.
int  MsgConnFeed(MsgConn* conn, const void* bytes, uint32_t length, void* owner);
// Decodes the connection's pending plaintext (the feed's deciphered piece):
// 1 when all of it was used, 0 when decoding must stop.
int  MsgDecode(MsgConn* conn, void* owner);
void MsgConnSend(MsgConn* conn, uint32_t size, const void* record);
void MsgConnSendWords(MsgConn* conn, const MsgWord* words, uint32_t count);
void MsgConnWrite(MsgConn* conn, uint32_t length, const void* bytes);
void MsgConnFlush(MsgConn* conn);
void MsgConnSetFlushList(MsgConn* conn, MsgFlushList* list);
void MsgConnSetRateLimit(MsgConn* conn, uint32_t windowMs, uint32_t maximum);
void MsgConnSetNagle(MsgConn* conn, uint32_t enable);
// closeSocket 0 leaves the socket to its owner; listIndex must be 0 (no
// per-context connection list is kept).
void MsgConnDestroy(MsgConn* conn, uint32_t closeSocket, uint32_t listIndex);

uint32_t MsgConnGetState(const MsgConn* conn);
int      MsgConnIsReceiving(const MsgConn* conn);
uint32_t MsgConnPending(const MsgConn* conn);  // bytes in the send buffer
// Bytes bound for the network go to this function in place of the socket
// (tests and tools that run a connection without one).
typedef void (*MsgRawOutput)(void* user, const void* data, uint32_t length);
void MsgConnSetRawOutput(MsgConn* conn, MsgRawOutput output, void* user);

MsgFlushList* MsgFlushListCreate(uint32_t delayMs);
void          MsgFlushListDestroy(MsgFlushList* list);
double        MsgFlushListDue(MsgFlushList* list);
void          MsgFlushListRun(MsgFlushList* list);
uint32_t      MsgFlushListCount(MsgFlushList* list);

// The key-agreement parameter block: a setting whose default is built in.
const void* MsgGetDhParams(uint32_t* size);
// Replaces the block (136 bytes); null restores the default.
void        MsgSetDhParams(uint32_t size, const void* block);
