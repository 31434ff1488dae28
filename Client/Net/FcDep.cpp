// The file client's dependency table.
#include "Client/Net/FcDep.h"

#include <cstddef>
#include <cstring>

#include "Base/rtl/Log.h"
#include "Base/rtl/Rtl.h"

namespace {

constexpr uint32_t kSetBuckets = 65536;
constexpr uint32_t kMinSlots = 4096;

struct Record : LookupFileDepend {
    uint32_t mark;  // cycle check: 0 unseen, 1 on the path, 2 done
};

// A slot of the index: the base id and the record's position + 1 (0: empty).
struct Slot {
    uint32_t baseId;
    uint32_t index;
};

// The records in load order and an index over them that is never more than
// half full, so a look-up reads one slot (one cache line) in most cases.
struct Table {
    std::recursive_mutex lock;
    Array<Record>        records{4096};
    Array<Slot>          slots{kMinSlots};
    uint32_t             mask = 0;
    Array<uint32_t>      deps{64};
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
// them over the slots.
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

// The record's position + 1, or 0; reads the index only.
uint32_t FindIndex(uint32_t baseId) {
    Table& t = T();
    if (!t.mask) return 0;
    for (uint32_t i = Mix(baseId) & t.mask;; i = (i + 1) & t.mask) {
        const Slot& s = t.slots[i];
        if (!s.index || s.baseId == baseId) return s.index;
    }
}

Record* Find(uint32_t baseId) {
    uint32_t at = FindIndex(baseId);
    return at ? &T().records[at - 1] : nullptr;
}

void Index(uint32_t at) {
    Table& t = T();
    const uint32_t baseId = t.records[at].baseId;
    uint32_t i = Mix(baseId) & t.mask;
    while (t.slots[i].index) i = (i + 1) & t.mask;
    t.slots[i] = Slot{baseId, at + 1};
}

// Builds the index anew for all records, with room for `records` of them.
void Rebuild(uint32_t records) {
    Table& t = T();
    uint32_t n = kMinSlots;
    while (n < 2 * records) n *= 2;
    if (n != t.slots.count) ArrayAdjustSize(&t.slots, n, n);
    std::memset(t.slots.data, 0, n * sizeof(Slot));
    t.mask = n - 1;
    for (uint32_t i = 0; i < t.records.count; ++i) Index(i);
}

// Room for `more` records without the index growing past half full.
void Reserve(uint32_t more) {
    Table& t = T();
    const uint32_t total = t.records.count + more;
    ArrayReserve(&t.records, total);
    if (2 * total > t.mask + 1) Rebuild(total);
}

Record* NewRecord(uint32_t baseId, uint32_t fileId, uint32_t count, const uint32_t* deps) {
    Table& t = T();
    Reserve(1);
    Record r{};
    r.baseId = baseId;
    r.fileId = fileId;
    r.depCount = count;
    r.depFirst = t.deps.count;
    r.mark = 2;
    if (count) std::memcpy(ArrayAppend(&t.deps, count), deps, count * sizeof(uint32_t));
    const uint32_t at = ArrayAdd(&t.records, r) - 1;  // the new count
    Index(at);
    return &t.records[at];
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
int CheckNew(uint32_t firstNew) {
    Table& t = T();
    Array<uint32_t> path{64};
    // Depth-first over the new records; the next dependency to visit of each
    // record on the path is kept in its mark above the two state bits.
    for (uint32_t root = firstNew; root < t.records.count; ++root) {
        if (t.records[root].mark != 0) continue;
        t.records[root].mark = 1;
        ArrayAdd(&path, root);
        while (path.count) {
            Record* r = &t.records[path[path.count - 1]];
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
                ArrayAdd(&path, uint32_t(d - t.records.data));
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
    // A first pass checks the form and counts, so that the table grows once.
    uint32_t count = 0;
    int e = Walk(size, p, [&](uint32_t, uint32_t, uint32_t, const uint8_t*) {
        ++count;
        return (int)FCDEP_OK;
    });
    if (e != FCDEP_OK) {
        LogMsgA(LOG_LEVEL_ERROR, "FcDep: dependency list refused (error %d)", e);
        return e;
    }
    Reserve(count);
    ArrayReserve(&t.deps, t.deps.count + (size - 4) / 4);
    const uint32_t depsBefore = t.deps.count, firstNew = t.records.count;
    // Lists normally name a file after everything it needs: while every need
    // is a record loaded before, no cycle is possible and the full walk
    // below is not needed.
    bool backwards = true;
    e = Walk(size, p, [&](uint32_t fileId, uint32_t baseId, uint32_t n, const uint8_t* ids) {
        if (FindIndex(baseId)) {
            LogMsgA(LOG_LEVEL_ERROR, "FcDep: base id %#x occurs twice", baseId);
            return (int)FCDEP_DUPLICATE;
        }
        Record r{};
        r.baseId = baseId;
        r.fileId = fileId;
        r.depCount = n;
        r.depFirst = t.deps.count;
        r.mark = 0;
        if (n) std::memcpy(ArrayAppend(&t.deps, n), ids, n * sizeof(uint32_t));
        const uint32_t at = ArrayAdd(&t.records, r) - 1;  // the new count
        Index(at);
        for (uint32_t k = 0; k < n && backwards; ++k) {
            const uint32_t d = FindIndex(Word(ids + 4 * k));
            backwards = d != 0 && d - 1 < at;
        }
        return (int)FCDEP_OK;
    });
    if (e == FCDEP_OK && !backwards) e = CheckNew(firstNew);
    if (e != FCDEP_OK) {
        // Take back everything this list added.
        ArrayTruncate(&t.records, firstNew);
        ArrayTruncate(&t.deps, depsBefore);
        Rebuild(t.records.count);
        return e;
    }
    for (uint32_t i = firstNew; i < t.records.count; ++i) t.records[i].mark = 2;
    ArrayAdjustSize(&t.deps, t.deps.count, t.deps.count);  // the reserve counted every word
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
    for (const Record& r : T().records) ArrayAdd(pairs, FcPair{r.fileId, r.baseId});
}

uint32_t FcDepCount() {
    std::lock_guard<std::recursive_mutex> g(T().lock);
    return T().records.count;
}

void FcDepReset() {
    Table& t = T();
    std::lock_guard<std::recursive_mutex> g(t.lock);
    ArrayTruncate(&t.records, 0);
    ArrayTruncate(&t.deps, 0);
    if (t.mask) std::memset(t.slots.data, 0, (t.mask + 1) * sizeof(Slot));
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
