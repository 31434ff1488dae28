// Quoting outside text for the markup text control: a name, chat line or
// server string joined into markup is wrapped in a "<quote=n>" tag of its own
// length, so that any '<' in it shows literally instead of opening a tag.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"

// Appends "<quote=n>" and the first `length` characters of text (up to its
// terminator when length is 0xFFFFFFFF) to a zero-terminated string held in
// the array (an empty array is an empty string); the result is terminated.
void CtlTextMlAppendQuoted(Array<char16_t>* markup, const char16_t* text, uint32_t length = 0xFFFFFFFFu);
