// The character client: everything the game server says about characters,
// players and NPC definitions, in one context per event context (slot 11).
// Server messages update it and broadcast UI notifications through the frame
// system; the queries read it.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include "Base/rtl/Array.h"
#include "Engine/Agent/AgTimer.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Sound/Snd.h"

struct MsgRecvEntry;
using CharCliText16 = uint16_t;  // a word of an encoded string

constexpr uint32_t CHARCLI_SLOT = 11;

// Id spaces of the indexed tables: a server index above its bound is
// refused, so one message cannot make a table of gigabytes.
constexpr uint32_t CHARCLI_MAX_AGENT  = AG_MAX_AGENT_ID;
constexpr uint32_t CHARCLI_MAX_PLAYER = 0xFFFF;  // player numbers travel as 16-bit values
constexpr uint32_t CHARCLI_MAX_NPC    = 0xFFFF;
// Pending coded strings hold at most this many pieces of 122 characters.
constexpr uint32_t CHARCLI_CODED_PIECES = 64;
constexpr uint32_t CHARCLI_CODED_MAX    = CHARCLI_CODED_PIECES * 122;

constexpr uint32_t CHARCLI_NPC_ID_BASE    = 0x20000000;
constexpr uint32_t CHARCLI_PLAYER_ID_BASE = 0x30000000;

// A text owned by its record; `set` tells an empty text from none.
struct CharCliOwnedText {
    bool           set = false;
    std::u16string text;
};

struct CharCliCurrentCharacter {
    CharCliOwnedText name;
    int32_t          words[6] = {};
    uint32_t         trailing = 0;
};

struct CharCliAgentRecord {
    uint32_t         appearance = 0;
    uint32_t         equipment[5] = {};
    uint32_t         dye[5] = {};
    uint32_t         level = 0;
    uint32_t         modelOverride = 0;
    CharCliOwnedText name;
};

// A player's group: its own number, the group value and the players whose
// link names this one (unordered).
struct CharCliPlayerGroup {
    uint32_t        own = 0;
    uint32_t        value = 0;
    Array<uint32_t> members{64};
};

struct CharCliPlayerRecord {
    uint32_t         agent = 0;
    uint32_t         info[8] = {};
    // Encoded display text (text id 2729 with the plain name) and the name.
    std::u16string   displayText;
    CharCliOwnedText plainName;
    uint32_t         linkedPlayer = 0;
    uint32_t         titleRank = 0;
    CharCliPlayerGroup group;
};

struct CharCliNpcDef {
    uint32_t         info[8] = {};
    CharCliOwnedText name;   // encoded
    Array<uint32_t>  compositeIds{8};
};

struct CharCliTeamAgent {
    uint32_t agent;  // key
    uint32_t teamKey;
    uint32_t value;
};

struct CharCliAgentTag {
    uint32_t agent;
    uint32_t value;
};

// The character client's record of one character agent, made by the agent
// world's create callback for client kind 1; its movement and facing live in
// CharCliAgentState.cpp. The record is its own timer node on the server clock.
struct CharCliAgentState final : public AgTimerNode {
    CharCliAgentState(AgentId agentId, uint32_t character);
    ~CharCliAgentState() override;
    void Fire(uint32_t due) override;

    uint32_t  timerFlags = 0;       // bit 0 facing update, bit 1 walk update scheduled
    AgentId   agent = 0;
    uint32_t  characterId = 0;
    uint32_t  npcOverride = 0;      // 0x20000000 + n, 0 = none
    uint32_t  hiddenComposites = 0; // bit i hides composite i of an NPC definition
    uint32_t  equipment[9] = {};
    uint32_t  equipType = 46;       // item type of position 0, 46 = empty
    float     wantedX = 0, wantedY = 0;
    float     lastDirX = 0, lastDirY = 0;
    uint32_t  lastMoveType = 1;
    uint32_t  legMoveType = 1;
    uint32_t  roleFlags = 0;
    uint32_t  pathSeq = 0;
    float     speedFactor = 1.0f;
    PathPoint waypoints[8];
    PathPoint targetPos{__builtin_inff(), __builtin_inff(), 0, 0};
    float     turnRate = 0;
    float     sentHeading = 0, sentRate = 0;
    uint32_t  stateFlags = 0;
    uint32_t  facingDue = 0, walkDue = 0;
    uint32_t  targetEventTime = 0;
    uint32_t  walkBase = 0;
    uint32_t  eventValue = 0;
    // The due time the node was last queued at: a clock rebase moves the
    // queued time, and the difference moves the two update times with it.
    uint32_t  queuedDue = 0;
    CharCliAgentState* prev = nullptr;
    CharCliAgentState* next = nullptr;
    uint8_t   flagByte = 0;         // bit 0x20: does not turn towards speakers
    uint32_t  bundleItem = 0;       // the slot-0 item when it is a bundle
    // The character's definition was missing when a query needed it, and
    // that was logged: the views ask every frame, so it is said once.
    bool      unknownLogged = false;
    // Where the walking input last stopped the character (+infinity: not
    // yet); a stop asked again before it moved 1 unit is not sent.
    float     stopX = __builtin_inff(), stopY = __builtin_inff();
};

