// The message codec: descriptor checks, the two encoders and the
// incremental decoder. Nothing here allocates.
#include "Net/Msg/MsgDesc.h"
#include "Net/Msg/MsgChannel.h"
#include "Base/rtl/Assert.h"

#include <cstring>

namespace {

// Record bytes of one field (types 6 and 10 take the reserved size of the
// count before them).
uint32_t RecordSize(uint32_t word, uint32_t reserved) {
    // Fields narrower than a dword still take four bytes in the record, so a type 4 field with
    // size 1 costs one byte on the wire and four here. Type 7 is counted in 16-bit units, hence
    // the doubling.
    switch (MsgFieldType(word)) {
    case 0: case 1: case 4: case 8: case 11: case 12: return 4;
    case 2: return 8;
    case 3: return 12;
    case 5: case 9: return MsgFieldSize(word);
    case 6: case 10: return reserved;
    case 7: return 2 * MsgFieldSize(word);
    }
    return 0;
}

}  // namespace

// Asserts that a descriptor is well formed and returns the record space to reserve for it. Word 0
// is the message code, which travels as 16 bits; the fields start at word 1. The encoders and the
// decoder rely on these checks and don't repeat them on the descriptor.
uint32_t MsgDescValidate(const uint32_t* desc, uint32_t words, uint32_t wireLimit) {
    ASSERT(desc != nullptr);
    ASSERT(words != 0);
    ASSERT(desc[0] <= 0xFFFF);
    uint32_t size = 4;
    uint32_t groupSize = 0;      // record bytes of the fields after the group
    uint32_t groupCount = 0;     // N of the group, 0 when none
    uint32_t reserved = 0;
    bool     needVar = false;
    for (uint32_t i = 1; i < words; ++i) {
        const uint32_t w = desc[i];
        const uint32_t type = MsgFieldType(w);
        const uint32_t n = MsgFieldSize(w);
        const uint32_t s = MsgFieldShift(w);
        ASSERT(type <= MSG_FIELD_TYPE_MAX);
        // A type 11 count has to be followed directly by its type 6 or 10 data, because both sides
        // keep just one pending length.
        if (needVar) ASSERT(type == 6 || type == 10);
        switch (type) {
        case 4: case 8: ASSERT(n >= 1 && n <= 4 && n <= wireLimit); break;
        case 5: case 9: ASSERT(n >= 1 && n <= wireLimit); break;
        case 6: case 10: ASSERT(needVar); ASSERT(reserved <= wireLimit); break;
        case 7: ASSERT(n >= 1 && n <= wireLimit / 2 && n % 2 == 0 && s == 1); break;
        case 11:
            // The product is formed in 64 bits so that a large shift can't wrap and slip under the
            // limit; after this check the 32-bit shift below is exact.
            ASSERT(n >= 1 && (uint64_t(n) << s) <= wireLimit);
            ASSERT(i + 1 < words);
            reserved = n << s;
            break;
        case 12:
            // A group runs to the end of the descriptor, so there can be one at most and it can't
            // be nested.
            ASSERT(groupCount == 0);
            ASSERT(n >= 1 && n <= MSG_GROUP_MAX);
            ASSERT(i + 1 < words);
            groupCount = n;
            break;
        default: break;
        }
        needVar = type == 11;
        const uint32_t bytes = RecordSize(w, reserved);
        // The group's own count word belongs to the fixed part; what follows it is summed as the
        // size of one element.
        if (groupCount && type != 12) groupSize += bytes;
        else size += bytes;
        ASSERT(size <= 0x10000000 && groupSize <= 0x10000000);
    }
    ASSERT(!needVar);
    // Reserves one element more than the decoder can fill. With a group of at most 3 and one
    // 4-byte field per element, size is 8 and groupSize 4, giving 8 + 4 * 4 = 24, while a full
    // message takes 20.
    return size + groupSize * (groupCount + 1);
}

