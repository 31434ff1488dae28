// The game link. Main event context only; no lock.
#include "Client/Net/GcGame.h"
#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/Net/GcConn.h"
#include "Client/Net/GcMsg.h"
#include "Client/Net/GcRec.h"
#include "Client/Net/GcSrv.h"
#include "Client/Net/GcTrans.h"
#include "Base/Exe/ExeAddr.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgConn.h"
#include "Shell/Evt.h"

#include <cstring>

namespace {

MsgConn*  s_conn;
uint32_t  s_connSerial;
// Serial of the game-connect transaction. It stays set after the link comes up and is cleared by a
// failed connect or by GC_CMD_DESTROY, so GcGameIsPending answers 1 for the whole life of the
// link.
uint32_t  s_pending;
// The first cause wins: each writer but GcGameConnect and the test reset stores a code only while
// this is 0. GC_CMD_DESTROY leaves it alone, so the reason can still be read after the link is
// gone.
uint32_t  s_error;
bool      s_up;
// True from the moment the link is up until message 9 has been sent, so the farewell goes out once
// per connection.
bool      s_farewell;
bool      s_closeTimer;
const GcGameWorld* s_world;

void CloseTimer(const EvtTimerInfo*) {
    // Cleared before the cancel, so that a GC_CMD_DESTROY resulting from it does not try to remove
    // this timer.
    s_closeTimer = false;
    GcConnCancelKind(GC_KIND_GAME);
}

// Given to MsgConnCreate as its callback. The connection reaches the world only if the pending
// transaction accepts the status; otherwise s_up and s_farewell stay false, and neither a farewell
// nor a lost message is sent for it.
int Owner(void*, uint32_t status) {
    if (!GcCompleteTransaction(s_pending, status)) return 0;
    MsgConnSetNagle(s_conn, 0);
    GcAttachConnection(s_conn);
    s_up = true;
    s_farewell = true;
    GcGameGetWorld()->setGameConn(s_conn);
    return 1;
}

int OnResult(const void* rec, void*) {
    GcRec m(rec);
    // Read on its own line because C++ does not fix the order in which arguments are evaluated:
    // two U32 calls in one argument list could swap serial and status.
    const uint32_t serial = m.U32();
    GcCompleteTransaction(serial, m.U32());
    return 1;
}

int OnError(const void* rec, void*) {
    GcRec m(rec);
    const uint32_t code = m.U32();
    if (!s_error) s_error = code;
    LogMsg(LOG_LEVEL_ERROR, u"Game server ended the connection with code %u", code);
    return 0;
}

int OnFrameQuery(const void*, void*) {
    if (!s_conn) return 1;
    const MsgWord w[] = {11, GcGameFrameAnswer(GcGameGetWorld()->frameStat())};
    MsgConnSendWords(s_conn, w, 2);
    return 1;
}

int OnPing(const void* rec, void*) {
    GcRec m(rec);
    GcAccountAddPing(m.U32());
    GcAppPost(GC_APP_PING, nullptr, 0);
    return 1;
}

int OnTexts(const void* rec, void*) {
    GcRec m(rec);
    const uint32_t v1 = m.U32(), v2 = m.U32();
    char16_t text1[256], text2[256];
    m.Text(text1, 256);
    m.Text(text2, 256);
    GcAppPostTwoTexts(v1, v2, text1, text2);
    return 1;
}

MsgHandler HandlerFor(uint32_t channel, uint32_t code) {
    ASSERT(channel == GC_CHANNEL_GAME);
    switch (code) {
    case 10: return OnResult;
    case 11: return OnError;
    case 12: return OnFrameQuery;
    case 13: return OnPing;
    case 14: return OnTexts;
    default: ASSERT(!"game message without a handler"); return nullptr;
    }
}

}  // namespace

// Whole milliseconds per frame: 25 gives 40, 60 gives 16, and anything above 1000 gives 0. A count
// of 0 takes the default, which also avoids the division by zero.
uint32_t GcGameFrameAnswer(uint32_t frameStat) { return frameStat ? 1000 / frameStat : GC_GAME_FRAME_DEFAULT; }

// Call only when no connect is pending. The error of the previous link is forgotten here.
void GcGameConnect(uint32_t requestSerial, const uint8_t addr[24], uint32_t preambleSize, const void* preamble) {
    ASSERT(!s_pending);
    s_pending = requestSerial;
    s_error = 0;
    SockAddr a;
    std::memcpy(&a, addr, sizeof a);
    GcConnStartGame(GC_KIND_GAME, &a, preamble, preambleSize);
}

