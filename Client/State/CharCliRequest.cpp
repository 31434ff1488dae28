// The character client's requests to the game server and the catalogue
// sender that lays them out with their schemas on the game connection.
#include "Client/State/CharCliRequest.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Str.h"
#include "Client/State/ChCliMsg.h"
#include "Engine/Map/Map.h"
#include "Client/State/CharCliAgentState.h"
#include "Client/State/CharCliAttrib.h"
#include "Client/State/CharCliHero.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliQuest.h"
#include "Client/State/CharCliSkillBar.h"
#include "Client/State/ItemCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Net/Msg/MsgConn.h"
#include "Net/Msg/MsgDesc.h"
#include "Client/Const/ConstSkill.h"

using namespace chcli;

namespace {

// ------------------------------------------------------------ schemas

#define PT I32, I32
// A list takes two descriptor words, the count with its maximum and element shift, then the
// variable field. Shift 2 gives four-byte elements, and BL with shift 0 gives single bytes.
#define L(n) MsgField(MSG_FIELD_COUNT, n, 2), MsgField(MSG_FIELD_VAR, 0)
#define BL(n) MsgField(MSG_FIELD_COUNT, n, 0), MsgField(MSG_FIELD_VAR, 0)

// Each schema starts with its message code, followed by the fields in the order in which the
// matching request adds its words. CharCliCatalogueSend asserts that the two agree, so they have
// to change together.
const uint32_t kC14[] = {14, I32, I32, I32};
const uint32_t kC15[] = {15, I32, I32, I32};
const uint32_t kC16[] = {16, I32, L(16), L(16)};
const uint32_t kC18[] = {18, I32};
const uint32_t kC19[] = {19, I32};
const uint32_t kC20[] = {20};
const uint32_t kC22[] = {22, I32, I8};
const uint32_t kC23[] = {23, I32, I32};
const uint32_t kC24[] = {24, I32, I32};
const uint32_t kC25[] = {25, I32};
const uint32_t kC27[] = {27, I32};
const uint32_t kC28[] = {28, I32, I32};
const uint32_t kC30[] = {30, I32, PT, I32};
const uint32_t kC31[] = {31, PT, I32};
const uint32_t kC32[] = {32, I32, I32, I32, I32};
const uint32_t kC33[] = {33, I32, I32, I32};
const uint32_t kC35[] = {35, I16};
const uint32_t kC36[] = {36, I16};
const uint32_t kC37[] = {37, I8};
const uint32_t kC38[] = {38, I32, I32};
const uint32_t kC39[] = {39, I32, I32};
const uint32_t kC40[] = {40, I8, I32};
const uint32_t kC42[] = {42, I32, I32};
const uint32_t kC43[] = {43, I32, I32, I32};
const uint32_t kC44[] = {44, I32, I8};
const uint32_t kC45[] = {45, I32, I32, I32, I8};
const uint32_t kC46[] = {46};
const uint32_t kC47[] = {47, I32};
const uint32_t kC48[] = {48, I32};
const uint32_t kC49[] = {49, I32, L(16)};
const uint32_t kC50[] = {50, I32, I8};
const uint32_t kC52[] = {52};
const uint32_t kC53[] = {53, I32};
const uint32_t kC54[] = {54, I32};
const uint32_t kC55[] = {55, I32, I32};
const uint32_t kC56[] = {56, I8};
const uint32_t kC57[] = {57, I32};
const uint32_t kC58[] = {58, I32, I8, L(4)};
const uint32_t kC59[] = {59, I32, I8, I32};
const uint32_t kC60[] = {60, I32, T(32), T(6)};
const uint32_t kC61[] = {61, I32, L(4)};
const uint32_t kC62[] = {62, I32, I8, I8, I8, I8, I8, I16, I8};
const uint32_t kC63[] = {63, I32, I8};
const uint32_t kC64[] = {64, I32, L(4)};
const uint32_t kC65[] = {65, I32};
const uint32_t kC66[] = {66, I32};
const uint32_t kC67[] = {67, PT, I32, PT, I32};
const uint32_t kC68[] = {68, PT, I32};
const uint32_t kC69[] = {69, I32, I8};
const uint32_t kC70[] = {70, I32, I32};
const uint32_t kC71[] = {71, I32, I8};
const uint32_t kC72[] = {72, I32};
const uint32_t kC73[] = {73, I8};
const uint32_t kC74[] = {74, I32};
const uint32_t kC75[] = {75, BL(256)};
const uint32_t kC76[] = {76, I32, I32, I32, I8};
const uint32_t kC77[] = {77, PT, I32};
const uint32_t kC78[] = {78, PT, I32};
const uint32_t kC79[] = {79, I32};
const uint32_t kC80[] = {80, I8, I32, L(16), I32, L(16)};
const uint32_t kC81[] = {81, I8};
const uint32_t kC82[] = {82, I8, I8, I32, L(16), I32, L(16)};
// Message 80 with a byte list of quantities after each item list; CharCliSendMerchantTransaction
// chooses between the two.
const uint32_t kC83[] = {83, I8, I32, L(16), BL(16), I32, L(16), BL(16)};
const uint32_t kC84[] = {84, I8, T(122)};
const uint32_t kC85[] = {85, I8, I16, I8};
const uint32_t kC86[] = {86, I32, I8, I16, I8};
const uint32_t kC87[] = {87, I32, I8};
const uint32_t kC88[] = {88, I32, I32};
const uint32_t kC89[] = {89, I32};
const uint32_t kC90[] = {90, I32, I32, I8, I8, I8, I8, I8};
const uint32_t kC91[] = {91, I32};
const uint32_t kC92[] = {92, I16, I32};
const uint32_t kC93[] = {93, I32, I32};
const uint32_t kC94[] = {94, I32};
const uint32_t kC95[] = {95};
const uint32_t kC96[] = {96};
const uint32_t kC97[] = {97, I32};
const uint32_t kC98[] = {98, I32, I32, I32, I32};
const uint32_t kC99[] = {99, I32, L(8)};
const uint32_t kC100[] = {100, I32, I32, I32, I32, I32};
const uint32_t kC101[] = {101, I32, I32, I32, I32};
const uint32_t kC102[] = {102, I8, I8};
const uint32_t kC103[] = {103, T(32)};
const uint32_t kC104[] = {104, T(32), I8};
const uint32_t kC199[] = {199, T(32), I8};

// The division by 4 turns the size in bytes into the number of descriptor words, with the code
// included.
#define S(code) {kC##code, (uint32_t)(sizeof(kC##code) / 4)}
const MsgSendEntry kSend[] = {
    S(14), S(15), S(16), S(18), S(19), S(20), S(22), S(23), S(24), S(25), S(27), S(28), S(30), S(31),
    S(32), S(33), S(35), S(36), S(37), S(38), S(39), S(40), S(42), S(43), S(44), S(45), S(46), S(47),
    S(48), S(49), S(50), S(52), S(53), S(54), S(55), S(56), S(57), S(58), S(59), S(60), S(61), S(62),
    S(63), S(64), S(65), S(66), S(67), S(68), S(69), S(70), S(71), S(72), S(73), S(74), S(75), S(76),
    S(77), S(78), S(79), S(80), S(81), S(82), S(83), S(84), S(85), S(86), S(87), S(88), S(89), S(90),
    S(91), S(92), S(93), S(94), S(95), S(96), S(97), S(98), S(99), S(100), S(101), S(102), S(103), S(104),
    S(199),
};
#undef S
static_assert(sizeof(kSend) / sizeof(kSend[0]) == 85, "the character client declares 85 client messages");

// Null until CharCliSetConnection is called. The pointer is only stored, never freed here, so it
// has to be reset before the connection goes away.
MsgConn* s_conn = nullptr;

// Searches by the code in the first descriptor word. The codes have gaps, such as 17 and 21, and
// end with a jump to 199, so they cannot serve as table indices.
const MsgSendEntry* Schema(uint32_t code) {
    for (const MsgSendEntry& e : kSend)
        if (e.desc[0] == code) return &e;
    return nullptr;
}

// ------------------------------------------------------------ word form

// Builds the flat word form of one request.
struct Words {
    // Flat form: the code, then one word per plain field, while lists and strings are preceded by
    // their length. Words(60).U(5).Str(u"Abc", 32).Str(u"XY", 6) gives 60, 5, 3, 'A', 'b', 'c', 2,
    // 'X', 'Y'.
    std::vector<uint32_t> w;
    explicit Words(uint32_t code) { w.push_back(code); }
    Words& U(uint32_t v) {
        w.push_back(v);
        return *this;
    }
    Words& F(float f) { return U(Bits(f)); }
    // With a count of 0 the pointer is never read and may be null, which the merchant transaction
    // relies on.
    Words& List(uint32_t count, const uint32_t* v) {
        U(count);
        for (uint32_t i = 0; i < count; ++i) U(v[i]);
        return *this;
    }
    // A string field of `size` characters: at most size - 1 go out.
    Words& Str(const char16_t* s, uint32_t size) {
        // The buffer bounds the copy, so longer text is cut: 40 characters with size 32 go out as
        // 31. A null string is sent as an empty one with length 0.
        std::vector<char16_t> field(size);
        StrCopy(field.data(), s ? s : u"", size);
        uint32_t n = 0;
        while (field[n]) ++n;
        U(n);
        for (uint32_t i = 0; i < n; ++i) U(field[i]);
        return *this;
    }
    int Send() const { return CharCliSendArray(w.data(), (uint32_t)w.size()); }
};

CharCliAgentState* Controlled() { return CharCliGet()->controlled; }
// False without a controlled character as well as for a dead one, so Controlled() may be used
// without a null test after it returns true.
bool Alive() {
    CharCliAgentState* c = Controlled();
    return c && !(c->stateFlags & CHARCLI_STATE_DEAD);
}
// For requests that must find the character standing still: it is stopped before the caller builds
// its message. When the result is false nothing has been stopped.
bool AliveStop() {
    if (!Alive()) return false;
    CharCliAgentStop(Controlled());
    return true;
}

// For quests that the caller must already know to be in the log; an unknown id fails the
// assertion. The reference goes stale when the log gains or loses a quest.
CharCliQuestRecord& MustQuest(uint32_t quest) {
    CharCliQuestRecord* q = CharCliQuestFind(quest);
    ASSERT(q != nullptr);
    return *q;
}

}  // namespace

