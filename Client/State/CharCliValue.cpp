// Agent value events and equipment slots. What the queries read (looks,
// equipment, dyes, levels, pending animation words) is recorded whether or
// not the views are told: while view flag bit 1 is set only the view calls
// are skipped, so the agent does not keep stale looks afterwards.
#include "Client/State/CharCliValue.h"
#include "Client/State/CharCliViewHooks.h"

#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Client/State/ChCliMsg.h"
#include "Client/State/CharCliAgentState.h"
#include "Client/State/CharCliHero.h"
#include "Client/State/CharCliPool.h"
#include "Client/State/CharCliSound.h"
#include "Client/State/ItemCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Map/MapTerrainQuery.h"
#include "Net/Msg/MsgChannel.h"

using namespace chcli;

namespace {

// Stands for "no aura" in the equipment slot code: the lookup there answers 44 when an item has
// none, and the queue calls are skipped for it.
constexpr uint32_t kNoAura = 44;

// A value kind only the views use: (agent), (agent, a) or (agent, a, b);
// -1 marks an argument the kind does not have.
void ValueKind(uint32_t kind, AgentId agent, int64_t a = -1, int64_t b = -1) {
    CharCliViews().AvCharValueKind(kind, agent, a, b);
}

// Asked by the two value functions only; equipment slots and the messages that go straight to the
// views do not look at the flag.
bool ViewsSkipped() { return (CharCliGet()->viewFlags & 2) != 0; }

// Records what the kind changes; null when done, else why it was refused.
const char* Record(CharCliContext* c, uint32_t kind, AgentId agent, uint32_t second, uint32_t value) {
    // Sorts out the kinds that need no agent record first, so they never grow the agent table. The
    // pending words live in the context, not per agent: the next event that consumes them takes
    // them, whichever agent it names.
    switch (kind) {
    case 0: case 14: case 15: case 36: case 37: break;
    case 10: c->pendingEventValue = value; return nullptr;
    case 64: c->agentIndex = agent; return nullptr;
    case 22: case 28: return nullptr;  // the words are consumed with the animation
    // Kinds 23 to 27 fill words A to E in order; kind 25 gives index 2, which is word C.
    case 23: case 24: case 25: case 26: case 27: c->pendingAnim[kind - 23] = value; return nullptr;
    default: return nullptr;
    }
    // second indexes the five-entry equipment and dye arrays, so 0 to 4 pass. Checking before Grow
    // keeps a refused slot from growing the table.
    if ((kind == 14 || kind == 15) && second > 4) return "equipment slot above 4";
    CharCliAgentRecord* a = c->agents.Grow(agent);
    if (!a) return "agent id above the table bound";
    switch (kind) {
    case 0: a->appearance = value; break;
    case 14: a->equipment[second] = value; break;
    case 15: a->dye[second] = value; break;
    case 36: a->level = value; break;
    // Unlike kind 36, this one passes the level on to the hero data as well as storing it in the
    // agent record.
    case 37:
        a->level = value;
        CharCliHeroSetLevel(agent, value);
        break;
    }
    return nullptr;
}

// Kind 11: the server's value is a text id, handed to the views encoded.
void ValueKind11(AgentId agent, uint32_t id) {
    const CharCliTextHooks& t = CharCliTextHooksGet();
    // A missing encoder and an id the encoder refuses end the same way: the event is logged and no
    // view hears of it.
    const CharCliText16* text = t.encodeId ? t.encodeId(id) : nullptr;
    if (!text) {
        LogMsgA(LOG_LEVEL_ERROR, "Agent value kind 11 (agent %u): text %u cannot be encoded, dropped", agent, id);
        return;
    }
    CharCliViews().AvCharValueKind11(agent, text);
}

// Plays at most one animation from the five words, in the order D, E, C, then A and B together.
// With A = 1 and C = 5 only C is played and A is lost. A and B are the fallback, so that call is
// made even when all five words are 0.
void PlayPending(CharCliContext* c, AgentId agent, uint32_t value, bool view) {
    uint32_t* w = c->pendingAnim;  // A to E
    if (view) {
        if (w[3]) CharCliViews().AvCharAnimD(agent, value, w[3]);
        else if (w[4]) CharCliViews().AvCharAnimE(agent, value, w[4]);
        else if (w[2]) CharCliViews().AvCharAnimC(agent, value, w[2]);
        else CharCliViews().AvCharAnimAB(agent, value, w[1], w[0]);
    }
    // Runs with or without a view call; otherwise words gathered while the views are skipped would
    // be played by a later, unrelated event.
    for (uint32_t i = 0; i < 5; ++i) w[i] = 0;
}

// Turns a kind into its view call. Several kinds share one call and differ only by a number worked
// out from the kind; a kind without a case here has no visual part. Kinds 22 and 28 are dealt with
// by the caller and do not get here.
void Views(CharCliContext* c, uint32_t kind, AgentId agent, uint32_t second, uint32_t value) {
    switch (kind) {
    case 0: case 14: case 15: CharCliViews().AvCharRebuildEquipment(agent); break;
    // Kinds 1, 2 and 3 become stances 0, 1 and 2.
    case 1: case 2: case 3: CharCliViews().AvCharSetStance(agent, kind - 1); break;
    case 4: ValueKind(4, agent, second, 0); break;
    // Kind 6 turns the aura on, kind 7 turns it off.
    case 6: case 7: CharCliViews().AvCharQueueAura(agent, value, kind == 6); break;
    case 9: case 12: case 19: ValueKind(kind, agent); break;
    case 11: ValueKind11(agent, value); break;
    case 13: CharCliViews().AvCharSetStance(agent, 15); break;
    case 20: ValueKind(20, agent, second, value); break;
    // Reported as kind 20 with the agent itself in the place of the second agent word.
    case 21: ValueKind(20, agent, agent, value); break;
    case 29: case 30: case 31: case 39: case 65: case 66: ValueKind(kind, agent, value); break;
    case 32:
        // The rate of meter 1 is set to 0 before the meter is set to full, so it does not go on
        // moving from there.
        CharCliViews().AvCharSetMeterRate(agent, 1, 0);
        CharCliViews().AvCharSetMeterB(agent, 1, 1.0f);
        break;
    // Kind 35 carries a fixed 0.4. Pool kind 63 reaches the views under the same number, but with
    // the value from its message.
    case 35: ValueKind(35, agent, Bits(0.4f)); break;
    case 36: CharCliViews().AvCharSetLevel(agent, value); break;
    case 37: CharCliViews().AvCharSetHeroLevel(agent, value); break;
    case 38: case 50: case 60: ValueKind(kind, agent, second, value); break;
    // Both arrive as kind 41, told apart by the first argument: 0 for kind 41, 1 for kind 42.
    case 41: case 42: ValueKind(41, agent, kind - 41, value); break;
    case 46: case 47: case 49: CharCliViews().AvCharSetStance(agent, kind == 46 ? 17 : kind == 47 ? 18 : 19); break;
    // A frame broadcast rather than a view call, yet it is dropped too while views are skipped
    // because it sits in this function.
    case 48: {
        const uint32_t payload[2] = {agent, value};
        Broadcast(0x25, payload);
        break;
    }
    case 54: ValueKind(54, agent, 0, value); break;
    // Kind 58 gives stance 22 and kind 59 gives stance 23.
    case 58: case 59: CharCliViews().AvCharSetStance(agent, kind - 36); break;
    }
    (void)c;
}

}  // namespace

