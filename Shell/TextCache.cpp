// The string cache: string files of each language row are read when a
// decode first needs one of their strings; each requested string's record
// stays in memory while it is in use and goes a minute after its last use.
#include "Base/Crypt/CptApi.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Shell/TextInt.h"

#include <cstdio>
#include <cstring>
#include <new>

// Characters of string-record codes 1 to 31, shared with the tools that
// write string files: the line feed, the space and the punctuation, digits
// and markup characters that texts of every script use, so that a packed
// record whose base serves its own script still carries them.
const char16_t kTextCodeChars[31] = {
    u'\n', u' ', u'!', u'"', u'%', u'&', u'\'', u'(', u')', u'+', u',', u'-', u'.', u'/', u'0', u'1',
    u'2',  u'3', u'4', u'5', u'6', u'7', u'8',  u'9', u':', u';', u'<', u'>', u'?', u'[', u']',
};

namespace {

const char kSource[] = "TextCache";
constexpr uint32_t kEvictAfterMs = 60000;
constexpr uint32_t kEvictPerStep = 128;
constexpr uint32_t kHeader = 6;

// The record every string of a damaged file, and every id outside the
// files, is answered with: an empty plain text.
const uint8_t kEmptyRecord[kHeader] = {6, 0, 0, 0, 16, 0};

uint32_t RecordSize(const uint8_t* r) { return (uint32_t)r[0] | (uint32_t)r[1] << 8; }

template <class T>
T* New() {
    return new (MemAlloc(sizeof(T), 0, kSource, 245)) T;
}
template <class T>
void Delete(T* p) {
    p->~T();
    MemFree(p);
}

TextStringEntry* FindString(TextCache* cache, uint32_t id, uint32_t language) {
    return HashFind<TextStringEntry>(&cache->strings, id,
                                     [&](TextStringEntry* e) { return e->id == id && e->language == language; });
}

void Touch(TextCache* cache, TextStringEntry* e) {
    e->lastUse = cache->total;
    ListUnlink(&cache->strings.elements, e);
    ListInsert(&cache->strings.elements, e, LIST_BEFORE, nullptr);
}

TextStringEntry* NewString(TextCache* cache, uint32_t id, uint32_t language, int line) {
    auto* e = new (MemAlloc(sizeof(TextStringEntry), 0, kSource, line)) TextStringEntry;
    e->id = id;
    e->language = language;
    e->lastUse = cache->total;
    HashAdd(&cache->strings, e, id);
    return e;
}

void SetRecord(TextStringEntry* e, const uint8_t* record) {
    const uint32_t size = RecordSize(record);
    ASSERT_AT(size != 0, kSource, 43);
    e->record = static_cast<uint8_t*>(MemAlloc(size, 0, kSource, 44));
    std::memcpy(e->record, record, size);
}

void FreeString(TextCache* cache, TextStringEntry* e) {
    HashRemove(&cache->strings, e);
    if (ListLinkIsLinked(&e->readyLink)) cache->ready.Unlink(e);
    if (e->record) MemFree(e->record);
    Delete(e);
}

void MakeReady(TextCache* cache, TextStringEntry* e) {
    if (!ListLinkIsLinked(&e->readyLink)) cache->ready.PushBack(e);
}

void Deliver(TextContext* c, TextStringEntry* e) {
    while (e->waiting.count) {
        TextRequest* r = ArrayPopBack(&e->waiting);
        TextRequestArrive(c, r, e->id, e->record);
    }
    if (ListLinkIsLinked(&e->readyLink)) c->cache.ready.Unlink(e);
}

void Store(TextCache* cache, uint32_t language, uint32_t id, const uint8_t* record) {
    TextStringEntry* e = FindString(cache, id, language);
    if (!e) {
        if (RecordSize(record) < 7) return;  // an empty text is not kept
        e = NewString(cache, id, language, 221);
    }
    Touch(cache, e);
    if (e->record) return;
    SetRecord(e, record);
}

// A string of a damaged file, or outside the files, is served as an empty
// text.
void AnswerEmpty(TextCache* cache, TextStringEntry* e) {
    if (!e->record) SetRecord(e, kEmptyRecord);
    MakeReady(cache, e);
}

// A text a decode asked for that its string file holds empty: the data
// lacks it, and the control shows nothing. Said once per id and language,
// in the log and on the terminal, where the data's maker sees it.
void ReportMissing(TextCache* cache, uint32_t language, uint32_t id) {
    if (!cache->missing.insert(uint64_t(language) << 32 | id).second) return;
    LogMsgA(LOG_LEVEL_ERROR, "Text: text id %u is missing from the data (language %u)", id, language);
    std::fprintf(stderr, "Vy: text id %u is missing from the data (language %u)\n", id, language);
}

// An empty text the program carries itself: its record in place of the
// empty one. False when there is none.
bool FallBack(TextCache* cache, uint32_t language, uint32_t id, TextStringEntry* e) {
    const char16_t* text = cache->fallback ? cache->fallback(language, id) : nullptr;
    if (!text || !*text) return false;
    uint32_t n = 0;
    while (text[n] && kHeader + 2 * (n + 1) <= 0xFFFF) ++n;
    Array<uint8_t> record(kHeader + 2 * n);
    uint8_t* r = ArrayAppend(&record, kHeader + 2 * n);
    const uint32_t size = kHeader + 2 * n;
    r[0] = uint8_t(size);
    r[1] = uint8_t(size >> 8);
    r[2] = r[3] = 0;  // plain UTF-16
    r[4] = 16;
    r[5] = 0;
    for (uint32_t i = 0; i < n; ++i) {
        r[kHeader + 2 * i] = uint8_t(text[i]);
        r[kHeader + 2 * i + 1] = uint8_t(text[i] >> 8);
    }
    MemFree(e->record);
    SetRecord(e, r);
    return true;
}

void LoadStep(TextContext* c, TextFileEntry* f, uint32_t elapsed) {
    TextCache* cache = &c->cache;
    const uint32_t old = f->elapsed;
    f->elapsed += elapsed;
    const uint32_t changed = f->elapsed ^ old;
    if (!(old == 0 || (old <= 256 && (changed & ~0x1Fu)) || (old > 256 && (changed & ~0x7Fu)))) return;

    const uint32_t fileId = FileIdFromName(f->name);
    if (fileId && !f->requested) {
        f->requested = 1;
        ASSERT_AT(cache->callback != nullptr, kSource, 208);
        cache->callback(fileId);
    }
    if (!f->file) {
        f->file = FileOpen(f->name, FILE_FLAG_READ, nullptr);
        if (!f->file) return;
    }
    if (!FileIsAvailable(f->file)) return;

    uint32_t size = 0;
    auto* content = static_cast<const uint8_t*>(FileReadAll(f->file, &size));
    uint32_t offset = 0;
    for (uint32_t id = f->firstId; id < f->endId; ++id) {
        const uint8_t* r = content ? content + offset : nullptr;
        const bool good = r && (uint64_t)offset + kHeader <= size && (uint64_t)offset + RecordSize(r) <= size &&
                          RecordSize(r) >= kHeader && r[4] >= 1 && r[4] <= 16;
        if (!good) {
            LogMsgA(LOG_LEVEL_ERROR, "Invalid text string file data at language %u string %u", f->language, id);
            f->invalid = 1;
            break;
        }
        Store(cache, f->language, id, r);
        offset += RecordSize(r);
    }
    if (content) FileFreeData(f->file, const_cast<uint8_t*>(content));
    HandleClose(f->file);
    f->file = nullptr;
    f->elapsed = 0;
    cache->loading.Unlink(f);

    for (uint32_t id = f->firstId; id < f->endId; ++id) {
        TextStringEntry* e = FindString(cache, id, f->language);
        if (!e) continue;
        if (!e->record) AnswerEmpty(cache, e);
        // The "no text" id, the empty text and the blank are empty on
        // purpose: a field holding one shows nothing.
        if (e->waiting.count && RecordSize(e->record) <= kHeader && id != TEXT_ID_NONE && id != TEXT_ID_EMPTY &&
            id != TEXT_ID_BLANK && !FallBack(cache, f->language, id, e))
            ReportMissing(cache, f->language, id);
        Deliver(c, e);
    }
}

}  // namespace

