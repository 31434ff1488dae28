// Event record files ("rtve"): the recorder that collects every delivered
// event of a context, the record format, and the playback reader.
#pragma once
#include <cstdint>

#include "Shell/EvtQueue.h"

constexpr uint32_t EVT_REC_MAGIC = 0x65767472; // "rtve" in file order
constexpr uint32_t EVT_REC_HEADER = 8;
constexpr uint32_t EVT_REC_INPUT_BIT = 0x80;
constexpr uint32_t EVT_REC_NO_LIMIT = 0xFFFFFFFF;

// Payload size of each type, EVT_SIZE_VAR for the types whose record carries
// its size.
extern const uint16_t kEvtTypeSize[EVT_TYPE_COUNT];

struct EvtRecWriter {
    uint32_t total;  // record bytes written so far
    uint32_t limit;
    EvtLink  chunks;
};

void     EvtRecInit(EvtRecWriter* writer);
uint32_t EvtRecWrite(EvtRecWriter* writer, uint32_t type, uint32_t size, const void* payload,
                     uint32_t input);
void     EvtRecClose(EvtRecWriter* writer);
uint32_t EvtRecSave(EvtRecWriter* writer, const char16_t* path);
// 1 when a record could be saved under this name: an existing regular file,
// or a new name in an existing folder.
uint32_t EvtRecPathUsable(const char16_t* path);
const void* EvtRecParse(const uint8_t** cursor, const uint8_t* end, uint32_t* type,
                        uint32_t* size, uint32_t* input);
uint32_t EvtRecCheckHeader(const uint8_t** cursor, const uint8_t* end, uint32_t* buildId);

// Whether a replayed record's payload has the inner layout its type needs
// (headers present, inner sizes matching the record size). Logs and
// answers 0 for a malformed one.
uint32_t EvtRecPayloadValid(uint32_t type, uint32_t size, const void* payload);

// Where the start-up block's password sits inside the EVT_TIME_SYNC init data
// of the main context; the recorder writes zeros there.
constexpr uint32_t EVT_STARTUP_BLOCK_SIZE = 1140;
constexpr uint32_t EVT_STARTUP_PASSWORD_AT = 540;
constexpr uint32_t EVT_STARTUP_PASSWORD_BYTES = 512;

// The playback reader.
struct EvtFileReader;
struct EvtFileReaderOps {
    void     (*destroy)(EvtFileReader* reader);
    void     (*start)(EvtFileReader* reader, EvtContext* context);
    uint32_t (*feed)(EvtFileReader* reader, uint32_t pending);
};
struct EvtFileReader {
    const EvtFileReaderOps* ops;
    EvtContext*    context;
    const uint8_t* cursor;
    uint8_t*       data;
    int            file;
    char16_t       path[EVT_PATH_UNITS];
    const uint8_t* end;
    uint32_t       started;
};
EvtFileReader* EvtFileReaderCreate(const char16_t* path);
