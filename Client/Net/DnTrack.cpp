// Progress figures from the file client's counters. The level moves with
// the bytes received towards a target set by the files finished; finished
// files count at most one per 10 ms so that a burst of files already here
// does not make the bar jump.
#include "Client/Net/DnTrack.h"

#include "Client/Net/DnApi.h"
#include "Client/Net/FcApi.h"
#include "Base/rtl/Assert.h"

namespace {

struct Sample {
    uint32_t bytes;
    uint32_t tick;
};

// One tracking's state. The client's counters run on across trackings, so figures are taken as
// differences from base, the snapshot made at the beginning.
struct Track {
    uint32_t mode = 0;
    FcProgress base{};
    uint32_t lastFinished = 0;
    uint32_t lastTick = 0;
    uint32_t stall = 0;
    uint32_t bytesAtLevel = 0;
    uint32_t level = 0;
    Sample ring[8]{};
    uint32_t newest = 7;
    uint32_t next = 0;
    uint32_t lastCommit = 0;
};

Track& T() {
    static Track t;
    return t;
}

constexpr uint32_t kPriorSize = 15360;

uint32_t Estimate(const FcProgress& p, uint32_t now) {
    Track& t = T();
    // lastTick stands still here too, so the time spent waiting later counts towards the allowance
    // for finished files.
    if ((t.mode & DN_TRACK_WAITING) || p.waiting) return t.level;
    // Only this sets the level to 4096, and it then stays there until the next DnTrackBegin.
    if (p.filesFinished == p.filesRequested) t.level = 4096;
    if (t.level == 4096) return t.level;

    const uint32_t bytes = p.totalBytes - t.base.totalBytes;
    // Files that arrived by download since the beginning; those that needed none would pull the
    // average size down.
    const uint32_t n = (p.filesReceived - t.base.filesReceived) - (p.filesNoDownload - t.base.filesNoDownload);
    uint32_t average = kPriorSize;
    if (n) {
        const uint32_t a = (bytes - p.fileReceived) / n;
        average = a;
        // Below 32 files the average is blended with the assumed size: 8 files averaging 30720
        // give (15360 * 8 + 32 * 15360) / 32 = 19200. A smaller average wraps in the subtraction,
        // and the sum wraps it back.
        if (n < 32) average = uint32_t(int32_t((a - kPriorSize) * n + 32 * kPriorSize) >> 5);
    }

    // The file now arriving is kept out of the estimate, because its missing bytes are known
    // exactly and are added below.
    const uint32_t partial = (p.filesReceived != p.filesRequested && p.filePacked != 0) ? 1 : 0;
    if (p.filesReceived + partial > p.filesRequested)
        FATAL("DnTrack: %u files received (+%u) of %u requested", p.filesReceived, partial, p.filesRequested);
    const uint32_t left = p.filesRequested - p.filesReceived - partial;
    uint32_t r = left ? left * average + 0x20000 : 0;
    r += p.filePacked - p.fileReceived;

    const uint32_t allowance = (now - t.lastTick) / 10;
    const uint32_t done = p.filesFinished - t.lastFinished;
    // With 50 ms passed, 5 files may count; if 8 finished, 3 go to stall. They are taken off both
    // f and total for the rest of the tracking.
    if (done > allowance) t.stall += done - allowance;
    t.lastTick = now;
    t.lastFinished = p.filesFinished;

    const uint32_t f = p.filesFinished - t.stall - t.base.filesFinished;
    const uint32_t total = (p.filesRequested - p.filesFinished) + f;
    // Aims one file ahead, so the bar can move while that file is still on its way: f = 4 of 10
    // gives 2048.
    const uint32_t target = total ? ((f + 1) * 4096 + total / 2) / total : 4096;

    while (t.level != 4095) {
        // Spreads the unspent and the expected bytes over the levels left, rounded up. At level
        // 4085 with 30 unspent and 70 expected, a step costs 100 / 10 = 10, so three steps follow
        // if the target allows. With nothing unspent or expected a step costs 0, and the target
        // alone sets the level. Stopping at 4095 also keeps the divisor above zero.
        const uint32_t step = (bytes - t.bytesAtLevel - t.level + r + 4094) / (4095 - t.level);
        if (bytes - t.bytesAtLevel < step || t.level >= target) break;
        ++t.level;
        t.bytesAtLevel += step;
    }
    return t.level;
}

uint32_t Rate(const FcProgress& p, uint32_t now) {
    Track& t = T();
    const uint32_t b = p.totalBytes - t.base.totalBytes;
    // A sample is stored only when bytes have grown, so a slot with 0 bytes is an empty one. Once
    // the ring is full, next is the oldest sample.
    if (b > t.ring[t.newest].bytes) {
        t.newest = t.next;
        t.next = (t.next + 1) & 7;
        t.ring[t.newest] = {b, now};
    }
    if (t.next == t.newest) return 0;
    uint32_t count = 0, db = 0, dt = 0;
    for (uint32_t i = t.next; i != t.newest; i = (i + 1) & 7) {
        if (!t.ring[i].bytes) continue;
        const Sample& following = t.ring[(i + 1) & 7];
        ++count;
        db += following.bytes - t.ring[i].bytes;
        dt += following.tick - t.ring[i].tick;
    }
    if (!count) return 0;
    // Nothing for longer than twice the average interval: the rate decays.
    const uint32_t quiet = now - t.ring[t.newest].tick, expected = 2 * dt / count;
    // Four intervals totalling 800 ms allow 400 ms of quiet. After 1000 ms the other 600 are
    // added, and 70000 bytes drop from 87500 to 50000 bytes/s.
    if (quiet > expected) dt += quiet - expected;
    return dt ? uint32_t((uint64_t(db) * 1000 + dt / 2) / dt) : 0;
}

}  // namespace

