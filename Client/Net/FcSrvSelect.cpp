// File-server discovery and selection.
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>

#include "Base/Exe/ExeAddr.h"
#include "Base/Exe/ExeIo.h"
#include "Base/Exe/ExeSocket.h"
#include "Base/Exe/ExeTimer.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Profile.h"
#include "Base/rtl/Rand.h"
#include "Client/Net/FcSrv.h"
#include "Shell/DnsName.h"

namespace {

// Indexed by slot number, not host number: slot 0 is host 1. Group 0 holds slots 0, 3, 4 and 5, so
// hosts 1, 4, 5 and 6.
constexpr uint8_t kSlotGroup[FCSRV_SLOTS] = {0, 1, 2, 0, 0, 0, 2, 2, 2, 1, 1, 1};
// Must differ from the group numbers 0 to 2, because a slot holds its group until it is resolved.
constexpr uint8_t kResolved = 3;
constexpr uint32_t kLookupSpacing = 30000;
// Limits attempts under way over the three groups together; kPerGroup limits attempts plus open
// connections within one group.
constexpr uint32_t kMaxPending = 5;
constexpr uint32_t kPerGroup = 2;
// Both spacings are in milliseconds and count from lastAttempt. With two servers A and B in a
// group, A tried at 0 lets B go at 5000 and A again at 10000, if the connection limits allow it.
constexpr uint32_t kGroupSpacing = 5000;
constexpr uint32_t kServerSpacing = 10000;

// The selection state, guarded by the server lock. Look-ups fill the table and the groups, Plan
// turns idle servers into attempts, the socket events settle these, and FcSrvSelect picks the
// current server from those that are ready.
struct Sel {
    uint8_t  slot[FCSRV_SLOTS];
    // One bit per slot, set while its look-up is under way.
    uint32_t lookupPending = 0;
    uint32_t lastRound = 0;
    bool     roundDone = false;
    uint32_t pendingConnects = 0;
    // Taken by Plan for each attempt and kept while the connection is open. It must be given back
    // exactly once: on a failed attempt, on a connect refused during shutdown, or on the close
    // event.
    uint32_t inUse[3] = {};
    bool     fullyQualified = false;
    bool     shutdown = false;
    uint32_t port = FCSRV_DEFAULT_PORT;
    // Ticks left until the port is saved; 0 means that no save is due.
    uint32_t saveCountdown = 0;
    // Never 0, because a pendingSocket of 0 means that no attempt is under way.
    uint32_t nextContext = 1;
    uint32_t failedConnects = 0;
    Pool     pool;
    Hash     table;
    List     group[3];
    FcSrvNet net{};
    ExeTimer* timer = nullptr;
    // Signalled under the server lock whenever a look-up, a connect or a
    // connection settles: what the shutdown waits for.
    std::condition_variable_any settled;
    Sel() {
        for (uint32_t s = 0; s < FCSRV_SLOTS; ++s) slot[s] = kSlotGroup[s];
        HashInit(&table, offsetof(FcServer, link), 8);
        for (List& g : group) ListSetLinkOffset(&g, offsetof(FcServer, groupLink));
    }
};

// Created on first use and never destroyed, so a late callback at program exit still finds it.
Sel& X() {
    static Sel* s = new Sel;
    return *s;
}

uint32_t Tick() { return FcSrvNow(); }

SockAddr& Addr(FcServer* s) { return *reinterpret_cast<SockAddr*>(s->address); }
// Reads the four IPv4 address bytes at offset 4 and leaves the port out. The table is keyed by
// this value, so Plan can change a server's port without rehashing it.
uint32_t Ip(const SockAddr* a) {
    uint32_t v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(a) + 4, 4);
    return v;
}

FcServer* Find(uint32_t ip) {
    return HashFind<FcServer>(&X().table, HashU32(ip), [&](FcServer* s) { return Ip(&Addr(s)) == ip; });
}

// Finds the server whose attempt carries this number. Passing 0 would match a server with no
// attempt under way.
FcServer* ByContext(uint32_t context) {
    for (void* e = HashFirst(&X().table); e; e = HashNext(&X().table, e)) {
        auto* s = static_cast<FcServer*>(e);
        if (s->pendingSocket == context) return s;
    }
    return nullptr;
}

