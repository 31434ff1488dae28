// The text system's per-context state (context slot 6) and its public
// entry points for language, gender, the enciphered-id set, validation of
// text from outside and the per-frame steps.
#include "Base/Exe/ExeTime.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Prop.h"
#include "Shell/TextInt.h"

#include <new>

namespace {

// Each public call fetches the current context's state through TextGetContext and works on that
// state alone, so a language set in one context does not reach another. Two callbacks registered
// for the slot build the state and tear it down with its context. A decode copies language and
// gender when it starts, so a later change affects only later decodes.
const char kSource[] = "TextApi";
constexpr uint32_t kTextSlot = 6;

template <class T, class M>
uint32_t MemberOffset(M T::*member) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&(static_cast<T*>(nullptr)->*member)));
}

void* TextContextCreate() {
    auto* c = new (MemAlloc(sizeof(TextContext), 0, kSource, 40)) TextContext;
    TextCacheInit(&c->cache);
    HashInit(&c->requests, MemberOffset(&TextRequest::hashLink), 8);
    return c;
}

// Decodes still in the request hash must be finished or cancelled before this runs:
// TextDecodeDestroy asserts that the hash is empty.
void TextContextDestroy(void* value) {
    auto* c = static_cast<TextContext*>(value);
    TextDecodeDestroy(c);
    TextCacheDestroy(&c->cache);
    TextBufferDestroyAll(c);
    c->~TextContext();
    MemFree(c);
}

const int kSlotRegistered = [] {
    PropRegisterCreate(kTextSlot, TextContextCreate);
    PropRegisterDestroy(kTextSlot, TextContextDestroy);
    return 1;
}();

}  // namespace

TextContext* TextGetContext() {
    (void)kSlotRegistered;
    auto* c = static_cast<TextContext*>(PropGetSlot(kTextSlot));
    if (!c) {
        // The process-wide block (no event context current) gets its state
        // on first use; it goes with the block at exit.
        ASSERT_AT(ExeGetContext() != PROP_BLOCK_BARRED, kSource, 60);
        c = static_cast<TextContext*>(TextContextCreate());
        PropSetSlot(kTextSlot, c);
    }
    return c;
}

TextContext* TextTestContext() { return TextGetContext(); }

int TextIsValid(const TextWord* text) {
    // An empty string fails here, as does one starting with a control word; 0x8100 passes because
    // bit 15 is masked off before the comparison with 0x100.
    if (!text || (text[0] & ~WORD_BIT_MORE) < WORD_VALUE_BASE) return 0;
    TextContext* c = TextGetContext();
    const TextWord* term = text + TextLength(text) + 1;
    // The parse must end exactly one past the final 0.
    if (TextParseValidate(c, text, term, 0) != term) return 0;
    return TextIdsInTables(c, text, term);
}

void TextFreeTempBuffers() { TextBufferFreeAll(TextGetContext()); }

void TextUpdate(uint32_t elapsedMs) { TextCacheUpdate(TextGetContext(), elapsedMs); }

void TextSetLanguage(uint32_t language) {
    ASSERT_AT(language < TEXT_LANGUAGE_ROWS, kSource, 505);
    TextGetContext()->language = language;
}

uint32_t TextGetLanguage() { return TextGetContext()->language; }

void TextSetGender(uint32_t gender) {
    ASSERT_AT(gender <= 1, kSource, 515);
    TextGetContext()->gender = gender;
}

// Keeps the pointer, so the bits must outlive their use by this context. A later call may pass
// other bits but must repeat the first non-zero count.
void TextSetEncryptedIds(uint32_t bitCount, const uint32_t* bits) {
    TextContext* c = TextGetContext();
    ASSERT_AT(bits != nullptr, kSource, 530);
    if (c->encBitCount && c->encBitCount != bitCount) EdAssertFail("bitCount == context->encBitCount", kSource, 533);
    c->encBitCount = bitCount;
    c->encBits = bits;
}
