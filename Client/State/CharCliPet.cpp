// The pet table and its server messages.
#include "Client/State/CharCliPet.h"

#include <algorithm>

#include "Base/rtl/Log.h"
#include "Client/State/ChCliMsg.h"
#include "Client/State/CharCliHero.h"
#include "Net/Msg/MsgChannel.h"

using namespace chcli;

namespace {

// Holds the pets in a vector sorted by agent id, which is searched by bisection and announces its
// changes by broadcast. Messages 179 to 181 add, remove and rename, and an unknown or duplicate
// pet is logged there. Messages 98 and 99 also serve heroes, so the mode and target setters pass
// over an agent that is no pet in silence. Pointers and iterators into the vector hold only until
// the next insertion or removal.
std::vector<CharCliPetEntry>& Pets() { return CharCliGet()->pets->pets; }

// Gives the first entry whose id is not below `pet`: the match if there is one, else the place
// where it must be inserted.
std::vector<CharCliPetEntry>::iterator Lower(AgentId pet) {
    auto& p = Pets();
    return std::lower_bound(p.begin(), p.end(), pet,
                            [](const CharCliPetEntry& e, AgentId id) { return e.record.pet < id; });
}

CharCliPetEntry* Find(AgentId pet) {
    auto it = Lower(pet);
    return it != Pets().end() && it->record.pet == pet ? &*it : nullptr;
}

// The record's name pointer follows its own text wherever the entry moved.
const CharCliPetRecord& Record(CharCliPetEntry& e) {
    // A short text can be stored inside the string object itself, so moving the entry can change
    // its address. The pointer is therefore renewed at each read.
    e.record.name = e.name.c_str();
    return e.record;
}

}  // namespace

void PetAdd(AgentId pet, AgentId owner, const std::u16string& name, uint32_t value1, uint32_t value2, uint32_t mode) {
    auto it = Lower(pet);
    if (it != Pets().end() && it->record.pet == pet) {
        LogMsgA(LOG_LEVEL_ERROR, "PetAdd (agent %d, aiMode %d): Pet already added", (int)pet, (int)mode);
        return;
    }
    // The name pointer starts null because Record fills it in, and the target starts at 0. Nothing
    // has changed the vector since Lower, so `it` is still the right place.
    Pets().insert(it, CharCliPetEntry{CharCliPetRecord{pet, owner, nullptr, value1, value2, mode, 0}, name});
    struct { AgentId pet; uint32_t mode; } payload{pet, mode};
    Broadcast(0x49, payload);
}

void PetRemove(AgentId pet) {
    auto it = Lower(pet);
    if (it == Pets().end() || it->record.pet != pet) {
        LogMsgA(LOG_LEVEL_ERROR, "PetRemove (agent %d): Pet not added", (int)pet);
        return;
    }
    // Erased before the broadcast, so a receiver that looks the pet up no longer finds it.
    Pets().erase(it);
    Broadcast(0x4A, (uintptr_t)pet);
}

void PetRename(AgentId pet, const std::u16string& name) {
    CharCliPetEntry* e = Find(pet);
    if (!e) {
        LogMsgA(LOG_LEVEL_ERROR, "PetRename (agent %d): Pet data not reported", (int)pet);
        return;
    }
    e->name = name;
    Broadcast(0xAA, (uintptr_t)pet);
}

void CharCliPetSetMode(AgentId agent, uint32_t mode) {
    CharCliPetEntry* e = Find(agent);
    if (!e) return;
    e->record.mode = mode;
    struct { AgentId agent; uint32_t mode; } payload{agent, mode};
    Broadcast(0x4B, payload);
}

void CharCliPetSetTarget(AgentId agent, AgentId target) {
    CharCliPetEntry* e = Find(agent);
    if (!e) return;
    e->record.target = target;
    struct { AgentId agent, target; } payload{agent, target};
    Broadcast(0x4C, payload);
}

void CharCliPetRemoveIfPresent(AgentId agent) {
    // Tested first so that an agent without a pet entry doesn't cause PetRemove's error log.
    if (Find(agent)) PetRemove(agent);
}

// The cursor is an index, not an id, so pets must not be added or removed during a walk. With pets
// 5, 8 and 9, erasing 5 after it was returned would make the next call give 9 and skip 8.
AgentId CharCliPetEnum(uint32_t* cursor) {
    auto& p = Pets();
    if (*cursor >= p.size()) return 0;
    return p[(*cursor)++].record.pet;
}

// On 0, `out` is left as it was. On 1, its name still points at the table's text, so it must be
// used or copied before the table changes.
int CharCliPetFind(AgentId agent, CharCliPetRecord* out) {
    CharCliPetEntry* e = Find(agent);
    if (!e) return 0;
    *out = Record(*e);
    return 1;
}

void CharCliPetTableClear() {
    Pets().clear();
    Pets().shrink_to_fit();
}

namespace {

Why Msg179(Rd& r) {
    AgentId pet = r.U(), owner = r.U();
    std::u16string name = r.S(32);
    uint32_t v1 = r.U(), v2 = r.U(), mode = r.U();
    if (pet > CHARCLI_MAX_AGENT) return "agent id above the table bound";
    PetAdd(pet, owner, name, v1, v2, mode);
    return nullptr;
}
Why Msg180(Rd& r) {
    PetRemove(r.U());
    return nullptr;
}
Why Msg181(Rd& r) {
    // Read in a statement of its own, because the order in which call arguments are evaluated is
    // not fixed.
    AgentId pet = r.U();
    PetRename(pet, r.S(32));
    return nullptr;
}
// 98 and 99 serve the hero store first, then the pet of the same agent.
Why Msg98(Rd& r) {
    AgentId agent = r.U();
    uint32_t mode = r.U();
    CharCliHeroSetBehaviour(agent, mode);
    CharCliPetSetMode(agent, mode);
    return nullptr;
}
Why Msg99(Rd& r) {
    AgentId agent = r.U(), target = r.U();
    CharCliHeroSetTarget(agent, target);
    CharCliPetSetTarget(agent, target);
    return nullptr;
}

const uint32_t k179[] = {179, I32, I32, T(32), I32, I32, I32};
const uint32_t k180[] = {180, I32};
const uint32_t k181[] = {181, I32, T(32)};
const uint32_t k98[] = {98, I32, I32};
const uint32_t k99[] = {99, I32, I32};
const MsgRecvEntry kRecv[] = {CHCLI_ENTRY(179, Msg179), CHCLI_ENTRY(180, Msg180), CHCLI_ENTRY(181, Msg181),
                              CHCLI_ENTRY(98, Msg98), CHCLI_ENTRY(99, Msg99)};

}  // namespace

void CharCliPetMsgRegister(uint32_t channel) {
    MsgChannelRegister(channel, 0, nullptr, 0, kRecv, (uint32_t)(sizeof(kRecv) / sizeof(kRecv[0])));
}
