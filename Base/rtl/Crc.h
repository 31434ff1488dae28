// CRC-32 (IEEE 802.3: reflected, polynomial 0xEDB88320, initial value and
// final result complemented), continuable: pass 0 to start and the previous
// result to continue over the next piece.
#pragma once
#include <cstdint>

uint32_t CrcCompute(uint32_t previous, const void* data, uint32_t length);
