// Versions of game files in the data archive and the pending-file table.
#include "Client/Net/FcArchive.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <deque>
#include <new>
#include <vector>

#include "Base/Exe/ExeFile.h"
#include "Base/Exe/ExeIo.h"
#include "Base/Exe/ExeThread.h"
#include "Base/Exe/ExeTime.h"
#include "Base/Exe/ExeTimer.h"
#include "Base/compress/CmpIo.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Crc.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Rtl.h"
#include "Client/Net/DnBloat.h"
#include "Client/Net/FcApi.h"
#include "Client/Net/FcDep.h"
#include "Shell/Evt.h"

namespace {

constexpr uint32_t kKindUnknown = 0x80000000u;
constexpr uint32_t kKindMain = 1;   // the expansion runs in the main event context
constexpr uint32_t kKindHeavy = 2;  // waits while the game is in the foreground

struct State {
    std::recursive_mutex lock;
    ArchiveFile*         archive = nullptr;
    Pool                 pool;
    Hash                 pending;
    uint32_t             level = 0;
    bool                 background = false;
    void               (*wake)() = nullptr;
    std::atomic<int>     busy{0};
    ExeTimer*            timer = nullptr;
    EvtContext*          main = nullptr;
    bool                 mainGone = false;  // the quit handler ran
    // Two processing queues, each with markers for levels 2, 1, 0 from the head.
    List                 queue[2];
    FcPendingFile        marker[2][3];
    State() {
        HashInit(&pending, offsetof(FcPendingFile, link), 2048);
        for (int q = 0; q < 2; ++q) {
            ListSetLinkOffset(&queue[q], offsetof(FcPendingFile, queueLink));
            for (int l = 2; l >= 0; --l) {
                marker[q][l].fileId = 0;
                ListInsert(&queue[q], &marker[q][l], LIST_BEFORE, nullptr);
            }
        }
    }
};

State& S() {
    static State* s = new State;  // lives for the process, like the timer thread that uses it
    return *s;
}

void Wake() {
    if (S().timer) ExeTimerSchedule(S().timer, 0, EXE_TIMER_ONLY_EARLIER);
    if (S().wake) S().wake();
}

// Out of its queue (unlinking leaves the link in the unlinked shape).
void Unqueue(FcPendingFile* f) {
    if (ListLinkIsLinked(&f->queueLink)) ListLinkUnlink(&f->queueLink);
}

// Into queue q just in front of the marker of the record's level.
void Enqueue(FcPendingFile* f, int q) {
    State& s = S();
    Unqueue(f);
    ListInsert(&s.queue[q], f, LIST_BEFORE, &s.marker[q][f->level > 2 ? 2 : f->level]);
}

bool IsMarker(const FcPendingFile* f) { return f->fileId == 0; }

FcPendingFile* NewPending(uint32_t fileId, uint32_t baseId, uint32_t level, uint32_t refId) {
    auto* f = static_cast<FcPendingFile*>(PoolAlloc(&S().pool, sizeof(FcPendingFile), "FcArchive"));
    new (f) FcPendingFile();
    f->fileId = fileId;
    f->baseId = baseId;
    f->level = level;
    f->refId = refId;
    f->refHandle = f->savedHandle = f->saved = 0;
    f->checksum = f->size = f->packedSize = 0;
    f->expansion = f->data = nullptr;
    f->expansionKind = kKindUnknown;
    f->output = nullptr;
    f->pack = nullptr;
    f->leftOut = 0;
    HashAdd(&S().pending, f, HashU32(fileId));
    Enqueue(f, 1);
    return f;
}

void Range(uint32_t id, uint32_t* lo, uint32_t* hi) {
    *lo = *hi = 0;
    if (!ExeFileGetAliasRange(S().archive, id, lo, hi)) *lo = *hi = 0;
}

}  // namespace

std::recursive_mutex& FcArchiveLock() { return S().lock; }

void FcArchiveStartup(ArchiveFile* archive) {
    FcArchiveSetArrivals(true);
    std::lock_guard<std::recursive_mutex> g(S().lock);
    S().archive = archive;
    S().mainGone = false;
    S().main = nullptr;
}

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// ---- packing threads ----------------------------------------------------------
//
// Compressing a file for the archive costs far more than receiving,
// checking or writing it. A large file's stored form is therefore made on a
// packing thread (several files at once) while the processing walk goes on
// with the files behind it; the walk writes the file when it meets the
// record again with its stored form ready. What is written, and in which
// order the archive sees a file's deletes, write and names, stays as it is.

// Below this many bytes the stored form is made on the processing thread.
constexpr uint32_t kPackAsyncBytes = 32768;

struct PackJob {
    uint32_t        fileId = 0;
    void*           data = nullptr;    // the record's bytes (MemAlloc)
    uint32_t        size = 0;
    Array<uint8_t>* output = nullptr;  // or the expansion's output to store, null for none
    ArchivePacked*  packed = nullptr;
    bool            done = false;
    bool            abandoned = false;  // its record went: the thread that finishes it frees it
};

void FreeJob(PackJob* j) {
    ExeFileFreePacked(j->packed);
    MemFree(j->data);
    delete j->output;
    delete j;
}

// A job whose compression was split into pieces (ExeFilePackSplitBegin)
// that the packing threads run at once; the thread that runs its last piece
// finishes it.
struct PackSplit {
    PackJob*          job;
    ArchivePackSplit* split;
    uint32_t          count;     // pieces
    uint32_t          next = 0;  // pieces handed out
    uint32_t          done = 0;  // pieces run
};

