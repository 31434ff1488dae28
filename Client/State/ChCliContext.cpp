// The character client's context (slot 11): its tables, their growth rules,
// the reset between game sessions, and its records of agents.
#include <cmath>
#include <cstring>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliAgentState.h"
#include "Client/State/CharCliAttrib.h"
#include "Client/State/CharCliBuff.h"
#include "Client/State/CharCliDialog.h"
#include "Client/State/CharCliHero.h"
#include "Client/State/CharCliMap.h"
#include "Client/State/CharCliObserver.h"
#include "Client/State/CharCliPet.h"
#include "Client/State/CharCliPool.h"
#include "Client/State/CharCliProfession.h"
#include "Client/State/CharCliQuest.h"
#include "Client/State/CharCliScore.h"
#include "Client/State/CharCliSkillBar.h"
#include "Client/State/CharCliValue.h"

namespace {

// Builds, empties and destroys the character client's context, which lives in a property slot
// rather than in a global. A static object registers the create and destroy procedures for that
// slot while statics are initialised, and CharCliGet later fetches the context from it. The sorted
// and indexed tables the context holds get their search and growth code here. The message sender
// and the item type query are file-wide pointers outside the context, so a reset leaves them
// bound.
struct SlotRegistration {
    SlotRegistration() {
        PropRegisterCreate(CHARCLI_SLOT, CharCliCreate);
        PropRegisterDestroy(CHARCLI_SLOT, CharCliDestroy);
    }
} s_slotRegistration;

constexpr float kInf = __builtin_inff();

// Reads the key from the first four bytes of an element, so a record type must keep its key as
// first member; a plain uint32_t is its own key. The copy avoids reading a record through a
// pointer of another type.
template <class T>
uint32_t KeyOf(const T& v) {
    uint32_t k;
    std::memcpy(&k, &v, 4);
    return k;
}

CharCliSendProc     s_sender = nullptr;
CharCliItemTypeProc s_itemType = nullptr;

}  // namespace

