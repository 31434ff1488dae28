// Fuzz target of the message-of-the-day file as the panel reads it: the
// input is the file's text as UTF-16 little-endian units (U+FEFF put in
// front), parsed as a profile and filtered with every language and region;
// each flag list is also parsed on its own. Whatever the file, the filter
// stays inside it and every entry it keeps carries the literal text ids.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Base/rtl/Handle.h"
#include "Base/rtl/Profile.h"
#include "Ui/Pregame/UiMotd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    std::vector<char16_t> text(1 + size / 2);
    text[0] = 0xFEFF;
    if (size >= 2) std::memcpy(text.data() + 1, data, size / 2 * 2);
    HProfile p = ProfileCreate();
    ProfileParseText(p, text.data(), uint32_t(text.size()));
    for (uint32_t language = 0; language <= 11; ++language)
        for (int32_t region = -1; region <= 7; ++region) {
            std::vector<UiMotdEntry> entries;
            UiMotdFileEntries(p, UiMotdMask(language, region), &entries);
            for (const UiMotdEntry& e : entries)
                if (e.headerId != MOTD_TEXT_LITERAL || e.bodyId != MOTD_TEXT_LITERAL) std::abort();
        }
    HandleClose(p);
    // The same units as one flag list.
    std::vector<char16_t> tokens(text.begin() + 1, text.end());
    tokens.push_back(0);
    uint32_t bits = 0;
    std::u16string unknown;
    if (UiMotdParseFlags(tokens.data(), &bits, &unknown) && (bits & ~0x7F07FFu)) std::abort();
    return 0;
}
