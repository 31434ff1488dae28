/*
 * Answers which sequence of a model to play for an action in a given stance, and shares the lookup
 * data between all users of the same model file. A set is built once from the model's sequence ids
 * and attach points, then found again by file name in a hash table. Resolving walks the action and
 * stance tables and remembers the outcome in the set. The table itself holds one reference, so a
 * set nobody uses has a count of 1 and waits in the idle list. Purging runs only inside acquire
 * and release calls, and shutdown requires that every caller has released its sets.
 */
#include "Engine/AgentView/AnimSet.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Rand.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Engine/AgentView/AvHelpers.h"
#include "Engine/Model/PlaceholderModels.h"

namespace {
constexpr uint32_t N = ANIM_BASE_NONE;
constexpr uint32_t NAMED = ANIM_BASE_NAMED, SCRIPTED = ANIM_BASE_SCRIPTED, WEAPON = ANIM_BASE_WEAPON;
}  // namespace

// base, alternative, priority, single stance, own bits, extra bits, keeps 0x20, play flags
const AnimAction g_animActions[ANIM_ACTION_COUNT] = {
    {0x33E48DF5, N, 0, 0, 0x0, 0x0, 0, 0},              // 0 idle while state flag 0x4000
    {0x33E48D3C, N, 0, 0, 0x0, 0x0, 0, 0},              // 1 idle while state flag 0x2000
    {0x33E46F23, N, 0, 0, 0x0, 0x0, 0, 0},              // 2 idle
    {0x3712868A, N, 1, 0, 0x0, 0x0, 1, 0},              // 3 combat idle
    {0x372F7BDC, N, 16, 0, 0x0, 0x0, 0, 4},             // 4 fidget of idle 0
    {0x370D234D, 0x33E3FEA7, 16, 0, 0x0, 0x0, 0, 4},    // 5 fidget of idle 1
    {0x33E46E31, N, 16, 0, 0x0, 0x0, 0, 4},             // 6 fidget of idle 2
    {0x37128598, N, 17, 0, 0x0, 0x0, 1, 4},             // 7 combat idle, second form
    {0x31B7057B, N, 24, 0, 0x0, 0x0, 0, 4},             // 8
    {0x372F7CCE, N, 24, 0, 0x0, 0x0, 0, 4},             // 9
    {0x300025FB, N, 24, 0, 0x0, 0x0, 0, 4},             // 10
    {0x370D243F, N, 24, 0, 0x0, 0x0, 0, 4},             // 11
    {NAMED, N, 32, 0, 0x2, 0x0, 0, 4},                  // 12 named sequence, once
    {NAMED, N, 32, 0, 0x2, 0x0, 0, 0},                  // 13 named sequence, looping
    {0x3001CE8E, N, 48, 0, 0x0, 0x0, 0, 4},             // 14
    {0x30022D0D, N, 48, 0, 0x0, 0x0, 0, 4},             // 15 transformation shown
    {0x33BBD495, N, 48, 0, 0x0, 0x0, 0, 4},             // 16 pose
    {0x365BE353, N, 64, 0, 0x8, 0x0, 0, 0},             // 17 movement
    {0x337428C9, N, 64, 0, 0x8, 0x0, 0, 0},             // 18
    {0x3712C1C2, N, 64, 0, 0x8, 0x0, 0, 0},             // 19
    {0x372C6088, N, 64, 0, 0x8, 0x0, 0, 0},             // 20
    {0x365BD0E4, N, 64, 0, 0x8, 0x0, 0, 0},             // 21
    {0x37136D6F, N, 64, 0, 0x8, 0x0, 0, 0},             // 22
    {0x372D0C35, N, 64, 0, 0x8, 0x0, 0, 0},             // 23
    {0x365BEA51, N, 64, 0, 0x8, 0x0, 0, 0},             // 24
    {0x304ED229, N, 64, 0, 0x8, 0x0, 0, 0},             // 25
    {0x304FEF53, N, 64, 0, 0x8, 0x0, 0, 0},             // 26
    {0x371386DC, N, 64, 0, 0x8, 0x0, 0, 0},             // 27
    {0x372D25A2, N, 64, 0, 0x8, 0x0, 0, 0},             // 28
    {0x35A3BF31, 0x00000000, 64, 0, 0x8, 0x0, 0, 0},    // 29
    {0x365BF223, 0x37316AC3, 64, 0, 0x8, 0x0, 0, 0},    // 30
    {0x36FF1A97, N, 64, 0, 0x8, 0x0, 0, 0},             // 31 turning in place (base flag 0x2000)
    {0x304FEF10, N, 64, 0, 0x8, 0x0, 0, 0},             // 32 turning in place (base flag 0x4000)
    {0x35B1C59C, N, 80, 0, 0x0, 0x0, 0, 4},             // 33 pick-up
    {0x33D7112B, 0x300F0B66, 80, 0, 0x400, 0x0, 0, 4},  // 34 resurrection
    {0x3712868A, N, 272, 0, 0x0, 0x20, 0, 0},           // 35 swing hold
    {0x30321B82, N, 272, 0, 0x1, 0x0, 0, 0},            // 36 skill start on oneself
    {0x3158BD67, N, 272, 0, 0x1, 0x0, 0, 0},            // 37 skill start on another
    {0x36557AF2, N, 272, 0, 0x1, 0x0, 0, 0},            // 38
    {0x3719E6E0, N, 272, 0, 0x1, 0x0, 0, 0},            // 39
    {0x305EA15B, N, 272, 0, 0x0, 0x0, 0, 0},            // 40
    {0x337C96C1, N, 288, 0, 0x0, 0x20, 0, 4},           // 41 swing
    {0x3001DCFE, N, 288, 0, 0x0, 0x20, 0, 4},           // 42 second swing
    {0x3011E7B1, N, 288, 0, 0x0, 0x20, 0, 4},           // 43 swing with a value
    {0x34D2901F, N, 288, 1, 0x0, 0x20, 0, 4},           // 44 swing while attacking
    {WEAPON, N, 288, 0, 0x0, 0x0, 0, 4},                // 45 skill swing
    {0x34249693, N, 288, 0, 0x1, 0x0, 0, 4},            // 46
    {0x35621277, N, 288, 0, 0x1, 0x0, 0, 4},            // 47
    {0x30398267, N, 288, 0, 0x1, 0x0, 0, 4},            // 48
    {0x3160244C, N, 288, 0, 0x1, 0x0, 0, 4},            // 49
    {0x305009BE, N, 288, 0, 0x1, 0x0, 0, 4},            // 50
    {0x3176ABA3, N, 288, 0, 0x1, 0x0, 0, 4},            // 51
    {0x37306E37, 0x30500FF1, 288, 0, 0x1, 0x0, 0, 4},   // 52
    {0x338019B5, N, 384, 0, 0x0, 0x0, 0, 4},            // 53 hit reaction
    {0x36738A6D, N, 384, 0, 0x0, 0x0, 0, 4},            // 54
    {0x338019B5, 0x36D2D133, 512, 0, 0x410, 0x0, 0, 4}, // 55 knock-down, first form
    {0x3001EFF5, N, 513, 0, 0x410, 0x0, 0, 4},          // 56 knocked down
    {0x33E47BF0, N, 512, 0, 0x410, 0x0, 0, 0},          // 57 lying
    {0x33D7112B, 0x300F0B66, 513, 0, 0x410, 0x0, 0, 4}, // 58 getting up
    {SCRIPTED, N, 768, 0, 0x0, 0x0, 0, 4},              // 59 scripted, once
    {SCRIPTED, N, 768, 0, 0x0, 0x0, 0, 0},              // 60 scripted, looping
    {0x30213BC4, N, 1280, 0, 0x0, 0x0, 0, 7},           // 61 dead
    {0x30213BC4, N, 1280, 0, 0x400, 0x0, 0, 4},         // 62 dying
};

