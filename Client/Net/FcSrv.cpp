// The file-server message stage.
#include "Client/Net/FcSrv.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Base/Exe/ExeAddr.h"
#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"

namespace {

// Speaks the message protocol of the file servers: it cuts received bytes into messages, gathers a
// file from its header and data messages, and sends requests, acknowledgements and window sizes.
// FcSrvConnected starts a connection's state, FcSrvReceive feeds it and hands whole messages to
// Dispatch, and FcSrvConnLost ends it. One State, under one recursive lock, holds the callbacks,
// the current server and the single transfer, which belongs to that server. Sequence bytes time
// each round trip, and the times steer the window. A false return or a true idle check leaves
// closing the connection to the caller.
constexpr uint8_t kFirstSeq = 0xF1;
// Round-trip targets in milliseconds, indexed by transfer mode.
constexpr uint32_t kRoundTarget[2] = {10000, 500};
// Shorter than the idle silence limit, so a quiet server gets a keep-alive at 300 s and has 60 s
// left to send something before it is dropped.
constexpr uint32_t kKeepAliveMs = 300000;
constexpr uint32_t kSilentBusyMs = 30000;
constexpr uint32_t kSilentIdleMs = 360000;

const uint8_t kPreamble[FCSRV_PREAMBLE_SIZE] = {0x01, 0, 0, 0, 0, kFirstSeq, FCSRV_MSG_HELLO, 16, 0, 1, 0,
                                                0,    0, 0, 0, 0, 0,         0,               0,  0, 0};

// Callers only subtract these times as unsigned values, so differences stay right when the counter
// wraps.
uint32_t DefaultNow() { return ExeTimeGetMs(); }

// The file being received. A fileId of 0 means there is none, which is why a header with id 0 is
// refused.
struct Transfer {
    uint32_t fileId = 0, size = 0, packedSize = 0, checksum = 0, received = 0;
    // Holds packedSize bytes and is owned here until the file is complete.
    uint8_t* buffer = nullptr;
};

struct State {
    std::recursive_mutex lock;
    FcSrvCalls calls{};
    FcServer* current = nullptr;
    uint32_t mode = 0;
    bool outstanding = false;
    Transfer transfer;
    // File bytes received from all servers; never reset here.
    uint64_t total = 0;
    uint32_t rateWindow = FCSRV_RATE_WINDOW_MS;
    uint32_t minRate = FCSRV_MIN_RATE;
    std::mutex noticeLock;  // the notice is told from any thread, under any lock
    char     notice[160] = "";
    uint32_t noticeNumber = 0;
    State() { calls.now = DefaultNow; }
};

State& S() {
    static State* s = new State;  // the socket and timer threads may use it until the process ends
    return *s;
}

uint32_t Now() { return S().calls.now(); }

uint32_t Get32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Stamps the current clientSeq, so a message that is to open a round must be built after
// StartRound.
void Header(FcServer* s, uint8_t* p, uint8_t type, uint16_t size) {
    p[0] = s->clientSeq;
    p[1] = type;
    std::memcpy(p + 2, &size, 2);
}

void Send(FcServer* s, const uint8_t* p, uint32_t n) {
    if (S().calls.send) S().calls.send(s, p, n);
}

void ClearTransfer() {
    Transfer& t = S().transfer;
    MemFree(t.buffer);
    t = Transfer();
}

// One round is timed at a time: clientSeq runs one ahead of peerSeq until the server answers with
// the new value. While it is ahead, roundStart keeps the time of the first send.
void StartRound(FcServer* s) {
    if (s->clientSeq != s->peerSeq) return;  // the previous round is still unanswered
    s->clientSeq = uint8_t(s->clientSeq + 1);
    s->roundStart = Now();
}

// Tells the server a window size, but only when it differs from the last one told on this
// connection.
void Announce(FcServer* s, uint32_t value) {
    if (value == s->lastWindow) return;
    uint8_t m[12];
    Header(s, m, FCSRV_MSG_OPTION, 12);
    Put32(m + 4, 4);
    Put32(m + 8, value);
    s->lastWindow = value;
    Send(s, m, 12);
}

void SendAck(FcServer* s) {
    uint8_t m[8];
    Header(s, m, FCSRV_MSG_ACK, 8);
    // Reports the bytes taken since the last acknowledgement; the count must be written before it
    // is zeroed.
    Put32(m + 4, s->sinceAck);
    s->sinceAck = 0;
    Send(s, m, 8);
}

// Ends a round and adapts the window of the current mode. In mode 0 a round of 10000 ms or less is
// fast, one of 20000 ms or more is slow, and one in between clears both counts. Four of a kind in
// a row change the window.
void RoundDone(FcServer* s) {
    s->peerSeq = uint8_t(s->peerSeq + 1);
    uint32_t rtt = Now() - s->roundStart;
    uint32_t t = kRoundTarget[S().mode];
    uint32_t& w = s->window[S().mode];
    if (rtt >= 2 * t) {
        // A slow round after fast ones only clears the counts and is not counted itself, so after
        // a fast round it takes five slow ones to halve the window.
        if (s->fastRounds) {
            s->fastRounds = s->slowRounds = 0;
        } else if (++s->slowRounds == 4) {
            w = w / 2 > FCSRV_WINDOW_MIN ? w / 2 : FCSRV_WINDOW_MIN;
            Announce(s, w);
            s->fastRounds = s->slowRounds = 0;
        }
    } else if (rtt <= t) {
        if (s->slowRounds) {
            s->fastRounds = s->slowRounds = 0;
        } else if (++s->fastRounds == 4) {
            w = w * 2 < FCSRV_WINDOW_MAX ? w * 2 : FCSRV_WINDOW_MAX;
            Announce(s, w);
            s->fastRounds = s->slowRounds = 0;
        }
    } else {
        s->fastRounds = s->slowRounds = 0;
    }
}

// The connection goes for it; the cause is told once the connection is
// gone (FcSrvReportClosed). Bytes the socket layer still hands over before
// the close are refused too, but the first cause is the one told.
bool Refuse(FcServer* s, const char* why, uint32_t a = 0, uint32_t b = 0) {
    // An empty refusal means none yet. FcSrvConnected empties it, so a new connection does not
    // report an old cause.
    if (!s->refusal[0]) std::snprintf(s->refusal, sizeof s->refusal, "%s (%#x, %#x)", why, a, b);
    return false;
}

void StartRate(FcServer* s) {
    s->rateStart = Now();
    s->rateBytes = 0;
}

// Where in the exchange a connection stood.
void Where(const FcServer* s, char* out, size_t size) {
    const Transfer& t = S().transfer;
    // The most specific state is tested first, as a half-gathered message may itself be part of a
    // file.
    if (s->bigEnd)
        std::snprintf(out, size, "in the middle of a message (%u of its %u bytes came)", s->bigPos, s->bigEnd);
    else if (s == S().current && t.fileId)
        std::snprintf(out, size, "in the middle of file %#x (%u of %u bytes came)", t.fileId, t.received,
                      t.packedSize);
    else if (!(s->flags & FCSRV_READY))
        std::snprintf(out, size, "without announcing itself");
    else if (S().outstanding)
        std::snprintf(out, size, "while files were awaited from it");
    else
        std::snprintf(out, size, "while idle");
}

void TellDropped(const FcServer* s, const char* cause) {
    char16_t wide[48];
    ExeAddrFormat(reinterpret_cast<const SockAddr*>(s->address), wide, 48, 1);
    char addr[48];
    StrToUtf8(addr, sizeof addr, wide);
    FcSrvTell("file server %s dropped: %s", addr, cause);
}

// One whole message; false refuses it.
bool Dispatch(FcServer* s, const uint8_t* m, uint32_t size) {
    State& st = S();
    uint8_t type = m[1];
    // Smallest size by type, header included; 0 marks an unknown type. It covers the fixed fields
    // read below: type 5 reads a word at offset 16 and so needs 20 bytes, type 6 needs at least
    // one byte after its header.
    static const uint32_t kMin[16] = {0, 8, 32, 0, 0, 20, 5, 0, 0, 4, 0, 0, 0, 0, 0, 8};
    if (type >= 16 || kMin[type] == 0) return Refuse(s, "unknown message type", type);
    if (size < kMin[type]) return Refuse(s, "message too short", type, size);
    // These types act on the one shared transfer or on requests, so another server may not send
    // them.
    bool currentOnly = type == 5 || type == 6 || type == 9 || type == 15;
    if (currentOnly && s != st.current) return Refuse(s, "message for the current server", type);
    switch (type) {
    case 2: {
        uint32_t exe = Get32(m + 28);
        // The word at 28 wins; when it is 0 the one at 12 is used.
        s->exeFileId = exe ? exe : Get32(m + 12);
        s->depFileId = Get32(m + 8);
        s->latency = Now() - s->lastAttempt;
        s->flags |= FCSRV_READY;
        if (st.calls.ready) {
            // Callbacks run with this level of the lock released, so other threads can change the
            // state meanwhile; anything read before must be read again after. A caller of
            // FcSrvReceive that already holds the lock would keep it held through the callback.
            st.lock.unlock();
            st.calls.ready(s);
            st.lock.lock();
        }
        return true;
    }
    case 5: {
        if (st.transfer.fileId) {
            ClearTransfer();
            return Refuse(s, "file header during a transfer", Get32(m + 4));
        }
        uint32_t size0 = Get32(m + 8), packed = Get32(m + 12);
        // Both sizes are bounded before packed is used for the allocation.
        if (size0 < 1 || size0 > FCSRV_MAX_FILE || packed < 1 || packed > FCSRV_MAX_FILE)
            return Refuse(s, "file sizes out of range", size0, packed);
        if (Get32(m + 4) == 0) return Refuse(s, "file id 0");
        Transfer& t = st.transfer;
        t.fileId = Get32(m + 4);
        t.size = size0;
        t.packedSize = packed;
        t.checksum = Get32(m + 16);
        t.received = 0;
        t.buffer = static_cast<uint8_t*>(MemAlloc(packed, 0, __FILE__, __LINE__));
        return true;
    }
    case 6: {
        Transfer& t = st.transfer;
        uint32_t body = size - 4;
        if (!t.fileId) return Refuse(s, "file data without a header");
        // Compared with the room left, which cannot underflow because received never passes
        // packedSize. With 900 of 1000 bytes in, a body of 100 completes the file and one of 101
        // is refused.
        if (body > t.packedSize - t.received) {
            uint32_t id = t.fileId;
            ClearTransfer();
            return Refuse(s, "file data past the announced size", id, body);
        }
        std::memcpy(t.buffer + t.received, m + 4, body);
        t.received += body;
        s->sinceAck += body;
        st.total += body;
        bool complete = t.received == t.packedSize;
        if (complete) {
            // The shared transfer is emptied before the lock is released, so a ClearTransfer
            // during the callback cannot free the buffer. From then on fileReceived owns it;
            // without that callback it is freed here.
            Transfer done = t;
            t = Transfer();  // the buffer travels with the call
            int taken = 1;
            if (st.calls.fileReceived) {
                st.lock.unlock();
                taken = st.calls.fileReceived(done.fileId, done.checksum, done.size, done.packedSize, done.buffer);
                st.lock.lock();
            } else {
                MemFree(done.buffer);
            }
            if (!taken) return Refuse(s, "file nobody requested", done.fileId);
        }
        // Read after the callback, which may have changed outstanding. The last awaited file is
        // acknowledged at once, whatever the count; otherwise an acknowledgement waits until a
        // window's worth of bytes has come.
        if (!st.outstanding && complete) {
            SendAck(s);
        } else if (s->sinceAck >= s->window[st.mode]) {
            // Must precede SendAck, so that the acknowledgement carries the new sequence byte and
            // its answer ends the round.
            StartRound(s);
            SendAck(s);
        }
        return true;
    }
    case 15:
        if (st.calls.flushed) {
            st.lock.unlock();
            st.calls.flushed(Get32(m + 4));
            st.lock.lock();
        }
        return true;
    default:  // 1 and 9
        // ReceiveLocked has already used their sequence byte and time of arrival.
        return true;
    }
}

}  // namespace

