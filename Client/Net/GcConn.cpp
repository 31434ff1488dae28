// Server addresses and connections. Three threads come here: the socket
// thread for socket events, the look-up thread for look-up results and the
// main event context for the rest; one lock guards all module state.
#include "Client/Net/GcConn.h"
#include "Base/Crypt/GcRandom.h"
#include "Base/Exe/ExeIo.h"
#include "Base/Exe/ExeSocket.h"
#include "Base/Os/OsLock.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Rand.h"
#include "Base/rtl/Path.h"
#include "Net/Msg/MsgDeploy.h"
#include "Shell/Evt.h"
#include "Shell/DnsName.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>

struct GcConnRecord {
    uint32_t              serial;  // hash key: the first word
    HashLink              hashLink;
    uint32_t              refs;  // atomic adds
    uint32_t              kind;
    uint32_t              generation;
    uint32_t              connectId;  // pending connect, 0 once connected
    SocketRecord*         socket;
    uint32_t              retries;
    SockAddr              addr;
    uint8_t*              preamble;  // the bytes sent first
    uint32_t              preambleSize;
    uint8_t               key[20];
    uint32_t              pending;    // bytes posted with code 8 that the main context has not handled yet
    uint8_t*              held;       // bytes taken from the socket but not posted yet
    uint32_t              heldCount;
    uint32_t              heldCapacity;
};

