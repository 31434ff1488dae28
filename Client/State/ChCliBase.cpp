// The character client's server messages about the current character,
// players, NPC definitions and agent records, and the coded strings that
// travel ahead of the messages using them. Every message is consumed; one
// whose fields the context cannot take is logged with its code and dropped.
#include <cstring>
#include "Client/State/CharCliViewHooks.h"
#include <string>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/State/ChCliMsg.h"
#include "Client/State/CharCli.h"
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
#include "Client/State/CharCliRequest.h"
#include "Client/State/CharCliScore.h"
#include "Client/State/CharCliSkillBar.h"
#include "Client/State/CharCliValue.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Frame/Frame.h"
#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgDesc.h"

namespace {

// Empty until CharCliSetTextHooks is called, so each use of a hook tests it for null first.
CharCliTextHooks s_text{};

// Building blocks of the message tables below. The number is the field's size in bytes; the
// handlers read I8 and I32 fields alike with U().
constexpr uint32_t I32 = MsgField(MSG_FIELD_SMALL, 4);
constexpr uint32_t I16 = MsgField(MSG_FIELD_SMALL, 2);
constexpr uint32_t I8 = MsgField(MSG_FIELD_SMALL, 1);
constexpr uint32_t T(uint32_t n) { return MsgField(MSG_FIELD_STRING, n, 1); }
// Expands to two table words, a count and the data after it, which a handler reads as one list
// with r.L.
#define LIST(n) MsgField(MSG_FIELD_COUNT, n, 2), MsgField(MSG_FIELD_VAR, 0)

constexpr uint32_t kNote = 0x10000000;

// Reads the unpacked record field by field.
using Rd = chcli::Rd;

using Why = const char*;

// The result points into the string, which must stay alive and unchanged while it is used.
const CharCliText16* W(const std::u16string& s) { return reinterpret_cast<const CharCliText16*>(s.c_str()); }

CharCliPrefHooks s_prefs{};
// Without a bound validator every text is refused, so server text is not passed on unchecked.
bool TextOk(const std::u16string& s) { return s_text.isValid && s_text.isValid(W(s)); }

// Sends the value itself as the parameter. An argument of another integer type picks the template
// below instead, which sends an address; that is why callers cast to uintptr_t.
void Broadcast(uint32_t n, uintptr_t wparam) { FrameBroadcast(kNote + n, wparam, 0); }
template <class P>
void Broadcast(uint32_t n, const P& payload) {
    // The payload is a local of the handler, and so are some strings it points to, so the address
    // is good only until the handler returns.
    FrameBroadcast(kNote + n, reinterpret_cast<uintptr_t>(&payload), 0);
}

// The flag is set even for an empty text, which keeps "sent empty" apart from "never sent".
void SetText(CharCliOwnedText* t, const std::u16string& s) {
    t->set = true;
    t->text = s;
}

// ------------------------------------------------------------ coded strings

Why Append(Array<char16_t>* buffer, const std::u16string& piece) {
    // The count includes the terminating zero. With "ab" pending it is 3, so the length is 2;
    // appending "cd" writes over the old zero and leaves a count of 5.
    uint32_t length = buffer->count ? buffer->count - 1 : 0;
    if (length + piece.size() > CHARCLI_CODED_MAX) {
        // The whole pending text goes, not just this piece, so the message that follows finds none
        // rather than a cut-off one.
        ArrayAdjustSize(buffer, buffer->capacity, 0);
        return "coded string longer than the pending limit, pending text dropped";
    }
    ArrayAdjustSizeChunked(buffer, length + (uint32_t)piece.size() + 1, length + (uint32_t)piece.size() + 1);
    std::memcpy(buffer->data + length, piece.data(), piece.size() * 2);
    buffer->data[length + piece.size()] = 0;
    return nullptr;
}

// Takes the pending string (none when empty) and empties the buffer.
bool Take(Array<char16_t>* buffer, std::u16string* text) {
    // A count of 0 means nothing was sent. An empty piece leaves a count of 1, its terminator, and
    // is taken as a present but empty string.
    bool present = buffer->count > 0;
    if (present) *text = std::u16string(buffer->data, buffer->count - 1);
    // Emptied after the copy, so that the next message starts from nothing and does not inherit
    // this text.
    ArrayAdjustSize(buffer, buffer->capacity, 0);
    return present;
}

// Three outcomes matter to the handlers: no string (valid, text null), a string that failed the
// check (valid false), and a usable one.
struct Coded {
    bool                 present = false;
    bool                 valid = true;
    std::u16string       raw;
    const CharCliText16* text = nullptr;  // rewritten, or null when none
};

// A server text must be well formed and name only known text ids (the text
// system's check); player-number parameters become display names.
Coded TakeCoded(Array<char16_t>* buffer) {
    Coded c;
    // The buffer is emptied before the check, so a refused string is used up too and cannot stick
    // to the next message.
    c.present = Take(buffer, &c.raw);
    if (!c.present) return c;
    if (!TextOk(c.raw)) {
        c.valid = false;
        LogMsgA(LOG_LEVEL_ERROR, "Invalid coded string received from server");
        return c;
    }
    c.text = s_text.replaceParams ? s_text.replaceParams(W(c.raw), 13, 15, CharCliPlayerGetNameText) : W(c.raw);
    return c;
}

// Player 0 stands for no player and is never ignored. A player whose name has not arrived cannot
// be looked up in the ignore list and counts as not ignored.
bool Ignored(int32_t player) {
    if (player == 0) return false;
    CharCliPlayerRecord* r = CharCliGet()->players.Find((uint32_t)player);
    return r && r->plainName.set && FriendIsIgnored(r->plainName.text.c_str());
}

// A long text arrives in pieces of up to 122 units. Those of message 93 collect in codedA for
// messages 94 to 97, those of message 128 in codedB for message 129.
Why Piece93(Rd& r) { return Append(&CharCliGet()->codedA, r.S(122)); }
Why Piece128(Rd& r) { return Append(&CharCliGet()->codedB, r.S(122)); }

Why Say94(Rd& r) {
    CharCliContext* ctx = CharCliGet();
    int32_t player = r.I16();
    uint32_t kind = r.U();
    // Taken before the ignore test: returning first would leave an ignored player's text pending
    // for the next message.
    Coded c = TakeCoded(&ctx->codedA);
    if (!c.valid || Ignored(player)) return nullptr;
    // Player 0 falls back to the own player number, for choosing the added text only; the ignore
    // test above uses the number as sent.
    uint32_t speaker = player ? (uint32_t)player : ctx->playerNumber;
    // Info word 3 is the appearance word and field 6 is its lowest bit, which selects text id 10
    // when set and 11 when clear. Without a speaker record, a text or the hook, the text stays as
    // it was.
    if (CharCliPlayerRecord* p = ctx->players.Find(speaker); p && c.text && s_text.concatId)
        c.text = s_text.concatId(c.text, CharDataGetField(6, p->info[3]) ? 10 : 11);
    struct { uint32_t kind; const CharCliText16* text; } payload{kind, c.text};
    Broadcast(0x7e, payload);
    return nullptr;
}

// The notice is sent even when no string was pending, with a null text; only a string that fails
// the check stops it.
Why Say95(Rd& r) {
    uint32_t agent = r.U(), kind = r.U();
    std::u16string id = r.S(8);
    Coded c = TakeCoded(&CharCliGet()->codedA);
    if (!c.valid) return nullptr;
    struct { uint32_t kind; const CharCliText16* text; const char16_t* id; uint32_t agent, zero; } payload{
        kind, c.text, id.c_str(), agent, 0};
    Broadcast(0x7f, payload);
    return nullptr;
}

Why Say96(Rd& r) {
    uint32_t kind = r.U();
    std::u16string name = r.S(32), tag = r.S(6);
    Coded c = TakeCoded(&CharCliGet()->codedA);
    if (!c.valid) return nullptr;
    // This message shows the text itself: without one there is nothing to show.
    if (!c.present) return "no pending coded string";
    // The sender comes as a name, not a player number, so the ignore list is asked directly. By
    // now the text has been taken, so it does not stay pending.
    if (FriendIsIgnored(name.c_str())) return nullptr;
    struct { uint32_t kind; const CharCliText16* text; const char16_t* name; const char16_t* tag; } payload{
        kind, c.text, name.c_str(), tag.c_str()};
    Broadcast(0x80, payload);
    return nullptr;
}

// Like message 94, but the player number goes into the notice and the text gets no addition.
Why Say97(Rd& r) {
    int32_t player = r.I16();
    uint32_t kind = r.U();
    Coded c = TakeCoded(&CharCliGet()->codedA);
    if (!c.valid || Ignored(player)) return nullptr;
    struct { uint32_t kind; const CharCliText16* text; int32_t player; } payload{kind, c.text, player};
    Broadcast(0x81, payload);
    return nullptr;
}

Why Say129(Rd& r) {
    CharCliContext* ctx = CharCliGet();
    uint32_t agent = r.U();
    // String B is shown like A, so it is held to the same check.
    Coded c = TakeCoded(&ctx->codedB);
    if (!c.valid) return nullptr;
    // The controlled character is turned to the agent even when no text came, but not when the
    // text failed the check.
    if (ctx->controlled) CharCliAgentFaceTarget(ctx->controlled, agent);
    struct { uint32_t one, agent; const CharCliText16* text; } payload{1, agent, c.text};
    Broadcast(0xa3, payload);
    return nullptr;
}

// ------------------------------------------------------------ characters

Why Create49(Rd& r) {
    CharCliContext* ctx = CharCliGet();
    if (ctx->current) return "a current character exists";
    auto* c = new CharCliCurrentCharacter;
    SetText(&c->name, r.S(32));
    // Reads one value per element, so the array length must match the six I32 entries in k49, and
    // in k51 for message 51.
    for (int32_t& w : c->words) w = (int32_t)r.U();
    ctx->current = c;
    // The parameter is the record pointer itself, not a payload struct; messages 50 and 51 do the
    // same.
    Broadcast(0x2a, reinterpret_cast<uintptr_t>(c));
    return nullptr;
}

Why Rename50(Rd& r) {
    CharCliContext* ctx = CharCliGet();
    if (!ctx->current) return "no current character";
    SetText(&ctx->current->name, r.S(32));
    Broadcast(0x2b, reinterpret_cast<uintptr_t>(ctx->current));
    return nullptr;
}

Why Words51(Rd& r) {
    CharCliContext* ctx = CharCliGet();
    if (!ctx->current) return "no current character";
    for (int32_t& w : ctx->current->words) w = (int32_t)r.U();
    Broadcast(0x2c, reinterpret_cast<uintptr_t>(ctx->current));
    return nullptr;
}

// The text is only passed on, not stored, and the pointer is gone once the handler returns.
Why Text52(Rd& r) {
    std::u16string t = r.S(64);
    Broadcast(0x28, reinterpret_cast<uintptr_t>(t.c_str()));
    return nullptr;
}

Why Note61(Rd& r) {
    std::u16string a = r.S(8), b = r.S(128);
    uint32_t c = r.U(), d = r.U();
    // Empty strings go out as null, so receivers test the pointer rather than the length. The
    // float is -1 in every such notice.
    struct { const char16_t* a; const char16_t* b; uint32_t c; float f; uint32_t d; } payload{
        a.empty() ? nullptr : a.c_str(), b.empty() ? nullptr : b.c_str(), c, -1.0f, d};
    Broadcast(0x29, payload);
    return nullptr;
}

// Shared by message 62 and by a player's departure in message 90.
void Forget(uint32_t agent) {
    CharCliContext* ctx = CharCliGet();
    if (CharCliTeamAgent* t = ctx->teams.Find(agent)) {
        // The team key is read from the entry, so the party teams have to be updated before the
        // entry is removed. The loop walks the teams with that key until the lookup gives null.
        if (MsCliGetInstanceType() == 1)
            for (uint32_t i = 0; void* team = MsCliFindTeam(t->teamKey, i); ++i) PyCliRemoveTeamAgent(team, agent);
        ctx->teams.Remove(agent);
    }
    CharCliViews().AvCharResetData(agent);
    // Set back to defaults in place, not removed, so a later lookup still finds a record, now
    // without its name and model override.
    if (CharCliAgentRecord* a = ctx->agents.Find(agent)) *a = CharCliAgentRecord{};
    // The notice goes out only if the agent was in the list.
    if (ctx->henchmen.Remove(agent)) {
        uint32_t payload[1] = {agent};
        Broadcast(0x37, payload);
    }
}

Why Forget62(Rd& r) {
    Forget(r.U());
    return nullptr;
}

Why Npc86(Rd& r) {
    uint32_t index = r.U();
    // The order must follow k86: after the index come five I32 fields and two I8 fields, and all
    // seven are read the same way.
    uint32_t f[7];
    for (uint32_t& v : f) v = r.U();
    std::u16string name = r.S(8);
    // An empty name is accepted. The check comes before Grow, so a refused message leaves an
    // earlier definition untouched.
    if (!name.empty() && !TextOk(name)) return "NPC name is not a valid coded string";
    CharCliNpcDef* d = CharCliGet()->npcs.Grow(index);
    if (!d) return "NPC definition number above the table bound";
    // The last field goes to word 7 and word 6 stays 0. Word 2 is the one
    // CharCliCharacterGetModelFile returns.
    const uint32_t info[8] = {f[0], f[1], f[2], f[3], f[4], f[5], 0, f[6]};
    std::memcpy(d->info, info, sizeof(info));
    SetText(&d->name, name);
    // A new definition starts without composites, so the list of message 87 has to come after
    // message 86 to survive.
    ArrayAdjustSize(&d->compositeIds, d->compositeIds.capacity, 0);
    return nullptr;
}

Why Npc87(Rd& r) {
    uint32_t index = r.U();
    std::vector<uint32_t> ids = r.L(8);
    CharCliNpcDef* d = CharCliGet()->npcs.Grow(index);
    if (!d) return "NPC definition number above the table bound";
    // The list is replaced, not extended; an empty message leaves none.
    ArrayAdjustSize(&d->compositeIds, d->compositeIds.capacity, 0);
    for (uint32_t id : ids) ArrayAdd(&d->compositeIds, id);
    return nullptr;
}

// Keeps the plain name, which the ignore list uses, and an encoded form for display. Both are set
// here so that they stay in step.
void Names(CharCliPlayerRecord* p, const std::u16string& name) {
    SetText(&p->plainName, name);
    const CharCliText16* t = s_text.encodeIdLiteral ? s_text.encodeIdLiteral(2729, name.c_str()) : nullptr;
    // Cleared first, so without the encoding hook the display text is empty and
    // CharCliPlayerGetNameText returns null instead of an old name.
    p->displayText.clear();
    if (t)
        for (; *t; ++t) p->displayText.push_back((char16_t)*t);
}

// Brings only the name. It also wipes the agent and info words of an earlier message 89 for the
// same number.
Why Player88(Rd& r) {
    uint32_t number = r.U();
    std::u16string name = r.S(32);
    CharCliPlayerRecord* p = CharCliGet()->players.Grow(number);
    if (!p) return "player number above the table bound";
    p->agent = 0;
    std::memset(p->info, 0, sizeof(p->info));
    Names(p, name);
    return nullptr;
}

Why Player89(Rd& r) {
    uint32_t number = r.U(), agent = r.U(), appearance = r.U(), secondary = r.U(), flags = r.U();
    // This field is not used, but it has to be read to bring the reader to the name.
    r.U();
    std::u16string name = r.S(32);
    // Checked before Grow, so a bad agent id leaves the player's record as it was.
    if (agent > CHARCLI_MAX_AGENT) return "agent id above the table bound";
    CharCliPlayerRecord* p = CharCliGet()->players.Grow(number);
    if (!p) return "player number above the table bound";
    // The primary profession is not sent separately: it is bits 20 to 23 of the appearance word,
    // so 0x00500000 gives 5.
    uint32_t primary = CharDataGetField(3, appearance);
    p->agent = agent;
    // Bit 3 is set for every player whatever the server sends. The model word stays 0, and word 3
    // is the appearance that Say94 reads.
    const uint32_t info[8] = {0, 0, 0, appearance, flags | 8, primary, secondary, 0};
    std::memcpy(p->info, info, sizeof(info));
    Names(p, name);
    if (agent) CharCliViews().AvCharSetProfessions(agent, primary, secondary);
    return nullptr;
}

Why Depart90(Rd& r) {
    CharCliPlayerRecord* p = CharCliGet()->players.Grow(r.U());
    if (!p) return "player number above the table bound";
    // Must run before the record is reset, which clears the agent number it needs.
    if (p->agent) Forget(p->agent);
    // The names stay, so a departed player's name still resolves.
    std::u16string display = p->displayText;
    CharCliOwnedText name = p->plainName;
    *p = CharCliPlayerRecord{};
    p->displayText = display;
    p->plainName = name;
    return nullptr;
}

Why Flags91(Rd& r) {
    CharCliGet()->viewFlags = r.U();
    return nullptr;
}

// Acts only when the first agent is the controlled one; the value is then applied to the second.
Why Action92(Rd& r) {
    CharCliContext* ctx = CharCliGet();
    uint32_t first = r.U(), second = r.U(), value = r.U();
    if (ctx->controlled && ctx->controlled->agent == first) CharCliViews().AvCharSetAction3(second, value);
    return nullptr;
}

Why Track113(Rd& r) {
    uint32_t agent = r.U();
    // Insert tells whether the agent was added, so the notice goes out only for a successful
    // insert. Forget sends the matching removal.
    if (CharCliGet()->henchmen.Insert(agent)) {
        uint32_t payload[1] = {agent};
        Broadcast(0x36, payload);
    }
    return nullptr;
}

Why Model155(Rd& r) {
    uint32_t agent = r.U(), model = r.U();
    CharCliAgentRecord* a = CharCliGet()->agents.Grow(agent);
    if (!a) return "agent id above the table bound";
    // Only stored here. CharCliCharacterGetModelFile decides at each query whether the value
    // counts.
    a->modelOverride = model;
    return nullptr;
}

Why Name156(Rd& r) {
    CharCliContext* ctx = CharCliGet();
    uint32_t agent = r.U();
    std::u16string name = r.S(32);
    // Shown as it is (a title, a name over the agent): a name that is no
    // coded text would end the client there.
    if (!name.empty() && !TextOk(name)) return "agent name is not a valid coded string";
    CharCliAgentRecord* old = ctx->agents.Find(agent);
    // Worked out before Grow and SetText, because afterwards the old name is overwritten and the
    // old pointer may no longer hold.
    bool changed = !old || !old->name.set || old->name.text != name;
    CharCliAgentRecord* a = ctx->agents.Grow(agent);
    if (!a) return "agent id above the table bound";
    SetText(&a->name, name);
    // The notice is for team agents only, and only when the text really differs; repeating the
    // same name is silent.
    if (changed && ctx->teams.Find(agent)) {
        struct { uint32_t agent; const char16_t* name; } payload{agent, a->name.text.c_str()};
        Broadcast(0x1e, payload);
    }
    return nullptr;
}

Why Team171(Rd& r) {
    CharCliContext* ctx = CharCliGet();
    uint32_t agent = r.U(), key = r.U(), value = r.U();
    // When nothing was inserted the party teams are left alone. Otherwise the agent joins each
    // team with this key, which Forget undoes.
    if (!ctx->teams.Insert(CharCliTeamAgent{agent, key, value})) return nullptr;
    if (MsCliGetInstanceType() == 1)
        for (uint32_t i = 0; void* team = MsCliFindTeam(key, i); ++i) PyCliAddTeamAgent(team, agent);
    return nullptr;
}

// The agent must already exist as a character, because the override is kept in its record. The
// definition itself need not have arrived: queries then read the character as unknown.
Why Override175(Rd& r) {
    uint32_t agent = r.U(), n = r.U();
    uint32_t kind;
    uintptr_t record;
    if (!AgGetAgentData(agent, &kind, &record)) return "unknown agent";
    if (kind != AG_CLIENT_CHARACTER) return "agent is not a character";
    if (n >= CHARCLI_NPC_ID_BASE) return "NPC definition number out of range";
    auto* s = reinterpret_cast<CharCliAgentState*>(record);
    if (n) {
        // The message carries the bare definition number, while the record holds a character id
        // with the NPC base added. Number 0 is no definition but the end of the override.
        s->npcOverride = CHARCLI_NPC_ID_BASE + n;
        CharCliViews().AvCharTransform(agent, s->npcOverride);
    } else {
        s->npcOverride = 0;
        CharCliViews().AvCharUntransform(agent);
    }
    return nullptr;
}

// One text for the whole context, not one per agent; CharCliCharacterGetName uses it for whichever
// agent is controlled.
Why Text176(Rd& r) {
    SetText(&CharCliGet()->text176, r.S(32));
    return nullptr;
}

Why Link178(Rd& r) {
    int32_t player = r.I16(), linked = r.I16();
    // The numbers are signed on arrival. Cast unchecked, -1 would become 4294967295.
    if (player < 0 || linked < 0) return "negative player number";
    // The relink reports its own reason, which is logged like those of the handlers here; null
    // means success.
    return CharCliPlayerGroupRelink((uint32_t)player, (uint32_t)linked);
}

Why Look191(Rd& r) {
    CharCliContext* ctx = CharCliGet();
    uint32_t agent = r.U();
    if (agent) CharCliViews().AvCharRebuildEquipment(agent);
    // The cast selects the overload that sends the agent number itself rather than the address of
    // a payload.
    if (agent && ctx->controlled && ctx->controlled->agent == agent) Broadcast(0x07, (uintptr_t)agent);
    return nullptr;
}

Why Allegiance243(Rd& r) {
    CharCliGet()->allegiance = r.U();
    return nullptr;
}

Why Rank245(Rd& r) {
    int32_t player = r.I16();
    uint32_t rank = r.U();
    if (player < 0) return "negative player number";
    CharCliPlayerRecord* p = CharCliGet()->players.Grow((uint32_t)player);
    if (!p) return "player number above the table bound";
    // Kept in the player record, so the reset in message 90 clears it along with the rest.
    p->titleRank = rank;
    struct { int32_t player; uint32_t rank; } payload{player, rank};
    Broadcast(0x64, payload);
    return nullptr;
}

// Drops what the other modules hold for the agent. The team entry, agent record and henchman entry
// are not touched here; Forget handles those.
Why Gone249(Rd& r) {
    CharCliContext* ctx = CharCliGet();
    uint32_t agent = r.U();
    ctx->attribs->RemoveSet(agent);
    CharCliBuffRemoveAgent(agent);
    CharCliPetRemoveIfPresent(agent);
    CharCliHeroForgetAgent(agent);
    CharCliProfessionRemove(agent);
    ctx->skillBars->RemoveBar(agent);
    for (uint32_t i = 0; i < ctx->agentTags.count; ++i)
        if (ctx->agentTags[i].agent == agent) {
            // Closes the gap and keeps the order of the tags: with 5 tags and a match at 2, the
            // last 2 move down by one.
            std::memmove(&ctx->agentTags[i], &ctx->agentTags[i] + 1, (ctx->agentTags.count - i - 1) * sizeof(CharCliAgentTag));
            ArrayAdjustSize(&ctx->agentTags, ctx->agentTags.capacity, ctx->agentTags.count - 1);
            break;
        }
    return nullptr;
}

// Turns a handler into the form the channel calls. A handler returns null when done or the reason
// for a drop; both give 1, so the message counts as consumed either way.
template <Why (*F)(Rd&)>
int Handle(const void* record, void*) {
    Rd r{static_cast<const uint8_t*>(record)};
    // The code is the first word of the record. Reading it here leaves the reader at the first
    // field, where each handler starts.
    uint32_t code = r.U();
    if (Why why = F(r)) LogMsgA(LOG_LEVEL_ERROR, "Character message %u dropped: %s", code, why);
    return 1;
}

// Each table starts with the message code and then lists the fields in the order its handler reads
// them. Change table and handler together, or the later fields are read from the wrong place.
const uint32_t k49[] = {49, T(32), I32, I32, I32, I32, I32, I32};
const uint32_t k50[] = {50, T(32)};
const uint32_t k51[] = {51, I32, I32, I32, I32, I32, I32};
const uint32_t k52[] = {52, T(64)};
const uint32_t k61[] = {61, T(8), T(128), I8, I32};
const uint32_t k62[] = {62, I32};
const uint32_t k86[] = {86, I32, I32, I32, I32, I32, I32, I8, I8, T(8)};
const uint32_t k87[] = {87, I32, LIST(8)};
const uint32_t k88[] = {88, I32, T(32)};
const uint32_t k89[] = {89, I32, I32, I32, I8, I32, I32, T(32)};
const uint32_t k90[] = {90, I32};
const uint32_t k91[] = {91, I32};
const uint32_t k92[] = {92, I32, I32, I32};
const uint32_t k93[] = {93, T(122)};
const uint32_t k94[] = {94, I16, I8};
const uint32_t k95[] = {95, I32, I8, T(8)};
const uint32_t k96[] = {96, I8, T(32), T(6)};
const uint32_t k97[] = {97, I16, I8};
const uint32_t k113[] = {113, I32};
const uint32_t k128[] = {128, T(122)};
const uint32_t k129[] = {129, I32};
const uint32_t k155[] = {155, I32, I32};
const uint32_t k156[] = {156, I32, T(32)};
const uint32_t k171[] = {171, I32, I32, I32};
const uint32_t k175[] = {175, I32, I32};
const uint32_t k176[] = {176, T(32)};
const uint32_t k178[] = {178, I16, I16};
const uint32_t k191[] = {191, I32};
const uint32_t k243[] = {243, I32};
const uint32_t k245[] = {245, I16, I32};
const uint32_t k249[] = {249, I32};

// 53: the own party's member with that player number gets the agent.
Why Party53(Rd& r) {
    // Read as unsigned, so this handler needs no test for negative numbers, unlike those that use
    // I16().
    const uint32_t player = r.U16();
    const AgentId agent = r.U();
    PyCliSetPlayerAgent(player, agent);
    return nullptr;
}

// 182: the character's preference blob, handed to the preference store.
Why Prefs182(Rd& r) {
    const uint32_t size = r.U();
    if (!s_prefs.applyCharacterBlob) return "the preference store is not loaded";
    // After the size, r.p stands at the first byte of the blob inside the record. An empty blob is
    // passed as null.
    s_prefs.applyCharacterBlob(size, size ? r.p : nullptr);
    return nullptr;
}

const uint32_t k53[] = {53, I16, I32};
const uint32_t k182[] = {182, MsgField(MSG_FIELD_COUNT, 256), MsgField(MSG_FIELD_VAR, 0)};

// Ties together the table, its length in 32-bit words and the wrapped handler, all by the message
// number. A new message needs a k table and a line in kRecv.
#define E(code, fn) {k##code, (uint32_t)(sizeof(k##code) / 4), Handle<fn>}
const MsgRecvEntry kRecv[] = {
    E(53, Party53),   E(182, Prefs182),
    E(49, Create49),  E(50, Rename50),   E(51, Words51),   E(52, Text52),     E(61, Note61),
    E(62, Forget62),  E(86, Npc86),      E(87, Npc87),     E(88, Player88),   E(89, Player89),
    E(90, Depart90),  E(91, Flags91),    E(92, Action92),  E(93, Piece93),    E(94, Say94),
    E(95, Say95),     E(96, Say96),      E(97, Say97),     E(113, Track113),  E(128, Piece128),
    E(129, Say129),   E(155, Model155),  E(156, Name156),  E(171, Team171),   E(175, Override175),
    E(176, Text176),  E(178, Link178),   E(191, Look191),  E(243, Allegiance243), E(245, Rank245),
    E(249, Gone249),
};
#undef E

}  // namespace

