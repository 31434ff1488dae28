/*
 * Packs one-bit rows into run bytes and expands them again, each row leaving the shared cursor
 * where the next one starts. Output stays bounded in both directions: the encoder drops bytes
 * beyond the capacity, and the decoder's row writer ignores bits beyond the row. A decoded row
 * counts as good only if its runs add up to exactly the width.
 */
#include "Engine/Terrain/TrnCodecShadow.h"

#include <cstddef>

#include "Base/rtl/AssertAt.h"

namespace {

constexpr const char* kSource = "TrnCodecShadow";

void Put(uint8_t** out, const uint8_t* outEnd, uint8_t value) {
    if (*out < outEnd) *(*out)++ = value;
}

// A run of r >= 1 bits: floor((r - 1) / 254) bytes 255, then the rest (1..254).
void PutRun(uint8_t** out, const uint8_t* outEnd, uint32_t r) {
    // Using r - 1 keeps the last byte from becoming 0 or 255 at multiples of 254: a run of 508
    // gives 255, 254, and that last byte flips the value.
    for (uint32_t n = (r - 1) / 254; n; --n) Put(out, outEnd, 255);
    Put(out, outEnd, uint8_t(r - 254 * ((r - 1) / 254)));
}

bool Bit(const uint8_t* row, uint32_t i) { return (row[i >> 3] >> (7 - (i & 7))) & 1; }

// The row's bit writer: bits from bit 7 of the first byte on, never past the
// row's last byte; a partly filled byte is stored with its low bits 0.
struct RowWriter {
    uint8_t* next;
    uint8_t* end;
    uint32_t pending = 0;
    uint32_t used = 0;  // bits in `pending`, 0..7

    void Write(bool value, uint32_t n) {
        while (n && next < end) {
            pending = (pending << 1) | (value ? 1u : 0u);
            --n;
            if (++used == 8) {
                *next++ = uint8_t(pending);
                pending = 0;
                used = 0;
            }
        }
    }
    void Flush() {
        // Three pending bits 101 are stored as 0xA0.
        if (used && next < end) *next++ = uint8_t(pending << (8 - used));
        used = 0;
        pending = 0;
    }
};

}  // namespace

void TrnCodecShadowEncodeRow(const uint8_t* row, uint32_t width, uint8_t** out, const uint8_t* outEnd) {
    ASSERT_AT(width >= 1, kSource, __LINE__);
    bool value = Bit(row, 0);
    // The decoder assumes a row starts with 0, so one starting with 1 opens with an empty run:
    // 11100 is coded as 0, 3, 2.
    if (value) Put(out, outEnd, 0);
    uint32_t run = 0;
    for (uint32_t i = 0; i < width; ++i) {
        const bool b = Bit(row, i);
        if (b != value) {
            PutRun(out, outEnd, run);
            value = b;
            run = 0;
        }
        ++run;
    }
    // The width is at least 1, so the last run is never empty, as PutRun requires.
    PutRun(out, outEnd, run);
}

uint32_t TrnCodecShadowEncode(const uint8_t* src, uint32_t width, uint32_t stride, uint32_t rows, uint8_t* out,
                              uint32_t capacity, uint32_t* written) {
    ASSERT_AT(src && out && written && width >= 1 && stride >= (width + 7) / 8, kSource, __LINE__);
    uint8_t* at = out;
    for (uint32_t r = 0; r < rows; ++r) TrnCodecShadowEncodeRow(src + size_t(r) * stride, width, &at, out + capacity);
    *written = uint32_t(at - out);
    return 1;
}

bool TrnCodecShadowDecodeRow(const uint8_t** coded, const uint8_t* codedEnd, uint8_t* row, uint32_t width) {
    RowWriter w{row, row + (width + 7) / 8};
    bool value = false;
    uint32_t count = 0;
    // A row has no end mark; reaching the width ends it. A zero byte adds no bits but still flips
    // the value.
    while (count < width && *coded < codedEnd) {
        const uint8_t b = *(*coded)++;
        const uint32_t run = b == 255 ? 254 : b;
        w.Write(value, run);
        count += run;
        if (b != 255) value = !value;
    }
    w.Flush();
    // A last run may overshoot: 10 bits for a width of 8 fill the row, yet the result is false.
    return count == width;
}

uint32_t TrnCodecShadowDecode(const uint8_t* coded, uint32_t length, uint8_t* dst, uint32_t width, uint32_t stride,
                              uint32_t rows) {
    ASSERT_AT(dst && (coded || !length) && stride >= (width + 7) / 8, kSource, __LINE__);
    const uint8_t* at = coded;
    for (uint32_t r = 0; r < rows; ++r)
        if (!TrnCodecShadowDecodeRow(&at, coded + length, dst + size_t(r) * stride, width)) return 0;
    return 1;
}
