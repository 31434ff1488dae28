// Constant channel tables: widening by bit replication and narrowing with
// rounding between 4-, 5-, 6- and 8-bit fields. Every table is checked
// against its formula during static construction; a mismatch is fatal.
#pragma once
#include <cstdint>

// Widening (bit replication).
extern const uint32_t ImgPrec4To5[16];
extern const uint32_t ImgPrec4To6[16];
extern const uint32_t ImgPrec4To8[16];
extern const uint32_t ImgPrec5To6[32];
extern const uint32_t ImgPrec5To8[32];
extern const uint32_t ImgPrec6To8[64];

// Narrowing with rounding: entry v = (v - (v >> w) + 2^(n - w - 1)) >> (n - w).
extern const uint32_t ImgPrec5To4[32];
extern const uint32_t ImgPrec6To4[64];
extern const uint32_t ImgPrec6To5[64];
extern const uint32_t ImgPrec8To4[256];
extern const uint32_t ImgPrec8To5[256];
extern const uint32_t ImgPrec8To6[256];

// The formula checks run at start-up; exposed so that a damaged copy of a
// table can be shown to be refused. `entries` is the table's length.
enum ImgPrecTableId : uint32_t {
    IMG_PREC_4TO5, IMG_PREC_4TO6, IMG_PREC_4TO8, IMG_PREC_5TO6, IMG_PREC_5TO8, IMG_PREC_6TO8,
    IMG_PREC_5TO4, IMG_PREC_6TO4, IMG_PREC_6TO5, IMG_PREC_8TO4, IMG_PREC_8TO5, IMG_PREC_8TO6,
    IMG_PREC_TABLE_COUNT
};
void ImgPrecCheckTable(ImgPrecTableId id, const uint32_t* table, uint32_t entries);