// Call with the server lock held exactly once: the single unlock around setServer frees a
// re-entrant lock only at depth one. The lock may have been open in between, so the caller must
// not rely on server pointers it held before.
void Lost(FcServer* s) {
    s->lastAttempt = Tick();
    // Read first, because FcSrvConnLost makes the server no longer current.
    bool wasCurrent = FcSrvGetCurrent() == s;
    FcSrvConnLost(s);
    if (wasCurrent && X().net.setServer) {
        FcSrvLock().unlock();
        X().net.setServer(0, 0);
        FcSrvLock().lock();
    }
}

// Starts at most one attempt per group, for group `only` or, when that is negative, for each group
// in turn. The server lock must be held.
void Plan(int only) {
    Sel& x = X();
    if (x.shutdown) return;
    uint32_t now = Tick();
    for (int g = 0; g < 3; ++g) {
        if (only >= 0 && g != only) continue;
        if (x.pendingConnects >= kMaxPending) return;
        if (x.inUse[g] >= kPerGroup) continue;
        FcServer* pick = nullptr;
        bool recent = false;
        for (auto* s = static_cast<FcServer*>(ListHead(&x.group[g])); s;
             s = static_cast<FcServer*>(ListNext(&x.group[g], s))) {
            // Unsigned subtraction keeps the age right when the millisecond tick wraps. One young
            // attempt anywhere in the group holds the whole group back.
            if (now - s->lastAttempt < kGroupSpacing) recent = true;
            // A server with a socket record still waits for its close event, and must not be
            // connected again before that.
            if (!pick && !s->pendingSocket && !s->connection && !s->socket && now - s->lastAttempt >= kServerSpacing)
                pick = s;
        }
        if (recent || !pick) continue;
        // The search takes the first idle server from the head, so moving the pick to the tail
        // makes the group's servers take turns.
        ListInsert(&x.group[g], pick, LIST_BEFORE, nullptr);  // to the tail
        pick->lastAttempt = now;
        // After a failure the other port is tried: 6112 becomes 80, 80 becomes 6112, and 4000,
        // say, becomes 80. The flag is cleared so that one failure switches the port once.
        if (pick->flags & FCSRV_CONNECT_FAILED) {
            pick->flags &= ~FCSRV_CONNECT_FAILED;
            uint32_t p = ExeAddrGetPort(&Addr(pick));
            ExeAddrSetPort(&Addr(pick), p == 80 ? 6112u : 80u);  // 6112 and anything else: 80
        }
        ++x.pendingConnects;
        ++x.inUse[g];
        uint32_t context = x.nextContext++;
        if (x.nextContext == 0) x.nextContext = 1;
        // Set before the connect call, so that an event naming this context finds its server
        // however early it comes.
        pick->pendingSocket = context;
        if (x.net.connect) x.net.connect(pick, &Addr(pick), context);
    }
}

// Asks for the unresolved slots. Unless forced, a round starts at least 30 seconds after the last
// one. The server lock must be held.
void LookupRound(bool forced) {
    Sel& x = X();
    uint32_t now = Tick();
    // roundDone is needed beside lastRound, because a tick of 0 is a valid time and cannot stand
    // for "no round yet".
    if (!forced && x.roundDone && now - x.lastRound < kLookupSpacing) return;
    x.lastRound = now;
    x.roundDone = true;
    uint32_t list[FCSRV_SLOTS], n = 0;
    for (uint32_t s = 0; s < FCSRV_SLOTS; ++s)
        if (x.slot[s] != kResolved) list[n++] = s;
    if (!n) return;
    RandLcg lcg;
    RandLcgSeed(&lcg, now);
    // Random swaps vary the order in which the hosts are asked.
    for (uint32_t i = 0; i < 2 * n; ++i) {
        uint32_t a = RandLcgNext(&lcg) % n, b = RandLcgNext(&lcg) % n;
        if (a != b) std::swap(list[a], list[b]);
    }
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t s = list[i];
        // A look-up still running from an earlier round is not started twice.
        if (x.lookupPending & (1u << s)) continue;
        // Marked before the call, so that an answer given within the call clears a bit that is
        // already set.
        x.lookupPending |= 1u << s;
        char16_t host[128];
        DnsBuildHostName(0, u"File", s + 1, 0, 128, host, x.fullyQualified ? uint32_t(DNS_FLAG_FQDN) : 0u);
        if (x.net.lookup) x.net.lookup(s, host, x.port);
    }
}

