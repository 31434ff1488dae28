// Name, e-mail and district rules.
#include "Ui/Pregame/GmName.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/CharClass.h"

namespace {

// Checks character, guild and tag names against rule sets chosen by territory, and separately
// tidies names and checks e-mail addresses. The three name checks feed one routine, Check, with a
// rule mask, limits and a mode. It walks the text, gives each character a class, compares it with
// the class before it, and writes a copy in which offending characters become '#'. Problems gather
// as bits in the result, beside the number of places left. The e-mail check also writes a marked
// copy but returns a single code. The tables are constant, and nothing is kept between calls.
constexpr uint32_t kAny     = 0x3FF;  // every class but the misplaced mark
constexpr uint32_t kLetters = GM_CLASS_LOWER | GM_CLASS_UPPER;

// ---------------------------------------------------------------- tables

// Rule sets by account territory 0..6.
constexpr GmNameRuleSet kNameSets[7][2] = {{2}, {4, 2}, {2}, {1, 2}, {3, 2}, {0, 2}, {0, 2}};
// The count is needed because rows with one set are padded with 0, which is itself a valid rule
// set. Territory 0 holds {2, 0}, and only the 2 counts.
constexpr uint32_t      kNameSetCount[7] = {1, 2, 1, 2, 2, 2, 2};
// Tags have one set per territory, the same as the first entry of that territory's row in
// kNameSets.
constexpr GmNameRuleSet kTagSets[7] = {2, 4, 2, 1, 3, 0, 0};

constexpr uint32_t kNameRules[GM_NAME_RULE_SETS] = {0x77, 0x77, 0x3B, 0x77, 0x17};
constexpr uint32_t kTagRules = 0x73;

struct Limits {
    uint32_t min, max;
};
// In name mode a wide character counts twice against these limits. Under rule set 0, two
// ideographs reach the minimum of 4 and eight fill the maximum of 16.
constexpr Limits kCharLimits[GM_NAME_RULE_SETS]  = {{4, 16}, {3, 16}, {3, 19}, {4, 16}, {3, 19}};
constexpr Limits kGuildLimits[GM_NAME_RULE_SETS] = {{4, 16}, {3, 16}, {3, 31}, {4, 16}, {3, 31}};
constexpr Limits kTagLimits                       = {2, 4};

// The ideograph class bit a rule set accepts ideographs by (0: none).
constexpr uint8_t kIdeographBit[GM_NAME_RULE_SETS] = {0x40, 0x10, 0, 0x04, 0};

// Allowed predecessor classes of each class (by bit index: other, space,
// lower, upper, digit, Hangul, ideograph, kana, middle dot, prolonged
// mark) in name mode, and what a capital may follow besides in tag mode.
struct Classifier {
    // A zero row means the class is misplaced wherever it stands, which is how a set shuts out a
    // script, spaces or digits. The row for "other" is never decisive, because that class is not
    // tested for its place.
    uint32_t after[10];
    uint32_t upperInTag;
};
constexpr uint32_t kHan = GM_CLASS_HANGUL, kIdeo = GM_CLASS_IDEOGRAPH, kKana = GM_CLASS_KANA;
constexpr uint32_t kOtherOrSpace = GM_CLASS_OTHER | GM_CLASS_SPACE;
constexpr Classifier kIdeographClassifier = {
    {0, 0, GM_CLASS_OTHER | kLetters | kIdeo, kOtherOrSpace, 0, 0, kAny, 0, 0, 0}, kLetters | kIdeo};
constexpr Classifier kClassifiers[GM_NAME_RULE_SETS] = {
    kIdeographClassifier,
    kIdeographClassifier,
    // Latin
    {{0, kAny & ~GM_CLASS_SPACE, GM_CLASS_OTHER | kLetters, kOtherOrSpace, 0, 0, 0, 0, 0, 0}, kLetters},
    // ideographs and kana
    {{0, 0, GM_CLASS_OTHER | kLetters | kIdeo | kKana, kOtherOrSpace, 0, 0, kAny, kAny,
      kLetters | GM_CLASS_DIGIT | kIdeo | kKana, kIdeo | kKana},
     kLetters | kIdeo | kKana},
    // Hangul
    {{0, kAny & ~GM_CLASS_SPACE, GM_CLASS_OTHER | kLetters | GM_CLASS_DIGIT | kHan, kOtherOrSpace, kAny, kAny, 0,
      0, 0, 0},
     kLetters | kHan},
};

// Classes of the ASCII characters: space, letters and digits; the rest
// (controls, punctuation) are "other".
struct AsciiClasses {
    uint16_t cls[128];
    constexpr AsciiClasses() : cls() {
        // Everything starts as "other" and the ranges below overwrite it, so the order of these
        // loops matters.
        for (int c = 0; c < 128; ++c) cls[c] = GM_CLASS_OTHER;
        cls[' '] = GM_CLASS_SPACE;
        for (int c = 'a'; c <= 'z'; ++c) cls[c] = GM_CLASS_LOWER;
        for (int c = 'A'; c <= 'Z'; ++c) cls[c] = GM_CLASS_UPPER;
        for (int c = '0'; c <= '9'; ++c) cls[c] = GM_CLASS_DIGIT;
    }
};
constexpr AsciiClasses kAscii;

// The class of c by itself under a rule set.
inline uint32_t BaseClass(GmNameRuleSet ruleSet, char16_t c) {
    // The result is a single class bit, which After relies on. Hangul and kana keep their class
    // under every rule set, and sets that do not want them reject them through zero rows.
    // Ideographs are instead sorted here, by the set's own bit.
    if (c < 0x80) return kAscii.cls[c];
    if (c >= 0xAC00 && c <= 0xD7A3) return GM_CLASS_HANGUL;
    if (c >= 0x4E00 && c <= 0x9FA5) return (CharGetCjkClass(c) & kIdeographBit[ruleSet]) ? GM_CLASS_IDEOGRAPH : GM_CLASS_OTHER;
    if ((c >= 0x3041 && c <= 0x3094) || (c >= 0x30A1 && c <= 0x30FA)) return GM_CLASS_KANA;
    if (c == 0x30FB) return GM_CLASS_MIDDLE_DOT;
    if (c == 0x30FC) return GM_CLASS_PROLONGED;
    return GM_CLASS_OTHER;
}

inline uint32_t After(GmNameRuleSet ruleSet, uint32_t mode, uint32_t base) {
    const Classifier& k = kClassifiers[ruleSet];
    // The class bit's position is the row number. base must not be 0, for which __builtin_ctz is
    // undefined.
    uint32_t allowed = k.after[__builtin_ctz(base)];
    if (base == GM_CLASS_UPPER && mode == GM_NAME_MODE_TAG) allowed |= k.upperInTag;
    return allowed;
}

// Wide characters take two places of the length (in name mode) and of the
// characters left (in every mode).
inline bool IsWide(GmNameRuleSet ruleSet, uint32_t base) {
    switch (ruleSet) {
    case 0:
    case 1: return base == GM_CLASS_IDEOGRAPH;
    case 3: return (base & (GM_CLASS_IDEOGRAPH | GM_CLASS_KANA | GM_CLASS_MIDDLE_DOT | GM_CLASS_PROLONGED)) != 0;
    default: return false;
    }
}

// Copies name to out with offending characters replaced by '#', and gathers the failures as bits.
// out must be a separate buffer, since name is read again after marks have been written.
void Check(char16_t* out, const char16_t* name, uint32_t capacity, GmNameRuleSet ruleSet, uint32_t rules,
           Limits limits, uint32_t mode, uint32_t* result, uint32_t* charsLeft) {
    ASSERT(ruleSet < GM_NAME_RULE_SETS);
    ASSERT(out && name && result && charsLeft);
    ASSERT(capacity != 0);
    // Only these sets give spaces a usable row in the classifier, and only set 4 does so for
    // digits. Elsewhere both are marked as misplaced already, so the rule mask has to be consulted
    // just here.
    const bool markSpaces = (rules & GM_NAME_SPACES) && (ruleSet == 2 || ruleSet == 4);
    const bool markDigits = (rules & GM_NAME_DIGITS) && ruleSet == 4;
    const bool nameMode   = mode == GM_NAME_MODE_NAME;

    uint32_t left = limits.max, res = 0, seen = 0, wide = 0;
    // A name begins as if after a space, so a capital fits and a small letter does not: "bob"
    // becomes "#ob". A tag begins as if after an "other" character, which lets either case start
    // it.
    uint32_t prev = nameMode ? GM_CLASS_SPACE : GM_CLASS_OTHER;
    uint32_t i    = 0;
    bool     lastWide = false;
    for (; i < capacity; ++i) {
        const char16_t c = name[i];
        out[i]           = c;
        if (c == 0) break;
        uint32_t       base = BaseClass(ruleSet, c);
        const uint32_t cls  = base == GM_CLASS_OTHER || (After(ruleSet, mode, base) & prev) ? base
                                                                                             : base | GM_CLASS_MISPLACED;
        if ((cls & (GM_CLASS_OTHER | GM_CLASS_MISPLACED)) || (markSpaces && base == GM_CLASS_SPACE) ||
            (markDigits && base == GM_CLASS_DIGIT))
            out[i] = u'#';
        lastWide = IsWide(ruleSet, base);
        // The count stops at 0 instead of wrapping. Wide characters cost two places even in a tag,
        // so two ideographs use up all 4 places although the tag's length is only 2.
        left -= left ? 1 : 0;
        if (lastWide) {
            left -= left ? 1 : 0;
            ++wide;
        }
        seen |= cls;
        // A misplaced character keeps its base bit, so it still serves as a predecessor: "ABc"
        // gives "A#c". A digit in rule set 2 is passed on as "other", otherwise the letter after
        // it would be marked as well.
        prev = (ruleSet == 2 && base == GM_CLASS_DIGIT) ? GM_CLASS_OTHER : cls;
    }

    uint32_t n = i;
    if (i == capacity) {
        // No terminator within the capacity: the copy keeps what fits.
        res |= GM_NAME_TOO_LONG;
        n             = capacity - 1;
        out[n]        = 0;
        // The last character read is cut off by the terminator, so its extra place must leave the
        // count too.
        wide         -= lastWide ? 1 : 0;
    } else {
        const uint32_t length = n + (nameMode ? wide : 0);
        if (length < limits.min) res |= GM_NAME_TOO_SHORT;
        if (n == 0) {
            res |= ruleSet == 2 ? GM_NAME_ONE_WORD : GM_NAME_NO_SCRIPT;
        } else {
            if (length > limits.max) res |= GM_NAME_TOO_LONG;
            if (seen & (GM_CLASS_OTHER | GM_CLASS_MISPLACED)) res |= GM_NAME_BAD_CHAR;
            if ((seen & GM_CLASS_DIGIT) && (rules & GM_NAME_DIGITS)) res |= GM_NAME_DIGITS;
            // The final character needs its own look, because the predecessor test cannot tell
            // that nothing follows.
            const uint32_t last = BaseClass(ruleSet, name[n - 1]);
            if (ruleSet == 2 || ruleSet == 4) {
                if (rules & GM_NAME_SPACES) {
                    if (seen & GM_CLASS_SPACE) res |= GM_NAME_SPACES;
                } else {
                    // A space before the end is judged by its predecessor, but one at the end is
                    // always wrong: "Ann " becomes "Ann#".
                    if (last == GM_CLASS_SPACE) {
                        res |= GM_NAME_BAD_CHAR;
                        out[n - 1] = u'#';
                    }
                    // Where spaces are permitted, rule set 2 demands one, so "Ann" fails while
                    // "Ann Lee" passes this test.
                    if (ruleSet == 2 && !(seen & GM_CLASS_SPACE)) res |= GM_NAME_ONE_WORD;
                }
            } else {
                if (seen & GM_CLASS_SPACE) res |= GM_NAME_SPACES;
                if (ruleSet == 3 && (last == GM_CLASS_SPACE || last == GM_CLASS_MIDDLE_DOT)) {
                    res |= GM_NAME_BAD_CHAR;
                    out[n - 1] = u'#';
                }
            }
            // The script rule is checked where the rule set has it for the
            // kind (tags do not), so that every failure has its rule line.
            if (rules & GM_NAME_NO_SCRIPT) {
                const uint32_t script = ruleSet == 4   ? GM_CLASS_HANGUL
                                        : ruleSet == 3 ? GM_CLASS_IDEOGRAPH | GM_CLASS_KANA
                                                       : GM_CLASS_IDEOGRAPH;
                if (!(seen & script)) res |= GM_NAME_NO_SCRIPT;
            }
        }
    }

    if (res & GM_NAME_TOO_LONG) {
        // Mark from the end until the unmarked beginning fits the maximum.
        uint32_t length = n + (nameMode ? wide : 0);
        // Under rule set 0, nine ideographs have length 18. Marking the last takes off 2, which
        // reaches 16 and ends the loop with eight left unmarked.
        for (uint32_t j = n; length > limits.max && j > 0;) {
            --j;
            out[j] = u'#';
            length -= (nameMode && IsWide(ruleSet, BaseClass(ruleSet, name[j]))) ? 2 : 1;
        }
    }
    *result    = res;
    *charsLeft = left;
}

inline uint32_t TerritoryIndex(int32_t territory) {
    // A territory outside 0 to 6 falls back to row 0 of the tables.
    return (territory >= 0 && territory <= 6) ? uint32_t(territory) : 0;
}

void GetLimits(const Limits* table, GmNameRuleSet ruleSet, uint32_t* minimum, uint32_t* maximum) {
    ASSERT(minimum && maximum);
    // An unknown rule set gives 0 for both limits instead of reading past the table.
    const Limits l = ruleSet < GM_NAME_RULE_SETS ? table[ruleSet] : Limits{0, 0};
    *minimum       = l.min;
    *maximum       = l.max;
}

inline bool IsSpace(char16_t c) { return c == u' ' || (c >= 0x09 && c <= 0x0D); }

}  // namespace