// Reads one little-endian value of whole bytes, at most 32 bits. When input runs out it returns 0
// without touching dest and keeps the bytes gathered so far in the accumulator, so the same call
// can be repeated once there is more input.
int MsgByteReaderRead(MsgByteReader* r, uint32_t bits, uint32_t mask, void* dest, uint32_t destBytes) {
    while (r->bits < bits) {
        if (r->cursor == r->end) return 0;
        r->acc |= uint32_t(*r->cursor++) << r->bits;
        r->bits += 8;
    }
    auto* d = static_cast<uint8_t*>(dest);
    uint32_t acc = r->acc;
    for (uint32_t k = 0; k < destBytes; ++k) {
        // The mask shifts along with the value, so destination bytes beyond the value come out
        // zero: a 16-bit read of 34 12 into four bytes stores 34 12 00 00.
        d[k] = uint8_t(acc & mask);
        acc >>= 8;
        mask >>= 8;
    }
    // Shifting a 32-bit value by 32 is undefined in C++, so a full read clears the accumulator
    // explicitly.
    r->acc = bits >= 32 ? 0 : r->acc >> bits;
    r->bits -= bits;
    return 1;
}

// ---------------------------------------------------------------- encoders

namespace {

inline void Put(const MsgOut* out, const void* data, uint32_t n) {
    // Empty pieces never reach the sink, which also means the data pointer of an empty variable
    // field is not used.
    if (n) out->write(out->user, data, n);
}
inline void Put16(const MsgOut* out, uint32_t v) {
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    Put(out, b, 2);
}

// The source ran out or did not end where the record does: a sender error.
[[noreturn]] void DefErr(uint32_t code) { FATAL("MsgDefErr: %u", code); }

// Returns max when no terminator lies within the first max units; the caller takes that as a
// string that is too long.
uint32_t StringUnits(const char16_t* s, uint32_t max) {
    uint32_t n = 0;
    while (n < max && s[n]) ++n;
    return n;
}

}  // namespace

// Encodes a record laid out as the decoder lays it out: the descriptor is walked field by field
// while src moves by reserved sizes and only the used bytes are written. Output goes out piece by
// piece, so a mismatch found late is fatal after earlier fields have already been written.
void MsgEncodeRecord(const MsgSendEntry* entry, uint32_t size, const void* record, const MsgOut* out) {
    ASSERT(record != nullptr && size >= 4);
    const auto* base = static_cast<const uint8_t*>(record);
    const uint8_t* end = base + size;
    uint32_t code;
    std::memcpy(&code, base, 4);
    Put16(out, code);
    const uint32_t* desc = entry->desc;
    const uint8_t* src = base + 4;
    uint32_t varLength = 0, varReserved = 0;
    uint32_t groupStart = 0, groupCount = 0, groupDone = 0;
    const uint8_t* groupSrc = nullptr;
    uint32_t i = 1;
    for (;;) {
        if (i == entry->words) {
            // At the end of the descriptor an open group jumps back to its first field until count
            // elements have been written.
            if (groupCount && ++groupDone < groupCount) {
                i = groupStart;
                continue;
            }
            break;
        }
        // Besides catching a short record, this keeps end - src positive, which the unsigned
        // comparison in need depends on.
        if (src >= end) DefErr(code);
        const uint32_t w = desc[i];
        const uint32_t n = MsgFieldSize(w);
        auto need = [&](uint32_t bytes) {
            if (uint32_t(end - src) < bytes) DefErr(code);
        };
        switch (MsgFieldType(w)) {
        case 0: case 1: need(4); Put(out, src, 4); src += 4; break;
        case 2: need(8); Put(out, src, 8); src += 8; break;
        case 3: need(12); Put(out, src, 12); src += 12; break;
        // The low n bytes go out but the whole dword is consumed, mirroring the widening done by
        // the decoder.
        case 4: case 8: need(4); Put(out, src, n); src += 4; break;
        case 5: case 9: need(n); Put(out, src, n); src += n; break;
        case 11: {
            need(4);
            uint32_t count;
            std::memcpy(&count, src, 4);
            ASSERT(count <= n);
            Put16(out, count);
            // The used and the reserved length part ways here. With a maximum of 16, shift 1 and
            // count 5, the next field writes 10 bytes and src moves on by 32.
            varLength = count << MsgFieldShift(w);
            varReserved = n << MsgFieldShift(w);
            src += 4;
            break;
        }
        case 6: case 10: need(varReserved); Put(out, src, varLength); src += varReserved; break;
        case 7: {
            need(2 * n);
            uint32_t l = 0;
            while (l < n && (src[2 * l] | src[2 * l + 1])) ++l;
            // The string must end inside its array, so at most n - 1 units are sent; the
            // terminator is left off the wire and the decoder puts it back.
            ASSERT(l < n);
            Put16(out, l);
            Put(out, src, 2 * l);
            src += 2 * n;
            break;
        }
        case 12: {
            need(4);
            uint32_t count;
            std::memcpy(&count, src, 4);
            ASSERT(count <= n);
            const uint8_t c = uint8_t(count);
            Put(out, &c, 1);
            src += 4;
            if (!count) {
                // With no elements the rest of the record is skipped unread. Clearing groupCount
                // keeps both the repeat test and the slot adjustment after the loop from running.
                src = end;
                i = entry->words;
                groupCount = 0;
                continue;
            }
            groupStart = i + 1;
            groupCount = count;
            groupDone = 0;
            groupSrc = src;
            // Past every element slot once the group has been written.
            ++i;
            continue;
        }
        default: FATAL("MsgDefErr: %u", code);
        }
        ++i;
    }
    if (groupCount) {
        const uint64_t consumed = uint64_t(src - groupSrc);
        // The record reserves the maximum number of element slots, yet only count were walked. All
        // elements have the same record size, so scaling is exact: 3 elements of 8 bytes with a
        // maximum of 4 give 24 * 4 / 3 = 32. Multiplying before dividing matters.
        src = groupSrc + consumed * MsgFieldSize(desc[groupStart - 1]) / groupCount;
    }
    if (src != end) DefErr(code);
}