// Pieces a large file's compression is split into: about 32 KiB each for
// the 256 KiB files a game update is made of.
constexpr uint32_t kPackPieces = 8;

struct Packer {
    std::mutex                   lock;  // after every other lock of the file client
    std::condition_variable      work, finished;
    std::deque<PackJob*>         queue;
    std::deque<PackSplit*>       pieces;  // splits with pieces not handed out yet, oldest first
    std::vector<ExeThreadHandle> threads;
    uint32_t                     wanted = 0;
    uint32_t                     inFlight = 0;  // jobs of records, queued or running
    uint32_t                     idle = 0;      // threads of this generation waiting for a job
    uint32_t                     running = 0;   // jobs being packed, whoever they belong to
    // Jobs whose stored form is still being made: unlike `running`, a job
    // leaves it as soon as its stored form is handed over, before its thread
    // takes the lock again to count it out of `running`.
    uint32_t                     unpacked = 0;
    uint32_t                     active = 0;    // threads compressing a job or a piece
    uint32_t                     piecesRun = 0;
    uint32_t                     ahead = 0;     // threads to start before any job needs them
    bool                         arriving = true;  // the file client still waits for files it asked for
    uint32_t                     cpus = 0;      // CPUs the process may run on, read at the start of a run
    // A stop starts a new generation: the threads of the old one leave as
    // soon as they see it.
    uintptr_t                    generation = 0;
};

Packer& P() {
    static Packer* p = new Packer;
    return *p;
}

// A 256 KiB file takes several milliseconds to compress, while a fast
// connection delivers one every millisecond or so: with too few threads the
// stored forms fall behind the arrivals and the last files wait in the queue
// long after their bytes are in.
uint32_t CpuCount() {
    cpu_set_t set;
    return sched_getaffinity(0, sizeof set, &set) == 0 ? std::max<uint32_t>(uint32_t(CPU_COUNT(&set)), 1) : 1;
}

// Under the packer lock.
uint32_t Cpus() {
    Packer& p = P();
    if (!p.cpus) p.cpus = CpuCount();
    return p.cpus;
}

uint32_t PackThreadCount() {
    if (P().wanted) return P().wanted;
    return std::min<uint32_t>(Cpus(), 8);
}

// Once nothing more is on its way, jobs are packed on all CPUs but one (and
// never on fewer threads than while files arrive): the walk that writes the
// packed files to the archive and the disk thread that completes those
// writes must not wait for a CPU behind the packing threads, or the files
// packed first reach the disk only when the last are packed.
uint32_t PackThreadsAfterArrivals() { return std::max(PackThreadCount(), Cpus() - 1); }

// While files are still on their way at most the count of jobs is packed at
// once, so that the threads receiving and writing them keep CPUs of their
// own. Once nothing more is on its way only the walk and the disk thread
// compete: every job waiting in the queue may be packed at once, up to all
// CPUs but one (unless a count was set).
uint32_t PackThreadLimit() {
    Packer& p = P();
    return p.wanted || p.arriving ? PackThreadCount() : PackThreadsAfterArrivals();
}

uint32_t PackThreadMain(ThreadRecord* record);

// Starts one thread of the current generation. Under the packer lock.
void PackThreadAdd() {
    Packer& p = P();
    p.threads.push_back(ExeThreadCreate(PackThreadMain, p.generation, u"FcPack"));
}

// Jobs in the queue that no idle thread is there to take.
size_t PackJobsWaiting() {
    Packer& p = P();
    return p.queue.size() > p.idle ? p.queue.size() - p.idle : 0;
}

// A thread for the jobs that wait in the queue with no idle thread to take
// them, below the limit; it starts the next one itself when more wait.
// Under the packer lock.
void PackThreadsForQueue() {
    if (PackJobsWaiting() && P().threads.size() < PackThreadLimit()) PackThreadAdd();
}

// Hands a job's stored form to the walk that writes it (or frees an
// abandoned job). Called and returns with the packer lock held.
void PackDone(PackJob* j, ArchivePacked* packed, std::unique_lock<std::mutex>& g) {
    Packer& p = P();
    j->packed = packed;
    j->done = true;
    --p.unpacked;
    const bool abandoned = j->abandoned;
    p.finished.notify_all();
    g.unlock();
    if (abandoned) {
        FreeJob(j);
    } else {
        // The walk that meets the record next writes it.
        Guard hold(S().lock);
        Wake();
    }
    g.lock();
    if (--p.running == 0) p.finished.notify_all();
}

// Runs the next piece of the oldest split; the thread that runs a split's
// last piece finishes its job. Called and returns with the packer lock held.
void PackRunPiece(std::unique_lock<std::mutex>& g) {
    Packer& p = P();
    PackSplit* s = p.pieces.front();
    const uint32_t piece = s->next++;
    if (s->next == s->count) p.pieces.pop_front();
    ++p.active;
    g.unlock();
    ExeFilePackSplitRun(s->split, piece);
    g.lock();
    ++p.piecesRun;
    if (++s->done < s->count) {
        --p.active;
        return;
    }
    g.unlock();
    ArchivePacked* packed = ExeFilePackSplitEnd(s->split);
    PackJob* j = s->job;
    delete s;
    g.lock();
    --p.active;
    PackDone(j, packed, g);
}

