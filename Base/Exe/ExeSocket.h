// TCP client sockets. Every owner callback runs on the "W9xSock" thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include "Base/Exe/ExeAddr.h"

struct SocketRecord;

// Owner callback event codes.
enum : uint32_t {
    SOCKET_EVENT_CONNECT_FAILED = 0,  // record null; the layer destroys the socket
    SOCKET_EVENT_CONNECTED      = 1,  // return 0: shut down and close at once
    SOCKET_EVENT_CLOSED         = 2,  // the owner destroys the record with ExeSocketClose
    SOCKET_EVENT_DATA           = 4,  // return 0: shut down without close notice
    SOCKET_EVENT_SEND_NOTICE    = 5,  // return 0: shut down without close notice
};

// Size of the per-socket receive buffer.
enum : uint32_t { SOCKET_RECV_BUFFER_SIZE = 2920 };

struct SocketConnectRecord {
    uint32_t context;
    uint32_t zero0;
    uint8_t  zero1[24];
    SockAddr peer;       // zero when it could not be read
    uint32_t firstByte;  // first byte of the initial data, or 0
};
static_assert(sizeof(SocketConnectRecord) == 60, "connect record layout");

struct SocketDataRecord {
    uint32_t       zero0;
    uint32_t       zero1;
    const uint8_t* data;      // the receive buffer
    uint32_t       count;     // bytes held
    uint32_t       consumed;  // set by the owner, 0 on entry
};

struct SocketNoticeRecord {
    uint32_t    context;
    uint32_t    zero0;
    const void* data;
    uint32_t    length;
    uint32_t    zero1;
};

// record is null for SOCKET_EVENT_CONNECT_FAILED. Non-zero keeps the connection.
typedef uint32_t (*SocketOwnerProc)(SocketRecord* record, uint32_t event, void* eventRecord,
                                    uintptr_t* userWord);

// Returns 0 when the connection completed at once, else the operating
// system's error of the connect (normally the would-block error 10035); the
// result arrives later as event 1 or 0. A socket that cannot be created is
// reported as event 0 as well.
uint32_t ExeSocketConnect(uint32_t* outId, const SockAddr* addr, SocketOwnerProc owner,
                          uintptr_t reserved0, uint32_t connectContext, const void* initialData,
                          uint32_t initialLength, uintptr_t reserved1, uintptr_t reserved2,
                          uint32_t sendBufferSize, uint32_t recvBufferSize);
// Settles pending connects now (id 0 = every socket of that owner).
void     ExeSocketDisconnect(SocketOwnerProc owner, uint32_t id);
// 1, or 0 when the socket is closed.
uint32_t ExeSocketSend(SocketRecord* record, const void* data, uint32_t length);
// Like ExeSocketSend, then reports event 5 for these bytes; the caller keeps
// the data alive until then.
uint32_t ExeSocketSendNotify(SocketRecord* record, const void* data, uint32_t length,
                             uint32_t context);
void     ExeSocketShutdown(SocketRecord* record, uint32_t notify);
void     ExeSocketClose(SocketRecord* record);
void     ExeSocketSetNagle(SocketRecord* record, uint32_t on);
// The socket's id (never 0).
uint32_t ExeSocketGetId(const SocketRecord* record);
