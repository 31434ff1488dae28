// The NPC dialog stream, the collected word and entry lists, and the single
// notifications of the game server.
#include "Client/State/CharCliDialog.h"

#include <algorithm>
#include <cstring>

#include "Base/rtl/Log.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliCompletion.h"
#include "Client/State/CharCliSkillBar.h"
#include "Client/State/ChCliMsg.h"
#include "Net/Msg/MsgChannel.h"

using namespace chcli;

namespace {

// A point takes eight bytes of the message, so its handler reads it with two U() calls, as Msg71
// does for p[2] and p[3].
constexpr uint32_t PT = MsgField(MSG_FIELD_BYTES8, 0);
// A list the server fills over several messages holds at most this many
// words (entries for the entry list).
constexpr uint32_t kListMax = 65536;

// The dialog partner lives outside the context, as the dialog frames expect.
uint32_t s_dialogAgent = 0;
// Msg197 sets this to 1 and Dialog puts it back to 0, so just the first dialog record after a 197
// carries the flag.
uint32_t s_dialogPending = 0;

CharCliDialogStore& Store() { return *CharCliGet()->dialogs; }
Array<uint32_t>&    ListA() { return CharCliGet()->wordsA; }
Array<uint32_t>&    ListB() { return CharCliGet()->wordsB; }

// Sets the count to 0 and passes the present capacity back in. Pointers taken from the list must
// not be used for its old words after this.
void Empty(Array<uint32_t>& a) { ArrayAdjustSize(&a, a.capacity, 0); }

// The length check comes before the append, so a refused message leaves the list as it was. With
// 65530 words held, 6 more are accepted and 7 more are refused. An empty message is a success that
// changes nothing.
Why Append(Array<uint32_t>& a, const std::vector<uint32_t>& words) {
    if (a.count + words.size() > kListMax) return "collected word list too long";
    if (!words.empty()) std::memcpy(ArrayAppend(&a, (uint32_t)words.size()), words.data(), words.size() * 4);
    return nullptr;
}

// Every dialog record starts {kind, dialog agent, value, pending flag}; the
// flag is cleared once the record has gone out.
struct DialogHead {
    // Msg196 and Msg200 pass a value; the other handlers leave it 0 and put their own words after
    // the head.
    uint32_t kind, agent, value, flag;
};
// The payload may point into locals of the handler or into the collected lists. Those are gone or
// emptied soon after the broadcast, so a receiver that needs the data later has to copy it.
template <class P>
void Dialog(const P& payload) {
    Broadcast(0xb2, payload);
    // The record took its copy of the flag in Head, so clearing it here does not change what was
    // sent.
    s_dialogPending = 0;
}
// Copies the agent and the flag as they are now, so the head has to be built before Dialog clears
// the flag.
DialogHead Head(uint32_t kind, uint32_t value = 0) { return DialogHead{kind, s_dialogAgent, value, s_dialogPending}; }

}  // namespace

uint32_t CharCliDialogAgent() { return s_dialogAgent; }
uint32_t CharCliDialogPending() { return s_dialogPending; }

// The dialog agent, its flag and the two collected word lists lie outside this store and keep
// their values here.
void CharCliDialogStoreClear() {
    CharCliDialogStore& s = Store();
    s.entries.clear();
    s.statPending = 0;
    s.charWords[0] = s.charWords[1] = s.charWords[2] = 0;
    s.equipVisibility = 0;
    s.words253[0] = s.words253[1] = 0;
    s.tracks.clear();
}

