// The chain of layers of the two-dimensional bit array.
#include "Engine/Services/BitArray2d.h"

#include "Base/rtl/AssertAt.h"

namespace {

// Grows, walks and frees a linked chain of word arrays. New layers take the first layer's width
// and widening runs over the whole chain, so layers keep equal widths as long as columns grow only
// through BitArray2dReserveColumns. Lookup by index walks from the head.
constexpr const char* kSrc = "BitArray2d";

void Widen(BitArray2d* layer, uint32_t count) {
    if (layer->words.count >= count) return;
    const uint32_t old = layer->words.count;
    uint32_t* added = ArrayAppend(&layer->words, count - old);
    for (uint32_t i = 0; i < count - old; ++i) added[i] = 0;
}

}  // namespace

BitArray2d::~BitArray2d() {
    // Freed iteratively, so that a long chain does not recurse once per layer.
    BitArray2d* l = next;
    next = nullptr;
    while (l) {
        BitArray2d* n = l->next;
        // Cleared first, so the destructor run by delete finds no chain to free.
        l->next = nullptr;
        delete l;
        l = n;
    }
}

void BitArray2dReserveColumns(BitArray2d* table, uint32_t column) {
    // The largest value would make column + 1 wrap to 0.
    ASSERT_AT(column < 0xFFFFFFFFu, kSrc, 10);
    for (BitArray2d* l = table; l; l = l->next) Widen(l, column + 1);
}

void BitArray2dReserveLayers(BitArray2d* table, uint32_t count) {
    BitArray2d* last = table;
    // The first layer is not counted: count 2 with one follower adds one.
    for (uint32_t have = 0; have < count; ++have) {
        if (!last->next) {
            last->next = new BitArray2d();
            Widen(last->next, table->words.count);
        }
        last = last->next;
    }
}

Array<uint32_t>* BitArray2dLayer(BitArray2d* table, uint32_t index) {
    BitArray2d* l = table;
    for (uint32_t i = 0; i < index && l; ++i) l = l->next;
    ASSERT_AT(l, kSrc, 40);
    return &l->words;
}

Array<uint32_t>* BitArray2dNextLayer(BitArray2d* table, BitArray2d** iterator) {
    BitArray2d* l = *iterator ? (*iterator)->next : table;
    *iterator = l;
    return l ? &l->words : nullptr;
}