// Tells whether group g has had its chance, and gives its ready server with the lowest latency, or
// null. One ready server settles a group. Otherwise two servers last tried between 3 and 10
// seconds ago do, or one if the group has no more. An empty group is settled at once.
bool Settled(int g, FcServer** best) {
    Sel& x = X();
    uint32_t ready = 0, nearly = 0, total = 0, now = Tick();
    *best = nullptr;
    for (auto* s = static_cast<FcServer*>(ListHead(&x.group[g])); s; s = static_cast<FcServer*>(ListNext(&x.group[g], s))) {
        ++total;
        if (s->flags & FCSRV_READY) {
            ++ready;
            ++nearly;
            // On equal latency the server nearer the head of the list stays.
            if (!*best || s->latency < (*best)->latency) *best = s;
        } else if (now - s->lastAttempt > 3000 && now - s->lastAttempt < 10000) {
            ++nearly;
        }
    }
    return ready >= (total < 1 ? total : 1) || nearly >= (total < 2 ? total : 2);
}

// Whether a server record is still in the table (compares addresses only:
// the record a socket names may have been freed at shutdown).
bool Known(const void* p) {
    // Walks the table and never reads through p, so a pointer to a freed record can be passed.
    for (void* e = HashFirst(&X().table); e; e = HashNext(&X().table, e))
        if (e == p) return true;
    return false;
}

// Default network side: the socket and look-up layers.
uint32_t Owner(SocketRecord* record, uint32_t event, void* eventRecord, uintptr_t* userWord);

// The slot number travels through the look-up layer as the user value.
void LookupDone(uintptr_t slot, const char16_t*, uint32_t count, const SockAddr* addrs) {
    FcSrvOnLookup(uint32_t(slot), count, addrs);
}

void NetLookup(uint32_t slot, const char16_t* host, uint32_t port) {
    // The key is dropped; FcSrvShutdown cancels these look-ups by their callback instead.
    uint32_t key = 0;
    ExeAddrLookupAsync(&key, LookupDone, host, port, slot);
}

// The context comes back in the connect record of the later event, which is how the server is
// found again.
uint32_t NetConnect(FcServer*, const SockAddr* addr, uint32_t context) {
    uint32_t id = 0;
    ExeSocketConnect(&id, addr, Owner, 0, context, FcSrvPreamble(), FCSRV_PREAMBLE_SIZE, 0, 0, 65535, 65535);
    return id;
}

// Handed to FcSrvReceive, which runs it under the server lock before it touches the record.
bool Alive(FcServer* s) { return Known(s) && !X().shutdown; }

// Socket events for the default network side. The user word carries the server from the connected
// event to the data and close events, and may outlive the record it names, so the handlers check
// it against the table first.
uint32_t Owner(SocketRecord* record, uint32_t event, void* eventRecord, uintptr_t* userWord) {
    switch (event) {
    case SOCKET_EVENT_CONNECT_FAILED:
        FcSrvOnConnectFailed(static_cast<SocketConnectRecord*>(eventRecord)->context);
        return 0;
    case SOCKET_EVENT_CONNECTED: {
        FcServer* s = nullptr;
        if (!FcSrvOnConnected(static_cast<SocketConnectRecord*>(eventRecord)->context, ExeSocketGetId(record), &s,
                              record))
            return 0;
        // Without Nagle's algorithm, small messages such as acknowledgements are not held back to
        // be joined with later ones.
        ExeSocketSetNagle(record, 0);
        *userWord = reinterpret_cast<uintptr_t>(s);
        return 1;
    }
    case SOCKET_EVENT_CLOSED: {
        auto* s = reinterpret_cast<FcServer*>(*userWord);
        // After this the record pointer is only compared with the server's own, not read.
        ExeSocketClose(record);
        if (s) FcSrvOnClosed(s, record);
        return 0;
    }
    case SOCKET_EVENT_DATA: {
        // Without the server lock held here: the message stage leaves it
        // when it calls up to the request side.
        auto* s = reinterpret_cast<FcServer*>(*userWord);
        auto* d = static_cast<SocketDataRecord*>(eventRecord);
        uint32_t used = 0;
        bool ok = s && FcSrvReceive(s, d->data, d->count, &used, Alive);
        // Reported on failure too, so the socket layer learns what was taken in either case.
        d->consumed = used;
        return ok ? 1 : 0;
    }
    default:
        return 1;
    }
}

