// A stand-in for the operating system's input-method service: keyboard
// layouts, input contexts and their association with windows, a composition
// with its attributes, clauses and cursor, a candidate list, the open and
// conversion state, the IME's file, version and private context data, and
// the messages an input method sends its window. Nothing on this system
// provides those services, so the stand-in models them for the game's
// input-method clients: tests drive it directly, and the window layer's
// text-editing events (an input method running under SDL) drive it through
// PlatImeFeedEditing and PlatImeFeedCommit.
//
// Messages go to the sink set with PlatImeSetSink at once (as the window
// system sends them), in its numbers (WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_NOTIFY, ...).
// Everything runs on the window's thread.
#pragma once
#include <cstddef>
#include <cstdint>

typedef void (*PlatImeSink)(uint32_t window, uint32_t message, uint32_t wParam, uint32_t lParam);

// Starts the stand-in afresh: no contexts, no composition, layout 0x04090409,
// every window owning a context of its own from its first use. The sink
// stays.
void PlatImeReset();
void PlatImeSetSink(PlatImeSink sink);

// Keyboard layout, the IME's file and version, and what the IME exports.
void     PlatImeSetLayout(uint32_t layout);
uint32_t PlatImeGetLayout();
// `versionInfoBytes` is the size of the file's version resource (0: none).
void     PlatImeSetImeFile(const char* fileName, uint32_t major, uint32_t minor, uint32_t versionLs,
                           uint32_t versionInfoBytes);
void     PlatImeSetReadingExport(uint32_t present);
// The reading string the export answers.
void     PlatImeSetReading(const char16_t* text, uint32_t count, uint32_t errorIndex, uint32_t vertical);
// A registry value of the current user (the IME's settings).
void     PlatImeSetUserValue(const char* key, const char* name, const uint8_t* data, uint32_t bytes);
// The key state word: bit 15 while down, bit 0 while toggled on.
void     PlatImeSetKeyState(uint32_t virtualKey, uint32_t state);
void     PlatImeSetWindowStyle(uint32_t window, uint32_t style);

// Contexts.
uint32_t PlatImeGetContext(uint32_t window);  // the context associated with the window
uint32_t PlatImeReleaseContext(uint32_t window, uint32_t context);
uint32_t PlatImeAssociateContext(uint32_t window, uint32_t context);  // the previous one
uint32_t PlatImeCreateContext();
uint32_t PlatImeDestroyContext(uint32_t context);
void     PlatImeSetOpen(uint32_t context, uint32_t open, uint32_t conversion);
uint32_t PlatImeGetOpenStatus(uint32_t context);
uint32_t PlatImeGetConversionStatus(uint32_t context, uint32_t* conversion, uint32_t* sentence);
// The composition-string query: index GCS_*, answers the bytes copied (or
// needed with no buffer), negative when the index has nothing.
int32_t  PlatImeGetCompositionString(uint32_t context, uint32_t index, void* buffer, uint32_t bytes);
// The candidate list in the window system's layout {size, style, count,
// selection, page start, page size, offsets[count]} then the strings; the
// bytes copied or needed.
uint32_t PlatImeGetCandidateList(uint32_t context, uint32_t index, void* buffer, uint32_t bytes);
uint32_t PlatImeNotify(uint32_t context, uint32_t action, uint32_t index, uint32_t value);
uint32_t PlatImeGetImeFileName(uint32_t layout, char* buffer, uint32_t bytes);
uint32_t PlatImeGetVirtualKey(uint32_t window);
uint32_t PlatImeGetKeyState(uint32_t virtualKey);
uint32_t PlatImeGetWindowStyle(uint32_t window);
uint32_t PlatImeGetFileVersionInfoSize(const char* fileName);
uint32_t PlatImeGetFileVersion(const char* fileName, uint32_t* ms, uint32_t* ls);
uint32_t PlatImeHasReadingExport(const char* fileName);
uint32_t PlatImeGetReadingString(uint32_t context, uint32_t count, char16_t* buffer, int32_t* errorIndex,
                                 uint32_t* vertical, uint32_t* maxLength);
uint32_t PlatImeShowReadingWindow(uint32_t context, uint32_t show);
uint32_t PlatImeShownReadingWindow();  // what the last PlatImeShowReadingWindow asked (1 before any)
uint32_t PlatImeReadUserValue(const char* key, const char* name, uint8_t* buffer, uint32_t bytes);

// The input context's bytes (a context record whose word at byte 292 names
// its private block) and the memory blocks of the IME, by handle.
const uint8_t* PlatImeLockContext(uint32_t context, uint32_t* bytes);
uint32_t       PlatImeUnlockContext(uint32_t context);
uint32_t       PlatImeBlockSize(uint32_t block);
const uint8_t* PlatImeLockBlock(uint32_t block);
uint32_t       PlatImeUnlockBlock(uint32_t block);
// Gives the context a context record of `bytes` bytes naming `privateBlock`
// at byte 292, and makes blocks (their handles count from 0x1000).
void           PlatImeSetContextRecord(uint32_t context, uint32_t bytes, uint32_t privateBlock);
uint32_t       PlatImeMakeBlock(const uint8_t* data, uint32_t bytes);

// The language bar.
uint32_t PlatImeHideToolbar();  // bit 0: it was hidden
void     PlatImeRestoreToolbar(uint32_t kept);
uint32_t PlatImeToolbarHidden();
uint32_t PlatImeDisableTextFrameService(uint32_t thread);

// Pressed keys the input method takes: a key-down of this virtual key
// reports VK_PROCESSKEY and PlatImeGetVirtualKey answers it.
void PlatImeSetProcessedKey(uint32_t virtualKey);

// Typing, on the context associated with the window (none: nothing
// happens, as with the input method switched off). A composition of
// `count` units with one attribute byte per unit and clause starts (the
// list ends with the text's length); messages follow as the input method
// sends them.
void PlatImeCompose(uint32_t window, const char16_t* text, uint32_t count, uint32_t cursor,
                    const uint8_t* attributes, const uint32_t* clauses, uint32_t clauseCount);
// The candidate list of the composition opens (or changes when open).
void PlatImeShowCandidates(uint32_t window, const char16_t* const* strings, uint32_t count, uint32_t pageSize,
                           uint32_t selection);
// The composition becomes the result (the selected candidate while a list
// is open).
void PlatImeCommit(uint32_t window);
// A key-down the game synthesises: Page Down (0x22) and Page Up (0x21)
// move the open candidate list by a page.
void PlatImeKeyDown(uint32_t virtualKey);

// The window layer's text-editing events: the composition shown (UTF-8,
// with the caret at `cursor` code points), and text committed.
void PlatImeFeedEditing(uint32_t window, const char* utf8, int32_t cursor);
void PlatImeFeedCommit(uint32_t window, const char* utf8);
// An emptied composition (an empty editing text) stays open until the next
// feed: a commit ends it with its result, more text goes on composing. Any
// other event of the window (a key the input method passed on, a button,
// the focus going) settles it first: the composition is cancelled.
void PlatImeFeedSettle(uint32_t window);
// 1 while the input method composes on the window's context.
uint32_t PlatImeComposing(uint32_t window);
// UTF-8 as UTF-16 units (malformed sequences dropped: stray or missing
// continuation bytes, overlong forms, surrogate halves, past U+10FFFF), cut
// at `max` but never inside a surrogate pair; the count written.
uint32_t PlatImeUtf8ToUtf16(const char* utf8, char16_t* out, uint32_t max);