// Each row has a stance letter and eight stance indices in the order they are tried, beginning
// with the row's own index. For 's' the search goes s, d, t, u and so on. AnimSetFindWeaponSkill
// relies on the first entry being the stance itself.
const AnimStance g_animStances[ANIM_STANCE_COUNT] = {
    {'u', {0, 1, 9, 5, 3, 4, 8, 7}},  {'s', {1, 9, 5, 0, 3, 4, 8, 7}},  {'w', {2, 1, 9, 5, 0, 3, 4, 7}},
    {'h', {3, 4, 2, 1, 9, 0, 8, 7}},  {'b', {4, 1, 2, 9, 0, 3, 8, 7}},  {'t', {5, 1, 7, 8, 0, 4, 3, 9}},
    {'p', {6, 3, 4, 0, 1, 8, 7, 9}},  {'r', {7, 1, 2, 8, 9, 0, 4, 3}},  {'c', {8, 7, 1, 2, 9, 0, 3, 4}},
    {'d', {9, 1, 2, 5, 0, 3, 8, 4}},  {'y', {10, 3, 8, 2, 1, 0, 7, 9}}, {'a', {11, 5, 1, 8, 2, 7, 3, 9}},
};

// Must stay in ascending order, because Build searches it with a binary search.
const uint32_t g_animFidgetIds[ANIM_FIDGET_COUNT] = {0x3036F616, 0x313AC9D1, 0x358F8A7B,
                                                     0x48A1B171, 0x5E4178FF, 0xBEC590C6};

