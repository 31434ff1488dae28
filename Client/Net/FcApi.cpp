// The file client's request side: groups, requests, planning and sweeping.
#include "Client/Net/FcApi.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Base/Exe/ExeFile.h"
#include "Base/Exe/ExeTime.h"
#include "Base/Exe/ExeTimer.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Rtl.h"
#include "Client/Net/FcArchive.h"
#include "Client/Net/FcDep.h"
#include "Client/Net/FcSrv.h"
#include "Shell/Evt.h"

namespace {

constexpr uint32_t kSlot = 8;             // context slot: the context's group ids
constexpr uint32_t kMaxInFlight = 32;
constexpr uint32_t kBatch = FCSRV_MAX_BATCH;
constexpr uint32_t kNoLimit = 0xFFFFFFFFu;
// Unusable copies of one file (bad checksum, failed decompression or
// expansion) after which it is given up for the run: by then it came as a
// delta, whole, and from other servers, and fetching it again would loop.
constexpr uint32_t kMaxBadCopies = 4;

enum : uint32_t {
    kReady = 1,          // a file server is ready
    kAnnounced = 2,      // its announcement arrived
    kRequested = 4,      // a request was made since start
    kRootScheduled = 8,
    kDepLoaded = 16,
};

enum : uint32_t {
    kCounted = 0x80000000u,  // counted as received
    kRetried = 0x40000000u,  // the next request goes without a delta reference
};

struct FcRequest;

// The part of a request that the table and the in-flight list hold; the
// file id comes first, as the table's keyed look-up expects.
struct RequestNode {
    uint32_t   fileId;
    HashLink   link;
    ListLink   flightLink;
    FcRequest* request;
};

// One per file id, shared by every group that wants the file; the last
// reference destroys it.
struct FcRequest final : HandleObject {
    RequestNode node{};
    uint32_t    baseId = 0;
    uint32_t    offeredRef = 0;
    uint32_t    flags = 0;
    FcRequest(uint32_t fileId, uint32_t base);
    ~FcRequest() override;
};

// The slot-8 value of a context: the last group id issued there.
struct ContextIds {
    uint32_t last = 0;
};

struct FcRequestGroup {
    uint32_t               priority = 0;
    uint32_t               id = 0;
    uint32_t               cursor = 0;
    EvtContext*            target = nullptr;
    ContextIds*            owner = nullptr;
    uint32_t               flags = 0;
    Array<uint32_t>        ids{64};
    Array<FcRequest*>      requests{64};
};

struct State {
    std::recursive_mutex          lock;
    std::atomic<bool>             started{false};
    bool                          stopping = false;
    uint32_t                      flags = 0;
    std::atomic<uint32_t>         exeFileId{0};
    uint32_t                      depFileId = 0;
    ArchiveFile*                  archive = nullptr;
    PropBlock*                    block = nullptr;
    ExeTimer*                     rootTimer = nullptr;
    EvtContext*                   main = nullptr;
    uint32_t                      created = 0, destroyed = 0, received = 0, noDownload = 0;
    std::vector<FcRequestGroup*>  groups;  // by priority, first come first served within one
    Hash                          table;   // RequestNode by file id
    List                          flight{offsetof(RequestNode, flightLink)};
    uint32_t                      inFlight = 0;  // entries with a file id
    std::unordered_map<uint32_t, uint32_t> badCopies;  // by file id
    std::unordered_set<uint32_t>  leftOut;  // file ids not fetched again in this run
    FcDepWork                     work;
    State() { HashInit(&table, offsetof(RequestNode, link), 2048); }
};

State& S() {
    static State* s = new State;  // the socket and timer threads may call in until the process ends
    return *s;
}

using Guard = std::lock_guard<std::recursive_mutex>;

// The event context current on this thread, or none (no slot block).
EvtContext* CurrentEvt() { return ExeGetContext() ? EvtGetContext() : nullptr; }

ContextIds* CurrentIds() {
    auto* ids = static_cast<ContextIds*>(PropGetSlot(kSlot));
    if (!ids) {
        ids = new ContextIds;
        PropSetSlot(kSlot, ids);
    }
    return ids;
}

FcRequest::FcRequest(uint32_t fileId, uint32_t base) : baseId(base) {
    node.fileId = fileId;
    node.request = this;
    if (fileId) {
        HashAdd(&S().table, &node, HashBytes(&fileId, 4));
        ++S().created;
    }
}

FcRequest::~FcRequest() {
    State& s = S();
    ASSERT(!ListLinkIsLinked(&node.flightLink));
    if (node.fileId) {
        HashRemove(&s.table, &node);
        ++s.destroyed;
        if (!(flags & kCounted)) {
            ++s.received;
            ++s.noDownload;
        }
    }
}

FcRequest* Find(uint32_t fileId) {
    auto* n = static_cast<RequestNode*>(HashFindKey4(&S().table, fileId));
    return n ? n->request : nullptr;
}

bool InFlight(FcRequest* r) { return ListLinkIsLinked(&r->node.flightLink); }

void EnterFlight(FcRequest* r) {
    State& s = S();
    if (InFlight(r)) return;
    HandleObjectAddRef(r);
    ListInsert(&s.flight, &r->node, LIST_BEFORE, nullptr);
    if (r->node.fileId && s.inFlight++ == 0) {
        FcSrvSetOutstanding(true);
        FcArchiveSetArrivals(true);
    }
}

void LeaveFlight(FcRequest* r) {
    State& s = S();
    if (!InFlight(r)) return;
    ListUnlink(&s.flight, &r->node);
    if (r->node.fileId && --s.inFlight == 0) {
        FcSrvSetOutstanding(false);
        FcArchiveSetArrivals(false);
    }
    HandleObjectRelease(r);
}

void ReleaseFlight() {
    while (auto* n = static_cast<RequestNode*>(ListHead(&S().flight))) LeaveFlight(n->request);
}

void FreeGroup(FcRequestGroup* g) {
    State& s = S();
    for (FcRequest* r : g->requests)
        if (r) HandleObjectRelease(r);
    for (size_t i = 0; i < s.groups.size(); ++i)
        if (s.groups[i] == g) {
            s.groups.erase(s.groups.begin() + long(i));
            break;
        }
    delete g;
}

FcRequestGroup* FindGroup(uint32_t id, const ContextIds* owner) {
    for (FcRequestGroup* g : S().groups)
        if (g->id == id && g->owner == owner) return g;
    return nullptr;
}

// Present and current, or left out for this run: 1; else the delta
// reference and whether the data is already here being processed. A file
// left out is not asked of the archive, which would wait for it again.
int QueryFile(uint32_t priority, uint32_t fileId, uint32_t baseId, uint32_t* ref, uint32_t* busy) {
    if (S().leftOut.count(fileId)) return 1;
    return FcArchiveQuery(&S().work, priority > 2 ? 2 : priority, fileId, baseId, ref, busy);
}

int Query(uint32_t priority, FcRequest* r, uint32_t* ref, uint32_t* busy) {
    return QueryFile(priority, r->node.fileId, r->baseId, ref, busy);
}

// Adds the request for {fileId, baseId} to the group unless the file is
// current already.
void AddRequest(FcRequestGroup* g, uint32_t fileId, uint32_t baseId) {
    State& s = S();
    uint32_t ref = 0, busy = 0;
    if (QueryFile(g->priority, fileId, baseId, &ref, &busy)) return;
    FcRequest* r = Find(fileId);
    if (!r) {
        r = new FcRequest(fileId, baseId);
        if (busy) {
            r->flags |= kCounted;
            ++s.received;
            ++s.noDownload;
        }
    }
    HandleObjectAddRef(r);
    ArrayAdd(&g->requests, r);
}

FcRequestGroup* NewGroup(uint32_t priority, uint32_t flags) {
    auto* g = new FcRequestGroup;
    g->priority = priority;
    g->flags = flags;
    g->target = CurrentEvt();
    g->owner = CurrentIds();
    uint32_t id = g->owner->last + 1;
    if (id == 0) id = 1;
    g->owner->last = id;
    ASSERT(!FindGroup(id, g->owner));
    g->id = id;
    return g;
}

// A priority-2 group at the very head with one file, fetched without the
// dependency table (the list itself, the executable, a retry).
uint32_t HeadGroup(uint32_t fileId, uint32_t baseId) {
    FcRequestGroup* g = NewGroup(2, 0);
    S().groups.insert(S().groups.begin(), g);
    AddRequest(g, fileId, baseId);
    return g->id;
}

// False when the group cannot be expanded yet (no dependency table).
bool Expand(FcRequestGroup* g) {
    State& s = S();
    if (g->ids.count == 0) return true;
    if (!(s.flags & kDepLoaded)) return false;
    Array<FcPair> pairs;
    if (g->flags & FC_REQUEST_EVERYTHING) {
        FcDepAllPairs(&pairs);
    } else {
        for (uint32_t id : g->ids) {
            ASSERT(id != 0);
            ArrayAdd(&pairs, FcPair{0, id});
        }
    }
    FcDepExpand(&pairs, &s.work, (g->flags & FC_REQUEST_SINGLE) != 0);
    for (const FcPair& p : pairs)
        if (p.fileId) AddRequest(g, p.fileId, p.baseId);
    ArrayTruncate(&g->ids, 0);
    return true;
}

void Plan() {
    State& s = S();
    if (!(s.flags & kReady)) return;
    FcRequestEntry batch[kBatch];
    uint32_t n = 0;
    // The walk may add head groups only through calls that are not made
    // from here, so the list stays as it is while it is walked.
    for (size_t gi = 0; gi < s.groups.size(); ++gi) {
        FcRequestGroup* g = s.groups[gi];
        if (!Expand(g)) break;
        const uint32_t end = g->requests.count;
        while (g->cursor < end) {
            FcRequest* r = g->requests[g->cursor];
            if (r) {
                uint32_t ref = 0, busy = 0;
                if (!Query(g->priority, r, &ref, &busy) && !busy && !InFlight(r)) {
                    if (s.inFlight >= kMaxInFlight || (n == 0 && kMaxInFlight - s.inFlight < kBatch)) break;
                    r->offeredRef = (r->flags & kRetried) ? 0 : ref;
                    EnterFlight(r);
                    batch[n++] = {r->node.fileId, r->offeredRef};
                    if (n == kBatch) {
                        FcSrvSendRequests(n, batch);
                        n = 0;
                    }
                }
            }
            ++g->cursor;
        }
    }
    if (n) FcSrvSendRequests(n, batch);
}

void Sweep(uint32_t limit) {
    State& s = S();
    for (size_t gi = 0; gi < s.groups.size();) {
        FcRequestGroup* g = s.groups[gi];
        if (g->ids.count) {
            ++gi;
            continue;
        }
        uint32_t bound = limit > g->cursor ? limit : g->cursor;
        if (bound > g->requests.count) bound = g->requests.count;
        for (uint32_t i = 0; i < bound;) {
            FcRequest* r = g->requests[i];
            uint32_t ref = 0, busy = 0;
            if (r && !Query(g->priority, r, &ref, &busy)) {
                ++i;
                continue;
            }
            for (uint32_t k = i + 1; k < g->requests.count; ++k) g->requests[k - 1] = g->requests[k];
            ArrayTruncate(&g->requests, g->requests.count - 1);
            if (g->cursor > i) --g->cursor;
            --bound;
            if (r) HandleObjectRelease(r);
        }
        if (g->requests.count == 0) {
            if (g->target) EvtPostFlag(g->target, g->id);
            FreeGroup(g);
            continue;
        }
        ++gi;
    }
}

int32_t RootStep(uintptr_t) {
    State& s = S();
    Guard g(s.lock);
    if (!s.started || s.stopping) return -1;
    if (s.depFileId) {
        int error = 0;
        uint32_t h = 0;
        if (ExeFileHasStream(s.archive, s.depFileId, FC_STREAM_CONTENT) &&
            ExeFileStreamOpen(s.archive, s.depFileId, FC_STREAM_CONTENT, FILE_STREAM_READ, &h)) {
            uint32_t size = 0;
            void* data = ExeFileStreamRead(s.archive, s.depFileId, FC_STREAM_CONTENT, &size);
            ExeFileStreamClose(s.archive, s.depFileId, FC_STREAM_CONTENT, &h);
            error = data ? FcDepLoad(FC_BASE_DEPLIST, size, data) : FCDEP_SHORT;
            if (data) ExeFileFreeData(data);
        } else {
            HeadGroup(s.depFileId, FC_BASE_DEPLIST);
        }
        FcReportCorrupt(s.depFileId, FC_BASE_DEPLIST, error);
    }
    Plan();
    Sweep(0);
    return -1;
}

void ScheduleRoot() {
    State& s = S();
    if ((s.flags & (kAnnounced | kRequested)) != (kAnnounced | kRequested) || (s.flags & kRootScheduled)) return;
    s.flags |= kRootScheduled;
    ExeTimerCreate(&s.rootTimer, RootStep, 0, 0, s.block);
}

void DestroyIds(void* value) {
    auto* ids = static_cast<ContextIds*>(value);
    {
        Guard g(S().lock);
        for (size_t i = 0; i < S().groups.size();) {
            if (S().groups[i]->owner == ids) FreeGroup(S().groups[i]);
            else ++i;
        }
    }
    delete ids;
}

void OnQuit(const EvtDispatchInfo*, const void*) { FcArchiveQuit(); }

void SelectAfterAnnouncement(FcServer*) { FcSrvSelect(); }

}  // namespace