// Packs the job at the front of the queue, or splits it into pieces for the
// threads to run. Called and returns with the packer lock held.
void PackRunJob(std::unique_lock<std::mutex>& g) {
    Packer& p = P();
    PackJob* j = p.queue.front();
    p.queue.pop_front();
    ++p.running;
    ++p.unpacked;
    ++p.active;
    // Splitting costs the work of joining the pieces, about a quarter more:
    // it pays only when threads would otherwise wait idle. While files
    // arrive each thread packs a job of its own, except a job that finds no
    // other being packed (the first of a download): its file reaches the
    // disk in a fraction of the time, and the disk starts that much sooner.
    // Once nothing more is on its way, a job is split when there are more
    // threads with nothing to compute than jobs waiting for one. A job whose
    // stored form is ready does not count as being packed, although its
    // thread may not have finished with it yet: the next file often arrives
    // in that moment.
    const bool split = (!p.arriving || p.unpacked == 1) && p.threads.size() > p.active + p.queue.size();
    g.unlock();
    const bool expanded = j->output && j->output->count;
    const void* data = expanded ? j->output->data : j->data;
    const uint32_t size = expanded ? j->output->count : j->size;
    uint32_t count = 0;
    ArchivePackSplit* pieces =
        split ? ExeFilePackSplitBegin(j->fileId, FC_STREAM_CONTENT, data, size, kPackPieces, &count) : nullptr;
    if (pieces) {
        g.lock();
        p.pieces.push_back(new PackSplit{j, pieces, count});
        --p.active;
        p.work.notify_all();
        return;
    }
    ArchivePacked* packed = ExeFilePackStream(j->fileId, FC_STREAM_CONTENT, data, size, 0);
    g.lock();
    --p.active;
    PackDone(j, packed, g);
}

uint32_t PackThreadMain(ThreadRecord* record) {
    Packer& p = P();
    const uintptr_t generation = record->param;
    std::unique_lock<std::mutex> g(p.lock);
    // Threads started ahead of the jobs, or for several waiting jobs at
    // once, start one another, so that no caller pays for more than one
    // thread start. This one takes a waiting job itself.
    if (p.generation == generation &&
        (p.threads.size() < p.ahead || (PackJobsWaiting() > 1 && p.threads.size() < PackThreadLimit())))
        PackThreadAdd();
    for (;;) {
        if (p.generation == generation) {
            ++p.idle;
            p.work.wait(g, [&] {
                return p.generation != generation ||
                       (p.active < PackThreadLimit() && (!p.pieces.empty() || !p.queue.empty()));
            });
            if (p.generation == generation) --p.idle;  // else the stop cleared the idle count
        }
        if (p.generation != generation) {
            // A stopped set's thread still runs the pieces handed out to
            // none yet (the stop waits for their jobs), then leaves.
            if (p.pieces.empty()) return 0;
            PackRunPiece(g);
            continue;
        }
        // The pieces of jobs under way come first: their files are done
        // the sooner.
        if (!p.pieces.empty())
            PackRunPiece(g);
        else
            PackRunJob(g);
    }
}

// Hands the record's bytes (or its expansion's output) to a packing thread.
void PackStart(FcPendingFile* f) {
    auto* j = new PackJob;
    j->fileId = f->fileId;
    j->data = f->data;
    j->size = f->size;
    j->output = static_cast<Array<uint8_t>*>(f->output);
    f->data = nullptr;
    f->output = nullptr;
    f->pack = j;
    Packer& p = P();
    std::lock_guard<std::mutex> g(p.lock);
    // Threads not started ahead are started as the jobs need them (up to
    // the limit), so that the first file does not wait while the whole set
    // starts.
    p.queue.push_back(j);
    ++p.inFlight;
    PackThreadsForQueue();
    p.work.notify_one();
}

// The record's job when its stored form is ready (waiting for it with
// `wait`), else null.
PackJob* PackTake(FcPendingFile* f, bool wait) {
    auto* j = static_cast<PackJob*>(f->pack);
    Packer& p = P();
    std::unique_lock<std::mutex> g(p.lock);
    if (wait) p.finished.wait(g, [&] { return j->done; });
    if (!j->done) return nullptr;
    f->pack = nullptr;
    --p.inFlight;
    return j;
}

// A record that goes with its stored form still being made.
void PackAbandon(FcPendingFile* f) {
    auto* j = static_cast<PackJob*>(f->pack);
    f->pack = nullptr;
    Packer& p = P();
    std::unique_lock<std::mutex> g(p.lock);
    --p.inFlight;
    auto at = std::find(p.queue.begin(), p.queue.end(), j);
    if (at != p.queue.end()) p.queue.erase(at);
    else if (!j->done) {
        j->abandoned = true;  // running: freed by its thread
        return;
    }
    g.unlock();
    FreeJob(j);
}

// Ends the packing: no job runs once this returns (an abandoned one still
// being packed is waited for). The idle threads are told to leave but not
// waited for: a shutdown need not sit through every thread's wake-up and
// exit, and the next start begins a set of its own.
void PackStop() {
    Packer& p = P();
    std::vector<ExeThreadHandle> threads;
    {
        std::unique_lock<std::mutex> g(p.lock);
        ++p.generation;
        p.idle = 0;
        p.ahead = 0;
        p.arriving = true;
        threads.swap(p.threads);
        p.work.notify_all();
        p.finished.wait(g, [&] { return p.running == 0; });
    }
    for (ExeThreadHandle t : threads) ExeThreadClose(t);
}


void FreeOutput(FcPendingFile* f) {
    delete static_cast<Array<uint8_t>*>(f->output);
    f->output = nullptr;
}

void Drop(FcPendingFile* f) {
    if (f->pack) PackAbandon(f);
    if (f->data) MemFree(f->data);
    f->data = nullptr;
    FreeOutput(f);
    FcArchiveDropPending(f);
}