// ---------------------------------------------------------------- names

uint32_t GmNameClassify(GmNameRuleSet ruleSet, uint32_t mode, uint32_t prev, char16_t c) {
    ASSERT(ruleSet < GM_NAME_RULE_SETS);
    ASSERT(mode == GM_NAME_MODE_NAME || mode == GM_NAME_MODE_TAG);
    const uint32_t base = BaseClass(ruleSet, c);
    // This is the same test as in Check, for one character. prev is the class of the character
    // before it; to match Check, start with space in name mode and "other" in tag mode. Check's
    // special treatment of digits in rule set 2 is not repeated here.
    return base == GM_CLASS_OTHER || (After(ruleSet, mode, base) & prev) ? base : base | GM_CLASS_MISPLACED;
}

void GmNameCheckChar(char16_t* out, const char16_t* name, uint32_t capacity, GmNameRuleSet ruleSet,
                     uint32_t* result, uint32_t* charsLeft) {
    ASSERT(ruleSet < GM_NAME_RULE_SETS);
    // Character and guild names share rules and mode and differ only in their length limits.
    Check(out, name, capacity, ruleSet, kNameRules[ruleSet], kCharLimits[ruleSet], GM_NAME_MODE_NAME, result,
          charsLeft);
}

void GmNameCheckGuild(char16_t* out, const char16_t* name, uint32_t capacity, GmNameRuleSet ruleSet,
                      uint32_t* result, uint32_t* charsLeft) {
    ASSERT(ruleSet < GM_NAME_RULE_SETS);
    Check(out, name, capacity, ruleSet, kNameRules[ruleSet], kGuildLimits[ruleSet], GM_NAME_MODE_NAME, result,
          charsLeft);
}

