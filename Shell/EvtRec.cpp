// Event recorder and the record format: one type byte (bit 7 the input
// mark), a 16-bit size for the variable-size types, then the payload.
#include "Shell/EvtRec.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"

// Gathers events into a list of memory chunks, with each record already laid out as the file needs
// it, and writes those chunks out behind an eight-byte header. EvtRecInit has to run first because
// it sets up the list head; saving only reads the list, so the records stay until EvtRecClose
// frees them. For reading, EvtRecCheckHeader takes the header off a buffer and EvtRecParse then
// takes one record per call, both moving the caller's cursor only on success. The size table
// serves both directions, so an entry cannot change without changing the format.
constexpr uint16_t V = EVT_SIZE_VAR;
const uint16_t kEvtTypeSize[EVT_TYPE_COUNT] = {
    4, 4, 4, 12, V, 4, 0, 16, 0, 0,       // 0..9
    4, 4, 28, 8, 8, V, 0, V, 12, 12,      // 10..19
    V, 0, 12, V, 4, 12, 12, 0, 24, 24,    // 20..29
    0, 24, 24, 24, 8, V, 0, 8, 0, 8,      // 30..39
    4, 8,                                 // 40, 41
};

namespace {

// The link has to stay the first member: ChunkOf casts a link's address to its chunk, and
// EvtRecClose hands that same address to MemFree.
struct RecChunk {
    EvtLink  link;
    uint32_t used;
    uint32_t capacity;
    uint8_t  data[];
};

inline RecChunk* ChunkOf(EvtLink* l) { return reinterpret_cast<RecChunk*>(l); }

// Writes all of a buffer; 0 on a short write.
bool WriteAll(int fd, const void* data, uint32_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (size) {
        ssize_t n = write(fd, p, size);
        // A signal may interrupt the call before anything was written, so that case is tried
        // again; a result of 0 counts as failure, which keeps the loop from spinning.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= (uint32_t)n;
    }
    return true;
}

}  // namespace

void EvtRecInit(EvtRecWriter* writer) {
    writer->total = 0;
    writer->limit = EVT_REC_NO_LIMIT;
    EvtLinkInitHead(&writer->chunks);
}

uint32_t EvtRecWrite(EvtRecWriter* writer, uint32_t type, uint32_t size, const void* payload,
                     uint32_t input) {
    ASSERT(type < EVT_TYPE_COUNT);
    const bool var = kEvtTypeSize[type] == EVT_SIZE_VAR;
    ASSERT(var || size == kEvtTypeSize[type]);
    ASSERT(size <= 0xFFFF);
    // One type byte, the payload and, for variable types, two size bytes: type 3 with its fixed 12
    // bytes takes 13, a variable payload of 12 takes 15.
    const uint32_t length = 1 + size + (var ? 2 : 0);
    // Added in 64 bits, since a 32-bit sum could wrap to a small number and pass the limit. A
    // record that does not fit is dropped whole and nothing changes.
    if ((uint64_t)writer->total + length > writer->limit) return 0;
    // No password reaches a record: the start-up block travels in the main
    // context's first time sync, so its password field is written as zeros.
    uint8_t blanked[EVT_TIME_SYNC_HEADER + EVT_STARTUP_BLOCK_SIZE];
    EvtTimeSync sync = {};
    if (type == EVT_TIME_SYNC && size >= sizeof sync) memcpy(&sync, payload, sizeof sync);
    if (type == EVT_TIME_SYNC && size == sizeof blanked && sync.initSize == EVT_STARTUP_BLOCK_SIZE) {
        memcpy(blanked, payload, size);
        memset(blanked + EVT_TIME_SYNC_HEADER + EVT_STARTUP_PASSWORD_AT, 0,
               EVT_STARTUP_PASSWORD_BYTES);
        payload = blanked;
    }
    RecChunk* c = nullptr;
    if (!EvtLinkEmpty(&writer->chunks)) {
        // Only the newest chunk is tried, so records keep their order; room left in older ones
        // stays unused.
        c = ChunkOf(writer->chunks.prev);
        if (c->used + length > c->capacity) c = nullptr;
    }
    if (!c) {
        // A record above 8192 bytes gets a chunk of its own, rounded up to a multiple of 1024:
        // 9000 becomes 9216.
        uint32_t cap = length <= 8192 ? 8192 : (length + 1023) / 1024 * 1024;
        c = static_cast<RecChunk*>(MemAlloc((uint32_t)sizeof(RecChunk) + cap, 0, __FILE__, __LINE__));
        c->used = 0;
        c->capacity = cap;
        EvtLinkInsertBefore(&c->link, &writer->chunks);
    }
    uint8_t* p = c->data + c->used;
    *p++ = (uint8_t)(type | (input ? EVT_REC_INPUT_BIT : 0));
    if (var) {
        uint16_t s = (uint16_t)size;
        memcpy(p, &s, 2);
        p += 2;
    }
    if (size) memcpy(p, payload, size);
    c->used += length;
    writer->total += length;
    return 1;
}

