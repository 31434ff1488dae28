// The quest log and its markers, the completed quests, map markers, the
// mission bit sets, quest-mission entries and notices, and the server
// messages that fill them.
#include "Client/State/CharCliQuest.h"
#include "Client/State/CharCliCompletion.h"

#include <algorithm>

#include "Base/rtl/Log.h"
#include "Client/State/CharCli.h"
#include "Client/State/ChCliMsg.h"
#include "Engine/Agent/Agent.h"
#include "Net/Msg/MsgChannel.h"

using namespace chcli;

namespace {

// One eight-byte wire field holding a point's x and y. ReadPoint takes both floats out of it,
// while the plane follows as a separate 16-bit field.
constexpr uint32_t PT = MsgField(MSG_FIELD_BYTES8, 0);
// Stands for "no marker point" in a quest record, and for "nothing reported yet" in the last
// reported position.
constexpr float    kInf = __builtin_inff();

// Null until CharCliSetFileRequester binds a procedure, so it has to be tested before each call.
CharCliFileRequestProc s_requester = nullptr;

CharCliQuestStore& Store() { return *CharCliGet()->quests; }

// Binary search, so the vector must stay sorted by id. With ids 3, 7 and 9, a search for 5 gives
// the element 7, which is also where 5 would be inserted; callers therefore test for the end and
// for an equal id before they treat it as a hit.
template <class V>
auto Lower(V& v, uint32_t id) {
    return std::lower_bound(v.begin(), v.end(), id, [](const auto& e, uint32_t k) { return e.id < k; });
}

// Drops zero words from the end, so that equal sets also have equal vectors: {5, 0, 0} becomes {5}
// and {0} becomes empty.
void TrimBits(CharCliBits& bits) {
    while (!bits.empty() && bits.back() == 0) bits.pop_back();
}

// Replaces a bit set by the server's words, without trailing zeros.
void ReplaceBits(CharCliBits& bits, const std::vector<uint32_t>& words) {
    bits = words;
    TrimBits(bits);
}

// Payload of the quest broadcasts. CharCliQuestSetActive builds the same seven words by hand for
// 0x14B, so the two layouts have to change together.
struct QuestNote {
    uint32_t id;
    float    x, y;
    uint32_t plane, zero, map, flags;
};

void NoteQuest(uint32_t n, const CharCliQuestRecord& q) {
    QuestNote p{q.id, q.x, q.y, q.plane, 0, q.map, q.flags};
    Broadcast(n, p);
}

struct Point {
    float    x, y;
    uint32_t plane;
};
// Separate statements keep the reads in wire order; as arguments of one call, their order would be
// unspecified.
Point ReadPoint(Rd& r) {
    Point p;
    p.x = r.F();
    p.y = r.F();
    p.plane = r.U16();
    return p;
}

void SetPoint(CharCliQuestRecord& q, const Point& p, uint32_t map) {
    q.x = p.x;
    q.y = p.y;
    q.plane = p.plane;
    q.zero = 0;
    q.map = map;
}

// The flags reach a new record only; a quest already in the log keeps its own here. A new record
// starts without a point or map. The reference points into the vector and goes stale with the next
// insert or erase.
CharCliQuestRecord& FindOrInsert(uint32_t id, uint32_t flags, bool* inserted) {
    auto& v = Store().quests;
    auto it = Lower(v, id);
    *inserted = it == v.end() || it->id != id;
    if (*inserted) {
        CharCliQuestRecord q{};
        q.id = id;
        q.flags = flags;
        q.x = q.y = kInf;
        q.map = CHARCLI_NO_MAP;
        it = v.insert(it, q);
    }
    return *it;
}

// The broadcast goes out even when the id was not in the log, and after the erase, so a listener
// that looks the quest up no longer finds it.
void RemoveQuest(uint32_t id) {
    CharCliQuestStore& s = Store();
    auto it = Lower(s.quests, id);
    if (it != s.quests.end() && it->id == id) {
        s.quests.erase(it);
        if (s.active == id) s.active = 0;
    }
    Broadcast(0x14c, (uintptr_t)id);
}

}  // namespace

// Bits past the stored words read as 0, which is what makes trimming harmless. Bit 70 is bit 6 of
// word 2, so a set of two words answers 0.
int CharCliBitGet(const CharCliBits& bits, uint32_t bit) {
    return bit / 32 < bits.size() ? (int)(bits[bit / 32] >> (bit % 32) & 1) : 0;
}

