// Inside the text system: the per-context state, the parser, the string
// cache, the decoder and the grammar fix-ups share these declarations.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "Base/rtl/Array.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/List.h"
#include "Shell/Text.h"

struct HandleRecord;

inline bool TextIsParam(TextWord w) { return w >= 0x101 && w <= 0x10F; }
inline bool TextIsParamSegment(TextWord w) { return w >= 0x10A && w <= 0x10C; }
inline bool TextIsParamLiteral(TextWord w) { return w >= 0x107 && w <= 0x109; }
inline bool TextIsParamNumeric(TextWord w) { return (w >= 0x101 && w <= 0x106) || (w >= 0x10D && w <= 0x10F); }

// Deepest nesting of segments a string may use: the parser recurses once
// per level, so text from outside cannot exhaust the stack.
constexpr uint32_t TEXT_MAX_DEPTH = 64;
// Ids beyond every language's files (99 files of 1024 strings).
constexpr uint32_t TEXT_ID_LIMIT = TEXT_FILES_PER_LANGUAGE * TEXT_STRINGS_PER_FILE;

// Appends one word; the common case without growth stays inline.
inline void TextPush(Array<TextWord>* a, uint32_t w) {
    if (a->count < a->capacity) a->data[a->count++] = (TextWord)w;
    else ArrayAdd(a, (TextWord)w);
}

// ---------------------------------------------------------------- buffers
struct TextBuffer {
    Array<TextWord> words{128};
    ListLink        link;
};
using TextBufferList = TList<TextBuffer, &TextBuffer::link>;

// ---------------------------------------------------------------- cache
struct TextRequest;

struct TextFileEntry {
    uint32_t        requested = 0;
    uint32_t        elapsed = 0;       // ms accumulated since loading began
    const char16_t* name = nullptr;    // not owned
    HandleRecord*   file = nullptr;
    uint32_t        language = 0;
    uint32_t        firstId = 0;
    uint32_t        endId = 0;
    uint32_t        invalid = 0;       // the file was found damaged once
    ListLink        loadingLink;
};

struct TextStringEntry {
    HashLink              hashLink;    // first: the hash keys on the string id
    uint32_t              id = 0;
    uint32_t              language = 0;
    Array<TextRequest*>   waiting{64};
    uint8_t*              record = nullptr;  // private copy, null while loading
    uint32_t              lastUse = 0;
    ListLink              readyLink;
};

struct TextCache {
    TextFileRequestProc                                     callback = nullptr;
    TextFallbackProc                                        fallback = nullptr;
    TList<TextStringEntry, &TextStringEntry::readyLink>     ready;
    Hash                                                    strings;
    Array<TextFileEntry*>                                   rows[TEXT_LANGUAGE_ROWS];
    TList<TextFileEntry, &TextFileEntry::loadingLink>       loading;
    uint32_t                                                stringsPerFile = 0;
    uint32_t                                                total = 0;
    uint32_t                                                updating = 0;
    // The ids a decode asked for and the data holds no text for, each
    // reported once (keyed by language row and id).
    std::unordered_set<uint64_t>                            missing;
};

// ---------------------------------------------------------------- decoding
// The strings of a decode step, by id: arrived from the cache and already
// substituted into none of the request's pieces.
using TextArrivals = std::unordered_map<uint32_t, std::u16string>;

struct TextRequest {
    TextDecodeProc  callback = nullptr;
    uintptr_t       user = 0;
    uint32_t        current = 0;
    Array<TextWord> buffers[2] = {Array<TextWord>(128), Array<TextWord>(128)};
    uint32_t        language = 0;
    uint32_t        pending = 0;
    uint32_t        gender = 0;
    HashLink        hashLink;
    ListLink        link;
    // The strings of the step that have arrived, and the key of each id of
    // the current buffer (read once per step, when the first string comes).
    TextArrivals                           arrived;
    std::unordered_map<uint32_t, uint64_t> keys;
    bool                                   keysRead = false;
};

struct TextFixupItem {
    const TextWord* start;
    const TextWord* end;   // the item's last unit
    uint32_t        cls;
    const struct TextFixupRule* rule;
};

// ---------------------------------------------------------------- context
struct TextContext {
    uint32_t       usedCount = 0;
    TextBufferList used;
    uint32_t       freeCount = 0;
    TextBufferList freeList;

    const TextWord* parseStart = nullptr;
    const TextWord* parseTerm = nullptr;
    uint32_t        substId = 0;
    const char16_t* substText = nullptr;

    TextCache cache;

    Array<uint8_t>  deciphered{256};
    Array<uint32_t> ids{64};
    Array<char16_t> decoded{128};