namespace {

OsLock                s_lock = OS_LOCK_STATIC_INIT;
EvtContext*           s_target;
uint32_t              s_port;
std::atomic<uint32_t> s_outstanding;
uint32_t              s_lookupRunning;  // bit per generation
uint32_t              s_generation = 1;
Array<SockAddr>       s_addrs{10};
uint32_t              s_fixed;
uint32_t              s_fqdn;
SockAddr              s_good;
GcConnRecord*         s_attempt;
RandLcg               s_lcg = [] {
    RandLcg l;
    RandLcgSeed(&l, 1);
    return l;
}();
uint32_t              s_serial;
Hash                  s_records;
bool                  s_recordsReady;

Hash& Records() {
    if (!s_recordsReady) {
        HashInit(&s_records, offsetof(GcConnRecord, hashLink), 8);
        s_recordsReady = true;
    }
    return s_records;
}

const char* KindName(uint32_t kind) { return kind == GC_KIND_AUTH ? "auth" : "game"; }

GcConnRecord* Find(uint32_t serial) {
    return static_cast<GcConnRecord*>(HashFindKey4(&Records(), serial));
}

uint32_t SocketProc(SocketRecord* socket, uint32_t event, void* eventRecord, uintptr_t* user);

void Destroy(GcConnRecord* r) {
    {
        OsLockHold hold(&s_lock);
        HashRemove(&Records(), r);
        if (s_attempt == r) s_attempt = nullptr;
    }
    if (r->socket) ExeSocketClose(r->socket);
    std::memset(r->key, 0, sizeof r->key);
    MemFree(r->held);
    MemFree(r->preamble);
    MemFree(r);
    s_outstanding.fetch_sub(1);
}

void Release(GcConnRecord* r) {
    if (__atomic_fetch_sub(&r->refs, 1, __ATOMIC_ACQ_REL) == 1) Destroy(r);
}

// Caller holds the lock.
GcConnRecord* Create(uint32_t kind, uint32_t generation, uint32_t retries) {
    Hash& h = Records();
    do {
        if (++s_serial == 0) s_serial = 1;
    } while (Find(s_serial));
    auto* r = new (MEM_ALLOCZ(sizeof(GcConnRecord))) GcConnRecord;
    r->serial = s_serial;
    r->refs = 1;
    r->kind = kind;
    r->generation = generation;
    r->retries = retries;
    s_outstanding.fetch_add(1);
    HashAdd(&h, r, HashBytes(&r->serial, 4));
    return r;
}

void SetPreamble(GcConnRecord* r, const void* bytes, uint32_t size) {
    MemFree(r->preamble);
    r->preamble = size ? static_cast<uint8_t*>(MEM_ALLOC(size)) : nullptr;
    if (size) std::memcpy(r->preamble, bytes, size);
    r->preambleSize = size;
}

// Caller holds the lock.
void Connect(GcConnRecord* r) {
    ExeSocketConnect(&r->connectId, &r->addr, SocketProc, 0, r->serial, r->preamble, r->preambleSize, 0, 0,
                     65535, 65535);
}

void ConnectAuth() {
    if (s_attempt || !s_addrs.count) return;
    GcConnRecord* r = Create(GC_KIND_AUTH, s_generation, 1);
    s_attempt = r;
    const GcAuthPreamble pre{0, 4, 12, GetBuildId(), 1, 4};
    SetPreamble(r, &pre, sizeof pre);
    uint32_t pick = s_addrs.count;
    for (uint32_t i = 0; i < s_addrs.count; ++i)
        if (std::memcmp(&s_addrs[i], &s_good, sizeof s_good) == 0) {
            pick = i;
            break;
        }
    if (pick == s_addrs.count) pick = RandLcgNext(&s_lcg) % s_addrs.count;
    r->addr = s_addrs[pick];
    Connect(r);
}

void LookupDone(uintptr_t generation, const char16_t*, uint32_t count, const SockAddr* addrs) {
    {
        OsLockHold hold(&s_lock);
        s_lookupRunning &= ~(1u << generation);
        if (generation == s_generation && s_target) {
            ArrayTruncate(&s_addrs, 0);
            for (uint32_t i = 0; i < count; ++i) ArrayAdd(&s_addrs, addrs[i]);
            ConnectAuth();
            EvtPostEvent(s_target, 0, GC_MSG_LOOKUP_DONE, nullptr, 0);
        }
    }
    s_outstanding.fetch_sub(1);
}

// Caller holds the lock.
void StartLookup() {
    if (s_lookupRunning & (1u << s_generation)) return;
    // Any login generation may look up (each login reset advances it).
    ASSERT(s_generation < 32);
    s_lookupRunning |= 1u << s_generation;
    char16_t host[128];
    DnsBuildHostName(0, kNetLoginHostPrefix, 1, 1, 128, host, s_fqdn ? uint32_t(DNS_FLAG_FQDN) : 0u);
    s_outstanding.fetch_add(1);
    uint32_t key;
    ExeAddrLookupAsync(&key, LookupDone, host, s_port, s_generation);
}

// Caller holds the lock.
void Cancel(GcConnRecord* r) {
    if (r->socket) ExeSocketShutdown(r->socket, 1);
    else if (r->connectId) ExeSocketDisconnect(SocketProc, r->connectId);
}

// Caller holds the lock: posts the held bytes (in events of at most
// GC_CONN_HELD_SIZE, the size one event carries) and counts them pending.
void PostHeld(GcConnRecord* r) {
    uint32_t at = 0;
    while (at < r->heldCount) {
        const uint32_t n = r->heldCount - at < GC_CONN_HELD_SIZE ? r->heldCount - at : uint32_t(GC_CONN_HELD_SIZE);
        if (!EvtPostEvent(s_target, r->serial, GC_MSG_DATA, r->held + at, n)) break;
        r->pending += n;
        at += n;
    }
    r->heldCount = 0;
}

uint32_t SocketProc(SocketRecord* socket, uint32_t event, void* eventRecord, uintptr_t* user) {
    if (event == SOCKET_EVENT_CONNECT_FAILED || event == SOCKET_EVENT_CONNECTED) {
        const auto* cr = static_cast<const SocketConnectRecord*>(eventRecord);
        OsLockHold hold(&s_lock);
        GcConnRecord* r = Find(cr->context);
        if (!r) return 0;
        *user = r->serial;
        if (event == SOCKET_EVENT_CONNECT_FAILED) {
            r->connectId = 0;
            if (s_attempt == r) s_attempt = nullptr;
            if (s_target && r->retries) {
                --r->retries;
                LogMsgA(LOG_LEVEL_ERROR, "Retrying %s server connection", KindName(r->kind));
                Connect(r);
                return 0;
            }
            if (s_target) EvtPostEvent(s_target, 0, GC_MSG_CONNECT_FAILED, &r->kind, 4);
            std::memset(&s_good, 0, sizeof s_good);
            Release(r);
            return 0;
        }
        r->connectId = 0;
        r->socket = socket;
        GcRandomPoolMix(sizeof r->key, r->key);
        GcConnected c{};
        c.socketId = ExeSocketGetId(socket);
        c.record = r->serial;
        c.addr = r->addr;
        c.kind = r->kind;
        c.serial = r->serial;
        // The key stays in the record: the event may be written to a file.
        // The main context takes its reference when it handles the event
        // (GcConnTakeConnected): an event still queued at shutdown holds none,
        // so waiting for the records to go never waits for it.
        if (!s_target || !EvtPostEvent(s_target, 0, GC_MSG_CONNECTED, &c, sizeof c)) return 0;
        return 1;
    }
    OsLockHold hold(&s_lock);
    GcConnRecord* r = Find(uint32_t(*user));
    if (!r) return 0;
    if (event == SOCKET_EVENT_DATA) {
        auto* dr = static_cast<SocketDataRecord*>(eventRecord);
        dr->consumed = dr->count;
        if (!s_target) return 0;  // shutting down: nothing is handled any more
        // The main context may fall behind the network; what it has not
        // handled yet is bounded. Past GC_CONN_PENDING_PAUSE, bytes wait in
        // the record's held buffer instead of being posted. A full receive
        // buffer that finds the held one full stays with the socket, which
        // stops reading and offers it again later (the peer then meets a
        // full pipe). A buffer that is not full cannot wait there (nothing
        // would offer it again), so it is always held, up to
        // GC_CONN_HELD_MAX; a connection past that is refused. The main
        // context posts the held bytes once it has caught up
        // (GcConnDataHandled): while bytes are held, some posted ones are
        // still unhandled, so that always happens.
        if (r->heldCount || r->pending >= GC_CONN_PENDING_PAUSE) {
            if (dr->count >= SOCKET_RECV_BUFFER_SIZE && r->heldCount + dr->count > GC_CONN_HELD_SIZE) {
                dr->consumed = 0;
                return 1;
            }
            if (r->heldCount + dr->count > GC_CONN_HELD_MAX) {
                LogMsgA(LOG_LEVEL_ERROR, "%s server connection closed: %u received bytes wait unhandled",
                        KindName(r->kind), r->pending + r->heldCount + dr->count);
                return 0;
            }
            if (r->heldCount + dr->count > r->heldCapacity) {
                uint32_t c = r->heldCapacity ? 2 * r->heldCapacity : uint32_t(GC_CONN_HELD_SIZE);
                while (c < r->heldCount + dr->count) c *= 2;
                r->held = static_cast<uint8_t*>(MemRealloc(r->held, c, 0, __FILE__, __LINE__));
                r->heldCapacity = c;
            }
            std::memcpy(r->held + r->heldCount, dr->data, dr->count);
            r->heldCount += dr->count;
            return 1;
        }
        if (!EvtPostEvent(s_target, r->serial, GC_MSG_DATA, dr->data, dr->count)) return 0;
        r->pending += dr->count;
        return 1;
    }
    if (event == SOCKET_EVENT_CLOSED) {
        if (s_attempt == r) s_attempt = nullptr;
        // What was held goes ahead of the close.
        if (s_target) PostHeld(r);
        r->heldCount = 0;
        if (s_target) EvtPostEvent(s_target, r->serial, GC_MSG_CLOSED, nullptr, 0);
        Release(r);
        return 1;
    }
    return 1;
}

}  // namespace

