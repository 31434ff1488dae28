// A table of small values indexed by two numbers that both grow over time,
// without ever moving existing entries: a chain of layers, each a growable
// array of 32-bit words with one word per column. The container knows
// nothing of how its users pack values into the words; it only provides
// layers of zeroed words on demand.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"

// One layer; the table is its first layer, and further layers hang off it in
// creation order. The first layer owns the rest of the chain.
struct BitArray2d {
    Array<uint32_t> words{64};
    BitArray2d* next = nullptr;

    BitArray2d() = default;
    BitArray2d(const BitArray2d&) = delete;
    BitArray2d& operator=(const BitArray2d&) = delete;
    ~BitArray2d();
};

// Every layer of the chain gets at least column + 1 words; added words are zero.
void BitArray2dReserveColumns(BitArray2d* table, uint32_t column);
// Makes sure that count layers follow the first one; a new layer has as many
// words as the first layer, all zero.
void BitArray2dReserveLayers(BitArray2d* table, uint32_t count);
// The words of layer index (0: the first layer); a missing layer is a caller error.
Array<uint32_t>* BitArray2dLayer(BitArray2d* table, uint32_t index);
// The words of the layer after *iterator (the first layer when *iterator is
// null), which becomes the new *iterator; null after the last.
Array<uint32_t>* BitArray2dNextLayer(BitArray2d* table, BitArray2d** iterator);
