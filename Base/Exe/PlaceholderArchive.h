// Temporary stand-ins for the CRC-32 and the log until those land.
#pragma once
#include <cstdint>

uint32_t PhArcCrc(uint32_t previous, const void* data, uint32_t length);
void     PhArcLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
