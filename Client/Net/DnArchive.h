// The local data archive beside the executable: opened once at start-up
// (with a progress window while a damaged archive is repaired), kept open
// behind an open count, and filled from install discs: the archives of one
// or more disc folders copied into it, disc by disc, with a progress window
// and a prompt for the next disc.
#pragma once
#include <cstdint>

struct ArchiveFile;
class DnDlg;

// 1 ok, 0 quit. Raises the open count; opens only on the first call with
// `open` set.
uint32_t     DnArchiveOpen(uint32_t open);
void         DnArchiveClose();
ArchiveFile* DnArchiveGetFileSystem();
uint32_t     DnArchiveIsOpen();
// 1 done or nothing to do, 0 cancelled.
uint32_t     DnArchiveInstallFromDisc();

// The percentage the disc install shows: `done` of `total` bytes copied
// from a disc holding `discBytes` of `allBytes`, after `before` bytes of
// the earlier discs.
uint32_t DnArchiveInstallPercent(uint64_t done, uint64_t total, uint64_t discBytes, uint64_t before,
                                 uint64_t allBytes);
// The repair bar's value (1/4096) of a scan at `done` of `total`.
uint32_t DnArchiveRepairValue(uint32_t done, uint32_t total);
// The name of disc n's archive ("Vy.dat", "Vy2.dat", ...).
void     DnArchiveDiscName(uint32_t disc, char16_t* out, uint32_t n);

// Tests: called each time the insert-disc prompt is up (with the disc
// number); the hook may change the disc folder and press the prompt's OK.
using DnDiscPromptHook = void (*)(DnDlg* window, uint32_t disc);
void DnArchiveSetDiscPromptHook(DnDiscPromptHook hook);