// Produces the same wire form from an argument list instead of a record. Scalars are passed by
// value, one word per dword, while byte blocks, variable data and strings are passed as pointers
// that must stay readable for the duration of the call.
void MsgEncodeWords(const MsgSendEntry* entry, const MsgWord* words, uint32_t count, const MsgOut* out) {
    ASSERT(words != nullptr && count >= 1);
    const MsgWord* end = words + count;
    const uint32_t code = uint32_t(words[0]);
    Put16(out, code);
    const uint32_t* desc = entry->desc;
    const MsgWord* src = words + 1;
    uint32_t varLength = 0;
    uint32_t groupStart = 0, groupCount = 0, groupDone = 0;
    uint32_t i = 1;
    for (;;) {
        if (i == entry->words) {
            if (groupCount && ++groupDone < groupCount) {
                i = groupStart;
                continue;
            }
            break;
        }
        const uint32_t w = desc[i];
        const uint32_t n = MsgFieldSize(w);
        const uint32_t type = MsgFieldType(w);
        // Types 2 and 3 take two and three words; the others take one, whatever their size on the
        // wire.
        const uint32_t take = type == 2 ? 2 : type == 3 ? 3 : 1;
        if (uint32_t(end - src) < take) DefErr(code);
        switch (type) {
        case 0: case 1: case 2: case 3:
            for (uint32_t k = 0; k < take; ++k) {
                // A word can also carry a pointer and so may be wider than 32 bits; narrowing it
                // first makes the four bytes written the low ones.
                const uint32_t v = uint32_t(src[k]);
                Put(out, &v, 4);
            }
            break;
        case 4: case 8: {
            const uint32_t v = uint32_t(*src);
            Put(out, &v, n);
            break;
        }
        case 5: case 9: Put(out, reinterpret_cast<const void*>(*src), n); break;
        case 11: {
            const uint32_t c = uint32_t(*src);
            ASSERT(c <= n);
            Put16(out, c);
            varLength = c << MsgFieldShift(w);
            break;
        }
        // The length comes from the type 11 word just before. With a count of 0 the word is
        // consumed but its pointer is not followed.
        case 6: case 10: Put(out, reinterpret_cast<const void*>(*src), varLength); break;
        case 7: {
            const auto* s = reinterpret_cast<const char16_t*>(*src);
            const uint32_t l = StringUnits(s, n);
            ASSERT(l < n);
            Put16(out, l);
            Put(out, s, 2 * l);
            break;
        }
        case 12: {
            const uint32_t c = uint32_t(*src);
            ASSERT(c <= n);
            const uint8_t b = uint8_t(c);
            Put(out, &b, 1);
            // The word is consumed here because both paths below continue past the common advance
            // at the bottom of the loop.
            ++src;
            if (!c) {
                i = entry->words;
                groupCount = 0;
                continue;
            }
            groupStart = i + 1;
            groupCount = c;
            groupDone = 0;
            ++i;
            continue;
        }
        default: DefErr(code);
        }
        src += take;
        ++i;
    }
    // Only the elements actually sent are passed, so unlike the record form there are no unused
    // slots to step over and the words must end exactly here.
    if (src != end) DefErr(code);
}