void ReportBad(FcPendingFile* f) { FcOnFileBad(f->fileId, f->baseId); }

// kWait: the stored form is being made; the walk goes on past the record.
enum Result : int { kStop = 0, kDone = 1, kAgain = 2, kToMain = 3, kWait = 4 };

void WritePacked(FcPendingFile* f, ArchivePacked* packed);

// Decodes a dependency list's new version against the old: the files the
// new list dropped are retired from the archive.
void RetireForList(FcPendingFile* f, uint32_t refId) {
    if (!refId || (f->baseId != FC_BASE_DEPLIST && f->baseId != FC_BASE_DEPLIST_OLD)) return;
    ArchiveFile* a = S().archive;
    uint32_t h = 0, n = 0;
    if (!ExeFileStreamOpen(a, refId | FC_OLD_COPY, FC_STREAM_CONTENT, FILE_STREAM_READ, &h)) return;
    void* old = ExeFileStreamRead(a, refId | FC_OLD_COPY, FC_STREAM_CONTENT, &n);
    ExeFileStreamClose(a, refId | FC_OLD_COPY, FC_STREAM_CONTENT, &h);
    if (old) {
        FcRetireDropped(f->size, f->data, n, old);
        ExeFileFreeData(old);
    }
}

// Expands the decoded record and writes it; kDone when written, kAgain when
// an expansion step remains or the expansion failed (the file is fetched
// again).
int Finish(FcPendingFile* f, bool background, bool drain) {
    ArchiveFile* a = S().archive;
    if (!f->expansion) {
        Guard g(S().lock);
        f->refId = 0;
        f->saved = 0;
        ExeFileDeleteId(a, f->fileId);
        f->cleared = 1;
    }
    if (!f->output) f->output = new Array<uint8_t>(256);
    auto* out = static_cast<Array<uint8_t>*>(f->output);
    uint32_t failed = 0;
    void** slot = (background || f->expansion) ? &f->expansion : nullptr;
    DnBloatFile(f->fileId, f->size, f->data, &failed, out, slot);
    while (f->expansion && drain) DnBloatFile(f->fileId, f->size, f->data, &failed, out, &f->expansion);
    if (f->expansion) return kAgain;
    if (failed) {
        MemFree(f->data);
        f->data = nullptr;
        f->saved = 0;
        FreeOutput(f);
        ReportBad(f);
        return kAgain;
    }
    const bool list = f->baseId == FC_BASE_DEPLIST || f->baseId == FC_BASE_DEPLIST_OLD;
    void* keep = nullptr;
    uint32_t keepSize = f->size;
    if (list) {
        ASSERT(out->count == 0);
        keep = MemDup(f->data, f->size, 0, __FILE__, __LINE__);
    } else if (!drain && (out->count ? out->count : f->size) >= kPackAsyncBytes) {
        if (!out->count) FreeOutput(f);
        Guard hold(S().lock);  // queries read the record's data and pack under it
        PackStart(f);
        return kWait;
    }
    FcArchiveWriteFile(f, out->count ? out->data : nullptr, out->count);
    FreeOutput(f);
    if (list) {
        if (f->baseId == FC_BASE_DEPLIST) {
            FcReportCorrupt(f->fileId, f->baseId, FcDepLoad(f->baseId, keepSize, keep));
        } else {
            LogMsgA(LOG_LEVEL_NOTICE, "FcArchive: %#x under base id %#x kept, not read as a dependency list",
                    f->fileId, f->baseId);
        }
        MemFree(keep);
    }
    return kDone;
}

int Process(FcPendingFile* f, bool background, bool drain) {
    ArchiveFile* a = S().archive;
    if (f->pack) {
        // Its stored form is made; a drain waits for it and writes it.
        PackJob* j;
        {
            Guard hold(S().lock);  // queries read the record's pack under it
            j = PackTake(f, drain);
        }
        if (!j) return kWait;
        WritePacked(f, j->packed);
        j->packed = nullptr;
        FreeJob(j);
        return kDone;
    }
    if (drain && !f->expansion) {
        FcArchivePark(f);
        return kDone;
    }
    if (f->saved && !f->data) {
        if (!ExeFileHasStream(a, f->fileId, FC_STREAM_PARKED)) {
            f->saved = 0;
            ReportBad(f);
            return kStop;
        }
        if (!FcArchiveReadParked(f)) {
            ReportBad(f);
            return kStop;
        }
    }
    if (f->data && f->packedSize) {
        uint32_t refId = f->refId;
        if (!FcArchiveDecodeCheck(f)) {
            ReportBad(f);
            return kStop;
        }
        RetireForList(f, refId);
    }
    if (!f->data) return kStop;
    if (f->expansionKind == kKindUnknown) f->expansionKind = DnBloatGetFlags(f->size, f->data);
    if (f->expansionKind & kKindMain) {
        if (S().mainGone) {
            FcArchivePark(f);
            return kDone;
        }
        EvtContext* now = ExeGetContext() ? EvtGetContext() : nullptr;
        if (now != S().main) return kToMain;
    }
    if (background && (f->expansionKind & kKindHeavy)) return kStop;
    return Finish(f, background, drain);
}