// The subtraction is unsigned, so ids below 0x30000000 wrap round instead of going negative.
// 0x3000001B is 27 above the base, and 27 % 23 = 4, so it passes.
bool AnimIsFidgetCandidate(uint32_t id) { return (id - 0x30000000u) % 23u == 4u; }

namespace {
// Cache entries: a group number plus one, so that every group number of a
// set fits beside the two marks.
constexpr uint16_t kNotResolved = 0;
// Lies just above the largest stored group entry, 0xFFFE, so it cannot be mistaken for one.
constexpr uint16_t kNoSequence = 0xFFFF;
// Group numbers 0 .. 0xFFFD are stored as 1 .. 0xFFFE.
constexpr uint32_t kMaxGroups = 0xFFFE;
constexpr uint32_t kPurgeEveryMs = 15000;
// A set idle for longer than this is freed at the next purge that runs, so it may live on for a
// further purge interval or more.
constexpr uint32_t kIdleLimitMs = 60000;
}  // namespace

// The links are part of the object and name points into nameStore, so a set must stay at one
// address and not be copied.
struct AnimSet {
    const char16_t* name = nullptr;  // first word: the cache's key (compared without regard to case)
    HashLink        hashLink;
    // Linked only while the cache's own reference is the last one.
    ListLink        idleLink;
    uint32_t        refs = 0;
    // Meaningful only while the set is idle.
    uint32_t        releasedMs = 0;
    std::vector<char16_t>     nameStore;
    std::vector<uint32_t>     attachPoints;  // ascending
    std::vector<AnimSetGroup> groups;        // ascending ids
    std::vector<uint32_t>     fidgets;
    // Indexed by action * ANIM_STANCE_COUNT + stance: with twelve stances, action 2 in stance 3 is
    // entry 27. Zero filling marks every entry as not resolved.
    uint16_t cache[ANIM_ACTION_COUNT * ANIM_STANCE_COUNT] = {};
};

