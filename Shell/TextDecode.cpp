// Decoding: an encoded string becomes the text a control shows once every
// string it names has arrived from the cache, nested strings resolved from
// the inside out, parameters substituted and the grammar fix-ups applied.
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"
#include "Shell/TextInt.h"

#include <initializer_list>
#include <new>

namespace {

const char kSource[] = "TextDecode";

uint32_t KeyOf(TextDecodeProc callback, uintptr_t user) {
    const uintptr_t k = reinterpret_cast<uintptr_t>(callback) ^ user;
    return (uint32_t)k ^ (uint32_t)((uint64_t)k >> 32);
}

void Release(TextContext* c, TextRequest* r) {
    if (ListLinkIsLinked(&r->hashLink.elementLink)) HashRemove(&c->requests, r);
    c->active.Unlink(r);
    c->freeRequests.PushBack(r);
}

const TextWord* Validate(TextContext* c, const Array<TextWord>& words, int line) {
    const TextWord* end = TextParseValidate(c, words.data, words.data + words.count, 1);
    ASSERT_AT(end, kSource, line);
    return end;
}

void RequestIds(TextContext* c, TextRequest* r) {
    for (uint32_t i = 0; i < c->ids.count; ++i) {
        ++r->pending;
        TextCacheRequest(c, r->language, c->ids.data[i], r);
    }
    ArrayTruncate(&c->ids, 0);
}

void LogInvalid(const TextWord* units, uint32_t count) {
    LogMsg(LOG_LEVEL_ERROR, u"Invalid string:");
    char16_t line[8 * 5 + 1];
    uint32_t n = 0;
    for (uint32_t i = 0; i < count; ++i) {
        StrPrintf(line + n * 5, 6, u"%04x ", units[i]);
        if (++n == 8) {
            LogMsg(LOG_LEVEL_ERROR, u"%s", line);
            n = 0;
        }
    }
    if (n) LogMsg(LOG_LEVEL_ERROR, u"%s", line);
}

// Substitutes every string of the step into the text in one rewrite, and
// requests the strings of the pieces that became resolvable.
void ResolveArrived(TextContext* c, TextRequest* r) {
    const Array<TextWord>& source = r->buffers[r->current];
    r->current ^= 1;
    Array<TextWord>* dest = &r->buffers[r->current];
    ArrayTruncate(dest, 0);
    ASSERT_AT(c->ids.count == 0, kSource, 175);
    TextParseResolveAll(c, source.data, source.data + source.count, r->arrived, dest, &c->ids);
    Validate(c, *dest, 180);
    r->arrived.clear();
    r->keysRead = false;
}

void Finish(TextContext* c, TextRequest* r) {
    ASSERT_AT(r->pending > 0, kSource, 37);
    if (--r->pending) return;
    // The strings of a step are substituted together once the last of them
    // has come: rewriting the text once per string would cost time growing
    // with the square of its pieces.
    if (!r->arrived.empty()) {
        ResolveArrived(c, r);
        if (c->ids.count) {
            r->pending = 1;  // held while the next step's strings are asked for
            RequestIds(c, r);
            TextCacheUpdate(c, 0);
            Finish(c, r);
            return;
        }
    }
    const Array<TextWord>& source = r->buffers[r->current];
    r->current ^= 1;
    Array<TextWord>* out = &r->buffers[r->current];
    ArrayTruncate(out, 0);
    TextFixupRun(c, out, reinterpret_cast<const char16_t*>(source.data), r->language, r->gender);
    ASSERT_AT(out->count != 0, kSource, 48);
    ASSERT_AT(out->data[out->count - 1] == 0, kSource, 49);
    for (uint32_t i = 0; i + 1 < out->count; ++i) {
        const TextWord u = out->data[i];
        if (u < 10 || (u > 10 && u < 32)) {
            LogInvalid(out->data, out->count - 1);
            ArrayTruncate(out, 0);
            ArrayAdd(out, (TextWord)0);
            break;
        }
    }
    // Unhashed before the callback runs: a cancel from inside the callback
    // then finds nothing, and the request cannot be handed out again before
    // it is released below.
    if (ListLinkIsLinked(&r->hashLink.elementLink)) HashRemove(&c->requests, r);
    if (r->callback) r->callback(r->user, reinterpret_cast<const char16_t*>(out->data));
    Release(c, r);
}

void Start(TextContext* c, TextRequest* r, const TextWord* text) {
    ASSERT_AT(r->pending == 0, kSource, 201);
    r->current = 0;
    const uint32_t n = TextLength(text) + 1;
    ArrayTruncate(&r->buffers[0], 0);
    TextWord* dst = ArrayAppend(&r->buffers[0], n);
    for (uint32_t i = 0; i < n; ++i) dst[i] = text[i];
    ArrayTruncate(&r->buffers[1], 0);
    r->language = c->language;
    r->gender = c->gender;
    r->arrived.clear();
    r->keysRead = false;
    // The copy is the string TextDecodeAsync has just validated.
    r->pending = 1;
    ASSERT_AT(c->ids.count == 0, kSource, 218);
    TextParseCollectIds(c, r->buffers[0].data, r->buffers[0].data + r->buffers[0].count, &c->ids);
    ASSERT_AT(c->ids.count != 0, kSource, 220);
    RequestIds(c, r);
    TextCacheUpdate(c, 0);
    Finish(c, r);
}

}  // namespace

