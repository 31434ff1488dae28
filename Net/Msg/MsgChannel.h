// Channels: the send and receive tables of one kind of connection, indexed by
// message code, and the traffic statistics of the message connections.
#pragma once
#include <cstdint>
#include "Net/Msg/MsgDesc.h"

struct MsgChannel;

// Adds a batch of send and receive entries to channel (id, side), creating it
// when needed. A catalogue error (duplicate code, missing handler, bad
// descriptor, a channel already held by a connection) is fatal.
void MsgChannelRegister(uint32_t channelId, uint32_t side, const MsgSendEntry* send, uint32_t sendCount,
                        const MsgRecvEntry* recv, uint32_t recvCount);
void MsgChannelUnregister(uint32_t channelId, uint32_t side);
// Takes one module's entries out of channel (id, side): the send entries of
// the given codes and the receive entries of the given codes; the other
// modules' entries stay. The channel goes when no entry is left. A
// connection that holds the channel keeps the tables it was made with; the
// channel list then gets a copy without those entries.
void MsgChannelUnregisterCodes(uint32_t channelId, uint32_t side, const uint32_t* sendCodes, uint32_t sendCount,
                               const uint32_t* recvCodes, uint32_t recvCount);
// One more reference and the largest unpacked receive size; null when absent.
MsgChannel* MsgChannelAcquire(uint32_t channelId, uint32_t side, uint32_t* largestRecv);
void        MsgChannelRelease(MsgChannel* channel);
// Fatal for a code without a send entry.
const MsgSendEntry* MsgChannelSendEntry(MsgChannel* channel, uint32_t code);
// Null for a code without a receive entry.
const MsgRecvEntry* MsgChannelRecvEntry(MsgChannel* channel, uint32_t code);
uint32_t MsgChannelRecvTableSize(MsgChannel* channel);
uint32_t MsgChannelId(const MsgChannel* channel);

// Traffic statistics: direction 0 received, 1 sent.
enum : uint32_t { MSG_PERF_RECV = 0, MSG_PERF_SENT = 1 };
void     MsgPerfAdd(uint32_t direction, uint32_t bytes);
uint32_t MsgPerfGetRate(uint32_t direction);
