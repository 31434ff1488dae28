// The login link. Everything here runs on the main event context (the
// socket events arrive through the event-35 handler, timers fire there), so
// no lock is taken.
#include "Client/Net/GcAuth.h"
#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/Net/GcAuthFiles.h"
#include "Client/Net/GcConn.h"
#include "Client/Net/GcCred.h"
#include "Client/Net/GcMsg.h"
#include "Client/Net/GcRec.h"
#include "Client/Net/GcReq.h"
#include "Client/Net/GcSrv.h"
#include "Client/Net/GcTrans.h"
#include "Base/Exe/ExeTime.h"
#include "Base/Os/OsTime.h"
#include "Base/rtl/Str.h"
#include "Base/Os/OsSysInfo.h"
#include "Base/compress/CmpIo.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Crc.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Path.h"
#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgConn.h"
#include "Shell/Evt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

struct GcAuthLink {
    uint32_t       serial;
    uint32_t       generation;  // the login generation it was opened in
    GcAuthLink*    next;
    SocketRecord*  socket;
    MsgConn*       conn;
    uint32_t       serverValue;
    uint32_t       flags;
    uint32_t       lastActivity;  // ms: the link's connect, its last bytes in, its last request out
    Array<uint8_t> file{256};
};

GcAuthLink* s_links;
GcAuthLink* s_current;
uint32_t    s_opening;
HFile       s_chatFile;
bool        s_chatCrcDone;
uint32_t    s_chatCrc;
uint32_t    s_language;
bool        s_sysInfoDone;
SysInfoRecord s_sysInfo;
bool        s_generationTaken;  // a login or account creation runs on the current generation
uint32_t    s_silenceLimitMs = GC_AUTH_SILENCE_MS;

void KeepAlive(const EvtTimerInfo* info);

void SendWords(GcAuthLink* l, const MsgWord* words, uint32_t count) {
    MsgChannel* ch = MsgChannelAcquire(GC_CHANNEL_LOGIN, 0, nullptr);
    ASSERT(ch);
    const MsgSendEntry* e = MsgChannelSendEntry(ch, uint32_t(words[0]));
    ASSERT(e->words == count);
    MsgChannelRelease(ch);
    MsgConnSendWords(l->conn, words, count);
}

void SendKeepAlive(GcAuthLink* l) {
    const MsgWord w[] = {0, MsgWord(ExeTimeGetMs() | 1)};
    SendWords(l, w, 2);
}

void KeepAlive(const EvtTimerInfo* info) {
    if (!s_current || s_current->serial != info->user) return;
    SendKeepAlive(s_current);
    EvtAddTimer(KeepAlive, s_current->serial, float(GC_AUTH_KEEPALIVE_MS) / 1000.0f);
}

void Forget(GcAuthLink* l) {
    if (s_current != l) return;
    EvtRemoveTimer(KeepAlive, l->serial);
    s_current = nullptr;
}

uint32_t ChatFilterCrc() {
    if (!s_chatCrcDone) {
        s_chatCrcDone = true;
        s_chatCrc = 0;
        if (s_chatFile) {
            uint32_t size = 0;
            if (void* data = FileReadAll(s_chatFile, &size)) {
                s_chatCrc = CrcCompute(0, data, size);
                FileFreeData(s_chatFile, data);
            }
            HandleClose(s_chatFile);
            s_chatFile = nullptr;
        }
    }
    return s_chatCrc;
}

// The key agreement ended: introduce the client.
int Owner(void* owner, uint32_t status) {
    auto* l = static_cast<GcAuthLink*>(owner);
    if (status != 0 || !l) return 0;
    MsgWord hello[3];
    char16_t user[32], computer[32];
    OsGetUserName(32, user);
    OsGetComputerName(32, computer);
    user[31] = computer[31] = 0;
    hello[0] = 1;
    hello[1] = reinterpret_cast<MsgWord>(user);
    hello[2] = reinterpret_cast<MsgWord>(computer);
    SendWords(l, hello, 3);
    const MsgWord id[] = {2, GetBuildId(), reinterpret_cast<MsgWord>(GcLoadMachineId())};
    SendWords(l, id, 3);
    if (s_language) {
        const MsgWord lang[] = {22, s_language};
        SendWords(l, lang, 2);
    }
    MsgConnFlush(l->conn);
    MsgConnSetNagle(l->conn, 0);
    GcAttachConnection(l->conn);
    return 1;
}