void TextCacheInit(TextCache* cache) {
    HashInit(&cache->strings, 0, 8);
}

void TextCacheDestroy(TextCache* cache) {
    while (auto* e = static_cast<TextStringEntry*>(HashFirst(&cache->strings))) FreeString(cache, e);
    while (TextFileEntry* f = cache->loading.Head()) cache->loading.Unlink(f);
    for (Array<TextFileEntry*>& row : cache->rows) {
        for (TextFileEntry* f : row) {
            if (f->file) HandleClose(f->file);
            Delete(f);
        }
        ArrayDestroy(&row);
    }
    HashDestroy(&cache->strings);
}

void TextSetCacheCallback(TextFileRequestProc callback, uint32_t stringsPerFile) {
    TextCache* cache = &TextGetContext()->cache;
    cache->callback = callback;
    cache->stringsPerFile = stringsPerFile;
}

void TextSetFallback(TextFallbackProc fallback) { TextGetContext()->cache.fallback = fallback; }

void TextSetLanguageFiles(uint32_t language, uint32_t count, const char16_t* const* names) {
    TextCache* cache = &TextGetContext()->cache;
    ASSERT_AT(language < TEXT_LANGUAGE_ROWS, kSource, 277);
    ASSERT_AT(cache->rows[language].count == 0, kSource, 278);
    ASSERT_AT(cache->stringsPerFile != 0, kSource, 279);
    ASSERT_AT(count <= TEXT_FILES_PER_LANGUAGE && names != nullptr, kSource, 280);
    for (uint32_t i = 0; i < count; ++i) {
        TextFileEntry* f = New<TextFileEntry>();
        f->name = names[i];
        f->language = language;
        f->firstId = i * cache->stringsPerFile;
        f->endId = (i + 1) * cache->stringsPerFile;
        ArrayAdd(&cache->rows[language], f);
    }
}

