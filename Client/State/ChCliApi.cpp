// Character queries kept with the character records.
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuery.h"

// Defined in ChCliBase.cpp, which holds the bound hooks.
const CharCliTextHooks& CharCliTextHooksGet();

namespace {

// The result points into the string itself and is good only while that string is neither changed
// nor destroyed.
const CharCliText16* W(const std::u16string& s) { return reinterpret_cast<const CharCliText16*>(s.c_str()); }

// What a character reads as while the server has not defined it: no flags,
// no model, level 0.
const uint32_t kUnknownInfo[8] = {};

// One id number covers players and NPCs: NPC ids run from their base up to the player base, player
// ids follow. Subtracting the base gives the table index.
bool IsPlayer(uint32_t id) { return id >= CHARCLI_PLAYER_ID_BASE && id < CHARCLI_PLAYER_ID_BASE + 0x10000000; }
bool IsNpc(uint32_t id) { return id >= CHARCLI_NPC_ID_BASE && id < CHARCLI_PLAYER_ID_BASE; }

// The character ids come from the server (message 33, the override of
// message 175), and the definitions behind them (messages 86 and 88) may
// never come: a query about such a character answers "unknown" and says so
// once per agent.
void LogUnknown(CharCliAgentState* s, uint32_t id, const char* what) {
    // One flag serves every cause, so after the first missing item nothing more is logged for this
    // agent, even if something else is missing.
    if (s->unknownLogged) return;
    s->unknownLogged = true;
    LogMsgA(LOG_LEVEL_ERROR, "Character agent %u: %s for character id 0x%08x is not known; it reads as unknown",
            s->agent, what, id);
}

// Null means that the id lies in neither range or that its record has not arrived; callers choose
// how to treat that.
const uint32_t* FindInfo(uint32_t id) {
    CharCliContext* ctx = CharCliGet();
    if (IsPlayer(id)) {
        CharCliPlayerRecord* p = ctx->players.Find(id - CHARCLI_PLAYER_ID_BASE);
        return p ? p->info : nullptr;
    }
    if (IsNpc(id)) {
        CharCliNpcDef* d = ctx->npcs.Find(id - CHARCLI_NPC_ID_BASE);
        return d ? d->info : nullptr;
    }
    return nullptr;
}

// Never returns null: a missing definition reads as eight zero words, so callers may index the
// result directly.
const uint32_t* InfoOf(CharCliAgentState* s, uint32_t id) {
    if (const uint32_t* info = FindInfo(id)) return info;
    LogUnknown(s, id, "the definition");
    return kUnknownInfo;
}

// A non-zero override, set by message 175, hides the character's own id until the message clears
// it with 0.
uint32_t IdOf(const CharCliAgentState* s) { return s->npcOverride ? s->npcOverride : s->characterId; }

// Can itself be null while no text hooks are bound.
const CharCliText16* UnknownName() {
    const CharCliTextHooks& t = CharCliTextHooksGet();
    return t.encodeId ? t.encodeId(3) : nullptr;
}

}  // namespace

// Takes the plain player number, not a character id with the player base added. ChCliBase.cpp also
// passes this function to the text system to fill in player names.
const CharCliText16* CharCliPlayerGetNameText(uint32_t player) {
    CharCliPlayerRecord* p = CharCliGet()->players.Find(player);
    return p && !p->displayText.empty() ? W(p->displayText) : nullptr;
}

// Follows the override. The agent must be a character, otherwise the assertion in
// CharCliCharacterRecordOf fires.
const uint32_t* CharCliCharacterGetInfo(AgentId agent) {
    CharCliAgentState* s = CharCliCharacterRecordOf(agent);
    return InfoOf(s, IdOf(s));
}
// The quiet variant: null instead of an assertion or zero words, and no log line, for agents that
// may not be characters.
const uint32_t* CharCliFindAgentInfo(AgentId agent) {
    const CharCliAgentState* s = CharCliCharacterRecord(agent);
    return s ? FindInfo(IdOf(s)) : nullptr;
}
// Reads the character's own id and ignores an override.
const uint32_t* CharCliCharacterGetBaseInfo(AgentId agent) {
    CharCliAgentState* s = CharCliCharacterRecordOf(agent);
    return InfoOf(s, s->characterId);
}