void EvtRecClose(EvtRecWriter* writer) {
    while (!EvtLinkEmpty(&writer->chunks)) {
        EvtLink* l = writer->chunks.next;
        EvtLinkUnlink(l);
        MemFree(l);
    }
    writer->total = 0;
}

uint32_t EvtRecPathUsable(const char16_t* path) {
    char narrow[EVT_PATH_UNITS * 3];
    StrToUtf8(narrow, sizeof narrow, path);
    struct stat st;
    if (stat(narrow, &st) == 0) return S_ISREG(st.st_mode) ? 1 : 0;
    if (errno != ENOENT) return 0;
    // A new file: its folder must be there to take it.
    std::string folder = narrow;
    const size_t slash = folder.rfind('/');
    // "a.rec" is looked up in ".", "/a.rec" in "/" and "/tmp/a.rec" in "/tmp".
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

uint32_t EvtRecSave(EvtRecWriter* writer, const char16_t* path) {
    char narrow[EVT_PATH_UNITS * 3];
    StrToUtf8(narrow, sizeof narrow, path);
    // The record holds the session's input and connection traffic: only the
    // owner may read it.
    int fd = open(narrow, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return 0;
    // open applies its mode only to a file it creates, so an existing file is narrowed here before
    // any record goes in.
    fchmod(fd, 0600);
    const uint32_t header[2] = {EVT_REC_MAGIC, GetBuildId()};
    const bool headerOk = WriteAll(fd, header, sizeof header);
    if (headerOk) {
        for (EvtLink* l = writer->chunks.next; l != &writer->chunks; l = l->next)
            if (!WriteAll(fd, ChunkOf(l)->data, ChunkOf(l)->used)) break;
    }
    const bool closeOk = close(fd) == 0;
    return headerOk && closeOk ? 1 : 0;
}

// Returns a pointer into the buffer, which may be unaligned, and null both at the end and for a
// bad or cut-off record. The outputs are set only on success, so an unmoved cursor short of the
// end tells the two apart.
const void* EvtRecParse(const uint8_t** cursor, const uint8_t* end, uint32_t* type,
                        uint32_t* size, uint32_t* input) {
    const uint8_t* p = *cursor;
    if (p >= end) return nullptr;
    const uint32_t t = *p;
    if ((t & 0x7F) >= EVT_TYPE_COUNT) {
        LogMsgA(LOG_LEVEL_ERROR, "Event log file invalid");
        return nullptr;
    }
    uint32_t s = kEvtTypeSize[t & 0x7F];
    const uint8_t* payload = p + 1;
    if (s == EVT_SIZE_VAR) {
        if (end - payload < 2) return nullptr;
        uint16_t s16;
        memcpy(&s16, payload, 2);
        s = s16;
        payload += 2;
    }
    if ((size_t)(end - payload) < s) return nullptr;
    *cursor = payload + s;
    *type = t & 0x7F;
    *size = s;
    *input = t >> 7;
    return payload;
}

uint32_t EvtRecCheckHeader(const uint8_t** cursor, const uint8_t* end, uint32_t* buildId) {
    *buildId = 0;
    if (end - *cursor < (ptrdiff_t)EVT_REC_HEADER) return 0;
    uint32_t header[2];
    memcpy(header, *cursor, sizeof header);
    if (header[0] != EVT_REC_MAGIC) return 0;
    *buildId = header[1];
    *cursor += EVT_REC_HEADER;
    return 1;
}

uint32_t EvtRecPayloadValid(uint32_t type, uint32_t size, const void* payload) {
    // Header size and the index of the header word that gives the length of
    // the data behind the header.
    uint32_t header = 0, lengthWord = 0;
    switch (type) {
        case EVT_TIME_SYNC: header = 16; lengthWord = 3; break;
        case EVT_APP_MSG:   header = 12; lengthWord = 2; break;
        case EVT_IME_RECORD_A:
        case EVT_IME_RECORD_B: header = 32; lengthWord = 7; break;
        case EVT_IME_RECORD_C: header = 16; lengthWord = 3; break;
        case EVT_IME_RECORD_E: header = 36; lengthWord = 8; break;
        default: return 1;
    }
    uint32_t words[9] = {};
    if (size >= header) memcpy(words, payload, header);
    // With a size below the header the words stay zero and the first test rejects the record
    // before the subtraction could wrap. An EVT_APP_MSG record of 20 bytes must carry 8 in word 2.
    if (size < header || words[lengthWord] != size - header) {
        LogMsgA(LOG_LEVEL_ERROR, "Event log file invalid: type %u record of %u bytes", type, size);
        return 0;
    }
    return 1;
}
