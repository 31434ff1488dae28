// Ring buffer of 32-bit values. Values run from `read` (oldest) to `write`
// (next free slot), wrapping at `end`.
#pragma once
#include <cstdint>

struct Fifo {
    uint32_t  count    = 0;
    uint32_t  capacity = 0;
    uint32_t  step     = 0;  // 0 until the first growth past 64 values sets it to 64
    uint32_t* start    = nullptr;
    uint32_t* write    = nullptr;
    uint32_t* read     = nullptr;
    uint32_t* end      = nullptr;

    Fifo() = default;
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;
    ~Fifo();
};

// Sets the capacity by the Fifo growth rule (never shrinks) and the count: a
// smaller count drops the oldest values, a larger one appends slots at the
// back that hold no value yet.
void     FifoReserve(Fifo* f, uint32_t capacity, uint32_t count);
void     FifoPush(Fifo* f, uint32_t value);  // appends the newest value
uint32_t FifoPop(Fifo* f);                   // removes and returns the oldest value
uint32_t FifoAt(const Fifo* f, uint32_t i);  // i-th oldest value
void     FifoDestroy(Fifo* f);