// ------------------------------------------------------------ catalogue sender

const MsgSendEntry* CharCliMsgSendTable(uint32_t* count) {
    *count = (uint32_t)(sizeof(kSend) / sizeof(kSend[0]));
    return kSend;
}

// Passing null detaches the sender; later requests are then dropped without an error.
void CharCliSetConnection(MsgConn* connection) { s_conn = connection; }

// Walks the schema and the flat words side by side and emits one MsgWord per descriptor word.
// Plain values are copied, lists and strings are replaced by addresses. Words that do not fit the
// schema fail an assertion, as does a code outside the catalogue, even while no connection is set.
void CharCliCatalogueSend(const uint32_t* words, uint32_t count) {
    ASSERT(words != nullptr && count >= 1);
    const MsgSendEntry* e = Schema(words[0]);
    ASSERT(e != nullptr);
    if (!s_conn) return;
    // One word per field; a variable field becomes the address of its
    // elements laid out in their width, a string a terminated copy.
    std::vector<MsgWord> out{words[0]};
    std::vector<std::vector<uint8_t>> bytes;
    std::vector<std::u16string> texts;
    // Addresses into these containers are stored in the output while more elements are still being
    // added. A field adds at most one element, so reserving the schema's length rules out a
    // reallocation. This matters most for short strings, whose characters can sit inside the
    // string object and move with it.
    bytes.reserve(e->words);
    texts.reserve(e->words);
    uint32_t at = 1;
    auto take = [&]() {
        // Running out of words means that the request was built with fewer fields than its schema
        // has.
        ASSERT(at < count);
        return words[at++];
    };
    for (uint32_t i = 1; i < e->words; ++i) {
        const uint32_t f = e->desc[i];
        switch (MsgFieldType(f)) {
        case MSG_FIELD_COUNT: {
            const uint32_t n = take(), width = 1u << MsgFieldShift(f);
            // Checked before the allocation, so the buffer never exceeds the maximum that the
            // schema declares.
            ASSERT(n <= MsgFieldSize(f));
            out.push_back(n);
            // At least one byte, so that an empty list still yields a valid address instead of a
            // possibly null one.
            std::vector<uint8_t>& b = bytes.emplace_back(std::max<uint32_t>(1, n * width));
            for (uint32_t k = 0; k < n; ++k) {
                const uint32_t v = take();
                // Copies the first bytes of the word, which are its low ones on a little-endian
                // machine: with width 1, 0x12345678 is stored as 0x78. Higher bits are dropped
                // without a check.
                std::memcpy(b.data() + k * width, &v, width);
            }
            out.push_back(reinterpret_cast<MsgWord>(b.data()));
            ++i;  // the variable field the count belongs to
            break;
        }
        case MSG_FIELD_STRING: {
            const uint32_t n = take();
            // Strictly less, because the declared size includes the terminator: T(6) allows five
            // characters.
            ASSERT(n < MsgFieldSize(f));
            std::u16string& s = texts.emplace_back();
            for (uint32_t k = 0; k < n; ++k) s.push_back((char16_t)take());
            // The address is taken only after the last push_back, since growth can move the
            // characters.
            out.push_back(reinterpret_cast<MsgWord>(s.c_str()));
            break;
        }
        default: out.push_back(take()); break;
        }
    }
    // Words left over mean that the request carries more than its schema declares.
    ASSERT(at == count);
    // The list and string buffers die when this function returns, so the addresses in the output
    // are good only during this call.
    MsgConnSendWords(s_conn, out.data(), (uint32_t)out.size());
}

