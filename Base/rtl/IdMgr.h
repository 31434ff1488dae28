// Id tables: small integer ids for objects. A table is a growable array of
// object pointers indexed by id plus a stack of freed ids; a new id is the
// most recently freed one, otherwise the next index at the end. Lookups and
// releases of an empty slot are caller errors.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"

struct IdMgr {
    Array<void*>    slots;
    Array<uint32_t> freeIds;
    explicit IdMgr(uint32_t chunk = 64) : slots(chunk), freeIds(chunk) {}
};

uint32_t IdMgrAlloc(IdMgr* mgr, void* object);
// Clears an occupied slot and pushes its id on the free stack.
void     IdMgrFree(IdMgr* mgr, uint32_t id);
// The slot's content, null for an empty slot; the id must be below the count.
void*    IdMgrPeek(const IdMgr* mgr, uint32_t id);
inline uint32_t IdMgrCount(const IdMgr* mgr) { return mgr->slots.count; }
