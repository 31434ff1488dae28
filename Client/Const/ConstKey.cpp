// The default key map and the enciphered-text-id set.
#include "Client/Const/Const.h"

#include <array>

namespace {

// Key codes of physical keys.
enum : uint32_t {
    KEY_CTRL = 1, KEY_ESCAPE = 9, KEY_SLASH = 15, KEY_PRINT = 16, KEY_ENTER = 20, KEY_DOWN = 28,
    KEY_LEFT = 29, KEY_RIGHT = 30, KEY_UP = 31, KEY_F11 = 42, KEY_1 = 49,
};

// Input actions bound by default.
enum : uint32_t {
    ACT_CHAT = 136, ACT_MAP = 140, ACT_OPTIONS = 141, ACT_SKILLS = 143, ACT_STRAFE_LEFT = 145,
    ACT_STRAFE_RIGHT = 146, ACT_CALL = 148, ACT_TURN_RIGHT = 162, ACT_TURN_LEFT = 163,
    ACT_SKILL_1 = 164, ACT_BACKWARD = 172, ACT_FORWARD = 173, ACT_SCREENSHOT = 174,
    ACT_TURN_AROUND = 177, ACT_INVENTORY = 178, ACT_GUILD = 186, ACT_QUEST_LOG = 142, ACT_CHAT_COMMAND = 192, ACT_CANCEL = 302,
    ACT_MAP_WINDOW = 182,
};

constexpr std::array<uint32_t, CONST_KEY_MAP_COUNT> BuildDefaultMap() {
    std::array<uint32_t, CONST_KEY_MAP_COUNT> map{};
    // A key without an action stands for itself.
    for (uint32_t k = 0; k < CONST_KEY_MAP_COUNT; ++k) map[k] = k;
    for (uint32_t slot = 0; slot < 8; ++slot) map[KEY_1 + slot] = ACT_SKILL_1 + slot;
    map['W'] = ACT_FORWARD;      map[KEY_UP] = ACT_FORWARD;
    map['S'] = ACT_BACKWARD;     map[KEY_DOWN] = ACT_BACKWARD;
    map['A'] = ACT_TURN_LEFT;    map[KEY_LEFT] = ACT_TURN_LEFT;
    map['D'] = ACT_TURN_RIGHT;   map[KEY_RIGHT] = ACT_TURN_RIGHT;
    map['Q'] = ACT_STRAFE_LEFT;  map['E'] = ACT_STRAFE_RIGHT;
    map['X'] = ACT_TURN_AROUND;  map['R'] = ACT_CHAT;
    map['M'] = ACT_MAP;          map['K'] = ACT_SKILLS;
    map['I'] = ACT_INVENTORY;    map[KEY_F11] = ACT_OPTIONS;
    map['G'] = ACT_GUILD;        map['L'] = ACT_QUEST_LOG;
    map[KEY_CTRL] = ACT_CALL;    map[KEY_PRINT] = ACT_SCREENSHOT;
    map[KEY_ESCAPE] = ACT_CANCEL;
    // Enter opens the chat's message line (the town hint says so) and '/'
    // opens it on a slash command; in the line both keys are the line's.
    map[KEY_ENTER] = ACT_CHAT;  map[KEY_SLASH] = ACT_CHAT_COMMAND;
    // U shows the map of the area around the player (M the whole world).
    map['U'] = ACT_MAP_WINDOW;
    return map;
}

constexpr std::array<uint32_t, CONST_KEY_MAP_COUNT> kDefaultMap = BuildDefaultMap();

// The strings of the program's own string files are stored in the clear, so
// no id is marked; the set keeps its full size so that the text system
// checks every id against it.
constexpr uint32_t kEncryptedIdBits[CONST_TXT_ID_WORDS] = {};

}  // namespace

const uint32_t* ConstKeyGetDefaultMap() { return kDefaultMap.data(); }

const uint32_t* ConstTxtEncryptedIdBits() { return kEncryptedIdBits; }