// ------------------------------------------------------------ forwarders

void CharCliSkillUseAt(AgentId agent, uint32_t slot, AgentId target) {
    CharCliGet()->skillBars->UseSkillAt(agent, slot, target);
}
void CharCliSkillUse(AgentId agent, uint32_t slot) { CharCliGet()->skillBars->UseSkill(agent, slot); }
// The skill bar store does the work for this group; these wrappers build no message themselves and
// return nothing.
void CharCliSkillbarRequestSetSlot(AgentId agent, uint32_t slot, uint32_t skill, uint32_t copy) {
    CharCliGet()->skillBars->RequestSetSlot(agent, slot, skill, copy);
}
void CharCliSkillbarRequestLoad(AgentId agent, uint32_t count, const uint32_t* skills) {
    CharCliGet()->skillBars->RequestLoadBar(agent, count, skills);
}
void CharCliSkillbarRequestSwap(AgentId agent, uint32_t a, uint32_t b) {
    CharCliGet()->skillBars->RequestSwapSlots(agent, a, b);
}

// ------------------------------------------------------------ quests

int CharCliQuestSendMsg18(uint32_t quest) {
    // Called only for its assertion that the quest is in the log.
    MustQuest(quest);
    return Words(18).U(quest).Send();
}
int CharCliQuestSendMsg19(uint32_t quest) {
    MustQuest(quest);
    return Words(19).U(quest).Send();
}
int CharCliQuestRequestDetails(uint32_t quest) { return CharCliQuestSendMsg19(quest); }
int CharCliQuestClearActive() {
    // Here no active quest is written as 0xFFFFFFFF, while RemoveQuest and CharCliQuestStoreClear
    // write 0, so a test for it has to cover both values.
    CharCliGet()->quests->active = 0xFFFFFFFF;
    Broadcast(0x14A, (uintptr_t)0);
    return Words(20).Send();
}
// The active quest changes locally at once, without waiting for the server. Msg73 and Msg83 can
// set it again later from the server's side.
int CharCliQuestSetActive(uint32_t quest) {
    CharCliGet()->quests->active = quest;
    const CharCliQuestRecord& q = MustQuest(quest);
    // Positive infinity in both coordinates marks a quest without a point. The server then gets
    // flag 1 and no broadcast is made; with a known point the flag is 0 and listeners get that
    // point straight away.
    if (std::isinf(q.x) && q.x > 0 && std::isinf(q.y) && q.y > 0) return Words(22).U(quest).U(1).Send();
    struct {
        uint32_t quest;
        float    x, y;
        uint32_t plane, fourth, map, flags;
    } payload{quest, q.x, q.y, q.plane, q.zero, q.map, q.flags};
    // Must keep the layout of QuestNote, because the handler of message 81 broadcasts the same
    // code with that struct.
    Broadcast(0x14B, payload);
    return Words(22).U(quest).U(0).Send();
}