// Walks queue q under the lock (held once by the caller), which is left
// while a record is processed; a cursor node keeps the walk's place.
int Walk(int q, bool drain) {
    State& s = S();
    FcPendingFile cursor;
    cursor.fileId = 0;
    ListInsert(&s.queue[q], &cursor, LIST_AFTER, nullptr);
    int result = 0;
    for (;;) {
        auto* f = static_cast<FcPendingFile*>(ListNext(&s.queue[q], &cursor));
        if (!f) break;
        Unqueue(&cursor);
        ListInsert(&s.queue[q], &cursor, LIST_AFTER, f);
        if (IsMarker(f)) continue;
        if (!drain) {
            if (f->level < s.level) break;
            if (s.background && f->expansionKind != kKindUnknown && (f->expansionKind & kKindHeavy)) {
                // A heavy file waits while the game runs, but what lies
                // behind it goes on: a map raised back into queue 1 (by a
                // more urgent query, or again after a cancel) would
                // otherwise hold back every file after it, urgent ones too.
                // One that needs the main context waits in its queue.
                if (q == 1 && (f->expansionKind & kKindMain)) Enqueue(f, 0);
                continue;
            }
        }
        const bool background = s.background && !drain;
        int r;
        if (!f->pack && !f->saved && !f->data && !f->expansion && f->leftOut) {
            // Nothing more will come for it: it must not hold back the rest.
            Drop(f);
            continue;
        }
        if (!f->pack && !f->saved && !f->data && !(drain && !f->expansion)) {
            // Its data have not arrived. They are written under the lock,
            // so this is decided here rather than outside it, where
            // processing would read the record while the data arrive.
            r = kStop;
        } else {
            s.lock.unlock();
            r = Process(f, background, drain);
            s.lock.lock();
        }
        if (r == kStop) {
            if (drain) {
                Drop(f);
                result = 3;
            }
            break;
        }
        if (r == kDone) {
            Drop(f);
            result = 3;
            break;
        }
        if (r == kAgain) {
            result = 2;
            break;
        }
        if (r == kWait) continue;
        ASSERT(r == kToMain && q == 1);
        Enqueue(f, 0);
    }
    Unqueue(&cursor);
    return result;
}

int32_t TimerProc(uintptr_t) { return FcArchiveTimerStep(); }

void DrainQueue(int q) {
    Guard g(S().lock);
    while (Walk(q, true) != 0) {
    }
}

}  // namespace

int32_t FcArchiveTimerStep() {
    State& s = S();
    if (s.busy.exchange(1)) return 1;
    int r;
    int32_t delay;
    {
        Guard g(s.lock);
        r = s.archive ? Walk(1, false) : 0;
        // While there is work, the background yields a millisecond between
        // steps, the foreground goes on at once. A walk that found nothing to
        // do sleeps until woken: every way work arrives wakes the timer (a
        // file received or packed, a record raised, the mode changed), so
        // the background does not poll an empty queue a thousand times a
        // second.
        delay = (r & 2) ? (s.background ? 1 : 0) : -1;
    }
    FcKick(r & 1);
    s.busy = 0;
    return delay;
}

void FcArchiveStartTimer(PropBlock* context) {
    Guard g(S().lock);
    ASSERT(!S().timer);
    ExeTimerCreate(&S().timer, TimerProc, 0, 0, context);
}

void FcArchiveSetMain(EvtContext* main) {
    Guard g(S().lock);
    S().main = main;
    S().mainGone = false;
}

void FcArchiveQuit() {
    State& s = S();
    while (s.busy.exchange(1)) ExeSleep(1);
    DrainQueue(0);
    {
        Guard g(s.lock);
        s.mainGone = true;
        s.main = nullptr;
    }
    s.busy = 0;
}

void FcArchiveShutdown() {
    State& s = S();
    if (s.timer) {
        ExeTimerDelete(s.timer, EXE_TIMER_WAIT);
        s.timer = nullptr;
    }
    // A run without a main event context has had no quit: its main-context
    // work ends here.
    if (!s.mainGone && s.archive) FcArchiveQuit();
    if (s.archive) {
        DrainQueue(1);
        DrainQueue(0);
    }
    PackStop();
    Guard g(s.lock);
    // Records never placed in a queue (none are expected) go as well.
    for (void* e = HashFirst(&s.pending); e;) {
        void* next = HashNext(&s.pending, e);
        Drop(static_cast<FcPendingFile*>(e));
        e = next;
    }
    s.archive = nullptr;
    s.level = 0;
    s.background = false;
    s.main = nullptr;
}

int FcArchiveAddFile(uint32_t fileId, uint32_t refId, uint32_t checksum, uint32_t size, uint32_t packedSize,
                     void* data) {
    ASSERT(fileId);
    ASSERT(!data || (size && packedSize));
    State& s = S();
    Guard g(s.lock);
    if (!s.archive) {
        MemFree(data);
        return 2;
    }
    auto* f = static_cast<FcPendingFile*>(HashFindKey4(&s.pending, fileId));
    if (!f) {
        MemFree(data);
        if (ExeFileHasStream(s.archive, fileId, FC_STREAM_CONTENT)) return 2;
        LogMsgA(LOG_LEVEL_ERROR, "FcArchive: %#x arrived but was never asked for", fileId);
        return 0;
    }
    if (f->data || f->saved || f->expansion || f->output || f->pack) {
        MemFree(data);
        LogMsgA(LOG_LEVEL_ERROR, "FcArchive: %#x arrived again while its first copy is still being processed",
                fileId);
        return 0;
    }
    f->refId = refId;
    f->checksum = checksum;
    f->size = size;
    f->packedSize = packedSize;
    f->data = data;
    if (f->level < s.level) FcArchivePark(f);
    else Wake();
    return 1;
}

void FcArchiveSetMode(uint32_t level, bool background) {
    State& s = S();
    Guard g(s.lock);
    if (!s.timer) return;
    s.level = level & 3;
    s.background = background;
    ExeTimerSchedule(s.timer, 0, 0);
}