int TextCacheHoldsId(TextContext* c, uint32_t language, uint32_t id) {
    const TextCache* cache = &c->cache;
    if (language >= TEXT_LANGUAGE_ROWS || !cache->stringsPerFile || id >= TEXT_ID_LIMIT) return 0;
    return id / cache->stringsPerFile < cache->rows[language].count;
}

void TextCacheRequest(TextContext* c, uint32_t language, uint32_t id, TextRequest* request) {
    TextCache* cache = &c->cache;
    ASSERT_AT(language < TEXT_LANGUAGE_ROWS, kSource, 238);
    TextStringEntry* e = FindString(cache, id, language);
    if (!e) e = NewString(cache, id, language, 245);
    Touch(cache, e);
    ArrayAdd(&e->waiting, request);
    if (e->record) {
        MakeReady(cache, e);
        return;
    }
    if (!TextCacheHoldsId(c, language, id)) {
        // Text from outside may name an id that no file of this language
        // holds: it shows as no text.
        LogMsgA(LOG_LEVEL_ERROR, "Text: string %u is not in the files of language %u", id, language);
        AnswerEmpty(cache, e);
        return;
    }
    ASSERT_AT(cache->stringsPerFile != 0, kSource, 262);
    TextFileEntry* f = cache->rows[language][id / cache->stringsPerFile];
    if (f->invalid) {
        AnswerEmpty(cache, e);
        return;
    }
    if (ListLinkIsLinked(&f->loadingLink)) cache->loading.Unlink(f);
    cache->loading.PushBack(f);
}

void TextCacheUpdate(TextContext* c, uint32_t elapsedMs) {
    TextCache* cache = &c->cache;
    cache->total += elapsedMs;
    if (cache->updating) return;  // a decode started from a callback: the running step delivers
    cache->updating = 1;

    // Entries that are loading or still have waiting requests are passed
    // over, not a stop: a string whose file never arrives keeps no other
    // string in memory.
    uint32_t evicted = 0;
    for (auto* e = static_cast<TextStringEntry*>(HashFirst(&cache->strings)); e && evicted < kEvictPerStep;) {
        auto* next = static_cast<TextStringEntry*>(HashNext(&cache->strings, e));
        if (cache->total - e->lastUse <= kEvictAfterMs) break;
        if (e->record && !e->waiting.count) {
            FreeString(cache, e);
            ++evicted;
        }
        e = next;
    }

    for (TextFileEntry* f = cache->loading.Head(); f;) {
        TextFileEntry* next = cache->loading.Next(f);
        LoadStep(c, f, elapsedMs);
        f = next;
    }

    while (TextStringEntry* e = cache->ready.Head()) Deliver(c, e);
    cache->updating = 0;
}

const char16_t* TextDecodeRecord(TextContext* c, uint64_t key, const uint8_t* record) {
    const uint32_t size = RecordSize(record);
    ASSERT_AT(size >= kHeader, "TextDecode", 85);
    const uint32_t base = (uint32_t)record[2] | (uint32_t)record[3] << 8;
    const uint32_t bits = record[4];
    const uint32_t count = size - kHeader;
    // An enciphered payload is deciphered into the context's byte array;
    // a plain one is read where it lies.
    const uint8_t* bytes = record + kHeader;
    if (key) {
        Array<uint8_t>* deciphered = &c->deciphered;
        ArrayTruncate(deciphered, 0);
        uint8_t keyBytes[8];
        for (int i = 0; i < 8; ++i) keyBytes[i] = uint8_t(key >> (8 * i));
        Array<uint8_t> derived(20);
        CptKeyDerive(CPT_KIND_RC4, 8, keyBytes, &derived);
        Handle k = CptKeyCreate(CPT_KIND_RC4, derived.count, derived.data);
        CptKeyCrypt(k, deciphered, count, record + kHeader);
        HandleClose(k);
        std::memset(derived.data, 0, derived.count);
        bytes = deciphered->data;
    }

    Array<char16_t>* out = &c->decoded;
    ArrayTruncate(out, 0);
    if (base == 0 && bits == 16 && count % 2 == 0) {
        char16_t* dst = ArrayAppend(out, count / 2 + 1);
        for (uint32_t i = 0; i < count / 2; ++i)
            dst[i] = char16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
        dst[count / 2] = 0;
        return out->data;
    }
    ASSERT_AT(bits >= 1 && bits <= 16, "TextDecode", 100);
    const uint32_t units = count * 8 / bits + 1;
    char16_t* dst = ArrayAppend(out, units + 1);
    uint32_t acc = 0, have = 0, next = 0;
    for (uint32_t i = 0; i < units; ++i) {
        while (have < bits) {
            acc |= (uint32_t)(next < count ? bytes[next] : 0) << have;
            ++next;
            have += 8;
        }
        const uint32_t code = acc & ((1u << bits) - 1);
        acc >>= bits;
        have -= bits;
        if (code == 0) dst[i] = 0;
        else if (code < 32) dst[i] = kTextCodeChars[code - 1];
        else dst[i] = char16_t(base + code - 32);
    }
    dst[units] = 0;
    return out->data;
}
