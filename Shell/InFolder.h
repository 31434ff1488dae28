// Where the program installs itself: the default folder, the test that a
// folder can be made and written, and the rule that keeps a folder the
// player chooses inside the user's home folder.
#pragma once
#include <cstdint>

// The default install folder (at most size units): the recorded install
// path's folder, else the executable's own folder unless the executable is
// a setup program ("VySetup", "VySetupFull"), else the first of the user's
// documents folder and the home folder, joined with the product folder
// name, that passes InFolderTest (folders the test made are removed again).
void     InFolderGetDefault(uint32_t size, char16_t* out);
// 0, or the system's error code: 3 for an empty path. Makes outFull the full
// form of path, creates the folder with its parents and a write-test file
// "_temp$.dat" inside (removed again), then copies the full form to path.
uint32_t InFolderTest(uint32_t size, char16_t* path, char16_t* outFull);
// 1 when the folder can take the installation; else 0 after a message box
// (OK only, caption installer string 4, owned by `owner`): the folder cannot
// be made or written (installer string 4 or 5, the system's text and the
// code), or its volume has less than 3600 MB free (installer string 13).
// Folders the test made are removed again.
uint32_t InFolderCheck(uintptr_t owner, uint32_t size, char16_t* path);
// Tests: stands in for the free space of a folder's volume (null restores).
void     InFolderSetFreeSpaceCall(uint64_t (*freeSpace)(const char16_t* folder));
// A folder the player chose, kept inside the home folder: 1 with the full
// path in out when `chosen` (relative to home, or absolute) names a folder
// at or below home; 0 when it holds ".." or "." parts, control characters or
// a backslash, when a part that exists is a symbolic link or no folder, or
// when it lies outside home. Nothing is created.
uint32_t InFolderInHome(const char16_t* home, const char16_t* chosen, uint32_t size, char16_t* out);