// ---------------------------------------------------------------- decoder

void MsgDecoderInit(MsgDecoder* d, MsgChannel* channel, uint8_t* buffer, uint32_t bufferSize) {
    std::memset(d, 0, sizeof *d);
    d->channel = channel;
    d->buffer = buffer;
    d->bufferSize = bufferSize;
}

const char* MsgDecodeReason(uint32_t why) {
    switch (why) {
    case MSG_DECODE_UNKNOWN_CODE: return "unknown message code";
    case MSG_DECODE_COUNT_TOO_BIG: return "count above its maximum";
    case MSG_DECODE_GROUP_TOO_BIG: return "repeat count above its maximum";
    case MSG_DECODE_STRING_TOO_LONG: return "string not shorter than its maximum";
    case MSG_DECODE_HANDLER_STOP: return "handler stopped receiving";
    }
    return "ok";
}

namespace {

// Copies up to `want` bytes straight from the input (the reader holds no
// bits between fields, since every read is of whole bytes).
uint32_t TakeBytes(MsgByteReader* r, uint8_t* dest, uint32_t want) {
    const uint32_t have = uint32_t(r->end - r->cursor);
    const uint32_t n = want < have ? want : have;
    std::memcpy(dest, r->cursor, n);
    r->cursor += n;
    return n;
}

}  // namespace

