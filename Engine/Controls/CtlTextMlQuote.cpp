/*
 * Appends a tag carrying the counted length, then the text itself, after dropping the markup's old
 * terminator, which would otherwise end the string before the tag.
 */
#include "Engine/Controls/CtlTextMlQuote.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/Str.h"

void CtlTextMlAppendQuoted(Array<char16_t>* markup, const char16_t* text, uint32_t length) {
    ASSERT(markup && text);
    uint32_t n = 0;
    while (n < length && text[n]) ++n;
    if (markup->count && markup->data[markup->count - 1] == 0) ArrayTruncate(markup, markup->count - 1);
    // The longest tag, "<quote=4294967295>", is 18 characters, so it fits with its terminator.
    char16_t tag[24];
    const int tagLength = StrPrintf(tag, 24, u"<quote=%u>", n);
    char16_t* out = ArrayAppend(markup, uint32_t(tagLength) + n + 1);
    for (int i = 0; i < tagLength; ++i) out[i] = tag[i];
    for (uint32_t i = 0; i < n; ++i) out[tagLength + i] = text[i];
    out[tagLength + n] = 0;
}
