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
