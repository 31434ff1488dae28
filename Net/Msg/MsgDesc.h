// Message descriptors and the codec. A descriptor is a constant array of
// 32-bit words: word 0 is the message code, every further word one field
// (bits 0-3 type, 4-7 element-size shift, 8-31 size or maximum). The same
// descriptor drives the encoders, the incremental decoder, the checks made
// when a channel registers it, and the size of every buffer involved.
#pragma once
#include <cstdint>

enum : uint32_t {
    MSG_FIELD_U32      = 0,   // 4 bytes
    MSG_FIELD_U32B     = 1,   // 4 bytes
    MSG_FIELD_BYTES8   = 2,   // 8 bytes
    MSG_FIELD_BYTES12  = 3,   // 12 bytes
    MSG_FIELD_SMALL    = 4,   // the low N bytes of a 32-bit value
    MSG_FIELD_FIXED    = 5,   // N bytes
    MSG_FIELD_VAR      = 6,   // (count << s) bytes, count from the type-11 field before
    MSG_FIELD_STRING   = 7,   // 16-bit length, then UTF-16 units; N units in the record
    MSG_FIELD_SMALLB   = 8,
    MSG_FIELD_FIXEDB   = 9,
    MSG_FIELD_VARB     = 10,
    MSG_FIELD_COUNT    = 11,  // 16-bit count of the next variable field
    MSG_FIELD_GROUP    = 12,  // one count byte, then count repetitions of the rest
    MSG_FIELD_TYPE_MAX = 12,
};

// One field word.
constexpr uint32_t MsgField(uint32_t type, uint32_t n, uint32_t shift = 0) {
    return (n << 8) | (shift << 4) | type;
}
inline uint32_t MsgFieldType(uint32_t word) { return word & 0xF; }
inline uint32_t MsgFieldShift(uint32_t word) { return (word >> 4) & 0xF; }
inline uint32_t MsgFieldSize(uint32_t word) { return word >> 8; }

enum : uint32_t {
    MSG_WIRE_LIMIT_TO_SERVER = 512,
    MSG_WIRE_LIMIT_TO_CLIENT = 4096,
    MSG_UNPACKED_MAX         = 8192,
    MSG_GROUP_MAX            = 128,
};

// Called with the unpacked record (valid only during the call) and the
// connection's owner argument; 0 stops the connection's receiving.
typedef int (*MsgHandler)(const void* record, void* owner);

struct MsgSendEntry {
    const uint32_t* desc;
    uint32_t        words;
};

struct MsgRecvEntry {
    const uint32_t* desc;
    uint32_t        words;
    MsgHandler      handler;
};

// Word-array form of a message: one word per field, wide enough for the
// pointer that byte, variable and string fields carry.
typedef uintptr_t MsgWord;

// The unpacked size of the descriptor; a descriptor breaking the limits is a
// catalogue error and fatal.
uint32_t MsgDescValidate(const uint32_t* desc, uint32_t words, uint32_t wireLimit);

// Little-endian bit reader over one piece of input.
struct MsgByteReader {
    const uint8_t* cursor;
    const uint8_t* end;
    uint32_t       acc;
    uint32_t       bits;
};
// Reads `bits` bits (whole bytes) and stores `destBytes` bytes masked by
// `mask`; 0 when the input ran out (what was taken stays in the reader).
int MsgByteReaderRead(MsgByteReader* r, uint32_t bits, uint32_t mask, void* dest, uint32_t destBytes);

// Where encoded bytes go.
struct MsgOut {
    void* user;
    void (*write)(void* user, const void* data, uint32_t length);
};

// The two encoders; both produce the same bytes for the same message.
void MsgEncodeRecord(const MsgSendEntry* entry, uint32_t size, const void* record, const MsgOut* out);
void MsgEncodeWords(const MsgSendEntry* entry, const MsgWord* words, uint32_t count, const MsgOut* out);

struct MsgChannel;

// The incremental decoder: all its progress lives here, so a field may be
// cut at any byte between two pieces of input.
struct MsgDecoder {
    MsgChannel*         channel;    // receive tables
    uint8_t*            buffer;     // unpacked record
    uint32_t            bufferSize;
    const MsgRecvEntry* entry;      // message in progress, null when none
    uint32_t            pos;        // descriptor word of the current field
    uint32_t            groupStart; // descriptor word after the group field, 0 when none
    uint32_t            repsLeft;   // group repetitions still to decode after this one
    uint32_t            partial;    // progress inside the current field
    uint32_t            toRead;     // bytes of the next variable field, or of a string
    uint32_t            reserved;   // record bytes of the next variable field
    uint32_t            out;        // output offset into buffer
    uint32_t            fieldStart; // output offset where the current field began
    uint32_t            lastCode;   // code of the message in progress or the last one
    MsgByteReader       reader;
};

enum : uint32_t {
    MSG_DECODE_OK = 0,
    MSG_DECODE_UNKNOWN_CODE,
    MSG_DECODE_COUNT_TOO_BIG,
    MSG_DECODE_GROUP_TOO_BIG,
    MSG_DECODE_STRING_TOO_LONG,
    MSG_DECODE_HANDLER_STOP,
};

void MsgDecoderInit(MsgDecoder* d, MsgChannel* channel, uint8_t* buffer, uint32_t bufferSize);
// Decodes everything the reader holds: 1 when it was used up (possibly in the
// middle of a message), 0 when decoding must stop; *why says which.
int  MsgDecoderRun(MsgDecoder* d, void* owner, uint32_t* why);
const char* MsgDecodeReason(uint32_t why);
