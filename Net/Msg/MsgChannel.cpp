// The channel registry and the traffic statistics. One lock guards the
// channel list, every channel's tables and reference count; the statistics
// take their own lock only to change buckets.
#include "Net/Msg/MsgChannel.h"
#include "Base/Os/OsLock.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Time.h"

#include <atomic>
#include <new>

// Keeps a list of channels keyed by id and side, each with send and receive tables indexed by
// message code, and measures traffic per direction. The list owns one reference to a channel and
// each acquire adds another; whoever drops the last one destroys it. Tables change only while the
// list is the sole holder, and removing codes from a held channel swaps a copy into the list, so
// holders can look entries up without the lock. The traffic part is separate: a ring of eight time
// buckets with running totals, from which a rate is taken by subtraction.
struct MsgChannel {
    ListLink            link;
    uint32_t            id;
    uint32_t            side;
    uint32_t            refs;
    // Largest unpacked size among the receive entries; MsgChannelAcquire reports it so that a
    // connection can size its buffer.
    uint32_t            largestRecv;
    Array<MsgSendEntry> send{32};
    Array<MsgRecvEntry> recv{32};
};

namespace {

OsLock s_lock = OS_LOCK_STATIC_INIT;

struct ChannelList {
    TList<MsgChannel, &MsgChannel::link> list;
    ~ChannelList() {
        // Process exit: release every channel still listed.
        while (MsgChannel* c = list.Head()) {
            list.Unlink(c);
            // A channel that is still acquired survives the list; its last MsgChannelRelease frees
            // it.
            if (--c->refs == 0) {
                c->~MsgChannel();
                MemFree(c);
            }
        }
    }
};
ChannelList* s_channels;  // created on first registration

ChannelList& Channels() {
    // Runs under s_lock. Until the first registration the pointer stays null, which Find takes as
    // an empty list.
    if (!s_channels) {
        static ChannelList instance;
        s_channels = &instance;
    }
    return *s_channels;
}

// The caller holds s_lock.
MsgChannel* Find(uint32_t id, uint32_t side) {
    if (!s_channels) return nullptr;
    for (MsgChannel* c = s_channels->list.Head(); c; c = s_channels->list.Next(c))
        if (c->id == id && c->side == side) return c;
    return nullptr;
}

template <class E>
void Grow(Array<E>& table, uint32_t count) {
    // Callers rely on new slots having a null desc, the mark of a code without an entry, and on a
    // smaller count leaving the table alone, since batches add up.
    ArrayGrowTo4(&table, count, true);
}

void Destroy(MsgChannel* c) {
    c->~MsgChannel();
    MemFree(c);
}

}  // namespace

void MsgChannelRegister(uint32_t channelId, uint32_t side, const MsgSendEntry* send, uint32_t sendCount,
                        const MsgRecvEntry* recv, uint32_t recvCount) {
    OsLockHold hold(&s_lock);
    MsgChannel* c = Find(channelId, side);
    if (!c) {
        c = new (MEM_ALLOCZ(sizeof(MsgChannel))) MsgChannel;
        c->id = channelId;
        c->side = side;
        // This first reference belongs to the list.
        c->refs = 1;
        Channels().list.PushBack(c);
    }
    // A channel cannot change while a connection holds it.
    ASSERT(c->refs == 1);
    // An id with bit 0x80 uses the to-client limit in both directions. Without it, side 0 sends
    // under the to-server limit and receives under the to-client one, and side 1 the reverse.
    const bool wide = (channelId & 0x80) != 0;
    const uint32_t sendLimit = (side || wide) ? MSG_WIRE_LIMIT_TO_CLIENT : MSG_WIRE_LIMIT_TO_SERVER;
    const uint32_t recvLimit = (side && !wide) ? MSG_WIRE_LIMIT_TO_SERVER : MSG_WIRE_LIMIT_TO_CLIENT;

    uint32_t top = 0;
    for (uint32_t k = 0; k < sendCount; ++k) {
        ASSERT(send[k].desc && send[k].words);
        // The first descriptor word is the message code, so codes 2 and 7 need a table of 8 with
        // empty slots between them.
        if (send[k].desc[0] + 1 > top) top = send[k].desc[0] + 1;
    }
    Grow(c->send, top);
    for (uint32_t k = 0; k < sendCount; ++k) {
        MsgSendEntry& slot = c->send[send[k].desc[0]];
        // Catches a code registered twice, within this batch or by an earlier one.
        ASSERT(slot.desc == nullptr);
        slot = send[k];
        ASSERT(MsgDescValidate(send[k].desc, send[k].words, sendLimit) <= MSG_UNPACKED_MAX);
    }

    top = 0;
    for (uint32_t k = 0; k < recvCount; ++k) {
        ASSERT(recv[k].desc && recv[k].words);
        ASSERT(recv[k].handler != nullptr);
        if (recv[k].desc[0] + 1 > top) top = recv[k].desc[0] + 1;
    }
    Grow(c->recv, top);
    for (uint32_t k = 0; k < recvCount; ++k) {
        MsgRecvEntry& slot = c->recv[recv[k].desc[0]];
        ASSERT(slot.desc == nullptr);
        slot = recv[k];
        const uint32_t size = MsgDescValidate(recv[k].desc, recv[k].words, recvLimit);
        ASSERT(size <= MSG_UNPACKED_MAX);
        if (size > c->largestRecv) c->largestRecv = size;
    }
}