namespace {

// ---- the dialog stream

Why Msg197(Rd& r) {
    // Sends no record itself: it stores the partner and arms the flag for the dialog records that
    // follow, which take the agent from here and not from their own message.
    uint32_t agent = r.U();
    s_dialogAgent = agent;
    s_dialogPending = 1;
    CharCliContext* c = CharCliGet();
    // Without a controlled character there is nobody to turn, but the partner is still recorded.
    if (c->controlled) CharCliAgentFaceTarget(c->controlled, agent);
    return nullptr;
}

// The simplest dialog record, just the head. The reads must follow the field order of k196, and
// the same holds for each handler and its table below.
Why Msg196(Rd& r) {
    uint32_t kind = (uint32_t)r.S8(), v = r.U();
    Dialog(Head(kind, v));
    return nullptr;
}

// Takes list A as collected by earlier messages and splits it: the first word travels alone, the
// rest as an array. A list of {7, 20, 21} gives first = 7, count = 2 and words pointing at 20.
Why Msg198(Rd& r) {
    uint32_t kind = (uint32_t)r.S8();
    std::u16string text = r.S(122);
    Array<uint32_t>& a = ListA();
    // Must come before the payload is built: with an empty list, count - 1 would wrap to
    // 0xFFFFFFFF and data[0] would not exist.
    if (a.count == 0) return "dialog text without its word list";
    struct {
        DialogHead      h;
        float           scale;
        uint32_t        count;
        const uint32_t* words;
        const char16_t* text;
        uint32_t        first;
    } p{Head(kind), 1.0f, a.count - 1, a.data + 1, text.c_str(), a.data[0]};
    Dialog(p);
    // Only after the broadcast, since the payload points into the list.
    Empty(a);
    return nullptr;
}

// Brings its own list of up to 16 words, so list A is neither read nor emptied. The U() word goes
// into the value field of the head.
Why Msg200(Rd& r) {
    uint32_t kind = (uint32_t)r.S8(), a = r.U();
    std::vector<uint32_t> words = r.L(16);
    struct {
        DialogHead      h;
        uint32_t        count;
        const uint32_t* words;
    } p{Head(kind, a), (uint32_t)words.size(), words.data()};
    Dialog(p);
    return nullptr;
}

Why Msg201(Rd& r) {
    uint32_t kind = (uint32_t)r.S8(), a = r.U(), b = r.U();
    struct { DialogHead h; uint32_t a, b; } p{Head(kind), a, b};
    Dialog(p);
    return nullptr;
}

Why Msg202(Rd& r) {
    uint32_t kind = (uint32_t)r.S8(), a = (uint32_t)r.S8();
    struct { DialogHead h; uint32_t a; } p{Head(kind), a};
    Dialog(p);
    return nullptr;
}

// Hands over the whole of list A, with no word split off as in Msg198. An empty list is allowed
// and goes out with count 0.
Why Msg203(Rd& r) {
    uint32_t kind = (uint32_t)r.S8(), a = r.U();
    Array<uint32_t>& l = ListA();
    struct { DialogHead h; uint32_t a, count; const uint32_t* words; } p{Head(kind), a, l.count, l.data};
    Dialog(p);
    Empty(l);
    return nullptr;
}

// Sends a record for kind 10 alone. Other kinds drop the collected words and leave the pending
// flag set for the next record.
Why Msg204(Rd& r) {
    uint32_t kind = (uint32_t)r.S8();
    Array<uint32_t>& l = ListA();
    if (kind == 10) {
        std::vector<uint32_t> pairs;
        // Splits a word into its low 31 bits and its top bit: 0x80000005 becomes the pair 5, 1,
        // and 5 becomes 5, 0.
        for (uint32_t i = 0; i < l.count; ++i) {
            pairs.push_back(l.data[i] & 0x7FFFFFFF);
            pairs.push_back(l.data[i] >> 31);
        }
        // The count is the number of pairs, so the array holds twice as many words.
        struct { DialogHead h; uint32_t count; const uint32_t* pairs; } p{Head(10), l.count, pairs.data()};
        Dialog(p);
    }
    // Done for every kind, or the leftover words would run into the next collected list.
    Empty(l);
    return nullptr;
}

// Kind 13 goes out without the last word, although the message carries it for both kinds. A kind
// other than 12 and 13 sends nothing, and the pending flag stays as it is.
Why Msg206(Rd& r) {
    uint32_t kind = (uint32_t)r.S8(), a = r.U(), b = (uint32_t)r.S8(), c = (uint32_t)r.S8();
    if (kind == 12) {
        struct { DialogHead h; uint32_t a, b, c; } p{Head(12), a, b, c};
        Dialog(p);
    } else if (kind == 13) {
        struct { DialogHead h; uint32_t a, b; } p{Head(13), a, b};
        Dialog(p);
    }
    return nullptr;
}

// Goes out under its own id without a dialog head, so it neither carries nor clears the pending
// flag. The same is true of Msg205 and Msg207.
Why Msg199(Rd& r) {
    uint32_t a = (uint32_t)r.S8(), b = r.U();
    uint32_t p[2] = {a, b};
    Broadcast(0xb3, p);
    return nullptr;
}

Why Msg205(Rd& r) {
    uint32_t p[1] = {(uint32_t)r.S8()};
    Broadcast(0xb8, p);
    return nullptr;
}

Why Msg207(Rd& r) {
    uint32_t a = r.U(), b = r.U();
    // The leading 15 is fixed and does not come from the message.
    uint32_t p[3] = {15, a, b};
    Broadcast(0xb9, p);
    return nullptr;
}

// ---- collected lists

template <uint32_t N, bool B>
Why MsgCollect(Rd& r) {
    // N is the longest list one message may bring and must agree with the CHCLI_LIST bound in its
    // field table; B picks list B. In kRecv, messages 132 and 216 feed list A, 217 and 250 feed
    // list B. Nothing is broadcast until a later message consumes the list.
    return Append(B ? ListB() : ListA(), r.L(N));
}

// The list is chosen by the message: kind 2 goes to B, any other kind to A.
Why Msg225(Rd& r) {
    uint32_t kind = (uint32_t)r.S8();
    return Append(kind == 2 ? ListB() : ListA(), r.L(16));
}

// Closes an exchange that used list A alone. List B is left untouched.
Why Msg133(Rd& r) {
    uint32_t a = (uint32_t)r.S8();
    Array<uint32_t>& l = ListA();
    struct { uint32_t a, count; const uint32_t* words; } p{a, l.count, l.data};
    Broadcast(0xb5, p);
    Empty(l);
    return nullptr;
}

// The lists are parallel, word i of A belonging to word i of B, so one count serves for both.
Why Msg134(Rd& r) {
    uint32_t a = (uint32_t)r.S8();
    Array<uint32_t>&la = ListA(), &lb = ListB();
    if (la.count != lb.count) {
        // Lists that do not pair up start over: the next exchange is clean.
        Empty(la);
        Empty(lb);
        return "word lists of unequal length";
    }
    struct { uint32_t a, count; const uint32_t *wa, *wb; } p{a, la.count, la.data, lb.data};
    Broadcast(0xb6, p);
    Empty(la);
    Empty(lb);
    return nullptr;
}

// Carries no fields, so the reader is not used. The lists may differ in length here, unlike in
// Msg134, and each has its own count. List B comes first in this payload, list A first in that of
// Msg226.
Why Msg213(Rd&) {
    Array<uint32_t>&la = ListA(), &lb = ListB();
    struct { uint32_t countB; const uint32_t* wb; uint32_t countA; const uint32_t* wa; } p{lb.count, lb.data, la.count,
                                                                                          la.data};
    Broadcast(0x52, p);
    Empty(la);
    Empty(lb);
    return nullptr;
}

Why Msg226(Rd& r) {
    uint32_t a = (uint32_t)r.S8();
    Array<uint32_t>&la = ListA(), &lb = ListB();
    struct { uint32_t a, countA; const uint32_t* wa; uint32_t countB; const uint32_t* wb; } p{a, la.count, la.data,
                                                                                              lb.count, lb.data};
    Broadcast(0xb7, p);
    Empty(la);
    Empty(lb);
    return nullptr;
}

Why Msg214(Rd&) {
    Broadcast(0x53, (uintptr_t)0);
    return nullptr;
}

// Adds one entry of eight words to the list that Msg152 sends: four from the message and four
// zeros. The bound counts entries, not words, hence the division by 8.
Why Msg153(Rd& r) {
    uint32_t a = (uint32_t)r.S8(), b = r.U(), c = r.U(), d = r.U();
    auto& e = Store().entries;
    if (e.size() / 8 >= kListMax) return "entry list too long";
    e.insert(e.end(), {a, b, c, d, 0, 0, 0, 0});
    return nullptr;
}

// Ends the entry list begun by Msg153. It is sent even when no entry was collected, with count 0.
Why Msg152(Rd& r) {
    uint32_t a = (uint32_t)r.S8();
    std::u16string text = r.S(128);
    auto& e = Store().entries;
    // The word count is divided by the entry size, so 24 words make 3 entries. The eight words
    // inserted by Msg153 must stay equal to CHARCLI_REWARD_WORDS.
    const CharCliCompletion p{text.c_str(), (uint32_t)(e.size() / CHARCLI_REWARD_WORDS), e.data(), a, 0};
    Broadcast(0x151, p);
    // The payload points into the entries, so they may be dropped only after the broadcast.
    e.clear();
    e.shrink_to_fit();
    return nullptr;
}

// ---- single notifications

// One summary record of the three amounts, none when all are 0.
CharCliCompletion Summary(uint32_t a, uint32_t b, uint32_t c, const uint32_t (&entry)[CHARCLI_REWARD_WORDS]) {
    if (!a && !b && !c) return CharCliCompletion{nullptr, 0, nullptr, 0, 0};
    // Keeps a pointer to the caller's array, which therefore has to outlive the broadcast. The
    // callers hold it as a local next to the Broadcast call.
    return CharCliCompletion{nullptr, 1, entry, 0, 0};
}

Why Msg69(Rd& r) {
    uint32_t p[2] = {r.U(), 0};
    p[1] = r.U();
    Broadcast(0x70, p);
    return nullptr;
}

Why Msg70(Rd& r) {
    uint32_t p[3];
    for (uint32_t& w : p) w = r.U();
    Broadcast(0x72, p);
    return nullptr;
}

Why Msg71(Rd& r) {
    uint32_t p[6];
    p[0] = r.U();
    p[1] = r.U();
    p[2] = r.U();  // x and y as their bits
    p[3] = r.U();
    // The 16-bit field is widened to a full word; the sixth word is always 0.
    p[4] = r.U16();
    p[5] = 0;
    Broadcast(0x73, p);
    return nullptr;
}

Why Msg107(Rd& r) {
    uint32_t a = (uint32_t)r.S8(), b = r.U();
    // The byte is signed and is scaled in steps of 0.2, so 5 gives 1.0 and -5 gives -1.0. The cast
    // back to int32_t matters: without it a negative byte would turn into a huge positive number.
    struct { uint32_t b; float f; } p{b, (float)(int32_t)a * 0.2f};
    Broadcast(0x34, p);
    return nullptr;
}

Why Msg108(Rd& r) {
    uint32_t a = r.U(), b = r.U(), c = r.U();
    // The second and third amounts change places: 10, 20, 30 from the message become 10, 30, 20
    // after the leading summary word. The words after them are zero.
    const uint32_t entry[CHARCLI_REWARD_WORDS] = {CHARCLI_REWARD_SUMMARY, a, c, b};
    Broadcast(0x150, Summary(a, b, c, entry));
    return nullptr;
}

Why Msg151(Rd& r) {
    uint32_t f = r.U(), g = r.U(), a = r.U(), b = r.U(), c = r.U();
    const uint32_t entry[CHARCLI_REWARD_WORDS] = {CHARCLI_REWARD_SUMMARY, a, c, b};
    // The second argument is 0, so b alone does not bring about a record: with a and c both 0 the
    // count is 0. When there is a record, it does contain b.
    CharCliCompletion p = Summary(a, 0, c, entry);
    // Only the low two bits of each word are kept, so 7 becomes 3. Both are set even when there is
    // no summary record.
    p.rank = g & 3;
    p.flags = f & 3;
    Broadcast(0x152, p);
    return nullptr;
}

// Sets one bit in the set that Msg251 replaces as a whole. The bit is set before the broadcast, so
// a receiver that looks at the set finds it there. The record goes out even if both amounts are 0.
Why Msg252(Rd& r) {
    uint32_t bit = r.U16(), a = r.U(), b = r.U();
    CharCliBitSet(Store().bits251, bit, true);
    const uint32_t entry[CHARCLI_REWARD_WORDS] = {CHARCLI_REWARD_SUMMARY, a, 0, b};
    Broadcast(0x153, CharCliCompletion{nullptr, 1, entry, 0, 0});
    return nullptr;
}

Why Msg251(Rd& r) {
    CharCliBits& bits = Store().bits251;
    // Replaces the earlier set instead of merging with it. Zero words at the end are then cut off,
    // so {5, 0, 0} is kept as {5} and an all-zero list as an empty one.
    bits = r.L(32);
    while (!bits.empty() && bits.back() == 0) bits.pop_back();
    return nullptr;
}

Why Msg122(Rd& r) {
    uint32_t flags = r.U();
    std::u16string text = r.S(8);
    uint32_t t = r.U(), a = r.U(), b = r.U();
    // Refused before anything is sent, so such a notice has no effect.
    if (flags & 0x10000000) return "notice flags with bit 0x10000000";
    // The time is multiplied by 1000 and raised by 500, so 3 becomes 3500. The payload order
    // differs from the message order: a comes before the time.
    struct { uint32_t flags; const char16_t* text; uint32_t a, time, b; } p{flags, text.c_str(), a, t * 1000 + 500, b};
    Broadcast(0xde, p);
    return nullptr;
}

Why Msg123(Rd& r) {
    uint32_t p[1] = {r.U()};
    Broadcast(0xdf, p);
    return nullptr;
}

Why Msg126(Rd& r) {
    uint32_t a = (uint32_t)r.S8();
    std::u16string text = r.S(128);
    uint32_t b = r.U(), c = r.U();
    struct { uint32_t a; const char16_t* text; uint32_t b, c; } p{a, text.c_str(), b, c};
    Broadcast(0xa0, p);
    return nullptr;
}

Why Msg130(Rd& r) {
    uint32_t agent = r.U(), skill = r.U16();
    // Adds to the message whether the skill's bit is set in the local unlock set, read at the
    // moment of arrival.
    uint32_t p[3] = {skill, agent, (uint32_t)CharCliBitGet(CharCliGet()->unlocks->bits, skill)};
    Broadcast(0xa2, p);
    return nullptr;
}

// The kind picks the notification, 0x40 to 0x45 for kinds 0 to 5. Other kinds are accepted and
// send nothing.
Why Msg131(Rd& r) {
    uint32_t agent = r.U(), kind = (uint32_t)r.S8(), v = r.U();
    switch (kind) {
    case 0: {
        // The second flag is passed as 0 or 2, not 0 or 1: v = 3 gives the words 1 and 2.
        uint32_t p[3] = {agent, v & 1, v & 2};
        Broadcast(0x40, p);
        break;
    }
    case 1: {
        uint32_t p[1] = {agent};
        Broadcast(0x41, p);
        break;
    }
    case 2: {
        uint32_t p[2] = {agent, v};
        Broadcast(0x42, p);
        break;
    }
    // These three carry neither the agent nor the value; kind 4, for example, becomes 0x44.
    case 3: case 4: case 5: Broadcast(0x43 + (kind - 3), (uintptr_t)0); break;
    }
    return nullptr;
}

// Low16 and High16 unpack two signed 16-bit numbers from one word: 0x0005FFFF gives -1 and 5.
int32_t Low16(uint32_t w) { return (int16_t)(w & 0xFFFF); }
int32_t High16(uint32_t w) { return (int32_t)w >> 16; }

Why Msg146(Rd& r) {
    uint32_t a = r.U16(), b = r.U();
    std::vector<uint32_t> words = r.L(16);
    std::vector<int32_t> pairs;
    for (uint32_t w : words) {
        pairs.push_back(Low16(w));
        pairs.push_back(High16(w));
    }
    // The count is the number of packed words, which is the number of pairs, not of single
    // numbers.
    struct { uint32_t a, b, count; const int32_t* pairs; } p{a, b, (uint32_t)words.size(), pairs.data()};
    Broadcast(0x9b, p);
    return nullptr;
}

Why Msg147(Rd& r) {
    uint32_t a = r.U(), b = r.U();
    int32_t p[3] = {Low16(a), High16(a), (int32_t)b};
    Broadcast(0x9c, p);
    return nullptr;
}

// Keeps one tag per agent: a known agent has its value replaced, an unknown one is appended.
Why Msg148(Rd& r) {
    uint32_t agent = r.U(), v = r.U();
    Array<CharCliAgentTag>& tags = CharCliGet()->agentTags;
    uint32_t i = 0;
    while (i < tags.count && tags[i].agent != agent) ++i;
    if (i == tags.count) {
        // The bound applies to new agents alone; with a full table the known ones can still be
        // updated.
        if (tags.count >= CHARCLI_MAX_AGENT) return "agent tag table full";
        *ArrayAppend(&tags, 1) = CharCliAgentTag{agent, v};
    } else {
        tags[i].value = v;
    }
    uint32_t p[2] = {agent, v};
    Broadcast(0x46, p);
    return nullptr;
}

Why Msg159(Rd& r) {
    uint32_t agent = r.U();
    std::u16string name = r.S(32);
    uint32_t v = (uint32_t)r.S8();
    std::u16string text = r.S(122);
    struct { uint32_t agent; const char16_t *name, *text; uint32_t zero, v; } p{agent, name.c_str(), text.c_str(), 0, v};
    Broadcast(0x0c, p);
    return nullptr;
}

Why Msg193(Rd& r) {
    uint32_t a = r.U(), b = r.U(), c = r.U();
    std::u16string t1 = r.S(128), t2 = r.S(128);
    // The message carries the three words first and then the two texts; the payload puts each text
    // between the words.
    struct { uint32_t a; const char16_t* t1; uint32_t b; const char16_t* t2; uint32_t c; } p{a, t1.c_str(), b,
                                                                                             t2.c_str(), c};
    Broadcast(0x157, p);
    return nullptr;
}

Why Msg224(Rd& r) {
    uint32_t agent = r.U(), v = r.U();
    // The preferences are written before the two broadcasts, so receivers that read them see the
    // new values. The loop sets flags 73 to 77, both ends included.
    CharCliPrefSetValue(34, v);
    CharCliPrefSetValue(35, 20);
    for (uint32_t flag = 73; flag <= 77; ++flag) CharCliPrefSetFlag(flag, 1);
    Broadcast(0x61, (uintptr_t)v);
    uint32_t p[1] = {agent};
    Broadcast(0x5e, p);
    return nullptr;
}

Why Msg248(Rd& r) {
    uint32_t p[2] = {r.U(), 0};
    p[1] = r.U();
    Broadcast(0xba, p);
    return nullptr;
}

// Each table begins with the message number, followed by the fields in the order in which the
// handler reads them. Text and list bounds, such as T(122) and r.S(122), appear in both places and
// have to be changed together.
const uint32_t k197[] = {197, I32};
const uint32_t k196[] = {196, I8, I32};
const uint32_t k198[] = {198, I8, T(122)};
const uint32_t k200[] = {200, I8, I32, CHCLI_LIST(16)};
const uint32_t k201[] = {201, I8, I32, I32};
const uint32_t k202[] = {202, I8, I8};
const uint32_t k203[] = {203, I8, I32};
const uint32_t k204[] = {204, I8};
const uint32_t k206[] = {206, I8, I32, I8, I8};
const uint32_t k199[] = {199, I8, I32};
const uint32_t k205[] = {205, I8};
const uint32_t k207[] = {207, I32, I32};
const uint32_t k132[] = {132, CHCLI_LIST(16)};
const uint32_t k216[] = {216, CHCLI_LIST(8)};
const uint32_t k217[] = {217, CHCLI_LIST(4)};
const uint32_t k250[] = {250, CHCLI_LIST(16)};
const uint32_t k225[] = {225, I8, CHCLI_LIST(16)};
const uint32_t k133[] = {133, I8};
const uint32_t k134[] = {134, I8};
const uint32_t k213[] = {213};
const uint32_t k226[] = {226, I8};
const uint32_t k214[] = {214};
const uint32_t k153[] = {153, I8, I32, I32, I32};
const uint32_t k152[] = {152, I8, T(128)};
const uint32_t k69[] = {69, I32, I32};
const uint32_t k70[] = {70, I32, I32, I32};
const uint32_t k71[] = {71, I32, I32, PT, I16};
const uint32_t k107[] = {107, I8, I32};
const uint32_t k108[] = {108, I32, I32, I32};
const uint32_t k151[] = {151, I32, I32, I32, I32, I32};
const uint32_t k252[] = {252, I16, I32, I32};
const uint32_t k251[] = {251, CHCLI_LIST(32)};
const uint32_t k122[] = {122, I32, T(8), I32, I32, I32};
const uint32_t k123[] = {123, I32};
const uint32_t k126[] = {126, I8, T(128), I32, I32};
const uint32_t k130[] = {130, I32, I16};
const uint32_t k131[] = {131, I32, I8, I32};
const uint32_t k146[] = {146, I16, I32, CHCLI_LIST(16)};
const uint32_t k147[] = {147, I32, I32};
const uint32_t k148[] = {148, I32, I32};
const uint32_t k159[] = {159, I32, T(32), I8, T(122)};
const uint32_t k193[] = {193, I32, I32, I32, T(128), T(128)};
const uint32_t k224[] = {224, I32, I32};
const uint32_t k248[] = {248, I32, I32};
// The four collecting entries are written out because the comma in MsgCollect<16, false> would
// split a macro argument.
const MsgRecvEntry kRecv[] = {
    CHCLI_ENTRY(197, Msg197), CHCLI_ENTRY(196, Msg196), CHCLI_ENTRY(198, Msg198), CHCLI_ENTRY(200, Msg200),
    CHCLI_ENTRY(201, Msg201), CHCLI_ENTRY(202, Msg202), CHCLI_ENTRY(203, Msg203), CHCLI_ENTRY(204, Msg204),
    CHCLI_ENTRY(206, Msg206), CHCLI_ENTRY(199, Msg199), CHCLI_ENTRY(205, Msg205), CHCLI_ENTRY(207, Msg207),
    {k132, (uint32_t)(sizeof(k132) / 4), chcli::Handle<MsgCollect<16, false>>}, {k216, (uint32_t)(sizeof(k216) / 4), chcli::Handle<MsgCollect<8, false>>},
    {k217, (uint32_t)(sizeof(k217) / 4), chcli::Handle<MsgCollect<4, true>>},   {k250, (uint32_t)(sizeof(k250) / 4), chcli::Handle<MsgCollect<16, true>>},
    CHCLI_ENTRY(225, Msg225), CHCLI_ENTRY(133, Msg133), CHCLI_ENTRY(134, Msg134), CHCLI_ENTRY(213, Msg213),
    CHCLI_ENTRY(226, Msg226), CHCLI_ENTRY(214, Msg214), CHCLI_ENTRY(153, Msg153), CHCLI_ENTRY(152, Msg152),
    CHCLI_ENTRY(69, Msg69),   CHCLI_ENTRY(70, Msg70),   CHCLI_ENTRY(71, Msg71),   CHCLI_ENTRY(107, Msg107),
    CHCLI_ENTRY(108, Msg108), CHCLI_ENTRY(151, Msg151), CHCLI_ENTRY(252, Msg252), CHCLI_ENTRY(251, Msg251),
    CHCLI_ENTRY(122, Msg122), CHCLI_ENTRY(123, Msg123), CHCLI_ENTRY(126, Msg126), CHCLI_ENTRY(130, Msg130),
    CHCLI_ENTRY(131, Msg131), CHCLI_ENTRY(146, Msg146), CHCLI_ENTRY(147, Msg147), CHCLI_ENTRY(148, Msg148),
    CHCLI_ENTRY(159, Msg159), CHCLI_ENTRY(193, Msg193), CHCLI_ENTRY(224, Msg224), CHCLI_ENTRY(248, Msg248)};

}  // namespace

void CharCliDialogMsgRegister(uint32_t channel) {
    MsgChannelRegister(channel, 0, nullptr, 0, kRecv, (uint32_t)(sizeof(kRecv) / sizeof(kRecv[0])));
}

// Gives out the same table that CharCliDialogMsgRegister registers. It is static, so the pointer
// stays valid; count must point to a variable.
const MsgRecvEntry* CharCliDialogMsgRecvTable(uint32_t* count) {
    *count = uint32_t(sizeof(kRecv) / sizeof(kRecv[0]));
    return kRecv;
}