void FcArchiveLowerAll() {
    State& s = S();
    Guard g(s.lock);
    for (void* e = HashFirst(&s.pending); e; e = HashNext(&s.pending, e)) static_cast<FcPendingFile*>(e)->level = 0;
    for (int q = 0; q < 2; ++q) {
        Unqueue(&s.marker[q][1]);
        Unqueue(&s.marker[q][2]);
        ListInsert(&s.queue[q], &s.marker[q][1], LIST_AFTER, nullptr);
        ListInsert(&s.queue[q], &s.marker[q][2], LIST_AFTER, nullptr);
    }
}

int FcArchivePoll() {
    State& s = S();
    if (s.busy.exchange(1)) return -1;
    int r;
    {
        Guard g(s.lock);
        r = s.archive && !s.mainGone ? Walk(0, false) : 0;
    }
    s.busy = 0;
    return r;
}

int FcArchiveRunQueue1() {
    State& s = S();
    if (s.busy.exchange(1)) return -1;
    int r;
    {
        Guard g(s.lock);
        r = s.archive ? Walk(1, false) : 0;
    }
    s.busy = 0;
    return r;
}

uint32_t FcArchiveQueueFiles(uint32_t q, uint32_t* fileIds, uint32_t max) {
    State& s = S();
    Guard g(s.lock);
    uint32_t n = 0;
    for (auto* f = static_cast<FcPendingFile*>(ListHead(&s.queue[q])); f;
         f = static_cast<FcPendingFile*>(ListNext(&s.queue[q], f)))
        if (!IsMarker(f)) {
            if (n < max) fileIds[n] = f->fileId;
            ++n;
        }
    return n;
}

void FcArchiveSetWake(void (*wake)()) { S().wake = wake; }
void FcArchiveSetLevel(uint32_t level, bool background) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    S().level = level & 3;
    S().background = background;
}

FcPendingFile* FcArchiveFindPending(uint32_t fileId) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    return static_cast<FcPendingFile*>(HashFindKey4(&S().pending, fileId));
}

uint32_t FcArchivePendingCount() {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    return HashCount(&S().pending);
}

void FcArchiveDropPending(FcPendingFile* f) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    HashRemove(&S().pending, f);
    if (ListLinkIsLinked(&f->queueLink)) ListLinkUnlink(&f->queueLink);
    f->~FcPendingFile();
    PoolFree(&S().pool, f);
}

void FcArchiveLeaveOut(uint32_t fileId) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    auto* f = static_cast<FcPendingFile*>(HashFindKey4(&S().pending, fileId));
    if (!f) return;
    f->leftOut = 1;
    Wake();
}

int FcArchiveRaise(FcPendingFile* file, uint32_t level) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    if (file->level >= level) return 0;
    Array<FcPair> closure;
    ArrayAdd(&closure, FcPair{file->fileId, file->baseId});
    if (FcDepExpand(&closure, nullptr, false) != FCDEP_OK || closure.count == 0) {
        // Not (or no longer) in the table: the record alone.
        ArrayTruncate(&closure, 0);
        ArrayAdd(&closure, FcPair{file->fileId, file->baseId});
    }
    for (const FcPair& p : closure) {
        FcPendingFile* f = static_cast<FcPendingFile*>(HashFindKey4(&S().pending, p.fileId));
        if (f && f->level < level) {
            f->level = level;
            Enqueue(f, 1);
        }
    }
    if (file->level < level) {
        file->level = level;
        Enqueue(file, 1);
    }
    return 1;
}

int FcArchiveQuery(FcDepWork*, uint32_t priority, uint32_t fileId, uint32_t baseId, uint32_t* offeredRef,
                   uint32_t* busy) {
    ASSERT(priority <= 2);
    ASSERT(fileId >= 1);
    ASSERT(baseId >= 1);
    *offeredRef = 0;
    *busy = 0;
    std::lock_guard<std::recursive_mutex> g(S().lock);
    ArchiveFile* a = S().archive;
    ASSERT(a);
    // 1. On its way in already.
    if (FcPendingFile* f = static_cast<FcPendingFile*>(HashFindKey4(&S().pending, fileId))) {
        if (FcArchiveRaise(f, priority)) Wake();
        *offeredRef = f->refId;
        *busy = (f->data || f->saved || f->pack) ? 1 : 0;
        return 0;
    }
    // 2. Present and current.
    uint32_t lo, hi;
    if (ExeFileHasStream(a, fileId, FC_STREAM_CONTENT)) {
        Range(fileId, &lo, &hi);
        if (lo == baseId && hi == fileId) return 1;
    }
    // 3. A delta reference: through the base id, then through its old copy.
    uint32_t ref = 0;
    uint32_t probe = baseId;
    for (int guard = 0; guard < 64; ++guard) {  // every repeat deletes or retires a name
        Range(probe, &lo, &hi);
        if (lo == 0) {
            if (probe == baseId) {
                probe = baseId | FC_OLD_COPY;
                continue;
            }
            break;
        }
        if (baseId > (lo & ~FC_OLD_COPY)) {
            NullProcB();  // "BaseId mismatch %#x:%#x"
            ExeFileDeleteId(a, lo);
            continue;
        }
        if (fileId < (hi & ~FC_OLD_COPY)) {
            NullProcB();  // "FileId mismatch %#x:%#x"
            ExeFileDeleteId(a, hi);
            continue;
        }
        bool loRetired = false, again = false;
        if (lo != fileId && !(lo & FC_OLD_COPY)) {
            FcRetireId(lo);
            loRetired = true;
        }
        if (hi != fileId && !(hi & FC_OLD_COPY) && hi != lo) {
            FcRetireId(hi);
            again = true;
        }
        if (again || loRetired) continue;
        if (hi == fileId) break;
        if (!ExeFileHasStream(a, hi, FC_STREAM_CONTENT)) {
            ExeFileDeleteId(a, hi);
            continue;
        }
        uint32_t h = hi & ~FC_OLD_COPY, l = lo & ~FC_OLD_COPY;
        ref = h < fileId ? h : (l < fileId ? l : 0);
        break;
    }
    // 4. A new pending record.
    FcPendingFile* f = NewPending(fileId, baseId, priority, ref);
    *offeredRef = ref;
    if (ExeFileHasStream(a, fileId, FC_STREAM_PARKED)) {
        f->saved = 1;
        *busy = 1;
        if (f->level >= S().level) Wake();
    }
    return 0;
}

