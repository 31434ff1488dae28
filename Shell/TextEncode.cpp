// Building encoded strings: text pieces with their parameters, appended to a
// scratch buffer or to an array of the caller.
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Shell/TextInt.h"

namespace {

// Writes encoded strings as pieces, each a text id followed by its parameters. Every append turns
// the old terminator into a join word, adds the new words and closes with a new final 0, so the
// string is complete again after each call. The scratch forms write to a buffer of the current
// context, while the array forms write to storage the caller owns. A pointer returned for an array
// can go stale once that array grows.
const char kSource[] = "TextEncode";

inline void Push(Array<TextWord>* out, uint32_t w) { TextPush(out, w); }

// Step 1 of every append: a string already in the array loses its final 0
// and gets a join word.
void BeginPiece(Array<TextWord>* out) {
    // The first piece has nothing before it to join.
    if (!out->count) return;
    ASSERT_AT(out->data[out->count - 1] == TERM_FINAL, kSource, 61);
    out->data[out->count - 1] = CONCAT_STRING;
}

// Closes a piece. The assertion on the last word catches a piece to which nothing was added after
// the join word, as well as one that is already terminated.
void Finish(Array<TextWord>* out) {
    ASSERT_AT(out->count != 0, kSource, 140);
    const TextWord last = out->data[out->count - 1];
    ASSERT_AT(last != TERM_FINAL && last != CONCAT_STRING && last != CONCAT_LITERAL, kSource, 141);
    Push(out, TERM_FINAL);
}

// Reads kind and operand pairs until kind 0. Without that end marker the loop would read past the
// caller's arguments, and each operand must have the type its kind implies.
void AppendParams(Array<TextWord>* out, va_list args) {
    for (;;) {
        const uint32_t kind = va_arg(args, uint32_t);
        if (kind == TEXT_PARAM_END) break;
        ASSERT_AT(kind <= TEXT_PARAM_REF3, kSource, 98);
        // The kind is shifted by 0x100 to stay clear of the control words: kind 7 is written as
        // 0x107.
        Push(out, 0x100 + kind);
        if (kind >= TEXT_PARAM_STR1 && kind <= TEXT_PARAM_STR3) {
            const char16_t* s = va_arg(args, const char16_t*);
            ASSERT_AT(s != nullptr, kSource, 104);
            // A word below the first character word would end the literal
            // (or the string) where the decoder does not expect it: such a
            // character from outside shows as the replacement character.
            for (; *s; ++s) {
                // Brackets and backslashes are stored with a backslash in front, so the literal
                // "a]" becomes a, \, ], followed by the closing word 1.
                if (*s == u'[' || *s == u'\\' || *s == u']') Push(out, u'\\');
                Push(out, *s < STRING_CHAR_FIRST ? u'\uFFFD' : *s);
            }
            Push(out, TERM_INTERMEDIATE);
        } else if (kind >= TEXT_PARAM_SEG1 && kind <= TEXT_PARAM_SEG3) {
            const TextWord* s = va_arg(args, const TextWord*);
            ASSERT_AT(s != nullptr, kSource, 112);
            // The segment's own final 0 is left out, since it would end the outer string; the word
            // 1 closes the segment instead.
            for (; *s; ++s) Push(out, *s);
            Push(out, TERM_INTERMEDIATE);
        } else {
            // Plain numbers (kinds 1 to 6) and reference numbers (13 to 15) share the same value
            // encoding.
            TextAppendValue(out, va_arg(args, uint32_t));
        }
    }
}

// Copies one value as given in words: every word but the last carries bit 15.
const TextWord* CopyValueWords(Array<TextWord>* out, const TextWord* w) {
    for (;;) {
        ASSERT_AT((*w & ~WORD_BIT_MORE) >= WORD_VALUE_BASE, kSource, 170);
        Push(out, *w);
        if (!(*w++ & WORD_BIT_MORE)) return w;
    }
}

}  // namespace

