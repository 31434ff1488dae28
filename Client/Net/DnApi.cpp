// The downloader's request side: flags to request words, the batch of a
// download mode, pending records, pause and resume, completion functions.
#include "Client/Net/DnApi.h"

#include "Client/Const/Const.h"

#include "Client/Net/DnTrack.h"
#include "Client/Net/FcApi.h"
#include "Client/Net/FcSrv.h"
#include "Base/Exe/ExeFile.h"
#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Prop.h"

#include <algorithm>
#include <list>
#include <vector>

// Passes the text of the failed condition to FATAL, so the message names the broken rule.
#define DN_CHECK(expr) ((expr) ? (void)0 : FATAL("DnApi: %s", #expr))

namespace {

// The ids are copied because a resume sends them again long after the caller's array may be gone.
struct DnPendingRecord {
    std::vector<uint32_t> ids;  // a copy of the caller's list
    uint32_t flags = 0;
    int32_t  handle = -1;       // -1: held back while paused
};

// Does nothing while no archive has been set.
void DefaultArchiveMode(ArchiveFile* archive, uint32_t mode) {
    if (archive) ExeFileSetMode(archive, mode != 0);
}

const DnFileClient kRealFileClient = {
    FcRequestFiles, FcCancel, FcGetState, FcPoll, FcSetDownloadMode, FcGetProgress,
    FcStartup, FcShutdown, FcSrvNow, DefaultArchiveMode,
};

// The batch holds ids that all share batchFlags, which means nothing while the batch is empty. A
// pending record sits in just one of the two lists.
struct State {
    DnFileClient fc = kRealFileClient;
    ArchiveFile* archive = nullptr;
    bool enabled = true;
    bool paused = false;
    bool downloading = false;
    uint32_t downloadMode = 0;
    std::vector<uint32_t> batch;
    uint32_t batchFlags = 0;
    std::list<DnPendingRecord> prefetch;  // flag 0x10000
    std::list<DnPendingRecord> requests;  // flag 0x1
    std::vector<DnCallback> arrival;      // sorted by pointer value, no duplicates
    std::vector<DnCallback> completion;
};

State& S() {
    static State s;
    return s;
}

bool Tracked(uint32_t flags) { return (flags & (DN_REQ_TRACKED | DN_REQ_PREFETCH)) != 0; }

// Relies on the numbering of the states: every value up to FC_STATE_CONNECTED counts as
// unfinished.
bool Live(uint32_t state) { return state <= FC_STATE_CONNECTED; }

// Prefetch wins when both flags are set. A request with neither flag leaves no record, so it can't
// be cancelled or resumed from here later.
void Keep(uint32_t count, const uint32_t* ids, uint32_t flags, int32_t handle) {
    std::list<DnPendingRecord>* set = (flags & DN_REQ_PREFETCH) ? &S().prefetch
                                      : (flags & DN_REQ_TRACKED) ? &S().requests
                                                                 : nullptr;
    if (!set) return;
    DnPendingRecord r;
    r.ids.assign(ids, ids + count);
    r.flags = flags;
    r.handle = handle;
    set->push_back(std::move(r));
}

// Skips held-back records, whose -1 is no handle. The records stay in the list; the callers clear
// it afterwards.
void CancelLive(std::list<DnPendingRecord>& set) {
    for (const DnPendingRecord& r : set)
        if (r.handle != -1 && Live(S().fc.getState(uint32_t(r.handle)))) S().fc.cancel(uint32_t(r.handle));
}

// Compares as integers because the language gives no order for unrelated function pointers. Insert
// and Remove must both use this order for their searches to work.
bool Less(DnCallback a, DnCallback b) {
    return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
}

// A function added twice to one set is kept once and so runs once per drain.
void Insert(std::vector<DnCallback>& set, DnCallback fn) {
    auto at = std::lower_bound(set.begin(), set.end(), fn, Less);
    if (at != set.end() && *at == fn) return;
    set.insert(at, fn);
}

void Remove(std::vector<DnCallback>& set, DnCallback fn) {
    auto at = std::lower_bound(set.begin(), set.end(), fn, Less);
    if (at != set.end() && *at == fn) set.erase(at);
}

// Last entry first, the set shrunk before the call: a function may add or
// remove others while it runs.
void Drain(std::vector<DnCallback>& set) {
    // The set is read afresh on each round, so a function inserted by a running one is called in
    // the same drain. The order follows pointer values, not the order of adding.
    while (!set.empty()) {
        DnCallback fn = set.back();
        set.pop_back();
        fn();
    }
}

// Steps 1, 3 and 4 of the completion poll around the caller's figures.
uint32_t PollStart(FcProgress* p) {
    // Flushing first makes queued ids part of the figures read below; otherwise a download could
    // look complete with files still waiting in the batch.
    DnFlushBatch();
    S().fc.poll();
    return S().fc.getProgress(p);
}

// Arrival functions run once every requested file is received; completion functions also wait for
// FC_STATE_DONE and otherwise stay for a later poll.
void PollFinish(uint32_t state, const FcProgress& p) {
    if (p.filesReceived != p.filesRequested) return;
    // Cleared before the functions run, so one that adds another function has it called at once,
    // and one that requests files can set the flag again.
    S().downloading = false;
    Drain(S().arrival);
    if (state != FC_STATE_DONE) return;
    // While paused the records must survive, since a resume sends its requests from them.
    if (!S().paused) {
        S().requests.clear();
        S().prefetch.clear();
    }
    // Runs after the lists are cleared, so records of requests made by these functions are not
    // lost.
    Drain(S().completion);
}

}  // namespace