void GmNameCheckTag(char16_t* out, const char16_t* name, uint32_t capacity, GmNameRuleSet ruleSet,
                    uint32_t* result, uint32_t* charsLeft) {
    ASSERT(ruleSet < GM_NAME_RULE_SETS);
    Check(out, name, capacity, ruleSet, kTagRules, kTagLimits, GM_NAME_MODE_TAG, result, charsLeft);
}

const GmNameRuleSet* GmNameGetCharRuleSets(int32_t territory, uint32_t* count) {
    ASSERT(count);
    const uint32_t t = TerritoryIndex(territory);
    *count           = kNameSetCount[t];
    // The caller gets a pointer into the constant table and must read no more than count entries.
    return kNameSets[t];
}

const GmNameRuleSet* GmNameGetGuildRuleSets(int32_t territory, uint32_t* count) {
    return GmNameGetCharRuleSets(territory, count);
}

const GmNameRuleSet* GmNameGetTagRuleSets(int32_t territory, uint32_t* count) {
    ASSERT(count);
    *count = 1;
    return &kTagSets[TerritoryIndex(territory)];
}

uint32_t GmNameGetCharRules(GmNameRuleSet ruleSet) {
    return ruleSet < GM_NAME_RULE_SETS ? kNameRules[ruleSet] : 0;
}
uint32_t GmNameGetGuildRules(GmNameRuleSet ruleSet) { return GmNameGetCharRules(ruleSet); }
uint32_t GmNameGetTagRules(GmNameRuleSet) { return kTagRules; }

