// The profession table and its server messages.
#include "Client/State/CharCliProfession.h"

#include <algorithm>

#include "Base/rtl/Log.h"
#include "Client/State/ChCliMsg.h"
#include "Client/State/CharCliAttrib.h"
#include "Net/Msg/MsgChannel.h"

using namespace chcli;

namespace {

// Keeps one profession record per agent in a vector sorted by agent id, reached through the shared
// context. Lookups go through a binary search, and the getters turn a miss into a default instead
// of failing. Messages 183 and 184 are decoded near the end and handed to the setters, which
// change the record first and broadcast afterwards. A 184 has to come before a 183 for the same
// agent, because only 184 creates a record.
std::vector<CharCliProfessionRecord>& Records() { return CharCliGet()->professions->records; }

std::vector<CharCliProfessionRecord>::iterator Lower(AgentId agent) {
    auto& r = Records();
    return std::lower_bound(r.begin(), r.end(), agent,
                            [](const CharCliProfessionRecord& e, AgentId id) { return e.agent < id; });
}

CharCliProfessionRecord* Find(AgentId agent) {
    auto it = Lower(agent);
    // The lower bound may be the end or the next higher agent, so both tests are needed. With
    // agents 3 and 9 stored, looking up 5 lands on 9 and yields null.
    return it != Records().end() && it->agent == agent ? &*it : nullptr;
}

}  // namespace

uint32_t CharCliCharacterGetPrimaryProfession(AgentId agent) {
    CharCliProfessionRecord* r = Find(agent);
    return r ? r->primary : CHARCLI_PROFESSION_NONE;
}
uint32_t CharCliCharacterGetSecondaryProfession(AgentId agent) {
    CharCliProfessionRecord* r = Find(agent);
    return r ? r->secondary : CHARCLI_PROFESSION_NONE;
}
uint32_t CharCliCharacterGetProfessionBits(AgentId agent) {
    CharCliProfessionRecord* r = Find(agent);
    return r ? r->secondaryBits : 0;
}
uint32_t CharCliCharacterGetProfessionFlag(AgentId agent) {
    CharCliProfessionRecord* r = Find(agent);
    return r ? r->flag : 0;
}
int CharCliCharacterHasProfession(AgentId agent, uint32_t profession) {
    CharCliProfessionRecord* r = Find(agent);
    // An unknown agent has no profession, not even CHARCLI_PROFESSION_NONE, whereas a known agent
    // whose secondary is NONE does match a query for 11.
    return r && (r->primary == profession || r->secondary == profession);
}

void CharCliProfessionSet(AgentId agent, uint32_t primary, uint32_t secondary, uint32_t flag) {
    auto it = Lower(agent);
    // Inserting at the lower bound keeps the vector sorted, which the binary search relies on. The
    // insertion can move the records, so a pointer from Find must not be held across it. An
    // existing record keeps its secondaryBits.
    if (it == Records().end() || it->agent != agent) it = Records().insert(it, CharCliProfessionRecord{agent, 0, 0, 0, 0});
    it->primary = primary;
    it->secondary = secondary;
    it->flag = flag;
    struct { AgentId agent; uint32_t primary, secondary; } payload{agent, primary, secondary};
    Broadcast(0x4E, payload);
}

void OnProfessionSecondaryBits(AgentId agent, uint32_t bits) {
    CharCliProfessionRecord* r = Find(agent);
    if (!r) {
        LogMsgA(LOG_LEVEL_ERROR,
                "OnProfessionSecondaryBits (agent %d, secondaryBits %d): Agent not found in sort array", (int)agent,
                (int)bits);
        return;
    }
    r->secondaryBits = bits;
    struct { AgentId agent; uint32_t bits; } payload{agent, bits};
    Broadcast(0x4D, payload);
}

void CharCliProfessionRemove(AgentId agent) {
    auto it = Lower(agent);
    if (it != Records().end() && it->agent == agent) Records().erase(it);
}

void CharCliProfessionClear() {
    Records().clear();
    Records().shrink_to_fit();
}

namespace {

Why Msg184(Rd& r) {
    AgentId agent = r.U();
    uint32_t primary = r.U() & 0xFF, secondary = r.U() & 0xFF, flag = r.U() & 0xFF;
    // A returned string rejects the message, so the checks run before the table is touched.
    if (agent > CHARCLI_MAX_AGENT) return "agent id above the table bound";
    // The profession name and attribute tables end at "none"; a profession
    // past it would be read out of them later.
    if (primary > CHARCLI_PROFESSION_NONE || secondary > CHARCLI_PROFESSION_NONE) return "profession id out of range";
    // The flag byte is reduced to 0 or 1. The attribute refresh follows, so it runs with the new
    // professions already stored.
    CharCliProfessionSet(agent, primary, secondary, flag ? 1 : 0);
    CharCliAttribRefresh(agent);
    return nullptr;
}
Why Msg183(Rd& r) {
    AgentId agent = r.U();
    OnProfessionSecondaryBits(agent, r.U());
    return nullptr;
}

const uint32_t k183[] = {183, I32, I32};
const uint32_t k184[] = {184, I32, I8, I8, I8};
const MsgRecvEntry kRecv[] = {CHCLI_ENTRY(183, Msg183), CHCLI_ENTRY(184, Msg184)};

}  // namespace

const MsgRecvEntry* CharCliProfessionMsgRecvTable(uint32_t* count) {
    *count = uint32_t(sizeof(kRecv) / sizeof(kRecv[0]));
    return kRecv;
}

void CharCliProfessionMsgRegister(uint32_t channel) {
    MsgChannelRegister(channel, 0, nullptr, 0, kRecv, (uint32_t)(sizeof(kRecv) / sizeof(kRecv[0])));
}