// Role flags of CharCliAgentState.
enum : uint32_t {
    CHARCLI_ROLE_INPUT_SUSPENDED = 1u << 0,
    CHARCLI_ROLE_CONTROLLED      = 1u << 1,
    CHARCLI_ROLE_FACING_ENABLED  = 1u << 2,
    CHARCLI_ROLE_NO_FACING       = 1u << 5,
    CHARCLI_ROLE_IN_TEAM         = 1u << 6,
};
enum : uint32_t { CHARCLI_STATE_DEAD = 0x10, CHARCLI_STATE_IMMOBILE = 0x100 };

// Sorted by the key in the element's first word; no duplicate keys.
template <class T>
struct CharCliSorted {
    Array<T> items;
    explicit CharCliSorted(uint32_t step) : items(step) {}
    uint32_t LowerBound(uint32_t key) const;
    T*       Find(uint32_t key);
    bool     Insert(const T& value);  // false when the key is present
    bool     Remove(uint32_t key);
};

// Indexed by position; grown on demand with zeroed records up to a bound.
template <class T>
struct CharCliIndexed {
    Array<T> items;
    uint32_t bound;
    CharCliIndexed(uint32_t step, uint32_t maxIndex) : items(step), bound(maxIndex) {}
    T* Find(uint32_t i) { return i < items.count ? &items[i] : nullptr; }
    // Null (and logged by the caller) above the bound.
    T* Grow(uint32_t i);
    void Clear();
};

struct CharCliPoolTable;
struct CharCliMoraleTable;
struct CharCliPetTable;
struct CharCliBuffStore;
struct CharCliProfessionTable;
struct CharCliScoreTable;
struct CharCliAttribStore;
struct CharCliSkillBarStore;
struct CharCliSkillUnlocks;
struct CharCliQuestStore;
struct CharCliExploredMap;
struct CharCliDialogStore;
struct CharCliObserverStore;
struct CharCliHeroStore;

struct CharCliContext {
    CharCliCurrentCharacter*             current = nullptr;
    Array<char16_t>                      codedA{128};
    Array<char16_t>                      codedB{128};
    Array<uint32_t>                      wordsA{64}, wordsB{64};
    CharCliSorted<CharCliTeamAgent>      teams{21};
    float                                serverMapX, serverMapY;
    uint32_t                             serverMapWords[2] = {};
    uint32_t                             viewFlags = 0;
    uint32_t                             ownTagHidden = 0;
    CharCliSorted<uint32_t>              henchmen{64};  // available to the character (message 113)
    Array<CharCliAgentTag>               agentTags{32};
    uint32_t                             playerNumber = 0;
    CharCliAgentState*                   controlled = nullptr;
    uint32_t                             word112 = 0, word124 = 0, word125 = 0;
    CharCliOwnedText                     text176;
    float                                lastReportedX, lastReportedY;
    uint32_t                             lastReportedWords[2] = {};
    uint32_t                             allegiance = 0;
    uint32_t                             agentIndex = 0;        // agent value kind 64
    uint32_t                             pendingAnim[5] = {};   // A to E, agent value kinds 23 to 27
    uint32_t                             pendingEventValue = 0; // agent value kind 10
    Array<HSound>                        sounds{64};            // positional sounds of message 169
    int32_t                              stats[15][2] = {};
    CharCliIndexed<CharCliAgentRecord>   agents{4, CHARCLI_MAX_AGENT};
    CharCliIndexed<CharCliNpcDef>        npcs{5, CHARCLI_MAX_NPC};
    CharCliIndexed<CharCliPlayerRecord>  players{3, CHARCLI_MAX_PLAYER};
    // The stores the server fills, each in its own unit.
    CharCliPoolTable*                    pools;
    CharCliMoraleTable*                  morale;
    CharCliPetTable*                     pets;
    CharCliBuffStore*                    buffs;
    CharCliProfessionTable*              professions;
    CharCliScoreTable*                   scores;
    CharCliAttribStore*                  attribs;
    CharCliSkillBarStore*                skillBars;
    CharCliSkillUnlocks*                 unlocks;
    Array<uint32_t>                      adrenalineQueue{64};
    CharCliAgentState*                   records = nullptr;  // every character agent record
    Array<uint32_t>                      wordsC{64};         // pending word list C (scores)
    CharCliQuestStore*                   quests;
    CharCliExploredMap*                  explored;
    CharCliDialogStore*                  dialogs;
    CharCliObserverStore*                observer;
    CharCliHeroStore*                    heroes;

    CharCliContext();
    ~CharCliContext();
};

CharCliContext* CharCliGet();

// The agent state record of a character agent; null when the agent is none
// or not a character. The second form is for an agent the caller knows to be
// a character (fatal otherwise).
CharCliAgentState* CharCliCharacterRecord(AgentId agent);
CharCliAgentState* CharCliCharacterRecordOf(AgentId agent);