void FcStartup(ArchiveFile* archive, bool fullyQualified) {
    State& s = S();
    ASSERT(archive);
    {
        Guard g(s.lock);
        ASSERT(!s.started);
        static bool registered = false;
        if (!registered) {
            PropRegisterDestroy(kSlot, DestroyIds);
            registered = true;
        }
        s.main = CurrentEvt();
        if (s.main) EvtAddHandler(EVT_QUIT, OnQuit, 0);
        s.archive = archive;
        s.block = PropCreate(PROP_FLAG_NO_CREATORS);
        s.flags = 0;
        s.exeFileId = 0;
        s.depFileId = 0;
        s.created = s.destroyed = s.received = s.noDownload = 0;
        s.badCopies.clear();
        s.leftOut.clear();
        s.stopping = false;
        s.started = true;
    }
    FcArchiveStartup(archive);
    FcArchiveSetMain(s.main);
    FcArchiveStartTimer(s.block);
    FcSrvCalls calls = FcSrvGetCalls();
    calls.fileReceived = FcOnFileReceived;
    calls.flushed = FcOnFlushed;
    calls.ready = SelectAfterAnnouncement;
    if (!calls.send) calls.send = FcSrvDefaultSend;
    FcSrvSetCalls(calls);
    FcSrvNet net = FcSrvGetNet();
    if (!net.lookup && !net.connect) net = FcSrvDefaultNet();
    net.setServer = FcSetServer;
    FcSrvSetNet(net);
    FcSrvStartup(fullyQualified, s.block);
    // The connection is on its way: the packing threads start meanwhile,
    // rather than one by one on the processing thread as the first files
    // come in.
    FcArchiveStartPackThreads();
}