// Applies one event in a fixed order: pool record, character state, agent record, then views. The
// id bound is checked first for every kind, so a bad id changes nothing. A refusal by Record comes
// later, when the character state has already had the event.
const char* CharCliAgentValue(uint32_t kind, AgentId agent, uint32_t second, uint32_t value) {
    CharCliContext* c = CharCliGet();
    CharCliPoolRecord* pool = CharCliPoolGet(agent);
    if (!pool) return "agent id above the table bound";
    // These three kinds also set a pool maximum. A refusal there is only logged, and the rest of
    // the event still runs.
    if (kind == 32 || kind == 41 || kind == 42)
        if (const char* why = CharCliPoolSetMax(pool, kind, value))
            LogMsgA(LOG_LEVEL_ERROR, "Agent value kind %u: %s", kind, why);
    CharCliAgentState* s = CharCliAgentStateFind(agent);
    if (s) CharCliAgentValueEvent(s, kind, second, value);
    // second is the agent to turn to; 0 means there is none, and the facing is left alone.
    if (s && second && (kind == 4 || kind == 50 || kind == 60)) CharCliAgentFaceTarget(s, second);
    if (const char* why = Record(c, kind, agent, second, value)) return why;
    const bool view = !ViewsSkipped();
    // Must run even when views are skipped, since PlayPending is also what clears the words.
    if (kind == 22) {
        PlayPending(c, agent, value, view);
        return nullptr;
    }
    if (kind == 28) {
        // Kind 28 ignores words C to E and plays A and B with bit 0x10 added to A, so A = 3 goes
        // out as 0x13. The PlayPending call after it has its view argument false and only clears
        // the words.
        if (view) CharCliViews().AvCharAnimAB(agent, value, c->pendingAnim[1], c->pendingAnim[0] | 0x10);
        PlayPending(c, agent, value, false);
        return nullptr;
    }
    if (view) Views(c, kind, agent, second, value);
    return nullptr;
}