// ------------------------------------------------------------ commanders, compass, party

int CharCliSendCommanderMode(AgentId agent, uint32_t mode) {
    ASSERT(mode <= 2);
    return Words(23).U(agent).U(mode).Send();
}
int CharCliSendCommanderTarget(AgentId agent, AgentId target) { return Words(24).U(agent).U(target).Send(); }
int CharCliSendCommanderAgent(AgentId agent) { return Words(25).U(agent).Send(); }
int CharCliSendMsg28(AgentId agent, uint32_t slot) {
    ASSERT(slot <= 7);
    return Words(28).U(agent).U(slot).Send();
}
int CharCliCompassSendTo(uint32_t target, float x, float y, uint32_t plane) {
    // A blocked call returns the instance type itself, so the result can be 0 or some other value
    // although nothing was sent. Do not read a nonzero result as success.
    if (uint32_t t = MsCliGetInstanceType(); t != 1) return (int)t;
    return Words(30).U(target).F(x).F(y).U(plane).Send();
}
int CharCliCompassSend(float x, float y, uint32_t plane) {
    if (uint32_t t = MsCliGetInstanceType(); t != 1) return (int)t;
    return Words(31).F(x).F(y).U(plane).Send();
}
int CharCliSendHeroAddToParty(uint32_t hero) {
    // The opposite condition to the compass requests: only instance type 0 lets the message out,
    // so a blocked call always returns a nonzero type.
    if (uint32_t t = MsCliGetInstanceType(); t != 0) return (int)t;
    ASSERT(hero >= 1 && hero <= 37);
    return Words(35).U(hero).Send();
}
int CharCliSendHeroRemoveFromParty(uint32_t hero) {
    if (uint32_t t = MsCliGetInstanceType(); t != 0) return (int)t;
    // Removal accepts one id more than adding does, 38 as well as 1 to 37. The range is tested
    // only after the instance type, so a blocked call never reaches the assertion.
    ASSERT(hero >= 1 && hero <= 38);
    return Words(36).U(hero).Send();
}
int CharCliSendViewFlag(uint32_t flag) { return Words(37).U(flag).Send(); }
int CharCliSendMsg38(AgentId agent, uint32_t value) { return Words(38).U(agent).U(value).Send(); }
int CharCliSendMsg39(AgentId agent, uint32_t value) { return Words(39).U(agent).U(value).Send(); }
int CharCliSendTeamPing(uint32_t kind, uint32_t value) { return Words(40).U(kind).U(value).Send(); }
int CharCliSendMsg42(AgentId agent, uint32_t value) { return Words(42).U(agent).U(value).Send(); }
int CharCliSendMsg43(AgentId agent, uint32_t a, uint32_t b) { return Words(43).U(agent).U(a).U(b).Send(); }
int CharCliSendAgentAction44(AgentId agent, uint32_t flag) {
    if (uint32_t t = MsCliGetInstanceType(); t != 1) return (int)t;
    // Only a missing character blocks this action; unlike the requests that use AliveStop, it does
    // not test for death.
    if (!Controlled()) return 0;
    CharCliAgentStop(Controlled());
    return Words(44).U(agent).U(flag).Send();
}

