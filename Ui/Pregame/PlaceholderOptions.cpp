/*
 * Turns a number of seconds into an English phrase and wraps it as the literal parameter of an
 * encoded text.
 */
#include "Ui/Pregame/PlaceholderOptions.h"

#include <string>

#include "Shell/Text.h"

namespace {
// The text whose whole content is its one literal parameter.
constexpr uint32_t kTextLiteral = 8;

const uint16_t* Literal(const std::u16string& s) {
    return TextEncodeIdArgs(kTextLiteral, TEXT_PARAM_STR1, s.c_str(), TEXT_PARAM_END);
}

std::u16string Number(uint32_t n) {
    std::u16string s;
    // Tests after the first digit, so that 0 gives "0" and not an empty string.
    do {
        s.insert(s.begin(), char16_t(u'0' + n % 10));
        n /= 10;
    } while (n);
    return s;
}
}  // namespace

const uint16_t* ConstTimeFormatSpan(uint32_t seconds, uint32_t) {
    struct Unit {
        uint32_t       seconds;
        const char16_t *one, *many;
    };
    static const Unit kUnits[] = {{86400, u" day", u" days"}, {3600, u" hour", u" hours"},
                                  {60, u" minute", u" minutes"}, {1, u" second", u" seconds"}};
    for (const Unit& u : kUnits) {
        // Takes the first unit that fits and drops the remainder: 7199 gives "1 hour". Seconds are
        // never skipped, so 0 gives "0 seconds".
        if (seconds < u.seconds && u.seconds != 1) continue;
        const uint32_t count = seconds / u.seconds;
        return Literal(Number(count) + (count == 1 ? u.one : u.many));
    }
    return nullptr;
}
