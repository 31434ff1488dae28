/*
 * Hands out ids per object kind through a table of function pointers, with one process-wide local
 * table as the fallback. Callers reach the installed set through GrGeomIds; in the local set,
 * registration, lookup and unregistration all work on the same per-kind arrays. An object has to
 * be unregistered through the hooks that registered it, because switching hooks moves no entries.
 */
#include "Engine/Gr/GrGeomId.h"

#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"

namespace {
struct LocalTables {
    std::vector<GrGeomIdObject*> objects[GR_GEOM_KIND_UNREGISTERED];
    std::vector<uint32_t> freeIds[GR_GEOM_KIND_UNREGISTERED];
    uint32_t releases[GR_GEOM_KIND_UNREGISTERED] = {};
    uint32_t live[GR_GEOM_KIND_UNREGISTERED] = {};
    uint32_t devices = 0, width = 0, height = 0;
};
LocalTables& L() {
    static LocalTables t;
    return t;
}

// Reuses the most recently freed id before growing the table. Two objects of a fresh kind get 1
// and 2; once the first is unregistered, the next one gets 1 again.
void LocalRegister(GrGeomIdObject* o, uint32_t kind) {
    ASSERT(kind < GR_GEOM_KIND_UNREGISTERED);
    ASSERT(o->id == GR_GEOM_NO_ID && o->kind == GR_GEOM_KIND_UNREGISTERED);
    auto& t = L();
    auto& table = t.objects[kind];
    if (table.empty()) table.push_back(nullptr);  // id 0 means none
    uint32_t id;
    if (!t.freeIds[kind].empty()) {
        id = t.freeIds[kind].back();
        t.freeIds[kind].pop_back();
    } else {
        id = uint32_t(table.size());
        table.push_back(nullptr);
    }
    table[id] = o;
    o->id = id;
    o->kind = kind;
    ++t.live[kind];
}

void LocalRelease(uint32_t kind, uint32_t) {
    ASSERT(kind < GR_GEOM_KIND_UNREGISTERED);
    ++L().releases[kind];
}

// Id and kind are reset last because the table, the free list and the live count are all indexed
// by them.
void LocalUnregister(GrGeomIdObject* o) {
    ASSERT(o->id != GR_GEOM_NO_ID && o->kind < GR_GEOM_KIND_UNREGISTERED);
    auto& t = L();
    LocalRelease(o->kind, o->id);
    ASSERT(o->id < t.objects[o->kind].size() && t.objects[o->kind][o->id] == o);
    t.objects[o->kind][o->id] = nullptr;
    t.freeIds[o->kind].push_back(o->id);
    --t.live[o->kind];
    o->id = GR_GEOM_NO_ID;
    o->kind = GR_GEOM_KIND_UNREGISTERED;
}

// Slot 0 and freed slots hold null, so looking one up is logged before the assert.
GrGeomIdObject* LocalLookup(uint32_t kind, uint32_t id) {
    ASSERT(kind < GR_GEOM_KIND_UNREGISTERED);
    auto& table = L().objects[kind];
    ASSERT(id < table.size());
    GrGeomIdObject* o = table[id];
    if (!o) {
        LogMsgA(2, "Dereferenced id object of type %u is null.\n", kind);
        ASSERT(o);
    }
    ASSERT(o->kind == kind);
    return o;
}

uint32_t LocalDevices() { return L().devices; }
void LocalScreen(uint32_t* w, uint32_t* h) {
    *w = L().width;
    *h = L().height;
}

const GrGeomIdHooks kLocal = {LocalRegister, LocalUnregister, LocalRelease, LocalLookup, LocalDevices, LocalScreen};
const GrGeomIdHooks* g_hooks = &kLocal;
}  // namespace

void GrGeomSetIdHooks(const GrGeomIdHooks* hooks) { g_hooks = hooks ? hooks : &kLocal; }
const GrGeomIdHooks& GrGeomIds() { return *g_hooks; }

void GrGeomLocalSetDevices(uint32_t count, uint32_t width, uint32_t height) {
    L().devices = count;
    L().width = width;
    L().height = height;
}
uint32_t GrGeomLocalReleaseCount(uint32_t kind) { return L().releases[kind]; }
uint32_t GrGeomLocalLiveCount(uint32_t kind) { return L().live[kind]; }