// Like CharCliAgentValue, but for changes to the pool. A refusal by the pool record is logged and
// the event still reaches the character state and the views.
const char* CharCliAgentPoolValue(uint32_t kind, AgentId agent, uint32_t second, uint32_t value) {
    CharCliContext* c = CharCliGet();
    CharCliPoolRecord* pool = CharCliPoolGet(agent);
    if (!pool) return "agent id above the table bound";
    if (const char* why = CharCliPoolRecordEvent(pool, kind, value))
        LogMsgA(LOG_LEVEL_ERROR, "Agent pool kind %u: %s", kind, why);
    if (CharCliAgentState* s = CharCliAgentStateFind(agent)) CharCliAgentValueEvent2(s, kind, value);
    // The word that kind 10 stored. It is copied and cleared before the view flag is tested, so a
    // skipped event still uses it up and the next change does not inherit it. Other pool kinds
    // leave it in place.
    const uint32_t pending = c->pendingEventValue;
    const bool consumes = (kind >= 16 && kind <= 18) || kind == 55 || kind == 56;
    if (consumes) c->pendingEventValue = 0;
    if (ViewsSkipped()) return nullptr;
    switch (kind) {
    // Kinds 16 to 18 carry change flags 0, 1 (critical) and 2 (the record is
    // not changed); 52, 53, 55 and 56 flags 0 and 1 (not shown).
    case 16: case 17: case 18: CharCliViews().AvCharChangeHealth(agent, second, Bits(value), pending, kind - 16); break;
    // The kind picks the meter, 33 for meter 0 and 34 for meter 1; the message word holds the bits
    // of a float.
    case 33: case 34: CharCliViews().AvCharSetMeterB(agent, kind - 33, Bits(value)); break;
    case 43: case 44: CharCliViews().AvCharSetMeterRate(agent, kind - 43, Bits(value)); break;
    // Kinds 52 and 53 change meter 0 and pass 0 for the skill; 55 and 56 below change meter 1 and
    // hand over the pending word.
    case 52: case 53: CharCliViews().AvCharChangeMeter(agent, second, 0, Bits(value), 0, kind - 52); break;
    case 55: case 56: CharCliViews().AvCharChangeMeter(agent, second, 1, Bits(value), pending, kind - 55); break;
    case 61: ValueKind(61, agent, value); break;
    case 62: ValueKind(62, agent, 0, value); break;
    case 63: ValueKind(35, agent, value); break;
    }
    return nullptr;
}

