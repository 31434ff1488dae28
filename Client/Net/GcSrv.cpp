// The event-35 handler of the login layer. It runs on the main event
// context only; the records need no lock. Event data may come from a record
// file during playback, so every size is checked before use.
#include "Client/Net/GcSrv.h"
#include "Client/Net/GcApi.h"
#include "Client/Net/GcConn.h"
#include "Base/Exe/ExeSocket.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Shell/Evt.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace {

struct GcSrvRecord {
    uint32_t      serial;  // hash key: the first word
    HashLink      hashLink;
    SocketRecord* socket;  // null when replayed
    GcConnRecord* conn;    // the reference taken for event 5; null when replayed
    uintptr_t     slot;
    GcCommandProc command;
};

Hash s_records;
bool s_ready;
GcCommandProc s_commands[4];
void (*s_pump)();

Hash& Records() {
    if (!s_ready) {
        HashInit(&s_records, offsetof(GcSrvRecord, hashLink), 8);
        s_ready = true;
    }
    return s_records;
}

GcCommandProc CommandOf(uint32_t kind) {
    ASSERT(kind == 0 || kind == 3);
    GcCommandProc p = s_commands[kind];
    ASSERT(p != nullptr);
    return p;
}

GcSrvRecord* Find(uint32_t serial) { return static_cast<GcSrvRecord*>(HashFindKey4(&Records(), serial)); }

void Free(GcSrvRecord* r) {
    HashRemove(&Records(), r);
    if (r->conn) GcConnRelease(r->conn);
    MemFree(r);
}

void Handler(const EvtDispatchInfo* info, const void* payload) {
    if (info->size < sizeof(EvtAppMsgHeader)) return;
    EvtAppMsgHeader h;
    std::memcpy(&h, payload, sizeof h);
    if (h.code < GC_MSG_CONNECT_FAILED || h.code > GC_MSG_LOOKUP_DONE) return;
    const auto* data = static_cast<const uint8_t*>(payload) + sizeof h;
    const uint32_t size = h.size <= info->size - sizeof h ? h.size : info->size - uint32_t(sizeof h);
    switch (h.code) {
    case GC_MSG_CONNECT_FAILED: {
        uint32_t kind;
        if (size < 4) break;
        std::memcpy(&kind, data, 4);
        if (kind != GC_KIND_GAME && kind != GC_KIND_AUTH) {
            LogMsgA(LOG_LEVEL_ERROR, "GcSrv: connect failure of unknown kind %u ignored", kind);
            break;
        }
        uintptr_t slot = 0;
        CommandOf(kind)(GC_CMD_CONNECT_FAILED, nullptr, 0, nullptr, &slot);
        break;
    }
    case GC_MSG_CONNECTED: {
        GcConnected c;
        if (size != sizeof c) {
            LogMsgA(LOG_LEVEL_ERROR, "GcSrv: connected record of %u bytes ignored", size);
            break;
        }
        std::memcpy(&c, data, sizeof c);
        if ((c.kind != GC_KIND_GAME && c.kind != GC_KIND_AUTH) || Find(c.serial)) {
            LogMsgA(LOG_LEVEL_ERROR, "GcSrv: connected record of kind %u, serial %u ignored", c.kind, c.serial);
            break;
        }
        GcConnRecord* conn = nullptr;
        SocketRecord* socket = nullptr;
        if (!EvtIsPlayback() && !(conn = GcConnTakeConnected(c.record, &socket, c.key))) {
            // Closed or shut down before the event was handled.
            LogMsgA(LOG_LEVEL_NOTICE, "GcSrv: connection %u ended before it was taken up", c.serial);
            break;
        }
        auto* r = new (MEM_ALLOCZ(sizeof(GcSrvRecord))) GcSrvRecord;
        r->serial = c.serial;
        r->command = CommandOf(c.kind);
        r->conn = conn;
        r->socket = socket;
        HashAdd(&Records(), r, HashBytes(&r->serial, 4));
        const int keep = r->command(GC_CMD_CONNECTED, r->socket, sizeof c, &c, &r->slot);
        std::memset(c.key, 0, sizeof c.key);
        if (!keep && r->socket) ExeSocketShutdown(r->socket, 1);
        break;
    }
    case GC_MSG_CLOSED:
        if (GcSrvRecord* r = Find(h.key)) {
            r->command(GC_CMD_LOST, r->socket, 0, nullptr, &r->slot);
            EvtPostEvent(EvtGetContext(), h.key, GC_MSG_DESTROY, nullptr, 0);
        }
        break;
    case GC_MSG_DESTROY:
        if (GcSrvRecord* r = Find(h.key)) {
            r->command(GC_CMD_DESTROY, r->socket, 0, nullptr, &r->slot);
            Free(r);
        }
        break;
    case GC_MSG_DATA:
        if (GcSrvRecord* r = Find(h.key)) {
            if (r->conn) GcConnDataHandled(r->conn, size);
            if (!r->command(GC_CMD_BYTES, r->socket, size, data, &r->slot) && r->socket)
                ExeSocketShutdown(r->socket, 1);
        }
        break;
    default: break;
    }
    *info->stop = 1;
    if (s_pump) s_pump();
    // What the event and the pump sent goes out now, in one flush per
    // connection, rather than waiting for the next frame's due check: each
    // step of a sign-in is a round trip on this path.
    GcFlushSends();
}

}  // namespace

void GcSrvSetCommand(uint32_t kind, GcCommandProc proc) {
    ASSERT(kind == GC_KIND_GAME || kind == GC_KIND_AUTH);
    s_commands[kind] = proc;
}

void GcSrvSetPump(void (*pump)()) { s_pump = pump; }

void GcSrvInit() { EvtAddHandler(EVT_APP_MSG, Handler, 0); }

void GcSrvShutdownSockets() {
    for (void* e = HashFirst(&Records()); e; e = HashNext(&Records(), e)) {
        auto* r = static_cast<GcSrvRecord*>(e);
        if (r->socket) ExeSocketShutdown(r->socket, 1);
    }
}

void GcSrvDestroyAll() {
    while (void* e = HashFirst(&Records())) {
        auto* r = static_cast<GcSrvRecord*>(e);
        r->command(GC_CMD_DESTROY, r->socket, 0, nullptr, &r->slot);
        Free(r);
    }
}

uint32_t GcSrvCount() { return HashCount(&Records()); }