int GcGameIsPending() { return s_pending ? 1 : 0; }
MsgConn* GcGetGameConn() { return s_conn; }
uint32_t GcGameErrorCode() { return s_error; }

// Returns 1 while a connection is still closing and 0 when there is none, in which case a connect
// attempt in progress is cancelled at once. Repeated calls neither send a second farewell nor
// restart the running timer.
int GcGameLinkTick() {
    if (!s_error) s_error = GC_GAME_ERROR_ENDED;
    if (s_farewell && s_conn) {
        s_farewell = false;
        const MsgWord w[] = {9};
        MsgConnSendWords(s_conn, w, 1);
        MsgConnFlush(s_conn);
    }
    if (!s_conn) {
        GcConnCancelKind(GC_KIND_GAME);
        return 0;
    }
    if (!s_closeTimer) {
        s_closeTimer = true;
        EvtAddTimer(CloseTimer, 0, GC_GAME_CLOSE_DELAY);
    }
    return 1;
}

int GcGameCommand(uint32_t event, SocketRecord* socket, uint32_t length, const void* data, uintptr_t*) {
    switch (event) {
    case GC_CMD_CONNECT_FAILED:
        if (!s_error) s_error = GC_GAME_ERROR_FAILED;
        s_pending = 0;
        return 0;
    case GC_CMD_CONNECTED: {
        // An error may already be set here: GcGameLinkTick called during the connect stores code
        // 1, and the late connection is then turned away.
        if (s_error || s_conn || length != sizeof(GcConnected)) return 0;
        GcConnected c;
        std::memcpy(&c, data, sizeof c);
        s_connSerial = c.serial;
        uint32_t size = 0;
        const void* params = MsgGetDhParams(&size);
        s_conn = MsgConnCreate(socket, GC_CHANNEL_GAME, Owner, size, params, 20, c.key);
        std::memset(c.key, 0, sizeof c.key);
        return s_conn ? 1 : 0;
    }
    case GC_CMD_BYTES: {
        if (!s_conn) return 0;
        uint32_t owner[2] = {0, 0};
        const int ok = MsgConnFeed(s_conn, data, length, owner);
        if (!ok) LogMsg(LOG_LEVEL_ERROR, u"Game server connection closed: the server's data were refused");
        return ok;
    }
    case GC_CMD_LOST:
        // A code stored earlier by OnError is kept, so the application hears the server's reason
        // rather than 7.
        if (!s_error) s_error = GC_GAME_ERROR_LOST;
        if (s_up) GcAppPostU32(GC_APP_GAME_LOST, s_error);
        return 0;
    case GC_CMD_DESTROY:
        if (s_conn) MsgConnDestroy(s_conn, 0, 0);
        s_conn = nullptr;
        s_connSerial = 0;
        s_pending = 0;
        s_up = false;
        s_farewell = false;
        // A timer left running would cancel the next game link.
        if (s_closeTimer) EvtRemoveTimer(CloseTimer, 0);
        s_closeTimer = false;
        GcGameGetWorld()->setGameConn(nullptr);
        return 0;
    default: ASSERT(!"game link event"); return 0;
    }
}

void GcGameRegister() {
    GcMsgRegisterChannel(GC_CHANNEL_GAME, HandlerFor);
    GcSrvSetCommand(GC_KIND_GAME, GcGameCommand);
}

void GcGameUnregister() {
    // Only the game link's own entries: the agent world and the client
    // modules registered theirs on the same channel and keep them.
    const GcMsgTable send = GcMsgGameSend(), recv = GcMsgGameRecv();
    uint32_t sendCodes[GC_MSG_GAME_SEND_COUNT], recvCodes[GC_MSG_GAME_RECV_COUNT];
    for (uint32_t i = 0; i < send.count; ++i) sendCodes[i] = send.entries[i].desc[0];
    for (uint32_t i = 0; i < recv.count; ++i) recvCodes[i] = recv.entries[i].desc[0];
    MsgChannelUnregisterCodes(GC_CHANNEL_GAME, 0, sendCodes, send.count, recvCodes, recv.count);
}

void GcGameSetWorld(const GcGameWorld* world) { s_world = world; }
// Does not return null, so callers use the function pointers without a check.
const GcGameWorld* GcGameGetWorld() { return s_world ? s_world : GcGamePlaceholderWorld(); }

void GcGameResetForTest() {
    s_conn = nullptr;
    s_connSerial = 0;
    s_pending = 0;
    s_error = 0;
    s_up = s_farewell = s_closeTimer = false;
}
