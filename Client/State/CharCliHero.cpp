// The hero store and its server messages. A message about a hero or agent
// the store does not know is logged and changes nothing.
#include "Client/State/CharCliHero.h"

#include <algorithm>
#include <cstring>

#include "Base/rtl/Log.h"
#include "Client/State/ChCliMsg.h"
#include "Client/State/CharCliDialog.h"
#include "Client/State/CharCliProfession.h"
#include "Client/State/ItemCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Frame/Frame.h"
#include "Net/Msg/MsgChannel.h"

using namespace chcli;

namespace {

// A newly activated hero has this as its x and y until Msg102 gives it a point.
constexpr float kInf = __builtin_inff();

CharCliHeroStore& Store() { return *CharCliGet()->heroes; }

// The active list is kept sorted by agent. The result is the place where the agent is or would be
// inserted, so callers have to check for the end and for a matching agent.
std::vector<CharCliHeroRecord>::iterator LowerActive(AgentId agent) {
    auto& v = Store().active;
    return std::lower_bound(v.begin(), v.end(), agent,
                            [](const CharCliHeroRecord& r, AgentId a) { return r.agent < a; });
}
// The same search over the pool, which is sorted by hero and not by agent.
std::vector<CharCliHeroPoolRecord>::iterator LowerPool(uint32_t hero) {
    auto& v = Store().pool;
    return std::lower_bound(v.begin(), v.end(), hero,
                            [](const CharCliHeroPoolRecord& r, uint32_t h) { return r.hero < h; });
}

// Removes the activated record of the agent and tells the windows.
void Remove(std::vector<CharCliHeroRecord>::iterator it) {
    // Copied first because erase invalidates the iterator, and both the pool lookup and the
    // broadcast still need the record.
    const CharCliHeroRecord copy = *it;
    Store().active.erase(it);
    // Agent 0 in the pool record means the hero is not active. If the pool lacks the hero, this is
    // logged and the windows are still told.
    if (CharCliHeroPoolRecord* p = CharCliHeroFindInPool(copy.hero)) p->agent = 0;
    else
        LogMsgA(LOG_LEVEL_ERROR, "HeroDeactivate (agent %d): hero %d not in hero pool", (int)copy.agent,
                (int)copy.hero);
    Broadcast(0x3B, copy);
}

}  // namespace

// The pointer leads into the vector, so it must not be kept across HeroDataAdd or
// CharCliHeroStoreClear. The same goes for CharCliHeroFindByAgent when heroes are activated or
// removed.
CharCliHeroPoolRecord* CharCliHeroFindInPool(uint32_t hero) {
    auto it = LowerPool(hero);
    return it != Store().pool.end() && it->hero == hero ? &*it : nullptr;
}
CharCliHeroRecord* CharCliHeroFindByAgent(AgentId agent) {
    auto it = LowerActive(agent);
    return it != Store().active.end() && it->agent == agent ? &*it : nullptr;
}
// Start with a cursor of 0 and call until null comes back; the cursor advances with each record
// returned. Activating or removing a hero between calls shifts the positions, so a record could be
// skipped or repeated.
const CharCliHeroRecord* CharCliHeroEnumActive(uint32_t* cursor) {
    auto& v = Store().active;
    return *cursor < v.size() ? &v[(*cursor)++] : nullptr;
}
const CharCliHeroPoolRecord* CharCliHeroEnumPool(uint32_t* cursor) {
    auto& v = Store().pool;
    return *cursor < v.size() ? &v[(*cursor)++] : nullptr;
}
uint32_t CharCliHeroGetActiveCount() { return (uint32_t)Store().active.size(); }
uint32_t CharCliHeroGetPoolCount() { return (uint32_t)Store().pool.size(); }
// Returns the flag bit itself, so test for non-zero and do not compare with 1. An unknown hero
// counts as not disabled.
int CharCliHeroIsDisabled(uint32_t hero) {
    const CharCliHeroPoolRecord* p = CharCliHeroFindInPool(hero);
    return p ? (int)(p->flags & CHARCLI_HERO_DISABLED) : 0;
}

