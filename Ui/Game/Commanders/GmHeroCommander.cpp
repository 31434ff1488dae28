/*
 * Keeps one record for each hero of the player that has a commander window slot, and turns party
 * news into opening, closing and renumbering of those windows. Two stores in the game context must
 * agree: an array of records sorted by hero id, and a slot table holding each slot's hero id, 0
 * for a free slot. The slot stays with a hero for the record's life, while the index is its place
 * among the player's heroes and shifts when an earlier one leaves. The view subscribes to the
 * notes, and its message handler then drives sync, add, remove and the windows.
 */
#include "Ui/Game/Commanders/GmHeroCommander.h"

#include "Base/rtl/Array.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCliHero.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderPartyHeroes.h"
#include "Engine/Frame/Frame.h"
#include "Shell/Pr.h"
#include "Ui/Game/GmWindow.h"

namespace {
constexpr const char* kSource = "GmHeroCommander";
constexpr uint32_t    kSlots = GM_HERO_COMMANDER_SLOTS;

Array<GmHeroCommander>& Records() { return GmContextGet()->heroCommanders; }
uint32_t*               Slots() { return GmContextGet()->heroSlots; }

// The first record whose hero id is not below `heroId`.
uint32_t LowerBound(uint32_t heroId) {
    // Binary search over the ascending ids. With ids 3, 5, 9 and heroId 6 it returns 2, the place
    // of 9 and also where 6 would be inserted; past the last id it returns the count.
    const Array<GmHeroCommander>& r = Records();
    uint32_t lo = 0, hi = r.count;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (r[mid].heroId < heroId) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

GmHeroCommander* Lookup(uint32_t heroId) {
    // Id 0 marks a free slot, so it never matches a record. The context test lets the finders be
    // called while there is no game context.
    if (!heroId || !GmContextExists()) return nullptr;
    Array<GmHeroCommander>& r = Records();
    const uint32_t i = LowerBound(heroId);
    return i < r.count && r[i].heroId == heroId ? &r[i] : nullptr;
}

// The slot is freed before the array closes up, because afterwards `rec` would refer to the
// following record. Pointers to records at or after `i` are stale from here on.
void RemoveAt(uint32_t i) {
    GmHeroCommander& rec = Records()[i];
    ASSERT_AT(rec.slot < kSlots, kSource, __LINE__);
    Slots()[rec.slot] = 0;
    ArrayRemoveAt(&Records(), i);
}

// The own player's heroes of the own party, in list order.
template <class Fn>
void ForOwnHeroes(Fn fn) {
    // `count` advances for own heroes only, so with owners own, other, own the third entry gets
    // index 1.
    const uint32_t own = MsCliGetPlayerNumber();
    int32_t count = 0;
    for (uint32_t i = 0;; ++i) {
        const PyCliHeroEntry* e = PyCliGetHero(0, i);
        if (!e) return;
        if (e->owner != own) continue;
        if (!fn(*e, count++)) return;
    }
}
}  // namespace

int32_t GmHeroIndexOf(uint32_t heroId) {
    int32_t index = -1;
    ForOwnHeroes([&](const PyCliHeroEntry& e, int32_t n) {
        if (e.heroId != heroId) return true;
        index = n;
        return false;
    });
    return index;
}

// Needs an existing game context and a nonzero id. A new record starts with index -1, which the
// caller replaces. The returned pointer holds only until records are next added or removed.
GmHeroCommander* GmHeroCommanderGetOrAdd(uint32_t heroId) {
    if (GmHeroCommander* found = Lookup(heroId)) return found;
    uint32_t slot = 0;
    while (slot < kSlots && Slots()[slot]) ++slot;
    if (slot == kSlots) {
        LogMsgA(2, "Hero commander: hero %u gets no commander window, all %u are taken", heroId, kSlots);
        return nullptr;
    }
    Slots()[slot] = heroId;
    // The place is searched before the array grows, since the blank record at the end has id 0 and
    // would break the order.
    const uint32_t at = LowerBound(heroId);
    ArrayAdd(&Records(), GmHeroCommander{});
    // Opens a gap at `at`. Adding 5 to ids 3 and 9 gives `at` 1 and a count of 3, so one record
    // moves from 1 to 2.
    ArrayMove(&Records(), at + 1, at, Records().count - 1 - at);
    Records()[at] = GmHeroCommander{-1, slot, heroId};
    return &Records()[at];
}

const GmHeroCommander* GmHeroCommanderAdd(uint32_t heroId) {
    const int32_t index = GmHeroIndexOf(heroId);
    if (index < 0) {
        LogMsgA(2, "Hero commander: hero %u joined but is not among the player's heroes of the party", heroId);
        return nullptr;
    }
    GmHeroCommander* rec = GmHeroCommanderGetOrAdd(heroId);
    // An existing record is renumbered here as well.
    if (rec) rec->index = index;
    return rec;
}

void GmHeroCommanderRemove(uint32_t heroId) {
    const GmHeroCommander* rec = Lookup(heroId);
    if (!rec) return;
    // Copied first, as `rec` points into the array that the removal shifts.
    const int32_t gone = rec->index;
    RemoveAt(uint32_t(rec - Records().data));
    // A record that never got an index holds no place in the numbering, so no other hero moves up.
    if (gone < 0) return;
    for (GmHeroCommander& r : Records()) {
        if (r.index <= gone) continue;
        // With indices 0, 1, 2 and 1 removed, the hero at 2 becomes 1 and its window is told
        // through its agent.
        --r.index;
        const CharCliHeroPoolRecord* pool = CharCliHeroFindInPool(r.heroId);
        if (!pool || !pool->agent) {
            LogMsgA(2, "Hero commander: hero %u moved up but has no agent in the hero pool; its window keeps its title",
                    r.heroId);
            continue;
        }
        FrameBroadcast(GM_HERO_COMMANDER_NOTE_RENUMBERED, pool->agent, 0);
    }
}

// Rebuilds the records from the party list. Departed heroes go first, so that their slots are free
// for newcomers, while heroes that stay keep their slot and window.
void GmHeroCommanderSync() {
    uint32_t heroes[kSlots];
    uint32_t count = 0;
    ForOwnHeroes([&](const PyCliHeroEntry& e, int32_t) {
        if (count == kSlots) {
            LogMsgA(2, "Hero commander: the party lists more than %u heroes of the player; hero %u and those after it "
                    "get no commander window", kSlots, e.heroId);
            return false;
        }
        heroes[count++] = e.heroId;
        return true;
    });
    Array<GmHeroCommander>& r = Records();
    // Runs backwards because a removal shifts only the records behind it, which are already
    // checked.
    for (uint32_t i = r.count; i-- > 0;) {
        bool kept = false;
        for (uint32_t n = 0; n < count && !kept; ++n) kept = heroes[n] == r[i].heroId;
        if (!kept) RemoveAt(i);
    }
    for (uint32_t n = 0; n < count; ++n) {
        GmHeroCommander* rec = GmHeroCommanderGetOrAdd(heroes[n]);
        if (!rec) continue;
        rec->index = int32_t(n);
        // The visibility preference belongs to the slot, not to the hero. The record must exist by
        // now, as the note's handler finds the slot through it.
        if (PrGetWindowVisible(GmHeroCommanderWindowPref(rec->slot)))
            FrameBroadcast(GM_HERO_COMMANDER_NOTE_OPEN, heroes[n], 0);
    }
}

const GmHeroCommander* GmHeroCommanderFind(uint32_t heroId) { return Lookup(heroId); }

const GmHeroCommander* GmHeroCommanderBySlot(uint32_t slot) {
    if (slot >= kSlots || !GmContextExists()) return nullptr;
    // A free slot holds 0, for which the lookup gives null.
    return Lookup(Slots()[slot]);
}

// The iterator is the next slot to look at, so callers start it at 0. Heroes come in slot order,
// not by id or party index.
const GmHeroCommander* GmHeroCommanderNext(uint32_t* iterator) {
    if (!GmContextExists()) return nullptr;
    for (; *iterator < kSlots; ++*iterator) {
        const uint32_t hero = Slots()[*iterator];
        if (!hero) continue;
        const GmHeroCommander* rec = Lookup(hero);
        ASSERT_AT(rec, kSource, __LINE__);
        // Stepped past the returned slot by hand, since the return skips the loop's increment.
        ++*iterator;
        return rec;
    }
    return nullptr;
}

uint32_t GmHeroCommanderWindowPref(uint32_t slot) {
    ASSERT_AT(slot < kSlots, kSource, __LINE__);
    // The preferences lie in two runs: slots 0 to 2 give 51 to 53, and slot 3 continues at 94.
    return slot < 3 ? slot + 51 : slot + 91;
}

namespace {
constexpr uint32_t kViewNotes[] = {GM_HERO_COMMANDER_NOTE_PARTY, GM_HERO_COMMANDER_NOTE_JOINED,
                                   GM_HERO_COMMANDER_NOTE_LEFT,  GM_HERO_COMMANDER_NOTE_CLOSE,
                                   GM_HERO_COMMANDER_NOTE_OPEN,  GM_HERO_COMMANDER_NOTE_TOGGLE};

bool WindowOpen(FrameId view, uint32_t slot) { return FrameGetChild(view, GmWindowChildId(slot)) != 0; }

void OpenWindow(FrameId view, uint32_t heroId) {
    const GmHeroCommander* rec = GmHeroCommanderFind(heroId);
    if (!rec) return;
    const CharCliHeroPoolRecord* pool = CharCliHeroFindInPool(heroId);
    const FrameId window = GmViewToggleWindow(view, rec->slot, true, 0);
    // The window learns whom it shows from this message; without an agent in the pool it opens but
    // is sent none.
    if (window && pool && pool->agent) FrameSendMessage(window, GM_HERO_COMMANDER_MSG_AGENT, pool->agent, 0);
}

void CloseWindow(FrameId view, uint32_t heroId) {
    if (const GmHeroCommander* rec = GmHeroCommanderFind(heroId)) GmViewToggleWindow(view, rec->slot, false, 0);
}

// The hero whose agent left: the activated hero's record, else the pool's.
uint32_t HeroOfAgent(uint32_t agent) {
    // Gives 0 when neither source knows the agent.
    if (const CharCliHeroRecord* active = CharCliHeroFindByAgent(agent)) return active->hero;
    uint32_t cursor = 0;
    for (const CharCliHeroPoolRecord* p = CharCliHeroEnumPool(&cursor); p; p = CharCliHeroEnumPool(&cursor))
        if (p->agent == agent) return p->hero;
    return 0;
}
}  // namespace

void GmHeroCommanderSubscribe(FrameId view, bool on) {
    for (uint32_t code : kViewNotes) {
        if (on) FrameRegisterBroadcast(view, code);
        else FrameUnregisterBroadcast(view, code);
    }
}

// Returns true for the window commands it handles itself, and false for party news, so that other
// handlers still see it.
bool GmHeroCommanderViewMessage(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
    *result = 0;
    const FrameId view = rec->frame;
    switch (rec->msg) {
    case GM_HERO_COMMANDER_NOTE_PARTY:
        if (GmContextExists()) GmHeroCommanderSync();
        return false;  // the rosters follow it too
    case GM_HERO_COMMANDER_NOTE_JOINED: {
        struct Joined {
            uint32_t              party;
            const PyCliHeroEntry* hero;
        };
        const auto* j = reinterpret_cast<const Joined*>(w);
        // Only the player's own heroes in party 0 count, the same party the hero list is read
        // from.
        if (GmContextExists() && j && j->party == 0 && j->hero && j->hero->owner == MsCliGetPlayerNumber())
            GmHeroCommanderAdd(j->hero->heroId);
        return false;
    }
    case GM_HERO_COMMANDER_NOTE_LEFT: {
        const auto* words = reinterpret_cast<const uint32_t*>(w);
        // The words are party, agent and owner.
        if (!GmContextExists() || !words || words[0] != 0 || words[2] != MsCliGetPlayerNumber()) return false;
        const uint32_t hero = HeroOfAgent(words[1]);
        if (!hero || !GmHeroCommanderFind(hero)) {
            LogMsgA(2, "Hero commander: hero agent %u left the party without a commander record; ignored", words[1]);
            return false;
        }
        // Closing comes before the removal, because the window's slot is looked up through the
        // record.
        FrameBroadcast(GM_HERO_COMMANDER_NOTE_CLOSE, hero, 0);
        GmHeroCommanderRemove(hero);
        return false;
    }
    case GM_HERO_COMMANDER_NOTE_CLOSE: CloseWindow(view, uint32_t(w)); return true;
    case GM_HERO_COMMANDER_NOTE_OPEN: OpenWindow(view, uint32_t(w)); return true;
    case GM_HERO_COMMANDER_NOTE_TOGGLE: {
        const GmHeroCommander* r = GmHeroCommanderFind(uint32_t(w));
        if (r && WindowOpen(view, r->slot)) CloseWindow(view, uint32_t(w));
        else OpenWindow(view, uint32_t(w));
        return true;
    }
    default: return false;
    }
}