    TList<TextRequest, &TextRequest::link> active;
    TList<TextRequest, &TextRequest::link> freeRequests;
    Hash                                   requests;

    Array<TextFixupItem> fixupItems{16};

    uint32_t gender = 0;
    uint32_t language = 0;

    uint32_t        encBitCount = 0;
    const uint32_t* encBits = nullptr;
};

TextContext* TextGetContext();

// ---------------------------------------------------------------- buffers
Array<TextWord>* TextBufferGet(TextContext* c);
void             TextBufferFreeAll(TextContext* c);
void             TextBufferDestroyAll(TextContext* c);

// ---------------------------------------------------------------- encoding
void TextAppendValue(Array<TextWord>* out, uint32_t value);
// Appends a text piece with its (kind, operand) list to `out`, which holds
// nothing or a complete string, and terminates it.
void TextAppendPieceV(TextContext* c, Array<TextWord>* out, uint32_t id, va_list args);
void TextAppendWordsPieceV(Array<TextWord>* out, const TextWord* idWords, va_list args);
uint32_t TextLength(const TextWord* text);  // words before the final 0

// ---------------------------------------------------------------- parser
// The end of a whole string (one past its final 0); null when it is not
// well formed (assertMode 0) or after the dump and assertion (assertMode 1).
const TextWord* TextParseValidate(TextContext* c, const TextWord* data, const TextWord* term, int assertMode);
void TextParseCollectIds(TextContext* c, const TextWord* data, const TextWord* term, Array<uint32_t>* ids);
void TextParseFindKey(TextContext* c, const TextWord* data, const TextWord* term, uint32_t id, uint64_t* key);
// The key of every id in one walk: per id the key TextParseFindKey gives.
void TextParseCollectKeys(TextContext* c, const TextWord* data, const TextWord* term,
                          std::unordered_map<uint32_t, uint64_t>* keys);
void TextParseResolve(TextContext* c, const TextWord* data, const TextWord* term, uint32_t id, const char16_t* text,
                      Array<TextWord>* out, Array<uint32_t>* ids);
// The same for every arrived id in one walk (arrived is not empty).
void TextParseResolveAll(TextContext* c, const TextWord* data, const TextWord* term, const TextArrivals& arrived,
                         Array<TextWord>* out, Array<uint32_t>* ids);
// 1 when the replacement produced a well-formed string.
int  TextParseReplace(TextContext* c, const TextWord* data, const TextWord* term, uint32_t kindLo, uint32_t kindHi,
                      TextReplaceProc callback, Array<TextWord>* out);
// Whether every text id of a well-formed string lies in the tables and in
// the files of the current language.
int  TextIdsInTables(TextContext* c, const TextWord* data, const TextWord* term);
void TextParseDump(TextContext* c);

// ---------------------------------------------------------------- cache
void TextCacheInit(TextCache* cache);
void TextCacheDestroy(TextCache* cache);
void TextCacheRequest(TextContext* c, uint32_t language, uint32_t id, TextRequest* request);
void TextCacheUpdate(TextContext* c, uint32_t elapsedMs);
// Whether the row of `language` holds a file for `id`.
int  TextCacheHoldsId(TextContext* c, uint32_t language, uint32_t id);
// Decodes a string record into c->decoded (zero-terminated); returns its data.
const char16_t* TextDecodeRecord(TextContext* c, uint64_t key, const uint8_t* record);
// The character of string-record codes 1..31.
extern const char16_t kTextCodeChars[31];

// ---------------------------------------------------------------- decoding
void TextRequestArrive(TextContext* c, TextRequest* request, uint32_t id, const uint8_t* record);
void TextDecodeDestroy(TextContext* c);

// ---------------------------------------------------------------- fix-ups
void TextFixupRun(TextContext* c, Array<TextWord>* output, const char16_t* text, uint32_t language, uint32_t gender);

// ---------------------------------------------------------------- rule table
struct TextFixupRule {
    uint32_t language;  // 0..5, or 18 for every language
    uint32_t cls;       // 0..6
    uint32_t key;       // StrHashI of the tag's name
    uint32_t position;  // 0 after a word, 1 at a word start, 2 either
};
constexpr uint32_t TEXT_FIXUP_ANY_LANGUAGE = 18;
constexpr uint32_t TEXT_FIXUP_RULE_COUNT = 59;
extern const TextFixupRule TextFixupRules[TEXT_FIXUP_RULE_COUNT];
const TextFixupRule* TextFixupFindRule(uint32_t key, uint32_t language, uint32_t position);

// For tests: the state of the current context.
TextContext* TextTestContext();