namespace {

// The hash table and the list find their links through a byte offset inside the set; it is
// measured here on a real object.
template <class M>
uint32_t OffsetIn(const AnimSet& probe, const M& member) {
    return uint32_t(reinterpret_cast<uintptr_t>(&member) - reinterpret_cast<uintptr_t>(&probe));
}
const AnimSet& Probe() {
    static const AnimSet probe{};
    return probe;
}

struct Cache {
    Hash     table;
    List     idle{OffsetIn(Probe(), Probe().idleLink)};
    bool     made = false;
    uint32_t lastPurgeMs = 0;
    uint32_t (*clock)() = nullptr;
};
// The table is set up on first use, so every access has to come through here.
Cache& C() {
    static Cache c;
    if (!c.made) {
        HashInit(&c.table, OffsetIn(Probe(), Probe().hashLink), 80);
        c.made = true;
    }
    return c;
}

// Release times and purge times both come from here, so that they can be subtracted from each
// other.
uint32_t NowMs() { return C().clock ? C().clock() : TimeGetMs(); }

// Both containers hold links inside the set, so it must leave them before its memory goes.
void FreeSet(AnimSet* s) {
    HashRemove(&C().table, s);
    ListUnlink(&C().idle, s);
    delete s;
}

void PurgeIdle() {
    Cache& c = C();
    const uint32_t now = NowMs();
    // Unsigned subtraction keeps the interval right when the millisecond counter wraps.
    if (now - c.lastPurgeMs < kPurgeEveryMs) return;
    c.lastPurgeMs = now;
    for (auto* s = static_cast<AnimSet*>(ListHead(&c.idle)); s;) {
        // Fetched first, because FreeSet destroys the link that leads to it.
        auto* next = static_cast<AnimSet*>(ListNext(&c.idle, s));
        if (now - s->releasedMs > kIdleLimitMs) {
            ASSERT(s->refs == 1);
            FreeSet(s);
        }
        s = next;
    }
}

// The in-place quicksort of the attach points: the middle element as the
// pivot, an explicit stack of ranges, the smaller part first.
void SortAttachPoints(uint32_t* a, int32_t n) {
    // Both bounds are inclusive.
    struct Range {
        int32_t lo, hi;
    };
    // Only the larger part is pushed and the work goes on with the smaller, which is at most half
    // the range. The pending ranges therefore stay below 32 for any int32_t count.
    Range stack[64];
    int32_t top = 0;
    if (n > 1) stack[top++] = {0, n - 1};
    while (top > 0) {
        Range r = stack[--top];
        while (r.lo < r.hi) {
            // Written this way so that adding two large indices cannot overflow.
            const uint32_t pivot = a[r.lo + (r.hi - r.lo) / 2];
            int32_t i = r.lo, j = r.hi;
            // Both scans stop at elements equal to the pivot, which keeps them inside the range.
            // For {5, 1, 4} the pivot is 1: the first swap gives {1, 5, 4}, leaving i = 1 and j =
            // 0, and the range 1 to 2 is sorted next.
            while (i <= j) {
                while (a[i] < pivot) ++i;
                while (a[j] > pivot) --j;
                if (i <= j) std::swap(a[i++], a[j--]);
            }
            // Push the larger part, go on with the smaller one.
            if (j - r.lo < r.hi - i) {
                if (i < r.hi) stack[top++] = {i, r.hi};
                r.hi = j;
            } else {
                if (r.lo < j) stack[top++] = {r.lo, j};
                r.lo = i;
            }
        }
    }
}

// Returns null when the ids are refused; the caller then has nothing to release. The lists and the
// name are copied, so the arguments may go away afterwards.
AnimSet* Build(const char16_t* fileName, const uint32_t* ids, uint32_t idCount, const uint32_t* attach,
               uint32_t attachCount, int fidgets) {
    auto* s = new AnimSet;
    // Each run of equal ids becomes one group with its first index and length: ids A, A, B give
    // {A, 0, 2} and {B, 2, 1}. The members of a run are the interchangeable forms that
    // AnimSetResolve draws from.
    for (uint32_t i = 0; i < idCount;) {
        uint32_t j = i + 1;
        while (j < idCount && ids[j] == ids[i]) ++j;
        // Model files are outside data: a model whose ids are not ascending
        // would make the group search miss, and one with more groups than
        // the cache entries can name would read back wrong groups.
        if (!s->groups.empty() && ids[i] < s->groups.back().id) {
            LogMsgA(LOG_LEVEL_ERROR, "Animation set: sequence ids of a model are not in ascending order; refused");
            delete s;
            return nullptr;
        }
        if (s->groups.size() == kMaxGroups) {
            LogMsgA(LOG_LEVEL_ERROR, "Animation set: a model has more than %u distinct sequence ids; refused",
                    kMaxGroups);
            delete s;
            return nullptr;
        }
        s->groups.push_back({ids[i], i, j - i});
        i = j;
    }
    s->attachPoints.assign(attach, attach + attachCount);
    SortAttachPoints(s->attachPoints.data(), int32_t(s->attachPoints.size()));
    // The list is filled only on request; without it AnimSetRandomFidget finds nothing.
    if (fidgets)
        for (const AnimSetGroup& g : s->groups)
            if (AnimIsFidgetCandidate(g.id) && std::binary_search(g_animFidgetIds, g_animFidgetIds + 6, g.id))
                s->fidgets.push_back(g.id);
    std::memset(s->cache, 0, sizeof(s->cache));
    const uint32_t len = StrLen(fileName);
    // The extra element copies the terminating zero, which the lookups by name need.
    s->nameStore.assign(fileName, fileName + len + 1);
    s->name = s->nameStore.data();
    return s;
}

// The group number of the id, or -1.
int32_t FindGroupIndex(const AnimSet* s, uint32_t id) {
    // Relies on the ascending order that Build enforces.
    auto it = std::lower_bound(s->groups.begin(), s->groups.end(), id,
                               [](const AnimSetGroup& g, uint32_t v) { return g.id < v; });
    if (it == s->groups.end() || it->id != id) return -1;
    return int32_t(it - s->groups.begin());
}

// Searches the base number before the alternative, each in three variants, and each variant
// through the stances. The variant outranks the stance: variant 0 in a distant stance is taken
// before variant 1 in the stance asked for. The result depends only on the set's groups and the
// constant tables, so it can be cached.
int32_t ResolveNow(const AnimSet* s, uint32_t stance, uint32_t action) {
    const AnimAction& a = g_animActions[action];
    const AnimStance& st = g_animStances[stance];
    const uint32_t numbers[2] = {a.base, a.alternative};
    for (uint32_t number : numbers) {
        // -1 is none; -2, -3 and -4 are supplied by the caller, not looked up.
        if (number == ANIM_BASE_NONE || number == ANIM_BASE_NAMED || number == ANIM_BASE_SCRIPTED ||
            number == ANIM_BASE_WEAPON)
            continue;
        for (uint32_t variant = 0; variant < 3; ++variant) {
            const uint32_t n = AvSeqVariant(number, variant);
            if (n == AV_SEQ_NONE) continue;
            // A single-stance action looks for variant 0 in its own stance only and then moves to
            // the next variant, which again searches all stances.
            const uint32_t tries = (a.singleStance && variant == 0) ? 1 : 8;
            bool tried[ANIM_STANCE_COUNT] = {};
            for (uint32_t k = 0; k < tries; ++k) {
                const uint32_t t = st.fallback[k];
                tried[t] = true;
                const int32_t g = FindGroupIndex(s, AvSeqStanceId(n, g_animStances[t].letter));
                if (g >= 0) return g;
            }
            // The fallback row names eight of the twelve stances; the rest follow in table order.
            // For 's' these are w, p, y and a.
            if (tries == 8)
                for (uint32_t t = 0; t < ANIM_STANCE_COUNT; ++t) {
                    if (tried[t]) continue;
                    const int32_t g = FindGroupIndex(s, AvSeqStanceId(n, g_animStances[t].letter));
                    if (g >= 0) return g;
                }
        }
    }
    return -1;
}

}  // namespace

