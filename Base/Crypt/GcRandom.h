// The shared random pool of the login layer and the credential encryption.
// Every call stirs the clocks, the I/O counters and the kernel's generator
// into the pool; safe to call from any thread.
#pragma once
#include <cstdint>

// Mixes the buffer into the shared 20-byte pool and replaces the buffer's
// bytes with random bytes derived from the pool.
void GcRandomPoolMix(uint32_t length, void* buffer);
void GcRandomWord(void* fourBytes);