void Lost(GcAuthLink* l, bool log) {
    if (l->flags & GC_AUTH_FLAG_OPENING) {
        l->flags &= ~GC_AUTH_FLAG_OPENING;
        --s_opening;
    }
    Forget(l);
    if (l->flags & GC_AUTH_FLAG_LOGGED_IN) {
        l->flags &= ~GC_AUTH_FLAG_LOGGED_IN;
        if (log) {
            LogMsg(LOG_LEVEL_DEBUG, u"Login server connection lost");
            GcPostAuthState();
        }
    }
}

// The silence rule: while the client waits for the server (the link is
// still opening, or a request on it awaits its reply), a server that sends
// nothing for the limit is dropped, so that the road ends in an error
// rather than waiting for ever on a socket left open. The check runs a few
// times per limit.
GcAuthLink* FindLink(uint32_t serial) {
    for (GcAuthLink* l = s_links; l; l = l->next)
        if (l->serial == serial) return l;
    return nullptr;
}

float SilenceCheckPeriod() {
    const uint32_t ms = s_silenceLimitMs / 4 < 1000 ? s_silenceLimitMs / 4 : 1000;
    return float(ms > 10 ? ms : 10) / 1000.0f;
}

void CheckSilence(const EvtTimerInfo* info) {
    GcAuthLink* l = FindLink(info->user);
    if (!l || (l->flags & GC_AUTH_FLAG_FEED_REFUSED)) return;
    const bool opening = (l->flags & GC_AUTH_FLAG_OPENING) != 0;
    const bool awaited = l == s_current && GcTransAwaitingReply(GC_KIND_AUTH);
    const uint32_t silent = ExeTimeGetMs() - l->lastActivity;
    if (!(opening || awaited) || silent < s_silenceLimitMs) {
        EvtAddTimer(CheckSilence, l->serial, SilenceCheckPeriod());
        return;
    }
    const char* what = opening ? "while the connection opened" : "while a reply was awaited";
    LogMsgA(LOG_LEVEL_ERROR, "GcAuth: login server connection %u dropped: silent for %u ms %s", l->serial, silent,
            what);
    std::fprintf(stderr, "Vy: login server dropped: silent for %u s %s\n", (silent + 500) / 1000, what);
    // What the server may still send is not taken; the socket's close ends
    // the connection, and its requests end with the link's error.
    l->flags |= GC_AUTH_FLAG_FEED_REFUSED;
    Lost(l, true);
    GcConnCancel(l->serial);
    GcPumpTransactions();
}

// ------------------------------------------------------------ handlers
int OnHello(const void* record, void* owner) {
    auto* l = static_cast<GcAuthLink*>(owner);
    if (!l) return 0;
    // A connection of an earlier login generation never becomes current.
    if (l->generation != GcConnCurrentGeneration()) return 1;
    GcRec r(record);
    l->serverValue = r.U32();
    const uint32_t status = r.U32();
    if (!s_current) {
        s_current = l;
        SendKeepAlive(l);
        EvtAddTimer(KeepAlive, l->serial, float(GC_AUTH_KEEPALIVE_MS) / 1000.0f);
        const MsgWord crc[] = {35, ChatFilterCrc()};
        SendWords(l, crc, 2);
        if (l->flags & GC_AUTH_FLAG_OPENING) {
            l->flags &= ~GC_AUTH_FLAG_OPENING;
            --s_opening;
        }
    }
    GcReqLoginStatus(status);
    return 1;
}