void MsgChannelUnregister(uint32_t channelId, uint32_t side) {
    OsLockHold hold(&s_lock);
    MsgChannel* c = Find(channelId, side);
    if (!c) return;
    s_channels->list.Unlink(c);
    // If a connection still holds the channel, it lives on unlisted until the last release.
    if (--c->refs == 0) Destroy(c);
}

void MsgChannelUnregisterCodes(uint32_t channelId, uint32_t side, const uint32_t* sendCodes, uint32_t sendCount,
                               const uint32_t* recvCodes, uint32_t recvCount) {
    OsLockHold hold(&s_lock);
    MsgChannel* c = Find(channelId, side);
    if (!c) return;
    if (c->refs > 1) {
        // Connections read their channel's tables without the lock: they
        // keep this one, and the list holds a copy from now on.
        auto* copy = new (MEM_ALLOCZ(sizeof(MsgChannel))) MsgChannel;
        copy->id = c->id;
        copy->side = c->side;
        copy->refs = 1;
        Grow(copy->send, c->send.count);
        for (uint32_t k = 0; k < c->send.count; ++k) copy->send[k] = c->send[k];
        Grow(copy->recv, c->recv.count);
        for (uint32_t k = 0; k < c->recv.count; ++k) copy->recv[k] = c->recv[k];
        s_channels->list.Unlink(c);
        // The count was above 1, so the holders' references remain and this cannot reach 0.
        --c->refs;
        Channels().list.PushBack(copy);
        c = copy;
    }
    for (uint32_t k = 0; k < sendCount; ++k)
        if (sendCodes[k] < c->send.count) c->send[sendCodes[k]] = MsgSendEntry{};
    for (uint32_t k = 0; k < recvCount; ++k)
        if (recvCodes[k] < c->recv.count) c->recv[recvCodes[k]] = MsgRecvEntry{};
    // The largest receive size of what is left.
    const bool wide = (channelId & 0x80) != 0;
    const uint32_t recvLimit = (side && !wide) ? MSG_WIRE_LIMIT_TO_SERVER : MSG_WIRE_LIMIT_TO_CLIENT;
    bool any = false;
    // Recomputed from scratch, because the entry that set the maximum may be among those removed.
    c->largestRecv = 0;
    for (uint32_t k = 0; k < c->send.count; ++k) any |= c->send[k].desc != nullptr;
    for (uint32_t k = 0; k < c->recv.count; ++k) {
        const MsgRecvEntry& e = c->recv[k];
        if (!e.desc) continue;
        any = true;
        const uint32_t size = MsgDescValidate(e.desc, e.words, recvLimit);
        if (size > c->largestRecv) c->largestRecv = size;
    }
    if (any) return;
    // Here the list holds the only reference, either to the copy or to a channel nobody acquired,
    // so the channel is destroyed.
    s_channels->list.Unlink(c);
    if (--c->refs == 0) Destroy(c);
}

