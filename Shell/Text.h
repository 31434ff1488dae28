// The text system: every visible text is addressed by a numeric text id.
// Code that shows something builds an encoded string (a zero-terminated run
// of 16-bit words naming text ids with typed parameters) and hands it to a
// decode, which loads the strings of the current language from the string
// files, substitutes the parameters, resolves nested strings and applies the
// grammar fix-ups. The server sends text in the same form; such text must
// pass TextIsValid before it is used.
//
// Everything acts on the text state of the current event context (context
// slot 6) and runs on that context's thread only.
#pragma once
#include <cstdint>

template <class T> struct Array;

// Encoded-string words.
using TextWord = uint16_t;

enum : uint32_t {
    TEXT_ID_COUNT = 100298,  // ids 0..100297 exist in the string tables
    TEXT_ID_NONE  = 100298,  // "no text": a field holding it shows nothing
    TEXT_ID_EMPTY = 1,       // the empty text: a part of a composed text that shows nothing
    TEXT_ID_BLANK = 3,       // the blank a field shows with nothing to name (an unknown agent, no profession)
    TEXT_LANGUAGE_ROWS = 18,
    TEXT_FILES_PER_LANGUAGE = 99,
    TEXT_STRINGS_PER_FILE = 1024,
};

enum : TextWord {
    TERM_FINAL        = 0,
    TERM_INTERMEDIATE = 1,
    CONCAT_STRING     = 2,
    CONCAT_LITERAL    = 3,
    STRING_CHAR_FIRST = 10,
    WORD_VALUE_BASE   = 0x100,
    WORD_VALUE_RANGE  = 0x7F00,
    WORD_BIT_MORE     = 0x8000,
};

// Parameter kinds of the ...Args operations, each followed by its operand:
// 1..6 a number (uint32_t), 7..9 a literal (const char16_t*, zero-terminated),
// 10..12 a segment (const TextWord*, a complete encoded string), 13..15 a
// reference number that TextReplaceParams turns into a segment or literal.
// The list ends with kind 0.
enum : uint32_t {
    TEXT_PARAM_END = 0,
    TEXT_PARAM_NUM1 = 1, TEXT_PARAM_NUM2, TEXT_PARAM_NUM3, TEXT_PARAM_NUM4, TEXT_PARAM_NUM5, TEXT_PARAM_NUM6,
    TEXT_PARAM_STR1 = 7, TEXT_PARAM_STR2, TEXT_PARAM_STR3,
    TEXT_PARAM_SEG1 = 10, TEXT_PARAM_SEG2, TEXT_PARAM_SEG3,
    TEXT_PARAM_REF1 = 13, TEXT_PARAM_REF2, TEXT_PARAM_REF3,
};

// Decode completion: (user value, finished text, valid only during the call).
using TextDecodeProc = void (*)(uintptr_t user, const char16_t* text);
// Parameter replacement: a reference value -> an encoded string, or null.
using TextReplaceProc = const TextWord* (*)(uint32_t value);
// String-file request: asks the downloader for one archive file id.
using TextFileRequestProc = void (*)(uint32_t fileId);

// ---------------------------------------------------------------- building
// Results live in per-frame scratch buffers until the next
// TextFreeTempBuffers of the same context.
const TextWord* TextEncodeId(uint32_t id);
const TextWord* TextEncodeIdArgs(uint32_t id, ...);
const TextWord* TextEncodeWordsArgs(const TextWord* idWords, ...);
const TextWord* TextConcatId(const TextWord* text, uint32_t id);
const TextWord* TextConcatIdArgs(const TextWord* text, uint32_t id, ...);
const TextWord* TextConcat(const TextWord* a, const TextWord* b);
const TextWord* TextReplaceParams(const TextWord* text, uint32_t kindLo, uint32_t kindHi, TextReplaceProc callback);

// Building into a growing array of the caller; each returns the array's data.
const TextWord* TextEncodeToArray(Array<TextWord>* array, uint32_t id);
const TextWord* TextEncodeToArrayArgs(Array<TextWord>* array, uint32_t id, ...);
const TextWord* TextAppendToArray(Array<TextWord>* array, uint32_t id);
const TextWord* TextAppendToArrayArgs(Array<TextWord>* array, uint32_t id, ...);
const TextWord* TextAppendStringToArray(Array<TextWord>* array, const TextWord* text);

// ---------------------------------------------------------------- state
// 1 when `text` is a complete, well-formed encoded string whose text ids the
// string tables can hold; never asserts.
int      TextIsValid(const TextWord* text);
void*    TextDecodeAsync(const TextWord* text, TextDecodeProc callback, uintptr_t user);
void     TextCancelDecode(TextDecodeProc callback, uintptr_t user);
void     TextFreeTempBuffers();
void     TextUpdate(uint32_t elapsedMs);
void     TextSetLanguage(uint32_t language);
uint32_t TextGetLanguage();
void     TextSetGender(uint32_t gender);
void     TextSetCacheCallback(TextFileRequestProc callback, uint32_t stringsPerFile);
// The text of an id that its string file holds empty, or null: a language's
// texts the program carries itself. Null turns it off.
using TextFallbackProc = const char16_t* (*)(uint32_t language, uint32_t id);
void     TextSetFallback(TextFallbackProc fallback);
void     TextSetLanguageFiles(uint32_t language, uint32_t count, const char16_t* const* names);
void     TextSetEncryptedIds(uint32_t bitCount, const uint32_t* bits);
