// The login server's message catalogue: the client-to-server and
// server-to-client descriptor tables of the login channel (3) and the login
// layer's share of the game channel (0), in table order.
#pragma once
#include <cstdint>
#include "Net/Msg/MsgDesc.h"

enum : uint32_t {
    GC_CHANNEL_GAME  = 0,
    GC_CHANNEL_LOGIN = 3,
    GC_MSG_LOGIN_SEND_COUNT = 53,
    GC_MSG_LOGIN_RECV_COUNT = 34,
    GC_MSG_GAME_SEND_COUNT  = 2,
    GC_MSG_GAME_RECV_COUNT  = 5,
};

// One table: `count` descriptors, each given as its words.
struct GcMsgTable {
    const MsgSendEntry* entries;
    uint32_t            count;
};

GcMsgTable GcMsgLoginSend();  // client to server, channel 3
GcMsgTable GcMsgLoginRecv();  // server to client, channel 3
GcMsgTable GcMsgGameSend();   // client to server, channel 0
GcMsgTable GcMsgGameRecv();   // server to client, channel 0

// The handler of a server-to-client message; every code of the receive
// tables must have one.
typedef MsgHandler (*GcMsgHandlerFor)(uint32_t channel, uint32_t code);

// Registers both channels on the client side (side 0): the send tables and
// the receive tables with their handlers.
void GcMsgRegister(GcMsgHandlerFor handlerFor);
void GcMsgUnregister();

// The peer's view (side 1), as the loopback servers use it: the client's
// send tables become receive tables (with `handlerFor`) and the reverse.
void GcMsgRegisterPeer(GcMsgHandlerFor handlerFor);
void GcMsgUnregisterPeer();

// The entry of `code` in a table, null when absent.
const MsgSendEntry* GcMsgFind(GcMsgTable table, uint32_t code);

// One channel of the client side alone (the login link registers channel 3,
// the game link its share of channel 0).
void GcMsgRegisterChannel(uint32_t channel, GcMsgHandlerFor handlerFor);
void GcMsgUnregisterChannel(uint32_t channel);