void NetShutdown(FcServer* s) {
    if (s->socket) ExeSocketShutdown(s->socket, 1);
}

int32_t TickProc(uintptr_t) { return int32_t(FcSrvTick()); }

// The file client's profile: archive file 1, section "File", key "ClientPort".
constexpr uint32_t kProfileFileId = 1;

// Returns 0 when the profile cannot be loaded, which makes FcSrvStartup keep the default port.
uint32_t ProfilePort() {
    char16_t name[4];
    FileNameFromId(kProfileFileId, name);
    HProfile profile = ProfileCreate();
    uint32_t port = 0;
    if (ProfileLoad(profile, name)) port = ProfileGetUnsigned(profile, u"File", u"ClientPort", FCSRV_DEFAULT_PORT, 0);
    HandleClose(profile);
    return port;
}

void ProfileSavePort(uint32_t port) {
    HProfile profile = ProfileCreate();
    ProfileSetInt(profile, u"File", u"ClientPort", port, 0);
    char16_t name[4];
    FileNameFromId(kProfileFileId, name);
    if (!ProfileSave(profile, name)) LogMsgA(LOG_LEVEL_ERROR, "FcSrv: the file client's profile could not be saved");
    HandleClose(profile);
}

}  // namespace

int FcSrvDefaultSend(FcServer* s, const void* data, uint32_t size) {
    // Without a socket record the result is 0, which callers of send take as "not queued".
    return s->socket ? int(ExeSocketSend(s->socket, data, size)) : 0;
}

void FcSrvSetNet(const FcSrvNet& net) {
    std::lock_guard<std::recursive_mutex> g(FcSrvLock());
    X().net = net;
}

FcSrvNet FcSrvGetNet() {
    std::lock_guard<std::recursive_mutex> g(FcSrvLock());
    return X().net;
}

// Leaves setServer null, since the request side supplies that one; FcSrvStartup carries an
// installed setServer over.
FcSrvNet FcSrvDefaultNet() {
    FcSrvNet n{};
    n.lookup = NetLookup;
    n.connect = NetConnect;
    n.shutdown = NetShutdown;
    n.loadPort = ProfilePort;
    n.savePort = ProfileSavePort;
    return n;
}

void FcSrvStartup(bool fullyQualified, PropBlock* timerContext) {
    Sel& x = X();
    {
        std::lock_guard<std::recursive_mutex> g(FcSrvLock());
        // The defaults go in only when neither look-up nor connect is set, and then replace the
        // other entries except setServer.
        if (!x.net.lookup && !x.net.connect) {
            FcSrvNet d = FcSrvDefaultNet();
            d.setServer = x.net.setServer;
            x.net = d;
        }
        x.fullyQualified = fullyQualified;
        x.shutdown = false;
        x.port = FCSRV_DEFAULT_PORT;
        if (x.net.loadPort)
            if (uint32_t p = x.net.loadPort()) x.port = p;
        // Forced, so that a restart within 30 seconds of the last round still asks at once.
        LookupRound(true);
    }
    if (timerContext) ExeTimerCreate(&x.timer, TickProc, 300, 0, timerContext);
}

