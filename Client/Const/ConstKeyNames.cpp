// Names of the key codes and input actions, and the descriptions of the
// actions, as encoded literal texts (see Const.h).
#include <array>
#include <string>

#include "Base/rtl/Log.h"
#include "Client/Const/Const.h"

namespace {

// The physical keys by key code (the event system's key code table); keys
// the table does not use keep their number.
const char16_t* const kKeyNames[CONST_KEY_MAP_COUNT] = {
    u"Alt", u"Ctrl", u"Shift", u"'", u"\\", u"Caps Lock", u",", u"-", u"=", u"Esc",
    u"[", u"Num Lock", u".", u"]", u";", u"/", u"Print Screen", u"`", u"Backspace", u"Delete",
    u"Enter", u"Space", u"Tab", u"End", u"Home", u"Insert", u"Page Down", u"Page Up", u"Down Arrow", u"Left Arrow",
    u"Right Arrow", u"Up Arrow", u"F1", u"F2", u"F3", u"F4", u"F5", u"F6", u"F7", u"F8",
    u"F9", u"F10", u"F11", u"F12", nullptr, nullptr, nullptr, nullptr, u"0", u"1",
    u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, u"A", u"B", u"C", u"D", u"E",
    u"F", u"G", u"H", u"I", u"J", u"K", u"L", u"M", u"N", u"O",
    u"P", u"Q", u"R", u"S", u"T", u"U", u"V", u"W", u"X", u"Y",
    u"Z", u"Num +", u"Num .", u"Num /", u"Num *", u"Num 0", u"Num 1", u"Num 2", u"Num 3", u"Num 4",
    u"Num 5", u"Num 6", u"Num 7", u"Num 8", u"Num 9", u"Num Enter", u"Num -", nullptr, nullptr, nullptr,
    u"Mouse Button 4", u"Mouse Button 5", u"Kana", u"Kanji", u"Right Alt", u"Right Ctrl", u"None",
};

// The actions with a name of their own: {action, name, description}.
struct ActionText {
    uint32_t        action;
    const char16_t* name;
    const char16_t* description;
};
// The rows may stand in any order, but an action listed twice would keep its first row only, and a
// row outside kActionFirst..kActionLast would never be looked up.
const ActionText kActions[] = {
    {135, u"Exit", u"Opens the exit question."},
    {136, u"Reply", u"Starts a reply to the last whisper."},
    {140, u"World Map", u"Shows or hides the world map."},
    {141, u"Options", u"Shows or hides the options window."},
    {143, u"Skills", u"Shows or hides the skills window."},
    {145, u"Strafe Left", u"Steps sideways to the left."},
    {146, u"Strafe Right", u"Steps sideways to the right."},
    {148, u"Call Target", u"Calls the current target to the party."},
    {162, u"Turn Right", u"Turns the character to the right."},
    {163, u"Turn Left", u"Turns the character to the left."},
    {164, u"Skill 1", u"Uses the skill in slot 1."},
    {165, u"Skill 2", u"Uses the skill in slot 2."},
    {166, u"Skill 3", u"Uses the skill in slot 3."},
    {167, u"Skill 4", u"Uses the skill in slot 4."},
    {168, u"Skill 5", u"Uses the skill in slot 5."},
    {169, u"Skill 6", u"Uses the skill in slot 6."},
    {170, u"Skill 7", u"Uses the skill in slot 7."},
    {171, u"Skill 8", u"Uses the skill in slot 8."},
    {172, u"Move Backward", u"Walks backwards."},
    {173, u"Move Forward", u"Walks forwards."},
    {174, u"Screenshot", u"Saves a picture of the screen."},
    {177, u"Turn Around", u"Turns the character around."},
    {178, u"Inventory", u"Shows or hides the inventory."},
    {182, u"Map Window", u"Shows or hides the map of the area around you."},
    {187, u"Language Preview", u"Shows the texts in the next language."},
    {193, u"Customize Interface", u"Opens the options window on the interface customization page."},
    {302, u"Cancel", u"Cancels the current action or closes the top window."},
};

// Both ends are included, so the action tables hold 306 - 128 + 1 = 179 entries: action 128 sits
// at index 0 and action 306 at index 178.
constexpr uint32_t kActionFirst = 128, kActionLast = 306;
// The text whose whole content is its one literal parameter.
constexpr uint16_t kTextLiteral = 8;
// Encoded-string words: a value, a literal parameter, its end, the end.
constexpr uint16_t kValueBase = 0x100, kParamLiteral = 0x107, kParamEnd = 1, kFinal = 0;

// Wraps plain text into one encoded string: the key name "W" becomes the words 0x108, 0x107, 'W',
// 1, 0.
std::u16string Encode(const std::u16string& s) {
    std::u16string out;
    out.push_back(char16_t(kValueBase + kTextLiteral));
    out.push_back(char16_t(kParamLiteral));
    for (char16_t c : s) {
        // A backslash goes in front of these three characters, so the key name "[" takes two words
        // between the parameter's start and end.
        if (c == u'[' || c == u'\\' || c == u']') out.push_back(u'\\');
        out.push_back(c);
    }
    out.push_back(char16_t(kParamEnd));
    out.push_back(char16_t(kFinal));
    return out;
}

std::u16string Number(uint32_t n) {
    std::u16string s;
    // Digits come out lowest first, so each goes to the front: 128 grows as "8", "28", "128". The
    // test stands at the end so that 0 still gives "0".
    do {
        s.insert(s.begin(), char16_t(u'0' + n % 10));
        n /= 10;
    } while (n);
    return s;
}

// A plain scan is enough because only the Tables constructor calls it; later lookups go by index.
// Null tells the constructor to use its stand-by texts.
const ActionText* FindAction(uint32_t action) {
    for (const ActionText& a : kActions)
        if (a.action == action) return &a;
    return nullptr;
}

// Every name and description encoded once, before any caller can run.
struct Tables {
    std::array<std::u16string, CONST_KEY_MAP_COUNT> keys;
    std::array<std::u16string, kActionLast - kActionFirst + 1> actions, descriptions;
    std::u16string unknown;
    Tables() {
        // A key without a name is shown by its number: key 44 becomes "Key 44".
        for (uint32_t k = 0; k < CONST_KEY_MAP_COUNT; ++k)
            keys[k] = Encode(kKeyNames[k] ? std::u16string(kKeyNames[k]) : u"Key " + Number(k));
        for (uint32_t a = kActionFirst; a <= kActionLast; ++a) {
            // Action 128 has no row, so it gets the name "Action 128" and the description "No
            // description.".
            const ActionText* t = FindAction(a);
            actions[a - kActionFirst] = Encode(t ? std::u16string(t->name) : u"Action " + Number(a));
            descriptions[a - kActionFirst] = Encode(t ? std::u16string(t->description) : u"No description.");
        }
        unknown = Encode(u"?");
    }
};
// Nothing changes these strings after construction, so the pointers the getters return stay valid
// while the program's static data lives. The table owns them; callers must not free them.
const Tables kTables;

}  // namespace