// The table is copied, so the caller's need not outlive the call; null restores the real client.
void DnSetFileClient(const DnFileClient* calls) { S().fc = calls ? *calls : kRealFileClient; }
const DnFileClient& DnFc() { return S().fc; }

void DnSetArchive(ArchiveFile* archive) { S().archive = archive; }
void DnArchiveSetMode(uint32_t mode) { S().fc.setArchiveMode(S().archive, mode); }

void DnSetEnabled(uint32_t enabled) {
    S().enabled = enabled != 0;
    if (!S().enabled) {
        // The file-client requests stay; only the records go.
        S().requests.clear();
        S().prefetch.clear();
    }
}

uint32_t DnIsEnabled() { return S().enabled ? 1 : 0; }

uint32_t DnRequestWord(uint32_t flags) {
    // Urgent wins over background, and a request with neither gets the middle value 1.
    uint32_t word = (flags & DN_REQ_URGENT) ? 2 : (flags & DN_REQ_BACKGROUND) ? 0 : 1;
    if (flags & DN_REQ_SINGLE) word |= FC_REQUEST_SINGLE;
    if (flags & DN_REQ_EVERYTHING) word |= FC_REQUEST_EVERYTHING;
    return word;
}

void DnSetDownloadMode(uint32_t mode) {
    DN_CHECK(mode <= 4);
    // Ids queued under the old mode go out before the file client is told of the new one.
    DnFlushBatch();
    S().downloadMode = mode;
    // Modes 0 and 3 share a word, as do 1 and 2, but only mode 0 sends requests at once; the
    // others collect a batch.
    static const uint32_t kWord[5] = {1, FC_MODE_BACKGROUND | 2, FC_MODE_BACKGROUND | 2, 1,
                                      FC_MODE_TRANSFER1 | FC_MODE_BACKGROUND | 2};
    S().fc.setDownloadMode(kWord[mode]);
}

// The download modes are numbered as the phases are.
void DnSetPhase(uint32_t phase) {
    DN_CHECK(phase <= 4);
    DnSetDownloadMode(phase);
}