void FcShutdown() {
    State& s = S();
    if (!s.started) return;
    {
        Guard g(s.lock);
        s.stopping = true;
    }
    FcSrvShutdown();
    if (s.rootTimer) ExeTimerDelete(s.rootTimer, EXE_TIMER_WAIT);
    s.rootTimer = nullptr;
    // Without a main event context nobody else ends the main-context work.
    if (!s.main) FcArchiveQuit();
    FcArchiveShutdown();
    Guard g(s.lock);
    ReleaseFlight();
    while (!s.groups.empty()) FreeGroup(s.groups.back());
    PropDestroy(s.block);
    s.block = nullptr;
    s.flags = 0;
    s.exeFileId = 0;
    s.depFileId = 0;
    s.archive = nullptr;
    s.main = nullptr;
    s.badCopies.clear();
    s.leftOut.clear();
    s.started = false;
    FcDepReset();
}

uint32_t FcRequestFiles(const uint32_t* ids, uint32_t count, uint32_t requestWord) {
    ASSERT(ids);
    State& s = S();
    Guard g(s.lock);
    ASSERT(s.started);
    s.flags |= kRequested;
    ScheduleRoot();
    FcRequestGroup* grp = NewGroup(requestWord & FC_REQUEST_PRIORITY,
                                   requestWord & (FC_REQUEST_SINGLE | FC_REQUEST_EVERYTHING));
    size_t at = 0;
    while (at < s.groups.size() && s.groups[at]->priority >= grp->priority) ++at;
    s.groups.insert(s.groups.begin() + long(at), grp);
    if (!(grp->flags & FC_REQUEST_EVERYTHING))
        for (uint32_t i = 0; i < count; ++i) ArrayAdd(&grp->ids, ids[i]);
    else
        ArrayAdd(&grp->ids, uint32_t(FC_BASE_DEPLIST));  // stands for "everything" until the table is loaded
    uint32_t id = grp->id;
    Plan();
    Sweep(0);
    return id;
}