int OnIgnore(const void*, void*) { return 1; }

int OnAccount(const void* record, void* owner) {
    auto* l = static_cast<GcAuthLink*>(owner);
    if (!l) return 0;
    GcReqAccount(record);
    if (!(l->flags & GC_AUTH_FLAG_SYSINFO)) {
        l->flags |= GC_AUTH_FLAG_SYSINFO;
        if (!s_sysInfoDone) {
            OsSysInfoGather(&s_sysInfo);
            s_sysInfoDone = true;
        }
        const MsgWord w[] = {15, sizeof s_sysInfo, reinterpret_cast<MsgWord>(&s_sysInfo),
                             reinterpret_cast<MsgWord>(GcLoadMachineId())};
        SendWords(l, w, 4);
    }
    l->flags |= GC_AUTH_FLAG_LOGGED_IN;
    return 1;
}

// The chat-filter file: chunks, then an empty chunk ends it. A corrupt file
// leaves the stored one as it is; the file counts as handled either way.
// The file is at most its 8-byte head and the unpacked size it announces
// (a compressed stream is never longer than what it unpacks to), and that
// size at most GC_AUTH_CHAT_FILTER_MAX: a transfer that passes either is
// refused at once, and its further chunks are dropped unread until the
// empty chunk ends it. The buffer grows by doubling up to that size.
void RefuseFile(GcAuthLink* l, const char16_t* why, uint32_t value) {
    LogMsg(LOG_LEVEL_ERROR, why, value);
    l->flags |= GC_AUTH_FLAG_FILE_REFUSED;
    ArrayDestroy(&l->file);
}

int OnFileChunk(const void* record, void* owner) {
    auto* l = static_cast<GcAuthLink*>(owner);
    if (!l) return 0;
    GcRec r(record);
    uint32_t count;
    const uint8_t* bytes = r.Counted(4096, &count);
    if (count) {
        if (l->flags & GC_AUTH_FLAG_FILE_REFUSED) return 1;
        const uint32_t at = l->file.count;
        uint32_t limit = 8 + GC_AUTH_CHAT_FILTER_MAX;
        if (at >= 8) {
            uint32_t size;
            std::memcpy(&size, l->file.data, 4);
            limit = 8 + size;
        }
        if (count > limit - at) {
            RefuseFile(l, u"Login server chat filter refused: more than the %u bytes it may hold", limit);
            return 1;
        }
        if (at + count > l->file.capacity) {
            const uint32_t twice = 2 * l->file.capacity;
            ArrayReserve(&l->file, at + count > twice ? at + count : twice < limit ? twice : limit);
        }
        ArrayAdjustSizeChunked(&l->file, at + count, at + count);
        std::memcpy(l->file.data + at, bytes, count);
        if (at < 8 && at + count >= 8) {
            uint32_t size;
            std::memcpy(&size, l->file.data, 4);
            if (size > GC_AUTH_CHAT_FILTER_MAX) {
                RefuseFile(l, u"Login server chat filter refused: %u bytes unpacked", size);
                return 1;
            }
            if (at + count > 8 + size) {
                RefuseFile(l, u"Login server chat filter refused: more than the %u bytes it may hold", 8 + size);
                return 1;
            }
        }
        return 1;
    }
    if (!(l->flags & GC_AUTH_FLAG_FILE_REFUSED) && l->file.count >= 8) {
        uint32_t size, crc;
        std::memcpy(&size, l->file.data, 4);
        std::memcpy(&crc, l->file.data + 4, 4);
        auto* out = static_cast<uint8_t*>(MEM_ALLOC(size ? size : 1));
        if (CmpDecompress(out, size, l->file.data + 8, l->file.count - 8, nullptr, 0) &&
            CrcCompute(0, out, size) == crc) {
            if (size) {
                uint32_t error = 0;
                if (HFile f = FileOpenStream(nullptr, GC_AUTH_CHAT_FILTER_ID, 0, FILE_FLAG_READ | FILE_FLAG_WRITE,
                                             &error)) {
                    FileWrite(f, out, size);
                    HandleClose(f);
                }
            } else {
                FileDeleteId(nullptr, GC_AUTH_CHAT_FILTER_ID);
            }
            ChatFilterCrc();
            s_chatCrc = crc;
        } else {
            LogMsg(LOG_LEVEL_ERROR, u"Login server chat filter refused: the file does not unpack to its checksum");
        }
        MemFree(out);
    }
    l->flags &= ~GC_AUTH_FLAG_FILE_REFUSED;
    ArrayDestroy(&l->file);
    GcReqChatFilterDone();
    return 1;
}