void DnReleaseFinished() {
    for (std::list<DnPendingRecord>* set : {&S().requests, &S().prefetch})
        for (auto it = set->begin(); it != set->end();) {
            // Held-back records have not been sent yet, so they stay along with the live ones.
            if (it->handle == -1 || Live(S().fc.getState(uint32_t(it->handle)))) {
                ++it;
                continue;
            }
            S().fc.cancel(uint32_t(it->handle));
            it = set->erase(it);
        }
}

// Sends without batching and keeps no record; callers that need one pass the returned handle to
// Keep.
int32_t DnRequestNow(uint32_t count, const uint32_t* ids, uint32_t flags) {
    DN_CHECK(count > 0);
    DN_CHECK(S().enabled);
    // A background request must carry a tracking flag and can't start while foreground tracking
    // runs.
    DN_CHECK(!(flags & DN_REQ_BACKGROUND) || Tracked(flags));
    DN_CHECK(!(flags & DN_REQ_BACKGROUND) || !DnIsForegroundTracking());
    // Only tracked requests are held back by a pause; untracked ones still go out. Keep stores the
    // -1 so that a resume sends them.
    if (S().paused && Tracked(flags)) return -1;
    const uint32_t handle = S().fc.requestFiles(ids, count, DnRequestWord(flags));
    S().downloading = true;
    return int32_t(handle);
}

void DnRequestFiles(uint32_t count, const uint32_t* ids, uint32_t flags) {
    if (!count || !S().enabled) return;
    // One batch carries one flags word, so a change of flags sends the old batch first. In mode 1,
    // two calls of 2 and 3 ids with equal flags become one request of 5.
    if (!S().batch.empty() && (S().downloadMode == 0 || flags != S().batchFlags)) DnFlushBatch();
    if (S().downloadMode != 0) {
        S().batch.insert(S().batch.end(), ids, ids + count);
        S().batchFlags = flags;
        return;
    }
    const int32_t handle = DnRequestNow(count, ids, flags);
    Keep(count, ids, flags, handle);
    if (flags & DN_REQ_START_COUNT) DnTrackClearWaiting();
}

void DnFlushBatch() {
    if (S().batch.empty()) return;
    // The batch is emptied (its storage kept) before the send.
    const std::vector<uint32_t> ids(S().batch);
    S().batch.clear();
    const uint32_t flags = S().batchFlags;
    const int32_t handle = DnRequestNow(uint32_t(ids.size()), ids.data(), flags);
    Keep(uint32_t(ids.size()), ids.data(), flags, handle);
    if (flags & DN_REQ_START_COUNT) DnTrackClearWaiting();
}

void DnUpdate() {
    DN_CHECK(PropIsInteractive());
    DnFlushBatch();
    S().fc.poll();
}

void DnUpdateProgress() { S().fc.poll(); }

uint32_t DnIsDownloading() { return S().downloading ? 1 : 0; }

void DnCancelPending() {
    // Queued tracked ids must first become requests with records, or they would escape the
    // cancelling below.
    DnFlushBatch();
    CancelLive(S().requests);
    CancelLive(S().prefetch);
    S().requests.clear();
    S().prefetch.clear();
}

namespace {

// Drops the prefetch set: its live requests are cancelled first.
void ClearPrefetch() {
    CancelLive(S().prefetch);
    S().prefetch.clear();
}

void RequestManifest(uint32_t list, uint32_t flags) {
    uint32_t count = 0;
    const uint32_t* ids = ConstManifestGet(list, &count);
    DnRequestFiles(count, ids, flags);
}

}  // namespace

void DnRequestManifestFiles() {
    ClearPrefetch();
    RequestManifest(1, 0);
}

void DnRequestManifestFilesTracked() {
    ClearPrefetch();
    RequestManifest(1, DN_REQ_PREFETCH);
    // The flags differ from those of list 1, so in a batching mode this call sends list 1 first
    // and the two lists get separate records.
    RequestManifest(2, DN_REQ_PREFETCH | DN_REQ_BACKGROUND);
}

