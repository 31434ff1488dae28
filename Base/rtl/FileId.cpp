// Archive file-id names: a file id (and stream) written as two or three
// 16-bit units of 0x100 and above, which no disk path starts with.
#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"

void FileIdEncodeName(uint32_t id, uint32_t stream, char16_t out[4]) {
    if (id == 0) EdAssertFail("fileId", "File", 336);
    out[0] = char16_t((id - 1) % 65280 + 256);
    out[1] = char16_t((id - 1) / 65280 + 256);
    if (stream & 0xFF) {
        out[2] = char16_t(0x100 | (stream & 0xFF));
        out[3] = 0;
    } else {
        out[2] = 0;
    }
}

void FileNameFromId(uint32_t id, char16_t out[4]) { FileIdEncodeName(id, 0, out); }

void FileNameFromIdStream(uint32_t id, uint32_t stream, char16_t out[4]) { FileIdEncodeName(id, stream, out); }

uint32_t FileIdDecodeName(const char16_t* name, uint32_t* stream) {
    if (!name) EdAssertFail("name", "File", 318);
    uint32_t s = 0, id = 0;
    if (name[0] >= 0x100 && name[1] >= 0x100 && (name[2] == 0 || (name[2] >= 0x100 && name[3] == 0))) {
        // unit1 * 65280 + unit0 - 0xFF00FF, in 32-bit arithmetic as stored
        id = uint32_t(name[1]) * 65280u + uint32_t(name[0]) - 0xFF00FFu;
        s  = name[2] ? uint32_t(name[2] - 0x100) & 0xFF : 0;
    }
    if (stream) *stream = s;
    return id;
}

uint32_t FileIdFromName(const char16_t* name) { return FileIdDecodeName(name, nullptr); }