uint32_t CharCliCharacterGetModelFile(AgentId agent) {
    CharCliAgentState* s = CharCliCharacterRecordOf(agent);
    uint32_t id = IdOf(s);
    // An agent's model override counts only for non-players and only when its top byte is
    // non-zero: 0x01000000 is used, 0x00001234 is passed over. Otherwise word 2 of the definition
    // is the answer.
    if (!IsPlayer(id))
        if (CharCliAgentRecord* a = CharCliGet()->agents.Find(agent); a && (a->modelOverride >> 24))
            return a->modelOverride;
    return InfoOf(s, id)[2];
}

uint32_t CharCliCharacterGetAppearance(AgentId agent) {
    if (CharCliAgentRecord* a = CharCliGet()->agents.Find(agent)) return a->appearance;
    // No agent record has arrived for it: no appearance.
    if (CharCliAgentState* s = CharCliCharacterRecord(agent)) LogUnknown(s, IdOf(s), "the agent record");
    return 0;
}

// Also answers 0 for an agent that is gone or is not a character.
uint32_t CharCliCharacterGetBundle(AgentId agent) {
    CharCliAgentState* s = CharCliCharacterRecord(agent);
    return s ? s->bundleItem : 0;
}

// The caller starts the cursor at 0 and calls until the result is 0. With three ids and hidden
// bits 0b010, the calls give the first and third id and leave the cursor at 3. Players have no
// such list and end at once.
int CharCliCharacterEnumCompositeData(AgentId agent, uint32_t* cursor, uint32_t* composite) {
    CharCliAgentState* s = CharCliCharacterRecordOf(agent);
    uint32_t id = IdOf(s);
    if (IsPlayer(id)) return 0;
    CharCliNpcDef* d = IsNpc(id) ? CharCliGet()->npcs.Find(id - CHARCLI_NPC_ID_BASE) : nullptr;
    if (!d) {
        LogUnknown(s, id, "the definition");
        return 0;
    }
    while (*cursor < d->compositeIds.count) {
        uint32_t i = (*cursor)++;
        // The mask has 32 bits, so entries from 32 on cannot be hidden; the range test also avoids
        // a shift by 32 or more, which is undefined.
        if (i < 32 && (s->hiddenComposites >> i) & 1) continue;
        *composite = d->compositeIds[i];
        return 1;
    }
    return 0;
}

// The first name found wins: the text of message 176 for the controlled agent, then the agent's
// own name from message 156, then the player's or NPC's definition.
const CharCliText16* CharCliCharacterGetName(AgentId agent) {
    CharCliContext* ctx = CharCliGet();
    if (ctx->controlled && ctx->controlled->agent == agent && ctx->text176.set) return W(ctx->text176.text);
    if (CharCliAgentRecord* a = ctx->agents.Find(agent); a && a->name.set) return W(a->name.text);
    uint32_t kind;
    uintptr_t record;
    // Tested first because the record lookup below asserts on a missing agent. An agent that
    // exists but is not a character still trips that assertion.
    if (!AgGetAgentData(agent, &kind, &record)) return UnknownName();
    CharCliAgentState* s = CharCliCharacterRecordOf(agent);
    uint32_t id = IdOf(s);
    // A player record can exist without a name, since records are grown on demand; it then falls
    // through to the unknown name.
    if (IsPlayer(id))
        if (CharCliPlayerRecord* p = ctx->players.Find(id - CHARCLI_PLAYER_ID_BASE); p && p->plainName.set)
            return W(p->displayText);
    if (IsNpc(id))
        if (CharCliNpcDef* d = ctx->npcs.Find(id - CHARCLI_NPC_ID_BASE)) return W(d->name.text);
    LogUnknown(s, id, "the name");
    return UnknownName();
}

CharCliAgentState* CharCliCharacterRecord(AgentId agent) {
    uint32_t kind;
    uintptr_t record;
    // The kind has to match before the record is cast, because other kinds of agent keep other
    // data there.
    if (!AgGetAgentData(agent, &kind, &record) || kind != AG_CLIENT_CHARACTER) return nullptr;
    return reinterpret_cast<CharCliAgentState*>(record);
}

// For callers that know the agent is a character. Use CharCliCharacterRecord where it may be
// missing.
CharCliAgentState* CharCliCharacterRecordOf(AgentId agent) {
    CharCliAgentState* s = CharCliCharacterRecord(agent);
    ASSERT(s != nullptr);
    return s;
}
