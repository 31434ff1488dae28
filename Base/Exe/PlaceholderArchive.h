// Temporary stand-in for the CRC-32 until it lands.
#pragma once
#include <cstdint>

uint32_t PhArcCrc(uint32_t previous, const void* data, uint32_t length);

// Stand-ins for the compressor: the data are never smaller, so they are
// stored as they are.
void PhCmpCompress(void* output, uint32_t* outSize, const void* input, uint32_t inputSize);
int  PhCmpDecompress(void* output, uint32_t outputSize, const void* input, uint32_t inputSize);