void TextRequestArrive(TextContext* c, TextRequest* r, uint32_t id, const uint8_t* record) {
    // The current buffer was validated when it was written (at the start or
    // by the previous step) and does not change until the step's last
    // string has come; its keys are read once for the whole step.
    const Array<TextWord>& source = r->buffers[r->current];
    if (!r->keysRead) {
        r->keys.clear();
        TextParseCollectKeys(c, source.data, source.data + source.count, &r->keys);
        r->keysRead = true;
    }
    // An id asked for twice (two pieces became resolvable at once) arrives
    // twice; one substitution serves every piece of it.
    if (!r->arrived.count(id)) {
        const auto key = r->keys.find(id);
        r->arrived.emplace(id, TextDecodeRecord(c, key != r->keys.end() ? key->second : 0, record));
    }
    Finish(c, r);
}

void* TextDecodeAsync(const TextWord* text, TextDecodeProc callback, uintptr_t user) {
    TextContext* c = TextGetContext();
    ASSERT_AT(text != nullptr, "TextApi", 580);
    ASSERT_AT(callback != nullptr, "TextApi", 581);
    ASSERT_AT((text[0] & ~WORD_BIT_MORE) >= WORD_VALUE_BASE, "TextApi", 585);
    const uint32_t n = TextLength(text) + 1;
    ASSERT_AT(TextParseValidate(c, text, text + n, 1), "TextApi", 588);

    TextRequest* r = c->freeRequests.Head();
    if (r) c->freeRequests.Unlink(r);
    else r = new (MemAlloc(sizeof(TextRequest), 0, kSource, 260)) TextRequest;
    c->active.PushBack(r);
    r->callback = callback;
    r->user = user;
    HashAdd(&c->requests, r, KeyOf(callback, user));
    Start(c, r, text);
    return r;
}

void TextCancelDecode(TextDecodeProc callback, uintptr_t user) {
    TextContext* c = TextGetContext();
    const uint32_t key = KeyOf(callback, user);
    for (;;) {
        TextRequest* r = HashFind<TextRequest>(&c->requests, key, [&](TextRequest* q) {
            return q->callback == callback && q->user == user;
        });
        if (!r) return;
        HashRemove(&c->requests, r);
        ASSERT_AT(!ListLinkIsLinked(&r->hashLink.elementLink), "TextCancel", 28);
        r->callback = nullptr;
        r->user = 0;
        if (r->pending == 0) Release(c, r);
    }
}

void TextDecodeDestroy(TextContext* c) {
    ASSERT_AT(HashCount(&c->requests) == 0, "textint", 280);
    for (auto* list : {&c->active, &c->freeRequests}) {
        while (TextRequest* r = list->Head()) {
            list->Unlink(r);
            r->~TextRequest();
            MemFree(r);
        }
    }
    HashDestroy(&c->requests);
}
