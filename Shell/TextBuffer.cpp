// Per-frame scratch buffers of the text builders: handed out from a pool,
// returned wholesale once per frame, at most 16 kept.
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Mem.h"
#include "Shell/TextInt.h"

#include <new>

namespace {
// A buffer moves from the free list to the used list when a builder asks for one, and
// TextBufferFreeAll moves them all back together. From then on their words may be overwritten or
// freed, so earlier results must not be kept.
const char kSource[] = "TextBuffer";
constexpr uint32_t kPooled = 16;

void FreeBuffer(TextBuffer* b) {
    b->~TextBuffer();
    MemFree(b);
}
}  // namespace

Array<TextWord>* TextBufferGet(TextContext* c) {
    TextBuffer* b = c->freeList.Head();
    if (b) {
        ASSERT_AT(c->freeCount != 0, kSource, 27);
        --c->freeCount;
        c->freeList.Unlink(b);
    } else {
        b = new (MemAlloc(sizeof(TextBuffer), 0, kSource, 31)) TextBuffer;
    }
    c->used.PushBack(b);
    ++c->usedCount;
    // A reused buffer still holds its previous string until this point.
    ArrayTruncate(&b->words, 0);
    return &b->words;
}

void TextBufferFreeAll(TextContext* c) {
    while (TextBuffer* b = c->used.Head()) {
        c->used.Unlink(b);
        c->freeList.PushBack(b);
    }
    c->freeCount += c->usedCount;
    c->usedCount = 0;
    // With 20 buffers used and none free before the call, 4 are deleted here and 16 stay.
    while (c->freeCount > kPooled) {
        TextBuffer* b = c->freeList.Head();
        c->freeList.Unlink(b);
        --c->freeCount;
        FreeBuffer(b);
    }
}

void TextBufferDestroyAll(TextContext* c) {
    TextBufferFreeAll(c);
    while (TextBuffer* b = c->freeList.Head()) {
        c->freeList.Unlink(b);
        FreeBuffer(b);
    }
    c->freeCount = 0;
}
