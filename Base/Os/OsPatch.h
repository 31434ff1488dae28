// Replacing the running executable with a new image, in two hops, so that
// the file of a running process is never written in place:
//   1. the process holding the new image writes it beside the executable as
//      ".tmp", starts that file with its own arguments and exits;
//   2. the ".tmp" process copies itself over the executable's name (the old
//      file keeps a numbered side name as well), starts it and exits;
//   3. the executable empties the ".tmp" file, deletes the side files and
//      goes on.
// Every step holds the patch lock "CV-Mutex-OsPatch" (a lock file in the
// user's runtime folder), so two copies never patch at once; a holder that
// dies releases it.
#pragma once
#include <cstdint>

void OsPatchApply(const void* image, uint32_t size, const char16_t* targetPath, const char16_t* asImage);
// 1: start-up may go on (the lock is released); 0: this process has started
// the real executable and must exit now.
int  OsPatchCleanup();
// Writes a whole file under its name (never into the old file): the bytes go
// to "<name>.new" beside it, owner-only, flushed, and that file then takes
// the name in one rename, so a crash at any moment leaves the old file or
// the whole new one under the name. 1 on success. retryMs is kept for
// callers: nothing here holds a file busy.
int  OsPatch(const char16_t* path, const void* bytes, uint32_t size, uint32_t retryMs);
// Starts the executable at path with this process's arguments, and
// "-image" after them when asImage is not null; non-zero when started.
int  OsPatchRun(const char16_t* path, const char16_t* asImage);

void OsPatchLock();
void OsPatchUnlock();
// Side names: path with its extension replaced by ".%03u" of n (0..999).
void OsPatchSideName(char16_t* out, uint32_t n, const char16_t* path, uint32_t index);