int OnBasket(const void* record, void* owner) {
    GcRec r(record);
    r.U32();
    const uint32_t first = r.U32();
    r.Bytes(64);
    const uint32_t second = r.U32();
    if (first != second) {
        LogMsg(LOG_LEVEL_ERROR, u"Login server message 31 refused: lists of %u and %u entries", first, second);
        return 0;
    }
    (void)owner;
    GcReqBasketPrices(record);
    return 1;
}

int OnResult(const void* record, void*) {
    GcRec r(record);
    const uint32_t serial = r.U32();
    GcCompleteTransaction(serial, r.U32());
    return 1;
}

MsgHandler HandlerFor(uint32_t channel, uint32_t code) {
    ASSERT(channel == GC_CHANNEL_LOGIN);
    switch (code) {
    case 0: return OnIgnore;
    case 1: return OnHello;
    case 3: return OnResult;
    case 17: return OnAccount;
    case 23: return OnFileChunk;
    case 31: return OnBasket;
    default: return GcReqHandlerFor(code);
    }
}

GcAuthLink* Slot(uintptr_t* slot) { return reinterpret_cast<GcAuthLink*>(*slot); }

}  // namespace

int GcAuthCommand(uint32_t event, SocketRecord* socket, uint32_t length, const void* data, uintptr_t* slot) {
    switch (event) {
    case GC_CMD_CONNECT_FAILED: {
        const uint8_t zero[24] = {};
        GcAuthStoreGoodAddress(zero);
        return 0;
    }
    case GC_CMD_CONNECTED: {
        if (s_current || length != sizeof(GcConnected)) return 0;
        GcConnected c;
        std::memcpy(&c, data, sizeof c);
        // A connection of an earlier login generation (its connect completed
        // just before a login reset) is refused at once.
        uint32_t generation = GcConnCurrentGeneration();
        if (!EvtIsPlayback() && (!GcConnGetGeneration(c.serial, &generation) || generation != GcConnCurrentGeneration()))
            return 0;
        auto* l = new (MEM_ALLOCZ(sizeof(GcAuthLink))) GcAuthLink;
        l->serial = c.serial;
        l->generation = generation;
        l->socket = socket;
        l->flags = GC_AUTH_FLAG_OPENING;
        l->lastActivity = ExeTimeGetMs();
        ++s_opening;
        uint32_t size = 0;
        const void* params = MsgGetDhParams(&size);
        l->conn = MsgConnCreate(socket, GC_CHANNEL_LOGIN, Owner, size, params, 20, c.key);
        std::memset(c.key, 0, sizeof c.key);
        l->next = s_links;
        s_links = l;
        *slot = reinterpret_cast<uintptr_t>(l);
        if (!l->conn) return 0;
        if (!EvtIsPlayback()) EvtAddTimer(CheckSilence, l->serial, SilenceCheckPeriod());
        uint8_t addr[24];
        std::memcpy(addr, &c.addr, 24);
        GcAuthStoreGoodAddress(addr);
        return 1;
    }
    case GC_CMD_LOST:
        if (GcAuthLink* l = Slot(slot)) Lost(l, true);
        return 0;
    case GC_CMD_BYTES: {
        GcAuthLink* l = Slot(slot);
        if (!l || !l->conn) return 0;
        // Pieces that were queued before the refusal took effect are dropped
        // quietly: the refusal is logged once per connection.
        if (l->flags & GC_AUTH_FLAG_FEED_REFUSED) return 0;
        l->lastActivity = ExeTimeGetMs();
        if (MsgConnFeed(l->conn, data, length, l)) return 1;
        l->flags |= GC_AUTH_FLAG_FEED_REFUSED;
        LogMsg(LOG_LEVEL_ERROR, u"Login server connection closed: the server's data were refused");
        Lost(l, true);
        return 0;
    }
    case GC_CMD_DESTROY: {
        GcAuthLink* l = Slot(slot);
        if (!l) return 0;
        Lost(l, false);
        EvtRemoveTimer(CheckSilence, l->serial);
        if (l->conn) MsgConnDestroy(l->conn, 0, 0);
        for (GcAuthLink** p = &s_links; *p; p = &(*p)->next)
            if (*p == l) {
                *p = l->next;
                break;
            }
        l->~GcAuthLink();
        MemFree(l);
        *slot = 0;
        return 0;
    }
    default: ASSERT(!"login link event"); return 0;
    }
}