// Puts an item in a slot, or empties the slot when item is 0, then tells the views. View flag bit
// 1 is not consulted here.
const char* CharCliAgentEquipSlot(AgentId agent, uint32_t slot, uint32_t item) {
    // Message slot to view slot: 3, 4, 5 and 6 become 5, 3, 6 and 4, and the others keep their
    // number. The slot bound above protects this table and the equipment array.
    static const uint8_t kViewSlot[9] = {0, 1, 2, 5, 3, 6, 4, 7, 8};
    if (slot > 8) return "equipment slot above 8";
    CharCliAgentState* s = CharCliAgentStateFind(agent);
    if (!s) return "agent is not a character";
    // Read before the new item is set, because the broadcasts and the aura removal below need the
    // previous items.
    const uint32_t old0 = s->equipment[0], old = s->equipment[slot];
    CharCliAgentSetEquippedItem(s, slot, item);
    // Only a real change in slot 0 is announced: 0x31 when the new item is of type 6, 0x32 when a
    // type 6 item gives way to something else or to nothing. Swapping one type 6 item for another
    // sends 0x31 alone.
    if (slot == 0 && item != old0) {
        if (item && CharCliItemType(item) == 6) {
            const uint32_t payload[2] = {agent, item};
            Broadcast(0x31, payload);
        } else if (old0 && CharCliItemType(old0) == 6) {
            const uint32_t payload[1] = {agent};
            Broadcast(0x32, payload);
        }
    }
    const uint32_t view = kViewSlot[slot];
    if (view == 7 || view == 8) {
        // Finds the aura of an item through its costume (view slot 7) or headpiece (view slot 8).
        // An unknown item or one without such an entry gives kNoAura.
        auto aura = [view](uint32_t it) -> uint32_t {
            const ItemClient::CItem* i = ItemCliFindItem(it);
            if (!i) return kNoAura;
            if (view == 7) {
                uint32_t costume = ConstCostumeFindByItem(i->info.fileId, 0);
                return costume ? ConstCostumeGetAura(costume) : kNoAura;
            }
            uint32_t head = ConstCostumeFindHeadpiece(i->info.fileId, 0);
            return head ? ConstHeadpieceGetAura(head) : kNoAura;
        };
        // The old aura goes off before the new one comes on. If both items share an aura, the
        // reverse order would leave it off.
        if (old)
            if (uint32_t a = aura(old); a != kNoAura) CharCliViews().AvCharQueueAura(agent, a, 0);
        if (item)
            if (uint32_t a = aura(item); a != kNoAura) {
                ModelPreloadAura(a);
                CharCliViews().AvCharQueueAura(agent, a, 1);
            }
    }
    if (item) CharCliViews().AvCharQueueEquip(agent, view, item);
    else CharCliViews().AvCharClearSlot(agent, view);
    return nullptr;
}

