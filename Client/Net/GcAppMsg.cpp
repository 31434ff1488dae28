// Posting of the login layer's application messages and the builders of the
// records whose layout is more than a copy.
#include "Client/Net/GcAppMsg.h"
#include "Shell/Evt.h"

#include <atomic>
#include <cstring>

namespace {
std::atomic<EvtContext*> s_target{nullptr};
}

void GcAppSetTarget(EvtContext* context) { s_target = context; }
EvtContext* GcAppTarget() { return s_target; }

uint32_t GcAppPost(uint32_t code, const void* data, uint32_t size, uint32_t key) {
    EvtContext* c = s_target;
    return c ? EvtPostEvent(c, key, code, data, size) : 0;
}

uint32_t GcAppPostU32(uint32_t code, uint32_t value) { return GcAppPost(code, &value, 4); }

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
    return 46 + 2 * n + 2;
}

int GcStoreListAddRow(GcStoreList* list, uint32_t id, const uint8_t v1[16], const uint8_t v2[16],
                      const uint8_t v3[16], const char16_t* text) {
    const uint32_t r = list->rows;
    if (r >= 128) return 0;
    list->id[r] = id;
    const uint8_t* v[3] = {v1, v2, v3};
    for (int t = 0; t < 3; ++t)
        for (int w = 0; w < 4; ++w) std::memcpy(&list->column[t][w][r], v[t] + 4 * w, 4);
    GcTextCopy(list->lastText, 16, text);
    list->rows = r + 1;
    return 1;
}
