// What the archive copy needs from inside the file layer.
#pragma once
#include "Base/Exe/ExeFile.h"

void ExeFileLockEnter();
void ExeFileLockLeave();
// With the lock held: waits (releasing it) until the pending bytes are below the limit.
void ExeFileWaitPendingLimit();
// With the lock held: copies the stored bytes of (fileId, key) of source,
// trailer included and unexpanded, to (toId, key) of destination. Returns
// false when the source has no such stream or its bytes failed their CRC.
bool ExeFileCopyStream(ArchiveFile* source, ArchiveFile* destination, uint32_t fileId, uint8_t key, uint32_t toId);

// The compressor of stream writes (null restores the real one); tests put a
// faulty one here to see that a block that does not expand back is not kept.
using ExeFileCompressProc = void (*)(void* output, uint32_t* outSize, const void* input, uint32_t size);
void ExeFileSetCompressor(ExeFileCompressProc proc);

// Called (with the file layer's lock held, so it must not call the file
// layer) when a delete starts to wait for the last transfers of a file its
// owners have closed; tests hold the disk thread and let it go from here.
using ExeFileWaitHook = void (*)(const char16_t* path);
void ExeFileSetWaitHook(ExeFileWaitHook hook);