void FcCancel(uint32_t groupId) {
    State& s = S();
    Guard g(s.lock);
    FcRequestGroup* grp = FindGroup(groupId, CurrentIds());
    if (!grp) return;
    FreeGroup(grp);
    if (s.groups.empty()) {
        auto* marker = new FcRequest(0, 0);
        EnterFlight(marker);
        FcSrvSendCancel();
    }
    FcArchiveLowerAll();
    Sweep(kNoLimit);
}

uint32_t FcGetState(uint32_t groupId) {
    State& s = S();
    Guard g(s.lock);
    if (groupId ? !FindGroup(groupId, CurrentIds()) : s.groups.empty()) return FC_STATE_DONE;
    return FcSrvGetState();
}

int FcPoll() {
    State& s = S();
    if (!s.started) return 0;
    ASSERT(CurrentEvt() == s.main);
    int r = FcArchivePoll();
    if (r < 0) return 0;
    Guard g(s.lock);
    Plan();
    if (r & 1) Sweep(0);
    return r & 1;
}

void FcSetDownloadMode(uint32_t word) {
    FcArchiveSetMode(word & FC_MODE_LEVEL, (word & FC_MODE_BACKGROUND) != 0);
    FcSrvSetTransferMode((word & FC_MODE_TRANSFER1) ? 1 : 0);
}

