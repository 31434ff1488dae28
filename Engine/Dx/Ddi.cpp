// Address tables of the command protocol and the stub back end.
#include "Engine/Dx/Ddi.h"

#include "Base/rtl/AssertAt.h"

namespace {
// Borrowed, not owned: the table must outlive its time as the current one.
const DdiAddrTable* g_current = nullptr;
}

DdiAddr DdiAddrPut(DdiAddrTable* table, void* pointer) {
    if (!pointer) return 0;
    return ArrayAdd(&table->slots, pointer);  // the new count: 1 + the index
}

// Address words handed out earlier become invalid, as the next pointers reuse their indices.
void DdiAddrClear(DdiAddrTable* table) { table->slots.count = 0; }

// The returned table lets a caller restore it after a nested execution.
const DdiAddrTable* DdiAddrSetCurrent(const DdiAddrTable* table) {
    const DdiAddrTable* old = g_current;
    g_current = table;
    return old;
}

void* DdiAddrGet(DdiAddr addr) {
    if (addr == 0) return nullptr;
    ASSERT_AT(g_current && addr <= g_current->slots.count, "Ddi", 25);
    return g_current->slots.data[addr - 1];
}

// Answers false where DdiAddrGet would assert.
bool DdiAddrKnown(DdiAddr addr) {
    return addr != 0 && g_current && addr <= g_current->slots.count && g_current->slots.data[addr - 1];
}

uint32_t DdiStubExecute(uint32_t, uint32_t, const void*) { return DDI_NOT_AVAILABLE; }
