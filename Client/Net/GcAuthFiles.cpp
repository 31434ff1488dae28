// The login link's files in the data archive. Missing or unreadable files
// count as absent; a write that cannot open its file does nothing.
#include "Client/Net/GcAuthFiles.h"
#include "Base/Os/OsTime.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"

#include <cstring>

namespace {

// True once this run has opened the stream for writing. Loads then return s_addr without reading
// the file or checking its age.
bool    s_addrWritten;
uint8_t s_addr[24];
bool    s_idDone;
uint8_t s_id[16];

// Reads a stream that must hold exactly `size` bytes.
bool ReadExact(uint32_t stream, void* out, uint32_t size) {
    if (!FileHasStream(nullptr, GC_AUTH_FILE_ID, stream)) return false;
    uint32_t error = 0;
    HFile f = FileOpenStream(nullptr, GC_AUTH_FILE_ID, stream, FILE_FLAG_READ, &error);
    if (!f) return false;
    uint32_t got = 0;
    void* data = FileReadAll(f, &got);
    // A shorter or longer stream fails as a whole and leaves `out` untouched.
    const bool ok = data && got == size;
    if (ok) std::memcpy(out, data, size);
    if (data) FileFreeData(f, data);
    HandleClose(f);
    return ok;
}

void Write(uint32_t stream, const void* data, uint32_t size) {
    uint32_t error = 0;
    HFile f = FileOpenStream(nullptr, GC_AUTH_FILE_ID, stream, FILE_FLAG_READ | FILE_FLAG_WRITE, &error);
    if (!f) return;
    FileWrite(f, data, size);
    HandleClose(f);
}

}  // namespace

int GcAuthGoodAddressUsable(uint32_t now, uint32_t written) {
    // The unsigned subtraction turns a future time into a huge age: now 100 and written 101 give
    // 4294967295, far over the limit. An age of exactly 43199 still passes.
    return uint32_t(now - written) <= GC_AUTH_GOOD_ADDR_MAX_AGE;
}

void GcAuthLoadGoodAddress(uint8_t out[24]) {
    if (s_addrWritten) {
        std::memcpy(out, s_addr, 24);
        return;
    }
    uint8_t file[28];
    uint32_t written;
    if (ReadExact(GC_AUTH_STREAM_GOOD_ADDR, file, 28) &&
        (std::memcpy(&written, file + 24, 4), GcAuthGoodAddressUsable(TimeGetSeconds2001(), written)))
        std::memcpy(out, file, 24);
    else
        std::memset(out, 0, 24);
}

void GcAuthStoreGoodAddress(const uint8_t addr[24]) {
    // Only this run's own write counts as a duplicate, so an address that came from the file is
    // written once more, with a new time.
    if (s_addrWritten && std::memcmp(s_addr, addr, 24) == 0) return;
    uint8_t file[28];
    std::memcpy(file, addr, 24);
    const uint32_t now = TimeGetSeconds2001();
    std::memcpy(file + 24, &now, 4);
    uint32_t error = 0;
    HFile f = FileOpenStream(nullptr, GC_AUTH_FILE_ID, GC_AUTH_STREAM_GOOD_ADDR, FILE_FLAG_READ | FILE_FLAG_WRITE,
                             &error);
    if (!f) return;
    FileWrite(f, file, 28);
    HandleClose(f);
    // Cached only after the open succeeded, so storing the same address after a failed open tries
    // again.
    std::memcpy(s_addr, addr, 24);
    s_addrWritten = true;
}

const uint8_t* GcLoadMachineId() {
    if (s_idDone) return s_id;
    // Set before the work, so a failed attempt is not repeated in this run either.
    s_idDone = true;
    char16_t name[257] = {};
    OsGetComputerName(256, name);
    const uint32_t hash = StrHashI(name);
    uint8_t file[24];
    uint32_t count = 0, stored = 0;
    if (ReadExact(GC_AUTH_STREAM_MACHINE, file, 24)) {
        std::memcpy(&count, file + 16, 4);
        std::memcpy(&stored, file + 20, 4);
        // Without a stored record count is 0, so the first GUID is saved with 1. Changed computer
        // names save 2 and then 3, after which a further name keeps the GUID.
        if (stored == hash || count >= 3) {
            std::memcpy(s_id, file, 16);
            return s_id;
        }
    }
    if (!OsCreateGuid(s_id)) {
        // Returning before the write leaves an existing stream as it was for the next run.
        std::memset(s_id, 0, 16);
        return s_id;
    }
    std::memcpy(file, s_id, 16);
    const uint32_t next = count + 1;
    std::memcpy(file + 16, &next, 4);
    std::memcpy(file + 20, &hash, 4);
    Write(GC_AUTH_STREAM_MACHINE, file, 24);
    return s_id;
}

void GcAuthFilesResetForTest() {
    // Clears memory only: the streams stay, and the next load reads them again.
    s_addrWritten = false;
    std::memset(s_addr, 0, sizeof s_addr);
    s_idDone = false;
    std::memset(s_id, 0, sizeof s_id);
}
