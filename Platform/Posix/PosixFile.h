// POSIX binding of disk files (hook slots 6 to 14, 16 and 17). Requests run as
// worker tasks; one file's requests run one at a time in queue order.
#pragma once
#include <cstdint>
#include "Base/Exe/ExeIo.h"

void*        PosixAlloc(uint32_t size);
void         PosixFree(void* block);
ExeDiskFile* PosixDiskOpen(const char16_t* path, DiskDoneProc owner, uint32_t* outError, uint32_t flags,
                           uintptr_t userWord, uint64_t* outSize, uint64_t* outTime);
ExeDiskFile* PosixDiskOpenEx(const char16_t* path, DiskDoneProc owner, uint32_t* outError,
                             uint32_t openFlags, uint32_t mode, uintptr_t userWord, uint64_t* outSize,
                             uint64_t* outTime);
void         PosixDiskRelease(ExeDiskFile* file, uint64_t truncate);
uint32_t     PosixDiskRead(ExeDiskFile* file, void* buffer, uint64_t offset, uint32_t size, uint32_t flags,
                           uintptr_t context);
uint32_t     PosixDiskWrite(ExeDiskFile* file, const void* buffer, uint64_t offset, uint32_t size,
                            uint32_t flags, uintptr_t context);
uint32_t     PosixDiskFlush(ExeDiskFile* file, uint32_t notify, uint64_t truncate, uintptr_t context);
uint32_t     PosixDiskMark(ExeDiskFile* file, uint32_t notify, uintptr_t context);
void         PosixDiskSetTime(ExeDiskFile* file, uint64_t fileTime);