// Links an active record to its pool record. Repeating an activation is logged and returns null,
// while a missing pool hero or too large an agent id returns a reason.
const char* HeroActivate(uint32_t hero, AgentId agent, uint32_t inventory, uint32_t behaviour) {
    auto it = LowerActive(agent);
    if (it != Store().active.end() && it->agent == agent) {
        LogMsgA(LOG_LEVEL_ERROR, "HeroActivate (hero %d, agent %d, inventoryId %d, aiMode %d): Hero already activated",
                (int)hero, (int)agent, (int)inventory, (int)behaviour);
        return nullptr;
    }
    // Both checks come before the first change, so a refused activation leaves the pool and the
    // active list as they were.
    CharCliHeroPoolRecord* p = CharCliHeroFindInPool(hero);
    if (!p) return "hero to activate not in the hero pool";
    if (agent > CHARCLI_MAX_AGENT) return "agent id above the table bound";
    p->agent = agent;
    // The position found above is still valid, as the active list has not changed since, and
    // inserting there keeps it sorted.
    it = Store().active.insert(it, CharCliHeroRecord{hero, agent, inventory, behaviour, kInf, kInf, 0, 0, 0});
    Broadcast(0x38, *it);
    return nullptr;
}

// The first record of a hero wins: a second one is logged and dropped, not merged.
const char* HeroDataAdd(const CharCliHeroPoolRecord& record) {
    auto it = LowerPool(record.hero);
    if (it != Store().pool.end() && it->hero == record.hero) {
        LogMsgA(LOG_LEVEL_ERROR, "HeroDataAdd (hero %d, level %d): Hero already added", (int)record.hero,
                (int)record.level);
        return nullptr;
    }
    // Insert may move the whole vector, so the iterator it returns replaces the old one for the
    // broadcast.
    it = Store().pool.insert(it, record);
    Broadcast(0x39, *it);
    return nullptr;
}

const char* HeroDeactivate(AgentId agent) {
    auto it = LowerActive(agent);
    if (it == Store().active.end() || it->agent != agent) {
        LogMsgA(LOG_LEVEL_ERROR, "HeroDeactivate (agent %d): Hero not activated", (int)agent);
        return nullptr;
    }
    Remove(it);
    return nullptr;
}

// Changes the flag in the pool and nothing else: an active hero stays in the active list. The
// broadcast goes out even if the flag was already set.
const char* HeroDisable(uint32_t hero) {
    CharCliHeroPoolRecord* p = CharCliHeroFindInPool(hero);
    if (!p) {
        LogMsgA(LOG_LEVEL_ERROR, "HeroDisable (hero %d): Hero not in hero pool", (int)hero);
        return nullptr;
    }
    p->flags |= CHARCLI_HERO_DISABLED;
    Broadcast(0x3C, *p);
    return nullptr;
}

const char* HeroEnable(uint32_t hero) {
    CharCliHeroPoolRecord* p = CharCliHeroFindInPool(hero);
    if (!p) {
        LogMsgA(LOG_LEVEL_ERROR, "HeroEnable (hero %d): Hero not in hero pool", (int)hero);
        return nullptr;
    }
    p->flags &= ~CHARCLI_HERO_DISABLED;
    Broadcast(0x3D, *p);
    return nullptr;
}

// An agent that is not an active hero is ignored without a log entry, and so it is in
// CharCliHeroSetTarget.
void CharCliHeroSetBehaviour(AgentId agent, uint32_t behaviour) {
    if (CharCliHeroRecord* h = CharCliHeroFindByAgent(agent)) {
        h->behaviour = behaviour;
        Broadcast(0x3A, *h);
    }
}

void CharCliHeroSetTarget(AgentId agent, AgentId target) {
    if (CharCliHeroRecord* h = CharCliHeroFindByAgent(agent)) {
        h->target = target;
        Broadcast(0x3F, *h);
    }
}

