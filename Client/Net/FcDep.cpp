// The file client's dependency table.
#include "Client/Net/FcDep.h"

#include <cstddef>
#include <cstring>

#include "Base/rtl/Log.h"
#include "Base/rtl/Rtl.h"

namespace {

constexpr uint32_t kTableBuckets = 2048;
// The table starts at 2048 buckets and may double while buckets crowd, so a
// full list of some 100,000 records keeps its chains short.
constexpr uint32_t kTableMaxBuckets = 1u << 18;
constexpr uint32_t kSetBuckets = 65536;

struct Record : LookupFileDepend {
    uint32_t mark;  // cycle check: 0 unseen, 1 on the path, 2 done
};

struct Table {
    std::recursive_mutex lock;
    Pool                 pool;
    Hash                 hash;
    Array<uint32_t>      deps{64};
    Table() {
        HashInit(&hash, offsetof(LookupFileDepend, link), kTableBuckets);
        hash.maxBuckets = kTableMaxBuckets;
    }
};

Table& T() {
    static Table* t = new Table;  // lives for the process: threads may still use it at exit
    return *t;
}

uint32_t Word(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;  // the tree runs on little-endian hosts only
}

// Base ids come in runs of near neighbours; a multiplicative mix spreads
// them over the buckets (the byte-table hash of the runtime gives such runs
// long chains).
uint32_t Mix(uint32_t k) {
    k ^= k >> 16;
    k *= 0x7FEB352Du;
    k ^= k >> 15;
    k *= 0x846CA68Bu;
    return k ^ (k >> 16);
}

template <class N>
N* FindIn(const Hash* h, uint32_t baseId) {
    return HashFind<N>(h, Mix(baseId), [&](N* n) { return n->baseId == baseId; });
}

Record* Find(uint32_t baseId) { return FindIn<Record>(&T().hash, baseId); }

Record* NewRecord(uint32_t baseId, uint32_t fileId, uint32_t count, const uint32_t* deps) {
    Table& t = T();
    auto* r = static_cast<Record*>(PoolAlloc(&t.pool, sizeof(Record), "FcDep"));
    new (r) Record();
    r->baseId = baseId;
    r->fileId = fileId;
    r->depCount = count;
    r->depFirst = t.deps.count;
    r->mark = 2;
    if (count) std::memcpy(ArrayAppend(&t.deps, count), deps, count * sizeof(uint32_t));
    HashAdd(&t.hash, r, Mix(baseId));
    return r;
}

void FreeRecord(Record* r) {
    HashRemove(&T().hash, r);
    r->~Record();
    PoolFree(&T().pool, r);
}

// Walks a list's records; `fn(fileId, baseId, count, deps)` returns 0 to go on.
template <class Fn>
int Walk(uint32_t size, const uint8_t* p, Fn fn) {
    if (!p || size < 4) return FCDEP_SHORT;
    if (Word(p) != 0) return FCDEP_FIRST_WORD;
    uint32_t at = 4;
    while (at < size) {
        if (size - at < 8) return FCDEP_SHORT;
        uint32_t fileId = Word(p + at), baseId = Word(p + at + 4);
        if (fileId == 0) return FCDEP_ZERO_FILE_ID;
        if (baseId == 0) return FCDEP_ZERO_BASE_ID;
        at += 8;
        uint32_t first = at, count = 0;
        for (;;) {
            if (size - at < 4) return FCDEP_UNTERMINATED;
            uint32_t w = Word(p + at);
            at += 4;
            if (w == 0) break;
            ++count;
        }
        if (int e = fn(fileId, baseId, count, p + first)) return e;
    }
    return FCDEP_OK;
}

// Checks the records added since `firstNew` (a tail of the load order) in one
// depth-first walk: every dependency has a record, and no path leads back to
// where it started.
int CheckNew(Record* firstNew) {
    Table& t = T();
    Array<Record*> path{64};
    // Depth-first over the new records; the next dependency to visit of each
    // record on the path is kept in its mark above the two state bits.
    for (auto* root = firstNew; root; root = static_cast<Record*>(HashNext(&t.hash, root))) {
        if (root->mark != 0) continue;
        root->mark = 1;
        ArrayAdd(&path, root);
        while (path.count) {
            Record* r = path[path.count - 1];
            uint32_t next = r->mark >> 2;
            if (next == r->depCount) {
                r->mark = 2;
                ArrayPopBack(&path);
                continue;
            }
            r->mark = ((next + 1) << 2) | 1;
            uint32_t dep = t.deps[r->depFirst + next];
            Record* d = Find(dep);
            if (!d) {
                LogMsgA(LOG_LEVEL_ERROR, "FcDep: %#x (file %#x) needs %#x, which has no record", r->baseId, r->fileId, dep);
                return FCDEP_MISSING;
            }
            if ((d->mark & 3) == 1) {
                LogMsgA(LOG_LEVEL_ERROR, "FcDep: cycle through %#x and %#x", r->baseId, d->baseId);
                return FCDEP_CYCLE;
            }
            if (d->mark == 0) {
                d->mark = 1;
                ArrayAdd(&path, d);
            }
        }
    }
    return FCDEP_OK;
}

}  // namespace

