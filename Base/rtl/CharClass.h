// Classification of single UTF-16 characters for validating what players
// type: script ranges, letters, ASCII case folding and the CJK flag byte.
#pragma once
#include <cstdint>

template <class T> struct Array;

int32_t  CharGetScriptRange(char16_t c);  // 0..16, or -1 outside every range
// First and last character of script range 0..16 (a caller error otherwise).
void     CharGetScriptRangeBounds(int32_t range, char16_t* first, char16_t* last);
int      CharIsLetter(char16_t c);
char16_t CharToUpperAscii(char16_t c);
char16_t CharToLowerAscii(char16_t c);
// Flag byte of an ideograph U+4E00..U+9FA5 (0 for other characters); bit 4
// marks ideographs allowed in character names.
uint8_t  CharGetCjkClass(char16_t c);

uint32_t ClipboardGetText(Array<char16_t>* text);
int      ClipboardSetText(const char16_t* text);
