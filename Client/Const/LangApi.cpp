/*
 * Puts the selectable languages in order around the user's own language and answers lookups from
 * one fixed table of ids and name texts. The order of kNames is also the default order of the
 * list, and the first read builds the list if LangApiInit has not run.
 */
#include "Client/Const/LangApi.h"

#include <atomic>

#include "Base/Os/OsPath.h"
#include "Base/rtl/Assert.h"

namespace {

struct LangName {
    int32_t  language;
    uint32_t text;
};
constexpr LangName kNames[LANG_LISTED_COUNT] = {
    {0, 2563}, {1, 2564}, {2, 2565}, {3, 2566}, {4, 2567},   {5, 2568},
    {6, 2569}, {7, 2570}, {8, 57795}, {9, 44179}, {10, 58781}, {17, 2572},
};

// The list, written once by LangApiInit before the UI reads it (the UI
// thread builds it; the flag only guards against a read before that).
uint32_t          s_listed[LANG_LISTED_COUNT];
std::atomic<bool> s_built{false};

bool IsListed(int32_t language) {
    for (const LangName& n : kNames)
        if (n.language == language) return true;
    return false;
}

}  // namespace

// Narrower than the list: 6, 8 to 10 and 17 are listed but refused here.
bool LangIsValid(int32_t language) { return (language >= 0 && language <= 5) || language == 7; }

uint32_t LangGetCount() { return LANG_LISTED_COUNT; }

void LangApiInit() {
    const int32_t user = OsGetUserLanguage();
    const uint32_t first = IsListed(user) ? uint32_t(user) : 0;
    uint32_t k = 0;
    s_listed[k++] = first;
    // first is in kNames either way, so exactly one entry is skipped and k ends at 12. For user
    // language 4 the list reads 4, 0, 1, 2, 3, 5 and so on.
    for (const LangName& n : kNames)
        if (uint32_t(n.language) != first) s_listed[k++] = uint32_t(n.language);
    ASSERT(k == LANG_LISTED_COUNT);
    s_built.store(true, std::memory_order_release);
}

uint32_t LangGetListed(uint32_t position) {
    ASSERT(position < LANG_LISTED_COUNT);
    if (!s_built.load(std::memory_order_acquire)) LangApiInit();
    return s_listed[position];
}

uint32_t LangGetNameTextId(int32_t language) {
    for (const LangName& n : kNames)
        if (n.language == language) return n.text;
    return LANG_NAME_NONE;
}
