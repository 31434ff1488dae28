// Screenshots: what is on screen saved as a numbered picture, vy001.jpg to
// vy999.jpg (".bmp" with the command-line flag `bmp` or when the JPEG cannot
// be written), in the "Screens" folder of the user's files. A shot is begun
// (interface and pointer hidden) and taken on the frame system's next
// finished frame, so that the picture shows the hiding; the outcome is
// announced on chat channel 10.
//
// Files are created new: an existing file of the name, or a link planted
// in its place, is never written through.
#pragma once
#include <cstdint>

enum : uint32_t {
    UI_SCREEN_CHAT_CHANNEL = 10,
    UI_SCREEN_TEXT_SAVED = 1862,   // {kind 7: the path}
    UI_SCREEN_TEXT_FAILED = 1863,
    UI_SCREEN_PATH_UNITS = 260,
};

// Starts a shot unless one is pending; with `hideInterface` the UI's input
// and the agent views are switched off for it.
void     UiScreenBegin(uint32_t hideInterface);
// Takes the pending shot (frame message 68) and undoes what the begin did.
void     UiScreenTake();
uint32_t UiScreenIsPending();
// The next free file name: 1 with the path in `path` (260 units), else 0.
uint32_t UiScreenMakeFileName(char16_t* path);
// Reads the default device's picture back and writes it to `path` (or to
// the path with ".bmp"): 1 when a file was written.
uint32_t UiScreenSave(const char16_t* path);
