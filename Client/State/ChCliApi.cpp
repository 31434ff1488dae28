// Character queries kept with the character records.
#include "Base/rtl/Assert.h"
#include "Client/State/CharCli.h"

const CharCliTextHooks& CharCliTextHooksGet();

namespace {

const CharCliText16* W(const std::u16string& s) { return reinterpret_cast<const CharCliText16*>(s.c_str()); }

const uint32_t* InfoOf(uint32_t id) {
    CharCliContext* ctx = CharCliGet();
    if (id >= CHARCLI_PLAYER_ID_BASE && id < CHARCLI_PLAYER_ID_BASE + 0x10000000) {
        CharCliPlayerRecord* p = ctx->players.Find(id - CHARCLI_PLAYER_ID_BASE);
        ASSERT(p != nullptr);
        return p->info;
    }
    ASSERT(id >= CHARCLI_NPC_ID_BASE && id < CHARCLI_PLAYER_ID_BASE);
    CharCliNpcDef* d = ctx->npcs.Find(id - CHARCLI_NPC_ID_BASE);
    ASSERT(d != nullptr);
    return d->info;
}

uint32_t IdOf(const CharCliAgentState* s) { return s->npcOverride ? s->npcOverride : s->characterId; }
bool     IsPlayer(uint32_t id) { return id >= CHARCLI_PLAYER_ID_BASE; }

}  // namespace

const CharCliText16* CharCliPlayerGetNameText(uint32_t player) {
    CharCliPlayerRecord* p = CharCliGet()->players.Find(player);
    return p && !p->displayText.empty() ? W(p->displayText) : nullptr;
}

const uint32_t* CharCliCharacterGetInfo(AgentId agent) { return InfoOf(IdOf(CharCliCharacterRecordOf(agent))); }
const uint32_t* CharCliCharacterGetBaseInfo(AgentId agent) { return InfoOf(CharCliCharacterRecordOf(agent)->characterId); }

uint32_t CharCliCharacterGetModelFile(AgentId agent) {
    CharCliAgentState* s = CharCliCharacterRecordOf(agent);
    uint32_t id = IdOf(s);
    if (!IsPlayer(id))
        if (CharCliAgentRecord* a = CharCliGet()->agents.Find(agent); a && (a->modelOverride >> 24))
            return a->modelOverride;
    return InfoOf(id)[2];
}

uint32_t CharCliCharacterGetAppearance(AgentId agent) {
    CharCliAgentRecord* a = CharCliGet()->agents.Find(agent);
    ASSERT(a != nullptr);
    return a->appearance;
}

uint32_t CharCliCharacterGetBundle(AgentId agent) {
    CharCliAgentState* s = CharCliCharacterRecord(agent);
    return s ? s->bundleItem : 0;
}

int CharCliCharacterEnumCompositeData(AgentId agent, uint32_t* cursor, uint32_t* composite) {
    CharCliAgentState* s = CharCliCharacterRecordOf(agent);
    uint32_t id = IdOf(s);
    if (IsPlayer(id)) return 0;
    CharCliNpcDef* d = CharCliGet()->npcs.Find(id - CHARCLI_NPC_ID_BASE);
    ASSERT(d != nullptr);
    while (*cursor < d->compositeIds.count) {
        uint32_t i = (*cursor)++;
        if (i < 32 && (s->hiddenComposites >> i) & 1) continue;
        *composite = d->compositeIds[i];
        return 1;
    }
    return 0;
}

const CharCliText16* CharCliCharacterGetName(AgentId agent) {
    CharCliContext* ctx = CharCliGet();
    if (ctx->controlled && ctx->controlled->agent == agent && ctx->text176.set) return W(ctx->text176.text);
    if (CharCliAgentRecord* a = ctx->agents.Find(agent); a && a->name.set) return W(a->name.text);
    uint32_t kind;
    uintptr_t record;
    if (!AgGetAgentData(agent, &kind, &record)) {
        const CharCliTextHooks& t = CharCliTextHooksGet();
        return t.encodeId ? t.encodeId(3) : nullptr;
    }
    CharCliAgentState* s = CharCliCharacterRecordOf(agent);
    uint32_t id = IdOf(s);
    if (IsPlayer(id)) {
        CharCliPlayerRecord* p = ctx->players.Find(id - CHARCLI_PLAYER_ID_BASE);
        ASSERT(p != nullptr);
        return W(p->displayText);
    }
    CharCliNpcDef* d = ctx->npcs.Find(id - CHARCLI_NPC_ID_BASE);
    ASSERT(d != nullptr);
    return W(d->name.text);
}

CharCliAgentState* CharCliCharacterRecord(AgentId agent) {
    uint32_t kind;
    uintptr_t record;
    if (!AgGetAgentData(agent, &kind, &record) || kind != AG_CLIENT_CHARACTER) return nullptr;
    return reinterpret_cast<CharCliAgentState*>(record);
}

CharCliAgentState* CharCliCharacterRecordOf(AgentId agent) {
    CharCliAgentState* s = CharCliCharacterRecord(agent);
    ASSERT(s != nullptr);
    return s;
}