void GmNameGetCharLimits(GmNameRuleSet ruleSet, uint32_t* minimum, uint32_t* maximum) {
    GetLimits(kCharLimits, ruleSet, minimum, maximum);
}
void GmNameGetGuildLimits(GmNameRuleSet ruleSet, uint32_t* minimum, uint32_t* maximum) {
    GetLimits(kGuildLimits, ruleSet, minimum, maximum);
}
void GmNameGetTagLimits(GmNameRuleSet ruleSet, uint32_t* minimum, uint32_t* maximum) {
    ASSERT(minimum && maximum);
    const Limits l = ruleSet < GM_NAME_RULE_SETS ? kTagLimits : Limits{0, 0};
    *minimum       = l.min;
    *maximum       = l.max;
}

uint32_t GmNameNormalize(char16_t* text) {
    ASSERT(text);
    // The write position never passes the read position: a word is written
    // at most one space ahead of where its white space began.
    uint32_t r = 0, w = 0, written = 0;
    // Each round handles one word. "  jOHN   smith " becomes "John Smith", in place.
    while (text[r]) {
        while (IsSpace(text[r])) ++r;
        // Leaving before the separator is written keeps white space at the end from becoming a
        // trailing space.
        if (!text[r]) break;
        if (w) text[w++] = u' ';
        for (bool first = true; text[r] && !IsSpace(text[r]); ++r, first = false) {
            text[w++] = first ? CharToUpperAscii(text[r]) : CharToLowerAscii(text[r]);
            ++written;
        }
    }
    text[w] = 0;
    // Separators are not counted in written, so "a" gives 27 while "a b", with two letters, gives
    // 0.
    return written < 2 ? 27 : 0;
}

