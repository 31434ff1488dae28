// Ring buffer of 32-bit values.
#include "Base/rtl/Fifo.h"

#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Mem.h"

namespace {

// Picks the capacity for n entries, where n exceeds the current one. Single pushes from empty with
// step 0 give 1, 2, 4 and so on to 64, then 128, 192, 256: doubling turns into steps of 64, and
// the step is stored in the fifo.
uint32_t FifoCalc(Fifo* f, uint32_t n) {
    uint32_t c = f->capacity;
    if (c == 0) return n;
    uint32_t twice = 2 * c;
    if (n >= (f->step > twice ? f->step : twice)) return n;
    if (n < 64 && f->step == 0) return n > twice ? n : twice;
    if (f->step == 0) f->step = 64;
    if (c + f->step < n) return (n + f->step - 1) / f->step * f->step;
    return c + f->step;
}

void FifoGrow(Fifo* f, uint32_t n) {
    uint32_t cap = FifoCalc(f, n);
    uint32_t oldCap = f->capacity;
    // Positions are kept as offsets because the buffer may be replaced below.
    uint32_t readAt = uint32_t(f->read - f->start), writeAt = uint32_t(f->write - f->start);
    if (f->start) {
        if (auto* p = static_cast<uint32_t*>(MemRealloc(f->start, cap * 4, MEM_FLAG_INPLACE, "Fifo", 314))) {
            // A wrapped run (read at or after write) moves to the end of the
            // grown buffer; the write position stays where it was.
            if (f->count == 0) {
                // Equal offsets mean either empty or full, so count has to settle it before the
                // wrap test.
                readAt = writeAt = 0;
            } else if (readAt >= writeAt) {
                uint32_t tail = oldCap - readAt;
                // Growing 4 to 8 with read and write at 3 moves slot 3 to slot 7; the order is
                // then 7, 0, 1, 2 and the next write goes to 3. The two ranges can overlap, hence
                // memmove.
                memmove(p + cap - tail, p + readAt, tail * 4);
                readAt = cap - tail;
            }
            f->start = p;
            f->capacity = cap;
            f->end = p + cap;
            f->read = p + readAt;
            f->write = p + writeAt;
            return;
        }
    }
    auto* p = static_cast<uint32_t*>(MemAlloc(cap * 4, 0, "Fifo", 335));
    // Copying in queue order unrolls the ring, so read restarts at slot 0. With no old buffer
    // count is 0 and the modulo is never reached.
    for (uint32_t i = 0; i < f->count; ++i) p[i] = f->start[(readAt + i) % oldCap];
    if (f->start) MemFree(f->start);
    f->start = p;
    f->capacity = cap;
    f->end = p + cap;
    f->read = p;
    f->write = p + (f->count % cap);
}

}  // namespace

Fifo::~Fifo() { FifoDestroy(this); }

// Sets the entry count exactly and grows the capacity if needed; it never shrinks the buffer.
void FifoReserve(Fifo* f, uint32_t capacity, uint32_t count) {
    if (capacity < count) capacity = count;
    if (capacity > f->capacity) FifoGrow(f, capacity);
    if (count < f->count) {
        uint32_t drop = f->count - count;
        uint32_t readAt = uint32_t(f->read - f->start);
        // The oldest entries are dropped: with capacity 8, read at 6 and three to drop, read lands
        // on 1.
        f->read = f->start + (readAt + drop) % f->capacity;
        f->count = count;
    } else if (count > f->count) {
        uint32_t writeAt = uint32_t(f->write - f->start);
        // Only the write position advances; no values are stored in the added entries.
        f->write = f->start + (writeAt + (count - f->count)) % f->capacity;
        f->count = count;
    }
}

void FifoPush(Fifo* f, uint32_t value) {
    if (f->count == f->capacity) FifoGrow(f, f->count + 1);
    *f->write++ = value;
    // Wrapping at once keeps write off end, so the next push can store without a check.
    if (f->write == f->end) f->write = f->start;
    ++f->count;
}

uint32_t FifoPop(Fifo* f) {
    ASSERT_AT(f->count != 0, "Fifo", 249);
    uint32_t v = *f->read++;
    if (f->read == f->end) f->read = f->start;
    --f->count;
    return v;
}

// Index 0 is the oldest entry, the one FifoPop would return next.
uint32_t FifoAt(const Fifo* f, uint32_t i) {
    ASSERT_AT(i < f->count, "Fifo", 260);
    uint32_t readAt = uint32_t(f->read - f->start);
    return f->start[(readAt + i) % f->capacity];
}

// Clearing the pointers lets the destructor run after an explicit call without freeing twice. The
// step is kept, so a reused fifo grows by it.
void FifoDestroy(Fifo* f) {
    if (f->start) MemFree(f->start);
    f->start = f->read = f->write = f->end = nullptr;
    f->count = f->capacity = 0;
}