// A set found by name is returned as it is: the lists and the fidgets flag of this call count only
// when the set is built. Returns null if the ids are refused.
AnimSet* AnimSetAcquireLists(const char16_t* fileName, const uint32_t* sequenceIds, uint32_t sequenceCount,
                             const uint32_t* attachPoints, uint32_t attachCount, int fidgets) {
    Cache& c = C();
    // Purging comes before the lookup, so a set that has been idle too long may be freed here and
    // built anew by the same call.
    PurgeIdle();
    if (auto* s = static_cast<AnimSet*>(HashFindString(&c.table, fileName))) {
        ++s->refs;
        // Once the set has a user it must leave the idle list, or a later purge would free it
        // while in use.
        ListUnlink(&c.idle, s);
        return s;
    }
    AnimSet* s = Build(fileName, sequenceIds, sequenceCount, attachPoints, attachCount, fidgets);
    if (!s) return nullptr;
    s->refs = 2;  // the cache's and the caller's
    // The key has to be the set's own copy of the name, since the caller's string need not outlive
    // the call.
    HashAdd(&c.table, s, StrHashI(s->name));
    return s;
}

AnimSet* AnimSetAcquire(HModel model, int fidgets) {
    char16_t name[260];
    ModelGetFileName(model, 260, name);
    // The first call of each pair asks for the count, the second fills a buffer of that size.
    const uint32_t nIds = ModelGetSequenceIds(model, nullptr, 0);
    const uint32_t nAttach = ModelGetAttachPoints(model, nullptr, 0);
    std::vector<uint32_t> ids(nIds), attach(nAttach);
    ModelGetSequenceIds(model, ids.data(), nIds);
    ModelGetAttachPoints(model, attach.data(), nAttach);
    return AnimSetAcquireLists(name, ids.data(), nIds, attach.data(), nAttach, fidgets);
}

// Null is accepted. The last user's release does not free the set but stamps it and puts it in the
// idle list, so that a prompt new acquire finds it ready.
void AnimSetRelease(AnimSet* s) {
    if (!s) return;
    // A count of 1 is the cache's own reference, which a caller must not give back.
    ASSERT(s->refs > 1);
    if (--s->refs == 1) {
        s->releasedMs = NowMs();
        ListInsert(&C().idle, s, LIST_BEFORE, nullptr);
    }
    PurgeIdle();
}