// Stops the timer, closes the connections, then waits until the network layers have reported back
// before freeing the servers. Call it without the server lock, which those reports need.
void FcSrvShutdown() {
    Sel& x = X();
    if (x.timer) {
        // Done before taking the lock: the delete waits for a running tick, and the tick takes the
        // same lock.
        ExeTimerDelete(x.timer, EXE_TIMER_WAIT);
        x.timer = nullptr;
    }
    const bool sockets = x.net.connect == NetConnect;
    {
        std::lock_guard<std::recursive_mutex> g(FcSrvLock());
        // From here on the event handlers only settle their counts, and no new attempt or
        // selection starts.
        x.shutdown = true;
        for (void* e = HashFirst(&x.table); e; e = HashNext(&x.table, e)) {
            auto* s = static_cast<FcServer*>(e);
            if ((s->connection || s->socket) && x.net.shutdown) x.net.shutdown(s);
            FcSrvConnLost(s);
            if (!sockets) s->pendingSocket = 0;  // no socket layer to settle it
        }
    }
    if (sockets) ExeSocketDisconnect(Owner, 0);
    if (x.net.lookup == NetLookup) ExeAddrCancel(LookupDone, 0);
    // The socket layer reports every connect settled and every connection
    // closed; a server goes once nothing of it is left there. Each report
    // wakes the wait at once; after ten seconds what is left goes anyway.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(10000);
    bool expired = false;
    std::unique_lock<std::recursive_mutex> g(FcSrvLock());
    for (;;) {
        bool left = false;
        for (void* e = HashFirst(&x.table); e;) {
            // Fetched first, because the server may be freed below.
            void* next = HashNext(&x.table, e);
            auto* s = static_cast<FcServer*>(e);
            // A server with an attempt or a socket record still has an event to come that will
            // look for it, so it stays until that event or the deadline.
            if ((s->pendingSocket || s->socket) && !expired) {
                left = true;
            } else {
                HashRemove(&x.table, s);
                if (ListLinkIsLinked(&s->groupLink)) ListLinkUnlink(&s->groupLink);
                // The record lies in pool memory, so its destructor is run by hand before the
                // memory goes back.
                s->~FcServer();
                PoolFree(&x.pool, s);
            }
            e = next;
        }
        if (!left && (!x.lookupPending || x.net.lookup != NetLookup || expired)) break;
        // The wait releases the lock so that the handlers can run. After a timeout one more pass
        // frees whatever is left and ends the loop.
        if (x.settled.wait_until(g, deadline) == std::cv_status::timeout) expired = true;
    }
    // Ready for another FcSrvStartup. nextContext is not reset, so a late report from this run
    // does not match a new attempt.
    for (uint32_t s = 0; s < FCSRV_SLOTS; ++s) x.slot[s] = kSlotGroup[s];
    x.lookupPending = 0;
    x.pendingConnects = 0;
    x.inUse[0] = x.inUse[1] = x.inUse[2] = 0;
    x.roundDone = false;
    x.saveCountdown = 0;
}

uint32_t FcSrvGetState() {
    std::lock_guard<std::recursive_mutex> g(FcSrvLock());
    if (FcSrvGetCurrent()) return 2;
    if (HashFirst(&X().table)) return 1;
    return X().lookupPending ? 0 : 4;
}

void FcSrvDropServer() {
    {
        std::lock_guard<std::recursive_mutex> g(FcSrvLock());
        FcServer* s = FcSrvGetCurrent();
        if (!s) return;
        if (X().net.shutdown) X().net.shutdown(s);
        // Lost also stamps lastAttempt, so this server is not connected again for 10 seconds.
        Lost(s);
    }
    FcSrvSelect();
}

uint32_t FcGetPort() {
    std::lock_guard<std::recursive_mutex> g(FcSrvLock());
    return X().port;
}

uint32_t FcSrvFailedConnects() {
    std::lock_guard<std::recursive_mutex> g(FcSrvLock());
    return X().failedConnects;
}

uint32_t FcSrvServerCount() {
    std::lock_guard<std::recursive_mutex> g(FcSrvLock());
    return HashCount(&X().table);
}

FcServer* FcSrvFindServer(const SockAddr* addr) {
    std::lock_guard<std::recursive_mutex> g(FcSrvLock());
    return Find(Ip(addr));
}

