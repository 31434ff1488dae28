// The chat filter: words of the filter file the login layer keeps in the
// archive (entry CT_CHAT_FILTER_FILE_ID) replaced in chat texts.
//
// The file is a UTF-16 profile text (U+FEFF first): section "Words" holds the
// words filtered in modes 1 to 3, section "Strict" those filtered in modes
// 2 and 3 as well; each key is a word, its value the replacement (an empty
// value: as many '*' as the word has characters). Words match whole (not
// inside a longer word of letters or digits), without regard to the case of
// A-Z. Mode 0 filters nothing.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"

enum : uint32_t {
    CT_CHAT_FILTER_FILE_ID = 10,     // the login layer's GC_AUTH_CHAT_FILTER_ID
    CT_CHAT_FILTER_MAX_WORD = 64,    // longer words and replacements are skipped (logged)
    CT_CHAT_FILTER_MAX_WORDS = 4096, // further words are skipped (logged)
};

// Filters the zero-terminated text held in the array in place (it may grow
// or shrink); an empty array stays empty.
void CtFilterText(Array<char16_t>* text, uint32_t mode);
// Makes the array hold the `length` characters of text and a terminating
// zero (the form the filter and the chat log's rebuild work on; the text
// may hold zeros of its own, as a name list does).
void CtTextAssign(Array<char16_t>* out, const char16_t* text, uint32_t length);
// Reads the filter file again (the chat log's opening does it too): a
// missing file filters nothing; a malformed one is logged and refused, and
// the words read before stay.
void CtChatFilterReload();
// Test seam: parse this profile text in place of the file (null: the file).
void CtChatFilterSetText(const char16_t* text, uint32_t units);
