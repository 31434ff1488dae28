/*
 * Replaces listed words in chat texts, working from a rule table that is built once and shared by
 * every call. The table comes from the archive file or from a text set by CtChatFilterSetText;
 * Load picks the source, Parse reads its two sections and sorts the rules. CtFilterText loads the
 * table on first use, scans a text from left to right and rewrites the array only when a rule has
 * matched.
 */
#include "Client/State/CtChatFilter.h"

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Profile.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {
struct Rule {
    std::u16string word;         // A-Z folded to a-z
    std::u16string replacement;
    uint32_t       minMode;      // 1 "Words", 2 "Strict"
};
std::vector<Rule> s_rules;
bool              s_loaded = false;
// Kept apart from s_text because an empty text set by the caller still takes the place of the
// file.
bool              s_haveText = false;
std::u16string    s_text;  // the test seam's text

// Folding maps one character to one, so positions in the text and in a rule's word stay in step.
char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }
// Letters and digits: a word matches only where none of them touches it.
// Every character beyond ASCII counts as a letter.
bool IsWordChar(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c >= 0x80;
}

void ReadSection(HProfile p, const char16_t* section, uint32_t minMode) {
    Handle keys = ProfileKeyEnumOpen(p, section);
    if (!keys) return;
    while (const char16_t* key = ProfileKeyEnumNext(keys)) {
        // A key without a value ends up as an empty replacement, which becomes asterisks below.
        const char16_t* value = ProfileFindValue(p, section, key, 0);
        std::u16string word(key), rep(value ? value : u"");
        if (word.empty() || word.size() > CT_CHAT_FILTER_MAX_WORD || rep.size() > CT_CHAT_FILTER_MAX_WORD) {
            LogMsgA(LOG_LEVEL_ERROR, "Chat filter: a word of %u characters (replacement %u) is skipped",
                    uint32_t(word.size()), uint32_t(rep.size()));
            continue;
        }
        // The limit counts both sections together, since they fill the same table; "Words" is read
        // first and takes its places first.
        if (s_rules.size() >= CT_CHAT_FILTER_MAX_WORDS) {
            LogMsgA(LOG_LEVEL_ERROR, "Chat filter: more than %u words; the rest are skipped",
                    uint32_t(CT_CHAT_FILTER_MAX_WORDS));
            break;
        }
        for (char16_t& c : word) c = Fold(c);
        if (rep.empty()) rep.assign(word.size(), u'*');
        s_rules.push_back({std::move(word), std::move(rep), minMode});
    }
    HandleClose(keys);
}

void Parse(const char16_t* text, uint32_t units) {
    if (!units || text[0] != 0xFEFF) {
        LogMsgA(LOG_LEVEL_ERROR, "Chat filter: the filter file is not a UTF-16 profile text; no words are filtered");
        return;
    }
    HProfile p = ProfileCreate();
    ProfileParseText(p, text, units);
    ReadSection(p, u"Words", 1);
    ReadSection(p, u"Strict", 2);
    HandleClose(p);
    // Longest words first, so that a longer word wins over its beginning.
    std::stable_sort(s_rules.begin(), s_rules.end(),
                     [](const Rule& a, const Rule& b) { return a.word.size() > b.word.size(); });
}

void Load() {
    // Set before any early return, so a failed load is not tried again for each chat text; only a
    // reload or a new text does that.
    s_loaded = true;
    s_rules.clear();
    if (s_haveText) return Parse(s_text.data(), uint32_t(s_text.size()));
    // No archive (a tool or test without game data) or no file: nothing is
    // filtered.
    if (!FileHasDefaultArchive() || !FileHasStream(nullptr, CT_CHAT_FILTER_FILE_ID, 0)) return;
    uint32_t error = 0, size = 0;
    HFile f = FileOpenStream(nullptr, CT_CHAT_FILTER_FILE_ID, 0, FILE_FLAG_READ, &error);
    if (!f) {
        LogMsgA(LOG_LEVEL_ERROR, "Chat filter: the filter file cannot be opened (error %u)", error);
        return;
    }
    void* data = FileReadAll(f, &size);
    // UTF-16 units take two bytes, so an odd size cannot be whole text.
    if (data && size % 2 == 0) {
        std::u16string text(size / 2, u'\0');
        std::copy_n(static_cast<const char*>(data), size, reinterpret_cast<char*>(text.data()));
        Parse(text.data(), uint32_t(text.size()));
    } else {
        LogMsgA(LOG_LEVEL_ERROR, "Chat filter: the filter file of %u bytes is refused", size);
    }
    if (data) FileFreeData(f, data);
    HandleClose(f);
}
}  // namespace

void CtChatFilterReload() { Load(); }

void CtChatFilterSetText(const char16_t* text, uint32_t units) {
    s_haveText = text != nullptr;
    s_text = text ? std::u16string(text, units) : std::u16string();
    Load();
}

void CtFilterText(Array<char16_t>* text, uint32_t mode) {
    if (!mode || !text->count) return;
    if (!s_loaded) Load();
    if (s_rules.empty()) return;
    const char16_t* in = text->data;
    // Only the part before the first zero is filtered, and after a replacement only that part is
    // kept.
    uint32_t        n = 0;
    while (n < text->count && in[n]) ++n;
    std::u16string out;
    out.reserve(n);
    bool changed = false;
    // With the rule "bad" and no replacement given, "Bad badly" becomes "*** badly": the first
    // word matches folded, the second is refused because "l" follows it.
    for (uint32_t i = 0; i < n;) {
        const Rule* hit = nullptr;
        if (i == 0 || !IsWordChar(in[i - 1])) {
            for (const Rule& r : s_rules) {
                // The length test comes first; it keeps the reads below inside the n characters.
                if (r.minMode > mode || r.word.size() > n - i) continue;
                if (i + r.word.size() < n && IsWordChar(in[i + r.word.size()])) continue;
                size_t k = 0;
                while (k < r.word.size() && Fold(in[i + k]) == r.word[k]) ++k;
                if (k == r.word.size()) {
                    hit = &r;
                    break;
                }
            }
        }
        if (hit) {
            // The output is a separate buffer, so the check of the preceding character sees the
            // original text and a replacement is not filtered again.
            out += hit->replacement;
            i += uint32_t(hit->word.size());
            changed = true;
        } else {
            out.push_back(in[i++]);
        }
    }
    if (changed) CtTextAssign(text, out.data(), uint32_t(out.size()));
}

void CtTextAssign(Array<char16_t>* out, const char16_t* text, uint32_t length) {
    ArrayTruncate(out, 0);
    // One unit more than the length, for the terminating zero.
    char16_t* o = ArrayAppend(out, length + 1);
    std::copy(text, text + length, o);
    o[length] = 0;
}