// Counts the words before the final 0; callers that copy or parse the terminator too add 1.
uint32_t TextLength(const TextWord* text) {
    uint32_t n = 0;
    while (text[n]) ++n;
    return n;
}

// Writes a number in base 0x7F00, highest digit first. Each digit is raised by 0x100 so it cannot
// look like a control word, and all but the last carry bit 15. For example, 40000 is 1 * 32512 +
// 7488 and becomes 0x8101, 0x1E40. A 32-bit value needs at most three words.
void TextAppendValue(Array<TextWord>* out, uint32_t v) {
    if (v >= WORD_VALUE_RANGE) {
        uint64_t p = WORD_VALUE_RANGE;
        while (v / p > WORD_VALUE_RANGE - 1) p *= WORD_VALUE_RANGE;
        for (; p >= WORD_VALUE_RANGE; p /= WORD_VALUE_RANGE)
            Push(out, WORD_BIT_MORE + WORD_VALUE_BASE + (uint32_t)((v / p) % WORD_VALUE_RANGE));
    }
    Push(out, WORD_VALUE_BASE + v % WORD_VALUE_RANGE);
}

void TextAppendPieceV(TextContext* c, Array<TextWord>* out, uint32_t id, va_list args) {
    BeginPiece(out);
    // Without a set, or for an id beyond its count, the id is written as given. Id 70 is looked up
    // as bit 6 of word 2. A marked id is logged and replaced by id 0, but its parameters are still
    // appended.
    if (c->encBits && id < c->encBitCount && (c->encBits[id / 32] >> (id % 32) & 1)) {
        LogMsg(LOG_LEVEL_ERROR, u"Text: Encoding encrypted string (%u). Check this string's security field.", id);
        id = 0;
    }
    TextAppendValue(out, id);
    AppendParams(out, args);
    Finish(out);
}

void TextAppendWordsPieceV(Array<TextWord>* out, const TextWord* idWords, va_list args) {
    ASSERT_AT(idWords != nullptr, kSource, 160);
    BeginPiece(out);
    const TextWord* w = CopyValueWords(out, idWords);
    // A second value is copied only if its first word has bit 15 set. The word after the id is
    // read in either case, so idWords needs a terminator or another word there.
    if (*w & WORD_BIT_MORE) CopyValueWords(out, w);
    AppendParams(out, args);
    Finish(out);
}

// ---------------------------------------------------------------- scratch forms
const TextWord* TextEncodeId(uint32_t id) { return TextEncodeIdArgs(id, TEXT_PARAM_END); }

const TextWord* TextEncodeIdArgs(uint32_t id, ...) {
    TextContext* c = TextGetContext();
    Array<TextWord>* out = TextBufferGet(c);
    va_list args;
    va_start(args, id);
    TextAppendPieceV(c, out, id, args);
    va_end(args);
    return out->data;
}

const TextWord* TextEncodeWordsArgs(const TextWord* idWords, ...) {
    TextContext* c = TextGetContext();
    Array<TextWord>* out = TextBufferGet(c);
    va_list args;
    va_start(args, idWords);
    TextAppendWordsPieceV(out, idWords, args);
    va_end(args);
    return out->data;
}

const TextWord* TextConcatId(const TextWord* text, uint32_t id) { return TextConcatIdArgs(text, id, TEXT_PARAM_END); }

namespace {
// A copy of `text` (nothing when it is empty) in a fresh scratch buffer.
Array<TextWord>* CopyForConcat(TextContext* c, const TextWord* text) {
    Array<TextWord>* out = TextBufferGet(c);
    if (text && text[0]) {
        const uint32_t n = TextLength(text) + 1;
        TextParseValidate(c, text, text + n, 1);
        TextWord* dst = ArrayAppend(out, n);
        for (uint32_t i = 0; i < n; ++i) dst[i] = text[i];
    }
    return out;
}
}  // namespace