void DnSetPaused(uint32_t paused) {
    // Must be set before the loop, because DnRequestNow would still return -1 for tracked requests
    // on a resume.
    S().paused = paused != 0;
    for (std::list<DnPendingRecord>* set : {&S().requests, &S().prefetch}) {
        for (auto it = set->begin(); it != set->end();) {
            if (S().paused) {
                if (it->handle != -1) {
                    if (Live(S().fc.getState(uint32_t(it->handle)))) {
                        // The record stays, since its ids are needed to send the request again.
                        S().fc.cancel(uint32_t(it->handle));
                    } else {
                        // A finished request has nothing to resume, so its record goes.
                        it = set->erase(it);
                        continue;
                    }
                }
            } else {
                // The whole id list is sent again, and the new handle replaces the old one.
                it->handle = DnRequestNow(uint32_t(it->ids.size()), it->ids.data(), it->flags);
            }
            ++it;
        }
    }
}

void DnAddCompletionCallback(DnCallback fn, uint32_t set) {
    // Sends queued ids first, so that they count as a running download in the test below.
    DnFlushBatch();
    if (!S().downloading) {
        // With nothing downloading the function runs before this call returns and is not stored.
        fn();
        return;
    }
    Insert(set == DN_SET_ARRIVAL ? S().arrival : S().completion, fn);
}

void DnRemoveCompletionCallback(DnCallback fn) {
    DnFlushBatch();
    // The function may be in both sets, so both are searched; a set without it is left alone.
    Remove(S().completion, fn);
    Remove(S().arrival, fn);
}

void DnPollComplete(uint32_t* outBytes) {
    FcProgress p{};
    const uint32_t state = PollStart(&p);
    // Worked out before PollFinish, whose functions may start new requests.
    if (outBytes) *outBytes = DnTrackBytes(state, p);
    PollFinish(state, p);
}

void DnPollProgress(uint32_t* outSignature, uint32_t* outPercent, uint32_t* outFraction, uint32_t* outPhase,
                    uint32_t* outBytes, uint32_t* outRate, int32_t* outRemaining) {
    FcProgress p{};
    const uint32_t state = PollStart(&p);
    DnTrackGet(state, p, outSignature, outPercent, outFraction, outPhase, outBytes, outRate, outRemaining);
    PollFinish(state, p);
}

uint32_t DnStartFileClient(uint32_t fullyQualified) {
    DN_CHECK(ExeGetContext() != nullptr);
    DN_CHECK(PropIsInteractive());
    // A disabled downloader also reports 1, but the file client is not started.
    if (!S().enabled) return 1;
    S().fc.startup(S().archive, fullyQualified != 0);
    DnSetDownloadMode(0);
    return 1;
}

void DnStopFileClient() {
    DN_CHECK(ExeGetContext() == nullptr);
    S().fc.shutdown();
    // The records and the unsent batch are dropped, while registered functions stay and are not
    // called.
    S().requests.clear();
    S().prefetch.clear();
    S().batch.clear();
    S().downloading = false;
}

uint32_t DnPendingCount(uint32_t prefetchSet) {
    return uint32_t((prefetchSet ? S().prefetch : S().requests).size());
}

bool DnPendingRecordAt(uint32_t prefetchSet, uint32_t n, uint32_t* outCount, uint32_t* outFlags,
                       int32_t* outHandle) {
    const std::list<DnPendingRecord>& set = prefetchSet ? S().prefetch : S().requests;
    // Past the end the outputs are left untouched; otherwise a null output is skipped.
    if (n >= set.size()) return false;
    auto it = std::next(set.begin(), n);
    if (outCount) *outCount = uint32_t(it->ids.size());
    if (outFlags) *outFlags = it->flags;
    if (outHandle) *outHandle = it->handle;
    return true;
}

uint32_t DnCallbackCount(uint32_t set) {
    return uint32_t((set == DN_SET_ARRIVAL ? S().arrival : S().completion).size());
}

uint32_t DnBatchCount() { return uint32_t(S().batch.size()); }