// The level lives in the pool, so the way goes from the agent through the active record to the
// hero id and then to the pool record. No notification is sent.
void CharCliHeroSetLevel(AgentId agent, uint32_t level) {
    const CharCliHeroRecord* h = CharCliHeroFindByAgent(agent);
    if (!h) return;
    CharCliHeroPoolRecord* p = CharCliHeroFindInPool(h->hero);
    if (!p) {
        LogMsgA(LOG_LEVEL_ERROR, "Hero level (agent %d, level %d): hero %d not in hero pool", (int)agent, (int)level,
                (int)h->hero);
        return;
    }
    p->level = level;
}

// Does the same as HeroDeactivate, but an agent that is no active hero is passed over silently.
void CharCliHeroForgetAgent(AgentId agent) {
    auto it = LowerActive(agent);
    if (it != Store().active.end() && it->agent == agent) Remove(it);
}

// Rebuilds a hero's appearance from the player's equipment in layers: first the worn armour, then
// a costume and a headpiece over it where they are shown, and last the player's name.
void CharCliHeroLookFromPlayer(uint32_t hero, uint32_t look) {
    CharCliHeroPoolRecord* p = CharCliHeroFindInPool(hero);
    if (!p) {
        LogMsgA(LOG_LEVEL_ERROR, "HeroLookFromPlayer (hero %d): Hero not in hero pool", (int)hero);
        return;
    }
    p->look = look;
    // Cleared first, so that a slot with no item ends up 0 and does not keep its previous piece.
    std::memset(p->composites, 0, sizeof(p->composites));
    std::memset(p->dyes, 0, sizeof(p->dyes));
    // A look of 0 stops here: composites and dyes are gone, but the name stays as it was.
    if (!look) return;
    CharCliContext* c = CharCliGet();
    // Without the player's inventory the hero wears nothing of it.
    if (ItemCliGet()->controlled) {
        const AgentId inv = ItemCliGetInventoryAgent();
        uint32_t state;
        // Packs the file id and, from bit 16 up, the item's byte: file id 0x1234 with byte 2 gives
        // 0x21234.
        auto piece = [](uint32_t item, uint32_t* composite, uint32_t* dye) {
            const ItemClient::ItemInfo* info = ItemCliItemGetInfo(item);
            *composite = info->fileId | (uint32_t)info->byte << 16;
            *dye = info->word16;
        };
        // Equipment slots 2 to 6 fill composites 0 to 4. Empty slots are skipped.
        for (uint32_t i = 0; i < 5; ++i)
            if (uint32_t item = ItemCliAgentGetEquipped(inv, 2 + i, &state))
                piece(item, &p->composites[i], &p->dyes[i]);
        const uint32_t visible = c->dialogs->equipVisibility;
        const uint32_t prof = c->controlled ? CharCliCharacterGetPrimaryProfession(c->controlled->agent) : 0;
        // Professions count from 1 and the costume index from 0, so profession 3 gives 2. With no
        // profession or no controlled character the index is 0.
        const uint32_t profIndex = prof ? prof - 1 : 0;
        // Comes after the armour loop because it overwrites that loop's results. If the bit is
        // off, slot 7 is empty or no costume matches, the armour stays.
        if (visible & 0x10)
            if (uint32_t item = ItemCliAgentGetEquipped(inv, 7, &state)) {
                const ItemClient::ItemInfo* info = ItemCliItemGetInfo(item);
                if (uint32_t costume = ConstCostumeFindByItem(info->fileId, 0)) {
                    // The two arrays are read in parallel: composite 0 takes piece 3, composite 1
                    // piece 1, composite 3 piece 0 and composite 4 piece 2. Composite 2 is left
                    // out, as the headpiece below has its own bit and slot.
                    const uint32_t slots[4] = {0, 1, 3, 4}, pieces[4] = {3, 1, 0, 2};
                    for (uint32_t k = 0; k < 4; ++k) {
                        p->composites[slots[k]] =
                            ConstCostumeGetPiece(costume, pieces[k], profIndex) | (uint32_t)info->byte << 16;
                        p->dyes[slots[k]] = info->word16;
                    }
                }
            }
        if (visible & 0x40)
            if (uint32_t item = ItemCliAgentGetEquipped(inv, 8, &state)) {
                const ItemClient::ItemInfo* info = ItemCliItemGetInfo(item);
                // An item without a known headpiece leaves the armour's composite 2 in place.
                if (uint32_t head = ConstCostumeFindHeadpiece(info->fileId, 0)) {
                    p->composites[2] = ConstCostumeGetHeadpiece(head, profIndex) | (uint32_t)info->byte << 16;
                    p->dyes[2] = info->word16;
                }
            }
    }
    // The old name is wiped first, so a shorter name has no remains of it behind. At most 19
    // characters are copied, and if the player's record or plain name is absent the name stays
    // empty.
    std::memset(p->name, 0, sizeof(p->name));
    if (CharCliPlayerRecord* me = c->players.Find(c->playerNumber); me && me->plainName.set) {
        const std::u16string& n = me->plainName.text;
        std::memcpy(p->name, n.data(), 2 * std::min<size_t>(n.size(), 19));
    }
}