// A null or empty text adds no join word, so the result is the new piece alone.
const TextWord* TextConcatIdArgs(const TextWord* text, uint32_t id, ...) {
    TextContext* c = TextGetContext();
    Array<TextWord>* out = CopyForConcat(c, text);
    va_list args;
    va_start(args, id);
    TextAppendPieceV(c, out, id, args);
    va_end(args);
    TextParseValidate(c, out->data, out->data + out->count, 1);
    return out->data;
}

// Joins two complete strings: 0x105, 0 and 0x106, 0 give 0x105, 2, 0x106, 0. The first may be null
// or empty, the second may not.
const TextWord* TextConcat(const TextWord* a, const TextWord* b) {
    TextContext* c = TextGetContext();
    ASSERT_AT(b != nullptr, "TextApi", 402);
    ASSERT_AT(b[0] != TERM_FINAL, "TextApi", 403);
    const uint32_t nb = TextLength(b);
    TextParseValidate(c, b, b + nb + 1, 1);
    Array<TextWord>* out = CopyForConcat(c, a);
    BeginPiece(out);
    // Only the words before b's final 0 are copied, because Finish writes the terminator.
    TextWord* dst = ArrayAppend(out, nb);
    for (uint32_t i = 0; i < nb; ++i) dst[i] = b[i];
    Finish(out);
    TextParseValidate(c, out->data, out->data + out->count, 1);
    return out->data;
}

const TextWord* TextReplaceParams(const TextWord* text, uint32_t kindLo, uint32_t kindHi, TextReplaceProc callback) {
    TextContext* c = TextGetContext();
    ASSERT_AT(text != nullptr && callback != nullptr, "TextApi", 440);
    Array<TextWord>* out = TextBufferGet(c);
    uint32_t n = 0;
    while (text[n]) ++n;
    // When replacement fails, any partial output is dropped and the result is text id 0 alone, the
    // words 0x100, 0, so the caller still gets a terminated string.
    if (!TextParseReplace(c, text, text + n + 1, kindLo, kindHi, callback, out)) {
        ArrayTruncate(out, 0);
        TextAppendValue(out, 0);
        Push(out, TERM_FINAL);
    }
    return out->data;
}

// ---------------------------------------------------------------- array forms
const TextWord* TextEncodeToArray(Array<TextWord>* array, uint32_t id) {
    return TextEncodeToArrayArgs(array, id, TEXT_PARAM_END);
}

const TextWord* TextEncodeToArrayArgs(Array<TextWord>* array, uint32_t id, ...) {
    // The old contents go before the parameters are read, so no string parameter may point into
    // this array.
    ArrayTruncate(array, 0);
    va_list args;
    va_start(args, id);
    TextAppendPieceV(TextGetContext(), array, id, args);
    va_end(args);
    return array->data;
}

const TextWord* TextAppendToArray(Array<TextWord>* array, uint32_t id) {
    return TextAppendToArrayArgs(array, id, TEXT_PARAM_END);
}

// On an empty array this gives the same string as TextEncodeToArrayArgs; otherwise the piece is
// joined to what is there.
const TextWord* TextAppendToArrayArgs(Array<TextWord>* array, uint32_t id, ...) {
    va_list args;
    va_start(args, id);
    TextAppendPieceV(TextGetContext(), array, id, args);
    va_end(args);
    return array->data;
}

// The text must not lie in the array itself, since growing the array can move its storage before
// the copy.
const TextWord* TextAppendStringToArray(Array<TextWord>* array, const TextWord* text) {
    ASSERT_AT(text != nullptr && text[0] != TERM_FINAL, kSource, 230);
    const uint32_t n = TextLength(text);
    BeginPiece(array);
    TextWord* dst = ArrayAppend(array, n);
    for (uint32_t i = 0; i < n; ++i) dst[i] = text[i];
    Finish(array);
    return array->data;
}
