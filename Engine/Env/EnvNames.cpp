// The environment's name pool: one process-wide table of wide strings,
// keyed case-insensitively, each entry holding an owned copy of the string
// and a reference count. Every parameter set holds one reference on each of
// its eight names. The table is a function-local static released
// explicitly at map-system shutdown, so that its order at exit is defined.
#include <cstddef>
#include <cstring>
#include <new>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"
#include "Engine/Env/EnvApi.h"

namespace {

struct PoolEntry {
    const char16_t* key;  // points at the copy that follows the entry
    HashLink        link;
    uint32_t        refs;
};

Hash& NamePool() {
    static Hash pool;
    if (!pool.buckets.count) HashInit(&pool, offsetof(PoolEntry, link), 64);
    return pool;
}

PoolEntry* Find(const char16_t* name) {
    Hash& pool = NamePool();
    return static_cast<PoolEntry*>(HashFindString(&pool, name));
}

size_t Length(const char16_t* s) {
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

}  // namespace

const char16_t* EnvNameIntern(const char16_t* name) {
    if (!name) return nullptr;
    if (PoolEntry* e = Find(name)) {
        ++e->refs;
        return e->key;
    }
    const size_t chars = Length(name) + 1;
    const size_t bytes = sizeof(PoolEntry) + chars * sizeof(char16_t);
    auto* e = static_cast<PoolEntry*>(MemAlloc(uint32_t(bytes), 0, "EnvApi", __LINE__));
    new (e) PoolEntry{};
    auto* copy = reinterpret_cast<char16_t*>(e + 1);
    std::memcpy(copy, name, chars * sizeof(char16_t));
    e->key = copy;
    e->refs = 1;
    HashAdd(&NamePool(), e, StrHashI(copy));
    return copy;
}

void EnvNameRelease(const char16_t* name) {
    if (!name) return;
    PoolEntry* e = Find(name);
    if (!e) EdFatal("EnvApi", __LINE__, "Environment name is not pooled");
    if (--e->refs) return;
    HashRemove(&NamePool(), e);
    MemFree(e);
}

uint32_t EnvNamePoolCount() { return HashCount(&NamePool()); }

uint32_t EnvNameRefCount(const char16_t* name) {
    PoolEntry* e = name ? Find(name) : nullptr;
    return e ? e->refs : 0;
}

void EnvNamePoolShutdown() {
    Hash& pool = NamePool();
    // Entries leave at their last release: names still pooled belong to an
    // environment that is alive, whose releases must still find them.
    if (HashCount(&pool)) {
        LogMsgA(LOG_LEVEL_ERROR, "Environment names still in use at shutdown: %u", HashCount(&pool));
        return;
    }
    HashDestroy(&pool);
}

namespace {
template <class Fn>
void ForEachName(EnvSet* s, Fn fn) {
    fn(&s->cloudTexture);
    fn(&s->extraName);
    fn(&s->skyTexture1);
    fn(&s->skyTexture2);
    fn(&s->skyTexture3);
    fn(&s->sunTexture);
    fn(&s->waterTexture);
    fn(&s->waterBump);
}
}  // namespace

void EnvSetInternNames(EnvSet* set) {
    ForEachName(set, [](const char16_t** n) { *n = EnvNameIntern(*n); });
}

void EnvSetReleaseNames(EnvSet* set) {
    ForEachName(set, [](const char16_t** n) {
        EnvNameRelease(*n);
        *n = nullptr;
    });
}