// Decodes as many messages as the input holds and calls the handler for each. Running out of input
// returns 1 at any point, even inside a field; the position stays in the decoder and the next run
// resumes there. A return of 0 sets why and does not bring the decoder back to a message boundary,
// so decoding can't simply carry on afterwards.
int MsgDecoderRun(MsgDecoder* d, void* owner, uint32_t* why) {
    MsgByteReader* r = &d->reader;
    *why = MSG_DECODE_OK;
    while (r->cursor != r->end || r->bits) {
        if (!d->entry) {
            uint32_t code = 0;
            if (!MsgByteReaderRead(r, 16, 0xFFFF, &code, 4)) return 1;
            // Stored before the lookup so that the code is still available when it turns out to be
            // unknown.
            d->lastCode = code;
            const MsgRecvEntry* e = MsgChannelRecvEntry(d->channel, code);
            // Messages carry no overall length, so an unknown one can't be skipped to find the
            // next.
            if (!e) {
                *why = MSG_DECODE_UNKNOWN_CODE;
                return 0;
            }
            ASSERT(d->bufferSize >= 4);
            std::memcpy(d->buffer, &code, 4);
            d->entry = e;
            d->out = 4;
            d->pos = 1;
            d->partial = 0;
            d->groupStart = 0;
            d->repsLeft = 0;
            d->fieldStart = 4;
        }
        const MsgRecvEntry* e = d->entry;
        uint8_t* buf = d->buffer;
        bool complete = false;
        // Input is not tested here on purpose: a message with no fields, or one ending in an empty
        // variable field, completes and reaches its handler even when the input is already used
        // up.
        while (!complete) {
            if (d->pos >= e->words) {
                if (d->repsLeft) {
                    --d->repsLeft;
                    d->pos = d->groupStart;
                    continue;
                }
                complete = true;
                break;
            }
            const uint32_t w = e->desc[d->pos];
            const uint32_t n = MsgFieldSize(w);
            switch (MsgFieldType(w)) {
            case 0: case 1: case 2: case 3: {
                const uint32_t values = MsgFieldType(w) == 2 ? 2 : MsgFieldType(w) == 3 ? 3 : 1;
                // For these types partial counts finished dwords; the bytes of an unfinished one
                // wait in the reader.
                while (d->partial < values) {
                    if (!MsgByteReaderRead(r, 32, 0xFFFFFFFF, buf + d->out, 4)) return 1;
                    d->out += 4;
                    ++d->partial;
                }
                break;
            }
            case 4: case 8: {
                uint32_t v = 0;
                // A four-byte field needs its own case because 1u << 32 is undefined. For n = 2
                // the mask is 0xFFFF.
                const uint32_t mask = n >= 4 ? 0xFFFFFFFFu : (1u << (8 * n)) - 1;
                if (!MsgByteReaderRead(r, 8 * n, mask, &v, 4)) return 1;
                std::memcpy(buf + d->out, &v, 4);
                d->out += 4;
                break;
            }
            case 5: case 9:
                // Here partial counts bytes, and out stays at the start of the field until all n
                // have arrived.
                d->partial += TakeBytes(r, buf + d->out + d->partial, n - d->partial);
                if (d->partial < n) return 1;
                d->out += n;
                break;
            case 11: {
                uint32_t count = 0;
                if (!MsgByteReaderRead(r, 16, 0xFFFF, &count, 4)) return 1;
                // Checked before any data is copied, since the buffer space for the next field is
                // sized by the maximum n.
                if (count > n) {
                    *why = MSG_DECODE_COUNT_TOO_BIG;
                    return 0;
                }
                std::memcpy(buf + d->out, &count, 4);
                d->out += 4;
                d->toRead = count << MsgFieldShift(w);
                d->reserved = n << MsgFieldShift(w);
                break;
            }
            case 6: case 10:
                d->partial += TakeBytes(r, buf + d->out + d->partial, d->toRead - d->partial);
                if (d->partial < d->toRead) return 1;
                // Moves past the reserved size, not the received one, so later fields keep fixed
                // offsets. The gap is not cleared and holds whatever the buffer had before, so a
                // handler has to go by the count.
                d->out += d->reserved;
                break;
            case 7:
                // For strings partial is the number of bytes copied plus one, so that 0 can mean
                // the length is still to be read. With 3 units toRead is 6 and partial goes from 1
                // to 7.
                if (d->partial == 0) {
                    uint32_t l = 0;
                    if (!MsgByteReaderRead(r, 16, 0xFFFF, &l, 4)) return 1;
                    if (l >= n) {
                        *why = MSG_DECODE_STRING_TOO_LONG;
                        return 0;
                    }
                    d->toRead = 2 * l;
                    d->fieldStart = d->out;
                    d->partial = 1;
                }
                d->partial += TakeBytes(r, buf + d->fieldStart + d->partial - 1, d->toRead - (d->partial - 1));
                if (d->partial - 1 < d->toRead) return 1;
                // The length check left room for at least one more unit, so the terminator fits in
                // the field's 2 * n bytes.
                buf[d->fieldStart + d->toRead] = 0;
                buf[d->fieldStart + d->toRead + 1] = 0;
                d->out = d->fieldStart + 2 * n;
                break;
            case 12: {
                uint32_t count = 0;
                if (!MsgByteReaderRead(r, 8, 0xFF, &count, 4)) return 1;
                if (count > n) {
                    *why = MSG_DECODE_GROUP_TOO_BIG;
                    return 0;
                }
                std::memcpy(buf + d->out, &count, 4);
                d->out += 4;
                // An empty group ends the message at once, and the record stops after the count
                // word. The continue leaves the loop because complete is set.
                if (!count) {
                    d->pos = e->words;
                    d->repsLeft = 0;
                    d->partial = 0;
                    complete = true;
                    continue;
                }
                d->groupStart = d->pos + 1;
                // The first element is decoded by simply going on to the next field, so only count
                // - 1 returns to groupStart remain.
                d->repsLeft = count - 1;
                break;
            }
            default: FATAL("MsgDecode: field type %u", MsgFieldType(w));
            }
            // Reached only when a field is finished; the early returns above skip it, which is
            // what lets a split field resume.
            d->partial = 0;
            ++d->pos;
        }
        // The next message is decoded into the same buffer, so a handler must copy whatever it
        // wants to keep.
        if (!e->handler(buf, owner)) {
            *why = MSG_DECODE_HANDLER_STOP;
            return 0;
        }
        d->entry = nullptr;
    }
    return 1;
}
