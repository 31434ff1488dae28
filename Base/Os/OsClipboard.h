// Unicode clipboard text. Until the window layer provides the desktop's
// clipboard the text is kept within the process.
#pragma once
#include <cstdint>

template <class T> struct Array;

// Copies at most n - 1 units of the clipboard text into the empty array and
// terminates it; returns the array's count including the terminator.
uint32_t OsClipboardGetText(uint32_t n, Array<char16_t>* array);
// Replaces the clipboard text; 1 on success.
int      OsClipboardSetText(const char16_t* text);