void GcConnInit(uint32_t serverPort) {
    OsLockHold hold(&s_lock);
    s_target = EvtGetContext();
    s_port = serverPort;
    uint32_t seed = serverPort;
    GcRandomWord(&seed);
    RandLcgSeed(&s_lcg, seed);
    s_generation = 1;
}

void GcConnSetAuthServer(const char16_t* text) {
    SockAddr a;
    OsLockHold hold(&s_lock);
    if (text && ExeAddrParse(&a, text, GC_AUTH_DEFAULT_PORT)) {
        ArrayTruncate(&s_addrs, 0);
        ArrayAdd(&s_addrs, a);
        s_fixed = 1;
        LogMsg(LOG_LEVEL_NOTICE, u"AuthSrv (%s)", text);
    } else {
        s_fixed = 0;
    }
}

void GcConnSetFqdn(uint32_t fqdn) { s_fqdn = fqdn ? 1 : 0; }

uint32_t GcConnStartAuth(uint32_t generation, const SockAddr* rememberedGood) {
    OsLockHold hold(&s_lock);
    uint32_t result = 0;
    if (generation != s_generation && generation != 1) {
        s_generation = generation;
        s_attempt = nullptr;
        for (void* e = HashFirst(&Records()); e; e = HashNext(&Records(), e)) {
            auto* r = static_cast<GcConnRecord*>(e);
            if (r->kind == GC_KIND_AUTH) Cancel(r);
        }
        if (!s_fixed) ArrayTruncate(&s_addrs, 0);
        result = 1;
    }
    if (!s_fixed) {
        if (rememberedGood) s_good = *rememberedGood;
        else std::memset(&s_good, 0, sizeof s_good);
    }
    if (s_addrs.count) ConnectAuth();
    else StartLookup();
    return result;
}

