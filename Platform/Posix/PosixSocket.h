// POSIX binding of TCP client sockets (hook slots 18 to 29): non-blocking
// sockets served by one "W9xSock" thread on poll and an eventfd.
#pragma once
#include <cstdint>
#include "Base/Exe/ExeSocket.h"

void     PosixSocketInit();
uint32_t PosixSocketConnect(uint32_t* outId, const SockAddr* addr, SocketOwnerProc owner,
                            uint32_t connectContext, const void* initialData, uint32_t initialLength,
                            uint32_t sendBufferSize, uint32_t recvBufferSize);
void     PosixSocketDisconnect(SocketOwnerProc owner, uint32_t id);
uint32_t PosixSocketSend(SocketRecord* record, const void* data, uint32_t length);
uint32_t PosixSocketSendNotify(SocketRecord* record, const void* data, uint32_t length, uint32_t context);
void     PosixSocketShutdown(SocketRecord* record, uint32_t notify);
void     PosixSocketDestroy(SocketRecord* record);
void     PosixSocketSetNotifyProc();
void     PosixSocketSetNagle(SocketRecord* record, uint32_t on);
// The record of a socket id still in the socket table, or null. A record found
// while its connect is pending stays allocated until its owner destroys it or
// its owner has been told that the connect failed (event 0).
SocketRecord* PosixSocketFind(uint32_t id);
// Polls without waiting the socket thread made so far, each while a reply
// to a send from an owner callback was due.
uint64_t PosixSocketSpinPolls();
// Stops the socket thread (called by the worker pool's stop).
void     PosixSocketStop();