// ------------------------------------------------------------ skills

int CharCliSkillUseSlot(AgentId agent, uint32_t slot, AgentId target, uint32_t flag) {
    // The checks run from the general to the particular, and each returns before anything has
    // changed. The result depends on the one that failed: the instance type, the dead flag, the
    // remaining recharge or the chapter mask, and 0 for no character, an empty slot or a skill
    // type that is not sent.
    ASSERT(slot <= 7);
    if (uint32_t t = MsCliGetInstanceType(); t != 1) return (int)t;
    CharCliAgentState* c = Controlled();
    if (!c) return 0;
    if (c->stateFlags & CHARCLI_STATE_DEAD) return (int)CHARCLI_STATE_DEAD;
    CharCliSkillBarStore& bars = *CharCliGet()->skillBars;
    uint32_t skill = 0, copy = 0;
    bars.GetSlotSkill(agent, slot, &skill, &copy);
    if (!skill) return 0;
    if (uint32_t left = bars.GetRechargeRemaining(agent, slot)) return (int)left;
    const SkillDef* def = ConstSkillGet(skill);
    const uint32_t map = MsCliGetMapId();
    // On these two kinds of map the campaign test is skipped, so skills from any campaign may be
    // used.
    if (!ConstSealedDeckIsAllSkillsMap(map) && !ConstSealedDeckIsSealedMap(map)) {
        const uint32_t mask = CharCliIsPvpCharacter() ? MsCliGetPvpChapterMask() : MsCliGetChapterMask();
        // Bit n of the mask stands for campaign n. A skill of campaign 3 with mask 7 fails, since
        // 7 >> 3 is 0, and the call returns 7.
        if (!(mask >> (def->campaign % 32) & 1)) return (int)mask;
    }
    if (def->type == 0 || def->type == 17) return 0;
    // The character keeps moving if either the skill type or the skill's own flag 0x800000 allows
    // it.
    if (!ConstSkillTypeAllowsMoving(def->type) && !(def->flags & 0x800000)) CharCliAgentStop(c);
    // Comes after all the checks, so a refused use leaves no pending entry behind.
    bars.AddPending(agent, skill, copy);
    // Both codes have the same four fields in their schemas, so only the code depends on the skill
    // type.
    return Words(def->type == 14 ? 45 : 76).U(skill).U(copy).U(target).U(flag).Send();
}