// Lets a caller make several calls as one step; the lock is recursive, so the functions here can
// be called while it is held.
std::recursive_mutex& FcSrvLock() { return S().lock; }

uint32_t FcSrvNow() { return Now(); }

void FcSrvSetCalls(const FcSrvCalls& calls) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    S().calls = calls;
    // Now() calls this without a test, so it must not stay null.
    if (!S().calls.now) S().calls.now = DefaultNow;
}

FcSrvCalls FcSrvGetCalls() {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    return S().calls;
}

const uint8_t* FcSrvPreamble() { return kPreamble; }

void FcSrvConnected(FcServer* s, uint32_t connection) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    s->connection = connection;
    // Equal sequence bytes mean that no round is open.
    s->clientSeq = s->peerSeq = kFirstSeq;
    s->window[0] = 16384;
    s->window[1] = 512;
    // Matches window[0], so becoming current in mode 0 announces nothing, while mode 1 announces
    // 512.
    s->lastWindow = 16384;
    s->fastRounds = s->slowRounds = 0;
    s->sinceAck = 0;
    s->bigPos = s->bigEnd = 0;
    s->refusal[0] = 0;
    s->lastReceive = s->lastActivity = Now();
    StartRate(s);
}

// Clears what Where looks at, so FcSrvReportClosed has to run first to tell the state the
// connection was in.
void FcSrvConnLost(FcServer* s) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    s->flags &= ~FCSRV_READY;
    s->connection = 0;
    MemFree(s->big);
    s->big = nullptr;
    s->bigPos = s->bigEnd = 0;
    // Losing another server leaves the running transfer alone.
    if (S().current == s) {
        S().current = nullptr;
        ClearTransfer();
    }
}