// The packed appearance word: field 0 to 7 read out of a word, or a value
// masked and shifted into its field's place.
uint32_t CharDataGetField(uint32_t field, uint32_t word);
uint32_t CharDataMakeField(uint32_t field, uint32_t value);
void*           CharCliCreate();
void            CharCliDestroy(void* context);
void            CharCliReset();
// The agent world's create callback of client kind 1.
void CharCliAgentFactory(AgentId id, AgClientKey key, uint32_t reserved, AgListener* listener, uintptr_t* record,
                         float reservedF[3], uint32_t reservedU[3]);
void CharCliAgentRecordStop(CharCliAgentState* record);
void CharCliAgentFaceTarget(CharCliAgentState* record, AgentId target);

// The character client's messages to the server leave through one sender,
// bound by the game connection's catalogue: the words are {code, fields...}
// in schema order (floats as their bits). Unbound, nothing is sent.
using CharCliSendProc = void (*)(const uint32_t* words, uint32_t count);
void CharCliSetSender(CharCliSendProc proc);
// Both return 1 when the message was handed to a sender, else 0.
int  CharCliSend(std::initializer_list<uint32_t> words);
int  CharCliSendArray(const uint32_t* words, uint32_t count);
// The item type of an item id (byte 4 of its public record), bound by the
// item client; 46 (none) while unbound or for an unknown item.
using CharCliItemTypeProc = uint32_t (*)(uint32_t item);
void     CharCliSetItemTypeQuery(CharCliItemTypeProc proc);
uint32_t CharCliItemType(uint32_t item);

// What the character client needs of the text system, bound at start-up by
// the layer that owns it. Unbound, no server text is accepted.
using CharCliReplaceProc = const CharCliText16* (*)(uint32_t value);
// A tagged argument of an encoded text: tags 1 to 6 take the number, 7 to 9
// the literal, 10 to 12 the segment (an encoded text).
struct CharCliTextArg {
    uint32_t             tag;
    uint32_t             number;
    const char16_t*      literal;
    const CharCliText16* segment;
};
constexpr uint32_t CHARCLI_TEXT_ARGS = 3;
struct CharCliTextHooks {
    int (*isValid)(const CharCliText16* text);
    const CharCliText16* (*replaceParams)(const CharCliText16* text, uint32_t kindLo, uint32_t kindHi,
                                          CharCliReplaceProc callback);
    // Text id with one literal argument.
    const CharCliText16* (*encodeIdLiteral)(uint32_t id, const char16_t* literal);
    const CharCliText16* (*concatId)(const CharCliText16* text, uint32_t id);
    const CharCliText16* (*encodeId)(uint32_t id);
    // Text id with two number arguments (kinds 1 and 2).
    const CharCliText16* (*encodeIdNumbers)(uint32_t id, uint32_t number1, uint32_t number2);
    // Text id with tagged arguments, alone or appended to a text; null when
    // the arguments cannot be encoded (more than CHARCLI_TEXT_ARGS of them).
    const CharCliText16* (*encodeIdArgs)(uint32_t id, const CharCliTextArg* args, uint32_t count);
    const CharCliText16* (*concatIdArgs)(const CharCliText16* text, uint32_t id, const CharCliTextArg* args,
                                         uint32_t count);
};
void CharCliSetTextHooks(const CharCliTextHooks* hooks);
// The bound hooks (every member null while unbound).
const CharCliTextHooks& CharCliTextHooksGet();
// The text id with two numbers, or null while the text system is unbound.
const CharCliText16* CharCliTextEncodeIdNumbers(uint32_t id, uint32_t number1, uint32_t number2);
// The preferences store (set value, set flag), bound by the layer that owns
// it; unbound, the server's preference changes are dropped.
struct CharCliPrefHooks {
    void (*setValue)(uint32_t index, uint32_t value);
    void (*setFlag)(uint32_t index, uint32_t value);
    // The character's preference blob (message 182), at most 256 bytes.
    void (*applyCharacterBlob)(uint32_t size, const uint8_t* bytes);
};
void CharCliSetPrefHooks(const CharCliPrefHooks* hooks);
void CharCliPrefSetValue(uint32_t index, uint32_t value);
void CharCliPrefSetFlag(uint32_t index, uint32_t value);

// The character client's share of the game channel (server to client).
const MsgRecvEntry* CharCliMsgRecvTable(uint32_t* count);
void                CharCliMsgRegister(uint32_t channel);

// Queries.
const CharCliText16* CharCliPlayerGetNameText(uint32_t player);
const uint32_t*      CharCliCharacterGetInfo(AgentId agent);
const uint32_t*      CharCliCharacterGetBaseInfo(AgentId agent);
uint32_t             CharCliCharacterGetModelFile(AgentId agent);
uint32_t             CharCliCharacterGetAppearance(AgentId agent);
uint32_t             CharCliCharacterGetBundle(AgentId agent);
int                  CharCliCharacterEnumCompositeData(AgentId agent, uint32_t* cursor, uint32_t* composite);
const CharCliText16* CharCliCharacterGetName(AgentId agent);