void GcAuthRegister() {
    GcMsgRegisterChannel(GC_CHANNEL_LOGIN, HandlerFor);
    uint32_t error = 0;
    s_chatFile = FileHasStream(nullptr, GC_AUTH_CHAT_FILTER_ID, 0)
                     ? FileOpenStream(nullptr, GC_AUTH_CHAT_FILTER_ID, 0, FILE_FLAG_READ, &error)
                     : nullptr;
    s_chatCrcDone = false;
    s_generationTaken = false;
    // The loopback tests shorten the silence limit for the whole client.
    if (const char* env = std::getenv("VELMORA_LOGIN_SILENCE_MS")) {
        char* end = nullptr;
        const unsigned long ms = std::strtoul(env, &end, 10);
        if (end != env && !*end && ms > 0 && ms <= GC_AUTH_SILENCE_MS) GcAuthSetSilenceLimitMs(uint32_t(ms));
        else LogMsgA(LOG_LEVEL_ERROR, "GcAuth: VELMORA_LOGIN_SILENCE_MS=\"%.32s\" is not 1 to %u; the limit stays",
                     env, uint32_t(GC_AUTH_SILENCE_MS));
    }
    GcSrvSetCommand(GC_KIND_AUTH, GcAuthCommand);
}

void GcAuthUnregister() {
    GcMsgUnregisterChannel(GC_CHANNEL_LOGIN);
    if (s_chatFile) HandleClose(s_chatFile);
    s_chatFile = nullptr;
}

// A login reset: the generation the callers give (0) is advanced here, so
// that a login or an account creation starts on a connection of its own and
// what the old connection still delivers is dropped. Generations stay below
// 32 and skip 1 (the value that keeps the current connection). The first
// login or account creation takes over the connection opened at start-up,
// which has carried nothing yet, rather than closing it unused.
void GcAuthReconnect(uint32_t generation) {
    (void)generation;
    const uint32_t current = GcConnCurrentGeneration();
    if (!s_generationTaken) {
        s_generationTaken = true;
        uint8_t good[24];
        GcAuthLoadGoodAddress(good);
        SockAddr a;
        std::memcpy(&a, good, sizeof a);
        GcConnStartAuth(current, &a);
        return;
    }
    const uint32_t next = current + 1 >= 32 || current + 1 == 1 ? 2 : current + 1;
    uint8_t good[24];
    GcAuthLoadGoodAddress(good);
    SockAddr a;
    std::memcpy(&a, good, sizeof a);
    if (GcConnStartAuth(next, &a) && s_current) Forget(s_current);
}

int32_t GcAuthLinkStatus(uint32_t* serial) {
    if (s_current) {
        *serial = s_current->serial;
        return 0;
    }
    *serial = 0;
    if (s_opening) return -1;
    return GcConnGetAuthStatus();
}

