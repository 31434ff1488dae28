// Key and action names: each is an encoded literal text (text 8 with one
// literal parameter) naming the key the event system's key code stands for.
#include <gtest/gtest.h>

#include <string>

#include "Client/Const/Const.h"

namespace {

// The literal of an encoded "text 8 with one literal" string; empty when
// the words are not of that form.
std::u16string Literal(const uint16_t* w) {
    // The error results here and below contain '<', which lets the description test spot them with
    // one search.
    if (!w || w[0] != 0x108 || w[1] != 0x107) return u"<not a literal>";
    std::u16string out;
    size_t i = 2;
    // The word 1 closes the literal. A 0 before it means that the string ended too early.
    for (; w[i] != 1; ++i) {
        if (w[i] == 0) return u"<unterminated>";
        // A backslash makes the next word plain text, even if it is a backslash itself: two in the
        // string give one in the result.
        if (w[i] == u'\\') ++i;
        out.push_back(char16_t(w[i]));
    }
    // Nothing may follow the closing 1 except the final 0.
    return w[i + 1] == 0 ? out : u"<trailing words>";
}

TEST(ConstKeyNames, KeysAndActionsHaveTheirNames) {
    // Many rows sit at the edges of the ranges: 116 still has a name, 117 to 127 give "?", 128 is
    // the first action and 306 the last. Codes such as 44 or 297 have no name of their own and
    // show their number.
    struct Case {
        uint32_t       code;
        std::u16string name;
    } cases[] = {
        {0, u"Alt"},         {4, u"\\"},          {9, u"Esc"},           {10, u"["},
        {13, u"]"},          {18, u"Backspace"},  {28, u"Down Arrow"},   {31, u"Up Arrow"},
        {32, u"F1"},         {43, u"F12"},        {44, u"Key 44"},       {48, u"0"},
        {65, u"A"},          {90, u"Z"},          {95, u"Num 0"},        {116, u"None"},
        {117, u"?"},         {127, u"?"},         {128, u"Action 128"},  {141, u"Options"},
        {173, u"Move Forward"}, {297, u"Action 297"}, {302, u"Cancel"}, {306, u"Action 306"},
        {307, u"?"},         {0xFFFFFFFFu, u"?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.name, Literal(ConstKeyGetName(c.code)));
    }
}

TEST(ConstKeyNames, EveryActionHasADescriptionAndOthersAQuestionMark) {
    for (uint32_t a = CONST_KEY_ACTION_FIRST; a <= CONST_KEY_ACTION_LAST; ++a) {
        const std::u16string d = Literal(ConstKeyGetDescription(a));
        EXPECT_FALSE(d.empty()) << a;
        // Finds the error texts of Literal, so a malformed description fails too.
        EXPECT_EQ(std::u16string::npos, d.find(u'<')) << a;
    }
    EXPECT_EQ(u"?", Literal(ConstKeyGetDescription(5)));
    EXPECT_EQ(u"?", Literal(ConstKeyGetDescription(400)));
    // Names stay where they are: the page keeps them in its lists.
    EXPECT_EQ(ConstKeyGetName(87), ConstKeyGetName(87));
}

// An entry survives if it is the slot's own default or an action from 128 to 297; otherwise the
// default comes back. Slot 'K' has the default 143, so 'J' stored there turns into 143.
// CONST_KEY_NEVER_BOUND refuses even a bindable action such as 150.
TEST(ConstKeyNames, ATableEntryThatIsNoActionGetsItsDefaultBack) {
    const uint32_t* defaults = ConstKeyGetDefaultMap();
    struct Case {
        const char* name;
        uint32_t    slot, entry, after;
    } cases[] = {
        {"unbound", 'J', 'J', 'J'},
        {"a bindable action", 'J', 200, 200},
        {"the last bindable action", 'J', 297, 297},
        {"past the bindable actions", 'J', 298, 'J'},
        {"past every name", 'K', 5000, defaults['K']},
        {"another key's slot", 'K', 'J', defaults['K']},
        {"below the actions", 'K', 127, defaults['K']},
        {"a default beyond the bindable ones", 9, defaults[9], defaults[9]},
        {"the slot no action takes", CONST_KEY_NEVER_BOUND, 150, CONST_KEY_NEVER_BOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t table[CONST_KEY_MAP_COUNT];
        // The repair changes the table in place, so each case works on a fresh copy of the
        // defaults.
        for (uint32_t k = 0; k < CONST_KEY_MAP_COUNT; ++k) table[k] = defaults[k];
        table[c.slot] = c.entry;
        // Only one entry differs from the defaults, so the returned number of repairs is 0 or 1.
        EXPECT_EQ(c.entry == c.after ? 0u : 1u, ConstKeyRepairTable(table));
        EXPECT_EQ(c.after, table[c.slot]);
        for (uint32_t k = 0; k < CONST_KEY_MAP_COUNT; ++k) {
            // The repair must leave the other slots at their defaults.
            if (k != c.slot) {
                EXPECT_EQ(defaults[k], table[k]) << k;
            }
        }
    }
}

}  // namespace