MsgChannel* MsgChannelAcquire(uint32_t channelId, uint32_t side, uint32_t* largestRecv) {
    OsLockHold hold(&s_lock);
    MsgChannel* c = Find(channelId, side);
    if (!c) return nullptr;
    // Counted under the lock; from here on the tables stay unchanged for the holder until its
    // matching release.
    ++c->refs;
    if (largestRecv) *largestRecv = c->largestRecv;
    return c;
}

void MsgChannelRelease(MsgChannel* channel) {
    OsLockHold hold(&s_lock);
    ASSERT(channel->refs > 0);
    if (--channel->refs == 0) Destroy(channel);
}

const MsgSendEntry* MsgChannelSendEntry(MsgChannel* channel, uint32_t code) {
    ASSERT(code < channel->send.count);
    const MsgSendEntry* e = &channel->send[code];
    ASSERT(e->desc != nullptr);
    return e;
}

const MsgRecvEntry* MsgChannelRecvEntry(MsgChannel* channel, uint32_t code) {
    // Unlike the send lookup, an unknown code is an ordinary result here, and the caller has to
    // handle null.
    if (code >= channel->recv.count) return nullptr;
    const MsgRecvEntry* e = &channel->recv[code];
    return e->desc ? e : nullptr;
}

uint32_t MsgChannelRecvTableSize(MsgChannel* channel) { return channel->recv.count; }
uint32_t MsgChannelId(const MsgChannel* channel) { return channel->id; }

// ---------------------------------------------------------------- statistics

namespace {

// The start of a 512 ms slot and a running total of bytes, not the bytes of that slot alone.
struct PerfBucket {
    std::atomic<uint32_t> start{0};
    std::atomic<uint32_t> total{0};
};
struct PerfDir {
    std::atomic<uint32_t> current{0};
    PerfBucket            buckets[8];
};
PerfDir s_perf[2];
OsLock  s_perfLock = OS_LOCK_STATIC_INIT;

}  // namespace

void MsgPerfAdd(uint32_t direction, uint32_t bytes) {
    ASSERT(direction <= 1);
    PerfDir& p = s_perf[direction];
    // Rounds down to a multiple of 512 ms: 1300 becomes 1024.
    const uint32_t t = TimeGetMs() & ~511u;
    uint32_t cur = p.current.load(std::memory_order_acquire);
    if (p.buckets[cur].start.load(std::memory_order_relaxed) != t) {
        OsLockHold hold(&s_perfLock);
        // Another thread may have opened the new bucket while this one waited for the lock.
        cur = p.current.load(std::memory_order_relaxed);
        if (p.buckets[cur].start.load(std::memory_order_relaxed) != t) {
            const uint32_t next = (cur + 1) % 8;
            if (p.buckets[next].start.load(std::memory_order_relaxed) != t) {
                // The new bucket carries the old total on. It is published through current only
                // after total and start are set, so a reader that sees the new index sees both.
                p.buckets[next].total.exchange(p.buckets[cur].total.load());
                p.buckets[next].start.store(t);
                p.current.store(next, std::memory_order_release);
            }
            cur = p.current.load(std::memory_order_relaxed);
        }
    }
    p.buckets[cur].total.fetch_add(bytes);
}

uint32_t MsgPerfGetRate(uint32_t direction) {
    ASSERT(direction <= 1);
    OsLockHold hold(&s_perfLock);
    PerfDir& p = s_perf[direction];
    const uint32_t t = TimeGetMs() & ~511u;
    const uint32_t cur = p.current.load();
    // Goes from the oldest bucket towards the newest and uses the first one at most 4096 ms old.
    // With t = 4096, a bucket of start 1024 and total 10000, and a current total of 16144, the
    // rate is 6144 * 1000 / 3072 = 2000 bytes a second.
    for (uint32_t k = 1; k < 8; ++k) {
        const PerfBucket& b = p.buckets[(cur + k) % 8];
        const uint32_t start = b.start.load();
        if (t - start > 4096) continue;
        // A span of zero would divide by zero below.
        if (start == t) return 0;
        // Subtracting in 32 bits stays right when the total wraps; widening comes before the
        // multiplication by 1000.
        const uint64_t diff = uint32_t(p.buckets[cur].total.load() - b.total.load());
        return uint32_t(diff * 1000 / (t - start));
    }
    return 0;
}