// Returns 1 with the sequence's id and index, or 0 with an id of 0xFFFFFFFF and index 0. The
// choice of group is cached, but the member within the group is drawn anew on each call.
int AnimSetResolve(AnimSet* s, uint32_t stance, uint32_t action, uint32_t* sequenceId, int32_t* sequenceIndex) {
    ASSERT(stance < ANIM_STANCE_COUNT && action < ANIM_ACTION_COUNT);
    uint16_t& entry = s->cache[action * ANIM_STANCE_COUNT + stance];
    // A failed search is remembered too, so a missing animation costs the full search only once
    // per stance and action.
    if (entry == kNotResolved) {
        const int32_t g = ResolveNow(s, stance, action);
        entry = g < 0 ? kNoSequence : uint16_t(g + 1);
    }
    if (entry == kNoSequence) {
        *sequenceId = 0xFFFFFFFFu;
        *sequenceIndex = 0;
        return 0;
    }
    // Entries are one above the group number. A group with first 4 and count 3 yields an index
    // from 4 to 6; a single member is taken without using up a random number.
    const AnimSetGroup& g = s->groups[entry - 1];
    *sequenceId = g.id;
    *sequenceIndex = int32_t(g.first + (g.count >= 2 ? RandGet() % g.count : 0));
    return 1;
}

int AnimSetHasLinkKey(const AnimSet* s, uint32_t linkKey) {
    return std::binary_search(s->attachPoints.begin(), s->attachPoints.end(), linkKey) ? 1 : 0;
}

// Looks in the stance itself, its two nearest fallbacks and finally 'u'; for 's' that is s, d, t,
// u. It takes the first member of the group, not a random one, and leaves sequenceIndex untouched
// when it returns 0.
int AnimSetFindWeaponSkill(const AnimSet* s, uint32_t stance, uint32_t base, int32_t* sequenceIndex) {
    ASSERT(stance < ANIM_STANCE_COUNT);
    const AnimStance& st = g_animStances[stance];
    const char letters[4] = {st.letter, g_animStances[st.fallback[1]].letter, g_animStances[st.fallback[2]].letter,
                             'u'};
    for (char l : letters) {
        const int32_t g = FindGroupIndex(s, AvSeqStanceId(base, l));
        if (g >= 0) {
            *sequenceIndex = int32_t(s->groups[g].first);
            return 1;
        }
    }
    return 0;
}

uint32_t AnimSetRandomFidget(const AnimSet* s) {
    // 0xFFFFFFFF means no fidget, and the early return also avoids a remainder by zero.
    if (s->fidgets.empty()) return 0xFFFFFFFFu;
    return s->fidgets[RandGet() % s->fidgets.size()];
}

// The pointer leads into the set's own vector, so it is good only while the caller holds its
// reference.
const AnimSetGroup* AnimSetFindGroup(const AnimSet* s, uint32_t id) {
    const int32_t g = FindGroupIndex(s, id);
    return g < 0 ? nullptr : &s->groups[g];
}

uint32_t AnimSetGroupCount(const AnimSet* s) { return uint32_t(s->groups.size()); }
uint32_t AnimSetRefCount(const AnimSet* s) { return s->refs; }
uint32_t AnimSetFidgetCount(const AnimSet* s) { return uint32_t(s->fidgets.size()); }
// Gives the raw entry without resolving it: 0 for not asked yet, 0xFFFF for none, otherwise the
// group number plus one.
uint16_t AnimSetCacheEntry(const AnimSet* s, uint32_t stance, uint32_t action) {
    return s->cache[action * ANIM_STANCE_COUNT + stance];
}

void AnimSetCacheShutdown() {
    Cache& c = C();
    // The first entry is fetched afresh each time because FreeSet removes it from the table. The
    // table stays set up, so sets can be acquired again afterwards.
    while (auto* s = static_cast<AnimSet*>(HashFirst(&c.table))) {
        ASSERT(s->refs == 1);
        FreeSet(s);
    }
    c.lastPurgeMs = 0;
}

// Counts idle sets as well, since they stay in the table until they are freed.
uint32_t AnimSetCacheCount() { return HashCount(&C().table); }
uint32_t AnimSetCacheIdleCount() { return ListCount(&C().idle); }
// Null goes back to TimeGetMs. Stamps already taken are kept, so after a switch they are compared
// with the new clock's times.
void     AnimSetCacheSetClock(uint32_t (*now)()) { C().clock = now; }