FcDepWork::FcDepWork() {
    HashInit(&set, offsetof(SortFileDepend, link), kSetBuckets);
    set.maxBuckets = kSetBuckets;
}

FcDepWork::~FcDepWork() {
    HashDestroy(&set);
    PoolDestroy(&pool);
}

std::recursive_mutex& FcDepLock() { return T().lock; }

int FcDepAdd(uint32_t baseId, uint32_t fileId, uint32_t count, const uint32_t* deps) {
    std::lock_guard<std::recursive_mutex> g(T().lock);
    if (Find(baseId)) {
        LogMsgA(LOG_LEVEL_ERROR, "FcDep: base id %#x is already in the table", baseId);
        return FCDEP_DUPLICATE;
    }
    NewRecord(baseId, fileId, count, deps);
    return FCDEP_OK;
}

int FcDepParse(uint32_t size, const void* data) {
    Table& t = T();
    std::lock_guard<std::recursive_mutex> g(t.lock);
    auto* p = static_cast<const uint8_t*>(data);
    if (p && size >= 4) ArrayReserve(&t.deps, t.deps.count + (size - 4) / 4);
    uint32_t depsBefore = t.deps.count;
    Record* last = static_cast<Record*>(ListTail(&t.hash.elements));
    Record* firstNew = nullptr;
    int e = Walk(size, p, [&](uint32_t fileId, uint32_t baseId, uint32_t count, const uint8_t* ids) {
        if (Find(baseId)) {
            LogMsgA(LOG_LEVEL_ERROR, "FcDep: base id %#x occurs twice", baseId);
            return (int)FCDEP_DUPLICATE;
        }
        Record* r = NewRecord(baseId, fileId, 0, nullptr);
        r->depCount = count;
        if (count) std::memcpy(ArrayAppend(&t.deps, count), ids, count * sizeof(uint32_t));
        r->mark = 0;
        if (!firstNew) firstNew = r;
        return (int)FCDEP_OK;
    });
    if (e == FCDEP_OK && firstNew) e = CheckNew(firstNew);
    if (e != FCDEP_OK) {
        // Take back everything this list added.
        for (;;) {
            auto* tail = static_cast<Record*>(ListTail(&t.hash.elements));
            if (!tail || tail == last) break;
            FreeRecord(tail);
        }
        ArrayTruncate(&t.deps, depsBefore);
        if (e <= FCDEP_UNTERMINATED) LogMsgA(LOG_LEVEL_ERROR, "FcDep: dependency list refused (error %d)", e);
        return e;
    }
    for (auto* r = firstNew; r; r = static_cast<Record*>(HashNext(&t.hash, r))) r->mark = 2;
    ArrayAdjustSize(&t.deps, t.deps.count, t.deps.count);
    return FCDEP_OK;
}