void GcConnStartGame(uint32_t kind, const SockAddr* addr, const void* preamble, uint32_t preambleSize) {
    if (EvtIsPlayback()) return;
    OsLockHold hold(&s_lock);
    GcConnRecord* r = Create(kind, 1, 2);
    r->addr = *addr;
    SetPreamble(r, preamble, preambleSize);
    ExeAddrSetPort(&r->addr, s_port);
    Connect(r);
}

int32_t GcConnGetAuthStatus() {
    OsLockHold hold(&s_lock);
    if (s_lookupRunning || s_attempt) return -1;
    return s_addrs.count ? 58 : 26;
}

void GcConnCancelKind(uint32_t kind) {
    OsLockHold hold(&s_lock);
    for (void* e = HashFirst(&Records()); e; e = HashNext(&Records(), e)) {
        auto* r = static_cast<GcConnRecord*>(e);
        if (r->kind == kind) Cancel(r);
    }
}

void GcConnCancel(uint32_t serial) {
    OsLockHold hold(&s_lock);
    if (GcConnRecord* r = Find(serial)) Cancel(r);
}

void GcConnRelease(GcConnRecord* record) {
    OsLockHold hold(&s_lock);
    Release(record);
}

void GcConnDataHandled(GcConnRecord* r, uint32_t bytes) {
    OsLockHold hold(&s_lock);
    r->pending -= bytes < r->pending ? bytes : r->pending;
    if (r->heldCount && r->pending < GC_CONN_PENDING_PAUSE && s_target) PostHeld(r);
}

GcConnRecord* GcConnTakeConnected(uint32_t serial, SocketRecord** socket, uint8_t key[20]) {
    OsLockHold hold(&s_lock);
    GcConnRecord* r = Find(serial);
    if (!r || !r->socket || !s_target) return nullptr;
    __atomic_fetch_add(&r->refs, 1, __ATOMIC_ACQ_REL);
    *socket = r->socket;
    std::memcpy(key, r->key, 20);
    std::memset(r->key, 0, sizeof r->key);
    return r;
}

bool GcConnGetGeneration(uint32_t serial, uint32_t* generation) {
    OsLockHold hold(&s_lock);
    GcConnRecord* r = Find(serial);
    if (!r) return false;
    *generation = r->generation;
    return true;
}

uint32_t GcConnCurrentGeneration() {
    OsLockHold hold(&s_lock);
    return s_generation;
}

void GcConnGetRememberedGood(SockAddr* out) {
    OsLockHold hold(&s_lock);
    *out = s_good;
}

void GcConnShutdown() {
    ExeAddrCancel(LookupDone, 0);
    OsLockHold hold(&s_lock);
    s_target = nullptr;
    for (void* e = HashFirst(&Records()); e; e = HashNext(&Records(), e)) Cancel(static_cast<GcConnRecord*>(e));
}

void GcConnWaitIdle() {
    {
        OsLockHold hold(&s_lock);
        ASSERT(s_target == nullptr);
    }
    while (s_outstanding.load()) ExeSleep(10);
}