// The hooks are copied, so the caller's struct need not outlive the call. Null unbinds them all,
// after which incoming coded strings fail the check.
void CharCliSetTextHooks(const CharCliTextHooks* hooks) { s_text = hooks ? *hooks : CharCliTextHooks{}; }
const CharCliTextHooks& CharCliTextHooksGet() { return s_text; }

const MsgRecvEntry* CharCliMsgRecvTable(uint32_t* count) {
    *count = (uint32_t)(sizeof(kRecv) / sizeof(kRecv[0]));
    return kRecv;
}

// Registers the general messages first, then lets each module add its own to the same channel.
void CharCliMsgRegister(uint32_t channel) {
    uint32_t count;
    const MsgRecvEntry* recv = CharCliMsgRecvTable(&count);
    uint32_t sendCount;
    const MsgSendEntry* send = CharCliMsgSendTable(&sendCount);
    MsgChannelRegister(channel, 0, send, sendCount, recv, count);
    CharCliPoolMsgRegister(channel);
    CharCliPetMsgRegister(channel);
    CharCliBuffMsgRegister(channel);
    CharCliProfessionMsgRegister(channel);
    CharCliScoreMsgRegister(channel);
    CharCliAttribMsgRegister(channel);
    CharCliSkillMsgRegister(channel);
    CharCliQuestMsgRegister(channel);
    CharCliMapMsgRegister(channel);
    CharCliDialogMsgRegister(channel);
    CharCliTitleMsgRegister(channel);
    CharCliObserverMsgRegister(channel);
    CharCliHeroMsgRegister(channel);
    CharCliValueMsgRegister(channel);
}

