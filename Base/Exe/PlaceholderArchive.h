// Temporary stand-in for the CRC-32 until it lands.
#pragma once
#include <cstdint>

uint32_t PhArcCrc(uint32_t previous, const void* data, uint32_t length);