void FcRetireId(uint32_t id) {
    ArchiveFile* a = S().archive;
    ASSERT(a);
    ExeFileAliasId(a, id | FC_OLD_COPY, id);
    ExeFileDeleteId(a, id);
}

void FcArchiveScan() {
    ArchiveFile* a = S().archive;
    ASSERT(a);
    ExeFileSetMode(a, false);
    Array<FcPair> pairs;
    FcDepAllPairs(&pairs);
    std::sort(pairs.begin(), pairs.end(), [](const FcPair& x, const FcPair& y) { return x.baseId < y.baseId; });
    ArchiveEntryList entries;
    ExeFileGetEntries(a, &entries);
    std::sort(entries.begin(), entries.end(),
              [](const ArchiveEntryRecord& x, const ArchiveEntryRecord& y) { return x.lowestId < y.lowestId; });
    uint32_t at = 0, previous = 0;
    bool first = true;
    for (const ArchiveEntryRecord& e : entries) {
        uint32_t lo = e.lowestId;
        bool skip = (lo & FC_OLD_COPY) || lo < FC_FIXED_IDS || (!first && lo == previous);
        first = false;
        previous = lo;
        if (skip) continue;
        while (at < pairs.count && pairs[at].baseId < lo) ++at;
        if (at < pairs.count && pairs[at].baseId == lo && pairs[at].fileId != e.highestId) {
            FcRetireId(lo);
            if (e.highestId != lo) FcRetireId(e.highestId);
        }
    }
    ExeFileSetMode(a, true);
}

int FcRetireDropped(uint32_t newSize, const void* newList, uint32_t oldSize, const void* oldList) {
    Array<FcPair> fresh, old;
    if (int e = FcDep2(newSize, newList, &fresh)) return e;
    if (int e = FcDep2(oldSize, oldList, &old)) return e;
    auto byBase = [](const FcPair& x, const FcPair& y) { return x.baseId < y.baseId; };
    std::sort(fresh.begin(), fresh.end(), byBase);
    std::sort(old.begin(), old.end(), byBase);
    ArrayAdd(&fresh, FcPair{0xFFFFFFFFu, 0xFFFFFFFFu});
    ArchiveFile* a = S().archive;
    ASSERT(a);
    uint32_t at = 0;
    for (const FcPair& p : old) {
        while (fresh[at].baseId < p.baseId) ++at;
        if (fresh[at].baseId == p.baseId) continue;
        ExeFileDeleteId(a, p.fileId);
        ExeFileDeleteId(a, p.baseId);
        ExeFileDeleteId(a, p.fileId | FC_OLD_COPY);
        ExeFileDeleteId(a, p.baseId | FC_OLD_COPY);
    }
    return 0;
}

uint32_t FcChecksum(const void* data, uint32_t size, uint32_t fileId) {
    uint8_t id[4] = {uint8_t(fileId), uint8_t(fileId >> 8), uint8_t(fileId >> 16), uint8_t(fileId >> 24)};
    return CrcCompute(CrcCompute(0, data, size), id, 4);
}

void FcArchivePark(FcPendingFile* f) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    ArchiveFile* a = S().archive;
    ASSERT(a);
    if (f->data && !f->saved) {
        uint32_t n = f->packedSize ? f->packedSize : f->size;
        ASSERT(n != 0);
        uint32_t padded = (n + 3) & ~3u;
        auto* buf = static_cast<uint8_t*>(MemAlloc(padded + 12, 2, __FILE__, __LINE__));
        std::memcpy(buf, f->data, n);
        uint32_t trailer[3] = {f->checksum, f->size, f->packedSize};
        std::memcpy(buf + padded, trailer, 12);
        uint32_t h = 0;
        ExeFileStreamWrite(a, f->fileId, FC_STREAM_PARKED, buf, padded + 12, 1, &h);
        ExeFileStreamClose(a, f->fileId, FC_STREAM_PARKED, &h);
        MemFree(buf);
        f->saved = 1;
    }
    MemFree(f->data);
    f->data = nullptr;
}