uint32_t FcGetProgress(FcProgress* out) {
    ASSERT(out);
    State& s = S();
    Guard g(s.lock);
    FcTransferInfo t{};
    FcSrvGetTransfer(&t);
    out->fileReceived = t.received;
    out->filePacked = t.packedSize;
    out->filesReceived = s.received;
    out->filesNoDownload = s.noDownload;
    out->filesFinished = s.destroyed;
    out->filesRequested = s.created;
    out->totalBytes = uint32_t(t.total);
    bool waiting = s.exeFileId == 0;
    for (FcRequestGroup* grp : s.groups) waiting = waiting || grp->ids.count != 0;
    out->waiting = waiting ? 1 : 0;
    if (s.exeFileId && s.groups.empty() && HashCount(&s.table) == 0) {
        ASSERT(s.received == s.created && s.destroyed == s.created);
        return FC_STATE_DONE;
    }
    return FcSrvGetState();
}

uint32_t FcGetExeFileId(uint32_t* out) {
    uint32_t id = S().exeFileId;
    *out = id;
    return id ? FC_STATE_DONE : FcSrvGetState();
}

uint32_t FcRequestExeFile() {
    State& s = S();
    Guard g(s.lock);
    ASSERT(s.exeFileId != 0);
    uint32_t id = HeadGroup(s.exeFileId, FC_BASE_EXE);
    Plan();
    Sweep(0);
    return id;
}

void FcSetServer(uint32_t exeFileId, uint32_t depFileId) {
    State& s = S();
    Guard g(s.lock);
    if (!s.started) return;
    if (exeFileId) {
        if (!s.exeFileId) {
            s.exeFileId = exeFileId;
            s.depFileId = depFileId;
        }
        s.flags |= kReady | kAnnounced;
        ScheduleRoot();
        Plan();
        Sweep(0);
    } else {
        s.flags &= ~kReady;
        for (FcRequestGroup* grp : s.groups) grp->cursor = 0;
        ReleaseFlight();
    }
}

int FcOnFileReceived(uint32_t fileId, uint32_t checksum, uint32_t size, uint32_t packedSize, void* data) {
    ASSERT(data && size && packedSize);
    State& s = S();
    Guard g(s.lock);
    FcRequest* r = s.started && !s.stopping ? Find(fileId) : nullptr;
    if (!r) {
        MemFree(data);
        LogMsgA(LOG_LEVEL_ERROR, "[FcApi] unexpected file %#x", fileId);
        return 0;
    }
    if (s.leftOut.count(fileId)) {
        // Given up while it was on its way: the copy is not kept.
        MemFree(data);
        LeaveFlight(r);
        Plan();
        Sweep(0);
        return 1;
    }
    // A second copy of a file whose first one is still being processed is
    // refused like a file nobody asked for.
    if (!FcArchiveAddFile(fileId, r->offeredRef, checksum, size, packedSize, data)) return 0;
    if (!(r->flags & kCounted)) {
        r->flags |= kCounted;
        ++s.received;
    }
    LeaveFlight(r);
    Plan();
    Sweep(0);
    return 1;
}

