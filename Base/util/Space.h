// Scratch buffers: temporary work areas handed out and taken back, with
// returned buffers of up to 64 KiB kept for reuse (largest first).
#pragma once
#include <cstdint>

void* SpaceAlloc(uint32_t size, int zero);
void  SpaceFree(void* pointer);