// ---------------------------------------------------------------- e-mail

bool GmNameIsEmailChar(char16_t c, uint32_t mode) {
    // Lowering the case first lets one range cover both cases of a letter.
    c = CharToLowerAscii(c);
    if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) return true;
    switch (c) {
    case u'+':
    case u'-':
    case u'.':
    case u'@':
    case u'_': return true;
    case u';':
    case u'\\': return (mode & GM_EMAIL_BACKSLASH) != 0;
    default: return false;
    }
}

uint32_t GmNameCheckEmail(char16_t* out, const char16_t* address, uint32_t capacity, uint32_t mode) {
    ASSERT(out && address);
    ASSERT(capacity != 0);
    // The literals of "*@*.*" (or "*@*"), matched in turn.
    const char16_t pattern[2] = {u'@', u'.'};
    const uint32_t literals   = (mode & GM_EMAIL_NO_DOT) ? 1 : 2;
    uint32_t       next = 0, result = 0;
    char16_t       prev = 0;
    for (uint32_t i = 0; i < capacity; ++i) {
        const char16_t c = CharToLowerAscii(address[i]);
        out[i]           = c;
        // A missing literal outranks a bad character: "a#b" has its '#' marked but returns 27, not
        // 28.
        if (c == 0) return next < literals ? 27 : result;
        // In backslash mode '\\' plays the part of '@' in all tests below, while the copy keeps
        // the character as typed.
        const char16_t e       = ((mode & GM_EMAIL_BACKSLASH) && c == u'\\') ? u'@' : c;
        bool           matched = false;
        if (next < literals && e == pattern[next]) {
            ++next;
            matched = true;
            // Nothing stands before the '@', so "@b.c" gives 27. A bad character found later
            // replaces this with 28.
            if (i == 0) result = 27;
        }
        bool ok = GmNameIsEmailChar(c, mode);
        // A terminated string goes on after a non-zero unit, so the next
        // unit may be read; past the capacity it is cut anyway.
        if (i + 1 < capacity && address[i + 1] == 0 && !((c >= u'0' && c <= u'9') || CharIsLetter(c))) ok = false;
        // A '+' is accepted only before the '@'.
        if (e == u'+' && next > 0) ok = false;
        // Only the '@' that matched the pattern is allowed, so a second one is marked.
        if (e == u'@' && !(matched && next == 1)) ok = false;
        if ((e == u'.' || e == u'@') && (prev == u'.' || prev == u'@')) ok = false;
        if (!ok) {
            result = 28;
            out[i] = u'#';
        }
        prev = e;
    }
    // The loop ran out without finding a terminator, so the copy is cut to capacity - 1
    // characters. 30 is returned whatever was found on the way.
    out[capacity - 1] = 0;
    return 30;
}