void DnTrackBegin(uint32_t waitForFirst, uint32_t noBackground) {
    DnFlushBatch();
    DnArchiveSetMode(0);
    Track& t = T();
    t.mode = (waitForFirst ? uint32_t(DN_TRACK_WAITING) : 0u) | (noBackground ? uint32_t(DN_TRACK_NO_BACKGROUND) : 0u);
    // Polled before the snapshot, so that work completed by this call belongs to the base and not
    // to the new tracking.
    DnFc().poll();
    t.base = FcProgress{};
    DnFc().getProgress(&t.base);
    const uint32_t now = DnFc().now();
    t.lastFinished = t.base.filesFinished;
    t.lastTick = now;
    t.stall = 0;
    t.bytesAtLevel = 0;
    t.level = 0;
    t.lastCommit = now;
    for (Sample& s : t.ring) s = {0, 0};
    t.newest = 7;
    t.next = 0;
}

void DnTrackEnd() {
    DnArchiveSetMode(1);
    T().mode = 0;
}

void DnTrackClearWaiting() { T().mode &= ~DN_TRACK_WAITING; }
uint32_t DnIsForegroundTracking() { return (T().mode & DN_TRACK_NO_BACKGROUND) ? 1 : 0; }
uint32_t DnTrackMode() { return T().mode; }

uint32_t DnTrackBytes(uint32_t state, const FcProgress& p) {
    return (state == FC_STATE_CONNECTED || state == FC_STATE_DONE) ? p.totalBytes - T().base.totalBytes : 0;
}

void DnTrackGet(uint32_t state, const FcProgress& p, uint32_t* outSignature, uint32_t* outPercent,
                uint32_t* outFraction, uint32_t* outPhase, uint32_t* outBytes, uint32_t* outRate,
                int32_t* outRemaining) {
    Track& t = T();
    uint32_t bytes = 0, rate = 0, fraction, percent, phase, signature;
    int32_t remaining = -1;
    if (!DnIsEnabled()) {
        const bool waiting = (t.mode & DN_TRACK_WAITING) != 0;
        percent = waiting ? 0 : 100;
        fraction = waiting ? 0 : 4096;
        signature = waiting ? 0 : 100;
        phase = 4;
    } else {
        const uint32_t now = DnFc().now();
        if (now - t.lastCommit > 4999) {
            t.lastCommit = now;
            DnArchiveSetMode(0);
        }
        fraction = Estimate(p, now);
        percent = fraction * 100 >> 12;
        // Measured in every state, so the samples stay current even while the rate is reported as
        // 0.
        const uint32_t measured = Rate(p, now);
        switch (state) {
        case FC_STATE_LOOKUP:
        case FC_STATE_KNOWN: phase = 0; break;
        case FC_STATE_CONNECTED:
        case FC_STATE_DONE:
            bytes = p.totalBytes - t.base.totalBytes;
            rate = measured;
            // Files still to receive give 2, received but unfinished ones 3. With all finished, a
            // fraction below 4096 means that the estimate is still waiting, which gives 0 and not
            // 4.
            phase = p.filesReceived != p.filesRequested ? 2
                    : p.filesFinished != p.filesRequested ? 3
                    : fraction == 4096                     ? 4
                                                           : 0;
            if (!(t.mode & DN_TRACK_WAITING) && !p.waiting) remaining = int32_t(p.filesRequested - p.filesFinished);
            break;
        case FC_STATE_NO_SERVER: phase = 5; break;
        default: FATAL("DnTrack: file-client state %u", state);
        }
        // The top seven bits hold the percentage: 2048 * 819200 is 50 << 25. The other figures are
        // simply added and may carry into each other, so the value serves to notice a change, not
        // to be taken apart.
        signature = ((fraction * 819200u) & 0xFE000000u) + phase * 0x400000u + bytes + rate + uint32_t(remaining);
    }
    if (outSignature) *outSignature = signature;
    if (outPercent) *outPercent = percent;
    if (outFraction) *outFraction = fraction;
    if (outPhase) *outPhase = phase;
    if (outBytes) *outBytes = bytes;
    if (outRate) *outRate = rate;
    if (outRemaining) *outRemaining = remaining;
}