// Setting a bit grows the vector as far as needed, clearing one never does. There is no bound
// here: callers limit the index, by CHARCLI_MAX_BIT in Msg74 and by the 16-bit map field in Msg150
// and Msg154.
void CharCliBitSet(CharCliBits& bits, uint32_t bit, bool on) {
    uint32_t w = bit / 32;
    if (on) {
        if (w >= bits.size()) bits.resize(w + 1, 0);
        bits[w] |= 1u << (bit % 32);
    } else if (w < bits.size()) {
        bits[w] &= ~(1u << (bit % 32));
        TrimBits(bits);
    }
}

// Returns null for an unknown id. The pointer is into the sorted vector, so do not keep it across
// a message that adds or removes quests.
CharCliQuestRecord* CharCliQuestFind(uint32_t id) {
    auto& v = Store().quests;
    auto it = Lower(v, id);
    return it != v.end() && it->id == id ? &*it : nullptr;
}

CharCliQuestMissionEntry* CharCliQuestMissionFind(uint32_t id) {
    auto& v = Store().entries;
    auto it = Lower(v, id);
    return it != v.end() && it->id == id ? &*it : nullptr;
}

void CharCliSetFileRequester(CharCliFileRequestProc proc) { s_requester = proc; }

// The completed quests, the mission bit sets and the requested file ids survive this call, and no
// broadcast is sent.
void CharCliQuestStoreClear() {
    CharCliQuestStore& s = Store();
    s.quests.clear();
    s.active = 0;
    s.markers.clear();
    s.notices.clear();
    s.entries.clear();
}