void FcSrvSetCurrent(FcServer* s) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    // A half-received file cannot be continued by another server. Setting the same server again
    // keeps it.
    if (S().current != s) ClearTransfer();
    S().current = s;
    if (s) {
        StartRate(s);
        Announce(s, s->window[S().mode]);
    }
}

FcServer* FcSrvGetCurrent() {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    return S().current;
}

namespace {
bool ReceiveLocked(FcServer* s, const uint8_t* data, uint32_t size, uint32_t* consumed);
}

// The caller keeps the bytes past *consumed and passes them again, followed by new ones. False
// means the connection must be closed.
bool FcSrvReceive(FcServer* s, const uint8_t* data, uint32_t size, uint32_t* consumed,
                  bool (*alive)(FcServer*)) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    *consumed = 0;
    // Asked under the lock and before s is touched, as s may no longer be valid by the time the
    // lock is obtained.
    if (alive && !alive(s)) return false;
    const bool ok = ReceiveLocked(s, data, size, consumed);
    // Bytes left unconsumed come again with the next read: only what was
    // taken counts towards the rate.
    s->rateBytes += *consumed;
    if (ok) return true;
    // The connection goes: a transfer it was carrying cannot go on.
    if (s == S().current) ClearTransfer();
    return false;
}

namespace {
// Handles as many whole messages as the data holds. A short tail stays unconsumed, except that a
// large split message is copied into s->big, and bytes go there first while bigEnd is set.
bool ReceiveLocked(FcServer* s, const uint8_t* data, uint32_t size, uint32_t* consumed) {
    s->lastReceive = s->lastActivity = Now();
    uint32_t at = 0;
    *consumed = 0;
    for (;;) {
        if (s->bigEnd) {
            uint32_t n = s->bigEnd - s->bigPos;
            if (n > size - at) n = size - at;
            std::memcpy(s->big + s->bigPos, data + at, n);
            s->bigPos += n;
            at += n;
            *consumed = at;
            if (s->bigPos < s->bigEnd) return true;
            uint32_t len = s->bigEnd;
            // Cleared before Dispatch, so that the next pass reads a fresh header; len keeps the
            // size.
            s->bigPos = s->bigEnd = 0;
            if (!Dispatch(s, s->big, len)) return false;
            continue;
        }
        if (size - at < 4) return true;
        const uint8_t* m = data + at;
        // The cast makes 0xFF be followed by 0. A header seen again with its missing tail does no
        // harm: if peerSeq was 0xF1 and the byte is 0xF2, the first sight ends the round and sets
        // peerSeq to 0xF2, and the second finds them equal.
        if (m[0] == uint8_t(s->peerSeq + 1)) {
            RoundDone(s);
        } else if (m[0] != s->peerSeq) {
            return Refuse(s, "sequence byte out of step", m[0], s->peerSeq);
        }
        uint32_t len = m[2] | (uint32_t(m[3]) << 8);
        // The length includes the 4 header bytes; a length of 0 would keep the loop on the same
        // spot forever.
        if (len < 4 || len > FCSRV_MAX_MESSAGE) return Refuse(s, "message size", len);
        // A large message that came whole is read where it lies; only one
        // split across reads is gathered in the connection's buffer.
        if (len > FCSRV_IN_PLACE && size - at < len) {
            // Allocated once at the largest accepted size, so every later split message fits; kept
            // until FcSrvConnLost. The header is not consumed yet and is copied along with the
            // rest.
            if (!s->big) s->big = static_cast<uint8_t*>(MemAlloc(FCSRV_MAX_MESSAGE, 0, __FILE__, __LINE__));
            s->bigPos = 0;
            s->bigEnd = len;
            continue;
        }
        if (size - at < len) return true;
        if (!Dispatch(s, m, len)) return false;
        at += len;
        *consumed = at;
    }
}
}  // namespace