// Keys and actions share one range of numbers here, and the key test comes first. A code that is
// neither gives the encoded "?", so the result is never null.
const uint16_t* ConstKeyGetName(uint32_t code) {
    if (code < CONST_KEY_MAP_COUNT) return reinterpret_cast<const uint16_t*>(kTables.keys[code].c_str());
    if (code >= kActionFirst && code <= kActionLast)
        return reinterpret_cast<const uint16_t*>(kTables.actions[code - kActionFirst].c_str());
    return reinterpret_cast<const uint16_t*>(kTables.unknown.c_str());
}

// Only actions have descriptions: a code below 128 or above 306 gives "?", while an action inside
// the range that has no row gives "No description.".
const uint16_t* ConstKeyGetDescription(uint32_t action) {
    if (action >= kActionFirst && action <= kActionLast)
        return reinterpret_cast<const uint16_t*>(kTables.descriptions[action - kActionFirst].c_str());
    return reinterpret_cast<const uint16_t*>(kTables.unknown.c_str());
}

// Corrects the caller's table in place and returns how many entries it replaced. Each key is
// judged alone, so two keys may share an action, as W and Up do in the default map. A second run
// over a repaired table returns 0, because every fallback passes the test below.
uint32_t ConstKeyRepairTable(uint32_t table[CONST_KEY_MAP_COUNT]) {
    const uint32_t* defaults = ConstKeyGetDefaultMap();
    uint32_t repaired = 0;
    for (uint32_t k = 0; k < CONST_KEY_MAP_COUNT; ++k) {
        const uint32_t v = table[k];
        const bool bindable = v >= CONST_KEY_BINDABLE_FIRST && v <= CONST_KEY_BINDABLE_LAST;
        // CONST_KEY_NEVER_BOUND falls back to its own code, whatever the default map holds for it.
        const uint32_t fallback = k == CONST_KEY_NEVER_BOUND ? k : defaults[k];
        // An ordinary key may hold its own code (no action), a bindable action or its default. The
        // default is compared separately so that it passes even when it lies outside the bindable
        // range.
        const bool ok = k == CONST_KEY_NEVER_BOUND ? v == k : (v == k || bindable || v == defaults[k]);
        if (ok) continue;
        LogMsg(LOG_LEVEL_ERROR, u"Keys: key %u bound to %u, which is no action; its default %u is restored.", k, v,
               fallback);
        table[k] = fallback;
        ++repaired;
    }
    return repaired;
}