int GcAuthIsLoggedIn() { return s_current && (s_current->flags & GC_AUTH_FLAG_LOGGED_IN) ? 1 : 0; }

void GcAuthLogout(uint32_t value) {
    uint32_t serial;
    if (GcAuthLinkStatus(&serial) != 0) return;
    const MsgWord w[] = {13, value};
    SendWords(s_current, w, 2);
    s_current->flags &= ~GC_AUTH_FLAG_LOGGED_IN;
}

void GcAuthSend(const MsgWord* words, uint32_t count) {
    ASSERT(s_current);
    s_current->lastActivity = ExeTimeGetMs();  // the server's silence counts from the request
    SendWords(s_current, words, count);
}

void GcAuthSetSilenceLimitMs(uint32_t ms) { s_silenceLimitMs = ms ? ms : uint32_t(GC_AUTH_SILENCE_MS); }

uint32_t GcAuthGetLanguage() { return s_language; }
void GcAuthSetLanguage(uint32_t language) { s_language = language; }
uint32_t GcAuthServerValue() { return s_current ? s_current->serverValue : 0; }

void GcAuthSendUpload(uint32_t serial, uint32_t size, const uint8_t* data) {
    const MsgWord head[] = {33, serial, size};
    GcAuthSend(head, 3);
    uint32_t at = 0;
    do {
        const uint32_t n = size - at < GC_AUTH_UPLOAD_CHUNK ? size - at : GC_AUTH_UPLOAD_CHUNK;
        const MsgWord chunk[] = {32, serial, n, reinterpret_cast<MsgWord>(data + at)};
        GcAuthSend(chunk, 4);
        at += n;
    } while (at < size);
}

void GcAuthSendChangeEmail(uint32_t serial, const uint8_t oldDigest[20], const uint8_t newDigest[20],
                           const char16_t* oldEmail, const char16_t* newEmail) {
    uint32_t nonce = 0;
    GcRandomPoolMix(4, &nonce);
    uint8_t proof[20];
    GcLoginProof(nonce, GcAuthServerValue(), oldDigest, proof);
    char16_t email[64];
    GcTextCopy(email, 64, StrCompareN(oldEmail, newEmail, 64) == 0 ? u"" : newEmail);
    const MsgWord w[] = {5, serial, nonce, reinterpret_cast<MsgWord>(proof), reinterpret_cast<MsgWord>(newDigest),
                         reinterpret_cast<MsgWord>(email)};
    GcAuthSend(w, 6);
    std::memset(proof, 0, sizeof proof);
}

void GcAuthSendChangePassword(uint32_t serial, const uint8_t oldDigest[20], const uint8_t newDigest[20]) {
    uint32_t nonce = 0;
    GcRandomPoolMix(4, &nonce);
    uint8_t proof[20];
    GcLoginProof(nonce, GcAuthServerValue(), oldDigest, proof);
    const MsgWord w[] = {25, serial, nonce, reinterpret_cast<MsgWord>(proof), reinterpret_cast<MsgWord>(newDigest)};
    GcAuthSend(w, 5);
    std::memset(proof, 0, sizeof proof);
}

uint32_t GcAuthEnterMapCode(uint32_t mapWord) {
    return int32_t(mapWord) >= 0 && (mapWord & 31) == 2 ? 37u : 41u;
}

void GcAuthSendEnterMap(uint32_t serial, uint32_t mapWord, uint32_t v2, uint32_t v3, int32_t region,
                        const uint8_t instanceKey[16], uint32_t further) {
    if (GcAuthEnterMapCode(mapWord) == 37) {
        const MsgWord w[] = {37, serial, mapWord, v2, v3, uint32_t(region), reinterpret_cast<MsgWord>(instanceKey)};
        GcAuthSend(w, 7);
    } else {
        const MsgWord w[] = {41, serial, mapWord, v2, v3, uint32_t(region), further};
        GcAuthSend(w, 7);
    }
}