// Sends one batch to the current server, or nothing without one.
void FcSrvSendRequests(uint32_t count, const FcRequestEntry* entries) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    FcServer* s = S().current;
    if (!s || count == 0) return;
    // Entries past the limit are dropped without notice; the caller has to send them in another
    // call.
    if (count > FCSRV_MAX_BATCH) count = FCSRV_MAX_BATCH;
    uint8_t m[8 + 4 + 8 * FCSRV_MAX_BATCH];
    uint32_t n = 0;
    StartRound(s);
    // A pending acknowledgement goes out in the same send. With 3 entries that makes 8 + 4 + 24 =
    // 36 bytes.
    if (s->sinceAck) {
        Header(s, m, FCSRV_MSG_ACK, 8);
        Put32(m + 4, s->sinceAck);
        s->sinceAck = 0;
        n = 8;
    }
    Header(s, m + n, FCSRV_MSG_REQUEST, uint16_t(4 + 8 * count));
    for (uint32_t i = 0; i < count; ++i) {
        Put32(m + n + 4 + 8 * i, entries[i].fileId);
        Put32(m + n + 8 + 8 * i, entries[i].offeredRef);
    }
    n += 4 + 8 * count;
    Send(s, m, n);
}

// Only tells the server; the transfer and the outstanding flag stay as they are.
void FcSrvSendCancel() {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    FcServer* s = S().current;
    if (!s) return;
    uint8_t m[4];
    Header(s, m, FCSRV_MSG_CANCEL, 4);
    Send(s, m, 4);
}