namespace {

// 73: a quest with its marker point becomes the active quest.
Why Msg73(Rd& r) {
    uint32_t id = r.U();
    Point p = ReadPoint(r);
    uint32_t map = r.U16(), flags = r.U();
    std::u16string name = r.S(8), t2 = r.S(8), t3 = r.S(8);
    uint32_t value = r.U16();
    // Tested before the log is touched, so a rejected message leaves neither a half-filled record
    // nor a changed active quest.
    if (Why why = AgCheckPoint(p.x, p.y)) return why;
    bool inserted;
    CharCliQuestRecord& q = FindOrInsert(id, flags, &inserted);
    q.name = name;
    q.text2 = t2;
    q.text3 = t3;
    SetPoint(q, p, map);
    q.value = value;
    Store().active = id;
    NoteQuest(0x148, q);
    return nullptr;
}

// 80: a quest without a marker point.
Why Msg80(Rd& r) {
    uint32_t id = r.U(), flags = r.U();
    std::u16string name = r.S(8), t2 = r.S(8), t3 = r.S(8);
    uint32_t value = r.U16();
    // Bit 0 records that Msg76 has delivered the descriptions. Accepting it here would let Msg84
    // replace desc2 on a record that never got them.
    if (flags & 1) return "quest flags claim details that were not sent";
    bool inserted;
    CharCliQuestRecord& q = FindOrInsert(id, flags, &inserted);
    // For a quest already in the log this also clears bit 0, so Msg84 is ignored until Msg76 sends
    // the descriptions again.
    q.flags = flags;
    q.name = name;
    q.text2 = t2;
    q.text3 = t3;
    // A quest that had a marker point loses it here.
    SetPoint(q, Point{kInf, kInf, 0}, CHARCLI_NO_MAP);
    q.value = value;
    NoteQuest(0x148, q);
    return nullptr;
}

Why Msg76(Rd& r) {
    uint32_t id = r.U();
    std::u16string d = r.S(128), d2 = r.S(128);
    CharCliQuestRecord* q = CharCliQuestFind(id);
    if (!q) return "quest not in the log";
    q->flags |= 1;
    q->desc = d;
    q->desc2 = d2;
    NoteQuest(0x149, *q);
    return nullptr;
}

Why Msg84(Rd& r) {
    uint32_t id = r.U();
    std::u16string d2 = r.S(128);
    CharCliQuestRecord* q = CharCliQuestFind(id);
    if (!q) return "quest not in the log";
    // Before the details have arrived the update is dropped quietly; this is not an error, unlike
    // an unknown quest.
    if (!(q->flags & 1)) return nullptr;
    q->desc2 = d2;
    NoteQuest(0x149, *q);
    return nullptr;
}

// 77, 81, 83: a new marker point for a quest in the log.
template <uint32_t Code>
Why MsgPoint(Rd& r) {
    uint32_t id = r.U();
    Point p = ReadPoint(r);
    uint32_t map = r.U16();
    if (Why why = AgCheckPoint(p.x, p.y)) return why;
    CharCliQuestRecord* q = CharCliQuestFind(id);
    if (!q) return "quest not in the log";
    SetPoint(*q, p, map);
    // The point is stored in all three cases. 77 also sets flag bit 1, 81 announces the move only
    // if the quest is the active one, and 83 makes the quest active.
    if (Code == 77) {
        q->flags |= 2;
        NoteQuest(0x14e, *q);
    } else if (Code == 81) {
        if (Store().active == id) NoteQuest(0x14b, *q);
    } else {
        Store().active = id;
        NoteQuest(0x14d, *q);
    }
    return nullptr;
}

Why Msg82(Rd& r) {
    RemoveQuest(r.U());
    return nullptr;
}

Why Msg74(Rd& r) {
    uint32_t id = r.U();
    // The bound keeps the set within 32768 words, since 0xFFFFF / 32 is 32767.
    if (id > CHARCLI_MAX_BIT) return "completed quest id above the bound";
    // Set before the removal, so listeners of the removal broadcast already see the quest as
    // completed. It also works for a quest that was not in the log.
    CharCliBitSet(Store().completed, id, true);
    RemoveQuest(id);
    return nullptr;
}

Why Msg75(Rd& r) {
    // A full replacement: a completed bit that is not in the list is lost. 64 words cover the ids
    // 0 to 2047.
    ReplaceBits(Store().completed, r.L(64));
    return nullptr;
}

Why Msg78(Rd& r) {
    uint32_t a = r.U(), b = r.U(), c = r.U();
    // The second and third values swap places between the message and the entry. The array lives
    // on this stack frame, so listeners may use the pointer only during the broadcast.
    const uint32_t entry[CHARCLI_REWARD_WORDS] = {CHARCLI_REWARD_SUMMARY, a, c, b};
    const bool none = !a && !b && !c;
    // Three zero values mean no reward entry: the count is 0 and the pointer null.
    const CharCliCompletion p{nullptr, none ? 0u : 1u, none ? nullptr : entry, 0, 0};
    Broadcast(0x14f, p);
    return nullptr;
}

Why Msg103(Rd& r) {
    Point p = ReadPoint(r);
    if (Why why = AgCheckPoint(p.x, p.y)) return why;
    CharCliContext* c = CharCliGet();
    c->serverMapX = p.x;
    c->serverMapY = p.y;
    c->serverMapWords[0] = p.plane;
    c->serverMapWords[1] = 0;
    struct { float x, y; uint32_t plane, zero; } n{p.x, p.y, p.plane, 0};
    Broadcast(0x9e, n);
    return nullptr;
}

Why Msg106(Rd& r) {
    uint32_t id = r.U();
    auto& v = Store().requested;
    auto it = std::lower_bound(v.begin(), v.end(), id);
    if (it != v.end() && *it == id) return nullptr;
    // Remembered even when no requester is bound, so binding one later does not fetch this file,
    // and a repeat of the id returns above.
    v.insert(it, id);
    if (s_requester) s_requester(1, &id, 20);
    return nullptr;
}

// A slot counts as filled when its id equals its index. After marker 5 arrives in an empty table,
// slot 3 exists but holds id 0, so a lookup of 3 gives null.
CharCliMarkerRecord* Marker(uint32_t id) {
    auto& m = Store().markers;
    return id < m.size() && m[id].id == id ? &m[id] : nullptr;
}

Why Msg141(Rd& r) {
    uint32_t id = r.U();
    Point p = ReadPoint(r);
    uint32_t a = (uint32_t)r.S8(), b = r.U(), c = r.U();
    std::u16string text = r.S(8);
    // Must come before the resize, which makes room for every index up to the id.
    if (id > CHARCLI_MAX_MARKER) return "marker id above the table bound";
    if (Why why = AgCheckPoint(p.x, p.y)) return why;
    auto& m = Store().markers;
    if (id >= m.size()) m.resize(id + 1, CharCliMarkerRecord{});
    m[id] = CharCliMarkerRecord{id, p.x, p.y, p.plane, 0, a, b, c, text};
    Broadcast(0x8e, (uintptr_t)id);
    return nullptr;
}

Why Msg143(Rd& r) {
    // The slot is blanked rather than erased, because the ids are indices and an erase would shift
    // all later markers.
    uint32_t id = r.U();
    if (CharCliMarkerRecord* m = Marker(id)) {
        *m = CharCliMarkerRecord{};
        Broadcast(0x8e, (uintptr_t)id);
    }
    return nullptr;
}

Why Msg144(Rd& r) {
    uint32_t id = r.U(), a = (uint32_t)r.S8();
    if (CharCliMarkerRecord* m = Marker(id)) {
        m->a = a;
        Broadcast(0x8e, (uintptr_t)id);
    }
    return nullptr;
}

Why Msg145(Rd& r) {
    uint32_t id = r.U(), c = r.U();
    if (CharCliMarkerRecord* m = Marker(id)) {
        m->c = c;
        Broadcast(0x8e, (uintptr_t)id);
    }
    return nullptr;
}

Why Msg149(Rd& r) {
    CharCliQuestStore& s = Store();
    // The sets are filled in wire order; k149 has to declare as many lists as there are sets.
    for (CharCliBits& set : s.missions) ReplaceBits(set, r.L(32));
    Broadcast(0xc4, (uintptr_t)0);
    return nullptr;
}

Why Msg150(Rd& r) {
    uint32_t map = r.U16(), flags = r.U();
    // Flag bit 2 picks the pair of sets, bits 0 and 1 give the two values. Flags 5 set the map in
    // missions[2] and clear it in missions[3].
    CharCliBits* pair = &Store().missions[flags & 4 ? 2 : 0];
    CharCliBitSet(pair[0], map, flags & 1);
    CharCliBitSet(pair[1], map, flags & 2);
    Broadcast(0xc4, (uintptr_t)0);
    return nullptr;
}

Why Msg154(Rd& r) {
    uint32_t map = r.U16(), value = (uint32_t)r.S8();
    CharCliBitSet(Store().missions[4], map, value != 0);
    struct { uint32_t map, value; } p{map, value};
    Broadcast(0xbf, p);
    return nullptr;
}

Why Msg172(Rd&) {
    CharCliQuestStore& s = Store();
    s.notices.clear();
    s.entries.clear();
    CharCliContext* c = CharCliGet();
    // An infinite last position makes both distance tests in CharCliSendPositionUpdate fail, so
    // the next update is sent however little the character has moved.
    c->lastReportedX = c->lastReportedY = kInf;
    c->lastReportedWords[0] = c->lastReportedWords[1] = 0;
    Broadcast(0x13, (uintptr_t)0);
    return nullptr;
}

Why Msg185(Rd&) {
    uint32_t p[3] = {0, 0, 1};
    Broadcast(0x145, p);
    return nullptr;
}

Why Msg186(Rd& r) {
    std::u16string text = r.S(128);
    uint32_t value = r.U();
    auto& n = Store().notices;
    n.push_back(CharCliNotice{value, text});
    // The text pointer leads into the stored notice; a later push_back or clear can invalidate it.
    struct { const char16_t* text; uint32_t value; } p{n.back().text.c_str(), value};
    Broadcast(0x146, p);
    return nullptr;
}

Why Msg187(Rd&) {
    Store().notices.clear();
    Broadcast(0x147, (uintptr_t)0);
    return nullptr;
}

Why Msg188(Rd& r) {
    uint32_t id = r.U(), value = r.U();
    std::u16string text = r.S(128);
    auto& v = Store().entries;
    auto it = Lower(v, id);
    // The first entry for an id wins. A repeat changes nothing and is not broadcast; Msg190 is the
    // way to change the text.
    if (it != v.end() && it->id == id) return nullptr;
    // The insert may move the whole vector, so the iterator is taken anew before the payload
    // points at the stored text.
    it = v.insert(it, CharCliQuestMissionEntry{id, text, value});
    struct { uint32_t id; const char16_t* text; uint32_t value; } p{id, it->text.c_str(), value};
    Broadcast(0x154, p);
    return nullptr;
}

Why Msg189(Rd& r) {
    uint32_t id = r.U();
    if (CharCliQuestMissionEntry* e = CharCliQuestMissionFind(id)) {
        // Sets bit 1 and leaves the other bits of the value alone. An unknown id is ignored
        // without a broadcast.
        e->value |= 2;
        Broadcast(0x155, (uintptr_t)id);
    }
    return nullptr;
}

Why Msg190(Rd& r) {
    uint32_t id = r.U();
    std::u16string text = r.S(128);
    if (CharCliQuestMissionEntry* e = CharCliQuestMissionFind(id)) {
        e->text = text;
        Broadcast(0x156, (uintptr_t)id);
    }
    return nullptr;
}

// Each schema starts with its message code, then lists the fields in the order in which the
// handler reads them. The sizes given to r.S and r.L repeat the bounds here, so a schema and its
// handler have to change together.
const uint32_t k73[] = {73, I32, PT, I16, I16, I32, T(8), T(8), T(8), I16};
const uint32_t k80[] = {80, I32, I32, T(8), T(8), T(8), I16};
const uint32_t k76[] = {76, I32, T(128), T(128)};
const uint32_t k84[] = {84, I32, T(128)};
const uint32_t k77[] = {77, I32, PT, I16, I16};
const uint32_t k81[] = {81, I32, PT, I16, I16};
const uint32_t k83[] = {83, I32, PT, I16, I16};
const uint32_t k82[] = {82, I32};
const uint32_t k74[] = {74, I32};
const uint32_t k75[] = {75, CHCLI_LIST(64)};
const uint32_t k78[] = {78, I32, I32, I32};
const uint32_t k103[] = {103, PT, I16};
const uint32_t k106[] = {106, I32};
const uint32_t k141[] = {141, I32, PT, I16, I8, I32, I32, T(8)};
const uint32_t k143[] = {143, I32};
const uint32_t k144[] = {144, I32, I8};
const uint32_t k145[] = {145, I32, I32};
const uint32_t k149[] = {149, CHCLI_LIST(32), CHCLI_LIST(32), CHCLI_LIST(32), CHCLI_LIST(32), CHCLI_LIST(32)};
const uint32_t k150[] = {150, I16, I32};
const uint32_t k154[] = {154, I16, I8};
const uint32_t k172[] = {172};
const uint32_t k185[] = {185};
const uint32_t k186[] = {186, T(128), I32};
const uint32_t k187[] = {187};
const uint32_t k188[] = {188, I32, I32, T(128)};
const uint32_t k189[] = {189, I32};
const uint32_t k190[] = {190, I32, T(128)};
const MsgRecvEntry kRecv[] = {
    CHCLI_ENTRY(73, Msg73),   CHCLI_ENTRY(80, Msg80),   CHCLI_ENTRY(76, Msg76),   CHCLI_ENTRY(84, Msg84),
    CHCLI_ENTRY(77, MsgPoint<77>), CHCLI_ENTRY(81, MsgPoint<81>), CHCLI_ENTRY(83, MsgPoint<83>),
    CHCLI_ENTRY(82, Msg82),   CHCLI_ENTRY(74, Msg74),   CHCLI_ENTRY(75, Msg75),   CHCLI_ENTRY(78, Msg78),
    CHCLI_ENTRY(103, Msg103), CHCLI_ENTRY(106, Msg106), CHCLI_ENTRY(141, Msg141), CHCLI_ENTRY(143, Msg143),
    CHCLI_ENTRY(144, Msg144), CHCLI_ENTRY(145, Msg145), CHCLI_ENTRY(149, Msg149), CHCLI_ENTRY(150, Msg150),
    CHCLI_ENTRY(154, Msg154), CHCLI_ENTRY(172, Msg172), CHCLI_ENTRY(185, Msg185), CHCLI_ENTRY(186, Msg186),
    CHCLI_ENTRY(187, Msg187), CHCLI_ENTRY(188, Msg188), CHCLI_ENTRY(189, Msg189), CHCLI_ENTRY(190, Msg190)};

}  // namespace

void CharCliQuestMsgRegister(uint32_t channel) {
    // The count comes from the array, so a new row in kRecv needs no other change here.
    MsgChannelRegister(channel, 0, nullptr, 0, kRecv, (uint32_t)(sizeof(kRecv) / sizeof(kRecv[0])));
}
