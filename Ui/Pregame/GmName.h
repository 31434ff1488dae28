// Checks on what players type before the client sends it: character names,
// guild names and guild tags under the naming rule set of the account's
// territory, e-mail addresses, and the name normalisation of the rename,
// delete and friends dialogs. The district region and language rules live
// beside the district choice (Ui/Controls/UiDistrictRules.h).
//
// Every check is a pure function over UTF-16 text that copies its input to
// an output buffer of the given capacity (characters, terminator included),
// replaces each offending character of the copy by "#", and never writes
// past the capacity. Nothing is allocated. The chat text filter is in
// GmChatText.h.
#pragma once
#include <cstdint>

enum GmNameKind : uint32_t {
    GM_NAME_KIND_CHAR  = 0,
    GM_NAME_KIND_GUILD = 1,
    GM_NAME_KIND_TAG   = 2,
};

// A naming rule set 0..4: 0 and 1 ideographs (by two different ideograph
// class bits), 2 Latin, 3 ideographs and kana, 4 Hangul.
using GmNameRuleSet = uint32_t;
constexpr uint32_t GM_NAME_RULE_SETS = 5;

// Rule bits (what a rule set checks) and result bits (what failed) share
// one numbering.
enum : uint32_t {
    GM_NAME_TOO_LONG   = 0x01,  // longer than the maximum (or did not fit the capacity)
    GM_NAME_TOO_SHORT  = 0x02,
    GM_NAME_NO_SCRIPT  = 0x04,  // no character of the rule set's own script, or empty
    GM_NAME_ONE_WORD   = 0x08,  // not two words (Latin), or empty (Latin)
    GM_NAME_BAD_CHAR   = 0x10,  // a character not allowed (at its place), or a trailing space
    GM_NAME_DIGITS     = 0x20,
    GM_NAME_SPACES     = 0x40,
};

// Character classes the classifier gives, one bit each; GM_CLASS_MISPLACED
// is added to the class of a character that may not follow its predecessor.
enum : uint32_t {
    GM_CLASS_OTHER      = 0x001,
    GM_CLASS_SPACE      = 0x002,
    GM_CLASS_LOWER      = 0x004,
    GM_CLASS_UPPER      = 0x008,
    GM_CLASS_DIGIT      = 0x010,
    GM_CLASS_HANGUL     = 0x020,
    GM_CLASS_IDEOGRAPH  = 0x040,
    GM_CLASS_KANA       = 0x080,
    GM_CLASS_MIDDLE_DOT = 0x100,  // U+30FB
    GM_CLASS_PROLONGED  = 0x200,  // U+30FC
    GM_CLASS_MISPLACED  = 0x400,
};

// Classifier modes: names judge the first character as if it followed a
// space and let a capital only begin a word; tags judge it as if it followed
// an "other" character and let capitals follow letters.
enum : uint32_t {
    GM_NAME_MODE_NAME = 0,
    GM_NAME_MODE_TAG  = 6,
};

// Validates one name. out receives the input with offending characters
// replaced by "#"; *result the failed rule bits; *charsLeft how many
// characters may still be typed (wide characters of the ideograph rule sets
// take two). When no terminator comes within the capacity the copy is cut
// to capacity - 1 characters and the result is GM_NAME_TOO_LONG alone (the
// rules on the whole name need its end), with the characters beyond the
// maximum marked. A rule set above 4, a null pointer or a zero capacity is
// a caller error (fatal).
void GmNameCheckChar(char16_t* out, const char16_t* name, uint32_t capacity, GmNameRuleSet ruleSet,
                     uint32_t* result, uint32_t* charsLeft);
void GmNameCheckGuild(char16_t* out, const char16_t* name, uint32_t capacity, GmNameRuleSet ruleSet,
                      uint32_t* result, uint32_t* charsLeft);
void GmNameCheckTag(char16_t* out, const char16_t* name, uint32_t capacity, GmNameRuleSet ruleSet,
                    uint32_t* result, uint32_t* charsLeft);

// The rule sets an account territory offers (character and guild names:
// in drop-list order; tags: one). A territory outside 0..6, such as -1
// before the login, is taken as territory 0.
const GmNameRuleSet* GmNameGetCharRuleSets(int32_t territory, uint32_t* count);
const GmNameRuleSet* GmNameGetGuildRuleSets(int32_t territory, uint32_t* count);
const GmNameRuleSet* GmNameGetTagRuleSets(int32_t territory, uint32_t* count);

// Rule bits per kind and rule set (0 for names under a rule set above 4;
// tags check the same rules under every rule set) and length limits in
// characters (0 and 0 above 4).
uint32_t GmNameGetCharRules(GmNameRuleSet ruleSet);
uint32_t GmNameGetGuildRules(GmNameRuleSet ruleSet);
uint32_t GmNameGetTagRules(GmNameRuleSet ruleSet);
void     GmNameGetCharLimits(GmNameRuleSet ruleSet, uint32_t* minimum, uint32_t* maximum);
void     GmNameGetGuildLimits(GmNameRuleSet ruleSet, uint32_t* minimum, uint32_t* maximum);
void     GmNameGetTagLimits(GmNameRuleSet ruleSet, uint32_t* minimum, uint32_t* maximum);

// The class of c after a character of class prev under a rule set and mode,
// GM_CLASS_MISPLACED added when c may not follow prev. The checks above are
// built on it.
uint32_t GmNameClassify(GmNameRuleSet ruleSet, uint32_t mode, uint32_t prev, char16_t c);

// In place: words separated by single spaces, without leading or trailing
// white space, each word capitalised and the rest lower-cased (ASCII
// letters only). Returns 27 when fewer than two characters remain, else 0.
uint32_t GmNameNormalize(char16_t* text);

// E-mail address modes (bits).
enum : uint32_t {
    GM_EMAIL_NO_DOT    = 0x2,  // no "." needed after the "@"
    GM_EMAIL_BACKSLASH = 0x4,  // a backslash stands for "@", and ";" is allowed
};

// Checks an address; out receives it lower-cased with offending characters
// replaced by "#". Returns 0, 27 (no "@" (and ".") where the pattern needs
// them, or an address beginning with one), 28 (a character not allowed, or
// not at its place) or 30 (no terminator within the capacity; the copy is
// cut to capacity - 1 characters).
uint32_t GmNameCheckEmail(char16_t* out, const char16_t* address, uint32_t capacity, uint32_t mode);
// Whether c (ASCII capitals taken in lower case, as the check reads them)
// may stand in an address at all.
bool     GmNameIsEmailChar(char16_t c, uint32_t mode);