void FcSrvSetOutstanding(bool outstanding) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    bool was = S().outstanding;
    S().outstanding = outstanding;
    // The limit falls from 360 s to 30 s here. Without a fresh start, a server that had been idle
    // for 100 s would be dropped at the next check.
    if (outstanding && !was && S().current) {
        S().current->lastReceive = S().current->lastActivity = Now();
        StartRate(S().current);
    }
}

void FcSrvSetTransferMode(uint32_t mode) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    // Reduced to 0 or 1 because it indexes two-element arrays.
    S().mode = mode ? 1 : 0;
    if (S().current) Announce(S().current, S().current->window[S().mode]);
}

void FcSrvGetTransfer(FcTransferInfo* info) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    info->received = S().transfer.received;
    info->packedSize = S().transfer.packedSize;
    info->total = S().total;
}

// Meant to be called regularly; true means the drop has been reported and the caller should close
// the connection.
bool FcSrvCheckIdle(FcServer* s) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    uint32_t now = Now();
    if (now - s->lastActivity >= kKeepAliveMs) {
        uint8_t m[4];
        Header(s, m, FCSRV_MSG_KEEPALIVE, 4);
        Send(s, m, 4);
        s->lastActivity = now;
    }
    uint32_t limit = S().outstanding ? kSilentBusyMs : kSilentIdleMs;
    if (now - s->lastReceive >= limit) {
        FcSrvReportDrop(s, now - s->lastReceive);
        return true;
    }
    if (!S().outstanding || S().mode != 0) {
        // Nothing is owed, or the client itself holds the transfer back
        // (mode 1's small window while the game runs): nothing to measure.
        StartRate(s);
    } else if (now - s->rateStart >= S().rateWindow) {
        const uint32_t seconds = (now - s->rateStart) / 1000;
        // In 64 bits, as the product can pass 32: 100000 bytes/s over 60000 ms is 6,000,000,000
        // before the division.
        const uint64_t need = uint64_t(S().minRate) * (now - s->rateStart) / 1000;
        if (s->rateBytes < need) {
            char where[96], cause[192];
            Where(s, where, sizeof where);
            std::snprintf(cause, sizeof cause, "too slow: %u bytes in %u s, below %u bytes/s, %s", s->rateBytes,
                          seconds, S().minRate, where);
            TellDropped(s, cause);
            return true;
        }
        StartRate(s);
    }
    return false;
}

