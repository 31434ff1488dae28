// Plural forms the fix-ups choose for every number from 0 to 1,000,000,
// language by language, against the CLDR plural category ICU reports for
// that number: the system's singular is CLDR "one", its plural every other
// category. The differences are deliberate and listed here: French "one"
// covers 0, while the system's number markup makes 0 plural in every
// language; Korean has a single category, while the system's text tags still
// tell 1 from other numbers.
#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <memory>

#include "Tests/Shell/TextTestUtil.h"

namespace {

using texttest::TextFixture;

class TextPluralIcu : public TextFixture {};

struct Language {
    uint32_t row;
    const char* locale;
    const char16_t* text;      // with one plural tag after "%num1% "
    const char16_t* singular;  // what the tag's word shows in the singular
    std::vector<uint32_t> differences;
};

TEST_F(TextPluralIcu, FixupPluralsMatchCldrCategories) {
    const Language languages[] = {
        {0, "en", u"%num1% sword[s]", u"sword", {}},
        {1, "ko", u"%num1% 검[pl:\"검들\"]", u"검", {1}},
        {2, "fr", u"%num1% épée[s]", u"épée", {0}},
        {3, "de", u"%num1% Hund[e]", u"Hund", {}},
        {4, "it", u"%num1% libro[i]", u"libro", {}},
        {5, "es", u"%num1% flor[es]", u"flor", {}},
    };
    for (const Language& l : languages) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(icu::Locale(l.locale), status));
        ASSERT_TRUE(U_SUCCESS(status) && rules) << l.locale;
        const icu::UnicodeString one("one");
        std::vector<uint32_t> differences;
        Array<TextWord> encoded(16), resolved(64), shown(64);
        Array<uint32_t> ids(8);
        for (uint32_t n = 0; n <= 1000000; ++n) {
            ArrayTruncate(&encoded, 0);
            ArrayAdd(&encoded, (TextWord)0x0101);
            ArrayAdd(&encoded, (TextWord)0x0101);
            TextAppendValue(&encoded, n);
            ArrayAdd(&encoded, (TextWord)0);
            ArrayTruncate(&resolved, 0);
            TextParseResolve(C(), encoded.data, encoded.data + encoded.count, 1, l.text, &resolved, &ids);
            ArrayTruncate(&shown, 0);
            TextFixupRun(C(), &shown, reinterpret_cast<const char16_t*>(resolved.data), l.row, 0);
            const std::u16string text(reinterpret_cast<const char16_t*>(shown.data));
            const bool singular = text.size() >= std::char_traits<char16_t>::length(l.singular) &&
                                  text.compare(text.size() - std::char_traits<char16_t>::length(l.singular),
                                               std::u16string::npos, l.singular) == 0;
            const bool cldrOne = rules->select((int32_t)n) == one;
            if (singular != cldrOne) differences.push_back(n);
        }
        EXPECT_EQ(l.differences, differences) << l.locale;
    }
}

}  // namespace
