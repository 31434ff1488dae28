// Posting of the login layer's application messages and the builders of the
// records whose layout is more than a copy.
#include "Client/Net/GcAppMsg.h"
#include "Shell/Evt.h"

#include <atomic>
#include <initializer_list>
#include <cstring>

namespace {
// Sends coded records to one event context and packs or unpacks those with variable length. Posts
// go through GcAppPost, which reads the atomic target. The builders rely on GcTextCopy to cut,
// terminate and zero-fill each text.
std::atomic<EvtContext*> s_target{nullptr};
}

void GcAppSetTarget(EvtContext* context) { s_target = context; }

uint32_t GcAppPost(uint32_t code, const void* data, uint32_t size, uint32_t key) {
    // Read once, so the test and the post use the same context even if the target changes in
    // between.
    EvtContext* c = s_target;
    return c ? EvtPostEvent(c, key, code, data, size) : 0;
}

uint32_t GcAppPostU32(uint32_t code, uint32_t value) { return GcAppPost(code, &value, 4); }

// A null src gives an all-zero field. With 4 units, "abcdef" becomes "abc" and a terminator.
void GcTextCopy(char16_t* dest, uint32_t units, const char16_t* src) {
    uint32_t n = 0;
    if (src)
        while (n + 1 < units && src[n]) ++n;
    // A high surrogate whose low half does not fit is left out.
    if (n && n + 1 == units && src[n] && src[n - 1] >= 0xD800 && src[n - 1] < 0xDC00) --n;
    if (n) std::memcpy(dest, src, n * 2);
    std::memset(dest + n, 0, (units - n) * 2);
}

uint32_t GcAppBuildNamedText(uint32_t value, const char16_t* name, const char16_t* text, uint8_t* out) {
    std::memcpy(out, &value, 4);
    char16_t field[20];
    GcTextCopy(field, 20, name);
    std::memcpy(out + 4, field, 40);
    uint32_t n = 0;
    if (text)
        while (n < 256 && text[n]) ++n;
    if (n) std::memcpy(out + 44, text, n * 2);
    std::memset(out + 44 + n * 2, 0, 4);  // terminator and one more zero unit
    // For a 3-unit text this is 54: 4 for the value, 40 for the name, 6 for the text and 4 zero
    // bytes.
    return 46 + 2 * n + 2;
}

uint32_t GcAppBuildTwoTexts(uint32_t value1, uint32_t value2, const char16_t* text1, const char16_t* text2,
                            uint8_t* out) {
    std::memcpy(out, &value1, 4);
    std::memcpy(out + 4, &value2, 4);
    uint32_t at = 8;
    for (const char16_t* t : {text1, text2}) {
        char16_t field[512];
        GcTextCopy(field, 512, t);
        uint32_t n = 0;
        while (field[n]) ++n;
        std::memcpy(out + at, field, 2 * (n + 1));
        // Texts "ab" and "" end at 8 + 6 + 2 = 16 bytes.
        at += 2 * (n + 1);
    }
    return at;
}

int GcAppReadTwoTexts(const void* payload, uint32_t size, GcTwoTexts* out) {
    std::memset(out, 0, sizeof *out);
    const auto* p = static_cast<const uint8_t*>(payload);
    // Twelve bytes is the least possible: two values and two bare terminators.
    if (!p || size < 12 || size % 2) return 0;
    std::memcpy(&out->value1, p, 4);
    std::memcpy(&out->value2, p + 4, 4);
    uint32_t at = 8;
    for (char16_t* field : {out->text1, out->text2}) {
        uint32_t n = 0;
        for (;; ++n) {
            // Checked before each read and store, so an unterminated text fails here. The record
            // may then be partly filled.
            if (at + 2 * n + 2 > size || n == 512) return 0;
            char16_t c;
            std::memcpy(&c, p + at + 2 * n, 2);
            if (!c) break;
            field[n] = c;
        }
        at += 2 * (n + 1);
    }
    // Leftover bytes after the second terminator also make the payload invalid.
    return at == size ? 1 : 0;
}

uint32_t GcAppPostTwoTexts(uint32_t value1, uint32_t value2, const char16_t* text1, const char16_t* text2) {
    uint8_t out[GC_APP_TWO_TEXTS_MAX];
    return GcAppPost(GC_APP_TWO_TEXTS, out, GcAppBuildTwoTexts(value1, value2, text1, text2, out));
}

int GcStoreListAddRow(GcStoreList* list, uint32_t id, const uint8_t v1[16], const uint8_t v2[16],
                      const uint8_t v3[16], const char16_t* text) {
    const uint32_t r = list->rows;
    if (r >= 128) return 0;
    list->id[r] = id;
    const uint8_t* v[3] = {v1, v2, v3};
    // Bytes 4 to 7 of v2 for row 5 land in column[1][1][5].
    for (int t = 0; t < 3; ++t)
        for (int w = 0; w < 4; ++w) std::memcpy(&list->column[t][w][r], v[t] + 4 * w, 4);
    // Every row overwrites this field, so it ends up with the text of the last row added.
    GcTextCopy(list->lastText, 16, text);
    list->rows = r + 1;
    return 1;
}