void FcSrvSetMinRate(uint32_t windowMs, uint32_t bytesPerSecond) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    S().rateWindow = windowMs ? windowMs : FCSRV_RATE_WINDOW_MS;
    // A rate of 0 is kept and turns the speed check off, since no byte count is below 0; a window
    // of 0 selects the default.
    S().minRate = bytesPerSecond;
}

// A connected server that has not announced itself gets the short 30 s limit, whether or not files
// are awaited.
bool FcSrvCheckAnnouncement(FcServer* s) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    if (!s->connection || (s->flags & (FCSRV_READY | FCSRV_SHUT_BY_CLIENT))) return false;
    const uint32_t silent = Now() - s->lastReceive;  // since the connect, or its last bytes
    if (silent < kSilentBusyMs) return false;
    FcSrvReportDrop(s, silent);
    return true;
}

void FcSrvReportDrop(const FcServer* s, uint32_t silentMs) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    char where[96], cause[160];
    Where(s, where, sizeof where);
    // Rounded to the nearest second: 30600 ms is told as 31 s.
    std::snprintf(cause, sizeof cause, "silent for %u s %s", (silentMs + 500) / 1000, where);
    TellDropped(s, cause);
}

void FcSrvReportClosed(const FcServer* s) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    char cause[160];
    if (s->refusal[0]) {
        std::snprintf(cause, sizeof cause, "%s", s->refusal);
    } else {
        char where[96];
        Where(s, where, sizeof where);
        std::snprintf(cause, sizeof cause, "it closed the connection %s", where);
    }
    TellDropped(s, cause);
}

void FcSrvTell(const char* format, ...) {
    // Longer texts are cut to the size of the notice.
    char text[sizeof S().notice];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    LogMsgA(LOG_LEVEL_ERROR, "File client: %s", text);
    std::fprintf(stderr, "Vy: %s\n", text);
    // Taken only for the copy, after the slower formatting and output.
    std::lock_guard<std::mutex> g(S().noticeLock);
    std::memcpy(S().notice, text, sizeof text);
    ++S().noticeNumber;
}

// The number grows with each notice, so a caller can compare it with the last one it saw; 0 means
// none yet. A size of 0 fetches the number alone.
uint32_t FcSrvGetNotice(char* out, uint32_t size) {
    std::lock_guard<std::mutex> g(S().noticeLock);
    if (size) std::snprintf(out, size, "%s", S().notice);
    return S().noticeNumber;
}
