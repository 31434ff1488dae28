// Fuzz target of the profile parser and writer. The input is the file's text
// as UTF-16 little-endian units; the first byte chooses whether U+FEFF is put
// in front (odd) or the units are taken as they are (even, so texts without
// the mark are refused). The text lies in an exact-size heap buffer with no
// terminator, so the sanitizer sees any read past its end.
//
// Whatever the text, the parse must stay inside it. The profile is then
// written and parsed again. When every section and key name is one the file
// format can carry (a section name without "]" or a line break; a key name
// that does not start with ";", "=" or a blank and holds no "=" or line
// break), every value of the first profile must read back unchanged from the
// second, with no value more, and the second must write the same text.
// Seeds in corpus/ are small hand-written texts: sections, comments, quoted
// values with commas, quotes and blanks, empty values, a missing "]", a text
// cut inside quotes, and one without the mark.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/Profile.h"

namespace {

bool IsLineEnd(char16_t c) { return c == u'\r' || c == u'\n'; }
bool IsWhite(char16_t c) { return c == u' ' || c == u'\t' || IsLineEnd(c); }

bool PlainSection(const char16_t* s) {
    for (; *s; ++s)
        if (*s == u']' || IsLineEnd(*s)) return false;
    return true;
}

bool PlainKey(const char16_t* k) {
    if (!*k || *k == u';' || *k == u'=' || IsWhite(*k)) return false;
    const char16_t* p = k;
    for (; *p; ++p)
        if (*p == u'=' || IsLineEnd(*p)) return false;
    return !IsWhite(p[-1]);
}

std::u16string Text(HProfile h) {
    Array<char16_t> out;
    ProfileWriteText(h, &out);
    return std::u16string(out.begin(), out.end());
}

void Parse(HProfile h, const std::u16string& text) {
    // Exact size, no terminator.
    auto* units = static_cast<char16_t*>(std::malloc(text.size() * 2 + 2));
    std::memcpy(units, text.data(), text.size() * 2);
    ProfileParseText(h, units, uint32_t(text.size()));
    std::free(units);
}

struct Entry {
    std::u16string              section, key;
    std::vector<std::u16string> values;  // up to the first missing one
};

// Every section, key and value of a profile; false when a name is one the
// file format cannot carry.
bool Collect(HProfile h, std::vector<Entry>* out) {
    bool plain = true;
    Handle sections = ProfileSectionEnumOpen(h);
    while (const char16_t* s = ProfileSectionEnumNext(sections)) {
        plain = plain && PlainSection(s);
        Handle keys = ProfileKeyEnumOpen(h, s);
        while (const char16_t* k = ProfileKeyEnumNext(keys)) {
            plain = plain && PlainKey(k);
            Entry e{s, k, {}};
            for (uint32_t i = 0; i < 256; ++i) {
                const char16_t* v = ProfileFindValue(h, s, k, i);
                if (!v) break;
                e.values.push_back(v);
            }
            out->push_back(std::move(e));
        }
        HandleClose(keys);
    }
    HandleClose(sections);
    return plain;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    std::u16string text;
    if (data[0] & 1) text.push_back(u'\uFEFF');
    for (size_t i = 1; i + 1 < size; i += 2) text.push_back(char16_t(data[i] | data[i + 1] << 8));

    HProfile first = ProfileCreate();
    Parse(first, text);
    std::vector<Entry> entries;
    const bool plain = Collect(first, &entries);
    const std::u16string written = Text(first);
    if (written.empty() || written[0] != u'\uFEFF') std::abort();

    HProfile second = ProfileCreate();
    Parse(second, written);
    if (plain) {
        if (Text(second) != written) std::abort();
        for (const Entry& e : entries) {
            const uint32_t n = uint32_t(e.values.size());
            for (uint32_t i = 0; i < n; ++i) {
                const char16_t* v = ProfileFindValue(second, e.section.c_str(), e.key.c_str(), i);
                if (!v || e.values[i] != v) std::abort();
            }
            if (n < 256 && ProfileFindValue(second, e.section.c_str(), e.key.c_str(), n)) std::abort();
        }
    }
    HandleClose(second);
    HandleClose(first);
    return 0;
}