// Gives null while the hook is not bound, so callers must be ready for a missing text.
const CharCliText16* CharCliTextEncodeIdNumbers(uint32_t id, uint32_t number1, uint32_t number2) {
    return s_text.encodeIdNumbers ? s_text.encodeIdNumbers(id, number1, number2) : nullptr;
}

// Also copied. With null, message 182 is dropped with a log line, while the two setters below do
// nothing.
void CharCliSetPrefHooks(const CharCliPrefHooks* hooks) { s_prefs = hooks ? *hooks : CharCliPrefHooks{}; }

void CharCliPrefSetValue(uint32_t index, uint32_t value) {
    if (s_prefs.setValue) s_prefs.setValue(index, value);
}

void CharCliPrefSetFlag(uint32_t index, uint32_t value) {
    if (s_prefs.setFlag) s_prefs.setFlag(index, value);
}

// ------------------------------------------------------- appearance words

namespace {
// Shift and width of each field, indexed by field number. Together the eight fields fill all 32
// bits without gap or overlap: from bit 0 up they are 6, 5, 7, 1, 0, 3, 2 and 4. A changed entry
// must keep that.
constexpr uint8_t kFieldShift[8] = {15, 10, 24, 20, 30, 1, 0, 5}, kFieldWidth[8] = {5, 5, 6, 4, 2, 4, 1, 5};
}  // namespace

// Shifts the field down and masks it to its width. Field 4 has shift 30 and width 2, so it gives
// the top two bits, 0 to 3.
uint32_t CharDataGetField(uint32_t field, uint32_t word) {
    ASSERT(field <= 7);
    return (word >> kFieldShift[field]) & ((1u << kFieldWidth[field]) - 1);
}

// The reverse of CharDataGetField; the results for different fields can be joined with OR into one
// word. A value too big for its field loses its upper bits: 18 in the 4-bit field 3 becomes 2,
// giving 0x00200000.
uint32_t CharDataMakeField(uint32_t field, uint32_t value) {
    ASSERT(field <= 7);
    return (value & ((1u << kFieldWidth[field]) - 1)) << kFieldShift[field];
}