// ------------------------------------------------------------ game view, compass drawing, bundle

int CharCliSendMsg46() {
    if (!Alive()) return 0;
    return Words(46).Send();
}
int CharCliSendMsg47(uint32_t value) {
    // A dead character may still send this one, unlike message 46 above.
    if (!Controlled()) return 0;
    return Words(47).U(value).Send();
}
int CharCliSendCompassDrawing(uint32_t value, uint32_t count, const uint32_t* pairs) {
    ASSERT(count <= 16);
    Words w(49);
    w.U(value).U(count);
    // Packs two values into one word, the first in the low half and the second in the high half:
    // the pair (5, 3) becomes 0x30005. Only 16 bits of each survive. The array must hold twice as
    // many values as the count says.
    for (uint32_t i = 0; i < count; ++i) w.U(pairs[2 * i + 1] << 16 | (pairs[2 * i] & 0xFFFF));
    return w.Send();
}
int CharCliSendMsg50(uint32_t value, uint32_t flag) {
    if (uint32_t t = MsCliGetInstanceType(); t != 1) return (int)t;
    return Words(50).U(value).U(flag).Send();
}
int CharCliSendMsg50(uint32_t value) { return CharCliSendMsg50(value, 1); }
int CharCliDropBundle() {
    CharCliAgentState* c = Controlled();
    // Nothing is sent without a held bundle; death is not tested here.
    if (!c || !CharCliCharacterGetBundle(c->agent)) return 0;
    return Words(52).Send();
}
int CharCliSendMsg53(uint32_t value) { return Words(53).U(value).Send(); }
int CharCliSendWeaponSetChoice(uint32_t set) { return Words(56).U(set).Send(); }
int CharCliSendAgentAction57(AgentId agent) {
    if (!AliveStop()) return 0;
    return Words(57).U(agent).Send();
}

// ------------------------------------------------------------ guild

