/*
 * Recycles ids through a stack, with a null slot marking a free id: after freeing 3 and then 7,
 * the next two allocations return 7 and 3.
 */
#include "Base/rtl/IdMgr.h"

// A null object would read as a free slot.
uint32_t IdMgrAlloc(IdMgr* mgr, void* object) {
    uint32_t id;
    if (mgr->freeIds.count) {
        id = ArrayPopBack(&mgr->freeIds);
        ASSERT_AT(mgr->slots.data[id] == nullptr, "IdMgr", 12);
        mgr->slots.data[id] = object;
    } else {
        id = mgr->slots.count;
        ArrayAdd(&mgr->slots, object);
    }
    return id;
}

void IdMgrFree(IdMgr* mgr, uint32_t id) {
    ASSERT_AT(id < mgr->slots.count && mgr->slots.data[id] != nullptr, "IdMgr", 23);
    mgr->slots.data[id] = nullptr;
    ArrayAdd(&mgr->freeIds, id);
}

void* IdMgrPeek(const IdMgr* mgr, uint32_t id) {
    ASSERT_AT(id < mgr->slots.count, "IdMgr", 34);
    return mgr->slots.data[id];
}
