// The platform hook table: 30 operations, filled once at start-up, through
// which the portable execution layer reaches its platform binding.
#pragma once
#include <cstdint>
#include "Base/Exe/ExeIo.h"
#include "Base/Exe/ExeSocket.h"

struct ExeHookTable {
    void (*requestExit)();                                   // 0
    void (*waitExit)();                                      // 1
    void (*poolStart)();                                     // 2
    void (*poolStop)(uint32_t timeoutMs);                    // 3
    void (*sleep)(uint32_t ms);                              // 4
    void (*notImplemented)();                                // 5
    void* (*alloc)(uint32_t size);                           // 6
    void (*free)(void* block);                               // 7
    ExeDiskFile* (*diskOpen)(const char16_t* path, DiskDoneProc owner, uint32_t* outError,
                             uint32_t flags, uintptr_t userWord, uint64_t* outSize,
                             uint64_t* outTime);             // 8
    // Native open: POSIX open flags and mode in place of access, share,
    // creation and attribute values.
    ExeDiskFile* (*diskOpenEx)(const char16_t* path, DiskDoneProc owner, uint32_t* outError,
                               uint32_t openFlags, uint32_t mode, uintptr_t userWord,
                               uint64_t* outSize, uint64_t* outTime);  // 9
    void (*diskRelease)(ExeDiskFile* file, uint64_t truncate);        // 10
    uint32_t (*diskRead)(ExeDiskFile* file, void* buffer, uint64_t offset, uint32_t size,
                         uint32_t flags, uintptr_t context);          // 11
    uint32_t (*diskWrite)(ExeDiskFile* file, const void* buffer, uint64_t offset,
                          uint32_t size, uint32_t flags, uintptr_t context);  // 12
    uint32_t (*diskFlush)(ExeDiskFile* file, uint32_t notify, uint64_t truncate,
                          uintptr_t context);                         // 13
    uint32_t (*returnsOne)();                                         // 14
    uint32_t (*taskWait)(uint32_t serial, uint32_t timeoutMs);        // 15
    uint32_t (*diskMark)(ExeDiskFile* file, uint32_t notify, uintptr_t context);  // 16
    void (*diskSetTime)(ExeDiskFile* file, uint64_t fileTime);        // 17
    uint32_t (*socketConnect)(uint32_t* outId, const SockAddr* addr, SocketOwnerProc owner,
                              uint32_t connectContext, const void* initialData,
                              uint32_t initialLength, uint32_t sendBufferSize,
                              uint32_t recvBufferSize);               // 18
    void (*socketDisconnect)(SocketOwnerProc owner, uint32_t id);     // 19
    uint32_t (*socketSend)(SocketRecord* record, const void* data, uint32_t length);  // 20
    uint32_t (*socketSendNotify)(SocketRecord* record, const void* data, uint32_t length,
                                 uint32_t context);                   // 21
    void (*socketShutdown)(SocketRecord* record, uint32_t notify);    // 22
    void (*socketDestroy)(SocketRecord* record);                      // 23
    void (*socketNotifyProc)();                                       // 24
    // Runs the tick procedures again at once, also when the worker that ran
    // them last sleeps for the time they asked: a procedure's state changed
    // from outside (a context was scheduled, woken or posted to).
    void (*tickWake)();                                               // 25
    void (*socketSetNagle)(SocketRecord* record, uint32_t on);        // 26
    uint32_t (*returnsZero)(uintptr_t, uintptr_t, uintptr_t);         // 27
    void (*empty28)();                                                // 28
    void (*empty29)(uintptr_t);                                       // 29
};
static_assert(sizeof(ExeHookTable) == 30 * sizeof(void*), "the hook table has 30 slots");

// The table filled at start-up.
const ExeHookTable* ExeHooks();