int CharCliSendGuildAddService(uint32_t a, uint32_t b, uint32_t count, const uint32_t* words) {
    // The limit repeats L(4) in the schema, which the sender would assert as well.
    ASSERT(count <= 4);
    if (!Alive()) return 0;
    return Words(58).U(a).U(b).List(count, words).Send();
}
int CharCliSendGuildAdjustFaction(uint32_t a, uint32_t b, uint32_t c) {
    if (!Alive()) return 0;
    return Words(59).U(a).U(b).U(c).Send();
}
int CharCliSendGuildRegister(uint32_t a, const char16_t* name, const char16_t* tag) {
    if (!Alive()) return 0;
    // The sizes include the terminator, so at most 31 characters of the name and 5 of the tag go
    // out. Longer text is cut silently.
    return Words(60).U(a).Str(name, 32).Str(tag, 6).Send();
}
int CharCliSendGuildTabard(uint32_t a, const uint32_t record[7]) {
    if (!Alive()) return 0;
    Words w(62);
    w.U(a);
    // The order has to match the schema, where the sixth value is 16 bits wide and the other six
    // are 8.
    for (uint32_t i = 0; i < 7; ++i) w.U(record[i]);
    return w.Send();
}
int CharCliSendAgentAction63(AgentId agent, uint32_t flag) {
    if (!AliveStop()) return 0;
    return Words(63).U(agent).U(flag).Send();
}
int CharCliSendDialogAnswer(uint32_t answer) {
    if (!Alive()) return 0;
    return Words(65).U(answer).Send();
}
int CharCliSendMsg66(uint32_t value) {
    if (!Alive()) return 0;
    return Words(66).U(value).Send();
}
int CharCliSendAgentAction69(AgentId agent, uint32_t flag) {
    if (!AliveStop()) return 0;
    return Words(69).U(agent).U(flag).Send();
}
int CharCliSendSetSecondaryProfession(AgentId agent, uint32_t profession) {
    return Words(71).U(agent).U(profession).Send();
}
int CharCliSendMsg72(AgentId agent) { return Words(72).U(agent).Send(); }
int CharCliSendMsg73(uint32_t value) { return Words(73).U(value).Send(); }
int CharCliSendPreferenceBlock(uint32_t size, const uint8_t* bytes) {
    ASSERT(size <= 256);
    // The preferences store saves outside any game context too (at start-up
    // and exit): without a character client there is no character either.
    const auto* c = static_cast<const CharCliContext*>(PropGetSlot(CHARCLI_SLOT));
    if (!c || !c->controlled) return 0;
    Words w(75);
    w.U(size);
    // One word per byte, as the flat form needs: 256 bytes make 258 words with the code and the
    // size. The sender packs them back into bytes.
    for (uint32_t i = 0; i < size; ++i) w.U(bytes[i]);
    return w.Send();
}

// ------------------------------------------------------------ position, map

int CharCliSendPositionUpdate() {
    if (!Alive()) return 0;
    CharCliContext* c = CharCliGet();
    const PathPoint p = AgGetAgentPosition(c->controlled->agent);
    // Each axis is compared on its own, so a step of (0.6, 0.8) is not sent although its length is
    // 1. The stored position stays as it was, so small steps add up until one axis reaches 1. A
    // change of plane is always reported.
    if (std::fabs(p.x - c->lastReportedX) < 1 && std::fabs(p.y - c->lastReportedY) < 1 &&
        p.plane == c->lastReportedWords[0])
        return 0;
    c->lastReportedX = p.x;
    c->lastReportedY = p.y;
    c->lastReportedWords[0] = p.plane;
    c->lastReportedWords[1] = p.trapezoid;
    CharCliAgentRecordStop(c->controlled);
    return Words(77).F(p.x).F(p.y).U(p.plane).Send();
}
int CharCliSendMapPoint(float x, float y, uint32_t plane) {
    if (!Alive()) return 0;
    float e[4];
    MapGetExtents(e);
    // The lower edges belong to the map and the upper ones do not. Written as a negated test, it
    // also turns away NaN, for which every comparison is false.
    if (!(x >= e[0] && x < e[2] && y >= e[1] && y < e[3])) return 0;
    return Words(78).F(x).F(y).U(plane).Send();
}
int CharCliSendAgentAction79(AgentId agent) {
    if (!AliveStop()) return 0;
    return Words(79).U(agent).Send();
}

// ------------------------------------------------------------ merchants

