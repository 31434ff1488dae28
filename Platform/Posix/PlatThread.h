// POSIX threads, events, sleeping and the thread-local last error: the
// platform primitives the execution layer and the OS layer build on.
#pragma once
#include <cstdint>

// A wait without a time limit.
enum : uint32_t { PLAT_WAIT_INFINITE = 0xFFFFFFFFu };

// Thread-local last error, holding the Windows error numbers that the error
// mapping of the execution layer expects.
enum : uint32_t {
    PLAT_ERROR_SUCCESS          = 0,
    PLAT_ERROR_FILE_NOT_FOUND   = 2,
    PLAT_ERROR_PATH_NOT_FOUND   = 3,
    PLAT_ERROR_TOO_MANY_FILES   = 4,
    PLAT_ERROR_ACCESS_DENIED    = 5,
    PLAT_ERROR_INVALID_HANDLE   = 6,
    PLAT_ERROR_NOT_ENOUGH_MEMORY = 8,
    PLAT_ERROR_SHARING_VIOLATION = 32,
    PLAT_ERROR_HANDLE_EOF       = 38,
    PLAT_ERROR_BAD_NETPATH      = 53,
    PLAT_ERROR_BAD_NET_NAME     = 67,
    PLAT_ERROR_FILE_EXISTS      = 80,
    PLAT_ERROR_INVALID_PARAMETER = 87,
    PLAT_ERROR_DISK_FULL        = 112,
    PLAT_ERROR_INVALID_NAME     = 123,
    PLAT_ERROR_DIR_NOT_EMPTY    = 145,
    PLAT_ERROR_ALREADY_EXISTS   = 183,
    PLAT_ERROR_FILENAME_EXCED_RANGE = 206,
    PLAT_ERROR_NETWORK_UNREACHABLE = 1231,
    PLAT_ERROR_HOST_UNREACHABLE = 1232,
    // Socket errors.
    PLAT_WSAEINTR         = 10004,
    PLAT_WSAEBADF         = 10009,
    PLAT_WSAEACCES        = 10013,
    PLAT_WSAEFAULT        = 10014,
    PLAT_WSAEINVAL        = 10022,
    PLAT_WSAEMFILE        = 10024,
    PLAT_WSAEWOULDBLOCK   = 10035,
    PLAT_WSAEINPROGRESS   = 10036,
    PLAT_WSAEALREADY      = 10037,
    PLAT_WSAENOTSOCK      = 10038,
    PLAT_WSAEMSGSIZE      = 10040,
    PLAT_WSAEAFNOSUPPORT  = 10047,
    PLAT_WSAEADDRINUSE    = 10048,
    PLAT_WSAEADDRNOTAVAIL = 10049,
    PLAT_WSAENETDOWN      = 10050,
    PLAT_WSAENETUNREACH   = 10051,
    PLAT_WSAENETRESET     = 10052,
    PLAT_WSAECONNABORTED  = 10053,
    PLAT_WSAECONNRESET    = 10054,
    PLAT_WSAENOBUFS       = 10055,
    PLAT_WSAEISCONN       = 10056,
    PLAT_WSAENOTCONN      = 10057,
    PLAT_WSAESHUTDOWN     = 10058,
    PLAT_WSAETIMEDOUT     = 10060,
    PLAT_WSAECONNREFUSED  = 10061,
    PLAT_WSAEHOSTUNREACH  = 10065,
    PLAT_WSAHOST_NOT_FOUND = 11001,
    PLAT_WSATRY_AGAIN     = 11002,
    PLAT_WSANO_DATA       = 11004,
};

uint32_t PlatGetLastError();
void     PlatSetLastError(uint32_t error);
// The Windows number of an errno value from a file or a socket call.
uint32_t PlatFileError(int err);
uint32_t PlatSocketError(int err);
// Stores PlatFileError(errno) as the last error and returns it.
uint32_t PlatSetLastErrorFromErrno();

// Threads. The entry runs on a new thread named (at most 15 bytes of) name.
struct PlatThread;
PlatThread* PlatThreadStart(void (*entry)(void*), void* arg, const char* name);
// Waits up to timeoutMs (0xFFFFFFFF = no limit); true when the thread ended.
bool        PlatThreadJoin(PlatThread* thread, uint32_t timeoutMs);
// Frees the handle; a thread not yet joined is detached.
void        PlatThreadClose(PlatThread* thread);
int32_t     PlatThreadId();
// The pthread_t behind a handle.
uint64_t    PlatThreadNative(PlatThread* thread);

// Events: manual or auto reset, on a mutex and a condition variable.
struct PlatEvent;
PlatEvent* PlatEventCreate(bool manualReset, bool initialState);
void       PlatEventDestroy(PlatEvent* event);
void       PlatEventSet(PlatEvent* event);
void       PlatEventReset(PlatEvent* event);
// true when signalled within timeoutMs (0xFFFFFFFF = no limit; 0 = test only).
bool       PlatEventWait(PlatEvent* event, uint32_t timeoutMs);
// Threads blocked in PlatEventWait on the event because it was not set: a
// test waits for this rather than for time to pass.
uint32_t   PlatEventWaiterCount(PlatEvent* event);
// Blocks until exactly `count` threads wait on the event, at most timeoutMs;
// true when they do.
bool       PlatEventWaitForWaiters(PlatEvent* event, uint32_t count, uint32_t timeoutMs);

void       PlatSleep(uint32_t ms);