namespace {

// The words are read into locals because C++ does not fix the order in which arguments are
// evaluated; only the last read may stand in the call itself.
Why Msg160(Rd& r) {
    uint32_t kind = r.U();
    AgentId agent = r.U();
    return CharCliAgentValue(kind, agent, 0, r.U());
}
Why Msg161(Rd& r) {
    uint32_t kind = r.U();
    AgentId agent = r.U(), second = r.U();
    return CharCliAgentValue(kind, agent, second, r.U());
}
Why Msg163(Rd& r) {
    uint32_t kind = r.U();
    AgentId agent = r.U();
    return CharCliAgentPoolValue(kind, agent, 0, r.U());
}
Why Msg164(Rd& r) {
    uint32_t kind = r.U();
    AgentId agent = r.U(), second = r.U();
    return CharCliAgentPoolValue(kind, agent, second, r.U());
}
Why Msg109(Rd& r) {
    AgentId agent = r.U();
    uint32_t a = r.U(), b = r.U();
    // Slot 0 comes first, and a refusal there leaves slot 1 untouched.
    if (Why why = CharCliAgentEquipSlot(agent, 0, a)) return why;
    return CharCliAgentEquipSlot(agent, 1, b);
}
Why Msg110(Rd& r) {
    AgentId agent = r.U();
    uint32_t items[9];
    // The whole message is read before the first slot is applied; a refusal ends the loop and
    // keeps the slots already set.
    for (uint32_t& i : items) i = r.U();
    for (uint32_t slot = 0; slot < 9; ++slot)
        if (Why why = CharCliAgentEquipSlot(agent, slot, items[slot])) return why;
    return nullptr;
}
Why Msg111(Rd& r) {
    AgentId agent = r.U();
    uint32_t slot = r.U();
    return CharCliAgentEquipSlot(agent, slot, r.U());
}

// A point {x, y} with the plane that follows it.
PathPoint ReadPoint(Rd& r) {
    PathPoint p;
    p.x = r.F();
    p.y = r.F();
    p.plane = r.U16();
    // The message carries no trapezoid, so it is set to 0 instead of staying uninitialised.
    p.trapezoid = 0;
    return p;
}

// The agent world's client kind of an agent, 0 when it does not know it.
uint32_t AgentKind(AgentId agent) {
    uint32_t kind = 0;
    uintptr_t record = 0;
    return AgGetAgentData(agent, &kind, &record) ? kind : 0;
}

Why Msg54(Rd& r) {
    AgentId agent = r.U();
    // A braced list is evaluated left to right, so the two reads keep the message order.
    const float f[2] = {Bits(r.U()), Bits(r.U())};
    // Needed besides the zero test below, which a NaN would pass.
    if (Why why = AgCheckFinite(f, 2)) return why;
    const float a = f[0], b = f[1];
    if (a == 0.0f || b == 0.0f) return "size factor 0";
    CharCliViews().AvCharSetSizeFactors(agent, a, b);
    return nullptr;
}
Why Msg72(Rd& r) {
    AgentId agent = r.U();
    CharCliViews().AvCharSetShown(agent, r.U() & 0xFF);
    return nullptr;
}
Why Msg135(Rd& r) {
    const uint32_t slot = r.U() & 0xFF;
    const uint32_t a = r.U(), b = r.U();
    // Five items, five dyes and five classes, in that order. The views get pointers to these local
    // arrays, which are valid only during the call.
    uint32_t c[5], d[5], e[5];
    for (uint32_t& w : c) w = r.U();
    for (uint32_t& w : d) w = r.U16();
    for (uint32_t& w : e) w = r.U() & 0xFF;
    CharCliViews().MannequinSet(slot, a, b, c, d, e);
    return nullptr;
}
Why Msg136(Rd& r) {
    CharCliViews().MannequinClear(r.U() & 0xFF);
    return nullptr;
}
Why Msg137(Rd& r) {
    const uint32_t slot = r.U() & 0xFF;
    // Twelve bytes of position, eight of facing.
    Vec3 position;
    Vec2 facing;
    // Copies the bytes out, so r.p need not be aligned for floats. The reader is not moved on
    // because nothing follows these fields.
    std::memcpy(&position, r.p, 12);
    std::memcpy(&facing, r.p + 12, 8);
    CharCliViews().MannequinPlace(slot, position, facing);
    return nullptr;
}
Why Msg162(Rd& r) {
    const PathPoint at = ReadPoint(r);
    AgentId agent = r.U();
    const uint32_t a = r.U16(), b = r.U() & 0xFF, c = r.U() & 0xFF;
    if (Why why = AgCheckPoint(at.x, at.y)) return why;
    CharCliViews().AvEffectAtPoint(at, agent, a, b, c);
    return nullptr;
}
Why Msg165(Rd& r) {
    AgentId agent = r.U();
    const PathPoint at = ReadPoint(r);
    const uint32_t a = r.U(), b = r.U(), c = r.U(), d = r.U() & 0xFF;
    if (Why why = AgCheckPoint(at.x, at.y)) return why;
    const uint32_t kind = AgentKind(agent);
    if (!kind) return "agent does not exist";
    // An agent of another kind is accepted without any effect; only an unknown agent is refused.
    if (kind == AG_CLIENT_CHARACTER) CharCliViews().AvCharMoveEffect(agent, at, a, b, c, d);
    else if (kind == AG_CLIENT_GADGET) CharCliViews().AvGadgetMoveEffect(agent, at, a, b, c, d);
    return nullptr;
}
Why Msg166(Rd& r) {
    AgentId agent = r.U();
    const std::u16string text = r.S(122);
    const CharCliTextHooks& t = CharCliTextHooksGet();
    // Without an installed check no text passes, so the message is refused rather than shown
    // unchecked.
    if (!t.isValid || !t.isValid(reinterpret_cast<const CharCliText16*>(text.c_str()))) return "text is not valid";
    struct {
        uint32_t        agent;
        const char16_t* text;
        uint32_t        a, b;
    } payload{agent, text.c_str(), 0, 0};
    Broadcast(0x17, payload);
    return nullptr;
}
Why Msg167(Rd& r) {
    AgentId agent = r.U();
    const uint32_t primary = r.U() & 0xFF;
    CharCliViews().AvCharSetProfessions(agent, primary, r.U() & 0xFF);
    return nullptr;
}
Why Msg168(Rd& r) {
    AgentId agent = r.U();
    const uint32_t a = r.U(), b = r.U();
    // An agent the agent world does not know gives kind 0 and is ignored here, where message 165
    // refuses it.
    const uint32_t kind = AgentKind(agent);
    if (kind == AG_CLIENT_CHARACTER) CharCliViews().AvCharValue168(agent, a, b);
    else if (kind == AG_CLIENT_GADGET) CharCliViews().AvGadgetValue168(agent, a, b);
    return nullptr;
}
// An archive file id as the file name that stands for it; 0 names no file.
bool SoundName(uint32_t file, char16_t name[4]) {
    if (!file) return false;
    FileNameFromId(file, name);
    return true;
}
Why Msg169(Rd& r) {
    const PathPoint at = ReadPoint(r);
    if (Why why = AgCheckPoint(at.x, at.y)) return why;
    char16_t name[4];
    if (!SoundName(r.U(), name)) return "sound file id 0";
    // A distance scale of 0 is the sound system's default scale.
    const Vec3 position{at.x, at.y, MapGetAltitude(at, 0.0f)};
    // The handle is kept so that CharCliStopPositionalSounds can reach the sound later; a sound
    // that did not start has none to keep.
    if (HSound sound = CharCliSound().playAt(name, 1, position, 0.0f)) ArrayAdd(&CharCliGet()->sounds, sound);
    return nullptr;
}
Why Msg170(Rd& r) {
    AgentId agent = r.U();
    char16_t name[4];
    if (!SoundName(r.U(), name)) return "sound file id 0";
    CharCliViews().AvCharPlaySound(agent, name, 4);
    return nullptr;
}

// The x and y of a point; the I16 after it in 162, 165 and 169 is the plane, which ReadPoint takes
// as well. Message 137 uses the same eight bytes for its facing.
const uint32_t PT = MsgField(MSG_FIELD_BYTES8, 0);
const uint32_t BLK12 = MsgField(MSG_FIELD_BYTES12, 0);
// Each layout is the message number followed by its fields in the order the handler reads them.
// Change a layout and its handler together, or every later field is read from the wrong place.
const uint32_t k54[] = {54, I32, I32, I32};
const uint32_t k72[] = {72, I32, I8};
const uint32_t k135[] = {135, I8, I32, I32, I32, I32, I32, I32, I32, I16, I16, I16, I16, I16, I8, I8, I8, I8, I8};
const uint32_t k136[] = {136, I8};
const uint32_t k137[] = {137, I8, BLK12, PT};
const uint32_t k162[] = {162, PT, I16, I32, I16, I8, I8};
const uint32_t k165[] = {165, I32, PT, I16, I32, I32, I32, I8};
const uint32_t k166[] = {166, I32, T(122)};
const uint32_t k167[] = {167, I32, I8, I8};
const uint32_t k168[] = {168, I32, I32, I32};
const uint32_t k169[] = {169, PT, I16, I32};
const uint32_t k170[] = {170, I32, I32};
const uint32_t k160[] = {160, I32, I32, I32};
const uint32_t k161[] = {161, I32, I32, I32, I32};
const uint32_t k163[] = {163, I32, I32, I32};
const uint32_t k164[] = {164, I32, I32, I32, I32};
const uint32_t k109[] = {109, I32, I32, I32};
// The agent and nine items, one for each message slot from 0 to 8.
const uint32_t k110[] = {110, I32, I32, I32, I32, I32, I32, I32, I32, I32, I32};
const uint32_t k111[] = {111, I32, I32, I32};
const MsgRecvEntry kRecv[] = {CHCLI_ENTRY(160, Msg160), CHCLI_ENTRY(161, Msg161), CHCLI_ENTRY(163, Msg163),
                              CHCLI_ENTRY(164, Msg164), CHCLI_ENTRY(109, Msg109), CHCLI_ENTRY(110, Msg110),
                              CHCLI_ENTRY(111, Msg111), CHCLI_ENTRY(54, Msg54),   CHCLI_ENTRY(72, Msg72),
                              CHCLI_ENTRY(135, Msg135), CHCLI_ENTRY(136, Msg136), CHCLI_ENTRY(137, Msg137),
                              CHCLI_ENTRY(162, Msg162), CHCLI_ENTRY(165, Msg165), CHCLI_ENTRY(166, Msg166),
                              CHCLI_ENTRY(167, Msg167), CHCLI_ENTRY(168, Msg168), CHCLI_ENTRY(169, Msg169),
                              CHCLI_ENTRY(170, Msg170)};

}  // namespace

void CharCliStopPositionalSounds() {
    Array<HSound>& sounds = CharCliGet()->sounds;
    // All sounds are stopped before the array is emptied, since the handles are needed for it. A
    // second call finds no entries and does nothing.
    for (uint32_t i = 0; i < sounds.count; ++i) CharCliSound().stop(sounds[i], 500);
    ArrayAdjustSize(&sounds, 0, 0);
}

void CharCliValueMsgRegister(uint32_t channel) {
    // The null table and the 0 after it mean that this channel part receives messages but
    // registers none to send.
    MsgChannelRegister(channel, 0, nullptr, 0, kRecv, (uint32_t)(sizeof(kRecv) / sizeof(kRecv[0])));
}