void FcOnFlushed(uint32_t fileId) {
    State& s = S();
    Guard g(s.lock);
    if (!s.started) return;
    RequestNode* found = nullptr;
    for (auto* n = static_cast<RequestNode*>(ListHead(&s.flight)); n && n->fileId;
         n = static_cast<RequestNode*>(ListNext(&s.flight, n)))
        if (fileId && n->fileId == fileId) {
            found = n;
            break;
        }
    auto* n = found ? static_cast<RequestNode*>(ListNext(&s.flight, found))
                    : static_cast<RequestNode*>(ListHead(&s.flight));
    while (n) {
        auto* next = static_cast<RequestNode*>(ListNext(&s.flight, n));
        bool marker = n->fileId == 0;
        LeaveFlight(n->request);
        if (marker) break;
        n = next;
    }
    for (FcRequestGroup* grp : s.groups) grp->cursor = 0;
    Plan();
}

void FcOnFileBad(uint32_t fileId, uint32_t baseId) {
    State& s = S();
    Guard g(s.lock);
    if (!s.started || s.stopping) return;
    if (s.leftOut.count(fileId)) return;
    const uint32_t copies = ++s.badCopies[fileId];
    if (copies >= kMaxBadCopies) {
        // No server has a copy this client can use: the game goes on
        // without the file rather than fetching it for ever.
        FcSrvTell("file %#x (base id %#x) came unusable %u times; it is not fetched again in this run", fileId,
                  baseId, copies);
        FcLeaveOut(fileId);
        return;
    }
    if (FcRequest* r = Find(fileId)) {
        if (r->flags & kRetried) {
            LogMsgA(LOG_LEVEL_ERROR, "FcApi: %#x failed twice; trying another file server", fileId);
            FcSrvDropServer();
        } else {
            r->flags |= kRetried;
        }
    }
    HeadGroup(fileId, baseId);
    Plan();
    Sweep(0);
}

void FcLeaveOut(uint32_t fileId) {
    State& s = S();
    Guard g(s.lock);
    if (!s.started || !fileId) return;
    s.leftOut.insert(fileId);
    FcArchiveLeaveOut(fileId);
    Plan();
    Sweep(kNoLimit);
}

int FcDepLoad(uint32_t baseId, uint32_t size, const void* data) {
    ASSERT(baseId == FC_BASE_DEPLIST);
    State& s = S();
    Guard g(s.lock);
    if (s.flags & kDepLoaded) {
        // The list is loaded once per run; a second one would repeat its ids.
        LogMsgA(LOG_LEVEL_NOTICE, "FcApi: dependency list already loaded; a second copy is not read");
        return 0;
    }
    // The parse takes the dependency lock itself and leaves it before the
    // scan takes the archive lock: the scan reads the table again (under the
    // archive lock, then the dependency lock), and holding the dependency
    // lock around it would take the two in the opposite order from every
    // query that raises a file's level. The table cannot change between the
    // two steps: it is filled only here, under the queue lock.
    int error = FcDepParse(size, data);
    if (error) return error;
    {
        std::lock_guard<std::recursive_mutex> a(FcArchiveLock());
        FcArchiveScan();
    }
    s.flags |= kDepLoaded;
    return 0;
}

void FcReportCorrupt(uint32_t fileId, uint32_t baseId, int error) {
    if (!error) return;
    State& s = S();
    Guard g(s.lock);
    // The damaged copy goes, and the file is fetched again (whole, then from
    // another server); the process goes on meanwhile.
    LogMsgA(LOG_LEVEL_ERROR, "File %#x:%#x corrupt (%u)", fileId, baseId, unsigned(error));
    if (s.archive) {
        std::lock_guard<std::recursive_mutex> a(FcArchiveLock());
        ExeFileDeleteId(s.archive, fileId);
        ExeFileDeleteId(s.archive, baseId);
        ExeFileSetMode(s.archive, true);
    }
    FcOnFileBad(fileId, baseId);
}

void FcKick(int sweep) {
    State& s = S();
    Guard g(s.lock);
    if (!s.started || s.stopping) return;
    Plan();
    if (sweep) Sweep(0);
}

uint32_t FcInFlightCount() {
    Guard g(S().lock);
    return S().inFlight;
}

uint32_t FcGroupCount() {
    Guard g(S().lock);
    return uint32_t(S().groups.size());
}

uint32_t FcRequestCount() {
    Guard g(S().lock);
    return HashCount(&S().table);
}