// Adds a server for each new address. An address found under two slots stays in the group of the
// slot that answered first.
void FcSrvOnLookup(uint32_t slot, uint32_t count, const SockAddr* addrs) {
    ASSERT(slot < FCSRV_SLOTS);
    Sel& x = X();
    std::lock_guard<std::recursive_mutex> g(FcSrvLock());
    if (x.shutdown) {
        // Cleared during shutdown as well, because the shutdown waits for these bits.
        x.lookupPending &= ~(1u << slot);
        x.settled.notify_all();
        return;
    }
    uint32_t group = kSlotGroup[slot];
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t ip = Ip(&addrs[i]);
        if (Find(ip)) continue;
        auto* s = static_cast<FcServer*>(PoolAlloc(&x.pool, sizeof(FcServer), "FcSrv"));
        // Zeroes the plain fields; the links are then constructed properly, as zero bytes need not
        // be a valid unlinked link.
        std::memset(static_cast<void*>(s), 0, sizeof *s);
        new (&s->link) HashLink();
        new (&s->allLink) ListLink();
        new (&s->groupLink) ListLink();
        std::memcpy(s->address, &addrs[i], sizeof s->address);
        s->group = group;
        // An age of 10001 ms passes both spacings, so the server can be tried at once, and lies
        // outside the range that Settled counts as already tried.
        s->lastAttempt = Tick() - 10001;
        HashAdd(&x.table, s, HashU32(ip));
        ListInsert(&x.group[group], s, LIST_BEFORE, nullptr);
    }
    x.lookupPending &= ~(1u << slot);
    x.settled.notify_all();
    // An empty answer leaves the slot unresolved, so a later round asks for it again.
    if (count) {
        x.slot[slot] = kResolved;
        if (!FcSrvGetCurrent()) Plan(int(group));
    }
}

void FcSrvOnConnectFailed(uint32_t context) {
    Sel& x = X();
    {
        std::lock_guard<std::recursive_mutex> g(FcSrvLock());
        FcServer* s = ByContext(context);
        // No server has this attempt any more, so there are no counts to give back.
        if (!s) return;
        s->flags |= FCSRV_CONNECT_FAILED;
        s->pendingSocket = 0;
        x.settled.notify_all();
        ++x.failedConnects;
        LogMsgA(LOG_LEVEL_NOTICE, "FcSrv: a file server did not take the connection; it is tried again later");
        --x.pendingConnects;
        --x.inUse[s->group];
        // The failed server gave up its place, so another of its group may start now if the
        // spacing allows.
        Plan(int(s->group));
    }
    // Selection calls the request side, which may take its lock and then
    // this one: it runs with the server lock released.
    FcSrvSelect();
}

bool FcSrvOnConnected(uint32_t context, uint32_t socketId, FcServer** out, SocketRecord* socket) {
    Sel& x = X();
    std::lock_guard<std::recursive_mutex> g(FcSrvLock());
    FcServer* s = ByContext(context);
    if (!s) return false;
    // Only the attempt ends here. The place in inUse stays taken until the connection closes.
    --x.pendingConnects;
    s->pendingSocket = 0;
    x.settled.notify_all();
    if (x.shutdown) {
        --x.inUse[s->group];
        return false;
    }
    // Falls back on the context, which is never 0, because a connection of 0 means none.
    FcSrvConnected(s, socketId ? socketId : context);
    s->socket = socket;
    *out = s;
    return true;
}

void FcSrvOnClosed(FcServer* s, SocketRecord* socket) {
    Sel& x = X();
    {
        std::lock_guard<std::recursive_mutex> g(FcSrvLock());
        if (!Known(s)) return;  // freed at shutdown
        // The event belongs to a record this server no longer holds.
        if (socket && s->socket != socket) return;
        s->socket = nullptr;
        x.settled.notify_all();
        // The server ended it, or its data were refused: the cause is told.
        // One the client let go (silence, another server chosen, shutdown)
        // was told of, or needs no word.
        if (s->connection && !(s->flags & FCSRV_SHUT_BY_CLIENT) && !x.shutdown) FcSrvReportClosed(s);
        // A connection the client shut down itself did not fail: its port stays.
        if (!(s->flags & (FCSRV_READY | FCSRV_SHUT_BY_CLIENT)) && s->connection) {
            // A close before the announcement counts as a failed attempt, so Plan tries the other
            // port next time.
            s->flags |= FCSRV_CONNECT_FAILED;
            ++x.failedConnects;
        }
        // Cleared so that it does not colour the close of the server's next connection.
        s->flags &= ~FCSRV_SHUT_BY_CLIENT;
        --x.inUse[s->group];
        if (s->connection) Lost(s);
        // Lost may have opened the lock and a shutdown may have freed the server, so this check
        // comes before the record is read again.
        if (x.shutdown) return;
        Plan(int(s->group));
    }
    FcSrvSelect();
}