int FcArchiveReadParked(FcPendingFile* f) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    ArchiveFile* a = S().archive;
    ASSERT(a);
    ASSERT(!f->data);
    uint32_t h = 0, n = 0;
    uint8_t* p = nullptr;
    if (ExeFileStreamOpen(a, f->fileId, FC_STREAM_PARKED, FILE_STREAM_READ, &h)) {
        p = static_cast<uint8_t*>(ExeFileStreamRead(a, f->fileId, FC_STREAM_PARKED, &n));
        ExeFileStreamClose(a, f->fileId, FC_STREAM_PARKED, &h);
    }
    bool ok = p && n > 12;
    if (ok) {
        uint32_t t = n - 12, trailer[3];
        std::memcpy(trailer, p + t, 12);
        uint32_t c = trailer[2] ? trailer[2] : trailer[1];
        ok = c != 0 && c <= t && trailer[1] != 0;
        if (ok) {
            f->checksum = trailer[0];
            f->size = trailer[1];
            f->packedSize = trailer[2];
            f->data = MemAlloc(c, 0, __FILE__, __LINE__);
            std::memcpy(f->data, p, c);
        }
    }
    if (p) ExeFileFreeData(p);
    if (!ok) {
        LogMsgA(LOG_LEVEL_ERROR, "FcArchive: parked download of %#x is damaged; fetched again", f->fileId);
        f->saved = 0;
        ExeFileDeleteId(a, f->fileId);
        return 0;
    }
    return 1;
}

int FcArchiveDecodeCheck(FcPendingFile* f) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    ArchiveFile* a = S().archive;
    ASSERT(a && f->data);
    if (f->packedSize == 0) return 1;  // already the uncompressed form
    uint8_t* ref = nullptr;
    uint32_t refSize = 0, h = 0;
    if (f->refId && ExeFileStreamOpen(a, f->refId | FC_OLD_COPY, FC_STREAM_CONTENT, FILE_STREAM_READ, &h)) {
        ref = static_cast<uint8_t*>(ExeFileStreamRead(a, f->refId | FC_OLD_COPY, FC_STREAM_CONTENT, &refSize));
        ExeFileStreamClose(a, f->refId | FC_OLD_COPY, FC_STREAM_CONTENT, &h);
    }
    auto* out = static_cast<uint8_t*>(MemAlloc(f->size, 0, __FILE__, __LINE__));
    bool ok = CmpDecompress(out, f->size, f->data, f->packedSize, ref, ref ? refSize : 0) == 1;
    if (!ok) {
        LogMsgA(LOG_LEVEL_ERROR, "FcArchive: %#x:%#x -> %#x does not decompress", f->refId, f->baseId, f->fileId);
    } else if (FcChecksum(out, f->size, f->fileId) != f->checksum) {
        LogMsgA(LOG_LEVEL_ERROR, "FcArchive: checksum failed %#x:%#x -> %#x", f->refId, f->baseId, f->fileId);
        ok = false;
    }
    if (ref) ExeFileFreeData(ref);
    MemFree(f->data);
    f->refId = 0;
    if (!ok) {
        MemFree(out);
        f->data = nullptr;
        f->saved = 0;
        return 0;
    }
    f->data = out;
    f->packedSize = 0;
    return 1;
}

namespace {

// Stores a record's stored form (taken) as its content and names it.
void WritePacked(FcPendingFile* f, ArchivePacked* packed) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    ArchiveFile* a = S().archive;
    ASSERT(a);
    // Whatever was stored under the file id before (the parked download too)
    // goes first, unless the finish already removed it: the expansion may have
    // written streams of its own since (a map's expanded copy in stream 1).
    // The new content is written whole before the base id names it.
    f->saved = 0;
    if (!f->cleared) ExeFileDeleteId(a, f->fileId);
    f->cleared = 0;
    uint32_t h = 0;
    ExeFileStreamWritePacked(a, f->fileId, FC_STREAM_CONTENT, packed, &h);
    ExeFileStreamClose(a, f->fileId, FC_STREAM_CONTENT, &h);
    for (int guard = 0; guard < 64; ++guard) {
        uint32_t lo, hi;
        Range(f->baseId | FC_OLD_COPY, &lo, &hi);
        if (!lo || hi <= f->fileId) break;
        ExeFileDeleteId(a, hi);
    }
    if (f->baseId != f->fileId) {
        int named = ExeFileAliasId(a, f->baseId, f->fileId);
        ASSERT(named);
    }
}

}  // namespace

void FcArchiveWriteFile(FcPendingFile* f, const void* output, uint32_t outputSize) {
    ASSERT(f->data && f->packedSize == 0);
    // The stored form is made before the archive lock is taken.
    const bool expanded = output && outputSize;
    ArchivePacked* packed = ExeFilePackStream(f->fileId, FC_STREAM_CONTENT, expanded ? output : f->data,
                                              expanded ? outputSize : f->size, 0);
    // Queries read the record's data pointer under the archive lock.
    std::lock_guard<std::recursive_mutex> g(S().lock);
    WritePacked(f, packed);
    MemFree(f->data);
    f->data = nullptr;
}

void FcArchiveStartPackThreads() {
    Packer& p = P();
    std::lock_guard<std::mutex> g(p.lock);
    // One for every job that may be packed at once when nothing more
    // arrives: the jobs left waiting then start without a thread start.
    p.ahead = p.wanted ? p.wanted : PackThreadsAfterArrivals();
    if (p.threads.size() < p.ahead) PackThreadAdd();
}

void FcArchiveSetArrivals(bool arriving) {
    Packer& p = P();
    std::lock_guard<std::mutex> g(p.lock);
    if (arriving) p.cpus = CpuCount();
    if (p.arriving == arriving) return;
    p.arriving = arriving;
    if (arriving) return;
    p.work.notify_all();  // threads held back by the count
    PackThreadsForQueue();
}

void FcArchiveSetPackThreads(uint32_t count) {
    std::lock_guard<std::mutex> g(P().lock);
    P().wanted = count;
}

uint32_t FcArchivePacking() {
    std::lock_guard<std::mutex> g(P().lock);
    return P().inFlight;
}

uint32_t FcArchivePiecesRun() {
    std::lock_guard<std::mutex> g(P().lock);
    return P().piecesRun;
}
