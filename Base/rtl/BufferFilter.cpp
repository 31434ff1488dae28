// Transform chain: results alternate between the caller's array and one
// temporary array, so each step reads the previous step's output.
#include "Base/rtl/BufferFilter.h"

#include <cstring>

uint32_t BufferFilterChain(uint32_t size, const uint8_t* data, uint32_t first, uint32_t end,
                           const BufferFilterProc* table, void* context, Array<uint8_t>* output) {
    Array<uint8_t> temp(256);
    const uint8_t* input = data;
    uint32_t inputSize = size;
    Array<uint8_t>* dest = output;
    uint32_t i = first;
    for (; i < end; ++i) {
        if (!table[i]) break;
        ArrayTruncate(dest, 0);
        if (!table[i](inputSize, input, context, dest)) break;
        input = dest->data;
        inputSize = dest->count;
        dest = dest == output ? &temp : output;
    }
    if (input != output->data || output->count != inputSize) {
        ArrayAdjustSizeChunked(output, inputSize, inputSize);
        if (inputSize) std::memmove(output->data, input, inputSize);
    }
    return i;
}
