// The scratch buffer cache. Every block, handed out or free, is in the block
// table keyed by its data pointer; free blocks of up to the reuse limit also
// sit in a heap that offers the largest one first.
#include "Base/util/Space.h"
#include "Base/Os/OsLock.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/PriQ.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t kReuseLimit = 0x10000;
const char kSource[] = "Space";

// The largest buffer comes out first.
struct SpaceSize {
    uint32_t size;
    static bool Before(const SpaceSize& a, const SpaceSize& b) { return a.size > b.size; }
};

struct SpaceBlock {
    void*               data;
    PriQNode<SpaceSize> node;
    HashLink            link;
};

uint32_t PointerHash(const void* p) {
    return HashBytes(&p, sizeof p);
}

struct SpaceCache {
    OsLock          lock;
    PriQ<SpaceSize> freeHeap{uint32_t(offsetof(SpaceBlock, node))};
    Hash            blocks;

    SpaceCache() {
        OsLockInit(&lock);
        freeHeap.items.step = 64;
        HashInit(&blocks, uint32_t(offsetof(SpaceBlock, link)), 8);
    }
    ~SpaceCache() {
        // Every buffer must have come back before the process ends.
        ASSERT(HashCount(&blocks) == PriQCount(&freeHeap));
        PriQClear(&freeHeap);
        while (void* e = HashFirst(&blocks)) {
            auto* b = static_cast<SpaceBlock*>(e);
            HashRemove(&blocks, b);
            MemFree(b->data);
            b->~SpaceBlock();
            MemFree(b);
        }
        OsLockDelete(&lock);
    }

    SpaceBlock* Find(const void* data) {
        return HashFind<SpaceBlock>(&blocks, PointerHash(data), [data](SpaceBlock* b) { return b->data == data; });
    }
};

SpaceCache& Cache() {
    static SpaceCache cache;
    return cache;
}

}  // namespace

void* SpaceAlloc(uint32_t size, int zero) {
    ASSERT(size != 0);
    SpaceCache& c = Cache();
    void* data;
    {
        OsLockHold hold(&c.lock);
        auto* b = static_cast<SpaceBlock*>(size <= kReuseLimit ? PriQPop(&c.freeHeap) : nullptr);
        if (b) {
            if (b->node.prio.size < size) {
                HashRemove(&c.blocks, b);
                void* grown = MemRealloc(b->data, size, MEM_FLAG_INPLACE, kSource, __LINE__);
                if (!grown) {
                    MemFree(b->data);  // the old contents are not kept
                    grown = MemAlloc(size, 0, kSource, __LINE__);
                }
                b->data = grown;
                b->node.prio.size = size;
                HashAdd(&c.blocks, b, PointerHash(b->data));
            }
        } else {
            b = new (MemAlloc(sizeof(SpaceBlock), 0, kSource, __LINE__)) SpaceBlock{};
            b->node.prio.size = size;
            b->data = MemAlloc(size, 0, kSource, __LINE__);
            HashAdd(&c.blocks, b, PointerHash(b->data));
        }
        data = b->data;
    }
    if (zero) std::memset(data, 0, size);
    return data;
}

void SpaceFree(void* pointer) {
    SpaceCache& c = Cache();
    OsLockHold hold(&c.lock);
    SpaceBlock* b = c.Find(pointer);
    ASSERT(b);
    if (b->node.prio.size <= kReuseLimit) {
        PriQAdd(&c.freeHeap, b);
        return;
    }
    HashRemove(&c.blocks, b);
    MemFree(b->data);
    b->~SpaceBlock();
    MemFree(b);
}