// Makes the best ready server current, if it is clearly worth it. Call it without the server lock,
// because setServer must run with the lock fully released.
void FcSrvSelect() {
    Sel& x = X();
    std::lock_guard<std::recursive_mutex> g(FcSrvLock());
    // Repeated because letting the old server go opens the lock, and the chosen one may be gone by
    // then.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (x.shutdown) return;
        FcServer* best[3];
        bool all = true;
        // Settled stands first in the expression so that it runs for each group; with the order
        // reversed, best[] could stay unset.
        for (int gi = 0; gi < 3; ++gi) all = Settled(gi, &best[gi]) && all;
        FcServer* cand = nullptr;
        for (FcServer* b : best)
            if (b && (!cand || b->latency < cand->latency)) cand = b;
        FcServer* cur = FcSrvGetCurrent();
        if (!cand || cand == cur) return;
        // Below 200 ms a candidate is taken at once. A slower one waits until the three groups are
        // settled, as a better server may still answer.
        if (cand->latency >= 200 && !all) return;
        if (cur) {
            // The current server must be at least 50 ms slower to be replaced. Against a candidate
            // of 80 ms, one of 120 stays and one of 130 goes.
            if (cur->latency < cand->latency + 50) return;
            // The address is kept rather than the pointer, which may be stale once Lost has opened
            // the lock.
            uint32_t ip = Ip(&Addr(cand));
            if (x.net.shutdown) x.net.shutdown(cur);
            Lost(cur);
            cand = Find(ip);
            if (!cand || !(cand->flags & FCSRV_READY)) continue;
        }
        for (void* e = HashFirst(&x.table); e; e = HashNext(&x.table, e)) {
            auto* s = static_cast<FcServer*>(e);
            if (s != cand && s->connection && x.net.shutdown) {
                // Set before the shutdown, so that the close event neither reports a fault nor
                // switches the port.
                s->flags |= FCSRV_SHUT_BY_CLIENT;
                x.net.shutdown(s);
            }
        }
        FcSrvSetCurrent(cand);
        // Both stamps start at the choice, so quiet time from before it is not carried over.
        cand->lastReceive = cand->lastActivity = Tick();
        uint32_t port = ExeAddrGetPort(&Addr(cand));
        if (port != x.port) {
            x.port = port;
            // Saved on the 17th tick, after about 5 seconds. A countdown already running is not
            // restarted, but saves whatever port is set when it ends.
            if (x.saveCountdown == 0) x.saveCountdown = 17;
        }
        // Copied while the lock is held, since the record may go once it is released.
        uint32_t exe = cand->exeFileId, dep = cand->depFileId;
        if (x.net.setServer) {
            FcSrvLock().unlock();
            x.net.setServer(exe, dep);
            FcSrvLock().lock();
        }
        return;
    }
}

uint32_t FcSrvTick() {
    Sel& x = X();
    {
        std::lock_guard<std::recursive_mutex> g(FcSrvLock());
        if (x.shutdown) return 300;
        if (x.saveCountdown && --x.saveCountdown == 0 && x.net.savePort) x.net.savePort(x.port);
        // A connection whose server never announced itself is let go; the
        // server keeps its port and is tried again later.
        for (void* e = HashFirst(&x.table); e; e = HashNext(&x.table, e)) {
            auto* s = static_cast<FcServer*>(e);
            if (!FcSrvCheckAnnouncement(s)) continue;
            // Marks the close as the client's own, which is what keeps the port unchanged.
            s->flags |= FCSRV_SHUT_BY_CLIENT;
            if (x.net.shutdown) x.net.shutdown(s);
        }
        FcServer* cur = FcSrvGetCurrent();
        // Without a current server the tick drives discovery: look-up rounds at their spacing,
        // then attempts in each group.
        if (!cur) {
            LookupRound(false);
            Plan(-1);
        } else if (FcSrvCheckIdle(cur)) {
            if (x.net.shutdown) x.net.shutdown(cur);
            Lost(cur);
        } else {
            // With a healthy current server the tick does not run the selection.
            return 300;
        }
    }
    FcSrvSelect();
    return 300;
}