namespace {
bool s_modeSelector = false;
}  // namespace
int  CharCliHasModeSelector() { return s_modeSelector ? 1 : 0; }
void CharCliSetModeSelector(int on) {
    // Any non-zero value counts as on. Setting the state it already has sends no notification.
    if (s_modeSelector == (on != 0)) return;
    s_modeSelector = on != 0;
    FrameBroadcast(CHARCLI_NOTE_MODE_SELECTOR, 0, 0);
}

// Drops both lists without notifying anyone, unlike Remove.
void CharCliHeroStoreClear() {
    Store().active.clear();
    Store().pool.clear();
}

namespace {

Why Msg114(Rd& r) {
    uint32_t hero = r.U16();
    AgentId agent = r.U();
    uint32_t inventory = r.U(), behaviour = r.U();
    return HeroActivate(hero, agent, inventory, behaviour);
}
// Reads the part that messages 115 and 116 have in common. The value-initialised record leaves the
// fields not read here at zero, so after message 115 the look, the name and the agent are 0.
CharCliHeroPoolRecord ReadData(Rd& r) {
    CharCliHeroPoolRecord p{};
    p.hero = r.U16();
    // The mask keeps the byte unsigned: 0xFF is level 255 here, while S8 would give -1.
    p.level = r.U() & 0xFF;
    p.words[0] = (uint32_t)r.S8();
    p.words[1] = (uint32_t)r.S8();
    p.words[2] = r.U();
    p.words[3] = r.U();
    p.words[4] = (uint32_t)r.S8();
    // Any non-zero byte is turned into the one flag bit; the byte itself is not stored.
    p.flags = (r.U() & 0xFF) ? (uint32_t)CHARCLI_HERO_DISABLED : 0u;
    return p;
}
Why Msg115(Rd& r) { return HeroDataAdd(ReadData(r)); }
Why Msg116(Rd& r) {
    CharCliHeroPoolRecord p = ReadData(r);
    p.look = r.U();
    for (uint32_t& w : p.composites) w = r.U();
    for (uint32_t& w : p.dyes) w = r.U();
    std::u16string name = r.S(32);
    // The name is read from the message in any case but kept only if there is a look.
    if (p.look) std::memcpy(p.name, name.data(), 2 * std::min<size_t>(name.size(), 19));
    return HeroDataAdd(p);
}
Why Msg117(Rd& r) { return HeroDeactivate(r.U()); }
Why Msg118(Rd& r) { return HeroDisable(r.U16()); }
Why Msg119(Rd& r) { return HeroEnable(r.U16()); }
Why Msg121(Rd& r) {
    uint32_t hero = r.U16(), value = r.U();
    CharCliHeroPoolRecord* p = CharCliHeroFindInPool(hero);
    if (!p) {
        LogMsgA(LOG_LEVEL_ERROR, "Hero value (hero %d): Hero not in hero pool", (int)hero);
        return nullptr;
    }
    // Overwrites the same word that ReadData fills from the message that adds the hero.
    p->words[3] = value;
    Broadcast(0x3E, *p);
    return nullptr;
}
Why Msg102(Rd& r) {
    AgentId agent = r.U();
    float x = r.F(), y = r.F();
    uint32_t plane = r.U16();
    // The point is checked before the hero is looked up, so a bad one is reported as a reason and
    // nothing is stored.
    if (Why why = AgCheckPoint(x, y)) return why;
    CharCliHeroRecord* h = CharCliHeroFindByAgent(agent);
    if (!h) {
        LogMsgA(LOG_LEVEL_ERROR, "CommandMoveToPoint (agent %d, point %f, %f): Hero not activated", (int)agent,
                (double)x, (double)y);
        return nullptr;
    }
    h->x = x;
    h->y = y;
    h->plane = plane;
    h->zero = 0;
    // The windows get just the agent and the point here, not the whole hero record as with the
    // behaviour and target notifications.
    struct {
        AgentId  agent;
        float    x, y;
        uint32_t plane, zero;
    } payload{agent, x, y, plane, 0};
    Broadcast(0x9D, payload);
    return nullptr;
}
// A list the hero windows show: pool-shaped entries outside the store.
Why Msg120(Rd& r) {
    uint32_t kind = r.U() & 0xFF, count = r.U();
    // The same bound as the group field in k120, checked before the vector is sized by the count.
    if (count > 32) return "hero list longer than 32";
    std::vector<CharCliHeroPoolRecord> entries(count);
    for (CharCliHeroPoolRecord& e : entries) {
        e = CharCliHeroPoolRecord{};
        e.hero = r.U16();
        // The message brings no level; each entry gets 20.
        e.level = 20;
        e.words[0] = (uint32_t)r.S8();
        e.words[2] = r.U();
        e.words[3] = r.U();
        // The byte sets the available flag here, whereas in ReadData the last byte sets the
        // disabled flag.
        e.flags = (r.U() & 0xFF) ? (uint32_t)CHARCLI_HERO_AVAILABLE : 0u;
    }
    struct {
        uint32_t                     kind, count;
        // Points into a vector local to the handler, so a window that wants to keep the list has
        // to copy it. It is null for an empty list.
        const CharCliHeroPoolRecord* entries;
    } payload{kind, count, count ? entries.data() : nullptr};
    Broadcast(0xB4, payload);
    return nullptr;
}

const uint32_t k114[] = {114, I16, I32, I32, I32};
const uint32_t k115[] = {115, I16, I8, I8, I8, I32, I32, I8, I8};
// Begins with the fields of message 115, which ReadData reads; the eleven I32 after them are the
// look, five composites and five dyes.
const uint32_t k116[] = {116, I16, I8, I8, I8, I32, I32, I8, I8, I32, I32, I32, I32, I32, I32,
                         I32, I32, I32, I32, I32, T(32)};
const uint32_t k117[] = {117, I32};
const uint32_t k118[] = {118, I16};
const uint32_t k119[] = {119, I16};
const uint32_t k121[] = {121, I16, I32};
const uint32_t k102[] = {102, I32, I32, I32, I16};
// The fields after the group field describe one entry, and they repeat up to 32 times.
const uint32_t k120[] = {120, I8, MsgField(MSG_FIELD_GROUP, 32), I16, I8, I32, I32, I8};
const MsgRecvEntry kRecv[] = {CHCLI_ENTRY(114, Msg114), CHCLI_ENTRY(115, Msg115), CHCLI_ENTRY(116, Msg116),
                              CHCLI_ENTRY(117, Msg117), CHCLI_ENTRY(118, Msg118), CHCLI_ENTRY(119, Msg119),
                              CHCLI_ENTRY(121, Msg121), CHCLI_ENTRY(102, Msg102), CHCLI_ENTRY(120, Msg120)};

}  // namespace

void CharCliHeroMsgRegister(uint32_t channel) {
    MsgChannelRegister(channel, 0, nullptr, 0, kRecv, (uint32_t)(sizeof(kRecv) / sizeof(kRecv[0])));
}