int FcDepExpand(Array<FcPair>* pairs, FcDepWork* work, bool single) {
    FcDepWork* own = work ? nullptr : new FcDepWork;
    FcDepWork* w = work ? work : own;
    Table& t = T();
    int result = FCDEP_OK;
    {
        std::lock_guard<std::recursive_mutex> g(t.lock);
        ArrayTruncate(&w->stack, 0);
        ArrayTruncate(&w->out, 0);
        for (uint32_t i = pairs->count; i-- > 0;) {
            Record* r = Find((*pairs)[i].baseId);
            if (!r) {
                NullProcB();  // "Dep missing for %#x": the pair is dropped
                continue;
            }
            ArrayAdd(&w->stack, reinterpret_cast<uintptr_t>(r) | (single ? 1u : 0u));
        }
        auto node = [&](uint32_t baseId) -> SortFileDepend* {
            auto* n = FindIn<SortFileDepend>(&w->set, baseId);
            if (n) return n;
            n = static_cast<SortFileDepend*>(PoolAlloc(&w->pool, sizeof(SortFileDepend), "FcDep"));
            new (n) SortFileDepend();
            n->baseId = baseId;
            n->state = 0;
            HashAdd(&w->set, n, Mix(baseId));
            return n;
        };
        auto emit = [&](Record* r, SortFileDepend* n) {
            if (n->state == 2) return;
            n->state = 2;
            n->fileId = r->fileId;
            ArrayAdd(&w->out, FcPair{r->fileId, r->baseId});
        };
        while (w->stack.count && result == FCDEP_OK) {
            uintptr_t entry = ArrayPopBack(&w->stack);
            auto* r = reinterpret_cast<Record*>(entry & ~uintptr_t(1));
            SortFileDepend* n = node(r->baseId);
            if (entry & 1) {
                emit(r, n);
                continue;
            }
            if (n->state == 2) continue;  // already out, and with it all it needs
            if (n->state == 1) {
                LogMsgA(LOG_LEVEL_ERROR, "FcDep: cycle through %#x", r->baseId);
                result = FCDEP_CYCLE;
                break;
            }
            if (r->depCount == 0) {
                emit(r, n);
                continue;
            }
            n->state = 1;
            ArrayAdd(&w->stack, entry | 1);
            for (uint32_t i = 0; i < r->depCount; ++i) {
                uint32_t d = t.deps[r->depFirst + i];
                Record* dr = Find(d);
                if (!dr) {
                    LogMsgA(LOG_LEVEL_ERROR, "FcDep (%#x, %#x:%#x): dependency has no record", d, r->fileId, r->baseId);
                    result = FCDEP_MISSING;
                    break;
                }
                ArrayAdd(&w->stack, reinterpret_cast<uintptr_t>(dr));
            }
        }
    }
    ArrayTruncate(pairs, 0);
    if (result == FCDEP_OK)
        for (const FcPair& p : w->out) ArrayAdd(pairs, p);
    // Empty the output set for the next use of the work.
    for (void* e = HashFirst(&w->set); e;) {
        void* next = HashNext(&w->set, e);
        HashRemove(&w->set, e);
        PoolFree(&w->pool, e);
        e = next;
    }
    ArrayTruncate(&w->stack, 0);
    ArrayTruncate(&w->out, 0);
    delete own;
    return result;
}

void FcDepAllPairs(Array<FcPair>* pairs) {
    std::lock_guard<std::recursive_mutex> g(T().lock);
    for (void* e = HashFirst(&T().hash); e; e = HashNext(&T().hash, e)) {
        auto* r = static_cast<Record*>(e);
        ArrayAdd(pairs, FcPair{r->fileId, r->baseId});
    }
}

uint32_t FcDepCount() {
    std::lock_guard<std::recursive_mutex> g(T().lock);
    return HashCount(&T().hash);
}

int FcDepFind(uint32_t baseId, uint32_t* fileId) {
    std::lock_guard<std::recursive_mutex> g(T().lock);
    Record* r = Find(baseId);
    if (r && fileId) *fileId = r->fileId;
    return r ? 1 : 0;
}

void FcDepReset() {
    Table& t = T();
    std::lock_guard<std::recursive_mutex> g(t.lock);
    for (void* e = HashFirst(&t.hash); e;) {
        void* next = HashNext(&t.hash, e);
        FreeRecord(static_cast<Record*>(e));
        e = next;
    }
    ArrayTruncate(&t.deps, 0);
}

int FcDep2(uint32_t size, const void* data, Array<FcPair>* pairs) {
    int e = Walk(size, static_cast<const uint8_t*>(data), [&](uint32_t fileId, uint32_t baseId, uint32_t, const uint8_t*) {
        ArrayAdd(pairs, FcPair{fileId, baseId});
        return (int)FCDEP_OK;
    });
    if (e != FCDEP_OK) {
        ArrayTruncate(pairs, 0);
        LogMsgA(LOG_LEVEL_ERROR, "FcDep2: dependency list refused (error %d)", e);
    }
    return e;
}
