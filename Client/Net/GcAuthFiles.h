// What the login link keeps in the data archive under file id 2: the
// remembered good login-server address (stream 2, 28 bytes: the socket
// address and the seconds since 2001 when it was written) and the machine
// identifier (stream 1, 24 bytes: GUID, generation count, StrHashI of the
// computer name).
#pragma once
#include <cstdint>

enum : uint32_t {
    GC_AUTH_FILE_ID          = 2,
    GC_AUTH_STREAM_MACHINE   = 1,
    GC_AUTH_STREAM_GOOD_ADDR = 2,
    GC_AUTH_GOOD_ADDR_MAX_AGE = 43199,  // seconds a remembered address stays good
};

// The remembered address, all zero when there is none or it is too old (or
// from the future).
void GcAuthLoadGoodAddress(uint8_t out[24]);
// Remembers `addr` (nothing when it equals what this run already wrote).
void GcAuthStoreGoodAddress(const uint8_t addr[24]);
// Whether an address written at `written` is still good at `now`.
int  GcAuthGoodAddressUsable(uint32_t now, uint32_t written);

// The 16-byte machine identifier, computed once per process: the stored
// GUID when the computer name's hash matches or it has been renewed three
// times already; otherwise a new GUID (16 zero bytes when none can be made).
const uint8_t* GcLoadMachineId();

// Forgets what this run cached (tests).
void GcAuthFilesResetForTest();