// Halves the range [lo, hi) until it is empty. With keys 10, 20, 30 and key 20: mid 1 gives hi =
// 1, mid 0 gives lo = 1, result 1. Key 35 gives 3, the count, so callers must check the position
// before reading it.
template <class T>
uint32_t CharCliSorted<T>::LowerBound(uint32_t key) const {
    uint32_t lo = 0, hi = items.count;
    while (lo < hi) {
        uint32_t mid = (lo + hi) / 2;
        if (KeyOf(items.data[mid]) < key) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

// The pointer refers to a place in the array: a later Insert or Remove can put another record
// there, so it must not be kept across either.
template <class T>
T* CharCliSorted<T>::Find(uint32_t key) {
    uint32_t i = LowerBound(key);
    return i < items.count && KeyOf(items.data[i]) == key ? &items.data[i] : nullptr;
}

template <class T>
bool CharCliSorted<T>::Insert(const T& value) {
    uint32_t key = KeyOf(value), i = LowerBound(key);
    if (i < items.count && KeyOf(items.data[i]) == key) return false;
    ArrayAdjustSizeChunked(&items, items.count + 1, items.count + 1);
    // The count already includes the new element. Inserting at 1 among three old elements gives 4
    // - 1 - 1 = 2 to move. Elements move as raw bytes, so T must be trivially copyable.
    std::memmove(&items.data[i + 1], &items.data[i], (items.count - 1 - i) * sizeof(T));
    items.data[i] = value;
    return true;
}

template <class T>
bool CharCliSorted<T>::Remove(uint32_t key) {
    uint32_t i = LowerBound(key);
    if (i >= items.count || KeyOf(items.data[i]) != key) return false;
    // The tail closes the gap before the count drops; here the count is still the old one.
    std::memmove(&items.data[i], &items.data[i + 1], (items.count - 1 - i) * sizeof(T));
    ArrayAdjustSize(&items, items.capacity, items.count - 1);
    return true;
}

template <class T>
T* CharCliIndexed<T>::Grow(uint32_t i) {
    // The bound itself is a valid index. Growing an empty table to index 5 makes six records, so a
    // record that exists was not necessarily ever filled.
    if (i > bound) return nullptr;
    if (i >= items.count) ArrayAdjustSizeChunked(&items, i + 1, i + 1);  // new records default-built
    return &items[i];
}

template <class T>
void CharCliIndexed<T>::Clear() {
    ArrayAdjustSize(&items, 0, 0);
}

// The member templates are defined in this source file, so other units can link only against the
// element types listed here; a new one needs its own line.
template struct CharCliSorted<CharCliTeamAgent>;
template struct CharCliSorted<uint32_t>;
template struct CharCliIndexed<CharCliAgentRecord>;
template struct CharCliIndexed<CharCliNpcDef>;
template struct CharCliIndexed<CharCliPlayerRecord>;

CharCliContext::CharCliContext()
    : serverMapX(kInf), serverMapY(kInf), lastReportedX(kInf), lastReportedY(kInf),
      pools(new CharCliPoolTable), morale(new CharCliMoraleTable), pets(new CharCliPetTable),
      buffs(new CharCliBuffStore), professions(new CharCliProfessionTable), scores(new CharCliScoreTable),
      attribs(new CharCliAttribStore), skillBars(new CharCliSkillBarStore), unlocks(new CharCliSkillUnlocks),
      quests(new CharCliQuestStore), explored(new CharCliExploredMap),
      dialogs(new CharCliDialogStore), observer(new CharCliObserverStore), heroes(new CharCliHeroStore) {
    AgRegisterClient(AG_CLIENT_CHARACTER, CharCliAgentFactory);
}

CharCliContext::~CharCliContext() {
    delete current;
    // Records of agents still in the world outlive the context: they leave
    // its list here and no longer reach it.
    for (CharCliAgentState* s = records; s;) {
        // The successor is read before the links are cleared, otherwise the walk would end at the
        // first record.
        CharCliAgentState* n = s->next;
        s->prev = s->next = nullptr;
        s = n;
    }
    delete pools;
    delete morale;
    delete pets;
    delete buffs;
    delete professions;
    delete scores;
    delete attribs;
    delete skillBars;
    delete unlocks;
    delete quests;
    delete explored;
    delete dialogs;
    delete observer;
    delete heroes;
}

// Requires a context in the slot; callers use the result without a null test.
CharCliContext* CharCliGet() {
    auto* ctx = static_cast<CharCliContext*>(PropGetSlot(CHARCLI_SLOT));
    ASSERT(ctx != nullptr);
    return ctx;
}

void* CharCliCreate() { return new CharCliContext(); }
void  CharCliDestroy(void* context) { delete static_cast<CharCliContext*>(context); }

void CharCliReset() {
    CharCliContext* c = CharCliGet();
    delete c->current;
    // The context lives on after a reset, and its destructor deletes this pointer again unless it
    // is null.
    c->current = nullptr;
    // Passing the present capacity drops the elements but keeps the storage for reuse; the tables
    // adjusted with 0, 0 give up their capacity too.
    ArrayAdjustSize(&c->codedA, c->codedA.capacity, 0);
    ArrayAdjustSize(&c->codedB, c->codedB.capacity, 0);
    ArrayAdjustSize(&c->wordsA, c->wordsA.capacity, 0);
    ArrayAdjustSize(&c->wordsB, c->wordsB.capacity, 0);
    ArrayAdjustSize(&c->teams.items, 0, 0);
    c->serverMapX = c->serverMapY = kInf;
    c->serverMapWords[0] = c->serverMapWords[1] = 0;
    c->viewFlags = 0;
    c->ownTagHidden = 0;
    ArrayAdjustSize(&c->henchmen.items, 0, 0);
    ArrayAdjustSize(&c->agentTags, 0, 0);
    c->lastReportedX = c->lastReportedY = kInf;
    c->lastReportedWords[0] = c->lastReportedWords[1] = 0;
    c->playerNumber = 0;
    // Only the reference is dropped; the record itself is not deleted here.
    c->controlled = nullptr;
    c->word112 = c->word124 = c->word125 = 0;
    c->allegiance = 0;
    c->agentIndex = 0;
    std::memset(c->pendingAnim, 0, sizeof(c->pendingAnim));
    c->pendingEventValue = 0;
    // Assigning a fresh object also clears the set flag, so the text reads as none and not as
    // empty.
    c->text176 = CharCliOwnedText{};
    std::memset(c->stats, 0, sizeof(c->stats));
    c->agents.Clear();
    c->npcs.Clear();
    c->players.Clear();
    ArrayAdjustSize(&c->wordsC, 0, 0);
    CharCliPoolClear();
    CharCliPetTableClear();
    CharCliHeroStoreClear();
    CharCliBuffStoreClear();
    CharCliProfessionClear();
    CharCliScoreClear();
    CharCliAttribStoreClear();
    CharCliSkillBarStoreClear();
    CharCliQuestStoreClear();
    CharCliDialogStoreClear();
    CharCliObserverClear();
    CharCliStopPositionalSounds();
    // The explored-map transfer in progress ends; the bits stay.
    c->explored->stream.clear();
    // Clearing a vector leaves its capacity, so the release of the memory is requested separately.
    c->explored->stream.shrink_to_fit();
    c->explored->receiving = false;
    c->explored->expected = c->explored->received = 0;
}

// The new record leaves as an integer through the out parameter, and whoever reads it back must
// cast it to CharCliAgentState.
void CharCliAgentFactory(AgentId id, AgClientKey key, uint32_t, AgListener* listener, uintptr_t* record, float*,
                         uint32_t*) {
    auto* s = new CharCliAgentState(id, key);
    *listener = CharCliAgentStateNotify;
    *record = reinterpret_cast<uintptr_t>(s);
}

void CharCliSetSender(CharCliSendProc proc) { s_sender = proc; }
// The list's words live only until this call returns, so a sender that needs them later must copy
// them.
int CharCliSend(std::initializer_list<uint32_t> words) { return CharCliSendArray(words.begin(), (uint32_t)words.size()); }
int CharCliSendArray(const uint32_t* words, uint32_t count) {
    if (!s_sender) return 0;
    s_sender(words, count);
    return 1;
}
void     CharCliSetItemTypeQuery(CharCliItemTypeProc proc) { s_itemType = proc; }
// The fallback 46 equals the initial equipType of an agent record, the value for an empty
// position.
uint32_t CharCliItemType(uint32_t item) { return s_itemType ? s_itemType(item) : 46; }

void CharCliAgentRecordStop(CharCliAgentState* record) { AgStopAgent(record->agent, 0); }

void CharCliAgentFaceTarget(CharCliAgentState* record, AgentId target) {
    if (!AgIsAgentValid(target) || (record->flagByte & 0x20)) return;
    float ox, oy, tx, ty;
    AgGetAgentPosition2d(record->agent, &ox, &oy);
    AgGetAgentPosition2d(target, &tx, &ty);
    // Coinciding positions give no direction: atan2(0, 0) yields 0 and would turn the agent to
    // heading 0.
    if (ox == tx && oy == ty) return;
    // The heading is measured from the +x axis in radians: from (2, 3) to (2, 8) it is atan2(5,
    // 0), about 1.571.
    AgRotateAgent(record->agent, 0, std::atan2(ty - oy, tx - ox), 2.0943952f);
}