int CharCliSendMerchantTransaction(uint32_t kind, uint32_t goldGiven, uint32_t count, const uint32_t* items,
                                   const uint32_t* quantities, uint32_t goldReceived, uint32_t count2,
                                   const uint32_t* items2, const uint32_t* quantities2) {
    ASSERT(count <= 16 && count2 <= 16);
    if (!Alive()) return 0;
    // If each quantity equals the item's present stack, the list says nothing new and is dropped.
    // The loop ends at the first difference. An empty item list counts as whole too.
    if (quantities) {
        bool whole = true;
        for (uint32_t i = 0; i < count && whole; ++i) whole = quantities[i] == ItemCliItemGetQuantity(items[i]);
        if (whole) quantities = nullptr;
    }
    // Message 83 is used as soon as one side still has quantities, otherwise the shorter 80.
    Words w(quantities || quantities2 ? 83 : 80);
    w.U(kind).U(goldGiven).List(count, items);
    // Schema 83 has a quantity list on both sides, so a side without one sends an empty list. Item
    // 7 with 5 out of a stack of 20, and nothing in return, gives 83, kind, goldGiven, 1, 7, 1, 5,
    // goldReceived, 0, 0.
    if (w.w[0] == 83) w.List(quantities ? count : 0, quantities);
    w.U(goldReceived).List(count2, items2);
    if (w.w[0] == 83) w.List(quantities2 ? count2 : 0, quantities2);
    return w.Send();
}
int CharCliSendMsg81(uint32_t value) {
    if (!Alive()) return 0;
    return Words(81).U(value).Send();
}
int CharCliSendMerchantQuote(uint32_t value, uint32_t flag, uint32_t a, uint32_t count, const uint32_t* list,
                             uint32_t b, uint32_t count2, const uint32_t* list2) {
    ASSERT(count <= 16 && count2 <= 16);
    if (!Alive()) return 0;
    return Words(82).U(value).U(flag).U(a).List(count, list).U(b).List(count2, list2).Send();
}
int CharCliSendNameRequest(uint32_t value, const char16_t* name) {
    if (!Alive()) return 0;
    // The size matches T(122) in the schema and leaves room for 121 characters.
    return Words(84).U(value).Str(name, 122).Send();
}

// ------------------------------------------------------------ items, looks, titles

int CharCliSendEquip(uint32_t item) { return Words(54).U(item).Send(); }
int CharCliSendHeroEquip(AgentId hero, uint32_t item) { return Words(55).U(hero).U(item).Send(); }
int CharCliSendItemMsg85(uint32_t a, uint32_t b, uint32_t c) { return Words(85).U(a).U(b).U(c).Send(); }
int CharCliSendItemMsg86(AgentId agent, uint32_t a, uint32_t b, uint32_t c) {
    return Words(86).U(agent).U(a).U(b).U(c).Send();
}
int CharCliSendAgentAction87(AgentId agent, uint32_t flag) {
    if (!AliveStop()) return 0;
    return Words(87).U(agent).U(flag).Send();
}
int CharCliSendAgentAction88(AgentId agent, uint32_t value) {
    if (!AliveStop()) return 0;
    return Words(88).U(agent).U(value).Send();
}
int CharCliSendMsg89(uint32_t value) {
    if (!Alive()) return 0;
    return Words(89).U(value).Send();
}
int CharCliSendHairStyle(uint32_t value) { return Words(91).U(value).Send(); }
int CharCliHeroMercenaryDisable(uint32_t hero) {
    HeroDisable(hero);
    CharCliHeroLookFromPlayer(hero, 0);
    // Its result is ignored on purpose of order alone: outside instance type 0 the removal is not
    // sent, but message 92 still is.
    CharCliSendHeroRemoveFromParty(hero);
    return Words(92).U(hero).U(0).Send();
}
int CharCliHeroMercenarySetLook(uint32_t hero, uint32_t value) {
    CharCliHeroLookFromPlayer(hero, 1);
    CharCliSendHeroRemoveFromParty(hero);
    // Shifted by one because CharCliHeroMercenaryDisable sends 0 in this field: look 0 goes out as
    // 1. The value 0xFFFFFFFF would wrap round to 0.
    return Words(92).U(hero).U(value + 1).Send();
}
int CharCliSendEquipVisibility(uint32_t mask, uint32_t bits) { return Words(93).U(mask).U(bits).Send(); }
int CharCliSendTitleDisplay(uint32_t track) { return Words(94).U(track).Send(); }
int CharCliSendTitleHide() { return Words(95).Send(); }
int CharCliSendMsg96() { return Words(96).Send(); }
int CharCliSendMsg97(uint32_t value) { return Words(97).U(value).Send(); }
int CharCliSendMsg102(uint32_t a, uint32_t b) { return Words(102).U(a).U(b).Send(); }
int CharCliSendVote(const char16_t* text, uint32_t choice) {
    // Six choices are accepted, 0 to 5; the text is cut to 31 characters.
    ASSERT(choice <= 5);
    return Words(199).Str(text, 32).U(choice).Send();
}

int CharCliSendPartyPlayerPick(uint32_t player) { return Words(74).U(player).Send(); }
