// The process-wide handle manager.
#include "Base/rtl/Handle.h"

#include <mutex>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"

namespace {

constexpr uint32_t kRecordsPerBlock = 256;
constexpr uint32_t kBlockLinkOffset = kRecordsPerBlock * sizeof(HandleRecord);
constexpr uint32_t kFreeKey = 0xFFFFFFFFu;

struct Block {
    HandleRecord records[kRecordsPerBlock];
    ListLink     link;
};
static_assert(offsetof(Block, link) == kBlockLinkOffset);

// The two free stacks delay reuse: a closed record goes onto stack t while
// creations consume stack 1 - t.
struct Manager {
    std::mutex    lock;
    List          blocks{kBlockLinkOffset};
    HandleRecord* stacks[2] = {nullptr, nullptr};
    uint32_t      t = 0;
    uint32_t      liveCount = 0;
    uint32_t      blockCount = 0;
};

Manager& Mgr() {
    static Manager* m = new Manager;  // lives for the whole process
    return *m;
}

HandleRecord* Pop(Manager& m, uint32_t which) {
    HandleRecord* r = m.stacks[which];
    if (r) m.stacks[which] = reinterpret_cast<HandleRecord*>(const_cast<char*>(r->typeName));
    return r;
}

void Push(Manager& m, uint32_t which, HandleRecord* r) {
    r->typeName = reinterpret_cast<const char*>(m.stacks[which]);
    m.stacks[which] = r;
}

}  // namespace

HandleObject::~HandleObject() { ASSERT_AT(refcount == 0, "Handle", 71); }

void HandleObjectAddRef(HandleObject* object) { ++object->refcount; }

void HandleObjectRelease(HandleObject* object) {
    ASSERT_AT(object->refcount != 0, "Handle", 83);
    if (--object->refcount == 0) delete object;
}

Handle HandleCreate(HandleObject* object, const char* typeName, uint32_t accessKey, HandleCloseProc onClose,
                    HandleDuplicateProc onDuplicate) {
    ASSERT_AT(object != nullptr, "Handle", 192);
    HandleObjectAddRef(object);
    Manager& m = Mgr();
    HandleRecord* rec;
    {
        std::lock_guard<std::mutex> guard(m.lock);
        rec = Pop(m, 1 - m.t);
        if (!rec) {
            m.t = 1 - m.t;
            rec = Pop(m, 1 - m.t);
        }
        if (!rec) {
            ASSERT_AT(m.liveCount == m.blockCount * kRecordsPerBlock, "Handle", 211);
            ++m.blockCount;
            auto* block = static_cast<Block*>(MemAlloc(sizeof(Block), 0, "List", 584));
            ListLinkReset(&block->link, kBlockLinkOffset);
            ListInsert(&m.blocks, block, LIST_BEFORE, nullptr);
            for (uint32_t i = kRecordsPerBlock - 1; i >= 1; --i) {
                block->records[i].object = nullptr;
                block->records[i].accessKey = kFreeKey;
                Push(m, 1 - m.t, &block->records[i]);
            }
            rec = &block->records[0];
        }
        ASSERT_AT(m.liveCount != 0xFFFFFFFFu, "Handle", 225);
        ++m.liveCount;
    }
    rec->object = object;
    rec->typeName = typeName;
    rec->accessKey = accessKey;
    rec->onClose = onClose;
    rec->onDuplicate = onDuplicate;
    return rec;
}

HandleObject* HandleGet(Handle handle, uint32_t accessKey) {
    if (!handle) return nullptr;
    ASSERT_AT(handle->object != nullptr, "Handle", 250);
    if (handle->accessKey != 0 && handle->accessKey != accessKey) {
        char message[80];
        StrPrintfA(message, sizeof message, "accessKey (0x%x) != rec->accessKey (0x%x),  recObject (0x%x)", accessKey,
                   handle->accessKey, uint32_t(reinterpret_cast<uintptr_t>(handle->object)));
        EdAssertFail(message, "Handle", 264);
    }
    return handle->object;
}

void HandleClose(Handle handle) {
    ASSERT_AT(handle != nullptr, "Handle", 144);
    ASSERT_AT(handle->object != nullptr, "Handle", 146);
    HandleObjectRelease(handle->object);
    handle->object = nullptr;
    handle->accessKey = kFreeKey;
    if (handle->onClose) handle->onClose(handle);
    Manager& m = Mgr();
    std::lock_guard<std::mutex> guard(m.lock);
    Push(m, m.t, handle);
    ASSERT_AT(m.liveCount != 0, "Handle", 167);
    if (--m.liveCount == 0) {
        m.blockCount = 0;
        while (void* b = ListHead(&m.blocks)) {
            ListUnlink(&m.blocks, b);
            MemFree(b);
        }
        m.stacks[0] = m.stacks[1] = nullptr;
    }
}

void HandleCloseSafe(Handle handle) {
    if (handle) HandleClose(handle);
}

Handle HandleDuplicate(Handle handle) {
    ASSERT_AT(handle != nullptr, "Handle", 277);
    ASSERT_AT(handle->object != nullptr, "Handle", 279);
    Handle dup = HandleCreate(handle->object, handle->typeName, handle->accessKey, handle->onClose, handle->onDuplicate);
    if (handle->onDuplicate) handle->onDuplicate(handle, dup);
    return dup;
}

void HandleRefRelease(HandleRef* holder) {
    if (holder->handle) HandleClose(holder->handle);
}

uint32_t HandleLiveCount() {
    Manager& m = Mgr();
    std::lock_guard<std::mutex> guard(m.lock);
    return m.liveCount;
}

uint32_t HandleBlockCount() {
    Manager& m = Mgr();
    std::lock_guard<std::mutex> guard(m.lock);
    return m.blockCount;
}
