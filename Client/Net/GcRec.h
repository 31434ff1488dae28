// Reading an unpacked message record field by field: u32 fields take 4
// bytes, bytes[N] N bytes, text[N] N units (zero-terminated by the decoder),
// a count with its data the count word and the data's full reserved room.
#pragma once
#include <cstdint>
#include <cstring>

struct GcRec {
    const uint8_t* p;
    explicit GcRec(const void* record) : p(static_cast<const uint8_t*>(record) + 4) {}  // past the code
    uint32_t U32() {
        uint32_t v;
        std::memcpy(&v, p, 4);
        p += 4;
        return v;
    }
    const uint8_t* Bytes(uint32_t n) {
        const uint8_t* r = p;
        p += n;
        return r;
    }
    // Copies a text field of n units into out (n units).
    void Text(char16_t* out, uint32_t n) {
        std::memcpy(out, p, 2 * n);
        out[n - 1] = 0;
        p += 2 * n;
    }
    // A count and its data reserved for `room` bytes; the count is at most
    // the room (the decoder refused larger ones).
    const uint8_t* Counted(uint32_t room, uint32_t* count) {
        *count = U32();
        if (*count > room) *count = room;
        return Bytes(room);
    }
};
